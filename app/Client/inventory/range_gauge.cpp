/*
 * Turns a target's distance and a range into the look and sound of a ring. Each Update picks one
 * of four bands, sets Frame and Angle for it, and touches the model only where these differ from
 * the previous call. The sound is held by handle and follows Sound_State, so it starts on a change
 * of state and not on every call.
 */
#include "app/Client/inventory/range_gauge.h"

#include <cmath>

#include "app/Client/interface/uv_control.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/math/matrix3x4.h"

namespace {
constexpr float HALF_PI = 1.5707963f;
}

ShortcutRangeGauge::ShortcutRangeGauge(RenderObjClass* slot_object) {
  if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) RenderObject = assets->Create_Render_Obj(MODEL_NAME);
  if (RenderObject == nullptr) {
    Fail_If_Reported("!RenderObject", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Make_Render_Obj_Unique(RenderObject, false);
  // Without a container the ring hangs from bone 0 of the slot's object itself.
  if (slot_object != nullptr) {
    RenderObjClass* container = slot_object->Get_Container();
    if (container != nullptr) container->Attach_To_Bone(RenderObject, container->Get_Sub_Object_Bone(slot_object));
    else slot_object->Attach_To_Bone(RenderObject, 0);
  }
  UVControl = std::make_unique<UVFrameControlClass>(RenderObject, 0, 0);
  // Starts hidden. Frame stays at -1 here, so the first visible update is sure to write a frame.
  Update(1.0f, 0.0f, MODE_HIDDEN, false);
}

ShortcutRangeGauge::~ShortcutRangeGauge() {
  // The UV control was built on the render object, so it goes before the object is released.
  UVControl.reset();
  if (RenderObject != nullptr) {
    if (RenderObject->Get_Container() != nullptr || RenderObject->Peek_Scene() != nullptr) RenderObject->Remove();
    RenderObject->Release_Ref();
  }
  Stop_Sound();
}

bool ShortcutRangeGauge::Is_Shown() const { return RenderObject != nullptr && !RenderObject->Is_Hidden(); }

void ShortcutRangeGauge::Set_Shown(bool shown) {
  if (RenderObject != nullptr && RenderObject->Is_Hidden() == shown) RenderObject->Set_Hidden(!shown);
}

void ShortcutRangeGauge::Stop_Sound() {
  if (Sound != nullptr) Stop_Held_Slot_Sound(Sound);
  Sound = nullptr;
}

void ShortcutRangeGauge::Set_Sound_State(int state) {
  if (state == Sound_State) return;
  Stop_Sound();
  if (state == SOUND_IN_RANGE) Sound = Play_Held_Slot_Sound(IN_RANGE_SOUND);
  Sound_State = state;
}

void ShortcutRangeGauge::Update(float distance, float range, int mode, bool with_sound) {
  if (!UVControl) return;
  // A range of 0 must not get past this point, as the bands below divide by it.
  if (mode == MODE_HIDDEN || distance < 0.0f || range <= 0.0f) {
    Set_Shown(false);
    Stop_Sound();
    Sound_State = SOUND_NONE;
    return;
  }
  Set_Shown(true);
  const int old_frame = Frame;
  const float old_angle = Angle;
  if (distance > 2.0f * range) {
    Frame = 0;
    Stop_Sound();
    Sound_State = SOUND_NONE;
  } else if (distance > range) {
    // At distance 15 and range 10 this is 15 * (1 - 0.5) = 7.5, cut to frame 7. Just outside the
    // range it stays below 15 and is cut to 14.
    Frame = static_cast<int>(15.0f * (1.0f - (distance - range) / range));
    // Each call takes a fifth off the turn, and a tiny rest snaps to 0 so that the transform stops
    // being rewritten.
    Angle = Angle > 0.0001f ? Angle * 0.8f : 0.0f;
    if (with_sound) Set_Sound_State(SOUND_SILENT);
  } else if (mode == MODE_IN_RANGE_ONLY) {
    Frame = 14;
    if (with_sound) Set_Sound_State(SOUND_SILENT);
  } else {
    Frame = 15;
    Angle += static_cast<float>(QF3D::Get_Frame_Time()) * 0.002f * (1.0f - distance / range);
    // Wraps at a quarter turn: 1.6 becomes about 0.029.
    if (Angle > HALF_PI) Angle = std::fmod(Angle, HALF_PI);
    if (with_sound) Set_Sound_State(SOUND_IN_RANGE);
  }
  if (Frame != old_frame) UVControl->Set_Value(Frame);
  if (Angle != old_angle && RenderObject != nullptr) {
    // The transform is rebuilt from the turn alone, so the position has to be read first and put
    // back.
    const Vector3 position = RenderObject->Get_Transform().Get_Translation();
    Matrix3x4 turn;
    turn.Rotate_Z(-Angle);
    turn.Set_Translation(position);
    RenderObject->Set_Transform(turn);
  }
}
