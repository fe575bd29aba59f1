// The galaxy map camera's focal point.

#include "app/Client/hud/galaxy_map_focal_point.h"

#include <algorithm>
#include <cmath>

#include "base/report/debug_report.h"
#include "engine/core/camera.h"

namespace {
constexpr float DEGREES_50 = 50.0f * 3.14159265358979f / 180.0f;
}

Matrix3x4 GalaxyMapFocalPointClass::Get_Camera_Transform() const {
  Matrix3x4 m = Transform;
  m.Set_Translation(Transform.Get_Translation() + Transform.Get_Z_Vector() * Zoom);
  return m;
}

bool GalaxyMapFocalPointClass::Apply(CameraClass* camera) const {
  if (camera == nullptr) return Fail_If_Reported("!camera", TESS_SOURCE_NAME, __LINE__), false;
  camera->Set_Transform(Get_Camera_Transform());
  return true;
}

void GalaxyMapFocalPointClass::Pan(float dx, float dy, float min_x, float min_y, float max_x, float max_y) {
  const float a = dx * Zoom, b = -dy * Zoom;
  Vector3 t = Transform.Get_Translation() + Transform.Get_X_Vector() * a + Transform.Get_Y_Vector() * b;
  // An empty rectangle (no map laid out) holds the point where it is.
  if (min_x <= max_x) t.x = std::clamp(t.x, min_x, max_x);
  if (min_y <= max_y) t.y = std::clamp(t.y, min_y, max_y);
  t.z = 0.0f;
  Transform.Set_Translation(t);
}

void GalaxyMapFocalPointClass::Rotate(float dx, float dy) {
  const Vector3 t = Transform.Get_Translation();
  Matrix3x4 about_z;
  about_z.Rotate_Z(dx * DEGREES_50);
  Matrix3x4 turned = about_z * Transform;
  turned.Set_Translation(t);
  turned.Rotate_X(dy * DEGREES_50);
  // The tilt about the view's own X axis, whatever the turn about Z (which leaves the third row alone;
  // Get_X_Rotation mixes that turn in once there is one, and would leave the view past straight down).
  const float pitch = std::atan2(turned[2].y, turned[2].z);
  if (pitch < 0.0f) turned.Rotate_X(-pitch);
  Transform = turned;
}

void GalaxyMapFocalPointClass::Zoom_By(float amount) {
  Zoom = Zoom - Zoom * amount * (1.0f + 1.0f / std::max(Zoom, 1.0f));
  Zoom = std::clamp(Zoom, ZoomMin, std::max(ZoomMin, ZoomMax));
}

void GalaxyMapFocalPointClass::Interpolate(const GalaxyMapFocalPointClass& from, const GalaxyMapFocalPointClass& to,
                                           float t) {
  Matrix3x4::Interpolate(from.Transform, to.Transform, t, Transform);
  Zoom = from.Zoom + t * (to.Zoom - from.Zoom);
}
