// Spheres and rings: meshes per level, loading from model chunks with channels, the animation on the
// engine clock, alpha-vector colours computed only on change, ring radii rewritten only on change,
// the ring's triangles all winding the same way.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "asset_test_util.h"
#include "core_test_util.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/ringobj.h"
#include "engine/core/sphereobj.h"

using assettest::MemFactory;
using assettest::Q3DWriter;

namespace {

// Builds small model files in memory, loads them through the asset manager's sphere and ring
// loaders, and checks the objects made from them on a recording device. A definition gives the
// base shape, and its keyframe channels are sampled by the time that QF3D::Sync advances, so the
// clock must be moved before a render. Meshes are static, one per detail level, and shared by all
// objects on that level; their counters show when colours or radii were written again. The fixture
// owns the manager and puts the global sorting switch back afterwards.
Bytes Sphere_File(const SphereDefinition& def, bool with_channels) {
  Q3DWriter w;
  w.W().Begin_Chunk(SphereLoaderClass::CHUNK_SPHERE);
  uint8_t raw[SphereDefinition::SIZE];
  def.Write(raw);
  w.Raw_Chunk(1, raw, sizeof raw);
  if (with_channels) {
    KeyframeChannelClass<Vector3> color;
    color.Add_Key(Vector3(1, 0, 0), 0.0f);
    color.Add_Key(Vector3(0, 0, 1), 1.0f);
    w.Channel(2, color);
    KeyframeChannelClass<float> alpha;
    alpha.Add_Key(1.0f, 0.0f);
    alpha.Add_Key(0.0f, 1.0f);
    w.Channel(3, alpha);
    KeyframeChannelClass<Vector3> scale;
    scale.Add_Key(Vector3(1, 1, 1), 0.0f);
    scale.Add_Key(Vector3(3, 3, 3), 1.0f);
    w.Channel(4, scale);
  }
  w.Raw_Chunk(9, raw, 4);  // unknown sub-chunk: skipped
  w.W().End_Chunk();
  return w.Data();
}

// Sub-chunk 1 carries the definition and 5 the outer scale. Its y key runs from 1 to 4, unlike x,
// so a mix-up of the two axes would show in the results.
Bytes Ring_File(const RingDefinition& def) {
  Q3DWriter w;
  w.W().Begin_Chunk(RingLoaderClass::CHUNK_RING);
  uint8_t raw[RingDefinition::SIZE];
  def.Write(raw);
  w.Raw_Chunk(1, raw, sizeof raw);
  KeyframeChannelClass<Vector2> outer;
  outer.Add_Key(Vector2(1, 1), 0.0f);
  outer.Add_Key(Vector2(2, 4), 1.0f);
  w.Channel(5, outer);
  w.W().End_Chunk();
  return w.Data();
}

class SphereRingTest : public coretest::RecordingEngine {
 protected:
  // The base set-up runs first and TearDown mirrors the order, so the manager is deleted while the
  // recording engine is still up.
  void SetUp() override {
    coretest::RecordingEngine::SetUp();
    WasSorting = QF3D::Is_Sorting_Enabled();
    QF3D::Enable_Sorting(false);  // blended objects are drawn at once
    Assets = new QF3DAssetManager;
    Assets->Register_Prototype_Loader(&TheSphereLoader);
    Assets->Register_Prototype_Loader(&TheRingLoader);
  }
  void TearDown() override {
    delete Assets;
    QF3D::Enable_Sorting(WasSorting);
    coretest::RecordingEngine::TearDown();
  }
  // Counts draws since the log began, so the tests compare running totals instead of clearing it.
  size_t Draws() { return coretest::Calls("DrawIndexedPrimitive").size(); }
  QF3DAssetManager* Assets = nullptr;
  MemFactory Files;
  bool WasSorting = true;
};

}  // namespace

TEST(SphereMesh, LevelsAndCounts) {
  struct Case {
    int Level, Faces, Vertices;
  } cases[] = {{10, 512, 274}, {1, 98, 58}};
  // Levels count from 1 but Mesh takes an index from 0, so level 10 is Mesh(9). The sphere counts
  // fit a square grid with a repeated seam and two poles: 2 * 16 * 16 = 512 faces and 16 * 17 + 2
  // = 274 vertices.
  for (const Case& c : cases) {
    const SphereMeshClass& m = SphereRenderObjClass::Mesh(c.Level - 1);
    EXPECT_EQ(m.Face_Count(), c.Faces);
    EXPECT_EQ(m.Vertex_Count(), c.Vertices);
    EXPECT_FLOAT_EQ(SphereRenderObjClass::Cost(c.Level), float(c.Faces));
    for (uint16_t i : m.Triangles) ASSERT_LT(i, m.Vertex_Count());
  }
  // Two faces per segment and one repeated pair of vertices at the seam fit both rows: 48 segments
  // give 96 and 98, 10 give 20 and 22.
  struct RingCase {
    int Level, Faces, Vertices;
  } rings[] = {{20, 96, 98}, {1, 20, 22}};
  for (const RingCase& c : rings) {
    const RingMeshClass& m = RingRenderObjClass::Mesh(c.Level - 1);
    EXPECT_EQ(m.Face_Count(), c.Faces);
    EXPECT_EQ(m.Vertex_Count(), c.Vertices);
  }
}

TEST(RingMesh, EveryTriangleFacesTheSameWay) {
  const RingMeshClass& m = RingRenderObjClass::Mesh(0);
  for (int k = 0; k < m.Face_Count(); ++k) {
    const Vector3& a = m.Positions[m.Triangles[size_t(3 * k)]];
    const Vector3& b = m.Positions[m.Triangles[size_t(3 * k + 1)]];
    const Vector3& c = m.Positions[m.Triangles[size_t(3 * k + 2)]];
    // Unit radii: give inner and outer edges different radii so the triangles have area.
    Vector3 a2 = a * (m.Triangles[size_t(3 * k)] % 2 ? 1.0f : 0.5f);
    Vector3 b2 = b * (m.Triangles[size_t(3 * k + 1)] % 2 ? 1.0f : 0.5f);
    Vector3 c2 = c * (m.Triangles[size_t(3 * k + 2)] % 2 ? 1.0f : 0.5f);
    // This is the z part of the cross product of edges a-b and a-c. It is positive for
    // counter-clockwise order seen from +z, and 0 would mean a triangle without area.
    const float z = (b2.x - a2.x) * (c2.y - a2.y) - (b2.y - a2.y) * (c2.x - a2.x);
    EXPECT_GT(z, 0.0f) << "triangle " << k;
  }
}

TEST_F(SphereRingTest, SphereLoadsAnimatesAndDrawsByLevel) {
  SphereDefinition def;
  std::strcpy(def.Name, "glow");
  def.Duration = 1.0f;
  def.Extent = Vector3(2, 2, 2);
  def.Center = Vector3(0, 0, 5);
  Files.Files["glow.q3d"] = Sphere_File(def, true);
  ASSERT_TRUE(Assets->Load_3D_Assets("glow.q3d"));
  // The file defines "glow" and the request says "GLOW", so the lookup has to ignore case.
  auto* s = static_cast<SphereRenderObjClass*>(Assets->Create_Render_Obj("GLOW"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Class_ID(), RenderObjClass::CLASSID_SPHERE);
  EXPECT_EQ(s->ScaleChannel.Get_Key_Count(), 2);
  // Levels 0 to 10 make eleven; level 0 is a real choice that draws nothing.
  EXPECT_EQ(s->Get_LOD_Count(), 11);
  EXPECT_EQ(s->Get_Num_Polys(), 512);
  // The centre offset moves the bounding volumes only.
  SphereClass bs;
  s->Get_Local_Bounding_Sphere(bs);
  EXPECT_EQ(bs.Center, Vector3(0, 0, 5));

  CameraClass camera;
  RenderContextClass context(camera);
  // The first Sync fixes the starting time, so that the second makes a frame of exactly 500 ms.
  // The middle of each channel follows: red 1 to 0 gives 0.5, and scale 1 to 3 gives 2.
  QF3D::Sync(1000);
  QF3D::Sync(1500);  // half a second: half the animation
  s->Render(context);
  EXPECT_EQ(Draws(), 1u);
  EXPECT_NEAR(s->Get_Animation_Time(), 0.5f, 1e-5f);
  EXPECT_NEAR(s->Get_Current_Color().x, 0.5f, 1e-5f);
  EXPECT_NEAR(s->Get_Current_Alpha(), 0.5f, 1e-5f);
  EXPECT_NEAR(s->Get_Current_Scale().x, 2.0f, 1e-5f);
  // The extent 2 times the current scale 2 gives 4 on each axis, so the bounding sphere follows
  // the animation.
  EXPECT_NEAR(s->Get_Bounding_Sphere().Radius, Vector3(4, 4, 4).Length(), 1e-4f);
  // Without the loop flag the time keeps growing and the channels give their last keys.
  QF3D::Sync(3000);
  s->Render(context);
  EXPECT_GT(s->Get_Animation_Time(), 1.0f);
  EXPECT_NEAR(s->Get_Current_Color().z, 1.0f, 1e-6f);
  // Hiding stops the animation and rewinds it.
  s->Set_Hidden(true);
  EXPECT_FALSE(s->Is_Animating());
  EXPECT_EQ(s->Get_Animation_Time(), 0.0f);
  // Neither a hidden sphere nor one at level 0 may add a draw, so the total stays at 2 through
  // both renders.
  s->Render(context);
  EXPECT_EQ(Draws(), 2u);
  s->Set_Hidden(false);
  s->Set_LOD_Level(0);
  s->Render(context);
  EXPECT_EQ(Draws(), 2u);
  s->Set_LOD_Level(99);
  EXPECT_EQ(s->Get_LOD_Level(), 10);
  EXPECT_FLOAT_EQ(s->Get_Value_If_Finer(), -1.0f);

  // Scale multiplies the current scale and the scale keys.
  s->Scale(2.0f);
  // The last key was 3, and scaling by 2 makes it 6.
  EXPECT_FLOAT_EQ(s->ScaleChannel.Get_Key(1).Value.x, 6.0f);
  s->Release_Ref();
}

TEST_F(SphereRingTest, AlphaVectorColoursAreComputedOnlyOnChange) {
  SphereDefinition def;
  std::strcpy(def.Name, "shell");
  def.Flags = SphereRenderObjClass::USE_ALPHA_VECTOR;
  Files.Files["shell.q3d"] = Sphere_File(def, false);
  ASSERT_TRUE(Assets->Load_3D_Assets("shell.q3d"));
  auto* a = static_cast<SphereRenderObjClass*>(Assets->Create_Render_Obj("shell"));
  // The clone stays on the same level and therefore shares its mesh; different alpha vectors make
  // the two compete for the one set of vertex colours.
  auto* b = static_cast<SphereRenderObjClass*>(a->Clone());
  AlphaVectorClass turned;
  turned.Rotation = Quaternion(0, 0, 0.70710678f, 0.70710678f);
  b->Set_Current_Alpha_Vector(turned);
  CameraClass camera;
  RenderContextClass context(camera);
  SphereMeshClass& mesh = SphereRenderObjClass::Mesh(9);
  const int before = mesh.Color_Computations;
  a->Render(context);  // the default vector: the colours made with the mesh stand
  a->Render(context);
  EXPECT_EQ(mesh.Color_Computations, before);
  b->Render(context);
  a->Render(context);
  // One computation turns the colours for b, and a second restores them for a, whose vector did
  // not change but whose colours were overwritten.
  EXPECT_EQ(mesh.Color_Computations, before + 2);
  // With sorting on, a blended sphere goes to the sorting renderer instead of drawing at once.
  static int inserted = 0;
  // The counter is static so that the lambda needs no capture and fits a plain hook; it is zeroed
  // here because a static outlives a repeated run of the test.
  inserted = 0;
  DX8Hooks.Sorting_Insert_Triangles = [](unsigned, unsigned polys, unsigned, unsigned) { inserted += int(polys); };
  QF3D::Enable_Sorting(true);
  const size_t draws = Draws();
  a->Render(context);
  EXPECT_EQ(Draws(), draws);
  EXPECT_EQ(inserted, 512);
  DX8Hooks.Sorting_Insert_Triangles = nullptr;
  a->Release_Ref();
  b->Release_Ref();
}

TEST_F(SphereRingTest, RingLoadsShowsBeforeAnimatingAndRewritesRadiiOnChange) {
  RingDefinition def;
  std::strcpy(def.Name, "halo");
  def.Duration = 1.0f;
  def.InnerRadius = Vector2(1, 1);
  def.OuterRadius = Vector2(2, 2);
  Files.Files["halo.q3d"] = Ring_File(def);
  ASSERT_TRUE(Assets->Load_3D_Assets("halo.q3d"));
  auto* r = static_cast<RingRenderObjClass*>(Assets->Create_Render_Obj("halo"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Class_ID(), RenderObjClass::CLASSID_RING);
  EXPECT_EQ(r->Get_Extent(), Vector3(2, 2, 0));
  EXPECT_EQ(r->Get_Num_Polys(), 96);
  CameraClass camera;
  RenderContextClass context(camera);
  QF3D::Sync(1000);
  QF3D::Sync(1500);
  // Unlike the sphere above, which animated on its first render, the ring stays at scale 1 until
  // Set_Visible starts it.
  r->Render(context);
  EXPECT_FALSE(r->Is_Animating());  // not started by a visibility setter yet
  EXPECT_EQ(r->Get_Current_Outer_Scale().x, 1.0f);
  r->Set_Visible(true);
  EXPECT_TRUE(r->Is_Animating());
  r->Render(context);
  // The 500 ms frame is still current, so the outer y scale is halfway from 1 to 4, which is 2.5,
  // and the radius 2 grows to 5.
  EXPECT_NEAR(r->Get_Current_Outer_Scale().y, 2.5f, 1e-5f);
  EXPECT_NEAR(r->Get_Extent().y, 5.0f, 1e-5f);

  // A second ring of other radii on the same level rewrites the mesh at each draw.
  auto* other = static_cast<RingRenderObjClass*>(r->Clone());
  other->Set_Radii(Vector2(0.2f, 0.2f), Vector2(0.4f, 0.4f));
  RingMeshClass& mesh = RingRenderObjClass::Mesh(19);
  const int before = mesh.Vertex_Rewrites;
  other->Render(context);
  r->Render(context);
  // Each of the two draws finds the other ring's radii in the shared mesh and adds two rewrites.
  EXPECT_EQ(mesh.Vertex_Rewrites, before + 4);
  r->Render(context);
  EXPECT_EQ(mesh.Vertex_Rewrites, before + 4);  // same radii: untouched
  EXPECT_EQ(Draws(), 5u);
  // The keys have two components, so the factor 9 for z has nowhere to go; y becomes 4 * 3 = 12.
  r->Scale(2.0f, 3.0f, 9.0f);
  EXPECT_FLOAT_EQ(r->OuterScaleChannel.Get_Key(1).Value.y, 12.0f);
  other->Release_Ref();
  r->Release_Ref();
}

TEST_F(SphereRingTest, ChunksWithoutADefinitionAreRefused) {
  Q3DWriter w;
  w.W().Begin_Chunk(SphereLoaderClass::CHUNK_SPHERE);
  w.Raw_Chunk(1, reinterpret_cast<const uint8_t*>("short"), 5);
  w.W().End_Chunk();
  w.W().Begin_Chunk(RingLoaderClass::CHUNK_RING);
  w.W().End_Chunk();
  Files.Files["bad.q3d"] = w.Data();
  // Loading the file succeeds although both chunks are refused, one for a definition of 5 bytes
  // and one for having none. The prototype count is what reveals it.
  ASSERT_TRUE(Assets->Load_3D_Assets("bad.q3d"));
  EXPECT_EQ(Assets->Num_Prototypes(), 0);
}
