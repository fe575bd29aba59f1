#pragma once
// The view volume of a camera: six planes whose normals face out of the volume (a point inside has
// Normal . p < Distance for all six), the eight world-space corners and their bounds.

#include "engine/math/matrix3x4.h"
#include "engine/math/plane.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

struct FrustumClass {
  enum { NEAR_PLANE = 0, FAR_PLANE = 5, PLANE_COUNT = 6, CORNER_COUNT = 8 };

  Matrix3x4 CameraTransform;
  PlaneClass Planes[PLANE_COUNT];  // near, four sides, far
  Vector3 Corners[CORNER_COUNT];   // 0..3 on the near plane, 4..7 on the far plane
  Vector3 BoundMin;
  Vector3 BoundMax;

  // view_min and view_max are the corners of the view-plane rectangle at distance 1 in front of the
  // camera. The depths may be given positive (both are then negated) or, as the camera gives them,
  // negative: the camera looks down its own -Z axis.
  void Init(const Matrix3x4& camera, const Vector2& view_min, const Vector2& view_max, float znear, float zfar);
};
