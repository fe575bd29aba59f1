/*
 * Checks the two locks, SpinLockClass, which refuses a second entry, and CriticalSectionClass,
 * which one thread may enter repeatedly. Each gets a single-threaded check of its state, a timed
 * handover to a waiting thread, and a counter that several threads raise under the lock. The
 * handover tests set an atomic marker just before the release, so a thread that gets in too soon
 * sees the old value.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Qflib/mutex.h"

namespace {

using Clock = std::chrono::steady_clock;

long Ms_Since(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(SpinLock, TryLockAndUnlock) {
  SpinLockClass lock;
  EXPECT_FALSE(lock.Is_Locked());
  EXPECT_TRUE(lock.Try_Lock());
  EXPECT_TRUE(lock.Is_Locked());
  EXPECT_FALSE(lock.Try_Lock());  // not recursive
  lock.Unlock();
  EXPECT_FALSE(lock.Is_Locked());
  {
    SpinLockClass::LockClass scoped(lock);
    EXPECT_TRUE(lock.Is_Locked());
  }
  EXPECT_FALSE(lock.Is_Locked());
}

TEST(SpinLock, ExcludesOtherThreads) {
  SpinLockClass lock;
  long counter = 0;  // plain: only the lock protects it
  constexpr int THREADS = 4;
  constexpr int ROUNDS = 50000;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < ROUNDS; ++i) {
        SpinLockClass::LockClass scoped(lock);
        ++counter;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  // 4 * 50000 = 200000; two threads inside at once could lose an increment and leave the sum
  // short.
  EXPECT_EQ(counter, static_cast<long>(THREADS) * ROUNDS);
}

TEST(SpinLock, WaiterThreadSleepsUntilTheHolderReleases) {
  SpinLockClass lock;
  lock.Lock();
  std::atomic<bool> ready{false};
  std::atomic<bool> released{false};
  std::atomic<bool> acquired_early{false};
  long waited_ms = 0;
  std::thread waiter([&] {
    // The start is taken before ready is set, and the holder sleeps only after seeing ready, so
    // the measured wait covers the full 40 ms.
    const auto start = Clock::now();
    ready = true;
    lock.Lock();
    waited_ms = Ms_Since(start);
    if (!released.load()) acquired_early = true;
    lock.Unlock();
  });
  while (!ready) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  // Set before Unlock: in the other order the waiter could get the lock properly and still read
  // false.
  released = true;
  lock.Unlock();
  // waited_ms is a plain variable, so it may be read only after the join.
  waiter.join();
  EXPECT_FALSE(acquired_early.load());
  EXPECT_GE(waited_ms, 40);
  EXPECT_FALSE(lock.Is_Locked());
}

TEST(CriticalSection, IsRecursiveAndCountsItsDepth) {
  CriticalSectionClass section;
  EXPECT_EQ(section.Get_Depth(), 0);
  {
    CriticalSectionClass::LockClass outer(section);
    EXPECT_EQ(section.Get_Depth(), 1);
    {
      CriticalSectionClass::LockClass inner(section);
      EXPECT_EQ(section.Get_Depth(), 2);
    }
    EXPECT_EQ(section.Get_Depth(), 1);
  }
  EXPECT_EQ(section.Get_Depth(), 0);
}

TEST(CriticalSection, OtherThreadsWaitUntilEveryLevelIsLeft) {
  CriticalSectionClass section;
  std::atomic<int> stage{0};
  std::atomic<bool> entered_early{false};
  // The guards live on the heap so that each level can be left at a chosen moment instead of at
  // the end of a block.
  auto outer = std::make_unique<CriticalSectionClass::LockClass>(section);
  auto inner = std::make_unique<CriticalSectionClass::LockClass>(section);
  std::thread other([&] {
    CriticalSectionClass::LockClass lock(section);
    // Stage 2 is set only right before the last level is left, so 0 or 1 here means entry while
    // the section was still held.
    if (stage.load() != 2) entered_early = true;
  });
  // The pause gives the other thread time to reach the section; if it starts late, the test still
  // passes but shows less.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stage = 1;
  inner.reset();  // still held once
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stage = 2;
  outer.reset();
  other.join();
  EXPECT_FALSE(entered_early.load());
}

TEST(CriticalSection, ExcludesOtherThreads) {
  CriticalSectionClass section;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        CriticalSectionClass::LockClass lock(section);
        // The second guard enters again on the same thread, and the counter rises once per round:
        // 4 * 20000 = 80000.
        CriticalSectionClass::LockClass again(section);
        ++counter;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(counter, 80000);
}

}  // namespace
