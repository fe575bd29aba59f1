/*
 * Tests small interface helpers: controllers that set a texture mapper's offset or frame, a button
 * that scrolls a texture, palette weights, counting of numbered models, and projection to the
 * screen. The mapper tests step the engine clock by hand with Set and then read the result from
 * the mapper, so time passes only where a test says so. Models, mappers and materials are
 * reference counted. Each test keeps its own references until the controllers or buttons using
 * them are gone, then releases them.
 */
#include "app/Client/interface/small_controls.h"

#include <gtest/gtest.h>

#include "app/Client/interface/uv_control.h"
#include "engine/core/camera.h"
#include "engine/device/mapper.h"
#include "engine/math/matrix4.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/vertmat.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/support/report_capture.h"

using namespace uitest;

namespace {

// A model whose one vertex material carries the given mapper at stage 0.
class MappedModel : public TestModel {
 public:
  // Hands the mapper to the material; the caller still owns its own reference and must release it.
  explicit MappedModel(TextureMapperClass* mapper) : TestModel("SCROLLER") {
    auto* material = new VertexMaterialClass();
    material->Set_Mapper(mapper, 0);
    Info->Add_Vertex_Material(material);
    // Drops the reference from new; from here the material lives through Info.
    material->Release_Ref();
  }
  ~MappedModel() override { Info->Release_Ref(); }
  // Returns an added reference, which the caller has to release.
  MaterialInfoClass* Get_Material_Info() override {
    Info->Add_Ref();
    return Info;
  }
  // Initialised before the constructor body runs, so the body can already add the material to it.
  MaterialInfoClass* Info = new MaterialInfoClass();
};

struct MapperClock : ::testing::Test {
  // Every test starts at 1000 ms, so the times set later are relative to that.
  void SetUp() override { Set(1000); }
  static void Set(uint32_t ms) {
    QF3D::Sync(ms);
  }
  // The mapper works out its matrix at the current clock time. The offset is the translation part,
  // found in column 2 of the first two rows.
  static Vector2 Offset_Shown(TextureMapperClass* mapper) {
    Matrix4 m;
    mapper->Calculate_Texture_Matrix(m);
    return Vector2(m[0][2], m[1][2]);
  }
};

using UVControlTest = MapperClock;

TEST_F(UVControlTest, OffsetStaysWhereSetWhileTheClockRuns) {
  auto* mapper = new LinearOffsetTextureMapperClass(Vector2(0.25f, 0.0f), Vector2(0.0f, 0.0f), false,
                                                    Vector2(1.0f, 1.0f), 0);
  auto* model = new MappedModel(mapper);
  {
    ReportCapture reports;
    // Lives in an inner block so that it is destroyed before the mapper and the model are
    // released.
    UVControlClass control(model, 0, 0);
    EXPECT_TRUE(control.Is_Bound());
    EXPECT_EQ(reports.Count(), 0u);
    control.Set_Offset(Vector2(0.5f, 0.0f));
    // The clock moves on by up to 8 seconds, and the shown offset must remain what Set_Offset
    // gave.
    for (uint32_t t : {1500u, 3000u, 9000u}) {
      Set(t);
      const Vector2 shown = Offset_Shown(mapper);
      EXPECT_FLOAT_EQ(shown.x, 0.5f) << t;
      EXPECT_FLOAT_EQ(shown.y, 0.0f) << t;
    }
    control.Set_Offset(Vector2(0.25f, 0.75f));
    Set(9500);
    EXPECT_FLOAT_EQ(Offset_Shown(mapper).y, 0.75f);
  }
  mapper->Release_Ref();
  model->Release_Ref();
}

TEST_F(UVControlTest, FrameControllerHoldsTheFrameItSets) {
  auto* grid = new GridTextureMapperClass(10.0f, 2, 0, 0, 0);
  auto* model = new MappedModel(grid);
  {
    UVFrameControlClass control(model, 0, 0);
    ASSERT_TRUE(control.Is_Bound());
    // The grid has 4 columns and 4 rows. Frame 6 lies in column 6 % 4 = 2 and row 6 / 4 = 1,
    // giving offsets 2/4 = 0.5 and 1/4 = 0.25.
    control.Set_Value(6);
    Set(5000);
    Matrix4 m;
    // Computed after the clock has moved, so a mapper still running by time would show another
    // frame.
    grid->Calculate_Texture_Matrix(m);
    EXPECT_EQ(grid->Get_Current_Frame(), 6u);
    EXPECT_FLOAT_EQ(m[0][2], 0.5f);   // column 2 of 4
    EXPECT_FLOAT_EQ(m[1][2], 0.25f);  // row 1
  }
  grid->Release_Ref();
  model->Release_Ref();
}

TEST_F(UVControlTest, WrongOrMissingMapperLeavesAHarmlessController) {
  auto* grid = new GridTextureMapperClass(10.0f, 2, 0, 0, 0);
  auto* model = new MappedModel(grid);
  ReportCapture reports;
  {
    // The model carries a grid mapper where this controller needs a linear offset mapper. The
    // mismatch is reported and the controller stays unbound.
    UVControlClass control(model, 0, 0);
    EXPECT_TRUE(reports.Has("mapper->Mapper_ID() != mapper_id"));
    EXPECT_FALSE(control.Is_Bound());
    // Cleared so that the next check can only be met by a new report.
    reports.Clear();
    // An unbound controller reports the call instead of using a null mapper.
    control.Set_Offset(Vector2(0.5f, 0.0f));
    EXPECT_TRUE(reports.Has("!Mapper"));
  }
  reports.Clear();
  { UVControlClass control(model, 3, 0); }
  // The model has a single material with a mapper at stage 0, so asking with 3 finds none.
  EXPECT_TRUE(reports.Has("!mapper"));
  reports.Clear();
  { UVFrameControlClass control(nullptr, 0, 0); }
  EXPECT_TRUE(reports.Has("!RObj"));
  grid->Release_Ref();
  model->Release_Ref();
}

TEST_F(UVControlTest, ScrollingButtonMovesItsTextureByTheFrameStep) {
  auto* mapper = new LinearOffsetTextureMapperClass(Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), false,
                                                    Vector2(1.0f, 1.0f), 0);
  auto* scroller = new MappedModel(mapper);
  auto* face = new TestModel("BUTTON");
  {
    auto* made = new UVScrollButtonClass(face, scroller, 0.5f, -0.25f, 0);
    UVScrollButtonClass& button = *made;
    // Scrolling starts at 1000 ms. The offset is the elapsed time times this speed times the step
    // given to the constructor.
    button.Start_Scroll(2.0f);
    Set(1250);
    button.Update_Scroll();  // 0.25 s
    Set(1500);
    button.Update_Scroll();  // 0.5 s in all
    // The two updates add up: 0.5 s * 2 * 0.5 = 0.5 in x, and 0.5 s * 2 * -0.25 = -0.25 in y.
    EXPECT_FLOAT_EQ(mapper->Get_Current_Offset().x, 0.5f * 2.0f * 0.5f);
    EXPECT_FLOAT_EQ(mapper->Get_Current_Offset().y, 0.5f * 2.0f * -0.25f);
    // Stopping also puts the offset back to zero, and later updates must leave it there however
    // much time passes.
    button.Stop_Scroll();
    EXPECT_FLOAT_EQ(mapper->Get_Current_Offset().x, 0.0f);
    Set(2000);
    button.Update_Scroll();
    EXPECT_FLOAT_EQ(mapper->Get_Current_Offset().x, 0.0f);

    InputEvent event{};
    // The last argument selects the reaction: 0x01 marks the button pressed, 0x40 marks it
    // released, and 0x1000 is not handled, so the call returns false.
    EXPECT_TRUE(button.Fire_Event(event, 0, 0, 0x01));
    EXPECT_TRUE(button.Was_Pressed());
    EXPECT_FALSE(button.Fire_Event(event, 0, 0, 0x1000));
    EXPECT_TRUE(button.Fire_Event(event, 0, 0, 0x40));
    EXPECT_TRUE(button.Was_Released());
    button.Clear_Button_Presses();
    EXPECT_FALSE(button.Was_Pressed() || button.Was_Held() || button.Was_Released());
    // The gadget goes first; only then does the test drop its references to the models and the
    // mapper.
    Destroy_Gadget(made);
  }
  {
    // Without a scrolling object nothing scrolls and stopping has nothing to reset.
    auto* made = new UVScrollButtonClass(face, nullptr, 1.0f, 1.0f, 0);
    UVScrollButtonClass& button = *made;
    button.Start_Scroll(1.0f);
    button.Update_Scroll();
    button.Stop_Scroll();
    EXPECT_EQ(button.Peek_UV_Control(), nullptr);
    Destroy_Gadget(made);
  }
  face->Release_Ref();
  scroller->Release_Ref();
  mapper->Release_Ref();
}

TEST(PaletteWeights, TableOfPickPositions) {
  // Worked by hand: the centre weight is the distance to the nearest edge, each corner weight what the
  // nearer of its two edges leaves above it.
  struct Case {
    float u, v;
    // Index 0 is the centre, then the corners (0,0), (1,0), (1,1) and (0,1). For (0.1, 0.6) the
    // nearest edge is 0.1 away, so the centre gets 0.1. Corner (0,0) gets min(0.9, 0.4) - 0.1 =
    // 0.3 and corner (0,1) gets min(0.9, 0.6) - 0.1 = 0.5. The weights need not add up to 1.
    float w[5];
  } cases[] = {
      {0.5f, 0.5f, {0.5f, 0, 0, 0, 0}},       {0.0f, 0.0f, {0, 1, 0, 0, 0}},
      {1.0f, 0.0f, {0, 0, 1, 0, 0}},          {1.0f, 1.0f, {0, 0, 0, 1, 0}},
      {0.0f, 1.0f, {0, 0, 0, 0, 1}},          {0.5f, 0.0f, {0, 0.5f, 0.5f, 0, 0}},
      {0.25f, 0.25f, {0.25f, 0.5f, 0, 0, 0}}, {0.75f, 0.25f, {0.25f, 0, 0.5f, 0, 0}},
      {0.5f, 0.25f, {0.25f, 0.25f, 0.25f, 0, 0}}, {0.1f, 0.6f, {0.1f, 0.3f, 0, 0, 0.5f}},
  };
  for (const Case& c : cases) {
    // Starts at -1, which no case expects, so a weight left unwritten fails the comparison.
    float w[5] = {-1, -1, -1, -1, -1};
    Palette_Position_To_Weights(c.u, c.v, w);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(w[i], c.w[i], 1e-6f) << c.u << "," << c.v << " weight " << i;
  }
}

class VariantTest : public UIModelFixture {};

TEST_F(VariantTest, CountsNumberedModelsAndCyclesThroughThem) {
  // Counting stops at the first gap: HEAD04 is missing, so HEAD05 is not counted and the result is
  // 3. HAIR0100 counts for style 1 but not for style 0.
  for (const char* name : {"HEAD01", "HEAD02", "HEAD03", "HEAD05", "HAIR0100"})
    Add_Model(name, [name] { return new TestModel(name); });
  struct Case {
    const char* base;
    int style, count;
  } cases[] = {{"HEAD", 0, 3}, {"HAIR", 1, 1}, {"HAIR", 0, 0}, {"BEARD", 0, 0}};
  for (const Case& c : cases) {
    ModelGadgetPair pair(nullptr, c.base, nullptr, "PART", c.style);
    pair.Count_Numbered_Models();
    EXPECT_EQ(pair.Get_Count(), c.count) << c.base << c.style;
    // Next from the count wraps to 0 (none); Previous from 0 goes to the count.
    pair.Set_Current(c.count);
    // With a count of 0 both steps stay at 0.
    pair.Next();
    EXPECT_EQ(pair.Get_Current(), 0);
    pair.Previous();
    EXPECT_EQ(pair.Get_Current(), c.count);
  }
  // Counting must not leave this asset option switched on.
  EXPECT_FALSE(Assets()->Get_Mesh_Load_Option());
}

TEST(ProjectToScreen, PointsOnTheViewPlaneDivideByTheSmallestDepth) {
  CameraClass camera;
  Vector2 min, max;
  camera.Get_View_Plane(min, max);
  Vector3 at_camera;
  camera.Transform_To_View_Space(at_camera, Vector3(1.0f, 0.0f, 0.0f));
  // The rest depends on a depth of exactly 0, where a plain perspective divide would divide by
  // zero.
  ASSERT_FLOAT_EQ(at_camera.z, 0.0f);
  Vector3 result;
  Project_To_Screen(camera, Vector3(1.0f, 0.0f, 0.0f), result);
  EXPECT_FLOAT_EQ(result.z, 0.0001f);
  // The depth is replaced by 0.0001, so an x of 1 in view space becomes -10000 divided by the view
  // plane's width: far off the screen but finite.
  EXPECT_FLOAT_EQ(result.x, -(at_camera.x / 0.0001f) / (max.x - min.x));
  EXPECT_TRUE(std::isfinite(result.x) && std::isfinite(result.y));
}

}  // namespace
