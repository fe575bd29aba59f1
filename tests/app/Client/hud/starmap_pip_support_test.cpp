// The maps' scroll bars: where Set_Range puts the bar, and how the map picture carries its two bars.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/Client/hud/map_pip.h"
#include "app/Client/hud/starmap_pip_support.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/interface/rect3d.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "engine/core/scene.h"
#include "hud_client_fake.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/engine/core/core_test_util.h"
#include "tests/support/report_capture.h"

namespace {

// Compares each component on its own, so a failure names the axis as well as the point given in
// what.
void Expect_Near(const Vector3& got, const Vector3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// Start and length are shares of the edge. In the first row 200 / 400 of 200 units puts the start
// at -100 + 100 = 0, and 100 / 400 gives a length of 50. Each share is held to 1 separately, so a
// start past the end still keeps its length and runs from 100 to 150.
TEST(MapScrollBar, RangePlacesTheBarOnItsEdge) {
  // Start and End are the expected points, with the one unit the bar stands off its edge included:
  // y -81 when horizontal, x -99 when vertical.
  struct Case {
    const char* Name;
    float Total, Visible, Position;
    bool Horizontal;
    Vector3 Start, End;
  };
  // Edge: origin (-100, -80), length 200.
  const Case cases[] = {
      {"horizontal, a quarter shown from the middle", 400, 100, 200, true, {0, -81, 0}, {50, -81, 0}},
      {"horizontal, everything shown", 400, 400, 0, true, {-100, -81, 0}, {100, -81, 0}},
      {"horizontal, more than everything is held to the edge", 400, 1000, 0, true, {-100, -81, 0}, {100, -81, 0}},
      {"horizontal, a start past the end is held at the end", 400, 100, 900, true, {100, -81, 0}, {150, -81, 0}},
      {"vertical runs down from the top, one unit right", 400, 100, 100, false, {-99, -130, 0}, {-99, -180, 0}},
      {"vertical, everything shown", 10, 10, 0, false, {-99, -80, 0}, {-99, -280, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* bar = new MapScrollBarClass();
    // The edge comes first, since Set_Range works out its points from it.
    bar->Set_Edge(-100.0f, -80.0f, 200.0f);
    ASSERT_TRUE(bar->Set_Range(c.Total, c.Visible, c.Position, c.Horizontal));
    Expect_Near(bar->Get_Start(), c.Start, "start");
    Expect_Near(bar->Get_End(), c.End, "end");
    // The drawn line follows: it stands at the start and is as long as the bar.
    Expect_Near(bar->Get_Transform().Get_Translation(), c.Start, "line position");
    // The line has a least length, so a very short bar would be drawn longer than the distance
    // between its two points.
    EXPECT_NEAR(bar->Get_Length(), std::max((c.End - c.Start).Length(), Line3DObjClass::MIN_LENGTH), 1e-3f);
    bar->Release_Ref();
  }
}

// A valid range is set first, so that a refused one has something to leave alone: half of 100
// units, from x 0 to 50.
TEST(MapScrollBar, BadRangesReportAndLeaveTheBar) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  auto* bar = new MapScrollBarClass();
  EXPECT_EQ(bar->Get_Width(), MapScrollBarClass::WIDTH);
  // 0.8 * 255 = 204, which is 0xCC in all four channels.
  EXPECT_EQ(bar->Get_Packed_Color(), 0xCCCCCCCCu) << "grey 0.8 at opacity 0.8";
  bar->Set_Edge(0.0f, 0.0f, 100.0f);
  ASSERT_TRUE(bar->Set_Range(10.0f, 5.0f, 0.0f, true));
  const Vector3 start = bar->Get_Start(), end = bar->Get_End();
  struct Case {
    const char* Name;
    float Total, Visible, Position;
    const char* Report;
  };
  // A total of zero and a value that is not finite are caught by different checks, so each row
  // names the report it expects.
  const Case cases[] = {
      {"no total", 0.0f, 5.0f, 0.0f, "!total_range"},
      {"total not a number", nan, 5.0f, 0.0f, "isfinite"},
      {"visible endless", 10.0f, inf, 0.0f, "isfinite"},
      {"position not a number", 10.0f, 5.0f, nan, "isfinite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new capture for each row keeps the report of an earlier row from passing this one.
    ReportCapture reports;
    EXPECT_FALSE(bar->Set_Range(c.Total, c.Visible, c.Position, true));
    EXPECT_TRUE(reports.Contains(c.Report));
    Expect_Near(bar->Get_Start(), start, "start kept");
    Expect_Near(bar->Get_End(), end, "end kept");
    EXPECT_TRUE(std::isfinite(bar->Get_Length()));
  }
  bar->Release_Ref();
}

// The copy is an object with its own reference, so both are released.
TEST(MapScrollBar, CloneKeepsTheSortLevel) {
  auto* bar = new MapScrollBarClass();
  bar->Set_Sort_Level(9);
  RenderObjClass* copy = bar->Clone();
  EXPECT_EQ(copy->Get_Sort_Level(), 9);
  copy->Release_Ref();
  bar->Release_Ref();
}

// Gives the map a plain scene gadget as its viewport. The inherited constructors let a test choose
// the bars: true asks for them, and leaving it out gives none.
class BarMap : public MapPIPClass {
 public:
  using MapPIPClass::MapPIPClass;
  PIPSceneGadgetClass* Create_Viewport_Gadget() override { return new PIPSceneGadgetClass(this); }
};

class MapScrollBarsTest : public coretest::RecordingEngine {
 protected:
  // The bones tl and br span a frame 200 wide and 160 high, which is where the edge lengths in the
  // tests come from.
  void SetUp() override {
    RecordingEngine::SetUp();
    ASSERT_TRUE(View.Init());
    Client.View = &View;
    Model = new uitest::TestModel("frame");
    Model->Add_Bone("tl", Vector3(-100, 80, 0));
    Model->Add_Bone("br", Vector3(100, -80, 0));
    // The frame's drawn part sorts at 12.
    auto* face = new Rect3DClass(Vector4(1, 1, 1, 1), 0, 0, 10, 10);
    face->Set_Sort_Level(12);
    Model->Subs.push_back(face);
    Frame = new RenderObjGadgetClass(Model, 0);
    Window = new InterfaceClass(&View);
    Window->Set_View(&View, true);
    Window->Deactivate();
  }
  // The window leaves the view before the view shuts down, and the gadget is deleted before the
  // model it was made from is released.
  void TearDown() override {
    Window->Set_View(nullptr, false);
    Window->Release_Ref();
    delete Frame;
    Model->Release_Ref();
    View.Shutdown();
    RecordingEngine::TearDown();
  }
  UIViewClass View;
  hudtest::FakeHudClient Client;
  uitest::TestModel* Model = nullptr;
  RenderObjGadgetClass* Frame = nullptr;
  InterfaceClass* Window = nullptr;
};

TEST_F(MapScrollBarsTest, BarsLieAlongTheBottomAndRightAndShowWithThePicture) {
  BarMap map(&Client, true);
  // Peeked pointers carry no reference, so nothing is released here; they are used only while map
  // lives.
  MapScrollBarClass* h = map.Peek_Horizontal_Scroll_Bar();
  MapScrollBarClass* v = map.Peek_Vertical_Scroll_Bar();
  ASSERT_NE(h, nullptr);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(map.Attach(Window, Frame, 7));

  // Bottom edge from the left over the width; right edge from the top over the height.
  EXPECT_EQ(h->Get_Origin_X(), -100.0f);
  EXPECT_EQ(h->Get_Origin_Y(), -80.0f);
  EXPECT_EQ(h->Get_Bar_Length(), 200.0f);
  EXPECT_EQ(v->Get_Origin_X(), 100.0f);
  EXPECT_EQ(v->Get_Origin_Y(), 80.0f);
  EXPECT_EQ(v->Get_Bar_Length(), 160.0f);
  // One level below the frame's model, both.
  EXPECT_EQ(h->Get_Sort_Level(), 11);
  EXPECT_EQ(v->Get_Sort_Level(), 11);

  // The derived map's range: the right half of the width, the top quarter of the height.
  ASSERT_TRUE(h->Set_Range(2.0f, 1.0f, 1.0f, true));
  ASSERT_TRUE(v->Set_Range(4.0f, 1.0f, 0.0f, false));
  Expect_Near(h->Get_Start(), Vector3(0, -81, 0), "h start");
  Expect_Near(h->Get_End(), Vector3(100, -81, 0), "h end");
  Expect_Near(v->Get_Start(), Vector3(101, 80, 0), "v start");
  Expect_Near(v->Get_End(), Vector3(101, 40, 0), "v end");

  EXPECT_EQ(h->Peek_Scene(), nullptr) << "hidden until the picture shows";
  // Both bars enter the window's scene with the picture and leave it again when it is switched
  // off.
  ASSERT_TRUE(map.Activate(true));
  ASSERT_NE(Window->Get_Scene(), nullptr);
  EXPECT_EQ(h->Peek_Scene(), Window->Get_Scene());
  EXPECT_EQ(v->Peek_Scene(), Window->Get_Scene());
  ASSERT_TRUE(map.Activate(false));
  EXPECT_EQ(h->Peek_Scene(), nullptr);
  EXPECT_EQ(v->Peek_Scene(), nullptr);

  // Detaching a shown picture takes the bars out too.
  ASSERT_TRUE(map.Activate(true));
  // Opened just before Detach, so only reports made while detaching count. The bars have to be out
  // of the scene without a complaint that names Peek_Scene.
  ReportCapture reports;
  EXPECT_TRUE(map.Detach());
  EXPECT_EQ(h->Peek_Scene(), nullptr);
  EXPECT_EQ(v->Peek_Scene(), nullptr);
  EXPECT_FALSE(reports.Contains("Peek_Scene"));
}

// The same attach, show and detach path has to work when both bar pointers are null.
TEST_F(MapScrollBarsTest, APictureWithoutBarsHasNone) {
  BarMap map(&Client);
  EXPECT_EQ(map.Peek_Horizontal_Scroll_Bar(), nullptr);
  EXPECT_EQ(map.Peek_Vertical_Scroll_Bar(), nullptr);
  ASSERT_TRUE(map.Attach(Window, Frame, 7));
  EXPECT_TRUE(map.Activate(true));
  EXPECT_TRUE(map.Detach());
}

}  // namespace
