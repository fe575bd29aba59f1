#pragma once
// The program clock: one millisecond time base for every module, 0 at its first reading.

#include <cstdint>

// Milliseconds since the first call (which returns 0); wraps modulo 2^32 so differences of two
// readings stay right across the wrap of the system clock.
uint32_t Get_Program_Time_Ms();

// Forgets the base so that the next call returns 0 again. For tests.
void Reset_Program_Clock();
