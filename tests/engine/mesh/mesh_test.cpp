// Mesh objects: the prototype the asset manager makes of a mesh chunk, what Render queues with the
// mesh renderer under the render context's flags, sort levels, scaling, shared models and casts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/core/sortlist.h"
#include "engine/device/mapper.h"
#include "engine/device/matpass.h"
#include "engine/math/lineseg.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/vertmat.h"
#include "mesh_fixtures.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

using meshtest::MeshFile;

namespace {

// A mesh chunk with one shader in pass 0.
void Write_Mesh(ChunkWriterClass& w, const MeshFile& m, const Q3DShaderStruct& shader) {
  // Chunk 0 is the mesh and stays open until the second End_Chunk, so the geometry, the counts,
  // the shader list and the pass all nest in it. The pass names its shader with a one-entry id
  // list {0}; a single id serves every triangle of the mesh, so the same writer works for any
  // triangle count.
  w.Begin_Chunk(0);
  meshtest::Write_Mesh_Geometry(w, m);
  meshtest::Write_Material_Info(w, 1, 1);
  meshtest::Write_Shaders(w, {shader});
  w.Begin_Chunk(0x38);
  meshtest::Write_U32s(w, 0x3A, {0});
  w.End_Chunk();
  w.End_Chunk();
}

// Returns a mesh whose one reference belongs to the caller, who ends it with Release_Ref. The
// checks are EXPECT rather than ASSERT because gtest's ASSERT macros need a void function, so a
// failed load still hands back the object. Load_Q3D reads the contents of a chunk that is already
// open, hence Open_Chunk first.
MeshClass* Load_Mesh(const MeshFile& m, const Q3DShaderStruct& shader = meshtest::Shader_Record(1, 0, 0)) {
  MemoryFile file;
  ChunkWriterClass w(&file);
  Write_Mesh(w, m, shader);
  MemoryFile in(file.Data);
  ChunkReaderClass r(&in);
  EXPECT_TRUE(r.Open_Chunk());
  auto* mesh = new MeshClass;
  EXPECT_EQ(mesh->Load_Q3D(r), 0);
  return mesh;
}

// What the mesh renderer was asked to queue.
struct Queued {
  // The table in RenderQueuesWithTheMeshRenderer fills these by position: {1, 1, 0, 1, 0} is one
  // task, one visible pass and one skin. Reordering the fields would change what those rows expect
  // without a compile error.
  int Tasks = 0;
  int VisiblePasses = 0;
  int DelayedPasses = 0;
  int Skins = 0;
  int Decals = 0;
};
// At namespace scope so that the hooks, which are lambdas without captures, can count into it.
Queued queued;
// Nodes that the registration hook links into a model's polygon renderer list by address, so they
// need storage that outlives the models. After each SetUp the first four models to register get
// one each and later ones get none.
MeshPolygonRunClass runs[4];
int next_run = 0;

// The sort list the static-sort handoff reaches.
class RecordingSortList : public StaticSortListClass {
 public:
  // Keeps the bare pointer without taking a reference, so a test must compare the entries before
  // it releases the mesh.
  void Add_To_List(RenderObjClass* obj, unsigned level) override { Added.emplace_back(obj, level); }
  void Render_And_Clear(RenderContextClass&) override { Added.clear(); }
  std::vector<std::pair<RenderObjClass*, unsigned>> Added;
};

// Replaces the renderer hooks with counters and routes static sorting to sort_list. Both methods
// just assign fixed states, so a test may call them again by hand between cases, as the table test
// does.
class Mesh : public ::testing::Test {
 protected:
  void SetUp() override {
    queued = Queued{};
    next_run = 0;
    // A model needs at least one node in this list before Render queues anything for its mesh, so
    // the hook supplies one that carries no real polygons.
    MeshRenderer.Register_Mesh_Type = [](MeshDataClass* model) {
      if (next_run < 4) model->Peek_Polygon_Renderer_List().Add_Tail(&runs[next_run++]);
    };
    MeshRenderer.Add_Render_Tasks = [](MeshClass*) { ++queued.Tasks; };
    MeshRenderer.Add_Material_Pass = [](MeshClass*, MaterialPassClass*, bool delayed) {
      ++(delayed ? queued.DelayedPasses : queued.VisiblePasses);
    };
    MeshRenderer.Add_Visible_Skin = [](MeshClass*) { ++queued.Skins; };
    MeshRenderer.Add_Decal_Mesh = [](RenderObjClass*) { ++queued.Decals; };
    // The global setting points at a member of the fixture, so TearDown has to reset it before the
    // fixture is destroyed.
    QF3D::Set_Static_Sort_List(&sort_list);
  }
  void TearDown() override {
    // Puts back default hooks even when an ASSERT leaves a test early, for example before
    // TheAssetManagerMakesMeshPrototypes reaches its Remove_Asset_Hooks call.
    MeshRenderer = MeshRendererHooks{};
    AssetHooks = AssetTypeHooks{};
    QF3D::Reset_Static_Sort_List();
    QF3D::Enable_Static_Sort_Lists(false);
  }
  RecordingSortList sort_list;
};

TEST_F(Mesh, TheAssetManagerMakesMeshPrototypes) {
  // Installed before the load, so the manager can hand mesh chunks to the mesh code while it reads
  // the file.
  MeshClass::Install_Asset_Hooks();
  MemoryFile file;
  ChunkWriterClass w(&file);
  MeshFile solid = meshtest::Cube();
  solid.attributes = 0x10 | 0x1000;  // collision bit 1, hidden
  Write_Mesh(w, solid, meshtest::Shader_Record(2, 5, 1));
  MeshFile broken = meshtest::Cube();
  broken.name = "Broken";
  // The cube has eight vertices, so index 99 is out of range and this chunk fails to load while
  // the one before it stays usable.
  broken.tris[0][0] = 99;  // a vertex the mesh does not have
  Write_Mesh(w, broken, meshtest::Shader_Record(1, 0, 0));
  meshtest::OpenableFile in(file.Data);
  ReportCapture reports;
  QF3DAssetManager assets;
  // One bad mesh does not fail the whole file: the call still returns true and the broken chunk
  // shows up in Skipped_Chunks under its chunk id, 0.
  ASSERT_TRUE(assets.Load_3D_Assets(in));
  RenderObjClass* a = assets.Create_Render_Obj("Crate.Box");
  RenderObjClass* b = assets.Create_Render_Obj("Crate.Box");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->Class_ID(), RenderObjClass::CLASSID_MESH);
  // Two objects made from one prototype point at the same model; ScalingMakesTheModelPrivate shows
  // when that sharing ends.
  EXPECT_EQ(static_cast<MeshClass*>(a)->Peek_Model(), static_cast<MeshClass*>(b)->Peek_Model());
  // Collision bit 1 has the value 2, and bit 0 is set as well: 2 | 1 = 3.
  EXPECT_EQ(a->Get_Collision_Type(), 3);
  EXPECT_TRUE(a->Is_Hidden());
  EXPECT_TRUE(a->Is_Translucent());
  EXPECT_EQ(a->Get_Num_Polys(), 12);
  EXPECT_EQ(assets.Create_Render_Obj("Crate.Broken"), nullptr);
  EXPECT_EQ(assets.Skipped_Chunks().at(0), 1);
  a->Release_Ref();
  b->Release_Ref();
  MeshClass::Remove_Asset_Hooks();
}

TEST_F(Mesh, RenderQueuesWithTheMeshRenderer) {
  CameraClass camera;
  MaterialPassClass pass;
  // Needed for the translucent row below: the blended mesh then queues its own polygons but not
  // this pass.
  pass.Enable_On_Translucent_Meshes(false);
  struct Case {
    const char* what;
    uint32_t attributes;       // of the mesh header (0x20000: skin, version above 0x40000)
    Q3DShaderStruct shader;
    float z;                   // the camera looks down -z
    // In these rows 4 drops the mesh's own polygons and moves the material pass to the delayed
    // count. Adding 8 brings the own polygons back when they are alpha-blended.
    uint32_t overrides;
    bool register_runs;
    Queued expect;
  };
  const Q3DShaderStruct opaque = meshtest::Shader_Record(1, 0, 0);
  const Q3DShaderStruct blended = meshtest::Shader_Record(2, 5, 0);
  const std::vector<Case> cases = {
      {"visible rigid mesh", 0, opaque, -10, 0, true, {1, 1, 0, 0, 0}},
      {"behind the camera", 0, opaque, 10, 0, true, {}},
      {"a skin is never culled", 0x20000, opaque, 10, 0, true, {1, 1, 0, 1, 0}},
      {"passes only", 0, opaque, -10, 4, true, {0, 0, 1, 0, 0}},
      {"passes only keeps alpha-blended own polygons", 0, blended, -10, 4 | 8, true, {1, 0, 0, 0, 0}},
      {"translucent mesh skips the pass", 0, blended, -10, 0, true, {1, 0, 0, 0, 0}},
      {"no polygon renderers: nothing", 0, opaque, -10, 0, false, {}},
  };
  for (const Case& c : cases) {
    // Clears the counts of the previous row and reinstalls the hooks. It has to run before the
    // next line, which takes one of those hooks away for the row without polygon renderers.
    SetUp();
    if (!c.register_runs) MeshRenderer.Register_Mesh_Type = nullptr;
    MeshFile m = meshtest::Cube();
    m.attributes = c.attributes;
    m.version = 0x50000;
    MeshClass* mesh = Load_Mesh(m, c.shader);
    // The cube reaches 1 unit from its centre, so at z = 10 it spans 9 to 11, wholly behind the
    // camera, and at -10 it is in front.
    mesh->Set_Position(Vector3(0, 0, c.z));
    RenderContextClass context(camera);
    context.Push_Material_Pass(&pass);
    context.Push_Override_Flags(c.overrides);
    mesh->Render(context);
    EXPECT_EQ(queued.Tasks, c.expect.Tasks) << c.what;
    EXPECT_EQ(queued.VisiblePasses, c.expect.VisiblePasses) << c.what;
    EXPECT_EQ(queued.DelayedPasses, c.expect.DelayedPasses) << c.what;
    EXPECT_EQ(queued.Skins, c.expect.Skins) << c.what;
    context.Pop_Override_Flags();
    context.Pop_Material_Pass();
    // Released while the hooks are still installed, before TearDown resets them and the next SetUp
    // hands out the same run nodes again.
    mesh->Release_Ref();
    TearDown();
  }
}

TEST_F(Mesh, SortLevelsGoToTheStaticSortList) {
  CameraClass camera;
  RenderContextClass context(camera);
  MeshClass* mesh = Load_Mesh(meshtest::Cube());
  // In front of the camera, since a rigid mesh behind it would be culled and reach neither the
  // sort list nor the renderer.
  mesh->Set_Position(Vector3(0, 0, -10));
  MeshClass* clone = static_cast<MeshClass*>(mesh->Clone());
  clone->Set_Sort_Level(5);  // the model is shared: both meshes change
  EXPECT_EQ(mesh->Get_Sort_Level(), 5);
  QF3D::Enable_Static_Sort_Lists(true);
  // With the switch on and a level other than zero, Render passes the mesh itself to the sort list
  // and queues no task.
  mesh->Render(context);
  ASSERT_EQ(sort_list.Added.size(), 1u);
  EXPECT_EQ(sort_list.Added[0].first, mesh);
  EXPECT_EQ(sort_list.Added[0].second, 5u);
  EXPECT_EQ(queued.Tasks, 0);
  // While the list draws its objects the switch is off and the mesh queues itself.
  QF3D::Enable_Static_Sort_Lists(false);
  mesh->Render(context);
  EXPECT_EQ(queued.Tasks, 1);

  // Called on the clone but checked on the original: the flag lives in the shared model, so both
  // meshes see it.
  Set_Mesh_Model_Flag_Recursive(clone, MeshGeometryClass::TWO_SIDED, true);
  EXPECT_TRUE(mesh->Peek_Model()->Get_Flag(MeshGeometryClass::TWO_SIDED));
  clone->Release_Ref();
  mesh->Release_Ref();
}

TEST_F(Mesh, ScalingMakesTheModelPrivate) {
  MeshClass* mesh = Load_Mesh(meshtest::Cube());
  MeshClass* other = static_cast<MeshClass*>(mesh->Clone());
  // A bare pointer that stays valid after the split below because the clone still holds the model.
  MeshDataClass* shared = mesh->Peek_Model();
  // A factor of 1 changes nothing, so it must not cost a copy of the model.
  mesh->Scale(1.0f);
  EXPECT_EQ(mesh->Peek_Model(), shared);
  mesh->Scale(2.0f);
  ASSERT_NE(mesh->Peek_Model(), shared);
  EXPECT_EQ(other->Peek_Model(), shared);
  // Vertex 7 is the corner with x = 1, so doubling gives 2 in the private copy and leaves 1 in the
  // shared one. The bounding box has to follow, from extent 1 to 2.
  EXPECT_EQ(mesh->Peek_Model()->Get_Vertex_Array()[7].x, 2.0f);
  EXPECT_EQ(shared->Get_Vertex_Array()[7].x, 1.0f);
  EXPECT_FLOAT_EQ(mesh->Get_Bounding_Box().Extent.x, 2.0f);
  other->Release_Ref();
  mesh->Release_Ref();
}

TEST_F(Mesh, CastsWorkInMeshSpace) {
  MeshFile m = meshtest::Cube();
  m.attributes = 0x10;  // collision bit 1
  MeshClass* mesh = Load_Mesh(m);
  mesh->Set_Position(Vector3(5, 0, 0));
  // The test object holds a pointer to the local result, so the tuple returns copies of both the
  // result and the collided object.
  auto cast = [&](uint32_t mask) {
    CastResult result;
    result.ComputeContactPoint = true;
    RayCastTestClass test(LineSegmentClass(Vector3(5, 0, 10), Vector3(5, 0, -10)), &result, mask);
    const bool hit = mesh->Cast_Ray(test);
    return std::make_tuple(hit, result, test.CollidedObject);
  };
  auto [hit, result, who] = cast(2);
  ASSERT_TRUE(hit);
  // The ray runs 20 units, from z = 10 to z = -10, and meets the top face at z = 1 after 9 of
  // them: 9 / 20 = 0.45.
  EXPECT_NEAR(result.Fraction, 0.45f, 1e-5f);
  EXPECT_NEAR(result.ContactPoint.x, 5.0f, 1e-5f);
  EXPECT_NEAR(result.ContactPoint.z, 1.0f, 1e-5f);
  EXPECT_NEAR(result.Normal.z, 1.0f, 1e-5f);
  EXPECT_EQ(who, mesh);
  EXPECT_FALSE(std::get<0>(cast(4)));  // no shared collision bit
  mesh->Set_Hidden_By_Animation(true);
  EXPECT_FALSE(std::get<0>(cast(2)));
  mesh->Set_Hidden_By_Animation(false);

  // Centred at x = 5, the cube covers x from 4 to 6. The point 5.5 and the near box (5.5 to 7.5)
  // fall in that range; the origin and the far box (-1 to 1) do not, though they would hit a cube
  // still at its untransformed place.
  EXPECT_TRUE(mesh->Contains(Vector3(5.5f, 0.5f, 0)));
  EXPECT_FALSE(mesh->Contains(Vector3(0, 0, 0)));
  OrientedBoxIntersectionTestClass near_box(OrientedBoxClass(Vector3(6.5f, 0, 0), Vector3(1, 1, 1), Matrix3()), 2);
  OrientedBoxIntersectionTestClass far_box(OrientedBoxClass(Vector3(0, 0, 0), Vector3(1, 1, 1), Matrix3()), 2);
  EXPECT_TRUE(mesh->Intersect_OBBox(near_box));
  EXPECT_FALSE(mesh->Intersect_OBBox(far_box));

  // A skin outside any container has no tree to follow.
  ReportCapture reports;
  std::vector<Vector3> out(8);
  EXPECT_FALSE(mesh->Get_Deformed_Vertices(out.data()));
  mesh->Release_Ref();
}

// A container that animates a tree: its bones are the tree's pivots.
class BoneContainer : public RenderObjClass {
 public:
  void Render(RenderContextClass&) override {}
  // The skin just needs a non-null answer to find that its container has a tree. The pointer does
  // not lead to a real tree, so nothing may read through it.
  const HTreeClass* Get_HTree() const override { return reinterpret_cast<const HTreeClass*>(this); }
  int Get_Num_Bones() const override { return 2; }
  const Matrix3x4& Get_Bone_Transform(int index) override { return Bones[index]; }
  Matrix3x4 Bones[2];
};

// A container of two slots, the second empty.
class TwoSlotContainer : public RenderObjClass {
 public:
  // First is borrowed: the container takes no reference of its own, so the mesh has to outlive its
  // use here.
  explicit TwoSlotContainer(RenderObjClass* first) : First(first) {}
  void Render(RenderContextClass&) override {}
  int Class_ID() const override { return CLASSID_HLOD; }
  int Get_Num_Sub_Objects() const override { return 2; }
  RenderObjClass* Get_Sub_Object(int index) const override {
    // The count says two, yet slot 1 is null, which makes a walk over the sub-objects check each
    // slot.
    if (index != 0) return nullptr;
    // The caller receives a reference and must release it.
    First->Add_Ref();
    return First;
  }
  RenderObjClass* First;
};

// A vertex material whose stage 0 carries the mapper, added to the mesh's model.
void Add_Material_With_Mapper(MeshClass* mesh, TextureMapperClass* mapper) {
  // Takes over the caller's reference to the mapper, which lets callers pass a fresh object
  // straight in. The two releases at the end leave the mapper held by the material and the
  // material held by the model.
  auto* material = new VertexMaterialClass;
  material->Set_Mapper(mapper, 0);
  mesh->Peek_Model()->Peek_Material_Info()->Add_Vertex_Material(material);
  material->Release_Ref();
  mapper->Release_Ref();
}

// The u offset of the linear-offset mapper on stage 0 of the mesh's first vertex material.
float Scroll_Offset(MeshClass* mesh) {
  // The cast is unchecked, so the linear-offset material must be the first one added to the model.
  const VertexMaterialClass* material = mesh->Peek_Model()->Peek_Material_Info()->Peek_Vertex_Material(0);
  return static_cast<const LinearOffsetTextureMapperClass*>(material->Peek_Mapper(0))->Get_Current_Offset().x;
}

TEST_F(Mesh, ResetTextureMappersRestartsTheAnimatedOnesDownTheTree) {
  // The clock counts milliseconds and is set before the mapper is made, so the later 1500 is
  // exactly half a second after its start.
  TextureMapperClass::Set_Sync_Time(1000);
  MeshClass* mesh = Load_Mesh(meshtest::Cube());
  // -0.25 a second: 0.875 after half a second (only the fraction is kept).
  Add_Material_With_Mapper(
      mesh, new LinearOffsetTextureMapperClass(Vector2(0.25f, 0.0f), Vector2(0, 0), false, Vector2(1, 1), 0));
  Add_Material_With_Mapper(mesh, new ScaleTextureMapperClass(Vector2(2, 2), 0));
  MeshClass* other = static_cast<MeshClass*>(mesh->Clone());  // shares the model
  MeshDataClass* shared = mesh->Peek_Model();

  Matrix4 m;
  TextureMapperClass::Set_Sync_Time(1500);
  // Calculating the matrix is what moves the offset: -0.25 * 0.5 = -0.125, whose wrapped fraction
  // is 0.875.
  mesh->Peek_Model()->Peek_Material_Info()->Peek_Vertex_Material(0)->Peek_Mapper(0)->Calculate_Texture_Matrix(m);
  ASSERT_FLOAT_EQ(Scroll_Offset(mesh), 0.875f);

  // Through a container (its empty slot skipped), the shared model's mapper restarts from 0.
  TwoSlotContainer container(mesh);
  // False keeps the model shared, so the restart also reaches every other mesh on that model.
  Reset_Texture_Mappers(&container, false);
  EXPECT_EQ(Scroll_Offset(mesh), 0.0f);
  EXPECT_EQ(mesh->Peek_Model(), shared);

  // Made private: the mesh gets its own model and the meshes that still share the old one keep
  // their mappers running.
  TextureMapperClass::Set_Sync_Time(2000);
  // The restart happened at 1500, so at 2000 half a second has passed again and the shared mapper
  // is back at 0.875, the value expected of the other mesh below.
  shared->Peek_Material_Info()->Peek_Vertex_Material(0)->Peek_Mapper(0)->Calculate_Texture_Matrix(m);
  const uint32_t shared_id = shared->Peek_Material_Info()->Peek_Vertex_Material(0)->Get_Unique_ID();
  Reset_Texture_Mappers(mesh, true);
  ASSERT_NE(mesh->Peek_Model(), shared);
  EXPECT_EQ(Scroll_Offset(mesh), 0.0f);
  EXPECT_NE(mesh->Peek_Model()->Peek_Material_Info()->Peek_Vertex_Material(0)->Get_Unique_ID(), shared_id);
  EXPECT_FLOAT_EQ(Scroll_Offset(other), 0.875f);

  // A mesh without an animated mapper is left alone, shared model included.
  MeshClass* plain = Load_Mesh(meshtest::Cube());
  Add_Material_With_Mapper(plain, new ScaleTextureMapperClass(Vector2(2, 2), 0));
  MeshClass* plain_twin = static_cast<MeshClass*>(plain->Clone());
  MeshDataClass* plain_model = plain->Peek_Model();
  Reset_Texture_Mappers(plain, true);
  // Privacy was requested, but a scale mapper has nothing to restart, so no copy is made. A null
  // object, next, is accepted too.
  EXPECT_EQ(plain->Peek_Model(), plain_model);
  Reset_Texture_Mappers(nullptr, true);

  for (MeshClass* each : {mesh, other, plain, plain_twin}) each->Release_Ref();
}

TEST_F(Mesh, SkinsFollowTheirContainersBones) {
  MeshFile m = meshtest::Cube();
  // Even vertices follow bone 0 and odd ones bone 1. Vertex 1 starts at z = -1, so the bone's move
  // of 5 puts it at 4 and leaves x alone.
  m.bones = {0, 1, 0, 1, 0, 1, 0, 1};
  MeshClass* skin = Load_Mesh(m);
  ASSERT_TRUE(skin->Peek_Model()->Get_Flag(MeshGeometryClass::SKIN));
  BoneContainer container;
  container.Bones[1].Set_Translation(Vector3(0, 0, 5));
  skin->Set_Container(&container);
  std::vector<Vector3> out(8);
  ASSERT_TRUE(skin->Get_Deformed_Vertices(out.data()));
  EXPECT_EQ(out[0].z, -1.0f);       // bone 0: identity
  EXPECT_EQ(out[1].z, 4.0f);        // bone 1: moved up by 5
  EXPECT_EQ(out[1].x, 1.0f);
  // The container is a local object that the skin merely points to, so the link is cut before the
  // skin goes away.
  skin->Set_Container(nullptr);
  skin->Release_Ref();
}

TEST_F(Mesh, SpecialPassesHandTrianglesToTheRasterizer) {
  struct Seen {
    int Calls = 0;
    Vector3 Translation;
    int Vertices = 0, Polys = 0;
    bool TwoSided = false;
  };
  // Static so that the capture-free rasterizer can write to it; the assignment that follows clears
  // what an earlier run of this test in the same process left.
  static Seen seen;
  seen = Seen{};
  MeshClass::Set_Triangle_Rasterizer([](SpecialRenderContextClass&, const Matrix3x4& m, const Vector3* positions,
                                        int vertices, const TriIndex* polys, int poly_count,
                                        const AlignedBoxClass&, bool two_sided) {
    ++seen.Calls;
    seen.Translation = m.Get_Translation();
    // A missing array would show up as -1 in place of the expected 8 vertices.
    seen.Vertices = positions && polys ? vertices : -1;
    seen.Polys = poly_count;
    seen.TwoSided = two_sided;
    return 7;
  });
  MeshFile m = meshtest::Cube();
  m.attributes = 0x2000;
  MeshClass* mesh = Load_Mesh(m);
  mesh->Set_Position(Vector3(1, 2, 3));
  CameraClass camera;
  SpecialRenderContextClass vis(camera, 0), raster(camera, 1), other(camera, 9);
  mesh->Render_Special_Pass(vis);
  EXPECT_EQ(mesh->Get_Special_Pass_Result(), 7);
  EXPECT_EQ(seen.Translation.z, 3.0f);
  EXPECT_EQ(seen.Vertices, 8);
  EXPECT_EQ(seen.Polys, 12);
  EXPECT_TRUE(seen.TwoSided);
  mesh->Set_Hidden(true);
  mesh->Render_Special_Pass(vis);  // hidden meshes stay out of the visibility pass...
  // Mode 9 is neither of the two passes tested here and leads to no call, so the count stays at
  // the one made while the mesh was visible.
  mesh->Render_Special_Pass(other);
  EXPECT_EQ(seen.Calls, 1);
  mesh->Render_Special_Pass(raster);  // ...but not of the raster pass, which draws nothing here
  EXPECT_EQ(mesh->Get_Special_Pass_Result(), 0);
  // The rasterizer is set for the whole class, so it must be removed or it would stay in force for
  // later tests.
  MeshClass::Set_Triangle_Rasterizer(nullptr);
  mesh->Release_Ref();
}

TEST_F(Mesh, WithoutAModelEverythingIsNeutral) {
  MeshClass empty;
  SphereClass s;
  empty.Get_Local_Bounding_Sphere(s);
  EXPECT_EQ(s.Radius, 1.0f);
  EXPECT_EQ(empty.Get_Num_Polys(), 0);
  EXPECT_EQ(empty.Get_Sort_Level(), 0);
  EXPECT_EQ(empty.Get_Material_Info(), nullptr);
  // A failed load leaves no model.
  MemoryFile file;
  ChunkWriterClass w(&file);
  w.Begin_Chunk(0);
  // An empty chunk 0x20 is all this mesh holds, so there is no geometry to build and the load
  // returns 2, the error code.
  w.Begin_Chunk(0x20);
  w.End_Chunk();
  w.End_Chunk();
  MemoryFile in(file.Data);
  ChunkReaderClass r(&in);
  ASSERT_TRUE(r.Open_Chunk());
  ReportCapture reports;
  EXPECT_EQ(empty.Load_Q3D(r), 2);
  EXPECT_EQ(empty.Peek_Model(), nullptr);
}

}  // namespace
