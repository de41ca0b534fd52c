#pragma once
// Running outside programs: by argument vector with the program named by its path, never through
// a shell, under a time limit, with their output captured. Secrets go in `env`, never in `args`.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/fd.h"
#include "base/result.h"
#include "base/thread.h"

namespace marn {

using Duration = std::chrono::milliseconds;

inline constexpr Duration poll_interval{60};

// A prepared, not yet started process: `program` is run by its path (no PATH search, no shell)
// with `args` after it; `env` adds to or replaces variables of the inherited environment.
struct Process {
  std::string program;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
};

// A started child. It leads its own process group so that killing it also ends what it started.
// Standard input is the null device; standard output and standard error are pipes read here.
class Child {
 public:
  Child(pid_t pid, Fd out, Fd err) : pid_(pid), out_(std::move(out)), err_(std::move(err)) {}
  Child(Child&& other) noexcept;
  Child& operator=(Child&&) = delete;
  ~Child();  // kills and reaps a child that is still there

  int out() const { return out_.get(); }
  int err() const { return err_.get(); }

  // Kills the child with its process group and reaps it; nothing when that happened already.
  void kill_and_reap();

  friend std::optional<int> wait_within(Child& child, std::chrono::milliseconds limit, const std::stop_token& stop);

 private:
  pid_t pid_;
  bool reaped_ = false;
  Fd out_;
  Fd err_;
};

// Starts the process or answers the system's reason why it could not.
Result<Child> start(const Process& process);

// Waits up to `limit`, checking every poll interval, or until `stop` is requested. Nothing means the
// child was killed.
std::optional<int> wait_within(Child& child, Duration limit, const std::stop_token& stop = {});

// Reads `fd` in chunks until its end, a read error, `on_chunk` answering false, or `stop_fd`
// becoming readable while `fd` has nothing more to give.
void read_chunks(int fd, int stop_fd, const std::function<bool(std::string_view)>& on_chunk);

// The whole content of a pipe; empty when it is not valid UTF-8.
std::string drain(int fd, int stop_fd);

// Two reader threads, one per output pipe of a child, that can be stopped before the pipes end.
class Readers {
 public:
  using Reader = std::function<void(int fd, int stop_fd)>;
  // Starts the standard output reader first. Answers why when a reader cannot start; the child is
  // then killed.
  static Result<Readers> start(Child& child, Reader out, Reader err);

  Readers(Readers&&) = default;
  Readers& operator=(Readers&&) = delete;
  ~Readers() { stop(); }

  void join();  // until both pipes have ended
  void stop();  // ends both readers now

 private:
  Readers(Fd stop_read, Fd stop_write) : stop_read_(std::move(stop_read)), stop_write_(std::move(stop_write)) {}

  Fd stop_read_;
  Fd stop_write_;
  std::optional<Thread> out_;
  std::optional<Thread> err_;
};

// Exited normally with exit code 0; a child ended by a signal never succeeds.
bool succeeded(int wait_status);

// What a child wrote (each output empty when it is not valid UTF-8) and its wait status.
struct Output {
  std::string out;
  std::string err;
  int status;
  bool success() const;
  bool exited() const;    // normally, not by a signal
  int exit_code() const;  // of a child that exited normally
};

// Why `run` answers no output.
struct RunFailure {
  enum class Code {
    not_started,   // the system refused to start the program
    not_finished,  // killed at its limit or at a stop request
    not_read,      // its output could not be read; the child was killed
  };
  Code code;
  std::string reason;  // the system's words; empty for not_finished
};

// Runs the process to its end within `limit`, or until `stop` is requested.
Result<Output, RunFailure> run(const Process& process, Duration limit, const std::stop_token& stop = {});

}  // namespace marn
