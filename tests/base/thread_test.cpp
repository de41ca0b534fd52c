#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/thread.h"

namespace marn {
namespace {

using namespace std::chrono_literals;

TEST(Thread, RunsItsBodyAndIsJoinedAtItsEnd) {
  std::atomic<bool> ran = false;
  {
    auto thread = Thread::start("test", [&] {
      std::this_thread::sleep_for(50ms);
      ran = true;
    });
    ASSERT_TRUE(thread.ok()) << thread.error();
  }
  EXPECT_TRUE(ran);
}

TEST(ThreadGroup, StopAsksEveryThreadAndWaitsForIt) {
  ThreadGroup group;
  std::atomic<int> ended = 0;
  for (int i = 0; i < 3; ++i) {
    auto spawned = group.spawn("test", [&](std::stop_token stop) {
      while (!stop.stop_requested()) std::this_thread::sleep_for(5ms);
      ++ended;
    });
    ASSERT_TRUE(spawned.ok()) << spawned.error();
  }
  EXPECT_EQ(ended, 0);

  group.stop_and_join();

  EXPECT_EQ(ended, 3);
  EXPECT_TRUE(group.stop_token().stop_requested());
  auto refused = group.spawn("late", [](std::stop_token) {});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "shutting down");
}

TEST(ThreadGroup, ThreadsThatEndedAreJoinedByTheNextSpawn) {
  ThreadGroup group;
  std::atomic<int> ran = 0;
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(group.spawn("short", [&](std::stop_token) { ++ran; }).ok());
  }
  group.stop_and_join();
  EXPECT_EQ(ran, 50);
}

}  // namespace
}  // namespace marn
