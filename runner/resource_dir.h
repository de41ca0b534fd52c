#pragma once
// Where the files shipped beside the program (the `runner/` folder among them) are found.

#include <filesystem>

namespace marn::runner {

// `resources/` next to the program when it runs from the build tree (it holds `runner/` there),
// otherwise `<prefix>/share/ulvarion-marn` for a program installed as `<prefix>/bin/...`.
std::filesystem::path resource_dir_for(const std::filesystem::path& program);

// resource_dir_for the running program.
std::filesystem::path program_resource_dir();

}  // namespace marn::runner
