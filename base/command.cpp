/*
 * Answers with what a command's body returns or, when it throws a std::exception, with its fault
 * answer.
 */
#include "base/command.h"

#include <exception>

namespace marn {

Outcome run_command(const Command& command, const Args& args, App& app) {
  try {
    return command.run(args, app);
  } catch (const std::exception& fault) {
    if (command.on_fault) return command.on_fault(fault.what());
    return fail(fault.what());
  }
}

}  // namespace marn
