#pragma once
// Kernel services of the program on POSIX: the clocks, sleeping and the C runtime's 15-bit random
// generator. Everything above platform/ calls these instead of the operating system.
//
//   timeGetTime          32-bit milliseconds that wrap; from the monotonic clock, or from the manual
//                        clock while a test drives time by hand.
//   Steady_Ms            the same clock in 64 bits, which never wraps: milliseconds of the monotonic
//                        clock (which a suspend does not advance), or of the manual clock while it runs.
//   Calendar_Ms          the calendar: milliseconds since 1970 (UTC) as the system keeps them, which a
//                        time service's correction or a resume can step either way, so no interval is
//                        measured on it. While the manual clock runs, a fixed moment (MANUAL_CALENDAR_MS,
//                        2026-01-01 00:00:00 UTC) plus the manual clock, so that runs repeat.
//   Steady_Calendar_Ms   milliseconds since 1970 that never step: the calendar as read at the first call,
//                        advanced by the monotonic clock since (while the manual clock runs, the fixed
//                        moment plus the manual clock). Timers whose times are calendar values read it.
//   Step_Calendar_Clock  moves the calendar by so many milliseconds, either way, as a time service
//                        would, while the monotonic and manual clocks go on as they were (tests; a step
//                        stays until it is stepped back).
//   Set_Manual_Clock     switches the manual clock on (starting at the given time) or off; the report
//                        layer's bound on what one place reports reads it while it runs.
//   Advance_Manual_Clock moves the manual clock forward; a no-op while it is off.
//   Sleep_Ms             sleeps the calling thread (0 yields the time slice); while the manual clock
//                        is on, a sleep of the thread that switched it on advances it instead, so
//                        timed loops finish without real waits; other threads sleep for real.
//   Rand, Srand          the classic 15-bit linear congruential generator (0..32767), one per
//                        process, as callers rely on that range. Never call the C library's rand.
//   Keep_Freed_Heap      has the C library keep memory freed at the heap's top (up to 64 MiB) and serve
//                        blocks under 32 MiB from the heap, instead of handing each back to the system
//                        as it is freed. A program that draws frames calls it once at its start: the GL
//                        driver takes and frees a few megabytes every frame, and with the library's
//                        starting thresholds each frame maps them anew and faults in every page again.
//                        64 and 32 MiB are the bounds the library's own adaptive thresholds grow to.
//   Wait_Ms_From         a real-time wait that a setting can lengthen, from the setting's text: a whole
//                        number of milliseconds from 1 to WAIT_SETTING_MAX_MS; not set or empty, the
//                        default. A text that is set but no such number also gives the default, with
//                        `valid` (when not null) false, so that the caller can say so.

#include <cstdint>

namespace plat {

uint32_t timeGetTime();
int64_t Steady_Ms();
constexpr int64_t MANUAL_CALENDAR_MS = 1767225600000LL;
int64_t Calendar_Ms();
int64_t Steady_Calendar_Ms();
void Step_Calendar_Clock(int64_t ms);
void Set_Manual_Clock(bool on, uint32_t start_ms = 0);
bool Is_Manual_Clock();
void Advance_Manual_Clock(uint32_t ms);
void Sleep_Ms(uint32_t ms);

constexpr int RAND_MAX_15 = 32767;
int Rand();
void Srand(uint32_t seed);

void Keep_Freed_Heap();

constexpr int WAIT_SETTING_MAX_MS = 600000;
int Wait_Ms_From(const char* setting, int default_ms, bool* valid = nullptr);

}  // namespace plat
