/*
 * Exercises detect, run and image_exists against a scripted fake engine kept in a temporary
 * folder, with PATH narrowed to that folder's bin. A test first writes control files with answer
 * and puts the program in place, then calls the function under test, and finally compares the
 * result, often with the call the fake engine recorded. That order matters, because the program
 * and its answers are looked up only when the call starts it. Time checks allow the limit plus
 * poll_interval plus 700ms, so they tolerate a slow machine but not a child that runs its full 30
 * seconds.
 */
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>

#include "runner/engine.h"
#include "tests/runner/fake_engine.h"

namespace marn::runner {
namespace {

using namespace std::string_literals;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeEngineTest;

// Where a test puts an engine program.
enum class Place { none, on_path, dangling_link_on_path, last_fallback };

struct EngineSetup {
  Place place = Place::none;
  // Empty means that no stdout control file is written at all, not that an empty one is.
  std::string version_out;  // what "version" prints
  int version_exit = 0;
};

struct DetectCase {
  const char* name;
  EngineSetup docker;
  EngineSetup podman;
  std::optional<Kind> kind;  // nothing: no engine at all
  // Nothing while kind is set: an engine was found, but its version query gave no usable answer.
  std::optional<std::string> version;
};

// A running engine beats one that is merely installed, and docker wins ties, whether both run or
// both are down. The 63 and 64 byte rows pin the length limit from both sides: 63 digits come back
// whole, 64 give no version. An empty {} for an engine means Place::none.
const DetectCase detect_cases[] = {
    {"DockerRunning", {Place::on_path, "24.0.7\n", 0}, {}, Kind::docker, "24.0.7"},
    {"DanglingLinkCountsAsInstalled", {Place::dangling_link_on_path, "", 0}, {}, Kind::docker, std::nullopt},
    {"OnlyInLastFallbackFolder", {Place::last_fallback, "25.0.3", 0}, {}, Kind::docker, "25.0.3"},
    {"DockerDownPodmanUp", {Place::on_path, "", 1}, {Place::on_path, "4.3.1\n", 0}, Kind::podman, "4.3.1"},
    {"BothDownGivesDocker", {Place::on_path, "", 1}, {Place::on_path, "", 1}, Kind::docker, std::nullopt},
    {"BothRunningGivesDocker", {Place::on_path, "24.0.7", 0}, {Place::on_path, "4.3.1", 0}, Kind::docker, "24.0.7"},
    {"FailingStatusIgnoresItsAnswer", {Place::on_path, "24.0.7", 2}, {}, Kind::docker, std::nullopt},
    {"BlankVersion", {Place::on_path, " \t\n", 0}, {}, Kind::docker, std::nullopt},
    {"Version64Bytes", {Place::on_path, std::string(64, '7'), 0}, {}, Kind::docker, std::nullopt},
    {"Version63Bytes", {Place::on_path, std::string(63, '7'), 0}, {}, Kind::docker, std::string(63, '7')},
    {"VersionTrimmedOfUnicodeSpace", {Place::on_path, "\u00a0 5.0.1\u3000\n", 0}, {}, Kind::docker, "5.0.1"},
    {"VersionNotUtf8", {Place::on_path, "24.\xff", 0}, {}, Kind::docker, std::nullopt},
    {"NoneInstalled", {}, {}, std::nullopt, std::nullopt},
};

// Test names carry the case names; printing the case itself adds nothing.
void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

class DetectTest : public FakeEngineTest, public ::testing::WithParamInterface<DetectCase> {
 protected:
  // Sets up the engine and answers where it should be found.
  fs::path place(const std::string& name, const EngineSetup& setup, const std::vector<fs::path>& fallbacks) {
    if (!setup.version_out.empty()) answer(name, "version", "stdout", setup.version_out);
    // Written even for Place::none, where no program exists to read it.
    answer(name, "version", "exit", std::to_string(setup.version_exit));
    switch (setup.place) {
      case Place::none:
        return {};
      case Place::on_path:
        return install(name, bin_);
      case Place::dangling_link_on_path:
        // The link's target is never created, so a check that follows links would miss it; the
        // case still expects this path as the engine's, without a version.
        fs::create_symlink(root_ / "nowhere", bin_ / name);
        return bin_ / name;
      case Place::last_fallback:
        // An earlier fallback folder holds a folder of that name, which must not count.
        fs::create_directories(fallbacks.front() / name);
        // A regular file in the last of the three folders, so detect has to pass over the decoy
        // folder in the first and the empty second one.
        fs::copy_file(fs::path(MARN_RUNNER_FIXTURES) / "fake-engine", fallbacks.back() / name);
        return fallbacks.back() / name;
    }
    return {};
  }
};

TEST_P(DetectTest, FindsAndProbesEngines) {
  const DetectCase& c = GetParam();
  std::vector<fs::path> fallbacks{make_dir("fb1"), make_dir("fb2"), make_dir("fb3")};
  // Both engines must be in place before detect runs. An engine that is not installed yields an
  // empty path, which is never compared, since no case expects that kind.
  fs::path docker = place("docker", c.docker, fallbacks);
  fs::path podman = place("podman", c.podman, fallbacks);

  auto detection = detect(fallbacks, 5s);

  ASSERT_EQ(detection.has_value(), c.kind.has_value());
  // Reached with nothing only when the case expects nothing, as the assertion above ends the test
  // on a mismatch.
  if (!detection) return;
  EXPECT_EQ(detection->engine.kind, *c.kind);
  EXPECT_EQ(detection->engine.path, (*c.kind == Kind::docker ? docker : podman).string());
  EXPECT_EQ(detection->version, c.version);
}

// GoogleTest needs unique parameter names made of letters, digits or underscores, so a new case's
// name must keep to that.
INSTANTIATE_TEST_SUITE_P(Engines, DetectTest, ::testing::ValuesIn(detect_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The query sleeps far past the 300ms limit. The engine must still be reported, without a version.
// The lower bound on the time shows that the limit was waited out, the upper one that the 30
// second sleep was not.
TEST_F(FakeEngineTest, HungVersionQueryIsKilledAtItsLimit) {
  install("docker", bin_);
  answer("docker", "version", "sleep", "30");
  auto started = std::chrono::steady_clock::now();

  auto detection = detect(fallback_dirs, 300ms);

  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(detection.has_value());
  EXPECT_FALSE(detection->version.has_value());
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 300ms + poll_interval + 700ms);
}

struct ChildPathCase {
  const char* name;
  bool path_set;
  // A colon separates PATH entries, so a folder with one in its name cannot be put there.
  bool colon_in_folder;
};

void PrintTo(const ChildPathCase& c, std::ostream* os) { *os << c.name; }

class ChildPathTest : public FakeEngineTest, public ::testing::WithParamInterface<ChildPathCase> {};

TEST_P(ChildPathTest, EngineFolderComesFirst) {
  const ChildPathCase& c = GetParam();
  fs::path folder = make_dir(c.colon_in_folder ? "local:bin" : "local-bin");
  fs::copy_file(fs::path(MARN_RUNNER_FIXTURES) / "fake-engine", folder / "docker");
  // SetUp has already pointed PATH at bin_, and TearDown restores the saved value, so this stays
  // within the test.
  if (!c.path_set) unsetenv("PATH");

  auto detection = detect({folder}, 5s);
  ASSERT_TRUE(detection.has_value());
  ASSERT_EQ(detection->engine.path, (folder / "docker").string());

  // With PATH set, the child sees "<root>/local-bin:<root>/bin"; with it unset, just
  // "<root>/local-bin", without a trailing colon, which would stand for the current folder.
  std::string expected = c.colon_in_folder ? bin_.string()  // inherited unchanged
                         : c.path_set      ? folder.string() + ":" + bin_.string()
                                           : folder.string();
  EXPECT_EQ(call_of("docker", "version").path, expected);
}

INSTANTIATE_TEST_SUITE_P(Engines, ChildPathTest,
                         ::testing::Values(ChildPathCase{"PathSet", true, false},
                                           ChildPathCase{"PathUnset", false, false},
                                           ChildPathCase{"FolderWithColon", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class RunTest : public FakeEngineTest {
 protected:
  void SetUp() override {
    // Must come first: it creates bin_, which install needs.
    FakeEngineTest::SetUp();
    program_ = install("docker", bin_).string();
  }
  Process command(const std::string& subcommand) { return Process{program_, {subcommand}, {}}; }

  std::string program_;
};

// Comes to 208,890 bytes, over three times the 65,536 a Linux pipe holds by default. Sent on both
// outputs, it blocks the child unless run reads both while the child is still going.
std::string many_lines() {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

struct RunCase {
  const char* name;
  std::string out;
  std::string err;
  const char* how;  // a control file of the fake engine, besides stdout and stderr
  const char* how_value;
  // What run should report, which differs from what was written when the bytes are not valid
  // UTF-8.
  std::string read_out;
  std::string read_err;
  bool success;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// In "abc\xc3(" the byte c3 opens a two-byte character that "(" cannot complete, so that output
// reads as empty while the other keeps its text. The s suffix keeps the bytes after the NUL; a
// plain literal would end there.
const RunCase run_cases[] = {
    {"ExitStatus", "out line\n", "err line\n", "exit", "3", "out line\n", "err line\n", false},
    {"MoreThanAPipeHolds", many_lines(), many_lines(), "exit", "0", many_lines(), many_lines(), true},
    {"KilledBySignal", "", "", "signal", "TERM", "", "", false},
    {"NotUtf8ReadsAsEmpty", "abc\xc3(", "fine", "exit", "0", "", "fine", true},
    {"NulIsText", "a\0b\n"s, "", "exit", "0", "a\0b\n"s, "", true},
};

class RunCaseTest : public RunTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunCaseTest, CapturesOutputsAndStatus) {
  const RunCase& c = GetParam();
  answer("docker", "x", "stdout", c.out);
  answer("docker", "x", "stderr", c.err);
  answer("docker", "x", c.how, c.how_value);

  auto output = run(command("x"), 5s);

  // A non-zero exit or a death by signal still counts as a finished run; only success() tells them
  // apart from a good one.
  ASSERT_TRUE(output.ok()) << output.error().reason;
  EXPECT_EQ(output->out, c.read_out);
  EXPECT_EQ(output->err, c.read_err);
  EXPECT_EQ(output->success(), c.success);
  EXPECT_EQ(call_of("docker", "x").stdin_target, "/dev/null");
}

INSTANTIATE_TEST_SUITE_P(Outputs, RunCaseTest, ::testing::ValuesIn(run_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTest, ProgramThatCannotStartSaysWhy) {
  fs::create_symlink(root_ / "nowhere", bin_ / "podman");
  auto output = run(Process{(bin_ / "podman").string(), {}, {}}, 5s);
  ASSERT_FALSE(output.ok());
  EXPECT_EQ(output.error().code, RunFailure::Code::not_started);
  // The link itself exists but its target does not, so starting it fails with ENOENT, and that
  // system text must reach the caller.
  EXPECT_EQ(output.error().reason, std::strerror(ENOENT));
}

// A grandchild that keeps the pipes open must not hold up the return after the kill.
class KillTest : public RunTest, public ::testing::WithParamInterface<std::string> {};

// With "group" the grandchild must die along with the child; with "session" only the prompt return
// is checked, and the test ends the grandchild itself.
TEST_P(KillTest, ReturnsSoonAfterTheLimit) {
  answer("docker", "x", "grandchild", GetParam());
  answer("docker", "x", "sleep", "30");
  // Long enough for the fake engine to start its grandchild on a busy machine.
  constexpr Duration limit = 1500ms;
  auto started = std::chrono::steady_clock::now();

  auto output = run(command("x"), limit);

  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(output.ok());
  EXPECT_EQ(output.error().code, RunFailure::Code::not_finished);
  EXPECT_LT(took, limit + poll_interval + 700ms);

  pid_t grandchild = 0;
  std::ifstream(ctl_ / "docker" / "x" / "grandchild.pid") >> grandchild;
  // The pid stays 0 when its file is missing or unreadable. Stopping here matters, because kill
  // with pid 0 would signal the test's own process group.
  ASSERT_GT(grandchild, 0);
  if (GetParam() == "group") {
    // Killed with its group: soon gone, or a zombie waiting for init.
    auto dead = [&] {
      std::string stat;
      std::getline(std::ifstream("/proc/" + std::to_string(grandchild) + "/stat"), stat);
      // The state letter follows the command name in parentheses, as in "123 (sleep) Z 1". An
      // empty line means the process is gone.
      return stat.empty() || stat.find(") Z ") != std::string::npos;
    };
    // Waits at most about a second, 100 rounds of 10ms, as the kernel may need a moment to finish
    // the kill.
    for (int i = 0; i < 100 && !dead(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(dead());
  }
  // Ends a grandchild that outlived the kill; if it is already gone, the failed call is harmless
  // and its result ignored.
  kill(grandchild, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Grandchild, KillTest, ::testing::Values("group", "session"));

struct ImageCase {
  const char* name;
  // The control file to write, which decides whether the query answers, fails or hangs.
  const char* file;
  const char* content;
  bool exists;
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class ImageExistsTest : public FakeEngineTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ImageExistsTest, TrueOnlyWhenTheQuerySucceeds) {
  const ImageCase& c = GetParam();
  Engine engine{Kind::podman, install("podman", bin_).string()};
  answer("podman", "image", c.file, c.content);

  EXPECT_EQ(image_exists(engine, "localhost/x:1", 300ms), c.exists);
  // Checked for the hung case too, so the fake engine has to record its call before it sleeps.
  EXPECT_EQ(call_of("podman", "image").args,
            (std::vector<std::string>{"image", "inspect", "--format", "{{.Id}}", "localhost/x:1"}));
}

INSTANTIATE_TEST_SUITE_P(Images, ImageExistsTest,
                         ::testing::Values(ImageCase{"Found", "stdout", "sha256:abc", true},
                                           ImageCase{"Missing", "exit", "1", false},
                                           ImageCase{"Hung", "sleep", "30", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace marn::runner
