#pragma once
// The client's sound library: every interface sound, narration line and piece of front-end music is
// played by its name in "sounds.ini". The library owns the audio manager, reads the definitions at
// start-up, and turns a request into a configured 2D or 3D sound: a weighted random file (or
// silence), random volume and pitch shifts, a repeat spacing and an instance limit. Dialog lines go
// through a queue of one so that at most one line is heard at a time. Main thread only.
//
// "sounds.ini": a section named exactly "SOUND_DEFAULTS" sets the defaults of the sections after it;
// a section "<name>\Files" lists the files of definition <name> as "file = weight" ("NULL" is
// silence; weights of 0 or less are skipped, with a report); every other section is a definition,
// its name cut to 63 characters and upper-cased (a second section of the same name is reported and
// dropped).
//
// Modes of the play operations: 0 made but not started (the caller owns the reference), 1 started
// (the caller owns the reference), 2 started and left to the audio manager (null is returned).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/hook_census.h"
#include "engine/math/matrix3x4.h"

class QFAudioClass;
class SoundEffectClass;

class SoundDefinitionClass {
 public:
  static constexpr int MAX_NAME = 63;

  struct FileEntry {
    std::string File;  // empty: silence
    int Weight;
  };

  // The file for one request: null for silence or when the choice fails.
  const char* Pick_File() const;
  SoundEffectClass* Create_2D_Sound(int mode);
  SoundEffectClass* Create_3D_Sound(const Matrix3x4& transform, int mode, float scale);

  std::string Name;
  std::vector<FileEntry> Files;
  int TotalWeight = 0;
  int LoopCount = 1;
  float DropOffRadius = 0.0f;
  float MaxVolRadius = 0.0f;
  float Priority = 0.0f;
  float Volume = 0.0f;
  float MinVolumeShift = 0.0f;
  float MaxVolumeShift = 0.0f;
  float MinPitchShift = 0.0f;
  float MaxPitchShift = 0.0f;
  float MinDopplerShift = 1.0f;
  float MaxDopplerShift = 1.0f;
  float DopplerTweak = 0.1f;
  int Type = 1;
  int MaxInstances = 4;
  float Pitch = 1.0f;
  int MinInterval = 0;          // ms
  uint32_t NextAllowedTime = 0;  // program ms
  int Group = -1;               // the integer identity of the definition among the audio manager's groups

 private:
  bool Use_Interval();
  void Configure(SoundEffectClass* sound, bool is_3d);
};

// What the animated-sound manager of the model library is given: play a named 3D sound at a
// transform, and a named 2D sound, both left to the audio manager.
struct SoundPlayerRecord {
  SoundEffectClass* (*Play_3D)(const char* name, const Matrix3x4& transform);
  SoundEffectClass* (*Play_2D)(const char* name);
};
// The client's hook install fills this with the model library's registration; while it is empty the
// record is offered to nobody.
using SoundPlayerRegistrationHook = void (*)(const SoundPlayerRecord* record);
void Set_Sound_Player_Registration_Hook(SoundPlayerRegistrationHook hook);
SoundPlayerRegistrationHook Get_Sound_Player_Registration_Hook();
// The client sound library's slots for the start-up check (Qflib/hook_census.h).
HookSlotTable Sound_Library_Hook_Slots();

class SoundLibraryClass {
 public:
  static constexpr const char* REGISTRY_KEY = "Software\\Quillfen Studios\\Zeltrane\\Sound";
  static constexpr uint32_t DIALOG_QUEUE_WINDOW_MS = 2000;

  struct Defaults {
    float DropOffRadius = 1200.0f;
    float MaxVolRadius = 400.0f;
    float Priority = 0.9f;
    float Volume = 0.8f;
    int MaxInstances = 4;
    float DialogVolume = 0.8f;
  };

  static void Init();
  static void Shutdown();
  static void Free_All();
  static int Reload();
  static void Load_Definitions(const char* filename);

  static SoundEffectClass* Play_Sound(const char* name, int mode);
  static SoundEffectClass* Play_3D_Sound(const char* name, const Matrix3x4& transform, int mode, float scale = 1.0f);
  static SoundEffectClass* Play_Dialog(SoundDefinitionClass* definition, int mode, const char* name);
  static void Update_Dialog();
  static void Stop_Dialog();
  static bool Is_Dialog_Playing();
  static void Update();
  static void Apply_Volumes();

  static SoundDefinitionClass* Find_Definition(const char* name);
  static int Get_Definition_Count();
  static QFAudioClass* Get_Audio();
  static Defaults& Get_Defaults();
  static SoundEffectClass* Peek_Dialog();
  static const char* Peek_Next_Dialog_Name();
};

SoundEffectClass* Play_Dialog_Sound(const char* filename, int mode);
void Set_Sound_Listener_Transform(const Matrix3x4& transform);
void Stop_All_Sounds();
