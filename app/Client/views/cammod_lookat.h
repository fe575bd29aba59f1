#pragma once
// The two placement modules of the cinematic cameras: the look-at module holds the camera at a point and
// turns it towards a client object every frame; the turning module holds a whole camera transform and
// turns it about one of its own axes at a fixed rate from its activation on.

#include <cstdint>

#include "app/Client/views/camera_module.h"
#include "engine/math/matrix3x4.h"

class LookAtCameraModuleClass : public CameraModuleClass {
 public:
  using CameraModuleClass::CameraModuleClass;
  // Leaves both outputs as they are when the target is missing or sits exactly at the eye.
  void Update(Vector3& position, Quaternion& orientation) override;

  // The camera's frame looking from eye along dir (any length) with the up hint; the basis falls back
  // on world +X for up when dir and up are parallel. False when dir is zero.
  static bool Build_Look_Frame(const Vector3& eye, const Vector3& dir, const Vector3& up, Matrix3x4* frame);

  Vector3 Eye{0.0f, 0.0f, 0.0f};
  bool Level = true;
  int32_t TargetID = 0;
};

class InterpCameraModuleClass : public CameraModuleClass {
 public:
  enum : int32_t { AXIS_Y = 0, AXIS_X = 1, AXIS_Z = 2 };
  using CameraModuleClass::CameraModuleClass;
  void Activate() override;
  void Update(Vector3& position, Quaternion& orientation) override;

  Matrix3x4 Transform;
  float Rate = 0.0f;
  int32_t Axis = AXIS_Y;
  uint32_t StartTime = 0;
};
