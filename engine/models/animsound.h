#pragma once
// Animated sounds: sounds that animations play at chosen frames, listed per animation in the INI file
// "q3danimsound.ini". Each section is one animation, named by its full name "TREE.ANIM" in any case;
// the key "BoneName" names the bone that places the section's 3D sounds (the root when absent), and
// every other entry is "frame,sound[,kind]" (kind 2 is a 2D sound; anything else 3D).
//
// The sounds play through a player the client's sound library installs at its start-up; until one
// is installed nothing plays. The sound library sits above the model library, so it hands over its
// player record through its registration hook; Register_Anim_Sound_Record adapts any record with
// Play_3D(name, transform) and Play_2D(name) members:
//   Set_Sound_Player_Registration_Hook(&Register_Anim_Sound_Record<SoundPlayerRecord>);

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/matrix3x4.h"

class HAnimClass;
class INIClass;

class AnimSoundPlayerClass {
 public:
  virtual ~AnimSoundPlayerClass() = default;
  virtual void Play_3D_Sound(const char* name, const Matrix3x4* transform) = 0;
  virtual void Play_2D_Sound(const char* name) = 0;
};

struct AnimSoundEntryStruct {
  int Frame = 0;
  std::string SoundName;
  bool Is2D = false;
};

struct AnimSoundListClass {
  std::vector<AnimSoundEntryStruct> Sounds;  // in INI order
  std::string BoneName = "root";
};

class AnimatedSoundManagerClass {
 public:
  static constexpr const char* DEFAULT_INI = "q3danimsound.ini";

  // Reads the definitions through the reading file factory unless some are loaded (null: the
  // default file). A missing file loads nothing and reports nothing.
  static void Initialize(const char* ini_name = nullptr);
  // Reads them from an INI already loaded (unless some are loaded).
  static void Initialize(const INIClass& ini);
  static void Shutdown();
  static void Set_Sound_Library(AnimSoundPlayerClass* player) { SoundPlayer = player; }
  static AnimSoundPlayerClass* Get_Sound_Library() { return SoundPlayer; }

  // The bone that places the animation's sounds, or null when it has none.
  static const char* Get_Sound_Bone_Name(const HAnimClass* anim);
  // Plays the sounds of the frames in (prev_frame, frame] and answers the new previous frame: the
  // frame of the last sound played, else prev_frame.
  static float Trigger_Sounds(const HAnimClass* anim, float prev_frame, float frame, const Matrix3x4* transform);

  // The list of an animation's full name (any case), or null.
  static const AnimSoundListClass* Peek_List(const char* anim_name);
  static int List_Count() { return int(AllLists.size()); }

  // Fills and clears the engine's start-up and shut-down hooks for the definitions.
  static void Install_Engine_Hooks();
  static void Remove_Engine_Hooks();

 private:
  static std::unordered_map<std::string, AnimSoundListClass*> SoundLists;  // upper-cased names
  static std::vector<std::unique_ptr<AnimSoundListClass>> AllLists;
  static AnimSoundPlayerClass* SoundPlayer;
};

// A player over a record of two play functions (the sound library's).
template <class Record>
class AnimSoundRecordPlayerClass : public AnimSoundPlayerClass {
 public:
  void Set_Record(const Record* record) { Rec = record; }
  void Play_3D_Sound(const char* name, const Matrix3x4* transform) override {
    if (Rec && Rec->Play_3D) Rec->Play_3D(name, transform ? *transform : Matrix3x4::Identity);
  }
  void Play_2D_Sound(const char* name) override {
    if (Rec && Rec->Play_2D) Rec->Play_2D(name);
  }

 private:
  const Record* Rec = nullptr;
};

// Installs the record as the animated sounds' player (null removes it).
template <class Record>
void Register_Anim_Sound_Record(const Record* record) {
  static AnimSoundRecordPlayerClass<Record> player;
  player.Set_Record(record);
  AnimatedSoundManagerClass::Set_Sound_Library(record ? &player : nullptr);
}
