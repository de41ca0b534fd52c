#pragma once
// What the page may load and reach, and which addresses it may hand to the system's URL opener.

#include <string>
#include <string_view>

namespace marn {

// The page's own origin: a secure custom scheme, so the page is a secure context.
inline constexpr std::string_view page_scheme = "marn";
inline constexpr std::string_view page_origin = "marn://app";
// The local cloud used in development; admitted beside the configured cloud.
inline constexpr std::string_view loopback_cloud_origin = "http://127.0.0.1:8787";

// The origin (scheme://host[:port]) of an absolute URL, or empty when it has none.
std::string url_origin(std::string_view url);

// The pattern that admits the shell's injected scripts into the pages of `origin` and no others.
// WebKit's patterns carry no port: in development builds every port of the development host matches
// (the bridge still answers only the exact origin).
std::string injection_pattern(std::string_view origin);

// The Content-Security-Policy sent with every HTML answer. Calls to the shell travel over a
// script message handler, not a URL, so the page's own origin is the only call channel to admit;
// the shell's injected scripts run as user scripts, which the policy does not govern.
std::string content_security_policy(std::string_view cloud_url);

// Addresses the page may open in the system browser: any https URL, or an http URL on the
// loopback cloud address followed by a path.
bool url_allowed(std::string_view url);

}  // namespace marn
