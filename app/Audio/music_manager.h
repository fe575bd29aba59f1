#pragma once
// The music manager: the game session's background music. Themes come from "music.ini" by music
// type (wander, combat, planet, starbase, stargate), race, level and sector; each type has a play
// list that queues its themes in random order (one randomly chosen component each), fades between
// types, leaves silent gaps between themes, and a theme can be started by number. Every file plays as
// a 2D sound of type music, so the music volume applies. "-NOMUSIC" keeps it silent. Main thread.
//
// A missing "music.ini" is reported and leaves the manager without themes: it plays nothing.

#include <deque>
#include <memory>
#include <string>
#include <vector>

class INIClass;
class SoundEffectClass;

class MusicComponentClass {
 public:
  MusicComponentClass(const char* name, float fade_in_ms, float fade_out_ms)
      : ThemeName(name != nullptr ? name : ""), FadeInTime(fade_in_ms), FadeOutTime(fade_out_ms) {}
  std::string ThemeName;
  float FadeInTime;
  float FadeOutTime;
};

class MusicThemeClass {
 public:
  // Times in seconds.
  void Add_Component(const char* name, float fade_in, float fade_out);
  int Get_Num_Components() const { return static_cast<int>(Components.size()); }
  MusicComponentClass* Get_Component(int index) const;

  std::string Section;
  int Sector = -1;
  int LevelAvailable = 0;
  int Race = 8;

 private:
  std::vector<std::unique_ptr<MusicComponentClass>> Components;
};

class MusicListClass {
 public:
  enum { UPDATE_PLAYING = 0, UPDATE_EMPTY = 1, UPDATE_ENDED_MORE = 2, UPDATE_ENDED_EMPTY = 3 };

  MusicListClass() = default;
  ~MusicListClass() { Clear(); }
  MusicListClass(const MusicListClass&) = delete;
  MusicListClass& operator=(const MusicListClass&) = delete;

  void Add_Theme(MusicThemeClass* theme);
  int Update(int fade_in_ms);
  void Stop(int fade_ms);
  void Resume(int fade_ms);
  void Clear();

  bool Is_Empty() const { return Queue.empty(); }
  int Get_Queue_Length() const { return static_cast<int>(Queue.size()); }
  SoundEffectClass* Peek_Music() const { return Music; }
  const char* Get_Current_Name() const;

  MusicThemeClass* LastTheme = nullptr;
  bool Loop = false;

 private:
  void Pop_Front();

  std::deque<std::vector<MusicComponentClass*>> Queue;
  int CurrentComponent = 0;
  SoundEffectClass* Music = nullptr;  // one reference
  bool FadingOut = false;
  bool FadingIn = false;
};

class MusicManagerClass {
 public:
  enum { WANDER = 0, COMBAT = 1, PLANET = 2, STARBASE = 3, STARGATE = 4, NUM_MUSIC_THEME_TYPES = 5 };
  enum { TERRAN = 0, OSSIMAR = 1, KALDRI = 2, OTHER = 8 };

  MusicManagerClass();
  ~MusicManagerClass();
  MusicManagerClass(const MusicManagerClass&) = delete;
  MusicManagerClass& operator=(const MusicManagerClass&) = delete;

  int Play_Music_Type(int type, int level, int race, int starbase_race);
  void Play_Theme_By_Number(int number);
  void Stop_Music(int sector);
  int Fade_Out_Current();
  void Stop_All();
  const char* Get_Current_Component_Name() const;

  int Get_Current_Music_Type() const { return CurrentMusicType; }
  int Get_Theme_Count(int type) const;
  MusicListClass& Get_List(int type) { return Lists[type]; }
  int Get_Fade_In(int type) const { return FadeIn[type]; }
  int Get_Fade_Out(int type) const { return FadeOut[type]; }
  int Get_Silence_Min() const { return SilenceMin; }
  int Get_Silence_Max() const { return SilenceMax; }
  uint32_t Get_Silence_Until() const { return SilenceUntil; }
  SoundEffectClass* Peek_Special_Music() const { return SpecialMusic; }

 private:
  void Load_Themes(int race);
  void Build_List(int type, int starbase_race);
  bool Select_Sector_Theme(int sector);
  void Refill(int starbase_race);
  void Start_Silence();
  void Release_Special();

  std::vector<std::unique_ptr<MusicThemeClass>> Themes[NUM_MUSIC_THEME_TYPES];
  MusicListClass Lists[NUM_MUSIC_THEME_TYPES];
  int CurrentMusicType = 0;
  int PreviousMusicType = -1;
  int Level = 0;
  int SectorTheme = -1;
  int FadeIn[NUM_MUSIC_THEME_TYPES];
  int FadeOut[NUM_MUSIC_THEME_TYPES];
  int SilenceMin = 10000;
  int SilenceMax = 30000;
  uint32_t SilenceUntil = 0;
  bool Loaded = false;
  int PendingSector = -1;
  SoundEffectClass* SpecialMusic = nullptr;  // one reference
  std::unique_ptr<INIClass> MusicINI;
  bool Active = true;
  bool NoMusic;  // "-NOMUSIC" on the command line when the manager was built
};
