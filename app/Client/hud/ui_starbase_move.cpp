// The starbase room's movement and camera: the control keys and the right mouse button turned into the
// own avatar's motion each frame, the camera that follows it (from behind, or from its eyes without
// passing through walls), and the rules that keep it inside the room, on the floor and away from the
// characters.

#include <cmath>

#include "app/Audio/sound_library.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/hud/ui_starbase.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/sbaseview.h"
#include "app/Client/views/sbaseview_hooks.h"
#include "app/input/input.h"
#include "app/kernel/options.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"
#include "engine/math/aabox.h"
#include "engine/math/castresult.h"
#include "engine/math/coltest.h"

namespace {

float Length(const Vector3& v) { return v.Length(); }

// These two are Windows virtual key codes, as Input_Is_Key_Down expects: 2 is the right mouse
// button and 0x11 is Control.
constexpr int VK_RIGHT_BUTTON = 2;
constexpr int VK_CONTROL_KEY = 0x11;
// Passed in the modifier argument of Add_User_Keys for the binding that fires a control's Release
// command, while its Press binding passes 0.
constexpr uint16_t ON_RELEASE = 0x1000;
// Collision types of the room model: its walls and its floor.
constexpr uint32_t COLLIDE_WALLS = 2;
constexpr uint32_t COLLIDE_FLOOR = 4;
constexpr float FLOOR_DROP = 50.0f;
// The room keeps a new safe spot once the avatar has moved this far from the last one.
constexpr float SAFE_SPOT_STEP = 1.0f;
constexpr const char* RUN_OPTION = "Starbase_Default_Run";

// One control: the name of its key definition and the commands its key sends to Handle_Command.
// Held controls use an odd Press and the next even Release, because Handle_Command reads the new
// state from the parity of the id. One-shot controls such as "First Person" have no Release.
struct ControlKey {
  const char* Definition;
  uint32_t Press;
  uint32_t Release;  // 0: none
};
// Add_Control_Keys and Remove_Control_Keys both walk this table, so an entry added here is bound
// and unbound together. The ids must agree with Move_State_Of and the COMMAND_ constants tested in
// Handle_Command.
const ControlKey CONTROL_KEYS[] = {
    {"Move Forward Toggle", 29, 0}, {"First Person", 27, 0}, {"Avatar Run", 28, 0},
    {"Move Backward", 31, 32},     {"Move Forward", 33, 34}, {"Tilt Down", 39, 40},
    {"Tilt Up", 41, 42},           {"Turn Left", 35, 36},    {"Turn Right", 37, 38},
    {"Restore Camera", 30, 0},
};

// An option counts as off while there is no options object.
bool Option_On(const char* name) {
  OptionsClass* options = OptionsClass::Get_Instance();
  return options != nullptr && options->Get_Bool(name);
}

// The sweep of an axis-aligned box of half extent `half` from the point by the move against the model;
// the fraction of the move where it stopped (1 when nothing was hit) and the surface it hit.
bool Sweep(RenderObjClass* model, const Vector3& from, const Vector3& move, float half, uint32_t type, CastResult& result) {
  // Without a model nothing blocks the move. The result then keeps its constructed values, so
  // callers read Fraction and SurfaceType only after a true return.
  if (model == nullptr) return false;
  AlignedBoxClass box(from, Vector3(half, half, half));
  AlignedBoxSweepTestClass test(box, move, &result, type);
  return model->Cast_AABox(test) && result.Fraction < 1.0f;
}

}  // namespace

// ---- key bindings ----

void StarbaseRoomInterface::Add_Control_Keys(ControlKeysManager* manager) {
  FAIL_IF(!manager);
  if (manager == nullptr) return;
  for (const ControlKey& key : CONTROL_KEYS) {
    manager->Add_User_Keys(this, key.Definition, key.Press, 0);
    if (key.Release != 0) manager->Add_User_Keys(this, key.Definition, key.Release, ON_RELEASE);
  }
}

void StarbaseRoomInterface::Remove_Control_Keys(ControlKeysManager* manager) {
  FAIL_IF(!manager);
  if (manager == nullptr) return;
  // Every binding of a definition's default keys goes, whatever its modifiers and command.
  for (const ControlKey& key : CONTROL_KEYS) manager->Remove_Restore_Keys(this, key.Definition, 0);
}

// ---- helpers ----

void StarbaseRoomInterface::Clear_Move_States() {
  // Forgets the held keys as well as the look state. A key still down counts again only when its
  // next press command arrives.
  for (bool& state : MoveStates) state = false;
}

void StarbaseRoomInterface::Stop_Own_Avatar() {
  if (AvatarClass* avatar = Own_Avatar()) avatar->Stop_All_Motion();
}

// The player steers only when nothing else owns the avatar or the input: no teleport effect, no
// waypoints left to walk, no camera move, arrival or departure, no open window or popup, and the
// client has input focus. A true result also guarantees that Own_Avatar is not null, which
// Update_Movement_Input relies on.
bool StarbaseRoomInterface::Has_Control() const {
  AvatarClass* avatar = Own_Avatar();
  if (avatar == nullptr || avatar->Peek_Teleport_Effect() != nullptr || avatar->Get_Waypoint_Count() > 0) return false;
  if (CameraTransition || InputSuspended || ArrivalPlaying || WaitingForDeparture) return false;
  if (View != nullptr && View->Any_Window_Active()) return false;
  if (Popup != nullptr && Popup->Is_Active()) return false;
  SpaceClientClass* client = Client();
  return client != nullptr && client->Has_Input_Focus();
}

// Moves the point straight away from the character until it is `distance` away. With the character
// at (0,0,0), own at (3,0,0) and a distance of 4, the offset is scaled by 4/3 and the result is
// (4,0,0). Points already far enough are returned unchanged, and so are coinciding points, which
// give no direction and would divide by zero.
Vector3 StarbaseRoomInterface::Push_Out(const Vector3& own, const Vector3& character, float distance) {
  const Vector3 away = own - character;
  const float length = Length(away);
  if (length >= distance || length == 0.0f) return own;
  return character + away * (distance / length);
}

// ---- commands 27 to 44 ----

namespace {
// The movement state of a press or release command (31 to 44), or -1.
int Move_State_Of(uint32_t command) {
  // Press and release share a state here; the caller tells them apart. Commands 43 and 44 have no
  // entry in CONTROL_KEYS, so the look state is not driven by the key bindings.
  switch (command) {
    case 31: case 32: return StarbaseRoomInterface::MOVE_BACKWARD;
    case 33: case 34: return StarbaseRoomInterface::MOVE_FORWARD;
    case 35: case 36: return StarbaseRoomInterface::MOVE_TURN_LEFT;
    case 37: case 38: return StarbaseRoomInterface::MOVE_TURN_RIGHT;
    case 39: case 40: return StarbaseRoomInterface::MOVE_TILT_DOWN;
    case 41: case 42: return StarbaseRoomInterface::MOVE_TILT_UP;
    case 43: case 44: return StarbaseRoomInterface::MOVE_LOOK;
    default: return -1;
  }
}
}  // namespace

// Returns false when the room is busy or the id has no action, true otherwise. The player range
// has no upper bound, so the bounded character and terminal ranges are tested ahead of it. The
// avatar may be null here, hence the check in each branch that uses it.
bool StarbaseRoomInterface::Handle_Command(uint32_t command) {
  if (CameraTransition || InputSuspended || ArrivalPlaying || WaitingForDeparture) return false;
  if (View != nullptr && View->Any_Window_Active()) return false;
  if (Popup != nullptr && Popup->Is_Active()) return false;
  AvatarClass* avatar = Own_Avatar();
  if (command == COMMAND_SHIP) {
    Leave_Starbase();
  } else if (command >= COMMAND_CHARACTER && command < COMMAND_CHARACTER + CHARACTER_SLOTS) {
    SoundLibraryClass::Play_Sound("ButtonClick02.wav", 2);
    Select_Target(COMMAND_CHARACTER, int32_t(command - COMMAND_CHARACTER));
  } else if (command >= COMMAND_TERMINAL && command < COMMAND_TERMINAL + TERMINALS) {
    SoundLibraryClass::Play_Sound("ButtonClick02.wav", 2);
    Select_Target(COMMAND_TERMINAL, int32_t(command - COMMAND_TERMINAL));
  } else if (command >= COMMAND_PLAYER) {
    Select_Target(COMMAND_PLAYER, int32_t(command - COMMAND_PLAYER));
  } else if (command == COMMAND_FIRST_PERSON) {
    // Switching is refused while the camera is still returning, because Update_Camera is steering
    // the view toward a target at that time.
    if (avatar != nullptr && !CameraReturning) {
      avatar->Set_First_Person(!avatar->Is_First_Person());
      Matrix3x4 camera;
      avatar->Get_Camera_Transform(&camera);
      if (View != nullptr) View->Set_Camera_Transform(camera);
      // Keep_Camera_In_Room takes its position from this cache, so it is seeded with the new view.
      // A stale value would draw the camera toward a place left earlier.
      FirstPersonCache = camera;
    }
  } else if (command == COMMAND_RUN) {
    OptionsClass* options = OptionsClass::Get_Instance();
    // Only an option that already exists is flipped. Update_Movement_Input reads it again each
    // time it runs, so the change needs no further call.
    if (options != nullptr && options->Find_Bool(RUN_OPTION) != nullptr)
      options->Find_Bool(RUN_OPTION)->Value = !options->Find_Bool(RUN_OPTION)->Value;
  } else if (command == COMMAND_FORWARD_TOGGLE) {
    // Switching on while the avatar already walks forward only sets the flag. The walk then
    // outlasts the key, because Update_Movement_Input calls Stop_Moving only while ForwardToggle
    // is off.
    if (avatar != nullptr && avatar->Get_Waypoint_Count() == 0) {
      if (ForwardToggle) {
        avatar->Stop_Moving();
      } else if ((avatar->Get_Move_Flags() & AvatarClass::MOVE_FORWARD) == 0) {
        avatar->Move_Forward(false);
      }
      ForwardToggle = !ForwardToggle;
    }
  } else if (command == COMMAND_RESTORE_CAMERA) {
    if (avatar != nullptr) avatar->Reset_Camera_Offsets();
  } else if (const int state = Move_State_Of(command); state >= 0) {
    // Odd ids press and even ids release: 33 sets MOVE_FORWARD to true and 34 sets it to false.
    MoveStates[state] = (command % 2) == 1;
  }
  // The doors, the background, 16, 21 and 26 and the ids between 45 and 100 have no action.
  if (command == 16 || (command >= 21 && command <= 26) || (command >= 45 && command < COMMAND_PLAYER)) return false;
  return true;
}

// ---- movement input ----

void StarbaseRoomInterface::Update_Movement_Input() {
  // The button itself is polled, so look mode ends even if no release command reaches
  // Handle_Command.
  if (!Input_Is_Key_Down(VK_RIGHT_BUTTON)) MoveStates[MOVE_LOOK] = false;
  AvatarClass* avatar = Own_Avatar();
  if (!Has_Control()) {
    const int cursor = Get_Cursor();
    if (cursor != CURSOR_DEFAULT && cursor < CURSOR_OTHERS && !Browser_In_Use()) Set_Cursor(CURSOR_DEFAULT);
    // An avatar walking its waypoints also fails Has_Control, but that walk must go on, so motion
    // and key states are cleared only when no waypoints remain.
    if (avatar == nullptr || avatar->Get_Waypoint_Count() == 0) {
      if (avatar != nullptr) avatar->Stop_All_Motion();
      Clear_Move_States();
    }
    return;
  }
  if (Get_Starbase_Room_Hooks().Is_Chat_Entry_Active != nullptr && View != nullptr &&
      Get_Starbase_Room_Hooks().Is_Chat_Entry_Active(View->Get_Client())) {
    // Typing in the chat must not walk the avatar. The loop stops short of MOVE_LOOK, so steering
    // with the mouse still works meanwhile.
    for (int state = 0; state < MOVE_LOOK; ++state) MoveStates[state] = false;
  }
  // The mouse position is used as a fraction of the screen, with 0.5 as the neutral centre that
  // neither turns nor tilts.
  float x = 0.5f, y = 0.5f;
  Input_Get_Mouse_Position(x, y);
  const bool control = Input_Is_Key_Down(VK_CONTROL_KEY);
  avatar->Set_Running(Option_On(RUN_OPTION));
  // The flags are read once, before this update changes any motion. The two walk helpers pass true
  // unless the avatar was already moving in the opposite direction.
  const int flags = avatar->Get_Move_Flags();
  auto walk_forward = [&] { avatar->Move_Forward((flags & AvatarClass::MOVE_BACKWARD) == 0); };
  auto walk_backward = [&] { avatar->Move_Backward((flags & AvatarClass::MOVE_FORWARD) == 0); };
  // Sets the cursor only when it differs, and leaves it alone while the browser is in use.
  auto want_cursor = [&](int cursor) {
    if (!Browser_In_Use() && Get_Cursor() != cursor) Set_Cursor(cursor);
  };
  // The room's tilt up is the figure's request 0x10, its tilt down 0x20; strafing is the figure's
  // sideways request 0x40 and 0x80.
  auto tilt_up = [&](float rate) { avatar->Tilt_Camera_Down(rate); };
  auto tilt_down = [&](float rate) { avatar->Tilt_Camera_Up(rate); };

  // Look mode steers by the distance of the mouse from the centre and returns before the key
  // states are read, so held movement keys have no effect while it lasts.
  if (MoveStates[MOVE_LOOK]) {
    const bool upper = y < 0.5f;
    const bool centre = x > 0.4f && x < 0.6f;
    // The middle band walks forward; the outer fifths on either side only turn. Holding Control
    // also stops the walk, unless ForwardToggle keeps it going.
    if (x > 0.2f && x < 0.8f && !control) {
      if (centre) want_cursor(CURSOR_LOOK_AHEAD);
      walk_forward();
    } else if (!ForwardToggle) {
      avatar->Stop_Moving();
    }
    // The tilt rate grows with the distance from the middle: y = 0.2 tilts up at 0.3. The keys
    // further down use the full rate of 1.
    if (y < 0.5f) {
      tilt_up(0.5f - y);
    } else if (y > 0.5f) {
      tilt_down(y - 0.5f);
    } else {
      avatar->Stop_Camera_Tilt();
    }
    if (x < 0.5f) {
      // Control swaps turning the avatar for orbiting the camera around it. Each branch stops the
      // other motion first, so the two never run together. At x = 0.3 either one runs at a rate of
      // 0.2.
      if (control) {
        avatar->Stop_Turning();
        avatar->Orbit_Camera_Left(0.5f - x);
      } else {
        avatar->Stop_Camera_Orbit();
        avatar->Turn_Left(0.5f - x);
      }
      if (!centre) want_cursor(upper ? CURSOR_LOOK_HIGH_LEFT : CURSOR_LOOK_LOW_LEFT);
    } else if (x > 0.5f) {
      if (control) {
        avatar->Stop_Turning();
        avatar->Orbit_Camera_Right(x - 0.5f);
      } else {
        avatar->Stop_Camera_Orbit();
        avatar->Turn_Right(x - 0.5f);
      }
      if (!centre) want_cursor(upper ? CURSOR_LOOK_HIGH_RIGHT : CURSOR_LOOK_LOW_RIGHT);
    } else {
      avatar->Stop_Turning();
      avatar->Stop_Camera_Orbit();
    }
    return;
  }

  // Puts back the default cursor after look mode. Cursors from CURSOR_OTHERS upward are replaced
  // only when the background is the topmost gadget under the mouse, so a gadget above it keeps its
  // own cursor.
  if (Get_Cursor() != CURSOR_DEFAULT) {
    const bool background_on_top =
        Background != nullptr && (Background->Get_State() & (GADGET_STATE_UNDER_MOUSE | GADGET_STATE_TOPMOST)) ==
                                     (GADGET_STATE_UNDER_MOUSE | GADGET_STATE_TOPMOST);
    if ((background_on_top || Get_Cursor() < CURSOR_OTHERS) && !Browser_In_Use()) Set_Cursor(CURSOR_DEFAULT);
  }
  // Forward wins when both keys are held. With neither held, the walk ends unless ForwardToggle is
  // on.
  if (MoveStates[MOVE_FORWARD]) {
    walk_forward();
  } else if (MoveStates[MOVE_BACKWARD]) {
    walk_backward();
  } else if (!ForwardToggle) {
    avatar->Stop_Moving();
  }
  // Right wins over left when both are held, and the keys win over the Control and screen edge
  // orbit below.
  if (MoveStates[MOVE_TURN_RIGHT]) {
    if (!control) {
      avatar->Stop_Camera_Orbit();
      avatar->Turn_Right(1.0f);
    } else {
      avatar->Stop_Turning();
      avatar->Orbit_Camera_Right(1.0f);
    }
  } else if (MoveStates[MOVE_TURN_LEFT]) {
    if (!control) {
      avatar->Stop_Camera_Orbit();
      avatar->Turn_Left(1.0f);
    } else {
      avatar->Stop_Turning();
      avatar->Orbit_Camera_Left(1.0f);
    }
  } else if (control && x > 0.99f) {
    // With Control held, the outermost hundredth of the screen orbits the camera without any key;
    // the vertical edges tilt it in the same way further down.
    avatar->Stop_Turning();
    avatar->Orbit_Camera_Right(1.0f);
  } else if (control && x < 0.01f) {
    avatar->Stop_Turning();
    avatar->Orbit_Camera_Left(1.0f);
  } else {
    avatar->Stop_Camera_Orbit();
    avatar->Stop_Turning();
  }
  if (MoveStates[MOVE_TILT_UP] || (control && y < 0.01f)) {
    tilt_up(1.0f);
  } else if (MoveStates[MOVE_TILT_DOWN] || (control && y > 0.99f)) {
    tilt_down(1.0f);
  } else {
    avatar->Stop_Camera_Tilt();
  }
}

// ---- camera ----

void StarbaseRoomInterface::Update_Camera() {
  // Runs after nothing but its own checks: during arrival, leaving or suspended input the view is
  // left as it is.
  AvatarClass* avatar = Own_Avatar();
  if (avatar == nullptr || ArrivalPlaying || Leaving || InputSuspended || View == nullptr) return;
  Matrix3x4 camera;
  avatar->Get_Camera_Transform(&camera);
  if (avatar->Is_First_Person() && !CameraTransition) camera = First_Person_Camera(camera);
  // A returning camera is sent toward the avatar's current camera, which may move meanwhile. Once
  // the view has stopped moving the flag drops, and the next update sets the transform directly.
  // While a character or terminal is selected, the view is not touched.
  if (CameraReturning) {
    if (!View->Is_Camera_Moving()) CameraReturning = false;
    View->Set_Camera_Target(camera, 1, false);
  } else if (SelectedCharacter < 0 && SelectedTerminal < 0) {
    View->Set_Camera_Transform(camera);
  }
}

Matrix3x4 StarbaseRoomInterface::First_Person_Camera(const Matrix3x4& camera) {
  return Keep_Camera_In_Room(Own_Avatar(), Peek_Room_Model(), camera, FirstPersonCache);
}

Matrix3x4 StarbaseRoomInterface::Keep_Camera_In_Room(AvatarClass* avatar, RenderObjClass* room, const Matrix3x4& camera,
                                                     Matrix3x4& cache) {
  // Only the position is replaced below; the rotation stays that of the requested camera.
  Matrix3x4 result = camera;
  if (avatar == nullptr) return result;
  Vector3 start = avatar->Get_Stored_Transform().Get_Translation();
  // The sweep starts just above the head rather than at the avatar's origin, and runs to the
  // requested camera position.
  start.z += avatar->Get_Head_Height(true) + 1.0f;
  const Vector3 move = camera.Get_Translation() - start;
  CastResult hit;
  if (Sweep(room, start, move, 0.5f, COLLIDE_WALLS, hit)) {
    const Vector3 stop = start + move * hit.Fraction;
    // Goes halfway from the cached position to the wall stop, which smooths the motion. With the
    // cache at 2 and the stop at 4 on one axis, successive calls give 3, then 3.5.
    result.Set_Translation((cache.Get_Translation() + stop) * 0.5f);
  } else {
    // Nothing in the way: the camera stays where it was.
    result.Set_Translation(cache.Get_Translation());
  }
  cache = result;
  return result;
}

// A thin box stands in for the line, so a gap narrower than about 0.2 counts as blocked. Only
// walls are tested, and without a room model nothing blocks.
bool StarbaseRoomInterface::Is_Line_Blocked(const Vector3& from, const Vector3& to) const {
  CastResult hit;
  return Sweep(Peek_Room_Model(), from, to - from, 0.1f, COLLIDE_WALLS, hit);
}

// ---- collision ----

void StarbaseRoomInterface::Keep_Avatar_In_Room() { Keep_In_Room(Own_Avatar(), Peek_Room_Model(), LastSafePosition); }

// Returns true only when the avatar had to be put back on the safe spot. Collide_Move is repeated
// until it reports false; if it still reports true after ROOM_COLLISION_STEPS calls, the avatar
// counts as stuck.
bool StarbaseRoomInterface::Keep_In_Room(AvatarClass* avatar, RenderObjClass* room, Vector3& safe_spot) {
  if (avatar == nullptr || room == nullptr) return false;
  const Matrix3x4 start = avatar->Get_Stored_Transform();
  int steps = 0;
  while (steps < ROOM_COLLISION_STEPS && avatar->Collide_Move(room)) ++steps;
  if (steps < ROOM_COLLISION_STEPS) {
    // The position recorded is the one from before the collision steps. With the safe spot at
    // (0,0,0), a start at (0.6,0,0) leaves it alone and one at (1.2,0,0) replaces it.
    if (Length(start.Get_Translation() - safe_spot) > SAFE_SPOT_STEP) safe_spot = start.Get_Translation();
    return false;
  }
  // Stuck in a wall: back to the last safe spot.
  Matrix3x4 safe = start;
  // Only the position goes back; the avatar keeps the direction it was facing.
  safe.Set_Translation(safe_spot);
  avatar->Set_Stored_Transform(safe);
  return true;
}

void StarbaseRoomInterface::Snap_To_Floor(AvatarClass* avatar) {
  if (avatar == nullptr) return;
  Vector3 start = avatar->Get_Stored_Transform().Get_Translation();
  // Starting from head height lets the sweep find a floor that is level with the avatar's origin
  // or somewhat above it, as on a step.
  start.z += avatar->Get_Head_Height(true);
  const Vector3 move(0.0f, 0.0f, -FLOOR_DROP);
  CastResult hit;
  if (Sweep(Peek_Room_Model(), start, move, 0.5f, COLLIDE_FLOOR, hit)) {
    Matrix3x4 placed = avatar->Get_Stored_Transform();
    placed.Set_Translation(start + move * hit.Fraction);
    avatar->Set_Stored_Transform(placed);
    avatar->Set_Floor_Surface(int(hit.SurfaceType));
  } else {
    // With no floor within reach the avatar keeps its height and only the surface type is reset.
    avatar->Set_Floor_Surface(0);
  }
}

void StarbaseRoomInterface::Push_Out_Of_Characters() {
  AvatarClass* avatar = Own_Avatar();
  if (avatar == nullptr) return;
  for (const auto& character : Characters) {
    AvatarClass* other = Avatar_Of(character.get());
    if (other == nullptr) continue;
    // Read again for each character, since an earlier push in this loop may have moved the avatar.
    const Vector3 own = avatar->Get_Stored_Transform().Get_Translation();
    const Vector3 moved = Push_Out(own, other->Get_Stored_Transform().Get_Translation(), CHARACTER_DISTANCE);
    // The exact comparison is enough because Push_Out returns its input untouched when no push is
    // needed.
    if (moved.x == own.x && moved.y == own.y && moved.z == own.z) continue;
    Matrix3x4 placed = avatar->Get_Stored_Transform();
    placed.Set_Translation(moved);
    avatar->Set_Stored_Transform(placed);
  }
}

void StarbaseRoomInterface::Reset_To_Safe_Spot() {
  AvatarClass* avatar = Own_Avatar();
  RenderObjClass* room = Peek_Room_Model();
  if (avatar == nullptr || room == nullptr) return;
  const int bone = Find_Room_Bone(room, "safe_spot");
  // A room model without that bone falls back to the model's own transform.
  const Matrix3x4 spot = bone >= 0 ? room->Get_Bone_Transform(bone) : room->Get_Transform();
  // Both transforms are set because the collision and floor code here works from the stored one;
  // setting only the other would let the old position come back into use.
  avatar->Set_Transform(spot);
  avatar->Set_Stored_Transform(spot);
  Send_Avatar_Change();
}
