// A line effect and a pass effect drawn headless through the OpenGL device, seen from above: the beam
// grows from its source to its target and lies between the two objects; the pass covers the object
// with its texture while the effect runs (hiding the object's own look) and leaves it when it stops.

#include <gtest/gtest.h>

#include <string>

#include "app/Client/world/client_object.h"
#include "app/Client/world/client_render_hook.h"
#include "app/Client/world/eff_line.h"
#include "app/Client/world/eff_pass.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "engine/core/segline.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/matpass.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/vertmat.h"
#include "platform/d3d8/d3d8.h"
#include "rs_fixtures.h"
#include "tests/support/pixel_pictures.h"
#include "world_fakes.h"

using namespace worldtest;

namespace {

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 240;

// Stands in for the game session: an effect finds its objects and the current time through this
// class alone. Both come from Table, so a test places objects and moves the clock by hand. The
// other answers are fixed, such as 16 ms per frame and -1 for the player's id.
class PixelClient : public ClientObjectSessionInterface {
 public:
  ClientObjectInterface* Find_Object(int32_t game_id) override { return Table.Find_Object(game_id); }
  bool Remove_Object(int32_t game_id) override { return Table.Remove_Object(game_id); }
  uint32_t Get_Client_Time() const override { return Table.Time; }
  RenderStateListTableClass* Get_Render_State_Table() override { return nullptr; }
  bool Is_Overbright_On() const override { return false; }
  uint32_t Get_Frame_Elapsed_Ms() const override { return 16; }
  int32_t Get_Player_Game_ID() const override { return -1; }
  bool Get_Sector_Bounds(Vector3&, Vector3&) const override { return false; }
  FakeClient Table;
};

// A 16 x 16 picture of one colour, uncompressed.
ByteVector Plain_Tga(uint8_t r, uint8_t g, uint8_t b) {
  // The 18-byte TGA header: type 2 is uncompressed true colour, bytes 12 and 14 are the low bytes
  // of width and height, byte 16 is the bits per pixel, and 0x20 puts the first row at the top.
  ByteVector tga(18, 0);
  tga[2] = 2;
  tga[12] = 16;
  tga[14] = 16;
  tga[16] = 24;
  tga[17] = 0x20;
  for (int i = 0; i < 16 * 16; ++i) {
    // TGA stores each pixel as blue, green, red, so the arguments go in reversed.
    tga.push_back(b);
    tga.push_back(g);
    tga.push_back(r);
  }
  return tga;
}

class EffectPixels : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // The create function has to be in place before Init, and the resolution is set only once Init
    // has succeeded. A failed ASSERT leaves SetUp early with Camera and Scene still null, which is
    // why TearDown tests both.
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, PICTURE_WIDTH, PICTURE_HEIGHT, 32, 1), 0);
    Camera = new CameraClass;
    Matrix3x4 m;
    // The camera hangs 30 above the origin and looks straight down, so the world's x-y plane is
    // seen face on.
    m.Camera_Look_At(Vector3(0, 0, 30), Vector3(0, 0, 0), 0.0f);
    Camera->Set_Transform(m);
    Scene = new SceneClass;
  }
  void TearDown() override {
    // The table and the scene let go of their objects before the device behind them is shut down.
    Client.Table.Objects.clear();
    if (Scene != nullptr) Scene->Release_Ref();
    if (Camera != nullptr) Camera->Release_Ref();
    QF3D::Shutdown();
    WorldTest::TearDown();
  }
  // Frames until the textures are in (the first asks for them, what it asked for is read before the
  // next); the first frame from the second on that asks for none is read and kept under the name.
  void Draw(const char* name) {
    // Frame 0 can't be the last, because rendering it is what asks for the textures. The job count
    // is taken after Render and before Flush, so zero means that this very frame had what it
    // needed.
    for (int frame = 0;; ++frame) {
      QF3D::Sync(Now += 16);
      ASSERT_EQ(QF3D::Begin_Render(true, true, Vector3(0, 0, 0.2f)), 0);
      QF3D::Render(Scene, Camera);
      const bool last = frame >= 1 && TextureLoader::Get_Unfinished_Job_Count() == 0;
      if (last) {
        ASSERT_TRUE(Frame.Read());
      }
      QF3D::End_Render(true);
      TextureLoader::Flush();
      if (last) break;
      // The limit turns a texture that never arrives into a failure instead of an endless loop.
      ASSERT_LT(frame, 1000) << name << ": textures were still coming in";
    }
    pixels::Keep_Picture(Frame, PICTURE_WIDTH, PICTURE_HEIGHT, name);
  }
  // Looks up the pixel that shows a world point in the last picture Draw read. Projection gives -1
  // to 1 on both axes; y is turned over because rows count downwards. The origin projects to (0,
  // 0), which is pixel (160, 120).
  pixels::Rgb At(const Vector3& world) {
    Vector3 ndc;
    Camera->Project(ndc, world);
    const int x = int((ndc.x * 0.5f + 0.5f) * float(PICTURE_WIDTH));
    const int y = int((0.5f - ndc.y * 0.5f) * float(PICTURE_HEIGHT));
    return Frame.At(x, y);
  }
  // One step of the effect at the client's time.
  void Step(EffectObjectClass* effect, uint32_t t) {
    // The clock moves first, so that Process sees the new time.
    Client.Table.Time = t;
    effect->Process();
  }

  PixelClient Client;
  CameraClass* Camera = nullptr;
  SceneClass* Scene = nullptr;
  pixels::Frame Frame{PICTURE_WIDTH, PICTURE_HEIGHT};
};

}  // namespace

TEST_F(EffectPixels, ALineEffectGrowsFromItsSourceAndJoinsTheTwoObjects) {
  // The beam runs along y = 0 from x = -8 to x = 8. It takes 1000 ms to grow and lives 4000 ms, so
  // the steps at 500, 1500 and 4000 show it half grown, full and gone.
  Client.Table.Add(1)->Place = Translation(-8, 0, 0);
  Client.Table.Add(2)->Place = Translation(8, 0, 0);
  auto* line = new SegmentedLineClass();
  line->Set_Width(1.0f);
  line->Set_Color(Vector3(1.0f, 0.9f, 0.2f));
  line->Set_Shader(ShaderClass::Preset_Opaque.Get_Bits());
  auto* effect = new LineEffectClass(&Client, 1, 0, 4000, 0, line, 0.0f, 0.0f, 1000, 0, 0.0f, 0.0f);
  // The effect holds its own reference from here on, so the test can drop the one it got from new.
  line->Release_Ref();
  effect->Set_Scene(Scene);
  effect->Set_Camera(Camera);
  effect->Set_Source_Object_ID(1);
  effect->Set_Target_Object_ID(2);

  Step(effect, 0);
  Step(effect, 500);  // half grown: from x = -8 to x = 0
  Draw("line_effect_growing");
  // Sampled well beside the one-unit-wide beam, as the measure for what counts as lit.
  const pixels::Rgb background = At(Vector3(0, 6, 0));
  // Red and green must both rise by more than 100. The beam's colour is strong in these two, while
  // the clear colour has only blue.
  const auto lit = [&](const pixels::Rgb& c) { return c.r > background.r + 100 && c.g > background.g + 100; };
  EXPECT_TRUE(lit(At(Vector3(-6, 0, 0)))) << "the grown part near the source";
  EXPECT_FALSE(lit(At(Vector3(5, 0, 0)))) << "not yet near the target";

  Step(effect, 1500);
  Draw("line_effect_full");
  EXPECT_TRUE(lit(At(Vector3(-6, 0, 0))));
  EXPECT_TRUE(lit(At(Vector3(5, 0, 0)))) << "the whole beam";
  EXPECT_FALSE(lit(At(Vector3(5, 4, 0)))) << "beside the beam";

  Step(effect, 4000);  // ended: the line leaves the scene
  Draw("line_effect_ended");
  EXPECT_FALSE(lit(At(Vector3(-6, 0, 0))));
  effect->Destroy();
}

TEST_F(EffectPixels, APassEffectCoversTheObjectWhileItRuns) {
  {
    Q3DModel model;
    model.Name = "CRATE";
    model.Tree = Q3DTree("CRATE");
    Q3DMesh box = Make_Box({0, 0, 0}, {6, 6, 2});
    box.Name = "BODY";
    box.Container = "CRATE";
    model.Add_Part(box);
    ByteVector bytes;
    std::string error;
    // The encoded model must be in the folder before Load_Model asks for it by name.
    ASSERT_TRUE(Encode_Model(model, bytes, &error)) << error;
    Folder.Write_Bytes("CRATE.Q3D", bytes);
  }
  Load_Model("CRATE");
  Folder.Write_Bytes("shimmer.tga", Plain_Tga(40, 220, 90));
  RenderObjClass* crate = Assets->Create_Render_Obj("CRATE");
  ASSERT_NE(crate, nullptr);
  crate->Set_Render_Hook(new ClientRenderHookClass());
  crate->Set_Transform(Matrix3x4());
  Scene->Add_Render_Object(crate);
  // Ties the drawn crate to id 3, the id the effect is given as its source below.
  FakeObject* object = Client.Table.Add(3, 0, crate);
  object->Place = Matrix3x4();

  auto* pass = new MaterialPassClass();
  TextureClass* texture = Assets->Get_Texture("shimmer.tga");
  pass->Set_Texture(texture, 0);
  if (texture != nullptr) texture->Release_Ref();
  pass->Set_Shader(ShaderClass::Preset_Opaque.Get_Bits());
  // With an unlit material the texture's colour reaches the picture unshaded, so it can be
  // compared with 40, 220, 90 directly.
  VertexMaterialClass* unlit = VertexMaterialClass::Get_Preset(VertexMaterialClass::PRESET_UNLIT);
  pass->Set_Material(unlit);
  if (unlit != nullptr) unlit->Release_Ref();
  auto* effect = new PassEffectClass(&Client, 1, 0, 1000, 0, pass, false, false);
  pass->Release_Ref();
  effect->Set_Flag(PassEffectClass::FLAG_HIDE_BASE_MESH, true);
  effect->Set_Camera(Camera);
  effect->Set_Source_Object_ID(3);

  // Drawn before the first step, to record the crate's own colour and the background for the later
  // comparisons.
  Draw("pass_effect_before");
  const pixels::Rgb own = At(Vector3(0, 0, 1));
  const pixels::Rgb background = At(Vector3(0, 8, 0));
  // One differing channel is enough to show that the crate is there.
  EXPECT_FALSE(own.r == background.r && own.g == background.g && own.b == background.b) << "the crate is drawn";

  Step(effect, 0);
  Step(effect, 16);
  Draw("pass_effect_running");
  const pixels::Rgb covered = At(Vector3(0, 0, 1));
  EXPECT_NEAR(covered.r, 40, 12);
  EXPECT_NEAR(covered.g, 220, 12);
  EXPECT_NEAR(covered.b, 90, 12);
  pixels::Expect(At(Vector3(0, 8, 0)), background, "around the crate");

  // 1000 is the effect's whole duration, so this step ends it. Getting the old colour back shows
  // that the pass is gone and that the hidden base mesh is drawn again.
  Step(effect, 1000);
  Draw("pass_effect_stopped");
  pixels::Expect(At(Vector3(0, 0, 1)), own, "the crate's own look again");
  // The effect goes first, while the crate it works on still exists; then the crate leaves the
  // scene and the test drops its reference.
  effect->Destroy();
  crate->Remove();
  crate->Release_Ref();
}
