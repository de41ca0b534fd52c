#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "base/command.h"
#include "base/pending.h"
#include "base/result.h"
#include "shell/config.h"
#include "update/update_commands.h"
#include "update/updater.h"

namespace marn {

// WebKit's DMA-BUF renderer fails on many drivers; it stays off unless the person chose otherwise.
// Answers false when the variable cannot be set.
bool apply_webkit_environment();

// The program's own folders under the XDG data and cache homes, each made private (see
// make_private_dir) before the webview writes to them. Answers them, or what could not be made
// private after trying both.
Result<DataFolders> private_data_folders();

// The updater as this build is configured: its endpoint and key, the running version, and plain
// http to loopback addresses only in test builds.
update::UpdaterSettings updater_settings();

// The program's own commands, as the bridge serves them.
std::vector<Command> command_table(Pending& pending, update::Updater& updater, update::Restart restart);

// Executes `program` in place of this process (which has shut down), without arguments.
[[noreturn]] void restart_into(const std::filesystem::path& program);

// Writes one line to standard error.
void warn(const std::string& message);

// Writes one line to standard error and exits with status 101.
[[noreturn]] void fatal(const std::string& message);

}  // namespace marn
