/*
 * Joins the values of this build with the user's cache folder from GLib; fields not named here
 * keep the defaults declared in `Settings`.
 */
#include "runner/settings.h"

#include <glib.h>

#include "base/settings.h"

namespace marn::runner {

Settings build_settings() {
  return Settings{
      .app_id = std::string(settings::app_id),
      .cloud_url = std::string(settings::cloud_url),
      .cache_dir = std::filesystem::path(g_get_user_cache_dir()) / std::string(settings::app_id),
  };
}

}  // namespace marn::runner
