#pragma once
// A test fixture that puts the fake docker/podman script where a test wants it and reads back
// what each call received.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace marn::testing {

// One call of the fake engine, as it recorded it.
struct EngineCall {
  std::vector<std::string> args;
  std::string token;    // MARN_RUNNER_TOKEN, or "<unset>"
  std::string path;     // PATH, or "<unset>"
  std::string cmdline;  // its /proc/<pid>/cmdline, NULs as spaces
  std::string stdin_target;
  int pid = 0;
};

class FakeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh folder inside the test's own temporary folder.
  std::filesystem::path make_dir(const std::string& name);
  // Puts the fake engine into `dir` under `name` ("docker" or "podman").
  std::filesystem::path install(const std::string& name, const std::filesystem::path& dir);
  // Sets what the engine `name` does when called with `subcommand` first (see the script).
  void answer(const std::string& name, const std::string& subcommand, const std::string& file,
              const std::string& content);
  // The engine answers a version, so it counts as running.
  void make_running(const std::string& name, const std::string& version = "24.0.7");
  std::vector<EngineCall> calls(const std::string& name) const;
  // The first call whose first argument is `subcommand`; fails the test when there is none.
  EngineCall call_of(const std::string& name, const std::string& subcommand) const;

  std::filesystem::path root_;
  std::filesystem::path bin_;  // the only folder on PATH
  std::filesystem::path ctl_;

 private:
  std::string saved_path_;
  bool had_path_ = false;
};

}  // namespace marn::testing
