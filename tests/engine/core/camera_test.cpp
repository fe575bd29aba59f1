// Cameras: view plane and field of view, projection and its results, the lazy frustum cache, and
// what Apply sends to the device; layers and their references.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core_test_util.h"
#include "engine/core/camera.h"
#include "engine/core/scene.h"

TEST(Camera, Defaults) {
  // A new camera sits at the origin without rotation, which the later tests rely on when they
  // treat world and camera space as the same.
  CameraClass camera;
  EXPECT_EQ(camera.Class_ID(), 8);
  // 0.8726646 radians is 50 degrees, so half the view width at distance 1 is tan(25°) =
  // 0.46630767, the number the tests below use.
  EXPECT_NEAR(camera.Get_Horizontal_FOV(), 0.8726646f, 1e-6f);
  EXPECT_FLOAT_EQ(camera.Get_Aspect_Ratio(), 4.0f / 3.0f);
  float znear, zfar;
  camera.Get_Clip_Planes(znear, zfar);
  EXPECT_EQ(znear, 1.0f);
  EXPECT_EQ(zfar, 1000.0f);
  EXPECT_TRUE(camera.Is_Transform_Identity());
  SphereClass s;
  camera.Get_Local_Bounding_Sphere(s);
  // The bounding sphere reaches as far as the far clip plane, hence 1000.
  EXPECT_EQ(s.Radius, 1000.0f);
}

TEST(Camera, ViewPlaneFromAngles) {
  CameraClass camera;
  // A negative vertical angle means the height follows from the width and the current 4:3 ratio:
  // half width tan(0.5), half height 0.75 of that.
  camera.Set_View_Plane(1.0f, -1.0f);
  Vector2 mn, mx;
  camera.Get_View_Plane(mn, mx);
  EXPECT_FLOAT_EQ(camera.Get_Aspect_Ratio(), 4.0f / 3.0f);
  EXPECT_NEAR(mx.y, std::tan(0.5f) * 0.75f, 1e-6f);
  EXPECT_NEAR(mn.x, -std::tan(0.5f), 1e-6f);

  camera.Set_View_Plane(1.0f, 0.5f);
  // With both angles given, the ratio is that of the tangents, 0.5463 / 0.2553 or about 2.14, not
  // the 2.0 of the angles themselves.
  EXPECT_NEAR(camera.Get_Aspect_Ratio(), std::tan(0.5f) / std::tan(0.25f), 1e-5f);
  camera.Set_View_Plane(Vector2(-2, -1), Vector2(2, 1));
  // Corners set the ratio directly: 4 wide by 2 high.
  EXPECT_FLOAT_EQ(camera.Get_Aspect_Ratio(), 2.0f);
}

TEST(Camera, ProjectionResults) {
  CameraClass camera;
  Vector3 out(9, 9, 9);
  // Depth 0.5 lies before the near plane at 1. The output is zeroed in that case, which the
  // starting nines make visible.
  EXPECT_EQ(camera.Project(out, Vector3(0, 0, -0.5f)), CameraClass::OUTSIDE_NEAR_CLIP);
  EXPECT_EQ(out, Vector3(0, 0, 0));
  EXPECT_EQ(camera.Project_Camera_Space_Point(out, Vector3(0, 0, -10)), CameraClass::INSIDE_FRUSTUM);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, 0.0f);
  EXPECT_GT(out.z, -1.0f);
  EXPECT_LT(out.z, 1.0f);
  // At depth 10 the half width is about 4.66, so x = 100 misses to the side; that result differs
  // from the ones for the near and far planes.
  EXPECT_EQ(camera.Project(out, Vector3(100, 0, -10)), CameraClass::OUTSIDE_FRUSTUM);
  EXPECT_EQ(camera.Project(out, Vector3(0, 0, -2000)), CameraClass::OUTSIDE_FAR_CLIP);
  // The near plane itself maps to -1 and the far plane to +1.
  camera.Project_Camera_Space_Point(out, Vector3(0, 0, -1000));
  EXPECT_NEAR(out.z, 1.0f, 1e-4f);
  // tan(25°) times the depth is the right edge of the view there, which must land on x = 1.
  camera.Project(out, Vector3(0.46630767f * 10, 0, -10));
  EXPECT_NEAR(out.x, 1.0f, 1e-5f);

  // The device's form maps depth to 0..1.
  Matrix4 d3d;
  camera.Get_D3D_Projection_Matrix(d3d);
  // The products are homogeneous, so depth has to be divided by w before it is compared.
  const Vector4 n = d3d * Vector4(0, 0, -1, 1), f = d3d * Vector4(0, 0, -1000, 1);
  EXPECT_NEAR(n.z / n.w, 0.0f, 1e-6f);
  EXPECT_NEAR(f.z / f.w, 1.0f, 1e-5f);

  CameraClass ortho;
  ortho.Set_Projection_Type(CameraClass::ORTHO);
  ortho.Set_View_Plane(Vector2(-10, -10), Vector2(10, 10));
  // An orthographic view ignores depth for x and y: 5 of a half width of 10 gives 0.5, even 500
  // units away.
  EXPECT_EQ(ortho.Project(out, Vector3(5, -5, -500)), CameraClass::INSIDE_FRUSTUM);
  EXPECT_NEAR(out.x, 0.5f, 1e-6f);
  EXPECT_NEAR(out.y, -0.5f, 1e-6f);
}

TEST(Camera, UnProjectAndViewSpace) {
  CameraClass camera;
  Matrix3x4 m;
  m.Rotate_Y(1.5707964f);
  m.Set_Translation(Vector3(5, 0, 0));
  camera.Set_Transform(m);
  Vector3 p;
  camera.Un_Project(p, Vector2(0, 0));
  // The forward direction is taken from the matrix itself, so the checks do not depend on which
  // way a positive turn about Y goes.
  const Vector3 forward = m.Rotate_Vector(Vector3(0, 0, -1));
  // The centre of the view plane unprojects to the point one unit ahead of the camera.
  EXPECT_NEAR((p - (Vector3(5, 0, 0) + forward)).Length(), 0.0f, 1e-5f);

  Vector3 v;
  camera.Transform_To_View_Space(v, Vector3(5, 0, 0) + forward * 3.0f);
  // The camera looks down its own -Z, so a point three units ahead has z = -3.
  EXPECT_NEAR(v.z, -3.0f, 1e-5f);
  EXPECT_NEAR(v.x, 0.0f, 1e-5f);
  // The output may be the input.
  v = Vector3(5, 0, 0) + forward * 2.0f;
  camera.Transform_To_View_Space(v, v);
  EXPECT_NEAR(v.z, -2.0f, 1e-5f);

  const OrientedBoxClass& box = camera.Get_Near_Clip_Box();
  // The box is centred on the near plane, one unit ahead by default; its x extent is the half
  // width there and its depth a thin 0.01.
  EXPECT_NEAR((box.Center - (Vector3(5, 0, 0) + forward)).Length(), 0.0f, 1e-5f);
  EXPECT_NEAR(box.Extent.x, 0.46630767f, 1e-6f);
  EXPECT_FLOAT_EQ(box.Extent.z, 0.01f);
}

TEST(Camera, CacheRebuildsOnceAfterAChange) {
  CameraClass camera;
  const unsigned before = camera.Get_Frustum_Rebuild_Count();
  camera.Get_Frustum();
  camera.Get_Projection_Matrix();
  camera.Get_View_Matrix();
  // Three getters share one cached result, so only the first of them rebuilds.
  EXPECT_EQ(camera.Get_Frustum_Rebuild_Count(), before + 1);
  // The unary plus turns each lambda into a plain function pointer; without it the four would have
  // different types and the list would not compile.
  for (auto change : {+[](CameraClass& c) { c.Set_Position(Vector3(1, 0, 0)); },
                      +[](CameraClass& c) { c.Set_Clip_Planes(2.0f, 50.0f); },
                      +[](CameraClass& c) { c.Set_View_Plane(1.0f); },
                      +[](CameraClass& c) { c.Set_Transform(Matrix3x4::Identity); }}) {
    const unsigned n = camera.Get_Frustum_Rebuild_Count();
    change(camera);
    // A setter only marks the cache stale; the count rises at the next getter and not again at the
    // second one.
    EXPECT_FALSE(camera.Is_Frustum_Valid());
    camera.Get_Frustum();
    camera.Get_Near_Clip_Box();
    EXPECT_EQ(camera.Get_Frustum_Rebuild_Count(), n + 1);
  }
  // Culling against the rebuilt frustum: near 2, far 50, looking down -Z from the origin.
  EXPECT_FALSE(camera.Cull_Box(AlignedBoxClass({0, 0, -10}, {1, 1, 1})));
  EXPECT_TRUE(camera.Cull_Box(AlignedBoxClass({0, 0, 10}, {1, 1, 1})));
  EXPECT_TRUE(camera.Cull_Box(AlignedBoxClass({0, 0, -60}, {1, 1, 1})));
}

TEST(Camera, CloneCopiesCameraFields) {
  CameraClass camera;
  camera.Set_Clip_Planes(0.5f, 20.0f);
  camera.Set_Viewport(Vector2(0.25f, 0), Vector2(0.75f, 1));
  RenderObjClass* clone = camera.Clone();
  CameraClass* copy = static_cast<CameraClass*>(clone);
  float n, f;
  copy->Get_Clip_Planes(n, f);
  EXPECT_EQ(n, 0.5f);
  EXPECT_EQ(f, 20.0f);
  Vector2 mn, mx;
  copy->Get_Viewport(mn, mx);
  EXPECT_EQ(mn.x, 0.25f);
  // The copy has no built frustum, so it cannot answer from planes that belong to another camera.
  EXPECT_FALSE(copy->Is_Frustum_Valid());
  clone->Release_Ref();
}

using CameraApply = coretest::RecordingEngine;

TEST_F(CameraApply, SetsViewportProjectionAndView) {
  CameraClass camera;
  camera.Set_Viewport(Vector2(0.5f, 0.25f), Vector2(1.0f, 1.0f));
  camera.Set_Clip_Planes(2.0f, 100.0f);
  camera.Set_Position(Vector3(0, 0, 10));
  camera.Apply();
  const auto viewports = coretest::Calls("SetViewport");
  ASSERT_EQ(viewports.size(), 1u);
  // On the 800x600 mode, 0.5 of the width is 400 and 0.25 of the height is 150. The search looks
  // for the digits anywhere in the logged call, not in a certain field.
  EXPECT_NE(viewports[0].find("400"), std::string::npos) << viewports[0];
  EXPECT_NE(viewports[0].find("150"), std::string::npos) << viewports[0];
  EXPECT_EQ(coretest::Calls("SetTransform").size(), 1u);  // the projection; the view waits for a draw
  EXPECT_EQ(DX8Wrapper::Get_ZNear(), 2.0f);
  EXPECT_EQ(DX8Wrapper::Get_ZFar(), 100.0f);
  EXPECT_TRUE(DX8Wrapper::Get_Changed_Mask() & DX8Wrapper::VIEW_CHANGED);
  Matrix4 view;
  DX8Wrapper::Get_Transform(D3DTS_VIEW, view);
  // The view matrix is the inverse of the camera's transform, so a camera at z = 10 moves the
  // world by -10.
  EXPECT_FLOAT_EQ(view[2][3], -10.0f);
  Matrix4 projection;
  DX8Wrapper::Get_Transform(D3DTS_PROJECTION, projection);
  // This is far / (near - far), or 100 / (2 - 100), the depth term of a projection onto 0..1.
  EXPECT_FLOAT_EQ(projection[2][2], -100.0f / 98.0f);
}

TEST(Layer, HoldsSceneAndCamera) {
  SceneClass* scene = new SceneClass;
  CameraClass* camera = new CameraClass;
  {
    LayerClass layer(scene, camera, true, false, Vector3(1, 0, 0));
    // The layer adds a reference of its own to the one held by the test.
    EXPECT_EQ(scene->Num_Refs(), 2);
    EXPECT_EQ(camera->Num_Refs(), 2);
    LayerClass copy(layer);
    EXPECT_EQ(scene->Num_Refs(), 3);
    EXPECT_TRUE(copy.Clear);
    EXPECT_FALSE(copy.ClearZ);
    LayerClass other;
    EXPECT_FALSE(other.Clear);
    EXPECT_TRUE(other.ClearZ);
    other = layer;
    // Assignment shares the pointers too: the test, layer, copy and other make four.
    EXPECT_EQ(camera->Num_Refs(), 4);
    // Dropping the camera gives back one camera reference and leaves the scene in place.
    other.Set_Camera(nullptr);
    EXPECT_EQ(camera->Num_Refs(), 3);
    EXPECT_EQ(other.Peek_Scene(), scene);
  }
  // The end of the block destroys three layers, so the counts return to the test's own reference.
  EXPECT_EQ(scene->Num_Refs(), 1);
  EXPECT_EQ(camera->Num_Refs(), 1);
  scene->Release_Ref();
  camera->Release_Ref();
}

TEST(Camera, ScreenSizeOfABoundingSphere) {
  CameraClass camera;
  coretest::TestObj obj;
  obj.Set_Position(Vector3(0, 0, -10));
  // r = 1/10; the default view plane is 0.9326 by 0.6995 for a viewport of 1 by 1.
  const float expected = 0.01f / (2 * 0.46630767f) / (2 * 0.34973073f) * 3.1415927f;
  // The expected value is the area of the projected circle, pi * 0.1 * 0.1, over the view plane's
  // area: about 0.0314 / 0.652 = 0.048.
  EXPECT_NEAR(obj.Get_Screen_Size(camera), expected, 1e-6f);
  obj.Set_Position(Vector3(0, 0, 0));
  // With the camera at the sphere's centre the distance is 0, and the size is 0 rather than a
  // division by it.
  EXPECT_EQ(obj.Get_Screen_Size(camera), 0.0f);
}
