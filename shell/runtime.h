#pragma once
// Where command bodies run: inline on the GUI thread, or on one of two worker pools.
// Answers always come back on the GUI thread (the default GLib main context).

#include <functional>

#include <glib.h>

#include "shell/command.h"

namespace marn {

class Runtime {
 public:
  using Done = std::function<void(Outcome)>;

  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void run(RunsOn where, std::function<Outcome()> body, Done done);

 private:
  GThreadPool* async_pool_;
  GThreadPool* blocking_pool_;
};

// Runs `fn` on the GUI thread: at once when called there, else queued to the main loop.
void on_gui_thread(std::function<void()> fn);

}  // namespace marn
