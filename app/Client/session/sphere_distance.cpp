/*
 * Measures between spheres from one squared centre distance. The gap functions need its square
 * root, because the radii can only be subtracted from a plain distance, while the range tests
 * compare squares and need no root. Overlapping or touching spheres have a gap of 0, and a centre
 * exactly at the limit of a range counts as outside.
 */
#include "app/Client/session/sphere_distance.h"

#include <cmath>

namespace {

float Squared_Centre_Distance(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

float Surface_Gap(const Vector3& a, float radius_a, const Vector3& b, float radius_b) {
  const float d = std::sqrt(Squared_Centre_Distance(a, b));
  const float s = d - (radius_a + radius_b);
  return s > 0.0f ? s : 0.0f;
}

}  // namespace

float Get_Surface_Distance(const Vector3& a, float radius_a, const Vector3& b, float radius_b) {
  return Surface_Gap(a, radius_a, b, radius_b);
}

float Get_Surface_Distance_Squared(const Vector3& a, float radius_a, const Vector3& b, float radius_b) {
  const float s = Surface_Gap(a, radius_a, b, radius_b);
  return s * s;
}

bool Spheres_Within_Range(const Vector3& a, float radius_a, const Vector3& b, float radius_b, float margin) {
  const float r = radius_a + radius_b + margin;
  return r * r > Squared_Centre_Distance(a, b);
}

int Test_Sphere_Ranges(const Vector3& a, float radius_a, const Vector3& b, float radius_b, float extra1, float extra2,
                       float* distance) {
  // With centres 10 apart, radii 6 and 2 and extras 3 and 2, ra is 11 and rb is 7, so the result
  // is 1 and distance receives 10.
  const float d2 = Squared_Centre_Distance(a, b);
  const float ra = radius_a + extra1 + extra2;
  const float rb = radius_b + extra1 + extra2;
  int result = 0;
  if (d2 < ra * ra) result |= 1;
  if (d2 < rb * rb) result |= 2;
  if (result != 0 && distance != nullptr) *distance = std::sqrt(d2);
  return result;
}
