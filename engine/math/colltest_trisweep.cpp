// Box sweeps against one triangle: a swept separating-axis test with a contact tolerance of 0.001
// world units, a best time that starts below zero (a box resting on a face and pressed into it is hit
// at fraction 0 with that face's normal) and a tie-break by the direction of the move.

#include <algorithm>
#include <cmath>

#include "engine/math/colltest.h"

namespace {

constexpr float TRIANGLE_SWEEP_TOLERANCE = 0.001f;
constexpr float PARALLEL_AXIS_LENGTH2 = 1.0e-8f;
constexpr float SAME_FRACTION = 0.0001f;

// Axis ids: 1 the triangle normal; 2..4 the box axes; 5..7, 8..10, 11..13 the box axes crossed with
// E0, E1 and E2.
struct TriangleSweepContext {
  bool StartInside = true;
  float BestFraction;
  int BestAxis = 0;
  int BestPoint = 0;
  int BestSide = 0;
  // The axis being tried: its id, the triangle vertex nearest the box along it and its direction.
  int TestAxis = 0;
  int TestPoint = 0;
  int TestSide = 0;

  // Shape data.
  Vector3 D;     // V0 - box centre
  Vector3 E[3];  // V1 - V0, V2 - V0, V2 - V1
  Vector3 N;     // E0 x E1, not normalised
  Vector3 Axes[3];
  Vector3 Extent;
  Vector3 M;  // the box's motion relative to the triangle

  float EarliestExit = 1.0f;

  explicit TriangleSweepContext(float start_fraction) : BestFraction(start_fraction) {}

  void Note_Exit(float t) {
    if (t < EarliestExit) EarliestExit = t;
  }
  // The latest entry comes after the earliest exit: the box passes the triangle without meeting it.
  bool Passes_By() const { return !StartInside && std::fmax(BestFraction, 0.0f) > EarliestExit; }

  // False when the shapes stay apart along l for the whole move.
  bool Test_Axis(Vector3 l, int test_axis) {
    TestAxis = test_axis;
    float p = Vector3::Dot_Product(l, D);
    TestSide = 1;
    if (p < 0.0f) {
      l = -l;
      p = -p;
      TestSide = -1;
    }
    TestPoint = 0;
    float lowest = 0.0f;
    const float e0 = Vector3::Dot_Product(l, E[0]);
    const float e1 = Vector3::Dot_Product(l, E[1]);
    if (e0 < lowest) {
      lowest = e0;
      TestPoint = 1;
    }
    if (e1 < lowest) {
      lowest = e1;
      TestPoint = 2;
    }
    const float dist = p + lowest;
    const float far_dist = p + std::fmax(0.0f, std::fmax(e0, e1));
    const float r = Extent.x * std::fabs(Vector3::Dot_Product(l, Axes[0])) +
                    Extent.y * std::fabs(Vector3::Dot_Product(l, Axes[1])) +
                    Extent.z * std::fabs(Vector3::Dot_Product(l, Axes[2]));
    const float m = Vector3::Dot_Product(l, M);
    const float gap = dist - r;
    const float tolerance = gap > 0.0f ? 0.0f : TRIANGLE_SWEEP_TOLERANCE * l.Length();
    // The time at which the box leaves the triangle's projection on the far side (approaching) or
    // on the near side (retreating): after it the two cannot meet.
    if (m > 0.0f) {
      Note_Exit((far_dist + r) / m);
    } else if (m < 0.0f && gap < 0.0f) {
      Note_Exit(gap / m);
    }
    if (gap <= -tolerance) return true;  // overlapping along l by at least the tolerance
    StartInside = false;
    if (m <= 0.0f) return false;  // not approaching along l
    const float t = gap / m;
    if (t >= 1.0f) return false;
    if (t > BestFraction) {
      BestFraction = t;
      BestAxis = TestAxis;
      BestSide = TestSide;
      BestPoint = TestPoint;
    }
    return true;
  }

  Vector3 Cross_Axis(int id) const {
    const int k = (id - 5) % 3;
    const int e = (id - 5) / 3;
    return Vector3::Cross_Product(Axes[k], E[e]);
  }

  // All axes in order; false when one rules a hit out.
  bool Run() {
    if (!Test_Axis(N, 1)) return false;
    for (int k = 0; k < 3; ++k) {
      if (!Test_Axis(Axes[k], 2 + k)) return false;
    }
    for (int k = 0; k < 3; ++k) {
      for (int e = 0; e < 3; ++e) {
        const int id = 5 + 3 * e + k;
        const Vector3 l = Cross_Axis(id);
        if (l.Length2() <= PARALLEL_AXIS_LENGTH2) continue;
        if (!Test_Axis(l, id)) return false;
      }
    }
    // The box's path passing beside the triangle: M has no component along these, so they can only
    // rule the hit out.
    if (!StartInside) {
      for (int k = 0; k < 3; ++k) {
        const Vector3 l = Vector3::Cross_Product(Axes[k], M);
        if (l.Length2() <= PARALLEL_AXIS_LENGTH2) continue;
        const int keep_axis = BestAxis, keep_point = BestPoint;
        if (!Test_Axis(l, keep_axis)) return false;
        BestAxis = keep_axis;
        BestPoint = keep_point;
      }
    }
    return true;
  }

  void Load(const Vector3& center, const Vector3& extent, const TriangleClass& tri) {
    const Vector3& v0 = *tri.Vertices[0];
    D = v0 - center;
    E[0] = *tri.Vertices[1] - v0;
    E[1] = *tri.Vertices[2] - v0;
    E[2] = E[1] - E[0];
    N = Vector3::Cross_Product(E[0], E[1]);
    Extent = extent;
  }
};

// Of two hits at the same fraction, the normal that opposes the move more wins.
void Accept(CastResult& result, float fraction, const Vector3& normal, const Vector3& move) {
  if (std::fabs(fraction - result.Fraction) > SAME_FRACTION ||
      Vector3::Dot_Product(normal, move) < Vector3::Dot_Product(result.Normal, move)) {
    result.Normal = normal;
  }
  result.Fraction = fraction;
}

float Sign(float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }

}  // namespace

bool CollisionTests::Collide(const AlignedBoxClass& box, const Vector3& move, const TriangleClass& tri,
                             CastResult& result) {
  TriangleSweepContext ctx(-0.01f);
  ctx.Load(box.Center, box.Extent, tri);
  ctx.Axes[0].Set(1, 0, 0);
  ctx.Axes[1].Set(0, 1, 0);
  ctx.Axes[2].Set(0, 0, 1);
  ctx.M = move;
  if (!ctx.Run() || ctx.Passes_By()) return false;

  if (ctx.BestFraction < 0.0f) ctx.BestFraction = 0.0f;
  if (ctx.StartInside) {
    result.StartInside = true;
    result.Fraction = 0.0f;
    result.Normal = *tri.Normal;
    return true;
  }
  if (result.Fraction < ctx.BestFraction || ctx.BestFraction >= 1.0f) return false;

  const float s = static_cast<float>(ctx.BestSide);
  Vector3 normal;
  if (ctx.BestAxis == 0) {
    // Touching within the tolerance at the start and pressing on slowly: the face normal, turned
    // toward the box.
    normal = Vector3::Dot_Product(ctx.N, ctx.D) > 0.0f ? -ctx.N : ctx.N;
    normal.Normalize();
  } else if (ctx.BestAxis == 1) {
    normal = ctx.N * -s;
    normal.Normalize();
  } else if (ctx.BestAxis <= 4) {
    normal.Set(0.0f, 0.0f, 0.0f);
    normal[ctx.BestAxis - 2] = -s;
  } else {
    normal = ctx.Cross_Axis(ctx.BestAxis) * -s;
    normal.Normalize();
  }
  Accept(result, ctx.BestFraction, normal, move);
  return true;
}

bool CollisionTests::Collide(const OrientedBoxClass& box, const Vector3& move, const TriangleClass& tri,
                             const Vector3& tri_move, CastResult& result) {
  TriangleSweepContext ctx(-1.0f);
  ctx.Load(box.Center, box.Extent, tri);
  for (int k = 0; k < 3; ++k) ctx.Axes[k] = box.Get_Axis(k);
  ctx.M = move - tri_move;
  if (!ctx.Run() || ctx.Passes_By()) return false;

  if (ctx.BestAxis == 0 || ctx.StartInside) {
    result.StartInside = true;
    result.Fraction = 0.0f;
    result.Normal = *tri.Normal;
    return true;
  }
  if (ctx.BestFraction < 0.0f) {
    ctx.BestFraction = 0.0f;
  } else if (ctx.BestFraction >= 1.0f) {
    return false;
  }
  if (result.Fraction < ctx.BestFraction) return false;

  const float s = static_cast<float>(ctx.BestSide);
  Vector3 normal;
  if (ctx.BestAxis == 1) {
    // The stored normal as stored, turned to face the box whichever way the face is wound.
    const float facing = Vector3::Dot_Product(*tri.Normal, ctx.N) < 0.0f ? -1.0f : 1.0f;
    normal = *tri.Normal * (-s * facing);
  } else if (ctx.BestAxis <= 4) {
    normal = ctx.Axes[ctx.BestAxis - 2] * -s;
  } else {
    normal = ctx.Cross_Axis(ctx.BestAxis) * -s;
    normal.Normalize();
  }
  Accept(result, ctx.BestFraction, normal, move);

  if (result.ComputeContactPoint) {
    const float t = result.Fraction;
    const Vector3 center = box.Center + move * t;
    if (ctx.BestAxis >= 2 && ctx.BestAxis <= 4) {
      // A face of the box: the nearest triangle vertex is the contact.
      result.ContactPoint = *tri.Vertices[ctx.BestPoint] + tri_move * t;
    } else {
      float coord[3] = {0.0f, 0.0f, 0.0f};
      if (ctx.BestAxis == 1) {
        // The box corner nearest the triangle.
        for (int k = 0; k < 3; ++k) coord[k] = s * Sign(Vector3::Dot_Product(ctx.Axes[k], ctx.N)) * box.Extent[k];
      } else {
        // The box edge along axis i, met with the plane through the triangle's nearest feature that
        // holds the edge's direction and the face normal.
        const int i = (ctx.BestAxis - 5) % 3;
        const int e = (ctx.BestAxis - 5) / 3;
        const Vector3 l = ctx.Cross_Axis(ctx.BestAxis);
        for (int k = 0; k < 3; ++k) {
          if (k != i) coord[k] = s * Sign(Vector3::Dot_Product(l, ctx.Axes[k])) * box.Extent[k];
        }
        Vector3 base = center;
        for (int k = 0; k < 3; ++k) {
          if (k != i) base += ctx.Axes[k] * coord[k];
        }
        const Vector3 plane_normal = Vector3::Cross_Product(ctx.E[e], ctx.N);
        const Vector3 feature = *tri.Vertices[ctx.BestPoint] + tri_move * t;
        const float den = Vector3::Dot_Product(plane_normal, ctx.Axes[i]);
        coord[i] = den != 0.0f ? Vector3::Dot_Product(plane_normal, feature - base) / den : 0.0f;
      }
      Vector3 p = center;
      for (int k = 0; k < 3; ++k) {
        p += ctx.Axes[k] * std::clamp(coord[k], -box.Extent[k], box.Extent[k]);
      }
      result.ContactPoint = p;
    }
  }
  return true;
}
