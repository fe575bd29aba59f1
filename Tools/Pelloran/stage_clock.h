#pragma once
// The timing of the program's start and end, for the debug output: each stage (the window, the 3D
// device, the sound, the front screen's data, the first frame; at the end the tasks, the sound, the 3D
// device, the window) is timed from the end of the stage before, so that a slow start or end can be
// traced to the stage that waited.

#include <cstdint>

class StageClockClass {
 public:
  // phase names the run of stages in every line ("start", "exit"); the clock starts now.
  explicit StageClockClass(const char* phase);

  // The stage named has ended now: says the stage's own time and the time since the phase began.
  // Returns the stage's own time in milliseconds.
  uint32_t Stage_Done(const char* stage);

 private:
  const char* Phase;
  uint64_t StartNs;
  uint64_t LastNs;
};
