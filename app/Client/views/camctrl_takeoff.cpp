// The takeoff camera: lifts the ship off a planet surface to a hover point, turns it towards a free
// escape direction and sends it 5000 units along it, filmed first from beside and then from ahead.

#include <cmath>

#include "app/Client/session/sclient.h"
#include "app/Client/views/camctrl_common.h"
#include "app/Client/views/mainview.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/zltscene.h"
#include "app/shared/motion/postate.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"
#include "engine/math/aabox.h"
#include "engine/math/castresult.h"
#include "engine/math/obbox.h"

using namespace camctrl;

namespace {

// Update scales its time by hand-written reciprocals of these two: 0.0005 is 1 / RISE_TIME and
// 0.00033333333 is 1 / (TAKEOFF_TIME - RISE_TIME), that is 1 / 3000. Change a constant and the
// matching factor must change too, or the ship jumps between the two legs or stops short.
constexpr uint32_t RISE_TIME = 2000;
constexpr uint32_t TAKEOFF_TIME = 5000;
constexpr int ESCAPE_TRIES = 10;

// Whether the ship's box can move from hover to escape without touching anything.
bool Escape_Is_Free(ZLTSceneClass* scene, RenderObjClass* model, const Matrix3x4& ship_transform,
                    const Vector3& hover, const Vector3& escape, const Vector3& dir) {
  if (scene == nullptr) return true;
  AlignedBoxClass local;
  model->Get_Local_Bounding_Box(local);
  // Both boxes keep the ship's rotation and differ only in translation, so the sweep tests a
  // straight slide from hover to escape without any turning.
  Matrix3x4 at = ship_transform;
  at.Set_Translation(hover);
  OrientedBoxClass start_box;
  OrientedBoxClass::Transform(at, OrientedBoxClass(local), start_box);
  at.Set_Translation(escape);
  OrientedBoxClass end_box;
  OrientedBoxClass::Transform(at, OrientedBoxClass(local), end_box);
  CastResult result;
  result.StartInside = false;
  // The result starts as a full, unobstructed move; a fraction still at 1 after the sweep means
  // nothing was hit on the way.
  result.Fraction = 1.0f;
  result.ComputeContactPoint = false;
  scene->Sweep_Camera_Box(start_box, end_box, dir * 1000000.0f, result, model, false);
  return result.Fraction >= 1.0f;
}

}  // namespace

TakeoffCameraControllerClass::TakeoffCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager)
    : CameraControllerClass(client, manager), Module(std::make_unique<LookAtCameraModuleClass>(client)) {}

void TakeoffCameraControllerClass::Prepare() {
  // Cleared first so that either early return below leaves Move_Ship without effect; it becomes
  // true only once the scripted path is installed.
  Flying = false;
  ClientObjectClass* ship = Client->Get_Player_Object();
  if (ship == nullptr) {
    FAIL_IF(!ship);
    return;
  }
  RenderObjClass* ship_ro = ship->Peek_Render_Obj();
  if (ship_ro == nullptr) {
    FAIL_IF(!ship_ro);
    return;
  }
  const Matrix3x4 transform = ship->Get_Transform(false);
  StartPos = ship->Get_Position();
  Hover = StartPos + Vector3(0.0f, 0.0f, 100.0f + Draw_Float() * 500.0f);
  StartQ = Build_Quaternion_From_Matrix3x4(transform);

  MainView* view = Peek_Main_View_Of(Client);
  // Without a main view, or with a scene of another type, this is null and Escape_Is_Free accepts
  // the first direction drawn.
  ZLTSceneClass* scene = view != nullptr ? dynamic_cast<ZLTSceneClass*>(view->Get_World_Scene()) : nullptr;
  bool found = false;
  for (int i = 0; i < ESCAPE_TRIES && !found; ++i) {
    const float pitch = (Draw_Float() * 30.0f + 30.0f) * DEGREES;
    // Yaw is counted from the ship's own heading. A draw of 0.5 gives 202.5 degrees away from the
    // nose, and the same draw for pitch gives a climb of 45 degrees.
    const float yaw = (Draw_Float() * 315.0f + 45.0f) * DEGREES + transform.Get_Z_Rotation();
    // The vector has unit length by construction, so Escape lies exactly 5000 units from Hover.
    const Vector3 d(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch));
    Escape = Hover + d * 5000.0f;
    found = Escape_Is_Free(scene, ship_ro, transform, Hover, Escape, d);
  }
  // Straight up is the last resort after ten blocked tries and is not swept itself.
  if (!found) Escape = Hover + Vector3(0.0f, 0.0f, 5000.0f);

  Matrix3x4 facing;
  facing.Object_Look_At(Hover, Escape, 0.0f);
  FinalQ = Build_Quaternion_From_Matrix3x4(facing);

  const float a = Draw_Float() * 360.0f * DEGREES;
  Matrix3x4 frame;
  // The frame's origin is halfway up the rise, and the eye sits 1.5 D from it at a random angle
  // around the axis towards Hover.
  frame.Object_Look_At((StartPos + Hover) * 0.5f, Hover, 0.0f);
  Module->Eye = frame * Vector3(0.0f, 1.5f * D * std::cos(a), 1.5f * D * std::sin(a));
  Module->Level = true;
  Module->TargetID = Client->Get_Player_ID();
  Module->Activate();

  Install_Scripted_Path(ship, Client->Peek_Current_Time(), transform);
  Flying = true;
}

void TakeoffCameraControllerClass::Start() {
  Prepare();
  Launched = false;
  StartTime = Client->Peek_Current_Time();
  EffectID = Start_Ship_Effect(Client, 368, TAKEOFF_TIME, StartTime);
}

// Strictly greater: at 2000 elapsed this is still false, although Update already begins the flight
// leg then.
bool TakeoffCameraControllerClass::Is_Engine_Override() {
  return Client->Peek_Current_Time() - StartTime > RISE_TIME;
}

// Does nothing unless Prepare succeeded and the ship is still driven by a client-side procedural
// state, so a ship under any other kind of state is left alone.
void TakeoffCameraControllerClass::Move_Ship(ClientObjectClass* ship, const Quaternion& rotation,
                                             const Vector3& translation) {
  if (!Flying) return;
  auto* scripted = dynamic_cast<ProceduralPositionalStateClass*>(&ship->Get_Positional_State());
  if (scripted == nullptr || scripted->Get_Type() != PositionalStateClass::CLIENT_SIDE_PROCEDURAL) return;
  Matrix3x4 transform = Build_Matrix3D_From_Quaternion(rotation);
  transform.Set_Translation(translation);
  scripted->Set_Procedural_Transform(Client->Peek_Current_Time(), transform);
}

void TakeoffCameraControllerClass::Update(Vector3& position, Quaternion& orientation, int& blend_mode,
                                          int& /*look_object_id*/) {
  ClientObjectClass* ship = Client->Get_Player_Object();
  if (ship == nullptr) {
    FAIL_IF(!ship);
    return;
  }
  // The view is computed before the ship is moved and before the launch cut below changes Eye, so
  // the shot from ahead first appears on the next call.
  Module->Update(position, orientation);
  const uint32_t e = Client->Peek_Current_Time() - StartTime;
  blend_mode = 2;
  if (e < RISE_TIME) {
    // Height grows linearly while the turn follows t squared: at 1000 elapsed the ship is halfway
    // up but only a quarter turned. Both are complete at Hover.
    const float t = static_cast<float>(e) * 0.0005f;
    Move_Ship(ship, Slerp(StartQ, FinalQ, t * t), StartPos + (Hover - StartPos) * t);
    return;
  }
  // The request is repeated on each call from here on, until the controller is stopped, and the
  // ship is no longer moved.
  if (e >= TAKEOFF_TIME) {
    Manager->Add_Request(CameraManagerClass::REQUEST_TAKEOFF_DONE);
    return;
  }
  if (!Launched) {
    Launched = true;
    Matrix3x4 frame;
    frame.Object_Look_At(Hover, Escape, 0.0f);
    float a = (Draw_Float() - 0.5f) * 30.0f * DEGREES;
    // Angles stay close to the frame's side axis, and PI - a mirrors them to the other side: 10
    // degrees becomes 170.
    if (Draw_Range(0, 1) == 1) a = PI - a;
    const float x = D * (7.0f * Draw_Float() + 10.0f);
    Module->Eye = frame * Vector3(x, 1.5f * D * std::cos(a), 1.5f * D * std::sin(a));
    Module->Activate();
  }
  // At 3500 elapsed t is 0.5, which puts the ship 2500 units along the escape line.
  const float t = static_cast<float>(e - RISE_TIME) * 0.00033333333f;
  Move_Ship(ship, FinalQ, Hover + (Escape - Hover) * t);
}

void TakeoffCameraControllerClass::Stop() {
  Module->Deactivate();
  End_Ship_Path(Client, EffectID);
}
