#pragma once
// What a download must be, besides carrying a good signature, before it replaces anything: a file
// of the installation's own kind; for a .deb or .rpm, this program's package in the offered
// version; and where its trusted comment is in the form the release script writes, the program,
// version and kind named there. The unprivileged updater and the root-side install helper both
// check this.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/result.h"
#include "update/bundle.h"
#include "update/semver.h"

namespace marn::update {

// The name of this program's package, and of the program in its releases' trusted comments.
inline constexpr std::string_view program_package = "ulvarion-marn";

// Largest update file accepted.
inline constexpr std::size_t max_download_size = std::size_t{1} << 30;

// The kind a file's own bytes show: an x86-64 ELF executable carrying the AppImage magic, a
// Debian archive, an rpm package; unknown for anything else and for a file that cannot be read.
BundleKind sniff_kind(const std::filesystem::path& file);

// What a trusted comment in the release script's form names.
struct SignedRelease {
  std::string program;
  Version version;
  std::string version_text;
  BundleKind kind;
};

// The release script's form is `<program> <version> <kind> <file>`; its earlier form
// `<program> <version> <file>` names the kind by the file's extension. Any other comment (such as
// minisign's own `timestamp:…\tfile:…`) is another signer's form and gives nothing.
std::optional<SignedRelease> release_script_comment(std::string_view trusted_comment);

// Whether a package's own version is `version`: an epoch (`1:`) is ignored, a Debian revision
// (`-1`) may follow, and `~` stands for semver's pre-release `-` (`0.3.0~rc.1`).
bool package_version_is(std::string_view package_version, const Version& version);

struct PackageIdentity {
  std::string name;
  std::string version;
};

// The package's own name and version, read by dpkg-deb from a .deb or by rpm from an .rpm.
Result<PackageIdentity> read_package(BundleKind kind, const std::filesystem::path& file, const std::stop_token& stop);

// Everything above for `file`, offered as `offered_version` to an installation of `kind`; the
// error says what does not fit.
Result<void> check_release(const std::filesystem::path& file, std::string_view trusted_comment, BundleKind kind,
                           std::string_view offered_version, const std::stop_token& stop);

}  // namespace marn::update
