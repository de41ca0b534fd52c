// The pure rules: ids, keys, URLs, the container listing, the image tag and the resource folder.

#include <gtest/gtest.h>

#include <fstream>

#include "runner/forms.h"
#include "runner/resource_dir.h"
#include "runner/stage.h"
#include "tests/runner/sample_ids.h"

namespace marn::runner {
namespace {

namespace fs = std::filesystem;

struct FormCase {
  std::string text;
  bool valid;
};

// A valid id is "pc_" and 20 characters, hence the 19 and 21 letter cases on either side. Letters,
// digits, "-" and "_" pass; the prefix is case sensitive.
TEST(Forms, ComputerIds) {
  const FormCase cases[] = {
      {good_id, true},
      {"pc_" + std::string(19, 'a'), false},
      {"pc_" + std::string(21, 'a'), false},
      {"PC_Abc123-_xyzXYZ098765", false},
      {"pc_Abc123-_xyzXYZ09876.", false},
      {"pc_Abc123-_xyzXYZ0987 5", false},
      {"pc_Abc123-_xyzXYZ0987\u00e9", false},  // 23 bytes, but not ASCII
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_computer_id(c.text), c.valid) << c.text;
}

// A valid key is "mrn_" and 43 characters. The "+" and "=" cases have the right length, so they
// fail on the character alone.
TEST(Forms, RunnerKeys) {
  const FormCase cases[] = {
      {good_key, true},
      {"mrn_" + std::string(42, 'a'), false},
      {"mrn_" + std::string(44, 'a'), false},
      {"mrk_" + std::string(43, 'a'), false},
      {"mrn-" + std::string(43, 'a'), false},
      {"mrn_" + std::string(42, 'a') + "+", false},
      {"mrn_" + std::string(42, 'a') + "=", false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_runner_key(c.text), c.valid) << c.text;
}

struct UrlCase {
  std::string url;
  bool podman;
  std::string answer;  // the container's URL, or the detail of url_not_allowed
  bool allowed;
};

// Inside a container, localhost is the container itself, so the allowed local URL is rewritten to
// the engine's name for the host, which differs between docker and podman. Trailing slashes are
// dropped before the comparison, and a refused URL is reported without them too. Scheme, port and
// host must match exactly: a longer host that merely begins with the cloud's is refused.
TEST(Forms, ContainerUrls) {
  const std::string cloud = "https://cloud.marn.example";
  // 122 characters long, so the error detail keeps the first 80: the 22 of the address and 58 of
  // the path.
  const std::string long_path = "http://localhost:8787/" + std::string(100, 'p');
  const UrlCase cases[] = {
      {cloud, false, cloud, true},
      {cloud + "///", true, cloud, true},
      {"http://localhost:8787/", true, "http://host.containers.internal:8787", true},
      {"http://localhost:8787", false, "http://host.docker.internal:8787", true},
      {"http://127.0.0.1:8787", true, "http://host.containers.internal:8787", true},
      {"http://127.0.0.1:8787//", false, "http://host.docker.internal:8787", true},
      {"http://localhost:8788", false, "http://localhost:8788", false},
      {"https://localhost:8787", false, "https://localhost:8787", false},
      {"http://localhost:8787/api/", false, "http://localhost:8787/api", false},
      {"HTTPS://cloud.marn.example", false, "HTTPS://cloud.marn.example", false},
      {"https://cloud.marn.example.evil", false, "https://cloud.marn.example.evil", false},
      {long_path, false, long_path.substr(0, 80), false},
  };
  for (const auto& c : cases) {
    auto result = container_url(c.url, c.podman, cloud);
    ASSERT_EQ(static_cast<bool>(result), c.allowed) << c.url;
    if (c.allowed) {
      EXPECT_EQ(*result, c.answer) << c.url;
    } else {
      EXPECT_EQ(result.error().code, "url_not_allowed");
      EXPECT_EQ(result.error().detail, c.answer);
    }
  }
}

TEST(Forms, LocalUrls) {
  const FormCase cases[] = {
      {"http://127.0.0.1:8787", true}, {"http://localhost:8787/", true},  {"http://localhost", true},
      {"http://localhos", false},      {"https://localhost:8787", false}, {"https://cloud.marn.example", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_local(c.text), c.valid) << c.text;
}

// Shows the steps on each line: split at the tab, trim both sides, drop leading slashes, check the
// prefix and the id, then lower-case the status and cut it to 20 characters. "Exited (0) 2 hours
// ago, restarting soon" thus becomes "exited (0) 2 hours a". Lines that fail a check are skipped,
// and the rest keep their order.
TEST(Forms, ParseLocalKeepsOnlyRunnerContainers) {
  std::string listing = "/marn-runner-" + good_id + "\tRunning\n" +  // leading slash, upper case
                        "  marn-runner-pc_00000000000000000000 \t Exited (0) 2 hours ago, restarting soon \r\n" +
                        "marn-runner-pc_short\trunning\n" +                         // invalid id
                        "other-container\trunning\n" +                              // another name
                        "marn-runner-pc_11111111111111111111 running\n" +           // no tab
                        "//marn-runner-pc_22222222222222222222\tCr\u00c9\u00c9\n";  // lower-cased beyond ASCII
  auto entries = parse_local(listing);
  using Entry = std::pair<std::string, std::string>;
  EXPECT_EQ(entries, (std::vector<Entry>{{good_id, "running"},
                                         {"pc_00000000000000000000", "exited (0) 2 hours a"},
                                         {"pc_22222222222222222222", "cr\u00e9\u00e9"}}));
}

TEST(Stage, Fnv1a64MatchesPublishedValues) {
  // Empty input runs no rounds, so the hash is its starting value.
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ULL);
}

class StageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "marn-stage-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "res" / "runner");
    write("Dockerfile", "FROM scratch\n");
    write("runner.mjs", "console.log(1);\n");
  }
  void TearDown() override { fs::remove_all(root_); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / "res" / "runner" / name, std::ios::binary) << text;
  }
  // The cache folder is not created by SetUp, so stage_runner has to make it.
  Result<Staged, Failure> stage() { return stage_runner(root_ / "res", root_ / "cache" / "app"); }

  fs::path root_;
};

TEST_F(StageTest, TagFollowsTheFileContents) {
  auto first = stage();
  ASSERT_TRUE(first);
  // The hashed bytes are the Dockerfile, a NUL, runner.mjs and another NUL. The NULs are added as
  // characters, because appending the literal "\0" would add nothing.
  std::string bytes = std::string("FROM scratch\n") + '\0' + "console.log(1);\n" + '\0';
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a64(bytes)));
  // The tag takes the first 12 of 16 hex digits. Padding with zeros keeps the width fixed, so a
  // hash with leading zeros is cut at the same place.
  EXPECT_EQ(first->tag, "localhost/ulvarion-marn-runner:" + std::string(hex, 12));
  EXPECT_EQ(first->build_dir, root_ / "cache" / "app" / "runner-build");
  std::ifstream copied(first->build_dir / "runner.mjs");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "console.log(1);\n");

  // The second run finds the build folder already filled and must still succeed with the same tag.
  auto again = stage();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->tag, first->tag);

  write("runner.mjs", "console.log(2);\n");
  auto changed = stage();
  ASSERT_TRUE(changed);
  EXPECT_NE(changed->tag, first->tag);
}

// Moves the "c" of "console" to the end of the Dockerfile. Joined directly, the two files would
// give the same bytes before and after; only the NUL between them makes the hashes differ.
TEST_F(StageTest, MovingBytesBetweenTheFilesChangesTheTag) {
  auto first = stage();
  write("Dockerfile", "FROM scratch\nc");
  write("runner.mjs", "onsole.log(1);\n");
  auto moved = stage();
  ASSERT_TRUE(first && moved);
  EXPECT_NE(first->tag, moved->tag);
}

TEST_F(StageTest, MissingFileIsNamedInTheDetail) {
  fs::remove(root_ / "res" / "runner" / "runner.mjs");
  auto staged = stage();
  ASSERT_FALSE(staged);
  EXPECT_EQ(staged.error().code, "no_files");
  // Just the file name and the colon are compared, as the text after them may vary.
  EXPECT_TRUE(staged.error().detail.starts_with("runner.mjs: ")) << staged.error().detail;
}

// The program file itself is never created, so the answer depends on its path and the folders
// around it. The first layout has resources/runner beside the program; the second lacks it and
// falls back to the share folder next to bin, which need not exist.
TEST_F(StageTest, ResourceFolderBesideTheProgramOrUnderShare) {
  fs::create_directories(root_ / "build" / "resources" / "runner");
  EXPECT_EQ(resource_dir_for(root_ / "build" / "ulvarion-marn"), root_ / "build" / "resources");
  fs::create_directories(root_ / "prefix" / "bin");
  EXPECT_EQ(resource_dir_for(root_ / "prefix" / "bin" / "ulvarion-marn"), root_ / "prefix" / "share" / "ulvarion-marn");
}

}  // namespace
}  // namespace marn::runner
