#pragma once
// Copying the runner files into the build folder and naming the image they make.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "runner/failure.h"
#include "base/result.h"

namespace marn::runner {

inline constexpr std::uint64_t fnv1a64_offset_basis = 0xcbf29ce484222325ULL;

// 64-bit FNV-1a, continued from `hash`.
std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash = fnv1a64_offset_basis);

struct Staged {
  std::filesystem::path build_dir;  // holds both runner files: the image's build context
  std::string tag;                  // changes exactly when a runner file changes
};

// Copies Dockerfile and runner.mjs from `<resource_dir>/runner` into `<cache_dir>/runner-build`.
Result<Staged, Failure> stage_runner(const std::filesystem::path& resource_dir,
                                     const std::filesystem::path& cache_dir);

}  // namespace marn::runner
