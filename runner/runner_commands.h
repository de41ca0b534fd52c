#pragma once
// The runner's entries in the command table.

#include <vector>

#include "runner/settings.h"
#include "base/command.h"

namespace marn {

// All ten runner commands, set up for this build and user.
std::vector<Command> runner_commands();

// The same commands with other settings (folders, time limits).
std::vector<Command> runner_commands(const runner::Settings& settings);

}  // namespace marn
