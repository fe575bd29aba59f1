#pragma once
// BridgeInterface: the bridge of the player's ship in the first-person bridge camera mode. A model per
// race ("t_i_bridge", "o_i_bridge", "k_i_bridge") with the player's own figure in the pilot's chair; the
// game camera sits on the model's camera bones. The chair turns between four places (main, left, right,
// front) with the model's turn animations; the camera shakes (4 x the shake offset), looks around within
// limits in the main place and comes back by 0.85 a frame once the look is let go, and leans with the
// ship's turning. The pilot plays gestures for hits, warps, hard stops, loss of control and touches of
// the controls; a gesture of a higher class (a lower number) is never cut by a lower one.
//
// What the bridge asks of the session and the pilot's figure goes through BridgeLink. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "app/Client/interface/ui_mesh.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class AvatarDescClass;
class CameraClass;
class SceneClass;
class GadgetClass;
struct FlashingGadgetEvent;

class BridgeLink {
 public:
  virtual ~BridgeLink() = default;
  // ---- the pilot's figure ----
  // A pilot of the race and gender is built for the model (false when none can be); `pilot` is the
  // player's description with the pilot's personality, null when the bridge was given race and gender
  // only.
  virtual bool Build_Pilot(int race, int gender, const AvatarDescClass* pilot) = 0;
  virtual void Drop_Pilot() = 0;
  virtual void Attach_Pilot(UIMeshClass& mesh, const char* bone) = 0;
  virtual void Detach_Pilot() = 0;
  virtual void Play_Gesture(const char* name, float value, int mode) = 0;
  // The gesture value (-1 with mode 0 resets it).
  virtual void Set_Gesture_Value(float value, int mode) = 0;
  virtual bool Has_Gesture() = 0;
  virtual void Update_Pilot_Animation() = 0;
  // ---- the ship and the client ----
  virtual bool Has_Player_Ship() = 0;
  // The ship's second and third turning rates at the client time.
  virtual void Get_Turn_Rates(float& second, float& third) = 0;
  // ---- the bridge sounds ----
  virtual void Start_Sounds(int race) = 0;
  virtual void Stop_Sounds() = 0;
  virtual void Update_Sounds() = 0;
  virtual void Restart_Sounds(int value) = 0;
  virtual int Random_Range(int low, int high) = 0;
};

class BridgeInterface : public UIMeshObserver {
 public:
  enum : int { CHAIR_MAIN = 0, CHAIR_LEFT = 1, CHAIR_RIGHT = 2, CHAIR_FRONT = 3 };
  enum : int {
    GESTURE_LOSE_CONTROL = 0x10000,
    GESTURE_STOP_HARD = 0x20000,
    GESTURE_START_WARP = 0x20001,
    GESTURE_GET_HIT = 0x30000,
    GESTURE_LEFT_TURN = 0x40000,
    GESTURE_RIGHT_TURN = 0x40001,
    GESTURE_USE_CONTROLS = 0x50000,
    GESTURE_IDLE = 0x60000,
  };
  static constexpr float SHAKE_SCALE = 4.0f;
  static constexpr float LOOK_RETURN = 0.85f;

  // The link is owned.
  explicit BridgeInterface(BridgeLink* link);
  ~BridgeInterface() override;
  BridgeInterface(const BridgeInterface&) = delete;
  BridgeInterface& operator=(const BridgeInterface&) = delete;

  // The model of the race (0, 1, 2; others reported, as 0) and the pilot built for it.
  void Set_Pilot(int race, int gender);
  // The same from the player's avatar description: the pilot is a copy of it with the personality 9
  // (a gender other than 0) or 8.
  void Set_Pilot(const AvatarDescClass& description);
  void Set_Scene(SceneClass* scene);
  bool Set_Chair_State(int state);
  void On_Mesh_Event(UIMeshClass& mesh, const UIMeshNotification& note) override;
  void Shake(const Vector3& offset);
  void Start_Warp() { Play_Pilot_Gesture(GESTURE_START_WARP, 1.0f, 0, 0); }
  void Stop_Hard() { Play_Pilot_Gesture(GESTURE_STOP_HARD, 1.0f, 0, 0); }
  void Lose_Control() { Play_Pilot_Gesture(GESTURE_LOSE_CONTROL, 1.0f, 0, 0); }
  void Set_Tilt(float tilt);
  void Set_Heading(float heading);
  void Restart_Sounds(int value);
  void Update_Camera(CameraClass* camera);
  void Play_Pilot_Gesture(int kind, float value, int mode, int variant);
  void On_Gadget_Flash(FlashingGadgetEvent* event, GadgetClass* sender);

  // The turn animation from one chair place to another ("" for none) and whether it plays backwards.
  static std::string Turn_Animation(const std::string& model, int to, int from, bool* reverse);
  static const char* Camera_Bone(int state);
  static const char* Model_Name(int race);
  // The model's fixed base transform Rx(-pi/2) x Rz(pi/2).
  static const Matrix3x4& Base_Transform();

  // ---- probes ----
  bool Is_Shown() const { return Scene != nullptr; }
  int Get_Target_State() const { return TargetState; }
  int Get_Current_State() const { return CurrentState; }
  bool Is_Camera_Following() const { return CameraFollow; }
  const std::string& Get_Camera_Bone() const { return CameraBoneName; }
  const std::string& Get_Model_Name() const { return ModelName; }
  const Vector3& Get_Shake_Offset() const { return ShakeOffset; }
  float Get_Tilt() const { return LookTilt; }
  float Get_Heading() const { return LookHeading; }
  float Get_Roll_Value() const { return Roll; }
  float Get_Turn_Value() const { return Turn; }
  int Get_Gesture_Kind() const { return GestureKind; }
  float Get_Last_Lean() const { return LastLean; }
  const Matrix3x4& Get_Camera_Matrix() const { return CameraMatrix; }
  UIMeshClass& Get_Mesh() { return Mesh; }

 private:
  void Update_Pilot();
  void Set_Camera_Bone(const char* name);
  void Build_Model(int race, int gender, const AvatarDescClass* pilot);

  std::unique_ptr<BridgeLink> Link;
  UIMeshClass Mesh;
  std::string ModelName;
  bool HasPilot = false;
  int Race = 0;
  SceneClass* Scene = nullptr;
  int TargetState = CHAIR_MAIN;
  int CurrentState = CHAIR_MAIN;
  bool CameraFollow = false;
  std::string CameraBoneName = "cam_main";
  Matrix3x4 CameraMatrix = Matrix3x4::Identity;
  Vector3 ShakeOffset{0, 0, 0};
  float Roll = 0.0f;
  float Turn = 0.0f;
  float LookTilt = 0.0f;
  float LookHeading = 0.0f;
  bool LookHold = false;
  int GestureKind = GESTURE_IDLE;
  float LastLean = 0.0f;
  bool Subscribed = false;
};
