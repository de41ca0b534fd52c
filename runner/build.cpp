/*
 * Builds the runner image through the engine's command line unless its tag exists already, and
 * streams what the build prints. Each output pipe gets its own LineSplitter, so half-read lines of
 * the two never mix. Finished lines are shortened, emitted to the page and kept in one LineBuffer
 * shared by both readers. The buffer's tail becomes the detail of a failed build, so it is taken
 * after the readers have ended.
 */
#include "runner/build.h"

#include "runner/forms.h"
#include "runner/lifecycle.h"
#include "runner/stage.h"
#include "base/text.h"

namespace marn::runner {

void LineBuffer::push(std::string line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
  while (lines_.size() > capacity) lines_.pop_front();
}

std::string LineBuffer::tail(std::size_t count) const {
  std::lock_guard lock(mutex_);
  std::string text;
  // The min keeps the unsigned subtraction from wrapping: with 200 lines and a count of 12 the
  // tail starts at index 188, with 5 lines at 0.
  std::size_t first = lines_.size() - std::min(count, lines_.size());
  for (std::size_t i = first; i < lines_.size(); ++i) {
    if (i > first) text += '\n';
    text += lines_[i];
  }
  return text;
}

LineSplitter::LineSplitter(std::function<void(std::string_view)> on_line) : on_line_(std::move(on_line)) {}

// line_ carries an unfinished line from call to call: "ab\r\ncd" passes on "ab" and keeps "cd" for
// the next chunk. It never exceeds max_line_bytes, so `room` cannot wrap.
void LineSplitter::feed(std::string_view chunk) {
  while (!chunk.empty()) {
    std::size_t lf = chunk.find('\n');
    std::string_view piece = chunk.substr(0, lf);
    if (!skipping_) {
      std::size_t room = max_line_bytes - line_.size();
      line_.append(piece.substr(0, room));
      if (piece.size() > room) {
        // Cut here: the rest of the line is read but never kept.
        line_.resize(complete_utf8_length(line_));
        pass_on(line_);
        skipping_ = true;
      }
    }
    if (lf == std::string_view::npos) return;
    // An overlong line was already passed on when it was cut, so its line feed only ends the
    // skipping.
    if (!skipping_) pass_on(strip_cr(line_));
    line_.clear();
    skipping_ = false;
    chunk.remove_prefix(lf + 1);
  }
}

void LineSplitter::finish() {
  // Output that ends in a line feed leaves line_ empty here, so no extra empty line is reported.
  if (!skipping_ && !line_.empty()) pass_on(strip_cr(line_));
  line_.clear();
  skipping_ = false;
}

std::string_view LineSplitter::strip_cr(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

void LineSplitter::pass_on(std::string_view line) {
  if (stopped_) return;
  if (!valid_utf8(line)) {
    stopped_ = true;
    return;
  }
  on_line_(line);
}

Outcome runner_build(const Settings& settings, App& app, const std::string& computer_id) {
  if (!valid_computer_id(computer_id)) return failed({"invalid_input", ""});
  auto engine = running_engine(settings);
  if (!engine) return failed(engine.error());
  auto staged = stage_runner(app.resource_dir(), settings.cache_dir);
  if (!staged) return failed(staged.error());
  if (image_exists(*engine, staged->tag, settings.probe, settings.stop)) return false;

  Process build = engine_command(engine->path);
  build.args = {"build"};
  if (engine->kind == Kind::docker) build.args.push_back("--progress=plain");
  build.args.insert(build.args.end(),
                    {"--label", settings.app_id + ".runner=1", "-t", staged->tag, staged->build_dir.string()});
  auto child = start(build);
  if (!child) return failed({"build_failed", child.error()});

  LineBuffer buffer;
  auto reader = [&](int fd, int stop_fd) {
    LineSplitter lines([&](std::string_view line) {
      std::string cut = cut_chars(line, max_line_chars);
      // Emitting comes first because the push below moves the text away.
      app.emit("marn://runner-log", json{{"computerId", computer_id}, {"line", cut}});
      buffer.push(std::move(cut));
    });
    read_chunks(fd, stop_fd, [&](std::string_view chunk) {
      lines.feed(chunk);
      return true;
    });
    lines.finish();
  };
  auto readers = Readers::start(*child, reader, reader);
  if (!readers) return failed({"build_failed", readers.error()});
  auto status = wait_within(*child, settings.build, settings.stop);
  // After a normal end the readers may finish the pipes, so the last lines still reach the tail.
  // Without a status there is no end to wait for, and they are stopped.
  if (status) {
    readers->join();
  } else {
    readers->stop();
  }

  // At most 12 lines of 400 characters and 11 line feeds, so 4811 characters.
  std::string tail = buffer.tail(12);
  if (!status) return failed({"build_timeout", tail});
  if (!succeeded(*status)) return failed({"build_failed", tail});
  return true;
}

}  // namespace marn::runner
