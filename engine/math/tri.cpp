#include "engine/math/tri.h"

#include <cmath>

bool TriangleClass::Contains_Point(const Vector3& p) const {
  const Vector3& n = *Normal;
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  // Project along the dominant axis of the normal; ties favour x, then y.
  int i = 1, j = 2;  // dominant x: (y, z)
  float best = ax;
  if (ay > best) {
    i = 0;
    j = 2;
    best = ay;
  }
  if (az > best) {
    i = 0;
    j = 1;
  }
  bool side[3];
  for (int k = 0; k < 3; ++k) {
    const Vector3& a = *Vertices[k];
    const Vector3& b = *Vertices[(k + 1) % 3];
    side[k] = ((p[j] - a[j]) * (b[i] - a[i]) - (p[i] - a[i]) * (b[j] - a[j])) >= 0.0f;
  }
  return side[0] == side[1] && side[1] == side[2];
}
