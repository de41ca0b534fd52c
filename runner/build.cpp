#include "runner/build.h"

#include "runner/forms.h"
#include "runner/lifecycle.h"
#include "runner/stage.h"
#include "runner/text.h"

namespace marn::runner {

void LineBuffer::push(std::string line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
  while (lines_.size() > capacity) lines_.pop_front();
}

std::string LineBuffer::tail(std::size_t count) const {
  std::lock_guard lock(mutex_);
  std::string text;
  std::size_t first = lines_.size() - std::min(count, lines_.size());
  for (std::size_t i = first; i < lines_.size(); ++i) {
    if (i > first) text += '\n';
    text += lines_[i];
  }
  return text;
}

namespace {

// Calls `on_line` for each line of the pipe, without its terminator or a carriage return before
// it. Stops at the end, at a read error or at a line that is not valid UTF-8.
void read_lines(int fd, int stop_fd, const std::function<void(std::string_view)>& on_line) {
  std::string pending;
  auto take = [&](std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!valid_utf8(line)) return false;
    on_line(line);
    return true;
  };
  bool valid = true;
  read_chunks(fd, stop_fd, [&](std::string_view chunk) {
    pending.append(chunk);
    std::size_t from = 0;
    for (std::size_t end; (end = pending.find('\n', from)) != std::string::npos; from = end + 1) {
      valid = take(std::string_view(pending).substr(from, end - from));
      if (!valid) return false;
    }
    pending.erase(0, from);
    return true;
  });
  if (valid && !pending.empty()) take(pending);
}

}  // namespace

Outcome runner_build(const Settings& settings, App& app, const std::string& computer_id) {
  if (!valid_computer_id(computer_id)) return failed({"invalid_input", ""});
  auto engine = running_engine(settings);
  if (!engine) return failed(engine.error());
  auto staged = stage_runner(app.resource_dir(), settings.cache_dir);
  if (!staged) return failed(staged.error());
  if (image_exists(*engine, staged->tag, settings.probe)) return Outcome::success(false);

  Process build = engine_command(engine->path);
  build.args = {"build"};
  if (engine->kind == Kind::docker) build.args.push_back("--progress=plain");
  build.args.insert(build.args.end(),
                    {"--label", settings.app_id + ".runner=1", "-t", staged->tag, staged->build_dir.string()});
  auto child = start(build);
  if (!child) return failed({"build_failed", child.error()});

  LineBuffer buffer;
  auto reader = [&](int fd, int stop_fd) {
    read_lines(fd, stop_fd, [&](std::string_view line) {
      std::string cut = cut_chars(line, max_line_chars);
      app.emit("marn://runner-log", json{{"computerId", computer_id}, {"line", cut}});
      buffer.push(std::move(cut));
    });
  };
  Readers readers(*child, reader, reader);
  auto status = wait_within(*child, settings.build);
  if (status) {
    readers.join();
  } else {
    readers.stop();
  }

  std::string tail = buffer.tail(12);
  if (!status) return failed({"build_timeout", tail});
  if (!succeeded(*status)) return failed({"build_failed", tail});
  return Outcome::success(true);
}

}  // namespace marn::runner
