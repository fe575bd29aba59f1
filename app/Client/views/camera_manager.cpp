/*
 * Turns pending request bits into one camera placement per frame. Other code sets bits through
 * Add_Request; Update lets Serve_Request take one, which may name a new state, flag a controller
 * or send an action packet. The current state's controller then proposes a position and
 * orientation, which the manager checks, jumps or blends to, shortens where geometry is in the way
 * and hands to the view's camera. Position and Orientation carry the result into the next frame.
 * Factory hooks must be set before a manager is constructed, since the constructor picks the
 * controllers for good.
 */
#include "app/Client/views/camera_manager.h"

#include <algorithm>
#include <cmath>

#include "app/Client/session/emote_data.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/cammod_chase.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/zltscene.h"
#include "app/Packets/pktime.h"
#include "app/kernel/options.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/math/castresult.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/obbox.h"
#include "engine/math/sphere.h"

namespace {

CameraControllerFactoryHooks FactoryHooks;

// The option that must be on for each state; null: always allowed (enter-sector is handled apart).
constexpr const char* STATE_OPTIONS[CameraManagerClass::STATE_LAST_CONTROLLER] = {
    nullptr, nullptr, "Camera_Warp", "Camera_Gate", nullptr, "Camera_Land",
    "Camera_Dock", "Camera_Land", "Camera_Loot", "Camera_Land", nullptr, nullptr,
};

bool Option_On(const char* name) {
  OptionsClass* options = OptionsClass::Get_Instance();
  // Without an options file every camera option keeps its default, on.
  return options == nullptr || options->Get_Bool(name);
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) && q.Length2() > 0.0f;
}

constexpr std::array FACTORY_SLOTS = {
    // The client's start-up installs the cinematic controllers; without it states 2 to 11 run the base one.
    TESS_HOOK_MEMBER(CameraControllerFactoryHooks, Get_Camera_Controller_Factory_Hooks(), Create_Controller, Client),
};
static_assert(Every_Member_Listed<CameraControllerFactoryHooks>(FACTORY_SLOTS));

}  // namespace

CameraControllerFactoryHooks Set_Camera_Controller_Factory_Hooks(const CameraControllerFactoryHooks& hooks) {
  const CameraControllerFactoryHooks old = FactoryHooks;
  FactoryHooks = hooks;
  return old;
}
const CameraControllerFactoryHooks& Get_Camera_Controller_Factory_Hooks() { return FactoryHooks; }
HookSlotTable Camera_Manager_Hook_Slots() { return FACTORY_SLOTS; }

// ---- construction ----

CameraManagerClass::CameraManagerClass(SpaceClientClass* client)
    : Client(client), ChaseModule(std::make_unique<ChaseCameraModuleClass>(client)) {
  int built = 0;
  for (int state = 0; state < STATE_LAST_CONTROLLER; ++state) {
    CameraControllerClass* controller = nullptr;
    if (state == STATE_HOLD) {
      controller = new HoldCameraControllerClass(client, this);
    } else if (state == STATE_CHASE) {
      controller = new ChaseCameraControllerClass(client, this);
    } else if (FactoryHooks.Create_Controller != nullptr) {
      controller = FactoryHooks.Create_Controller(state, client, this);
    }
    // A missing factory, or one that returns null for a state, gets the base controller. Every
    // slot is therefore filled, which Update and Set_Controller_Flag rely on, as they use their
    // slot without a null test.
    if (controller == nullptr) controller = new CameraControllerClass(client, this);
    Controllers[state].reset(controller);
    ++built;
  }
  G_ASSERT(built == STATE_LAST_CONTROLLER);
  // State begins as STATE_HOLD, and Update calls Start only on a change of state, so the first
  // controller is started by hand, with its flag set beforehand.
  Controllers[STATE_HOLD]->Set_Flag(0);
  Controllers[STATE_HOLD]->Start();
}

CameraManagerClass::~CameraManagerClass() {
  // A chase module still active shows its object again.
  if (ChaseModule->Is_Active()) ChaseModule->Deactivate();
  ChaseModule.reset();
  for (auto& controller : Controllers) controller.reset();
}

CameraControllerClass* CameraManagerClass::Peek_Controller(int state) const {
  if (state < 0 || state >= STATE_LAST_CONTROLLER) return nullptr;
  return Controllers[state].get();
}

// ---- requests ----

void CameraManagerClass::Add_Request(int n) {
  if (n < 0 || n >= 32) {
    FAIL_IF(n < 0 || n >= 32);
    return;
  }
  constexpr uint32_t RESETS = (1u << REQUEST_RESET) | (1u << REQUEST_HOLD) | (1u << REQUEST_UNDOCK) |
                              (1u << REQUEST_PLANET_LAND);
  constexpr uint32_t WARPS = (1u << REQUEST_WARP_START) | (1u << REQUEST_WARP_ENTER) | (1u << REQUEST_WARP_EXIT) |
                             (1u << REQUEST_WARP_DONE);
  // Within this group the latest request wins. With hold (1) pending, an undock (12) leaves only
  // bit 12 of the group; otherwise hold, the lower bit, would be served first.
  if ((RESETS >> n) & 1u) Requests &= ~RESETS;
  // Warp done (5) is cleared here but clears nothing itself: an exit (4) followed by done stays as
  // two bits, served in that order.
  if (n == REQUEST_WARP_START || n == REQUEST_WARP_ENTER || n == REQUEST_WARP_EXIT) Requests &= ~WARPS;
  Requests |= 1u << n;
}

bool CameraManagerClass::Take_Request(int n) {
  if (n < 0 || n >= 32) return false;
  const bool set = (Requests >> n) & 1u;
  Requests &= ~(1u << n);
  return set;
}

// ---- states ----

bool CameraManagerClass::Is_State_Allowed(int state) const {
  if (state == STATE_ENTER_SECTOR) return false;
  if (state < 0 || state >= STATE_LAST_CONTROLLER) {
    G_ASSERT(0);
    return true;
  }
  const char* option = STATE_OPTIONS[state];
  return option == nullptr || Option_On(option);
}

// Only names the next state; Update makes the switch. False means the state is already current or
// not allowed, and *new_state then stays as it was, which callers use to fall back to hold.
bool CameraManagerClass::Set_New_State(int* new_state, int state) {
  if (new_state == nullptr) {
    FAIL_IF(!new_state);
    return false;
  }
  bool changed = false;
  // An unknown state never becomes current: it would have no controller.
  if (state != State && Is_State_Allowed(state) && state >= 0 && state < STATE_LAST_CONTROLLER) {
    *new_state = state;
    changed = true;
  }
  if (State == STATE_EMOTE && *new_state != -1 && Client != nullptr) Stop_Local_Player_Emote(*Client);
  return changed;
}

void CameraManagerClass::Set_Controller_Flag(int state, int n) { Controllers[state]->Set_Flag(n); }

bool CameraManagerClass::Is_Under_Attack() const {
  if (Client == nullptr) return false;
  for (ClientObjectClass* object : Client->Peek_Object_List().Values())
    if (object->Get_Relationship().IsAttacking) return true;
  return false;
}

bool CameraManagerClass::Is_Engine_Override() { return Controllers[State]->Is_Engine_Override(); }

// ---- actions ----

void CameraManagerClass::Send_Target_Action(int target_slot, int8_t action) {
  if (Client == nullptr) return;
  // The id is held by reference so that the -1 below clears the client's own slot: a target is
  // sent once, and a second send without a new target is reported and dropped.
  int32_t& id = Client->Camera_Target(target_slot);
  if (id == -1) {
    FAIL_IF(id == -1);
    return;
  }
  ActionPacketClass packet(Client->Get_Player_ID(), action, id, 0);
  Client->Send_Packet(&packet);
  id = -1;
}

void CameraManagerClass::Send_Dock_Action() {
  if (Client == nullptr) return;
  if (SessionLoadingView* loading = Client->Peek_Loading_View()) loading->Reset();
  Send_Target_Action(TARGET_DOCK, ACTION_DOCK);
}

void CameraManagerClass::Send_Land_Action() { Send_Target_Action(TARGET_LAND, ACTION_LAND); }

void CameraManagerClass::Send_Takeoff_Action() {
  if (Client == nullptr) return;
  ActionPacketClass packet(Client->Get_Player_ID(), ACTION_TAKEOFF, Client->Get_Player_ID(), 0);
  Client->Send_Packet(&packet);
}

// ---- the frame ----

void CameraManagerClass::Serve_Request(int* new_state, bool* blend_override) {
  // Takes the lowest pending bit of 0 to 17 and leaves the others for later frames. With 6 and 10
  // pending, 6 is served now and 10 on the next frame, unless a lower one arrives in between.
  int served = -1;
  for (int bit = 0; bit <= REQUEST_TAKEOFF; ++bit) {
    if (Take_Request(bit)) {
      served = bit;
      break;
    }
  }
  switch (served) {
    case REQUEST_RESET:
      Set_New_State(new_state, STATE_ENTER_SECTOR);
      Set_New_State(new_state, STATE_HOLD);
      // The flag goes in before Update calls Start, so the controller can read it there. If hold
      // is already current, there is no new Start and the flag reaches the running controller.
      Set_Controller_Flag(STATE_HOLD, 0);
      return;
    case REQUEST_HOLD: Set_New_State(new_state, STATE_HOLD); return;
    case REQUEST_WARP_START: Set_New_State(new_state, STATE_WARP); return;
    case REQUEST_WARP_ENTER:
      if (State == STATE_WARP) Set_Controller_Flag(STATE_WARP, 0);
      return;
    case REQUEST_WARP_EXIT:
      if (State == STATE_WARP) Set_Controller_Flag(STATE_WARP, 1);
      return;
    case REQUEST_WARP_DONE:
      if (State == STATE_WARP) {
        *blend_override = true;
        if (Is_State_Allowed(STATE_CHASE)) *new_state = STATE_CHASE;
      }
      return;
    case REQUEST_STARGATE: Set_New_State(new_state, STATE_STARGATE); return;
    case REQUEST_ENTER_SECTOR_DONE: Set_New_State(new_state, STATE_CHASE); return;
    case REQUEST_LAND:
      // An attack, or a second request during the landing flight, skips the flight and sends the
      // action at once. Otherwise the action waits for REQUEST_LAND_DONE, or is sent here if the
      // flight is not allowed. In hold without an attack the request is dropped.
      if (Is_Under_Attack() || State == STATE_LAND) {
        Set_New_State(new_state, STATE_HOLD);
        Send_Land_Action();
      } else if (State != STATE_HOLD && !Set_New_State(new_state, STATE_LAND)) {
        Set_New_State(new_state, STATE_HOLD);
        Send_Land_Action();
      }
      return;
    case REQUEST_LAND_DONE:
      Set_New_State(new_state, STATE_HOLD);
      Send_Land_Action();
      return;
    case REQUEST_DOCK:
      // The same choice as for landing, but this controller also serves undocking: flag 0 goes
      // with a dock request, flag 1 with an undock.
      if (Is_Under_Attack() || State == STATE_DOCK) {
        Set_New_State(new_state, STATE_HOLD);
        Send_Dock_Action();
      } else if (State != STATE_HOLD) {
        if (Set_New_State(new_state, STATE_DOCK)) {
          Set_Controller_Flag(STATE_DOCK, 0);
        } else {
          Set_New_State(new_state, STATE_HOLD);
          Send_Dock_Action();
        }
      }
      return;
    case REQUEST_DOCK_DONE:
      Set_New_State(new_state, STATE_HOLD);
      Send_Dock_Action();
      return;
    case REQUEST_UNDOCK:
      if (Set_New_State(new_state, STATE_DOCK)) {
        Set_Controller_Flag(STATE_DOCK, 1);
      } else {
        Set_New_State(new_state, STATE_HOLD);
        Set_Controller_Flag(STATE_HOLD, 0);
      }
      return;
    case REQUEST_PLANET_LAND:
      if (!Set_New_State(new_state, STATE_PLANET_LAND)) {
        Set_New_State(new_state, STATE_HOLD);
        Set_Controller_Flag(STATE_HOLD, 0);
      }
      return;
    case REQUEST_PLANET_LAND_DONE: Set_New_State(new_state, STATE_CHASE); return;
    case REQUEST_TRACTOR: {
      if (Is_Under_Attack() || Client == nullptr) return;
      ClientObjectClass* loot = Client->Find_Object(Client->Camera_Target(TARGET_LOOT));
      ClientObjectClass* player = Client->Get_Player_Object();
      if (loot == nullptr || player == nullptr) return;
      const float r = loot->Get_Radius();
      const Vector3 d = loot->Get_Position() - player->Get_Position();
      // Lengths are compared squared. With a loot radius of 10 the limit is 2 * (100 + 5625) =
      // 11450, so the loot must be more than about 107 units away; nearer, the state stays as it
      // is.
      if (d.Length2() > 2.0f * (r * r + 5625.0f)) Set_New_State(new_state, STATE_TRACTOR);
      return;
    }
    case REQUEST_TRACTOR_DONE:
      *blend_override = true;
      Set_New_State(new_state, STATE_CHASE);
      return;
    case REQUEST_TAKEOFF:
      if (State != STATE_HOLD && !Set_New_State(new_state, STATE_TAKEOFF)) {
        Set_New_State(new_state, STATE_HOLD);
        Send_Takeoff_Action();
      }
      return;
    default: break;
  }
  // Nothing of 0 to 17 was pending: the late requests in their own order.
  if (Take_Request(REQUEST_TAKEOFF_DONE)) {
    Set_New_State(new_state, STATE_HOLD);
    Send_Takeoff_Action();
  } else if (Take_Request(REQUEST_UNDOCK_DONE)) {
    Set_New_State(new_state, STATE_CHASE);
  } else if (Take_Request(REQUEST_CHASE)) {
    // Chase goes before emote although its number is higher. With both pending, chase becomes
    // current first, so the emote passes its STATE_CHASE test a frame later instead of being
    // dropped.
    Set_New_State(new_state, STATE_CHASE);
  } else if (Take_Request(REQUEST_EMOTE)) {
    if (State == STATE_CHASE) Set_New_State(new_state, STATE_EMOTE);
  } else if (Take_Request(REQUEST_EMOTE_DONE)) {
    if (State == STATE_EMOTE) {
      Set_New_State(new_state, STATE_CHASE);
      *blend_override = true;
    }
  } else if (Take_Request(REQUEST_RESCUE)) {
    Set_New_State(new_state, STATE_RESCUE);
  }
}

void CameraManagerClass::Update() {
  int new_state = -1;
  bool blend_override = false;
  Serve_Request(&new_state, &blend_override);

  if (new_state != -1) {
    if (new_state == State) {
      FAIL_IF(new_state == State);
      return;
    }
    // Stop runs while State still names the old controller and Start once it names the new one, so
    // either can ask the manager for its own state.
    Controllers[State]->Stop();
    State = new_state;
    Controllers[State]->Start();
  }

  // The controller works on copies with jump as the default, so one that writes nothing leaves the
  // camera in place, and a bad result can be thrown away.
  Vector3 position = Position;
  Quaternion orientation = Orientation;
  int blend_mode = 2;
  int look_object_id = -1;
  Controllers[State]->Update(position, orientation, blend_mode, look_object_id);
  // A controller that computed nonsense leaves the camera where it is.
  if (!Finite(position) || !Finite(orientation)) {
    FAIL_IF(!Finite(position) || !Finite(orientation));
    position = Position;
    orientation = Orientation;
    blend_mode = 0;
  }

  // The later line wins: a forced blend replaces the controller's mode, then a move of more than
  // 2500 units (6250000 is its square) becomes a jump even if a blend was forced.
  if (blend_override) blend_mode = 1;
  if ((position - Position).Length2() > 6250000.0f) blend_mode = 2;
  if (!Option_On("Camera_Warp") && Client != nullptr) {
    ClientObjectClass* player = Client->Get_Player_Object();
    if (player != nullptr && player->Get_Warp_State() == 2) blend_mode = 2;
  }

  if (blend_mode == 1) {
    Blend_To(position, orientation);
  } else if (blend_mode == 2) {
    Position = position;
    Orientation = orientation;
  }

  // This comes after the move because it works on this frame's Position. It changes Position
  // itself, so the next frame blends from the shortened place.
  if (look_object_id != -1) Avoid_Obstruction(look_object_id);

  Matrix3x4 transform;
  transform.Set(Orientation, Position);
  SessionMainView* view = Client != nullptr ? Client->Peek_Main_View() : nullptr;
  if (view == nullptr) {
    Fail_If_Reported("!Client->MainView", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  CameraClass* cam = view->Peek_Camera();
  if (cam == nullptr) {
    FAIL_IF(!cam);
    return;
  }
  cam->Set_Transform(transform);
  cam->Set_View_Plane(FOV, -1.0f);
}

void CameraManagerClass::Blend_To(const Vector3& position, const Quaternion& orientation) {
  if (FastBlend) {
    PositionRate = OrientationRate = 0.005f;
  } else {
    OrientationRate = 0.002f;
    const float d = (position - Position).Length();
    // The rate grows with distance: 0.001 close by, 0.002 at 250 units, 0.005 at 1000. As the
    // distance shrinks, the camera slows towards its goal.
    PositionRate = (d * 0.0004f * 10.0f + 1.0f) * 0.001f;
  }
  Quaternion target = orientation;
  // A quaternion and its negative are the same rotation. A negative dot product means the long way
  // round, so the target's sign is turned to make Slerp take the short one.
  if (target.x * Orientation.x + target.y * Orientation.y + target.z * Orientation.z + target.w * Orientation.w < 0.0f)
    target = -target;
  const float dt = static_cast<float>(QF3D::Get_Frame_Time());

  // t is the share of the remaining way covered this frame: a frame time of 20 at rate 0.002 gives
  // 0.04. From 1 upwards the goal is taken outright, as a long frame would otherwise overshoot it.
  float t = dt * PositionRate;
  if (t >= 1.0f) Position = position;
  else Position += (position - Position) * t;

  if (std::fabs(Orientation.x - target.x) < 0.0001f && std::fabs(Orientation.y - target.y) < 0.0001f &&
      std::fabs(Orientation.z - target.z) < 0.0001f && std::fabs(Orientation.w - target.w) < 0.0001f)
    return;
  t = dt * OrientationRate;
  if (t >= 1.0f) Orientation = target;
  else Orientation = Slerp(Orientation, target, t);
}

// Sweeps the camera's near clip box from the look object out to the camera and, if something is in
// the way, pulls Position in along that line. Orientation is not touched.
void CameraManagerClass::Avoid_Obstruction(int object_id) {
  if (Client == nullptr) return;
  ClientObjectClass* object = Client->Find_Object(object_id);
  if (object == nullptr) return;
  SessionMainView* view = Client->Peek_Main_View();
  if (view == nullptr) {
    Fail_If_Reported("!Client->MainView", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  CameraClass* cam = view->Peek_Camera();
  if (cam == nullptr) {
    FAIL_IF(!cam);
    return;
  }
  Matrix3x4 transform;
  transform.Set(Orientation, Position);
  // The near clip box read below comes from the camera, so the camera must first stand where this
  // frame puts it.
  cam->Set_Transform(transform);
  auto* scene = dynamic_cast<ZLTSceneClass*>(view->Peek_Scene());
  if (scene == nullptr) return;
  const OrientedBoxClass& near_box = cam->Get_Near_Clip_Box();

  const Vector3 object_position = object->Get_Position();
  const Vector3 d = Position - object_position;
  OrientedBoxClass start_box = near_box;
  // The start box is the same box moved back by d, to the object's end of the line. Fraction is
  // thus measured from the object: 1 means a clear way to the camera.
  start_box.Center -= d;

  CastResult result;
  result.StartInside = false;
  result.Fraction = 1.0f;
  result.ComputeContactPoint = false;
  scene->Sweep_Camera_Box(start_box, near_box, d, result, object->Peek_Render_Obj(), Option_On("Camera_Ship"));
  if (result.Fraction >= 1.0f) return;

  float znear = 0.0f, zfar = 0.0f;
  cam->Get_Clip_Planes(znear, zfar);
  const float length = d.Length();
  // The camera on the object's centre has nowhere to go.
  if (!(length > 0.0f)) return;
  // k keeps the camera outside the object: radius plus near plane as a share of the distance. With
  // radius 20, znear 1 and length 84, k is 0.25, so a hit at 0.1 still leaves the camera 21 units
  // out, while a hit at 0.6 is used as it is. The cap of 1 stops the camera going beyond its
  // wanted place.
  const float k = std::min(1.0f, (object->Get_Radius() + znear) / length);
  const float t = std::max(result.Fraction, k);
  Position = object_position + d * t;
}

// ---- camera mode settings ----

void CameraManagerClass::Set_Chase_Y_Angle(float angle) { ChaseModule->Set_Heading(angle); }
// The chase module holds these settings: the Y angle is its heading, the X angle its tilt.
float CameraManagerClass::Get_Chase_Y_Angle() const { return ChaseModule->Get_Heading(); }
void CameraManagerClass::Set_Chase_Distance(float distance) { ChaseModule->Set_Distance(distance); }
float CameraManagerClass::Get_Chase_Distance() const { return ChaseModule->Get_Distance(); }
void CameraManagerClass::Set_Chase_X_Angle(float angle) { ChaseModule->Set_Tilt(angle); }
float CameraManagerClass::Get_Chase_X_Angle() const { return ChaseModule->Get_Tilt(); }
void CameraManagerClass::Set_Chase_Follow_Tilt(bool on) { ChaseModule->Set_Follow_Tilt(on); }
bool CameraManagerClass::Get_Chase_Follow_Tilt() const { return ChaseModule->Get_Follow_Tilt(); }
void CameraManagerClass::Set_Chase_Elevation(float elevation) { ChaseModule->Set_Elevation(elevation); }
float CameraManagerClass::Get_Chase_Elevation() const { return ChaseModule->Get_Elevation(); }
void CameraManagerClass::Set_Chase_Hide_Object(bool on) { ChaseModule->Set_Hide_Object(on); }
