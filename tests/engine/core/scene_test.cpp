// Scenes: object and registration lists with their references, the visibility pass, the four
// device lights, fog, the extra wireframe pass, the release list and the saved settings.

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "Qflib/chunkio.h"
#include "core_test_util.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/scene.h"
#include "engine/device/texture.h"
#include "tests/support/chunk_buffer.h"

using coretest::TestObj;

namespace {

// Renders small scenes on the recording engine and checks what reaches the objects, the wrapper
// and the device. Each fixture test starts with an empty scene and a default camera; objects
// passed to Own keep their creation reference with the fixture, so any count above 1 comes from a
// scene, a list or a parent. Registrations and settings take effect in Render, which is why tests
// change something, render, and only then look at the result.
class SceneTest : public coretest::RecordingEngine {
 protected:
  void SetUp() override {
    coretest::RecordingEngine::SetUp();
    scene = new SceneClass;
  }
  void TearDown() override {
    // The fixture's references go first; objects still in the scene live on until the scene lets
    // go of them. Both steps come before the engine's own teardown.
    for (RenderObjClass* obj : owned) obj->Release_Ref();
    scene->Release_Ref();
    coretest::RecordingEngine::TearDown();
  }
  template <class T>
  T* Own(T* obj) {
    // Takes over the creation reference without adding one, so the caller must not release the
    // object again.
    owned.push_back(obj);
    return obj;
  }
  void Render() {
    // A new context for each render, so no pushed pass or override flag carries over from the one
    // before.
    RenderContextClass context(camera);
    scene->Render(context);
  }
  // The device's light slot after the pending state is applied.
  bool Light_Enabled(DWORD i) {
    // The wrapper holds state changes back until they are applied; without this call the device
    // would answer with the old light state.
    DX8Wrapper::Apply_Render_State_Changes();
    BOOL on = FALSE;
    DX8Wrapper::_Get_D3D_Device8()->GetLightEnable(i, &on);
    return on != FALSE;
  }
  // Reads the device directly and applies nothing, so pending state must be applied first, as
  // Light_Enabled does.
  float Light_Red(DWORD i) {
    D3DLIGHT8 light{};
    DX8Wrapper::_Get_D3D_Device8()->GetLight(i, &light);
    return light.Diffuse.r;
  }

  SceneClass* scene = nullptr;
  CameraClass camera;
  std::vector<RenderObjClass*> owned;
};

}  // namespace

TEST_F(SceneTest, AddingTwiceKeepsOneEntryAndOneReference) {
  TestObj* obj = Own(new TestObj);
  scene->Add_Render_Object(obj);
  scene->Add_Render_Object(obj);
  // One reference from creation and one from the scene; the second add must not take a third.
  EXPECT_EQ(obj->Num_Refs(), 2);
  int count = 0;
  SceneIterator* it = scene->Create_Iterator();
  for (it->First(); !it->Is_Done(); it->Next()) {
    EXPECT_EQ(it->Current_Item(), obj);
    ++count;
  }
  scene->Destroy_Iterator(it);
  EXPECT_EQ(count, 1);
  scene->Remove_All_Render_Objects();
  EXPECT_EQ(obj->Num_Refs(), 1);
  EXPECT_EQ(obj->Peek_Scene(), nullptr);
}

TEST_F(SceneTest, OnlyTheFirstFourLightsAreUsed) {
  LightClass* lights[5];
  for (int i = 0; i < 5; ++i) {
    lights[i] = Own(new LightClass);
    // Red runs from 0.1 to 0.5 and so identifies which light landed in which device slot.
    lights[i]->Set_Diffuse(Vector3(0.1f * float(i + 1), 0, 0));
    lights[i]->Set_Position(Vector3(0, 0, -5));
    scene->Add_Render_Object(lights[i]);
  }
  Render();
  DX8Wrapper::Apply_Render_State_Changes();
  for (DWORD i = 0; i < 4; ++i) {
    EXPECT_TRUE(Light_Enabled(i));
    EXPECT_FLOAT_EQ(Light_Red(i), 0.1f * float(i + 1));
  }
  // Leaves only the light list: the scene still holds the light as a render object, hence two
  // references. The other four move up, so slot 0 now shows 0.2 and slot 3 shows 0.5, the light
  // that had no slot before.
  scene->Unregister(lights[0], SceneClass::LIGHT);
  EXPECT_EQ(lights[0]->Num_Refs(), 2);
  Render();
  EXPECT_TRUE(Light_Enabled(3));
  EXPECT_FLOAT_EQ(Light_Red(3), 0.5f);
  EXPECT_FLOAT_EQ(Light_Red(0), 0.2f);

  // A scene without lights switches the device lights off.
  SceneClass* dark = new SceneClass;
  // The lit scene has just filled the four slots, so this render has to turn them off and cannot
  // pass by doing nothing.
  RenderContextClass context(camera);
  dark->Render(context);
  for (DWORD i = 0; i < 4; ++i) EXPECT_FALSE(Light_Enabled(i));
  dark->Release_Ref();
}

TEST_F(SceneTest, VisibilityDecidesWhatIsRendered) {
  TestObj* inside = Own(new TestObj("inside"));
  // The default camera looks down the negative z axis: z -10 is in front of it and z 10 behind it.
  inside->Set_Position(Vector3(0, 0, -10));
  TestObj* behind = Own(new TestObj("behind"));
  behind->Set_Position(Vector3(0, 0, 10));
  TestObj* always = Own(new TestObj("always"));
  always->Set_Position(Vector3(0, 0, 10));
  always->Set_Always_Visible(true);
  TestObj* hidden = Own(new TestObj("hidden"));
  hidden->Set_Position(Vector3(0, 0, -10));
  hidden->Set_Hidden(true);
  TestObj* no_lod = Own(new TestObj("no_lod"));
  no_lod->Set_Position(Vector3(0, 0, -10));
  no_lod->Set_Flag_Bits(RenderObjClass::IGNORE_LOD_COST);
  for (TestObj* obj : {inside, behind, always, hidden, no_lod}) scene->Add_Render_Object(obj);

  // Static so that the lambda below can reach it without a capture; it is set to 0 separately
  // because a static keeps its value if the test is repeated in one run.
  static int lod_registrations;
  lod_registrations = 0;
  QF3DHooks.LOD_Add_Total_Cost = [](float) { ++lod_registrations; };
  Render();
  EXPECT_EQ(inside->Renders, 1);
  EXPECT_EQ(behind->Renders, 0);
  EXPECT_FALSE(behind->Is_Visible());
  EXPECT_EQ(always->Renders, 1);
  EXPECT_EQ(hidden->Renders, 0);
  EXPECT_EQ(no_lod->Renders, 1);
  // no_lod renders but is kept out by its flag; behind and hidden are not visible and so are not
  // counted.
  EXPECT_EQ(lod_registrations, 2);  // inside and always
  EXPECT_FALSE(scene->Is_Visibility_Known());

  // An owner's own visibility check is used by the next render instead of culling again.
  scene->Visibility_Check(&camera);
  EXPECT_TRUE(scene->Is_Visibility_Known());
  // Moved into view after the check: the first render still trusts the stored result and skips it,
  // and uses that result up. The second render culls again and draws it.
  behind->Set_Position(Vector3(0, 0, -10));
  Render();
  EXPECT_EQ(behind->Renders, 0);
  Render();
  EXPECT_EQ(behind->Renders, 1);
}

TEST_F(SceneTest, RenderHookGatesTheRender) {
  struct Hook : RenderHookClass {
    bool Answer = false;
    int* Posts;
    explicit Hook(int* posts) : Posts(posts) {}
    bool Pre_Render(RenderObjClass*, RenderContextClass&) override { return Answer; }
    void Post_Render(RenderObjClass*, RenderContextClass&) override { ++*Posts; }
  };
  int posts = 0;
  TestObj* obj = Own(new TestObj);
  obj->Set_Position(Vector3(0, 0, -10));
  Hook* hook = new Hook(&posts);
  obj->Set_Render_Hook(hook);
  scene->Add_Render_Object(obj);
  Render();
  EXPECT_EQ(obj->Renders, 0);
  // Post_Render runs even when Pre_Render refused the object, so a hook cannot take the post call
  // as proof that something was drawn.
  EXPECT_EQ(posts, 1);
  hook->Answer = true;
  Render();
  EXPECT_EQ(obj->Renders, 1);
  EXPECT_EQ(posts, 2);
}

TEST_F(SceneTest, UpdateAndReleaseLists) {
  TestObj* updated = Own(new TestObj);
  scene->Register(updated, SceneClass::ON_FRAME_UPDATE);
  scene->Register(updated, SceneClass::ON_FRAME_UPDATE);
  // Registering twice for the same list keeps one entry and one reference.
  EXPECT_EQ(updated->Num_Refs(), 2);

  TestObj* doomed = Own(new TestObj);
  scene->Add_Render_Object(doomed);
  scene->Register(doomed, SceneClass::RELEASE);
  TestObj* parent = Own(new TestObj("parent"));
  TestObj* child = Own(new TestObj("child"));
  parent->Add_Sub_Object(child);
  // The child belongs to its parent and not directly to the scene, so the release step has to
  // detach it from the parent.
  scene->Register(child, SceneClass::RELEASE);
  scene->Register(child, static_cast<SceneClass::RegType>(7));  // unknown types do nothing

  Render();
  EXPECT_EQ(updated->Updates, 1);
  EXPECT_EQ(doomed->Peek_Scene(), nullptr);
  // The object list and the release list have both dropped their references; only the fixture's is
  // left.
  EXPECT_EQ(doomed->Num_Refs(), 1);
  EXPECT_EQ(parent->Get_Num_Sub_Objects(), 0);
  EXPECT_EQ(child->Num_Refs(), 1);
  // The list is emptied by the render, so a later frame does not remove the same objects again.
  EXPECT_TRUE(scene->Peek_Release_List().Is_Empty());
  scene->Unregister(updated, SceneClass::ON_FRAME_UPDATE);
  EXPECT_EQ(updated->Num_Refs(), 1);
}

TEST_F(SceneTest, FogAndAmbientReachTheWrapperClamped) {
  scene->Set_Fog_Enable(true);
  // Channels are clamped to 0..1 before packing: 1.5 becomes FF, 0.5 becomes 127.5 and is cut to
  // 7F, and -1 becomes 00.
  scene->Set_Fog_Color(Vector3(1.5f, 0.5f, -1.0f));
  scene->Set_Fog_Range(10.0f, 90.0f);
  Render();
  EXPECT_TRUE(DX8Wrapper::Get_Fog_Enable());
  EXPECT_EQ(DX8Wrapper::Get_Fog_Color(), 0x00FF7F00u);
  // Direct3D takes float render states as the raw bits in a DWORD, so the bit patterns are
  // compared.
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_FOGSTART), std::bit_cast<DWORD>(10.0f));
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_FOGEND), std::bit_cast<DWORD>(90.0f));
  scene->Set_Fog_Enable(false);
  Render();
  EXPECT_FALSE(DX8Wrapper::Get_Fog_Enable());
}

namespace {

// An object that binds its texture to stage 0 whenever it renders, and notes whether the device then
// holds a texture there.
class TexturedSceneObj : public TestObj {
 public:
  TexturedSceneObj() : Texture(new TextureClass(4, 4, TF_A8R8G8B8, 1)) {}
  ~TexturedSceneObj() override { Texture->Release_Ref(); }
  void Render(RenderContextClass& context) override {
    TestObj::Render(context);
    Texture->Apply(0);
    IDirect3DBaseTexture8* bound = nullptr;
    // GetTexture adds a reference to the texture it returns, which is why it is released below.
    DX8Wrapper::_Get_D3D_Device8()->GetTexture(0, &bound);
    Bound.push_back(bound != nullptr);
    if (bound != nullptr) bound->Release();
  }
  TextureClass* Texture;
  std::vector<bool> Bound;
};

}  // namespace

TEST_F(SceneTest, ExtraWireframePass) {
  auto* obj = Own(new TexturedSceneObj);
  obj->Set_Position(Vector3(0, 0, -10));
  scene->Add_Render_Object(obj);
  scene->Set_Extra_Pass_Polygon_Mode(SceneClass::EXTRA_PASS_CLEAR_LINE);
  // Switched on beforehand so that the later check proves the wireframe pass turns texturing back
  // on after itself.
  QF3D::Enable_Texturing(true);
  // Forgets the calls made during setup; the single Clear counted below then belongs to this
  // render.
  coretest::Log()->Clear();
  Render();
  EXPECT_EQ(obj->Renders, 2);
  EXPECT_EQ(coretest::Calls("Clear").size(), 1u);
  // The fill mode and depth bias of the second pass are still set after the render.
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_FILLMODE), DWORD(D3DFILL_WIREFRAME));
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_ZBIAS), 7u);
  EXPECT_TRUE(QF3D::Is_Texturing_Enabled());
  // The wireframe is drawn without textures.
  EXPECT_EQ(obj->Bound, (std::vector<bool>{true, false}));

  scene->Set_Extra_Pass_Polygon_Mode(5);  // unknown: drawn once
  Render();
  EXPECT_EQ(obj->Renders, 3);
}

TEST_F(SceneTest, PointVisibility) {
  TestObj* wall = Own(new TestObj);
  scene->Add_Render_Object(wall);
  RenderContextClass context(camera);
  EXPECT_EQ(scene->Get_Point_Visibility(context, Vector3(0, 0, -20)), 1.0f);
  wall->Blocks = true;
  EXPECT_EQ(scene->Get_Point_Visibility(context, Vector3(0, 0, -20)), 1.0f);  // its type lacks bit 4
  // Both conditions are needed: the object must block the ray and its collision type must contain
  // bit 4. Only then does visibility drop from 1 to 0.
  wall->Set_Collision_Type(4);
  EXPECT_EQ(scene->Get_Point_Visibility(context, Vector3(0, 0, -20)), 0.0f);
}

TEST(Scene, SavesAndLoadsItsSettings) {
  SceneClass* scene = new SceneClass;
  scene->Set_Ambient_Light(Vector3(0.1f, 0.2f, 0.3f));
  scene->Set_Polygon_Mode(SceneClass::LINE);
  scene->Set_Fog_Color(Vector3(1, 0, 0.5f));
  scene->Set_Fog_Enable(true);
  scene->Set_Fog_Range(3, 30);
  MemoryFile file;
  {
    ChunkWriterClass writer(&file);
    EXPECT_TRUE(scene->Save(writer));
  }
  // The layout is built by hand: one outer chunk with a micro chunk for each setting, ids 0 to 5.
  // The polygon mode takes four bytes, the fog switch one, and the fog start and end are separate
  // floats.
  const Bytes expected = Chunk(
      0x42300, Cat({Micro_Chunk(0, Floats({0.1f, 0.2f, 0.3f})), Micro_Chunk(1, Le32(1)),
                    Micro_Chunk(2, Floats({1, 0, 0.5f})), Micro_Chunk(3, Bytes{1}), Micro_Chunk(4, Floats({3})),
                    Micro_Chunk(5, Floats({30}))}));
  EXPECT_EQ(file.Data, expected);

  SceneClass* back = new SceneClass;
  // Loads the hand-built bytes and not the saved file, so the loading checks do not depend on what
  // Save wrote.
  MemoryFile in(expected);
  ChunkReaderClass reader(&in);
  EXPECT_TRUE(back->Load(reader));
  EXPECT_EQ(back->Get_Ambient_Light(), Vector3(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(back->Get_Polygon_Mode(), 1);
  EXPECT_TRUE(back->Get_Fog_Enable());
  float s, e;
  back->Get_Fog_Range(&s, &e);
  EXPECT_EQ(s, 3.0f);
  EXPECT_EQ(e, 30.0f);

  // Another chunk id changes nothing; a short field is skipped.
  SceneClass* other = new SceneClass;
  // The inner field would set the mode to 0, so a mode still at its default of 2 shows that the
  // whole chunk was passed over. Load nevertheless returns true.
  MemoryFile wrong(Chunk(0x42301, Micro_Chunk(1, Le32(0))));
  ChunkReaderClass wrong_reader(&wrong);
  EXPECT_TRUE(other->Load(wrong_reader));
  EXPECT_EQ(other->Get_Polygon_Mode(), 2);
  // The ambient field holds one float where three are needed. It is dropped as a whole and the
  // default 0.5 stays, while the reader goes on to the next field and sets the mode to 0.
  MemoryFile short_field(Chunk(0x42300, Cat({Micro_Chunk(0, Floats({1})), Micro_Chunk(1, Le32(0))})));
  ChunkReaderClass short_reader(&short_field);
  EXPECT_TRUE(other->Load(short_reader));
  EXPECT_EQ(other->Get_Ambient_Light(), Vector3(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(other->Get_Polygon_Mode(), 0);
  for (SceneClass* s2 : {scene, back, other}) s2->Release_Ref();
}
