// What the shader library's programs compute, drawn headless on the OpenGL device and read back:
// each vertex program's outputs against the lighting and tangent-light formulas, the two pixel
// programs, and the kinds drawn through the shader renderer. Quads are uniform in everything but
// position, so a pixel shows the formula (interpolated where the position enters it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "shd_fixtures.h"

namespace {

using namespace shdtest;

// Computes each expected colour on the CPU, draws a quad on the device and compares the two at the
// centre pixel. There are two paths. Draw_Program uploads a Constants block and binds the programs
// itself, while the later tests queue a mesh on the shader renderer and use From_Device_Lights to
// rebuild the constants it should have sent. Both paths end in Centre and Expect_Near. The
// wrapper's device state is shared, so the fixture sets the transforms and opens the scene before
// a test draws, and a test that changes the bump diffuse level sets it back to 3.
struct Rgba {
  float r, g, b, a;
};

// ---- the formulas, on the CPU ------------------------------------------------------------------

struct Constants {
  // Send puts light i in c[16+i]. The vector points from the surface towards the light, so a
  // positive dot product with the normal means lit.
  Vector4 LightDir[4];
  // Goes to c[20+i]. The w component is not an alpha but the light's weight, which Dots multiplies
  // into the factor; a zeroed slot therefore adds nothing.
  Vector4 LightColor[4];
  // Sent in this order to c24 through c28. Bump holds the scale in x and the bias in y, as
  // Tangent_Light uses them.
  Vector4 Ambient, Diffuse, Specular, Bump, Eye;
};

// The w of b is ignored on purpose: light directions carry 1 there in Two_Lights and 0 in
// From_Device_Lights, and neither may affect the result.
float Dot3(const Vector3& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Needs a vector of non-zero length, because it divides by the length.
Vector3 Norm(const Vector3& v) { return v * (1.0f / v.Length()); }
Vector4 Color_Of(uint32_t argb) {
  // Takes red from bits 16 to 23 and alpha from the top byte: 0xFFCC99FF becomes (0.8, 0.6, 1.0,
  // 1.0).
  return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
          float(argb >> 24) / 255.0f};
}
float Sat(float f) { return std::clamp(f, 0.0f, 1.0f); }
Vector4 Sat(const Vector4& v) { return {Sat(v.x), Sat(v.y), Sat(v.z), Sat(v.w)}; }

// The weighted light factors max(n . L_i, 0) x c[20+i].w.
void Dots(const Constants& k, const Vector3& normal, float (&dot)[4]) {
  const Vector3 n = Norm(normal);
  // With Two_Lights and a normal along +z this gives 0.8 x 1.0 = 0.8, then 0.96 x 0.5 = 0.48. The
  // third light clamps from -1 to 0, and the zeroed fourth stays 0.
  for (int i = 0; i < 4; ++i) dot[i] = std::max(Dot3(n, k.LightDir[i]), 0.0f) * k.LightColor[i].w;
}

// Diffuse lighting: (sum of c[20+i] x dot_i) x vertex colour x c25 + c24.
Vector4 Diffuse_Lighting(const Constants& k, const Vector3& normal, uint32_t color) {
  float dot[4];
  Dots(k, normal, dot);
  Vector4 sum(0, 0, 0, 0);
  // The weight is already inside dot, so the colour is scaled by it once. Red for Two_Lights is
  // 0.5 x 0.8 + 0.2 x 0.48 = 0.496.
  for (int i = 0; i < 4; ++i) sum = sum + k.LightColor[i] * dot[i];
  const Vector4 c = Color_Of(color);
  // Nothing is clamped here; callers apply Sat where the hardware would. With the Tilted colour,
  // red becomes 0.496 x 0.8 x 0.9 + 0.1, about 0.457.
  return {sum.x * c.x * k.Diffuse.x + k.Ambient.x, sum.y * c.y * k.Diffuse.y + k.Ambient.y,
          sum.z * c.z * k.Diffuse.z + k.Ambient.z, sum.w * c.w * k.Diffuse.w + k.Ambient.w};
}

// The light direction in tangent space, packed into a colour and scaled and biased by c27.
Vector3 Tangent_Light(const Constants& k, const QuadAttributes& a, float sign) {
  // Only the first light enters the tangent-space direction. A sign of -1 gives the value expected
  // from the back program, which works with the opposite direction.
  const Vector4 l = k.LightDir[0] * sign;
  const Vector3 t = Norm({Dot3(a.Tangent, l), Dot3(a.Binormal, l), Dot3(a.BasisNormal, l)});
  // Maps -1..1 to 0..1 before the scale and bias. With scale 0.8 and bias 0.1, a component of 0
  // packs to 0.5, 1 to 0.9 and -1 to 0.1.
  auto pack = [&](float c) { return ((c + 1.0f) * 0.5f) * k.Bump.x + k.Bump.y; };
  return {pack(t.x), pack(t.y), pack(t.z)};
}

// ---- drawing ---------------------------------------------------------------------------------

class ShdGL : public ShdDevice {
 protected:
  ShdGL() : ShdDevice(&Direct3DCreate8) {}
  void SetUp() override {
    ShdDevice::SetUp();
    // Made once the device is up and deleted in TearDown before the device goes down, so the
    // assets never outlive it.
    Assets = new TestAssets;
    DX8Wrapper::Set_View_Identity();
    DX8Wrapper::Set_World_Identity();
    DX8Wrapper::Set_Transform(D3DTS_PROJECTION, Matrix4());
    // The scene stays open for the whole test and TearDown ends it. A test that ends the scene
    // itself must begin another.
    DX8Wrapper::Begin_Scene();
  }
  void TearDown() override {
    DX8Wrapper::End_Scene(false);
    delete Assets;
    ShdDevice::TearDown();
  }

  void Clear() { DX8Wrapper::Clear(true, true, {0.0f, 0.0f, 0.0f}); }

  // The pixel at the centre of the frame.
  static Rgba Centre() {
    // The size is fixed at 800 by 600, and the index below, row 300 and column 400, depends on it.
    std::vector<uint32_t> px(800 * 600);
    EXPECT_TRUE(plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), px.data(), 800, 600));
    // The alpha read back is replaced by opaque, so a program's alpha can only be checked by
    // showing it as a colour.
    const Vector4 c = Color_Of(px[300 * 800 + 400] | 0xFF000000u);
    return {c.x, c.y, c.z, 1.0f};
  }

  static void Expect_Near(const Rgba& got, const Vector4& want, const char* what) {
    // Allows three steps of an 8-bit channel for rounding in the vertex colours, the interpolation
    // and the frame buffer.
    const float tol = 3.0f / 255.0f;
    // The wanted value is clamped because the frame buffer cannot hold more than 1; formulas may
    // pass unclamped sums. Alpha is not compared.
    EXPECT_NEAR(got.r, Sat(want.x), tol) << what << " red";
    EXPECT_NEAR(got.g, Sat(want.y), tol) << what << " green";
    EXPECT_NEAR(got.b, Sat(want.z), tol) << what << " blue";
  }

  // Sends the constants, identity world, view and projection in c1-c4 and c12-c15.
  static void Send(const Constants& k) {
    // c0 holds the same four numbers that the renderer sends, so programs bound by hand find the
    // constants they expect.
    Set_Shd_Constant(0, {0.0f, 1.0f, 0.5f, 2.0f});
    const Vector4 rows[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
      Set_Shd_Constant(1 + i, rows[i]);
      Set_Shd_Constant(12 + i, rows[i]);
      Set_Shd_Constant(16 + i, k.LightDir[i]);
      Set_Shd_Constant(20 + i, k.LightColor[i]);
    }
    Set_Shd_Constant(24, k.Ambient);
    Set_Shd_Constant(25, k.Diffuse);
    Set_Shd_Constant(26, k.Specular);
    Set_Shd_Constant(27, k.Bump);
    Set_Shd_Constant(28, k.Eye);
  }

  // Draws the quad in the 72-byte layout with a vertex program and, unless a pixel program is
  // given, the first stage showing `arg` (D3DTA_DIFFUSE, D3DTA_SPECULAR, with ALPHAREPLICATE for
  // the alpha); returns the centre pixel.
  Rgba Draw_Program(DWORD vs, DWORD arg, const QuadAttributes& a, const Constants& k, DWORD ps = 0,
                    const std::function<void()>& more = {}) {
    Clear();
    DX8Wrapper::Apply_Default_State();
    DX8Wrapper::Set_DX8_Render_State(D3DRS_CULLMODE, D3DCULL_NONE);
    // Constants, extras and programs are all set after the default state, so that it cannot
    // overwrite them. The callback runs after Send and can add registers or replace those just
    // sent.
    Send(k);
    if (more) more();
    DX8Wrapper::Set_Vertex_Shader(vs);
    DX8Wrapper::Set_Pixel_Shader(ps);
    // Without a pixel program, stage 0 passes the chosen vertex output straight to the frame,
    // which makes oD0 or oD1 visible by itself.
    DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLORARG1, arg);
    DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    const std::vector<Vector3> pos = Quad_Corners();
    const Vector3 n[4] = {a.Normal, a.Normal, a.Normal, a.Normal};
    const uint32_t c[4] = {a.Color, a.Color, a.Color, a.Color};
    const Vector2 uv[4] = {a.UV, a.UV, a.UV, a.UV};
    const Vector3 t[4] = {a.Tangent, a.Tangent, a.Tangent, a.Tangent};
    const Vector3 b[4] = {a.Binormal, a.Binormal, a.Binormal, a.Binormal};
    const Vector3 bn[4] = {a.BasisNormal, a.BasisNormal, a.BasisNormal, a.BasisNormal};
    ShdVertexSource src;
    src.Positions = pos.data();
    src.Normals = n;
    src.Colors = c;
    src.UV[0] = uv;
    src.Tangents = t;
    src.Binormals = b;
    src.BasisNormals = bn;
    auto* vb = new DX8VertexBufferClass(0, 4, USAGE_DEFAULT, 72);
    {
      // The inner scope ends the write lock before the buffer is bound and drawn from; the index
      // buffer below follows the same pattern.
      VertexBufferClass::WriteLockClass lock(vb);
      Shd_Fill_Vertices(SHD_VERTEX_72, lock.Get_Vertex_Array(), src, 4);
    }
    auto* ib = new DX8IndexBufferClass(6);
    {
      IndexBufferClass::WriteLockClass lock(ib);
      // Both triangles share the edge between corners 1 and 2. Culling is off, so their winding
      // does not matter.
      const unsigned short idx[6] = {0, 1, 2, 2, 1, 3};
      std::copy(idx, idx + 6, lock.Get_Index_Array());
    }
    DX8Wrapper::Set_Vertex_Buffer(vb, 0);
    DX8Wrapper::Set_Index_Buffer(ib, 0);
    DX8Wrapper::Draw_Triangles(0, 2, 0, 4);
    // The buffers are unbound before their references are dropped, so the wrapper is not left
    // pointing at buffers this function is done with.
    DX8Wrapper::Set_Vertex_Buffer(nullptr, 0);
    DX8Wrapper::Set_Index_Buffer(nullptr, 0);
    vb->Release_Ref();
    ib->Release_Ref();
    return Centre();
  }

  TestAssets* Assets = nullptr;
};

// Two lights, both partly facing the normal, with weights; ambient and material colours under 1.
Constants Two_Lights() {
  // Value initialisation zeroes whatever is not set below, including the fourth light and Eye.
  Constants k{};
  k.LightDir[0] = {0.6f, 0.0f, 0.8f, 1.0f};
  k.LightDir[1] = {0.0f, 0.28f, 0.96f, 1.0f};
  k.LightDir[2] = {0.0f, 0.0f, -1.0f, 1.0f};  // behind: no light
  k.LightColor[0] = {0.5f, 0.3f, 0.2f, 1.0f};
  k.LightColor[1] = {0.2f, 0.4f, 0.3f, 0.5f};
  k.LightColor[2] = {1.0f, 1.0f, 1.0f, 1.0f};
  k.Ambient = {0.1f, 0.05f, 0.2f, 0.0f};
  k.Diffuse = {0.9f, 0.8f, 0.7f, 1.0f};
  k.Specular = {0.0f, 0.0f, 0.0f, 0.0f};
  k.Bump = {0.8f, 0.1f, 0.0f, 0.0f};
  return k;
}

QuadAttributes Tilted() {
  QuadAttributes a;
  a.Normal = {0.0f, 0.0f, 2.0f};  // not unit length: the programs normalise it
  a.Color = 0xFFCC99FFu;
  // Tangent, binormal and basis normal form an orthonormal frame whose normal equals the first
  // light direction of Two_Lights. The tangent-space light is therefore exactly (0, 0, 1), packed
  // as (0.5, 0.5, 0.9).
  a.Tangent = {0.8f, 0.0f, -0.6f};
  a.Binormal = {0.0f, 1.0f, 0.0f};
  a.BasisNormal = {0.6f, 0.0f, 0.8f};
  return a;
}

TEST_F(ShdGL, DiffuseProgramLightsTheVertexColour) {
  // The diffuse program has no handle at level 3, so level 1 has to be created before the handle
  // is read.
  ShdBumpDiffDefClass::Create_Level_Resources(1);
  ASSERT_NE(ShdDiffuseVS.Get_Handle(), 0u);
  const Constants k = Two_Lights();
  const QuadAttributes a = Tilted();
  // The 72-byte layout starts with the 36-byte one, which is all this program reads.
  Expect_Near(Draw_Program(ShdDiffuseVS.Get_Handle(), D3DTA_DIFFUSE, a, k), Diffuse_Lighting(k, a.Normal, a.Color),
              "oD0");
  ShdBumpDiffDefClass::Create_Level_Resources(3);
}

TEST_F(ShdGL, Dot3ProgramsGiveTheTangentLightAndTheLighting) {
  ShdBumpDiffDefClass::Create_Level_Resources(2);
  const Constants k = Two_Lights();
  const QuadAttributes a = Tilted();
  float dot[4];
  Dots(k, a.Normal, dot);
  const Vector4 lit = Diffuse_Lighting(k, a.Normal, a.Color);
  struct Case {
    const char* What;
    DWORD Program;
    float Sign;
  };
  // The handles are read only after level 2 has been created, since that is what makes both
  // programs.
  const Case cases[] = {{"front", ShdBumpDot3VS.Get_Handle(), 1.0f}, {"back", ShdBumpDot3BackVS.Get_Handle(), -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const Vector3 tl = Tangent_Light(k, a, c.Sign);
    Expect_Near(Draw_Program(c.Program, D3DTA_DIFFUSE, a, k), Vector4(tl, 1.0f), "oD0.rgb");
    // Only the first light counts at this level: 1 - 0.8 = 0.2, for the front and the back program
    // alike.
    const float alpha = 1.0f - dot[0];
    // ALPHAREPLICATE copies alpha into the three colour channels, the only ones Centre reads back.
    Expect_Near(Draw_Program(c.Program, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, a, k), {alpha, alpha, alpha, 1},
                "oD0.a");
    Expect_Near(Draw_Program(c.Program, D3DTA_SPECULAR, a, k), lit, "oD1");
  }
  ShdBumpDiffDefClass::Create_Level_Resources(3);
}

TEST_F(ShdGL, BumpProgramWeighsTheFirstTwoLightsIntoAlpha) {
  ASSERT_EQ(ShdBumpDiffLevel, 3);
  const Constants k = Two_Lights();
  const QuadAttributes a = Tilted();
  float dot[4];
  Dots(k, a.Normal, dot);
  // Each light adds its weight times its unlit part: 1.0 x (1 - 0.8) + 0.5 x (1 - 0.48) = 0.46.
  const float alpha = k.LightColor[0].w * (1.0f - dot[0]) + k.LightColor[1].w * (1.0f - dot[1]);
  const DWORD vs = ShdBumpVS.Get_Handle();
  Expect_Near(Draw_Program(vs, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, a, k), {alpha, alpha, alpha, 1}, "oD0.a");
  Expect_Near(Draw_Program(vs, D3DTA_DIFFUSE, a, k), Vector4(Tangent_Light(k, a, 1.0f), 1.0f), "oD0.rgb");
  Expect_Near(Draw_Program(vs, D3DTA_SPECULAR, a, k), Diffuse_Lighting(k, a.Normal, a.Color), "oD1");
}

TEST_F(ShdGL, ProjectedProgramsSampleWhereTheProjectionRowsPoint) {
  // A 2x2 texture of four colours; the rows of c30-c33 send every vertex to the texel at (1, 0).
  Assets->Add("four", 2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
  TextureClass* four = Assets->Get_Texture("four", 0, TF_UNKNOWN, true);
  const Constants k = Two_Lights();
  const QuadAttributes a = Tilted();
  auto rows = [&](float u, float v) {
    // The returned callback runs after this lambda has returned, so u and v must be captured by
    // copy.
    return [=] {
      // Only the w column is set, so the vertex position drops out and every corner gets the same
      // coordinate. The last row gives a divisor of 1, leaving u and v unchanged.
      Set_Shd_Constant(30, {0.0f, 0.0f, 0.0f, u});
      Set_Shd_Constant(31, {0.0f, 0.0f, 0.0f, v});
      Set_Shd_Constant(32, {0.0f, 0.0f, 0.0f, 0.0f});
      Set_Shd_Constant(33, {0.0f, 0.0f, 0.0f, 1.0f});
      DX8Wrapper::Set_Texture(0, four);
    };
  };
  const DWORD vs = ShdProjectedVS.Get_Handle(), ps = ShdProjectedPS.Get_Handle();
  // The coordinates are texel centres, which keeps filtering from mixing neighbours: (0.75, 0.25)
  // hits the second texel, green, and (0.25, 0.75) the third, blue.
  Expect_Near(Draw_Program(vs, D3DTA_TEXTURE, a, k, ps, rows(0.75f, 0.25f)), {0, 1, 0, 1}, "texel (1, 0)");
  Expect_Near(Draw_Program(vs, D3DTA_TEXTURE, a, k, ps, rows(0.25f, 0.75f)), {0, 0, 1, 1}, "texel (0, 1)");
  // The projected program lights like the others.
  Expect_Near(Draw_Program(vs, D3DTA_SPECULAR, a, k, 0, rows(0.25f, 0.25f)), Diffuse_Lighting(k, a.Normal, a.Color),
              "oD1");
  four->Release_Ref();
}

// ---- the kinds drawn through the shader renderer ---------------------------------------------

// A directional light of the wrapper shining along `direction`.
void Device_Light(unsigned slot, const Vector3& direction, const Vector3& color) {
  // Direction is the way the light travels. The matching to_light argument of From_Device_Lights
  // is its opposite.
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Direction = {direction.x, direction.y, direction.z};
  l.Diffuse = {color.x, color.y, color.z, 1.0f};
  DX8Wrapper::Set_Light(slot, l);
}

// The constants the renderer derives from the wrapper's lights (an environment without lights).
Constants From_Device_Lights(const Vector3& to_light, const Vector3& color, const Vector3& ambient,
                             const Vector4& diffuse, const Vector4& specular) {
  Constants k{};
  k.LightDir[0] = Vector4(Norm(to_light), 0.0f);
  k.LightColor[0] = Vector4(color, 1.0f);
  // The caller passes the product of the material's ambient and the wrapper's, for example 0.2 x
  // 0.5 = 0.1 for red in the bump test.
  k.Ambient = Vector4(ambient, 1.0f);
  k.Diffuse = diffuse;
  k.Specular = specular;
  return k;
}

TEST_F(ShdGL, BumpPixelProgramCombinesNormalMapColourAndLighting) {
  ASSERT_EQ(ShdBumpDiffLevel, 3);
  const uint32_t normal_texel = 0xFFB080E0u, colour_texel = 0xFFC08040u;
  Assets->Add("normal", 1, 1, {normal_texel});
  Assets->Add("colour", 1, 1, {colour_texel});
  ShdBumpDiffDefClass def;
  def.Texture = "colour";
  def.BumpTexture = "normal";
  def.Ambient = {0.2f, 0.3f, 0.4f};
  def.Diffuse = {0.9f, 0.8f, 0.7f};
  def.BumpScale = 0.8f;
  def.BumpBias = 0.1f;
  QuadAttributes a = Tilted();
  ShdSubMeshClass* quad = Make_Quad(&def, a);
  Device_Light(0, {-0.6f, 0.0f, -0.8f}, {0.7f, 0.6f, 0.5f});
  DX8Wrapper::Set_Ambient({0.5f, 0.5f, 0.5f});
  CameraClass camera;
  RenderContextClass context(camera);
  LightingEnvironmentClass no_lights;
  context.light_environment = &no_lights;
  Clear();
  {
    Instance mesh;
    mesh.Queue(context, {quad});
    // The flush has to happen while the mesh is alive, because a queued node that is deleted
    // before the flush is not drawn.
    ShdRendererClass::Peek_Instance()->Flush();
  }
  Constants k = From_Device_Lights({0.6f, 0.0f, 0.8f}, {0.7f, 0.6f, 0.5f}, {0.1f, 0.15f, 0.2f},
                                   {0.9f, 0.8f, 0.7f, 0.0f}, {0, 0, 0, 0});
  k.Bump = {0.8f, 0.1f, 0.0f, 0.0f};
  float dot[4];
  Dots(k, a.Normal, dot);
  // Here v0 is (0.5, 0.5, 0.9, 0.2). The second light's weight is zero, so its share of the alpha
  // disappears.
  const Vector4 v0(Tangent_Light(k, a, 1.0f), Sat(k.LightColor[0].w * (1.0f - dot[0])));
  const Vector4 v1 = Sat(Diffuse_Lighting(k, a.Normal, a.Color));
  const Vector4 t0 = Color_Of(normal_texel);
  Vector4 t1 = Color_Of(colour_texel);
  auto bx2 = [](float c) { return 2.0f * c - 1.0f; };
  // Expands both colours back to -1..1 before the dot product. The light becomes (0, 0, 0.8) and
  // the texel's blue about 0.757, so d is about 0.605.
  const float d = bx2(t0.x) * bx2(Sat(v0.x)) + bx2(t0.y) * bx2(Sat(v0.y)) + bx2(t0.z) * bx2(Sat(v0.z));
  t1 = {v1.x * t1.x, v1.y * t1.y, v1.z * t1.z, t1.w};
  // For any sign of d one of the two clamps to zero in the colour channels, so their sum is the
  // lit texture times the absolute value of d.
  const Vector4 r1 = Sat(t1 * -d), r0 = Sat(t1 * d);
  // The unlit share in v0.w is added to the bump term, giving about (0.2 + 0.605) times the lit
  // texture.
  const Vector4 want = t1 * v0.w + (r0 + r1);
  Expect_Near(Centre(), want, "bump pixel");
  quad->Release_Ref();
}

TEST_F(ShdGL, SpecularKindAddsTheTextureMaskedHighlight) {
  Assets->Add("half", 1, 1, {0x80FFE0C0u});  // alpha about one half masks the highlight
  ShdBumpSpecDefClass def;
  def.Texture = "half";
  def.Ambient = {0.1f, 0.1f, 0.1f};
  def.Diffuse = {0.5f, 0.5f, 0.5f};
  def.Specular = {0.8f, 0.6f, 0.4f};
  QuadAttributes a;
  a.Normal = {0.0f, 0.0f, -1.0f};
  ShdSubMeshClass* quad = Make_Quad(&def, a);
  Device_Light(0, {0.0f, 0.0f, 1.0f}, {1.0f, 0.9f, 0.7f});
  DX8Wrapper::Set_Ambient({1.0f, 1.0f, 1.0f});
  CameraClass camera;
  Matrix3x4 at;
  at.Set_Translation({0.0f, 0.0f, -2.0f});
  camera.Set_Transform(at);
  RenderContextClass context(camera);
  Clear();
  {
    Instance mesh;
    mesh.Queue(context, {quad});
    ShdRendererClass::Peek_Instance()->Flush();
  }
  const Constants k = From_Device_Lights({0, 0, -1}, {1.0f, 0.9f, 0.7f}, {0.1f, 0.1f, 0.1f},
                                         {0.5f, 0.5f, 0.5f, 1.0f}, {0.8f, 0.6f, 0.4f, 1.0f});
  const Vector4 lit = Sat(Diffuse_Lighting(k, a.Normal, a.Color));
  // The highlight per vertex (it depends on the position); the centre lies between corners 1 and 2.
  auto highlight = [&](const Vector3& p) {
    const Vector3 e = Norm(Vector3(0.0f, 0.0f, -2.0f) - p);
    const Vector3 h = Norm(Vector3(k.LightDir[0].x, k.LightDir[0].y, k.LightDir[0].z) + e);
    float s = std::max(Vector3::Dot_Product(h, Norm(a.Normal)), 0.0f) * k.LightColor[0].w;
    // Three squarings raise the factor to the eighth power: 0.9 turns into 0.81, 0.656 and then
    // about 0.43.
    s = s * s;
    s = s * s;
    s = s * s;
    return Sat(Vector4(k.LightColor[0].x * s * k.Specular.x, k.LightColor[0].y * s * k.Specular.y,
                       k.LightColor[0].z * s * k.Specular.z, 1.0f));
  };
  const std::vector<Vector3> corners = Quad_Corners();
  // The program works out the highlight per vertex, so the pixel shows the mean of the two
  // finished colours, not the highlight at the middle position.
  const Vector4 shine = (highlight(corners[1]) + highlight(corners[2])) * 0.5f;
  EXPECT_GT(shine.x, 0.1f);  // the highlight shows
  const Vector4 tex = Color_Of(0x80FFE0C0u);
  const Vector4 want(tex.x * lit.x + tex.w * shine.x, tex.y * lit.y + tex.w * shine.y, tex.z * lit.z + tex.w * shine.z,
                     1.0f);
  Expect_Near(Centre(), want, "specular kind");
  quad->Release_Ref();
}

TEST_F(ShdGL, SimpleKindIsLitByTheDeviceLightsAndTextured) {
  Assets->Add("tint", 1, 1, {0xFF80C0FFu});
  ShdSimpleDefClass def;
  def.Texture = "tint";
  def.Diffuse = {0.6f, 0.7f, 0.8f};
  def.Ambient = {0.2f, 0.2f, 0.2f};
  QuadAttributes a;
  a.Normal = {0.0f, 0.0f, -1.0f};
  ShdSubMeshClass* quad = Make_Quad(&def, a);
  Device_Light(0, {0.0f, 0.6f, 0.8f}, {0.9f, 0.8f, 0.5f});
  DX8Wrapper::Set_Ambient({0.5f, 0.25f, 0.0f});
  // Fixed-function lighting adds the global ambient to that of each light. Zeroing it leaves only
  // the share carried by light 0.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_AMBIENT, 0);
  CameraClass camera;
  RenderContextClass context(camera);
  Clear();
  {
    Instance mesh;
    mesh.Queue(context, {quad});
    ShdRendererClass::Peek_Instance()->Flush();
  }
  // Material diffuse x light x (N . L) + material ambient x the ambient that light 0 carries.
  const float nl = 0.8f;
  const Vector4 tex = Color_Of(0xFF80C0FFu);
  // Red is 0.6 x 0.9 x 0.8 + 0.2 x 0.5 = 0.532. Blue has no ambient part because the wrapper's
  // ambient blue is 0.
  const Vector4 lit(Sat(0.6f * 0.9f * nl + 0.2f * 0.5f), Sat(0.7f * 0.8f * nl + 0.2f * 0.25f),
                    Sat(0.8f * 0.5f * nl + 0.0f), 1.0f);
  Expect_Near(Centre(), {tex.x * lit.x, tex.y * lit.y, tex.z * lit.z, 1.0f}, "simple kind");
  quad->Release_Ref();
}

TEST_F(ShdGL, KindsDrawTheSameAfterADeviceReset) {
  ShdBumpSpecDefClass def;
  def.Diffuse = {0.6f, 0.3f, 0.9f};
  QuadAttributes a;
  a.Normal = {0.0f, 0.0f, -1.0f};
  ShdSubMeshClass* quad = Make_Quad(&def, a);
  Device_Light(0, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f});
  CameraClass camera;
  RenderContextClass context(camera);
  Instance mesh;
  auto draw = [&] {
    Clear();
    // Queued again for every draw because a flush empties the lists. The mesh itself lives across
    // the reset, so its existing node has to work with the new program.
    mesh.Queue(context, {quad});
    ShdRendererClass::Peek_Instance()->Flush();
    return Centre();
  };
  const Rgba before = draw();
  // Makes sure something was drawn; otherwise two black frames would compare as equal.
  EXPECT_GT(before.b, 0.5f);
  const DWORD old_program = ShdSpecularVS.Get_Handle();
  IDirect3DDevice8* dev = DX8Wrapper::_Get_D3D_Device8();
  // Marks the device as ready for a reset, which the End_Scene(true) below then carries out.
  plat::d3d8::Force_Device_State(dev, plat::d3d8::LossState::NotReset);
  DX8Wrapper::End_Scene(true);
  ASSERT_FALSE(DX8Wrapper::Is_Device_Lost());
  EXPECT_NE(ShdSpecularVS.Get_Handle(), 0u);
  EXPECT_NE(ShdSpecularVS.Get_Handle(), old_program);
  // View, projection and light are set again before the second draw so that both draws start from
  // the same inputs. The new scene is the one TearDown ends.
  DX8Wrapper::Set_View_Identity();
  DX8Wrapper::Set_Transform(D3DTS_PROJECTION, Matrix4());
  DX8Wrapper::Begin_Scene();
  Device_Light(0, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f});
  const Rgba after = draw();
  Expect_Near(after, {before.r, before.g, before.b, 1.0f}, "after the reset");
  quad->Release_Ref();
}

}  // namespace
