#pragma once
// Every outside program the updater and its install helper start, named by absolute path, so that
// a program of the same name that someone put earlier on PATH is never run.

namespace marn::update::tools {

inline constexpr const char* pkexec = "/usr/bin/pkexec";
inline constexpr const char* dpkg = "/usr/bin/dpkg";
inline constexpr const char* dpkg_deb = "/usr/bin/dpkg-deb";
inline constexpr const char* dpkg_query = "/usr/bin/dpkg-query";
inline constexpr const char* rpm = "/usr/bin/rpm";
// The root side of a package update, shipped in the packages and named in their polkit action.
inline constexpr const char* install_helper = MARN_INSTALL_HELPER;

}  // namespace marn::update::tools
