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

// A step of the calendar, either way, moves the calendar alone: the monotonic clock (timeGetTime and its
// 64-bit form) and the calendar advanced by it go on as they were, on the manual clock and on the real
// one. The manual clock's 64-bit form goes on past the wrap of its low 32 bits.
TEST(PlatformClock, ACalendarStepLeavesTheMonotonicClocksAlone) {
  plat::Set_Manual_Clock(true, 4294967000u);
  EXPECT_EQ(plat::Calendar_Ms(), plat::MANUAL_CALENDAR_MS + 4294967000LL);
  plat::Advance_Manual_Clock(596);
  EXPECT_EQ(plat::timeGetTime(), 300u);
  EXPECT_EQ(plat::Steady_Ms(), 4294967596LL);
  EXPECT_EQ(plat::Steady_Calendar_Ms(), plat::MANUAL_CALENDAR_MS + 4294967596LL);
  for (const int64_t step : {-120000LL, 44000LL}) {
    const int64_t calendar = plat::Calendar_Ms();
    plat::Step_Calendar_Clock(step);
    EXPECT_EQ(plat::Calendar_Ms(), calendar + step) << step;
    EXPECT_EQ(plat::Steady_Ms(), 4294967596LL) << step;
    EXPECT_EQ(plat::Steady_Calendar_Ms(), plat::MANUAL_CALENDAR_MS + 4294967596LL) << step;
    plat::Step_Calendar_Clock(-step);
  }
  plat::Set_Manual_Clock(false);
  // The real calendar steps back two minutes; neither monotonic clock is sent back with it. Each moves by
  // no more than the monotonic clock saw pass around it (readings cut to whole milliseconds).
  const int64_t steady = plat::Steady_Ms();
  const int64_t calendar = plat::Calendar_Ms();
  const int64_t steady_calendar = plat::Steady_Calendar_Ms();
  plat::Step_Calendar_Clock(-120000);
  const int64_t stepped = plat::Calendar_Ms();
  const int64_t steady_calendar_after = plat::Steady_Calendar_Ms();
  const int64_t steady_after = plat::Steady_Ms();
  plat::Step_Calendar_Clock(120000);
  const int64_t passed = steady_after - steady;
  EXPECT_GE(passed, 0);
  EXPECT_LE(stepped - calendar, -120000 + passed + 2);
  EXPECT_GE(steady_calendar_after, steady_calendar);
  EXPECT_LE(steady_calendar_after - steady_calendar, passed + 2);
}

// The real clock counts milliseconds: a 20 ms sleep moves it by at least 15 and by no more than the
// monotonic clock saw pass around it (however long a busy machine kept the thread waiting).
TEST(PlatformClock, RealClockMovesForward) {
  using namespace std::chrono;
  const auto before = steady_clock::now();
  const uint32_t a = plat::timeGetTime();
  plat::Sleep_Ms(20);
  const uint32_t b = plat::timeGetTime();
  const auto seen = duration_cast<milliseconds>(steady_clock::now() - before).count();
  EXPECT_GE(b - a, 15u);
  EXPECT_LE(b - a, static_cast<uint32_t>(seen) + 2u);  // both clocks' readings cut to whole milliseconds
}

// A wait's setting: a whole number of milliseconds from 1 to 600,000; anything else gives the caller's
// default, and a text that is set but no such number is said to be bad.
TEST(PlatformWaitSetting, AWholeNumberOfMillisecondsInItsRangeOrTheDefault) {
  const struct {
    const char* Setting;
    int Ms;
    bool Valid;
  } cases[] = {{nullptr, 250, true},  {"", 250, true},        {"1", 1, true},          {"600000", 600000, true},
               {"0042", 42, true},    {"0", 250, false},      {"600001", 250, false},  {"-5", 250, false},
               {" 5", 250, false},    {"5s", 250, false},     {"2.5", 250, false},     {"99999999999999999999", 250, false}};
  for (const auto& c : cases) {
    bool valid = !c.Valid;
    EXPECT_EQ(plat::Wait_Ms_From(c.Setting, 250, &valid), c.Ms) << (c.Setting ? c.Setting : "(not set)");
    EXPECT_EQ(valid, c.Valid) << (c.Setting ? c.Setting : "(not set)");
  }
  EXPECT_EQ(plat::Wait_Ms_From("7", 250), 7) << "no flag asked for";
}

}  // namespace
