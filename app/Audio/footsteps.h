#pragma once
// Footstep sounds and the sound channels.
//
// Footsteps: for each of 32 surface types, the sounds.ini name of a walking and of a running step,
// read from "footsteps.ini" (the position of a section is its surface type; keys SoundWalking and
// SoundRunning). Sections past the 32nd are reported and ignored. A type outside 0..31, or one without
// a sound, plays the sound of type 0.
//
// SoundManagerClass: 16 numbered channels, each playing one sound at a time with a queue of sound
// names behind it, so that announcements on one channel never overlap. Channels outside 0..15 are
// reported and change nothing.

#include <array>
#include <deque>
#include <string>

#include "engine/math/matrix3x4.h"

class SoundEffectClass;

constexpr int SURFACE_TYPE_MAX = 32;

void Load_Footsteps();
void Free_Footsteps();
void Play_Running_Footstep(int surface_type, const Matrix3x4& transform);
void Play_Walking_Footstep(int surface_type, const Matrix3x4& transform);
// The name stored for a surface type (null when none), for tests and tools.
const char* Get_Footstep_Name(int surface_type, bool running);

class SoundManagerClass {
 public:
  static constexpr int NUM_CHANNELS = 16;

  SoundManagerClass() = default;
  ~SoundManagerClass();
  SoundManagerClass(const SoundManagerClass&) = delete;
  SoundManagerClass& operator=(const SoundManagerClass&) = delete;

  // The new length of the channel's queue; 0 for a channel outside 0..15.
  int Queue_Sound(const char* name, int channel);
  SoundEffectClass* Play_On_Channel(const char* name, int channel);
  void Clear_Queue(int channel);
  void Stop_Channel(int channel);
  void Update();

  SoundEffectClass* Peek_Channel(int channel) const;
  int Get_Queue_Length(int channel) const;

 private:
  std::array<std::deque<std::string>, NUM_CHANNELS> Queues;
  std::array<SoundEffectClass*, NUM_CHANNELS> Sounds{};  // one reference each
};
