/*
 * Blends rotations and builds them from mouse drags or matrices. Each slerp turns the dot product
 * of the pair into two weights, which Blend applies. Slerp and Fast_Slerp share one template and
 * differ just in the arc-cosine and sine they pass in. Prepare_Slerp stores the angle, its sine
 * and the hemisphere flag, and Slerp_Prepared must then get the same pair with that record.
 */
#include "engine/math/quaternion.h"

#include <algorithm>
#include <cmath>

#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

namespace {

// Negating k1 blends towards -q, which is the same rotation as q but on the short arc.
Quaternion Blend(const Quaternion& p, const Quaternion& q, float k0, float k1, bool flip) {
  if (flip) k1 = -k1;
  return {k0 * p.x + k1 * q.x, k0 * p.y + k1 * q.y, k0 * p.z + k1 * q.z, k0 * p.w + k1 * q.w};
}

// Arc cosine of c in [0, FAST_SLERP_EXACT_ACOS] from the table, interpolated between entries.
float Table_Acos(float c) {
  // Entry 512 holds acos(0), so c = 0.5 gives u = 256 and reads entry 768. At the 0.975 limit the
  // upper neighbour is entry 1012, still inside the table.
  const float u = 512.0f * c;  // 0 <= u <= 499.2: truncation is floor
  const int n = static_cast<int>(u);
  const float f = u - static_cast<float>(n);
  return QFMath::FastAcosTable[512 + n] * (1.0f - f) + QFMath::FastAcosTable[513 + n] * f;
}

// Slerp through the given arc cosine (of the cosine between p and q, made non-negative) and sine;
// a straight blend where the two are too close for the arc.
template <class Acos, class Sin>
Quaternion Slerp_Through(const Quaternion& p, const Quaternion& q, float t, Acos arc_cos, Sin sine) {
  float c = Quaternion::Dot_Product(p, q);
  const bool flip = c < 0.0f;
  c = std::fabs(c);
  float k0, k1;
  // Keeps the division by s away from zero. A c rounded above 1 makes the difference negative and
  // also takes the straight blend, so it does not reach the arc cosine.
  if (1.0f - c >= SLERP_EPSILON) {
    const float theta = arc_cos(c);
    const float s = sine(theta);
    k0 = sine(theta - t * theta) / s;
    k1 = sine(t * theta) / s;
  } else {
    k0 = 1.0f - t;
    k1 = t;
  }
  return Blend(p, q, k0, k1, flip);
}

}  // namespace

Quaternion Slerp(const Quaternion& p, const Quaternion& q, float t) {
  return Slerp_Through(
      p, q, t, [](float c) { return std::acos(c); }, [](float a) { return std::sin(a); });
}

Quaternion Fast_Slerp(const Quaternion& p, const Quaternion& q, float t) {
  return Slerp_Through(
      p, q, t,
      [](float c) {
        // c may exceed 1 by rounding only above the exact-acos threshold, where acos takes it.
        return c > FAST_SLERP_EXACT_ACOS ? std::acos(std::min(c, 1.0f)) : Table_Acos(c);
      },
      QFMath::Fast_Sin);
}

void Prepare_Slerp(const Quaternion& p, const Quaternion& q, SlerpPrepStruct& info) {
  float c = Quaternion::Dot_Product(p, q);
  info.flip = c < 0.0f;
  c = std::fabs(c);
  if (1.0f - c >= SLERP_PREPARED_EPSILON) {
    info.linear = false;
    info.theta = std::acos(c);
    info.sin_theta = std::sin(info.theta);
  } else {
    // Slerp_Prepared does not read the angle or its sine when linear is set.
    info.linear = true;
    info.theta = 0.0f;
    info.sin_theta = 0.0f;
  }
}

Quaternion Slerp_Prepared(const Quaternion& p, const Quaternion& q, float t, const SlerpPrepStruct& info) {
  float k0, k1;
  if (info.linear) {
    k0 = 1.0f - t;
    k1 = t;
  } else {
    k0 = std::sin(info.theta - t * info.theta) / info.sin_theta;
    k1 = std::sin(t * info.theta) / info.sin_theta;
  }
  return Blend(p, q, k0, k1, info.flip);
}

Quaternion Build_Trackball_Quaternion(float x0, float y0, float x1, float y1, float radius) {
  if (x0 == x1 && y0 == y1) return {0.0f, 0.0f, 0.0f, 1.0f};
  if (!(radius > 0.0f)) return {0.0f, 0.0f, 0.0f, 1.0f};  // no ball to drag over
  const float edge = radius * 0.70710677f;
  auto lift = [&](float x, float y) {
    const float d = std::sqrt(x * x + y * y);
    // Both heights equal edge at d = edge, so the surface has no step there. With radius 1 and d =
    // 2 the height is 0.5 / 2 = 0.25.
    if (d >= edge) return edge * edge / d;  // the hyperbolic sheet outside the ball's rim
    return std::sqrt(radius * radius - d * d);
  };
  const Vector3 p0(x0, y0, lift(x0, y0));
  const Vector3 p1(x1, y1, lift(x1, y1));
  Vector3 axis = Vector3::Cross_Product(p1, p0);
  axis.Normalize();
  float s = (p0 - p1).Length() / (2.0f * radius);
  // Points out on the sheet can be more than a diameter apart, which would leave the domain of
  // asin.
  s = std::clamp(s, -1.0f, 1.0f);
  const float phi = 2.0f * std::asin(s);
  const float h = std::sin(phi / 2.0f);
  return {axis.x * h, axis.y * h, axis.z * h, std::cos(phi / 2.0f)};
}

Quaternion Build_Quaternion_From_Matrix3x4(const Matrix3x4& m) {
  Quaternion q;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  // For a rotation matrix trace + 1 is 4w², so s is 2w and here greater than 1, which keeps the
  // division well conditioned.
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f);
    q.w = s * 0.5f;
    s = 0.5f / s;
    q.x = (m[2][1] - m[1][2]) * s;
    q.y = (m[0][2] - m[2][0]) * s;
    q.z = (m[1][0] - m[0][1]) * s;
    return q;
  }
  static constexpr int next[3] = {1, 2, 0};
  int i = 0;
  // Picks the largest diagonal element so the root below is not close to zero. A half turn about z
  // has diagonal (-1, -1, 1): i = 2, s = 2 and z = 1, with the rest 0.
  if (m[1][1] > m[0][0]) i = 1;
  if (m[2][2] > m[i][i]) i = 2;
  const int j = next[i];
  const int k = next[j];
  float s = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
  q[i] = s * 0.5f;
  if (s != 0.0f) s = 0.5f / s;
  q.w = (m[k][j] - m[j][k]) * s;
  q[j] = (m[j][i] + m[i][j]) * s;
  q[k] = (m[k][i] + m[i][k]) * s;
  return q;
}
