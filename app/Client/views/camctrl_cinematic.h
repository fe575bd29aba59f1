#pragma once
// The cinematic camera controllers of the camera manager: docking, landing, planet landing, takeoff, warp,
// stargate, sector entry, tractor, emote and rescue. The docking, landing and takeoff controllers fly the
// player's ship themselves for the length of their sequence: they wrap its positional state in a
// temporary one of their own and hand the wrapped state back at Stop, however the sequence ends.
//
// Every random placement draws from CameraTwister in a fixed order, so a seeded twister repeats it.

#include <cstdint>
#include <memory>
#include <string>

#include "Qflib/hook_census.h"
#include "app/Client/views/camera_manager.h"
#include "app/Client/views/cammod_lookat.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

class ClientObjectClass;
class INIClass;
class PositionalStateClass;

// One station model's entry of "dock.ini" (section: the model's name, at most 99 characters, upper-cased).
// Values that are not numbers keep their defaults; a negative duration or speed counts as 0.
struct DockPathSettings {
  Vector3 Offset{0.0f, 0.0f, 0.0f};
  float AngleRange = 90.0f * 0.017453292f;  // radians
  float Radius = 1.5f;
  float Speed = 0.4f;
  float Duration = 4000.0f;  // milliseconds
  float EnterLead = 1000.0f;
  float ExitLead = 1000.0f;
  std::string Bone;       // at most 99 characters
  std::string SubObject;  // read only with a bone
};
std::string Dock_Section_Name(const char* model_name);
DockPathSettings Read_Dock_Settings(const INIClass& ini, const char* model_name);

// The descent of "landingpattern.ini": section "-1", else "Default".
struct LandingPattern {
  Vector3 Start{-1000.0f, -1000.0f, 5000.0f};
  Vector3 Up{0.0f, 0.0f, 1.0f};
  float SpeedForward = 100.0f;
  float SpeedDown = 100.0f;
};
LandingPattern Read_Landing_Pattern(const INIClass& ini);

// Whether the moment deadline has passed at now: the difference taken as a signed 32-bit number, so a
// deadline just beyond the clock's wrap is still ahead.
inline bool Time_Passed(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) > 0; }

// Whether object's positional state is one of the controllers' temporary states.
bool Has_Camera_Path_State(ClientObjectClass* object);
// Puts the state that the controllers' temporary state replaced back on object and deletes the temporary
// one; false (nothing changed) when the object runs no such state.
bool Restore_Camera_Path_State(ClientObjectClass* object);

// The route the warp camera follows comes from the radar's navigation route.
struct CinematicCameraHooks {
  // The current waypoint's game id (-1 without a route) and whether it is the route's last one.
  int32_t (*Get_Route_Waypoint)(SpaceClientClass* client, bool* is_last) = nullptr;
};
CinematicCameraHooks Set_Cinematic_Camera_Hooks(const CinematicCameraHooks& hooks);
const CinematicCameraHooks& Get_Cinematic_Camera_Hooks();
HookSlotTable Cinematic_Camera_Hook_Slots();

// The factory that the camera manager calls for states 2 to 11 (null for other states).
CameraControllerClass* Create_Cinematic_Camera_Controller(int32_t state, SpaceClientClass* client,
                                                          CameraManagerClass* manager);

class DockCameraControllerClass : public CameraControllerClass {
 public:
  DockCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager);
  void Start() override;
  void Update(Vector3& position, Quaternion& orientation, int& blend_mode, int& look_object_id) override;
  void Stop() override;
  bool Is_Engine_Override() override { return true; }

  std::unique_ptr<LookAtCameraModuleClass> Module;
  uint32_t StartTime = 0;
  bool Prepared = false;
  float Duration = 0.0f;

 private:
  void Prepare();
  void Raise_Done();
};

class LandCameraControllerClass : public CameraControllerClass {
 public:
  LandCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager);
  void Start() override;
  void Update(Vector3& position, Quaternion& orientation, int& blend_mode, int& look_object_id) override;
  void Stop() override;
  bool Is_Engine_Override() override { return true; }

  std::unique_ptr<InterpCameraModuleClass> Module;
  uint32_t StartTime = 0;
  int32_t EffectID = 0;

 private:
  void Prepare();
};

class PlanetLandCameraControllerClass : public CameraControllerClass {
 public:
  PlanetLandCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager);
  void Start() override;
  void Update(Vector3& position, Quaternion& orientation, int& blend_mode, int& look_object_id) override;
  void Stop() override;
  bool Is_Engine_Override() override { return true; }

  std::unique_ptr<LookAtCameraModuleClass> Module;
  uint32_t StartTime = 0;
  int32_t EffectID = 0;

 private:
  void Prepare();
};

class TakeoffCameraControllerClass : public CameraControllerClass {
 public:
  TakeoffCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager);
  void Start() override;
  void Update(Vector3& position, Quaternion& orientation, int& blend_mode, int& look_object_id) override;
  void Stop() override;
  bool Is_Engine_Override() override;

  std::unique_ptr<LookAtCameraModuleClass> Module;
  uint32_t StartTime = 0;
  int32_t EffectID = 0;
  Vector3 Escape{0.0f, 0.0f, 0.0f};
  Vector3 StartPos{0.0f, 0.0f, 0.0f};
  Vector3 Hover{0.0f, 0.0f, 0.0f};
  Quaternion StartQ{0.0f, 0.0f, 0.0f, 1.0f};
  Quaternion FinalQ{0.0f, 0.0f, 0.0f, 1.0f};
  bool Launched = false;
  // Whether the start found a ship to fly; without one the sequence only runs its time.
  bool Flying = false;

 private:
  void Prepare();
  void Move_Ship(ClientObjectClass* ship, const Quaternion& rotation, const Vector3& translation);
};

class WarpCameraControllerClass : public CameraControllerClass {
 public:
  WarpCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager);
  void Start() override;
  void Update(Vector3& position, Quaternion& orientation, int& blend_mode, int& look_object_id) override;
  void Stop() override;

  std::unique_ptr<LookAtCameraModuleClass> Module;
  int32_t Phase = 0;
  uint32_t Deadline = 0xFFFFFFFFu;
  // Whether Deadline holds a moment at all (without one the phase waits for a flag).
  bool HasDeadline = false;
  uint32_t PhaseStart = 0;

 private:
  ClientObjectClass* Current_Waypoint(bool* is_last);
  void Place_Departure();
  void Place_Waypoint();
  void Place_Arrival();
  void Finish_Placement(const Vector3& eye);
  bool Deadline_Passed(uint32_t now) const { return HasDeadline && Time_Passed(now, Deadline); }
  void Set_Deadline(uint32_t when) {
    Deadline = when;
    HasDeadline = true;
  }
};

class StargateCameraControllerClass : public CameraControllerClass {
 public:
  StargateCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager);
  void Start() override;
  void Update(Vector3& position, Quaternion& orientation, int& blend_mode, int& look_object_id) override;
  void Stop() override;

  std::unique_ptr<LookAtCameraModuleClass> Module;
  uint32_t StartTime = 0;
  int32_t Phase = 0;
  int32_t Quadrant = 0;

 private:
  void Place(int placement);
};

class EnterSectorCameraControllerClass : public CameraControllerClass {
 public:
  EnterSectorCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager);
  void Start() override;
  void Update(Vector3& position, Quaternion& orientation, int& blend_mode, int& look_object_id) override;
  void Stop() override;

  static constexpr float DISTANCE_FACTOR = 50.0f;
  static constexpr float SIDE_FACTOR = 1.25f;
  static constexpr float UP_FACTOR = 1.25f;

  std::unique_ptr<LookAtCameraModuleClass> Module;
  uint32_t StartTime = 0;
};

class TractorCameraControllerClass : public CameraControllerClass {
 public:
  TractorCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager);
  void Start() override;
  void Update(Vector3& position, Quaternion& orientation, int& blend_mode, int& look_object_id) override;
  void Stop() override;

  std::unique_ptr<LookAtCameraModuleClass> Module;
  uint32_t StartTime = 0;
  uint32_t EndTime = 0;
  int32_t LootID = 0;
  int32_t Stage = 0;

 private:
  void Place();
};

class EmoteCameraControllerClass : public CameraControllerClass {
 public:
  EmoteCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager);
  void Start() override;
  void Update(Vector3& position, Quaternion& orientation, int& blend_mode, int& look_object_id) override;
  void Stop() override;

  std::unique_ptr<LookAtCameraModuleClass> Module;
};

class RescueCameraControllerClass : public CameraControllerClass {
 public:
  RescueCameraControllerClass(SpaceClientClass* client, CameraManagerClass* manager);
  void Start() override;
  void Update(Vector3& position, Quaternion& orientation, int& blend_mode, int& look_object_id) override;
  void Stop() override;

  std::unique_ptr<InterpCameraModuleClass> Module;
};
