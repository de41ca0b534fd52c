/*
 * Tests the two pure steps of an update check: request_url() turns an address template into the
 * address to ask, and parse_manifest() turns the answer's text into a release with address, notes
 * and signature. Neither needs a server, so each test is a table of inputs run through one call.
 * The refusal table matches only a part of each error text, which leaves the rest of the wording
 * free but fixes which rule refused the input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/manifest.h"

namespace marn::update {
namespace {

// Only the version and the bundle type are passed in; linux and x86_64 come from request_url()
// itself, so the expected addresses hold for a build for that platform.
TEST(Manifest, RequestAddressFillsEveryPlaceholder) {
  struct Case {
    std::string url_template;
    std::string version;
    std::string expected;
  };
  // In the third case the version 1.2.3+a b becomes 1.2.3%2Ba%20b, so neither character can change
  // the meaning of the query. A placeholder may occur twice, an unknown one stays as written, and
  // an address without placeholders is returned unchanged.
  const std::vector<Case> cases{
      {"https://u.example/updates/{{target}}/{{arch}}/{{current_version}}", "0.2.4",
       "https://u.example/updates/linux/x86_64/0.2.4"},
      // Percent-encoded placeholders are filled too; the version's `+` is encoded.
      {"https://u.example/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D", "1.0.0-rc.1+build.5",
       "https://u.example/linux/x86_64/1.0.0-rc.1%2Bbuild.5"},
      {"https://u.example/{{target}}-{{arch}}?v={{current_version}}&kind={{bundle_type}}", "1.2.3+a b",
       "https://u.example/linux-x86_64?v=1.2.3%2Ba%20b&kind=appimage"},
      {"https://u.example/latest.json", "0.2.4", "https://u.example/latest.json"},
      {"https://u.example/{{target}}/{{target}}/{{unknown}}", "0.2.4", "https://u.example/linux/linux/{{unknown}}"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(request_url(c.url_template, {.current_version = c.version, .bundle_type = "appimage"}), c.expected)
        << c.url_template;
}

TEST(Manifest, ReadsVersionNotesAndThisPlatformsDownload) {
  struct Case {
    const char* name;
    std::string body;
    std::string bundle;
    std::string url;  // expected download address
    std::optional<std::string> notes;
  };
  // The download is looked up from the most specific place: the platform with the bundle, then the
  // plain platform, then the top level. In the second case an AppImage program passes over the
  // .deb entry, though it is listed first, and takes the plain one.
  const std::vector<Case> cases{
      {"bundle key first",
       R"({"version":"1.0.0","notes":"Faster","pub_date":"2026-12-01T10:00:00Z","platforms":{
           "linux-x86_64":{"url":"https://d/plain","signature":"s1"},
           "linux-x86_64-appimage":{"url":"https://d/appimage","signature":"s2"}}})",
       "appimage", "https://d/appimage", "Faster"},
      {"plain platform when the bundle has none",
       R"({"version":"1.0.0","platforms":{"linux-x86_64-deb":{"url":"https://d/deb","signature":"s"},
           "linux-x86_64":{"url":"https://d/plain","signature":"s"}}})",
       "appimage", "https://d/plain", std::nullopt},
      {"top-level download", R"({"version":"1.0.0+7","notes":null,"url":"https://d/top","signature":"s"})", "deb",
       "https://d/top", std::nullopt},
      {"other platforms and unknown members ignored",
       R"({"version":"2.0.0","extra":1,"platforms":{"windows-x86_64":{"url":"https://d/w","signature":"s"},
           "linux-x86_64-deb":{"url":"https://d/deb","signature":"s","with_elevated_task":false}}})",
       "deb", "https://d/deb", std::nullopt},
  };
  for (const auto& c : cases) {
    auto release = parse_manifest(c.body, c.bundle);
    ASSERT_TRUE(release.ok()) << c.name << ": " << release.error();
    EXPECT_EQ(release->url, c.url) << c.name;
    // Notes that are null and notes that are missing both end up unset.
    EXPECT_EQ(release->notes, c.notes) << c.name;
    EXPECT_FALSE(release->signature.empty()) << c.name;
  }
}

TEST(Manifest, RefusesBrokenManifestsWithAReason) {
  struct Case {
    std::string body;
    std::string reason;  // a part of the error text
  };
  // The nested brackets are valid JSON and would otherwise fail as not being an object, so their
  // reason shows that depth is judged first. In the last case the notes alone fill
  // max_manifest_size, and the text around them takes the body over the limit.
  const std::vector<Case> cases{
      {"", "not a JSON object"},
      {"[1]", "not a JSON object"},
      {R"({"version":"1.0.0")", "not a JSON object"},
      {R"({"url":"https://d","signature":"s"})", "no version"},
      {R"({"version":"1.0","url":"https://d","signature":"s"})", "not a semantic version"},
      {R"({"version":1,"url":"https://d","signature":"s"})", "version is not a text"},
      {R"({"version":"1.0.0","notes":5,"url":"https://d","signature":"s"})", "notes is not a text"},
      {R"({"version":"1.0.0","signature":"s"})", "no url at its top level"},
      {R"({"version":"1.0.0","url":"https://d"})", "no signature at its top level"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://d","signature":"s"}}})",
       "no download for linux-x86_64"},
      {R"({"version":"1.0.0","platforms":[]})", "platforms is not an object"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":"https://d"}})", "is not an object"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://d"}}})", "no signature for this platform"},
      {std::string(200, '[') + std::string(200, ']'), "nests too deep"},
      {R"({"version":"1.0.0","notes":")" + std::string(max_manifest_size, 'x') + R"("})", "too large"},
  };
  for (const auto& c : cases) {
    auto release = parse_manifest(c.body, "appimage");
    // Cut to 80 characters because one body is larger than the whole allowed manifest and would
    // flood the test output.
    ASSERT_FALSE(release.ok()) << c.body.substr(0, 80);
    EXPECT_NE(release.error().find(c.reason), std::string::npos) << release.error();
  }
}

}  // namespace
}  // namespace marn::update
