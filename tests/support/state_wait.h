#pragma once
// A test that waits for another thread to bring a state about (a worker's pass, a sound played to its
// end, the loader's reads, an opener started) waits for that state in real time, however long a
// sanitizer build on a busy machine needs, and calls it lost only after the hang guard's two minutes:
// a ceiling of a few seconds would turn a slow machine into a failure that says nothing of the code.
// The wait is on the monotonic clock, since the tests' manual clock does not move other threads.

#include <chrono>
#include <thread>

namespace statewait {

constexpr std::chrono::milliseconds HANG_GUARD{120000};

// True once `done()` holds, asked every `step`; false when it still does not after `limit`.
template <class Done>
bool Wait_Until(Done&& done, std::chrono::microseconds step = std::chrono::milliseconds(1),
                std::chrono::milliseconds limit = HANG_GUARD) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return done();
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace statewait
