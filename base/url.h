#pragma once
// Addresses: origins, and the loopback cloud that development and test builds talk to.

#include <string>
#include <string_view>

namespace marn {

// The dev cloud on this machine, under its address and its name.
inline constexpr std::string_view dev_cloud_origin = "http://127.0.0.1:8787";
inline constexpr std::string_view dev_cloud_origin_by_name = "http://localhost:8787";

// The origin (scheme://host[:port]) of an absolute URL, or empty when it has none.
std::string url_origin(std::string_view url);

// Whether the origin's host is this machine: `localhost`, an address of 127.0.0.0/8 or [::1].
bool loopback_origin(std::string_view origin);

}  // namespace marn
