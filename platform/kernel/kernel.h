#pragma once
// Kernel services of the program on POSIX: the millisecond clock, sleeping and the C runtime's
// 15-bit random generator. Everything above platform/ calls these instead of the operating system.
//
//   timeGetTime          32-bit milliseconds that wrap; from the monotonic clock, or from the manual
//                        clock while a test drives time by hand.
//   Set_Manual_Clock     switches the manual clock on (starting at the given time) or off.
//   Advance_Manual_Clock moves the manual clock forward; a no-op while it is off.
//   Sleep_Ms             sleeps the calling thread (0 yields the time slice); while the manual clock
//                        is on, a sleep of the thread that switched it on advances it instead, so
//                        timed loops finish without real waits; other threads sleep for real.
//   Rand, Srand          the classic 15-bit linear congruential generator (0..32767), one per
//                        process, as callers rely on that range. Never call the C library's rand.

#include <cstdint>

namespace plat {

uint32_t timeGetTime();
void Set_Manual_Clock(bool on, uint32_t start_ms = 0);
bool Is_Manual_Clock();
void Advance_Manual_Clock(uint32_t ms);
void Sleep_Ms(uint32_t ms);

constexpr int RAND_MAX_15 = 32767;
int Rand();
void Srand(uint32_t seed);

}  // namespace plat
