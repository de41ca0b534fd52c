#include "runner/settings.h"

#include <glib.h>

namespace marn::runner {

Settings build_settings() {
  return Settings{
      .app_id = MARN_APP_ID,
      .cloud_url = MARN_CLOUD_URL,
      .cache_dir = std::filesystem::path(g_get_user_cache_dir()) / MARN_APP_ID,
  };
}

}  // namespace marn::runner
