/*
 * Gathers what the window needs and finds broken embedded files before any window exists. The
 * front page and each injected script are decoded here, and the first failure ends the build with
 * its text. The data folders are left unset for the caller to fill in.
 */
#include "shell/config.h"

#include "shell/assets.h"
#include "shell/icon.h"
#include "shell/policy.h"
#include "base/settings.h"

namespace marn {

Result<ShellConfig> build_config() {
  ShellConfig config;
  config.title = settings::product_name;
  config.assets = embedded_assets();
  // Decoded only as a test; the body is thrown away.
  if (auto page = resolve_asset(config.assets, "/index.html"); !page) {
    return fail("the embedded front end has no readable index.html: " + page.error());
  }
  // Both fields are set together because a start page from another origin than the allowed one
  // could not use the bridge.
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
    if (!text) return fail("an injected script cannot be read: " + text.error());
    config.injected_scripts.push_back(std::move(*text));
  }
  config.icon_rgba = window_icon_rgba();
  return config;
}

}  // namespace marn
