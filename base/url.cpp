/*
 * Cuts origins out of URLs by plain string search and tests whether an origin's host is loopback.
 * GLib parses numeric addresses only, so no host name is looked up.
 */
#include "base/url.h"

#include <gio/gio.h>

namespace marn {

std::string url_origin(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
  auto host_end = url.find_first_of("/?#", scheme_end + 3);
  auto origin = url.substr(0, host_end);
  if (origin.size() == scheme_end + 3) return {};
  return std::string(origin);
}

bool loopback_origin(std::string_view origin) {
  auto host_start = origin.find("://");
  if (host_start == std::string_view::npos) return false;
  std::string_view host = origin.substr(host_start + 3);
  if (host.find_first_of("@/?#") != std::string_view::npos) return false;
  if (host.starts_with('[')) {
    host = host.substr(1, host.find(']') - 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host == "localhost") return true;
  g_autoptr(GInetAddress) address = g_inet_address_new_from_string(std::string(host).c_str());
  return address != nullptr && g_inet_address_get_is_loopback(address);
}

}  // namespace marn
