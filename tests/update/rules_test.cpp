/*
 * Checks which addresses may be fetched, how the kind of installation is recognised, and how
 * outside programs are started. The address test runs one table against two rule sets. The
 * installation test changes the process's own APPIMAGE variable between two calls of
 * detect_installation, so it depends on the environment. The tools test starts real system
 * programs through tools::run and compares error texts word for word, so a changed message breaks
 * it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "update/http.h"
#include "update/installation.h"
#include "update/tools.h"

namespace marn::update {
namespace {

TEST(UpdateRules, OnlyHttpsExceptLoopbackInTestBuilds) {
  struct Case {
    const char* url;
    bool in_release_build;
    bool in_test_build;
  };
  const std::vector<Case> cases{
      {"https://cloud.example/updates/linux/x86_64/0.2.4", true, true},
      {"https://127.0.0.1:8443/file", true, true},
      {"http://127.0.0.1:8787/updates/linux/x86_64/0.2.4", false, true},
      {"http://127.1.2.3/file", false, true},
      {"http://localhost:8787/file", false, true},
      {"http://[::1]:8787/file", false, true},
      {"http://cloud.example/file", false, false},
      {"http://127.0.0.1.cloud.example/file", false, false},
      {"http://user@cloud.example/file", false, false},
      {"ftp://127.0.0.1/file", false, false},
      {"file:///usr/bin/ulvarion-marn", false, false},
      {"not an address", false, false},
  };
  // Both start from the defaults and differ in one switch, so a row whose two expectations differ
  // shows the effect of that switch alone.
  HttpRules release_build, test_build;
  test_build.allow_loopback_http = true;
  for (const auto& c : cases) {
    EXPECT_EQ(allowed_url(release_build, c.url).ok(), c.in_release_build) << c.url;
    EXPECT_EQ(allowed_url(test_build, c.url).ok(), c.in_test_build) << c.url;
  }
}

TEST(UpdateRules, InstallationKindComesFromTheAppImageRuntimeOrThePackageDatabase) {
  ::setenv("APPIMAGE", "/home/ada/Apps/Ulvarion_Marn-x86_64.AppImage", 1);
  Installation appimage = detect_installation();
  EXPECT_EQ(appimage.kind, BundleKind::appimage);
  EXPECT_EQ(appimage.program, "/home/ada/Apps/Ulvarion_Marn-x86_64.AppImage");
  EXPECT_EQ(download_folder(appimage), "/home/ada/Apps");

  // This test program is a file of the build tree, which no package owns.
  ::unsetenv("APPIMAGE");
  Installation here = detect_installation();
  EXPECT_EQ(here.kind, BundleKind::unknown);
  // Ties the test to the name of its own executable: renaming the test target fails here.
  EXPECT_EQ(here.program.filename(), "update_tests");

  // The two functions must undo each other for each kind, including unknown, whose name leads back
  // to itself.
  for (auto [kind, name] : std::vector<std::pair<BundleKind, std::string>>{{BundleKind::appimage, "appimage"},
                                                                           {BundleKind::deb, "deb"},
                                                                           {BundleKind::rpm, "rpm"},
                                                                           {BundleKind::unknown, "unknown"}}) {
    EXPECT_EQ(bundle_name(kind), name);
    EXPECT_EQ(bundle_named(name), kind);
  }
  // Names are matched with their case, so the product's usual spelling is not the kind's name.
  EXPECT_EQ(bundle_named("AppImage"), BundleKind::unknown);
}

// The tools' own paths are the only programs the updater starts: a bare name, which a PATH search
// could resolve to anything, is refused before anything runs.
TEST(UpdateRules, ToolsRunOnlyByAbsolutePath) {
  using namespace std::chrono_literals;
  auto bare = tools::run({"true", {}, {}}, 5s, {});
  ASSERT_FALSE(bare.ok());
  EXPECT_EQ(bare.error(), "cannot start true: not an absolute path");

  // An absolute path passes the first rule, so this error carries the system's own reason.
  auto missing = tools::run({"/nonexistent/dpkg", {}, {}}, 5s, {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "cannot start /nonexistent/dpkg: No such file or directory");

  // A non-zero exit is a result and not an error: the caller gets code 3 and decides. From
  // "one\ntwo\n" last_line keeps "two".
  auto failing = tools::run({"/bin/sh", {"-c", "echo one >&2; echo two >&2; exit 3"}, {}}, 5s, {});
  ASSERT_TRUE(failing.ok()) << failing.error();
  EXPECT_EQ(failing->exit_code(), 3);
  EXPECT_EQ(tools::last_line(failing->err), "two");

  // $$ is the shell's own process id, so the shell kills itself and leaves no exit code to report.
  auto killed = tools::run({"/bin/sh", {"-c", "kill -9 $$"}, {}}, 5s, {});
  ASSERT_FALSE(killed.ok());
  EXPECT_EQ(killed.error(), "/bin/sh was ended by a signal");

  auto slow = tools::run({"/bin/sleep", {"30"}, {}}, 200ms, {});
  ASSERT_FALSE(slow.ok());
  EXPECT_EQ(slow.error(), "/bin/sleep did not finish in time");
}

}  // namespace
}  // namespace marn::update
