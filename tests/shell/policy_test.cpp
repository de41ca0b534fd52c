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
  for (auto [url, allowed] : std::vector<std::pair<const char*, bool>>{
           {"https://example.com/x", true},
           {"https://hub.ulvarion.example/billing?x=1", true},
           {"http://127.0.0.1:8787/auth/login?id=1", true},
           {"http://127.0.0.1:8787/", true},
           {"http://127.0.0.1:8787", false},
           {"http://127.0.0.1:8788/x", false},
           {"http://127.0.0.1:87870/x", false},
           {"http://127.0.0.1:8787@evil.example/x", false},
           {"http://localhost:8787/x", false},
           {"http://example.com/", false},
           {"file:///etc/passwd", false},
           {"mailto:a@b.example", false},
           {"javascript:alert(1)", false},
           {"https://", false},
           {"", false},
       })
    EXPECT_EQ(url_allowed(url), allowed) << url;
}

TEST(Policy, InjectionPattern) {
  EXPECT_EQ(injection_pattern("marn://app"), "marn://app/*");
  EXPECT_EQ(injection_pattern("http://127.0.0.1:5190"), "http://127.0.0.1/*");
}

TEST(Policy, UrlOrigin) {
  EXPECT_EQ(url_origin("marn://app/chat/1"), "marn://app");
  EXPECT_EQ(url_origin("http://127.0.0.1:5190"), "http://127.0.0.1:5190");
  EXPECT_EQ(url_origin("https://a.example?x#y"), "https://a.example");
  EXPECT_EQ(url_origin("about:blank"), "");
  EXPECT_EQ(url_origin("file:///x"), "");
}

}  // namespace
}  // namespace marn
