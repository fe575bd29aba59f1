// Dynamic meshes: strips turned into triangles with alternating winding, textures and vertex
// materials kept per pass until a switch and then per polygon or vertex, colour arrays filled with
// the colour in force, capacities that refuse what does not fit, copies that do not write into their
// source, bounds and normals over the emitted part; drawing on the recording device in runs of equal
// states, through the sorting renderer and through the static sort list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/core/sortlist.h"
#include "engine/device/texture.h"
#include "engine/math/aabox.h"
#include "engine/math/sphere.h"
#include "engine/mesh/dynamesh.h"
#include "engine/mesh/sortingrenderer.h"
#include "engine/mesh/vertmat.h"
#include "tests/engine/device/device_test_util.h"
#include "tests/support/report_capture.h"

namespace {

using Tri = std::vector<int>;

std::vector<Tri> Triangles(DynamicMeshClass& mesh) {
  std::vector<Tri> out;
  const TriIndex* t = mesh.Peek_Model()->Get_Polygon_Array();
  for (int i = 0; i < mesh.Get_Num_Polys(); ++i) out.push_back({t[i].I, t[i].J, t[i].K});
  return out;
}

// One strip of n vertices along x, at y 0 and 1 by turns.
void Strip(DynamicMeshClass& mesh, int n, float x0 = 0.0f) {
  mesh.Begin_Tri_Strip();
  for (int i = 0; i < n; ++i) {
    mesh.Location(x0 + float(i / 2), float(i % 2), 0.0f);
    mesh.Set_UV(float(i), 0.5f);
    EXPECT_TRUE(mesh.End_Vertex());
  }
  mesh.End_Tri_Strip();
}

// A quad (strip of four) with its corners at (x, y) .. (x + w, y + h), facing +z.
void Quad(DynamicMeshClass& mesh, float x, float y, float w, float h) {
  mesh.Begin_Tri_Strip();
  const float xs[4] = {x, x + w, x, x + w}, ys[4] = {y, y, y + h, y + h};
  for (int k = 0; k < 4; ++k) {
    mesh.Location(xs[k], ys[k], 0.0f);
    mesh.Set_UV(float(k & 1), float(k >> 1));
    mesh.End_Vertex();
  }
  mesh.End_Tri_Strip();
}

struct Released {
  void operator()(RefCountedClass* p) const { p->Release_Ref(); }
};

}  // namespace

TEST(DynamicMesh, StripsAlternateTheirWinding) {
  struct Case {
    int vertices;
    std::vector<Tri> want;
  };
  const Case cases[] = {
      {2, {}},
      {3, {{0, 1, 2}}},
      {4, {{0, 1, 2}, {1, 3, 2}}},
      {5, {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}}},
  };
  for (const Case& c : cases) {
    DynamicMeshClass mesh(8, 8);
    Strip(mesh, c.vertices);
    EXPECT_EQ(Triangles(mesh), c.want) << c.vertices << " vertices";
    EXPECT_EQ(mesh.Get_Num_Vertices(), c.vertices);
    EXPECT_EQ(mesh.Peek_Model()->Get_Emitted_Polygon_Count(), int(c.want.size()));
  }
  // A second strip starts its own count: two quads make four triangles, none across them.
  DynamicMeshClass two(8, 8);
  Strip(two, 4);
  Strip(two, 4);
  EXPECT_EQ(Triangles(two), (std::vector<Tri>{{0, 1, 2}, {1, 3, 2}, {4, 5, 6}, {5, 7, 6}}));
  const Vector2* uv = two.Peek_Model()->Peek_Material_Desc()->Get_UV_Array(0);
  ASSERT_NE(uv, nullptr);
  EXPECT_FLOAT_EQ(uv[6].x, 2.0f);
}

TEST(DynamicMesh, TexturesStaySingleUntilTheyChange) {
  std::unique_ptr<TextureClass, Released> a(new TextureClass("a.tga", "a.tga", 0));
  std::unique_ptr<TextureClass, Released> b(new TextureClass("b.tga", "b.tga", 0));
  DynamicMeshClass mesh(6, 12);
  MeshMaterialDescClass* desc = mesh.Peek_Model()->Peek_Material_Desc();
  EXPECT_EQ(mesh.Set_Texture(a.get()), 0);
  EXPECT_EQ(mesh.Set_Texture(a.get()), 0);
  Strip(mesh, 4);
  EXPECT_FALSE(desc->Has_Texture_Array(0, 0));
  EXPECT_EQ(desc->Peek_Texture(0, 0, 0), a.get());

  EXPECT_EQ(mesh.Set_Texture(b.get()), 1);
  ASSERT_TRUE(desc->Has_Texture_Array(0, 0));
  // Every polygon of the capacity holds the old texture until it is made.
  for (int t = 0; t < 6; ++t) EXPECT_EQ(desc->Peek_Texture(t, 0, 0), a.get()) << t;
  Strip(mesh, 4);
  EXPECT_EQ(desc->Peek_Texture(1, 0, 0), a.get());
  EXPECT_EQ(desc->Peek_Texture(2, 0, 0), b.get());
  EXPECT_EQ(desc->Peek_Texture(3, 0, 0), b.get());
  // Back to a: found in the list, not added again; no_search adds it anew.
  EXPECT_EQ(mesh.Set_Texture(a.get()), 0);
  EXPECT_EQ(mesh.Set_Texture(b.get(), true), 2);
  EXPECT_EQ(mesh.Peek_Material_Info()->Texture_Count(), 3);
  // Null and passes outside 0..3 are refused.
  ReportCapture reports;
  EXPECT_EQ(mesh.Set_Texture(nullptr), -1);
  EXPECT_EQ(mesh.Set_Texture(a.get(), false, 4), -1);
}

TEST(DynamicMesh, VertexMaterialsTurnPerVertexAtTheFirstSwitch) {
  std::unique_ptr<VertexMaterialClass, Released> m1(new VertexMaterialClass);
  std::unique_ptr<VertexMaterialClass, Released> m2(new VertexMaterialClass);
  DynamicMeshClass mesh(4, 8);
  MeshMaterialDescClass* desc = mesh.Peek_Model()->Peek_Material_Desc();
  EXPECT_EQ(mesh.Set_Vertex_Material(m1.get()), 0);
  Strip(mesh, 3);
  EXPECT_FALSE(desc->Has_Material_Array(0));
  EXPECT_EQ(mesh.Set_Vertex_Material(m2.get()), 1);
  ASSERT_TRUE(desc->Has_Material_Array(0));
  Strip(mesh, 3);
  for (int v = 0; v < 3; ++v) EXPECT_EQ(desc->Peek_Material(v, 0), m1.get()) << v;
  for (int v = 3; v < 6; ++v) EXPECT_EQ(desc->Peek_Material(v, 0), m2.get()) << v;
  EXPECT_EQ(desc->Peek_Material(7, 0), m1.get());  // not yet emitted: the old one
}

TEST(DynamicMesh, ColourArraysFillWithTheColourInForce) {
  DynamicMeshClass mesh(4, 8);
  Strip(mesh, 3);
  mesh.Set_Color(Vector4(1.0f, 0.0f, 0.0f, 0.5f));
  Strip(mesh, 3);
  const uint32_t* c = mesh.Peek_Model()->Peek_Material_Desc()->Get_Color_Array(0);
  ASSERT_NE(c, nullptr);
  for (int v = 0; v < 3; ++v) EXPECT_EQ(c[v], 0xFFFFFFFFu) << v;
  for (int v = 3; v < 6; ++v) EXPECT_EQ(c[v], 0x7FFF0000u) << v;  // 0.5 x 255 truncated
  // Any vertex may be recoloured; out-of-range components are clamped.
  mesh.Set_Vertex_Color(1, Vector4(2.0f, -1.0f, 0.25f, 1.0f));
  EXPECT_EQ(c[1], 0xFFFF003Fu);
  EXPECT_EQ(mesh.Peek_Model()->Peek_Material_Desc()->Get_Color_Array(1), nullptr);
}

TEST(DynamicMesh, EmittingPastTheCapacityIsRefused) {
  ReportCapture reports;
  DynamicMeshClass mesh(1, 3);
  Strip(mesh, 3);
  mesh.Begin_Tri_Strip();
  EXPECT_FALSE(mesh.Location(9, 9, 9));
  mesh.Set_UV(1, 1);
  EXPECT_FALSE(mesh.End_Vertex());
  EXPECT_EQ(mesh.Get_Num_Vertices(), 3);

  // Room for vertices but not triangles: the closing vertex is refused whole.
  DynamicMeshClass few(1, 8);
  Strip(few, 3);
  few.Begin_Tri_Strip();
  few.Location(0, 0, 0);
  EXPECT_TRUE(few.End_Vertex());
  few.Location(1, 0, 0);
  EXPECT_TRUE(few.End_Vertex());
  few.Location(0, 1, 0);
  EXPECT_FALSE(few.End_Vertex());
  EXPECT_EQ(few.Get_Num_Polys(), 1);
  EXPECT_EQ(few.Get_Num_Vertices(), 5);

  // Capacities the 16-bit buffers cannot address are cut.
  DynamicMeshClass huge(100000, 100000);
  EXPECT_EQ(huge.Get_Max_Vertices(), 65535);
  EXPECT_EQ(huge.Get_Max_Polys(), 65535 / 3);
  EXPECT_FALSE(ReportCapture::Texts().empty());
  // Vertices that were never emitted cannot be moved or read.
  float x = 5, y = 5, z = 5;
  mesh.Move_Vertex(3, 1, 1, 1);
  mesh.Get_Vertex(-1, x, y, z);
  EXPECT_EQ(x, 0.0f);
}

TEST(DynamicMesh, ResetKeepsColoursAndResizeDropsSelections) {
  std::unique_ptr<TextureClass, Released> a(new TextureClass("a.tga", "a.tga", 0));
  DynamicMeshClass mesh(4, 8);
  mesh.Set_Color(Vector4(0, 1, 0, 1));
  mesh.Set_Texture(a.get());
  mesh.Set_Sort_Level(3);
  Strip(mesh, 4);
  mesh.Reset();
  EXPECT_EQ(mesh.Get_Num_Polys(), 0);
  EXPECT_EQ(mesh.Peek_Material_Info()->Texture_Count(), 0);
  EXPECT_EQ(mesh.Get_Color().y, 1.0f);
  EXPECT_EQ(mesh.Get_Sort_Level(), 3);
  EXPECT_EQ(mesh.Get_Max_Polys(), 4);
  // The texture is chosen anew after a reset (no switch to per-polygon textures).
  std::unique_ptr<TextureClass, Released> b(new TextureClass("b.tga", "b.tga", 0));
  EXPECT_EQ(mesh.Set_Texture(b.get()), 0);
  EXPECT_FALSE(mesh.Peek_Model()->Peek_Material_Desc()->Has_Texture_Array(0, 0));
  Strip(mesh, 4);
  // The colour array was in use and stays so: new vertices take the colour.
  const uint32_t* c = mesh.Peek_Model()->Peek_Material_Desc()->Get_Color_Array(0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c[3], 0xFF00FF00u);

  mesh.Resize(10, 20);
  EXPECT_EQ(mesh.Get_Max_Polys(), 10);
  EXPECT_EQ(mesh.Get_Max_Vertices(), 20);
  EXPECT_EQ(mesh.Get_Color().y, 1.0f);
  Strip(mesh, 3);
  ASSERT_NE(mesh.Peek_Model()->Peek_Material_Desc()->Get_Color_Array(0), nullptr);
  EXPECT_EQ(mesh.Peek_Model()->Peek_Material_Desc()->Get_Color_Array(0)[2], 0xFF00FF00u);
  EXPECT_EQ(mesh.Set_Texture(a.get()), 0);
  EXPECT_FALSE(mesh.Peek_Model()->Peek_Material_Desc()->Has_Texture_Array(0, 0));
}

TEST(DynamicMesh, ACopyBuildsOnWithoutTouchingItsSource) {
  std::unique_ptr<TextureClass, Released> a(new TextureClass("a.tga", "a.tga", 0));
  std::unique_ptr<TextureClass, Released> b(new TextureClass("b.tga", "b.tga", 0));
  DynamicMeshClass source(8, 16);
  source.Set_Texture(a.get());
  source.Set_Color(Vector4(1, 0, 0, 1));
  Strip(source, 4);
  std::unique_ptr<DynamicMeshClass, Released> copy(static_cast<DynamicMeshClass*>(source.Clone()));
  EXPECT_EQ(copy->Class_ID(), RenderObjClass::CLASSID_DYNAMESH);
  EXPECT_EQ(Triangles(*copy), Triangles(source));
  EXPECT_EQ(copy->Peek_Model()->Peek_Material_Desc()->Peek_Texture(0, 0, 0), a.get());
  copy->Move_Vertex(0, 7, 7, 7);
  copy->Set_Vertex_Color(1, Vector4(0, 0, 1, 1));
  copy->Set_Texture(b.get());
  Strip(*copy, 4);
  float x, y, z;
  source.Get_Vertex(0, x, y, z);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(source.Peek_Model()->Peek_Material_Desc()->Get_Color_Array(0)[1], 0xFFFF0000u);
  EXPECT_EQ(source.Get_Num_Polys(), 2);
  EXPECT_FALSE(source.Peek_Model()->Peek_Material_Desc()->Has_Texture_Array(0, 0));
  EXPECT_EQ(copy->Get_Num_Polys(), 4);
}

TEST(DynamicMesh, BoundsAndNormalsCoverTheEmittedPartOnly) {
  DynamicMeshClass mesh(4, 8);
  AlignedBoxClass box;
  mesh.Get_Local_Bounding_Box(box);
  EXPECT_EQ(box.Extent.x, 0.0f);
  Quad(mesh, 2.0f, 0.0f, 2.0f, 2.0f);
  mesh.Get_Local_Bounding_Box(box);
  EXPECT_FLOAT_EQ(box.Center.x, 3.0f);
  EXPECT_FLOAT_EQ(box.Extent.x, 1.0f);
  EXPECT_FLOAT_EQ(box.Extent.z, 0.0f);
  // The world box follows new vertices.
  EXPECT_FLOAT_EQ(mesh.Get_Bounding_Box().Center.x, 3.0f);
  mesh.Move_Vertex(0, -2.0f, 2.0f, 0.0f);
  EXPECT_FLOAT_EQ(mesh.Get_Bounding_Box().Center.x, 1.0f);
  // Lit meshes get normals from their triangles (the quad faces +z).
  const Vector3* n = mesh.Peek_Model()->Get_Emitted_Vertex_Normals();
  ASSERT_NE(n, nullptr);
  for (int v = 0; v < 4; ++v) EXPECT_NEAR(n[v].z, 1.0f, 1e-5f) << v;
}

// ---- drawing on the recording device ----

namespace {

using Draw = devtest::IndexedDraw;

// The draws, with start indices counted from the first one.
std::vector<Draw> Draws() { return devtest::Relative(devtest::Indexed_Draws()); }

class DynamicMeshDraw : public devtest::RecordingDevice {
 protected:
  void SetUp() override {
    RecordingDevice::SetUp();
    ShaderClass::Install_Hooks();
    VertexMaterialClass::Install_Hooks();
    SortingRenderer::Install_Hooks();
    WasSorting = QF3D::Is_Sorting_Enabled();
    WasStatic = QF3D::Are_Static_Sort_Lists_Enabled();
    Camera = new CameraClass;
    Camera->Set_Position(Vector3(0, 0, 10));
    Context = new RenderContextClass(*Camera);
  }
  void TearDown() override {
    SortingRenderer::Flush();
    delete Context;
    Camera->Release_Ref();
    QF3D::Enable_Sorting(WasSorting);
    QF3D::Enable_Static_Sort_Lists(WasStatic);
    SortingRenderer::Deinit();
    SortingRenderer::Remove_Hooks();
    VertexMaterialClass::Remove_Hooks();
    ShaderClass::Remove_Hooks();
    RecordingDevice::TearDown();
  }
  CameraClass* Camera = nullptr;
  RenderContextClass* Context = nullptr;
  bool WasSorting = false, WasStatic = false;
};

}  // namespace

TEST_F(DynamicMeshDraw, OneDrawWithoutSwitchesAndRunsAtEachSwitch) {
  DynamicMeshClass plain(8, 16);
  Quad(plain, 0, 0, 1, 1);
  Quad(plain, 1, 0, 1, 1);
  devtest::Log()->Clear();
  plain.Render(*Context);
  EXPECT_EQ(Draws(), (std::vector<Draw>{{0, 8, 0, 4}}));

  // Textures a, a, b, then a again: three runs, each over its own vertices.
  std::unique_ptr<TextureClass, Released> a(new TextureClass("a.tga", "a.tga", 0));
  std::unique_ptr<TextureClass, Released> b(new TextureClass("b.tga", "b.tga", 0));
  DynamicMeshClass runs(8, 16);
  runs.Set_Texture(a.get());
  Quad(runs, 0, 0, 1, 1);
  Quad(runs, 1, 0, 1, 1);
  runs.Set_Texture(b.get());
  Quad(runs, 2, 0, 1, 1);
  runs.Set_Texture(a.get());
  Quad(runs, 3, 0, 1, 1);
  devtest::Log()->Clear();
  runs.Render(*Context);
  EXPECT_EQ(Draws(), (std::vector<Draw>{{0, 8, 0, 4}, {8, 4, 12, 2}, {12, 4, 18, 2}}));

  // Hidden or empty meshes draw nothing.
  DynamicMeshClass hidden(8, 16);
  Quad(hidden, 0, 0, 1, 1);
  hidden.Set_Hidden(true);
  devtest::Log()->Clear();
  hidden.Render(*Context);
  EXPECT_TRUE(Draws().empty());
  DynamicMeshClass empty(8, 16);
  empty.Render(*Context);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(DynamicMeshDraw, SortedMeshesWaitForTheSortingRendererAndSortLevelsForTheirList) {
  QF3D::Enable_Sorting(true);
  DynamicMeshClass glass(4, 8);
  Quad(glass, 0, 0, 1, 1);
  glass.Peek_Model()->Set_Flag(MeshGeometryClass::SORT, true);
  devtest::Log()->Clear();
  glass.Render(*Context);
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(SortingRenderer::Get_Pending_Count(), 1u);
  SortingRenderer::Flush();
  EXPECT_EQ(Draws().size(), 1u);

  // A sort level takes it off the sorting renderer and onto the static sort list.
  glass.Set_Sort_Level(4);
  EXPECT_FALSE(glass.Peek_Model()->Get_Flag(MeshGeometryClass::SORT));
  StandardSortListClass list;
  QF3D::Set_Static_Sort_List(&list);
  QF3D::Enable_Static_Sort_Lists(true);
  devtest::Log()->Clear();
  glass.Render(*Context);
  EXPECT_EQ(list.Count(4), 1);
  EXPECT_TRUE(Draws().empty());
  QF3D::Enable_Static_Sort_Lists(false);
  list.Render_And_Clear(*Context);
  EXPECT_EQ(Draws().size(), 1u);
  QF3D::Reset_Static_Sort_List();

  // Outside the camera's view nothing is drawn.
  DynamicMeshClass far_away(4, 8);
  Quad(far_away, 0, 0, 1, 1);
  far_away.Set_Position(Vector3(0, 0, 100));
  devtest::Log()->Clear();
  far_away.Render(*Context);
  EXPECT_TRUE(Draws().empty());
}
