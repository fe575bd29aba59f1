// Box sweeps against boxes: a swept separating-axis test. On every candidate axis the projections
// are compared at the start and at the end of the move; the time at which a separated axis stops
// separating is its entry time, the time at which an overlapping axis starts separating its exit
// time. The boxes touch at the latest entry time, provided no axis has been left by then.

#include <cmath>
#include <limits>

#include "engine/math/colltest.h"

namespace {

// Projections closer than this count as touching at the start.
constexpr float SWEEP_TOLERANCE = 0.0001f;
constexpr float PARALLEL_AXIS_LENGTH2 = 1.0e-8f;

// The working record shared by both sweeps.
struct BoxSweepContext {
  bool StartInside = true;  // cleared as soon as one axis shows the boxes apart at the start
  float BestFraction = 0.0f;
  int BestAxis = -1;  // none yet
  int BestSide = 0;
  int TestAxis = 0;  // id of the axis being tried
  float EarliestExit = 1.0f;
  // The separated axis with the latest entry time even when that time is not positive: the normal
  // of a contact at fraction 0 (touching at the start and pressing on).
  float TouchTime = -std::numeric_limits<float>::infinity();
  int TouchAxis = -1;
  int TouchSide = 0;

  // One axis: u0 and u1 are B's signed separation from A along it at the start and the end, r the
  // sum of the projected radii. False when the boxes stay apart along it for the whole move.
  bool Test_Axis(float u0, float u1, float r, int axis, bool keep_axis = false) {
    TestAxis = axis;
    const float du = u1 - u0;
    int side = 0;
    float entry = 0.0f;
    if (u0 + SWEEP_TOLERANCE > r) {
      StartInside = false;
      if (u1 > r) return false;
      side = 1;
      if (du != 0.0f) entry = (r - u0) / du;
    } else if (u0 - SWEEP_TOLERANCE < -r) {
      StartInside = false;
      if (u1 < -r) return false;
      side = -1;
      if (du != 0.0f) entry = (-r - u0) / du;
    }
    // When the move carries B out past the far side of A along this axis, they part at that time.
    if (u1 > r && du != 0.0f) Note_Exit((r - u0) / du);
    if (u1 < -r && du != 0.0f) Note_Exit((-r - u0) / du);
    if (side == 0) return true;

    if (!keep_axis && entry > TouchTime) {
      TouchTime = entry;
      TouchAxis = TestAxis;
      TouchSide = side;
    }
    if (entry > BestFraction) {
      BestFraction = entry;
      if (!keep_axis) BestAxis = TestAxis;
      BestSide = side;
    }
    return true;
  }

  void Note_Exit(float t) {
    if (t < EarliestExit) EarliestExit = t;
  }

  // After every axis: the contact at fraction 0 takes the touching axis.
  void Settle() {
    if (BestAxis < 0 && TouchAxis >= 0) {
      BestAxis = TouchAxis;
      BestSide = TouchSide;
    }
  }

  // The parts of finishing common to both sweeps. Returns 1 for a hit to record, 0 for none, and 2
  // when the start was inside (already written to the result).
  int Finish(CastResult& result) {
    if (StartInside) {
      result.StartInside = true;
      result.Fraction = 0.0f;
      return 2;
    }
    if (BestFraction > EarliestExit) return 0;  // the boxes pass each other
    if (result.Fraction <= BestFraction) return 0;
    Settle();
    return 1;
  }
};

float Sign(float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }

}  // namespace

bool CollisionTests::Collide(const AlignedBoxClass& a, const Vector3& move, const AlignedBoxClass& b,
                             CastResult& result) {
  BoxSweepContext ctx;
  const Vector3 d = b.Center - a.Center;
  const Vector3 m = -move;
  for (int i = 0; i < 3; ++i) {
    if (!ctx.Test_Axis(d[i], d[i] + m[i], a.Extent[i] + b.Extent[i], i)) return false;
  }
  const int outcome = ctx.Finish(result);
  if (outcome == 2) return true;
  if (outcome == 0) return false;
  result.Fraction = ctx.BestFraction;
  result.Normal.Set(0.0f, 0.0f, 0.0f);
  if (ctx.BestAxis >= 0) result.Normal[ctx.BestAxis] = static_cast<float>(-ctx.BestSide);
  return true;
}

bool CollisionTests::Collide(const OrientedBoxClass& a, const Vector3& move_a, const OrientedBoxClass& b,
                             const Vector3& move_b, CastResult& result) {
  BoxSweepContext ctx;
  const Vector3 D = b.Center - a.Center;
  const Vector3 M = move_b - move_a;
  const Vector3 A[3] = {a.Get_Axis(0), a.Get_Axis(1), a.Get_Axis(2)};
  const Vector3 B[3] = {b.Get_Axis(0), b.Get_Axis(1), b.Get_Axis(2)};
  float C[3][3];
  float absC[3][3];

  // Axis ids: 1..3 A's axes, 4..6 B's axes, 7..15 the cross products Ai x Bj, A's axis major.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      C[i][j] = Vector3::Dot_Product(A[i], B[j]);
      absC[i][j] = std::fabs(C[i][j]);
    }
    const float u0 = Vector3::Dot_Product(A[i], D);
    const float u1 = u0 + Vector3::Dot_Product(A[i], M);
    const float r = a.Extent[i] + b.Extent[0] * absC[i][0] + b.Extent[1] * absC[i][1] + b.Extent[2] * absC[i][2];
    if (!ctx.Test_Axis(u0, u1, r, 1 + i)) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float u0 = Vector3::Dot_Product(B[j], D);
    const float u1 = u0 + Vector3::Dot_Product(B[j], M);
    const float r = b.Extent[j] + a.Extent[0] * absC[0][j] + a.Extent[1] * absC[1][j] + a.Extent[2] * absC[2][j];
    if (!ctx.Test_Axis(u0, u1, r, 4 + j)) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const Vector3 l = Vector3::Cross_Product(A[i], B[j]);
      if (l.Length2() <= PARALLEL_AXIS_LENGTH2) continue;
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float r = a.Extent[i1] * absC[i2][j] + a.Extent[i2] * absC[i1][j] + b.Extent[j1] * absC[i][j2] +
                      b.Extent[j2] * absC[i][j1];
      const float u0 = Vector3::Dot_Product(l, D);
      const float u1 = u0 + Vector3::Dot_Product(l, M);
      if (!ctx.Test_Axis(u0, u1, r, 7 + 3 * i + j)) return false;
    }
  }
  // Axes across a's own move: the swept path passing beside b. They keep the axis found so far.
  if (!result.StartInside) {
    for (int k = 0; k < 3; ++k) {
      const Vector3 l = Vector3::Cross_Product(A[k], move_a);
      if (l.Length2() <= PARALLEL_AXIS_LENGTH2) continue;
      float r = 0.0f;
      for (int n = 0; n < 3; ++n) {
        r += a.Extent[n] * std::fabs(Vector3::Dot_Product(l, A[n])) +
             b.Extent[n] * std::fabs(Vector3::Dot_Product(l, B[n]));
      }
      const float u0 = Vector3::Dot_Product(l, D);
      const float u1 = u0 + Vector3::Dot_Product(l, M);
      if (!ctx.Test_Axis(u0, u1, r, ctx.BestAxis, true)) return false;
    }
  }

  const int outcome = ctx.Finish(result);
  if (outcome == 2) return true;
  if (outcome == 0) return false;
  result.Fraction = ctx.BestFraction;

  // The winning axis, facing from b toward a.
  const int axis = ctx.BestAxis < 1 ? 1 : ctx.BestAxis;
  const float s = static_cast<float>(ctx.BestSide);
  Vector3 normal;
  if (axis <= 3) {
    normal = A[axis - 1];
  } else if (axis <= 6) {
    normal = B[axis - 4];
  } else {
    normal = Vector3::Cross_Product(A[(axis - 7) / 3], B[(axis - 7) % 3]);
    normal.Normalize();
  }
  result.Normal = normal * -s;

  if (result.ComputeContactPoint) {
    const float t = result.Fraction;
    Vector3 p;
    if (axis <= 3) {
      // The corner of b nearest a.
      const int i = axis - 1;
      p = b.Center + move_b * t;
      for (int j = 0; j < 3; ++j) p += B[j] * (-s * Sign(C[i][j]) * b.Extent[j]);
    } else if (axis <= 6) {
      // The corner of a nearest b.
      const int j = axis - 4;
      p = a.Center + move_a * t;
      for (int i = 0; i < 3; ++i) p += A[i] * (s * Sign(C[i][j]) * a.Extent[i]);
    } else {
      // The closest points of a's edge along Ai and b's edge along Bj.
      const int i = (axis - 7) / 3, j = (axis - 7) % 3;
      const Vector3 l = Vector3::Cross_Product(A[i], B[j]);
      Vector3 pa = a.Center + move_a * t;
      Vector3 pb = b.Center + move_b * t;
      for (int k = 0; k < 3; ++k) {
        if (k != i) pa += A[k] * (s * Sign(Vector3::Dot_Product(l, A[k])) * a.Extent[k]);
        if (k != j) pb += B[k] * (-s * Sign(Vector3::Dot_Product(l, B[k])) * b.Extent[k]);
      }
      const Vector3 w = pb - pa;
      const float den = 1.0f - C[i][j] * C[i][j];
      const float x =
          den != 0.0f ? (Vector3::Dot_Product(A[i], w) - C[i][j] * Vector3::Dot_Product(B[j], w)) / den : 0.0f;
      p = pa + A[i] * x;
    }
    result.ContactPoint = p;
  }
  return true;
}

bool CollisionTests::Collide(const OrientedBoxClass& a, const Vector3& move_a, const AlignedBoxClass& b,
                             const Vector3& move_b, CastResult& result) {
  return Collide(a, move_a, OrientedBoxClass(b), move_b, result);
}

bool CollisionTests::Collide(const AlignedBoxClass& a, const Vector3& move_a, const OrientedBoxClass& b,
                             const Vector3& move_b, CastResult& result) {
  return Collide(OrientedBoxClass(a), move_a, b, move_b, result);
}
