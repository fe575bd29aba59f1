#pragma once
// The library's millisecond clock, on the kernel's timeGetTime. Elapsed times are taken modulo
// 2^32, so the wrap of timeGetTime (every 49.7 days) does not disturb them: a clock started at
// 4294967000 reads 596 when timeGetTime has wrapped to 300.
//
//   MillisecondClockClass  a clock of one's own: Start, then Elapsed.
//   Stopwatch_Start        (re)starts the shared stopwatch.
//   Stopwatch_Elapsed      milliseconds on the shared stopwatch, which starts on its first use by
//                          any caller.

#include <cstdint>

class MillisecondClockClass {
 public:
  // Remembers the current time and its two's-complement negation.
  void Start();
  // Milliseconds since Start, modulo 2^32.
  uint32_t Elapsed() const;

 private:
  uint32_t StartTime = 0;
  uint32_t NegStartTime = 0;
};

void Stopwatch_Start();
uint32_t Stopwatch_Elapsed();
