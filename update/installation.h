#pragma once
// How the program was installed, which decides how an update replaces it, and installing a
// verified download that way.

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/result.h"
#include "update/bundle.h"

namespace marn::update {

struct Installation {
  BundleKind kind = BundleKind::unknown;
  std::filesystem::path program;  // the file an update replaces and a restart executes
};

// An AppImage when the AppImage runtime set APPIMAGE; else the running program's file, a deb when
// a dpkg package owns it, an rpm when an rpm package does, otherwise unknown.
Installation detect_installation();

// Where a download for this installation is written before it is checked: beside an AppImage (so
// that it can be renamed into place), else the person's cache folder.
std::filesystem::path download_folder(const Installation& installation);

inline constexpr std::string_view unknown_kind_error =
    "this installation's kind is unknown, so the program cannot update itself";

// A download whose signature was checked, with what the offer said of it.
struct VerifiedDownload {
  std::filesystem::path file;
  std::string version;          // the manifest's version
  std::string signature;        // the signature as the manifest gave it
  std::string trusted_comment;  // the signature's trusted comment
};

// Installs the download over the installation once it passed check_release (release.h): an
// AppImage (or the AppImage in a gzip-compressed tar archive) replaces the old one in place; a deb
// or rpm goes through pkexec to the install helper, which checks it all again on the root side
// before the package tool installs it. A download that does not pass, and an unknown
// installation, change nothing.
Result<void> install_download(const Installation& installation, const VerifiedDownload& download,
                              const std::stop_token& stop);

}  // namespace marn::update
