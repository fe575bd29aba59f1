// Texture projectors on the recording device: the pass they set up for each kind, the fade, the
// texture size, fitting around an object, the camera they configure and rendering into a target.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "engine/core/camera.h"
#include "engine/core/texproject.h"
#include "engine/device/matpass.h"
#include "engine/device/texture.h"

namespace {

// Checks how a texture projector turns its settings into a material pass, a mapper matrix and a
// camera. Settings are made first and Pre_Render_Update carries them into the pass, material and
// mapper, so the tests call it before they read the emissive colour, texture size or mapper type,
// and before Configure_Camera. Gradient textures come through a static function that the fixture
// replaces with one recording the requested names. The last test follows a whole render into a
// target through the device's call log.
std::vector<std::string> Requested;
TextureClass* Named_Texture(const char* name) {
  Requested.push_back(name);
  return new TextureClass(name);
}

class TexProject : public coretest::RecordingEngine {
 protected:
  void SetUp() override {
    RecordingEngine::SetUp();
    Requested.clear();
    TexProjectClass::Set_Get_Texture_Function(&Named_Texture);
    // Two Syncs at the same time leave a frame of zero length, so a fade cannot move until a test
    // advances the clock itself.
    QF3D::Sync(0);
    QF3D::Sync(0);
  }
  void TearDown() override {
    // The texture function is static and would otherwise stay installed for later tests.
    TexProjectClass::Set_Get_Texture_Function(nullptr);
    RecordingEngine::TearDown();
  }
  // A stage that is empty or holds another kind of texture gives an empty name, so a string
  // compare fails cleanly instead of following a null pointer.
  static const char* Stage_Name(TexProjectClass* p, int stage) {
    auto* t = dynamic_cast<TextureClass*>(p->Peek_Material_Pass()->Peek_Texture(stage));
    return t ? t->Get_Texture_Name().Peek_Buffer() : "";
  }
};

TEST_F(TexProject, ANewProjectorIsMultiplicativeOrthographicWithoutGradient) {
  TexProjectClass* p = new TexProjectClass;
  EXPECT_EQ(p->Get_Flags(), 0x60u);
  EXPECT_FALSE(p->Get_Flag(TexProjectClass::ADDITIVE));
  EXPECT_FALSE(p->Get_Flag(TexProjectClass::PERSPECTIVE));
  EXPECT_EQ(p->Get_Intensity(), 1.0f);
  MaterialPassClass* pass = p->Peek_Material_Pass();
  EXPECT_EQ(pass->Peek_Shader(), TexProjectClass::SHADER_MULTIPLICATIVE);
  EXPECT_EQ(pass->Peek_Texture(1), nullptr);
  // The addresses are compared, not the values: the pass refers to the projector's own volume, so
  // a later change of projection or transform reaches it without a copy.
  EXPECT_EQ(pass->Get_Cull_Volume(), &p->Get_Bounding_Volume());
  EXPECT_EQ(pass->Peek_Material(), p->Peek_Material());
  EXPECT_EQ(p->Peek_Material()->Peek_Mapper(0), p->Peek_Mapper());
  EXPECT_EQ(p->Peek_Material()->Peek_Mapper(1), nullptr);
  EXPECT_TRUE(p->Peek_Material()->Get_Lighting());
  EXPECT_TRUE(Requested.empty());
  p->Release_Ref();
}

TEST_F(TexProject, GradientsForEachKind) {
  TexProjectClass* p = new TexProjectClass;
  p->Enable_Depth_Gradient(true);
  EXPECT_EQ(p->Peek_Material_Pass()->Peek_Shader(), 0x00490853u);  // post-detail colour ADD
  EXPECT_STREQ(Stage_Name(p, 1), "MultProjectorGradient.tga");
  ASSERT_NE(p->Peek_Gradient_Mapper(), nullptr);
  EXPECT_EQ(p->Peek_Gradient_Mapper()->Get_Stage(), 1u);
  EXPECT_EQ(p->Peek_Gradient_Mapper()->Get_Type(), MatrixTextureMapperClass::DEPTH_GRADIENT);
  EXPECT_EQ(p->Peek_Material()->Peek_Mapper(1), p->Peek_Gradient_Mapper());
  auto* gradient = dynamic_cast<TextureClass*>(p->Peek_Material_Pass()->Peek_Texture(1));
  // Clamping keeps the gradient from starting over for coordinates outside 0 to 1.
  EXPECT_EQ(gradient->Get_U_Addr_Mode(), unsigned(TextureClass::ADDRESS_CLAMP));

  p->Init_Additive();
  EXPECT_TRUE(p->Get_Flag(TexProjectClass::ADDITIVE));
  EXPECT_EQ(p->Peek_Material_Pass()->Peek_Shader(), 0x00294433u);  // post-detail colour MODULATE
  EXPECT_STREQ(Stage_Name(p, 1), "AddProjectorGradient.tga");
  EXPECT_EQ(p->Peek_Gradient_Mapper()->Get_Type(), MatrixTextureMapperClass::NORMAL_GRADIENT);
  // The gradient switch keeps an additive projector additive (which always has its gradient).
  p->Enable_Depth_Gradient(false);
  EXPECT_TRUE(p->Get_Flag(TexProjectClass::ADDITIVE));
  EXPECT_EQ(p->Peek_Material()->Peek_Mapper(1), p->Peek_Gradient_Mapper());

  // The gradient switch was turned off above while the projector was additive. That choice takes
  // effect here, where the second stage loses both its texture and its mapper.
  p->Init_Multiplicative();
  EXPECT_EQ(p->Peek_Material_Pass()->Peek_Shader(), TexProjectClass::SHADER_MULTIPLICATIVE);
  EXPECT_EQ(p->Peek_Material_Pass()->Peek_Texture(1), nullptr);
  EXPECT_EQ(p->Peek_Material()->Peek_Mapper(1), nullptr);
  p->Release_Ref();
}

TEST_F(TexProject, IntensityFadesAtOnePerSecondOfEngineTime) {
  TexProjectClass* p = new TexProjectClass;
  const Matrix3x4 camera;
  // With false the value becomes a target to fade towards, while true, used further down, applies
  // it at once.
  p->Set_Intensity(0.0f, false);
  p->Pre_Render_Update(camera);  // no time has passed
  EXPECT_EQ(p->Get_Intensity(), 1.0f);
  EXPECT_EQ(p->Peek_Material()->Get_Emissive().x, 0.0f);  // multiplicative at 1: full darkening
  QF3D::Sync(600);
  p->Pre_Render_Update(camera);
  // 600 ms at one per second takes 0.6 from 1, leaving 0.4; the 400 ms that follow use up the
  // rest.
  EXPECT_NEAR(p->Get_Intensity(), 0.4f, 1e-6f);
  EXPECT_FALSE(p->Is_Intensity_Zero());
  QF3D::Sync(1000);
  p->Pre_Render_Update(camera);
  EXPECT_NEAR(p->Get_Intensity(), 0.0f, 1e-6f);  // within this step: lands on the target
  EXPECT_TRUE(p->Is_Intensity_Zero());
  EXPECT_EQ(p->Peek_Material()->Get_Emissive().x, 1.0f);  // at 0: no effect

  p->Init_Additive();
  p->Set_Intensity(0.5f, true);
  p->Set_Attenuation(0.5f);
  p->Pre_Render_Update(camera);
  // An additive projector uses the product directly, 0.5 * 0.5 = 0.25, whereas the multiplicative
  // one above has 1 minus the intensity.
  EXPECT_EQ(p->Peek_Material()->Get_Emissive().y, 0.25f);
  p->Release_Ref();
}

TEST_F(TexProject, SizeComesFromTheStageZeroTextureAndSetsTheViewport) {
  TexProjectClass* p = new TexProjectClass;
  // With no picture of known size the mapper is still finite and the whole target is used.
  p->Pre_Render_Update(Matrix3x4());
  EXPECT_EQ(p->Get_Texture_Size(), 0u);
  // The size is 0 at this point, and a division by it would put an infinity into the matrix.
  EXPECT_TRUE(std::isfinite(p->Peek_Mapper()->Peek_Texture_Matrix()[0][0]));
  CameraClass* camera = new CameraClass;
  p->Configure_Camera(*camera);
  Vector2 lo, hi;
  camera->Get_Viewport(lo, hi);
  EXPECT_EQ(lo.x, 0.0f);
  EXPECT_EQ(hi.y, 1.0f);

  TextureClass* picture = new TextureClass(128, 128, TF_A8R8G8B8);
  p->Set_Texture(picture);
  p->Set_Texture(nullptr);  // ignored
  EXPECT_EQ(p->Peek_Material_Pass()->Peek_Texture(0), picture);
  EXPECT_EQ(picture->Get_V_Addr_Mode(), unsigned(TextureClass::ADDRESS_CLAMP));
  p->Pre_Render_Update(Matrix3x4());
  EXPECT_EQ(p->Get_Texture_Size(), 128u);
  // The mask compares the low 20 bits, so that bits above them may change with the texture without
  // failing the test.
  EXPECT_EQ(p->Get_Flags() & 0xFFFFFu, 0x60u);
  p->Configure_Camera(*camera);
  camera->Get_Viewport(lo, hi);
  // A border of one texel is left out on each side, 1/128 to 127/128. Clamped addressing repeats
  // the outermost texels beyond the picture, so anything drawn there would smear across the scene.
  EXPECT_FLOAT_EQ(lo.x, 1.0f / 128);
  EXPECT_FLOAT_EQ(hi.y, 127.0f / 128);
  EXPECT_EQ(camera->Get_Projection_Type(), CameraClass::ORTHO);
  float znear, zfar;
  camera->Get_Clip_Planes(znear, zfar);
  EXPECT_FLOAT_EQ(znear, 0.01f);
  EXPECT_FLOAT_EQ(zfar, 1000.0f);

  p->Set_Perspective_Projection(1.0f, 0.5f, 1.0f, 50.0f);
  EXPECT_TRUE(p->Get_Flag(TexProjectClass::PERSPECTIVE));
  p->Pre_Render_Update(Matrix3x4());
  EXPECT_EQ(p->Peek_Mapper()->Get_Type(), MatrixTextureMapperClass::PERSPECTIVE_PROJECTION);
  p->Configure_Camera(*camera);
  EXPECT_EQ(camera->Get_Projection_Type(), CameraClass::PERSPECTIVE);
  EXPECT_NEAR(camera->Get_Horizontal_FOV(), 1.0f, 1e-4f);
  picture->Release_Ref();
  camera->Release_Ref();
  p->Release_Ref();
}

TEST_F(TexProject, CullBoxHoldsTheTurnedVolume) {
  TexProjectClass* p = new TexProjectClass;
  // The volume looks along -z, so its local centre is z = -5 and lies at -4 once moved up by 1.
  // The quarter turn swaps the side extents, 1 by 2 becoming 2 by 1, and leaves the depth extent
  // at 5.
  p->Set_Ortho_Projection(-1, 1, -2, 2, 0, 10);
  Matrix3x4 t;
  t.Rotate_Z(3.1415927f / 2);
  t.Set_Translation(Vector3(1, 1, 1));
  p->Set_Transform(t);
  const AlignedBoxClass& cull = p->Get_Cull_Box();
  EXPECT_NEAR(cull.Center.z, -4.0f, 1e-5f);
  EXPECT_NEAR(cull.Extent.x, 2.0f, 1e-5f);
  EXPECT_NEAR(cull.Extent.y, 1.0f, 1e-5f);
  EXPECT_NEAR(cull.Extent.z, 5.0f, 1e-5f);
  p->Release_Ref();
}

TEST_F(TexProject, OrthoFitAroundAnObject) {
  TexProjectClass* p = new TexProjectClass;
  EXPECT_FALSE(p->Compute_Ortho_Projection(nullptr, Vector3(0, 0, -1)));
  struct Box : coretest::TestObj {
    void Get_Local_Bounding_Box(AlignedBoxClass& box) const override {
      // The negative z extent must count by its size: the radius and the depth expected below both
      // use 3.
      box = AlignedBoxClass({0, 0, 0}, {1, 2, -3});
    }
  };
  Box* object = new Box;
  object->Set_Position(Vector3(4, 5, 6));
  ASSERT_TRUE(p->Compute_Ortho_Projection(object, Vector3(0, 0, -1)));
  const float r = std::sqrt(14.0f), g = 3.0f + 0.6875f + 0.25f;
  // The volume starts at the object's centre (2r from the eye) and reaches 2 (g + 2r) behind the eye.
  const AlignedBoxClass& box = p->Get_Local_Bounding_Box();
  // With r about 3.742 and g = 3.9375, near is about 7.483 and far about 22.842, which puts the
  // box centre near z = -15.162 with a depth extent of about 7.679.
  const float znear = 2 * r, zfar = 2 * (g + 2 * r);
  EXPECT_NEAR(box.Center.z, -(znear + zfar) / 2, 1e-4f);
  EXPECT_NEAR(box.Extent.z, (zfar - znear) / 2, 1e-4f);
  EXPECT_NEAR(box.Center.x, 0.0f, 1e-4f);
  EXPECT_NEAR(box.Extent.x * box.Extent.y, 2.0f, 1e-3f);  // the x and y extents 1 and 2, either way round
  const Vector3 eye = p->Get_Transform().Get_Translation();
  EXPECT_NEAR(eye.x, 4.0f, 1e-4f);
  // The eye stands 2r back from the object's centre against the given direction, so a downward
  // projection puts it above, at about 6 + 7.483.
  EXPECT_NEAR(eye.z, 6.0f + 2 * r, 1e-4f);
  // Given near and far are measured from the centre plane.
  p->Compute_Ortho_Projection(object, Vector3(0, 0, -1), 1.0f, 3.0f);
  EXPECT_NEAR(p->Get_Local_Bounding_Box().Center.z, -(2 * r + 1 + 2 * r + 3) / 2, 1e-4f);
  object->Release_Ref();
  p->Release_Ref();
}

TEST_F(TexProject, ComputeTextureRendersIntoTheTargetAndRestores) {
  TexProjectClass* p = new TexProjectClass;
  CameraClass* camera = new CameraClass;
  RenderContextClass context(*camera);
  coretest::TestObj* caster = new coretest::TestObj;
  EXPECT_FALSE(p->Compute_Texture(nullptr, &context));
  EXPECT_FALSE(p->Compute_Texture(caster, nullptr));
  // A missing target counts as success, unlike a missing object or context, so the return value
  // alone does not prove that anything was drawn.
  EXPECT_TRUE(p->Compute_Texture(caster, &context));  // no target: nothing drawn
  EXPECT_EQ(caster->Renders, 0);

  TextureClass* target = DX8Wrapper::Create_Render_Target(64, 64);
  ASSERT_NE(target, nullptr);
  p->Set_Render_Target(target);
  EXPECT_EQ(p->Peek_Material_Pass()->Peek_Texture(0), target);
  // Creating the target also logs calls; clearing here limits the counts to Compute_Texture.
  coretest::Log()->Clear();
  EXPECT_TRUE(p->Compute_Texture(caster, &context));
  EXPECT_EQ(caster->Renders, 1);
  EXPECT_EQ(context.Texture_Projector, p);
  // One call selects the target and the other restores the previous one.
  EXPECT_EQ(coretest::Calls("SetRenderTarget").size(), 2u);
  EXPECT_EQ(coretest::Calls("Present").size(), 0u);
  // White clear for a multiplicative projector, of the colour only (there is no depth target).
  const std::vector<std::string> clears = coretest::Calls("Clear");
  ASSERT_EQ(clears.size(), 1u);
  // 16777215 is 0xFFFFFF, white, which leaves a scene unchanged when multiplied in; the 1 before
  // it is the flag that clears the colour target.
  EXPECT_NE(clears[0].find(", 1, 16777215,"), std::string::npos) << clears[0];
  target->Release_Ref();
  caster->Release_Ref();
  camera->Release_Ref();
  p->Release_Ref();
}

}  // namespace
