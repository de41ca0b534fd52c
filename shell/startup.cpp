#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>

#include "runner/runner_commands.h"
#include "signin/login_listener.h"

namespace marn {

bool apply_webkit_environment() {
  return std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER") || ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0) == 0;
}

std::vector<Command> command_table(Pending&) {
  std::vector<Command> commands;
  commands.push_back(start_login_listener_command());
  for (Command& c : runner_commands()) commands.push_back(std::move(c));
  return commands;
}

void fatal(const std::string& message) {
  std::fprintf(stderr, "ulvarion-marn: %s\n", message.c_str());
  std::exit(101);
}

}  // namespace marn
