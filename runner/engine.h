#pragma once
// Finding Docker or Podman and asking them things through their command line.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/command.h"
#include "base/process.h"

namespace marn::runner {

inline constexpr Duration probe_timeout{8'000};
inline constexpr Duration command_timeout{90'000};
inline constexpr Duration build_timeout{1'800'000};

// In order of preference.
enum class Kind { docker, podman };

std::string_view name(Kind kind);

struct Engine {
  Kind kind;
  std::string path;  // as found: not canonicalised, links not resolved
};

// A present version means the engine's server answered.
struct Detection {
  Engine engine;
  std::optional<std::string> version;
};

// Searched in this order when PATH has no entry for an engine.
inline const std::vector<std::filesystem::path> fallback_dirs{"/usr/bin", "/usr/local/bin", "/snap/bin"};

// The first PATH entry named `name`. Any entry counts, even a dangling symbolic link.
std::optional<std::string> on_path(std::string_view name);

// Probes every installed engine afresh; the first that reports a version wins, otherwise the
// first installed one is answered without a version.
std::optional<Detection> detect(const std::vector<std::filesystem::path>& fallbacks = fallback_dirs,
                                Duration probe = probe_timeout, const std::stop_token& stop = {});

// The engine's program, with the folder it lives in put first on the child's PATH so that it
// finds its helper programs even when this program was started with a short PATH.
Process engine_command(const std::string& path);

bool image_exists(const Engine& engine, const std::string& tag, Duration probe = probe_timeout,
                  const std::stop_token& stop = {});

// The page's view of a detection.
json engine_status(const std::optional<Detection>& detection);

}  // namespace marn::runner
