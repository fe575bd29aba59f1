#pragma once
// The camera manager: decides where the main view's camera stands in every frame of a game session.
// It owns one controller per camera state and the chase module. The rest of the client raises numbered
// requests; once a frame the manager serves one, switches state when the player's camera options allow
// it, lets the current controller compute the wanted camera, moves there at once or smoothly, keeps the
// look object from disappearing behind geometry and writes the result into the main view's camera.

#include <array>
#include <cstdint>
#include <memory>

#include "Qflib/hook_census.h"
#include "app/Client/session/session_areas.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

class CameraManagerClass;
class ChaseCameraModuleClass;
class SpaceClientClass;

// The base of every controller. Flags is a word whose bits each controller reads its own way.
class CameraControllerClass {
 public:
  CameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager) : Client(client), Manager(manager) {}
  virtual ~CameraControllerClass() = default;
  CameraControllerClass(const CameraControllerClass&) = delete;
  CameraControllerClass& operator=(const CameraControllerClass&) = delete;

  virtual void Start() {}
  // Receives the manager's camera (blend mode 2, look object -1) and may overwrite it with the wanted
  // one. Blend modes: 0 keep the camera, 1 blend, 2 jump. A look object other than -1 must stay in sight.
  virtual void Update(Vector3& /*position*/, Quaternion& /*orientation*/, int& /*blend_mode*/,
                      int& /*look_object_id*/) {}
  virtual void Stop() {}
  virtual void Set_Flag(int n) { Flags |= 1u << (n & 31); }
  // Whether the player's ship shows its engines lit for the camera's sake.
  virtual bool Is_Engine_Override() { return false; }
  virtual void Clear_Flag(int n) { Flags &= ~(1u << (n & 31)); }

  uint32_t Get_Flags() const { return Flags; }

 protected:
  SpaceClientClass* Client;
  CameraManagerClass* Manager;
  uint32_t Flags = 0;
};

// The controllers of the cinematic states (warp to rescue, 2 to 11) come from the module that builds
// them; until it is installed every such state runs the base controller, which leaves the camera alone.
struct CameraControllerFactoryHooks {
  // Null: the base controller.
  CameraControllerClass* (*Create_Controller)(int32_t state, SpaceClientClass* client,
                                              CameraManagerClass* manager) = nullptr;
};
CameraControllerFactoryHooks Set_Camera_Controller_Factory_Hooks(const CameraControllerFactoryHooks& hooks);
const CameraControllerFactoryHooks& Get_Camera_Controller_Factory_Hooks();

class CameraManagerClass : public SessionCameraManager {
 public:
  enum : int32_t {
    STATE_HOLD = 0,
    STATE_CHASE,
    STATE_WARP,
    STATE_STARGATE,
    STATE_ENTER_SECTOR,
    STATE_LAND,
    STATE_DOCK,
    STATE_PLANET_LAND,
    STATE_TRACTOR,
    STATE_TAKEOFF,
    STATE_EMOTE,
    STATE_RESCUE,
    STATE_LAST_CONTROLLER
  };
  enum : int32_t {
    REQUEST_RESET = 0,
    REQUEST_HOLD,
    REQUEST_WARP_START,
    REQUEST_WARP_ENTER,
    REQUEST_WARP_EXIT,
    REQUEST_WARP_DONE,
    REQUEST_STARGATE,
    REQUEST_ENTER_SECTOR_DONE,
    REQUEST_LAND,
    REQUEST_LAND_DONE,
    REQUEST_DOCK,
    REQUEST_DOCK_DONE,
    REQUEST_UNDOCK,
    REQUEST_PLANET_LAND,
    REQUEST_PLANET_LAND_DONE,
    REQUEST_TRACTOR,
    REQUEST_TRACTOR_DONE,
    REQUEST_TAKEOFF,
    REQUEST_TAKEOFF_DONE,
    REQUEST_UNDOCK_DONE,
    REQUEST_EMOTE,
    REQUEST_EMOTE_DONE,
    REQUEST_CHASE,
    REQUEST_RESCUE,
    REQUEST_COUNT
  };
  // The action codes sent for docking, landing and taking off.
  static constexpr int8_t ACTION_DOCK = 7;
  static constexpr int8_t ACTION_LAND = 8;
  static constexpr int8_t ACTION_TAKEOFF = 27;
  static constexpr float CHASE_BASE_DISTANCE = 75.0f;
  // Slots of the space client's camera targets.
  static constexpr int TARGET_DOCK = 0;
  static constexpr int TARGET_PLANET_LAND = 1;
  static constexpr int TARGET_LOOT = 2;
  static constexpr int TARGET_LAND = 3;
  static constexpr int TARGET_STARGATE = 4;

  explicit CameraManagerClass(SpaceClientClass* client);
  ~CameraManagerClass() override;
  CameraManagerClass(const CameraManagerClass&) = delete;
  CameraManagerClass& operator=(const CameraManagerClass&) = delete;

  // Requests 0, 1, 12 and 13 first clear each other; 2, 3 and 4 clear 2 to 5. A number outside 0..31 is
  // reported and ignored.
  void Add_Request(int n) override;
  bool Take_Request(int n);
  uint32_t Get_Requests() const { return Requests; }

  void Update() override;

  // Camera mode settings.
  void Set_Chase_Y_Angle(float angle);
  float Get_Chase_Y_Angle() const;
  void Set_Chase_Distance(float distance);
  float Get_Chase_Distance() const;
  void Set_Chase_X_Angle(float angle);
  float Get_Chase_X_Angle() const;
  void Set_Chase_Follow_Tilt(bool on);
  bool Get_Chase_Follow_Tilt() const;
  void Set_Chase_Elevation(float elevation);
  float Get_Chase_Elevation() const;
  void Set_Chase_Hide_Object(bool on);

  bool Is_Landing_State() const {
    return State == STATE_LAND || State == STATE_DOCK || State == STATE_PLANET_LAND || State == STATE_TAKEOFF;
  }
  bool Is_Docking() const { return State == STATE_DOCK; }
  bool Is_Stargate() const { return State == STATE_STARGATE; }
  bool Is_Chasing() const { return State == STATE_CHASE; }
  bool Is_Engine_Override() override;
  static float Get_Chase_Base_Distance() { return CHASE_BASE_DISTANCE; }

  int32_t Get_State() const override { return State; }
  // ---- the session's operations (camera_hooks.cpp) ----
  void Set_Chase(float heading, float distance, float tilt, float elevation_offset, float fov,
                 bool first_person) override;
  int32_t Music_State() override;
  void Connect_Module_Signal(SpaceClientClass* client, bool connect) override;
  bool Toggle_Follow_Tilt() override;
  ChaseCameraModuleClass* Peek_Chase_Module() const { return ChaseModule.get(); }
  CameraControllerClass* Peek_Controller(int state) const;
  SpaceClientClass* Peek_Client() const { return Client; }
  const Vector3& Get_Position() const { return Position; }
  const Quaternion& Get_Orientation() const { return Orientation; }
  void Set_Camera(const Vector3& position, const Quaternion& orientation) {
    Position = position;
    Orientation = orientation;
  }
  float Get_Position_Rate() const { return PositionRate; }
  float Get_Orientation_Rate() const { return OrientationRate; }

  bool Is_State_Allowed(int state) const;

  bool FastBlend = false;
  float FOV = 1.5707964f;

 private:
  bool Set_New_State(int* new_state, int state);
  void Set_Controller_Flag(int state, int n);
  bool Is_Under_Attack() const;
  void Send_Dock_Action();
  void Send_Land_Action();
  void Send_Takeoff_Action();
  void Send_Target_Action(int target_slot, int8_t action);
  void Blend_To(const Vector3& position, const Quaternion& orientation);
  void Avoid_Obstruction(int object_id);
  void Serve_Request(int* new_state, bool* blend_override);

  SpaceClientClass* Client;
  std::unique_ptr<ChaseCameraModuleClass> ChaseModule;
  uint32_t Requests = 0;
  std::array<std::unique_ptr<CameraControllerClass>, STATE_LAST_CONTROLLER> Controllers;
  int32_t State = STATE_HOLD;
  float PositionRate = 0.001f;
  float OrientationRate = 0.002f;
  Vector3 Position{0.0f, 0.0f, 0.0f};
  Quaternion Orientation{0.0f, 0.0f, 0.0f, 1.0f};
};

// The slot of the controller factory (the cinematic cameras fill it at the client's install).
HookSlotTable Camera_Manager_Hook_Slots();
