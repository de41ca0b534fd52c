/*
 * Finds Docker or Podman and learns about them by running their programs and reading exit status
 * and output. detect first collects the installed engines, from PATH and then from the fallback
 * folders, and then asks each in turn for its server's version until one answers. Every call to an
 * engine is prepared by engine_command, which sets up the child's PATH. Nothing is remembered
 * between calls.
 */
#include "runner/engine.h"

#include <sys/stat.h>

#include <cstdlib>

#include "base/text.h"

namespace marn::runner {

namespace fs = std::filesystem;

// The word is both the program's file name in the search and the engine's name in the page's
// status.
std::string_view name(Kind kind) { return kind == Kind::docker ? "docker" : "podman"; }

namespace {

// Empty entries are kept: "/a::/b" gives "/a", "" and "/b". For the last entry `colon` is npos,
// and substr clamps the huge length to the end of the list.
std::vector<std::string> split_path_list(std::string_view list) {
  std::vector<std::string> dirs;
  for (std::size_t from = 0;;) {
    std::size_t colon = list.find(':', from);
    dirs.emplace_back(list.substr(from, colon - from));
    if (colon == std::string_view::npos) return dirs;
    from = colon + 1;
  }
}

std::optional<Engine> find_engine(Kind kind, const std::vector<fs::path>& fallbacks) {
  if (auto path = on_path(name(kind))) return Engine{kind, *path};
  for (const auto& dir : fallbacks) {
    fs::path candidate = dir / name(kind);
    std::error_code ec;
    // Unlike the PATH search this follows links, so a dangling one is passed over. With `ec` a
    // folder that cannot be read counts as no match instead of throwing.
    if (fs::is_regular_file(candidate, ec)) return Engine{kind, candidate.string()};
  }
  return std::nullopt;
}

// The trimmed version text if the engine answered with one of 1 to 63 bytes.
std::optional<std::string> server_version(const Engine& engine, Duration probe, std::stop_token stop) {
  Process version = engine_command(engine.path);
  version.args = {"version", "--format", "{{.Server.Version}}"};
  auto output = run(version, probe, stop);
  // The client can be installed while its server is down; the query then fails, which detect takes
  // as installed but not running.
  if (!output || !output->success()) return std::nullopt;
  std::string text = trim(output->out);
  if (text.empty() || text.size() > 63) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  for (const auto& dir : split_path_list(path)) {
    // An empty entry yields the bare name, which is looked up in the current folder.
    std::string candidate = (fs::path(dir) / name).string();
    struct stat st;
    if (lstat(candidate.c_str(), &st) == 0) return candidate;
  }
  return std::nullopt;
}

std::optional<Detection> detect(const std::vector<fs::path>& fallbacks, Duration probe, std::stop_token stop) {
  std::vector<Engine> found;
  for (Kind kind : {Kind::docker, Kind::podman}) {
    if (auto engine = find_engine(kind, fallbacks)) found.push_back(*engine);
  }
  // A running Podman beats a stopped Docker. Each engine gets the full limit, so two silent ones
  // take up to about 16 s at the default of 8 s.
  for (const auto& engine : found) {
    if (auto version = server_version(engine, probe, stop)) return Detection{engine, version};
  }
  if (found.empty()) return std::nullopt;
  return Detection{found.front(), std::nullopt};
}

Process engine_command(const std::string& path) {
  Process process{path, {}, {}};
  std::string dir = fs::path(path).parent_path().string();
  // A folder with a colon cannot be put on a PATH: the child then keeps the inherited one.
  if (dir.empty() || dir.find(':') != std::string::npos) return process;
  const char* inherited = std::getenv("PATH");
  // "/snap/bin/docker" with an inherited "/usr/bin" gives "/snap/bin:/usr/bin".
  process.env["PATH"] = inherited == nullptr ? dir : dir + ":" + inherited;
  return process;
}

bool image_exists(const Engine& engine, const std::string& tag, Duration probe, std::stop_token stop) {
  Process inspect = engine_command(engine.path);
  inspect.args = {"image", "inspect", "--format", "{{.Id}}", tag};
  auto output = run(inspect, probe, stop);
  // Only the exit status counts. A query that fails or runs out of time also reads as "no image",
  // so runner_build then builds and runner_start answers no_image.
  return output && output->success();
}

json engine_status(const std::optional<Detection>& detection) {
  bool running = detection && detection->version;
  return json{
      {"engine", detection ? json(name(detection->engine.kind)) : json(nullptr)},
      {"installed", detection.has_value()},
      {"running", running},
      {"version", running ? json(*detection->version) : json(nullptr)},
      {"os", "linux"},
      {"winget", false},
      {"virtualization", running ? json(true) : json(nullptr)},
  };
}

}  // namespace marn::runner
