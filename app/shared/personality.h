#pragma once
// Personalities: small settings files that give an avatar its idle behaviour: a label and a
// description, a gender, fidget, speech and blink timing, four named moods and a list of body
// animations by tag. They are numbered from 0: "personalities\Personality00.ini",
// "personalities\Personality01.ini", ... as long as the next number's file loads, and each is read at
// its first request.
//
// The application makes one PersonalityManagerClass at start-up and destroys it at shut-down; while it
// lives it is the global personality manager (Get_Instance). It also holds the lip-sync analyser.

#include <memory>
#include <string>
#include <vector>

#include "app/shared/lipsync_text.h"

struct PersonalityMood {
  std::string Name;  // at most 63 characters
  int Number = 0;
};

struct PersonalityAnim {
  std::string Tag;     // at most 63 characters
  int AnimNumber = 0;  // 0..255
};

class PersonalityClass {
 public:
  static constexpr int MOOD_COUNT = 4;
  static constexpr int DEFAULT_FIDGET_DELAY = 45;
  static constexpr int DEFAULT_SPEECH_DELAY = 3;
  // The speech delay is frames per mouth shape and is multiplied by a text's shape count; a file's
  // value is held between 0 and this (minutes a shape), so that no product of it overflows.
  static constexpr int MAX_SPEECH_DELAY = 10000;
  static constexpr int DEFAULT_BLINK_DELAY = 60;

  PersonalityClass() = default;
  virtual ~PersonalityClass() = default;
  PersonalityClass(const PersonalityClass&) = delete;
  PersonalityClass& operator=(const PersonalityClass&) = delete;

  // Forgets name, moods and animations.
  virtual void Clear();
  // Reads the personality file through the reading file factory; false when it does not load.
  virtual bool Load(const char* filename);
  virtual int Get_Gender() const { return Gender; }
  virtual const char* Get_Name() const { return Name.c_str(); }
  virtual const char* Get_Label() const { return Label.c_str(); }
  virtual const char* Get_Desc() const { return Description.c_str(); }
  virtual int Get_Speech_Delay() const { return SpeechDelay; }
  virtual int Get_Blink_Delay() const { return BlinkDelay; }
  virtual int Get_Fidget_Delay() const { return FidgetDelay; }
  virtual int Get_Mood_Count() const { return MOOD_COUNT; }
  // The number of the first mood of that name (case does not matter), or -1.
  virtual int Find_Mood(const char* name) const;
  virtual int Get_Anim_Count() const { return static_cast<int>(Anims.size()); }
  // The animation of that tag (case does not matter), or null.
  virtual const PersonalityAnim* Find_Anim(const char* tag) const;

  const PersonalityMood& Get_Mood(int index) const { return Moods[index < 0 || index >= MOOD_COUNT ? 0 : index]; }
  // The animations, sorted by tag without regard to case.
  const std::vector<PersonalityAnim>& Get_Anims() const { return Anims; }

 private:
  struct TagSlot {
    int First = -1;
    int Count = 0;
  };

  std::string Name;
  std::string Label;
  std::string Description;
  int Gender = 0;
  int FidgetDelay = DEFAULT_FIDGET_DELAY;
  int SpeechDelay = DEFAULT_SPEECH_DELAY;
  int BlinkDelay = DEFAULT_BLINK_DELAY;
  PersonalityMood Moods[MOOD_COUNT];
  std::vector<PersonalityAnim> Anims;
  TagSlot TagIndex[256];
};

// One personality file found at start-up.
struct PersonalityFileClass {
  std::string Path;      // lower-cased
  std::string BaseName;  // lower-cased, without folder and extension
  std::unique_ptr<PersonalityClass> Personality;  // null until first requested
};

class PersonalityManagerClass {
 public:
  // Finds the personality files and prepares the lip-sync analyser.
  PersonalityManagerClass();
  ~PersonalityManagerClass();
  PersonalityManagerClass(const PersonalityManagerClass&) = delete;
  PersonalityManagerClass& operator=(const PersonalityManagerClass&) = delete;

  // The personality of that number, read at the first request (from "Personality00.ini" when its own
  // file no longer loads); null for a number outside the list or when neither file loads.
  PersonalityClass* Get_Personality(int number);
  int Get_Count() const { return static_cast<int>(Files.size()); }
  const PersonalityFileClass* Get_File(int number) const;

  int Text_To_Visemes(const char* text, int* out, int max_count) const {
    return LipSync.Text_To_Visemes(text, out, max_count);
  }
  const LipSyncTextClass& Get_Lip_Sync() const { return LipSync; }

  // Whether the file of that name opens for reading (on disk, not through the file factory).
  static bool File_Exists(const char* filename);

  // The global personality manager, or null.
  static PersonalityManagerClass* Get_Instance();

 private:
  std::vector<PersonalityFileClass> Files;
  LipSyncTextClass LipSync;
};
