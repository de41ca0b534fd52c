#pragma once
// Where command bodies run: inline on the GUI thread, or on one of two worker pools; and the
// threads of their own that commands start. Answers always come back on the GUI thread (the
// default GLib main context). Shutting down stops and waits for all of it.

#include <functional>
#include <memory>
#include <stop_token>

#include <glib.h>

#include "base/command.h"
#include "base/result.h"
#include "base/thread.h"

namespace marn {

class Runtime {
 public:
  using Done = std::function<void(Outcome)>;

  Runtime();
  ~Runtime() { shut_down(); }
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void run(RunsOn where, std::function<Outcome()> body, Done done);

  // A thread of its own for long-lived work (the sign-in listener), stopped and joined at shutdown.
  Result<void> spawn(const char* name, std::function<void(std::stop_token)> work) {
    return threads_.spawn(name, std::move(work));
  }
  // Requested at shutdown; tasks pass it to their waits.
  std::stop_token stop_token() const { return threads_.stop_token(); }

  // On the GUI thread: asks every task and thread to stop, drops the tasks still queued and waits
  // for the running ones. Answers that arrive after this are dropped. Nothing happens a second time.
  void shut_down();

 private:
  struct FreePool {
    void operator()(GThreadPool* pool) const;
  };
  using Pool = std::unique_ptr<GThreadPool, FreePool>;

  ThreadGroup threads_;
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);  // read and written on the GUI thread only
  Pool async_pool_;
  Pool blocking_pool_;
};

// Runs `fn` on the GUI thread: at once when called there, else queued to the main loop.
void on_gui_thread(std::function<void()> fn);

}  // namespace marn
