#pragma once
// How the program was installed, which decides how an update replaces it, and installing a
// verified download that way.

#include <filesystem>
#include <stop_token>
#include <string_view>

#include "base/result.h"

namespace marn::update {

enum class BundleKind { appimage, deb, rpm, unknown };

// The kind's name in the update request and the manifest's platform keys.
std::string_view bundle_name(BundleKind kind);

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

// Installs the verified file `download` over the installation: an AppImage (or the AppImage in a
// gzip-compressed tar archive) replaces the old one in place; a deb or rpm goes to the system's
// package tool after the person authorises it. An unknown installation changes nothing.
Result<void> install_download(const Installation& installation, const std::filesystem::path& download,
                              const std::stop_token& stop);

}  // namespace marn::update
