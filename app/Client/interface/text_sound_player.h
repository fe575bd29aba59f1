#pragma once
// TextSoundPlayer: plays the sounds that text objects ask for (on, mouse-over, click) as 2D sounds by
// name, and stops those given a duration once it has run out. A duration of 60 s or more never runs
// out (such a sound stops only with the player); a negative duration lets the sound play to its end
// without a record. One program-wide instance.
//
// Sounds come from a maker hook; the default asks the audio manager for a 2D sound of the name.

#include <cstdint>
#include <vector>

class SoundEffectClass;

class TextSoundPlayer {
 public:
  // Makes a sound for a name with one reference for the caller, or null.
  using SoundMakerType = SoundEffectClass* (*)(const char* name);

  static constexpr int NEVER_ENDS_MS = 60000;

  TextSoundPlayer() = default;
  ~TextSoundPlayer();
  TextSoundPlayer(const TextSoundPlayer&) = delete;
  TextSoundPlayer& operator=(const TextSoundPlayer&) = delete;

  void Play(const char* name, float volume, float duration_seconds);
  void Update();
  int Get_Count() const { return static_cast<int>(Records.size()); }

  static TextSoundPlayer* Get_Instance();
  static void Set_Instance(TextSoundPlayer* player);
  static SoundMakerType Set_Sound_Maker(SoundMakerType maker);

 private:
  struct Record {
    SoundEffectClass* Sound = nullptr;
    int Remaining = 0;
    uint32_t LastUpdate = 0;
  };
  std::vector<Record> Records;
};
