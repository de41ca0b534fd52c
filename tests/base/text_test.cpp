#include <gtest/gtest.h>

#include <string>

#include "base/text.h"

namespace marn {
namespace {

using namespace std::string_literals;

constexpr const char* fffd = "\xEF\xBF\xBD";

struct Utf8Case {
  std::string bytes;
  bool valid;
  std::string lossy;
};

TEST(Text, Utf8CheckAndLossyReading) {
  const Utf8Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"a\0b"s, true, "a\0b"s},
      {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", true, "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},  // U+10FFFF
      {"\xFF", false, fffd},
      {"\x80\x80", false, fffd + std::string(fffd)},
      {"\xE2\x82", false, fffd},  // truncated: one subpart
      {"\xE2\x82"s + "A", false, fffd + "A"s},
      {"\xF0\x9F\x98", false, fffd},
      {"\xC0\xAF", false, fffd + std::string(fffd)},  // overlong lead byte
      {"\xE0\x80\x80", false, fffd + std::string(fffd) + fffd},
      {"\xED\xA0\x80", false, fffd + std::string(fffd) + fffd},  // surrogate
      {"\xF4\x90\x80\x80", false, fffd + std::string(fffd) + fffd + fffd},
      {"\xF5\x80", false, fffd + std::string(fffd)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    EXPECT_EQ(lossy_utf8(c.bytes), c.lossy) << testing::PrintToString(c.bytes);
  }
}

TEST(Text, CompleteLengthDropsOnlyACutCharacterAtTheEnd) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"ab", 2},
      {"a\xC3", 1},
      {"a\xC3\xA4", 3},
      {"a\xE2\x82", 1},
      {"a\xF0\x9F\x98", 1},
      {"a\xF0\x9F\x98\x80", 5},
      {"a\xFF", 2},
      {"a\x80", 2},
  };
  for (const auto& [bytes, length] : cases) EXPECT_EQ(complete_utf8_length(bytes), length) << bytes;
}

TEST(Text, TrimCutAndReplace) {
  EXPECT_EQ(trim("\u00a0 x y\u3000\n"), "x y");
  EXPECT_EQ(cut_chars("\u00e4bc", 2), "\u00e4b");
  EXPECT_EQ(cut_chars("ab", 5), "ab");
  EXPECT_EQ(replace_all("a-b-c", "-", "--"), "a--b--c");
}

}  // namespace
}  // namespace marn
