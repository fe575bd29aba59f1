#pragma once
// CameraClass: the render object a scene is seen through, and LayerClass: a scene, a camera and the
// clear settings of one render pass.
//
// Camera space: the camera looks down its local -Z axis, +X to the right and +Y up; a point in front
// of the camera has a negative z. The camera keeps a viewport (the part of the render target used,
// 0..1 of its width and height), the view-plane rectangle at distance 1 in front of it (which fixes
// the field of view; for an orthographic camera the sides of the view volume), near and far clip
// distances and the projection type. From these and its transform it derives lazily, all at once on
// the first query after a change: the world and view-space frustums, the near clip box, the
// projection matrix and the world-to-view transform.
//
// Projection results: 0 inside the view; 1 outside its sides; 2 behind the near plane (output
// (0, 0, 0)); 3 beyond the far plane.

#include "Qflib/listclass.h"
#include "engine/core/rendobj.h"
#include "engine/math/frustum.h"
#include "engine/math/matrix4.h"
#include "engine/math/obbox.h"
#include "engine/math/vector2.h"

class CameraClass : public RenderObjClass {
 public:
  enum ProjectionType { PERSPECTIVE = 0, ORTHO = 1 };
  enum ProjectionResType { INSIDE_FRUSTUM = 0, OUTSIDE_FRUSTUM = 1, OUTSIDE_NEAR_CLIP = 2, OUTSIDE_FAR_CLIP = 3 };

  CameraClass();
  CameraClass(const CameraClass& src);
  CameraClass& operator=(const CameraClass& that);

  RenderObjClass* Clone() const override { return new CameraClass(*this); }
  int Class_ID() const override { return CLASSID_CAMERA; }
  void Render(RenderContextClass& /*context*/) override {}
  void Set_Transform(const Matrix3x4& m) override;
  void Set_Position(const Vector3& position) override;
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;

  void Set_Projection_Type(ProjectionType type);
  ProjectionType Get_Projection_Type() const { return Projection; }

  void Set_Viewport(const Vector2& min, const Vector2& max);
  void Get_Viewport(Vector2& min, Vector2& max) const {
    min = ViewportMin;
    max = ViewportMax;
  }
  void Set_Depth_Range(float zstart, float zend);
  void Get_Depth_Range(float& zstart, float& zend) const {
    zstart = ZBufferMin;
    zend = ZBufferMax;
  }

  void Set_View_Plane(const Vector2& min, const Vector2& max);
  // Angles in radians; a vertical angle of exactly -1 keeps the aspect ratio.
  void Set_View_Plane(float hfov, float vfov = -1.0f);
  void Get_View_Plane(Vector2& min, Vector2& max) const {
    min = ViewPlaneMin;
    max = ViewPlaneMax;
  }
  float Get_Aspect_Ratio() const { return AspectRatio; }
  float Get_Horizontal_FOV() const;
  float Get_Vertical_FOV() const;

  void Set_Clip_Planes(float znear, float zfar);
  void Get_Clip_Planes(float& znear, float& zfar) const {
    znear = ZNear;
    zfar = ZFar;
  }

  ProjectionResType Project(Vector3& dest, const Vector3& world_point) const;
  ProjectionResType Project_Camera_Space_Point(Vector3& dest, const Vector3& camera_point) const;
  void Un_Project(Vector3& dest, const Vector2& screen_point) const;
  void Transform_To_View_Space(Vector3& dest, const Vector3& world_point) const;

  const FrustumClass& Get_Frustum() const;
  const FrustumClass& Get_View_Space_Frustum() const;
  const OrientedBoxClass& Get_Near_Clip_Box() const;
  // True when the box lies wholly outside the world frustum.
  bool Cull_Box(const AlignedBoxClass& box) const;

  // Sets the device for this camera: viewport, clip range, projection and view transforms.
  void Apply();

  const Matrix4& Get_Projection_Matrix() const;
  // The projection for a depth range of 0..1.
  void Get_D3D_Projection_Matrix(Matrix4& out) const;
  const Matrix3x4& Get_View_Matrix() const;
  void Copy_View_Matrix(Matrix3x4& out) const { out = Get_View_Matrix(); }

  void Update_Frustum() const;
  bool Is_Frustum_Valid() const { return FrustumValid; }
  // How often the cache has been rebuilt (for tests and statistics).
  unsigned Get_Frustum_Rebuild_Count() const { return FrustumRebuilds; }

 private:
  void Invalidate() { FrustumValid = false; }

  ProjectionType Projection = PERSPECTIVE;
  Vector2 ViewportMin{0.0f, 0.0f};
  Vector2 ViewportMax{1.0f, 1.0f};
  Vector2 ViewPlaneMin;
  Vector2 ViewPlaneMax;
  float AspectRatio = 4.0f / 3.0f;
  float ZNear = 1.0f;
  float ZFar = 1000.0f;
  float ZBufferMin = 0.0f;
  float ZBufferMax = 1.0f;
  mutable bool FrustumValid = false;
  mutable FrustumClass Frustum;
  mutable FrustumClass ViewSpaceFrustum;
  mutable OrientedBoxClass NearClipBBox;
  mutable Matrix4 ProjectionTransform;
  mutable Matrix3x4 CameraInvTransform;
  mutable unsigned FrustumRebuilds = 0;
};

class LayerClass : public ListNodeClass {
 public:
  LayerClass() = default;
  LayerClass(SceneClass* scene, CameraClass* camera, bool clear = false, bool clear_z = true,
             const Vector3& color = Vector3(0.0f, 0.0f, 0.0f));
  LayerClass(const LayerClass& src);
  LayerClass& operator=(const LayerClass& that);
  ~LayerClass() override;

  void Set_Scene(SceneClass* scene);
  void Set_Camera(CameraClass* camera);
  SceneClass* Peek_Scene() const { return Scene; }
  CameraClass* Peek_Camera() const { return Camera; }

  bool Clear = false;
  bool ClearZ = true;
  Vector3 ClearColor{0.0f, 0.0f, 0.0f};

 private:
  SceneClass* Scene = nullptr;
  CameraClass* Camera = nullptr;
};
