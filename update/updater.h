#pragma once
// The program's own updater: asks the update server for a newer version, and downloads, verifies
// and installs one.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "base/pending.h"
#include "base/result.h"
#include "update/http.h"
#include "update/installation.h"
#include "update/minisign.h"
#include "update/semver.h"

namespace marn::update {

struct UpdaterSettings {
  std::string endpoint;         // the URL template with {{target}}, {{arch}}, {{current_version}}, {{bundle_type}}
  std::string public_key;       // base64 of the minisign public key file; empty: this build installs nothing
  std::string current_version;  // the running version
  HttpRules http;
};

class Updater {
 public:
  // `find_installation` runs once, on first use, off the GUI thread.
  explicit Updater(UpdaterSettings settings, std::function<Installation()> find_installation = detect_installation);

  // Answers the update the server offers when it is newer than the running version, or nothing.
  // An installation of unknown kind (such as a build folder's program) asks nothing and says so.
  Result<std::optional<FoundUpdate>> check(const std::stop_token& stop);

  // Downloads the update, checks its signature with the built-in key and that it is what was
  // offered (release.h), then installs it. A download that fails a check is removed and nothing is
  // changed.
  Result<void> install(const FoundUpdate& update, const std::stop_token& stop);

  // The file a restart executes.
  std::filesystem::path program();

 private:
  const Installation& installation();
  Result<void> ready() const;

  UpdaterSettings settings_;
  Result<PublicKey> key_;
  std::optional<Version> current_;
  std::function<Installation()> find_installation_;
  std::once_flag found_;
  Installation installation_;
};

}  // namespace marn::update
