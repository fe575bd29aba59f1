#pragma once
// The chase camera: the chase module places the camera behind a followed object at the camera mode's
// heading, distance, tilt and elevation, leaning a quarter of the object's bank; the chase controller
// drives it for the player's ship, and the hold controller keeps the camera still until the player's
// ship exists (at once with flag bit 0, else after 15 seconds) and then asks for the chase state.

#include <cstdint>

#include "app/Client/views/camera_manager.h"
#include "app/Client/views/camera_module.h"
#include "app/Client/world/accel.h"

class ClientObjectClass;
struct Matrix3x4;

class ChaseCameraModuleClass : public CameraModuleClass {
 public:
  static constexpr float BANK_SHARE = 0.25f;
  static constexpr float BANK_LIMIT = 0.62831855f;
  static constexpr float ROLL_RATE = 0.001f;

  explicit ChaseCameraModuleClass(SpaceClientClass* client);

  void Set_Target(int32_t game_id);
  int32_t Get_Target() const { return FollowedID; }
  void Set_Hide_Object(bool on);
  bool Get_Hide_Object() const { return HideObject; }
  void Set_Heading(float v) { if (v != Heading) Heading = v; }
  float Get_Heading() const { return Heading; }
  void Set_Distance(float v) { if (v != Distance) Distance = v; }
  float Get_Distance() const { return Distance; }
  void Set_Tilt(float v) { if (v != Tilt) Tilt = v; }
  float Get_Tilt() const { return Tilt; }
  void Set_Follow_Tilt(bool on) { if (on != FollowTilt) FollowTilt = on; }
  bool Get_Follow_Tilt() const { return FollowTilt; }
  void Set_Elevation(float v) { if (v != Elevation) Elevation = v; }
  float Get_Elevation() const { return Elevation; }
  bool Is_Active() const { return Active; }
  const AccelClass& Get_Roll() const { return Roll; }

  void Activate() override;
  void Update(Vector3& position, Quaternion& orientation) override;
  void Deactivate() override;

  // The placement of the camera behind the object (position and orientation written); false, reported,
  // for a null output or object.
  bool Compute_Placement(ClientObjectClass* object, Vector3* position, Quaternion* orientation);

 private:
  ClientObjectClass* Find_Followed();
  void Show_Followed(bool hidden);

  float Heading = 0.0f;
  float Distance = 1.0f;
  float Tilt = 0.0f;
  bool FollowTilt = true;
  float Elevation = 0.0f;
  bool HideObject = false;
  int32_t FollowedID = -1;
  AccelClass Roll;
  bool Active = false;
};

class ChaseCameraControllerClass : public CameraControllerClass {
 public:
  using CameraControllerClass::CameraControllerClass;
  void Start() override;
  void Update(Vector3& position, Quaternion& orientation, int& blend_mode, int& look_object_id) override;
  void Stop() override;

 private:
  bool FirstFrame = true;
};

class HoldCameraControllerClass : public CameraControllerClass {
 public:
  static constexpr uint32_t HOLD_MS = 15000;
  using CameraControllerClass::CameraControllerClass;
  void Start() override;
  void Update(Vector3& position, Quaternion& orientation, int& blend_mode, int& look_object_id) override;

  uint32_t Get_Start_Time() const { return StartTime; }
  bool Had_Player() const { return HadPlayer; }

 private:
  uint32_t StartTime = 0;
  bool HadPlayer = false;
  bool Immediate = false;
};
