#pragma once
// Building the runner image, with its output streamed to the page line by line.

#include <deque>
#include <mutex>
#include <string>

#include "runner/settings.h"
#include "shell/command.h"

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

// Longest line sent to the page or kept for the failure detail, in characters.
inline constexpr std::size_t max_line_chars = 400;

// True when an image was built now, false when it existed already.
Outcome runner_build(const Settings& settings, App& app, const std::string& computer_id);

}  // namespace marn::runner
