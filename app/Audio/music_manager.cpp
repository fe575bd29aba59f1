/*
 * Plays background music step by step, driven by repeated calls to Play_Music_Type. The first call
 * loads the themes and fills one play list per music type; later calls switch lists when the type
 * changes, wait out silences, and let the current list start, fade or finish its files. When a
 * list runs dry the manager refills it, with a sector's theme if one is set, otherwise in shuffled
 * order. The queues hold plain pointers to components owned by the themes, so the themes must
 * outlive them. Music started by number takes precedence until it ends.
 */
#include "app/Audio/music_manager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "Qflib/cmdline.h"
#include "Qflib/ini.h"
#include "Qflib/random.h"
#include "app/Audio/sound_library.h"
#include "base/report/debug_report.h"
#include "app/dbgmgr/program_clock.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound_effect.h"

namespace {

// Milliseconds, like the other times here. These two also stay in force for starbase and stargate
// music, whose fades are not read from music.ini.
constexpr int DEFAULT_FADE_IN = 6000;
constexpr int DEFAULT_FADE_OUT = 2000;
constexpr int FIRST_SILENCE_MS = 5000;
constexpr int STOP_FADE_MS = 2000;

std::string Upper(const char* s) {
  std::string u(s != nullptr ? s : "");
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, which a plain char may hold.
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Expects upper case. An unknown name counts as OTHER, and such themes are loaded for whatever
// race is playing.
int Race_Of(const std::string& s) {
  if (s == "TERRAN") return MusicManagerClass::TERRAN;
  if (s == "OSSIMAR") return MusicManagerClass::OSSIMAR;
  if (s == "KALDRI") return MusicManagerClass::KALDRI;
  return MusicManagerClass::OTHER;
}

// The order of the names must match the music type enum, because the index found is returned as
// the type. Unknown names become WANDER.
int Type_Of(const std::string& s) {
  static const char* const NAMES[] = {"WANDER", "COMBAT", "PLANET", "STARBASE", "STARGATE"};
  for (int i = 0; i < MusicManagerClass::NUM_MUSIC_THEME_TYPES; ++i)
    if (s == NAMES[i]) return i;
  return MusicManagerClass::WANDER;
}

// An index in [0, count - 1] from the program-wide generator.
int Draw(int count) { return count <= 1 ? 0 : ProgramRandom.Get_Range(0, count - 1); }

bool No_Music() {
  CommandLineClass command_line(false, false);
  return command_line.Find("-NOMUSIC") != nullptr;
}

// Returns null without an audio system or a name, so callers have to check the result.
SoundEffectClass* Create_Music(const char* name) {
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  if (audio == nullptr || name == nullptr || name[0] == '\0') return nullptr;
  return audio->Create_Sound_Effect(name);
}

// Seconds to whole milliseconds; values that are no number or far out of range count as 0.
int Ms_Of(float seconds) {
  // The negated test also rejects NaN. 2.5 seconds gives 2500, while negative times and those
  // above 86400 seconds give 0.
  if (!(seconds >= 0.0f) || seconds > 86400.0f) return 0;
  return static_cast<int>(seconds * 1000.0f);
}

}  // namespace

// ---- themes ----

void MusicThemeClass::Add_Component(const char* name, float fade_in, float fade_out) {
  G_ASSERT(name != nullptr);
  Components.push_back(std::make_unique<MusicComponentClass>(name, float(Ms_Of(fade_in)), float(Ms_Of(fade_out))));
}

// The pointer stays valid while the theme lives, even when more components are added, since each
// component is allocated separately.
MusicComponentClass* MusicThemeClass::Get_Component(int index) const {
  if (REPORT_IF(index < 0 || index >= Get_Num_Components())) return nullptr;
  return Components[size_t(index)].get();
}

// ---- lists ----

void MusicListClass::Add_Theme(MusicThemeClass* theme) {
  if (REPORT_IF(theme == nullptr)) return;
  // An empty theme must not be queued: it has no component to draw, and Update would later
  // dereference a null pointer.
  if (theme->Get_Num_Components() == 0) {
    DEBUG_WARN("music", "theme %s has no components; not queued", theme->Section.c_str());
    return;
  }
  // The entry holds a single component drawn at random, so a theme with several files plays one of
  // them each time it is queued.
  Queue.push_back({theme->Get_Component(Draw(theme->Get_Num_Components()))});
}

void MusicListClass::Pop_Front() {
  CurrentComponent = 0;
  if (!Queue.empty()) Queue.pop_front();
}

// Advances the list by one step and tells the manager whether to wait, refill or begin a silence.
// CurrentComponent counts the components of the front entry already tried, so it is 1 while the
// first one plays.
int MusicListClass::Update(int fade_in_ms) {
  if (Music != nullptr && Music->Is_Playing()) {
    // The closing fade belongs to the entry's last component. With a fade of 2000 and a duration
    // of 180000 it begins at position 178000, and FadingOut keeps it from being started again on
    // each call.
    if (!FadingOut && !Queue.empty() && CurrentComponent == static_cast<int>(Queue.front().size())) {
      const int t = static_cast<int>(Queue.front().back()->FadeOutTime);
      if (Music->Get_Play_Position() >= Music->Get_Duration() - t) {
        FadingOut = true;
        Music->Fade_Out(t);
      }
    }
    return UPDATE_PLAYING;
  }
  if (Music == nullptr && Queue.empty()) return UPDATE_EMPTY;
  if (Music != nullptr) {
    Music->Stop(true);
    Music->Release_Ref();
    Music = nullptr;
    FadingOut = FadingIn = false;
    // A finished entry is removed and reported without starting the next, which gives the manager
    // room for a silence. If the entry has components left, the next one starts within this same
    // call.
    if (Queue.empty() || CurrentComponent >= static_cast<int>(Queue.front().size())) {
      Pop_Front();
      return Queue.empty() ? UPDATE_ENDED_EMPTY : UPDATE_ENDED_MORE;
    }
  }
  const std::vector<MusicComponentClass*>& entry = Queue.front();
  if (REPORT_IF(CurrentComponent >= static_cast<int>(entry.size()))) {
    Pop_Front();
    return Queue.empty() ? UPDATE_ENDED_EMPTY : UPDATE_ENDED_MORE;
  }
  SoundEffectClass* sound = Create_Music(entry[size_t(CurrentComponent)]->ThemeName.c_str());
  if (sound != nullptr) {
    sound->Set_Type(0);
    sound->Play(true);
    if (Loop) sound->Set_Loop_Count(0);
    sound->Set_Volume(1.0f);
    if (CurrentComponent == 0)
      sound->Fade_In(static_cast<int>(entry.front()->FadeInTime));
    else if (FadingIn)
      sound->Fade_In(fade_in_ms);
    Music = sound;
    ++CurrentComponent;
    return UPDATE_PLAYING;
  }
  // A file that could not be created counts as done; otherwise the list would try the same one on
  // each call.
  ++CurrentComponent;
  if (CurrentComponent < static_cast<int>(entry.size())) return UPDATE_PLAYING;
  Pop_Front();
  return Queue.empty() ? UPDATE_ENDED_EMPTY : UPDATE_ENDED_MORE;
}

// Fades out and gives up the list's reference at once, so the list no longer knows of the sound
// afterwards.
void MusicListClass::Stop(int fade_ms) {
  if (Music != nullptr) {
    Music->Fade_Out(fade_ms);
    Music->Release_Ref();
    Music = nullptr;
  }
  FadingOut = FadingIn = false;
  // An entry whose components have all been started is dropped, so the list goes on with the next
  // theme when it is used again.
  if (!Queue.empty() && CurrentComponent >= static_cast<int>(Queue.front().size())) Pop_Front();
}

void MusicListClass::Resume(int fade_ms) {
  if (Music == nullptr) return;
  Music->Fade_In(fade_ms);
  FadingIn = true;
}

// Cuts the music off without a fade and empties the queue. LastTheme and Loop are left alone, so
// the next shuffle still avoids the last theme.
void MusicListClass::Clear() {
  if (Music != nullptr) {
    Music->Stop(true);
    Music->Release_Ref();
    Music = nullptr;
  }
  FadingOut = FadingIn = false;
  Queue.clear();
  CurrentComponent = 0;
}

const char* MusicListClass::Get_Current_Name() const {
  if (Queue.empty() || CurrentComponent == 0) return nullptr;  // nothing of the entry started yet
  // CurrentComponent is already one past the component started last: a value of 1 means index 0.
  const int index = CurrentComponent - 1;
  if (REPORT_IF(index >= static_cast<int>(Queue.front().size()))) return nullptr;
  return Queue.front()[size_t(index)]->ThemeName.c_str();
}

// ---- the manager ----

MusicManagerClass::MusicManagerClass() : MusicINI(std::make_unique<INIClass>("music.ini")), NoMusic(No_Music()) {
  // The fade arrays have no initial values in the class, and their getters can be called before
  // the themes are loaded.
  std::fill(std::begin(FadeIn), std::end(FadeIn), DEFAULT_FADE_IN);
  std::fill(std::begin(FadeOut), std::end(FadeOut), DEFAULT_FADE_OUT);
}

MusicManagerClass::~MusicManagerClass() {
  for (MusicListClass& list : Lists) list.Clear();
  Release_Special();
}

int MusicManagerClass::Get_Theme_Count(int type) const {
  return type >= 0 && type < NUM_MUSIC_THEME_TYPES ? static_cast<int>(Themes[type].size()) : 0;
}

void MusicManagerClass::Release_Special() {
  if (SpecialMusic == nullptr) return;
  SpecialMusic->Stop(true);
  SpecialMusic->Release_Ref();
  SpecialMusic = nullptr;
}

// Runs once, at the first Play_Music_Type, since nothing resets Loaded. The race given then
// decides which themes exist from there on.
void MusicManagerClass::Load_Themes(int race) {
  for (auto& themes : Themes) themes.clear();
  std::fill(std::begin(FadeIn), std::end(FadeIn), DEFAULT_FADE_IN);
  std::fill(std::begin(FadeOut), std::end(FadeOut), DEFAULT_FADE_OUT);
  if (MusicINI == nullptr || !MusicINI->Is_Loaded()) {
    DEBUG_WARN("music", "music.ini is missing or empty: no music");
  } else {
    INIClass& ini = *MusicINI;
    if (ini.Find_Section("Global") != nullptr) {
      static const char* const NAMES[3] = {"Wander", "Combat", "Planet"};
      // Reads keys such as "WanderFadeIn" in seconds and stores milliseconds, so 6.0 becomes 6000.
      for (int t = 0; t < 3; ++t) {
        FadeIn[t] = Ms_Of(ini.Get_Float("Global", (std::string(NAMES[t]) + "FadeIn").c_str(), 6.0f));
        FadeOut[t] = Ms_Of(ini.Get_Float("Global", (std::string(NAMES[t]) + "FadeOut").c_str(), 2.0f));
      }
      // Once a Global section exists, a missing key means 0 and replaces the member's initial
      // value. Without the section the initial 10000 and 30000 remain.
      SilenceMin = Ms_Of(ini.Get_Float("Global", "SilenceMin", 0.0f));
      SilenceMax = Ms_Of(ini.Get_Float("Global", "SilenceMax", 0.0f));
      if (SilenceMin > SilenceMax) {
        DEBUG_WARN("music", "music.ini: SilenceMin is above SilenceMax; swapped");
        std::swap(SilenceMin, SilenceMax);
      }
    }
    for (INISectionClass* section = ini.First_Section(); section != nullptr; section = section->Next_Section()) {
      const char* name = section->Get_Name();
      // Compares the first ten characters, so "MusicTheme-001" qualifies. The match is
      // case-sensitive.
      if (std::strncmp(name, "MusicTheme", 10) != 0) continue;
      char text[32];
      ini.Get_String(name, "Race", "Other", text, sizeof(text));
      const int theme_race = Race_Of(Upper(text));
      ini.Get_String(name, "Type", "Wander", text, sizeof(text));
      const int type = Type_Of(Upper(text));
      // Starbase themes of all races are kept, because Build_List picks them by the starbase's
      // race rather than the player's.
      if (theme_race != race && theme_race != OTHER && type != STARBASE) continue;
      auto theme = std::make_unique<MusicThemeClass>();
      theme->Section = name;
      theme->Race = theme_race;
      theme->Sector = ini.Get_Int(name, "Sector", -1);
      theme->LevelAvailable = ini.Get_Int(name, "LevelAvailable", 0);
      const int count = ini.Get_Int(name, "ComponentCount", 0);
      if (count < 0 || count > 100) {
        DEBUG_WARN("music", "music.ini [%s]: ComponentCount %d is outside 0..100; the theme is skipped", name, count);
        continue;
      }
      for (int c = 0; c < count; ++c) {
        char key[32];
        std::snprintf(key, sizeof(key), "Component-%02d", c);
        ini.Get_String(name, key, "None", text, sizeof(text));
        if (std::strcmp(text, "None") == 0) DEBUG_WARN("music", "music.ini [%s]: %s is missing", name, key);
        std::snprintf(key, sizeof(key), "FadeIn-%02d", c);
        const float fade = ini.Get_Float(name, key, 0.0f);
        theme->Add_Component(text, fade, fade);
      }
      Themes[type].push_back(std::move(theme));
    }
  }
  // Set even when music.ini is missing, so that loading and its warning are not repeated on each
  // call.
  Loaded = true;
  for (int t = 0; t < NUM_MUSIC_THEME_TYPES; ++t) Build_List(t, OTHER);
  SilenceUntil = Get_Program_Time_Ms() + FIRST_SILENCE_MS;
  // 0 stands for no silence, so a deadline that happens to wrap to exactly 0 is moved on by a
  // millisecond.
  if (SilenceUntil == 0) SilenceUntil = 1;
}

// Appends the suitable themes of a type to its list in random order, each one once.
void MusicManagerClass::Build_List(int type, int starbase_race) {
  MusicListClass& list = Lists[type];
  std::vector<MusicThemeClass*> candidates;
  MusicThemeClass* examined = nullptr;
  for (const auto& theme : Themes[type]) {
    examined = theme.get();
    // Themes bound to a sector stay out of the shuffle; Select_Sector_Theme queues them.
    if (theme->LevelAvailable > Level || theme->Sector != -1) continue;
    if (type == STARBASE && theme->Race != starbase_race) continue;
    candidates.push_back(theme.get());
  }
  // Leaves out the theme queued last so that it does not follow itself. After a round ending in C,
  // themes A, B and C give a round of A and B. A lone candidate is kept, as the list would
  // otherwise stay empty.
  if (candidates.size() > 1) {
    auto it = std::find(candidates.begin(), candidates.end(), list.LastTheme);
    if (it != candidates.end()) candidates.erase(it);
  }
  MusicThemeClass* last = examined;
  while (!candidates.empty()) {
    const int index = Draw(static_cast<int>(candidates.size()));
    last = candidates[size_t(index)];
    list.Add_Theme(last);
    candidates.erase(candidates.begin() + index);
  }
  list.LastTheme = last;
  if (type == COMBAT) list.Loop = true;
}

// Works on the list of CurrentMusicType and takes the first theme of that sector. On a match the
// list is cleared, which cuts off its music, and holds that theme alone; without a match it is
// untouched.
bool MusicManagerClass::Select_Sector_Theme(int sector) {
  if (REPORT_IF(CurrentMusicType >= NUM_MUSIC_THEME_TYPES || CurrentMusicType < 0)) return false;
  for (const auto& theme : Themes[CurrentMusicType]) {
    if (theme->Sector != sector) continue;
    Lists[CurrentMusicType].Clear();
    Lists[CurrentMusicType].Add_Theme(theme.get());
    return true;
  }
  return false;
}

void MusicManagerClass::Refill(int starbase_race) {
  if (SectorTheme == -1 || !Select_Sector_Theme(SectorTheme)) Build_List(CurrentMusicType, starbase_race);
}

void MusicManagerClass::Start_Silence() {
  // Draws a random gap only when the limits differ; otherwise SilenceMin is the gap.
  const int gap = SilenceMax > SilenceMin ? ProgramRandom.Get_Range(SilenceMin, SilenceMax) : SilenceMin;
  SilenceUntil = Get_Program_Time_Ms() + uint32_t(std::max(gap, 0));
  if (SilenceUntil == 0) SilenceUntil = 1;
  // Stargate music plays one theme and then rests: with Active cleared, Play_Music_Type returns
  // early until the type changes.
  if (CurrentMusicType == STARGATE) Active = false;
}

// Has to be called repeatedly, as each call moves the music on by one step. Returns 1 while music
// started by number is playing, in which case the other arguments are ignored, and 0 otherwise.
int MusicManagerClass::Play_Music_Type(int type, int level, int race, int starbase_race) {
  if (SpecialMusic != nullptr) {
    if (SpecialMusic->Is_Playing()) return 1;
    Release_Special();
  }
  if (!Loaded) Load_Themes(race);
  // Takes effect at the next refill; themes already queued are not checked again.
  Level = level;
  if (type < -1 || type >= NUM_MUSIC_THEME_TYPES) {
    DEBUG_WARN("music", "music type %d is unknown; no music", type);
    type = -1;
  }
  if (type != CurrentMusicType) {
    Active = true;
    PreviousMusicType = CurrentMusicType;
    CurrentMusicType = type;
    // A type of -1 means no music and must not be used as an index.
    if (PreviousMusicType != -1) Lists[PreviousMusicType].Stop(FadeOut[PreviousMusicType]);
    if (CurrentMusicType != -1) Lists[CurrentMusicType].Resume(FadeIn[CurrentMusicType]);
  }
  if (NoMusic || CurrentMusicType == -1 || !Active) return 0;
  // Applies a sector left by Stop_Music, which has to wait until the themes are loaded.
  // Select_Sector_Theme reads CurrentMusicType, so that is set to each type in turn and restored
  // afterwards.
  if (PendingSector != -1) {
    const int sector = PendingSector;
    PendingSector = -1;
    const int current = CurrentMusicType;
    bool any = false;
    for (int t = 0; t < NUM_MUSIC_THEME_TYPES; ++t) {
      CurrentMusicType = t;
      // The call has to stand before "any"; the other way round, the first match would
      // short-circuit and the remaining lists would be passed over.
      any = Select_Sector_Theme(sector) || any;
    }
    CurrentMusicType = current;
    SectorTheme = any ? sector : -1;
  }
  if (SilenceUntil != 0) {
    // The signed difference still works when the millisecond clock wraps: at time 4294967290 with
    // a deadline of 100 it is -106, so the silence goes on. The list itself resumes with the
    // following call.
    if (static_cast<int32_t>(Get_Program_Time_Ms() - SilenceUntil) >= 0) SilenceUntil = 0;
    return 0;
  }
  switch (Lists[CurrentMusicType].Update(FadeIn[CurrentMusicType])) {
    case MusicListClass::UPDATE_EMPTY:
      Refill(starbase_race);
      break;
    case MusicListClass::UPDATE_ENDED_MORE:
      Start_Silence();
      break;
    case MusicListClass::UPDATE_ENDED_EMPTY:
      // Refilled before the silence begins, so the next theme is ready when it ends.
      Refill(starbase_race);
      Start_Silence();
      break;
    default:
      break;
  }
  return 0;
}

// Plays the first component of a numbered theme outside the lists; number 7 reads
// "MusicTheme-007". If the file cannot be created, the current list keeps playing, though earlier
// music started by number has already been stopped.
void MusicManagerClass::Play_Theme_By_Number(int number) {
  Release_Special();
  if (NoMusic || number < 0 || MusicINI == nullptr || !MusicINI->Is_Loaded()) return;
  char section[32];
  std::snprintf(section, sizeof(section), "MusicTheme-%03d", number);
  if (MusicINI->Find_Section(section) == nullptr) {
    DEBUG_WARN("music", "music.ini has no section %s", section);
    return;
  }
  char file[32];
  MusicINI->Get_String(section, "Component-00", "None", file, sizeof(file));
  if (std::strcmp(file, "None") == 0) {
    DEBUG_WARN("music", "music.ini [%s]: Component-00 is missing", section);
    return;
  }
  const int loops = MusicINI->Get_Int(section, "LoopCount", 0);
  SoundEffectClass* sound = Create_Music(file);
  if (sound == nullptr) return;
  sound->Set_Type(0);
  sound->Set_Loop_Count(loops);
  sound->Play(true);
  SpecialMusic = sound;
  // Sets the type to -1 so that the next Play_Music_Type with a real type, once this music has
  // ended, counts as a change and starts that type's list.
  if (CurrentMusicType != -1) {
    Active = true;
    PreviousMusicType = CurrentMusicType;
    CurrentMusicType = -1;
    Lists[PreviousMusicType].Stop(FadeOut[PreviousMusicType]);
  }
}

// Stops only music started by number. The sector is just noted, and the lists change at a later
// Play_Music_Type.
void MusicManagerClass::Stop_Music(int sector) {
  Release_Special();
  PendingSector = sector;
}

// The type and the remaining queue stay, so further calls to Play_Music_Type carry on with the
// list. Returns -1 when no type is set.
int MusicManagerClass::Fade_Out_Current() {
  if (CurrentMusicType == -1) return -1;
  Lists[CurrentMusicType].Stop(STOP_FADE_MS);
  return 0;
}

// Leaves the current type as it is, so a later Play_Music_Type can find the list empty and refill
// it.
void MusicManagerClass::Stop_All() {
  for (MusicListClass& list : Lists) list.Clear();
  Release_Special();
}

const char* MusicManagerClass::Get_Current_Component_Name() const {
  // Also the case after Play_Theme_By_Number, so music started by number is not named here.
  if (CurrentMusicType == -1) return nullptr;
  return Lists[CurrentMusicType].Get_Current_Name();
}
