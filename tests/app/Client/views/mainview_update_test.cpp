// The main view's frame update and graphics options: the session clock as hours, the space light rig,
// the planet's capped ambient and under-water colours with the lightmap's one full rebuild on entering
// the sea, the gas giant's wind, and the options' single-precision truncation.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "app/Client/views/mainview.h"
#include "app/Client/world/debris.h"
#include "app/Client/world/debrsint.h"
#include "app/kernel/options.h"
#include "engine/core/light.h"
#include "mainview_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using mainviewtest::MainViewTest;

void Expect_Near(const Vector3& got, const Vector3& want, const char* what, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

TEST(MainViewClock, SessionTimeBecomesHoursClampedToTheSigned32BitRange) {
  struct Case {
    uint32_t Clock;
    int64_t Offset;
    float Hours;
    bool Reported;
  };
  const Case cases[] = {
      {5400000u, 0, 1.5f, false},
      {0u, 3600000, 1.0f, false},
      {7200000u, -3600000, 1.0f, false},
      // Above INT_MAX: clamped and reported; below INT_MIN: clamped quietly.
      {0xFFFFFFFFu, 0, float(INT_MAX) * 2.7777778e-7f, true},
      {0u, -5000000000LL, float(INT_MIN) * 2.7777778e-7f, false},
  };
  for (const Case& c : cases) {
    ReportCapture reports;
    EXPECT_FLOAT_EQ(Session_Time_Hours(c.Clock, c.Offset), c.Hours) << c.Clock << " + " << c.Offset;
    EXPECT_EQ(reports.Contains("Time > INT_MAX"), c.Reported) << c.Clock << " + " << c.Offset;
  }
}

TEST(MainViewLightRig, DirectionsFollowTheBaseAndTheOffset) {
  const Vector3 d = Vector3(1, 2, 0.5f) * (1.0f / std::sqrt(5.25f));
  struct Case {
    Vector3 Base, Offset, Want;
    const char* What;
  };
  const Case cases[] = {
      // No offset: the base alone (RKEY with a zero position shines exactly opposite to KEY).
      {-d, {0, 0, 0}, -d, "zero offset"},
      // Along the base: doubled, then normalised, so unchanged.
      {d, {1, 0, 0}, d, "offset along the base"},
      // Across: z x B is the side axis.
      {{1, 0, 0}, {-1, 1, 0}, {0, 1, 0}, "turned onto the side axis"},
      // A base along z: (0, 1, 1) x B is the side axis instead.
      {{0, 0, 1}, {-1, 1, 0}, {1, 0, 0}, "base parallel to z"},
  };
  for (const Case& c : cases) Expect_Near(Light_Rig_Direction(c.Base, c.Offset), c.Want, c.What);
}

TEST(MainViewPlanet, AmbientIsCappedAndUnderWaterTintsLightAndSky) {
  struct Case {
    Vector3 Light, Sky, Emissive, Sea;
    bool UnderWater;
    PlanetColors Want;
  };
  const Vector3 sea(0.2f, 0.5f, 1.0f);
  const Case cases[] = {
      {{1, 1, 1}, {0.8f, 0.2f, 0.1f}, {0.5f, 0.5f, 0.5f}, sea, false, {{1, 1, 1}, {0.8f, 0.2f, 0.1f}, {1.0f, 0.7f, 0.6f}}},
      {{1, 1, 1}, {0.8f, 0.2f, 0.1f}, {0.5f, 0.5f, 0.5f}, sea, true, {{0.2f, 0.5f, 1}, {0.16f, 0.1f, 0.1f}, {0.66f, 0.6f, 0.6f}}},
      {{0.5f, 0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0}, sea, false, {{0.5f, 0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    const PlanetColors got = Planet_Colors(c.Light, c.Sky, c.Emissive, c.Sea, c.UnderWater);
    Expect_Near(got.Light, c.Want.Light, "light");
    Expect_Near(got.Sky, c.Want.Sky, "sky");
    Expect_Near(got.Ambient, c.Want.Ambient, "ambient");
  }
}

TEST(MainViewPlanet, EnteringTheSeaRebuildsTheLightmapOnce) {
  MainView::Reset_Under_Water_Memory();
  struct Frame {
    bool HasSea, UnderWater, Full;
  };
  const Frame frames[] = {
      {true, false, false},  // dry land: slices
      {true, true, true},    // into the sea: one full rebuild
      {true, true, false},   // staying under: slices
      {true, false, true},   // out again: full
      {false, true, false},  // a land without a sea never rebuilds in full ...
      {true, true, false},   // ... but the memory followed it
  };
  int i = 0;
  for (const Frame& f : frames) EXPECT_EQ(Lightmap_Full_Rebuild(f.HasSea, f.UnderWater), f.Full) << "frame " << i++;
  MainView::Reset_Under_Water_Memory();
}

TEST(MainViewOptions, SettingsAreTruncatedInSinglePrecision) {
  struct Case {
    GraphicsOptionValues Options;
    GraphicsSettings Want;
  };
  const Case cases[] = {
      {{false, 50, 0, 0, 0, 100}, {2.0f, 8000, 0, 8000, 0}},
      {{false, 0, 100, 100, 100, 50}, {1.0f, 39999, 7, 39999, 1}},
      {{false, 100, 50, 50, 50, 0}, {3.0f, 23999, 3, 23999, 2}},
      // Out of range or no number: held at the limits.
      {{false, 500, -100, 400, NAN, -50}, {3.0f, 8000, 7, 8000, 3}},
  };
  for (const Case& c : cases) {
    const GraphicsSettings got = Compute_Graphics_Settings(c.Options);
    EXPECT_NEAR(got.GammaValue, c.Want.GammaValue, 1e-6f);
    EXPECT_EQ(got.LandBudget, c.Want.LandBudget);
    EXPECT_EQ(got.LandLOD, c.Want.LandLOD);
    EXPECT_EQ(got.PolyBudget, c.Want.PolyBudget);
    EXPECT_EQ(got.TextureReduction, c.Want.TextureReduction);
  }
}

class MainViewOptionsTest : public MainViewTest {
 protected:
  void SetUp() override {
    MainViewTest::SetUp();
    OptionsClass::Create_Instance();
  }
  OptionsClass& Options() { return *OptionsClass::Get_Instance(); }
  void Set(const char* name, float value) { Options().Find_Float(name)->Value = value; }
  void Set_Default(bool on) { Options().Find_Bool("Graphics_Default")->Value = on; }
};

TEST_F(MainViewOptionsTest, OnlyChangesOfMoreThanOneOrOfTheDefaultSwitchApply) {
  Set_Default(false);
  Set("Graphics_Gamma", 40.0f);
  Set("Graphics_Land_Poly", 100.0f);
  Start(false);
  EXPECT_NEAR(View->Get_Graphics_Settings().GammaValue, 1.8f, 1e-5f);
  EXPECT_EQ(View->Get_Graphics_Settings().LandBudget, 39999);

  // 40 to 41: kept; 40 to 41.5: applied.
  Set("Graphics_Gamma", 41.0f);
  View->Read_Graphics_Options();
  EXPECT_FALSE(View->Is_Graphics_Changed());
  Set("Graphics_Gamma", 41.5f);
  View->Read_Graphics_Options();
  EXPECT_TRUE(View->Is_Graphics_Changed());
  View->Apply_Graphics_Options();
  EXPECT_NEAR(View->Get_Graphics_Settings().GammaValue, 1.83f, 1e-5f);

  // The default switch on: the machine's settings, whatever the options say; while it stays on, the
  // options are stored but not applied.
  Session->PolyBudget = 12345;
  Set_Default(true);
  View->Read_Graphics_Options();
  EXPECT_TRUE(View->Is_Default_Changed());
  View->Apply_Graphics_Options();
  EXPECT_NEAR(View->Get_Graphics_Settings().GammaValue, 1.2f, 1e-6f);
  EXPECT_EQ(View->Get_Graphics_Settings().PolyBudget, 12345);
  Set("Graphics_Gamma", 90.0f);
  View->Read_Graphics_Options();
  View->Apply_Graphics_Options();
  EXPECT_NEAR(View->Get_Graphics_Settings().GammaValue, 1.2f, 1e-6f);
  EXPECT_FLOAT_EQ(View->Get_Graphics_Options().Gamma, 90.0f);

  // Off again: the options apply though none changed.
  Set_Default(false);
  View->Read_Graphics_Options();
  View->Apply_Graphics_Options();
  EXPECT_NEAR(View->Get_Graphics_Settings().GammaValue, 2.8f, 1e-5f);
}

TEST_F(MainViewTest, GasGiantWindIsPerHourAndDriftsTheCloudLayer) {
  Folder.Write_Text("gas0007.ini", "[GENERAL]\nWINDX=2\nWINDY=-1\n");
  Folder.Write_Text("settings.ini", "[Debris00]\nSpacing=50\n");
  Start(false);
  View->Load_Gas_Giant(7);
  Expect_Near(View->Get_Wind(), {7200.0f, -3600.0f, 0.0f}, "wind");
  // A missing file: no wind.
  View->Load_Gas_Giant(8);
  Expect_Near(View->Get_Wind(), {0, 0, 0}, "no wind");
}

}  // namespace
