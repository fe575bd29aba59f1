#pragma once
// A stand-in render object for the audio library's render-object hooks: a reference count and the
// transform of every bone; the bone named by the test has the given index, every other name 0.

#include <string>

#include "engine/audio/audio_hooks.h"
#include "engine/math/matrix3x4.h"

struct FakeModel {
  int Refs = 0;
  Matrix3x4 Bone;
};

inline FakeModel* Fake(RenderObjClass* o) { return reinterpret_cast<FakeModel*>(o); }
inline RenderObjClass* As_Obj(FakeModel& f) { return reinterpret_cast<RenderObjClass*>(&f); }

inline std::string& Fake_Bone_Name() {
  static std::string name;
  return name;
}

inline void Install_Fake_Model_Hooks(const char* bone_name, int bone_index) {
  static int index = 0;
  Fake_Bone_Name() = bone_name;
  index = bone_index;
  SoundRenderObjHooks hooks;
  hooks.Add_Ref = [](RenderObjClass* o) { ++Fake(o)->Refs; };
  hooks.Release_Ref = [](RenderObjClass* o) { --Fake(o)->Refs; };
  hooks.Get_Bone_Index = [](RenderObjClass*, const char* name) { return Fake_Bone_Name() == name ? index : 0; };
  hooks.Get_Bone_Transform = [](RenderObjClass* o, int) { return Fake(o)->Bone; };
  hooks.Get_Refreshed_Transform = [](RenderObjClass*) { return Matrix3x4(); };
  hooks.Class_ID = [](RenderObjClass*) { return 0; };
  Set_Sound_Render_Obj_Hooks(&hooks);
}
