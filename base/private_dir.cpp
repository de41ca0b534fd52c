#include "base/private_dir.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/fd.h"

namespace marn {

Result<void> make_private_dir(const std::filesystem::path& dir) {
  auto refused = [&dir](const std::string& cause) {
    return fail("cannot make " + dir.string() + " private: " + cause);
  };
  const std::filesystem::path parent = dir.parent_path();
  const std::string name = dir.filename();
  if (name.empty() || parent.empty()) return refused("it has no parent folder");
  if (g_mkdir_with_parents(parent.c_str(), 0700) != 0) return refused(std::strerror(errno));
  // From here the name is looked up in the parent held open, and a link at it is never followed.
  Fd up(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (up.get() < 0) return refused(parent.string() + ": " + std::strerror(errno));
  if (::mkdirat(up.get(), name.c_str(), 0700) != 0 && errno != EEXIST) return refused(std::strerror(errno));
  Fd folder(::openat(up.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0 && errno == ENOTDIR) return refused("it is a link or a file, not a folder");
  if (folder.get() < 0) return refused(std::strerror(errno));
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0) return refused(std::strerror(errno));
  if (info.st_uid != ::geteuid()) return refused("it belongs to another user");
  // The umask may have taken rights from a new folder; an old one may have given others some.
  if ((info.st_mode & 07777) != 0700 && ::fchmod(folder.get(), 0700) != 0) return refused(std::strerror(errno));
  return {};
}

}  // namespace marn
