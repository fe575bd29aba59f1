/*
 * Parks references on a locked queue until their time has come, then drops them away from the
 * worker thread. Release_Later adds to the queue, the worker moves ripe entries to a due list, and
 * Release_Due_Objects empties that list. One lock guards the lists and a separate mutex guards the
 * wake-up flags. Stopping drains the queue through the same due list, after which new requests are
 * released immediately.
 */
#include "engine/audio/delayed_release.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "Qflib/mutex.h"
#include "Qflib/refcount.h"
#include "Qflib/stopwatch.h"
#include "Qflib/thread.h"
#include "platform/audio/sound_system.h"
#include "platform/kernel/kernel.h"

namespace {

struct Entry {
  RefCountedClass* Object;
  uint32_t Due;
};

class ReleaseWorkerClass;

struct ReleaseState {
  CriticalSectionClass Lock;      // the queue, the due list and the flags below
  std::list<Entry> Queue;         // newest first
  std::vector<RefCountedClass*> Due;
  bool Stopped = false;
  std::unique_ptr<ReleaseWorkerClass> Worker;

  std::mutex EventMutex;          // the worker's wake-up event
  std::condition_variable Event;
  bool StopAsked = false;
  bool PassAsked = false;
  std::atomic<int> Passes{0};
};

ReleaseState& R() {
  static ReleaseState* state = new ReleaseState;  // lives to the end of the process
  return *state;
}

// Moves the entries whose time has come (all of them with `all`) to the due list.
void Collect_Due(bool all) {
  ReleaseState& r = R();
  CriticalSectionClass::LockClass lock(r.Lock);
  const uint32_t now = Stopwatch_Elapsed();
  for (auto it = r.Queue.begin(); it != r.Queue.end();) {
    // The signed difference keeps the order right when the millisecond counter wraps: with Due
    // 0x10 and now 0xFFFFFFF0 it is 32, so the entry still waits. Delays must therefore stay below
    // 2^31 ms.
    if (all || static_cast<int32_t>(it->Due - now) <= 0) {
      r.Due.push_back(it->Object);
      it = r.Queue.erase(it);
    } else {
      ++it;
    }
  }
}

class ReleaseWorkerClass : public ThreadClass {
 public:
  ReleaseWorkerClass() : ThreadClass("Audio delayed release") {}
  ~ReleaseWorkerClass() override { Stop(); }

 protected:
  void Thread_Function() override {
    ReleaseState& r = R();
    for (;;) {
      const auto wait = std::chrono::milliseconds(2000 + plat::Rand() % 1000);
      bool stop = false;
      {
        std::unique_lock<std::mutex> lock(r.EventMutex);
        // The predicate filters out spurious wake-ups and also catches a flag that was set before
        // the wait began.
        r.Event.wait_for(lock, wait, [&] { return r.StopAsked || r.PassAsked; });
        stop = r.StopAsked;
        r.PassAsked = false;
      }
      if (stop) break;
      // While Background() is nonzero ripe entries stay queued for a later pass, yet the pass is
      // still counted.
      if (plat::audio::Background() == 0) Collect_Due(false);
      ++r.Passes;
    }
    // Stopped is set and the queue emptied in one hold, so no Release_Later can slip an entry in
    // between. Collect_Due takes the same lock again, so the lock has to nest.
    CriticalSectionClass::LockClass lock(r.Lock);
    r.Stopped = true;
    Collect_Due(true);
  }
};

void Release_All(std::vector<RefCountedClass*>& objects) {
  for (RefCountedClass* object : objects) object->Release_Ref();
  objects.clear();
}

}  // namespace

void Release_Later(RefCountedClass* object, uint32_t delay_ms) {
  if (object == nullptr) return;
  ReleaseState& r = R();
  {
    CriticalSectionClass::LockClass lock(r.Lock);
    if (!r.Stopped) {
      if (r.Worker == nullptr) {
        r.Worker = std::make_unique<ReleaseWorkerClass>();
        r.Worker->Execute();
      }
      r.Queue.push_front({object, Stopwatch_Elapsed() + delay_ms});
      return;
    }
  }
  // Reached only after the stop, on the caller's thread and with the lock already dropped, since a
  // last release may run a destructor that calls back in here.
  object->Release_Ref();
}

int Release_Due_Objects() {
  ReleaseState& r = R();
  std::vector<RefCountedClass*> due;
  {
    CriticalSectionClass::LockClass lock(r.Lock);
    due.swap(r.Due);
  }
  const int count = static_cast<int>(due.size());
  // A release may destroy an object that queues further releases: nothing is held here.
  plat::audio::Lock_Mutex();
  Release_All(due);
  plat::audio::Unlock_Mutex();
  return count;
}

void Stop_Delayed_Release(uint32_t timeout_ms) {
  ReleaseState& r = R();
  std::unique_ptr<ReleaseWorkerClass> worker;
  {
    CriticalSectionClass::LockClass lock(r.Lock);
    // Taking the worker out under the lock makes a second call find null and return. The wait
    // below runs without the lock because the worker needs it to finish.
    worker = std::move(r.Worker);
  }
  if (worker == nullptr) return;
  {
    // Setting the flag under the event mutex keeps it from falling between the worker's test and
    // its sleep, where the notification would be lost.
    std::lock_guard<std::mutex> lock(r.EventMutex);
    r.StopAsked = true;
  }
  r.Event.notify_all();
  worker->Stop(timeout_ms);
  worker.reset();
  // Whatever was queued is due now; releases that these cause happen at once.
  while (Release_Due_Objects() > 0) {
  }
}

int Delayed_Release_Count() {
  ReleaseState& r = R();
  CriticalSectionClass::LockClass lock(r.Lock);
  return static_cast<int>(r.Queue.size() + r.Due.size());
}

bool Is_Delayed_Release_Running() {
  ReleaseState& r = R();
  CriticalSectionClass::LockClass lock(r.Lock);
  return r.Worker != nullptr && r.Worker->Is_Running();
}

void Delayed_Release_Wake_For_Test() {
  ReleaseState& r = R();
  {
    std::lock_guard<std::mutex> lock(r.EventMutex);
    r.PassAsked = true;
  }
  r.Event.notify_all();
}

int Delayed_Release_Passes() { return R().Passes; }

void Reset_Delayed_Release_For_Test() {
  // The old worker must be gone before the flags are cleared. A StopAsked left set would end the
  // next worker at its first wait.
  Stop_Delayed_Release(20000);
  ReleaseState& r = R();
  CriticalSectionClass::LockClass lock(r.Lock);
  r.Stopped = false;
  std::lock_guard<std::mutex> event_lock(r.EventMutex);
  r.StopAsked = false;
  r.PassAsked = false;
}
