/*
 * Draws two probe objects through a StarbaseSceneClass and checks which lighting environment
 * reaches each of them. A frame runs Customized_Render, which ends in the probes' Render; every
 * draw appends to the probe's vectors, so index 0 is the first draw and index 1 the second. The
 * tests opt in only the first probe with Enable_Object_Lighting, and tell its own environment from
 * the shared default by comparing addresses.
 */
#include "app/Client/session/starbase_scene.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/rendobj.h"
#include "engine/core/rinfo.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/quaternion.h"

namespace {

// Notes the lighting environment it is drawn with.
class LitProbe : public RenderObjClass {
 public:
  void Render(RenderContextClass& context) override {
    Environments.push_back(context.light_environment);
    // The three value vectors grow only when an environment is present, so their indices line up
    // with Environments only as long as no draw got null.
    if (context.light_environment) {
      Fills.push_back(context.light_environment->Get_Fill_Intensity());
      LightCounts.push_back(context.light_environment->Get_Light_Count());
      Ambients.push_back(context.light_environment->Get_Equivalent_Ambient());
    }
  }
  RenderObjClass* Clone() const override { return nullptr; }
  std::vector<const LightingEnvironmentClass*> Environments;
  std::vector<float> Fills;
  std::vector<int> LightCounts;
  std::vector<Vector3> Ambients;
};

class StarbaseScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Scene = new StarbaseSceneClass;
    // Red rises with x: light 0 has 0.2 at x = 0 and light 4 has 1.0 at x = 40.
    for (int i = 0; i < 5; ++i) {
      auto* light = new LightClass(LightClass::POINT);
      light->Set_Diffuse({0.2f * float(i + 1), 0.0f, 0.0f});
      light->Set_Position({float(i) * 10.0f, 10.0f, 0.0f});
      Scene->Register(light, SceneClass::LIGHT);
      // Gives up the creator's reference; from here the light lives by the scene's registration.
      light->Release_Ref();
    }
    // The loop variable is a reference to the pointer, so the assignment fills the fixture's
    // array. These references are kept until TearDown.
    for (LitProbe*& probe : Probes) {
      probe = new LitProbe;
      probe->Set_Always_Visible(true);
      probe->Set_Position({3.0f, 0.0f, 0.0f});
      Scene->Add_Render_Object(probe);
    }
  }
  void TearDown() override {
    for (LitProbe* probe : Probes) probe->Release_Ref();
    Scene->Release_Ref();
  }
  void Frame() {
    RenderContextClass context(Camera);
    Scene->Customized_Render(context);
  }

  CameraClass Camera;
  StarbaseSceneClass* Scene = nullptr;
  LitProbe* Probes[2] = {};
};

TEST_F(StarbaseScene, RegisteredObjectsGetTheirOwnLightingEachFrame) {
  EXPECT_EQ(Scene->Get_Scene_ID(), 0x10001);
  Scene->Set_Ambient({0.1f, 0.2f, 0.3f});
  Scene->Enable_Object_Lighting(Probes[0]);
  Frame();
  ASSERT_EQ(Probes[0]->Environments.size(), 1u);
  EXPECT_EQ(Probes[0]->Environments[0], Scene->Peek_Object_Lighting(Probes[0]));
  EXPECT_EQ(Probes[0]->Fills[0], 0.5f);  // never set: 0.5, not the registration's 0.66
  EXPECT_EQ(Probes[0]->LightCounts[0], 4);  // the four strongest of five
  EXPECT_EQ(Scene->Peek_Object_Lighting(Probes[0])->Get_Object_Center().x, 3.0f);

  // The other object is drawn with the shared, evenly white environment.
  ASSERT_EQ(Probes[1]->Environments.size(), 1u);
  EXPECT_EQ(Probes[1]->Environments[0], &Scene->Peek_Default_Lighting());
  EXPECT_EQ(Probes[1]->LightCounts[0], 0);
  EXPECT_GE(Probes[1]->Ambients[0].x, 1.0f);
  EXPECT_EQ(Probes[1]->Ambients[0].x, Probes[1]->Ambients[0].z);

  // Both changes come after the registration, so the second frame has to pick them up: the fill
  // goes from 0.5 to 0.7 and the centre from 3 to 40.
  Scene->Set_Fill(0.7f);
  Probes[0]->Set_Position({40.0f, 0.0f, 0.0f});
  Frame();
  EXPECT_EQ(Probes[0]->Fills[1], 0.7f);
  EXPECT_EQ(Scene->Peek_Object_Lighting(Probes[0])->Get_Object_Center().x, 40.0f);
}

TEST_F(StarbaseScene, RemovingForgetsTheLightingAndRegisteringTwiceKeepsOne) {
  Scene->Enable_Object_Lighting(Probes[0]);
  Scene->Enable_Object_Lighting(Probes[0]);
  ASSERT_NE(Scene->Peek_Object_Lighting(Probes[0]), nullptr);
  Frame();
  EXPECT_NE(Probes[0]->Environments[0], &Scene->Peek_Default_Lighting());

  // Had the repeated call stored a second entry, one would survive this removal and the lookup
  // below would not be null. The probe itself survives through the fixture's reference.
  Scene->Remove_Render_Object(Probes[0]);
  EXPECT_EQ(Scene->Peek_Object_Lighting(Probes[0]), nullptr);
  Scene->Add_Render_Object(Probes[0]);
  Frame();
  ASSERT_EQ(Probes[0]->Environments.size(), 2u);
  EXPECT_EQ(Probes[0]->Environments[1], &Scene->Peek_Default_Lighting());
}

}  // namespace
