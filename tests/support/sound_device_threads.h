#pragma once
// The sound layer opens and closes the output device on threads of its own and stops waiting for one
// that takes longer than it allows; that thread finishes by itself later. On a busy machine, and under
// a sanitizer, even the null output can take that long. A test that has stopped the program or its
// sound waits until no such thread is left, as the program does before it ends: a thread left running
// would still be inside the sound library while the next test uses it or the process's exit handlers
// tear it down. The wait is in real time (the tests' manual clock does not move the device's threads).

#include <chrono>

#include "platform/audio/sound_system.h"
#include "tests/support/state_wait.h"

namespace soundtest {

// True once no opening or closing of the device is left running; false when one still runs after the
// hang guard's two minutes.
inline bool Wait_For_Device_Threads() {
  return statewait::Wait_Until([] { return plat::audio::Device_Threads_Waiting() == 0; }, std::chrono::milliseconds(5));
}

}  // namespace soundtest
