#include <gtest/gtest.h>

#include "shell/policy.h"

namespace marn {
namespace {

TEST(Policy, ContentSecurityPolicyForTheCloud) {
  EXPECT_EQ(content_security_policy("https://cloud.ulvarion.example/"),
            "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
            "font-src 'self' data:; media-src 'self' blob:; "
            "connect-src 'self' http://127.0.0.1:8787 https://cloud.ulvarion.example wss://cloud.ulvarion.example");
}

TEST(Policy, ContentSecurityPolicyForTheLoopbackCloud) {
  auto csp = content_security_policy("http://127.0.0.1:8787");
  EXPECT_TRUE(csp.ends_with("connect-src 'self' http://127.0.0.1:8787 wss://127.0.0.1:8787")) << csp;
  EXPECT_EQ(csp.find("script-src"), std::string::npos);
}

TEST(Policy, UrlLimit) {
  struct Case {
    const char* cloud;
    const char* url;
    bool allowed;
  };
  const char* dev = "http://127.0.0.1:8787";
  const Case cases[] = {
      {dev, "https://example.com/x", true},
      {dev, "https://hub.ulvarion.example/billing?x=1", true},
      {dev, "http://127.0.0.1:8787/auth/login?id=1", true},
      {dev, "http://127.0.0.1:8787/", true},
      {dev, "http://127.0.0.1:8787", false},
      {dev, "http://127.0.0.1:8788/x", false},
      {dev, "http://127.0.0.1:87870/x", false},
      {dev, "http://127.0.0.1:8787@evil.example/x", false},
      {dev, "http://localhost:8787/x", false},
      {dev, "http://example.com/", false},
      {dev, "file:///etc/passwd", false},
      {dev, "mailto:a@b.example", false},
      {dev, "javascript:alert(1)", false},
      {dev, "https://", false},
      {dev, "", false},
      // Any loopback cloud a build is made for, and only that one.
      {"http://127.0.0.1:8793", "http://127.0.0.1:8793/auth/login?id=1", true},
      {"http://127.0.0.1:8793/", "http://127.0.0.1:8793/auth/login?id=1", true},
      {"http://127.0.0.1:8793", "http://127.0.0.1:8787/auth/login?id=1", false},
      {"http://localhost:8793", "http://localhost:8793/auth/login", true},
      {"http://[::1]:8793", "http://[::1]:8793/auth/login", true},
      // Plain http never leaves the machine, and a cloud on https admits no http at all.
      {"http://cloud.ulvarion.example", "http://cloud.ulvarion.example/auth/login", false},
      {"https://cloud.ulvarion.example", "http://cloud.ulvarion.example/auth/login", false},
      {"https://cloud.ulvarion.example", "http://127.0.0.1:8787/auth/login", false},
      {"https://cloud.ulvarion.example", "https://cloud.ulvarion.example/auth/login", true},
  };
  for (const auto& [cloud, url, allowed] : cases) EXPECT_EQ(url_allowed(url, cloud), allowed) << cloud << " " << url;
}

TEST(Policy, InjectionPattern) {
  EXPECT_EQ(injection_pattern("marn://app"), "marn://app/*");
  EXPECT_EQ(injection_pattern("http://127.0.0.1:5190"), "http://127.0.0.1/*");
}

TEST(Policy, OwnPageIsExactlyTheAllowedOrigin) {
  struct Case {
    const char* page;
    const char* allowed;
    bool own;
  };
  const Case cases[] = {
      {"marn://app/", "marn://app", true},
      {"marn://app/chat/c_1?message=m_2", "marn://app", true},
      {"marn://app.evil/", "marn://app", false},
      {"marn://other/", "marn://app", false},
      {"https://evil.example/", "marn://app", false},
      {"http://127.0.0.1:8787/", "marn://app", false},
      {"about:blank", "marn://app", false},
      {"", "marn://app", false},
      {"", "", false},
      {"http://127.0.0.1:5190/settings", "http://127.0.0.1:5190", true},
      {"http://127.0.0.1:5191/", "http://127.0.0.1:5190", false},
  };
  for (const auto& [page, allowed, own] : cases) EXPECT_EQ(own_page(page, allowed), own) << page << " " << allowed;
}

TEST(Policy, MediaCaptureOnlyTheMicrophoneOfTheOwnPage) {
  struct Case {
    const char* page;
    const char* allowed;
    MediaRequest request;
    bool granted;
  };
  const MediaRequest microphone{.microphone = true};
  const Case cases[] = {
      {"marn://app/", "marn://app", microphone, true},
      {"marn://app/chat/c_1?x=1", "marn://app", microphone, true},
      {"marn://app/", "marn://app", {.microphone = true, .camera = true}, false},
      {"marn://app/", "marn://app", {.camera = true}, false},
      {"marn://app/", "marn://app", {.screen = true}, false},
      {"marn://app/", "marn://app", {.microphone = true, .screen = true}, false},
      {"marn://app/", "marn://app", {}, false},
      {"https://evil.example/", "marn://app", microphone, false},
      {"marn://other/", "marn://app", microphone, false},
      {"marn://app.evil/", "marn://app", microphone, false},
      {"http://127.0.0.1:8787/", "marn://app", microphone, false},
      {"about:blank", "marn://app", microphone, false},
      {"", "marn://app", microphone, false},
      {"", "", microphone, false},
      // A development build allows its development server, and only that.
      {"http://127.0.0.1:5190/chat/1", "http://127.0.0.1:5190", microphone, true},
      {"http://127.0.0.1:5191/", "http://127.0.0.1:5190", microphone, false},
      {"marn://app/", "http://127.0.0.1:5190", microphone, false},
  };
  for (const auto& [page, allowed, request, granted] : cases)
    EXPECT_EQ(media_capture_allowed(page, allowed, request), granted)
        << page << " " << allowed << " " << request.microphone << request.camera << request.screen;
}

}  // namespace
}  // namespace marn
