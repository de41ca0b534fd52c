#pragma once
// The App of the native tests, without a window: it records what commands emit and how often
// they raise the window, and serves the resource folder a test gives it.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/command.h"
#include "base/thread.h"

namespace marn::testing {

class FakeApp : public App {
 public:
  struct Emitted {
    std::string event;
    json payload;
  };

  void emit(const std::string& event, const json& payload) override {
    std::lock_guard lock(mutex_);
    emitted_.push_back({event, payload});
    changed_.notify_all();
  }
  void raise_main_window() override {
    std::lock_guard lock(mutex_);
    ++raised_;
    changed_.notify_all();
  }
  std::filesystem::path resource_dir() const override {
    if (!fault.empty()) throw std::runtime_error(fault);
    return resources;
  }
  std::stop_token stop_token() const override { return threads_.stop_token(); }
  Result<void> spawn(const char* name, std::function<void(std::stop_token)> work) override {
    return threads_.spawn(name, std::move(work));
  }

  // Waits until `count` events were emitted; answers a copy of them.
  std::vector<Emitted> wait_for(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return emitted_.size() >= count; });
    return emitted_;
  }
  std::vector<Emitted> emitted() {
    std::lock_guard lock(mutex_);
    return emitted_;
  }
  // What the program does when it shuts down: requests the stop and joins the threads it started.
  void shut_down() { threads_.stop_and_join(); }
  int raised() {
    std::lock_guard lock(mutex_);
    return raised_;
  }

  std::filesystem::path resources = "/nonexistent";
  std::string fault;  // when set, resource_dir() throws this

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Emitted> emitted_;
  int raised_ = 0;
  ThreadGroup threads_;  // last: its threads are stopped and joined before the rest goes
};

}  // namespace marn::testing
