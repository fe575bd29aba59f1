/*
 * Ties sounds to animation frames. A set reads its INI section once into lists keyed by animation
 * number. Attach_Anim then creates the sounds for a model and marks that list active, Set_Frame
 * stores the animation's current frame, and Update_All hands the stored frame to the sounds of the
 * active lists. Each sound compares the frame with its own start and end frames to start or stop,
 * then follows its bone and adjusts its pitch. Before a sound has been attached it has no sound
 * effect, so updating it does nothing but print its state.
 */
#include "app/Audio/model_sound.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Qflib/ini.h"
#include "Qflib/monodisplay.h"
#include "app/Audio/sound_library.h"
#include "base/report/debug_report.h"
#include "engine/audio/audio_hooks.h"
#include "engine/audio/sound3d.h"
#include "engine/audio/sound_effect.h"

namespace {

// Falls back to a default-constructed matrix without a mesh or hooks, and treats a negative bone
// index as bone 0.
Matrix3x4 Bone_Transform(RenderObjClass* mesh, int bone) {
  if (mesh == nullptr || !Have_Sound_Render_Obj_Hooks()) return Matrix3x4();
  return Get_Sound_Render_Obj_Hooks().Get_Bone_Transform(mesh, bone < 0 ? 0 : bone);
}

// The animation numbers of an "Anim" value: integers separated by commas, blanks or tabs.
std::vector<int> Animations(const char* text) {
  std::vector<int> numbers;
  const char* p = text;
  while (*p != '\0') {
    while (*p == ',' || *p == ' ' || *p == '\t') ++p;
    // Trailing separators end here; otherwise strtol would be given an empty text and "1,2," would
    // cause a warning.
    if (*p == '\0') break;
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    // strtol leaves end at p when it finds no digits. Going on would loop forever at the same
    // character.
    if (end == p) {
      DEBUG_WARN("sound", "model sounds: \"%s\" in Anim is no number; the rest is ignored", p);
      break;
    }
    // Numbers beyond a million either way are dropped silently, which also covers the limits
    // strtol returns on overflow. Duplicates are kept, so "1,1" yields two sounds for animation 1.
    if (n >= -1000000 && n <= 1000000) numbers.push_back(static_cast<int>(n));
    p = end;
  }
  return numbers;
}

// Seconds times frames per second, as a whole frame; values out of range count as 0.
int Frame_Of(float seconds, float fps) {
  const float f = seconds * fps;
  // Written as a negated range test so that NaN, which fails both comparisons, also gives 0. The
  // cast below would be undefined for such values. It truncates: 0.5 seconds at 15 frames per
  // second is 7.5, hence frame 7.
  if (!(f > -1.0e8f && f < 1.0e8f)) return 0;
  return static_cast<int>(f);
}

}  // namespace

// ---- one sound ----

MeshSoundClass::MeshSoundClass(const char* name, const char* bone_name)
    : BoneName(bone_name != nullptr ? bone_name : ""), Name(name != nullptr ? name : "") {}

MeshSoundClass::~MeshSoundClass() { Stop(true); }

// May be called again: the sound effect is created once and kept, while the settings below are
// applied on each call. If creation fails, the next call tries again.
void MeshSoundClass::Attach_To_Mesh(RenderObjClass* mesh) {
  if (REPORT_IF(mesh == nullptr)) return;
  if (mesh != Mesh && Have_Sound_Render_Obj_Hooks()) {
    const SoundRenderObjHooks& hooks = Get_Sound_Render_Obj_Hooks();
    // The new mesh is referenced before the old one is released, so letting go of the old one
    // cannot take the new one with it.
    hooks.Add_Ref(mesh);
    if (Mesh != nullptr) hooks.Release_Ref(Mesh);
    Mesh = mesh;
  }
  if (Sound == nullptr) {
    // A sound without a bone name is played as a plain sound and keeps Bone at -1, which Update
    // uses to choose between Play and Add_To_Scene.
    if (!BoneName.empty()) {
      Bone = Have_Sound_Render_Obj_Hooks() ? Get_Sound_Render_Obj_Hooks().Get_Bone_Index(mesh, BoneName.c_str()) : 0;
      Sound = SoundLibraryClass::Play_3D_Sound(Name.c_str(), Bone_Transform(Mesh, Bone), 0, 1.0f);
    } else {
      Sound = SoundLibraryClass::Play_Sound(Name.c_str(), 0);
    }
    if (Sound == nullptr) return;
  }
  Sound->Set_Loop_Count(Loop ? 0 : 1);
  // A negative value, the default of these four settings, means not set and leaves what the sound
  // effect already has.
  if (Priority >= 0.0f) Sound->Set_Priority(Priority);
  if (Volume >= 0.0f) Sound->Set_Volume(Volume);
  if (DropOffRadius >= 0.0f) Sound->Set_DropOff_Radius(DropOffRadius);
  if (MaxVolRadius >= 0.0f && Sound->As_Sound3D() != nullptr) Sound->As_Sound3D()->Set_Max_Vol_Radius(MaxVolRadius);
}

// Without release the sound effect and the mesh are kept, and since Active is cleared, a later
// Update inside the frame range starts the sound again. With release both references are given up
// and Attach_To_Mesh has to come first.
void MeshSoundClass::Stop(bool release) {
  if (Sound != nullptr) {
    Sound->Stop(true);
    if (Sound->Is_In_Scene()) Sound->Remove_From_Scene();
  }
  Active = false;
  if (!release) return;
  if (Sound != nullptr) Sound->Release_Ref();
  Sound = nullptr;
  if (Mesh != nullptr && Have_Sound_Render_Obj_Hooks()) Get_Sound_Render_Obj_Hooks().Release_Ref(Mesh);
  Mesh = nullptr;
}

std::string MeshSound_Debug_Print(bool enabled, int column, int row, const char* format, ...) {
  if (!enabled || format == nullptr) return {};
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (MonoDisplayClass::Current != nullptr) MonoDisplayClass::Current->Print_At(text, column, row, 2);
  return text;
}

namespace {
constexpr int MONO_COLUMN = 45;
}  // namespace

void MeshSoundClass::Update(int frame, float elapsed) {
  const char* bone_name = BoneName.empty() ? "nobone" : BoneName.c_str();
  if (Sound == nullptr) {
    MeshSound_Debug_Print(Mono, MONO_COLUMN, 17, "%s:%s:Off", Name.c_str(), bone_name);
    return;
  }
  // Both ends are inclusive and an EndFrame of -1 leaves the range open. With StartFrame 7 and
  // EndFrame 22 the sound is on from frame 7 through 22 and stops at 23.
  const bool on = frame >= StartFrame && (frame <= EndFrame || EndFrame == -1);
  // Active keeps the sound from being restarted on each update within the range. With a set
  // EndFrame, leaving the range on either side clears it, so an animation that wraps round
  // triggers the sound again.
  if (on && !Active) {
    if (Bone >= 0)
      Sound->Add_To_Scene(true);
    else
      Sound->Play(true);
    Active = true;
  } else if (Active && EndFrame != -1 && (frame > EndFrame || frame < StartFrame)) {
    Sound->Stop(true);
    if (Loop && Sound->Is_In_Scene()) Sound->Remove_From_Scene();
    Active = false;
  }
  MeshSound_Debug_Print(Mono, MONO_COLUMN, 17, " %s:%s ", Name.c_str(), bone_name);
  MeshSound_Debug_Print(Mono, MONO_COLUMN, 18, " %s(%d<%d<%d)", Active ? "on" : "off", StartFrame, frame, EndFrame);
  if (BoneName.empty()) return;
  // The positions before and after the move give the distance covered since the last update, from
  // which the pitch is worked out.
  const Vector3 before = Sound->Get_Position();
  Sound->Set_Transform(Bone_Transform(Mesh, Bone));
  const Vector3 after = Sound->Get_Position();
  MeshSound_Debug_Print(Mono, MONO_COLUMN, 19, " at(%1.1f,%1.1f,%1.1f->%1.1f,%1.1f,%1.1f)", double(before.x),
                        double(before.y), double(before.z), double(after.x), double(after.y), double(after.z));
  if (PitchSpeed <= 0.0f) return;
  // Without a configured rate, the first update takes the effect's own rate as the base and
  // changes nothing yet.
  if (PlaybackRate == 0) {
    PlaybackRate = Sound->Get_Playback_Rate();
    return;
  }
  const Vector3 d = after - before;
  float speed = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // With no time elapsed the plain distance stands in for the speed, which avoids a division by
  // zero.
  if (elapsed != 0.0f) speed /= elapsed;
  // Computed from the fixed base rate, so changes do not build up over updates. With PitchSpeed
  // 10, PitchChange 100 and base 22050, a speed of 30 gives 24050 and a standstill gives 21050.
  const float rate = (speed - PitchSpeed) * PitchChange + float(PlaybackRate);
  const int new_rate = rate > 0.0f && rate < 1.0e6f ? static_cast<int>(rate) : PlaybackRate;
  MeshSound_Debug_Print(Mono, MONO_COLUMN, 20, " vel(%1.1f->%1.1f)bpr(%d->%d)", double(speed),
                        double(speed - PitchSpeed), PlaybackRate, new_rate);
  if (rate > 0.0f && rate < 1.0e6f) Sound->Set_Playback_Rate(new_rate);
}

// ---- sets ----

ModelSoundSetClass::ModelSoundSetClass(const INIClass& ini, const char* section) {
  if (section == nullptr) return;
  // Keys are read from "0" upwards until one is missing or empty, so a gap in the numbering ends
  // the set. A sub-section without a Name is merely skipped.
  for (int index = 0;; ++index) {
    char key[16];
    std::snprintf(key, sizeof(key), "%d", index);
    char value[256];
    if (ini.Get_String(section, key, "", value, sizeof(value)) <= 0) break;
    const std::string sub = std::string(section) + "\\" + value;
    char name[255];
    if (ini.Get_String(sub.c_str(), "Name", "", name, sizeof(name)) <= 0) {
      DEBUG_WARN("sound", "model sounds [%s]: no Name; skipped", sub.c_str());
      continue;
    }
    char bone[256];
    ini.Get_String(sub.c_str(), "Bone", "", bone, sizeof(bone));
    const float fps = ini.Get_Float(sub.c_str(), "FPS", 15.0f);
    const float time = ini.Get_Float(sub.c_str(), "Time", 0.0f);
    const float duration = ini.Get_Float(sub.c_str(), "Duration", -1.0f);
    char anims[256];
    ini.Get_String(sub.c_str(), "Anim", "1", anims, sizeof(anims));
    // One sound is made per listed animation. "Time3" and "Duration3" override the common Time and
    // Duration for animation 3 alone.
    for (int animation : Animations(anims)) {
      auto sound = std::make_unique<MeshSoundClass>(name, bone);
      std::snprintf(key, sizeof(key), "Time%d", animation);
      const float start = ini.Get_Float(sub.c_str(), key, time);
      sound->StartFrame = Frame_Of(start, fps);
      std::snprintf(key, sizeof(key), "Duration%d", animation);
      const float length = ini.Get_Float(sub.c_str(), key, duration);
      // StartFrame is already in frames, so the length is converted first and Frame_Of gets a rate
      // of 1. At 15 FPS, Time 0.5 and Duration 1 give start 7 and end 15 + 7 = 22. A length of 0
      // or less keeps EndFrame at -1.
      if (length > 0.0f) sound->EndFrame = Frame_Of(length * fps + float(sound->StartFrame), 1.0f);
      sound->Volume = ini.Get_Float(sub.c_str(), "Volume", -1.0f);
      sound->Priority = ini.Get_Float(sub.c_str(), "Priority", -1.0f);
      sound->DropOffRadius = ini.Get_Float(sub.c_str(), "DropOffRadius", -1.0f);
      // The default depends on the common Time, not on a per-animation one: sounds starting with
      // the animation loop unless told otherwise.
      sound->Loop = ini.Get_Bool(sub.c_str(), "Loop", time == 0.0f);
      sound->PitchSpeed = ini.Get_Float(sub.c_str(), "PitchSpeed", -1.0f);
      sound->PitchChange = ini.Get_Float(sub.c_str(), "PitchChange", 1.0f);
      sound->PlaybackRate = ini.Get_Int(sub.c_str(), "PlaybackRate", 0);
      sound->Mono = ini.Get_Bool(sub.c_str(), "Mono", false);
      auto& list = Lists[animation].Sounds;
      list.insert(list.begin(), std::move(sound));
    }
  }
}

ModelSoundSetClass::~ModelSoundSetClass() = default;

MeshSoundListClass* ModelSoundSetClass::Find_List(int animation) {
  auto it = Lists.find(animation);
  return it != Lists.end() ? &it->second : nullptr;
}

// Other animations' lists stay active. The sounds do not start here but at the next Update_All,
// when the stored frame is examined.
void ModelSoundSetClass::Attach_Anim(int animation, int frame, RenderObjClass* model) {
  MeshSoundListClass* list = Find_List(animation);
  if (list == nullptr) return;
  for (auto& sound : list->Sounds) sound->Attach_To_Mesh(model);
  list->Active = true;
  list->CurrentFrame = frame;
}

void ModelSoundSetClass::Set_Frame(int animation, int frame) {
  if (MeshSoundListClass* list = Find_List(animation)) list->CurrentFrame = frame;
}

// Destroys the sounds, which stops them and releases their references. The empty list stays in the
// map, so attaching this animation again plays nothing.
void ModelSoundSetClass::Clear_Anim(int animation) {
  MeshSoundListClass* list = Find_List(animation);
  if (list == nullptr) return;
  list->Sounds.clear();
  list->Active = false;
  list->CurrentFrame = 0;
}

void ModelSoundSetClass::Update_All(float elapsed) {
  for (auto& [animation, list] : Lists) {
    if (!list.Active) continue;
    for (auto& sound : list.Sounds) sound->Update(list.CurrentFrame, elapsed);
  }
}
