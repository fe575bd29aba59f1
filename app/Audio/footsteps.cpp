/*
 * Plays footsteps by surface type and runs a fixed set of sound channels, each with one sound at a
 * time and a queue of names behind it. Load_Footsteps fills two tables shared by the functions
 * here; until then footsteps are silent. The channels are independent of those tables and need
 * regular calls to Update, which alone starts queued names.
 */
#include "app/Audio/footsteps.h"

#include <cstring>

#include "Qflib/ini.h"
#include "app/Audio/sound_library.h"
#include "base/report/debug_report.h"
#include "engine/audio/sound_effect.h"

namespace {

// Indexed by surface type. An empty name means the type has no sound of its own, and entry 0
// stands in for it.
std::array<std::string, SURFACE_TYPE_MAX> Walking;
std::array<std::string, SURFACE_TYPE_MAX> Running;

bool Valid_Channel(int channel) {
  if (channel >= 0 && channel < SoundManagerClass::NUM_CHANNELS) return true;
  DEBUG_WARN("sound", "sound channel %d is outside 0..%d; ignored", channel, SoundManagerClass::NUM_CHANNELS - 1);
  return false;
}

void Play_Footstep(const std::array<std::string, SURFACE_TYPE_MAX>& table, int type, const Matrix3x4& transform) {
  // Falls back twice: type -1 becomes 0, and a valid type with an empty name also takes entry 0.
  // If that is empty too, nothing plays.
  if (type < 0 || type >= SURFACE_TYPE_MAX) type = 0;
  const std::string& name = !table[size_t(type)].empty() ? table[size_t(type)] : table[0];
  if (name.empty()) return;
  SoundLibraryClass::Play_3D_Sound(name.c_str(), transform, 2, 1.0f);
}

}  // namespace

void Free_Footsteps() {
  for (std::string& s : Walking) s.clear();
  for (std::string& s : Running) s.clear();
}

void Load_Footsteps() {
  // Clearing first keeps a name from an earlier load from surviving where the file no longer gives
  // one.
  Free_Footsteps();
  INIClass ini("footsteps.ini");
  int type = 0;
  // The order of the sections decides the type, not their names: the third section fills entry 2.
  for (INISectionClass* section = ini.First_Section(); section != nullptr; section = section->Next_Section(), ++type) {
    const char* name = section->Get_Name();
    if (type >= SURFACE_TYPE_MAX) {
      DEBUG_WARN("sound", "footsteps.ini: section %d \"%s\" is past the %d surface types; ignored", type + 1, name,
                 SURFACE_TYPE_MAX);
      // Counting goes on past the limit so that the closing warning can give the full number of
      // sections.
      continue;
    }
    // A section without a name still uses up its type number.
    if (name == nullptr || name[0] == '\0') continue;
    char value[128] = {};
    if (ini.Get_String(name, "SoundWalking", "", value, sizeof(value)) > 0) Walking[size_t(type)] = value;
    if (ini.Get_String(name, "SoundRunning", "", value, sizeof(value)) > 0) Running[size_t(type)] = value;
  }
  if (type != SURFACE_TYPE_MAX)
    DEBUG_WARN("sound", "footsteps.ini: %d sections where %d surface types belong", type, SURFACE_TYPE_MAX);
}

void Play_Running_Footstep(int surface_type, const Matrix3x4& transform) { Play_Footstep(Running, surface_type, transform); }
void Play_Walking_Footstep(int surface_type, const Matrix3x4& transform) { Play_Footstep(Walking, surface_type, transform); }

// Reports the table entry without the fallback to entry 0, so null can come back for a type that
// is still heard. The pointer holds until the tables are cleared or reloaded.
const char* Get_Footstep_Name(int surface_type, bool running) {
  if (surface_type < 0 || surface_type >= SURFACE_TYPE_MAX) return nullptr;
  const std::string& s = (running ? Running : Walking)[size_t(surface_type)];
  return s.empty() ? nullptr : s.c_str();
}

// ---- channels ----

SoundManagerClass::~SoundManagerClass() {
  for (int c = 0; c < NUM_CHANNELS; ++c) {
    if (Sounds[size_t(c)] != nullptr) Sounds[size_t(c)]->Release_Ref();
    Sounds[size_t(c)] = nullptr;
  }
}

// Returns the queue's new length, so 0 means the name was refused.
int SoundManagerClass::Queue_Sound(const char* name, int channel) {
  if (!Valid_Channel(channel) || name == nullptr) return 0;
  Queues[size_t(channel)].push_back(name);
  return static_cast<int>(Queues[size_t(channel)].size());
}

// Cuts off the channel's sound but leaves its queue, which resumes once this one ends. The channel
// keeps the reference; the caller only borrows the pointer.
SoundEffectClass* SoundManagerClass::Play_On_Channel(const char* name, int channel) {
  if (!Valid_Channel(channel)) return nullptr;
  Stop_Channel(channel);
  Sounds[size_t(channel)] = SoundLibraryClass::Play_Sound(name, 1);
  return Sounds[size_t(channel)];
}

// The sound now playing goes on. To silence a channel for good, stop it as well, since
// Stop_Channel alone lets the next Update start the next name.
void SoundManagerClass::Clear_Queue(int channel) {
  if (Valid_Channel(channel)) Queues[size_t(channel)].clear();
}

void SoundManagerClass::Stop_Channel(int channel) {
  if (!Valid_Channel(channel)) return;
  // A reference to the slot, so that setting it to null below empties the channel itself.
  SoundEffectClass*& sound = Sounds[size_t(channel)];
  if (sound == nullptr) return;
  sound->Stop(true);
  sound->Release_Ref();
  sound = nullptr;
}

void SoundManagerClass::Update() {
  for (size_t c = 0; c < size_t(NUM_CHANNELS); ++c) {
    // Finished sounds are released before the queue is looked at, so a channel can pass from one
    // sound to the next within one call.
    if (Sounds[c] != nullptr && !Sounds[c]->Is_Playing()) {
      Sounds[c]->Release_Ref();
      Sounds[c] = nullptr;
    }
    if (Sounds[c] == nullptr && !Queues[c].empty()) {
      // Copied, because pop_front destroys the string in the queue before it is played.
      const std::string name = Queues[c].front();
      Queues[c].pop_front();
      Sounds[c] = SoundLibraryClass::Play_Sound(name.c_str(), 1);
    }
  }
}

SoundEffectClass* SoundManagerClass::Peek_Channel(int channel) const {
  return channel >= 0 && channel < NUM_CHANNELS ? Sounds[size_t(channel)] : nullptr;
}

// Counts waiting names only, not the sound being played.
int SoundManagerClass::Get_Queue_Length(int channel) const {
  return channel >= 0 && channel < NUM_CHANNELS ? static_cast<int>(Queues[size_t(channel)].size()) : 0;
}
