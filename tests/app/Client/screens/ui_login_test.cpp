// The game's login and end screens against a stand-in login task: the opening waits for its animation and
// the narrator, the entries take typed keys (the password shows stars), Tab, Enter and Escape in the
// fields, refusals, the list's arrival and the way on, the quit box, and the end countdown.

#include <gtest/gtest.h>

#include <memory>

#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/text_gadget.h"
#include "app/Client/screens/ui_login.h"
#include "app/Client/screens/ui_popupmsg.h"
#include "app/Client/interface/web_pages.h"
#include "tests/app/Client/screens/screens_util.h"

namespace {

using namespace screentest;

// Picks the screen by the view's mode. Any other mode yields null, so the view gets no screen from
// here.
InterfaceClass* Game_Factory(CharacterViewClass* view, int mode, const LayerClass& layer) {
  if (mode == CHARACTER_LOGIN) return new LoginInterface(view, layer);
  if (mode == CHARACTER_POPUP_MESSAGE) return new PopupMessageInterface(view, layer);
  return nullptr;
}

// Get_Text hands over an array that the caller must free, hence the unique_ptr to char[]. A null
// text reads as an empty string.
std::string Typed(TextGadgetClass* entry) {
  std::unique_ptr<char[]> text(entry->Get_Text());
  return text != nullptr ? text.get() : "";
}

class LoginScreenTest : public ScreenTest {
 protected:
  // The base SetUp comes first because it creates Assets. The text file and the models must be in
  // place before Open, which builds the screen that looks them up by name.
  void SetUp() override {
    ScreenTest::SetUp();
    Folder.Write_Text("fa_fe01a.ini", Screen_Text_File("FE01A", {"Name_fe01a", "Password_fe01a", "New_fe01a", "Quit_fe01a", "Banner_fe01a"}).c_str());
    Assets->Add_Model("FE01A", [] { return Parts_Model("FE01A", {"BUTTON_NAME", "BUTTON_PASSWORD", "BUTTON_NEW", "EXIT"}, {}); });
    Assets->Add_Model("comp00a", [] { return new uitest::TestModel("comp00a"); });
    Assets->Add_Stage("FE_NAR_AGG");
    // Ten frames at 30 a second run from frame 0 to frame 9 in 0.3 s, or 15 of the default 20 ms
    // test frames.
    Assets->Add_Anim("FE01A.FE01A-1", 10, 30.0f);
    Assets->Add_Anim("FE01A.FE01A-2", 7, 30.0f);
  }
  LoginInterface* Screen() { return dynamic_cast<LoginInterface*>(View->Peek_Interface()); }
  // Runs frames until the buttons are on and returns how many it took. The budget ends the loop if
  // they stay off: 100 frames of 20 ms are 2 s, after which the check fails but the test goes on.
  int Until_Buttons(int budget = 100) {
    int frames = 0;
    while (!Screen()->Are_Buttons_On() && frames < budget) {
      Frame();
      ++frames;
    }
    EXPECT_TRUE(Screen()->Are_Buttons_On());
    return frames;
  }
};

}  // namespace

TEST_F(LoginScreenTest, OpensConnectedAndComesOnWhenTheOpeningAndTheNarratorAreReady) {
  // Set before Open, since the entry is filled from the task's name when the screen is built.
  Task.Set_Login_Name("pilot");
  Open(&Game_Factory, CHARACTER_LOGIN);
  ASSERT_NE(Screen(), nullptr);
  EXPECT_EQ(Task.Connects, 1);
  EXPECT_TRUE(Screen()->Is_Intro());
  EXPECT_FALSE(Screen()->Handle_Command(LoginInterface::COMMAND_LOG_IN)) << "ignored during the opening";
  EXPECT_EQ(Typed(Screen()->Peek_Name_Entry()), "pilot") << "the stored name";
  const int frames = Until_Buttons();
  EXPECT_GE(frames, 10) << "the 0.3 s opening";
  EXPECT_EQ(Session.Spoken, (std::vector<std::string>{"Welcome"}));
  EXPECT_FALSE(View->Is_Narrator_Off());
}

TEST_F(LoginScreenTest, TypedNameAndStarredPasswordGoToTheTaskOnEnter) {
  Open(&Game_Factory, CHARACTER_LOGIN);
  EXPECT_EQ(Typed(Screen()->Peek_Name_Entry()), "Click to enter name");
  Until_Buttons();
  ASSERT_TRUE(Screen()->Handle_Command(LoginInterface::COMMAND_NAME));
  EXPECT_EQ(Typed(Screen()->Peek_Name_Entry()), "") << "emptied on focus";
  Type("ace7");
  EXPECT_EQ(Typed(Screen()->Peek_Name_Entry()), "ace7");
  Press(9);  // Tab: on to the password, emptied
  EXPECT_EQ(Screen()->Get_Focus_Index(), 1);
  EXPECT_TRUE(Screen()->Peek_Password_Entry()->Has_Focus());
  Type("hush");
  // The entry keeps the real text while its text object shows stars, so both are read. The shown
  // text is searched instead of compared whole, which allows for other characters around the
  // stars.
  EXPECT_EQ(Typed(Screen()->Peek_Password_Entry()), "hush");
  const std::string shown = Screen()->Peek_Password_Entry()->Peek_Text_Object()->Get_Text();
  EXPECT_NE(shown.find("****"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("hush"), std::string::npos) << shown;

  Press(13);  // Enter leaves the field, which logs in
  // RecordingTask writes the name and a password mark into the step, so this one string shows that
  // both fields reached the task before the list was requested.
  EXPECT_EQ(Task.Steps, (std::vector<std::string>{"list ace7 +password"}));
  EXPECT_EQ(Task.Get_Login_Name(), "ace7");
  EXPECT_EQ(Screen()->Get_Refusals(), 1) << "answered at once: refused";
  EXPECT_TRUE(Screen()->Are_Buttons_On());
  // The Enter above was the first refusal. These two make three, and the third repeats the line of
  // the second.
  Screen()->Handle_Command(LoginInterface::COMMAND_LOG_IN);
  Screen()->Handle_Command(LoginInterface::COMMAND_LOG_IN);
  EXPECT_EQ(Session.Spoken, (std::vector<std::string>{"Welcome", "RejectedOnce", "RejectedTwice", "RejectedTwice"}));
}

TEST_F(LoginScreenTest, TabOrEscapeOutOfThePasswordNeverLogsIn) {
  Open(&Game_Factory, CHARACTER_LOGIN);
  Until_Buttons();
  // 9 is Tab and 27 is Escape. Both rounds use the same screen, so the command at the top of the
  // loop has to bring the focus back to the password.
  for (int key : {9, 27}) {
    Screen()->Handle_Command(LoginInterface::COMMAND_PASSWORD);
    Type("x");
    Press(key);
    // Extra frames, so that a login put off to a later frame would still show up in Steps.
    Frames(3);
    EXPECT_FALSE(Screen()->Peek_Password_Entry()->Has_Focus()) << key;
    EXPECT_TRUE(Task.Steps.empty()) << key;
    // Tab leaves no field chosen; Escape only leaves the field.
    EXPECT_EQ(Screen()->Get_Focus_Index(), key == 9 ? -1 : 1) << key;
  }
}

TEST_F(LoginScreenTest, TheListsArrivalWalksTheNarratorOffAndGoesOnByTheSlots) {
  for (bool any_used : {false, true}) {
    Task.Steps.clear();
    // Leaves the list request unanswered, which keeps the screen busy until Deliver_List.
    Task.AnswerAtOnce = false;
    // A slot counts as used by its avatar_id: with 0 the way on is the class selection, recorded
    // as "state 3", and with 5 it is "next".
    Task.Get_Character_Info(0).avatar_id = any_used ? 5 : 0;
    Open(&Game_Factory, CHARACTER_LOGIN);
    Until_Buttons();
    Screen()->Handle_Command(LoginInterface::COMMAND_LOG_IN);
    EXPECT_TRUE(Screen()->Is_Busy()) << "waits for the server";
    EXPECT_FALSE(Screen()->Handle_Command(LoginInterface::COMMAND_QUIT));
    Frames(3);
    Task.Deliver_List();
    Frame();
    EXPECT_TRUE(Screen()->Is_Leaving());
    EXPECT_FALSE(Task.Is_Character_List_Received());
    // The narrator's walk off is over once its figure has gone back to idle.
    ASSERT_NE(View->Peek_Narrator(), nullptr);
    StandInFigures::As(View->Peek_Narrator())->Idle = true;
    EXPECT_EQ(Screen()->Get_Next_Action(), any_used ? LoginInterface::NEXT_STEP : LoginInterface::NEXT_CLASS_SELECTION);
    // Steps[0] is the list request, so a second entry means that the screen has moved on. The cap
    // of 200 frames is 4 s.
    for (int n = 0; n < 200 && Task.Steps.size() < 2; ++n) Frame();
    const std::string want = any_used ? "next" : "state 3";
    ASSERT_EQ(Task.Steps.size(), 2u) << any_used;
    EXPECT_EQ(Task.Steps[1], want);
    EXPECT_EQ(View->Peek_Narrator(), nullptr) << "the narrator leaves with the screen";
    delete View;
    // TearDown deletes View as well, so the pointer must not keep the address of the deleted view.
    View = nullptr;
  }
}

TEST_F(LoginScreenTest, WithoutAnimationsOrNarratorTheScreenNeverStalls) {
  // Emptied first so that the old manager is gone before the new one is built; the assignment
  // alone would have both alive at once. The new manager gets the screen model but no animations.
  Assets->Assets.reset();
  Assets->Assets = std::make_unique<QF3DAssetManager>();
  Assets->Add_Model("FE01A", [] { return Parts_Model("FE01A", {"BUTTON_NAME", "BUTTON_PASSWORD", "BUTTON_NEW", "EXIT"}, {}); });
  Figures().Refuse = true;  // no narrator figure
  Task.AnswerAtOnce = false;
  Open(&Game_Factory, CHARACTER_LOGIN);
  // With no opening to play and no narrator to wait for, one frame at most may pass before the
  // buttons are on.
  EXPECT_LE(Until_Buttons(3), 1);
  Screen()->Handle_Command(LoginInterface::COMMAND_LOG_IN);
  Task.Deliver_List();
  Frames(3);
  EXPECT_EQ(Task.Steps.back(), "state 3");
}

TEST_F(LoginScreenTest, EscapeAsksToQuitAndNoBringsTheButtonsBack) {
  Open(&Game_Factory, CHARACTER_LOGIN);
  Until_Buttons();
  // No field has the focus, so Escape goes to the screen and opens the quit box instead of leaving
  // an entry.
  Press(27);
  EXPECT_TRUE(View->Is_Quit_Box_Open());
  EXPECT_FALSE(Screen()->Are_Buttons_On());
  Box->Handle_Command(2);
  Frames(2);
  EXPECT_TRUE(Screen()->Are_Buttons_On());
  EXPECT_FALSE(Screen()->Is_Busy());
}

// ---- end screen ----

class EndScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Folder.Write_Text("end_screen00.ini", Screen_Text_File("end_screen00", {"EXIT_end_screen00"}).c_str());
    Assets->Add_Model("end_screen00", [] {
      return Parts_Model("end_screen00", {"logo00", "logo01", "logo02", "logo03", "exit"}, {});
    });
    // The requested page is kept in a singleton and would carry over from test to test, so it is
    // set anew here and in TearDown.
    WebBrowserPagesClass::Get_Instance().Set_Request_Text("", true);
  }
  void TearDown() override {
    WebBrowserPagesClass::Get_Instance().Set_Request_Text("", true);
    ScreenTest::TearDown();
  }
  PopupMessageInterface* Screen() { return dynamic_cast<PopupMessageInterface*>(View->Peek_Interface()); }
  // The text hangs on the screen's own model, so that model is passed instead of the view's object
  // 0. The fallback makes a missing text show up plainly in a failed comparison.
  std::string Countdown() {
    FontSys* text = Text("EXIT_end_screen00", Screen()->Peek_Model());
    return text != nullptr ? text->Get_Text() : "(no text)";
  }
};

TEST_F(EndScreenTest, CountsDownThirtySecondsOfProgramTimeAndQuits) {
  Open(&Game_Factory, CHARACTER_POPUP_MESSAGE);
  ASSERT_NE(Screen(), nullptr);
  Frame(2000);
  EXPECT_EQ(Countdown(), "Exit in 30 sec") << "the first frame adds nothing";
  // Two seconds pass but only 0.5 is counted, so one stalled frame can't eat up the countdown.
  Frame(2000);
  EXPECT_FLOAT_EQ(Screen()->Get_Elapsed(), 0.5f) << "a long frame counts half a second";
  int frames = 0;
  while (Task.Get_State() != LoginTaskClass::STATE_QUIT && frames < 100) {
    Frame(500);
    ++frames;
  }
  // 0.5 s is already counted, so 59 frames of 0.5 s bring the sum to 30 s and the quit comes one
  // frame later, on the 60th.
  EXPECT_EQ(frames, 60);
  EXPECT_EQ(Countdown(), "Exit in 0 sec");
  EXPECT_EQ(WebBrowserPagesClass::Get_Instance().Get_Request_Text(), "");
}

TEST_F(EndScreenTest, ALogoLeavesItsPageEscapeLeavesNoneAndEnterDoesNothing) {
  Open(&Game_Factory, CHARACTER_POPUP_MESSAGE);
  Frame();
  Press(13);
  EXPECT_NE(Task.Get_State(), LoginTaskClass::STATE_QUIT);
  Press(27);
  EXPECT_EQ(Task.Get_State(), LoginTaskClass::STATE_QUIT);
  EXPECT_EQ(WebBrowserPagesClass::Get_Instance().Get_Request_Text(), "");

  // The commands count from 1 and the sites from 0, so command 3 stores SITES[2].
  EXPECT_TRUE(Screen()->Handle_Command(3));
  EXPECT_EQ(WebBrowserPagesClass::Get_Instance().Get_Request_Text(), PopupMessageInterface::SITES[2]);
  EXPECT_TRUE(Screen()->Handle_Command(1));
  EXPECT_EQ(WebBrowserPagesClass::Get_Instance().Get_Request_Text(), PopupMessageInterface::SITES[2])
      << "an address stored earlier stays";
  EXPECT_FALSE(Screen()->Handle_Command(6));
  // Drops earlier reports, so that the message checked below can only come from Open_Site.
  Reports.Clear();
  PopupMessageInterface::Open_Site(4);
  EXPECT_TRUE(Reports.Contains("site >= 0 && site < NUM_SITES"));
}
