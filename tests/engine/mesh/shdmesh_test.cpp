// Shader meshes: the 0xB00 reader, copies, the projected-pass memory, collision and bounds, the
// asset manager's loader, and drawing through the shader renderer on the recording device.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Qflib/profile.h"
#include "engine/core/assetsub.h"
#include "engine/math/castresult.h"
#include "engine/mesh/shd/shdmesh.h"
#include "mesh_fixtures.h"
#include "shd_fixtures.h"
#include "shd_fixtures_b00.h"
#include "tests/support/report_capture.h"
#include "tests/support/wrapper_call_log.h"

namespace {

using namespace shdmeshtest;

// The mesh is returned even when the read was refused, so a test can look at what is left in it.
// The caller owns the one reference in either case and has to release it.
ShdMeshClass* Load(const ModelFile& m, int* result = nullptr) {
  auto* mesh = new ShdMeshClass;
  const int r = meshtest::Load(*mesh, Model_Bytes(m));
  if (result) *result = r;
  return mesh;
}

// The quads reach one unit to each side of their centre, so the first covers x from -1 to 1 and
// the second from 4 to 6. The gap between them is what the ray test aims through at x = 2.5.
ModelFile Two_Quads() {
  ModelFile m;
  m.subs = {Quad(0.0f), Quad(5.0f)};
  return m;
}

}  // namespace

TEST(ShdMeshLoad, ReadsNameHeaderAndSubMeshes) {
  ModelFile m = Two_Quads();
  // The collision bits start at bit 4: 0x0FF0 gives 0xFF, one step left makes 0x1FE, the 8-bit
  // mask keeps 0xFE, and the base's bit 0 makes it 0xFF. Bit 0x1000 is clear here, so the mesh is
  // not hidden.
  m.attributes = 0x0FF0;
  m.skipped_chunk_between = true;  // 0xB03 chunks do not count as sub-meshes
  // Only the second sub-mesh gets tangents, so the null check on the first shows that an optional
  // array belongs to its own sub-mesh and is not made up where the file has none.
  m.subs[1].tangents.assign(4, Vector3(1, 0, 0));
  // Starting at -1 keeps a result that was never written from passing for the 0 of a good load.
  int result = -1;
  ShdMeshClass* mesh = Load(m, &result);
  ASSERT_EQ(result, 0);
  EXPECT_STREQ(mesh->Get_Name(), "Panel");
  EXPECT_EQ(mesh->Class_ID(), RenderObjClass::CLASSID_SHDMESH);
  EXPECT_EQ(mesh->Get_Collision_Type(), 0xFF);  // (0xFF << 1) in the 8-bit mask, bit 0 set by the base
  EXPECT_FALSE(mesh->Is_Hidden());
  ASSERT_EQ(mesh->Get_Sub_Mesh_Count(), 2);
  EXPECT_EQ(mesh->Get_Num_Polys(), 4);
  ShdSubMeshClass* second = mesh->Peek_Sub_Mesh(1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Get_Vertex_Array()[1], Vector3(6, -1, 0));
  EXPECT_EQ(second->Get_Polygon_Array()[1].K, 3);
  ASSERT_TRUE(second->Get_UV_Array(0));
  EXPECT_EQ(second->Get_UV_Array(0)[1].x, 1.0f);
  EXPECT_EQ(second->Get_UV_Array(1), nullptr);
  EXPECT_EQ(second->Get_Color_Array(), nullptr) << "colours are never read";
  ASSERT_TRUE(second->Get_Tangent_Array());
  EXPECT_EQ(mesh->Peek_Sub_Mesh(0)->Get_Tangent_Array(), nullptr);
  ASSERT_TRUE(second->Peek_Impl());
  EXPECT_EQ(second->Peek_Impl()->Peek_Definition()->Get_Type_ID(), uint32_t(SHD_TYPE_SIMPLE));
  // The stored bounds are the sub-mesh's.
  Vector3 c;
  float r;
  second->Get_Bounding_Sphere(c, r);
  EXPECT_EQ(c, Vector3(5, 0, 0));
  // The corners lie at a distance of about 1.414 from the centre, so 1.5 can only be the radius
  // from the file, not one computed from the vertices.
  EXPECT_EQ(r, 1.5f);
  mesh->Release_Ref();

  m.attributes = 0x1000;
  mesh = Load(m, &result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(mesh->Is_Hidden());
  mesh->Release_Ref();
}

TEST(ShdMeshLoad, MalformedModelsAreRefusedWithAReport) {
  struct Case {
    const char* name;
    std::function<void(ModelFile&)> spoil;
  };
  // Each entry spoils one thing in an otherwise good model. Several sit right at a limit: vertex 4
  // is the first one past a quad's 0..3, five vertices are one more than the positions written,
  // and the 260-letter name passes 260 bytes only through its terminator.
  const std::vector<Case> cases = {
      {"first chunk not the name", [](ModelFile& m) { m.first_id = 0xB02; }},
      {"name longer than 260 bytes", [](ModelFile& m) { m.name = std::string(260, 'n'); }},
      {"short model header", [](ModelFile& m) { m.header_length = 79; }},
      {"fewer sub-meshes than counted", [](ModelFile& m) { m.sub_mesh_count = 3; }},
      {"a count far beyond the chunk", [](ModelFile& m) { m.sub_mesh_count = 0x7FFFFFFF; }},
      {"short sub-mesh header", [](ModelFile& m) { m.subs[1].header_length = 55; }},
      {"triangle past the vertices", [](ModelFile& m) { m.subs[0].tris[1] = {0, 2, 4}; }},
      {"no shader chunk", [](ModelFile& m) { m.subs[1].shader_type = 0; }},
      {"a shader type no kind has", [](ModelFile& m) { m.subs[0].shader_type = 9; }},
      {"short positions", [](ModelFile& m) { m.subs[0].vertex_count = 5; }},
      {"a vertex count beyond the chunk", [](ModelFile& m) { m.subs[0].vertex_count = 60000; }},
      {"a negative triangle count", [](ModelFile& m) { m.subs[0].poly_count = -2; }},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    ModelFile m = Two_Quads();
    tc.spoil(m);
    // The capture is made anew for each case, so a report from an earlier case cannot satisfy the
    // check below.
    ReportCapture reports;
    int result = -1;
    ShdMeshClass* mesh = Load(m, &result);
    EXPECT_EQ(result, ShdMeshClass::LOAD_ERROR);
    EXPECT_FALSE(reports.Texts().empty());
    EXPECT_EQ(mesh->Get_Sub_Mesh_Count(), 0) << "a refused model keeps nothing";
    mesh->Release_Ref();
  }
}

TEST(ShdMesh, AnEmptyMeshHasNeutralBoundsAndIsNeverHit) {
  ShdMeshClass mesh;
  EXPECT_STREQ(mesh.Get_Name(), "UnNamed");
  EXPECT_EQ(mesh.Get_Num_Polys(), 0);
  SphereClass s;
  mesh.Get_Local_Bounding_Sphere(s);
  EXPECT_EQ(s.Center, Vector3(0, 0, 0));
  EXPECT_EQ(s.Radius, 1.0f);
  AlignedBoxClass b;
  mesh.Get_Local_Bounding_Box(b);
  EXPECT_EQ(b.Extent, Vector3(1, 1, 1));
  CastResult result;
  // The segment runs straight through the neutral sphere and box with every mask bit set. A miss
  // therefore comes from having no sub-meshes, and the placeholder bounds must not be taken for
  // geometry.
  RayCastTestClass ray(LineSegmentClass(Vector3(0, 0, 5), Vector3(0, 0, -5)), &result, 0xFF);
  EXPECT_FALSE(mesh.Cast_Ray(ray));
  AlignedBoxIntersectionTestClass box(AlignedBoxClass({0, 0, 0}, {10, 10, 10}), 0xFF);
  EXPECT_FALSE(mesh.Intersect_AABox(box));
  mesh.Set_Name(nullptr);
  EXPECT_STREQ(mesh.Get_Name(), "UnNamed");
}

TEST(ShdMesh, BoundsMergeTheSubMeshes) {
  ModelFile m = Two_Quads();
  ShdMeshClass* mesh = Load(m);
  SphereClass s;
  mesh->Get_Local_Bounding_Sphere(s);
  // Spheres of radius 1.5 at x = 0 and x = 5: one of radius (1.5 + 1.5 + 5) / 2 = 4 at x = 2.5.
  EXPECT_FLOAT_EQ(s.Radius, 4.0f);
  EXPECT_FLOAT_EQ(s.Center.x, 2.5f);
  AlignedBoxClass b;
  // The box joins x from -1 to 1 with x from 4 to 6, giving -1 to 6: centre 2.5 and half-width
  // 3.5. The quads are flat, so the z extent stays 0.
  mesh->Get_Local_Bounding_Box(b);
  EXPECT_EQ(b.Center, Vector3(2.5f, 0, 0));
  EXPECT_EQ(b.Extent, Vector3(3.5f, 1, 0));
  Matrix3x4 t;
  t.Set_Translation(Vector3(0, 0, 10));
  mesh->Set_Transform(t);
  // The world bounds have to follow Set_Transform: only z changes, by the translation of 10, while
  // x keeps the merged centre.
  EXPECT_EQ(mesh->Get_Bounding_Sphere().Center, Vector3(2.5f, 0, 10));
  EXPECT_EQ(mesh->Get_Bounding_Box().Center, Vector3(2.5f, 0, 10));
  mesh->Release_Ref();
}

TEST(ShdMesh, RaysHitTheSubMeshesInWorldSpace) {
  ModelFile m = Two_Quads();
  m.attributes = 0x20;  // collision type 4 (and bit 0)
  ShdMeshClass* mesh = Load(m);
  Matrix3x4 t;
  t.Set_Translation(Vector3(0, 0, 10));
  mesh->Set_Transform(t);
  struct Case {
    Vector3 start, end;
    uint32_t mask;
    bool hit;
  };
  // The mesh answers to mask bits 4 and 1. The last case repeats the first segment with mask 2,
  // which shares no bit with them, so the mask alone turns the hit into a miss.
  const std::vector<Case> cases = {
      {{5, 0, 15}, {5, 0, 5}, 4, true},     // the second quad, moved up by 10
      {{0, 0, 15}, {0, 0, 5}, 4, true},     // the first
      {{2.5f, 0, 15}, {2.5f, 0, 5}, 4, false},  // between them
      {{5, 0, 15}, {5, 0, 5}, 2, false},    // another collision type
  };
  for (const Case& tc : cases) {
    // A result of its own for each ray keeps the contact of one case from influencing the next.
    CastResult result;
    result.ComputeContactPoint = true;
    RayCastTestClass ray(LineSegmentClass(tc.start, tc.end), &result, tc.mask);
    EXPECT_EQ(mesh->Cast_Ray(ray), tc.hit) << tc.start.x << " mask " << tc.mask;
    if (!tc.hit) continue;
    EXPECT_EQ(ray.CollidedObject, mesh);
    // The quads lie at z = 0 in their own space, so a contact at z = 10 shows that the ray was
    // carried through the transform and the point brought back to world space.
    EXPECT_NEAR(result.ContactPoint.z, 10.0f, 1e-5f);
  }
  // The near box spans z from 9.5 to 10.5 and so contains the moved quad. The far one would touch
  // the quad only if the transform were ignored.
  OrientedBoxIntersectionTestClass near_box(OrientedBoxClass({5, 0, 10}, {0.5f, 0.5f, 0.5f}, Matrix3()), 4);
  OrientedBoxIntersectionTestClass far_box(OrientedBoxClass({5, 0, 0}, {0.5f, 0.5f, 0.5f}, Matrix3()), 4);
  EXPECT_TRUE(mesh->Intersect_OBBox(near_box));
  EXPECT_FALSE(mesh->Intersect_OBBox(far_box));
  mesh->Release_Ref();
}

// The projected pass takes its state from the render before. Render 0 has the flag and arms it,
// render 1 comes without the flag and uses it up, and render 2 is plain again. Renders 3 and 4
// both arm it, yet only render 5 is projected, so arming twice does not add up.
TEST(ShdMesh, AnOverrideEightRenderArmsTheProjectedPassForTheNextRenderOnly) {
  ShdMeshClass* mesh = Load(Two_Quads());
  CameraClass camera;
  RenderContextClass context(camera);
  const std::vector<std::pair<bool, bool>> steps = {
      // (override flag 8 on this render, projected pass after it)
      {true, false}, {false, true}, {false, false}, {true, false}, {true, false}, {false, true}};
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].first) context.Push_Override_Flags(RenderContextClass::OVERRIDE_KEEP_BLENDED_PASSES);
    mesh->Render(context);
    // The flag is popped before the next step, otherwise it would still be in force for a render
    // meant to go without it.
    if (steps[i].first) context.Pop_Override_Flags();
    EXPECT_EQ(mesh->Is_Projected_Pass(), steps[i].second) << "render " << i;
  }
  EXPECT_EQ(mesh->Peek_Projection_Source_Matrix(), nullptr) << "no texture projector rendered";
  mesh->Release_Ref();
}

TEST(ShdMesh, RendersInsideItsProfileScope) {
  ShdMeshClass* mesh = Load(Two_Quads());
  CameraClass camera;
  RenderContextClass context(camera);
  ProfilingEnabled = true;
  // The reset drops calls counted before this point, and profiling is switched off again before
  // the counts are read, so exactly the two renders between are measured.
  Profile_Reset();
  mesh->Render(context);
  mesh->Render(context);
  ProfilingEnabled = false;
  ProfileIteratorClass* iterator = Profile_Get_Iterator();
  // The count stays 0 when no scope of that name is found, so a missing or renamed scope fails the
  // test too.
  int calls = 0;
  for (iterator->First(); !iterator->Is_Done(); iterator->Next())
    if (std::string(iterator->Get_Current()->Get_Name()) == "ShdMeshClass::Render") calls = iterator->Get_Current()->Get_Calls();
  Profile_Release_Iterator(iterator);
  EXPECT_EQ(calls, 2);
  mesh->Release_Ref();
}

TEST(ShdMesh, PrototypeLoaderGivesClonesThatShareSubMeshes) {
  // The registration outlasts the asset manager, which lives in the inner block and is destroyed
  // before the loader is unregistered at the end.
  Register_Shd_Mesh_Loader();
  {
    QF3DAssetManager assets;
    meshtest::OpenableFile in(Model_Bytes(Two_Quads()));
    ASSERT_TRUE(assets.Load_3D_Assets(in));
    RenderObjClass* a = assets.Create_Render_Obj("Panel");
    RenderObjClass* b = assets.Create_Render_Obj("Panel");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->Class_ID(), RenderObjClass::CLASSID_SHDMESH);
    auto* sa = static_cast<ShdMeshClass*>(a);
    auto* sb = static_cast<ShdMeshClass*>(b);
    EXPECT_NE(sa, sb);
    EXPECT_EQ(sa->Peek_Sub_Mesh(0), sb->Peek_Sub_Mesh(0));
    ShdSubMeshClass* shared = sb->Peek_Sub_Mesh(1);
    // The sub-mesh pointer was taken before this release and is read after it, so it stays valid
    // only if the remaining clone holds a reference of its own.
    a->Release_Ref();
    EXPECT_EQ(shared->Get_Vertex_Array()[0], Vector3(4, -1, 0)) << "still valid after the other clone went";
    b->Release_Ref();

    // A refused model gives no prototype.
    ModelFile bad = Two_Quads();
    bad.name = "Broken";
    bad.subs[0].shader_type = 0;
    ReportCapture reports;
    meshtest::OpenableFile bad_in(Model_Bytes(bad));
    assets.Load_3D_Assets(bad_in);
    RenderObjClass* none = assets.Create_Render_Obj("Broken");
    EXPECT_TRUE(none == nullptr || none->Class_ID() != RenderObjClass::CLASSID_SHDMESH);
    if (none) none->Release_Ref();
  }
  Unregister_Shd_Mesh_Loader();
}

// ---- drawing ----

namespace {

class ShdMeshDraw : public shdtest::ShdDevice {
 protected:
  ShdMeshDraw() : ShdDevice(&wrapper_log::Create_Recording) {}
  // Counts the draws since the log was last cleared, so a test clears the log just before the part
  // it measures.
  static size_t Draws() { return wrapper_log::Calls("DrawIndexedPrimitive").size(); }
};

}  // namespace

TEST_F(ShdMeshDraw, ClonesQueueTheirOwnNodesAndDrawAfterADeviceReset) {
  ShdMeshClass* mesh = Load(Two_Quads());
  ShdMeshClass* clone = static_cast<ShdMeshClass*>(mesh->Clone());
  CameraClass camera;
  RenderContextClass context(camera);

  wrapper_log::Log()->Clear();
  mesh->Render(context);
  clone->Render(context);
  ASSERT_TRUE(mesh->Peek_Render_Node(0) && clone->Peek_Render_Node(0));
  // Each instance needs nodes of its own, since the original is deleted below while the clone goes
  // on drawing.
  EXPECT_NE(mesh->Peek_Render_Node(0), clone->Peek_Render_Node(0));
  EXPECT_EQ(Draws(), 0u) << "rendering only queues";
  ShdRendererClass::Peek_Instance()->Flush();
  EXPECT_EQ(Draws(), 4u) << "two sub-meshes of two instances";

  // Deleting the one leaves the clone drawing its own nodes.
  mesh->Release_Ref();
  ASSERT_TRUE(DX8Wrapper::Reset_Device());
  // Cleared after the reset, so the two draws counted next are the clone's alone, made on the
  // reset device.
  wrapper_log::Log()->Clear();
  clone->Render(context);
  ShdRendererClass::Peek_Instance()->Flush();
  EXPECT_EQ(Draws(), 2u);
  clone->Release_Ref();
}

TEST(ShdMesh, ASubMeshWithoutAnImplementationHereIsKeptButNeitherDrawnNorListed) {
  // The bump specular kind has an implementation only once its programs exist on a device.
  const int level = ShdBumpSpecLevel;
  ShdBumpSpecLevel = 0;
  ModelFile m = Two_Quads();
  m.subs[1].shader_type = SHD_TYPE_BUMP_SPECULAR;
  int result = -1;
  ShdMeshClass* mesh = Load(m, &result);
  // Put back right after the load and before the first assertion that can leave the test, because
  // the level is a global that other tests read.
  ShdBumpSpecLevel = level;
  ASSERT_EQ(result, 0);
  ASSERT_EQ(mesh->Get_Sub_Mesh_Count(), 2);
  EXPECT_EQ(mesh->Peek_Sub_Mesh(1)->Peek_Impl(), nullptr);
  EXPECT_EQ(mesh->Get_Num_Polys(), 4) << "its geometry still counts and collides";
  GrowableVectorClass<StringClass> names;
  // Collecting has to step over the sub-mesh whose implementation is null instead of asking it for
  // textures.
  mesh->Collect_Dependencies(names, true);
  EXPECT_EQ(names.Count(), 0);
  mesh->Release_Ref();
}

TEST_F(ShdMeshDraw, TexturesOfTheImplementationsAreItsDependenciesAndSubMeshesWithoutOneAreNotDrawn) {
  shdtest::TestAssets assets;
  assets.Add("panel.tga", 1, 1, {0xFF00FF00u});
  // Only the first sub-mesh names a texture, so exactly one dependency is expected from the two.
  ModelFile m = Two_Quads();
  m.subs[0].texture = "panel.tga";
  ShdMeshClass* mesh = Load(m);
  // The test's textures are made in memory: give the one loaded its file name.
  TextureClass* texture = mesh->Peek_Sub_Mesh(0)->Peek_Impl()->Peek_Texture(0);
  ASSERT_TRUE(texture);
  texture->Set_Texture_Name("panel.tga");
  GrowableVectorClass<StringClass> names;
  mesh->Collect_Dependencies(names, true);
  ASSERT_EQ(names.Count(), 1);
  EXPECT_STREQ(names[0].Peek_Buffer(), "panel.tga");

  // Without its implementation the second sub-mesh gets no node and draws nothing.
  mesh->Peek_Sub_Mesh(1)->Set_Impl(nullptr);
  CameraClass camera;
  RenderContextClass context(camera);
  wrapper_log::Log()->Clear();
  // The implementation was removed before the first render, so no node had been made for it. The
  // render must leave that slot null and still queue the other sub-mesh.
  mesh->Render(context);
  EXPECT_NE(mesh->Peek_Render_Node(0), nullptr);
  EXPECT_EQ(mesh->Peek_Render_Node(1), nullptr);
  ShdRendererClass::Peek_Instance()->Flush();
  EXPECT_EQ(Draws(), 1u);
  mesh->Release_Ref();
}
