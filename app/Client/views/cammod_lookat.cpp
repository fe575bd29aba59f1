/*
 * Computes camera placements that face an object from a fixed point or turn a stored transform
 * with time. The look-at update aims at the centre of the target's bounding sphere, chooses an up
 * hint and lets Build_Look_Frame make the axes from both. The turning update measures its angle
 * from the start time that Activate records, so Activate has to come first.
 */
#include "app/Client/views/cammod_lookat.h"

#include <cmath>

#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "engine/math/qfmath.h"
#include "engine/math/sphere.h"

namespace {

// Normalises with the fast reciprocal square root; a zero vector stays zero.
void Normalize_Fast(Vector3& v) {
  const float len2 = v.Length2();
  if (len2 > 0.0f) v = v * Fast_Inv_Sqrt(len2);
}

}  // namespace

bool LookAtCameraModuleClass::Build_Look_Frame(const Vector3& eye, const Vector3& dir, const Vector3& up,
                                               Matrix3x4* frame) {
  Vector3 d = dir;
  Normalize_Fast(d);
  if (d.Length2() == 0.0f) return false;
  Vector3 r = Vector3::Cross_Product(d, up);
  // Looking straight along the up hint: the picture's top is turned towards world +X (or +Y when the
  // view runs along X), so the frame stays whole.
  if (r.Length2() < 1e-12f) {
    const Vector3 fallback = std::fabs(d.x) < 0.9f ? Vector3(1.0f, 0.0f, 0.0f) : Vector3(0.0f, 1.0f, 0.0f);
    r = Vector3::Cross_Product(d, fallback);
  }
  Normalize_Fast(r);
  // The up hint need not be square to the view, since the true up is rebuilt here from r and d.
  // The direction enters the matrix negated because the camera looks along its own -Z.
  Vector3 t = Vector3::Cross_Product(r, d);
  Normalize_Fast(t);
  *frame = Matrix3x4(r.x, t.x, -d.x, eye.x, r.y, t.y, -d.y, eye.y, r.z, t.z, -d.z, eye.z);
  return true;
}

void LookAtCameraModuleClass::Update(Vector3& position, Quaternion& orientation) {
  ClientObjectClass* target = Client != nullptr ? Client->Find_Object(TargetID) : nullptr;
  if (target == nullptr) return;
  SphereClass sphere;
  target->Get_World_Bounding_Sphere(&sphere);
  Vector3 d = sphere.Center - Eye;
  Normalize_Fast(d);
  if (d.Length2() == 0.0f) return;

  Vector3 u(0.0f, 0.0f, 1.0f);
  // When not level, up is taken square to both the view and the target's X axis, so that axis runs
  // level across the picture; the sign flip keeps the picture from standing on its head. If the
  // target's X axis lies along the view, u stays zero and Build_Look_Frame uses its fallback.
  if (!Level) {
    Vector3 a = target->Get_Transform(false).Get_X_Vector();
    Normalize_Fast(a);
    u = Vector3::Cross_Product(d, a);
    if (u.z < 0.0f) u = -u;
    Normalize_Fast(u);
    if (std::fabs(Vector3::Dot_Product(d, u)) == 1.0f) {
      if (std::fabs(u.z) < 0.001f) u.z += 1.0f;
      else u.x += 1.0f;
      Normalize_Fast(u);
    }
  }
  Matrix3x4 frame;
  if (!Build_Look_Frame(Eye, d, u, &frame)) return;
  position = Eye;
  orientation = Build_Quaternion_From_Matrix3x4(frame);
}

void InterpCameraModuleClass::Activate() {
  StartTime = Client != nullptr ? Client->Peek_Current_Time() : 0;
  CameraModuleClass::Activate();
}

void InterpCameraModuleClass::Update(Vector3& position, Quaternion& orientation) {
  const uint32_t now = Client != nullptr ? Client->Peek_Current_Time() : StartTime;
  // The angle comes from the whole elapsed time and is not summed per frame, so the frame rate
  // does not affect it: a Rate of 0.001 gives 1.5 radians after 1500 ms.
  const float a = static_cast<float>(now - StartTime) * Rate;
  // Turning a copy keeps Transform as the starting pose for the next update.
  Matrix3x4 m = Transform;
  switch (Axis) {
    case AXIS_Y: m.Rotate_Y(a); break;
    case AXIS_X: m.Rotate_X(a); break;
    case AXIS_Z: m.Rotate_Z(-a); break;
    default: break;
  }
  position = m.Get_Translation();
  orientation = Build_Quaternion_From_Matrix3x4(m);
}
