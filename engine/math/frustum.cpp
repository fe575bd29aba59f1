#include "engine/math/frustum.h"

void FrustumClass::Init(const Matrix3x4& camera, const Vector2& view_min, const Vector2& view_max, float znear,
                        float zfar) {
  CameraTransform = camera;
  if (znear > 0.0f && zfar > 0.0f) {
    znear = -znear;
    zfar = -zfar;
  }
  // The corners are view-plane points (x, y, 1) taken to the signed depth, which turns them half a
  // turn about the view axis; the rectangle is given turned the other way first, so the corners land
  // on the rectangle itself. A centred rectangle is the same either way; one off the centre (a view
  // showing part of a wider one) would otherwise bound the mirror image of what it shows.
  const Vector2 lo(-view_max.x, -view_max.y), hi(-view_min.x, -view_min.y);
  const Vector3 view[4] = {{lo.x, hi.y, 1.0f},
                           {hi.x, hi.y, 1.0f},
                           {lo.x, lo.y, 1.0f},
                           {hi.x, lo.y, 1.0f}};
  for (int i = 0; i < 4; ++i) {
    Corners[i] = camera * (view[i] * znear);
    Corners[i + 4] = camera * (view[i] * zfar);
  }
  Planes[0].Set(Corners[0], Corners[3], Corners[1]);
  Planes[1].Set(Corners[0], Corners[5], Corners[4]);
  Planes[2].Set(Corners[0], Corners[6], Corners[2]);
  Planes[3].Set(Corners[2], Corners[7], Corners[3]);
  Planes[4].Set(Corners[1], Corners[7], Corners[5]);
  Planes[5].Set(Corners[4], Corners[7], Corners[6]);
  BoundMin = BoundMax = Corners[0];
  for (int i = 1; i < CORNER_COUNT; ++i) {
    for (int k = 0; k < 3; ++k) {
      if (Corners[i][k] < BoundMin[k]) BoundMin[k] = Corners[i][k];
      if (Corners[i][k] > BoundMax[k]) BoundMax[k] = Corners[i][k];
    }
  }
}
