#pragma once
// The texture loader's thread reads pictures in real time while a run's frames go by on the manual
// clock, so what a frame shows would depend on how fast the machine is: on a busy one a picture comes
// in frames later, and a test that waits for it by counting frames, or by sleeping on the manual
// clock (which moves the clock with every sleep), sees another session. A run keeps the loader in step
// with its frames instead: before the next frame, it waits in real time, the manual clock standing,
// until the loader's thread has read what the frames asked for. Each picture then comes in at the same
// frame on every machine, and a test waits for the state it judges, never for a time or a count:
//
//   loaderstep::Wait_Until_Settled()   nothing queued for the loader's thread or being read (what it
//                                      read is handed over at the next frame's start), or the thread
//                                      waits at a picture a test holds back (Pacer)
//   loaderstep::Textures_In()          every picture asked for has been handed over: the frame drawn
//                                      last showed each texture it asked for in full (a frame that asks
//                                      for one leaves it unfinished until a later frame takes it)
//
// A test that looks at pictures coming in over many frames holds them back by frames, not by time,
// through a Pacer (tests/support/slow_texture_files.h): the frames count for it, and a loader's
// thread that waits there counts as settled.

#include <chrono>

#include "engine/device/textureloader.h"
#include "tests/support/state_wait.h"

namespace loaderstep {

// What holds the loader's thread back by frames: told of each frame, and whether the thread now waits
// there for a later frame or a let-go.
class Pacer {
 public:
  virtual ~Pacer() = default;
  virtual void Frame_Begins() = 0;
  virtual bool Loader_Parked() const = 0;
};

// The pacer of the run, while one lives.
inline Pacer*& Current_Pacer() {
  static Pacer* pacer = nullptr;
  return pacer;
}

// Nothing is queued for the loader's thread or being read. The unfinished jobs are read first: only
// this thread (the device thread) adds jobs or takes finished ones, so while it waits the finished
// queue only grows toward them.
inline bool All_Read() {
  const unsigned unfinished = TextureLoader::Get_Unfinished_Job_Count();
  return TextureLoader::Get_Finished_Queue_Count() >= unfinished;
}

inline bool Settled() {
  const Pacer* pacer = Current_Pacer();
  return All_Read() || (pacer != nullptr && pacer->Loader_Parked());
}

// Waits in real time, the manual clock standing, until Settled; false after the hang guard's two
// minutes (a thread that reads nothing: the caller reports it).
inline bool Wait_Until_Settled() { return statewait::Wait_Until(Settled, std::chrono::microseconds(200)); }

inline bool Textures_In() { return TextureLoader::Get_Unfinished_Job_Count() == 0; }

}  // namespace loaderstep
