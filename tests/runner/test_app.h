#pragma once
// An App for runner tests: records what is emitted; its resource folder holds the test's runner files.

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/command.h"
#include "base/thread.h"

namespace marn::testing {

class TestApp : public App {
 public:
  void emit(const std::string& event, const json& payload) override {
    std::lock_guard lock(mutex);
    events.emplace_back(event, payload);
  }
  void raise_main_window() override {}
  std::filesystem::path resource_dir() const override {
    if (!fault.empty()) throw std::runtime_error(fault);
    return resources;
  }
  std::stop_token stop_token() const override { return threads.stop_token(); }
  Result<void> spawn(const char* name, std::function<void(std::stop_token)> work) override {
    return threads.spawn(name, std::move(work));
  }

  std::mutex mutex;
  std::vector<std::pair<std::string, json>> events;
  std::filesystem::path resources = std::filesystem::path(MARN_RUNNER_FIXTURES) / "runner-files";
  std::string fault;  // when set, resource_dir() throws this
  ThreadGroup threads;  // stop_token().request_stop() stands for the program's shutdown
};

}  // namespace marn::testing
