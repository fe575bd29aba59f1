// The journey cameras: warp (departure, cruise on the chase camera, cuts at the route's waypoints,
// arrival), the stargate approach and the sector entry.

#include <algorithm>
#include <cmath>

#include "Qflib/random.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/camctrl_common.h"
#include "app/Client/views/cammod_chase.h"
#include "app/Client/world/client_object.h"
#include "base/report/debug_report.h"

using namespace camctrl;

// ---- warp ----

WarpCameraControllerClass::WarpCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager)
    : CameraControllerClass(client, manager), Module(std::make_unique<LookAtCameraModuleClass>(client)) {}

// Returns null when no route hook is installed, when the hook answers -1, or when the object
// cannot be found. The hook may have set is_last even then, so callers must check the pointer
// before relying on the flag.
ClientObjectClass* WarpCameraControllerClass::Current_Waypoint(bool* is_last) {
  *is_last = false;
  const CinematicCameraHooks& hooks = Get_Cinematic_Camera_Hooks();
  if (hooks.Get_Route_Waypoint == nullptr) return nullptr;
  const int32_t id = hooks.Get_Route_Waypoint(Client, is_last);
  if (id == -1) return nullptr;
  return Client->Find_Object(id);
}

void WarpCameraControllerClass::Finish_Placement(const Vector3& eye) {
  Module->Eye = eye;
  Module->Level = true;
  Module->TargetID = Client->Get_Player_ID();
  Module->Activate();
}

void WarpCameraControllerClass::Place_Departure() {
  ClientObjectClass* ship = Client->Get_Player_Object();
  if (ship == nullptr) return;
  bool last = false;
  ClientObjectClass* waypoint = Current_Waypoint(&last);
  const Vector3 s = ship->Get_Position();
  // Without a waypoint the ship's nose stands in for the direction of travel.
  const Vector3 dir = waypoint != nullptr ? waypoint->Get_Position() - s : ship->Get_Transform(false).Get_X_Vector();
  // The constant is 36 degrees, so the angle is spread around zero: a draw of 0.75 gives 9
  // degrees.
  const float a = (Draw_Float() - 0.5f) * 0.62831855f;
  const Matrix3x4 frame = Build_Matrix_From_Direction(dir, s);
  const Vector3 first = frame * Vector3(2.0f * D, 1.25f * D * std::cos(a), 1.25f * D * std::sin(a));
  const Vector3 second = frame * Vector3(2.0f * D, 1.25f * D * std::cos(a + PI), 1.25f * D * std::sin(a + PI));
  const Vector3 camera = Manager->Get_Position();
  // The two candidates lie half a turn apart around the course. Taking the one nearer to the
  // present camera keeps the opening move short.
  Finish_Placement((first - camera).Length2() < (second - camera).Length2() ? first : second);
}

void WarpCameraControllerClass::Place_Waypoint() {
  ClientObjectClass* ship = Client->Get_Player_Object();
  if (ship == nullptr) return;
  bool last = false;
  ClientObjectClass* waypoint = Current_Waypoint(&last);
  const Vector3 s = ship->Get_Position();
  // The eye is set three quarters of the way to the waypoint: 750 units for one 1000 away, the
  // same as the fallback. The distance is laid along the ship's nose, not along the line to the
  // waypoint.
  const float length = waypoint != nullptr ? (waypoint->Get_Position() - s).Length() * 0.75f : 750.0f;
  float a = (Draw_Float() - 0.5f) * 0.62831855f;
  if (Draw_Range(0, 1) == 1) a += PI;
  const Matrix3x4 frame = Build_Matrix_From_Direction(ship->Get_Transform(false).Get_X_Vector(), s);
  Finish_Placement(frame * Vector3(length, 2.0f * D * std::cos(a), 2.0f * D * std::sin(a)));
}

void WarpCameraControllerClass::Place_Arrival() {
  ClientObjectClass* ship = Client->Get_Player_Object();
  if (ship == nullptr) return;
  bool last = false;
  ClientObjectClass* waypoint = Current_Waypoint(&last);
  const Vector3 s = ship->Get_Position();
  const Vector3 dir = waypoint != nullptr ? waypoint->Get_Position() - s : ship->Get_Transform(false).Get_X_Vector();
  float a = (Draw_Float() - 0.5f) * 0.62831855f;
  if (Draw_Range(0, 1) == 1) a += PI;
  // Velocity is per unit of the client clock, so this is the stretch the ship covers in 1000 time
  // units. At speed 2 the eye waits 2000 units ahead and the ship flies up to it.
  const float length = ship->Get_Velocity().Length() * 1000.0f;
  const Matrix3x4 frame = Build_Matrix_From_Direction(dir, s);
  Finish_Placement(frame * Vector3(length, 1.25f * D * std::cos(a), 1.25f * D * std::sin(a)));
}

void WarpCameraControllerClass::Start() {
  Phase = 0;
  Place_Departure();
  Set_Deadline(Client->Peek_Current_Time() + 2000u);
}

// Phase 0 is the departure shot, 1 keeps that shot for another 6000, 2 is the chase camera, 3 a
// cut at a waypoint and 4 the arrival. Phases 2 and 3 alternate along the route until the last
// waypoint is near. Transitions come first and the view is computed afterwards from the resulting
// phase.
void WarpCameraControllerClass::Update(Vector3& position, Quaternion& orientation, int& blend_mode,
                                       int& /*look_object_id*/) {
  const uint32_t now = Client->Peek_Current_Time();
  ChaseCameraModuleClass* chase = Manager->Peek_Chase_Module();
  // Handles flag mask 2 for phases 0 to 3: it raises the done request and consumes the flag. A
  // true result also blocks any phase change in the same call. Clear_Flag takes a bit index, so 1
  // goes with mask 2 and 0 with mask 1.
  auto leaving = [&]() {
    if ((Flags & 2u) == 0) return false;
    Manager->Add_Request(CameraManagerClass::REQUEST_WARP_DONE);
    Clear_Flag(1);
    return true;
  };
  if (Phase == 0) {
    // Mask 1 cuts the departure short; otherwise it ends at its deadline. The eye is not moved
    // here, only the phase and the deadline change.
    if (!leaving() && ((Flags & 1u) != 0 || Deadline_Passed(now))) {
      Phase = 1;
      Set_Deadline(now + 6000u);
      Clear_Flag(0);
    }
  } else if (Phase == 1 || Phase == 3) {
    // In phase 1 the flag is consumed without further effect.
    if (Phase == 1 && (Flags & 1u) != 0) Clear_Flag(0);
    if (!leaving() && Deadline_Passed(now)) {
      Phase = 2;
      Set_Deadline(now + 5000u);
      PhaseStart = now;
      // The look-at module is released before the chase module takes over. Stop relies on this
      // pairing: phase 2 means the chase module is active, any other phase the look-at one.
      Module->Deactivate();
      chase->Set_Target(Client->Get_Player_ID());
      chase->Activate();
    }
  } else if (Phase == 2) {
    // The deadline guarantees at least 5000 of chase between cuts. Once it has passed, the
    // distance test runs on each call until a waypoint is close enough.
    if (!leaving() && Deadline_Passed(now)) {
      bool last = false;
      ClientObjectClass* waypoint = Current_Waypoint(&last);
      ClientObjectClass* ship = Client->Get_Player_Object();
      if (waypoint != nullptr && ship != nullptr) {
        const float distance = (waypoint->Get_Position() - ship->Get_Position()).Length();
        // The floor prevents a division by zero. A ship at rest 1000 units away gets an estimate
        // of 1000000, so no cut is made.
        const float speed = std::max(ship->Get_Velocity().Length(), 0.001f);
        if (last) {
          // Measured to the edge of the destination less the ship's D, and then shortened by
          // another 1000 units. At speed 2 with 4500 remaining the estimate is 3500 / 2 = 1750,
          // below 2000, so the arrival shot starts.
          const float remaining = distance - (waypoint->Get_Radius() + D);
          if ((remaining - 1000.0f) / speed < 2000.0f) {
            Phase = 4;
            Deadline = 0xFFFFFFFFu;
            // The arrival shot has no time limit of its own; mask 2 sets one below.
            HasDeadline = false;
            chase->Deactivate();
            Place_Arrival();
          }
        } else if (distance / speed < 2000.0f) {
          // The cut lasts 4000, after which the branch shared with phase 1 returns to the chase
          // camera.
          Phase = 3;
          Set_Deadline(now + 4000u);
          chase->Deactivate();
          Place_Waypoint();
        }
      }
    }
  } else if (Phase == 4) {
    // Here mask 2 does not finish at once as it does in the other phases: the shot is held for
    // 2000 more before the done request. Another mask 2 in that time restarts the wait.
    if ((Flags & 2u) != 0) {
      Set_Deadline(now + 2000u);
      Clear_Flag(1);
    } else if (Deadline_Passed(now)) {
      Manager->Add_Request(CameraManagerClass::REQUEST_WARP_DONE);
    }
  }
  if (Phase == 2) {
    chase->Update(position, orientation);
    blend_mode = 2;
  } else {
    Module->Update(position, orientation);
    blend_mode = Phase == 0 ? 1 : 2;
  }
}

void WarpCameraControllerClass::Stop() {
  if (Phase == 2) Manager->Peek_Chase_Module()->Deactivate();
  else Module->Deactivate();
}

// ---- stargate ----

StargateCameraControllerClass::StargateCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager)
    : CameraControllerClass(client, manager), Module(std::make_unique<LookAtCameraModuleClass>(client)) {}

// Placement 0 films the approach from the ship's side of the journey, placement 1 the passage from
// the gate. If the ship or a valid gate is missing, Eye stays as it was and the module is not
// activated.
void StargateCameraControllerClass::Place(int placement) {
  ClientObjectClass* ship = Client->Get_Player_Object();
  if (ship == nullptr) {
    Fail_If_Reported("!Client->Get_Avatar()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  ClientObjectClass* gate = Client->Find_Object(Client->Camera_Target(CameraManagerClass::TARGET_STARGATE));
  if (gate == nullptr || !gate->Is_Stargate()) return;
  const float a = Draw_Float() * 0.7853982f;
  if (placement == 0) {
    // Quadrant is kept for the second placement, so placement 0 has to run first.
    Quadrant = static_cast<int32_t>(CameraTwister.Next() % 4u);
    const float angles[4] = {a, PI - a, PI + a, -a};
    const float angle = angles[Quadrant];
    Matrix3x4 frame;
    frame.Object_Look_At(ship->Get_Position(), gate->Get_Position(), 0.0f);
    Module->Eye = frame * Vector3(3.0f * D, 1.5f * D * std::cos(angle), 1.5f * D * std::sin(angle));
  } else {
    // Each entry mirrors the first table's sideways sign and keeps its vertical one. Quadrant 0,
    // for example, goes from a to PI - a, so an eye above its frame's axis stays above in the
    // gate's frame.
    const float angles[4] = {PI - a, a, -a, PI + a};
    const float angle = angles[Quadrant & 3];
    const Matrix3x4 frame = gate->Get_Transform(false);
    Module->Eye = frame * Vector3(5.0f * D, 3.0f * D * std::cos(angle), 3.0f * D * std::sin(angle));
  }
  Module->Level = true;
  Module->TargetID = Client->Get_Player_ID();
  Module->Activate();
}

void StargateCameraControllerClass::Start() {
  Place(0);
  Phase = 0;
  StartTime = Client->Peek_Current_Time();
}

void StargateCameraControllerClass::Update(Vector3& position, Quaternion& orientation, int& blend_mode,
                                           int& /*look_object_id*/) {
  ClientObjectClass* ship = Client->Get_Player_Object();
  if (ship == nullptr) {
    Fail_If_Reported("!Client->Get_Avatar()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (Phase == 0) {
    Module->Update(position, orientation);
    ClientObjectClass* gate = Client->Find_Object(Client->Camera_Target(CameraManagerClass::TARGET_STARGATE));
    if (gate != nullptr && gate->Is_Stargate()) {
      const float d = (gate->Get_Position() - ship->Get_Position()).Length();
      // Both conditions must hold: the ship is within half the combined size of gate and ship, and
      // the first shot has run for more than 7000. With a gate radius of 9 D the cut comes inside
      // 5 D.
      if ((gate->Get_Radius() + D) / 2.0f > d && Client->Peek_Current_Time() - StartTime > 7000u) {
        Phase = 1;
        // Released first because Place activates the same module again with its new eye. Ship and
        // gate have just been checked, so Place will not return early here.
        Module->Deactivate();
        Place(1);
      }
    }
  }
  // Runs in the same call as the cut and overwrites the view from the old eye, so the new shot
  // shows without a frame of delay.
  if (Phase == 1) Module->Update(position, orientation);
  blend_mode = 2;
}

void StargateCameraControllerClass::Stop() { Module->Deactivate(); }

// ---- sector entry ----

EnterSectorCameraControllerClass::EnterSectorCameraControllerClass(SpaceClientClass* client,
                                                                   CameraManagerClass* manager)
    : CameraControllerClass(client, manager), Module(std::make_unique<LookAtCameraModuleClass>(client)) {}

void EnterSectorCameraControllerClass::Start() {
  // Set before the ship check, so Update can still time out and raise the done request when there
  // is no ship.
  StartTime = Client->Peek_Current_Time();
  ClientObjectClass* ship = Client->Get_Player_Object();
  if (ship == nullptr) {
    Fail_If_Reported("!Client->Get_Avatar()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // The constant is 54 degrees: a draw of 0.75 gives 13.5 degrees. The added PI moves the eye to
  // the opposite side.
  float a = (Draw_Float() - 0.5f) * 0.9424779f;
  if (Draw_Float() > 0.5f) a += PI;
  // Computed once from the ship's transform on entry, so the eye does not travel with the ship;
  // only the view direction follows it through TargetID.
  Module->Eye = ship->Get_Transform(false) *
                Vector3(DISTANCE_FACTOR * D, SIDE_FACTOR * D * std::cos(a), UP_FACTOR * D * std::sin(a));
  Module->Level = true;
  Module->TargetID = Client->Get_Player_ID();
  Module->Activate();
}

void EnterSectorCameraControllerClass::Update(Vector3& position, Quaternion& orientation, int& blend_mode,
                                              int& /*look_object_id*/) {
  Module->Update(position, orientation);
  // Raised on each call after 5000 has elapsed, until the controller is stopped.
  if (Client->Peek_Current_Time() - StartTime > 5000u)
    Manager->Add_Request(CameraManagerClass::REQUEST_ENTER_SECTOR_DONE);
  blend_mode = 2;
}

void EnterSectorCameraControllerClass::Stop() { Module->Deactivate(); }
