#pragma once
// The requests that render objects receive in their cast and intersect operations. They are built on
// the caller's stack for one query; Result points at the caller's CastResult and is not owned.
// CollidedObject is set by the render object that produced the latest accepted hit.

#include <cstdint>

#include "engine/math/aabox.h"
#include "engine/math/castresult.h"
#include "engine/math/lineseg.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/obbox.h"
#include "engine/math/vector3.h"

class RenderObjClass;

// Margin added on every side of a sweep request's bounds.
constexpr float SWEEP_BOUNDS_MARGIN = 0.01f;

struct RayCastTestClass {
  CastResult* Result = nullptr;
  uint32_t CollisionType = 0;  // a render object takes part when its own mask shares a bit with this
  RenderObjClass* CollidedObject = nullptr;
  LineSegmentClass Ray;
  bool IgnoreTranslucentMeshes = false;  // option: translucent objects are skipped

  RayCastTestClass() = default;
  RayCastTestClass(const LineSegmentClass& ray, CastResult* result, uint32_t collision_type,
                   bool ignore_translucent = false)
      : Result(result), CollisionType(collision_type), Ray(ray), IgnoreTranslucentMeshes(ignore_translucent) {}
  // The same request with its ray carried through m into another space.
  RayCastTestClass(const RayCastTestClass& that, const Matrix3x4& m)
      : Result(that.Result),
        CollisionType(that.CollisionType),
        CollidedObject(that.CollidedObject),
        IgnoreTranslucentMeshes(that.IgnoreTranslucentMeshes) {
    Ray.Set(that.Ray, m);
  }
};

struct AlignedBoxSweepTestClass {
  CastResult* Result = nullptr;
  uint32_t CollisionType = 0;
  RenderObjClass* CollidedObject = nullptr;
  AlignedBoxClass Box;  // the box at the start of the move
  Vector3 Move;         // the whole displacement
  Vector3 SweepMin;     // bounds of the box over the whole move, for quick rejection
  Vector3 SweepMax;

  AlignedBoxSweepTestClass() = default;
  // The bounds cover the box at both ends of the move, with the sweep margin on every side.
  AlignedBoxSweepTestClass(const AlignedBoxClass& box, const Vector3& move, CastResult* result,
                           uint32_t collision_type);

  // Adds v to the box's centre and the sweep bounds.
  void Translate(const Vector3& v);
  // A quarter turn about world Z: 1 = 90, 2 = 180, 3 = 270 degrees; other codes do nothing.
  void Rotate(int code);
};

struct OrientedBoxSweepTestClass {
  CastResult* Result = nullptr;
  uint32_t CollisionType = 0;
  RenderObjClass* CollidedObject = nullptr;
  OrientedBoxClass Box;
  Vector3 Move;
  Vector3 SweepMin;
  Vector3 SweepMax;

  OrientedBoxSweepTestClass() = default;
  OrientedBoxSweepTestClass(const OrientedBoxClass& box, const Vector3& move, CastResult* result,
                            uint32_t collision_type);
  // That request carried into another space by m.
  OrientedBoxSweepTestClass(const OrientedBoxSweepTestClass& that, const Matrix3x4& m);
  // An axis-aligned request carried by m: the box's basis becomes the rotation part of m.
  OrientedBoxSweepTestClass(const AlignedBoxSweepTestClass& that, const Matrix3x4& m);
};

struct AlignedBoxIntersectionTestClass {
  uint32_t CollisionType = 0;
  AlignedBoxClass Box;

  AlignedBoxIntersectionTestClass() = default;
  AlignedBoxIntersectionTestClass(const AlignedBoxClass& box, uint32_t collision_type)
      : CollisionType(collision_type), Box(box) {}
};

struct OrientedBoxIntersectionTestClass {
  uint32_t CollisionType = 0;
  OrientedBoxClass Box;

  OrientedBoxIntersectionTestClass() = default;
  OrientedBoxIntersectionTestClass(const OrientedBoxClass& box, uint32_t collision_type)
      : CollisionType(collision_type), Box(box) {}
};
