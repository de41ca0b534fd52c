#include "tests/runner/fake_engine.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace marn::testing {

namespace fs = std::filesystem;

void FakeEngineTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "marn-runner-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern then
  // holds the real path.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  bin_ = make_dir("bin");
  ctl_ = make_dir("ctl");
  for (const char* name : {"docker", "podman"}) fs::create_directories(ctl_ / name);
  setenv("FAKE_ENGINE_CTL", ctl_.c_str(), 1);
  if (const char* path = std::getenv("PATH")) {
    // Keeps an unset PATH apart from an empty one, so that TearDown can restore either.
    had_path_ = true;
    saved_path_ = path;
  }
  // Only the test's own folder: the machine's real engine programs must stay out of reach.
  setenv("PATH", bin_.c_str(), 1);
}

void FakeEngineTest::TearDown() {
  if (had_path_) {
    setenv("PATH", saved_path_.c_str(), 1);
  } else {
    unsetenv("PATH");
  }
  std::error_code ec;
  // The error code overload keeps a failed removal from throwing out of TearDown.
  fs::remove_all(root_, ec);
}

fs::path FakeEngineTest::make_dir(const std::string& name) {
  fs::path dir = root_ / name;
  fs::create_directories(dir);
  return dir;
}

fs::path FakeEngineTest::install(const std::string& name, const fs::path& dir) {
  fs::path target = dir / name;
  // Throws if the name is already taken in that folder, so install an engine once per folder.
  fs::create_symlink(fs::path(MARN_RUNNER_FIXTURES) / "fake-engine", target);
  return target;
}

void FakeEngineTest::answer(const std::string& name, const std::string& subcommand, const std::string& file,
                            const std::string& content) {
  fs::path dir = ctl_ / name / subcommand;
  fs::create_directories(dir);
  // Replaces earlier content. The temporary stream closes at the end of the statement, so an
  // engine started afterwards reads the whole file.
  std::ofstream(dir / file, std::ios::binary) << content;
}

void FakeEngineTest::make_running(const std::string& name, const std::string& version) {
  answer(name, "version", "stdout", version + "\n");
}

// A "call" line opens a record and the key=value lines after it fill that record; repeated "arg"
// lines add up in order. A missing log gives an empty list.
std::vector<EngineCall> FakeEngineTest::calls(const std::string& name) const {
  std::vector<EngineCall> out;
  std::ifstream in(ctl_ / name / "calls");
  std::string line;
  while (std::getline(in, line)) {
    if (line == "call") {
      out.emplace_back();
      continue;
    }
    // Splits at the first "=", so a value may contain more of them.
    auto eq = line.find('=');
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    EngineCall& call = out.back();
    if (key == "arg") call.args.push_back(value);
    if (key == "token") call.token = value;
    if (key == "path") call.path = value;
    if (key == "cmdline") call.cmdline = value;
    if (key == "stdin") call.stdin_target = value;
    if (key == "pid") call.pid = std::stoi(value);
  }
  return out;
}

EngineCall FakeEngineTest::call_of(const std::string& name, const std::string& subcommand) const {
  for (const auto& call : calls(name)) {
    if (!call.args.empty() && call.args.front() == subcommand) return call;
  }
  // Does not stop the test: the caller goes on with an empty record.
  ADD_FAILURE() << name << " was never called with " << subcommand;
  return {};
}

}  // namespace marn::testing
