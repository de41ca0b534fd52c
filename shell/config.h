#pragma once
// Everything the window is built from, assembled once at start-up.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/embedded.h"

namespace marn {

// The webview keeps the page's storage (with the session) in the data folder and its caches in the
// cache folder.
struct DataFolders {
  std::filesystem::path data;
  std::filesystem::path cache;
};

struct ShellConfig {
  std::string title;
  int width = 1280, height = 820;
  int min_width = 420, min_height = 600;
  std::string background = "#0b0a09";
  std::string start_url;       // the embedded page, or the development server
  std::string allowed_origin;  // the only origin whose pages may use the bridge
  std::string csp;
  std::vector<std::string> injected_scripts;
  std::span<const EmbeddedFile> assets;
  std::vector<std::uint8_t> icon_rgba;
  std::optional<DataFolders> data_folders;  // none: the webview keeps its data in memory only
};

// Answers the configuration, or a text saying what is broken in the embedded files.
Result<ShellConfig> build_config();

}  // namespace marn
