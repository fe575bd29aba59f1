// The lighting environment: lights evaluated at the object, strongest first, and the fill light of
// the complementary hue.

#include <gtest/gtest.h>

#include "core_test_util.h"
#include "engine/core/light.h"
#include "engine/core/lightenv.h"

namespace {

// Holds each component to the tolerance separately, so a failure names the axis that is off.
void Expect_Near(const Vector3& a, const Vector3& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// A directional light shining along -Z (towards the object from +Z).
LightClass* Directional(const Vector3& diffuse, const Vector3& ambient = Vector3(0, 0, 0)) {
  LightClass* light = new LightClass(LightClass::DIRECTIONAL);
  Matrix3x4 m;
  // Half a turn about X takes the light's own +Z axis to -Z. The caller owns the returned
  // reference and must release it.
  m.Rotate_X(3.1415927f);
  light->Set_Transform(m);
  light->Set_Diffuse(diffuse);
  light->Set_Ambient(ambient);
  return light;
}

}  // namespace

TEST(LightingEnvironment, WhiteLightGetsGreyFillFromTheOtherSide) {
  coretest::Ensure_Math();
  LightClass* light = Directional(Vector3(1, 1, 1), Vector3(0.1f, 0.1f, 0.1f));
  LightingEnvironmentClass env;
  env.Reset(Vector3(0, 0, 0), Vector3(0.2f, 0.2f, 0.2f));
  env.Set_Fill_Intensity(0.5f);
  env.Add_Light(*light);
  // Adds the fill light, which is why one Add_Light call ends in a count of two. It has to come
  // after the lights are added, because the fill is worked out from them.
  env.Pre_Render_Update(Matrix3x4::Identity);
  ASSERT_EQ(env.Get_Light_Count(), 2);
  // Directions in the environment point from the object towards the light, the reverse of the way
  // the light shines.
  Expect_Near(env.Get_Input_Light(0).Direction, Vector3(0, 0, 1));
  Expect_Near(env.Get_Input_Light(1).Diffuse, Vector3(0.5f, 0.5f, 0.5f));
  Expect_Near(env.Get_Input_Light(1).Direction, Vector3(0, 0, -1), 1e-4f);
  // The scene's ambient 0.2 plus the light's own 0.1.
  Expect_Near(env.Get_Equivalent_Ambient(), Vector3(0.3f, 0.3f, 0.3f));

  const DX8LightEnvironmentDescClass d = env.Get_Device_Description();
  EXPECT_EQ(d.LightCount, 2);
  Expect_Near(d.Ambient, Vector3(0.3f, 0.3f, 0.3f));
  light->Release_Ref();
}

TEST(LightingEnvironment, FillLightIsTheComplementaryHue) {
  coretest::Ensure_Math();
  const struct {
    Vector3 main;
    Vector3 fill;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 1}},
      {{0, 1, 0}, {1, 0, 1}},
      {{0, 0, 1}, {1, 1, 0}},
      {{1, 1, 0}, {0, 0, 1}},
      {{1, 0.5f, 0}, {0, 0.5f, 1}},
  };
  for (const auto& c : cases) {
    LightClass* light = Directional(c.main);
    LightingEnvironmentClass env;
    env.Reset(Vector3(0, 0, 0), Vector3(0, 0, 0));
    env.Set_Fill_Intensity(1.0f);
    env.Add_Light(*light);
    // Makes the fill without the camera step. At intensity 1 the colour comes out unscaled: orange
    // {1, 0.5, 0} has hue 30 degrees, and half a turn on, at 210, lies {0, 0.5, 1}.
    env.Calculate_Fill_Light();
    ASSERT_EQ(env.Get_Light_Count(), 2);
    Expect_Near(env.Get_Input_Light(1).Diffuse, c.fill);
    light->Release_Ref();
  }
}

TEST(LightingEnvironment, PointLightAttenuationAndAmbientOnly) {
  LightingEnvironmentClass env;
  env.Reset(Vector3(0, 0, 0), Vector3(0, 0, 0));
  LightClass* far_light = new LightClass;
  far_light->Set_Position(Vector3(200, 0, 0));  // beyond its far end of 100
  far_light->Set_Ambient(Vector3(1, 1, 1));
  env.Add_Light(*far_light);
  // A light faded to nothing by distance still takes a slot, unlike the one further down whose own
  // diffuse is black. Its ambient fades along with the diffuse.
  ASSERT_EQ(env.Get_Light_Count(), 1);
  Expect_Near(env.Get_Input_Light(0).Diffuse, Vector3(0, 0, 0));
  Expect_Near(env.Get_Equivalent_Ambient(), Vector3(0, 0, 0));

  // Half way through the attenuation range, and a light without diffuse folds into the ambient.
  LightClass* half = new LightClass;
  // The default range runs from 50 to 100, so at 75 the light keeps (100 - 75) / 50 = 0.5. The
  // range counts here although a new light has its far attenuation switch off.
  half->Set_Position(Vector3(0, 75, 0));
  half->Set_Ambient(Vector3(0, 0, 0));
  env.Add_Light(*half);
  ASSERT_EQ(env.Get_Light_Count(), 2);
  // The stronger newcomer goes in front, moving the faded light to index 1.
  Expect_Near(env.Get_Input_Light(0).Diffuse, Vector3(0.5f, 0.5f, 0.5f));
  Expect_Near(env.Get_Input_Light(0).Direction, Vector3(0, 1, 0));
  LightClass* ambient_only = new LightClass;
  ambient_only->Set_Diffuse(Vector3(0, 0, 0));
  ambient_only->Set_Ambient(Vector3(0.25f, 0, 0));
  env.Add_Light(*ambient_only);
  EXPECT_EQ(env.Get_Light_Count(), 2);
  Expect_Near(env.Get_Equivalent_Ambient(), Vector3(0.25f, 0, 0));

  // A spot light pointing away gives nothing; one pointing at the object gives full light.
  coretest::Ensure_Math();
  LightClass* spot = new LightClass(LightClass::SPOT);
  // At distance 10 the light is inside the near end of the range, so just the cone decides the
  // result.
  spot->Set_Position(Vector3(0, 0, 10));
  spot->Set_Ambient(Vector3(0, 0, 0));
  spot->Set_Spot_Direction(Vector3(0, 0, -1));
  LightingEnvironmentClass spot_env;
  spot_env.Reset(Vector3(0, 0, 0), Vector3(0, 0, 0));
  spot_env.Add_Light(*spot);
  Expect_Near(spot_env.Get_Input_Light(0).Diffuse, Vector3(1, 1, 1));
  spot->Set_Spot_Direction(Vector3(0, 0, 1));
  // Empties the environment so that index 0 belongs to the light added next. The turned spot has
  // to be added again, as its contribution is worked out in Add_Light.
  spot_env.Reset(Vector3(0, 0, 0), Vector3(0, 0, 0));
  spot_env.Add_Light(*spot);
  Expect_Near(spot_env.Get_Input_Light(0).Diffuse, Vector3(0, 0, 0));

  for (LightClass* l : {far_light, half, ambient_only, spot}) l->Release_Ref();
}

TEST(LightingEnvironment, StrongestFourAreKeptAndFillReplacesTheFourth) {
  coretest::Ensure_Math();
  LightingEnvironmentClass env;
  env.Reset(Vector3(0, 0, 0), Vector3(0, 0, 0));
  const float strengths[] = {0.3f, 0.9f, 0.5f, 0.7f, 0.1f};
  for (float s : strengths) {
    LightClass* light = Directional(Vector3(s, s, s), Vector3(0.01f, 0, 0));
    env.Add_Light(*light);
    // The environment is read after this release, so it must not depend on the caller's reference.
    light->Release_Ref();
  }
  ASSERT_EQ(env.Get_Light_Count(), 4);
  const float expected[] = {0.9f, 0.7f, 0.5f, 0.3f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(env.Get_Input_Light(i).Diffuse.x, expected[i]);
  // The fifth, weakest light added only its ambient.
  EXPECT_NEAR(env.Get_Equivalent_Ambient().x, 0.05f, 1e-6f);

  env.Set_Fill_Intensity(0.5f);
  env.Pre_Render_Update(Matrix3x4::Identity);
  // The four slots are full, so the fill overwrites the weakest light, 0.3, instead of making a
  // fifth.
  EXPECT_EQ(env.Get_Light_Count(), 4);
  // Grey fill: the first three weighted by their squared strength against the first's, times 0.5.
  const float value = 0.9f + 0.7f * (0.49f / 0.81f) + 0.5f * (0.25f / 0.81f);
  EXPECT_NEAR(env.Get_Input_Light(3).Diffuse.x, value * 0.5f, 1e-5f);
  EXPECT_NEAR(env.Get_Input_Light(3).Diffuse.z, value * 0.5f, 1e-5f);
}

TEST(LightingEnvironment, OutputDirectionsAreInCameraSpace) {
  coretest::Ensure_Math();
  LightClass* light = Directional(Vector3(1, 1, 1));
  LightingEnvironmentClass env;
  env.Reset(Vector3(0, 0, 0), Vector3(0, 0, 0));
  env.Add_Light(*light);
  Matrix3x4 camera;
  camera.Rotate_Y(1.5707964f);  // the camera's +X is world -Z
  env.Pre_Render_Update(camera);
  // The light lies towards world +Z, which is the camera's -X. The update puts the turned
  // directions in the output lights, so they are valid for the camera given last.
  Expect_Near(env.Get_Output_Light(0).Direction, Vector3(-1, 0, 0), 1e-5f);
  light->Release_Ref();
}
