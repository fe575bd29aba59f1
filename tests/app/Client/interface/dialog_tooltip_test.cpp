/*
 * Drives the dialog box, the dynamic window elements and the tooltip through a real view, with
 * posted window messages as input. DialogTest builds window, fonts, styles and view, and the
 * element and tooltip fixtures extend it. Input takes two steps: Pump hands posted messages to the
 * window, then Process_View_Input lets the view act on them. Tooltip tests also call the view's
 * Think and move a manual clock, so delays are exact. Expected failures are checked through the
 * captured reports, which tests clear before the step they count.
 */
#include <gtest/gtest.h>

#include <string>

#include "Qflib/ini.h"
#include "app/Client/interface/dialog_box.h"
#include "app/dbgmgr/program_clock.h"
#include "app/Client/interface/dynawin_elements.h"
#include "app/Client/interface/dynawin_interface.h"
#include "app/Client/interface/signal_map.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/math/aabox.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/tooltip.h"
#include "app/kernel/options.h"
#include "tests/app/Client/interface/text_object_util.h"
#include "tests/app/input/input_fixture.h"

namespace {

// MANY lists seven options against a limit of five, NO_OPTIONS has a header alone, and the last
// name has 46 characters against a limit of 31. LETTER has a letter as its key, which changes how
// the hot key works.
constexpr const char* DIALOGS =
    "[YES_NO]\nHeader0=Are you sure?\nOption0=Yes\nKey0=Return\nOption1=No\nKey1=Esc\n"
    "[OK]\nHeader0=Notice\nOption0=OK\nKey0=Return\n"
    "[LETTER]\nHeader0=Pick\nOption0=Apple\nKey0=A\n"
    "[MANY]\nHeader0=Many\nOption0=a\nOption1=b\nOption2=c\nOption3=d\nOption4=e\nOption5=f\nOption6=g\n"
    "[NO_OPTIONS]\nHeader0=Nothing to choose\n"
    "[A_TYPE_NAME_THAT_IS_FAR_TOO_LONG_FOR_ITS_FIELD]\nHeader0=Long\nOption0=OK\nKey0=Return\n";

// Option fonts exist for indices 0 and 1. DIALOG_INFO also serves the text elements made directly
// in the element tests.
constexpr const char* DIALOG_FONTS =
    "[STR-0]\nStringID=DIALOG_INFO\nString0=Dialog\nFontType=space6\nColor=WHITE\n"
    "[STR-1]\nStringID=OPTION_INFO_0\nString0=Option\nFontType=space6\nColor=WHITE\n"
    "[STR-2]\nStringID=OPTION_INFO_1\nString0=Option\nFontType=space6\nColor=WHITE\n"
    "[STR-3]\nStringID=TOOLTIP_FONT\nString0=Tip\nFontType=space6\nColor=WHITE\n";

// No style names a mesh. The size checks use these numbers: an option's BorderY of 3 and the
// dialog's BorderX of 8.
constexpr const char* STYLES =
    "[DIALOG_BOX_WINDOW]\nBorderX=8\nBorderY=8\n"
    "[DIALOG_BOX_INFO]\nBorderX=4\nBorderY=4\n"
    "[DIALOG_BOX_OPTION]\nBorderX=6\nBorderY=3\n"
    "[TOOLTIPS]\nBorderX=4\nBorderY=2\n";

class DialogTest : public textobj::TextObjectTest {
 protected:
  void SetUp() override {
    TextObjectTest::SetUp();
    Window = Start_Input_On_Hidden_Window();
    ASSERT_NE(Window, nullptr);
    // At 640 by 480 one pixel is one interface unit, which the click and tooltip coordinates rely
    // on.
    plat::window::Set_Client_Size(640, 480);
    Pump();
    Folder.Write_Text("dialogbox.ini", DIALOGS);
    Folder.Write_Text("fc_dialogbox.ini", DIALOG_FONTS);
    Folder.Write_Text("fc_default.ini", "[STR-0]\nStringID=TOOLTIP_FONT\nString0=Tip\nFontType=space6\nColor=WHITE\n");
    Folder.Write_Text("dynawin.ini", STYLES);
    Set_Dynamic_Window_File(nullptr);
    Loader = new FontIniLoaderClass(*Database);
    FontIniLoaderClass::Set_Instance(Loader);
    // Paired with Release_Ini in TearDown, which must run while the loader still exists.
    Loader->Load_Ini("fc_default.ini");
    View = new UIViewClass(nullptr, 2);
    ASSERT_TRUE(View->Init());
    Dialog = static_cast<DialogBoxClass*>(View->Get_Dialog_Box());
    ASSERT_NE(Dialog, nullptr);
    // Drops reports from start-up so that tests count their own.
    Reports.Clear();
  }
  // The view goes first, since its windows use the loader's fonts; input and the main window close
  // after it.
  void TearDown() override {
    View->Shutdown();
    delete View;
    Loader->Release_Ini("fc_default.ini");
    FontIniLoaderClass::Set_Instance(nullptr);
    delete Loader;
    Set_Dynamic_Window_File(nullptr);
    // These pointers are static and would outlive the gadgets of this test, so the next one must
    // find them null.
    GadgetClass::Left_Sticky() = GadgetClass::Right_Sticky() = nullptr;
    GadgetClass::Topmost() = nullptr;
    Input_Shutdown();
    plat::window::Close_Main_Window();
    TextObjectTest::TearDown();
  }
  // Empties the message queue. No TranslateMessage is called, so key presses arrive as key
  // messages without character messages.
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // Posts a key press and release and runs the view's input step for each event.
  void Press(int vk) {
    plat::window::Post_Key(vk, true);
    plat::window::Post_Key(vk, false);
    Pump();
    // Four passes for two posted events, so both are used up before the test looks at the result.
    for (int i = 0; i < 4; ++i) Process_View_Input(View);
  }

  HWND Window = nullptr;
  FontIniLoaderClass* Loader = nullptr;
  UIViewClass* View = nullptr;
  DialogBoxClass* Dialog = nullptr;
};

TEST_F(DialogTest, PostedKeysAnswerTheDialogOnce) {
  // Show returns 0 here although the dialog comes up, so the return value is no success flag;
  // Is_Active tells whether it is shown.
  EXPECT_EQ(Dialog->Show("YES_NO", false, nullptr, 0, false, false), 0);
  ASSERT_TRUE(Dialog->Is_Active());
  EXPECT_EQ(Dialog->Get_Option_Count(), 2);
  EXPECT_EQ(Dialog->Get_Hot_Key(0).Code, 13);
  EXPECT_EQ(Dialog->Get_Hot_Key(0).Flags, 0);
  EXPECT_EQ(Dialog->Get_Hot_Key(1).Code, 27);
  // The window is in a scene while the dialog is up and in none after Close.
  EXPECT_NE(Dialog->Peek_Dialog_Window()->Peek_Scene(), nullptr);

  Press(13);
  EXPECT_EQ(Dialog->Take_Result("OK"), 0u);  // another type: the result stays
  // A result is the option's index plus one, so 0 can mean no answer. Taking it clears it, which
  // is why the next call gives 0.
  EXPECT_EQ(Dialog->Take_Result("YES_NO"), 1u);
  EXPECT_EQ(Dialog->Take_Result("YES_NO"), 0u);
  EXPECT_TRUE(Dialog->Is_Active());  // a choice without close-on-choice keeps it up
  Press(27);
  // A null name takes the result whatever the type: Esc chose option 1, giving 2.
  EXPECT_EQ(Dialog->Take_Result(nullptr), 2u);
  Dialog->Close("YES_NO");
  EXPECT_FALSE(Dialog->Is_Active());
  EXPECT_EQ(Dialog->Peek_Dialog_Window()->Peek_Scene(), nullptr);
  // Its keys are gone with it.
  Press(13);
  EXPECT_EQ(Dialog->Take_Result(nullptr), 0u);
}

TEST_F(DialogTest, CloseOnChoiceStoresNoResultAndBackgroundClicksNothing) {
  // The fifth argument asks for closing on a choice. The dialog is then gone after the key press
  // and leaves no result to poll.
  EXPECT_EQ(Dialog->Show("OK", false, nullptr, 0, true, false), 1);
  EXPECT_FALSE(Dialog->Handle_Command(0));
  Press(13);
  EXPECT_FALSE(Dialog->Is_Active());
  EXPECT_EQ(Dialog->Take_Result(nullptr), 0u);
}

// A request made while a dialog is up is queued and comes up when the current one closes.
TEST_F(DialogTest, RequestsWaitInTurnAndTheQueueIsBounded) {
  Dialog->Show("YES_NO", false, nullptr, 0, false, false);
  EXPECT_EQ(Dialog->Show("OK", false, nullptr, 0, false, false), 1);
  // Without close-on-choice an answer does not move the queue on; the type stays YES_NO until
  // Close.
  EXPECT_TRUE(Dialog->Handle_Command(1));
  EXPECT_STREQ(Dialog->Get_Type_Name(), "YES_NO");
  Dialog->Close("YES_NO");
  EXPECT_TRUE(Dialog->Is_Active());
  EXPECT_STREQ(Dialog->Get_Type_Name(), "OK");
  EXPECT_EQ(Dialog->Get_Option_Count(), 1);

  Reports.Clear();
  int refused = 0;
  // OK is up, so none of these can show at once. The first MAX_QUEUED fill the queue; each later
  // one returns 0 and files one report.
  for (int i = 0; i < 30; ++i) refused += Dialog->Show("YES_NO", false, nullptr, 0, false, false) == 0 ? 1 : 0;
  EXPECT_EQ(Dialog->Get_Queue_Length(), DialogBoxClass::MAX_QUEUED);
  EXPECT_EQ(refused, 30 - DialogBoxClass::MAX_QUEUED);
  EXPECT_EQ(Reports.Count(), static_cast<size_t>(refused));
  // Replace drops the queue and shows only the new request.
  Dialog->Show("LETTER", false, nullptr, 0, false, true);
  // The sixth argument replaces: no Close is needed, and what was waiting is thrown away.
  EXPECT_EQ(Dialog->Get_Queue_Length(), 0);
  EXPECT_STREQ(Dialog->Get_Type_Name(), "LETTER");
}

// Unlike Return and Esc, a letter gets the Alt flag. Press sends the bare key, so no option is
// chosen.
TEST_F(DialogTest, HotKeysOfLettersNeedAlt) {
  Dialog->Show("LETTER", false, nullptr, 0, false, false);
  EXPECT_EQ(Dialog->Get_Hot_Key(0).Code, 'A');
  EXPECT_EQ(Dialog->Get_Hot_Key(0).Flags, INPUT_FLAG_ALT);
  Press('A');
  EXPECT_EQ(Dialog->Take_Result(nullptr), 0u);
}

TEST_F(DialogTest, OversizedTypesAreCappedWithReports) {
  Dialog->Show("MANY", false, nullptr, 0, false, false);
  // The dialog still opens with the options that fit; the surplus is reported.
  EXPECT_EQ(Dialog->Get_Option_Count(), DialogBoxClass::MAX_OPTIONS);
  EXPECT_TRUE(Reports.Contains("more than 5 options"));
  Dialog->Close("MANY");

  Reports.Clear();
  const char* long_name = "A_TYPE_NAME_THAT_IS_FAR_TOO_LONG_FOR_ITS_FIELD";
  Dialog->Show(long_name, false, nullptr, 0, false, false);
  EXPECT_EQ(std::string(Dialog->Get_Type_Name()).size(), 31u);
  EXPECT_TRUE(Reports.Contains("longer than 31"));
  // The section of the full name is not found under the cut name: nothing is shown, and the caller's
  // polling with its full name still matches.
  EXPECT_FALSE(Dialog->Is_Active());
  EXPECT_EQ(Dialog->Take_Result(long_name), 0u);
}

TEST_F(DialogTest, MissingOrPartialFilesLeaveTheDialogUnbuilt) {
  EXPECT_EQ(Dialog->Show("NO_OPTIONS", false, nullptr, 0, false, false), 0);
  EXPECT_FALSE(Dialog->Is_Active());
  EXPECT_EQ(Dialog->Show("ABSENT", false, nullptr, 0, false, false), 0);
  EXPECT_TRUE(Reports.Contains("no type \"ABSENT\""));
  // The file is emptied after earlier Show calls have used it. The failure below shows that Show
  // does not live on what it read before.
  Folder.Write_Text("dialogbox.ini", "");
  Reports.Clear();
  EXPECT_EQ(Dialog->Show("YES_NO", false, nullptr, 0, false, false), 0);
  EXPECT_FALSE(Dialog->Is_Active());
  EXPECT_TRUE(Reports.Contains("dialogbox.ini"));
  // The name of the latest request is kept even though nothing was built.
  EXPECT_STREQ(Dialog->Get_Type_Name(), "YES_NO");
}

TEST_F(DialogTest, LongTextShowsItsFirstTenLines) {
  std::string text;
  for (int i = 0; i < 14; ++i) text += "line " + std::to_string(i) + "\n";
  // The text passed in takes the place of the type's own Header0. Of its 14 lines the last four
  // are dropped.
  Dialog->Show("YES_NO", false, text.c_str(), 320, false, false);
  EXPECT_EQ(Dialog->Get_Header_Count(), 10);
  Dialog->Close("YES_NO");
  Dialog->Show("YES_NO", false, "short", 320, false, false);
  // The count starts afresh with each Show, so lines of the earlier text do not linger.
  EXPECT_EQ(Dialog->Get_Header_Count(), 1);
}

TEST_F(DialogTest, WindowSizeFollowsOptionsAndText) {
  Dialog->Show("YES_NO", false, nullptr, 0, false, false);
  DynamicWindowClass* window = Dialog->Peek_Dialog_Window();
  const Vector2 two = window->Get_Size();
  // Two option windows side by side, each a label within its borders and frame.
  DynamicWindowClass* yes = Dialog->Peek_Option_Window(0);
  DynamicWindowClass* no = Dialog->Peek_Option_Window(1);
  ASSERT_NE(yes, nullptr);
  ASSERT_NE(no, nullptr);
  // One text line of 16, a border of 3 above and below and 2 for the frame make 24.
  EXPECT_FLOAT_EQ(yes->Get_Min_Size().y, 16 + 2 * 3 + 2);
  // Both options, a border of 8 on either side and 2 for the frame. This is a lower bound, since
  // the header may need more width.
  EXPECT_GE(two.x, yes->Get_Min_Size().x + no->Get_Min_Size().x + 2 * 8 + 2);
  EXPECT_FLOAT_EQ(window->Get_Center().x, 0);
  EXPECT_FLOAT_EQ(window->Get_Center().y, 0);
}

TEST_F(DialogTest, ClickOnAnOptionAnswersAndTheBackgroundSwallowsClicks) {
  Dialog->Show("YES_NO", false, nullptr, 0, false, false);
  // Turns interface units into client pixels: (0,0) becomes (320,240). The move comes first so
  // that the press lands on the gadget under the mouse.
  auto click = [&](float x, float y) {
    const int px = static_cast<int>(x + 320.0f), py = static_cast<int>(240.0f - y);
    plat::window::Post_Mouse_Move(px, py);
    plat::window::Post_Mouse_Button(1, true, px, py);
    plat::window::Post_Mouse_Button(1, false, px, py);
    Pump();
    for (int i = 0; i < 6; ++i) Process_View_Input(View);
  };
  const DynamicWindowBox no = Dialog->Peek_Option_Window(1)->Get_Bounding_Box();
  click(no.Center.x, no.Center.y);
  EXPECT_EQ(Dialog->Take_Result("YES_NO"), 2u);
  // A click on the header area chooses nothing and leaves the dialog open.
  const DynamicWindowBox info = Dialog->Peek_Info_Window()->Get_Bounding_Box();
  click(info.Center.x, info.Center.y);
  EXPECT_EQ(Dialog->Take_Result("YES_NO"), 0u);
  EXPECT_TRUE(Dialog->Is_Active());
}

// ---- dynamic window elements and the window interface ----

// Quads of the icon size, made without a mesh.
class Quad : public RenderObjClass {
 public:
  Quad(float w, float h) : W(w), H(h) {}
  void Render(RenderContextClass&) override {}
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override {
    // The box is centred on the origin, with half sizes cut to whole units: a width of 33 gives 16
    // on each side, 32 in all.
    box = AlignedBoxClass(Vector3(0, 0, 0), Vector3(float(int(W / 2)), float(int(H / 2)), 0));
  }
  float W, H;
};

// Adds no behaviour, so the tests exercise DynamicWindowInterface itself. It is reference-counted:
// tests create it with new and let it go with Release_Ref.
class Panel : public DynamicWindowInterface {
 public:
  Panel() : DynamicWindowInterface(0, nullptr, 4) {}
};

// Keeps the states in the order the events arrive. The signal map holds its address, so it must be
// disconnected before it goes out of scope.
struct StateLog {
  std::vector<int> States;
  void On_State(ToggleButtonStateEvent* e, ToggleButtonDynamicWindow*) { States.push_back(e->State); }
};

class ElementTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    Assets = new QF3DAssetManager;
    DynaWinQuadHooks hooks;
    // Stands in for textured quads, so icons and toggles get a size without any texture or mesh
    // being drawn.
    hooks.Make_Quad = [](TextureClass*, float w, float h) -> RenderObjClass* { return new Quad(w, h); };
    Set_DynaWin_Quad_Hooks(hooks);
  }
  void TearDown() override {
    Set_DynaWin_Quad_Hooks(DynaWinQuadHooks{});
    delete Assets;
    DialogTest::TearDown();
  }
  QF3DAssetManager* Assets = nullptr;
};

TEST_F(ElementTest, TextElementGrowsItsWindowWhenTheTextGrows) {
  DynamicWindowClass window("NONE");
  RefPtr<DynamicTextWindow> text = Create_Text_Window("DIALOG_INFO", "ab", 0);
  ASSERT_TRUE(text);
  window.Add_Element(text, 0);
  // Set_Center lays the window out, which Get_Size needs. Set_Text only marks the window dirty, so
  // the call is repeated before the second measurement.
  window.Set_Center(Vector2(0, 0));
  const float before = window.Get_Size().x;
  text->Set_Text("abcdefgh");
  EXPECT_TRUE(window.Is_Dirty());
  window.Set_Center(Vector2(0, 0));
  // Six more characters of 10 units each; taking the difference cancels borders and frame.
  EXPECT_FLOAT_EQ(window.Get_Size().x - before, 60);
  Reports.Clear();
  // An empty font name gives a null pointer and exactly one report.
  EXPECT_FALSE(Create_Text_Window("", "x", 0));
  EXPECT_EQ(Reports.Count(), 1u);
}

TEST_F(ElementTest, MultiLineTextRaisesItsMinimumHeight) {
  RefPtr<DynamicMultiLineTextWindow> block = Create_Multi_Line_Text_Window("DIALOG_INFO", Vector2(200, 10), 0);
  ASSERT_TRUE(block);
  EXPECT_FLOAT_EQ(block->Get_Character_Height(), 16);
  // 40 characters of 10 units: 4 lines at width 100 (with the blanks the split moves words down).
  block->Set_Text("aaaa bbbb cccc dddd eeee fff ggg hhh ii");
  block->Layout(Vector2(0, 0), Vector2(100, 10));
  EXPECT_GT(block->Get_Line_Count(), 2);
  // The minimum height follows the wrapped lines, so four lines need 64. The minimum width stays
  // at the 200 asked for, even when laid out at 100.
  EXPECT_FLOAT_EQ(block->Get_Min_Size().y, 16.0f * static_cast<float>(block->Get_Line_Count()));
  EXPECT_FLOAT_EQ(block->Get_Min_Size().x, 200);
}

TEST_F(ElementTest, IconsNeedANameAndASize) {
  Reports.Clear();
  // An empty name and a zero width each give a null pointer and one report.
  EXPECT_FALSE(Create_Icon_Window("", Vector2(16, 16), 0));
  EXPECT_FALSE(Create_Icon_Window("icon.tga", Vector2(0, 16), 0));
  EXPECT_EQ(Reports.Count(), 2u);
  RefPtr<DynamicIconWindow> icon = Create_Icon_Window("icon.tga", Vector2(33, 16), 0);
  ASSERT_TRUE(icon);
  // Drawn 32 wide: the half width is cut to whole units.
  EXPECT_FLOAT_EQ(icon->Get_Min_Size().x, 32);
}

TEST_F(ElementTest, ToggleCyclesOnItsGadgetEventsAndTheInterfaceHandsOutIds) {
  Panel* panel = new Panel;
  panel->Set_View(View, false);
  // Created before Activate, because an active panel refuses new gadgets. The toggle takes its id
  // from the panel, so the next id handed out is one higher.
  RefPtr<ToggleButtonDynamicWindow> toggle =
      Create_Toggle_Window({"a.tga", "b.tga", "c.tga"}, Vector2(16, 16), panel, 0);
  ASSERT_TRUE(toggle);
  EXPECT_EQ(toggle->Get_Gadget_Id(), DynamicWindowInterface::FIRST_ID);
  EXPECT_EQ(panel->Next_ID(), DynamicWindowInterface::FIRST_ID + 1);
  EXPECT_EQ(panel->Get_Gadget_Count(), 1);
  panel->Add_Element(toggle, 0);
  StateLog log;
  Get_Signal_Map().Connect<ToggleButtonDynamicWindow>(toggle.Peek(), &log, &StateLog::On_State);
  // Starting at state 0 with three pictures, four commands give 1, 2, 0 and 1. Handle_Command
  // returns false although the toggle reacts.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(panel->Handle_Command(static_cast<uint32_t>(toggle->Get_Gadget_Id())));
  EXPECT_FALSE(panel->Handle_Command(5));  // another id: ignored by the toggle
  EXPECT_EQ(toggle->Get_State(), 1);
  EXPECT_EQ(log.States, (std::vector<int>{1, 2, 0, 1}));
  Reports.Clear();
  // Three pictures allow states 0 to 2, so 3 is reported and the state stays as it was.
  toggle->Set_State(3);
  EXPECT_EQ(toggle->Get_State(), 1);
  EXPECT_EQ(Reports.Count(), 1u);
  Get_Signal_Map().Disconnect<ToggleButtonDynamicWindow>(toggle.Peek(), &log, &StateLog::On_State);

  // Active: gadgets are refused; a background click closes without an event.
  panel->Activate();
  ASSERT_TRUE(panel->Is_Active());
  Reports.Clear();
  // The panel refuses this gadget and does not take it over, so the test destroys it.
  GadgetClass* extra = new RectGadgetClass(0, 0, 1, 1, 0x55);
  panel->Add_Gadget(extra, 7, 0);
  EXPECT_EQ(panel->Get_Gadget_Count(), 1);
  EXPECT_EQ(Reports.Count(), 1u);
  Destroy_Gadget(extra);
  EXPECT_TRUE(panel->Handle_Command(DynamicWindowInterface::WINDOW_GADGET_COMMAND));
  EXPECT_FALSE(panel->Is_Active());
  // The panel lets go of its elements first, then the test drops its own reference to the toggle;
  // the view link and the panel come last.
  panel->Clear(false);
  toggle = nullptr;
  panel->Set_View(nullptr, false);
  panel->Release_Ref();
}

TEST_F(ElementTest, InterfaceClosesAfterASecondAwayAndCutsLongText) {
  Panel* panel = new Panel;
  panel->Set_View(View, false);
  std::string long_text(600, 'x');
  panel->Add_Text("DIALOG_INFO", 0, 0, "%s", long_text.c_str());
  auto* text = static_cast<DynamicTextWindow*>(panel->Peek_Main_Window()->Peek_Row(0)->Peek_Child(0));
  ASSERT_NE(text, nullptr);
  // The 600 characters are cut to 511 when formatted.
  EXPECT_EQ(std::string(text->Peek_Font()->Get_Text()).size(), 511u);
  // Each round is 100 ms of sync time followed by one Think, so counts read as tenths of a second.
  auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      QF3D::Sync(QF3D::Get_Sync_Time() + 100);
      panel->Think();
    }
  };
  panel->Activate();
  frames(9);
  EXPECT_TRUE(panel->Is_Active());
  // One frame under the mouse restarts the time away; the 900 ms already spent no longer count.
  panel->Get_Window_Gadget()->Set_State_Bits(GADGET_STATE_UNDER_MOUSE, true);  // the mouse comes back
  frames(1);
  panel->Get_Window_Gadget()->Set_State_Bits(GADGET_STATE_UNDER_MOUSE, false);
  // Ten frames away, 1000 ms, still leave the panel open; the eleventh closes it.
  frames(10);
  EXPECT_TRUE(panel->Is_Active());
  frames(1);
  EXPECT_FALSE(panel->Is_Active());
  panel->Set_View(nullptr, false);
  panel->Release_Ref();
}

// ---- tooltips ----

class ToolTipTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    Tip = static_cast<ToolTipClass*>(View->Get_Tool_Tip());
    ASSERT_NE(Tip, nullptr);
    // Covers x 100 to 180 and y 100 to 140. Hover(120, 120) is inside it and Hover(500, 400)
    // outside.
    Button = new RectGadgetClass(100, 100, 80, 40, 0x55);
    Button->Set_Tool_Tip_Text("Press me");
    Button->Add_To_Manager(View->Get_Gadget_Manager(), 1);
  }
  void TearDown() override {
    // Null when the test has already destroyed the gadget itself.
    if (Button != nullptr) {
      Button->Remove_From_Manager(View->Get_Gadget_Manager());
      Destroy_Gadget(Button);
    }
    // The options object is a singleton, so a delay set by one test would otherwise reach the
    // next.
    OptionsClass::Destroy_Instance();
    DialogTest::TearDown();
  }
  // One frame: the input pass (which finds the gadget under the mouse), then the view's think.
  void Frame(int ms) {
    plat::Advance_Manual_Clock(static_cast<uint32_t>(ms));
    Process_View_Input(View);
    View->Think();
  }
  // Only delivers the move; the view notices it in the next Frame.
  void Hover(int x, int y) {
    plat::window::Post_Mouse_Move(x, y);
    Pump();
  }
  // Milliseconds from the frame the mouse arrives to the frame the tooltip shows (stepping 1 ms).
  int Time_To_Show() {
    Hover(120, 120);
    // Neither frame moves the clock, so the count below holds nothing but the tooltip's delay.
    Frame(0);  // the gadget becomes current
    Frame(0);
    int waited = 0;
    // The limit ends the loop if the tooltip never shows; the 5000 returned then fails against
    // every expected wait.
    while (!Tip->Is_Shown() && waited < 5000) {
      Frame(1);
      ++waited;
    }
    return waited;
  }

  ToolTipClass* Tip = nullptr;
  RectGadgetClass* Button = nullptr;
};

TEST_F(ToolTipTest, DelayFollowsTheOptionOrItsDefault) {
  struct Case {
    bool Options;
    float Percent;
    bool Quick;
    int Wait;
  };
  // The option is a percentage worth 12 ms a point: 50 gives 600 and 100 gives 1200. Without an
  // options object the wait is 600 as well, and the quick flag cuts 600 to 15.
  const Case cases[] = {{false, 0, false, 600}, {true, 50, false, 600}, {true, 0, false, 0},
                        {true, 100, false, 1200}, {true, 50, true, 15}};
  for (const Case& c : cases) {
    // Removed in each round so that a case without options finds none left from the case before.
    OptionsClass::Destroy_Instance();
    if (c.Options) OptionsClass::Create_Instance()->Find_Float("Interface_Tooltip_Delay")->Value = c.Percent;
    Button->Set_State_Bits(GADGET_STATE_QUICK_TOOLTIP, c.Quick);
    // Takes the mouse off the button first, so that the delay starts from nothing in each case.
    Hover(500, 400);
    Frame(0);
    Frame(0);
    EXPECT_EQ(Time_To_Show(), c.Wait) << c.Options << " " << c.Percent << " " << c.Quick;
  }
}

TEST_F(ToolTipTest, ShownUnderTheGadgetAndHiddenWhenTheMouseLeaves) {
  Time_To_Show();
  Frame(16);  // the window joins the interface scene
  DynamicWindowClass* window = Tip->Peek_Window();
  EXPECT_EQ(window->Peek_Scene(), View->Get_Interface_Scene());
  EXPECT_NE(Button->Get_State() & GADGET_STATE_TOOLTIP_SHOWN, 0u);
  EXPECT_EQ(Tip->Get_Line_Count(), 1);
  EXPECT_STREQ(Tip->Peek_Line(0)->Get_Text(), "Press me");
  // Centred under the gadget: the gadget spans y 100..140 in layout pixels, so its lower edge is at 100
  // interface units.
  EXPECT_FLOAT_EQ(window->Get_Center().x, 140 - 320);
  // The centre plus half the height is the tooltip's top edge, which must touch the gadget's lower
  // edge.
  EXPECT_FLOAT_EQ(window->Get_Center().y + window->Get_Size().y * 0.5f, 240 - 140);
  Hover(500, 400);
  Frame(16);
  EXPECT_FALSE(Tip->Is_Shown());
  EXPECT_EQ(window->Peek_Scene(), nullptr);
}

TEST_F(ToolTipTest, ChangedTextRebuildsAndDestroyingTheGadgetClearsQuietly) {
  Time_To_Show();
  Button->Set_Tool_Tip_Text("A new and rather longer text than before");
  // The text and this flag are set together; one frame later the lines are rebuilt while the
  // tooltip stays up.
  Button->Set_State_Bits(GADGET_STATE_TOOLTIP_CHANGED, true);
  Frame(16);
  EXPECT_EQ(std::string(Tip->Peek_Line(0)->Get_Text()).rfind("A new", 0), 0u);
  EXPECT_GT(Tip->Get_Line_Count(), 1);
  Reports.Clear();
  Button->Remove_From_Manager(View->Get_Gadget_Manager());
  Destroy_Gadget(Button);
  Button = nullptr;
  // No frame runs in between: destroying the gadget is enough for the tooltip to drop its pointer
  // and hide.
  EXPECT_EQ(Tip->Peek_Gadget(), nullptr);
  EXPECT_FALSE(Tip->Is_Shown());
  EXPECT_EQ(Reports.Count(), 0u);
}

TEST_F(ToolTipTest, WrapWidensLongTextsAndCutsAtTwentyLines) {
  FontSys* font = Tip->Peek_Line(0);
  struct Case {
    std::string Text;
    int Lines;
    float Width;
  };
  std::string forty;
  // The doubled backslash puts a backslash and an n into the text, two characters that Wrap reads
  // as a line break.
  for (int i = 0; i < 40; ++i) forty += "row\\n";
  std::string long_text;
  for (int i = 0; i < 60; ++i) long_text += "word ";
  // Explicit breaks do not widen the text: even forty rows stay at the starting width of 100 and
  // are cut at MAX_LINES.
  const Case cases[] = {
      {"one\\ntwo\\nthree", 3, 100},
      {"short", 1, 100},
      {forty, ToolTipClass::MAX_LINES, 100},
  };
  for (const Case& c : cases) {
    Reports.Clear();
    float width = 0;
    EXPECT_EQ(ToolTipClass::Wrap(c.Text.c_str(), font->Peek_Font(), &width, nullptr), c.Lines) << c.Text;
    EXPECT_FLOAT_EQ(width, c.Width) << c.Text;
  }
  // Reports are cleared in each round, so this one comes from the last case, the forty rows.
  EXPECT_TRUE(Reports.Contains("count > MAX_LINES"));
  // Without breaks a long text widens in steps of 50 until it needs no more lines than tries.
  float width = 0;
  const int lines = ToolTipClass::Wrap(long_text.c_str(), font->Peek_Font(), &width, nullptr);
  EXPECT_GT(width, 100);
  EXPECT_EQ(static_cast<int>(width - 100) % 50, 0);
  // The number of widths tried is the steps of 50 plus one: a final width of 350 means six tries,
  // so six lines at most.
  EXPECT_LE(lines, static_cast<int>((width - 100) / 50) + 1);
}

TEST_F(ToolTipTest, FortyLineTooltipShowsTwentyWithAReport) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line\\n";
  Button->Set_Tool_Tip_Text(text.c_str());
  Time_To_Show();
  EXPECT_EQ(Tip->Get_Line_Count(), ToolTipClass::MAX_LINES);
  EXPECT_TRUE(Reports.Contains("MAX_LINES"));
}

TEST_F(ToolTipTest, CapturedButtonRestartsTheDoubledDelay) {
  Time_To_Show();
  ASSERT_TRUE(Tip->Is_Shown());
  // Makes the button look held down by the mouse, as a captured gadget would be.
  GadgetClass::Left_Sticky() = Button;
  plat::Advance_Manual_Clock(1);
  // Called directly, without an input pass, so that nothing but the tooltip's own update acts on
  // the captured button.
  Tip->Update();
  EXPECT_FALSE(Tip->Is_Shown());
  // Cleared before TearDown destroys the button, so the static pointer does not outlive it.
  GadgetClass::Left_Sticky() = nullptr;
  // Twice the default 600 ms, counted from the moment of the update, since the clock has not moved
  // since.
  EXPECT_EQ(Tip->Get_Show_Time() - Get_Program_Time_Ms(), 1200u);
}

}  // namespace
