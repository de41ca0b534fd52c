#pragma once
// The update found by the last check, shared by the update commands.

#include <mutex>
#include <optional>
#include <string>

namespace marn {

struct UpdateInfo {
  std::string version;
  std::optional<std::string> notes;
};

class Pending {
 public:
  void set(std::optional<UpdateInfo> update) {
    std::lock_guard lock(mutex_);
    update_ = std::move(update);
  }
  std::optional<UpdateInfo> get() const {
    std::lock_guard lock(mutex_);
    return update_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<UpdateInfo> update_;
};

}  // namespace marn
