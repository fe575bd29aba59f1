/*
 * Prepares box sweeps for collision queries and carries them from one coordinate frame to another.
 * Each constructor from a box and a move also derives bounds enclosing the whole path, and later
 * changes of frame must keep box, move and bounds in step. Sweeps made from another sweep share
 * its Result pointer, so hits written through either reach the same record.
 */
#include "engine/math/coltest.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Bounds of a box of world-axis half sizes r at center, and at center + move.
void Sweep_Bounds(const Vector3& center, const Vector3& r, const Vector3& move, Vector3& lo, Vector3& hi) {
  const Vector3 end = center + move;
  for (int i = 0; i < 3; ++i) {
    // Taking both ends handles a move of either sign: centre 0, r 1 and move -5 give -6 to 1.
    lo[i] = std::min(center[i] - r[i], end[i] - r[i]);
    hi[i] = std::max(center[i] + r[i], end[i] + r[i]);
  }
}

}  // namespace

AlignedBoxSweepTestClass::AlignedBoxSweepTestClass(const AlignedBoxClass& box, const Vector3& move,
                                                   CastResult* result, uint32_t collision_type)
    : Result(result), CollisionType(collision_type), Box(box), Move(move) {
  // The margin widens only the bounds; Box keeps its exact extent.
  const Vector3 r = box.Extent + Vector3(SWEEP_BOUNDS_MARGIN, SWEEP_BOUNDS_MARGIN, SWEEP_BOUNDS_MARGIN);
  Sweep_Bounds(box.Center, r, move, SweepMin, SweepMax);
}

// Move is a displacement, so a shift of origin leaves it unchanged.
void AlignedBoxSweepTestClass::Translate(const Vector3& v) {
  Box.Center += v;
  SweepMin += v;
  SweepMax += v;
}

void AlignedBoxSweepTestClass::Rotate(int code) {
  // Both corners are copied first because each new corner mixes old values of the two.
  const Vector3 lo = SweepMin, hi = SweepMax;
  switch (code) {
    case 1:
      Box.Center.Set(-Box.Center.y, Box.Center.x, Box.Center.z);
      Move.Set(-Move.y, Move.x, Move.z);
      std::swap(Box.Extent.x, Box.Extent.y);
      // Negation swaps the ends: y from 2 to 5 becomes x from -5 to -2.
      SweepMin.Set(-hi.y, lo.x, lo.z);
      SweepMax.Set(-lo.y, hi.x, hi.z);
      break;
    case 2:
      Box.Center.Set(-Box.Center.x, -Box.Center.y, Box.Center.z);
      Move.Set(-Move.x, -Move.y, Move.z);
      SweepMin.Set(-hi.x, -hi.y, lo.z);
      SweepMax.Set(-lo.x, -lo.y, hi.z);
      break;
    case 3:
      Box.Center.Set(Box.Center.y, -Box.Center.x, Box.Center.z);
      Move.Set(Move.y, -Move.x, Move.z);
      std::swap(Box.Extent.x, Box.Extent.y);
      SweepMin.Set(lo.y, -hi.x, lo.z);
      SweepMax.Set(hi.y, -lo.x, hi.z);
      break;
    default:
      break;
  }
}

OrientedBoxSweepTestClass::OrientedBoxSweepTestClass(const OrientedBoxClass& box, const Vector3& move,
                                                     CastResult* result, uint32_t collision_type)
    : Result(result), CollisionType(collision_type), Box(box), Move(move) {
  Vector3 r;
  for (int i = 0; i < 3; ++i) {
    // Row i gives each box axis's share along world axis i; unit extents turned 45 degrees in a
    // plane reach about 1.414 before the margin.
    r[i] = std::fabs(box.Basis[i][0] * box.Extent[0]) + std::fabs(box.Basis[i][1] * box.Extent[1]) +
           std::fabs(box.Basis[i][2] * box.Extent[2]) + SWEEP_BOUNDS_MARGIN;
  }
  Sweep_Bounds(box.Center, r, move, SweepMin, SweepMax);
}

OrientedBoxSweepTestClass::OrientedBoxSweepTestClass(const OrientedBoxSweepTestClass& that, const Matrix3x4& m)
    : Result(that.Result), CollisionType(that.CollisionType), CollidedObject(that.CollidedObject) {
  // Transforming the existing bounds keeps their margin, so none is added again.
  m.Transform_Min_Max_AABox(that.SweepMin, that.SweepMax, &SweepMin, &SweepMax);
  Move = m.Rotate_Vector(that.Move);
  OrientedBoxClass::Transform(m, that.Box, Box);
}

OrientedBoxSweepTestClass::OrientedBoxSweepTestClass(const AlignedBoxSweepTestClass& that, const Matrix3x4& m)
    : Result(that.Result), CollisionType(that.CollisionType), CollidedObject(that.CollidedObject) {
  m.Transform_Min_Max_AABox(that.SweepMin, that.SweepMax, &SweepMin, &SweepMax);
  Move = m.Rotate_Vector(that.Move);
  // The source box's axes are the coordinate axes, so the matrix's rotation alone becomes the
  // basis.
  Box.Basis.Set(m);
  Box.Center = m * that.Box.Center;
  Box.Extent = that.Box.Extent;
}
