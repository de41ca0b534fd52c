#pragma once
// The command table's vocabulary: what a command is, where it runs and what it answers.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/json.h"

namespace marn {

// A command's answer: a result that resolves the page's promise, or an error value that rejects it.
struct Outcome {
  bool ok;
  json value;

  static Outcome success(json v = nullptr) { return {true, std::move(v)}; }
  static Outcome error(json v) { return {false, std::move(v)}; }
};

enum class RunsOn {
  main_thread,    // runs to completion on the GUI thread; must be short
  async,          // a task on the async worker pool
  blocking_pool,  // the pool for long blocking work (engine commands)
};

// Services a command body may use. Every member is safe to call from any thread.
class App {
 public:
  virtual ~App() = default;
  // Serialises the payload once and delivers it on the GUI thread to every listener of `event`.
  virtual void emit(const std::string& event, const json& payload) = 0;
  // Un-minimises the main window, then gives it the input focus.
  virtual void raise_main_window() = 0;
  // Folder of the files shipped beside the program (for example `runner/`).
  virtual std::filesystem::path resource_dir() const = 0;
};

// Every argument is a text, read by key from the page's argument object.
using Args = std::map<std::string, std::string>;

struct Command {
  std::string name;
  std::vector<std::string> args;  // required text arguments
  RunsOn runs_on;
  std::function<Outcome(const Args&, App&)> run;
};

}  // namespace marn
