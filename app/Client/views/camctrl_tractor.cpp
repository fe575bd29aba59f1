// The tractor, emote and rescue cameras: short sequences that watch the ship without moving it.

#include <cmath>

#include "app/Client/session/sclient.h"
#include "app/Client/views/camctrl_common.h"
#include "app/Client/world/client_object.h"
#include "base/report/debug_report.h"

using namespace camctrl;

// ---- tractor ----

TractorCameraControllerClass::TractorCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager)
    : CameraControllerClass(client, manager), Module(std::make_unique<LookAtCameraModuleClass>(client)) {}

// Films the loot from behind the ship. If the loot is gone it asks for the end of the sequence,
// and in both early returns the module is not activated.
void TractorCameraControllerClass::Place() {
  const int32_t loot_id = Client->Camera_Target(CameraManagerClass::TARGET_LOOT);
  ClientObjectClass* loot = Client->Find_Object(loot_id);
  if (loot == nullptr) {
    Manager->Add_Request(CameraManagerClass::REQUEST_TRACTOR_DONE);
    return;
  }
  ClientObjectClass* ship = Client->Get_Player_Object();
  if (ship == nullptr) {
    FAIL_IF(!ship);
    return;
  }
  // The constant is 45 degrees, so a draw of 0.5 gives 22.5 degrees, or 157.5 when mirrored to the
  // other side.
  float a = Draw_Float() * 0.7853981573f;
  if (Draw_Range(0, 1) == 1) a = PI - a;
  Matrix3x4 frame;
  frame.Object_Look_At(ship->Get_Position(), loot->Get_Position(), 0.0f);
  // The negative x puts the eye on the far side of the ship from the loot, about 4.24 D from the
  // ship, so both lie ahead of the camera.
  Module->Eye = frame * Vector3(-3.0f * D, 3.0f * D * std::cos(a), 3.0f * D * std::sin(a));
  Module->Level = true;
  Module->TargetID = loot_id;
  Module->Activate();
}

void TractorCameraControllerClass::Start() {
  Stage = 1;
  Place();
  StartTime = Client->Peek_Current_Time();
  // Remembered so that Update can notice when the client switches to another piece of loot.
  LootID = Client->Camera_Target(CameraManagerClass::TARGET_LOOT);
}

// Stage 1 follows the loot, stage 2 holds on the ship for 1000 time units after it arrives, and
// stage 3 reports the end. A timeout or a missing ship skips the hold.
void TractorCameraControllerClass::Update(Vector3& position, Quaternion& orientation, int& blend_mode,
                                          int& /*look_object_id*/) {
  const uint32_t now = Client->Peek_Current_Time();
  if (Stage == 2) {
    if (Time_Passed(now, EndTime)) Stage = 3;
  } else if (Stage == 1) {
    if (now - StartTime > 15000u) {
      Stage = 3;
    } else {
      ClientObjectClass* loot = Client->Find_Object(Client->Camera_Target(CameraManagerClass::TARGET_LOOT));
      ClientObjectClass* ship = Client->Get_Player_Object();
      if (ship == nullptr) {
        Stage = 3;
      } else {
        bool on_its_way = false;
        if (loot != nullptr) {
          const float r = loot->Get_Radius();
          // Compares squares to avoid a root. With a loot radius equal to D, the loot counts as
          // arrived once it is closer than about 1.41 D. Loot that can no longer be found counts
          // as arrived too, because the flag stays false.
          on_its_way = (loot->Get_Position() - ship->Get_Position()).Length2() >= D * D + r * r;
        }
        if (!on_its_way) {
          Stage = 2;
          EndTime = now + 1000u;
          Module->TargetID = ship->Get_Game_ID();
        }
      }
    }
  }
  // A new target restarts the whole sequence, including the 15000 timeout, but only while the loot
  // is still being followed. During the hold a change is ignored.
  if (Stage == 1 && LootID != Client->Camera_Target(CameraManagerClass::TARGET_LOOT)) {
    Stop();
    Start();
  }
  Module->Update(position, orientation);
  if (Stage == 3) {
    Manager->Add_Request(CameraManagerClass::REQUEST_TRACTOR_DONE);
    // Camera_Target hands back a reference, so this clears the client's loot target. Stage is
    // already 3, so the change cannot trigger the restart above.
    Client->Camera_Target(CameraManagerClass::TARGET_LOOT) = 0;
  }
  blend_mode = 1;
}

void TractorCameraControllerClass::Stop() { Module->Deactivate(); }

// ---- emote ----

EmoteCameraControllerClass::EmoteCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager)
    : CameraControllerClass(client, manager), Module(std::make_unique<LookAtCameraModuleClass>(client)) {}

void EmoteCameraControllerClass::Start() {
  ClientObjectClass* ship = Client->Get_Player_Object();
  if (ship == nullptr) {
    FAIL_IF(!ship);
    return;
  }
  const Vector3 camera = Manager->Get_Position();
  const Vector3 s = ship->Get_Position();
  const Vector3 d = s - camera;
  const float length = d.Length();
  // Keeps the present camera position if it is at least 4 D from the ship; otherwise it backs off
  // along the same line of sight. From 2 D away the factor is 2 and the eye ends up 4 D out. At
  // zero distance there is no direction to use, so the eye is the ship's position and the division
  // is avoided.
  if (length < 4.0f * D) {
    Module->Eye = length > 0.0f ? s - d * (4.0f * D / length) : s;
  } else {
    Module->Eye = camera;
  }
  Module->Level = true;
  Module->TargetID = Client->Get_Player_ID();
  Module->Activate();
}

// Neither this controller nor the rescue one below raises a done request; they run until something
// else stops them.
void EmoteCameraControllerClass::Update(Vector3& position, Quaternion& orientation, int& blend_mode,
                                        int& /*look_object_id*/) {
  Module->Update(position, orientation);
  blend_mode = 1;
}

void EmoteCameraControllerClass::Stop() { Module->Deactivate(); }

// ---- rescue ----

RescueCameraControllerClass::RescueCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager)
    : CameraControllerClass(client, manager), Module(std::make_unique<InterpCameraModuleClass>(client)) {}

void RescueCameraControllerClass::Start() {
  ClientObjectClass* ship = Client->Get_Player_Object();
  if (ship == nullptr) {
    FAIL_IF(!ship);
    return;
  }
  const Matrix3x4 transform = ship->Get_Transform(false);
  const Vector3 s = ship->Get_Position();
  const float sign = Draw_Range(0, 1) == 1 ? -1.0f : 1.0f;
  // The eye is half a D ahead and 1.75 D to a random side, roughly 1.82 D from the ship.
  const Vector3 eye = s + (transform.Get_X_Vector() * 0.5f + transform.Get_Y_Vector() * (sign * 1.75f)) * D;
  // The module receives a finished transform built from the ship's position at this moment. No
  // target ID is set, unlike in the look-at cameras above.
  Module->Transform.Camera_Look_At(eye, s, 0.0f);
  Module->Rate = Draw_Range(0, 1) == 1 ? 0.000005f : -0.000005f;
  Module->Axis = Draw_Range(0, 2);
  Module->Activate();
}

void RescueCameraControllerClass::Update(Vector3& position, Quaternion& orientation, int& blend_mode,
                                         int& /*look_object_id*/) {
  Module->Update(position, orientation);
  blend_mode = 1;
}

void RescueCameraControllerClass::Stop() { Module->Deactivate(); }
