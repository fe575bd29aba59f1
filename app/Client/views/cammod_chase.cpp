/*
 * Places the camera behind a followed object and decides when that placement comes into use. The
 * chase controller gives the manager's chase module the player's id, activates it and has it
 * compute a new placement on each update. The hold controller writes no placement: it watches for
 * the player's object and the clock, then files a chase request with the manager. The module also
 * hides and shows the followed object, so its target, its hide option and its active state have to
 * change together.
 */
#include "app/Client/views/cammod_chase.h"

#include <algorithm>
#include <cmath>

#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/math/matrix3x4.h"

namespace {
constexpr float HALF_PI = 1.5707964f;
}  // namespace

// ---- the chase module ----

ChaseCameraModuleClass::ChaseCameraModuleClass(SpaceClientClass* client) : CameraModuleClass(client) {
  Roll.Start(0.0f, 0.0f, ROLL_RATE);
}

// The id is looked up on each call and no pointer is kept, so callers have to expect null for a
// missing client or an unknown id.
ClientObjectClass* ChaseCameraModuleClass::Find_Followed() {
  return Client != nullptr ? Client->Find_Object(FollowedID) : nullptr;
}

void ChaseCameraModuleClass::Show_Followed(bool hidden) {
  if (ClientObjectClass* object = Find_Followed()) object->Set_Hidden(hidden);
}

void ChaseCameraModuleClass::Set_Target(int32_t game_id) {
  if (game_id == FollowedID) return;
  // The old object is shown before FollowedID changes, because Show_Followed acts on whatever that
  // id names; afterwards it would stay hidden.
  if (HideObject && Active) Show_Followed(false);
  FollowedID = game_id;
  if (HideObject && Active) Show_Followed(true);
}

void ChaseCameraModuleClass::Set_Hide_Object(bool on) {
  if (on == HideObject) return;
  HideObject = on;
  if (Active) Show_Followed(on);
}

void ChaseCameraModuleClass::Activate() {
  // Set even when the object is not found, so a later Set_Target still hides the new object if
  // HideObject is on.
  Active = true;
  ClientObjectClass* obj = Find_Followed();
  if (obj == nullptr) {
    FAIL_IF(!obj);
    return;
  }
  if (HideObject) obj->Set_Hidden(true);
  CameraModuleClass::Activate();
}

void ChaseCameraModuleClass::Update(Vector3& position, Quaternion& orientation) {
  ClientObjectClass* obj = Find_Followed();
  if (obj == nullptr) {
    FAIL_IF(!obj);
    return;
  }
  Compute_Placement(obj, &position, &orientation);
}

void ChaseCameraModuleClass::Deactivate() {
  Active = false;
  if (HideObject) Show_Followed(false);
  CameraModuleClass::Deactivate();
}

// Turns a copy of the object's transform step by step into the camera's. An active Roll advances
// by one frame step per call, so a second call in the same frame moves the lean on again.
bool ChaseCameraModuleClass::Compute_Placement(ClientObjectClass* obj, Vector3* des_pos, Quaternion* des_quat) {
  if (des_quat == nullptr) {
    FAIL_IF(!des_quat);
    return false;
  }
  if (des_pos == nullptr) {
    FAIL_IF(!des_pos);
    return false;
  }
  if (obj == nullptr) {
    FAIL_IF(!obj);
    return false;
  }
  Matrix3x4 m = obj->Get_Transform(false);

  float bank = obj->Get_Bank_Angle();
  // std::clamp passes NaN through, which would then reach Roll's target; infinities become 0 too,
  // not the limit.
  if (!std::isfinite(bank)) bank = 0.0f;
  bank = std::clamp(bank, -BANK_LIMIT, BANK_LIMIT);
  // A bank of 1.0 is clamped to 0.628 and gives a target lean of 0.157 radians, about 9 degrees.
  Roll.Set_Target(BANK_SHARE * bank);
  if (Roll.Is_Active()) Roll.Update(static_cast<float>(QF3D::Get_Frame_Time()));
  m.Rotate_X(Roll.Get_Current());

  // Keeps only the object's heading: its X axis is flattened and rescaled, Y is set square to it
  // and Z straight up. An X axis of (0.6, 0, 0.8) becomes (1, 0, 0). Pitch and the lean applied
  // above are dropped.
  if (!FollowTilt) {
    float x = m[0].x;
    float y = m[1].x;
    const float len2 = x * x + y * y;
    if (len2 > 0.0f) {
      const float inv = 1.0f / std::sqrt(len2);
      x *= inv;
      y *= inv;
    }
    m[0].x = x, m[0].y = -y, m[0].z = 0.0f;
    m[1].x = y, m[1].y = x, m[1].z = 0.0f;
    m[2].x = 0.0f, m[2].y = 0.0f, m[2].z = 1.0f;
  }

  // After these two quarter turns the camera's X points to the object's right, Y up and Z
  // backwards, so heading turns about the up axis and tilt about the sideways one.
  m.Rotate_Y(-HALF_PI);
  m.Rotate_Z(-HALF_PI);
  m.Rotate_Y(Heading);
  m.Rotate_X(-Tilt);

  const float d = CameraManagerClass::CHASE_BASE_DISTANCE * Distance;
  // Z points away from the view, so moving along it backs the camera off. Heading and tilt are
  // already in, which makes them swing the camera round the object; elevation comes after the move
  // and only turns the view.
  m.Set_Translation(m.Get_Translation() + m.Get_Z_Vector() * d);
  m.Rotate_X(Elevation);

  *des_pos = m.Get_Translation();
  Quaternion q = Build_Quaternion_From_Matrix3x4(m);
  q.Normalize();
  *des_quat = q;
  return true;
}

// ---- the chase controller ----

void ChaseCameraControllerClass::Start() {
  if (Manager == nullptr) return;
  ChaseCameraModuleClass* module = Manager->Peek_Chase_Module();
  // The target is set first because Activate looks it up.
  module->Set_Target(Client != nullptr ? Client->Get_Player_ID() : -1);
  module->Activate();
  FirstFrame = true;
}

void ChaseCameraControllerClass::Update(Vector3& position, Quaternion& orientation, int& blend_mode,
                                        int& look_object_id) {
  if (Manager != nullptr) Manager->Peek_Chase_Module()->Update(position, orientation);
  if (FirstFrame || (Client != nullptr && Client->Get_Camera_Mode() == 0)) {
    blend_mode = 2;
    FirstFrame = false;
  } else {
    blend_mode = 1;
  }
  look_object_id = Client != nullptr ? Client->Get_Player_ID() : -1;
}

void ChaseCameraControllerClass::Stop() {
  if (Manager != nullptr) Manager->Peek_Chase_Module()->Deactivate();
}

// ---- the hold controller ----

void HoldCameraControllerClass::Start() {
  StartTime = Client != nullptr ? Client->Peek_Current_Time() : 0;
  HadPlayer = Client != nullptr && Client->Get_Player_Object() != nullptr;
  Immediate = (Flags & 1u) != 0;
  // Immediate has taken the bit by now; clearing it lets Update treat a bit set later as a new
  // order and start over.
  Clear_Flag(0);
}

void HoldCameraControllerClass::Update(Vector3& /*position*/, Quaternion& /*orientation*/, int& blend_mode,
                                       int& /*look_object_id*/) {
  blend_mode = 0;
  if (Client == nullptr) return;
  if (!Immediate && (Flags & 1u) != 0) Start();
  const uint32_t now = Client->Peek_Current_Time();
  const bool player = Client->Get_Player_Object() != nullptr;
  // A player's object seen at 40000 ms, without Immediate, brings the request from 55001 ms on,
  // and again on each later update while this controller runs. If the object vanishes, the wait
  // begins anew with the next one. The unsigned difference stays right when the clock wraps.
  if (HadPlayer) {
    if (player) {
      if ((now - StartTime > HOLD_MS || Immediate) && Manager != nullptr)
        Manager->Add_Request(CameraManagerClass::REQUEST_CHASE);
    } else {
      HadPlayer = false;
    }
  } else if (player) {
    if (Immediate) {
      if (Manager != nullptr) Manager->Add_Request(CameraManagerClass::REQUEST_CHASE);
    } else {
      HadPlayer = true;
      StartTime = now;
    }
  }
}
