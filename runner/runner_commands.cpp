/*
 * Builds the table that ties each runner command's name to its required arguments, the place it
 * runs, its body and, where given, its answer to a fault. A body that needs settings captures its
 * own copy of them and derives a second copy per call, which carries the app's stop token. The
 * overload without parameters only feeds build_settings() into the other one.
 */
#include "runner/runner_commands.h"

#include "runner/build.h"
#include "runner/lifecycle.h"

namespace marn {

namespace {

using namespace runner;

// The settings of one call: its waits end when the program shuts down.
Settings for_call(const Settings& settings, const App& app) {
  Settings call = settings;
  call.stop = app.stop_token();
  return call;
}

// The fault answer of a command that fails with `code`.
std::function<Outcome(const std::string&)> fails_with(const char* code) {
  // `code` is captured as a bare pointer, so it must outlive the table; the string literals passed
  // below do.
  return [code](const std::string& text) { return failed({code, text}); };
}

// The fault answer of a command that never fails.
std::function<Outcome(const std::string&)> answers(json value) {
  // The fault's text is dropped. The captured value is const inside the lambda, so every call
  // answers a copy and the function can be used repeatedly.
  return [value = std::move(value)](const std::string&) { return Outcome(value); };
}

}  // namespace

std::vector<Command> runner_commands(const Settings& s) {
  constexpr auto pool = RunsOn::blocking_pool;
  // The argument names of a row must match the keys its body reads, because `a.at` throws for a
  // key that is not there.
  return {
      {"runner_status", {}, pool, [s](const Args&, App& app) { return runner_status(for_call(s, app)); },
       answers(engine_status(std::nullopt))},
      {"runner_start_engine", {}, pool, [s](const Args&, App& app) { return runner_start_engine(for_call(s, app)); },
       fails_with("start_failed")},
      {"runner_install_engine", {}, RunsOn::async, [](const Args&, App&) { return runner_install_engine(); }},
      {"runner_node_script", {}, pool,
       [s](const Args&, App& app) { return runner_node_script(for_call(s, app), app); }, fails_with("no_files")},
      {"runner_local", {}, pool, [s](const Args&, App& app) { return runner_local(for_call(s, app)); },
       answers(json::array())},
      {"runner_build", {"computerId"}, pool,
       [s](const Args& a, App& app) { return runner_build(for_call(s, app), app, a.at("computerId")); },
       fails_with("build_failed")},
      {"runner_start", {"computerId", "token", "url"}, pool,
       [s](const Args& a, App& app) {
         return runner_start(for_call(s, app), app, a.at("computerId"), a.at("token"), a.at("url"));
       },
       fails_with("start_failed")},
      {"runner_resume", {"computerId"}, pool,
       [s](const Args& a, App& app) { return runner_resume(for_call(s, app), a.at("computerId")); },
       fails_with("start_failed")},
      {"runner_remove", {"computerId"}, pool,
       [s](const Args& a, App& app) { return runner_remove(for_call(s, app), a.at("computerId")); }, answers(false)},
  };
}

std::vector<Command> runner_commands() { return runner_commands(build_settings()); }

}  // namespace marn
