#include "Qflib/mutex.h"

#include <chrono>
#include <condition_variable>

namespace {

// The wait event that spin locks sleep on: never signalled, so every wait is a 1 ms time-out.
struct WaitEventClass {
  std::mutex Mutex;
  std::condition_variable Event;

  void Wait_1ms() {
    std::unique_lock<std::mutex> lock(Mutex);
    Event.wait_for(lock, std::chrono::milliseconds(1));
  }
};

WaitEventClass& Wait_Event() {
  static WaitEventClass event;
  return event;
}

}  // namespace

void SpinLockClass::Lock() {
  while (!Try_Lock()) Wait_Event().Wait_1ms();
}
