// The engine's static front: settings, start and shut-down, and the frame cycle's order of calls on
// the recording device.

#include <gtest/gtest.h>

#include <string>

#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "core_test_util.h"
#include "engine/core/camera.h"
#include "engine/core/lightenv.h"
#include "engine/core/scene.h"
#include "engine/core/sortlist.h"
#include "engine/device/dx8vertexbuffer.h"
#include "tests/support/chunk_buffer.h"

using coretest::TestObj;

namespace {

// Drives the static QF3D front and checks its settings, the render states it sets and the order in
// which it calls out during a frame, Init and Shutdown. Hooks are filled with lambdas that append
// a word to this one string, so a single comparison checks both which calls came and in what
// order. It has to be cleared before each phase that is compared. The QF3DTest cases run on the
// recording fixture, while the life-cycle cases start and stop the engine themselves and put the
// real Direct3D create function back at the end.
std::string Trace;
void Note(const char* what) { Trace += std::string(what) + ";"; }

class QF3DTest : public coretest::RecordingEngine {
 protected:
  void SetUp() override {
    coretest::RecordingEngine::SetUp();
    // Cleared after the base has started the engine, so nothing noted during start-up counts.
    Trace.clear();
  }
};

}  // namespace

TEST_F(QF3DTest, NPatchLevelClampsAndInvalidatesOnOnOffChanges) {
  // Static so that the captureless lambda can reach it; a static also keeps its value between
  // runs, hence the reset on the next line.
  static int invalidations;
  invalidations = 0;
  DX8Hooks.Mesh_Renderer_Invalidate = [] { ++invalidations; };
  // 0 is raised to 1, the level at which patches are off, so nothing switches and nothing is
  // invalidated.
  QF3D::Set_NPatch_Level(0);
  EXPECT_EQ(QF3D::Get_NPatch_Level(), 1u);
  EXPECT_EQ(invalidations, 0);
  // Each row holds the level set, the level read back and the running total of invalidations.
  // Going from 1 to 4 switches patches on and counts one; 6 and 9 (held at 8) stay on and add
  // none; returning to 1 counts the second, and repeating 1 adds nothing.
  const struct {
    uint32_t level;
    uint32_t stored;
    int invalidations;
  } steps[] = {{4, 4, 1}, {6, 6, 1}, {9, 8, 1}, {8, 8, 1}, {1, 1, 2}, {1, 1, 2}};
  for (const auto& s : steps) {
    QF3D::Set_NPatch_Level(s.level);
    EXPECT_EQ(QF3D::Get_NPatch_Level(), s.stored) << s.level;
    EXPECT_EQ(invalidations, s.invalidations) << s.level;
  }
  QF3D::Enable_Sorting(false);
  EXPECT_FALSE(QF3D::Is_Sorting_Enabled());
  EXPECT_EQ(invalidations, 3);
  // The setting is static and would carry over into later tests, so it is switched back on.
  QF3D::Enable_Sorting(true);
}

TEST_F(QF3DTest, TextureSettings) {
  static int filter_rebuilds, texture_invalidations;
  filter_rebuilds = texture_invalidations = 0;
  DX8Hooks.Init_Texture_Filters = [] { ++filter_rebuilds; };
  QF3D::Set_Texture_Filter(-1);
  EXPECT_EQ(QF3D::Get_Texture_Filter(), 0);
  QF3D::Set_Texture_Filter(7);
  EXPECT_EQ(QF3D::Get_Texture_Filter(), 2);
  // Both calls rebuilt the filters, even though both values had to be brought into the range 0 to
  // 2.
  EXPECT_EQ(filter_rebuilds, 2);
  QF3D::Set_Texture_Filter(0);

  // Without an asset manager nothing is invalidated; with one, only a change of value does.
  QF3D::Set_Texture_Reduction(1);
  QF3DHooks.Invalidate_Asset_Textures = [] { ++texture_invalidations; };
  QF3D::Set_Texture_Reduction(1);
  EXPECT_EQ(texture_invalidations, 0);
  QF3D::Set_Texture_Reduction(2);
  EXPECT_EQ(texture_invalidations, 1);
  EXPECT_EQ(QF3D::Get_Texture_Reduction(), 2);
  // The explicit call invalidates without any change of value, which makes the total 2.
  QF3D::Invalidate_Textures_And_Meshes();
  EXPECT_EQ(texture_invalidations, 2);
  QF3D::Set_Texture_Reduction(0);
}

TEST_F(QF3DTest, PixelToScreenClamps) {
  const struct {
    int x, y;
    float sx, sy;
  } cases[] = {{-5, 900, 0.0f, 1.0f}, {400, 150, 0.5f, 0.25f}, {800, 0, 1.0f, 0.0f}};
  for (const auto& c : cases) {
    // Starting at -1, which is outside the result range, shows that both outputs are written. On
    // the 800 by 600 target, (400, 150) gives 400 / 800 = 0.5 and 150 / 600 = 0.25, while -5 and
    // 900 are held at 0 and 1.
    float sx = -1, sy = -1;
    QF3D::Pixel_To_Screen(c.x, c.y, &sx, &sy);
    EXPECT_EQ(sx, c.sx);
    EXPECT_EQ(sy, c.sy);
  }
  EXPECT_TRUE(QF3D::Is_Windowed());
  EXPECT_GE(QF3D::Get_Render_Device_Count(), 1);
}

TEST_F(QF3DTest, SceneRenderSetsAmbientAndFillMode) {
  SceneClass* scene = new SceneClass;
  CameraClass* camera = new CameraClass;
  QF3D::Begin_Render(true, true);
  QF3D::Render(scene, camera);
  // A new scene that nobody has configured already has this grey ambient light and solid polygons.
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_AMBIENT), 0x007F7F7Fu);
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_FILLMODE), DWORD(D3DFILL_SOLID));

  // Colours above 1 are clamped before packing, so no channel carries into the next.
  scene->Set_Ambient_Light(Vector3(1.5f, 0.0f, 2.0f));
  scene->Set_Polygon_Mode(SceneClass::LINE);
  QF3D::Render(scene, camera);
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_AMBIENT), 0x00FF00FFu);
  // The clamp applies to the packed render state alone; the wrapper still returns the colour as it
  // was set.
  EXPECT_EQ(DX8Wrapper::Get_Ambient(), Vector3(1.5f, 0.0f, 2.0f));
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_FILLMODE), DWORD(D3DFILL_WIREFRAME));
  scene->Set_Polygon_Mode(7);  // unknown: the state stays
  QF3D::Render(scene, camera);
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_FILLMODE), DWORD(D3DFILL_WIREFRAME));
  scene->Set_Polygon_Mode(SceneClass::POINT);
  QF3D::Render(scene, camera);
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_FILLMODE), DWORD(D3DFILL_POINT));

  // A single-object render draws solid again and applies the context's light environment.
  TestObj obj;
  RenderContextClass context(*camera);
  LightingEnvironmentClass env;
  env.Reset(Vector3(0, 0, 0), Vector3(0.25f, 0.5f, 1.0f));
  context.light_environment = &env;
  QF3D::Render(obj, context);
  EXPECT_EQ(obj.Renders, 1);
  EXPECT_EQ(obj.Updates, 1);
  // The scene above left the device in point mode, so a solid state here shows that this overload
  // sets the fill mode itself.
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_FILLMODE), DWORD(D3DFILL_SOLID));
  // Packing cuts off the fraction: 0.25 * 255 = 63.75 gives 3F and 0.5 * 255 = 127.5 gives 7F.
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_AMBIENT), 0x003F7FFFu);
  QF3D::End_Render(false);
  scene->Release_Ref();
  camera->Release_Ref();
}

TEST_F(QF3DTest, FrameCycleOrder) {
  QF3DHooks.Texture_Loader_Update = [](void (*)()) { Note("loader"); };
  QF3DHooks.Movie_Capture_Update = [] { Note("capture"); };
  QF3DHooks.Mesh_Renderer_Set_Camera = [](CameraClass*) { Note("camera"); };
  QF3DHooks.Mesh_Renderer_Flush = [] { Note("mesh"); };
  QF3DHooks.Shader_Renderer_Flush = [] { Note("shd"); };
  QF3DHooks.Sorting_Renderer_Flush = [] { Note("sorting"); };
  QF3DHooks.Mesh_Renderer_Clear_Pending_Delete_Lists = [] { Note("pending"); };

  // Notes whether the static sort lists are switched on at the moment it is drawn. The plain
  // "sorted" expected below means they are off while their own contents are rendered, and the
  // check after Render shows them on again.
  struct Sorted : TestObj {
    void Render(RenderContextClass&) override {
      Note(QF3D::Are_Static_Sort_Lists_Enabled() ? "sorted-with-lists-on" : "sorted");
    }
  };
  SceneClass* scene = new SceneClass;
  CameraClass* camera = new CameraClass;
  Sorted* sorted = new Sorted;
  QF3D::Enable_Static_Sort_Lists(true);
  QF3D::Sync(1000);
  // Frame time is the difference between the last two Sync values, 1016 - 1000 = 16, so two calls
  // are needed.
  QF3D::Sync(1016);
  EXPECT_EQ(QF3D::Get_Frame_Time(), 16u);
  // The frame counter is static and runs on across tests, so the check further down compares
  // against this starting value.
  const uint32_t frames = QF3D::Get_Frame_Count();

  coretest::Log()->Clear();
  QF3D::Begin_Render(true, true, Vector3(0, 0, 1));
  EXPECT_EQ(Trace, "loader;capture;");
  EXPECT_EQ(coretest::Calls("Clear").size(), 1u);
  EXPECT_EQ(coretest::Calls("BeginScene").size(), 1u);
  // Begin_Render puts the dynamic vertex buffer back to its start for the new frame.
  EXPECT_EQ(VertexBufferLockClass::Get_Write_Position(BUFFER_TYPE_DYNAMIC_DX8), 0);

  Trace.clear();
  QF3D::Add_To_Static_Sort_List(sorted, 5);
  QF3D::Render(scene, camera);
  // The meshes are flushed twice: once for the scene, and again after the static sort lists, so
  // that meshes queued while those were drawn come out too. Sorted triangles follow, and the
  // pending deletes are cleared last, when the flushes are done.
  EXPECT_EQ(Trace, "camera;mesh;shd;sorted;mesh;sorting;pending;");
  EXPECT_TRUE(QF3D::Are_Static_Sort_Lists_Enabled());
  // The list took a reference when the object was added and has let go of it after drawing, which
  // leaves the creator's.
  EXPECT_EQ(sorted->Num_Refs(), 1);

  Trace.clear();
  QF3D::End_Render(true);
  // The sorting renderer is flushed once more, so triangles queued after the last Render still
  // make it into the frame.
  EXPECT_EQ(Trace, "sorting;");
  EXPECT_EQ(coretest::Calls("EndScene").size(), 1u);
  EXPECT_EQ(coretest::Calls("Present").size(), 1u);
  EXPECT_EQ(QF3D::Get_Frame_Count(), frames + 1);
  QF3D::Enable_Static_Sort_Lists(false);
  sorted->Release_Ref();
  scene->Release_Ref();
  camera->Release_Ref();
}

TEST_F(QF3DTest, StaticSortLists) {
  StaticSortListClass* standard = QF3D::Get_Static_Sort_List();
  ASSERT_NE(standard, nullptr);
  // Null is ignored and the current list stays in use.
  QF3D::Set_Static_Sort_List(nullptr);
  EXPECT_EQ(QF3D::Get_Static_Sort_List(), standard);
  StandardSortListClass mine;
  QF3D::Set_Static_Sort_List(&mine);
  TestObj* obj = new TestObj;
  // Levels 1 to 32 are accepted, while 0 and 33 are dropped without taking a reference. Three of
  // the five calls are stored, so the object has 1 + 3 = 4 references, and the repeated level 1
  // makes a second entry.
  for (unsigned level : {0u, 1u, 32u, 33u, 1u}) QF3D::Add_To_Static_Sort_List(obj, level);
  EXPECT_EQ(mine.Count(1), 2);
  EXPECT_EQ(mine.Count(32), 1);
  EXPECT_EQ(mine.Count(0), 0);
  EXPECT_EQ(obj->Num_Refs(), 4);
  CameraClass camera;
  RenderContextClass context(camera);
  mine.Render_And_Clear(context);
  // Drawn once for each entry, so the object stored twice at level 1 is drawn twice there.
  EXPECT_EQ(obj->Renders, 3);
  EXPECT_EQ(obj->Num_Refs(), 1);
  // The engine has to stop using the list before it goes out of scope, because it lives on this
  // test's stack.
  QF3D::Reset_Static_Sort_List();
  EXPECT_EQ(QF3D::Get_Static_Sort_List(), standard);
  obj->Release_Ref();
}

namespace {

class AvailableFile : public MemoryFile {
 public:
  using MemoryFile::MemoryFile;
  // Answers true whatever the argument, so a check for the file's presence cannot stop its bytes
  // from being read.
  bool Is_Available(bool) override { return true; }
};

class DazzleFactory : public FileFactoryClass {
 public:
  // Hands out a new file that has to come back through Return_File, where it is deleted. The text
  // holds one section with one entry, which is what the dazzle hook counts.
  FileClass* Get_File(const char* name) override {
    Note(name);
    const std::string text = "[Dazzles_List]\r\n0=Sun\r\n";
    return new AvailableFile(Bytes(text.begin(), text.end()));
  }
  void Return_File(FileClass* file) override {
    Note("returned");
    delete file;
  }
};

}  // namespace

TEST(QF3DLifeCycle, StartReadsDazzlesAndShutdownRunsInOrder) {
  coretest::Ensure_Math();
  Trace.clear();
  QF3DHooks = QF3DEngineHooks{};
  DX8Hooks = DX8DeviceHooks{};
  DazzleFactory factory;
  // The global factory is about to point at an object on this stack, so the old one is kept to be
  // put back at the end.
  FileFactoryClass* previous = TheFileFactory;
  TheFileFactory = &factory;
  QF3DHooks.Dazzle_Init_From_INI = [](INIClass& ini) {
    // Looks into the parsed INI, so the word "dazzles" shows that the file's contents arrived and
    // not merely that the hook was called.
    Note(ini.Entry_Count("Dazzles_List") == 1 ? "dazzles" : "dazzles-empty");
  };
  // A null name is noted as "sounds", and the trace below expects exactly that from Init.
  QF3DHooks.Animated_Sound_Init = [](const char* file) { Note(file ? file : "sounds"); };
  QF3DHooks.LOD_Optimizer_Free = [] { Note("lod"); };
  QF3DHooks.Dazzle_Deinit = [] { Note("dazzle-free"); };
  QF3DHooks.Free_Assets = [] { Note("assets"); };
  QF3DHooks.Free_Recreatable_Textures = [] { Note("recreatable"); };
  QF3DHooks.Animated_Sound_Shutdown = [] { Note("sounds-free"); };
  DX8Wrapper::Set_Direct3D_Create_Function(&coretest::Create_Recording);

  ASSERT_EQ(QF3D::Init(nullptr), 0);
  EXPECT_TRUE(QF3D::Is_Initted());
  // The INI file goes back to its factory after the dazzles have been read from it and before the
  // sounds start.
  EXPECT_EQ(Trace, "DAZZLE.INI;dazzles;returned;sounds;");
  Trace.clear();
  EXPECT_EQ(QF3D::Shutdown(), 0);
  EXPECT_EQ(Trace, "lod;dazzle-free;assets;recreatable;sounds-free;");
  EXPECT_FALSE(QF3D::Is_Initted());
  EXPECT_FALSE(DX8Wrapper::Is_Initted());
  // Shutdown also drops the standard sort list, so the getter returns null until the next Init.
  EXPECT_EQ(QF3D::Get_Static_Sort_List(), nullptr);

  // A failing device factory: result 5, nothing initialised.
  DX8Wrapper::Set_Direct3D_Create_Function([](UINT) -> IDirect3D8* { return nullptr; });
  EXPECT_EQ(QF3D::Init(nullptr), 5);
  EXPECT_FALSE(QF3D::Is_Initted());
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
  TheFileFactory = previous;
  QF3DHooks = QF3DEngineHooks{};
}

TEST(QF3DLifeCycle, LiteModeNeverReachesTheDevice) {
  Trace.clear();
  QF3DHooks = QF3DEngineHooks{};
  QF3DHooks.Dazzle_Init_From_INI = [](INIClass&) { Note("dazzles"); };
  QF3DHooks.Texture_Loader_Update = [](void (*)()) { Note("loader"); };
  DX8Wrapper::Set_Direct3D_Create_Function(&coretest::Create_Recording);
  // The third argument asks for lite mode. Init succeeds with 0, yet Is_Initted stays false, and
  // the frame calls below return 0 without doing their work.
  ASSERT_EQ(QF3D::Init(nullptr, nullptr, true), 0);
  EXPECT_FALSE(QF3D::Is_Initted());
  EXPECT_EQ(QF3D::Begin_Render(true, true), 0);
  SceneClass* scene = new SceneClass;
  CameraClass* camera = new CameraClass;
  EXPECT_EQ(QF3D::Render(scene, camera), 0);
  EXPECT_EQ(QF3D::End_Render(), 0);
  EXPECT_EQ(Trace, "");
  // No frustum was rebuilt, so Render returned before it applied the camera.
  EXPECT_EQ(camera->Get_Frustum_Rebuild_Count(), 0u);
  // The wrapper's state is read before Shutdown and compared afterwards, so the check holds
  // whether or not lite mode brought the wrapper up.
  const bool wrapper_up = DX8Wrapper::Is_Initted();
  EXPECT_EQ(QF3D::Shutdown(), 0);
  EXPECT_EQ(DX8Wrapper::Is_Initted(), wrapper_up);  // lite: the wrapper is not shut down here
  // QF3D's own Shutdown leaves the wrapper alone in this mode, so the test closes it for those
  // that follow.
  if (DX8Wrapper::Is_Initted()) DX8Wrapper::Shutdown();
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
  scene->Release_Ref();
  camera->Release_Ref();
  QF3DHooks = QF3DEngineHooks{};
}

TEST(QF3DLifeCycle, DeviceDependentPartsComeAndGoInOrder) {
  coretest::Ensure_Math();
  Trace.clear();
  QF3DHooks = QF3DEngineHooks{};
  DX8Hooks = DX8DeviceHooks{};
  DX8Hooks.Create_Missing_Texture = [] { Note("missing"); };
  DX8Hooks.Init_Texture_Filters = [] { Note("filters"); };
  DX8Hooks.Mesh_Renderer_Init = [] { Note("mesh"); };
  DX8Hooks.Shader_Renderer_Init = [] { Note("shd"); };
  DX8Hooks.Box_Material_Init = [] { Note("box"); };
  DX8Hooks.Vertex_Material_Init_Presets = [] { Note("presets"); };
  DX8Hooks.Point_Group_Init_Shared_Tables = [] { Note("points"); };
  DX8Hooks.Shatter_System_Init = [] { Note("shatter"); };
  DX8Hooks.Texture_Loader_Start = [] { Note("loader"); };
  // Names with a leading ~ mark the tear-down half of a pair, which makes the two traces easy to
  // compare.
  DX8Hooks.Texture_Loader_Stop = [] { Note("~loader"); };
  DX8Hooks.Sorting_Renderer_Deinit = [] { Note("~sorting"); };
  DX8Hooks.Shatter_System_Shutdown = [] { Note("~shatter"); };
  DX8Hooks.Point_Group_Free_Shared_Tables = [] { Note("~points"); };
  DX8Hooks.Vertex_Material_Shutdown_Presets = [] { Note("~presets"); };
  DX8Hooks.Box_Material_Release = [] { Note("~box"); };
  DX8Hooks.Shader_Renderer_Shutdown = [] { Note("~shd"); };
  DX8Hooks.Mesh_Renderer_Shutdown = [] { Note("~mesh"); };
  DX8Hooks.Release_Missing_Texture = [] { Note("~missing"); };
  DX8Wrapper::Set_Direct3D_Create_Function(&coretest::Create_Recording);
  ASSERT_EQ(QF3D::Init(nullptr), 0);
  EXPECT_EQ(QF3D::Set_Device_Resolution(99, 800, 600, 32, 1), 5);  // no such device
  // Drops whatever Init and the refused device noted, so the next trace belongs to the successful
  // call alone.
  Trace.clear();
  ASSERT_EQ(QF3D::Set_Device_Resolution(0, 800, 600, 32, 1), 0);
  EXPECT_EQ(Trace, "missing;filters;mesh;shd;box;presets;points;shatter;loader;");
  Trace.clear();
  QF3D::Shutdown();
  // Tear-down mirrors the start in reverse, from the loader back to the missing texture. Two
  // entries have no partner: the sorting renderer appears here alone, and the texture filters
  // appear at the start alone.
  EXPECT_EQ(Trace, "~loader;~sorting;~shatter;~points;~presets;~box;~shd;~mesh;~missing;");
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
  DX8Hooks = DX8DeviceHooks{};
}
