/*
 * Hands over and closes owned descriptors, with -1 marking an owner of none.
 */
#include "base/fd.h"

#include <unistd.h>

namespace marn {

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void Fd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace marn
