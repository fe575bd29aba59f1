// Shadows drawn headless through the OpenGL device: a caster darkens the ground below it along the
// shadow direction, a simple shadow lays the blob texture, and no caster shadows itself.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Client/world/proj_man.h"
#include "app/Client/world/projscen.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"
#include "engine/mesh/vertmat.h"
#include "platform/d3d8/d3d8.h"
#include "rs_fixtures.h"
#include "tests/support/pixel_pictures.h"

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

// A 32 x 32 grey picture, uncompressed, top-left origin.
ByteVector Tga(uint8_t (*grey)(int x, int y)) {
  ByteVector tga(18, 0);
  tga[2] = 2;  // uncompressed true colour
  tga[12] = 32;
  tga[14] = 32;
  tga[16] = 24;
  tga[17] = 0x20;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) tga.insert(tga.end(), 3, grey(x, y));
  return tga;
}

// The blob: black inside a radius of 12 texels, white outside.
uint8_t Blob(int x, int y) {
  const float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
  return dx * dx + dy * dy < 144.0f ? 0 : 0xFF;
}
// The depth gradient of the darkening passes: no fading over the test's short depths.
uint8_t No_Fade(int, int) { return 0; }

class ShadowPixels : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, WIDTH, HEIGHT, 32, 1), 0);
    // The ground: a wide white slab with its top at z = -1.5; the caster: a 2 x 2 x 2 box.
    Write_Box("GROUND", {0, 0, -1.75f}, {16, 12, 0.5f});
    Write_Box("CRATE", {0, 0, 0}, {2, 2, 2});
    Folder.Write_Bytes("shadow.tga", Tga(&Blob));
    Folder.Write_Bytes(TexProjectClass::MULT_GRADIENT_TEXTURE, Tga(&No_Fade));
    Load_Table(
        "[0]\nRST_PROJECTION_TARGET=1\nRST_HINT_STATIONARY=1\n"
        "[1]\nRST_SHADOW_SOURCE=1\nRST_PROJECTION_TARGET=1\n"
        "[2]\nRST_SHADOW_SOURCE=1\nRST_PROJECTION_TARGET=1\nRST_SIMPLE_SHADOW=1\n"
        "[0\\STATE0]\nTYPE=object\nOBJECT=GROUND\nFILE=GROUND.Q3D\nRS_STARTS_ENABLED=1\n"
        "[1\\STATE0]\nTYPE=object\nOBJECT=CRATE\nFILE=CRATE.Q3D\nRS_STARTS_ENABLED=1\n"
        "[2\\STATE0]\nTYPE=object\nOBJECT=CRATE\nFILE=CRATE.Q3D\nRS_STARTS_ENABLED=1\n");
    Camera = new CameraClass;
    Matrix3x4 m;
    m.Camera_Look_At(Vector3(0, 0, 20), Vector3(0, 0, 0), 0.0f);
    Camera->Set_Transform(m);
    Scene = new ProjectorSceneClass;
    Scene->Enable_Projectors();
    Scene->Enable_Static_Culling();
    Scene->Enable_Dynamic_Culling(Vector3(-100, -100, -100), Vector3(100, 100, 100), 10.0f);
    // Cast towards +x and down: the shadow's middle lands near x = 1.5 on the ground.
    Scene->Peek_Projector_Manager()->Set_Shadow_Direction(Vector3(0.70710677f, 0, -0.70710677f));
  }
  void TearDown() override {
    if (Scene != nullptr) Scene->Release_Ref();
    if (Camera != nullptr) Camera->Release_Ref();
    Tracks.clear();
    QF3D::Shutdown();
    WorldTest::TearDown();
  }
  void Write_Box(const std::string& name, Vec3 centre, Vec3 size) {
    Q3DModel model;
    model.Name = name;
    model.Tree = Q3DTree(name);
    Q3DMesh box = Make_Box(centre, size);
    box.Name = "BODY";
    box.Container = name;
    model.Add_Part(box);
    ByteVector bytes;
    std::string error;
    ASSERT_TRUE(Encode_Model(model, bytes, &error)) << error;
    Folder.Write_Bytes(name + ".Q3D", bytes);
  }
  // One frame; with shadows the projectors are laid first. The frame is kept under its name when
  // TESS_PICTURES_DIR names a folder.
  void Draw(bool shadows, const char* name) {
    // The first frame asks for the textures, what it asked for is read before the next (Flush); the
    // picture is the first frame from the second on that asks for none, which shows them all.
    for (int frame = 0;; ++frame) {
      QF3D::Sync(Now += 16);
      if (shadows) Scene->Update_Projectors(Camera);
      ASSERT_EQ(QF3D::Begin_Render(true, true, Vector3(0, 0, 0.3f)), 0);
      QF3D::Render(Scene, Camera);
      const bool last = frame >= 1 && TextureLoader::Get_Unfinished_Job_Count() == 0;
      if (last) {
        ASSERT_TRUE(Frame.Read());
      }
      QF3D::End_Render(true);
      TextureLoader::Flush();
      if (last) break;
      ASSERT_LT(frame, 1000) << name << ": textures were still coming in";
    }
    pixels::Keep_Picture(Frame, WIDTH, HEIGHT, name);
  }
  // The frame's pixel at a world point.
  pixels::Rgb At(const Vector3& world) {
    Vector3 ndc;
    Camera->Project(ndc, world);
    const int x = int((ndc.x * 0.5f + 0.5f) * float(WIDTH));
    const int y = int((0.5f - ndc.y * 0.5f) * float(HEIGHT));
    return Frame.At(x, y);
  }
  static int Brightness(const pixels::Rgb& c) { return c.r + c.g + c.b; }

  CameraClass* Camera = nullptr;
  ProjectorSceneClass* Scene = nullptr;
  pixels::Frame Frame{WIDTH, HEIGHT};
};

}  // namespace

// The caster's black silhouette, seen along the shadow direction, darkens the ground beyond the
// caster's middle: from the caster's edge (x = 1) to where its top edge lands (x = 3.5), as wide as
// the caster; the caster's own top stays lit.
TEST_F(ShadowPixels, ACasterDarkensTheGroundButNotItself) {
  RenderStateTrackClass* ground = Track(0);
  RenderStateTrackClass* crate = Track(1);
  Scene->Add_Render_Object(ground);
  Scene->Add_Render_Object(crate);
  crate->Set_Position(Vector3(0, 0, 0.01f));
  ASSERT_NE(static_cast<ShadowSourceClass*>(crate->Peek_Shadow_Source())->Peek_Projection()->Peek_Render_Target(),
            nullptr)
      << "the device renders to textures";

  Draw(false, "shadow_none");
  const pixels::Rgb lit_ground = At(Vector3(2.2f, 0, -1.5f));
  const pixels::Rgb lit_top = At(Vector3(0, 0, 1));
  Draw(true, "shadow_cast");
  const pixels::Rgb shaded = At(Vector3(2.2f, 0, -1.5f));
  EXPECT_LT(Brightness(shaded) + 60, Brightness(lit_ground)) << "under the shadow";
  EXPECT_LT(Brightness(At(Vector3(3.2f, 0.7f, -1.5f))) + 60, Brightness(lit_ground)) << "the shadow's far corner";
  pixels::Expect(At(Vector3(-4, 0, -1.5f)), lit_ground, "the ground away from the shadow");
  pixels::Expect(At(Vector3(4.2f, 0, -1.5f)), lit_ground, "beyond the shadow's far end");
  pixels::Expect(At(Vector3(2.2f, 1.6f, -1.5f)), lit_ground, "beside the shadow");
  pixels::Expect(At(Vector3(0, 0, 1)), lit_top, "the caster's own top");
}

TEST_F(ShadowPixels, ASimpleShadowLaysTheBlob) {
  RenderStateTrackClass* ground = Track(0);
  RenderStateTrackClass* crate = Track(2);
  Scene->Add_Render_Object(ground);
  Scene->Add_Render_Object(crate);
  crate->Set_Position(Vector3(0, 0, 0.01f));
  EXPECT_EQ(static_cast<ShadowSourceClass*>(crate->Peek_Shadow_Source())->Peek_Projection()->Peek_Render_Target(),
            nullptr);
  Draw(false, "blob_none");
  const pixels::Rgb lit_ground = At(Vector3(2.2f, 0, -1.5f));
  const pixels::Rgb lit_top = At(Vector3(0, 0, 1));
  Draw(true, "blob_cast");
  EXPECT_LT(Brightness(At(Vector3(2.2f, 0, -1.5f))) + 60, Brightness(lit_ground)) << "inside the blob";
  pixels::Expect(At(Vector3(-4, 0, -1.5f)), lit_ground, "outside the blob");
  pixels::Expect(At(Vector3(0, 0, 1)), lit_top, "the caster's own top");
}

// What the silhouette is drawn with: a 64 x 64 target of the first format the device renders to of
// R3G3B2, R5G6B5, A4R4G4B4 and X1R5G5B5; the 90-degree camera from 0.2 to 500; a lit, black, opaque
// material (unlit, the device would take the caster's vertex colours).
TEST_F(ShadowPixels, TheSilhouetteTargetCameraAndMaterial) {
  RenderStateTrackClass* crate = Track(1);
  Scene->Add_Render_Object(crate);
  TextureClass* target = static_cast<ShadowSourceClass*>(crate->Peek_Shadow_Source())->Peek_Projection()->Peek_Render_Target();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->Get_Width(), 64);
  EXPECT_EQ(target->Get_Height(), 64);
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  ASSERT_NE(caps, nullptr);
  TextureFormat first = TF_UNKNOWN;
  for (TextureFormat f : {TF_R3G3B2, TF_R5G6B5, TF_A4R4G4B4, TF_X1R5G5B5}) {
    if (caps->Support_Render_To_Texture_Format(f)) {
      first = f;
      break;
    }
  }
  ASSERT_NE(first, TF_UNKNOWN) << "the device renders to one of the four";
  EXPECT_EQ(target->Get_Texture_Format(), first);

  ProjectorManagerClass* manager = Scene->Peek_Projector_Manager();
  CameraClass* camera = manager->Get_Shadow_Camera();
  float znear = 0, zfar = 0;
  camera->Get_Clip_Planes(znear, zfar);
  EXPECT_FLOAT_EQ(znear, 0.2f);
  EXPECT_FLOAT_EQ(zfar, 500.0f);
  Vector2 lo, hi;
  camera->Get_View_Plane(lo, hi);
  EXPECT_NEAR(lo.x, -1.0f, 1e-5f);
  EXPECT_NEAR(hi.y, 1.0f, 1e-5f);
  EXPECT_EQ(manager->Get_Shadow_Camera(), camera) << "made once";
  camera->Release_Ref();
  camera->Release_Ref();
  VertexMaterialClass* material = manager->Get_Shadow_Material();
  EXPECT_TRUE(material->Get_Lighting());
  for (const Vector3& c : {material->Get_Ambient(), material->Get_Diffuse(), material->Get_Specular(), material->Get_Emissive()})
    EXPECT_EQ(c, Vector3(0, 0, 0));
  EXPECT_FLOAT_EQ(material->Get_Opacity(), 1.0f);
  material->Release_Ref();
}
