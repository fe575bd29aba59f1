#pragma once
// The galaxy map camera's focal point: the point looked at (the transform's translation), the distance
// of the camera from it (Zoom) and the orientation (the transform's Z axis points from the point towards
// the camera). Identity: looking straight down on the map.

#include "engine/math/matrix3x4.h"

class CameraClass;

class GalaxyMapFocalPointClass {
 public:
  // The camera's transform becomes the focal transform moved Zoom along its Z axis; false without camera.
  bool Apply(CameraClass* camera) const;
  Matrix3x4 Get_Camera_Transform() const;
  // Moves the point by (dx, dy) x Zoom along the transform's X and Y axes, held inside the rectangle, z 0.
  void Pan(float dx, float dy, float min_x, float min_y, float max_x, float max_y);
  // Turns about the world Z axis by dx x 50 degrees, then about its own X axis by dy x 50 degrees, never
  // tilting past looking straight down.
  void Rotate(float dx, float dy);
  // Positive amounts come closer; the distance stays within ZoomMin and ZoomMax.
  void Zoom_By(float amount);
  void Interpolate(const GalaxyMapFocalPointClass& from, const GalaxyMapFocalPointClass& to, float t);

  Matrix3x4 Transform;
  float Zoom = 0.0f;
  float ZoomMin = 2.0f;
  float ZoomMax = 500.0f;
};
