// Runs runner_build against a fake engine whose build prints a prepared output file, and prints
// how many lines reached the runner-log listener, how fast, and the process's peak memory.
//
// usage: runner_log_bench <work folder>   (run.sh prepares the folder)

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/thread.h"
#include "runner/runner_commands.h"

namespace {

// Stands in for the window: serialises each payload once, as the real delivery does, and counts.
class CountingApp : public marn::App {
 public:
  explicit CountingApp(std::filesystem::path resources) : resources_(std::move(resources)) {}
  void emit(const std::string& event, const marn::json& payload) override {
    if (event != "marn://runner-log") return;
    bytes += payload.dump().size();
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    long expected = 0;
    first_ns.compare_exchange_strong(expected, now);
    last_ns = now;
    ++lines;
  }
  void raise_main_window() override {}
  std::filesystem::path resource_dir() const override { return resources_; }
  std::stop_token stop_token() const override { return threads_.stop_token(); }
  marn::Result<void> spawn(const char* name, std::function<void(std::stop_token)> work) override {
    return threads_.spawn(name, std::move(work));
  }

  std::atomic<long> lines{0};
  std::atomic<long> bytes{0};
  std::atomic<long> first_ns{0};  // steady-clock times of the first and the last line
  std::atomic<long> last_ns{0};

 private:
  std::filesystem::path resources_;
  marn::ThreadGroup threads_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <work folder>\n", argv[0]);
    return 2;
  }
  std::filesystem::path work = argv[1];
  setenv("PATH", (work / "bin").c_str(), 1);
  setenv("FAKE_ENGINE_CTL", (work / "ctl").c_str(), 1);

  marn::runner::Settings settings{.app_id = "bench.ulvarion.marn", .cloud_url = "", .cache_dir = work / "cache",
                                  .fallbacks = {}};
  CountingApp app(work / "resources");
  marn::Command build;
  for (auto& command : marn::runner_commands(settings)) {
    if (command.name == "runner_build") build = command;
  }

  auto started = std::chrono::steady_clock::now();
  marn::Outcome outcome = marn::run_command(build, {{"computerId", "pc_bench000000000000000"}}, app);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // The whole command includes detection, staging and the image query; the streaming rate is
  // measured from the first line to the last.
  double streaming = (app.last_ns - app.first_ns) / 1e9;
  std::printf("lines=%ld command_s=%.3f lines_per_s=%.0f streaming_lines_per_s=%.0f payload_bytes=%ld "
              "peak_rss_kib=%ld answer=%s\n",
              app.lines.load(), seconds, app.lines / seconds, app.lines / streaming, app.bytes.load(),
              usage.ru_maxrss, (outcome.ok() ? *outcome : outcome.error()).dump().c_str());
  return outcome.ok() ? 0 : 1;
}
