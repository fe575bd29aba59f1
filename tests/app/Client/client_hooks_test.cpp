// The client's hook installation: every table filled in one call and left as it was after the removal,
// and the client's mesh tables working on a real mesh, real animation combos and dynamic-window frames.

#include "app/Client/client_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "app/Audio/sound_library.h"
#include "app/Client/client_mesh_hooks.h"
#include "app/Client/dynawin.h"
#include "app/Client/dynawin_elements.h"
#include "app/Client/font_sys.h"
#include "app/Client/interface_scene.h"
#include "app/Client/render_obj_gadget.h"
#include "app/Client/rect3d.h"
#include "app/Client/ui_mesh.h"
#include "app/shared/ro_funcs.h"
#include "app/kernel/kernel.h"
#include "engine/audio/audio_hooks.h"
#include "engine/audio/sound_scene_obj.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/bitmap2d.h"
#include "engine/core/camera.h"
#include "engine/core/dazzle.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/scene.h"
#include "engine/core/segline.h"
#include "engine/core/simple_draw.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/texture.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshdata.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/shatter.h"
#include "engine/mesh/vertmat.h"
#include "engine/models/hanim.h"
#include "engine/models/hcombo.h"
#include "engine/models/particles/particle_buffer.h"
#include "engine/models/particles/particle_emitter.h"
#include "tests/engine/core/core_test_util.h"
#include "tests/engine/mesh/mesh_fixtures.h"
#include "tests/engine/models/particle_fixtures.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

namespace {

// ---- every slot of every library, through the census ----

// The value of every slot, in census order.
std::vector<uintptr_t> Slot_Values() {
  std::vector<uintptr_t> values;
  // Tables are walked in census order and each table's slots in theirs, so the same index means
  // the same slot in any two results. Changed relies on that, because the values carry no names.
  for (const HookSlotTable& table : Client_Hook_Slot_Tables())
    for (const HookSlot& slot : table) values.push_back(slot.Peek());
  return values;
}

// The names of the slots whose values differ between two walks.
std::vector<std::string> Changed(const std::vector<uintptr_t>& a, const std::vector<uintptr_t>& b) {
  std::vector<std::string> names;
  // The index runs on across all tables rather than restarting in each, to match the flat list
  // Slot_Values builds.
  size_t i = 0;
  for (const HookSlotTable& table : Client_Hook_Slot_Tables())
    for (const HookSlot& slot : table) {
      // The size checks keep a snapshot shorter than the census from being read past its end;
      // slots beyond it are passed over, not reported as changed.
      if (i < a.size() && i < b.size() && a[i] != b[i]) names.push_back(slot.Name);
      ++i;
    }
  return names;
}

// Copying to std::string makes the comparisons below go by text; comparing two lists of const
// char* would compare addresses.
std::vector<std::string> Names(const std::vector<const char*>& names) { return {names.begin(), names.end()}; }

TEST(ClientHooks, InstallFillsEveryClientSlotAndRemoveLeavesEverySlotAsBefore) {
  // The removal is judged against this snapshot, not against zeros, so it has to be taken before
  // the first install.
  const std::vector<uintptr_t> before = Slot_Values();
  Install_Client_Engine_Hooks();
  // Comparing with an empty list instead of checking a flag makes a failure print the names of the
  // slots left empty.
  EXPECT_EQ(Names(Empty_Client_Hook_Slots(false)), std::vector<std::string>{}) << "left empty by the install";
  const std::vector<uintptr_t> once = Slot_Values();
  Install_Client_Engine_Hooks();  // twice is harmless: the same entries again
  EXPECT_EQ(Changed(once, Slot_Values()), std::vector<std::string>{});

  Remove_Client_Engine_Hooks();
  EXPECT_EQ(Changed(before, Slot_Values()), std::vector<std::string>{}) << "not put back by the removal";
  Remove_Client_Engine_Hooks();  // twice too
  EXPECT_EQ(Changed(before, Slot_Values()), std::vector<std::string>{});
  // Without the install every slot the install fills is empty again, and the check names them.
  const std::vector<std::string> empty = Names(Empty_Client_Hook_Slots(false));
  // Two slots stand for the rest here: one that is a member of a device table and one that is a
  // hook of its own.
  EXPECT_NE(std::find(empty.begin(), empty.end(), "DX8DeviceHooks::Prepare_Window"), empty.end());
  EXPECT_NE(std::find(empty.begin(), empty.end(), "Convert_Q3D_Shader_Record"), empty.end());
}

TEST(ClientHooks, TheCensusNamesEverySlotOnceAndEveryStepFillsSomething) {
  std::set<std::string> names;
  size_t count = 0;
  for (const HookSlotTable& table : Client_Hook_Slot_Tables()) {
    EXPECT_FALSE(table.empty());
    for (const HookSlot& slot : table) {
      // This has to stop the test, since the next line builds a std::string from the name and that
      // is undefined for null.
      ASSERT_NE(slot.Name, nullptr);
      // The insertion reports false when the name is already in the set, and that is how a slot
      // listed twice, even in two different tables, is found.
      EXPECT_TRUE(names.insert(slot.Name).second) << "named twice: " << slot.Name;
      ++count;
    }
  }
  EXPECT_EQ(names.size(), count);

  // Each step, installed alone, fills at least one slot, and its removal empties what it filled.
  for (const ClientHookStep& step : Client_Hook_Steps()) {
    // The snapshot is taken afresh for each step, so a step is measured only against the state the
    // steps before it left, which the last check of the loop has shown to be their own starting
    // state.
    const std::vector<uintptr_t> before = Slot_Values();
    step.Install();
    // Only a changed value counts as filled. A step that wrote what a slot already held would fail
    // here, so this loop must run without the full install in place.
    EXPECT_FALSE(Changed(before, Slot_Values()).empty()) << step.Name << " fills nothing";
    step.Remove();
    EXPECT_EQ(Changed(before, Slot_Values()), std::vector<std::string>{}) << step.Name;
  }
}

TEST(ClientHooks, ButtonOverlaysShowTheirTextsAlternateColour) {
  Install_Client_Engine_Hooks();
  // The hook is fetched after the install and checked before use, because the calls below go
  // straight through the pointer.
  const OverlayAltColorHook use_alt = Get_Overlay_Alt_Color_Hook();
  ASSERT_NE(use_alt, nullptr);
  auto* text = new FontSys(TextEntryClass(), nullptr, "Accept");
  EXPECT_EQ(text->Get_Alt_Color(), 0);
  use_alt(text, true);
  EXPECT_EQ(text->Get_Alt_Color(), 1);
  use_alt(text, false);
  EXPECT_EQ(text->Get_Alt_Color(), 0);
  auto* other = new coretest::TestObj;  // not a text: nothing to switch
  // Nothing is expected of the result; the call passes by returning normally for an object that is
  // not a FontSys.
  use_alt(other, true);
  other->Release_Ref();
  text->Release_Ref();
  Remove_Client_Engine_Hooks();
}

// ---- a mesh ----

// A 2 x 2 quad facing +z with two vertex materials (diffuse white), one opaque shader, and pass 0
// using material 0 and the shader.
MeshClass* Load_Quad_Mesh() {
  meshtest::MeshFile m;
  m.verts = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  // The two triangles share the diagonal from vertex 0 to vertex 2, and the second starts at
  // vertex 2. The polygon corner table in ClientMeshEntriesReachTheModel depends on this order:
  // polygon 1 has corners 2, 3, 0.
  m.tris = {{0, 1, 2}, {2, 3, 0}};
  MemoryFile in(meshtest::Mesh_Bytes(m, [](ChunkWriterClass& w) {
    meshtest::Write_Material_Info(w, 1, 1);
    meshtest::Write_Shaders(w, {meshtest::Shader_Record(1, 0, 0)});
    meshtest::Write_Vertex_Materials(w, {"First", "Second"});
    // Both index lists belong to the pass, so they must be written between Begin_Chunk and
    // End_Chunk. Each has a single entry, which serves the whole mesh.
    w.Begin_Chunk(0x38);
    meshtest::Write_U32s(w, 0x39, {0});
    meshtest::Write_U32s(w, 0x3A, {0});
    w.End_Chunk();
  }));
  ChunkReaderClass r(&in);
  // The reader has to be inside the mesh's chunk before Load_Q3D reads from it, and the memory
  // file must outlive the reader.
  EXPECT_TRUE(r.Open_Chunk());
  auto* mesh = new MeshClass;
  EXPECT_EQ(mesh->Load_Q3D(r), 0);
  // The caller receives the reference made by new and must release it.
  return mesh;
}

// Gives each test a freshly loaded quad with the hooks installed around its whole life: they go in
// before the mesh is loaded and come out after it is released.
class MeshTables : public ::testing::Test {
 protected:
  void SetUp() override {
    // The math tables are shared by the whole process and another test may have set them up
    // already.
    if (!QFMath::Is_Initialized()) QFMath::Init();
    Install_Client_Engine_Hooks();
    Mesh = Load_Quad_Mesh();
    ASSERT_NE(Mesh->Peek_Model(), nullptr);
    // This is a borrowed pointer: it takes no reference, stays valid only as long as the mesh's
    // model does, and is not released in TearDown.
    Info = Mesh->Peek_Model()->Peek_Material_Info();
    // The loops over materials 0 and 1 in the tests rely on this count, which comes from the names
    // "First" and "Second" in the loaded mesh.
    ASSERT_EQ(Info->Vertex_Material_Count(), 2);
  }
  void TearDown() override {
    Mesh->Release_Ref();
    Remove_Client_Engine_Hooks();
  }
  // Looks the description up through the mesh's present model on every call. Once a change gives a
  // mesh its own model, a reference obtained earlier still points into the old one, so call this
  // again.
  MeshMaterialDescClass& Desc(MeshClass* mesh) const { return *mesh->Peek_Model()->Peek_Current_Material_Desc(); }
  // A clone sharing the model, so that the changes that make it private show.
  MeshClass* Clone() const { return static_cast<MeshClass*>(Mesh->Clone()); }

  MeshClass* Mesh = nullptr;
  MaterialInfoClass* Info = nullptr;
};

TEST_F(MeshTables, ColoursAndOpacityChangeEveryVertexMaterialAndKeepNoReference) {
  // Counted before any of the calls, so that a reference kept by any one of them shows in the
  // final comparison.
  const int refs = Info->Num_Refs();
  EXPECT_TRUE(Set_Render_Obj_Emissive(Mesh, 0.25f, 0.5f, 0.75f));
  for (int i = 0; i < 2; ++i) {
    const Vector3 e = Info->Peek_Vertex_Material(i)->Get_Emissive();
    EXPECT_FLOAT_EQ(e.x, 0.25f);
    EXPECT_FLOAT_EQ(e.z, 0.75f);
  }
  EXPECT_TRUE(Set_Render_Obj_Opacity(Mesh, 0.4f));
  // Runs after both the emissive colour and the opacity were set. With the white diffuse the
  // emissive goes from 0.25 to 1 * 0.5 = 0.5, while the opacity of 0.4 has to survive.
  EXPECT_TRUE(Set_Render_Obj_Emissive_From_Diffuse(Mesh, true));
  for (int i = 0; i < 2; ++i) {
    const VertexMaterialClass* vm = Info->Peek_Vertex_Material(i);
    EXPECT_FLOAT_EQ(vm->Get_Opacity(), 0.4f);
    EXPECT_FLOAT_EQ(vm->Get_Emissive().x, vm->Get_Diffuse().x * 0.5f);
  }
  // The walk asks each mesh for its material information; none of those references stays.
  EXPECT_EQ(Info->Num_Refs(), refs);
}

TEST_F(MeshTables, AdditiveAndHighlightChangeOnlyTheirOwnCopyOfTheModel) {
  // Kept by value before any clone is changed; each round compares the source mesh with it to show
  // that the shared model was not written to.
  const uint32_t original = Desc(Mesh).Get_Single_Shader(0).Get_Bits();
  struct Case {
    const char* what;
    bool (*apply)(RenderObjClass*);
    uint32_t src, dst, depth_write;
  };
  // Both cases end with the blend pair 1, 1. They differ in depth writing: additive keeps what the
  // original shader had, highlight turns it off.
  const Case cases[] = {
      {"additive", [](RenderObjClass* o) { return Set_Render_Obj_Additive(o); }, 1, 1, ShaderClass(original).Get_Depth_Write()},
      {"highlight", [](RenderObjClass* o) { return Set_Render_Obj_Highlight_Shader(o); }, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshClass* clone = Clone();
    // Without a shared model to begin with, the different model found after the call would prove
    // nothing.
    ASSERT_EQ(clone->Peek_Model(), Mesh->Peek_Model());
    EXPECT_TRUE(c.apply(clone));
    EXPECT_NE(clone->Peek_Model(), Mesh->Peek_Model());
    const ShaderClass changed = Desc(clone).Get_Single_Shader(0);
    EXPECT_EQ(changed.Get_Src_Blend(), c.src);
    EXPECT_EQ(changed.Get_Dest_Blend(), c.dst);
    EXPECT_EQ(changed.Get_Depth_Write(), c.depth_write);
    EXPECT_EQ(Desc(Mesh).Get_Single_Shader(0).Get_Bits(), original);
    clone->Release_Ref();
  }
  // The additive word: bits 0x80C0 cleared, 0x4020 set.
  MeshClass* clone = Clone();
  Set_Render_Obj_Additive(clone);
  // Bits 15, 7 and 6 go and bits 14 and 5 come, so 0x80C0 alone would turn into 0x4020. Comparing
  // the whole word also shows that no other bit moved, which the field checks above cannot.
  EXPECT_EQ(Desc(clone).Get_Single_Shader(0).Get_Bits(), (original & ~0x80C0u) | 0x4020u);
  clone->Release_Ref();
}

TEST_F(MeshTables, MakeUniqueGivesTheMeshItsOwnModelAndPositionsOnRequest) {
  MeshClass* shared = Clone();
  // The address of the array, not its content, tells whether two models share positions; the
  // source mesh keeps the array alive throughout.
  const Vector3* positions = Mesh->Peek_Model()->Get_Vertex_Array();
  Make_Render_Obj_Unique(shared, false);
  EXPECT_NE(shared->Peek_Model(), Mesh->Peek_Model());
  EXPECT_EQ(shared->Peek_Model()->Get_Vertex_Array(), positions);  // arrays still shared
  // The mesh already has its own model by now, so this shows that asking for positions copies them
  // even when the model itself needs no copy.
  Make_Render_Obj_Unique(shared, true);
  EXPECT_NE(shared->Peek_Model()->Get_Vertex_Array(), positions);
  // The copy must carry the values over: vertex 2 has x = 1 in both arrays.
  EXPECT_EQ(shared->Peek_Model()->Get_Vertex_Array()[2].x, positions[2].x);
  shared->Release_Ref();
}

TEST_F(MeshTables, TextureSlotReplacedInTheInformationAndEveryUseOfTheModel) {
  auto* old_texture = new TextureClass("old.tga");
  auto* new_texture = new TextureClass("new.tga");
  // The mesh was loaded without textures, so the first one added lands in slot 0, the slot used by
  // all the calls below.
  ASSERT_EQ(Info->Add_Texture(old_texture), 0);
  // From here the old texture is held three times over: by this test, by the information's slot
  // and by the pass.
  Desc(Mesh).Set_Single_Texture(old_texture, 0, 0);

  EXPECT_EQ(Get_Render_Obj_Texture(Mesh, 0), old_texture);
  EXPECT_TRUE(Set_Render_Obj_Texture(Mesh, old_texture, 0));  // already there: nothing changes
  // Counted after the call that changes nothing, so that the drop of two below belongs to the
  // replacement alone.
  const int old_refs = old_texture->Num_Refs();
  // The result tells whether the texture was already in place, not whether the call worked: it is
  // true for the same texture above, and false both for this replacement and for a slot that does
  // not exist.
  EXPECT_FALSE(Set_Render_Obj_Texture(Mesh, new_texture, 0));
  EXPECT_EQ(Get_Render_Obj_Texture(Mesh, 0), new_texture);
  EXPECT_EQ(Desc(Mesh).Peek_Texture(0, 0, 0), new_texture);
  EXPECT_EQ(old_texture->Num_Refs(), old_refs - 2);  // neither the slot nor the pass holds it

  // The capture starts only now, so the reports it counts come from the missing slot and not from
  // the replacement before.
  ReportCapture reports;
  EXPECT_FALSE(Set_Render_Obj_Texture(Mesh, old_texture, 3));  // no such slot
  EXPECT_GE(reports.Count(), 1u);
  EXPECT_EQ(Get_Render_Obj_Texture(Mesh, 3), nullptr);
  old_texture->Release_Ref();
  new_texture->Release_Ref();
}

TEST_F(MeshTables, PickingCastsTheScreenRayAtTheMesh) {
  auto* scene = new SceneClass;
  auto* camera = new CameraClass;
  // The quad faces +z, so moving it to z = -5 puts it in front of the camera at its default place,
  // facing back at it. Screen positions are fractions: 0.5, 0.5 is the middle and hits, while
  // 0.02, 0.02 lies near a corner, well outside the 2 x 2 square.
  Mesh->Set_Position(Vector3(0, 0, -5));
  EXPECT_TRUE(Pick_Render_Obj(Mesh, 0.5f, 0.5f, scene, camera));
  EXPECT_FALSE(Pick_Render_Obj(Mesh, 0.02f, 0.02f, scene, camera));
  camera->Release_Ref();
  scene->Release_Ref();
}

TEST_F(MeshTables, ClientMeshEntriesReachTheModel) {
  const ClientMeshHooks& hooks = Get_Client_Mesh_Hooks();
  EXPECT_EQ(Peek_Mesh_Material_Desc(Mesh), &Desc(Mesh));
  struct Corner {
    int poly, corner, vertex;
  };
  // Valid polygons are 0 and 1 and valid corners 0 to 2. Polygon 1, corner 2 gives vertex 0, the
  // last index of {2, 3, 0}; one step outside either range, or a negative polygon, gives -1.
  for (const Corner& c : {Corner{0, 0, 0}, Corner{1, 0, 2}, Corner{1, 2, 0}, Corner{2, 0, -1}, Corner{0, 3, -1},
                          Corner{-1, 0, -1}})
    EXPECT_EQ(hooks.Get_Polygon_Vertex(Mesh, c.poly, c.corner), c.vertex) << c.poly << "," << c.corner;
  EXPECT_EQ(hooks.Get_Model_Flags(Mesh), Mesh->Peek_Model()->Get_Flags());
  EXPECT_FALSE(hooks.Has_Culling_Tree(Mesh));
  // The tree is not built by loading; it exists only after this call.
  hooks.Generate_Culling_Tree(Mesh);
  EXPECT_TRUE(hooks.Has_Culling_Tree(Mesh));

  MeshClass* shared = Clone();
  const Vector3* positions = Mesh->Peek_Model()->Get_Vertex_Array();
  // The model is made private first, so that the two changes below touch the clone alone; the pass
  // count of 1 still found on the source mesh confirms it.
  Make_Mesh_Model_Unique(shared);
  EXPECT_NE(shared->Peek_Model(), Mesh->Peek_Model());
  hooks.Make_Positions_Unique(shared);
  EXPECT_NE(shared->Peek_Model()->Get_Vertex_Array(), positions);
  hooks.Set_Pass_Count(shared, 2);
  EXPECT_EQ(Desc(shared).Get_Pass_Count(), 2);
  EXPECT_EQ(Desc(Mesh).Get_Pass_Count(), 1);
  shared->Release_Ref();

  // Objects that are not meshes have nothing to give.
  auto* other = new coretest::TestObj("other");
  // Each entry has its own answer for an object without a model: null for the description, -1 for
  // a vertex and false for a change.
  EXPECT_EQ(Peek_Mesh_Material_Desc(other), nullptr);
  EXPECT_EQ(hooks.Get_Polygon_Vertex(other, 0, 0), -1);
  EXPECT_FALSE(Set_Render_Obj_Emissive(other, 1, 1, 1));
  other->Release_Ref();
}

TEST_F(MeshTables, BoundsTakeInTheParticlesOfEmitters) {
  // An emitter shooting particles along +x, a few frames on.
  parttest::Clock(0, 0);
  auto* emitter = new ParticleEmitterClass(
      50.0f, 1, nullptr, Vector3(4, 0, 0), nullptr, 0.0f, 0.0f, parttest::Colors(Vector3(1, 1, 1)),
      parttest::Scalar(1.0f), parttest::Scalar(0.25f), parttest::Scalar(0.0f), 0.0f, parttest::Scalar(0.0f),
      parttest::Scalar(0.0f), Vector3(0, 0, 0), 5.0f, nullptr, ShaderClass::Preset_Additive, 0, 0, 0,
      Q3DLinePropertiesStruct{});
  emitter->Restart();
  // Five steps, t = 0 to 400, each moving the clock on by 100 before the emitter runs, so that the
  // particles are spread out and not all at the origin.
  for (uint32_t t = 0; t < 500; t += 100) {
    parttest::Clock(t, t + 100);
    emitter->Emit();
  }
  ParticleBufferClass* buffer = emitter->Peek_Particle_Buffer();
  ASSERT_NE(buffer, nullptr);
  // The buffer's bounds have to be brought up to date with the moved particles before the sphere
  // is read.
  buffer->Update_Bounding_Box();
  const SphereClass particles = buffer->Get_Bounding_Sphere();
  // An empty sphere would fit inside almost any bounds and make the check below meaningless.
  ASSERT_GT(particles.Radius, 0.0f);

  auto* holder = new coretest::TestObj("holder");
  holder->Add_Sub_Object(emitter);
  SphereClass bounds;
  EXPECT_EQ(Get_Bounds_With_Emitters(&bounds, holder), 1);
  // The farthest point of the particle sphere from the centre of the bounds lies at the distance
  // between the centres plus its radius. With centres 1 apart and a radius of 0.5 the bounds would
  // need a radius of at least 1.5; the small allowance is for rounding.
  const float reach = (particles.Center - bounds.Center).Length() + particles.Radius;
  EXPECT_LE(reach, bounds.Radius + 1e-3f);

  SphereClass none;
  EXPECT_FALSE(Get_Render_Obj_Mesh_Hooks().Get_Emitter_Bounds(Mesh, none));  // a mesh is no emitter
  holder->Release_Ref();
  emitter->Release_Ref();
}

// ---- animations ----

// An animation of a fixed length over four pivots, moving the pivots given.
class StubAnim : public HAnimClass {
 public:
  StubAnim(const char* name, int frames, float rate, std::vector<int> moved)
      : Frames(frames), Rate(rate), Moved(std::move(moved)) {
    std::strncpy(Name, name, NAME_LENGTH - 1);
  }
  int Get_Frame_Count() const override { return Frames; }
  float Get_Frame_Rate() const override { return Rate; }
  int Get_Pivot_Count() const override { return 4; }
  // Answers from the list given to the constructor; a pivot that is not in it counts as still. The
  // frame hooks' pivot weights in the dynamic window test follow from these answers.
  bool Has_Pivot_Motion(int pivot) const override {
    for (int p : Moved)
      if (p == pivot) return true;
    return false;
  }

 private:
  int Frames;
  float Rate;
  std::vector<int> Moved;
};

// A model that keeps what it was last told to show.
class ComboModel : public coretest::TestObj {
 public:
  ComboModel() : TestObj("model") {}
  // Keeps the bare pointer without a reference, so whoever owns the combo must call the overload
  // without arguments before freeing it.
  void Set_Animation(HAnimComboClass* combo) override {
    Combo = combo;
    ++Sets;
  }
  void Set_Animation() override {
    Combo = nullptr;
    Cleared = true;
  }
  struct Entry {
    HAnimClass* Anim;
    float Frame, PrevFrame, Weight;
  };
  // Copies the entries out of the combo, so a list taken earlier is not altered when the combo is
  // refilled. With no combo the loop does not run and the list is empty.
  std::vector<Entry> Shown() const {
    std::vector<Entry> out;
    for (int i = 0; Combo != nullptr && i < Combo->Get_Num_Anims(); ++i) {
      const HAnimComboDataClass* e = Combo->Peek_Entry(i);
      out.push_back({e->Peek_Motion(), e->Frame, e->PrevFrame, e->Weight});
    }
    return out;
  }
  HAnimComboClass* Combo = nullptr;
  int Sets = 0;
  bool Cleared = false;
};

class AnimTables : public ::testing::Test {
 protected:
  void SetUp() override { Install_Client_Engine_Hooks(); }
  void TearDown() override { Remove_Client_Engine_Hooks(); }
};

TEST_F(AnimTables, InterfaceMeshesReadFramesAndShowBlendsAsCombos) {
  auto* walk = new StubAnim("Skel.Walk", 30, 15.0f, {1});
  auto* wave = new StubAnim("Skel.Wave", 12, 30.0f, {2});
  EXPECT_EQ(UI_Anim_Num_Frames(walk), 30);
  EXPECT_FLOAT_EQ(Get_UI_Mesh_Hooks().Get_Frame_Rate(wave), 30.0f);
  EXPECT_EQ(Get_Client_Mesh_Hooks().Get_Anim_Frame_Count(wave), 12);

  auto* model = new ComboModel;
  // Each entry holds the animation, its frame, its previous frame and its weight; the weights add
  // up to 1. The blend is given their addresses, so both must outlive its use.
  UIAnimEntry a{walk, 4.0f, 3.0f, 0.75f}, b{wave, 9.0f, 8.5f, 0.25f};
  UIAnimBlend blend;
  blend.Add(&a);
  blend.Add(&b);
  blend.Apply_To(model);
  // Counted while the combo shows both animations, so it includes the combo's own reference to the
  // walk; that is the one missing after the next blend.
  const int walk_refs = walk->Num_Refs();
  std::vector<ComboModel::Entry> shown = model->Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Anim, walk);
  EXPECT_FLOAT_EQ(shown[0].Frame, 4.0f);
  EXPECT_FLOAT_EQ(shown[0].PrevFrame, 3.0f);
  EXPECT_FLOAT_EQ(shown[0].Weight, 0.75f);
  EXPECT_EQ(shown[1].Anim, wave);
  EXPECT_FLOAT_EQ(shown[1].Frame, 9.0f);

  // The next blend replaces the last; the combo let go of the animation it no longer shows.
  blend.Remove(&a);
  blend.Apply_To(model);
  shown = model->Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Anim, wave);
  EXPECT_EQ(walk->Num_Refs(), walk_refs - 1);

  blend.Clear();
  // An empty blend must reach the model as the call without arguments, not as a combo with no
  // entries; only that overload sets Cleared.
  blend.Apply_To(model);
  EXPECT_TRUE(model->Cleared);

  model->Release_Ref();
  walk->Release_Ref();
  wave->Release_Ref();
}

TEST_F(AnimTables, DynamicWindowFrameSizedByItsTwoAnimations) {
  auto* assets = new QF3DAssetManager;
  auto* x = new StubAnim("Frame.SizeX", 200, 30.0f, {1, 2});
  auto* y = new StubAnim("Frame.SizeY", 100, 30.0f, {2, 3});
  ASSERT_TRUE(assets->Add_Anim(x));
  ASSERT_TRUE(assets->Add_Anim(y));
  // Counted after the manager has taken the animations in, so later differences come from the
  // frame hooks alone.
  const int x_refs = x->Num_Refs();

  const DynaWinFrameHooks& hooks = Get_DynaWin_Frame_Hooks();
  auto* frame = new ComboModel;
  EXPECT_EQ(hooks.Create(frame, "Frame.SizeX", "Frame.Missing"), nullptr);
  EXPECT_EQ(x->Num_Refs(), x_refs);  // the one found is let go again

  // The state is opaque to the caller, who has to hand it back to Destroy; the combo and the
  // references taken for it last until then.
  void* state = hooks.Create(frame, "Frame.SizeX", "Frame.SizeY");
  ASSERT_NE(state, nullptr);
  // The first animation gets frame 40 with 38 as its previous frame, and the second gets frame 12.
  hooks.Set_Frames(state, frame, 40.0f, 38.0f, 12.0f);
  ASSERT_NE(frame->Combo, nullptr);
  const std::vector<ComboModel::Entry> shown = frame->Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Anim, x);
  EXPECT_FLOAT_EQ(shown[0].Frame, 40.0f);
  EXPECT_FLOAT_EQ(shown[0].PrevFrame, 38.0f);
  EXPECT_EQ(shown[1].Anim, y);
  EXPECT_FLOAT_EQ(shown[1].Frame, 12.0f);
  // Each animation drives the pivots it moves; a pivot both move takes half of each.
  const PivotWeightMapClass* wx = frame->Combo->Peek_Entry(0)->Peek_Pivot_Weights();
  const PivotWeightMapClass* wy = frame->Combo->Peek_Entry(1)->Peek_Pivot_Weights();
  ASSERT_NE(wx, nullptr);
  ASSERT_NE(wy, nullptr);
  // The animations move pivots {1, 2} and {2, 3}. Pivot 0 is moved by neither and weighs 0 in
  // both, pivot 1 belongs wholly to the first, pivot 3 wholly to the second, and pivot 2 is shared
  // at 0.5 each.
  const float want_x[4] = {0, 1, 0.5f, 0}, want_y[4] = {0, 0, 0.5f, 1};
  for (int p = 0; p < 4; ++p) {
    EXPECT_FLOAT_EQ(wx->Get(p), want_x[p]) << "pivot " << p;
    EXPECT_FLOAT_EQ(wy->Get(p), want_y[p]) << "pivot " << p;
  }

  // Taken while the state is alive, so it includes the reference the state holds on the frame;
  // Destroy gives up exactly that one.
  const int frame_refs = frame->Num_Refs();
  hooks.Destroy(state);
  EXPECT_TRUE(frame->Cleared);  // the frame no longer points at the freed combo
  EXPECT_EQ(frame->Num_Refs(), frame_refs - 1);
  // Back at the count from before Create: neither the state nor its combo still holds the
  // animation.
  EXPECT_EQ(x->Num_Refs(), x_refs);

  frame->Release_Ref();
  x->Release_Ref();
  y->Release_Ref();
  delete assets;
}

}  // namespace

// ---- the audio library's and the kernel's view of the engine ----

namespace {
// Records the transform it is given, so the test can read what attaching to an object passes on to
// a sound.
class SoundObject : public SoundSceneObjClass {
 public:
  void Set_Transform(const Matrix3x4& t) override { Last = t; }
  Matrix3x4 Last;
};
}  // namespace

TEST(ClientHooks, SoundsFollowRenderObjectsAndTheEngineFrame) {
  if (!QFMath::Is_Initialized()) QFMath::Init();
  Install_Client_Engine_Hooks();
  auto* object = new coretest::TestObj;
  Matrix3x4 place;
  // Only a translation is set, so the rotation stays the identity, and any difference found in the
  // camera case comes from the change of axes.
  place.Set_Translation(Vector3(1, 2, 3));
  object->Set_Transform(place);
  auto* camera = new CameraClass;
  camera->Set_Transform(place);

  auto* sound = new SoundObject;
  const int refs = object->Num_Refs();
  sound->Attach_To_Object(object, -1);
  EXPECT_EQ(object->Num_Refs(), refs + 1) << "the sound holds the object";
  EXPECT_EQ(sound->Last.Get_Translation(), Vector3(1, 2, 3));
  // A camera's transform is turned into the listener's axes.
  sound->Attach_To_Object(camera, -1);
  // Attaching to the camera replaces the earlier attachment, and the reference on the first object
  // is given back.
  EXPECT_EQ(object->Num_Refs(), refs);
  EXPECT_EQ(sound->Last.Get_Translation(), Vector3(1, 2, 3));
  // The position is the same as the camera's, so the difference lies in the rotation part alone.
  EXPECT_NE(sound->Last, place);
  sound->Release_Ref();

  // The frame step is the engine's time between its last two syncs.
  QF3D::Sync(1000);
  QF3D::Sync(1040);
  // 1040 - 1000 = 40. Two syncs are needed because the step is a difference; what earlier tests
  // left on the clock drops out.
  EXPECT_EQ(Get_Audio_Frame_Step(), 40u);

  // The kernel tests the device (usable while it is not lost) and switches loading on demand.
  const KernelEngineHooks& kernel = Get_Kernel_Engine_Hooks();
  ASSERT_NE(kernel.Check_Device, nullptr);
  EXPECT_TRUE(kernel.Check_Device());
  // The hook takes no manager as an argument; it has to find the one that exists at the time of
  // the call, which is why one is created here and deleted before the last call.
  auto* assets = new QF3DAssetManager;
  kernel.Set_Load_On_Demand(true);
  EXPECT_TRUE(assets->Get_Load_On_Demand());
  kernel.Set_Load_On_Demand(false);
  EXPECT_FALSE(assets->Get_Load_On_Demand());
  delete assets;
  kernel.Set_Load_On_Demand(true);  // without a manager: nothing to switch

  camera->Release_Ref();
  object->Release_Ref();
  Remove_Client_Engine_Hooks();
}
