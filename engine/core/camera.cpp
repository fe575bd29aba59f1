/*
 * Turns a camera's placement, view plane and clip distances into frusta and matrices, and ties a
 * camera to a scene in a layer. Setters that affect this derived state only mark it stale;
 * Update_Frustum rebuilds it all at once when a getter, a projection or Apply next needs it. The
 * camera looks along its own -z axis, so the positive clip distances appear negated in view space.
 * Apply then sends the viewport and matrices to the device. Layers hold counted references to
 * their scene and camera.
 */
#include "engine/core/camera.h"

#include <cmath>

#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/colltest.h"

namespace {
// The view plane of a 50-degree horizontal field of view at the default 4:3 aspect.
constexpr float DEFAULT_VIEW_PLANE_X = 0.46630767f;
// The ratio of the two constants is 0.46630767 / 0.34973073 = 4/3.
constexpr float DEFAULT_VIEW_PLANE_Y = 0.34973073f;
}  // namespace

CameraClass::CameraClass()
    : ViewPlaneMin(-DEFAULT_VIEW_PLANE_X, -DEFAULT_VIEW_PLANE_Y),
      ViewPlaneMax(DEFAULT_VIEW_PLANE_X, DEFAULT_VIEW_PLANE_Y) {
  Set_Transform(Matrix3x4::Identity);
}

// Copies the settings but not the cached frusta and matrices, which can be derived from them
// again.
CameraClass::CameraClass(const CameraClass& src)
    : RenderObjClass(src),
      Projection(src.Projection),
      ViewportMin(src.ViewportMin),
      ViewportMax(src.ViewportMax),
      ViewPlaneMin(src.ViewPlaneMin),
      ViewPlaneMax(src.ViewPlaneMax),
      AspectRatio(src.AspectRatio),
      ZNear(src.ZNear),
      ZFar(src.ZFar),
      ZBufferMin(src.ZBufferMin),
      ZBufferMax(src.ZBufferMax) {}

CameraClass& CameraClass::operator=(const CameraClass& that) {
  if (this == &that) return *this;
  RenderObjClass::operator=(that);
  Projection = that.Projection;
  ViewportMin = that.ViewportMin;
  ViewportMax = that.ViewportMax;
  ViewPlaneMin = that.ViewPlaneMin;
  ViewPlaneMax = that.ViewPlaneMax;
  AspectRatio = that.AspectRatio;
  ZNear = that.ZNear;
  ZFar = that.ZFar;
  ZBufferMin = that.ZBufferMin;
  ZBufferMax = that.ZBufferMax;
  // The cached state still describes the old settings, so it has to be marked stale after the
  // assignment.
  Invalidate();
  return *this;
}

void CameraClass::Set_Transform(const Matrix3x4& m) {
  RenderObjClass::Set_Transform(m);
  Invalidate();
}

void CameraClass::Set_Position(const Vector3& position) {
  RenderObjClass::Set_Position(position);
  Invalidate();
}

void CameraClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const { sphere = SphereClass({0, 0, 0}, ZFar); }

// The bounds reach ZFar in every direction around the camera instead of following the view
// frustum, so they change with Set_Clip_Planes.
void CameraClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  box = AlignedBoxClass({0, 0, 0}, {ZFar, ZFar, ZFar});
}

void CameraClass::Set_Projection_Type(ProjectionType type) {
  Projection = type;
  Invalidate();
}

void CameraClass::Set_Viewport(const Vector2& min, const Vector2& max) {
  ViewportMin = min;
  ViewportMax = max;
  Invalidate();
}

// No invalidation is needed: these values go only into the device viewport, and neither the frusta
// nor the matrices use them.
void CameraClass::Set_Depth_Range(float zstart, float zend) {
  ZBufferMin = zstart;
  ZBufferMax = zend;
}

void CameraClass::Set_View_Plane(const Vector2& min, const Vector2& max) {
  ViewPlaneMin = min;
  ViewPlaneMax = max;
  const float height = max.y - min.y;
  // A plane of zero height is reported and keeps the previous aspect ratio, avoiding a division by
  // zero.
  if (!REPORT_IF(height == 0.0f)) AspectRatio = (max.x - min.x) / height;
  Invalidate();
}

// Angles are full angles in radians. A vfov of exactly -1 means the height follows from the
// current aspect ratio: 50 degrees (0.8727) gives w = 0.4663, and at 4:3 h = 0.3497. With an
// explicit vfov the aspect ratio is recomputed instead.
void CameraClass::Set_View_Plane(float hfov, float vfov) {
  const float w = std::tan(hfov * 0.5f);
  float h;
  if (vfov == -1.0f) {
    h = w / AspectRatio;
  } else {
    h = std::tan(vfov * 0.5f);
    if (!REPORT_IF(h == 0.0f)) AspectRatio = w / h;
  }
  ViewPlaneMin = Vector2(-w, -h);
  ViewPlaneMax = Vector2(w, h);
  Invalidate();
}

// Inverts Set_View_Plane: for a plane centred on the axis the width is 2 tan(hfov / 2), so
// atan2(width, 2) is half the angle.
float CameraClass::Get_Horizontal_FOV() const { return 2.0f * std::atan2(ViewPlaneMax.x - ViewPlaneMin.x, 2.0f); }
float CameraClass::Get_Vertical_FOV() const { return 2.0f * std::atan2(ViewPlaneMax.y - ViewPlaneMin.y, 2.0f); }

void CameraClass::Set_Clip_Planes(float znear, float zfar) {
  ZNear = znear;
  ZFar = zfar;
  Invalidate();
}

void CameraClass::Update_Frustum() const {
  if (FrustumValid) return;
  // Brought up to date first, since the frustum, near box and inverse below are all computed from
  // Transform.
  const_cast<CameraClass*>(this)->Refresh_Transform();
  FrustumValid = true;
  ++FrustumRebuilds;

  Frustum.Init(Transform, ViewPlaneMin, ViewPlaneMax, -ZNear, -ZFar);
  // The same frustum with the identity as its placement, for tests on points already in camera
  // space.
  ViewSpaceFrustum.Init(Matrix3x4::Identity, ViewPlaneMin, ViewPlaneMax, -ZNear, -ZFar);

  Matrix3 basis;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) basis[r][c] = Transform[r][c];
  NearClipBBox.Basis = basis;
  NearClipBBox.Center = Transform * Vector3(0.0f, 0.0f, -ZNear);
  // The view plane lies at distance 1, so its size grows by ZNear at the near plane; halving gives
  // half sizes. The box is a thin slab with a half thickness of 0.01.
  NearClipBBox.Extent = Vector3(ZNear * (ViewPlaneMax.x - ViewPlaneMin.x) * 0.5f,
                                ZNear * (ViewPlaneMax.y - ViewPlaneMin.y) * 0.5f, 0.01f);

  // The orthogonal inverse holds only for a rotation plus translation, so a scaled camera
  // transform would give a wrong view matrix.
  Transform.Get_Orthogonal_Inverse(CameraInvTransform);

  const float l = ViewPlaneMin.x, r = ViewPlaneMax.x, b = ViewPlaneMin.y, t = ViewPlaneMax.y;
  const float n = ZNear, f = ZFar;
  Matrix4 p;
  if (Projection == PERSPECTIVE) {
    // Scales the view plane from distance 1 to the near plane. ZNear cancels out of the x and y
    // terms: the default plane gives p[0][0] = 1 / 0.4663 = 2.1445, so x = 0.4663 at z = -1 lands
    // on 1.
    const float l1 = l * n, r1 = r * n, b1 = b * n, t1 = t * n;
    p[0][0] = 2.0f * n / (r1 - l1);
    p[0][2] = (r1 + l1) / (r1 - l1);
    p[1][1] = 2.0f * n / (t1 - b1);
    p[1][2] = (t1 + b1) / (t1 - b1);
    // Depth maps to -1 at the near plane and +1 at the far plane after division by w, which is -z
    // because of the -1 in the last row.
    p[2][2] = -(f + n) / (f - n);
    p[2][3] = -2.0f * f * n / (f - n);
    p[3][2] = -1.0f;
    p[3][3] = 0.0f;
  } else {
    // The orthographic view plane is used as it stands, not scaled by distance, and w stays 1.
    p[0][0] = 2.0f / (r - l);
    p[0][3] = -(r + l) / (r - l);
    p[1][1] = 2.0f / (t - b);
    p[1][3] = -(t + b) / (t - b);
    p[2][2] = -2.0f / (f - n);
    p[2][3] = -(f + n) / (f - n);
    p[3][3] = 1.0f;
  }
  ProjectionTransform = p;
}

const FrustumClass& CameraClass::Get_Frustum() const {
  Update_Frustum();
  return Frustum;
}

const FrustumClass& CameraClass::Get_View_Space_Frustum() const {
  Update_Frustum();
  return ViewSpaceFrustum;
}

const OrientedBoxClass& CameraClass::Get_Near_Clip_Box() const {
  Update_Frustum();
  return NearClipBBox;
}

bool CameraClass::Cull_Box(const AlignedBoxClass& box) const {
  Update_Frustum();
  // True means the box is entirely outside and can be skipped; a partly overlapping box returns
  // false.
  return CollisionTests::Overlap_Test(Frustum, box) == OUTSIDE;
}

const Matrix4& CameraClass::Get_Projection_Matrix() const {
  Update_Frustum();
  return ProjectionTransform;
}

// Starts from the -1..1 matrix and replaces only the two depth terms, so depth runs from 0 at the
// near plane to 1 at the far plane as Direct3D expects. With n = 1 and f = 101, a perspective
// point at z = -1 gives 1.01 - 1.01 = 0.
void CameraClass::Get_D3D_Projection_Matrix(Matrix4& out) const {
  Update_Frustum();
  out = ProjectionTransform;
  const float n = ZNear, f = ZFar;
  if (Projection == PERSPECTIVE) {
    out[2][2] = -f / (f - n);
    out[2][3] = -f * n / (f - n);
  } else {
    out[2][2] = -1.0f / (f - n);
    out[2][3] = -n / (f - n);
  }
}

const Matrix3x4& CameraClass::Get_View_Matrix() const {
  Update_Frustum();
  return CameraInvTransform;
}

void CameraClass::Transform_To_View_Space(Vector3& dest, const Vector3& world_point) const {
  Update_Frustum();
  dest = CameraInvTransform * world_point;
}

namespace {
CameraClass::ProjectionResType Project_View_Point(const Matrix4& projection, Vector3& dest, const Vector3& v) {
  const Vector4 h = projection * Vector4(v.x, v.y, v.z, 1.0f);
  // A zero w leaves the coordinates undivided rather than dividing by zero.
  const float inv_w = h.w != 0.0f ? 1.0f / h.w : 1.0f;
  dest = Vector3(h.x * inv_w, h.y * inv_w, h.z * inv_w);
  // The far test comes first, so a point both too far and off to the side reports the far clip.
  // The projected coordinates are filled in for either outcome.
  if (dest.z > 1.0f) return CameraClass::OUTSIDE_FAR_CLIP;
  if (dest.x < -1.0f || dest.x > 1.0f || dest.y < -1.0f || dest.y > 1.0f) return CameraClass::OUTSIDE_FRUSTUM;
  return CameraClass::INSIDE_FRUSTUM;
}
}  // namespace

CameraClass::ProjectionResType CameraClass::Project(Vector3& dest, const Vector3& world_point) const {
  Update_Frustum();
  const Vector3 v = CameraInvTransform * world_point;
  // Rejected before the perspective divide, because points at or behind the eye would have a zero
  // or negative w. The caller then gets a zero vector, not a usable position.
  if (v.z > -ZNear) {
    dest = Vector3(0.0f, 0.0f, 0.0f);
    return OUTSIDE_NEAR_CLIP;
  }
  return Project_View_Point(ProjectionTransform, dest, v);
}

CameraClass::ProjectionResType CameraClass::Project_Camera_Space_Point(Vector3& dest,
                                                                        const Vector3& camera_point) const {
  Update_Frustum();
  // Allows 0.0001 of slack at the near plane: with ZNear = 1, a point at z = -0.99995 passes here,
  // while Project would reject it.
  if (camera_point.z > 0.0001f - ZNear) {
    dest = Vector3(0.0f, 0.0f, 0.0f);
    return OUTSIDE_NEAR_CLIP;
  }
  return Project_View_Point(ProjectionTransform, dest, camera_point);
}

// Maps -1..1 on each axis linearly across the view plane, so (0, 0) is its middle, and returns the
// world point on the plane one unit in front of the camera. Neither the clip distances nor the
// projection type enter into it.
void CameraClass::Un_Project(Vector3& dest, const Vector2& screen_point) const {
  const Vector3 p(ViewPlaneMin.x + (ViewPlaneMax.x - ViewPlaneMin.x) * (screen_point.x + 1.0f) * 0.5f,
                  ViewPlaneMin.y + (ViewPlaneMax.y - ViewPlaneMin.y) * (screen_point.y + 1.0f) * 0.5f, -1.0f);
  dest = Transform * p;
}

void CameraClass::Apply() {
  Update_Frustum();
  int width = 0, height = 0, bits = 0;
  bool windowed = false;
  QF3D::Get_Render_Target_Resolution(width, height, bits, windowed);
  D3DVIEWPORT8 vp{};
  // The viewport is kept as fractions of the render target, and the conversion cuts off the
  // remainder: 0.25 of 1366 pixels gives 341.
  vp.X = DWORD(ViewportMin.x * float(width));
  vp.Y = DWORD(ViewportMin.y * float(height));
  vp.Width = DWORD((ViewportMax.x - ViewportMin.x) * float(width));
  vp.Height = DWORD((ViewportMax.y - ViewportMin.y) * float(height));
  vp.MinZ = ZBufferMin;
  vp.MaxZ = ZBufferMax;
  DX8Wrapper::Set_Viewport(&vp);

  Matrix4 projection;
  Get_D3D_Projection_Matrix(projection);
  DX8Wrapper::Set_Projection(projection, ZNear, ZFar);
  DX8Wrapper::Set_Transform(D3DTS_PROJECTION, projection);
  DX8Wrapper::Set_Transform(D3DTS_VIEW, Matrix4(CameraInvTransform));
}

// ---------------------------------------------------------------------------------------------

LayerClass::LayerClass(SceneClass* scene, CameraClass* camera, bool clear, bool clear_z, const Vector3& color)
    : Clear(clear), ClearZ(clear_z), ClearColor(color) {
  // Set_Scene and Set_Camera release whatever the members held before, so both pointers must
  // already be null when a constructor gets here.
  Set_Scene(scene);
  Set_Camera(camera);
}

LayerClass::LayerClass(const LayerClass& src)
    : ListNodeClass(src), Clear(src.Clear), ClearZ(src.ClearZ), ClearColor(src.ClearColor) {
  // The copy shares the scene and camera with the source and takes its own references to them.
  Set_Scene(src.Scene);
  Set_Camera(src.Camera);
}

// The list node base is not assigned, so this layer keeps its own place in whatever list holds it.
LayerClass& LayerClass::operator=(const LayerClass& that) {
  if (this == &that) return *this;
  Set_Scene(that.Scene);
  Set_Camera(that.Camera);
  Clear = that.Clear;
  ClearZ = that.ClearZ;
  ClearColor = that.ClearColor;
  return *this;
}

LayerClass::~LayerClass() {
  Set_Scene(nullptr);
  Set_Camera(nullptr);
}

void LayerClass::Set_Scene(SceneClass* scene) {
  // Taking the new reference before dropping the old one keeps the object alive when the same
  // scene is set again. Null simply lets go of the current scene, which is how the destructor uses
  // it.
  if (scene) scene->Add_Ref();
  if (Scene) Scene->Release_Ref();
  Scene = scene;
}

void LayerClass::Set_Camera(CameraClass* camera) {
  if (camera) camera->Add_Ref();
  if (Camera) Camera->Release_Ref();
  Camera = camera;
}
