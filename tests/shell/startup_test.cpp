#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "shell/startup.h"

namespace marn {
namespace {

TEST(Startup, DmabufRendererSetting) {
  struct Case {
    std::optional<std::string> before;
    std::string after;
  };
  for (const auto& [before, after] : std::vector<Case>{{std::nullopt, "1"}, {"0", "0"}, {"", ""}, {"1", "1"}}) {
    if (before)
      ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", before->c_str(), 1);
    else
      ::unsetenv("WEBKIT_DISABLE_DMABUF_RENDERER");
    EXPECT_TRUE(apply_webkit_environment());
    const char* value = std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value, after) << (before ? *before : "<unset>");
  }
}

// GLib reads the XDG variables once per process; this test sets them before anything in it reads
// them, and checks that they were taken before it touches a folder.
TEST(Startup, DataFoldersArePrivateBeforeTheWebviewStarts) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "marn-startup-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  const fs::path data = root / "data" / "ulvarion-marn", cache = root / "cache" / "ulvarion-marn";
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  auto mode = [](const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  };
  // As an older version left it: a cache home open to all, the program's cache folder in it as well.
  fs::create_directories(cache);
  ASSERT_EQ(::chmod((root / "cache").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(cache.c_str(), 0755), 0);

  auto folders = private_data_folders();
  ASSERT_TRUE(folders) << folders.error();
  ASSERT_EQ(folders->data, data);
  ASSERT_EQ(folders->cache, cache);
  EXPECT_EQ(mode(data), 0700u);
  EXPECT_EQ(mode(cache), 0700u);
  EXPECT_EQ(mode(root / "cache"), 0755u) << "the XDG home itself keeps its rights";

  // A link planted for the data folder is not followed, and the folders are not handed out.
  fs::remove_all(data);
  fs::create_directories(root / "elsewhere");
  ASSERT_EQ(::chmod((root / "elsewhere").c_str(), 0755), 0);
  fs::create_directory_symlink(root / "elsewhere", data);
  auto refused = private_data_folders();
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find(data.string()), std::string::npos) << refused.error();
  EXPECT_EQ(mode(root / "elsewhere"), 0755u);
  EXPECT_EQ(mode(cache), 0700u);
  fs::remove_all(root);
}

TEST(Startup, CommandTableHoldsEveryBuiltCommandOnce) {
  Pending pending;
  update::Updater updater(updater_settings());
  std::vector<std::string> names;
  for (const Command& c : command_table(pending, updater, [](const std::filesystem::path&) {})) names.push_back(c.name);
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (const char* name : {"start_login_listener", "update_check", "update_install", "runner_status", "runner_build",
                           "runner_start", "runner_resume", "runner_remove", "runner_local", "runner_node_script",
                           "runner_start_engine", "runner_install_engine"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

}  // namespace
}  // namespace marn
