#pragma once
// Threads that are always joined, never detached: one that is started or says why not, and groups
// of them that are asked to stop and waited for together.

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "base/result.h"

using GThread = struct _GThread;

namespace marn {

// One thread running a body; joined when the Thread goes out of scope.
class Thread {
 public:
  // Starts the thread (`name` shows in debuggers), or answers the system's reason why it could not.
  static Result<Thread> start(const char* name, std::function<void()> body);

  Thread(Thread&& other) noexcept : thread_(std::exchange(other.thread_, nullptr)) {}
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() { join(); }

  void join();

 private:
  explicit Thread(GThread* thread) : thread_(thread) {}

  GThread* thread_ = nullptr;
};

// Threads that share one stop request. The group's end asks them all to stop and waits for them.
class ThreadGroup {
 public:
  ThreadGroup() = default;
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;
  ~ThreadGroup() { stop_and_join(); }

  // Runs `work` on a new thread of the group. `work` must return soon after its stop token is
  // requested. Refused once the group has been stopped.
  Result<void> spawn(const char* name, std::function<void(std::stop_token)> work);
  std::stop_token stop_token() const { return stop_.get_token(); }
  void stop_and_join();

 private:
  struct Member {
    std::atomic<bool> done = false;
    std::optional<Thread> thread;
  };

  std::stop_source stop_;
  std::mutex mutex_;
  std::list<Member> members_;  // stable addresses: each thread marks its own member done
};

}  // namespace marn
