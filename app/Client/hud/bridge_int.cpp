/*
 * Runs a ship's bridge interior: the model, the pilot in the chair, the camera inside it and the
 * sounds. Set_Pilot builds model and pilot, and Set_Scene places them and listens for gadget
 * flashes. A chair move sets TargetState and starts a turn animation, and CurrentState catches up
 * when the mesh reports its end; while the two differ, new moves and look input are refused.
 * Update_Camera is the per-frame step: it advances mesh and pilot, adds the bridge's camera to the
 * given one, then leans the model with the ship's turning.
 */
#include "app/Client/hud/bridge_int.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Client/interface/gadget.h"
#include "app/Client/interface/signal_map.h"
#include "app/shared/avatar_desc.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"

namespace {

constexpr float PI = 3.14159265358979f;
// Indexed by chair place, in the same order as the rows and columns of TURNS.
constexpr const char* CAMERA_BONES[4] = {"cam_main", "cam_left", "cam_right", "cam_front"};
constexpr const char* MODELS[3] = {"t_i_bridge", "o_i_bridge", "k_i_bridge"};

// The turn animation's suffix by target (row) and current (column) place; a negative entry plays reversed.
struct TurnEntry {
  const char* Suffix;
  bool Reverse;
};
// Six clips serve all twelve moves, since each way back is the way out reversed: from 0 to 1 plays
// "-ml" forward, from 1 to 0 plays it backward. The diagonal is empty because no move is needed.
constexpr TurnEntry TURNS[4][4] = {
    {{nullptr, false}, {"-ml", true}, {"-mr", true}, {"-mf", true}},
    {{"-ml", false}, {nullptr, false}, {"-rl", false}, {"-lf", true}},
    {{"-mr", false}, {"-rl", true}, {nullptr, false}, {"-rf", true}},
    {{"-mf", false}, {"-lf", false}, {"-rf", false}, {nullptr, false}},
};

// For the hit and the controls gesture this is just a stem, to which Play_Pilot_Gesture adds a
// variant number.
const char* Gesture_Name(int kind) {
  switch (kind) {
    case BridgeInterface::GESTURE_LOSE_CONTROL: return "lose_control";
    case BridgeInterface::GESTURE_STOP_HARD: return "stop_hard";
    case BridgeInterface::GESTURE_START_WARP: return "start_warp";
    case BridgeInterface::GESTURE_GET_HIT: return "get_hit";
    case BridgeInterface::GESTURE_LEFT_TURN: return "left_turn_small";
    case BridgeInterface::GESTURE_RIGHT_TURN: return "right_turn_small";
    case BridgeInterface::GESTURE_USE_CONTROLS: return "use_controls";
    default: return nullptr;
  }
}

Matrix3x4 Rotation(int axis, float angle) {
  Matrix3x4 m = Matrix3x4::Identity;
  if (axis == 0) m.Rotate_X(angle);
  else if (axis == 1) m.Rotate_Y(angle);
  else m.Rotate_Z(angle);
  return m;
}

}  // namespace

const Matrix3x4& BridgeInterface::Base_Transform() {
  static const Matrix3x4 base = Rotation(0, -PI / 2.0f) * Rotation(2, PI / 2.0f);
  return base;
}

const char* BridgeInterface::Camera_Bone(int state) { return CAMERA_BONES[state >= 0 && state < 4 ? state : 0]; }

const char* BridgeInterface::Model_Name(int race) {
  if (race < 0 || race > 2) {
    G_ASSERT(false);
    return MODELS[0];
  }
  return MODELS[race];
}

// For model "t_i_bridge", to 1 and from 0 the result is "t_i_bridge.t_i_bridge-ml", not reversed.
// Equal or out-of-range places give an empty string, with the flag already set to false.
std::string BridgeInterface::Turn_Animation(const std::string& model, int to, int from, bool* reverse) {
  if (reverse != nullptr) *reverse = false;
  if (to < 0 || to > 3 || from < 0 || from > 3) return std::string();
  const TurnEntry& entry = TURNS[to][from];
  if (entry.Suffix == nullptr) return std::string();
  if (reverse != nullptr) *reverse = entry.Reverse;
  return model + "." + model + entry.Suffix;
}

BridgeInterface::BridgeInterface(BridgeLink* link) : Link(link), Mesh(nullptr, 1) { Mesh.Add_Observer(this); }

// Leaving the scene first detaches the pilot and disconnects the flash handler, so no signal
// reaches a destroyed object. The link must still be alive here.
BridgeInterface::~BridgeInterface() {
  Set_Scene(nullptr);
  Mesh.Remove_Observer(this);
  if (HasPilot) Link->Drop_Pilot();
}

void BridgeInterface::Set_Camera_Bone(const char* name) { CameraBoneName = name; }

void BridgeInterface::Set_Pilot(int race, int gender) { Build_Model(race, gender, nullptr); }

// Works on a copy, so the caller's description keeps its personality while the pilot gets 9 or 8
// by gender. The copy ends with this call, so its address must not be kept.
void BridgeInterface::Set_Pilot(const AvatarDescClass& description) {
  AvatarDescClass pilot = description;
  pilot.personality = static_cast<int8_t>(description.gender != 0 ? 9 : 8);
  Build_Model(description.race, description.gender, &pilot);
}

void BridgeInterface::Build_Model(int race, int gender, const AvatarDescClass* pilot) {
  SceneClass* scene = Scene;
  // The old model and pilot are taken out through Set_Scene and the new ones put in the same way
  // below, so attaching, signals and sounds stay in one place.
  Set_Scene(nullptr);
  Race = race;
  ModelName = Model_Name(race);
  Mesh.Set_Model(ModelName.c_str(), 1);
  if (HasPilot) Link->Drop_Pilot();
  HasPilot = false;
  if (Mesh.Peek_Render_Obj() != nullptr) {
    HasPilot = Link->Build_Pilot(race, gender, pilot);
  } else {
    Fail_If_Reported("false", TESS_SOURCE_NAME, __LINE__);
  }
  Set_Scene(scene);
  if (Mesh.Peek_Render_Obj() == nullptr) Fail_If_Reported("!bridge", TESS_SOURCE_NAME, __LINE__);
  // A rebuild may cut off a turn, so the bone is chosen again from the place the chair was heading
  // for.
  Set_Camera_Bone(CameraFollow ? "cam_main" : Camera_Bone(TargetState));
}

void BridgeInterface::Set_Scene(SceneClass* scene) {
  if (scene == Scene) return;
  if (Scene != nullptr) {
    if (HasPilot) Link->Detach_Pilot();
    Mesh.Remove_From_Scene();
    if (Subscribed) Get_Signal_Map().Disconnect<GadgetClass>(nullptr, this, &BridgeInterface::On_Gadget_Flash);
    Subscribed = false;
  }
  Scene = scene;
  if (Scene != nullptr) {
    Mesh.Add_To_Scene(Scene);
    if (RenderObjClass* model = Mesh.Peek_Render_Obj()) model->Set_Transform(Base_Transform());
    if (HasPilot) Link->Attach_Pilot(Mesh, "main_chair");
    Get_Signal_Map().Connect<GadgetClass>(nullptr, this, &BridgeInterface::On_Gadget_Flash);
    Subscribed = true;
  }
  // Changing scenes ends a running turn at its goal. Without copying TargetState, the cleared
  // animation could leave the two places different and Set_Chair_State would refuse each later
  // move.
  Mesh.Clear_Animations();
  CurrentState = TargetState;
  CameraFollow = false;
  if (Scene != nullptr) Link->Start_Sounds(Race);
  else Link->Stop_Sounds();
}

// Refuses an unknown place, a move during a running turn and a move to the place already held.
// Without a scene there is nothing to animate, so the chair changes place at once.
bool BridgeInterface::Set_Chair_State(int state) {
  if (state < 0 || state > 3) return false;
  if (CurrentState != TargetState || state == TargetState) return false;
  if (Scene != nullptr) {
    bool reverse = false;
    const std::string anim = Turn_Animation(ModelName, state, CurrentState, &reverse);
    if (anim.empty()) {
      Fail_If_Reported("!anim.AnimName", TESS_SOURCE_NAME, __LINE__);
    } else {
      Mesh.Add_Indexed_Animation(0, state, anim.c_str(), false, true, reverse, 0, -1);
    }
  } else {
    CurrentState = state;
    Set_Camera_Bone(Camera_Bone(state));
  }
  TargetState = state;
  return true;
}

// During a turn the camera rides on "cam_main"; at the end it goes to the bone of the new place.
void BridgeInterface::On_Mesh_Event(UIMeshClass& /*mesh*/, const UIMeshNotification& note) {
  if (Mesh.Peek_Render_Obj() == nullptr) {
    Fail_If_Reported("!bridge", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (note.Code == UIMeshAnimClass::CODE_STARTED) {
    CameraFollow = true;
    Set_Camera_Bone("cam_main");
  } else if (note.Code == UIMeshAnimClass::CODE_FINISHED) {
    CameraFollow = false;
    CurrentState = TargetState;
    Set_Camera_Bone(Camera_Bone(CurrentState));
  }
}

// The offset replaces the previous one and stays until the next call, so the caller ends a shake
// by sending zero. The z part is dropped, and a zero offset does not startle the pilot.
void BridgeInterface::Shake(const Vector3& offset) {
  if (Scene == nullptr) return;
  ShakeOffset = Vector3(SHAKE_SCALE * offset.x, SHAKE_SCALE * offset.y, 0.0f);
  if (offset.x != 0.0f || offset.y != 0.0f) Play_Pilot_Gesture(GESTURE_GET_HIT, 1.0f, 0, 0);
  Debug_Say_Level("BRIDGE", "", TESS_SOURCE_NAME, __LINE__, 0, 0, "Bridge Shake (%2.6f, %2.6f, %2.6f)\n", offset.x,
                  offset.y, offset.z);
}

// Taken only when the chair rests in the main place. A tilt of 0.9 is held to 0.4. LookHold keeps
// the value through the next camera update, after which it drifts back unless set again.
void BridgeInterface::Set_Tilt(float tilt) {
  if (TargetState != CHAIR_MAIN || CurrentState != CHAIR_MAIN) return;
  LookTilt = std::clamp(tilt, -0.2f, 0.4f);
  LookHold = true;
}

void BridgeInterface::Set_Heading(float heading) {
  if (TargetState != CHAIR_MAIN || CurrentState != CHAIR_MAIN) return;
  LookHeading = std::clamp(heading, -0.25f, 0.25f);
  LookHold = true;
}

void BridgeInterface::Restart_Sounds(int value) { Link->Restart_Sounds(value); }

void BridgeInterface::Play_Pilot_Gesture(int kind, float value, int mode, int variant) {
  if (kind == GestureKind) return;
  // The upper 16 bits rank the gestures, a smaller number being stronger. With 0x20001 running,
  // 0x30001 is turned away, while 0x10001 or another kind of equal rank replaces it.
  if ((GestureKind >> 16) < (kind >> 16)) return;
  // Passing 0 therefore asks for a random variant; variant 3 of the hit gesture is played as
  // "get_hit3".
  if (variant < 1 || variant > 4) variant = Link->Random_Range(1, 4);
  if (kind == GESTURE_IDLE) {
    if (HasPilot) Link->Set_Gesture_Value(-1.0f, 0);
    GestureKind = kind;
    return;
  }
  const char* name = Gesture_Name(kind);
  if (name == nullptr) return;
  char full[64];
  if (kind == GESTURE_GET_HIT || kind == GESTURE_USE_CONTROLS) std::snprintf(full, sizeof full, "%s%d", name, variant);
  else std::snprintf(full, sizeof full, "%s", name);
  if (HasPilot) Link->Play_Gesture(full, value, mode);
  Debug_Say_Level("BRIDGE", "", TESS_SOURCE_NAME, __LINE__, 0, 0, "Start Anim %s        \n", full);
  GestureKind = kind;
}

// Further flashes while the gesture runs change nothing, because Play_Pilot_Gesture ignores a
// repeated kind.
void BridgeInterface::On_Gadget_Flash(FlashingGadgetEvent* event, GadgetClass* /*sender*/) {
  if (Scene == nullptr) return;
  if (event == nullptr) {
    Fail_If_Reported("!event", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (event->Gadget == nullptr) {
    Fail_If_Reported("!gadget", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if ((event->Gadget->Get_State() & 4) != 0) Play_Pilot_Gesture(GESTURE_USE_CONTROLS, 1.0f, 0, 0);
}

void BridgeInterface::Update_Pilot() {
  if (HasPilot) Link->Update_Pilot_Animation();
  // Frees the rank of a finished gesture, which would otherwise keep weaker ones out. It is set
  // directly, past the rank test.
  if (GestureKind != GESTURE_IDLE && (!HasPilot || !Link->Has_Gesture())) GestureKind = GESTURE_IDLE;
  const float t = Turn;
  int asked = 0;
  if (t > 0.0001f) asked = GESTURE_LEFT_TURN;
  else if (t < -0.0001f) asked = GESTURE_RIGHT_TURN;
  if (asked == 0) {
    // The ship flies straight again, so the lean goes to zero while the gesture itself stays.
    if ((GestureKind == GESTURE_LEFT_TURN || GestureKind == GESTURE_RIGHT_TURN) && HasPilot) Link->Set_Gesture_Value(0.0f, 2);
    return;
  }
  if (asked != GestureKind) {
    // Starts without lean; the amount follows from the next update on, once this kind is the
    // running one.
    Play_Pilot_Gesture(asked, 0.0f, 2, 0);
    return;
  }
  const float ten_degrees = 5.7295775f;
  // With no roll, a turn of 0.1 gives 0.573, and full lean is reached near 0.175 radians, or ten
  // degrees.
  const float raw = (std::fabs(t) + 0.5f * Roll) * ten_degrees;
  LastLean = std::clamp(raw, 0.0f, 1.0f);
  if (HasPilot) Link->Set_Gesture_Value(LastLean, 2);
}

void BridgeInterface::Update_Camera(CameraClass* camera) {
  if (camera == nullptr) {
    Fail_If_Reported("!camera", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  RenderObjClass* model = Mesh.Peek_Render_Obj();
  if (model == nullptr) {
    Fail_If_Reported("!bridge", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // Removes the lean left by the previous update, so that the camera bone is read from an upright
  // bridge.
  model->Set_Transform(Base_Transform());
  Mesh.Update();
  Update_Pilot();
  if (!Link->Has_Player_Ship()) {
    Fail_If_Reported("!pship", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  CameraMatrix = model->Get_Bone_Transform(CameraBoneName.c_str());
  if (TargetState == CHAIR_MAIN) {
    CameraMatrix = Rotation(0, LookTilt) * Rotation(1, LookHeading) * CameraMatrix;
  }
  // Turned into the camera's axes, so the shake moves the view sideways and up or down whichever
  // way the chair faces.
  const Vector3 shake = CameraMatrix.Rotate_Vector(ShakeOffset);
  CameraMatrix.Set_Translation(CameraMatrix.Get_Translation() + shake);
  if (LookHold) {
    LookHold = false;
  } else {
    LookHeading *= LOOK_RETURN;
    LookTilt *= LOOK_RETURN;
  }
  // Multiplies onto the transform the camera already has, so the caller must set that afresh
  // before each update or the offsets pile up.
  camera->Set_Transform(camera->Get_Transform() * CameraMatrix);
  float second = 0.0f, third = 0.0f;
  if (TargetState == CHAIR_MAIN) Link->Get_Turn_Rates(second, third);
  // Each call closes a fifth of the gap, whatever the frame time: a rate of 0.02 aims at 1, so
  // Roll goes 0, 0.2, 0.36. Away from the main chair the rates stay 0 and both values die away.
  Roll += (second * 50.0f - Roll) * 0.2f;
  Turn += (third * 50.0f - Turn) * 0.2f;
  // Applied after the camera was placed, so the interior leans against the view instead of
  // carrying it along.
  model->Set_Transform(Rotation(2, Turn) * Rotation(1, -Turn) * Rotation(0, Roll) * Base_Transform());
  Link->Update_Sounds();
}
