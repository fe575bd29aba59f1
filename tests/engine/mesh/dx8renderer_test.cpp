// The batching mesh renderer on the recording device: containers shared by vertex format and size,
// texture categories by textures, material CRC and shader, the frame queues and what Flush draws,
// sorted models handed to the sorting renderer, decals between the ZBIAS states, pending deletion,
// invalidation, and models too large for 16-bit indices.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/core/camera.h"
#include "engine/core/lightenv.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/matpass.h"
#include "engine/mesh/dx8renderer.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/sortingrenderer.h"
#include "mesh_fixtures.h"
#include "mesh_render_util.h"
#include "tests/engine/device/device_test_util.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

using namespace devtest;
using meshtest::MeshFile;

namespace {

using Extra = meshtest::ChunkBody;
using meshtest::Load_Mesh;

// The vertices run in rows of 100 and one triangle uses the first three, so the vertex count can
// grow while the model keeps needing three indices per pass. Those three lie on one line, (0,0),
// (1,0), (2,0), so this suits tests that count vertices and draws, not ones that look at shape. It
// needs at least three vertices.
MeshFile Grid(int vertices) {
  MeshFile m;
  for (int i = 0; i < vertices; ++i) m.verts.emplace_back(float(i % 100), float(i / 100), 0.0f);
  m.tris = {{0, 1, 2}};
  return m;
}

// Two triangles share the diagonal from vertex 0 to vertex 2: four vertices, six indices.
MeshFile Quad() {
  MeshFile m;
  m.verts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  m.tris = {{0, 1, 2}, {2, 3, 0}};
  return m;
}

// One pass whose two polygons take the given shaders.
Extra Shaders_Per_Polygon(uint8_t dst0, uint8_t dst1) {
  // The shader values are captured by copy because the writer runs after this function has
  // returned.
  return [=](ChunkWriterClass& w) {
    meshtest::Write_Material_Info(w, 1, 2);
    // Two shader records are written even when dst0 equals dst1. A model made with (0, 0)
    // therefore ends up with one category only if the renderer compares shader contents and not
    // record numbers.
    meshtest::Write_Shaders(w, {meshtest::Shader_Record(1, dst0, 0), meshtest::Shader_Record(1, dst1, 0)});
    w.Begin_Chunk(0x38);
    // One shader number per polygon: polygon 0 takes the first record and polygon 1 the second.
    meshtest::Write_U32s(w, 0x3A, {0, 1});
    w.End_Chunk();
  };
}

// Counts the draws logged since the last Log()->Clear(), so a test clears the log just before the
// step it measures. Two flushes without a clear between them are counted together.
unsigned Draw_Count() {
  unsigned n = 0;
  plat::d3d8::CallLog* log = Log();
  // The name is wrapped in a string so that its text is compared, not the address of the
  // characters.
  for (size_t i = 0; i < log->Count(); ++i) n += std::string(log->At(i).Name) == "DrawIndexedPrimitive";
  return n;
}

// Brings the mesh and sorting renderers up on the recording device for each test and takes them
// down again. Their state is global, so whatever a test leaves registered or queued has to go in
// TearDown, or it would reach the next test.
class MeshRender : public RecordingDevice {
 protected:
  void SetUp() override {
    RecordingDevice::SetUp();
    // The sorting switch is global and outlives the fixture, so its old value is kept for
    // TearDown. Tests start with sorting off, and the one that needs it turns it on.
    WasSorting = QF3D::Is_Sorting_Enabled();
    QF3D::Enable_Sorting(false);
    ShaderClass::Install_Hooks();
    SortingRenderer::Install_Hooks();
    DX8MeshRenderer::Install_Hooks();
    DX8MeshRenderer::Init();
    // Flush draws nothing without a camera, so every test starts with one set.
    DX8MeshRenderer::Set_Camera(&Camera);
  }
  void TearDown() override {
    // The renderers shut down and the render state is released while the hooks and the device
    // still exist; the device goes last.
    DX8MeshRenderer::Shutdown();
    SortingRenderer::Deinit();
    DX8Wrapper::Release_Render_State();
    DX8MeshRenderer::Remove_Hooks();
    SortingRenderer::Remove_Hooks();
    ShaderClass::Remove_Hooks();
    QF3D::Enable_Sorting(WasSorting);
    RecordingDevice::TearDown();
  }
  // Walks the model's polygon renderers and returns the category of the one at the given index, or
  // null when the list is shorter. A null for index 1 thus shows that the model has at most one
  // run of polygons.
  static TextureCategoryClass* Category_Of(MeshDataClass* model, int index = 0) {
    int i = 0;
    for (MultiListIteratorClass it(model->Peek_Polygon_Renderer_List()); !it.Is_Done(); it.Next(), ++i)
      if (i == index) return static_cast<PolygonRendererClass*>(it.Get_Obj())->Peek_Category();
    return nullptr;
  }
  CameraClass Camera;
  bool WasSorting = true;
};

// A decal stand-in: records the ZBIAS state it was drawn under.
class ZBiasProbe : public RenderObjClass {
 public:
  RenderObjClass* Clone() const override { return new ZBiasProbe; }
  const char* Get_Name() const override { return "probe"; }
  void Set_Name(const char*) override {}
  // The state is read at the moment of the call, because the renderer sets the bias back
  // afterwards and a later look would find 0.
  void Render(RenderContextClass&) override { Seen.push_back(DX8Wrapper::Get_DX8_Render_State(D3DRS_ZBIAS)); }
  std::vector<DWORD> Seen;
};

}  // namespace

TEST_F(MeshRender, ContainersAreSharedByFormatUntilFull) {
  auto small = Load_Mesh(Grid(10));
  auto big = Load_Mesh(Grid(5000));
  auto other = Load_Mesh(Grid(3500));
  auto last = Load_Mesh(Grid(10));
  DX8MeshRenderer::Register_Mesh_Type(small->Peek_Model());
  ASSERT_EQ(DX8MeshRenderer::Get_Container_List_Count(), 1);
  auto* first = static_cast<RigidVertexFormatContainerClass*>(DX8MeshRenderer::Peek_Container_List(0)[0]);
  // A model of 10 vertices still gets a buffer of 4000, which leaves room for later models of the
  // same format.
  EXPECT_EQ(first->Peek_Vertex_Buffer()->Get_Vertex_Count(), 4000u);
  EXPECT_EQ(first->Get_FVF(), unsigned(D3DFVF_XYZ | D3DFVF_NORMAL));

  // 5000 vertices do not fit beside the 10: a second container of the format, sized to the model.
  DX8MeshRenderer::Register_Mesh_Type(big->Peek_Model());
  ASSERT_EQ(DX8MeshRenderer::Peek_Container_List(0).size(), 2u);
  auto* second = static_cast<RigidVertexFormatContainerClass*>(DX8MeshRenderer::Peek_Container_List(0)[1]);
  EXPECT_EQ(second->Peek_Vertex_Buffer()->Get_Vertex_Count(), 5000u);

  DX8MeshRenderer::Register_Mesh_Type(other->Peek_Model());  // fits beside the 10
  DX8MeshRenderer::Register_Mesh_Type(last->Peek_Model());
  EXPECT_EQ(DX8MeshRenderer::Peek_Container_List(0).size(), 2u);
  // 10 + 3500 + 10 = 3520, still under 4000. The second container is already filled by its 5000
  // vertices, so both later models go into the first.
  EXPECT_EQ(first->Get_Used_Vertices(), 3520u);
  EXPECT_EQ(Category_Of(last->Peek_Model())->Peek_Container(), first);

  // Registering again changes nothing.
  DX8MeshRenderer::Register_Mesh_Type(small->Peek_Model());
  EXPECT_EQ(first->Get_Used_Vertices(), 3520u);
  EXPECT_TRUE(DX8MeshRenderer::Is_Registered(small->Peek_Model()));
}

TEST_F(MeshRender, PolygonsAreGroupedByShader) {
  auto split = Load_Mesh(Quad(), Shaders_Per_Polygon(0, 1));
  auto shared = Load_Mesh(Quad(), Shaders_Per_Polygon(0, 0));
  // The order matters: the split model takes vertices 0 to 3 and creates both categories, so the
  // other model has to start at vertex 4 and find its category already there.
  DX8MeshRenderer::Register_Mesh_Type(split->Peek_Model());
  DX8MeshRenderer::Register_Mesh_Type(shared->Peek_Model());
  TextureCategoryClass* a = Category_Of(split->Peek_Model(), 0);
  TextureCategoryClass* b = Category_Of(split->Peek_Model(), 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // The second model's polygons share one run in the first model's category of the same shader.
  EXPECT_EQ(Category_Of(shared->Peek_Model(), 1), nullptr);
  EXPECT_EQ(Category_Of(shared->Peek_Model(), 0), a);
  auto* run = static_cast<PolygonRendererClass*>(shared->Peek_Model()->Peek_Polygon_Renderer_List().Peek_Head());
  EXPECT_EQ(run->IndexCount, 6u);
  EXPECT_EQ(run->MinVertexIndex, 4u);  // after the first model's four vertices
  EXPECT_EQ(run->VertexCount, 4u);
  // Still the split model's two categories; the second model added none.
  EXPECT_EQ(a->Peek_Container()->Peek_Categories(0).size(), 2u);
}

TEST_F(MeshRender, QueuesHoldReferencesAndFlushDrawsEachCategoryOnce) {
  auto one = Load_Mesh(Quad(), Shaders_Per_Polygon(0, 1));
  MeshClass* two = static_cast<MeshClass*>(one->Clone());  // shares the model
  MeshDataClass* model = one->Peek_Model();
  // Registration has to come before queueing, since Add_Render_Tasks ignores a model that has no
  // polygon renderers.
  model->Register_For_Rendering();
  MeshRenderer.Add_Render_Tasks(one.get());
  MeshRenderer.Add_Render_Tasks(two);
  // The clone's own reference plus two tasks, one per shader category of the model.
  EXPECT_EQ(two->Num_Refs(), 3);  // one for each of its two queued tasks
  VertexFormatContainerClass* container = Category_Of(model)->Peek_Container();
  Log()->Clear();
  DX8MeshRenderer::Flush();
  // Two categories, two meshes each.
  EXPECT_EQ(Draw_Count(), 4u);
  EXPECT_EQ(two->Num_Refs(), 1);
  // The queues are empty afterwards.
  Log()->Clear();
  DX8MeshRenderer::Flush();
  EXPECT_EQ(Draw_Count(), 0u);
  // Flushing empties the queues but keeps the categories, so the model needs no new registration
  // for the next frame.
  EXPECT_EQ(container->Peek_Categories(0).size(), 2u);
  two->Release_Ref();
}

TEST_F(MeshRender, WithoutACameraFlushDrawsNothingAndKeepsTheQueues) {
  auto mesh = Load_Mesh(Quad());
  mesh->Peek_Model()->Register_For_Rendering();
  MeshRenderer.Add_Render_Tasks(mesh.get());
  DX8MeshRenderer::Set_Camera(nullptr);
  Log()->Clear();
  DX8MeshRenderer::Flush();
  EXPECT_EQ(Draw_Count(), 0u);
  DX8MeshRenderer::Set_Camera(&Camera);
  // The task was queued before the camera was taken away. The log is not cleared between the two
  // flushes, so the single draw below is the total for both and shows that the first one kept the
  // task.
  DX8MeshRenderer::Flush();
  EXPECT_EQ(Draw_Count(), 1u);
}

TEST_F(MeshRender, SortedModelsGoToTheSortingRendererWhileSortingIsOn) {
  QF3D::Enable_Sorting(true);
  auto mesh = Load_Mesh(Quad());
  MeshDataClass* model = mesh->Peek_Model();
  // The flag is set before registering because the kind of container is chosen at registration.
  model->Set_Flag(MeshGeometryClass::SORT, true);
  model->Register_For_Rendering();
  VertexFormatContainerClass* container = Category_Of(model)->Peek_Container();
  EXPECT_TRUE(container->Is_Sorting());
  EXPECT_EQ(container->Get_FVF(), SORTING_FVF);
  MeshRenderer.Add_Render_Tasks(mesh.get());
  Log()->Clear();
  DX8MeshRenderer::Flush();
  // The mesh renderer only hands the polygons over; the draw appears once SortingRenderer::Flush
  // runs.
  EXPECT_EQ(Draw_Count(), 0u);
  EXPECT_EQ(SortingRenderer::Get_Pending_Count(), 1u);
  SortingRenderer::Flush();
  EXPECT_EQ(Draw_Count(), 1u);

  // With a static sort level the model is drawn by its level, not by the sorting renderer.
  auto levelled = Load_Mesh(Quad());
  levelled->Peek_Model()->Set_Flag(MeshGeometryClass::SORT, true);
  levelled->Peek_Model()->Set_Sort_Level(5);
  levelled->Peek_Model()->Register_For_Rendering();
  EXPECT_FALSE(Category_Of(levelled->Peek_Model())->Peek_Container()->Is_Sorting());
}

TEST_F(MeshRender, DecalsAreDrawnUnderZBiasAfterTheContainers) {
  auto* probe = new ZBiasProbe;
  DX8MeshRenderer::Add_To_Render_List(probe);
  DX8MeshRenderer::Flush();
  // One entry of 8 means the probe was rendered exactly once and with the bias on. The state is
  // back at 0 after the flush, so ordinary meshes drawn later are not biased.
  EXPECT_EQ(probe->Seen, std::vector<DWORD>{8});
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_ZBIAS), 0u);
  DX8MeshRenderer::Flush();
  EXPECT_EQ(probe->Seen.size(), 1u);  // the list is emptied
  probe->Release_Ref();
}

TEST_F(MeshRender, EmptiedCategoriesAndContainersAreDeletedAtTheEndOfTheFrame) {
  auto mesh = Load_Mesh(Quad());
  MeshDataClass* model = mesh->Peek_Model();
  model->Register_For_Rendering();
  MeshRenderer.Add_Render_Tasks(mesh.get());
  EXPECT_EQ(mesh->Num_Refs(), 2);
  // Unregistering only marks the emptied category and container for deletion. The container stays
  // in its list until Clear_Pending_Delete_Lists, so the flush in between runs with both still
  // pending.
  DX8MeshRenderer::Unregister_Mesh_Type(model);
  // Its queued task went with its polygon renderer.
  EXPECT_EQ(mesh->Num_Refs(), 1);
  EXPECT_EQ(DX8MeshRenderer::Get_Pending_Category_Count(), 1);
  EXPECT_EQ(DX8MeshRenderer::Get_Pending_Container_Count(), 1);
  EXPECT_EQ(DX8MeshRenderer::Peek_Container_List(0).size(), 1u);
  DX8MeshRenderer::Flush();
  DX8MeshRenderer::Clear_Pending_Delete_Lists();
  EXPECT_EQ(DX8MeshRenderer::Get_Pending_Category_Count(), 0);
  EXPECT_TRUE(DX8MeshRenderer::Peek_Container_List(0).empty());
  EXPECT_FALSE(DX8MeshRenderer::Is_Registered(model));
  // The model registers again at its next draw.
  model->Register_For_Rendering();
  EXPECT_TRUE(DX8MeshRenderer::Is_Registered(model));
}

TEST_F(MeshRender, InvalidateDropsEverythingAndModelsRegisterAgain) {
  auto a = Load_Mesh(Quad());
  auto b = Load_Mesh(Grid(10));
  a->Peek_Model()->Register_For_Rendering();
  b->Peek_Model()->Register_For_Rendering();
  // A task is left queued on purpose: the invalidation must also give back the mesh reference that
  // the task holds.
  MeshRenderer.Add_Render_Tasks(a.get());
  QF3D::Invalidate_Mesh_Cache();
  EXPECT_EQ(DX8MeshRenderer::Get_Container_List_Count(), 0);
  EXPECT_TRUE(a->Peek_Model()->Peek_Polygon_Renderer_List().Is_Empty());
  EXPECT_EQ(a->Num_Refs(), 1);
  // Invalidation leaves nothing waiting for the end of the frame, unlike unregistering a single
  // model.
  EXPECT_EQ(DX8MeshRenderer::Get_Pending_Category_Count(), 0);
  EXPECT_EQ(DX8MeshRenderer::Get_Pending_Container_Count(), 0);
  a->Peek_Model()->Register_For_Rendering();
  EXPECT_EQ(DX8MeshRenderer::Get_Container_List_Count(), 1);
}

TEST_F(MeshRender, ModelsTooLargeFor16BitIndicesAreRefusedOnce) {
  // 11000 triangles in each of two passes: 66000 indices.
  MeshFile m = Grid(300);
  // The same triangle is repeated, so with only 300 vertices it is the index count alone that
  // passes the limit: 11000 * 3 * 2 = 66000, above 65535.
  m.tris.assign(11000, {0, 1, 2});
  auto mesh = Load_Mesh(m, [](ChunkWriterClass& w) {
    meshtest::Write_Material_Info(w, 2, 1);
    meshtest::Write_Shaders(w, {meshtest::Shader_Record(1, 0, 0)});
    for (int pass = 0; pass < 2; ++pass) {
      w.Begin_Chunk(0x38);
      meshtest::Write_U32s(w, 0x3A, {0});
      w.End_Chunk();
    }
  });
  // Guards the premise: with a single pass the model would need 33000 indices, which fit in 16
  // bits, and the refusal would not be tested.
  ASSERT_EQ(mesh->Peek_Model()->Peek_Current_Material_Desc()->Get_Pass_Count(), 2);
  ReportCapture reports;
  DX8MeshRenderer::Register_Mesh_Type(mesh->Peek_Model());
  DX8MeshRenderer::Register_Mesh_Type(mesh->Peek_Model());
  // The second attempt is refused without another report, so a model drawn every frame does not
  // flood the log.
  EXPECT_EQ(reports.Count(), 1u);
  EXPECT_TRUE(mesh->Peek_Model()->Peek_Polygon_Renderer_List().Is_Empty());
  EXPECT_EQ(DX8MeshRenderer::Get_Container_List_Count(), 0);
}

TEST_F(MeshRender, ReplacingATextureWithItselfChangesNothing) {
  auto mesh = Load_Mesh(Quad(), Shaders_Per_Polygon(0, 1));
  MeshDataClass* model = mesh->Peek_Model();
  model->Register_For_Rendering();
  TextureCategoryClass* before = Category_Of(model);
  // The quad has no texture, so null is replaced by null. Without a check for equal textures, the
  // polygons could be moved and their old category left pending.
  VertexFormatContainerClass::Change_Polygon_Renderer_Texture(model->Peek_Polygon_Renderer_List(), nullptr, nullptr,
                                                              0, 0);
  EXPECT_EQ(Category_Of(model), before);
  EXPECT_EQ(DX8MeshRenderer::Get_Pending_Category_Count(), 0);
}

TEST_F(MeshRender, APassWithMoreThan64KeysGetsACategoryForEach) {
  // 70 triangles, each with a shader of its own.
  MeshFile m;
  std::vector<uint32_t> ids;
  for (int i = 0; i < 70; ++i) {
    m.verts.emplace_back(float(i), 0.0f, 0.0f);
    m.verts.emplace_back(float(i), 1.0f, 0.0f);
    m.verts.emplace_back(float(i) + 1.0f, 0.0f, 0.0f);
    m.tris.push_back({uint32_t(3 * i), uint32_t(3 * i + 1), uint32_t(3 * i + 2)});
    ids.push_back(uint32_t(i));
  }
  auto mesh = Load_Mesh(m, [&ids](ChunkWriterClass& w) {
    std::vector<Q3DShaderStruct> shaders;
    for (int i = 0; i < 70; ++i) {
      // The first two values repeat every ten shaders and DepthCompare changes with each ten,
      // which makes all 70 different. Shader 27 gives (1, 3) with 2, and shader 37 gives (1, 3)
      // with 3.
      Q3DShaderStruct r = meshtest::Shader_Record(uint8_t(i % 2), uint8_t(i / 2 % 5), 0);
      r.DepthCompare = uint8_t(i / 10);
      shaders.push_back(r);
    }
    meshtest::Write_Material_Info(w, 1, 70);
    meshtest::Write_Shaders(w, shaders);
    w.Begin_Chunk(0x38);
    meshtest::Write_U32s(w, 0x3A, ids);
    w.End_Chunk();
  });
  MeshDataClass* model = mesh->Peek_Model();
  model->Register_For_Rendering();
  VertexFormatContainerClass* container = Category_Of(model)->Peek_Container();
  EXPECT_EQ(container->Peek_Categories(0).size(), 70u);
  // 70 triangles of three indices each; none is lost or stored twice when the keys are split up.
  EXPECT_EQ(container->Get_Used_Indices(), 210u);
  MeshRenderer.Add_Render_Tasks(mesh.get());
  Log()->Clear();
  DX8MeshRenderer::Flush();
  EXPECT_EQ(Draw_Count(), 70u);
}

TEST_F(MeshRender, PassesAndSkinsOfAnUnregisteredModelAreIgnored) {
  auto mesh = Load_Mesh(Quad());
  auto* pass = new MaterialPassClass;
  // Nothing has registered the model, so each call must return without queueing. The reference
  // counts of 1 below show that no task kept the pass or the mesh.
  MeshRenderer.Add_Material_Pass(mesh.get(), pass, false);
  MeshRenderer.Add_Material_Pass(mesh.get(), pass, true);
  MeshRenderer.Add_Visible_Skin(mesh.get());
  MeshRenderer.Add_Render_Tasks(mesh.get());
  EXPECT_EQ(pass->Num_Refs(), 1);
  EXPECT_EQ(mesh->Num_Refs(), 1);
  pass->Release_Ref();
}

TEST_F(MeshRender, SkinsShareTheFramesDynamicVerticesNewestFirst) {
  auto skin_of = [](int vertices) {
    MeshFile m = Grid(vertices);
    m.attributes = 0x20000;  // skin
    // One bone index per vertex, all of them bone 0.
    m.bones.assign(size_t(vertices), 0);
    return Load_Mesh(m);
  };
  auto first = skin_of(100);
  auto second = skin_of(50);
  ASSERT_TRUE(first->Peek_Model()->Get_Flag(MeshGeometryClass::SKIN));
  first->Peek_Model()->Register_For_Rendering();
  second->Peek_Model()->Register_For_Rendering();
  ASSERT_EQ(DX8MeshRenderer::Peek_Skin_Containers().size(), 1u);
  SkinVertexFormatContainerClass* container = DX8MeshRenderer::Peek_Skin_Containers()[0];
  // A skin needs both calls: the tasks say what to draw, and the visible list says whose vertices
  // are to be written this frame.
  for (MeshClass* mesh : {first.get(), second.get()}) {
    MeshRenderer.Add_Render_Tasks(mesh);
    MeshRenderer.Add_Visible_Skin(mesh);
  }
  EXPECT_EQ(container->Get_Visible_Skin_Vertex_Count(), 150u);
  ReportCapture reports;  // no tree to deform by: drawn in the bind pose
  Log()->Clear();
  DX8MeshRenderer::Flush();
  // The skin added last is written first, so the 50 vertices of the second skin start at 0 and the
  // first skin follows at 50.
  EXPECT_EQ(second->Get_Vertex_Base_Offset(), 0u);
  EXPECT_EQ(first->Get_Vertex_Base_Offset(), 50u);
  EXPECT_EQ(Draw_Count(), 2u);
  EXPECT_EQ(container->Get_Visible_Skin_Vertex_Count(), 0u);
  EXPECT_EQ(first->Peek_Next_Visible_Skin(), nullptr);
}

TEST_F(MeshRender, SkinsPast16BitVerticesInOneFrameAreLeftOut) {
  auto skin_of = [](int vertices) {
    MeshFile m = Grid(vertices);
    m.attributes = 0x20000;
    m.bones.assign(size_t(vertices), 0);
    return Load_Mesh(m);
  };
  // Each skin fits in 16 bits alone, but together they need 80000 vertices.
  auto first = skin_of(40000);
  auto second = skin_of(40000);
  first->Peek_Model()->Register_For_Rendering();
  second->Peek_Model()->Register_For_Rendering();
  for (MeshClass* mesh : {first.get(), second.get()}) {
    MeshRenderer.Add_Render_Tasks(mesh);
    MeshRenderer.Add_Visible_Skin(mesh);
  }
  ReportCapture reports;
  Log()->Clear();
  DX8MeshRenderer::Flush();
  // The skin queued last is written first; the other would pass 65535 vertices and is not drawn.
  EXPECT_EQ(second->Get_Vertex_Base_Offset(), 0u);
  // 0xFFFF marks a skin whose vertices were not written this frame; its queued task then draws
  // nothing.
  EXPECT_EQ(first->Get_Vertex_Base_Offset(), 0xFFFFu);
  EXPECT_EQ(Draw_Count(), 1u);
  EXPECT_TRUE(reports.Contains("VisibleSkinVertexCount"));
}

TEST_F(MeshRender, EachMeshDrawsUnderTheLightsItWasRenderedWith) {
  auto dim = Load_Mesh(Quad());
  // Both meshes sit in one category, so the lights have to change between two draws of the same
  // category and not just between categories.
  MeshClass* bright = static_cast<MeshClass*>(dim->Clone());  // same model, same category
  dim->Set_Position(Vector3(0, 0, -10));
  bright->Set_Position(Vector3(0, 0, -10));
  dim->Peek_Model()->Register_For_Rendering();

  LightingEnvironmentClass dim_lights, bright_lights;
  dim_lights.Reset(Vector3(0, 0, -10), Vector3(0.2f, 0.2f, 0.2f));
  bright_lights.Reset(Vector3(0, 0, -10), Vector3(0.8f, 0.8f, 0.8f));
  const bool was_static = QF3D::Are_Static_Sort_Lists_Enabled();
  QF3D::Enable_Static_Sort_Lists(true);  // the walk records the environment
  for (auto [mesh, lights] : {std::pair{dim.get(), &dim_lights}, std::pair{bright, &bright_lights}}) {
    // Each context is gone before the flush, so the lighting must be recorded with the mesh while
    // Render runs.
    RenderContextClass context(Camera);
    context.light_environment = lights;
    mesh->Render(context);
  }
  QF3D::Enable_Static_Sort_Lists(was_static);

  Log()->Clear();
  DX8MeshRenderer::Flush();
  std::vector<uint32_t> ambient;
  plat::d3d8::CallLog* log = Log();
  for (size_t i = 0; i < log->Count(); ++i) {
    const plat::d3d8::CallRecord& call = log->At(i);
    // Args[0] is the state being set and Args[1] its value, so this collects the ambient colors in
    // the order they reach the device.
    if (std::string(call.Name) == "SetRenderState" && call.Args[0] == D3DRS_AMBIENT) ambient.push_back(call.Args[1]);
  }
  // Newest first: the bright mesh, then the dim one, each under its own ambient light.
  ASSERT_EQ(ambient.size(), 2u);
  // The lowest byte is one color channel, and all three channels are equal here: 0.8 * 255 = 204
  // and 0.2 * 255 = 51.
  EXPECT_EQ(ambient[0] & 0xFF, 204u);
  EXPECT_EQ(ambient[1] & 0xFF, 51u);
  EXPECT_EQ(Draw_Count(), 2u);
  bright->Release_Ref();
}
