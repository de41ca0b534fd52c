#pragma once
// Running outside programs by argument vector under a time limit, with their output captured.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runner/result.h"

namespace marn::runner {

using Duration = std::chrono::milliseconds;

inline constexpr Duration probe_timeout{8'000};
inline constexpr Duration command_timeout{90'000};
inline constexpr Duration build_timeout{1'800'000};
inline constexpr Duration poll_interval{60};

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  void reset();

 private:
  int fd_ = -1;
};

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

  friend std::optional<int> wait_within(Child& child, std::chrono::milliseconds limit);

 private:
  void kill_and_reap();

  pid_t pid_;
  bool reaped_ = false;
  Fd out_;
  Fd err_;
};

// Starts the process or answers the system's reason why it could not.
Result<Child, std::string> start(const Process& process);

// Waits up to `limit`, checking every poll interval. Nothing means the child was killed.
std::optional<int> wait_within(Child& child, Duration limit);

// Reads `fd` in chunks until its end, a read error, `on_chunk` answering false, or `stop_fd`
// becoming readable while `fd` has nothing more to give.
void read_chunks(int fd, int stop_fd, const std::function<bool(std::string_view)>& on_chunk);

// The whole content of a pipe; empty when it is not valid UTF-8.
std::string drain(int fd, int stop_fd);

// Two reader threads, one per output pipe of a child, that can be stopped before the pipes end.
// A reader that fails simply ends.
class Readers {
 public:
  using Reader = std::function<void(int fd, int stop_fd)>;
  // Starts the standard output reader first.
  Readers(const Child& child, Reader out, Reader err);
  Readers(const Readers&) = delete;
  ~Readers() { stop(); }

  void join();  // until both pipes have ended
  void stop();  // ends both readers now

 private:
  Fd stop_read_;
  Fd stop_write_;
  std::thread out_;
  std::thread err_;
};

// Exited normally with exit code 0; a child ended by a signal never succeeds.
bool succeeded(int wait_status);

struct Output {
  std::string out;
  std::string err;
  int status;
  bool success() const;
};

// Runs the process to its end within `limit`. Nothing means it could not start or was killed.
std::optional<Output> run(const Process& process, Duration limit);

}  // namespace marn::runner
