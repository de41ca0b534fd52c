/*
 * Creates a temporary file under a unique hidden name and deletes it by path on destruction,
 * unless a move has emptied that path.
 */
#include "update/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace marn::update {

Result<TempFile> TempFile::create(const std::filesystem::path& folder, const std::string& stem) {
  // mkostemp overwrites the six X's in place, so `name` holds the real path afterwards.
  std::string name = (folder / ("." + stem + "-XXXXXX")).string();
  Fd fd(mkostemp(name.data(), O_CLOEXEC));
  if (fd.get() < 0) return fail("cannot create a file in " + folder.string() + ": " + std::strerror(errno));
  return TempFile(name, std::move(fd));
}

TempFile::~TempFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

Result<void> TempFile::finish() {
  if (fd_.get() >= 0 && ::fsync(fd_.get()) != 0)
    return fail("cannot write " + path_.string() + ": " + std::strerror(errno));
  fd_.reset();
  return {};
}

}  // namespace marn::update
