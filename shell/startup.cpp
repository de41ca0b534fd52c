/*
 * Prepares the process environment and the private folders, gathers the updater's settings and the
 * command table, and ends the process by restart or exit. The functions share no state of their
 * own. Setup failures go back to the caller, while restart_into and fatal do not return.
 */
#include "shell/startup.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/private_dir.h"
#include "base/settings.h"

#include "runner/runner_commands.h"
#include "signin/login_listener.h"

namespace marn {

bool apply_webkit_environment() {
  // A variable that is already present counts as success whatever its value, even an empty one;
  // the 0 likewise tells setenv not to overwrite.
  return std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER") || ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0) == 0;
}

Result<DataFolders> private_data_folders() {
  const std::string name(settings::package_name);
  DataFolders folders{.data = std::filesystem::path(g_get_user_data_dir()) / name,
                      .cache = std::filesystem::path(g_get_user_cache_dir()) / name};
  std::string errors;
  for (const std::filesystem::path& folder : {folders.data, folders.cache}) {
    auto closed = make_private_dir(folder);
    if (!closed) errors += (errors.empty() ? "" : "; ") + closed.error();
  }
  if (!errors.empty()) return fail(errors);
  return folders;
}

update::UpdaterSettings updater_settings() {
  const std::string version(settings::version);
  return {.endpoint = std::string(settings::update_url),
          .public_key = std::string(settings::update_pubkey),
          .current_version = version,
          .http = {.user_agent = std::string(settings::package_name) + "/" + version + " (updater)",
                   .allow_loopback_http = settings::automation}};
}

std::vector<Command> command_table(Pending& pending, update::Updater& updater, update::Restart restart) {
  std::vector<Command> commands;
  for (const std::vector<Command>& part :
       {signin_commands(), update::update_commands(pending, updater, std::move(restart)), runner_commands()})
    commands.insert(commands.end(), part.begin(), part.end());
  return commands;
}

void restart_into(const std::filesystem::path& program) {
  std::string path = program.string();
  // argv[0] is the path itself, and execv needs the closing null. The array points into path, so
  // path must stay unchanged until the call.
  char* const argv[] = {path.data(), nullptr};
  ::execv(path.c_str(), argv);
  // Reached only when execv fails, since success replaces the process image.
  fatal("cannot restart into " + path + ": " + std::strerror(errno));
}

void warn(const std::string& message) { std::fprintf(stderr, "ulvarion-marn: %s\n", message.c_str()); }

void fatal(const std::string& message) {
  warn(message);
  std::exit(101);
}

}  // namespace marn
