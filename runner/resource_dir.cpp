/*
 * Probes the disk for the folder beside the program first and falls back to the install layout by
 * path arithmetic alone, without checking that folder.
 */
#include "runner/resource_dir.h"

#include "base/running_program.h"

namespace marn::runner {

namespace fs = std::filesystem;

fs::path resource_dir_for(const fs::path& program) {
  fs::path beside = program.parent_path() / "resources";
  std::error_code ec;
  // With `ec` passed, a folder that is absent or unreadable counts as false instead of throwing.
  if (fs::is_directory(beside / "runner", ec)) return beside;
  return program.parent_path().parent_path() / "share" / "ulvarion-marn";
}

fs::path program_resource_dir() {
  auto program = running_program();
  return resource_dir_for(program ? *program : fs::path());
}

}  // namespace marn::runner
