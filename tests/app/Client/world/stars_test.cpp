// The star field: which sections make a sector's layers, the stars made from the Halton sequence, the
// frame budget, bad settings, and (drawn headless) stars that turn with the camera but never move with it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Qflib/halton.h"
#include "app/Client/world/debris.h"
#include "app/Client/world/stars.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/core/scene.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/textureloader.h"
#include "engine/models/particles/point_batch.h"
#include "platform/d3d8/d3d8.h"
#include "rs_fixtures.h"
#include "tests/support/pixel_frame.h"
#include "tests/support/png_image.h"
#include "tests/support/report_capture.h"

using rstest::WorldTest;

namespace {

class Stars : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Camera = new CameraClass;
  }
  void TearDown() override {
    Camera->Release_Ref();
    WorldTest::TearDown();
  }
  // The number of stars each layer hands its point group in one frame.
  std::vector<int> Drawn(StarFieldClass& field) {
    RenderContextClass context(*Camera);
    field.Render(context);
    std::vector<int> counts;
    for (int i = 0; i < field.Get_Layer_Count(); ++i) counts.push_back(field.Peek_Layer(i)->Points->Get_Active_Count());
    return counts;
  }
  CameraClass* Camera = nullptr;
};

}  // namespace

TEST_F(Stars, ASectorTakesItsOwnLayersThenItsGroupsThenTheDefault) {
  Folder.Write_Text("stars.ini",
                    "[STAR1234\\0]\nNumStars=1\n"
                    "[STAR1200\\0]\nNumStars=2\n[STAR1200\\1]\nNumStars=3\n[STAR1200\\3]\nNumStars=4\n"
                    "[Default\\0]\nNumStars=5\n[Default\\1]\nNumStars=6\nQuads=1\n"
                    "[STAR0007\\1]\nNumStars=7\n");
  struct Case {
    int sector;
    std::vector<int> counts;
    int total;
  } cases[] = {
      {1234, {1}, 1},        // its own layer hides the group's and the default ones
      {1250, {2, 3}, 5},     // the group's, up to the first missing index
      {7, {5, 6}, 17},       // layer 1 without layer 0 is no layer: the defaults, the quad layer counted twice
      {99999, {5, 6}, 17},
  };
  StarFieldClass field(100000);
  for (const Case& c : cases) {
    field.Load_Sector(c.sector);
    SCOPED_TRACE(c.sector);
    ASSERT_EQ(field.Get_Layer_Count(), int(c.counts.size()));
    for (size_t i = 0; i < c.counts.size(); ++i) EXPECT_EQ(field.Peek_Layer(int(i))->NumStars, c.counts[i]);
    EXPECT_EQ(field.Get_Total_Stars(), c.total);
    EXPECT_EQ(field.Get_Num_Polys(), c.total);
    EXPECT_EQ(field.Get_Cost(), float(c.total));
  }
  StarFieldClass small(3);
  small.Load_Sector(7);
  EXPECT_EQ(small.Get_Cost(), 3.0f);
  EXPECT_TRUE(small.Is_Always_Visible());
}

TEST_F(Stars, TheStarsComeFromTheFiveDimensionalSequence) {
  Folder.Write_Text("stars.ini",
                    "[Default\\0]\nNumStars=40\nMinSize=2\nMaxSize=6\nTextureLog2Width=2\n"
                    "[Default\\1]\nNumStars=30\nQMCOffset=10\nTextureLog2Width=2\n"
                    "[Default\\2]\nNumStars=20\nHemisphere=1\nPickRandomly=0\nTextureLog2Width=2\n");
  StarFieldClass field(1000);
  field.Load_Sector(1);
  ASSERT_EQ(field.Get_Layer_Count(), 3);
  const StarLayer* full = field.Peek_Layer(0);
  const StarLayer* later = field.Peek_Layer(1);
  const StarLayer* half = field.Peek_Layer(2);
  // The first star of a full-sphere layer from index 0 stands at the top; of a hemisphere, on +X.
  EXPECT_EQ((*full->Positions)[0], Vector3(0, 0, 100));
  EXPECT_EQ((*half->Positions)[0], Vector3(100, 0, 0));
  EXPECT_EQ((*full->Sizes)[0], 2.0f);
  // Every star lies on the sphere of radius 100, a hemisphere's above the horizon.
  for (int i = 0; i < 40; ++i) EXPECT_NEAR((*full->Positions)[i].Length(), 100.0f, 1e-3f);
  for (int i = 0; i < 20; ++i) EXPECT_GE((*half->Positions)[i].z, 0.0f);
  // Star i of the layer from index 10 is star 10 + i of the layer from index 0.
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ((*later->Positions)[i], (*full->Positions)[10 + i]) << i;
    EXPECT_EQ((*later->Frames)[i], (*full->Frames)[10 + i]) << i;
  }
  // Sizes, orientations and frames from the remaining dimensions.
  HaltonSequenceClass halton(5);
  halton.Set_Index(7);
  float p[5];
  halton.Next(p);
  EXPECT_FLOAT_EQ((*full->Sizes)[7], p[2] * 4.0f + 2.0f);
  EXPECT_EQ((*full->Orientations)[7], uint8_t(p[3] * 255.0f));
  EXPECT_EQ((*full->Frames)[7], uint8_t(16.0f * p[4]));
  // Frames in turn when not picked: 0 .. 15, then 0 again.
  for (int i = 0; i < 20; ++i) EXPECT_EQ((*half->Frames)[i], i % 16);
  EXPECT_EQ(half->Points->Get_Frame_Row_Column_Count_Log2(), 2u);
  EXPECT_EQ(half->Points->Get_Shader(), StarFieldClass::STAR_SHADER);
}

TEST_F(Stars, TheBudgetIsSharedAcrossTheLayersInOrder) {
  struct Case {
    const char* text;
    uint32_t budget;
    std::vector<int> drawn;
  } cases[] = {
      {"[Default\\0]\nNumStars=1000\n[Default\\1]\nNumStars=1000\n", 1500, {1000, 500}},
      {"[Default\\0]\nNumStars=1000\nQuads=1\n[Default\\1]\nNumStars=1000\n", 1500, {750, 0}},
      {"[Default\\0]\nNumStars=1000\n[Default\\1]\nNumStars=1000\n", 100000, {1000, 1000}},
      {"[Default\\0]\nNumStars=1000\n[Default\\1]\nNumStars=1000\n", 1000, {1000, 0}},
  };
  for (const Case& c : cases) {
    Folder.Write_Text("stars.ini", c.text);
    StarFieldClass field(c.budget);
    field.Load_Sector(3);
    EXPECT_EQ(Drawn(field), c.drawn) << c.text << " budget " << c.budget;
  }
}

TEST_F(Stars, BadSettingsAreReportedAndMadeSafe) {
  ReportCapture reports;
  StarFieldClass field(5000);
  // No file: no stars.
  field.Load_Sector(1);
  EXPECT_EQ(field.Get_Layer_Count(), 0);
  EXPECT_TRUE(reports.Contains("stars.ini"));
  RenderContextClass context(*Camera);
  field.Render(context);

  // A frame grid of 2^16 and more would have no frames, and a negative count no stars.
  reports.Clear();
  Folder.Write_Text("stars.ini",
                    "[Default\\0]\nNumStars=50\nTextureLog2Width=16\nPickRandomly=0\n"
                    "[Default\\1]\nNumStars=-5\n"
                    "[Default\\2]\nNumStars=10\nTextureLog2Width=-3\n"
                    "[Default\\3]\nNumStars=10\nTexture=nosuch.tga\n");
  field.Load_Sector(1);
  ASSERT_EQ(field.Get_Layer_Count(), 4);
  EXPECT_TRUE(reports.Contains("TextureLog2Width 16"));
  EXPECT_TRUE(reports.Contains("NumStars -5"));
  const StarLayer* wide = field.Peek_Layer(0);
  EXPECT_EQ(wide->Points->Get_Frame_Row_Column_Count_Log2(), 4u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ((*wide->Frames)[i], i % 256);
  EXPECT_EQ(field.Peek_Layer(1)->NumStars, 0);
  EXPECT_EQ(field.Peek_Layer(2)->Points->Get_Frame_Row_Column_Count_Log2(), 0u);
  EXPECT_EQ(field.Get_Total_Stars(), 70);
  EXPECT_EQ(Drawn(field), (std::vector<int>{50, 0, 10, 10}));
}

// ---------------------------------------------------------------------------------------------------
// Drawn headless

namespace {

constexpr int STARS_W = 320;
constexpr int STARS_H = 240;

class StarPixels : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, STARS_W, STARS_H, 32, 1), 0);
    // One big white star on +X.
    Folder.Write_Text("stars.ini", "[Default\\0]\nNumStars=1\nHemisphere=1\nMinSize=12\nMaxSize=12\n");
    Field = new StarFieldClass(100);
    Field->Load_Sector(1);
    Scene = new SceneClass;
    Scene->Add_Render_Object(Field);
    Camera = new CameraClass;
    Camera->Set_View_Plane(1.5707964f, 1.5707964f * 0.75f);
    Camera->Set_Clip_Planes(1.0f, 1000.0f);
  }
  void TearDown() override {
    Scene->Release_Ref();
    Field->Release_Ref();
    Camera->Release_Ref();
    QF3D::Shutdown();
    WorldTest::TearDown();
  }
  void Look(const Vector3& eye, const Vector3& target) {
    Matrix3x4 m;
    m.Camera_Look_At(eye, target, 0.0f);
    Camera->Set_Transform(m);
  }
  // The mean column and row of the lit pixels of one frame, and how many there are.
  struct LitSpot {
    float x = -1, y = -1;
    int count = 0;
  };
  LitSpot Draw(const char* name) {
    QF3D::Sync(Now += 16);
    EXPECT_EQ(QF3D::Begin_Render(true, true, Vector3(0, 0, 0)), 0);
    QF3D::Render(Scene, Camera);
    EXPECT_TRUE(Frame.Read());
    QF3D::End_Render(true);
    png::Image image;
    image.Resize(STARS_W, STARS_H);
    LitSpot spot;
    float sx = 0, sy = 0;
    for (int y = 0; y < STARS_H; ++y)
      for (int x = 0; x < STARS_W; ++x) {
        const pixels::Rgb p = Frame.At(x, y);
        uint8_t* out = image.At(x, y);
        out[0] = uint8_t(p.r);
        out[1] = uint8_t(p.g);
        out[2] = uint8_t(p.b);
        if (p.r + p.g + p.b > 300) {
          sx += float(x);
          sy += float(y);
          ++spot.count;
        }
      }
    if (spot.count > 0) {
      spot.x = sx / float(spot.count);
      spot.y = sy / float(spot.count);
    }
    if (const char* dir = std::getenv("TESS_PICTURES_DIR")) png::Write(std::string(dir) + "/" + name + ".png", image);
    return spot;
  }

  StarFieldClass* Field = nullptr;
  SceneClass* Scene = nullptr;
  CameraClass* Camera = nullptr;
  pixels::Frame Frame{STARS_W, STARS_H};
};

}  // namespace

TEST_F(StarPixels, StarsTurnWithTheCameraAndNeverMoveWithIt) {
  Look(Vector3(0, 0, 0), Vector3(1, 0, 0));
  const LitSpot ahead = Draw("stars_ahead");
  ASSERT_GT(ahead.count, 20);
  EXPECT_NEAR(ahead.x, STARS_W / 2.0f, 2.0f);
  EXPECT_NEAR(ahead.y, STARS_H / 2.0f, 2.0f);

  // Moved far away, looking the same way: the star stays where it was.
  Look(Vector3(5000, -3000, 800), Vector3(5001, -3000, 800));
  const LitSpot moved = Draw("stars_moved");
  EXPECT_EQ(moved.count, ahead.count);
  EXPECT_NEAR(moved.x, ahead.x, 0.5f);
  EXPECT_NEAR(moved.y, ahead.y, 0.5f);

  // Turned a little to the left (towards +Y): the star goes right by tan(angle) of the half width.
  Look(Vector3(0, 0, 0), Vector3(1, 0.25f, 0));
  const LitSpot turned = Draw("stars_turned");
  ASSERT_GT(turned.count, 0);
  EXPECT_NEAR(turned.x, STARS_W / 2.0f + 0.25f * STARS_W / 2.0f, 3.0f);
  EXPECT_NEAR(turned.y, ahead.y, 2.0f);

  // Turned away, nothing is drawn.
  Look(Vector3(0, 0, 0), Vector3(-1, 0, 0));
  EXPECT_EQ(Draw("stars_away").count, 0);
}

// ---------------------------------------------------------------------------------------------------
// A debris field drawn headless: every clearly lit particle the field made shows where it projects.

TEST_F(StarPixels, DebrisParticlesShowWhereTheFieldPutsThem) {
  Scene->Remove_Render_Object(Field);
  auto* debris = new DebrisFieldClass(60.0f, 6.0f, 0.0f, 400.0f, 1.0f, 1.0f, 1.0f, 1.0f, true, nullptr, 0.8f, 0.2f,
                                      DebrisFieldClass::POINT_QUADS, 0, 0.0f);
  Scene->Add_Render_Object(debris);
  Look(Vector3(13, 7, 5), Vector3(14, 7.3f, 5.2f));
  const LitSpot all = Draw("debris_points");
  EXPECT_GT(all.count, 50);
  ASSERT_GT(debris->Get_Count(), 20u);
  int checked = 0, shown = 0;
  for (uint32_t i = 0; i < debris->Get_Count(); ++i) {
    const Vector4& c = (*debris->Peek_Colors())[int(i)];
    if (c.x < 0.6f) continue;  // faint ones may blend into nothing
    Vector3 ndc;
    if (Camera->Project_Camera_Space_Point(ndc, (*debris->Peek_Positions())[int(i)]) != CameraClass::INSIDE_FRUSTUM) continue;
    const int x = int((ndc.x + 1.0f) * 0.5f * STARS_W);
    const int y = int((1.0f - ndc.y) * 0.5f * STARS_H);
    if (x < 0 || x >= STARS_W || y < 0 || y >= STARS_H) continue;
    ++checked;
    const pixels::Rgb p = Frame.At(x, y);
    if (p.r > 100 && p.g > 100 && p.b > 100) ++shown;
  }
  EXPECT_GT(checked, 10);
  EXPECT_GE(shown * 10, checked * 9);
  Scene->Remove_Render_Object(debris);
  debris->Release_Ref();
}
