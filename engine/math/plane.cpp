/*
 * Derives a plane from three points by a cross product.
 */
#include "engine/math/plane.h"

void PlaneClass::Set(const Vector3& p1, const Vector3& p2, const Vector3& p3) {
  Vector3 n = Vector3::Cross_Product(p2 - p1, p3 - p1);
  // Collinear points leave no direction to normalize.
  if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
    Normal.Set(0.0f, 0.0f, 1.0f);
    Distance = 0.0f;
    return;
  }
  n.Normalize();
  Normal = n;
  Distance = Vector3::Dot_Product(Normal, p1);
}
