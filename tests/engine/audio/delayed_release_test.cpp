// Delayed release: the worker finds what is due, the main thread releases it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Qflib/refcount.h"
#include "Qflib/stopwatch.h"
#include "engine/audio/delayed_release.h"
#include "platform/kernel/kernel.h"
#include "tests/support/state_wait.h"

namespace {

std::atomic<int> Destroyed{0};
std::atomic<bool> DestroyedOffMain{false};
std::thread::id MainThread;

class Tracked : public RefCountedClass {
 public:
  ~Tracked() override {
    ++Destroyed;
    if (std::this_thread::get_id() != MainThread) DestroyedOffMain = true;
  }
};

// Makes the worker do one pass and waits until it has.
void One_Pass() {
  const int before = Delayed_Release_Passes();
  Delayed_Release_Wake_For_Test();
  ASSERT_TRUE(statewait::Wait_Until([&] { return Delayed_Release_Passes() > before; }));
}

class DelayedReleaseThread : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Delayed_Release_For_Test();
    MainThread = std::this_thread::get_id();
    Destroyed = 0;
    DestroyedOffMain = false;
    plat::Set_Manual_Clock(true, 5000);
    Stopwatch_Start();
  }
  void TearDown() override {
    Reset_Delayed_Release_For_Test();
    plat::Set_Manual_Clock(false);
  }
};

}  // namespace

TEST_F(DelayedReleaseThread, StopBeforeAnyReleaseDoesNothing) {
  EXPECT_FALSE(Is_Delayed_Release_Running());
  Stop_Delayed_Release(1000);
  // Not stopped for good: the first release still starts the worker.
  Release_Later(new Tracked, 2000);
  EXPECT_TRUE(Is_Delayed_Release_Running());
  EXPECT_EQ(Destroyed, 0);
}

TEST_F(DelayedReleaseThread, ReleasedOnTheMainThreadOnceDue) {
  auto* kept = new Tracked;
  kept->Add_Ref();  // a second holder: its queued release leaves it alive
  Release_Later(kept, 2000);
  Release_Later(new Tracked, 2000);
  EXPECT_EQ(Delayed_Release_Count(), 2);

  plat::Advance_Manual_Clock(1999);
  One_Pass();
  EXPECT_EQ(Release_Due_Objects(), 0);
  EXPECT_EQ(Destroyed, 0);

  plat::Advance_Manual_Clock(1);
  One_Pass();
  EXPECT_EQ(Destroyed, 0);  // found due by the worker, not released by it
  EXPECT_EQ(Release_Due_Objects(), 2);
  EXPECT_EQ(Destroyed, 1);
  EXPECT_EQ(kept->Num_Refs(), 1);
  kept->Release_Ref();
  EXPECT_FALSE(DestroyedOffMain);
  EXPECT_EQ(Delayed_Release_Count(), 0);
}

TEST_F(DelayedReleaseThread, StopReleasesWhatIsQueuedAndLaterReleasesAreImmediate) {
  for (int i = 0; i < 5; ++i) Release_Later(new Tracked, 60000);
  Stop_Delayed_Release(20000);
  EXPECT_FALSE(Is_Delayed_Release_Running());
  EXPECT_EQ(Destroyed, 5);
  Release_Later(new Tracked, 2000);
  EXPECT_EQ(Destroyed, 6);
  EXPECT_FALSE(Is_Delayed_Release_Running());  // never started again
  EXPECT_FALSE(DestroyedOffMain);
}

// The worker wakes by itself every 2000 to 2999 ms: never before its wait is over, and, with nothing
// asking it, by itself (how late a busy machine lets it run is not its own doing; two minutes at most).
TEST_F(DelayedReleaseThread, WorkerWakesOnItsOwn) {
  plat::Set_Manual_Clock(false);
  const int before = Delayed_Release_Passes();
  Release_Later(new Tracked, 0);
  const auto start = std::chrono::steady_clock::now();
  const bool woke = statewait::Wait_Until([&] { return Delayed_Release_Passes() != before; },
                                         std::chrono::milliseconds(10));
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(woke) << "the worker never woke by itself";
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_EQ(Release_Due_Objects(), 1);
  EXPECT_EQ(Destroyed, 1);
}

// Main thread queueing and releasing while the worker makes passes: no count is touched off it.
TEST_F(DelayedReleaseThread, QueueingWhileTheWorkerRuns) {
  for (int round = 0; round < 200; ++round) {
    Release_Later(new Tracked, uint32_t(round % 3));
    if (round % 10 == 0) Delayed_Release_Wake_For_Test();
    plat::Advance_Manual_Clock(1);
    Release_Due_Objects();
  }
  Stop_Delayed_Release(20000);
  EXPECT_EQ(Destroyed, 200);
  EXPECT_FALSE(DestroyedOffMain);
}
