/*
 * Turns sound names into configured audio-manager sounds, with all state held in one LibraryState
 * that S() hands out. A request is reduced to a key, looked up in the table built by
 * Load_Definitions, and then its definition draws a file, sets up the sound and starts it as the
 * mode asks. Definitions of type 2 take a detour through Play_Dialog, which weighs the new line
 * against the current one. Init has to run before a sound can be made, since creation gives null
 * without an audio manager. Update is meant for each frame: it moves the volumes, runs the audio
 * manager and then lets Update_Dialog start a waiting line.
 */
#include "app/Audio/sound_library.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "Qflib/ini.h"
#include "Qflib/random.h"
#include "app/Audio/footsteps.h"
#include "base/report/debug_report.h"
#include "app/dbgmgr/program_clock.h"
#include "app/kernel/options.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound3d.h"
#include "engine/audio/sound_scene.h"
#include "engine/math/qfmath.h"

namespace {

// Dialog holds one counted reference that Release_Dialog gives back. NextDialogDef is borrowed
// from Table, so whatever clears Table must clear the queue as well, as Free_All does.
struct LibraryState {
  std::unordered_map<std::string, std::unique_ptr<SoundDefinitionClass>> Table;
  SoundLibraryClass::Defaults Defaults;
  std::unique_ptr<QFAudioClass> Audio;
  SoundEffectClass* Dialog = nullptr;  // one reference
  SoundDefinitionClass* NextDialogDef = nullptr;
  std::string NextDialogName;
  // Set for a waiting definition as well as for a waiting file, so Peek_Next_Dialog_Name works for
  // both. Update_Dialog therefore has to test NextDialogDef first.
  bool HasNextDialogName = false;
  // Not reset by Free_All, so definitions read again by Reload get fresh numbers and do not share
  // a group with sounds made from the old ones.
  int NextGroup = 1;
};

LibraryState& S() {
  static LibraryState state;
  return state;
}

// Init reads this once, so a hook set after Init is not called until Init runs again.
SoundPlayerRegistrationHook RegistrationHook = nullptr;

// The weights of one list add up to at most this.
constexpr int MAX_TOTAL_WEIGHT = 1 << 30;

// Both loading and lookup pass through here, which makes names case-insensitive and lets a request
// longer than MAX_NAME still find its cut definition. A null name gives the empty key. The cast to
// unsigned char is needed because toupper is undefined for negative char values.
std::string Key_Of(const char* name) {
  std::string key(name != nullptr ? name : "");
  if (key.size() > size_t(SoundDefinitionClass::MAX_NAME)) key.resize(SoundDefinitionClass::MAX_NAME);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

// A random integer in [1, total]: values masked to the bit width of total - 1, drawn again above it.
int Draw_Weight(int total) {
  // Redrawing keeps the weights exact where a modulo would favour low values. For a total of 5 the
  // limit is 4 and the mask 7, so 5, 6 and 7 are drawn again and 0 to 4 become 1 to 5. A total of
  // 1 gives mask 0 and the result 1. The total must be at least 1, which Pick_File checks first.
  const uint32_t limit = uint32_t(total - 1);
  uint32_t mask = 0;
  while (mask < limit) mask = (mask << 1) | 1u;
  uint32_t value = ProgramR250Random.Next() & mask;
  while (value > limit) value = ProgramR250Random.Next() & mask;
  return int(value) + 1;
}

// Gives up the library's reference without stopping the sound; callers that want silence call Stop
// first. Calling it with no dialog does nothing.
void Release_Dialog() {
  LibraryState& s = S();
  if (s.Dialog != nullptr) s.Dialog->Release_Ref();
  s.Dialog = nullptr;
}

void Clear_Dialog_Queue() {
  LibraryState& s = S();
  s.NextDialogDef = nullptr;
  s.NextDialogName.clear();
  s.HasNextDialogName = false;
}

// A name played through a temporary definition of its own.
SoundEffectClass* Start_Dialog_File(const char* filename) {
  // Living on the stack is enough, because Configure passes the settings to the sound through its
  // setters. The total weight stays 0, so the one file is taken without a random draw, and the
  // interval of 0 lets each call through. The filename must not be null, since it becomes a
  // std::string.
  SoundDefinitionClass temporary;
  temporary.Files.push_back({filename, 0});
  temporary.Volume = S().Defaults.DialogVolume;
  temporary.Type = 2;
  temporary.Priority = S().Defaults.Priority;
  temporary.DropOffRadius = S().Defaults.DropOffRadius;
  temporary.MaxVolRadius = S().Defaults.MaxVolRadius;
  temporary.MaxInstances = S().Defaults.MaxInstances;
  return temporary.Create_2D_Sound(1);
}

// One call moves the volume by at most 0.1 and lands exactly on the target once it is that close,
// so it cannot swing around it. From 0.2 to 0.45 the steps are 0.3, 0.4 and 0.45.
float Step_Towards(float current, float target) {
  if (current == target) return current;
  if (std::fabs(target - current) <= 0.1f) return target;
  return current + (target > current ? 0.1f : -0.1f);
}

SoundEffectClass* Player_3D(const char* name, const Matrix3x4& transform) {
  return SoundLibraryClass::Play_3D_Sound(name, transform, 2, 1.0f);
}
SoundEffectClass* Player_2D(const char* name) { return SoundLibraryClass::Play_Sound(name, 2); }
// Both functions look the name up when they are called, so Init can hand this record out before
// the definitions are loaded.
const SoundPlayerRecord PLAYER = {Player_3D, Player_2D};

}  // namespace

void Set_Sound_Player_Registration_Hook(SoundPlayerRegistrationHook hook) { RegistrationHook = hook; }
SoundPlayerRegistrationHook Get_Sound_Player_Registration_Hook() { return RegistrationHook; }

HookSlotTable Sound_Library_Hook_Slots() {
  static constexpr std::array<HookSlot, 1> SLOTS = {
      TESS_HOOK_SLOT("Sound player registration hook", Get_Sound_Player_Registration_Hook(), Client),
  };
  return SLOTS;
}

// ---- definitions ----

const char* SoundDefinitionClass::Pick_File() const {
  // Walks the running sum of weights until it reaches the drawn number. With weights 1 and 3 the
  // draw is 1 to 4: a 1 takes the first file, 2 to 4 take the second. The returned pointer belongs
  // to the entry's string and lasts only as long as the definition and its list stay unchanged.
  if (Files.empty()) return nullptr;
  const FileEntry* chosen = nullptr;
  // A definition with a single SoundFilename, or with nothing to play, carries no weights and uses
  // its first entry.
  if (TotalWeight <= 0) {
    chosen = &Files.front();
  } else {
    const int r = Draw_Weight(TotalWeight);
    int sum = 0;
    for (const FileEntry& entry : Files) {
      sum += entry.Weight;
      if (sum >= r) {
        chosen = &entry;
        break;
      }
    }
    if (REPORT_IF(chosen == nullptr)) return nullptr;
  }
  return chosen->File.empty() ? nullptr : chosen->File.c_str();
}

bool SoundDefinitionClass::Use_Interval() {
  if (MinInterval == 0) return true;
  const uint32_t now = Get_Program_Time_Ms();
  // The signed difference keeps the comparison right when the 32-bit millisecond clock wraps. With
  // now at 0xFFFFFFF0 and the next time at 0x10, the difference is -32, so the request is still
  // refused.
  if (static_cast<int32_t>(now - NextAllowedTime) < 0) return false;
  NextAllowedTime = now + uint32_t(MinInterval);
  return true;
}

// Each shift widens the range on its own side: volume 0.8 with a minimum shift of 0.1 and a
// maximum of 0.2 gives 0.7 for f = 0, 0.85 for f = 0.5 and 1.0 for f = 1. Pitch works the same way
// with its own random number. The drop-off radius of a 3D sound is left to Create_3D_Sound, which
// scales it.
void SoundDefinitionClass::Configure(SoundEffectClass* sound, bool is_3d) {
  const float f = QFMath::Random_Float();
  const float g = QFMath::Random_Float();
  sound->Set_Volume(Volume - MinVolumeShift + f * (MaxVolumeShift + MinVolumeShift));
  sound->Set_Pitch_Factor(Pitch - MinPitchShift + g * (MaxPitchShift + MinPitchShift));
  sound->Set_Priority(Priority);
  sound->Set_Loop_Count(LoopCount);
  if (!is_3d) sound->Set_DropOff_Radius(DropOffRadius);
  sound->Set_Type(Type);
  sound->Set_Instance_Limit(MaxInstances);
  sound->Set_Group(Group);
}

SoundEffectClass* SoundDefinitionClass::Create_2D_Sound(int mode) {
  // The interval is spent before a file is picked, so a request that ends in silence or fails to
  // create a sound still blocks the next one until the time is over.
  if (!Use_Interval()) return nullptr;
  const char* file = Pick_File();
  QFAudioClass* audio = SoundLibraryClass::Get_Audio();
  if (file == nullptr || audio == nullptr) return nullptr;
  SoundEffectClass* sound = audio->Create_Sound_Effect(file);
  if (sound == nullptr) return nullptr;
  Configure(sound, false);
  if (mode == 0) return sound;
  sound->Play(true);
  sound->Update_Volume();
  if (mode != 2) return sound;
  // Gives back the creator's reference, so the caller gets null and has nothing to release.
  sound->Release_Ref();
  return nullptr;
}

SoundEffectClass* SoundDefinitionClass::Create_3D_Sound(const Matrix3x4& transform, int mode, float scale) {
  if (!Use_Interval()) return nullptr;
  const char* file = Pick_File();
  QFAudioClass* audio = SoundLibraryClass::Get_Audio();
  if (file == nullptr || audio == nullptr) return nullptr;
  SoundEffectClass* sound = audio->Create_3D_Sound(file, 2);
  if (sound == nullptr) return nullptr;
  Sound3DClass* s3d = sound->As_Sound3D();
  Configure(sound, true);
  sound->Set_Transform(transform);
  sound->Set_DropOff_Radius(DropOffRadius * scale);
  if (s3d != nullptr) {
    s3d->Set_Max_Vol_Radius(MaxVolRadius * scale);
    // Read back after Configure, so the Doppler limits surround the randomly shifted pitch and not
    // the nominal one. A pitch of 1.2 with shifts 0.9 and 1.1 gives limits of 1.08 and 1.32.
    const float pitch = sound->Get_Pitch_Factor();
    s3d->MinPitchFactor = pitch * MinDopplerShift;
    s3d->MaxPitchFactor = pitch * MaxDopplerShift;
    s3d->VelocityScale = DopplerTweak;
    // Both limits at exactly 1 leave no room for a pitch change, so Doppler is turned off.
    s3d->Set_Doppler_Enabled(!(MinDopplerShift == 1.0f && MaxDopplerShift == 1.0f));
  }
  if (mode == 0) return sound;
  sound->Add_To_Scene(true);
  sound->Update_Volume();
  if (mode != 2) return sound;
  sound->Release_Ref();
  return nullptr;
}

// ---- the library ----

SoundLibraryClass::Defaults& SoundLibraryClass::Get_Defaults() { return S().Defaults; }
QFAudioClass* SoundLibraryClass::Get_Audio() { return S().Audio.get(); }
SoundEffectClass* SoundLibraryClass::Peek_Dialog() { return S().Dialog; }
const char* SoundLibraryClass::Peek_Next_Dialog_Name() {
  return S().HasNextDialogName ? S().NextDialogName.c_str() : nullptr;
}
int SoundLibraryClass::Get_Definition_Count() { return static_cast<int>(S().Table.size()); }

// The queue and dialog are emptied last, so the library starts with no line current or waiting. A
// missing sounds.ini is no failure here: the table stays empty and lookups return null.
void SoundLibraryClass::Init() {
  LibraryState& s = S();
  s.Audio = std::make_unique<QFAudioClass>();
  s.Audio->Initialize(REGISTRY_KEY);
  s.Audio->Set_File_Factory(nullptr);
  if (RegistrationHook != nullptr) RegistrationHook(&PLAYER);
  Load_Definitions("sounds.ini");
  Load_Footsteps();
  Release_Dialog();
  Clear_Dialog_Queue();
}

void SoundLibraryClass::Shutdown() {
  LibraryState& s = S();
  // The dialog is a sound of the manager: it goes first.
  Release_Dialog();
  s.Audio.reset();
  Free_All();
}

// Pointers from Find_Definition are dead after this, including the one in the queue, which is why
// the queue is cleared here too. The defaults are not touched.
void SoundLibraryClass::Free_All() {
  LibraryState& s = S();
  s.Table.clear();
  Free_Footsteps();
  Release_Dialog();
  Clear_Dialog_Queue();
}

// Keeps the audio manager and reads the definitions afresh. The defaults carry over, so a key
// removed from SOUND_DEFAULTS keeps the value it had. The result is 0 even if the file cannot be
// read.
int SoundLibraryClass::Reload() {
  Free_All();
  Load_Definitions("sounds.ini");
  Load_Footsteps();
  Release_Dialog();
  Clear_Dialog_Queue();
  return 0;
}

void SoundLibraryClass::Load_Definitions(const char* filename) {
  LibraryState& s = S();
  INIClass ini(filename);
  if (!ini.Is_Loaded()) {
    DEBUG_WARN("sound", "%s: missing or empty; no sound definitions", filename != nullptr ? filename : "(null)");
    return;
  }
  Defaults& d = s.Defaults;
  for (INISectionClass* section = ini.First_Section(); section != nullptr; section = section->Next_Section()) {
    const char* name = section->Get_Name();
    if (std::strcmp(name, "SOUND_DEFAULTS") == 0) {
      d.DropOffRadius = ini.Get_Float(name, "Default_DropOffRadius", d.DropOffRadius);
      d.MaxVolRadius = ini.Get_Float(name, "Default_MaxVolRadius", d.MaxVolRadius);
      d.Priority = ini.Get_Float(name, "Default_Priority", d.Priority);
      d.Volume = ini.Get_Float(name, "Default_Volume", d.Volume);
      d.DialogVolume = ini.Get_Float(name, "Default_Dialog_Volume", d.DialogVolume);
      d.MaxInstances = ini.Get_Int(name, "Default_MaxInstances", d.MaxInstances);
      continue;
    }
    // File lists are read together with the definition they belong to, so they must not become
    // definitions themselves.
    if (std::strstr(name, "\\Files") != nullptr) continue;
    auto def = std::make_unique<SoundDefinitionClass>();
    def->Name = Key_Of(name);
    if (std::strlen(name) > size_t(SoundDefinitionClass::MAX_NAME))
      DEBUG_WARN("sound", "%s: section name \"%s\" is cut to %d characters", filename, name, SoundDefinitionClass::MAX_NAME);
    char file[80] = {};
    ini.Get_String(name, "SoundFilename", "", file, sizeof(file));
    def->LoopCount = ini.Get_Int(name, "SoundLoopCount", 1);
    def->DropOffRadius = ini.Get_Float(name, "SoundDropOffRadius", d.DropOffRadius);
    def->MaxVolRadius = ini.Get_Float(name, "SoundMaxVolRadius", d.MaxVolRadius);
    def->Priority = ini.Get_Float(name, "SoundPriority", d.Priority);
    def->Volume = ini.Get_Float(name, "SoundVolume", d.Volume);
    def->MinVolumeShift = ini.Get_Float(name, "SoundMinVolumeShift", 0.0f);
    def->MaxVolumeShift = ini.Get_Float(name, "SoundMaxVolumeShift", 0.0f);
    def->MinPitchShift = ini.Get_Float(name, "SoundMinPitchShift", 0.0f);
    def->MaxPitchShift = ini.Get_Float(name, "SoundMaxPitchShift", 0.0f);
    def->MinDopplerShift = ini.Get_Float(name, "SoundMinDopplerShift", 1.0f);
    def->MaxDopplerShift = ini.Get_Float(name, "SoundMaxDopplerShift", 1.0f);
    def->DopplerTweak = ini.Get_Float(name, "SoundDopplerTweak", 0.1f);
    def->Type = ini.Get_Int(name, "SoundType", 1);
    def->MaxInstances = ini.Get_Int(name, "SoundMaxInstances", d.MaxInstances);
    def->Pitch = ini.Get_Float(name, "SoundPitch", 1.0f);
    // Seconds become whole milliseconds with the fraction cut off: 1.5 gives 1500.
    def->MinInterval = static_cast<int>(ini.Get_Float(name, "SoundSecsBetweenCalls", 0.0f) * 1000.0f);
    if (def->MinDopplerShift > def->MaxDopplerShift) {
      DEBUG_WARN("sound", "%s [%s]: SoundMinDopplerShift %g is above SoundMaxDopplerShift %g; swapped", filename, name,
                 double(def->MinDopplerShift), double(def->MaxDopplerShift));
      std::swap(def->MinDopplerShift, def->MaxDopplerShift);
    }
    if (def->MinInterval < 0) {
      DEBUG_WARN("sound", "%s [%s]: a negative SoundSecsBetweenCalls counts as none", filename, name);
      def->MinInterval = 0;
    }
    // A SoundFilename wins, and the file list is then not looked at. Its weight of 0 leaves
    // TotalWeight at 0, which Pick_File reads as "take the first entry".
    if (file[0] != '\0') {
      def->Files.push_back({file, 0});
    } else {
      // Built from the name as written in the file, not from the cut, upper-cased key.
      const std::string list = std::string(name) + "\\Files";
      if (INISectionClass* files = ini.Find_Section(list.c_str())) {
        for (INIEntryClass* entry = files->First_Entry(); entry != nullptr; entry = entry->Next_Entry()) {
          if (REPORT_IF(entry->Get_Key() == nullptr)) continue;
          const int weight = ini.Get_Int(list.c_str(), entry->Get_Key(), 0);
          if (weight <= 0) {
            DEBUG_WARN("sound", "%s [%s]: \"%s\" has weight %d and is never chosen", filename, list.c_str(), entry->Get_Key(), weight);
            continue;
          }
          // Written as a subtraction because adding a huge weight to the total could overflow an
          // int. The total stays between 0 and the maximum, so the right side cannot be negative.
          if (weight > MAX_TOTAL_WEIGHT - def->TotalWeight) {
            DEBUG_WARN("sound", "%s [%s]: \"%s\" would take the weights past %d; skipped", filename, list.c_str(),
                       entry->Get_Key(), MAX_TOTAL_WEIGHT);
            continue;
          }
          // Silence is an empty file name that still takes its share of the draw: "NULL = 1" next
          // to one file of weight 3 is silent one time in four. The match is case-sensitive.
          const bool silence = std::strcmp(entry->Get_Key(), "NULL") == 0;
          def->Files.push_back({silence ? std::string() : std::string(entry->Get_Key()), weight});
          def->TotalWeight += weight;
        }
      }
      if (def->Files.empty()) {
        DEBUG_WARN("sound", "%s [%s]: no SoundFilename and no files listed; the sound is silent", filename, name);
        def->Files.push_back({std::string(), 0});
        def->TotalWeight = 0;
      }
    }
    // Tested before a group number is taken, so dropped sections use none up.
    if (s.Table.count(def->Name) != 0) {
      DEBUG_WARN("sound", "%s: a second section named \"%s\" is dropped; the first stays", filename, def->Name.c_str());
      continue;
    }
    def->Group = s.NextGroup++;
    const std::string key = def->Name;
    s.Table.emplace(key, std::move(def));
  }
}

// The table owns the result, which is valid until Free_All, Reload or Shutdown. Adding more
// definitions does not move it, because the map holds pointers.
SoundDefinitionClass* SoundLibraryClass::Find_Definition(const char* name) {
  if (name == nullptr) return nullptr;
  auto it = S().Table.find(Key_Of(name));
  return it != S().Table.end() ? it->second.get() : nullptr;
}

SoundEffectClass* SoundLibraryClass::Play_Sound(const char* name, int mode) {
  SoundDefinitionClass* def = Find_Definition(name);
  if (def == nullptr) return nullptr;
  if (def->Type == 2) return Play_Dialog(def, mode, name);
  return def->Create_2D_Sound(mode);
}

SoundEffectClass* SoundLibraryClass::Play_3D_Sound(const char* name, const Matrix3x4& transform, int mode, float scale) {
  SoundDefinitionClass* def = Find_Definition(name);
  return def != nullptr ? def->Create_3D_Sound(transform, mode, scale) : nullptr;
}

// Decides whether a line starts now, waits or is dropped. A stopped line gives way, a strictly
// higher priority cuts the current one off, and anything else may wait only near the current
// line's end. A null definition means that the name is a file, played with the default priority.
SoundEffectClass* SoundLibraryClass::Play_Dialog(SoundDefinitionClass* def, int mode, const char* name) {
  LibraryState& s = S();
  if (name == nullptr) return nullptr;
  // This stays on the definition, so later Play_Sound requests for it also come through here.
  if (def != nullptr) def->Type = 2;
  const float priority = def != nullptr ? def->Priority : s.Defaults.Priority;
  if (s.Dialog != nullptr) {
    if (s.Dialog->Get_State() == SoundEffectClass::STATE_STOPPED) {
      Release_Dialog();
    } else {
      const char* current = s.Dialog->Get_Filename();
      // A dialog without a file (its file failed to load) never matches a name.
      if (current != nullptr && std::strcmp(current, name) == 0) return nullptr;
      if (s.Dialog->Get_Effective_Priority() < priority) {
        s.Dialog->Stop(true);
        Release_Dialog();
      } else {
        const uint32_t left = uint32_t(s.Dialog->Get_Duration()) - uint32_t(s.Dialog->Get_Play_Position());
        if (left >= DIALOG_QUEUE_WINDOW_MS) return nullptr;
        const bool queued = s.NextDialogDef != nullptr || s.HasNextDialogName;
        const float queued_priority = s.NextDialogDef != nullptr ? s.NextDialogDef->Priority : s.Defaults.Priority;
        // An equal priority does not displace the waiting line, so among equals the first to ask
        // is kept.
        if (queued && queued_priority >= priority) return nullptr;
        s.NextDialogDef = def;
        s.NextDialogName = name;
        s.HasNextDialogName = true;
        return nullptr;
      }
    }
  }
  SoundEffectClass* sound = def != nullptr ? def->Create_2D_Sound(1) : Start_Dialog_File(name);
  if (sound == nullptr) return nullptr;
  s.Dialog = sound;
  sound->Set_Type(2);
  // The creation reference becomes the library's own, so a caller that keeps the sound needs a
  // second one.
  if (mode != 2) sound->Add_Ref();
  return sound;
}

void SoundLibraryClass::Update_Dialog() {
  LibraryState& s = S();
  if (s.Dialog == nullptr) {
    G_ASSERT((s.NextDialogDef == nullptr) && !s.HasNextDialogName);
    return;
  }
  if (s.Dialog->Get_State() != SoundEffectClass::STATE_STOPPED) return;
  // Dropped before the successor is made, so that Dialog is null if the successor turns out silent
  // or fails.
  Release_Dialog();
  SoundEffectClass* next = nullptr;
  if (s.NextDialogDef != nullptr)
    next = s.NextDialogDef->Create_2D_Sound(1);
  else if (s.HasNextDialogName)
    next = Start_Dialog_File(s.NextDialogName.c_str());
  if (next != nullptr) {
    next->Set_Type(2);
    s.Dialog = next;
  }
  // Runs even when nothing could be started, so a failed line is not tried again each frame. It
  // has to come after Start_Dialog_File, which is handed the queued string's own buffer.
  Clear_Dialog_Queue();
}

void SoundLibraryClass::Stop_Dialog() {
  LibraryState& s = S();
  if (s.Dialog != nullptr) s.Dialog->Stop(true);
  Release_Dialog();
  Clear_Dialog_Queue();
}

// Stays true for a line that has finished until Update_Dialog or the next Play_Dialog lets go of
// it.
bool SoundLibraryClass::Is_Dialog_Playing() { return S().Dialog != nullptr; }

// Options hold percentages, so 80 becomes a target of 0.8. Stepping once per call spreads a large
// volume change over several frames, about ten from silence to full.
void SoundLibraryClass::Update() {
  QFAudioClass* audio = Get_Audio();
  if (audio == nullptr) return;
  if (OptionsClass* options = OptionsClass::Get_Instance()) {
    audio->Set_Sound_Effects_Volume(Step_Towards(audio->Get_Sound_Effects_Volume(), options->Get_Float("Sound_SFX") * 0.01f));
    audio->Set_Music_Volume(Step_Towards(audio->Get_Music_Volume(), options->Get_Float("Sound_Music") * 0.01f));
    audio->Set_Dialog_Volume(Step_Towards(audio->Get_Dialog_Volume(), options->Get_Float("Sound_Dialog") * 0.01f));
  }
  audio->On_Frame_Update(0);
  Update_Dialog();
}

// Sets the option volumes at once, without the gradual steps of Update.
void SoundLibraryClass::Apply_Volumes() {
  QFAudioClass* audio = Get_Audio();
  OptionsClass* options = OptionsClass::Get_Instance();
  if (audio == nullptr || options == nullptr) return;
  audio->Set_Sound_Effects_Volume(options->Get_Float("Sound_SFX") * 0.01f);
  audio->Set_Music_Volume(options->Get_Float("Sound_Music") * 0.01f);
  audio->Set_Dialog_Volume(options->Get_Float("Sound_Dialog") * 0.01f);
}

SoundEffectClass* Play_Dialog_Sound(const char* filename, int mode) {
  return SoundLibraryClass::Play_Dialog(nullptr, mode, filename);
}

void Set_Sound_Listener_Transform(const Matrix3x4& transform) {
  QFAudioClass* audio = SoundLibraryClass::Get_Audio();
  if (audio != nullptr && audio->Get_Sound_Scene() != nullptr) audio->Get_Sound_Scene()->Set_Transform(transform);
}

// Does not touch the library's dialog reference or its queue; Stop_Dialog clears those.
void Stop_All_Sounds() {
  if (QFAudioClass* audio = SoundLibraryClass::Get_Audio()) audio->Flush_Playlist();
}
