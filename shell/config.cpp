#include "shell/config.h"

#include "shell/assets.h"
#include "shell/icon.h"
#include "shell/policy.h"
#include "shell/settings.h"

namespace marn {

std::optional<ShellConfig> build_config(std::string& error) {
  ShellConfig config;
  config.title = settings::product_name;
  config.assets = embedded_assets();
  if (!resolve_asset(config.assets, "/index.html")) {
    error = "the embedded front end has no readable index.html";
    return std::nullopt;
  }
  if (settings::dev_url.empty()) {
    config.start_url = std::string(page_origin) + "/";
    config.allowed_origin = page_origin;
  } else {
    config.start_url = settings::dev_url;
    config.allowed_origin = url_origin(settings::dev_url);
  }
  config.csp = content_security_policy(settings::cloud_url);
  for (const EmbeddedFile& script : embedded_scripts()) {
    auto text = decompress(script);
    if (!text) {
      error = "the injected script " + std::string(script.path) + " is corrupt";
      return std::nullopt;
    }
    config.injected_scripts.push_back(std::move(*text));
  }
  config.icon_rgba = window_icon_rgba();
  return config;
}

}  // namespace marn
