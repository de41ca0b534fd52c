#pragma once
// Outside programs the updater starts (the package tools and the install helper): by argument
// vector with an absolute program path, never through a shell, under a time limit.

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

#include "base/result.h"

namespace marn::update {

struct ChildExit {
  int status = 0;
  std::string output;  // what it wrote to standard output
  std::string errors;  // what it wrote to standard error
};

// Runs `argv` (argv[0] an absolute path) with standard input on the null device, collects what it
// writes and answers its exit status. A child still running at `limit` or at a stop request is
// killed and reaped, and that is an error; so is one ended by a signal.
Result<ChildExit> run_child(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                            const std::stop_token& stop);

// The last non-empty line of a child's text, for an error message.
std::string last_line(std::string_view text);

}  // namespace marn::update
