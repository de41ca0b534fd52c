/*
 * Wraps GLib threads so that each is joined by its owner. A group gives its threads one stop
 * token; the mutex guards its member list, and each thread marks its own member done as its last
 * step.
 */
#include "base/thread.h"

#include <glib.h>

#include <memory>

namespace marn {

Result<Thread> Thread::start(const char* name, std::function<void()> body) {
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  g_autoptr(GError) error = nullptr;
  GThread* thread = g_thread_try_new(
      name,
      [](gpointer data) -> gpointer {
        std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(data));
        (*body)();
        return nullptr;
      },
      owned.get(), &error);
  if (thread == nullptr) return fail(std::string("cannot start a thread: ") + error->message);
  owned.release();  // the thread owns it now
  return Thread(thread);
}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    // Assigning waits for the thread held so far to end.
    join();
    thread_ = std::exchange(other.thread_, nullptr);
  }
  return *this;
}

void Thread::join() {
  // The pointer is cleared first, so a second join does nothing.
  if (thread_ != nullptr) g_thread_join(std::exchange(thread_, nullptr));
}

Result<void> ThreadGroup::spawn(const char* name, std::function<void(std::stop_token)> work) {
  std::lock_guard lock(mutex_);
  if (stop_.stop_requested()) return fail("shutting down");
  // Threads that have ended are joined here, so the group holds only running ones.
  members_.remove_if([](const Member& m) { return m.done.load(); });
  Member& member = members_.emplace_back();
  auto started = Thread::start(name, [&member, work = std::move(work), stop = stop_.get_token()] {
    work(stop);
    member.done = true;
  });
  if (!started) {
    members_.pop_back();
    return fail(started.error());
  }
  member.thread = std::move(*started);
  return {};
}

void ThreadGroup::stop_and_join() {
  // Requested before the lock is taken, so a spawn that gets the lock later is refused and cannot
  // add a thread nobody joins.
  stop_.request_stop();
  std::list<Member> members;
  {
    std::lock_guard lock(mutex_);
    // Splicing keeps the members' addresses, which running threads still write to, and lets the
    // joins happen without the lock.
    members.splice(members.end(), members_);
  }
  members.clear();  // joins each thread
}

}  // namespace marn
