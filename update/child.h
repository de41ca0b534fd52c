#pragma once
// Outside programs the updater starts (the package tools): by argument vector, never through a
// shell, under a time limit.

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

#include "base/result.h"

namespace marn::update {

// Runs `argv` (argv[0] an absolute path) with standard input and output on the null device and
// answers its exit status. A child still running at `limit` or at a stop request is killed and
// reaped, and that is an error; so is one ended by a signal.
Result<int> run_child(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                      const std::stop_token& stop);

// The absolute path of `program` found on PATH, or empty.
std::string find_program(const char* program);

}  // namespace marn::update
