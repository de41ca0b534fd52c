#pragma once
// The command table's vocabulary: what a command is, where it runs and what it answers.

#include <filesystem>
#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace marn {

// A command's answer: a value that resolves the page's promise, or an error value that rejects it.
using Outcome = Result<json, json>;

enum class RunsOn {
  main_thread,    // runs to completion on the GUI thread; must be short
  async,          // a task on the async worker pool
  blocking_pool,  // the pool for long blocking work (engine commands)
};

// Services a command body may use. Every member is safe to call from any thread.
class App {
 public:
  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  virtual ~App() = default;

  // Serialises the payload once and delivers it on the GUI thread to every listener of `event`.
  virtual void emit(const std::string& event, const json& payload) = 0;
  // Un-minimises the main window, then gives it the input focus.
  virtual void raise_main_window() = 0;
  // Folder of the files shipped beside the program (for example `runner/`).
  virtual std::filesystem::path resource_dir() const = 0;
  // Requested when the program shuts down: waits end early and children are killed.
  virtual std::stop_token stop_token() const = 0;
  // Runs `work` on a thread of its own that the program waits for before it ends; `work` must
  // return soon after its stop token is requested.
  virtual Result<void> spawn(const char* name, std::function<void(std::stop_token)> work) = 0;
};

// Every argument is a text, read by key from the page's argument object.
using Args = std::map<std::string, std::string>;

struct Command {
  std::string name;
  std::vector<std::string> args;  // required text arguments
  RunsOn runs_on;
  std::function<Outcome(const Args&, App&)> run;
  // The command's answer when its body fails by throwing instead of answering (the standard
  // library reports a few faults that way), given the fault's text. Unset: that text is the error.
  std::function<Outcome(const std::string& fault)> on_fault = {};
};

// Runs the command's body, turning a fault it throws into the command's fault answer.
Outcome run_command(const Command& command, const Args& args, App& app);

}  // namespace marn
