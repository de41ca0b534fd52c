#pragma once
// What the page may load and reach, and which addresses it may hand to the system's URL opener.

#include <string>
#include <string_view>

#include "base/url.h"

namespace marn {

// The page's own origin: a secure custom scheme, so the page is a secure context.
inline constexpr std::string_view page_scheme = "marn";
inline constexpr std::string_view page_origin = "marn://app";
// The pattern that admits the shell's injected scripts into the pages of `origin` and no others.
// WebKit's patterns carry no port: in development builds every port of the development host matches
// (the bridge still answers only the exact origin).
std::string injection_pattern(std::string_view origin);

// The Content-Security-Policy sent with every HTML answer. Calls to the shell travel over a
// script message handler, not a URL, so the page's own origin is the only call channel to admit;
// the shell's injected scripts run as user scripts, which the policy does not govern.
std::string content_security_policy(std::string_view cloud_url);

// Addresses the page may open in the system browser: any https URL, or a path on the build's own
// cloud (`cloud_url`) over plain http when that cloud is on this machine.
bool url_allowed(std::string_view url, std::string_view cloud_url);

// What a page asks to capture with getUserMedia or getDisplayMedia.
struct MediaRequest {
  bool microphone = false;
  bool camera = false;
  bool screen = false;
};

// Whether the view shows a page of the program's own origin (`allowed_origin`: the embedded page, or the
// development server). Only such a page may show notifications, capture audio or name the window.
bool own_page(std::string_view page_url, std::string_view allowed_origin);

// A page may capture the microphone (for dictation) and nothing else, and only while it is an own page.
bool media_capture_allowed(std::string_view page_url, std::string_view allowed_origin, MediaRequest request);

}  // namespace marn
