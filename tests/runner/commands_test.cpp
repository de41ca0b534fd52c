// The runner commands as the command table runs them, against the fake engine.

#include <fstream>
#include <sstream>
#include <thread>

#include "runner/build.h"
#include "runner/runner_commands.h"
#include "tests/runner/fake_engine.h"
#include "tests/runner/sample_ids.h"
#include "tests/support/fake_app.h"

namespace marn::runner {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

const std::string cloud = "https://cloud.marn.example";

json failure(const std::string& code, const std::string& detail = "") {
  return json{{"code", code}, {"detail", detail}};
}

class CommandsTest : public testing::FakeEngineTest {
 protected:
  void SetUp() override {
    FakeEngineTest::SetUp();
    settings_ = Settings{.app_id = "test.marn.App",
                         .cloud_url = cloud,
                         .cache_dir = root_ / "cache",
                         .fallbacks = {},  // never the machine's own folders
                         .probe = 2s,
                         .command = 2s,
                         .build = 5s};
    app_.resources = fs::path(MARN_RUNNER_FIXTURES) / "runner-files";
  }

  Outcome call(const std::string& name, const Args& args = {}) {
    for (const auto& command : runner_commands(settings_)) {
      if (command.name == name) return run_command(command, args, app_);
    }
    ADD_FAILURE() << "no command " << name;
    return fail(nullptr);
  }

  // The engine is installed, answers a version, and has (or lacks) the runner image.
  void engine_up(const std::string& name, bool image) {
    install(name, bin_);
    make_running(name);
    answer(name, "image", "exit", image ? "0" : "1");
  }

  // Every call of the engine after the version and image queries.
  std::vector<testing::EngineCall> work_calls(const std::string& name) {
    std::vector<testing::EngineCall> out;
    for (auto& c : calls(name)) {
      if (c.args.front() != "version" && c.args.front() != "image") out.push_back(c);
    }
    return out;
  }

  Settings settings_;
  testing::FakeApp app_;
};

TEST(CommandTable, NamesArgumentsAndThreads) {
  struct Row {
    std::string name;
    std::vector<std::string> args;
    RunsOn runs_on;
  };
  const auto pool = RunsOn::blocking_pool;
  const std::vector<Row> expected = {
      {"runner_status", {}, pool},
      {"runner_start_engine", {}, pool},
      {"runner_install_engine", {}, RunsOn::async},
      {"runner_node_script", {}, pool},
      {"runner_local", {}, pool},
      {"runner_build", {"computerId"}, pool},
      {"runner_start", {"computerId", "token", "url"}, pool},
      {"runner_resume", {"computerId"}, pool},
      {"runner_remove", {"computerId"}, pool},
  };
  auto commands = runner_commands();
  ASSERT_EQ(commands.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(commands[i].name, expected[i].name);
    EXPECT_EQ(commands[i].args, expected[i].args) << expected[i].name;
    EXPECT_EQ(commands[i].runs_on, expected[i].runs_on) << expected[i].name;
  }
}

TEST_F(CommandsTest, BadIdOrKeyIsRefusedBeforeAnyEngineWork) {
  engine_up("docker", true);
  const std::string bad_id = "pc_Abc123-_xyzXYZ09876.";
  const std::pair<std::string, Args> cases[] = {
      {"runner_build", {{"computerId", bad_id}}},
      {"runner_resume", {{"computerId", "PC_Abc123-_xyzXYZ098765"}}},
      {"runner_remove", {{"computerId", good_id + "x"}}},
      {"runner_start", {{"computerId", bad_id}, {"token", good_key}, {"url", cloud}}},
      {"runner_start", {{"computerId", good_id}, {"token", good_key + "a"}, {"url", cloud}}},
  };
  for (const auto& [name, args] : cases) {
    Outcome outcome = call(name, args);
    EXPECT_FALSE(outcome.ok()) << name;
    EXPECT_EQ(outcome.error().dump(), failure("invalid_input").dump()) << name;
  }
  EXPECT_TRUE(calls("docker").empty());
}

TEST_F(CommandsTest, CommandsThatNeedARunningEngine) {
  const Args id{{"computerId", good_id}};
  const std::pair<std::string, Args> commands[] = {
      {"runner_build", id},
      {"runner_resume", id},
      {"runner_start", {{"computerId", good_id}, {"token", good_key}, {"url", cloud}}},
  };
  for (const auto& [name, args] : commands) EXPECT_EQ(call(name, args).error(), failure("no_engine")) << name;

  install("docker", bin_);
  answer("docker", "version", "exit", "1");
  for (const auto& [name, args] : commands) {
    EXPECT_EQ(call(name, args).error(), failure("engine_stopped")) << name;
  }
  EXPECT_TRUE(work_calls("docker").empty());
}

TEST_F(CommandsTest, StatusOfEachEngineState) {
  EXPECT_EQ(
      call("runner_status")->dump(),
      R"({"engine":null,"installed":false,"running":false,"version":null,"os":"linux","winget":false,"virtualization":null})");

  install("docker", bin_);
  install("podman", bin_);
  answer("docker", "version", "exit", "1");
  answer("podman", "version", "exit", "1");
  EXPECT_EQ(
      call("runner_status")->dump(),
      R"({"engine":"docker","installed":true,"running":false,"version":null,"os":"linux","winget":false,"virtualization":null})");

  make_running("podman", "4.3.1");
  answer("podman", "version", "exit", "0");
  Outcome status = call("runner_status");
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(
      status->dump(),
      R"({"engine":"podman","installed":true,"running":true,"version":"4.3.1","os":"linux","winget":false,"virtualization":true})");
}

TEST_F(CommandsTest, StartEngineAndInstallEngine) {
  EXPECT_EQ(call("runner_start_engine").error(), failure("no_engine"));
  install("podman", bin_);
  answer("podman", "version", "exit", "1");
  EXPECT_EQ(call("runner_start_engine").error(), failure("start_manually"));
  answer("podman", "version", "exit", "0");
  make_running("podman");
  Outcome started = call("runner_start_engine");
  EXPECT_TRUE(started.ok());
  EXPECT_TRUE(started->is_null());

  Outcome install = call("runner_install_engine");
  EXPECT_FALSE(install.ok());
  EXPECT_EQ(install.error().dump(), failure("no_installer").dump());
}

class BuildTest : public CommandsTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BuildTest, StreamsEveryLineAndAnswersTrue) {
  const std::string engine = GetParam();
  engine_up(engine, false);
  answer(engine, "build", "stdout", "Step 1/3\r\nStep 2/3\n\nStep 3/3");
  answer(engine, "build", "stderr", "warning: slow\n");

  Outcome outcome = call("runner_build", {{"computerId", good_id}});

  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(*outcome, true);
  std::vector<std::string> lines;
  for (const auto& [event, payload] : app_.emitted()) {
    EXPECT_EQ(event, "marn://runner-log");
    EXPECT_EQ(payload.begin().key(), "computerId");
    EXPECT_EQ(payload["computerId"], good_id);
    lines.push_back(payload["line"]);
  }
  std::sort(lines.begin(), lines.end());  // the two pipes interleave freely
  EXPECT_EQ(lines, (std::vector<std::string>{"", "Step 1/3", "Step 2/3", "Step 3/3", "warning: slow"}));

  auto build = call_of(engine, "build");
  fs::path dir = root_ / "cache" / "runner-build";
  std::vector<std::string> expected{"build"};
  if (engine == "docker") expected.emplace_back("--progress=plain");
  expected.insert(expected.end(),
                  {"--label", "test.marn.App.runner=1", "-t", call_of(engine, "image").args.back(), dir.string()});
  EXPECT_EQ(build.args, expected);
  EXPECT_TRUE(fs::exists(dir / "Dockerfile") && fs::exists(dir / "runner.mjs"));
}

INSTANTIATE_TEST_SUITE_P(Engines, BuildTest, ::testing::Values("docker", "podman"));

TEST_F(CommandsTest, BuildOfAnExistingImageAnswersFalseQuietly) {
  engine_up("docker", true);
  Outcome outcome = call("runner_build", {{"computerId", good_id}});
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(*outcome, false);
  EXPECT_TRUE(app_.emitted().empty());
  EXPECT_TRUE(work_calls("docker").empty());
}

TEST_F(CommandsTest, FailedBuildGivesItsLastTwelveLinesCut) {
  engine_up("docker", false);
  std::string out;
  std::vector<std::string> lines;
  for (int i = 1; i <= 500; ++i) {
    std::string line = "line " + std::to_string(i) + " " + std::string(450, 'x');
    out += line + "\n";
    lines.push_back(line.substr(0, 400));
  }
  answer("docker", "build", "stdout", out);
  answer("docker", "build", "exit", "1");

  Outcome outcome = call("runner_build", {{"computerId", good_id}});

  std::string tail;
  for (int i = 489; i <= 500; ++i) tail += (i > 489 ? "\n" : "") + lines[i - 1];
  EXPECT_EQ(outcome.error(), failure("build_failed", tail));
  const auto emitted = app_.emitted();
  ASSERT_EQ(emitted.size(), 500u);
  EXPECT_EQ(emitted[0].payload["line"], lines[0]);
}

TEST_F(CommandsTest, BuildOverItsLimitIsKilled) {
  settings_.build = 300ms;
  engine_up("podman", false);
  answer("podman", "build", "stdout", "STEP 1/2\nSTEP 2/2\n");
  answer("podman", "build", "grandchild", "session");
  answer("podman", "build", "sleep", "30");
  auto started = std::chrono::steady_clock::now();

  Outcome outcome = call("runner_build", {{"computerId", good_id}});

  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_EQ(outcome.error(), failure("build_timeout", "STEP 1/2\nSTEP 2/2"));
  pid_t grandchild = 0;
  std::ifstream(ctl_ / "podman" / "build" / "grandchild.pid") >> grandchild;
  if (grandchild > 0) kill(grandchild, SIGKILL);
}

TEST_F(CommandsTest, OutputAfterALineThatIsNotUtf8IsStillReadToItsEnd) {
  engine_up("docker", false);
  // More than a pipe holds after the bad line: a reader that stopped there would block the engine.
  std::string out = "first\n" + "nul \0 inside\n"s + "bad \377 byte\n";
  for (int i = 0; i < 5000; ++i) out += "after the bad line, line " + std::to_string(i) + "\n";
  answer("docker", "build", "stdout", out);
  answer("docker", "build", "stderr", "warning: slow\n");
  answer("docker", "build", "exit", "1");
  auto started = std::chrono::steady_clock::now();

  Outcome outcome = call("runner_build", {{"computerId", good_id}});

  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  std::vector<std::string> lines;
  for (const auto& [event, payload] : app_.emitted()) lines.push_back(payload["line"]);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "nul \0 inside"s, "warning: slow"}));
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error()["code"], "build_failed");
}

// Peak resident memory of this test's process, in bytes.
std::size_t peak_memory() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

TEST_F(CommandsTest, ALineWithoutEndIsCutAndReadInBoundedMemoryAndLinearTime) {
  engine_up("docker", false);
  constexpr std::size_t size = 32 << 20;
  {
    fs::create_directories(ctl_ / "docker" / "build");
    std::ofstream file(ctl_ / "docker" / "build" / "stdout", std::ios::binary);
    const std::string block(1 << 16, 'x');
    for (std::size_t written = 0; written < size; written += block.size()) file << block;
    file << "\nlast line\n";
  }
  answer("docker", "build", "exit", "1");
  const std::size_t peak_before = peak_memory();
  auto started = std::chrono::steady_clock::now();

  Outcome outcome = call("runner_build", {{"computerId", good_id}});

  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  EXPECT_LT(peak_memory() - peak_before, size / 4);
  const std::string cut(max_line_chars, 'x');
  EXPECT_EQ(outcome.error(), failure("build_failed", cut + "\nlast line"));
  const auto emitted = app_.emitted();
  ASSERT_EQ(emitted.size(), 2u);
  EXPECT_EQ(emitted[0].payload["line"], cut);
}

// The processes of a process group that still run (zombies do not count).
std::vector<int> running_in_group(int group) {
  std::vector<int> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string stat;
    std::getline(std::ifstream(entry.path() / "stat"), stat);
    auto fields = stat.rfind(") ");
    if (fields == std::string::npos) continue;
    std::istringstream rest(stat.substr(fields + 2));
    std::string state;
    int parent = 0;
    int pgrp = 0;
    rest >> state >> parent >> pgrp;
    if (pgrp == group && state != "Z") found.push_back(std::stoi(entry.path().filename().string()));
  }
  return found;
}

TEST_F(CommandsTest, ShutdownEndsARunningBuildAndKillsTheEngine) {
  engine_up("docker", false);
  answer("docker", "build", "stdout", "Step 1/3\n");
  answer("docker", "build", "sleep", "30");
  std::thread shutdown([this] {
    std::this_thread::sleep_for(500ms);
    app_.shut_down();
  });
  auto started = std::chrono::steady_clock::now();

  Outcome outcome = call("runner_build", {{"computerId", good_id}});

  auto took = std::chrono::steady_clock::now() - started;
  shutdown.join();
  EXPECT_LT(took, 500ms + 2 * poll_interval + 700ms);
  EXPECT_FALSE(outcome.ok());
  // The engine was killed with its process group, the `sleep` it started among it.
  const int group = call_of("docker", "build").pid;
  ASSERT_GT(group, 0);
  for (int i = 0; i < 100 && !running_in_group(group).empty(); ++i) std::this_thread::sleep_for(10ms);  // dying
  EXPECT_EQ(running_in_group(group), std::vector<int>{});
}

struct StartCase {
  const char* name;
  const char* engine;
  std::string url;
  std::vector<std::string> extra;  // between the labels and the environment
  std::string inside_url;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartTest : public CommandsTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, RunsTheContainerWithTheKeyOnlyInTheEnvironment) {
  const StartCase& c = GetParam();
  engine_up(c.engine, true);

  Outcome outcome = call("runner_start", {{"computerId", good_id}, {"token", good_key}, {"url", c.url}});

  EXPECT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_TRUE(outcome->is_null());
  auto work = work_calls(c.engine);
  ASSERT_EQ(work.size(), 2u);
  const std::string name = "marn-runner-" + good_id;
  EXPECT_EQ(work[0].args, (std::vector<std::string>{"rm", "-f", name}));
  std::vector<std::string> expected{"run",       "-d",
                                    "--name",    name,
                                    "--restart", "unless-stopped",
                                    "--label",   "test.marn.App.computer=" + good_id,
                                    "--label",   "com.centurylinklabs.watchtower.enable=false"};
  expected.insert(expected.end(), c.extra.begin(), c.extra.end());
  expected.insert(expected.end(), {"-e", "MARN_URL=" + c.inside_url, "-e", "MARN_RUNNER_TOKEN", "-v",
                                   "marn-work-" + good_id + ":/work", call_of(c.engine, "image").args.back()});
  EXPECT_EQ(work[1].args, expected);
  EXPECT_EQ(work[1].token, good_key);
  EXPECT_EQ(work[0].token, "<unset>");
  for (const auto& each : calls(c.engine)) {
    EXPECT_EQ(each.cmdline.find(good_key), std::string::npos) << each.cmdline;
    EXPECT_FALSE(each.cmdline.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Engines, StartTest,
    ::testing::Values(
        StartCase{"DockerLocal",
                  "docker",
                  "http://localhost:8787/",
                  {"--add-host=host.docker.internal:host-gateway"},
                  "http://host.docker.internal:8787"},
        StartCase{"DockerLoopbackAddress",
                  "docker",
                  "http://127.0.0.1:8787",
                  {"--add-host=host.docker.internal:host-gateway"},
                  "http://host.docker.internal:8787"},
        StartCase{"DockerCloud", "docker", cloud + "//", {}, cloud},
        StartCase{"PodmanLocal", "podman", "http://localhost:8787", {}, "http://host.containers.internal:8787"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, StartRedactsTheKeyFromTheEnginesError) {
  engine_up("docker", true);
  answer("docker", "run", "stderr", "\n  docker: invalid token " + good_key + " (twice: " + good_key + ")  \n");
  answer("docker", "run", "exit", "125");

  Outcome outcome = call("runner_start", {{"computerId", good_id}, {"token", good_key}, {"url", cloud}});

  EXPECT_EQ(outcome.error(), failure("start_failed", "docker: invalid token mrn_\u2026 (twice: mrn_\u2026)"));
}

TEST_F(CommandsTest, StartFailures) {
  const Args args{{"computerId", good_id}, {"token", good_key}, {"url", "http://localhost:8787/api"}};
  engine_up("docker", false);
  EXPECT_EQ(call("runner_start", args).error(), failure("url_not_allowed", "http://localhost:8787/api"));

  Args cloud_args = args;
  cloud_args["url"] = cloud;
  EXPECT_EQ(call("runner_start", cloud_args).error(), failure("no_image"));
  EXPECT_TRUE(work_calls("docker").empty());

  settings_.command = 300ms;
  answer("docker", "image", "exit", "0");
  answer("docker", "run", "sleep", "30");
  EXPECT_EQ(call("runner_start", cloud_args).error(), failure("start_failed", "timeout"));
}

TEST_F(CommandsTest, ResumeStartsTheContainer) {
  engine_up("podman", true);
  Outcome outcome = call("runner_resume", {{"computerId", good_id}});
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(call_of("podman", "start").args, (std::vector<std::string>{"start", "marn-runner-" + good_id}));

  std::string reason(700, 'e');
  answer("podman", "start", "stderr", "  " + reason + "\n");
  answer("podman", "start", "exit", "1");
  EXPECT_EQ(call("runner_resume", {{"computerId", good_id}}).error(), failure("start_failed", reason.substr(0, 600)));
}

TEST_F(CommandsTest, RemoveAnswersWhetherItRemoved) {
  const Args id{{"computerId", good_id}};
  install("docker", bin_);
  answer("docker", "version", "exit", "1");
  EXPECT_EQ(*call("runner_remove", id), false);
  EXPECT_TRUE(work_calls("docker").empty());

  answer("docker", "version", "exit", "0");
  make_running("docker");
  EXPECT_EQ(*call("runner_remove", id), true);
  EXPECT_EQ(call_of("docker", "rm").args, (std::vector<std::string>{"rm", "-f", "marn-runner-" + good_id}));

  answer("docker", "rm", "exit", "1");
  EXPECT_EQ(*call("runner_remove", id), false);
}

TEST_F(CommandsTest, LocalListsRunnerContainers) {
  EXPECT_EQ(*call("runner_local"), json::array());

  engine_up("docker", true);
  answer("docker", "ps", "stdout", "/marn-runner-" + good_id + "\tRunning\nsomething-else\trunning\n");
  answer("docker", "ps", "exit", "1");  // parsed whatever the status

  Outcome outcome = call("runner_local");

  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(*outcome, json::parse(R"([[")" + good_id + R"(","running"]])"));
  EXPECT_EQ(call_of("docker", "ps").args,
            (std::vector<std::string>{"ps", "-a", "--filter", "label=test.marn.App.computer", "--format",
                                      "{{.Names}}\t{{.State}}"}));
}

TEST_F(CommandsTest, NodeScriptIsTheStagedRunner) {
  Outcome outcome = call("runner_node_script");
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(*outcome, (root_ / "cache" / "runner-build" / "runner.mjs").string());

  app_.resources = root_ / "nothing";
  Outcome missing = call("runner_node_script");
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error()["code"], "no_files");
  EXPECT_TRUE(missing.error()["detail"].get<std::string>().starts_with("Dockerfile: ")) << missing.error();
}

TEST_F(CommandsTest, AFailedTaskAnswersTheCommandsFailure) {
  engine_up("docker", false);
  app_.fault = "worker lost";
  EXPECT_EQ(call("runner_node_script").error(), failure("no_files", "worker lost"));
  EXPECT_EQ(call("runner_build", {{"computerId", good_id}}).error(), failure("build_failed", "worker lost"));
  EXPECT_EQ(call("runner_start", {{"computerId", good_id}, {"token", good_key}, {"url", cloud}}).error(),
            failure("start_failed", "worker lost"));
}

}  // namespace
}  // namespace marn::runner
