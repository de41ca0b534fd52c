#pragma once
// The update found by the last check, shared by the update commands.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/result.h"

namespace marn {

// What the page is told about an update.
struct UpdateInfo {
  std::string version;
  std::optional<std::string> notes;
};

// A found update: what the page is told, and what installing it needs.
struct FoundUpdate {
  UpdateInfo info;
  std::string url;        // the download address
  std::string signature;  // the download's minisign signature, as the manifest gave it
};

inline constexpr std::string_view pending_unavailable = "update state is unavailable";

// A lock around the one optional found update. Holding the lock is only ever a moment: a store or
// a take. A lock the system refuses answers pending_unavailable.
class Pending {
 public:
  // Replaces what the slot held, also by nothing.
  Result<void> put(std::optional<FoundUpdate> update) {
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!acquire(lock)) return fail(std::string(pending_unavailable));
    update_ = std::move(update);
    return {};
  }
  // Empties the slot and answers what it held.
  Result<std::optional<FoundUpdate>> take() {
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!acquire(lock)) return fail(std::string(pending_unavailable));
    return std::exchange(update_, std::nullopt);
  }

 private:
  static bool acquire(std::unique_lock<std::mutex>& lock) {
    try {
      lock.lock();
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }

  std::mutex mutex_;
  std::optional<FoundUpdate> update_;
};

}  // namespace marn
