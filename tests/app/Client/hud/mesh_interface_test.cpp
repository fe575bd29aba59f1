// The in-game window base: the model joins and leaves the layer's scene with the window; the drag handle
// moves its target from the press, on whole units, inside the layout; the corner background hits between
// its bones; the dynamic windows' move handle comes from the client's start-up.

#include <gtest/gtest.h>

#include <memory>

#include "app/Client/client_hooks.h"
#include "app/Client/hud/mesh_interface.h"
#include "app/Client/interface/dynawin_elements.h"
#include "app/Client/interface/dynawin_interface.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/interface/ui_mesh.h"
#include "engine/math/vector2.h"
#include "hud_fixtures.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "tests/app/input/input_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using hudtest::BonyObj;
using hudtest::BoxObj;

class PlainWindow : public InterfaceClass {
 public:
  explicit PlainWindow(ViewClass* view) : InterfaceClass(view) {}
};

// A handle that takes the mouse anywhere, so that the posted messages reach it through the input pass.
class AnywhereHandle : public UIBackRectGadgetClass {
 public:
  using UIBackRectGadgetClass::UIBackRectGadgetClass;
  bool Hit_Test(float, float) override { return true; }
};

// Posted mouse messages on a 1280 x 960 client: two pixels a layout unit.
class WindowDrag : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    plat::window::Set_Client_Size(1280, 960);
    Pump();
    Target = new BoxObj(50, 25);
    Handle = new AnywhereHandle(Target, Vector3(0, 0, 0));
    Window = new PlainWindow(&View);
    Window->Add_Gadget(Handle, 5);
    Window->Set_View(&View, true);
  }
  void TearDown() override {
    Window->Set_View(nullptr, false);
    Window->Release_Ref();
    Target->Release_Ref();
    GadgetClass::Left_Sticky() = nullptr;
    GadgetClass::Topmost() = nullptr;
    InputFixture::TearDown();
  }
  void Run() {
    Pump();
    InputEvent e;
    do {
      Process_View_Input(&View);
    } while (Input_Peek_Event(e));
  }
  void Press(int x, int y) {
    plat::window::Post_Mouse_Move(x, y);
    plat::window::Post_Mouse_Button(1, true, x, y);
    Run();
  }
  void Move(int x, int y) {
    plat::window::Post_Mouse_Move(x, y);
    Run();
  }
  void Release(int x, int y) {
    plat::window::Post_Mouse_Button(1, false, x, y);
    Run();
  }
  Vector3 At() const { return Target->Get_Position(); }

  UITestView View;
  BoxObj* Target = nullptr;
  UIBackRectGadgetClass* Handle = nullptr;
  PlainWindow* Window = nullptr;
};

}  // namespace

TEST_F(WindowDrag, PostedDragFollowsFromThePressOnWholeUnitsInsideTheLayout) {
  EXPECT_FLOAT_EQ(Handle->Get_Half_Extent_X(), 50);
  EXPECT_FLOAT_EQ(Handle->Get_Half_Extent_Y(), 25);
  Press(640, 480);
  EXPECT_EQ(GadgetClass::Left_Sticky(), Handle);

  // Half a unit to the right floors back to where the target is: no move.
  const int moves = Target->Moves;
  Move(641, 480);
  EXPECT_EQ(Target->Moves, moves);
  EXPECT_FALSE(Handle->Was_Moved());

  struct Step {
    int px, py;
    float x, y;
  };
  const Step steps[] = {
      {800, 420, 80, 30},     // 160 and 60 pixels: 80 units right, 30 up
      {1279, 480, 270, 0},    // the right edge: 320 - 50
      {0, 0, -270, 215},      // the top-left corner: -320 + 50, 240 - 25
      {1279, 959, 270, -215},
      {800, 420, 80, 30},     // back inside: exact again, never accumulated
  };
  for (const Step& s : steps) {
    Move(s.px, s.py);
    EXPECT_FLOAT_EQ(At().x, s.x) << s.px << "," << s.py;
    EXPECT_FLOAT_EQ(At().y, s.y) << s.px << "," << s.py;
    EXPECT_TRUE(Handle->Was_Moved());
  }
  Release(800, 420);
  EXPECT_EQ(GadgetClass::Left_Sticky(), nullptr);
  EXPECT_FALSE(Handle->Was_Moved());
  // Without the button the mouse moves nothing.
  Move(100, 100);
  EXPECT_FLOAT_EQ(At().x, 80);
}

TEST(WindowDragLimits, AWideTargetAndAnOffsetCrossTheLimitsAndTheLowerOneIsTestedFirst) {
  BoxObj target(0, 0);
  auto* handle = new UIBackRectGadgetClass(&target, Vector3(10, 5, 0));
  handle->Set_Half_Extents(400, 25);  // wider than the layout: x limits 80 - 10 and -80 - 10
  InputEvent e;
  handle->Fire_Event(e, 0.5f, 0.5f, GADGET_LEFT_PRESS);
  struct Case {
    float mouse_x;
    float want_x;
  } cases[] = {
      {0.5f, 70},       // 0 lies between the crossed limits: below the lower one
      {0.25f, 70},      // -160: below the lower limit
      {0.875f, -90},    // 240: above the upper limit
  };
  for (const Case& c : cases) {
    handle->Fire_Event(e, c.mouse_x, 0.5f, GADGET_LEFT_DOWN);
    EXPECT_FLOAT_EQ(target.Get_Position().x, c.want_x) << c.mouse_x;
    // y keeps to [-240 + 25 - 5, 240 - 25 - 5]
    EXPECT_FLOAT_EQ(target.Get_Position().y, 0);
  }
  handle->Fire_Event(e, 0.5f, 0.0f, GADGET_LEFT_DOWN);
  EXPECT_FLOAT_EQ(target.Get_Position().y, 210);
  handle->Fire_Event(e, 0.5f, 0.5f, GADGET_LEFT_RELEASE);
  EXPECT_EQ(GadgetClass::Left_Sticky(), nullptr);
  Destroy_Gadget(handle);
}

TEST(WindowDragLimits, AReleaseWhileAnotherGadgetHoldsTheMouseOnlyFires) {
  BoxObj target(10, 10);
  auto* handle = new UIBackRectGadgetClass(&target, Vector3(0, 0, 0));
  RectGadgetClass other(0, 0, 10, 10, 0xFF);
  GadgetClass::Left_Sticky() = &other;
  InputEvent e;
  EXPECT_TRUE(handle->Fire_Event(e, 0.9f, 0.9f, GADGET_LEFT_RELEASE));
  EXPECT_TRUE(handle->Fire_Event(e, 0.9f, 0.9f, GADGET_LEFT_DOWN));
  EXPECT_EQ(GadgetClass::Left_Sticky(), &other);
  EXPECT_EQ(target.Moves, 0);
  EXPECT_EQ(GadgetClass::Last_Fired(), handle);
  GadgetClass::Left_Sticky() = nullptr;
  Destroy_Gadget(handle);
}

TEST(WindowDragLimits, AHandleDestroyedInTheMiddleOfADragLeavesNothingHoldingTheMouse) {
  auto* target = new BoxObj(10, 10);
  auto* handle = new UIBackRectGadgetClass(target, Vector3(0, 0, 0));
  target->Release_Ref();  // the handle's move target keeps it
  InputEvent e;
  handle->Fire_Event(e, 0.5f, 0.5f, GADGET_LEFT_PRESS);
  ASSERT_EQ(GadgetClass::Left_Sticky(), handle);
  Destroy_Gadget(handle);
  EXPECT_EQ(GadgetClass::Left_Sticky(), nullptr);
  EXPECT_EQ(GadgetClass::Last_Fired(), nullptr);
}

TEST(WindowBackgrounds, PlainBackgroundSortsBehindAndReportsNoPosition) {
  BoxObj frame(10, 10);
  auto* back = new UIBackGadgetClass(&frame);
  EXPECT_EQ(back->Get_Sort_Order(), 1000);
  EXPECT_EQ(back->Get_Event_Mask(), 0x10FFu);
  EXPECT_EQ(back->Get_Render_Object(), nullptr);
  Destroy_Gadget(back);
  ReportCapture reports;
  EXPECT_EQ(Create_Render_Obj_Move_Target(nullptr), nullptr);
  EXPECT_TRUE(reports.Contains("!render_object"));
}

TEST(WindowBackgrounds, CornerBackgroundHitsBetweenItsBonesEdgesIncluded) {
  auto* frame = new BonyObj;
  frame->Add_Bone("back_tl", -100, 50);
  frame->Add_Bone("back_br", 60, -20);
  auto* corner = new UIBackCornerGadgetClass(frame);
  EXPECT_EQ(corner->Get_Top_Left_Bone(), 1);
  EXPECT_EQ(corner->Get_Bottom_Right_Bone(), 2);
  struct Case {
    float lx, ly;
    bool inside;
  } cases[] = {{0, 0, true}, {-100, 50, true}, {60, -20, true}, {61, 0, false}, {0, 51, false}, {-101, 0, false}};
  for (const Case& c : cases)
    EXPECT_EQ(corner->Hit_Test((c.lx + 320.0f) / 640.0f, (240.0f - c.ly) / 480.0f), c.inside) << c.lx << "," << c.ly;
  Destroy_Gadget(corner);
  frame->Release_Ref();

  ReportCapture reports;
  auto* bare = new UIBackCornerGadgetClass(nullptr);
  EXPECT_FALSE(bare->Hit_Test(0.5f, 0.5f));
  EXPECT_EQ(reports.Count(), 2u);
  Destroy_Gadget(bare);
}

namespace {

class WindowModel : public rstest::WorldTest {};

class ModelWindow : public MeshInterfaceClass {
 public:
  using MeshInterfaceClass::MeshInterfaceClass;
};

class MovablePanel : public DynamicWindowInterface {
 public:
  MovablePanel() : DynamicWindowInterface(0, nullptr, 4) {}
};

}  // namespace

TEST_F(WindowModel, TheModelJoinsTheLayersSceneOnActivateAndLeavesOnDeactivate) {
  Write_Model("TSI99A", {"frame"});
  Load_Model("TSI99A");
  UITestView view;
  auto* mesh = new UIMeshClass("TSI99A", 1);
  RenderObjClass* model = mesh->Peek_Render_Obj();
  ASSERT_NE(model, nullptr);
  auto* window = new ModelWindow(mesh, nullptr);
  window->Set_View(&view, true);
  EXPECT_EQ(window->Get_Layer().Peek_Scene(), view.Scene);
  EXPECT_EQ(model->Peek_Scene(), view.Scene);
  window->Deactivate();
  EXPECT_EQ(model->Peek_Scene(), nullptr);
  window->Activate();
  EXPECT_EQ(model->Peek_Scene(), view.Scene);
  window->Think();  // the model's animations step; nothing to play here
  window->Set_View(nullptr, false);
  EXPECT_EQ(model->Peek_Scene(), nullptr);
  EXPECT_EQ(window->Get_Layer().Peek_Scene(), nullptr);
  window->Release_Ref();

  // A window without a model is built and torn down without touching anything.
  auto* empty = new ModelWindow(nullptr, nullptr);
  empty->Set_View(&view, true);
  empty->Set_View(nullptr, false);
  empty->Release_Ref();
}

TEST_F(WindowModel, TheDynamicWindowsMoveHandleIsTheStartUpsDragHandle) {
  ASSERT_EQ(Get_DynaWin_Move_Window_Hook(), &Create_Dynamic_Window_Move_Handle);
  ReportCapture reports;
  auto* panel = new MovablePanel;
  panel->Set_Window_Position(Vector2(10, 20));
  GadgetClass* handle = Create_Move_Window(panel);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->Get_Sort_Order(), 1000);
  InputEvent e;
  handle->Fire_Event(e, 0.5f, 0.5f, GADGET_LEFT_PRESS);
  handle->Fire_Event(e, 0.625f, 0.4375f, GADGET_LEFT_DOWN);
  EXPECT_FLOAT_EQ(panel->Get_Window_Center().x, 90);
  EXPECT_FLOAT_EQ(panel->Get_Window_Center().y, 50);
  handle->Fire_Event(e, 0.625f, 0.4375f, GADGET_LEFT_RELEASE);
  Destroy_Gadget(handle);
  panel->Release_Ref();
  EXPECT_EQ(Create_Dynamic_Window_Move_Handle(nullptr, nullptr, nullptr), nullptr);
}
