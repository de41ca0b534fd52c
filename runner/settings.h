#pragma once
// What the runner commands need to know about this build and this user.

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "runner/engine.h"

namespace marn::runner {

struct Settings {
  std::string app_id;               // reverse-domain application identifier
  std::string cloud_url;            // the production cloud, the one non-loopback URL a runner may get
  std::filesystem::path cache_dir;  // this user's cache folder of the application
  std::vector<std::filesystem::path> fallbacks = fallback_dirs;
  Duration probe = probe_timeout;
  Duration command = command_timeout;
  Duration build = build_timeout;
  std::stop_token stop{};  // the program's shutdown: every wait of a command ends early then
};

// The settings of this build, for the user running it.
Settings build_settings();

}  // namespace marn::runner
