#include "runner/runner_commands.h"

#include <exception>

#include "runner/build.h"
#include "runner/lifecycle.h"

namespace marn {

namespace {

using namespace runner;
using Body = std::function<Outcome(const Args&, App&)>;

// A body that throws (a reader thread that cannot start, for example) answers what the command
// answers for a failed task, with the exception's text.
Body guarded(Body body, std::function<Outcome(const std::string&)> on_fault) {
  return [body = std::move(body), on_fault = std::move(on_fault)](const Args& args, App& app) {
    try {
      return body(args, app);
    } catch (const std::exception& e) {
      return on_fault(e.what());
    }
  };
}

// The failed-task answer of a command that fails with `code`.
std::function<Outcome(const std::string&)> fails_with(const char* code) {
  return [code](const std::string& text) { return failed({code, text}); };
}

// The failed-task answer of a command that never fails.
std::function<Outcome(const std::string&)> answers(json value) {
  return [value = std::move(value)](const std::string&) { return Outcome::success(value); };
}

}  // namespace

std::vector<Command> runner_commands(const Settings& s) {
  constexpr auto pool = RunsOn::blocking_pool;
  return {
      {"runner_status", {}, pool,
       guarded([s](const Args&, App&) { return runner_status(s); }, answers(engine_status(std::nullopt)))},
      {"runner_start_engine", {}, pool,
       guarded([s](const Args&, App&) { return runner_start_engine(s); }, fails_with("start_failed"))},
      {"runner_install_engine", {}, RunsOn::async, [](const Args&, App&) { return runner_install_engine(); }},
      {"runner_node_script", {}, pool,
       guarded([s](const Args&, App& app) { return runner_node_script(s, app); }, fails_with("no_files"))},
      {"runner_local", {}, pool, guarded([s](const Args&, App&) { return runner_local(s); }, answers(json::array()))},
      {"runner_build", {"computerId"}, pool,
       guarded([s](const Args& a, App& app) { return runner_build(s, app, a.at("computerId")); },
               fails_with("build_failed"))},
      {"runner_start", {"computerId", "token", "url"}, pool,
       guarded([s](const Args& a, App& app) {
                 return runner_start(s, app, a.at("computerId"), a.at("token"), a.at("url"));
               },
               fails_with("start_failed"))},
      {"runner_resume", {"computerId"}, pool,
       guarded([s](const Args& a, App&) { return runner_resume(s, a.at("computerId")); }, fails_with("start_failed"))},
      {"runner_remove", {"computerId"}, pool,
       guarded([s](const Args& a, App&) { return runner_remove(s, a.at("computerId")); }, answers(false))},
  };
}

std::vector<Command> runner_commands() { return runner_commands(build_settings()); }

}  // namespace marn
