#pragma once
// The update commands of the command table: `update_check` and `update_install`.

#include <filesystem>
#include <functional>
#include <vector>

#include "base/command.h"
#include "base/pending.h"
#include "update/updater.h"

namespace marn::update {

inline constexpr std::string_view nothing_waiting = "no update is waiting";

// Ends the program and executes `program` in its place, once the program has shut down.
using Restart = std::function<void(const std::filesystem::path& program)>;

// `update_check` answers the newer version the server offers (or null) and keeps it in `pending`;
// `update_install` takes it from there, installs it and restarts. Both run as async tasks; the
// network work happens outside the lock of `pending`.
std::vector<Command> update_commands(Pending& pending, Updater& updater, Restart restart);

}  // namespace marn::update
