#pragma once
// Building the runner image, with its output streamed to the page line by line.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "runner/settings.h"
#include "base/command.h"

namespace marn::runner {

// The latest lines of a build's output, shared by its two readers.
class LineBuffer {
 public:
  static constexpr std::size_t capacity = 200;

  void push(std::string line);
  // The last `count` lines (all of them if fewer), joined with line feeds.
  std::string tail(std::size_t count) const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> lines_;
};

// Splits a pipe's output into lines: without the line feed or a carriage return before it, and at
// most max_line_bytes each (a longer line is cut there, at a character boundary). Lines go to
// `on_line` until the first one that is not valid UTF-8; whatever follows is still read, so that the
// writer never blocks, but not passed on. Memory stays bounded and time linear for output of any shape.
class LineSplitter {
 public:
  static constexpr std::size_t max_line_bytes = 64 * 1024;

  explicit LineSplitter(std::function<void(std::string_view)> on_line);
  void feed(std::string_view chunk);
  void finish();  // at the end of the output: passes on a last line without a line feed

 private:
  static std::string_view strip_cr(std::string_view line);
  void pass_on(std::string_view line);

  std::function<void(std::string_view)> on_line_;
  std::string line_;
  bool skipping_ = false;  // past the cut of an overlong line
  bool stopped_ = false;   // a line was not UTF-8
};

// Longest line sent to the page or kept for the failure detail, in characters.
inline constexpr std::size_t max_line_chars = 400;

// True when an image was built now, false when it existed already.
Outcome runner_build(const Settings& settings, App& app, const std::string& computer_id);

}  // namespace marn::runner
