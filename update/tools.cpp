/*
 * Runs an outside program and turns each way it can fail to end by itself into an error text with
 * its name.
 */
#include "update/tools.h"

#include <filesystem>

namespace marn::update::tools {

Result<Output> run(const Process& tool, Duration limit, const std::stop_token& stop) {
  const std::string& name = tool.program;
  if (!std::filesystem::path(name).is_absolute()) return fail("cannot start " + name + ": not an absolute path");
  auto ran = marn::run(tool, limit, stop);
  if (!ran) {
    switch (ran.error().code) {
      case RunFailure::Code::not_started:
        return fail("cannot start " + name + ": " + ran.error().reason);
      case RunFailure::Code::not_finished:
        return fail(name + " did not finish in time");
      case RunFailure::Code::not_read:
        return fail("cannot read what " + name + " wrote: " + ran.error().reason);
    }
  }
  // An exit status other than 0 is not an error here; callers such as read_package look at
  // exit_code themselves.
  if (!ran->exited()) return fail(name + " was ended by a signal");
  return std::move(*ran);
}

// Trailing line breaks and spaces go first, so `a\nb\r\n` gives `b`; blank text gives an empty
// string.
std::string last_line(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  const std::size_t start = text.rfind('\n');
  return std::string(start == std::string_view::npos ? text : text.substr(start + 1));
}

}  // namespace marn::update::tools
