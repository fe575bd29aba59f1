#pragma once
// Delayed release of audio objects: a reference that the sound system might still need for a moment
// (a buffer given up by a handle or a sound) is queued with a delay instead of being released.
//
// A worker thread, started by the first Release_Later, wakes every 2000 to 2999 ms and takes the
// entries whose time has come off the queue. It never touches a reference count itself (counts are
// not atomic and a last release destroys a sound): the objects it found due are released on the
// main thread, by Release_Due_Objects, which the audio manager calls every frame, and by
// Stop_Delayed_Release. The queue has a lock of its own, taken for short moves only.
//
//   Release_Later (object, delay ms)   queues one release; once stopped, releases at once.
//   Release_Due_Objects                releases what the worker found due; returns how many.
//   Stop_Delayed_Release (timeout ms)  asks the worker to stop, waits for it (a late worker is
//                                      reported and still waited for), then releases everything
//                                      queued. Nothing happens when the worker never started.
//   Delayed_Release_Count              entries queued or due, not yet released.

#include <cstdint>

class RefCountedClass;

void Release_Later(RefCountedClass* object, uint32_t delay_ms);
int Release_Due_Objects();
void Stop_Delayed_Release(uint32_t timeout_ms);
int Delayed_Release_Count();

// For tests: is the worker running; make it do one pass now; the passes it has made; back to "not
// started" after a stop.
bool Is_Delayed_Release_Running();
void Delayed_Release_Wake_For_Test();
int Delayed_Release_Passes();
void Reset_Delayed_Release_For_Test();
