// The runner commands called the way the page calls them, through the shell's bridge.

#include <gtest/gtest.h>

#include <optional>

#include "runner/runner_commands.h"
#include "shell/bridge.h"
#include "tests/support/fake_app.h"

namespace marn {
namespace {

class RunnerBridgeTest : public ::testing::Test {
 protected:
  RunnerBridgeTest()
      : bridge_(runner_commands(settings_), events_, runtime_, app_,
                [](const std::string&) -> Result<void> { return {}; }) {}

  Outcome call(const std::string& request) {
    std::optional<Outcome> answer;
    bridge_.call(request, [&](const Outcome& o) { answer = o; });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!answer && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
    return answer.value_or(fail("no answer"));
  }

  // The calls here end before any engine is looked for.
  runner::Settings settings_{.app_id = "test.marn.App", .cloud_url = "", .cache_dir = "", .fallbacks = {}};
  testing::FakeApp app_;
  EventHub events_;
  Runtime runtime_;
  Bridge bridge_;
};

TEST_F(RunnerBridgeTest, EmptyArgumentsAreRefusedNamingTheComputerId) {
  for (const char* name : {"runner_build", "runner_start", "runner_resume", "runner_remove"}) {
    Outcome outcome = call(std::string(R"({"cmd":")") + name + R"(","args":{}})");
    EXPECT_FALSE(outcome.ok()) << name;
    ASSERT_TRUE(outcome.error().is_string()) << name;
    EXPECT_NE(outcome.error().get<std::string>().find("computerId"), std::string::npos) << outcome.error();
  }
}

TEST_F(RunnerBridgeTest, FailuresReachThePageAsCodeAndDetail) {
  Outcome outcome = call(R"({"cmd":"runner_install_engine","args":{}})");
  EXPECT_FALSE(outcome.ok());
  EXPECT_EQ(Bridge::envelope(outcome), R"({"ok":false,"error":{"code":"no_installer","detail":""}})");
}

}  // namespace
}  // namespace marn
