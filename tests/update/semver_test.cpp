/*
 * Checks parse_version and the comparisons of Version with an ascending list, pairs that must be
 * equal, and texts that must not parse. The first two tests go through the helper v, which treats
 * an unreadable text as a failure; the last calls parse_version directly, because there the empty
 * result is the expected one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/semver.h"

namespace marn::update {
namespace {

// EXPECT_TRUE records the failure but does not stop the test, so value_or supplies a default
// Version instead of reading an empty optional.
Version v(const std::string& text) {
  auto parsed = parse_version(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(Version{});
}

TEST(Semver, PrecedenceFollowsTheStandard) {
  // Each version is below the next, as the standard's examples order them.
  const std::vector<std::string> ascending{"0.2.4",
                                           "0.2.5-rc.1",
                                           "0.2.5",
                                           "0.10.0",
                                           "1.0.0-alpha",
                                           "1.0.0-alpha.1",
                                           "1.0.0-alpha.beta",
                                           "1.0.0-beta",
                                           "1.0.0-beta.2",
                                           "1.0.0-beta.11",
                                           "1.0.0-rc.1",
                                           "1.0.0",
                                           "2.0.0",
                                           "2.1.0",
                                           "2.1.1",
                                           "18446744073709551615.0.0"};
  // Only neighbours are compared, in both directions. Comparing as text would fail here: "0.10.0"
  // would sort before "0.2.5", and "beta.11" before "beta.2". The last entry's major number is the
  // largest that 64 bits hold.
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    EXPECT_LT(v(ascending[i]), v(ascending[i + 1])) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(v(ascending[i + 1]), v(ascending[i])) << ascending[i + 1] << " > " << ascending[i];
  }
}

TEST(Semver, BuildMetadataPlaysNoPart) {
  struct Case {
    const char* a;
    const char* b;
  };
  for (const auto& [a, b] : std::vector<Case>{{"1.0.0+build.1", "1.0.0+build.2"},
                                              {"1.0.0-alpha+001", "1.0.0-alpha"},
                                              {"1.0.0+20130313144700", "1.0.0"},
                                              {"1.0.0-beta+exp.sha.5114f85", "1.0.0-beta"}})
    EXPECT_EQ(v(a), v(b)) << a << " == " << b;
  // Numeric identifiers compare as numbers, even beyond 64 bits; alphanumeric ones in ASCII order.
  EXPECT_LT(v("1.0.0-99999999999999999999"), v("1.0.0-100000000000000000000"));
  // A numeric identifier ranks below an alphanumeric one, whatever its value.
  EXPECT_LT(v("1.0.0-999"), v("1.0.0-a"));
  // In ASCII 'Z' is 90 and 'a' is 97, so upper case comes first.
  EXPECT_LT(v("1.0.0-Z"), v("1.0.0-a"));
}

// Leading zeros are refused in the three numbers and in a numeric pre-release identifier, though
// the build metadata "+001" is accepted above. Likewise the twenty nines are too large for a major
// number but fine as a pre-release identifier.
TEST(Semver, RefusesWhatIsNotAVersion) {
  for (const char* text :
       {"", "1", "1.0", "1.0.0.0", "v1.0.0", "01.0.0", "1.01.0", "1.0.00", "1.0.0-", "1.0.0-01", "1.0.0-a..b", "1.0.0+",
        "1.0.0+a..b", "1.0.0-a_b", " 1.0.0", "1.0.0 ", "-1.0.0", "1.0.x", "99999999999999999999.0.0"})
    EXPECT_FALSE(parse_version(text).has_value()) << "'" << text << "'";
}

}  // namespace
}  // namespace marn::update
