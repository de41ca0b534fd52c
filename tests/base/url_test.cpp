#include <gtest/gtest.h>

#include "base/url.h"

namespace marn {
namespace {

TEST(Url, Origin) {
  EXPECT_EQ(url_origin("marn://app/chat/1"), "marn://app");
  EXPECT_EQ(url_origin("http://127.0.0.1:5190"), "http://127.0.0.1:5190");
  EXPECT_EQ(url_origin("https://a.example?x#y"), "https://a.example");
  EXPECT_EQ(url_origin("about:blank"), "");
  EXPECT_EQ(url_origin("file:///x"), "");
}

TEST(Url, LoopbackOrigins) {
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:8787", true},
      {"http://127.0.0.1", true},
      {"http://127.1.2.3:80", true},
      {"http://localhost:8793", true},
      {"http://[::1]:8787", true},
      {"https://localhost", true},
      {"http://128.0.0.1:8787", false},
      {"http://127.0.0.1.evil.example", false},
      {"http://127.0.0.1:8787@evil.example", false},
      {"http://localhost.evil.example", false},
      {"http://[::2]:8787", false},
      {"http://cloud.ulvarion.example", false},
      {"127.0.0.1", false},
      {"", false},
  };
  for (const auto& [origin, loopback] : cases) EXPECT_EQ(loopback_origin(origin), loopback) << origin;
}

}  // namespace
}  // namespace marn
