#pragma once
// What the audio library needs from the engine above it, as small hooks that answer neutrally while
// they are empty, and the scoped hold of the sound system's lock.
//
//   Frame step       milliseconds between the engine's last two frame times (its frame cycle's
//                    sync); 0 while empty. The client's hook install fills it.
//   Render objects   what sounds attached to a render object ask of it: a reference, a bone index by
//                    name, a bone's transform, the object's transform after its refresh and its class
//                    id (8 = camera). Without hooks nothing attaches. The client's hook install fills
//                    them.
//   Display texts    the display text of a sound definition, for the play callbacks; the audio
//                    manager installs it when it is made.

#include <cstdint>

#include "Qflib/hook_census.h"
#include "engine/math/matrix3x4.h"

class RenderObjClass;
class SoundEffectDefinitionClass;

using AudioFrameStepHook = uint32_t (*)();
void Set_Audio_Frame_Step_Hook(AudioFrameStepHook hook);
AudioFrameStepHook Get_Audio_Frame_Step_Hook();
uint32_t Get_Audio_Frame_Step();

struct SoundRenderObjHooks {
  void (*Add_Ref)(RenderObjClass* object) = nullptr;
  void (*Release_Ref)(RenderObjClass* object) = nullptr;
  int (*Get_Bone_Index)(RenderObjClass* object, const char* bone_name) = nullptr;
  Matrix3x4 (*Get_Bone_Transform)(RenderObjClass* object, int bone) = nullptr;
  Matrix3x4 (*Get_Refreshed_Transform)(RenderObjClass* object) = nullptr;
  int (*Class_ID)(RenderObjClass* object) = nullptr;
};
// Copies the hooks; null goes back to none.
void Set_Sound_Render_Obj_Hooks(const SoundRenderObjHooks* hooks);
const SoundRenderObjHooks& Get_Sound_Render_Obj_Hooks();
bool Have_Sound_Render_Obj_Hooks();

using SoundDisplayTextHook = const char* (*)(const SoundEffectDefinitionClass* definition);
void Set_Sound_Display_Text_Hook(SoundDisplayTextHook hook);
SoundDisplayTextHook Get_Sound_Display_Text_Hook();
const char* Get_Sound_Display_Text(const SoundEffectDefinitionClass* definition);

// The audio library's slots for the start-up check (Qflib/hook_census.h).
HookSlotTable Engine_Audio_Hook_Slots();

// Holds the sound system's lock for a scope (it nests).
class SoundSystemLockClass {
 public:
  SoundSystemLockClass();
  ~SoundSystemLockClass();
  SoundSystemLockClass(const SoundSystemLockClass&) = delete;
  SoundSystemLockClass& operator=(const SoundSystemLockClass&) = delete;
};
