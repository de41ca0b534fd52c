#pragma once
// The file of the running program, which a restart executes and beside which its shipped files lie.

#include <filesystem>

#include "base/result.h"

namespace marn {

// As the system names it (links resolved); the error says why it cannot be read.
Result<std::filesystem::path> running_program();

}  // namespace marn
