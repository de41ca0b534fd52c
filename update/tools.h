#pragma once
// Every outside program the updater and its install helper start, named by absolute path, so that
// a program of the same name that someone put earlier on PATH is never run; and running one.

#include <stop_token>
#include <string>
#include <string_view>

#include "base/process.h"
#include "base/result.h"

namespace marn::update::tools {

inline constexpr const char* pkexec = "/usr/bin/pkexec";
inline constexpr const char* dpkg = "/usr/bin/dpkg";
inline constexpr const char* dpkg_deb = "/usr/bin/dpkg-deb";
inline constexpr const char* dpkg_query = "/usr/bin/dpkg-query";
inline constexpr const char* rpm = "/usr/bin/rpm";
// The root side of a package update, shipped in the packages and named in their polkit action.
inline constexpr const char* install_helper = MARN_INSTALL_HELPER;

// Runs `tool` (its program one of the paths above) to its end. A program not named by absolute
// path is refused; a tool that cannot start, is still running at `limit` or a stop request (it is
// then killed), or is ended by a signal is an error that names it.
Result<Output> run(const Process& tool, Duration limit, const std::stop_token& stop);

// The last non-empty line of a tool's text, for an error message.
std::string last_line(std::string_view text);

}  // namespace marn::update::tools
