#pragma once
// Screen-point picking: turns a point of the screen into a ray through a layer's camera and hands it
// to a render object's Intersect, for one object or for a whole object tree (children first).

#include "engine/core/intersect.h"
#include "engine/math/vector3.h"

class LayerClass;
class RenderObjClass;

class IntersectionClass {
 public:
  // Shared vectors that queries usually point at (zero at program start).
  static Vector3 SharedRayLocation;
  static Vector3 SharedRayDirection;
  static Vector3 SharedIntersectionNormal;

  IntersectionClass()
      : RayLocation(&SharedRayLocation), RayDirection(&SharedRayDirection),
        IntersectionNormal(&SharedIntersectionNormal) {}

  // Builds the ray of the screen point (0, 0 top left, 1, 1 bottom right) through the layer's
  // camera and asks the object; with a null result the query's own Result is filled.
  bool Intersect_Screen_Object(float screen_x, float screen_y, LayerClass& layer, RenderObjClass* object,
                               IntersectionResultClass* result = nullptr);
  // The same over the object's sub-objects, depth first in index order, then the object itself:
  // the first object that reports a hit, or null.
  RenderObjClass* Intersect_Screen_Point(float screen_x, float screen_y, LayerClass& layer, RenderObjClass* object,
                                         IntersectionResultClass* result = nullptr);
  // Only the ray: location, direction, ScreenX/Y and MaxDistance. False without a camera.
  bool Build_Screen_Ray(float screen_x, float screen_y, LayerClass& layer);

  Vector3* RayLocation;
  Vector3* RayDirection;
  Vector3* IntersectionNormal;
  float ScreenX = 0.0f;
  float ScreenY = 0.0f;
  float MaxDistance = 1000.0f;
  IntersectionResultClass Result;
};
