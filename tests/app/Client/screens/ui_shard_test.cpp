// The game's galaxy selection against a stand-in session: rows sorted by players with their arrows,
// naming (formatted as typed) and accepting, the server's refusal and approval with the narrator's lines,
// going back, and a missing opening animation.

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/text_gadget.h"
#include "app/Client/screens/game_screens.h"
#include "app/Client/screens/ui_avsel.h"
#include "app/Client/screens/ui_class.h"
#include "app/Client/screens/ui_login.h"
#include "app/Client/screens/ui_popupmsg.h"
#include "app/Client/screens/ui_shard.h"
#include "app/Packets/pkavatarlist.h"
#include "app/Packets/pkglobal.h"
#include "tests/app/Client/screens/screens_util.h"

namespace {

using namespace screentest;
using Shard = ShardSelectInterface;

// Answers only for CHARACTER_SHARD_SELECT and gives null for every other mode, so a view opened
// with this factory can build no other screen.
InterfaceClass* Shard_Factory(CharacterViewClass* view, int mode, const LayerClass& layer) {
  return mode == CHARACTER_SHARD_SELECT ? new ShardSelectInterface(view, layer) : nullptr;
}

// Available is fixed at 1, so the tests differ only in name, id and player count. The id is what
// later shows up in the "create" step, and the count decides the row.
GalaxyEntryClass Galaxy(const char* name, int id, int players) {
  GalaxyEntryClass entry;
  entry.Set_Name(name);
  entry.GalaxyID = id;
  entry.Available = 1;
  entry.PlayerCount = players;
  return entry;
}

// Each of the six rows needs two text ids, Galaxy00 to Galaxy05 for the name and Pop00 to Pop05
// for the player count. The row digit is appended to a fixed "0", which holds for rows 0 to 9.
std::string Shard_File() {
  std::vector<std::string> ids = {"Skip_fe02a", "Name_fe02a", "Accept_fe02a", "Back_fe02a"};
  for (int row = 0; row < 6; ++row) {
    ids.push_back("Galaxy0" + std::to_string(row) + "_fe02a");
    ids.push_back("Pop0" + std::to_string(row) + "_fe02a");
  }
  return Screen_Text_File("FE02A", ids);
}

// Get_Text on the entry hands over an array that the caller must free, hence the array form of
// unique_ptr. A null result is turned into an empty string so that it can be compared like any
// other text.
std::string Typed(TextGadgetClass* entry) {
  std::unique_ptr<char[]> text(entry->Get_Text());
  return text != nullptr ? text.get() : "";
}

class ShardTest : public ScreenTest {
 protected:
  // The base SetUp runs first because Folder and Assets are used right after it. The model must
  // carry the named parts, since the screen's buttons are looked up on them.
  void SetUp() override {
    ScreenTest::SetUp();
    Folder.Write_Text("fa_fe02a.ini", Shard_File().c_str());
    Assets->Add_Model("FE02A", [] {
      return Parts_Model("FE02A", {"button_shard00", "button_shard01", "button_shard02", "button_shard03", "button_shard04",
                                   "button_shard05", "skip", "name", "button_cancel", "exit", "button_up", "button_down"},
                         {});
    });
    Assets->Add_Model("comp00a", [] { return new uitest::TestModel("comp00a"); });
    Assets->Add_Stage("FE_NAR_AGG");
    Assets->Add_Anim("FE02A.FE02A-1", 10, 30.0f);
    Assets->Add_Anim("FE02A.FE02A-2", 10, 30.0f);
  }
  // Looks the screen up afresh on each call, so it stays right after a test replaces the View. The
  // result is null when the view shows some other screen.
  Shard* Screen() { return dynamic_cast<Shard*>(View->Peek_Interface()); }
  // Opens the screen and runs frames until the narrator has spoken. Spoken must be empty
  // beforehand, or the wait ends before the first frame. The limit of 60 frames turns a screen
  // that stays silent into a failed assertion instead of an endless loop.
  void Open_Ready() {
    Open(&Shard_Factory, CHARACTER_SHARD_SELECT);
    for (int n = 0; n < 60 && Session.Spoken.empty(); ++n) Frame();
    ASSERT_EQ(Session.Spoken, (std::vector<std::string>{"ChooseShard"}));
  }
  // The 13 pressed here only ends the typing. Accepting takes a second Press(13) from the test,
  // normally after a Frame, so a test can look at the formatted name before anything is sent.
  void Name(const char* typed) {
    ASSERT_TRUE(Screen()->Handle_Command(Shard::COMMAND_NAME));
    Type(typed);
    Press(13);  // leaves the field
  }
};

}  // namespace

TEST(ShardRows, SortedByPlayersFewestFirstKeepingTheServersOrderOnTies) {
  // The counts are 50, 10, 30 and 10. Ids 2 and 4 tie at 10 and stay in the order given, then
  // comes 3 with 30 and 1 with 50. A sort that is not stable could swap 2 and 4.
  const auto sorted = Shard::Sorted({Galaxy("A", 1, 50), Galaxy("B", 2, 10), Galaxy("C", 3, 30), Galaxy("D", 4, 10)});
  std::vector<int> ids;
  for (const GalaxyEntryClass& g : sorted) ids.push_back(g.GalaxyID);
  EXPECT_EQ(ids, (std::vector<int>{2, 4, 3, 1}));
  // A null line means that the narrator has nothing to say for that code. Codes 7 and 14 check
  // this on either side of the codes that do have a line.
  struct Case {
    int code;
    const char* line;
  } cases[] = {{7, nullptr}, {8, "NameTaken"}, {11, "NameNoVowels"}, {13, "NameRestricted"}, {14, nullptr}};
  for (const Case& c : cases) {
    const char* line = Shard::Refusal_Line(c.code);
    // Null becomes an empty string on both sides, so a code without a line compares equal to the
    // null in the table.
    EXPECT_STREQ(line != nullptr ? line : "", c.line != nullptr ? c.line : "") << c.code;
  }
}

TEST_F(ShardTest, RowsShowSixGalaxiesAndTheArrowsMoveThemOnce) {
  // The counts run from 70 for G0 down to 10 for G6, the exact reverse of the order shown. G6
  // therefore lands in row 0 and G0 at index 6, and a list left unsorted would fail on the first
  // row.
  for (int n = 0; n < 7; ++n) Session.Galaxies.push_back(Galaxy(("G" + std::to_string(n)).c_str(), 100 + n, 70 - n * 10));
  Open_Ready();
  EXPECT_STREQ(Text("Galaxy00_fe02a")->Get_Text(), "G6") << "fewest players first";
  EXPECT_STREQ(Text("Pop00_fe02a")->Get_Text(), "10");
  EXPECT_TRUE(Screen()->Peek_Button(Shard::COMMAND_UP)->Peek_Render_Object()->Is_Hidden());
  EXPECT_FALSE(Screen()->Peek_Button(Shard::COMMAND_DOWN)->Peek_Render_Object()->Is_Hidden());
  // Seven galaxies in six rows leave one step to scroll, so the first row can be only 0 or 1. At 1
  // the rows show indexes 1 to 6, which puts G0 in the last row.
  Screen()->Handle_Command(Shard::COMMAND_DOWN);
  EXPECT_EQ(Screen()->Get_First_Row(), 1);
  Screen()->Handle_Command(Shard::COMMAND_DOWN);
  EXPECT_EQ(Screen()->Get_First_Row(), 1) << "once only";
  EXPECT_STREQ(Text("Galaxy05_fe02a")->Get_Text(), "G0");
  EXPECT_TRUE(Screen()->Peek_Button(Shard::COMMAND_DOWN)->Peek_Render_Object()->Is_Hidden());
  // The row button counts from the first visible row: button 5 with first row 1 selects index 1 +
  // 5 = 6 of the sorted list.
  Screen()->Handle_Command(Shard::COMMAND_FIRST_ROW + 5);
  EXPECT_EQ(Screen()->Get_Selected(), 6);
}

TEST_F(ShardTest, ARefusedNameIsClearedAndTheNarratorSaysWhyThenAnApprovalEntersTheGalaxy) {
  // Sorted by players the rows are Near (10), Mid (30) and Far (50). Row 1 is therefore Mid with
  // id 8, the number expected in the "create" steps below.
  Session.Galaxies = {Galaxy("Far", 7, 50), Galaxy("Near", 9, 10), Galaxy("Mid", 8, 30)};
  Open_Ready();
  EXPECT_EQ(Typed(Screen()->Peek_Name_Entry()), Shard::NAME_PROMPT);
  Screen()->Handle_Command(Shard::COMMAND_FIRST_ROW + 1);  // "Mid"
  Press(13);
  EXPECT_TRUE(Task.Steps.empty()) << "no name: accept does nothing";
  EXPECT_FALSE(Screen()->Peek_Button(Shard::COMMAND_ACCEPT)->Is_Enabled());

  Name("qwrtz");
  EXPECT_EQ(Typed(Screen()->Peek_Name_Entry()), "Qwrtz") << "first letter upper case, the rest lower";
  EXPECT_TRUE(Screen()->Is_Name_Set());
  EXPECT_EQ(Screen()->Get_Name_Texture(), "co0102nw_gd.tga");
  // The accept button is checked after a frame has run, because its state is brought up to date
  // there and not while the name is typed.
  Frame();
  EXPECT_TRUE(Screen()->Peek_Button(Shard::COMMAND_ACCEPT)->Is_Enabled());
  // Choosing to skip changes the text on the button and also adds "skip" to the end of the
  // request.
  Screen()->Handle_Command(Shard::COMMAND_SKIP);
  EXPECT_STREQ(Text("Skip_fe02a")->Get_Text(), "Skipping Beginner Tutorial");
  Press(13);
  EXPECT_EQ(Task.Steps, (std::vector<std::string>{"create Qwrtz 8 skip"}));
  EXPECT_TRUE(Screen()->Is_Requested());
  EXPECT_FALSE(Screen()->Handle_Command(Shard::COMMAND_FIRST_ROW)) << "waits for the server";

  // A reply is a status and a code: status 2 refuses, and code 11 picks the line "NameNoVowels",
  // the same pairing that Refusal_Line is checked for above.
  Session.Replies.push_back({2, 11});
  Frame();
  EXPECT_EQ(Session.Spoken.back(), "NameNoVowels");
  EXPECT_EQ(Typed(Screen()->Peek_Name_Entry()), Shard::NAME_PROMPT);
  EXPECT_FALSE(Screen()->Is_Name_Set());
  EXPECT_EQ(Screen()->Get_Name_Texture(), "co0102nw.tga");
  EXPECT_FALSE(Screen()->Is_Requested()) << "another name may be tried";

  Name("tala");
  Frame();
  Press(13);
  // Neither the row nor the skip choice is made again after the refusal. Galaxy 8 and "skip" in
  // this step show that only the name was cleared.
  EXPECT_EQ(Task.Steps.back(), "create Tala 8 skip");
  // Status 1 approves, but approval alone changes nothing to be heard. The narrator's "AllGood"
  // comes only once the character list has been delivered as well.
  Session.Replies.push_back({1, 0});
  Frames(3);
  EXPECT_EQ(Session.Spoken.back(), "NameNoVowels") << "approved: waits for the character list";
  Task.Deliver_List();
  Frame();
  EXPECT_EQ(Session.Spoken.back(), "AllGood");
  Frames(3);
  EXPECT_EQ(Task.Steps.back(), "create Tala 8 skip");
  // After "AllGood" the screen still holds back: three frames add no step. It moves on with "next"
  // only after Finished is set, within the 60 frames allowed.
  Session.Finished = true;
  for (int n = 0; n < 60 && Task.Steps.back() != "next"; ++n) Frame();
  EXPECT_EQ(Task.Steps.back(), "next");
}

TEST_F(ShardTest, BackReturnsToTheSelectionOrOneStepAndAMissingOpeningNeverStalls) {
  for (int previous : {int(LoginTaskClass::STATE_SELECT), int(LoginTaskClass::STATE_APPEARANCE)}) {
    Task.Steps.clear();
    Task.Set_Previous(previous);
    Open_Ready();
    // Going back is not immediate. The screen reports itself busy first, and the step reaches the
    // task some frames later, which is why the loop waits for it.
    Screen()->Handle_Command(Shard::COMMAND_BACK);
    EXPECT_TRUE(Screen()->Is_Busy());
    for (int n = 0; n < 60 && Task.Steps.empty(); ++n) Frame();
    EXPECT_EQ(Task.Steps, (std::vector<std::string>{previous == 2 ? "state 2" : "back"}));
    delete View;
    View = nullptr;
    // Open_Ready waits only while Spoken is empty. A line left from the first round would end the
    // wait in the second before its screen had run a frame.
    Session.Spoken.clear();
  }
  // Resetting first destroys the old manager before the new one is constructed; the assignment
  // alone would build the new one while the old still existed. The new manager gets the model but
  // none of the animations added in SetUp.
  Assets->Assets.reset();
  Assets->Assets = std::make_unique<QF3DAssetManager>();
  Assets->Add_Model("FE02A", [] { return Parts_Model("FE02A", {"exit"}, {}); });
  Open(&Shard_Factory, CHARACTER_SHARD_SELECT);
  Frame();
  EXPECT_EQ(Session.Spoken, (std::vector<std::string>{"ChooseShard"})) << "on at once";
}

TEST_F(ShardTest, TheGameFactoryBuildsEachModesScreen) {
  Assets->Add_Model("end_screen00", [] { return Parts_Model("end_screen00", {"exit"}, {}); });
  // The game's own factory takes the place of the test's, and it is set before the view is
  // constructed because the constructor is already given a mode.
  Set_Character_Screen_Factory(&Create_Game_Screen);
  View = new CharacterViewClass(static_cast<LoginTaskClass*>(&Task), CHARACTER_POPUP_MESSAGE, Figures());
  struct Case {
    int mode;
    // The lambdas capture nothing, so they convert to plain function pointers. Each one tests the
    // screen's real type, which a check for a non-null screen would miss.
    bool (*is)(InterfaceClass*);
  } cases[] = {
      {CHARACTER_POPUP_MESSAGE, [](InterfaceClass* s) { return dynamic_cast<PopupMessageInterface*>(s) != nullptr; }},
      {CHARACTER_LOGIN, [](InterfaceClass* s) { return dynamic_cast<LoginInterface*>(s) != nullptr; }},
      {CHARACTER_SELECTION, [](InterfaceClass* s) { return dynamic_cast<AvatarSelectionInterface*>(s) != nullptr; }},
      {CHARACTER_CLASS_SELECT, [](InterfaceClass* s) { return dynamic_cast<ClassSelectInterface*>(s) != nullptr; }},
      {CHARACTER_SHARD_SELECT, [](InterfaceClass* s) { return dynamic_cast<ShardSelectInterface*>(s) != nullptr; }},
  };
  for (const Case& c : cases) {
    View->Set_Mode(c.mode);
    EXPECT_TRUE(c.is(View->Peek_Interface())) << c.mode;
    Frame();
  }
  // The editors (4, 6) are made from their own data and checked in the login screens run; past them no
  // mode has a screen.
  for (int mode : {7, int(CHARACTER_LASTVIEWMODE)})
    EXPECT_EQ(Create_Game_Screen(View, mode, View->Get_Interface_Layer()), nullptr) << mode;
  // Without a view no screen is built, even for a mode that has one.
  EXPECT_EQ(Create_Game_Screen(nullptr, CHARACTER_LOGIN, View->Get_Interface_Layer()), nullptr);
}

// Without installed services the screen reads the login task's own galaxy list and replies, as the
// global server's messages leave them.
TEST_F(ShardTest, TheLoginTasksOwnRepliesDriveTheScreen) {
  Set_Session_Services(nullptr);
  AvatarListPacketClass list;
  list.Galaxies = {Galaxy("Far", 7, 50), Galaxy("Near", 9, 10)};
  Task.On_Character_List(list);  // status 1 from the list that brought the galaxies
  // The flag is cleared so that this first list, which only brings the galaxies, does not count as
  // the one that follows an approval.
  Task.Set_Character_List_Received(false);
  Open(&Shard_Factory, CHARACTER_SHARD_SELECT);
  Frames(20);
  ASSERT_EQ(Screen()->Get_Galaxies().size(), 2u);
  EXPECT_EQ(Screen()->Get_Galaxies()[0].GalaxyID, 9);
  Screen()->Handle_Command(Shard::COMMAND_FIRST_ROW);
  Name("vel");
  Frame();
  Press(13);
  ASSERT_EQ(Task.Steps, (std::vector<std::string>{"create Vel 9"}));
  Frame();
  // The first list left status 1 in the task before any name was sent. The request must still be
  // pending a frame later, or that older status would have passed for the server's answer.
  EXPECT_EQ(Screen()->Get_Pending(), int(Shard::COMMAND_ACCEPT)) << "the approval from before is not taken";

  Task.On_Global_Error(GlobalErrorPacketClass(0, 10, ""));  // name too short
  Frame();
  EXPECT_FALSE(Screen()->Is_Name_Set());
  EXPECT_FALSE(Screen()->Is_Requested());

  Name("velora");
  Frame();
  Press(13);
  EXPECT_EQ(Task.Steps.back(), "create Velora 9");
  // Here one message does both jobs: it sets the approving status and marks the list as received,
  // so a single call is enough to bring the screen to "next".
  Task.On_Character_List(list);  // approved, and the list follows
  for (int n = 0; n < 60 && Task.Steps.back() != "next"; ++n) Frame();
  EXPECT_EQ(Task.Steps.back(), "next");
}

// Taking a reply clears it from the login task, so the same refusal twice in a row is seen twice.
TEST_F(ShardTest, TwoIdenticalRefusalsInARowAreBothSeen) {
  Set_Session_Services(nullptr);
  AvatarListPacketClass list;
  list.Galaxies = {Galaxy("Near", 9, 10)};
  Task.On_Character_List(list);
  Task.Set_Character_List_Received(false);
  Open(&Shard_Factory, CHARACTER_SHARD_SELECT);
  Frames(20);
  Screen()->Handle_Command(Shard::COMMAND_FIRST_ROW);
  // The galaxy is chosen once, outside the loop, and must survive the first refusal. Only the name
  // is entered again for the second attempt.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    Name("velora");
    Frame();
    Press(13);
    ASSERT_EQ(Task.Steps.back(), "create Velora 9");
    ASSERT_TRUE(Screen()->Is_Name_Set());
    Task.On_Global_Error(GlobalErrorPacketClass(0, 10, ""));  // the same refusal each time
    Frame();
    EXPECT_FALSE(Screen()->Is_Name_Set());
    EXPECT_FALSE(Screen()->Is_Requested());
    EXPECT_EQ(Task.Get_Reply_Status(), 0) << "the screen took the reply";
  }
  // The -1 is a marker: it must still be there at the end, which shows that Take_Reply leaves the
  // error alone when there is no reply and when the task is null.
  int error = -1;
  EXPECT_EQ(Session_Services().Take_Reply(&Task, error), 0) << "nothing is left to take";
  EXPECT_EQ(Session_Services().Take_Reply(nullptr, error), 0);
  EXPECT_EQ(error, -1);
}
