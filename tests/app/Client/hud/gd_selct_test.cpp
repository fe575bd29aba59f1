// The quantity popup: its size from the font and the maximum, the number following the mouse until a press
// or key locks it, typed digits cut back to the maximum, accept and cancel.

#include <gtest/gtest.h>

#include "app/Client/hud/gd_selct.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/rect3d.h"
#include "tests/app/Client/interface/text_object_util.h"
#include "tests/app/Client/interface/ui_test_view.h"

namespace {

// Glyphs 6 units wide and 16 high at 640 x 480.
bool Six_Wide(const char* /*filename*/, FontImage& image) {
  image = Make_Strip_Image(16, [](int) { return 6; }, 255);
  return true;
}

class QuantityPopup : public textobj::TextObjectTest {
 protected:
  // The shared instance is cleared before the old database is deleted, so it never points at a
  // freed object. The loader is set before the new database is made, and Reports is emptied last
  // so that each test starts without reports from the setup.
  void SetUp() override {
    TextObjectTest::SetUp();
    FontDatabaseClass::Set_Instance(nullptr);
    delete Database;
    Set_Font_Image_Loader(&Six_Wide);
    Database = new FontDatabaseClass;
    FontDatabaseClass::Set_Instance(Database);
    Reports.Clear();
  }
  void TearDown() override {
    // The sticky gadget is static and outlives a test, so a pointer left by a press must not reach
    // the next one.
    GadgetClass::Left_Sticky() = nullptr;
    TextObjectTest::TearDown();
  }
  // The owner's view: a user-interface view whose scene the popup joins.
  struct PopupView : UIViewClass {
    SceneClass* Get_Interface_Scene() override { return Scene; }
    SceneClass* Scene = new SceneClass;
    // Gives back the reference the view has held since it made the scene.
    ~PopupView() override { Scene->Release_Ref(); }
  };
  // The height stays at 0.5 and x is a fraction of the screen's width. The gadget event goes in
  // flags, while key_flags travels inside the input event and tells a key's release from its
  // press.
  static bool Fire(SelectionGadgetClass& g, uint32_t flags, float x = 0.5f, uint16_t code = 0, uint16_t key_flags = 0) {
    InputEvent e;
    e.Code = code;
    e.Flags = key_flags;
    return g.Fire_Event(e, x, 0.5f, flags);
  }
  static void Key(SelectionGadgetClass& g, uint16_t code) {
    Fire(g, GADGET_KEY, 0.5f, code, 0);
    // A press that has already disabled the popup gets no release after it.
    if (g.Is_Enabled()) Fire(g, GADGET_KEY, 0.5f, code, INPUT_FLAG_RELEASE);
  }
  PopupView View;
};

}  // namespace

TEST_F(QuantityPopup, WidthsFromTheFontAndTheMaximum) {
  struct Case {
    int maximum;
    // The number takes 8 units per digit of the maximum, so 500 needs 24. The bar takes one unit
    // per item, held between 24 and 192: 50 stays 50, 5 is raised and 500 is cut. A maximum of 0
    // gives no width at all.
    float number_width, bar_width;
  } cases[] = {{5, 8, 24}, {500, 24, 192}, {50, 16, 50}, {0, 0, 0}};
  for (const Case& c : cases) {
    auto* popup = new SelectionGadgetClass(&View, c.maximum);
    popup->Set_Enabled(true);
    EXPECT_FLOAT_EQ(popup->Get_Number_Width(), c.number_width) << c.maximum;
    EXPECT_FLOAT_EQ(popup->Get_Bar_Width(), c.bar_width) << c.maximum;
    EXPECT_FLOAT_EQ(popup->Get_Bar_Height(), 17) << c.maximum;
    EXPECT_EQ(popup->Get_Value(), c.maximum);
    EXPECT_EQ(popup->Peek_Value_Bar()->Peek_Scene(), View.Scene);
    EXPECT_EQ(popup->Peek_Number_Text()->Peek_Scene(), View.Scene);
    // Whole units, the number beside the bar inside the screen.
    EXPECT_FLOAT_EQ(popup->Get_Bar_X(), std::floor(popup->Get_Bar_X()));
    // The screen runs from -320 to 320, and the number's width must stay free on both sides of the
    // bar.
    EXPECT_GE(popup->Get_Bar_X(), -(320 - c.number_width));
    EXPECT_LE(popup->Get_Bar_X() + popup->Get_Bar_Width() + c.number_width, 320.0f);
    Destroy_Gadget(popup);
  }
}

TEST_F(QuantityPopup, TheNumberFollowsTheMouseUntilAPressLocksItAndTheReleaseAccepts) {
  auto* popup = new SelectionGadgetClass(&View, 40);
  popup->Set_Enabled(true);
  EXPECT_TRUE(popup->Hit_Test(0.99f, 0.01f));  // modal: anywhere
  // Turns centred units into the 0 to 1 fraction that events carry: -20 would become 300 / 640 =
  // 0.46875.
  const float left = (popup->Get_Bar_X() + 320.0f) / 640.0f;
  const float w = popup->Get_Bar_Width();
  Fire(*popup, GADGET_LEFT_UP, left + (w / 4.0f) / 640.0f);  // a quarter along
  EXPECT_EQ(popup->Get_Value(), 10);
  EXPECT_STREQ(popup->Peek_Number_Text()->Get_Text(), "10");
  Fire(*popup, GADGET_LEFT_UP, left - 0.5f);  // left of the bar: 0
  EXPECT_EQ(popup->Get_Value(), 0);
  Fire(*popup, GADGET_LEFT_UP, left + (w / 2.0f) / 640.0f);
  // The move before has set 20, half of 40, and the press at the same point locks it.
  Fire(*popup, GADGET_LEFT_PRESS, left + (w / 2.0f) / 640.0f);
  EXPECT_TRUE(popup->Is_Locked());
  Fire(*popup, GADGET_LEFT_DOWN, left + w / 640.0f);  // moving no longer changes it
  EXPECT_EQ(popup->Get_Value(), 20);
  // Released at the bar's right end, where an unlocked popup would give 40, so 20 shows that the
  // position is ignored.
  Fire(*popup, GADGET_LEFT_RELEASE, left + w / 640.0f);
  EXPECT_TRUE(popup->Is_Done());
  EXPECT_EQ(popup->Get_Value(), 20);
  EXPECT_FALSE(popup->Is_Enabled());
  EXPECT_EQ(popup->Peek_Value_Bar()->Peek_Scene(), nullptr);
  EXPECT_FALSE(popup->Hit_Test(0.5f, 0.5f));
  // Once done, the popup refuses further events.
  EXPECT_FALSE(Fire(*popup, GADGET_LEFT_PRESS));
  Destroy_Gadget(popup);
}

TEST_F(QuantityPopup, TypedDigitsAreCutBackToTheMaximum) {
  auto* popup = new SelectionGadgetClass(&View, 50);
  popup->Set_Enabled(true);
  Fire(*popup, GADGET_KEY, 0.5f, '9', 0);
  // 99 exceeds 50, so the new digit is dropped; the value is not raised to 50.
  Fire(*popup, GADGET_KEY, 0.5f, '9', 0);
  EXPECT_STREQ(popup->Get_Typed_Text(), "9");
  EXPECT_EQ(popup->Get_Value(), 9);
  Fire(*popup, GADGET_KEY, 0.5f, '2', 0);
  EXPECT_STREQ(popup->Get_Typed_Text(), "9");  // 92 is cut back too
  Fire(*popup, GADGET_KEY, 0.5f, 8, 0);        // Backspace
  Fire(*popup, GADGET_KEY, 0.5f, '4', 0);
  Fire(*popup, GADGET_KEY, 0.5f, '5', 0);
  EXPECT_EQ(popup->Get_Value(), 45);
  Key(*popup, 13);  // Enter pressed and released accepts the shown number
  EXPECT_TRUE(popup->Is_Done());
  EXPECT_EQ(popup->Get_Value(), 45);
  Destroy_Gadget(popup);
}

TEST_F(QuantityPopup, EscapeOrARightClickCancelsWithZero) {
  for (int way = 0; way < 2; ++way) {
    auto* popup = new SelectionGadgetClass(&View, 30);
    popup->Set_Enabled(true);
    if (way == 0) {
      Key(*popup, 27);
    } else {
      Fire(*popup, GADGET_RIGHT_PRESS);
      Fire(*popup, GADGET_RIGHT_RELEASE);
    }
    EXPECT_TRUE(popup->Is_Done()) << way;
    // The popup started at 30, so 0 shows that cancelling replaced the value.
    EXPECT_EQ(popup->Get_Value(), 0) << way;
    // Shown again: a fresh choice.
    popup->Set_Enabled(true);
    EXPECT_FALSE(popup->Is_Done());
    // Enabling again restores the maximum, not the 0 left by the cancel.
    EXPECT_EQ(popup->Get_Value(), 30);
    Destroy_Gadget(popup);
  }
}
