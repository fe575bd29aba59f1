/*
 * Stores function pointers installed from outside and wraps them so that callers get a neutral
 * answer while a slot is empty. The two single hooks are atomics that their wrappers read once per
 * call; the render object hooks are one plain struct, replaced whole and read by reference without
 * a lock. The same storage feeds the slot table handed to the hook check. A small scope guard
 * pairs the sound system's Lock and Unlock.
 */
#include "engine/audio/audio_hooks.h"

#include <atomic>

#include "platform/audio/sound_system.h"

namespace {
std::atomic<AudioFrameStepHook> FrameStepHook{nullptr};
SoundRenderObjHooks RenderObjHooks;
std::atomic<SoundDisplayTextHook> DisplayTextHook{nullptr};
}  // namespace

void Set_Audio_Frame_Step_Hook(AudioFrameStepHook hook) { FrameStepHook = hook; }
AudioFrameStepHook Get_Audio_Frame_Step_Hook() { return FrameStepHook; }

uint32_t Get_Audio_Frame_Step() {
  // One read into a local, so the pointer tested is the pointer called even if another thread
  // swaps the hook in between.
  AudioFrameStepHook hook = FrameStepHook;
  return hook != nullptr ? hook() : 0;
}

void Set_Sound_Render_Obj_Hooks(const SoundRenderObjHooks* hooks) { RenderObjHooks = hooks != nullptr ? *hooks : SoundRenderObjHooks{}; }

// The reference is to the live struct: a later Set changes what its holder sees.
const SoundRenderObjHooks& Get_Sound_Render_Obj_Hooks() { return RenderObjHooks; }

// All six members must be filled; a partly filled set counts as no hooks.
bool Have_Sound_Render_Obj_Hooks() {
  const SoundRenderObjHooks& h = RenderObjHooks;
  return h.Add_Ref != nullptr && h.Release_Ref != nullptr && h.Get_Bone_Index != nullptr &&
         h.Get_Bone_Transform != nullptr && h.Get_Refreshed_Transform != nullptr && h.Class_ID != nullptr;
}

void Set_Sound_Display_Text_Hook(SoundDisplayTextHook hook) { DisplayTextHook = hook; }
SoundDisplayTextHook Get_Sound_Display_Text_Hook() { return DisplayTextHook; }

namespace {

#define OBJECT_HOOK(member) TESS_HOOK_MEMBER(SoundRenderObjHooks, RenderObjHooks, member, Client)
constexpr std::array OBJECT_SLOTS = {
    OBJECT_HOOK(Add_Ref),        OBJECT_HOOK(Release_Ref),           OBJECT_HOOK(Get_Bone_Index),
    OBJECT_HOOK(Get_Bone_Transform), OBJECT_HOOK(Get_Refreshed_Transform), OBJECT_HOOK(Class_ID),
};
static_assert(Every_Member_Listed<SoundRenderObjHooks>(OBJECT_SLOTS));
#undef OBJECT_HOOK

constexpr std::array SINGLE_SLOTS = {
    TESS_HOOK_SLOT("Audio frame step hook", Get_Audio_Frame_Step_Hook(), Client),
    TESS_HOOK_SLOT("Sound display text hook", Get_Sound_Display_Text_Hook(), StartUp),  // the audio manager
};

constexpr auto SLOTS = Join_Hook_Slots(OBJECT_SLOTS, SINGLE_SLOTS);

}  // namespace

HookSlotTable Engine_Audio_Hook_Slots() { return SLOTS; }

const char* Get_Sound_Display_Text(const SoundEffectDefinitionClass* definition) {
  SoundDisplayTextHook hook = DisplayTextHook;
  return hook != nullptr && definition != nullptr ? hook(definition) : nullptr;
}

SoundSystemLockClass::SoundSystemLockClass() { plat::audio::Lock(); }
SoundSystemLockClass::~SoundSystemLockClass() { plat::audio::Unlock(); }
