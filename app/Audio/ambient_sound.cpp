/*
 * Builds the background sound of a place from per-channel lists and keeps it running against a
 * clock the caller supplies. Channels are allocated first, then filled by the Add methods;
 * Set_Channel silences the old sounds, starts the loops and draws first times for the random
 * sounds. After that, regular calls to Update or Update_At play whatever random sound has come due
 * and give up finished ones. Sounds started this way are held in Active, except tracked loops,
 * which stay with their own entry so that they can follow a bone.
 */
#include "app/Audio/ambient_sound.h"

#include <algorithm>

#include "Qflib/random.h"
#include "app/Audio/sound_library.h"
#include "base/report/debug_report.h"
#include "engine/audio/audio_hooks.h"
#include "engine/audio/sound_effect.h"
#include "engine/math/qfmath.h"

namespace {

// Equal delays return the minimum without drawing a random number, so 3000 and 3000 always give
// 3000.
int Draw_Delay(int min_delay, int max_delay) {
  return max_delay > min_delay ? ProgramRandom.Get_Range(min_delay, max_delay) : min_delay;
}

// Works on the caller's own variables, so the exchanged values are what gets stored: 900 and 300
// become 300 and 900.
void Order_Delays(const char* name, int& min_delay, int& max_delay) {
  if (min_delay <= max_delay) return;
  DEBUG_WARN("ambient", "%s: minimum delay %d is above the maximum %d; exchanged", name, min_delay, max_delay);
  std::swap(min_delay, max_delay);
}

void Release_Object(RenderObjClass* object) {
  const SoundRenderObjHooks& hooks = Get_Sound_Render_Obj_Hooks();
  if (object != nullptr && hooks.Release_Ref != nullptr) hooks.Release_Ref(object);
}

// The bone index of a render object, or 0 (the root, or no such bone, or no render objects yet).
int Bone_Of(RenderObjClass* object, const char* bone_name) {
  // The 0 returned here makes the tracked Add methods leave before they call a hook.
  if (!Have_Sound_Render_Obj_Hooks()) return 0;
  return Get_Sound_Render_Obj_Hooks().Get_Bone_Index(object, bone_name);
}

Matrix3x4 Bone_Transform(RenderObjClass* object, int bone) {
  if (!Have_Sound_Render_Obj_Hooks()) return Matrix3x4();
  return Get_Sound_Render_Obj_Hooks().Get_Bone_Transform(object, bone);
}

// A sound stopped at once also leaves the sound scene, where nothing would end it any more.
void Silence(SoundEffectClass* sound, int fade_ms) {
  if (sound == nullptr) return;
  if (fade_ms > 0) {
    sound->Fade_Out(fade_ms);
  } else {
    sound->Stop(true);
    if (sound->Is_In_Scene()) sound->Remove_From_Scene();
  }
}

}  // namespace

// Zero leaves the manager without channels until Allocate_Channels is called, which would report a
// count of 0.
AmbientSoundManagerClass::AmbientSoundManagerClass(int channels) {
  if (channels != 0) Allocate_Channels(channels);
}

AmbientSoundManagerClass::~AmbientSoundManagerClass() { Stop_All(); }

// Works once per filling: a second call is refused until Stop_All has set NumChannels back to 0.
void AmbientSoundManagerClass::Allocate_Channels(int channels) {
  if (REPORT_IF(NumChannels != 0)) return;
  if (REPORT_IF(channels <= 0)) return;
  NumChannels = channels;
  LoopingSounds.assign(size_t(channels), {});
  // These lists hold unique_ptr entries, which cannot be copied, so they are resized rather than
  // assigned from a sample.
  RandomSounds.resize(size_t(channels));
  TrackedLoopingSounds.resize(size_t(channels));
  TrackedRandomSounds.resize(size_t(channels));
}

// Before allocation NumChannels is 0, so even channel 0 is refused.
bool AmbientSoundManagerClass::Valid_Channel(int channel) const {
  if (REPORT_IF(channel >= NumChannels)) return false;
  if (REPORT_IF(channel < 0)) return false;
  return true;
}

// Only stores the name. A loop added to the channel that is already current stays silent until the
// next Set_Channel.
void AmbientSoundManagerClass::Add_Looping_Sound(int channel, const char* name) {
  if (!Valid_Channel(channel) || REPORT_IF(name == nullptr)) return;
  LoopingSounds[size_t(channel)].push_back(name);
}

void AmbientSoundManagerClass::Add_Random_Sound(int channel, const char* name, int min_delay, int max_delay,
                                                float min_pan, float max_pan, bool fixed_position) {
  if (!Valid_Channel(channel) || REPORT_IF(name == nullptr)) return;
  Order_Delays(name, min_delay, max_delay);
  auto r = std::make_unique<AmbientRandomSound>();
  r->Name = name;
  r->MinDelay = min_delay;
  r->MaxDelay = max_delay;
  // The pans are put in order without a report, so Step can add a share of a range that is never
  // negative.
  r->MinPan = std::min(min_pan, max_pan);
  r->MaxPan = std::max(min_pan, max_pan);
  r->FixedPosition = fixed_position;
  RandomSounds[size_t(channel)].push_back(std::move(r));
}

void AmbientSoundManagerClass::Add_Tracked_Looping_Sound(int channel, const char* name, RenderObjClass* object,
                                                         const char* bone_name) {
  if (!Valid_Channel(channel) || REPORT_IF(name == nullptr) || REPORT_IF(object == nullptr) || REPORT_IF(bone_name == nullptr))
    return;
  // The bone is looked up before a reference is taken, so leaving here has nothing to give back. A
  // bone other than 0 also shows that the hooks are installed.
  const int bone = Bone_Of(object, bone_name);
  if (bone == 0) return;
  auto t = std::make_unique<TrackedLoopingSound>();
  t->Name = name;
  t->RenderObj = object;
  Get_Sound_Render_Obj_Hooks().Add_Ref(object);
  t->Bone = bone;
  TrackedLoopingSounds[size_t(channel)].push_back(std::move(t));
}

// The entry keeps the object and bone, not a sound. Step asks for the bone's transform at each
// play, so the sound starts where the bone is then and is not attached to it.
void AmbientSoundManagerClass::Add_Tracked_Random_Sound(int channel, const char* name, int min_delay, int max_delay,
                                                        RenderObjClass* object, const char* bone_name) {
  if (!Valid_Channel(channel) || REPORT_IF(name == nullptr) || REPORT_IF(object == nullptr) || REPORT_IF(bone_name == nullptr))
    return;
  const int bone = Bone_Of(object, bone_name);
  if (bone == 0) return;
  Order_Delays(name, min_delay, max_delay);
  auto t = std::make_unique<TrackedRandomSound>();
  t->RenderObj = object;
  Get_Sound_Render_Obj_Hooks().Add_Ref(object);
  t->Bone = bone;
  t->Name = name;
  t->MinDelay = min_delay;
  t->MaxDelay = max_delay;
  TrackedRandomSounds[size_t(channel)].push_back(std::move(t));
}

// An invalid channel leaves the present atmosphere playing. Choosing the current channel again
// restarts its loops and redraws its delays.
void AmbientSoundManagerClass::Set_Channel(int channel, int fade_ms, int now) {
  if (!Valid_Channel(channel)) return;
  CurrentChannel = channel;
  Stop_Active(fade_ms);
  for (const std::string& name : LoopingSounds[size_t(channel)]) Active.push_back(SoundLibraryClass::Play_Sound(name.c_str(), 1));
  for (auto& t : TrackedLoopingSounds[size_t(channel)]) {
    SoundEffectClass* sound = SoundLibraryClass::Play_3D_Sound(t->Name.c_str(), Bone_Transform(t->RenderObj, t->Bone), 0, 1.0f);
    if (sound == nullptr) continue;
    // The transform only sets the starting place; the attachment ties the sound to the bone from
    // then on.
    sound->Attach_To_Object(t->RenderObj, t->Bone);
    sound->Add_To_Scene(true);
    // Stop_Active above has already emptied each Sound, so this is a guard against losing a held
    // reference by overwriting it.
    if (t->Sound != nullptr) {
      DEBUG_WARN("ambient", "tracked sound %s was still held; replaced", t->Name.c_str());
      t->Sound->Release_Ref();
    }
    t->Sound = sound;
  }
  // Random sounds wait out a first delay instead of sounding at the switch: at 10000 with delays
  // of 2000 to 5000, the first is due between 12000 and 15000.
  for (auto& r : RandomSounds[size_t(channel)]) r->NextTime = now + Draw_Delay(r->MinDelay, r->MaxDelay);
  for (auto& t : TrackedRandomSounds[size_t(channel)]) t->NextTime = now + Draw_Delay(t->MinDelay, t->MaxDelay);
}

// Without a transform, sounds of fixed position play with a pan instead, and tracked random sounds
// are passed over. Their times stay as they are, so an overdue one plays at the next Update_At.
void AmbientSoundManagerClass::Update(int now) { Step(now, nullptr); }

void AmbientSoundManagerClass::Update_At(int now, const Matrix3x4& transform) { Step(now, &transform); }

void AmbientSoundManagerClass::Step(int now, const Matrix3x4* transform) {
  // No channel is current before the first Set_Channel and after Stop_All.
  if (CurrentChannel == -1) return;
  if (REPORT_IF(CurrentChannel >= NumChannels)) return;
  for (auto& r : RandomSounds[size_t(CurrentChannel)]) {
    // With NextTime 12000, a call at 11990 gives -10 and waits, while one at 12005 gives 5 and
    // plays.
    if (now - r->NextTime < 0) continue;
    SoundEffectClass* sound = nullptr;
    if (r->FixedPosition && transform != nullptr) {
      sound = SoundLibraryClass::Play_3D_Sound(r->Name.c_str(), *transform, 1, 1.0f);
    } else {
      sound = SoundLibraryClass::Play_Sound(r->Name.c_str(), 1);
      // Pans of 0.25 to 0.75 and a random value of 0.5 give 0.25 + 0.5 * 0.5 = 0.5.
      if (sound != nullptr) sound->Set_Pan(r->MinPan + QFMath::Random_Float() * (r->MaxPan - r->MinPan));
    }
    Active.push_back(sound);
    // Counted from now and not from the missed time, so a late call plays the sound once rather
    // than catching up in a burst.
    r->NextTime = now + Draw_Delay(r->MinDelay, r->MaxDelay);
  }
  if (transform != nullptr) {
    for (auto& t : TrackedRandomSounds[size_t(CurrentChannel)]) {
      if (now - t->NextTime < 0) continue;
      Active.push_back(SoundLibraryClass::Play_3D_Sound(t->Name.c_str(), Bone_Transform(t->RenderObj, t->Bone), 1, 1.0f));
      t->NextTime = now + Draw_Delay(t->MinDelay, t->MaxDelay);
    }
  }
  std::vector<SoundEffectClass*> kept;
  kept.reserve(Active.size());
  for (SoundEffectClass* sound : Active) {
    if (sound != nullptr && sound->Get_State() == SoundEffectClass::STATE_STOPPED)
      sound->Release_Ref();
    else
      kept.push_back(sound);
  }
  Active.swap(kept);
}

// Tracked loops are stopped in all channels, not just the current one. CurrentChannel is kept, so
// later updates still play random sounds, while loops need a new Set_Channel.
void AmbientSoundManagerClass::Stop_Active(int fade_ms) {
  std::vector<SoundEffectClass*> active = std::move(Active);
  Active.clear();
  for (SoundEffectClass* sound : active) {
    if (sound == nullptr) continue;
    Silence(sound, fade_ms);
    sound->Release_Ref();
  }
  for (auto& channel : TrackedLoopingSounds) {
    for (auto& t : channel) {
      if (t->Sound == nullptr) continue;
      Silence(t->Sound, fade_ms);
      t->Sound->Remove_From_Scene();
      t->Sound->Release_Ref();
      t->Sound = nullptr;
    }
  }
}

void AmbientSoundManagerClass::Stop_All() {
  // Sounds go first, while the objects that tracked loops are attached to are still referenced.
  Stop_Active(0);
  for (auto& channel : TrackedLoopingSounds)
    for (auto& t : channel) Release_Object(t->RenderObj);
  for (auto& channel : TrackedRandomSounds)
    for (auto& t : channel) Release_Object(t->RenderObj);
  LoopingSounds.clear();
  RandomSounds.clear();
  TrackedLoopingSounds.clear();
  TrackedRandomSounds.clear();
  // Back to the unallocated state, so Allocate_Channels may be called again.
  NumChannels = 0;
  CurrentChannel = -1;
}

// Out-of-range numbers give null without a report. The entry stays at its address when more sounds
// are added, and lives until Stop_All.
const AmbientRandomSound* AmbientSoundManagerClass::Peek_Random_Sound(int channel, int index) const {
  if (channel < 0 || channel >= NumChannels || index < 0 || index >= static_cast<int>(RandomSounds[size_t(channel)].size()))
    return nullptr;
  return RandomSounds[size_t(channel)][size_t(index)].get();
}

// Counts the stored entries, whether or not they are sounding.
int AmbientSoundManagerClass::Get_Tracked_Count(int channel) const {
  if (channel < 0 || channel >= NumChannels) return 0;
  return static_cast<int>(TrackedLoopingSounds[size_t(channel)].size() + TrackedRandomSounds[size_t(channel)].size());
}
