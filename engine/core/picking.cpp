/*
 * Turns a screen point into a world-space ray and tests it against render objects.
 * Build_Screen_Ray writes the ray through the query's pointers, which by default lead to the
 * shared static vectors, so one query overwrites the ray of another that uses them too. The object
 * tests then pass those same pointers on to the object's Intersect. The tree search repeats both
 * steps for each object it tries.
 */
#include "engine/core/picking.h"

#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/math/qfmath.h"

Vector3 IntersectionClass::SharedRayLocation(0.0f, 0.0f, 0.0f);
Vector3 IntersectionClass::SharedRayDirection(0.0f, 0.0f, 0.0f);
Vector3 IntersectionClass::SharedIntersectionNormal(0.0f, 0.0f, 0.0f);

bool IntersectionClass::Build_Screen_Ray(float screen_x, float screen_y, LayerClass& layer) {
  ScreenX = screen_x;
  ScreenY = screen_y;
  CameraClass* camera = layer.Peek_Camera();
  // The screen point is already stored when this fails, but the ray and MaxDistance keep their
  // earlier values.
  if (!camera || !RayLocation || !RayDirection) return false;
  camera->Refresh_Transform();
  const Matrix3x4& t = camera->Get_Transform();
  *RayLocation = camera->Get_Position();

  Vector2 vmin, vmax, pmin, pmax;
  camera->Get_View_Plane(vmin, vmax);
  camera->Get_Viewport(pmin, pmax);
  // The point's place inside the viewport (0..1 across it), so that a viewport smaller than the
  // screen maps its own corners onto the view plane's.
  const float pw = pmax.x - pmin.x, ph = pmax.y - pmin.y;
  // With a viewport from 0.25 to 0.75, screen_x 0.5 gives (0.5 - 0.25) / 0.5 = 0.5, its middle. A
  // viewport of no width takes the screen value itself, which avoids a division by zero.
  const float sx = pw != 0.0f ? (screen_x - pmin.x) / pw : screen_x;
  const float sy = ph != 0.0f ? (screen_y - pmin.y) / ph : screen_y;
  const float dx = vmin.x + sx * (vmax.x - vmin.x);
  // Screen y grows downwards and view plane y upwards, so sy 0 lands on vmax.y and sy 1 on vmin.y.
  const float dy = vmax.y - sy * (vmax.y - vmin.y);
  Vector3 dir = t.Rotate_Vector(Vector3(dx, dy, -1.0f));
  const float len2 = dir.x * dir.x + dir.y * dir.y + dir.z * dir.z;
  if (len2 > 0.0f) {
    const float inv = Fast_Inv_Sqrt(len2);
    dir = Vector3(dir.x * inv, dir.y * inv, dir.z * inv);
  }
  *RayDirection = dir;
  float znear = 0.0f, zfar = 0.0f;
  camera->Get_Clip_Planes(znear, zfar);
  // The ray ends at the camera's far clip plane, so nothing beyond it counts as a hit.
  MaxDistance = zfar;
  return true;
}

bool IntersectionClass::Intersect_Screen_Object(float screen_x, float screen_y, LayerClass& layer,
                                                RenderObjClass* object, IntersectionResultClass* result) {
  if (!object || !Build_Screen_Ray(screen_x, screen_y, layer)) return false;
  IntersectionQueryClass query;
  query.RayLocation = RayLocation;
  query.RayDirection = RayDirection;
  query.IntersectionNormal = IntersectionNormal;
  query.MaxDistance = MaxDistance;
  return object->Intersect(query, result ? *result : Result);
}

RenderObjClass* IntersectionClass::Intersect_Screen_Point(float screen_x, float screen_y, LayerClass& layer,
                                                          RenderObjClass* object, IntersectionResultClass* result) {
  if (!object) return nullptr;
  for (int i = 0; i < object->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* child = object->Get_Sub_Object(i);
    if (!child) continue;
    RenderObjClass* hit = Intersect_Screen_Point(screen_x, screen_y, layer, child, result);
    // The reference taken by Get_Sub_Object is given back before a hit is returned, so the caller
    // gets a pointer without a reference of its own.
    child->Release_Ref();
    if (hit) return hit;
  }
  return Intersect_Screen_Object(screen_x, screen_y, layer, object, result) ? object : nullptr;
}
