// The multi-line text field: the prompt until the first click, the focus with key auto-repeat (given back on
// Escape or a click outside), wrapping into the visible lines, and the caret keys.

#include <gtest/gtest.h>

#include <string>

#include "app/Client/hud/gd_text_editor.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/interface/string_edit.h"
#include "tests/app/Client/interface/text_object_util.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/app/input/input_fixture.h"

namespace {

class EditorOwner : public InterfaceClass {
 public:
  EditorOwner() : InterfaceClass(static_cast<void*>(nullptr)) {}
};

// Glyphs 10 x 16 (one unit a pixel): a text area 100 wide and 52 high holds 3 lines of 17.
class TextEditor : public textobj::TextObjectTest {
 protected:
  void SetUp() override {
    TextObjectTest::SetUp();
    Window = Start_Input_On_Hidden_Window();
    ASSERT_NE(Window, nullptr);
    Area = new uitest::TestModel("desc");
    Area->Extent = Vector3(50, 26, 0);
    Owner = new EditorOwner;
    Editor = new TextEditorGadgetClass(Owner, Area, "EDIT", nullptr, 200, "Describe the problem");
    Reports.Clear();
  }
  void TearDown() override {
    Destroy_Gadget(Editor);
    Owner->Release_Ref();
    Area->Release_Ref();
    GadgetClass::Left_Sticky() = nullptr;
    Input_Shutdown();
    plat::window::Close_Main_Window();
    TextObjectTest::TearDown();
  }
  void Click() {
    InputEvent e;
    Editor->Fire_Event(e, 0.5f, 0.5f, GADGET_LEFT_PRESS);
  }
  void Key(uint16_t code, uint16_t flags = 0) {
    InputEvent e;
    e.Code = code;
    e.Flags = flags;
    Editor->Fire_Event(e, 0.5f, 0.5f, GADGET_KEY);
  }
  void Type(const std::string& text) {
    for (char c : text) Key(c == ' ' ? 32 : uint16_t(c - 'a' + 'A'));
  }
  HWND Window = nullptr;
  uitest::TestModel* Area = nullptr;
  EditorOwner* Owner = nullptr;
  TextEditorGadgetClass* Editor = nullptr;
};

}  // namespace

TEST_F(TextEditor, TheFirstClickRemovesThePromptAndTakesTheFocusWithAutoRepeat) {
  EXPECT_EQ(Editor->Get_Visible_Lines(), 3);
  EXPECT_EQ(Editor->Get_Wrap_Width(), 100);
  EXPECT_TRUE(Editor->Is_Prompt_Shown());
  EXPECT_EQ(Editor->Get_Text(), "Describe the problem");
  const int repeat = Input_Get_Key_Repeat_Count();
  Click();
  EXPECT_TRUE(Editor->Has_Focus());
  EXPECT_FALSE(Editor->Is_Prompt_Shown());
  EXPECT_EQ(Editor->Get_Text(), "");
  EXPECT_EQ(Input_Get_Key_Repeat_Count(), repeat + 1);
  Type("hi");
  Key('X', INPUT_FLAG_RELEASE);  // releases are ignored
  EXPECT_EQ(Editor->Get_Text(), "hi");
  Key(27);  // Escape: the focus goes and auto-repeat is as it was
  EXPECT_FALSE(Editor->Has_Focus());
  EXPECT_EQ(Input_Get_Key_Repeat_Count(), repeat);
  Click();  // later clicks keep the text
  EXPECT_EQ(Editor->Get_Text(), "hi");
  EXPECT_EQ(Input_Get_Key_Repeat_Count(), repeat + 1);
  Click();  // a click outside the text area lets go as well
  EXPECT_FALSE(Editor->Has_Focus());
  EXPECT_EQ(Input_Get_Key_Repeat_Count(), repeat);
  // Keys without the focus go nowhere.
  Key('Z');
  EXPECT_EQ(Editor->Get_Text(), "hi");
}

TEST_F(TextEditor, PageDownMovesAWindowOfLinesAndTheViewFollowsTheCaret) {
  Click();
  for (int i = 0; i < 10; ++i) Type("aaaaaaaa ");
  EXPECT_EQ(Editor->Get_Line_Count(), 10);
  EXPECT_EQ(Editor->Get_Caret_Line(), 9);
  EXPECT_EQ(Editor->Get_First_Visible_Line(), 7);
  for (int i = 0; i < 4; ++i) Key(33);  // Page Up to the top
  Key(36);                              // Home: column 0
  EXPECT_EQ(Editor->Get_Caret_Line(), 0);
  EXPECT_EQ(Editor->Get_Caret_Column(), 0);
  EXPECT_EQ(Editor->Get_First_Visible_Line(), 0);
  Key(34);  // Page Down
  EXPECT_EQ(Editor->Get_Caret_Line(), 3);
  EXPECT_EQ(Editor->Get_Caret_Column(), 0);
  EXPECT_EQ(Editor->Get_First_Visible_Line(), 1);
  EXPECT_STREQ(Editor->Peek_Line_Text(0)->Get_Text(), "aaaaaaaa");  // shown without its blank
  Key(40);  // Down
  EXPECT_EQ(Editor->Get_Caret_Line(), 4);
  EXPECT_EQ(Editor->Get_First_Visible_Line(), 2);
}

TEST_F(TextEditor, EndAndHomeGoToTheLineThenToTheWholeText) {
  Click();
  for (int i = 0; i < 4; ++i) Type("aaaaaaaa ");
  Key(38);  // Up: line 2
  Key(36);
  Key(36);  // Home at a line's start: the start of the text
  EXPECT_EQ(Editor->Get_Edit().Get_Cursor(), 0);
  EXPECT_EQ(Editor->Get_Caret_Line(), 0);
  Key(35);  // End: the end of the line
  EXPECT_EQ(Editor->Get_Edit().Get_Cursor(), 9);
  Key(35);  // End at a line's end: the end of the text
  EXPECT_EQ(Editor->Get_Edit().Get_Cursor(), 36);
  EXPECT_EQ(Editor->Get_Caret_Line(), 3);  // after the last line's blank
}

TEST_F(TextEditor, WithoutASliderScrollingIsReportedAndAFlatAreaStillHasALine) {
  Editor->Scroll_To_Slider();
  EXPECT_TRUE(Reports.Contains("!Slider"));
  auto* flat = new uitest::TestModel("flat");
  flat->Extent = Vector3(0, 0, 0);
  Editor->Set_Render_Object(flat);
  EXPECT_EQ(Editor->Get_Visible_Lines(), 1);
  EXPECT_EQ(Editor->Get_Wrap_Width(), 0);
  Editor->Set_Render_Object(nullptr);
  EXPECT_EQ(Editor->Get_Visible_Lines(), 0);
  flat->Release_Ref();
}
