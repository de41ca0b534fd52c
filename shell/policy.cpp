#include "shell/policy.h"

namespace marn {

std::string url_origin(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
  auto host_end = url.find_first_of("/?#", scheme_end + 3);
  auto origin = url.substr(0, host_end);
  if (origin.size() == scheme_end + 3) return {};
  return std::string(origin);
}

std::string injection_pattern(std::string_view origin) {
  std::string pattern(origin);
  auto host_start = pattern.find("://");
  auto port = pattern.find(':', host_start == std::string::npos ? 0 : host_start + 3);
  if (port != std::string::npos) pattern.erase(port);
  return pattern + "/*";
}

std::string content_security_policy(std::string_view cloud_url) {
  std::string cloud = url_origin(cloud_url);
  std::string secure_socket;
  if (auto host_start = cloud.find("://"); host_start != std::string::npos)
    secure_socket = "wss://" + cloud.substr(host_start + 3);

  std::string connect = "'self' " + std::string(loopback_cloud_origin);
  if (!cloud.empty() && cloud != loopback_cloud_origin) connect += " " + cloud;
  if (!secure_socket.empty()) connect += " " + secure_socket;

  return "default-src 'self'; "
         "img-src 'self' data: blob:; "
         "style-src 'self' 'unsafe-inline'; "
         "font-src 'self' data:; "
         "media-src 'self' blob:; "
         "connect-src " + connect;
}

bool url_allowed(std::string_view url) {
  if (url.starts_with("https://")) return url.size() > 8;
  std::string prefix = std::string(loopback_cloud_origin) + "/";
  return url.starts_with(prefix);
}

}  // namespace marn
