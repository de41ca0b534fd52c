#include "runner/runner_commands.h"

#include "runner/build.h"
#include "runner/lifecycle.h"

namespace marn {

namespace {

using namespace runner;

// What the body of a runner command gets: the settings of its call (its waits end when the
// program shuts down), its arguments and the application.
struct Call {
  Settings settings;
  const Args& args;
  App& app;
};

using Body = std::function<Outcome(const Call&)>;
using FaultAnswer = std::function<Outcome(const std::string&)>;

// The fault answer of a command that fails with `code`.
FaultAnswer fails_with(const char* code) {
  return [code](const std::string& text) { return failed({code, text}); };
}

// The fault answer of a command that never fails.
FaultAnswer answers(json value) {
  return [value = std::move(value)](const std::string&) { return Outcome(value); };
}

Command on_pool(std::string name, std::vector<std::string> args, const Settings& settings, FaultAnswer on_fault,
                Body body) {
  auto run = [settings, body = std::move(body)](const Args& args, App& app) {
    Settings call = settings;
    call.stop = app.stop_token();
    return body(Call{std::move(call), args, app});
  };
  return {std::move(name), std::move(args), RunsOn::blocking_pool, std::move(run), std::move(on_fault)};
}

}  // namespace

std::vector<Command> runner_commands(const Settings& s) {
  const std::string id = "computerId";
  return {
      on_pool("runner_status", {}, s, answers(engine_status(std::nullopt)),
              [](const Call& c) { return runner_status(c.settings); }),
      on_pool("runner_start_engine", {}, s, fails_with("start_failed"),
              [](const Call& c) { return runner_start_engine(c.settings); }),
      {"runner_install_engine", {}, RunsOn::async, [](const Args&, App&) { return runner_install_engine(); }},
      on_pool("runner_node_script", {}, s, fails_with("no_files"),
              [](const Call& c) { return runner_node_script(c.settings, c.app); }),
      on_pool("runner_local", {}, s, answers(json::array()), [](const Call& c) { return runner_local(c.settings); }),
      on_pool("runner_build", {id}, s, fails_with("build_failed"),
              [=](const Call& c) { return runner_build(c.settings, c.app, c.args.at(id)); }),
      on_pool("runner_start", {id, "token", "url"}, s, fails_with("start_failed"),
              [=](const Call& c) {
                return runner_start(c.settings, c.app, c.args.at(id), c.args.at("token"), c.args.at("url"));
              }),
      on_pool("runner_resume", {id}, s, fails_with("start_failed"),
              [=](const Call& c) { return runner_resume(c.settings, c.args.at(id)); }),
      on_pool("runner_remove", {id}, s, answers(false),
              [=](const Call& c) { return runner_remove(c.settings, c.args.at(id)); }),
  };
}

std::vector<Command> runner_commands() { return runner_commands(build_settings()); }

}  // namespace marn
