#include "Qflib/mutex.h"

#include <chrono>
#include <thread>

namespace {

// The wait of a spin-lock waiter: the event it waits on is never signalled, so every wait is a
// plain 1 ms time-out (a sleep, which also keeps the wait free of shared state that could be
// destroyed at exit while another thread still waits).
void Wait_1ms() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Holders keep a spin lock for a few instructions, so a waiter first retries briefly, with the
// processor's spin-wait hint, before it gives up its time slice.
constexpr int SPIN_TRIES = 64;

inline void Spin_Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

void SpinLockClass::Lock() {
  if (Try_Lock()) return;
  for (int i = 0; i < SPIN_TRIES; ++i) {
    Spin_Pause();
    if (!Is_Locked() && Try_Lock()) return;
  }
  while (!Try_Lock()) Wait_1ms();
}
