/*
 * Copies the two runner files into the build folder and derives the image tag from their bytes in
 * the same pass. Each file is read, written and hashed before the next one, and the first failing
 * step ends the call, which can leave only the first file updated.
 */
#include "runner/stage.h"

#include <glib.h>

#include <cerrno>
#include <cstdio>

namespace marn::runner {

std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash) {
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

Result<Staged, Failure> stage_runner(const std::filesystem::path& resource_dir,
                                     const std::filesystem::path& cache_dir) {
  std::filesystem::path build_dir = cache_dir / "runner-build";
  if (g_mkdir_with_parents(build_dir.c_str(), 0777) != 0) return fail(Failure{"no_files", g_strerror(errno)});

  std::uint64_t hash = fnv1a64_offset_basis;
  for (const char* name : {"Dockerfile", "runner.mjs"}) {
    g_autofree gchar* bytes = nullptr;
    gsize length = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_file_get_contents((resource_dir / "runner" / name).c_str(), &bytes, &length, &error)) {
      return fail(Failure{"no_files", std::string(name) + ": " + error->message});
    }
    if (!g_file_set_contents((build_dir / name).c_str(), bytes, static_cast<gssize>(length), &error)) {
      return fail(Failure{"no_files", error->message});
    }
    hash = fnv1a64(std::string_view(bytes, length), hash);
    // Without the NUL, contents "ab" and "c" would hash the same as "a" and "bc".
    hash = fnv1a64(std::string_view("\0", 1), hash);  // keeps the boundary between the files
  }

  char hex[17];
  // Zero padding gives exactly 16 digits plus the closing NUL; the tag takes the first 12, the
  // upper 48 bits of the hash.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return Staged{build_dir, "localhost/ulvarion-marn-runner:" + std::string(hex, 12)};
}

}  // namespace marn::runner
