/*
 * Reads the target of Linux's /proc/self/exe link, turning a failed read into an error text.
 */
#include "base/running_program.h"

namespace marn {

Result<std::filesystem::path> running_program() {
  std::error_code ec;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail("cannot read the running program's file: " + ec.message());
  return program;
}

}  // namespace marn
