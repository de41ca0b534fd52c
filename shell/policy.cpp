/*
 * Builds the script pattern and the policy header, and answers yes or no on addresses and capture
 * requests, from its arguments alone; the media capture answer rests on own_page.
 */
#include "shell/policy.h"

namespace marn {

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

  // The dev cloud is admitted beside the configured one.
  std::string connect = "'self' " + std::string(dev_cloud_origin);
  if (!cloud.empty() && cloud != dev_cloud_origin) connect += " " + cloud;
  if (!secure_socket.empty()) connect += " " + secure_socket;

  return "default-src 'self'; "
         "img-src 'self' data: blob:; "
         "style-src 'self' 'unsafe-inline'; "
         "font-src 'self' data:; "
         "media-src 'self' blob:; "
         "connect-src " +
         connect;
}

bool url_allowed(std::string_view url, std::string_view cloud_url) {
  if (url.starts_with("https://")) return url.size() > 8;
  std::string cloud = url_origin(cloud_url);
  if (!cloud.starts_with("http://") || !loopback_origin(cloud)) return false;
  return url.starts_with(cloud + "/");
}

bool own_page(std::string_view page_url, std::string_view allowed_origin) {
  // Without the first test, an empty origin on both sides would compare equal and count as an own
  // page.
  return !allowed_origin.empty() && url_origin(page_url) == allowed_origin;
}

bool media_capture_allowed(std::string_view page_url, std::string_view allowed_origin, MediaRequest request) {
  return request.microphone && !request.camera && !request.screen && own_page(page_url, allowed_origin);
}

}  // namespace marn
