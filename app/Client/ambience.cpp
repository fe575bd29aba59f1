/*
 * Fills the channels of an ambient sound manager from ini files and chooses which channel is
 * heard, for sectors, starbases and the bridge. AmbienceSettings holds the shared defaults and
 * must read its General section before Read_Channel uses them for sounds that give no value of
 * their own. A sector picks its channel by elevation, a starbase by room and the bridge by the
 * caller's choice. Channels are filled at construction for sectors and the bridge, but room by
 * room on request for starbases. Reloading and resetting stop the sounds first and read the files
 * again.
 */
#include "app/Client/ambience.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "Qflib/ini.h"
#include "Qflib/random.h"
#include "app/Client/ui_mesh.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {

// Names are read into buffers of this size (at most 127 characters).
constexpr int NAME_SIZE = 128;

bool Has(const INIClass& ini, const char* section, const char* key) { return ini.Find_Entry(section, key) != nullptr; }

int Ms(float seconds) { return int(seconds * 1000.0f); }

}  // namespace

// Without a General section the earlier values stay. FadeOut is kept in milliseconds but the
// default delays in seconds, because Read_Channel converts delays after choosing between the
// file's value and the default.
void AmbienceSettings::Read(const INIClass& ini) {
  if (ini.Find_Section("General") == nullptr) return;
  FadeOut = Ms(ini.Get_Float("General", "FadeOut", 0.5f));
  DefaultMinDelay = ini.Get_Float("General", "DefaultMinDelay", 10.0f);
  DefaultMaxDelay = ini.Get_Float("General", "DefaultMaxDelay", 20.0f);
  DefaultMinPan = ini.Get_Float("General", "DefaultMinPan", 0.5f);
  DefaultMaxPan = ini.Get_Float("General", "DefaultMaxPan", 0.5f);
}

// Tries each number from 1 to count, so gaps in the numbering are allowed, and one number may name
// both a looping and a random sound. With MinDelay2 = 4 and no MaxDelay2, random sound 2 gets 4000
// ms and, under the built-in default of 20 seconds, 20000 ms.
void AmbienceSettings::Read_Channel(AmbientSoundManagerClass& manager, const INIClass& ini, const char* section,
                                    int channel, int count, bool fixed_positions) const {
  char key[48];
  char name[NAME_SIZE];
  for (int n = 1; n <= count; ++n) {
    std::snprintf(key, sizeof key, "LoopingAmbient%d", n);
    if (Has(ini, section, key)) {
      ini.Get_String(section, key, "ERROR", name, NAME_SIZE);
      manager.Add_Looping_Sound(channel, name);
    }
    std::snprintf(key, sizeof key, "NonLoopingAmbient%d", n);
    if (!Has(ini, section, key)) continue;
    ini.Get_String(section, key, "ERROR", name, NAME_SIZE);
    // Overwrites the shared key buffer, which is fine here because the sound's name has already
    // been read.
    auto number = [&](const char* format, float def) {
      std::snprintf(key, sizeof key, format, n);
      return ini.Get_Float(section, key, def);
    };
    const int min_delay = Ms(number("MinDelay%d", DefaultMinDelay));
    const int max_delay = Ms(number("MaxDelay%d", DefaultMaxDelay));
    const float min_pan = number("MinPan%d", DefaultMinPan);
    const float max_pan = number("MaxPan%d", DefaultMaxPan);
    bool fixed = false;
    // Where fixed positions are supported, a missing FixedPosition counts as true; elsewhere the
    // sound is not fixed.
    if (fixed_positions) {
      std::snprintf(key, sizeof key, "FixedPosition%d", n);
      fixed = ini.Get_Bool(section, key, true);
    }
    manager.Add_Random_Sound(channel, name, min_delay, max_delay, min_pan, max_pan, fixed);
  }
}

// ---------------------------------------------------------------------------------------------
// Sectors.

SectorSoundClass::SectorSoundClass(int sector_id) : AmbientSoundManagerClass(0), SectorID(sector_id) { Load(); }

SectorSoundClass::~SectorSoundClass() { Stop_All(); }

// Stopping comes first because Load forgets the current band and sets the channels up again.
void SectorSoundClass::Reload() {
  Stop_All();
  Load();
}

void SectorSoundClass::Load() {
  // With no current band, the next Update has to choose one. The early returns below leave the
  // band list empty, which makes Update do nothing.
  CurrentBand = -1;
  Bands.clear();
  char file[64];
  std::snprintf(file, sizeof file, "sectorsounds%d.ini", SectorID);
  INIClass ini(file);
  if (ini.Section_Count() == 0) return;
  Settings.Read(ini);
  std::vector<INISectionClass*> sections;
  // A section becomes a band by having a MaxElevation, so General and other sections drop out.
  // They are collected first because the number of channels must be known before any is filled.
  for (INISectionClass* s = ini.First_Section(); s != nullptr; s = s->Next_Section())
    if (ini.Get_Float(s->Get_Name(), "MaxElevation", NO_ELEVATION) != NO_ELEVATION) sections.push_back(s);
  if (sections.empty()) return;
  Allocate_Channels(int(sections.size()));
  for (size_t i = 0; i < sections.size(); ++i) {
    const char* name = sections[i]->Get_Name();
    Settings.Read_Channel(*this, ini, name, int(i), 16, false);
    Bands.push_back({int(i), ini.Get_Float(name, "MaxElevation", NO_ELEVATION), -9999.0f});
  }
  // Each band reaches down to the highest top of the bands below it.
  for (Band& band : Bands) {
    // Tops of 100, 500 and 900 give the 500 band a bottom of 100 and the 900 band a bottom of 500,
    // while the lowest keeps NO_ELEVATION. Bands may stand in any order in the file, and two with
    // equal tops get the same range.
    band.MinElevation = NO_ELEVATION;
    for (const Band& other : Bands)
      if (&other != &band && other.MaxElevation < band.MaxElevation)
        band.MinElevation = std::max(band.MinElevation, other.MaxElevation);
  }
}

void SectorSoundClass::Update(int now, float elevation) {
  if (Bands.empty()) return;
  // The current band is left only when the elevation is strictly past an edge. At exactly 500,
  // shared by two bands, the one already playing stays, so the sound does not flip at the border.
  const bool outside = CurrentBand == -1 || elevation > Bands[size_t(CurrentBand)].MaxElevation ||
                       elevation < Bands[size_t(CurrentBand)].MinElevation;
  if (outside) {
    // The first matching band in file order wins. Above the highest top none matches, and the
    // current band goes on playing.
    for (size_t i = 0; i < Bands.size(); ++i) {
      if (Bands[i].MinElevation <= elevation && elevation <= Bands[i].MaxElevation) {
        CurrentBand = int(i);
        Set_Channel(Bands[i].Channel, Settings.FadeOut, now);
        break;
      }
    }
  }
  if (CurrentBand != -1) AmbientSoundManagerClass::Update(now);
}

// ---------------------------------------------------------------------------------------------
// Starbases.

namespace {
constexpr const char* ROOM_NAMES[StarbaseSoundClass::ROOM_COUNT] = {"Hangar", "MainHall", "Bazaar", "NPCLounge",
                                                                   "PlayerLounge"};
}

StarbaseSoundClass::StarbaseSoundClass(int starbase_id)
    : AmbientSoundManagerClass(ROOM_COUNT), StarbaseID(starbase_id) {
  Load();
}

StarbaseSoundClass::~StarbaseSoundClass() { Stop_All(); }

// The ini object is kept, unlike in the other classes, because Load_Room and Add_Tracked_Sounds
// read from it later.
void StarbaseSoundClass::Load() {
  char file[64];
  std::snprintf(file, sizeof file, "starbasesounds%d.ini", StarbaseID);
  Ini = std::make_unique<INIClass>(file);
  if (Ini->Is_Loaded()) Settings.Read(*Ini);
}

// Prefers the caller's section if the file has it and otherwise falls back to the room's standard
// name. The room indexes ROOM_NAMES unchecked, so callers test its range first.
const char* StarbaseSoundClass::Section_For(int room, const char* name) const {
  if (name != nullptr && Ini != nullptr && Ini->Find_Section(name) != nullptr) return name;
  return ROOM_NAMES[room];
}

void StarbaseSoundClass::Load_Room(int room, const char* section_name) {
  const INIClass* ini = Ini.get();
  FAIL_IF(ini == NULL);
  if (ini == nullptr || REPORT_IF(room < 0 || room >= ROOM_COUNT)) return;
  const char* section = Section_For(room, section_name);
  if (ini->Find_Section(section) == nullptr) return;
  Settings.Read_Channel(*this, *ini, section, room, 64, true);
}

// Matches the object's name, case included, against the numbered mesh entries and ties each
// matching sound to a bone of the object. Random and looping sounds have separate keys, so one
// number can add both.
void StarbaseSoundClass::Add_Tracked_Sounds(int room, RenderObjClass* object, const char* section_name) {
  if (room < 0 || room >= ROOM_COUNT || object == nullptr || Ini == nullptr) return;
  const INIClass& ini = *Ini;
  const char* section = Section_For(room, section_name);
  const char* object_name = object->Get_Name() != nullptr ? object->Get_Name() : "";
  char key[64];
  char mesh[NAME_SIZE], sound[NAME_SIZE], bone[NAME_SIZE];
  auto text = [&](const char* format, int n, const char* def, char* buffer) {
    std::snprintf(key, sizeof key, format, n);
    ini.Get_String(section, key, def, buffer, NAME_SIZE);
  };
  auto present = [&](const char* format, int n) {
    std::snprintf(key, sizeof key, format, n);
    return Has(ini, section, key);
  };
  auto flag = [&](const char* format, int n) {
    std::snprintf(key, sizeof key, format, n);
    return ini.Get_Bool(section, key, false);
  };
  auto bone_used = [&](const char* bone_name) {
    return object->Get_Num_Sub_Objects_On_Bone(object->Get_Bone_Index(bone_name)) > 0;
  };
  for (int n = 1; n <= 64; ++n) {
    text("TrackedMesh%d", n, "", mesh);
    // A missing TrackedMesh reads as an empty string, which equals the name used for an unnamed
    // object, so the presence of a sound is tested as well.
    if (std::strcmp(mesh, object_name) == 0 && present("TrackedSound%d", n)) {
      text("TrackedSound%d", n, "", sound);
      text("TrackedBone%d", n, "ROOTTRANSFORM", bone);
      // The bone condition applies only when the flag is set; without it the sound is added
      // whether or not something hangs on the bone.
      if (!flag("OnlyAddSoundIfBoneUsed%d", n) || bone_used(bone)) {
        std::snprintf(key, sizeof key, "TrackedMinDelay%d", n);
        const int min_delay = Ms(ini.Get_Float(section, key, Settings.DefaultMinDelay));
        std::snprintf(key, sizeof key, "TrackedMaxDelay%d", n);
        const int max_delay = Ms(ini.Get_Float(section, key, Settings.DefaultMaxDelay));
        Add_Tracked_Random_Sound(room, sound, min_delay, max_delay, object, bone);
      }
    }
    text("LoopingTrackedMesh%d", n, "", mesh);
    if (std::strcmp(mesh, object_name) == 0 && present("LoopingTrackedSound%d", n)) {
      text("LoopingTrackedSound%d", n, "", sound);
      text("LoopingTrackedBone%d", n, "ROOTTRANSFORM", bone);
      if (!flag("OnlyAddLoopingSoundIfBoneUsed%d", n) || bone_used(bone))
        Add_Tracked_Looping_Sound(room, sound, object, bone);
    }
  }
}

void StarbaseSoundClass::Set_Room(int room, int now) { Set_Channel(room, Settings.FadeOut, now); }

// Load only reads the file and settings here. The sounds of the rooms are added by Load_Room and
// Add_Tracked_Sounds, which this does not call.
void StarbaseSoundClass::Reset(int room, int now) {
  Stop_All();
  Allocate_Channels(ROOM_COUNT);
  Load();
  Set_Channel(room, Settings.FadeOut, now);
}

void StarbaseSoundClass::Update(int now, UIMeshClass* mesh) {
  FAIL_IF(mesh == NULL);
  if (mesh == nullptr) return;
  RenderObjClass* obj = mesh->Get_Render_Obj();
  FAIL_IF(obj == NULL);
  if (obj == nullptr) return;
  // Fixed-position sounds come from a random bone of the room; a model without bones lends its own
  // transform.
  const int bones = obj->Get_Num_Bones();
  const Matrix3x4 where = bones > 0 ? obj->Get_Bone_Transform(ProgramRandom.Get_Range(0, bones - 1)) : obj->Get_Transform();
  Update_At(now, where);
  // Gives back the reference from Get_Render_Obj. The early returns above happen before there is
  // one to release.
  obj->Release_Ref();
}

// ---------------------------------------------------------------------------------------------
// The bridge.

namespace {
// The position in this list is the channel number that Set_Channel expects.
constexpr const char* RACE_SECTIONS[3] = {"Terran", "Ossimar", "Kaldri"};
}

BridgeSoundsClass::BridgeSoundsClass() : AmbientSoundManagerClass(3) { Load(); }

BridgeSoundsClass::~BridgeSoundsClass() { Stop_All(); }

void BridgeSoundsClass::Load() {
  INIClass ini("bridgesounds.ini");
  if (ini.Section_Count() == 0) return;
  Settings.Read(ini);
  for (int c = 0; c < 3; ++c)
    if (ini.Find_Section(RACE_SECTIONS[c]) != nullptr) Settings.Read_Channel(*this, ini, RACE_SECTIONS[c], c, 16, false);
}

// Adds the fade time from the file. It hides the base version with three arguments, hence the
// qualified calls here and in Reset.
void BridgeSoundsClass::Set_Channel(int channel, int now) {
  AmbientSoundManagerClass::Set_Channel(channel, Settings.FadeOut, now);
}

// The channel is set last, so that the fade time just read applies and the channels are already
// filled.
void BridgeSoundsClass::Reset(int now) {
  Stop_All();
  Allocate_Channels(3);
  Load();
  AmbientSoundManagerClass::Set_Channel(ResetChannel, Settings.FadeOut, now);
}
