#pragma once
#include <string>
#include <vector>

#include "base/command.h"
#include "base/pending.h"

namespace marn {

// WebKit's DMA-BUF renderer fails on many drivers; it stays off unless the person chose otherwise.
// Answers false when the variable cannot be set.
bool apply_webkit_environment();

// The program's own commands, as the bridge serves them.
std::vector<Command> command_table(Pending& pending);

// Writes one line to standard error and exits with status 101.
[[noreturn]] void fatal(const std::string& message);

}  // namespace marn
