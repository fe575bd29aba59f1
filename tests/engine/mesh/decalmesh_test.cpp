// Decal meshes: stamping decals into rigid meshes and skins, removing them, drawing them.
//
// The generator is an orthographic projector 5 units above the origin looking down -Z: its box
// spans x and y from -1 to 1 and its third axis is +Z, so triangles in the plane z = 0 that wind
// counter-clockwise seen from above face it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/decal.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/matpass.h"
#include "engine/mesh/decalmesh.h"
#include "mesh_render_util.h"
#include "tests/engine/device/device_test_util.h"
#include "tests/support/report_capture.h"

namespace {

using meshtest::MeshFile;
using meshtest::MeshPtr;

class CountedTexture : public TextureBaseClass {};
class CountedMaterial : public VertexMaterialBaseClass {
 public:
  void Apply() override {}
};

// Records what the decal meshes tell it when their mesh goes away.
class RecordingSystem : public DecalSystemBaseClass {
 public:
  void Mesh_Removed(uint32_t id, RenderObjClass* mesh) override { Removed.push_back({id, mesh}); }
  std::vector<std::pair<uint32_t, RenderObjClass*>> Removed;
};

MeshFile Flat(std::vector<Vector3> verts, std::vector<std::array<uint32_t, 3>> tris) {
  MeshFile m;
  m.verts = std::move(verts);
  m.normals.assign(m.verts.size(), Vector3(0, 0, 1));
  m.tris = std::move(tris);
  m.box_min = Vector3(-3, -3, -1), m.box_max = Vector3(3, 3, 1);
  return m;
}

struct DecalFixture : ::testing::Test {
  DecalFixture() { Install_Decal_Mesh_Factory(); }
  ~DecalFixture() override {
    Remove_Decal_Mesh_Factory();
    texture->Release_Ref();
    material->Release_Ref();
  }

  // A generator of the system with the shared texture and material, projecting over x, y in
  // -half..half around (cx, cy).
  DecalGeneratorClass* Generator(float half = 1.0f, float cx = 0.0f, float cy = 0.0f, uint32_t shader = 0x1234) {
    DecalGeneratorClass* g = system.Begin_Decal();
    Matrix3x4 m;
    m.Set_Translation(Vector3(cx, cy, 5));
    g->Set_Transform(m);
    g->Set_Ortho_Projection(-half, half, -half, half, 0.1f, 10.0f);
    g->Get_Material()->Set_Texture(texture);
    g->Get_Material()->Set_Material(material);
    g->Get_Material()->Set_Shader(shader);
    return g;
  }
  // Stamps one decal; whether it was made.
  bool Stamp(MeshClass& mesh, DecalGeneratorClass* g) {
    mesh.Create_Decal(g);
    const bool made = mesh.Last_Decal_Created();
    system.End_Decal(g);
    return made;
  }
  static RigidDecalMeshClass* Rigid(MeshClass& mesh) {
    return dynamic_cast<RigidDecalMeshClass*>(mesh.Peek_Decal_Mesh());
  }

  RecordingSystem system;
  CountedTexture* texture = new CountedTexture;
  CountedMaterial* material = new CountedMaterial;
};

}  // namespace

TEST_F(DecalFixture, RigidPolygonsAreClippedToTheBoxSidewaysAndLiftedTowardTheProjector) {
  struct Case {
    const char* name;
    std::vector<Vector3> tri;
    std::vector<Vector3> expected;  // the decal's vertices (before the lift); empty: no decal
  };
  const std::vector<Case> cases = {
      {"wholly inside: the three corners", {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}},
       {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}}},
      {"crossing one side: a quadrilateral",
       {{0.5f, -0.2f, 0}, {1.5f, -0.2f, 0}, {0.5f, 0.2f, 0}},
       {{0.5f, -0.2f, 0}, {1, -0.2f, 0}, {1, 0, 0}, {0.5f, 0.2f, 0}}},
      // A corner on a side of the box is outside: both edges through it are cut there.
      {"a corner on a side counts as outside", {{0, -0.5f, 0}, {1, 0, 0}, {0, 0.5f, 0}},
       {{0, -0.5f, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0.5f, 0}}},
      {"edge-on to the projector (facing equal to the threshold)", {{0, 0, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}}, {}},
      {"facing away", {{-0.5f, -0.5f, 0}, {0, 0.5f, 0}, {0.5f, -0.5f, 0}}, {}},
      {"depth is not clipped", {{-0.5f, -0.5f, -4}, {0.5f, -0.5f, -4}, {0, 0.5f, -4}},
       {{-0.5f, -0.5f, -4}, {0.5f, -0.5f, -4}, {0, 0.5f, -4}}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    MeshPtr mesh = meshtest::Load_Mesh(Flat(tc.tri, {{0, 1, 2}}));
    const bool made = Stamp(*mesh, Generator());
    ASSERT_EQ(made, !tc.expected.empty());
    RigidDecalMeshClass* decal = Rigid(*mesh);
    if (!made) {
      if (decal) {
        EXPECT_EQ(decal->Decal_Count(), 0);
      }
      continue;
    }
    ASSERT_TRUE(decal);
    ASSERT_EQ(decal->Peek_Positions().size(), tc.expected.size());
    // No device, so no depth bias: the decal is lifted 0.01 toward the projector.
    for (size_t i = 0; i < tc.expected.size(); ++i) {
      EXPECT_NEAR(decal->Peek_Positions()[i].x, tc.expected[i].x, 1e-6f) << i;
      EXPECT_NEAR(decal->Peek_Positions()[i].y, tc.expected[i].y, 1e-6f) << i;
      EXPECT_NEAR(decal->Peek_Positions()[i].z, tc.expected[i].z + 0.01f, 1e-6f) << i;
      EXPECT_EQ(decal->Peek_Normals()[i], Vector3(0, 0, 1)) << i;
    }
    // A fan over the clipped polygon: (b, b+1, b+2), (b, b+2, b+3), ...
    const std::vector<TriIndex>& polys = decal->Peek_Polys();
    ASSERT_EQ(polys.size(), tc.expected.size() - 2);
    for (size_t i = 0; i < polys.size(); ++i) {
      EXPECT_EQ(polys[i].I, 0);
      EXPECT_EQ(polys[i].J, i + 1);
      EXPECT_EQ(polys[i].K, i + 2);
    }
    EXPECT_EQ(decal->Peek_Shaders(), std::vector<uint32_t>(polys.size(), 0x1234u));
    ASSERT_EQ(decal->Decal_Count(), 1);
    const DecalRecord& r = decal->Peek_Decals()[0];
    EXPECT_EQ(r.FirstVertex, 0);
    EXPECT_EQ(r.VertexCount, tc.expected.size());
    EXPECT_EQ(r.FirstPolygon, 0);
    EXPECT_EQ(r.PolygonCount, polys.size());
  }
}

TEST_F(DecalFixture, DecalsAreNotMadeWhereNoPolygonIsUnderTheBox) {
  MeshPtr mesh = meshtest::Load_Mesh(Flat({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}}, {{0, 1, 2}}));
  EXPECT_FALSE(Stamp(*mesh, Generator(1.0f, 20.0f, 20.0f)));
  EXPECT_EQ(mesh->Peek_Decal_Mesh(), nullptr) << "no decal mesh without a selected polygon";
  EXPECT_EQ(texture->Num_Refs(), 1);

  // An empty polygon list asked of the decal mesh itself adds no record.
  RigidDecalMeshClass decal(mesh.get(), &system);
  DecalGeneratorClass* g = Generator();
  EXPECT_FALSE(decal.Create_Decal(g, g->Get_Bounding_Volume(), {}, nullptr));
  EXPECT_EQ(decal.Decal_Count(), 0);
  system.End_Decal(g);
}

TEST_F(DecalFixture, RemovingTheFirstOfThreeShiftsTheOthersAndReleasesItsReferences) {
  // Three separate triangles; each decal covers one of them.
  MeshPtr mesh = meshtest::Load_Mesh(Flat({{-5.5f, -0.5f, 0}, {-4.5f, -0.5f, 0}, {-5, 0.5f, 0},
                                           {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0},
                                           {4.6f, -0.4f, 0}, {5.7f, -0.2f, 0}, {4.6f, 0.2f, 0}},
                                          {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}));
  ASSERT_TRUE(Stamp(*mesh, Generator(1.0f, -5.0f)));
  ASSERT_TRUE(Stamp(*mesh, Generator(1.0f, 0.0f)));
  ASSERT_TRUE(Stamp(*mesh, Generator(0.5f, 5.0f)));  // the third is cut into a quadrilateral
  RigidDecalMeshClass* decal = Rigid(*mesh);
  ASSERT_TRUE(decal);
  ASSERT_EQ(decal->Decal_Count(), 3);
  EXPECT_EQ(texture->Num_Refs(), 1 + 1 + 1 + 2);   // one per polygon
  EXPECT_EQ(material->Num_Refs(), 1 + 3 + 3 + 4);  // one per vertex
  const uint32_t first_id = decal->Get_Decal_ID(0);
  const std::vector<Vector3> kept(decal->Peek_Positions().begin() + 3, decal->Peek_Positions().end());
  const std::vector<Vector2> kept_uvs(decal->Peek_UVs().begin() + 3, decal->Peek_UVs().end());

  EXPECT_FALSE(decal->Remove_Decal(0xFFFF0000u)) << "an unknown id changes nothing";
  EXPECT_EQ(decal->Decal_Count(), 3);
  ASSERT_TRUE(decal->Remove_Decal(first_id));

  EXPECT_EQ(texture->Num_Refs(), 1 + 1 + 2);
  EXPECT_EQ(material->Num_Refs(), 1 + 3 + 4);
  ASSERT_EQ(decal->Decal_Count(), 2);
  const std::vector<DecalRecord>& r = decal->Peek_Decals();
  EXPECT_EQ(r[0].FirstVertex, 0);
  EXPECT_EQ(r[0].FirstPolygon, 0);
  EXPECT_EQ(r[1].FirstVertex, 3);
  EXPECT_EQ(r[1].FirstPolygon, 1);
  EXPECT_EQ(decal->Peek_Positions(), kept);
  EXPECT_EQ(decal->Peek_UVs(), kept_uvs);
  const std::vector<TriIndex>& polys = decal->Peek_Polys();
  ASSERT_EQ(polys.size(), 3u);
  const uint16_t expected[3][3] = {{0, 1, 2}, {3, 4, 5}, {3, 5, 6}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(polys[size_t(i)][k], expected[i][k]) << i << "," << k;

  // Removing the others through the mesh leaves an empty decal mesh that keeps no references.
  mesh->Delete_Decal(decal->Get_Decal_ID(1));
  mesh->Delete_Decal(decal->Get_Decal_ID(0));
  EXPECT_EQ(decal->Decal_Count(), 0);
  EXPECT_EQ(texture->Num_Refs(), 1);
  EXPECT_EQ(material->Num_Refs(), 1);
}

TEST_F(DecalFixture, DestroyingTheMeshTellsTheDecalSystemAndReleasesEverything) {
  MeshPtr mesh = meshtest::Load_Mesh(Flat({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}}, {{0, 1, 2}}));
  ASSERT_TRUE(Stamp(*mesh, Generator()));
  ASSERT_TRUE(Stamp(*mesh, Generator()));
  const uint32_t a = Rigid(*mesh)->Get_Decal_ID(0), b = Rigid(*mesh)->Get_Decal_ID(1);
  MeshClass* raw = mesh.get();
  mesh.reset();
  ASSERT_EQ(system.Removed.size(), 2u);
  EXPECT_EQ(system.Removed[0], std::make_pair(a, static_cast<RenderObjClass*>(raw)));
  EXPECT_EQ(system.Removed[1].first, b);
  EXPECT_EQ(texture->Num_Refs(), 1);
  EXPECT_EQ(material->Num_Refs(), 1);
}

TEST_F(DecalFixture, ADecalMeshNeverGrowsPastSixteenBitCounts) {
  // 1200 small triangles under one box: each decal adds 1200 polygons and 3600 vertices; the
  // polygon count reaches its limit (21845) in the 19th decal.
  std::vector<Vector3> verts;
  std::vector<std::array<uint32_t, 3>> tris;
  for (uint32_t i = 0; i < 1200; ++i) {
    const float x = -0.9f + 0.0015f * float(i);
    verts.insert(verts.end(), {{x, -0.5f, 0}, {x + 0.001f, -0.5f, 0}, {x, 0.5f, 0}});
    tris.push_back({3 * i, 3 * i + 1, 3 * i + 2});
  }
  MeshPtr mesh = meshtest::Load_Mesh(Flat(verts, tris));
  ReportCapture reports;
  for (int i = 0; i < 20; ++i) Stamp(*mesh, Generator());
  RigidDecalMeshClass* decal = Rigid(*mesh);
  ASSERT_TRUE(decal);
  EXPECT_EQ(decal->Decal_Count(), 19);
  EXPECT_EQ(decal->Peek_Polys().size(), size_t(DecalMeshClass::MAX_POLYGONS));
  for (const TriIndex& t : decal->Peek_Polys()) ASSERT_LT(t.K, decal->Peek_Positions().size());
  const DecalRecord& last = decal->Peek_Decals().back();
  EXPECT_EQ(last.FirstPolygon + last.PolygonCount, DecalMeshClass::MAX_POLYGONS);
  EXPECT_FALSE(reports.Texts().empty());
}

// ---- skins ----

namespace {

// A container whose two bones animate a skin.
class BoneContainer : public RenderObjClass {
 public:
  void Render(RenderContextClass&) override {}
  const HTreeClass* Get_HTree() const override { return reinterpret_cast<const HTreeClass*>(this); }
  int Get_Num_Bones() const override { return 2; }
  const Matrix3x4& Get_Bone_Transform(int index) override { return Bones[index]; }
  Matrix3x4 Bones[2];
};

MeshFile Skin() {
  MeshFile m = Flat({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}, {2.5f, -0.5f, 0}, {3.5f, -0.5f, 0}, {3, 0.5f, 0}},
                    {{0, 1, 2}, {3, 4, 5}});
  m.bones = {1, 1, 1, 0, 0, 0};
  return m;
}

}  // namespace

TEST_F(DecalFixture, SkinDecalsKeepWholePolygonsAsReferencesToTheSkinsVertices) {
  MeshPtr skin = meshtest::Load_Mesh(Skin());
  ASSERT_TRUE(skin->Peek_Model()->Get_Flag(MeshGeometryClass::SKIN));
  BoneContainer container;
  skin->Set_Container(&container);
  // The box covers only the first triangle, and only partly: no clipping for skins.
  ASSERT_TRUE(Stamp(*skin, Generator(0.3f)));
  auto* decal = dynamic_cast<SkinnedDecalMeshClass*>(skin->Peek_Decal_Mesh());
  ASSERT_TRUE(decal);
  EXPECT_EQ(decal->Peek_Vertex_Indices(), (std::vector<uint32_t>{0, 1, 2}));
  ASSERT_EQ(decal->Peek_Polys().size(), 1u);
  EXPECT_EQ(decal->Peek_Polys()[0].K, 2);
  EXPECT_EQ(material->Num_Refs(), 1 + 3);

  // A second decal over both triangles follows the first: its polygons are (3, 4, 5), (6, 7, 8).
  ASSERT_TRUE(Stamp(*skin, Generator(5.0f)));
  EXPECT_EQ(decal->Peek_Vertex_Indices(), (std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(decal->Peek_Polys()[2].I, 6);
  EXPECT_EQ(decal->Peek_Decals()[1].FirstVertex, 3);
  skin->Set_Container(nullptr);
}

// ---- drawing ----

namespace {

struct DecalDraw : devtest::RecordingDevice {
  void SetUp() override {
    RecordingDevice::SetUp();
    Install_Decal_Mesh_Factory();
  }
  void TearDown() override {
    Remove_Decal_Mesh_Factory();
    DX8Wrapper::Release_Render_State();
    texture_a->Release_Ref();
    texture_b->Release_Ref();
    material->Release_Ref();
    RecordingDevice::TearDown();
  }
  DecalGeneratorClass* Generator(TextureBaseClass* texture, float cx) {
    DecalGeneratorClass* g = system.Begin_Decal();
    Matrix3x4 m;
    m.Set_Translation(Vector3(cx, 0, 5));
    g->Set_Transform(m);
    g->Set_Ortho_Projection(-1, 1, -1, 1, 0.1f, 10.0f);
    g->Get_Material()->Set_Texture(texture);
    g->Get_Material()->Set_Material(material);
    return g;
  }
  void Stamp(MeshClass& mesh, DecalGeneratorClass* g) {
    mesh.Create_Decal(g);
    ASSERT_TRUE(mesh.Last_Decal_Created());
    system.End_Decal(g);
  }
  static std::vector<std::string> Draws() { return devtest::Calls("DrawIndexedPrimitive"); }

  DecalSystemBaseClass system;
  CountedTexture* texture_a = new CountedTexture;
  CountedTexture* texture_b = new CountedTexture;
  CountedMaterial* material = new CountedMaterial;
};

MeshFile Three_Triangles() {
  return Flat({{-5.5f, -0.5f, 0}, {-4.5f, -0.5f, 0}, {-5, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0},
               {0, 0.5f, 0}, {4.5f, -0.5f, 0}, {5.5f, -0.5f, 0}, {5, 0.5f, 0}},
              {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
}

}  // namespace

TEST_F(DecalDraw, DecalsDrawInRunsOfEqualTextureAndAfterARemovalTheRestStillDraw) {
  MeshPtr mesh = meshtest::Load_Mesh(Three_Triangles());
  Stamp(*mesh, Generator(texture_a, -5));
  Stamp(*mesh, Generator(texture_a, 0));
  Stamp(*mesh, Generator(texture_b, 5));
  auto* decal = dynamic_cast<DecalMeshClass*>(mesh->Peek_Decal_Mesh());
  ASSERT_TRUE(decal);
  CameraClass camera;
  RenderContextClass context(camera);

  devtest::Log()->Clear();
  decal->Peek_Render_Object()->Render(context);
  std::vector<std::string> draws = Draws();
  // Texture a: polygons 0 and 1 in one draw over vertices 0..5; texture b: polygon 2, vertices 6..8.
  ASSERT_EQ(draws.size(), 2u);
  // (type, lowest vertex, vertex count, start index, triangles)
  EXPECT_EQ(draws[0], "DrawIndexedPrimitive(4, 0, 6, 0, 2)");
  EXPECT_EQ(draws[1], "DrawIndexedPrimitive(4, 6, 3, 6, 1)");

  decal->Remove_Decal(decal->Get_Decal_ID(0));
  devtest::Log()->Clear();
  decal->Peek_Render_Object()->Render(context);
  const std::vector<std::string> after = Draws();
  ASSERT_EQ(after.size(), 2u) << "the two remaining decals still draw, one run each";
  // Renumbered: vertices 0..2 and 3..5, from wherever this frame's indices were reserved.
  EXPECT_EQ(after[0].rfind("DrawIndexedPrimitive(4, 0, 3, ", 0), 0u) << after[0];
  EXPECT_EQ(after[1].rfind("DrawIndexedPrimitive(4, 3, 3, ", 0), 0u) << after[1];
}

TEST_F(DecalDraw, SkinDecalsFollowTheSkinAndSortedSkinsDrawNone) {
  MeshPtr skin = meshtest::Load_Mesh(Skin());
  BoneContainer container;
  skin->Set_Container(&container);
  Stamp(*skin, Generator(texture_a, 0));
  auto* decal = dynamic_cast<SkinnedDecalMeshClass*>(skin->Peek_Decal_Mesh());
  ASSERT_TRUE(decal);
  CameraClass camera;
  RenderContextClass context(camera);

  // The vertices written are the deformed ones: bone 1 moved up by 2.
  container.Bones[1].Set_Translation(Vector3(0, 0, 2));
  devtest::Log()->Clear();
  decal->Render();
  ASSERT_EQ(Draws().size(), 1u);
  // The three vertices just written to the shared buffer: bone 1's triangle, moved up.
  auto* shared = dynamic_cast<DX8VertexBufferClass*>(VertexBufferLockClass::Peek_Shared_Buffer(2));
  ASSERT_TRUE(shared);
  const unsigned end = VertexBufferLockClass::Get_Write_Position(2);
  ASSERT_GE(end, 3u);
  BYTE* data = nullptr;
  ASSERT_EQ(shared->Get_DX8_Vertex_Buffer()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  const auto* v = reinterpret_cast<const VertexFormatXYZNDUV2*>(data) + (end - 3);
  const float expected[3][3] = {{-0.5f, -0.5f, 2}, {0.5f, -0.5f, 2}, {0, 0.5f, 2}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(v[i].x, expected[i][0]) << i;
    EXPECT_EQ(v[i].y, expected[i][1]) << i;
    EXPECT_EQ(v[i].z, expected[i][2]) << i;
    EXPECT_EQ(v[i].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(v[i].u2, 0.0f);
  }
  shared->Get_DX8_Vertex_Buffer()->Unlock();

  // A skin without a container cannot be posed: nothing is drawn.
  skin->Set_Container(nullptr);
  devtest::Log()->Clear();
  {
    ReportCapture reports;
    decal->Render();
  }
  EXPECT_TRUE(Draws().empty());

  // A skin whose model sorts draws no decals.
  skin->Set_Container(&container);
  skin->Peek_Model()->Set_Flag(MeshGeometryClass::SORT, true);
  devtest::Log()->Clear();
  decal->Render();
  EXPECT_TRUE(Draws().empty());
  skin->Set_Container(nullptr);
}
