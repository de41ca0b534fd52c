#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/private_dir.h"

namespace marn {
namespace {

namespace fs = std::filesystem;

class PrivateDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "marn-private-dir-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::permissions(root_, fs::perms(0755));
  }
  void TearDown() override { fs::remove_all(root_); }

  // The rights of `path` itself, a link not followed.
  static unsigned mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }
  static void make_dir(const fs::path& path, unsigned rights) {
    fs::create_directories(path);
    ASSERT_EQ(::chmod(path.c_str(), rights), 0);
  }

  fs::path root_;
};

TEST_F(PrivateDir, NewFolderIsMade0700) {
  struct Case {
    const char* name;
    mode_t umask;
    bool parent_exists;
  };
  for (const auto& [name, umask, parent_exists] : std::vector<Case>{{"usual umask", 022, true},
                                                                    {"umask that takes the owner's rights", 0277, true},
                                                                    {"missing home", 022, false}}) {
    const fs::path home = root_ / name;
    if (parent_exists) make_dir(home, 0755);
    const mode_t before = ::umask(umask);
    auto made = make_private_dir(home / "app");
    ::umask(before);
    ASSERT_TRUE(made) << name << ": " << made.error();
    EXPECT_EQ(mode(home / "app"), 0700u) << name;
    // An existing home keeps its rights; a missing one is made as XDG asks.
    EXPECT_EQ(mode(home), parent_exists ? 0755u : 0700u) << name;
  }
}

TEST_F(PrivateDir, ExistingFolderIsTightened) {
  for (unsigned rights : {0755u, 0777u, 0750u, 0711u, 0500u, 0700u}) {
    const fs::path dir = root_ / ("app-" + std::to_string(rights));
    make_dir(dir, rights);
    std::ofstream(dir / "localstorage") << "session";
    ASSERT_EQ(::chmod((dir / "localstorage").c_str(), 0644), 0);
    auto made = make_private_dir(dir);
    ASSERT_TRUE(made) << std::oct << rights << ": " << made.error();
    EXPECT_EQ(mode(dir), 0700u) << std::oct << rights;
    EXPECT_EQ(std::ifstream(dir / "localstorage").rdbuf()->sgetc(), 's') << "its content stays";
  }
  EXPECT_EQ(mode(root_), 0755u);
}

// A link at the folder's name is never followed: not to a folder elsewhere, nor to a missing one,
// which following would create.
TEST_F(PrivateDir, WhatIsNotAFolderIsRefusedAndLeftAlone) {
  const fs::path elsewhere = root_ / "elsewhere";
  make_dir(elsewhere, 0755);
  std::ofstream(root_ / "file") << "x";
  ASSERT_EQ(::chmod((root_ / "file").c_str(), 0644), 0);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
    fs::path target;
    std::optional<unsigned> rights;  // the target's, after; none: it must not exist
  };
  const std::vector<Case> cases = {
      {"link to a folder", [&](const fs::path& at) { fs::create_directory_symlink(elsewhere, at); }, elsewhere, 0755},
      {"link to nothing", [&](const fs::path& at) { fs::create_directory_symlink(root_ / "nowhere", at); },
       root_ / "nowhere", std::nullopt},
      {"file", [&](const fs::path& at) { fs::copy_file(root_ / "file", at); }, root_ / "file", 0644},
  };
  for (const Case& c : cases) {
    const fs::path at = root_ / (std::string("app ") + c.name);
    c.plant(at);
    auto made = make_private_dir(at);
    ASSERT_FALSE(made) << c.name;
    EXPECT_EQ(made.error(), "cannot make " + at.string() + " private: it is a link or a file, not a folder");
    if (c.rights)
      EXPECT_EQ(mode(c.target), *c.rights) << c.name;
    else
      EXPECT_FALSE(fs::exists(c.target)) << c.name << ": the link was followed";
  }
}

// Another user's folder is not taken for the user's own, even where root could change it.
TEST_F(PrivateDir, AnotherUsersFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  const fs::path dir = root_ / "app";
  make_dir(dir, 0777);
  ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  auto made = make_private_dir(dir);
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().find("another user"), std::string::npos) << made.error();
  EXPECT_EQ(mode(dir), 0777u);
}

}  // namespace
}  // namespace marn
