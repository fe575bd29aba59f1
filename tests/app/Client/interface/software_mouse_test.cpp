/*
 * Tests the mouse cursor drawn by the program itself: the shared table of cursor pictures and hot
 * spots, the SoftwareMouseClass that places a picture in a scene, and the DragMouseClass that
 * turns a press into a drag. The fixture brings up the engine, a manual clock, a hidden window and
 * input before it fills the table. A test then sets the input position and calls Update, which
 * moves the picture and passes the movement to the drag in progress. Only one drag at a time can
 * be attached to a mouse.
 */
#include <gtest/gtest.h>

#include "app/Client/interface/software_mouse.h"
#include "engine/core/bitmap2d.h"
#include "engine/core/scene.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "tests/app/input/input_fixture.h"
#include "tests/engine/core/core_test_util.h"
#include "tests/support/report_capture.h"

namespace {

// Returns a texture with one reference, which the caller must release.
TextureClass* Picture(unsigned w, unsigned h) {
  SurfaceClass* s = new SurfaceClass(w, h, TF_A8R8G8B8);
  TextureClass* t = new TextureClass(s, 1);
  // Drops the reference from new, leaving the surface to the texture built from it.
  s->Release_Ref();
  return t;
}

class SoftwareMouseTest : public coretest::RecordingEngine {
 protected:
  void SetUp() override {
    coretest::RecordingEngine::SetUp();
    plat::Set_Manual_Clock(true, 1000);
    Window = Start_Input_On_Hidden_Window();
    ASSERT_NE(Window, nullptr);
    Init_Mouse_Cursor_Table();
    // Gives three entries generated pictures, so the tests need no image files for them. The hot
    // spots are read from the table and passed back unchanged because the call sets both together.
    for (int i : {1, 2, 3}) {
      TextureClass* t = Picture(32, 32);
      const MouseCursorClass* entry = Get_Mouse_Cursor(i);
      Set_Mouse_Cursor_Texture(i, t, static_cast<float>(entry->HotX), static_cast<float>(entry->HotY));
      // The table holds its own reference from here on.
      t->Release_Ref();
    }
    Scene = new SceneClass;
    Other = new SceneClass;
  }
  // Takes things down in dependency order: scenes and table while the engine still runs, input
  // before its window, and the engine last.
  void TearDown() override {
    Scene->Release_Ref();
    Other->Release_Ref();
    Release_Mouse_Cursor_Table();
    Input_Shutdown();
    plat::window::Close_Main_Window();
    plat::Set_Manual_Clock(false);
    coretest::RecordingEngine::TearDown();
  }
  // Setting the input position alone does nothing to the mouse; it takes up the new position in
  // Update.
  void Move_To(SoftwareMouseClass& mouse, float x, float y) {
    Input_Set_Mouse_Position(x, y);
    mouse.Update();
  }

  HWND Window = nullptr;
  // Two scenes let a test tell which of them holds the picture.
  SceneClass* Scene = nullptr;
  SceneClass* Other = nullptr;
};

// A drag that follows the cursor.
class FollowingDrag : public DragMouseClass {
 public:
  using DragMouseClass::DragMouseClass;
  // Reached from the mouse's Update while this drag is attached. The drag's own Update returns
  // true when the movement starts the drag, so Starts counts beginnings and not movements.
  bool Mouse_Moved(float x, float y) override {
    if (Update(x, y)) ++Starts;
    return false;
  }
  int Starts = 0;
};

TEST_F(SoftwareMouseTest, TableHasTheHotSpotsAndRefusesIndicesPastTheEnd) {
  struct Case {
    int Index, HotX, HotY;
  };
  // 24 is the last valid index; 25 is the first one refused below.
  for (const Case& c : {Case{1, 0, 0}, Case{3, 32, 32}, Case{4, 64, 50}, Case{5, 3, 15}, Case{14, 0, 32}, Case{24, 0, 0}}) {
    ASSERT_NE(Get_Mouse_Cursor(c.Index), nullptr) << c.Index;
    EXPECT_EQ(Get_Mouse_Cursor(c.Index)->HotX, c.HotX) << c.Index;
    EXPECT_EQ(Get_Mouse_Cursor(c.Index)->HotY, c.HotY) << c.Index;
  }
  ReportCapture reports;
  EXPECT_FALSE(Set_Mouse_Cursor(25, "x.tga", 0, 0));
  EXPECT_FALSE(Set_Mouse_Cursor(40, "x.tga", 0, 0));
  EXPECT_EQ(reports.Count(), 2u);
  EXPECT_EQ(Get_Mouse_Cursor(25), nullptr);
  // A software mouse asked for an index outside the table shows nothing.
  SoftwareMouseClass mouse;
  mouse.Set_Scene(Scene);
  mouse.Set_Cursor(30);
  EXPECT_EQ(mouse.Peek_Cursor_Object(), nullptr);
  // The number asked for is kept even though no picture could be made for it.
  EXPECT_EQ(mouse.Get_Cursor(), 30);
}

TEST_F(SoftwareMouseTest, TableIsSharedByItsUsers) {
  EXPECT_EQ(Get_Mouse_Cursor_Table_Users(), 1);
  // The fixture is the first user, so this raises the count to 2 and the release brings it back to
  // 1. The table and its textures must survive until the last user leaves.
  Init_Mouse_Cursor_Table();
  Release_Mouse_Cursor_Table();
  EXPECT_NE(Get_Mouse_Cursor(3), nullptr);
  EXPECT_NE(Get_Mouse_Cursor(3)->Texture, nullptr);
}

TEST_F(SoftwareMouseTest, PictureFollowsTheMouseByItsHotSpot) {
  SoftwareMouseClass mouse;
  mouse.Set_Scene(Scene);
  Move_To(mouse, 0.5f, 0.5f);
  // Set_Cursor returns the previous cursor, and -1 means none was set.
  EXPECT_EQ(mouse.Set_Cursor(3), -1);
  ASSERT_NE(mouse.Peek_Cursor_Object(), nullptr);
  EXPECT_EQ(mouse.Peek_Cursor_Object()->Peek_Scene(), Scene);
  // The picture's corner at the mouse less the hot spot, as the screen mesh keeps a screen point: its
  // offset in model space, (2x, -2y).
  Vector3 at = mouse.Peek_Cursor_Object()->Get_Position();
  // Cursor 3 has its hot spot at (32, 32), measured on a 640 by 480 screen: 32/640 = 0.05 and
  // 32/480 = 0.0667. The picture therefore stands at x = 2 * 0.45 = 0.9 and y = -2 * 0.4333 =
  // -0.8667.
  EXPECT_NEAR(at.x, 2.0f * (0.5f - 0.05f), 1e-6);
  EXPECT_NEAR(at.y, -2.0f * (0.5f - 0.0666667f), 1e-6);
  RenderObjClass* picture = mouse.Peek_Cursor_Object();
  // Asking for the cursor already shown keeps the same object and does not build a new one.
  EXPECT_EQ(mouse.Set_Cursor(3), 3);
  EXPECT_EQ(mouse.Peek_Cursor_Object(), picture);
  // Small movements are ignored, larger ones followed.
  Move_To(mouse, 0.50005f, 0.5f);
  EXPECT_FLOAT_EQ(mouse.Get_X(), 0.5f);
  Move_To(mouse, 0.51f, 0.5f);
  EXPECT_NEAR(mouse.Get_X(), 0.51f, 1e-6);
  EXPECT_NEAR(mouse.Peek_Cursor_Object()->Get_Position().x, 2.0f * (0.51f - 0.05f), 1e-5);
}

TEST_F(SoftwareMouseTest, HideSceneChangeAndShow) {
  SoftwareMouseClass mouse;
  mouse.Set_Cursor(1);
  mouse.Set_Scene(Scene);
  mouse.Hide();
  EXPECT_EQ(mouse.Peek_Cursor_Object(), nullptr);
  // The scene changes while no picture exists, so Show has to create it in the new scene and not
  // in the one it was hidden in.
  mouse.Set_Scene(Other);
  mouse.Show();
  ASSERT_NE(mouse.Peek_Cursor_Object(), nullptr);
  EXPECT_EQ(mouse.Peek_Cursor_Object()->Peek_Scene(), Other);
  EXPECT_FALSE(mouse.Is_Hidden());
  // Without a scene Show leaves it hidden.
  SoftwareMouseClass lone;
  lone.Set_Cursor(1);
  lone.Hide();
  lone.Show();
  EXPECT_TRUE(lone.Is_Hidden());
}

TEST_F(SoftwareMouseTest, DragStartsOnlyPastTheThreshold) {
  struct Case {
    float Dx, Dy;
    bool Drag;
  };
  // The threshold is a straight-line distance that must exceed 0.03. (0.02, 0.02) is 0.0283 long
  // and stays a press; (0.025, 0.02) is 0.0320 long and starts a drag, though neither part alone
  // passes 0.03.
  for (const Case& c : {Case{0.03f, 0, false}, Case{0.0301f, 0, true}, Case{0.02f, 0.02f, false},
                        Case{0.025f, 0.02f, true}, Case{0, 0, false}}) {
    SoftwareMouseClass mouse;
    mouse.Set_Scene(Scene);
    mouse.Set_Cursor(1);
    // The start is taken from the mouse at the corner, so that the offsets are exact.
    Move_To(mouse, 0.0f, 0.0f);
    FollowingDrag drag(&mouse);
    drag.Begin();
    EXPECT_EQ(mouse.Peek_Drag_Picture(), &drag);
    const bool started = drag.Update(mouse.Get_X() + c.Dx, mouse.Get_Y() + c.Dy);
    EXPECT_EQ(started, c.Drag) << c.Dx << "," << c.Dy;
    EXPECT_EQ(drag.Get_State(), c.Drag ? DragMouseClass::STATE_DRAGGING : DragMouseClass::STATE_PRESSED);
    // An update while dragging hides the cursor; the release drops and shows it again.
    drag.Update(0.9f, 0.9f);
    EXPECT_EQ(mouse.Is_Hidden(), c.Drag);
    const bool dropped = drag.Release();
    EXPECT_EQ(dropped, drag.Get_State() == DragMouseClass::STATE_DROPPED);
    EXPECT_FALSE(mouse.Is_Hidden());
    // A dropped drag keeps its state until End, which makes it inactive and detaches it from the
    // mouse.
    drag.End();
    EXPECT_EQ(drag.Get_State(), DragMouseClass::STATE_INACTIVE);
    EXPECT_EQ(mouse.Peek_Drag_Picture(), nullptr);
  }
}

TEST_F(SoftwareMouseTest, SceneChangeAndASecondDragEndTheFirst) {
  SoftwareMouseClass mouse;
  mouse.Set_Scene(Scene);
  FollowingDrag first(&mouse), second(&mouse);
  first.Begin();
  // The movement goes through the mouse here, which shows that Begin attached the drag and that
  // Update forwards to it.
  Move_To(mouse, 0.9f, 0.9f);
  EXPECT_EQ(first.Starts, 1);
  // Changing the scene cancels a drag in progress.
  mouse.Set_Scene(Other);
  EXPECT_EQ(first.Get_State(), DragMouseClass::STATE_INACTIVE);
  EXPECT_EQ(mouse.Peek_Drag_Picture(), nullptr);
  ReportCapture reports;
  first.Begin();
  // Beginning a second drag ends the first, so the mouse never holds two.
  second.Begin();
  EXPECT_EQ(first.Get_State(), DragMouseClass::STATE_INACTIVE);
  EXPECT_EQ(mouse.Peek_Drag_Picture(), &second);
  // A drag may detach only itself. The first is no longer attached, so the call is refused and
  // reported, and the second stays.
  EXPECT_FALSE(mouse.Clear_Drag_Picture(&first));
  EXPECT_TRUE(reports.Contains("DragObject != drag"));
  EXPECT_EQ(mouse.Peek_Drag_Picture(), &second);
  // A press released without movement is a click.
  EXPECT_FALSE(second.Release());
  EXPECT_EQ(second.Get_State(), DragMouseClass::STATE_INACTIVE);
  EXPECT_EQ(mouse.Peek_Drag_Picture(), nullptr);
}

}  // namespace
