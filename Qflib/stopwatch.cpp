#include "Qflib/stopwatch.h"

#include <atomic>

#include "platform/kernel/kernel.h"

void MillisecondClockClass::Start() {
  StartTime = plat::timeGetTime();
  NegStartTime = 0u - StartTime;
}

uint32_t MillisecondClockClass::Elapsed() const {
  const uint32_t now = plat::timeGetTime();
  if (now > StartTime) return now - StartTime;
  return NegStartTime + now;  // the count wrapped (or no time passed)
}

namespace {

// The shared stopwatch keeps its start in one atomic word, so any thread may read or restart it.
std::atomic<uint32_t> SharedStart{0};
std::atomic<bool> SharedStarted{false};

void Start_Shared_Once() {
  if (SharedStarted.load(std::memory_order_acquire)) return;
  static const bool started = [] {
    Stopwatch_Start();
    return true;
  }();
  (void)started;
}

}  // namespace

void Stopwatch_Start() {
  SharedStart.store(plat::timeGetTime(), std::memory_order_release);
  SharedStarted.store(true, std::memory_order_release);
}

uint32_t Stopwatch_Elapsed() {
  Start_Shared_Once();
  return plat::timeGetTime() - SharedStart.load(std::memory_order_acquire);
}
