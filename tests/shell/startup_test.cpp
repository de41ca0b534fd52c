#include <gtest/gtest.h>

#include <cstdlib>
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
