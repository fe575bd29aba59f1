#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(PlatformRand, FollowsTheClassicFifteenBitSequence) {
  plat::Srand(1);
  // The first values of the classic generator seeded with 1.
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (int e : expected) EXPECT_EQ(plat::Rand(), e);
  plat::Srand(1);
  EXPECT_EQ(plat::Rand(), 41);
}

TEST(PlatformRand, StaysInFifteenBits) {
  plat::Srand(0xDEADBEEF);
  for (int i = 0; i < 10000; ++i) {
    const int r = plat::Rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, plat::RAND_MAX_15);
  }
}

TEST(PlatformClock, ManualClockIsDrivenByHandAndBySleeping) {
  plat::Set_Manual_Clock(true, 4294967000u);
  EXPECT_EQ(plat::timeGetTime(), 4294967000u);
  plat::Advance_Manual_Clock(596);
  EXPECT_EQ(plat::timeGetTime(), 300u);  // wrapped
  plat::Sleep_Ms(25);
  EXPECT_EQ(plat::timeGetTime(), 325u);
  plat::Set_Manual_Clock(false);
  EXPECT_FALSE(plat::Is_Manual_Clock());
}

// Only the thread that drives the manual clock moves it by sleeping: another thread's sleep is a real
// one and leaves the clock where the driver put it.
TEST(PlatformClock, ManualClockIgnoresAnotherThreadsSleep) {
  plat::Set_Manual_Clock(true, 1000);
  const auto start = std::chrono::steady_clock::now();
  std::thread other([] { plat::Sleep_Ms(30); });
  other.join();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  EXPECT_EQ(plat::timeGetTime(), 1000u);
  plat::Sleep_Ms(5);
  EXPECT_EQ(plat::timeGetTime(), 1005u);
  plat::Set_Manual_Clock(false);
}

TEST(PlatformClock, RealClockMovesForward) {
  const uint32_t a = plat::timeGetTime();
  plat::Sleep_Ms(20);
  const uint32_t b = plat::timeGetTime();
  EXPECT_GE(b - a, 15u);
  EXPECT_LT(b - a, 2000u);
}

}  // namespace
