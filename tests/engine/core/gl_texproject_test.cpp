// A texture projector through the OpenGL device, headless: a caster is rendered into the
// projector's target from above, then a white floor is drawn with the projector's pass over it.
// The multiplicative pass darkens the floor exactly under the caster (an off-centre caster, so a
// flipped or mirrored projection shows); the additive pass lights it there instead. The shader
// module does not exist yet: the test decodes the packed shader word into the states it needs.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core_test_util.h"
#include "engine/core/camera.h"
#include "engine/core/texproject.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/matpass.h"
#include "engine/device/texture.h"

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

// The fields of the packed shader word that these passes use.
void Apply_Shader_Word(uint32_t s) {
  const DWORD src_blend[4] = {D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
  const DWORD dst_blend[8] = {D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR,
                              D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, D3DBLEND_ZERO};
  const DWORD src = src_blend[(s >> 14) & 3], dst = dst_blend[(s >> 5) & 7];
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZENABLE, D3DZB_TRUE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZFUNC, (s & 7) + 1);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZWRITEENABLE, (s >> 3) & 1);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_CULLMODE, D3DCULL_NONE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHABLENDENABLE, (src == D3DBLEND_ONE && dst == D3DBLEND_ZERO) ? FALSE : TRUE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_SRCBLEND, src);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_DESTBLEND, dst);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_FOGENABLE, FALSE);
  const bool textured = (s >> 16) & 1;
  const uint32_t gradient = (s >> 10) & 7;
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  if (!textured) {
    DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  } else {
    DX8Wrapper::Set_DX8_Texture_Stage_State(
        0, D3DTSS_COLOROP, gradient == 0 ? D3DTOP_SELECTARG1 : (gradient == 2 ? D3DTOP_ADD : D3DTOP_MODULATE));
  }
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  const uint32_t detail = (s >> 20) & 15;
  DX8Wrapper::Set_DX8_Texture_Stage_State(1, D3DTSS_COLOROP,
                                          detail == 2 ? D3DTOP_MODULATE : (detail == 4 ? D3DTOP_ADD : D3DTOP_DISABLE));
  DX8Wrapper::Set_DX8_Texture_Stage_State(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  DX8Wrapper::Set_DX8_Texture_Stage_State(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

void Unlit() { DX8Wrapper::Set_DX8_Render_State(D3DRS_LIGHTING, FALSE); }

constexpr uint32_t OPAQUE_UNTEXTURED = 0x0008441B;

// A flat rectangle from (x0, y0) to (x1, y1) at height z, drawn in one vertex colour without a
// material, then once more for every material pass on the context (as meshes do).
class Patch : public RenderObjClass {
 public:
  Patch(float x0, float y0, float x1, float y1, float z, uint32_t color)
      : X0(x0), Y0(y0), X1(x1), Y1(y1), Z(z), Color(color) {}
  void Render(RenderContextClass& context) override {
    DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(Get_Transform()));
    DX8Wrapper::Set_Material(nullptr);
    DX8Wrapper::Set_Texture(0, nullptr);
    DX8Wrapper::Set_Texture(1, nullptr);
    DX8Wrapper::Set_Shader(OPAQUE_UNTEXTURED);
    Draw();
    for (int i = 0; i < context.Material_Pass_Count(); ++i) {
      context.Peek_Material_Pass(i)->Install_Materials();
      Draw();
    }
  }
  void Get_Local_Bounding_Sphere(SphereClass& s) const override { s = SphereClass({0, 0, Z}, 10.0f); }

 private:
  void Draw() {
    VertexBufferLockClass vertices(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, 4);
    IndexBufferLockClass indices(BUFFER_TYPE_DYNAMIC_DX8, 6);
    {
      VertexBufferLockClass::WriteLockClass v(&vertices);
      IndexBufferLockClass::WriteLockClass i(&indices);
      const float corners[4][2] = {{X0, Y0}, {X0, Y1}, {X1, Y1}, {X1, Y0}};
      for (int k = 0; k < 4; ++k)
        v.Get_Formatted_Vertex_Array()[k] = {corners[k][0], corners[k][1], Z, 0, 0, 1, Color, 0, 0, 0, 0};
      const unsigned short order[6] = {0, 1, 2, 0, 2, 3};
      for (int k = 0; k < 6; ++k) i.Get_Index_Array()[k] = order[k];
    }
    DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
    DX8Wrapper::Set_Dynamic_Index_Buffer(indices);
    DX8Wrapper::Draw_Triangles(0, 2, 0, 4);
  }
  float X0, Y0, X1, Y1, Z;
  uint32_t Color;
};

using coretest::Expect_Color;
using coretest::Pixel;
using coretest::Rgb;
static_assert(WIDTH == coretest::FRAME_WIDTH && HEIGHT == coretest::FRAME_HEIGHT);

}  // namespace

TEST(GLTexProject, ShadowAndSplashLandUnderTheCaster) {
  coretest::Ensure_Math();
  DX8Hooks = DX8DeviceHooks{};
  QF3DHooks = QF3DEngineHooks{};
  DX8Hooks.Apply_Shader = &Apply_Shader_Word;
  DX8Hooks.Apply_Null_Material = &Unlit;
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
  ASSERT_EQ(QF3D::Init(nullptr), 0);
  ASSERT_EQ(QF3D::Set_Device_Resolution(0, WIDTH, HEIGHT, 32, 1), 0);
  // No gradient pictures: stage 1 stays off for the multiplicative pass, and the additive pass's
  // stage 1 without a picture reads as white, so its modulate leaves the splash as it is.
  TexProjectClass::Set_Get_Texture_Function([](const char*) -> TextureClass* { return nullptr; });

  // The floor, seen from 12 above; the caster hangs over the floor's (+x, +y) quarter.
  Patch* floor = new Patch(-5, -5, 5, 5, 0, 0xFFFFFFFFu);
  Patch* caster = new Patch(1, 1, 4, 4, 2, 0xFF000000u);
  CameraClass* camera = new CameraClass;
  camera->Set_Position(Vector3(0, 0, 12));
  CameraClass* projector_camera = new CameraClass;

  TexProjectClass* projector = new TexProjectClass;
  Matrix3x4 above;
  above.Set_Translation(Vector3(0, 0, 20));
  projector->Set_Ortho_Projection(-5, 5, -5, 5, 1, 100);
  projector->Set_Transform(above);
  TextureClass* target = DX8Wrapper::Create_Render_Target(64, 64);
  ASSERT_NE(target, nullptr);
  projector->Set_Render_Target(target);

  auto screen = [&](float x, float y) {
    Vector3 ndc;
    camera->Project(ndc, Vector3(x, y, 0));
    return std::pair<int, int>(int((ndc.x + 1.0f) * 0.5f * WIDTH), int((1.0f - ndc.y) * 0.5f * HEIGHT));
  };
  std::vector<uint32_t> px(size_t(WIDTH) * HEIGHT);
  auto frame = [&]() {
    RenderContextClass caster_context(*projector_camera);
    ASSERT_TRUE(projector->Compute_Texture(caster, &caster_context));
    QF3D::Begin_Render(true, true, Vector3(0, 1, 0));
    projector->Pre_Render_Update(camera->Get_Transform());
    RenderContextClass context(*camera);
    context.Push_Material_Pass(projector->Peek_Material_Pass());
    QF3D::Render(*floor, context);
    ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), px.data(), WIDTH, HEIGHT));
    QF3D::End_Render(true);
  };
  auto at = [&](float x, float y) {
    const auto p = screen(x, y);
    return Pixel(px, p.first, p.second);
  };

  // Multiplicative at full intensity: black under the caster, the floor untouched elsewhere.
  QF3D::Sync(16);
  frame();
  Expect_Color(at(2.5f, 2.5f), {0, 0, 0}, "shadow under the caster");
  Expect_Color(at(-2.5f, 2.5f), {255, 255, 255}, "floor left of the caster");
  Expect_Color(at(2.5f, -2.5f), {255, 255, 255}, "floor below the caster");
  Expect_Color(at(-2.5f, -2.5f), {255, 255, 255}, "floor across from the caster");
  Expect_Color(Pixel(px, 5, 5), {0, 255, 0}, "background");

  // Half intensity: the shadow lets half the floor's light through.
  projector->Set_Intensity(0.5f, true);
  QF3D::Sync(32);
  frame();
  Expect_Color(at(2.5f, 2.5f), {128, 128, 128}, "half shadow");
  Expect_Color(at(-2.5f, -2.5f), {255, 255, 255}, "floor beside the half shadow");

  // Additive: a grey floor is lit where the (white) caster stands.
  projector->Init_Additive();
  projector->Set_Intensity(1.0f, true);
  floor->Release_Ref();
  floor = new Patch(-5, -5, 5, 5, 0, 0xFF404040u);
  caster->Release_Ref();
  caster = new Patch(1, 1, 4, 4, 2, 0xFFFFFFFFu);
  QF3D::Sync(48);
  frame();
  Expect_Color(at(2.5f, 2.5f), {255, 255, 255}, "splash under the caster");
  Expect_Color(at(-2.5f, 2.5f), {64, 64, 64}, "floor beside the splash");
  EXPECT_FALSE(DX8Wrapper::Is_Device_Lost());

  target->Release_Ref();
  projector->Release_Ref();
  floor->Release_Ref();
  caster->Release_Ref();
  camera->Release_Ref();
  projector_camera->Release_Ref();
  TexProjectClass::Set_Get_Texture_Function(nullptr);
  QF3D::Shutdown();
  DX8Hooks = DX8DeviceHooks{};
}
