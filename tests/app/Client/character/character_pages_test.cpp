// The missions, faction and character information windows and the talk dialog over small models: the
// missions' order, pages, stage lines and their forfeit (message 120) and dismiss (121) requests; the
// faction table and list with its bars; the pages of the character information window; the talk dialog's
// answers and replies.

#include <gtest/gtest.h>

#include "Qflib/ini.h"
#include "app/Client/character/faction_db.h"
#include "app/Client/character/ui_avatar_dialog.h"
#include "app/Client/character/ui_cinfo.h"
#include "app/Client/character/ui_faction.h"
#include "app/Client/character/ui_missn.h"
#include "app/Client/character/ui_skills.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/shared/auxdata/delta_time.h"
#include "character_fixture.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/support/report_capture.h"

namespace {

using chartest::Le;
using chartest::Model_With;

// Drives the missions, faction, character information and talk windows over small models and
// checks their lists, selections, states and the bytes they send. A test changes fields of the
// server-side Players record and passes those nodes to Send, which updates the client's record
// that the windows read. A window is created through Keep, set up with Init, given the view and
// activated where the test needs it open, then driven through Handle_Command as its buttons would
// do. TearDown detaches and releases the kept windows before the faction table, fonts and skill
// tables go.
class CharacterPages : public chartest::CharacterScreens {
 protected:
  void SetUp() override {
    CharacterScreens::SetUp();
    std::vector<std::string> mission_parts = {"HIGHLIGHT00", "HIGHLIGHT01", "HIGHLIGHT02"};
    // The part list is captured by value, since it is a local of SetUp and the factory has to work
    // after SetUp has returned.
    Add_Model("TSI22A", [mission_parts] { return Model_With("TSI22A", mission_parts, {"slider_00_min", "slider_00_max"}); });
    Add_Model("tsi23a", [] { return Model_With("tsi23a", {"FORFEIT"}); });
    std::vector<std::string> faction_parts = {"new_frame"};
    for (int i = 0; i < 6; ++i) {
      faction_parts.push_back("HIGHLIGHT0" + std::to_string(i));
      faction_parts.push_back("LOVE_BAR0" + std::to_string(i));
      faction_parts.push_back("HATE_BAR0" + std::to_string(i));
    }
    Add_Model("tsi30a", [faction_parts] { return Model_With("tsi30a", faction_parts); });
    Add_Model("TSI30B", [] { return Model_With("TSI30B", {"EXIT01"}); });
    Add_Model("TSI10A", [] { return Model_With("TSI10A", {}); });
    // The buttons sit one level down, on an inner model with the same name as the outer one. The
    // release after adding drops the creating reference and leaves the inner model to the outer
    // one.
    Add_Model("TSI15A", [] {
      auto* model = Model_With("TSI15A", {});
      auto* inner = Model_With("TSI15A", {"BUTTON00", "BUTTON01", "BUTTON02", "EXIT"});
      model->Add_Sub_Object(inner);
      inner->Release_Ref();
      return model;
    });
    Add_Model("TLI01A", [] {
      return Model_With("TLI01A", {"MORE", "SKILL", "TRADE", "EXIT", "ANSWER00", "ANSWER01", "ANSWER02", "ANSWER03", "ANSWER04", "TALK00", "PICTURE"});
    });
  }
  void TearDown() override {
    // The windows go first, while the view, the fonts and the tables they may use still exist; the
    // base TearDown destroys the fonts.
    for (InterfaceClass* window : Windows) {
      window->Set_View(nullptr, false);
      window->Release_Ref();
    }
    // The faction table is static, so records left here would still be there for the next test.
    FactionDatabase::Clear();
    CharacterScreens::TearDown();
  }
  // Returns the pointer it was given, so that a window can be created and registered in one
  // expression. TearDown releases it; a test must not release it as well.
  template <class W>
  W* Keep(W* window) {
    Windows.push_back(window);
    return window;
  }
  // A mission of the player's array.
  void Put_Mission(int slot, int32_t id, const char* name, int32_t start, std::vector<const char*> stages = {}, int32_t stage = 1) {
    MissionRecord* m = Players.Missions->Get_Element(slot);
    m->ID->Value = id;
    m->Name->Set(name);
    m->StartTime->Value = start;
    // The count follows the number of texts given, while the stage is counted from 1. A mission
    // without texts thus has count 0 and, by default, stage 1.
    m->StageCount->Value = int32_t(stages.size());
    m->Stage->Value = stage;
    // The update is sent for the nodes in this list, so a further field set by this helper has to
    // be added here too.
    std::vector<DeltaClass*> nodes = {m->ID, m->Name, m->StartTime, m->StageCount, m->Stage};
    for (size_t i = 0; i < stages.size(); ++i) {
      m->Stages->Get_Element(int(i))->Text->Set(stages[i]);
      nodes.push_back(m->Stages->Get_Element(int(i))->Text);
    }
    Send(nodes);
  }
  // Windows whose reference the fixture holds until TearDown.
  std::vector<InterfaceClass*> Windows;
  UITestView View;
};

TEST_F(CharacterPages, MissionsListNewestFirstThreeAPageAndPullBackWhenMissionsEnd) {
  // Sorted newest first the starts are 50, 30, 30, 20, 10, which gives the ids 100, 102, 103, 104,
  // 101. The two starts of 30 keep their slot order.
  const int32_t starts[5] = {50, 10, 30, 30, 20};
  for (int i = 0; i < 5; ++i) Put_Mission(i, 100 + i, ("M" + std::to_string(i)).c_str(), starts[i]);
  auto* missions = Keep(new MissionsInterface(&Client));
  missions->Init();
  missions->Set_View(&View, false);
  missions->Activate();
  const std::vector<MissionRecord*> list = missions->Collect_Missions();
  std::vector<int32_t> ids;
  for (MissionRecord* m : list) ids.push_back(m->ID->Value);
  EXPECT_EQ(ids, (std::vector<int32_t>{100, 102, 103, 104, 101}));
  EXPECT_EQ(missions->Peek_Row_Mission(0)->ID->Value, 100);
  // The range is the number of missions, not the highest possible first row, which is 5 - 3 = 2
  // with three rows a page.
  EXPECT_EQ(missions->Peek_Slider()->Get_Range(), 5.0f);

  // The slider at mission 2, then two missions end: the first row is pulled back to mission 0.
  missions->Peek_Slider()->Set_Value(2, true);
  EXPECT_TRUE(missions->Handle_Command(MissionsInterface::COMMAND_SLIDER));
  EXPECT_EQ(missions->Get_First_Mission(), 2);
  for (int slot : {1, 4}) {
    // An empty name ends a mission as far as the list goes. Slots 1 and 4 hold ids 101 and 104, so
    // 100, 102 and 103 remain.
    Players.Missions->Get_Element(slot)->Name->Set("");
    Send({Players.Missions->Get_Element(slot)->Name});
  }
  missions->Refresh(true);
  // Three missions fill exactly one page, so the only valid first row is 3 - 3 = 0 and the old
  // value 2 cannot stay. The third row then shows id 103.
  EXPECT_EQ(missions->Get_First_Mission(), 0);
  EXPECT_EQ(missions->Peek_Row_Mission(2)->ID->Value, 103);
}

TEST_F(CharacterPages, MissionRowsAndDetailsStagesStatesAndTags) {
  // A record on its own, attached to no player: the two text functions need nothing but the
  // record.
  MissionRecord m("0");
  m.Name->Set("Cargo Run");
  m.StageCount->Set(2);
  m.Stage->Set(2);
  m.Stages->Get_Element(0)->Text->Set("Load the <b>crates</b>");
  m.Stages->Get_Element(1)->Text->Set("Fly to Hesper");
  m.Reward->Set("500 credits");
  m.Summary->Set("Bring the crates.");
  // Stages count from 1, so stage 2 takes its text from element 1.
  EXPECT_EQ(Mission_Row_Description(m), "(2/2) Fly to Hesper");
  // The detail text lists every step, numbered from 1, and drops the tags: "Load the
  // <b>crates</b>" becomes "Load the crates".
  EXPECT_EQ(Mission_Detail_Text(m), "Reward: 500 credits\n\nBring the crates.\n\nMission Steps:\n1. Load the crates\n2. Fly to Hesper\n");
  // With a count of 0 the row leaves out the total and shows "(1)" instead of "(1/0)"; the stage
  // text is still looked up.
  m.StageCount->Set(0);
  m.Stage->Set(1);
  EXPECT_EQ(Mission_Row_Description(m), "(1) Load the crates");
  // A stage number outside the stage array shows no stage text.
  for (int32_t stage : {0, 21, -3}) {
    m.Stage->Set(stage);
    // The number is printed as it came, with the space after it. As an index, stage 0 would be -1,
    // so the lookup must be refused at both ends of the array.
    EXPECT_EQ(Mission_Row_Description(m), "(" + std::to_string(stage) + ") ");
  }
  // Both flags are set on purpose: complete wins over failed, and either one replaces the stage
  // line, here that of stage -3. Clearing complete then uncovers failed.
  m.IsComplete->Set(true);
  m.IsFailed->Set(true);
  EXPECT_EQ(Mission_Row_Description(m), "Mission Complete!");
  m.IsComplete->Set(false);
  EXPECT_EQ(Mission_Row_Description(m), "Mission Failed!");
}

TEST_F(CharacterPages, ForfeitAsksFirstAndSends120ClearSends121AtOnce) {
  // The starts 10 and 5 put mission 41 on the first row and mission 42 on the second.
  Put_Mission(0, 41, "Escort", 10, {"Meet the convoy"});
  Put_Mission(1, 42, "Done", 5, {"All done"});
  MissionRecord* running = Players.Missions->Get_Element(0);
  running->IsForfeitable->Value = true;
  MissionRecord* done = Players.Missions->Get_Element(1);
  done->IsComplete->Value = true;
  Send({running->IsForfeitable, done->IsComplete});
  auto* missions = Keep(new MissionsInterface(&Client));
  missions->Init();
  missions->Set_View(&View, false);
  missions->Activate();

  // Row commands count from 1 while the current mission is an index from 0, so command 1 selects
  // mission 0.
  missions->Handle_Command(1);
  EXPECT_EQ(missions->Get_Current_Mission(), 0);
  EXPECT_FALSE(missions->Peek_Panel()->Is_Hidden());
  EXPECT_TRUE(missions->Get_Can_Forfeit());
  Client.Sent.clear();
  missions->Handle_Command(MissionsInterface::COMMAND_FORFEIT);
  EXPECT_TRUE(Client.Sent.empty());  // the question comes first
  // Called directly in place of answering the question; this is the step that sends the request.
  missions->Forfeit_Or_Clear();        // choice 1
  ASSERT_EQ(Client.Sent.size(), 1u);
  // Both numbers go high byte first: 77 for the player, then the mission's ID 41, not its row or
  // slot. Message 96 further down sends its words low byte first, so the two layouts must not be
  // mixed.
  EXPECT_EQ(Client.Sent[0], Message_Bytes(120, {0, 0, 0, 77, 0, 0, 0, 41}));
  // Sending the request also drops the selection.
  EXPECT_EQ(missions->Get_Current_Mission(), -1);

  // The request did not change the record, so mission 41 still holds the first row and command 2
  // selects mission 42.
  missions->Handle_Command(2);
  EXPECT_FALSE(missions->Get_Can_Forfeit());
  Client.Sent.clear();
  // The same button serves a mission that cannot be forfeited: no question comes up, and message
  // 121 leaves within this call.
  missions->Handle_Command(MissionsInterface::COMMAND_FORFEIT);
  ASSERT_EQ(Client.Sent.size(), 1u);
  EXPECT_EQ(Client.Sent[0], Message_Bytes(121, {0, 0, 0, 77, 0, 0, 0, 42}));

  // The selected row clicked again closes the panel.
  missions->Handle_Command(1);
  missions->Handle_Command(1);
  EXPECT_TRUE(missions->Peek_Panel()->Is_Hidden());
}

TEST_F(CharacterPages, MissingMissionsOrReputationReportAndLeaveTheRows) {
  ReportCapture reports;
  // Without a player record the windows have nothing to read. Both are expected to report that and
  // list nothing, each with its own report text.
  Client.Drop_Record();
  auto* missions = Keep(new MissionsInterface(&Client));
  missions->Init();
  EXPECT_TRUE(missions->Collect_Missions().empty());
  EXPECT_TRUE(reports.Has("ERROR: !ad_player"));
  auto* factions = Keep(new FactionInterface(&Client));
  factions->Init();
  factions->Refresh(true);
  EXPECT_TRUE(reports.Has("ERROR: !aux_data"));
  EXPECT_EQ(factions->Get_Listed_Count(), 0);
}

TEST_F(CharacterPages, FactionTableKeysDefaultsAndUsers) {
  INIClass ini;
  const char text[] = "[Kessari]\nName=Kessari Union\nDescription=Traders of the rim\n[Vold]\nBanner=grey\n";
  // One less than the array size, to leave out the terminating zero.
  BufferSourceClass source(text, int(sizeof text - 1));
  ASSERT_TRUE(ini.Load(source));
  FactionDatabase::Read(ini);
  EXPECT_EQ(FactionDatabase::Get_Name("Kessari"), "Kessari Union");
  // A section without Name or Description gives its own key for both; the unrelated Banner entry
  // does not matter.
  EXPECT_EQ(FactionDatabase::Get_Name("Vold"), "Vold");
  EXPECT_EQ(FactionDatabase::Get_Description("Vold"), "Vold");
  ReportCapture reports;
  // Keys are case-sensitive. An unknown key is reported and handed back as the name, so a caller
  // still has something to show.
  EXPECT_EQ(FactionDatabase::Get_Name("kessari"), "kessari");
  EXPECT_TRUE(reports.Has("it == _Factions.end()"));
  // Two users and one release keep the records; the second release empties the table.
  FactionDatabase::Load();
  FactionDatabase::Load();
  FactionDatabase::Release();
  // The records are still the two that Read put in; the two Load calls only added users.
  EXPECT_EQ(FactionDatabase::Get_Count(), 2u);
  FactionDatabase::Release();
  EXPECT_EQ(FactionDatabase::Get_Count(), 0u);
}

TEST_F(CharacterPages, FactionListByOrderWithBarsAndItsDetailPanel) {
  const struct {
    const char* Name;
    float Reaction;
    int32_t Order;
  } rows[] = {{"C", 5000, 3}, {"A", -2500, 0}, {"B", 0, 1}, {"D", 20000, 1}, {"E", 100, 25}, {"", 0, 2}};
  std::vector<DeltaClass*> nodes;
  // The bound has to match the number of rows in the table above. The row with the empty name has
  // order 2 and must not turn up in the list.
  for (int i = 0; i < 6; ++i) {
    FactionRecord* f = Players.Reputation->Faction->Get_Element(i);
    f->Name->Set(rows[i].Name);
    f->Reaction->Value = rows[i].Reaction;
    f->Order->Value = rows[i].Order;
    nodes.insert(nodes.end(), {f->Name, f->Reaction, f->Order});
  }
  Players.Reputation->Affiliation->Set("Kessari");
  nodes.push_back(Players.Reputation->Affiliation);
  Send(nodes);
  auto* factions = Keep(new FactionInterface(&Client));
  factions->Init();
  factions->Set_View(&View, false);
  factions->Activate();
  // Rows past the end of the list are disabled, so the keys of the enabled rows are the list as
  // shown. B and D share order 1 and keep their array order.
  std::vector<std::string> keys;
  for (int i = 0; i < FactionInterface::ROWS; ++i)
    if (factions->Peek_Row(i)->Is_Enabled()) keys.push_back(factions->Peek_Row(i)->Get_Faction_Key());
  // Orders 0, 1, 1, 3, 25: every named faction is listed.
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "B", "D", "C", "E"}));
  // Row 3 is C with a reaction of 5000, half of the 10000 that fills a bar. Row 0 is A with -2500,
  // which fills a quarter of the other bar.
  EXPECT_FLOAT_EQ(factions->Peek_Row(3)->Get_Love(), 0.5f);
  EXPECT_FLOAT_EQ(factions->Peek_Row(3)->Get_Hate(), 0.0f);
  EXPECT_FLOAT_EQ(factions->Peek_Row(0)->Get_Hate(), 0.25f);
  EXPECT_FALSE(factions->Peek_Row(5)->Is_Enabled());

  // Command 2 is the second row, index 1. The same command again clears the selection and closes
  // the panel.
  factions->Handle_Command(2);
  EXPECT_EQ(factions->Get_Selected(), 1);
  EXPECT_TRUE(factions->Peek_Panel()->Is_Active());
  factions->Handle_Command(2);
  EXPECT_EQ(factions->Get_Selected(), -1);
  EXPECT_FALSE(factions->Peek_Panel()->Is_Active());
}

TEST_F(CharacterPages, CharacterWindowPagesTriggersAndRequestedPage) {
  Load_Tables("[All Skills]\n0=S0\n", "[Activated Abilities]\n");
  // The trigger messages checked below are expected with this value at 1 in the client's record.
  Players.ClientSendUITriggers->Value = 1;
  Send({Players.ClientSendUITriggers});
  auto* info = Keep(new CharacterInfoMenuInterface(&Client));
  info->Init();
  info->Set_View(&View, false);
  EXPECT_EQ(CharacterInfoMenuInterface::Find_For_Client(&Client), info);
  // Asked while closed: only stored.
  info->Request_Page(1);
  // Requested pages and commands are numbered differently: Request_Page(1) means the missions
  // page, while Handle_Command(1) opens the attributes page.
  EXPECT_EQ(info->Get_Pending_Page(), CharacterInfoMenuInterface::PAGE_MISSIONS);
  EXPECT_EQ(info->Get_Current_Page(), CharacterInfoMenuInterface::PAGE_NONE);
  // A page that is only requested already counts as shown, although no page is current yet.
  EXPECT_TRUE(info->Is_Page_Shown(1));
  Client.Sent.clear();
  info->Activate();
  EXPECT_EQ(info->Get_Current_Page(), CharacterInfoMenuInterface::PAGE_MISSIONS);
  EXPECT_TRUE(info->Peek_Missions_Page()->Is_Active());
  ASSERT_FALSE(Client.Sent.empty());
  // Message 96 carries the player's 77 and a trigger number, low byte first. The triggers in this
  // test are 5 for missions, 4 for attributes and 6 for faction.
  EXPECT_EQ(Client.Sent.back(), Message_Bytes(96, Le({77, 5})));
  // Another page: the old one closes first, trigger 4.
  info->Handle_Command(1);
  EXPECT_FALSE(info->Peek_Missions_Page()->Is_Active());
  EXPECT_TRUE(info->Peek_Attributes_Page()->Is_Active());
  EXPECT_EQ(Client.Sent.back(), Message_Bytes(96, Le({77, 4})));
  const size_t sent = Client.Sent.size();
  info->Handle_Command(1);  // the current page again: nothing
  EXPECT_EQ(Client.Sent.size(), sent);
  info->Handle_Command(3);
  EXPECT_EQ(Client.Sent.back(), Message_Bytes(96, Le({77, 6})));
  // Closed on the faction page, it opens there again.
  info->Deactivate();
  EXPECT_FALSE(info->Peek_Faction_Page()->Is_Active());
  info->Activate();
  EXPECT_EQ(info->Get_Current_Page(), CharacterInfoMenuInterface::PAGE_FACTION);
  info->Deactivate();
}

TEST_F(CharacterPages, TalkDialogAnswersRepliesAndClosing) {
  auto* dialog = Keep(new AvatarDialogInterface(&Client));
  dialog->Init();
  dialog->Set_View(&View, false);
  dialog->Set_Talk_Text("Your ship is disabled.");
  // Answers and replies go together by index, and an empty reply means none: only answer 1,
  // "Distress beacon", has something to say.
  dialog->Set_Answers({"Request rescue", "Distress beacon", "Wait"});
  dialog->Set_Replies({"", "Beacon on. Someone will come.", ""});
  dialog->Activate();
  EXPECT_EQ(dialog->Get_State(), AvatarDialogInterface::UI_OPEN);
  for (uint32_t id = 5; id <= 9; ++id) {
    // Buttons 5 to 9 stand for answers 0 to 4, so three answers enable 5, 6 and 7.
    EXPECT_EQ(dialog->Peek_Button(id)->Is_Enabled(), id <= 7) << id;
  }
  EXPECT_FALSE(dialog->Peek_Button(AvatarDialogInterface::BTTN_MORE)->Is_Enabled());
  // A second activation while open changes nothing.
  dialog->Activate();
  EXPECT_EQ(dialog->Get_Answer(), -1);

  // An answer with a reply speaks it and offers MORE; then the window closes by itself.
  EXPECT_TRUE(dialog->Handle_Command(6));
  // The answer is the button's id less 5, here 6 - 5 = 1.
  EXPECT_EQ(dialog->Get_Answer(), 1);
  EXPECT_TRUE(dialog->Is_Answered());
  EXPECT_EQ(dialog->Get_Talk_Text(), "Beacon on. Someone will come.");
  EXPECT_TRUE(dialog->Peek_Button(AvatarDialogInterface::BTTN_MORE)->Is_Enabled());
  EXPECT_FALSE(dialog->Peek_Button(5)->Is_Enabled());
  // The reply keeps the window open after the command; closing happens in the update, and one is
  // enough here.
  dialog->Think();
  EXPECT_EQ(dialog->Get_State(), AvatarDialogInterface::UI_CLOSED);
  // Taking the answer also resets it to -1, so it can be acted on only once. Get_Answer leaves it
  // in place.
  EXPECT_EQ(dialog->Take_Answer(), 1);
  EXPECT_EQ(dialog->Take_Answer(), -1);

  // An answer without a reply closes at once; EXIT before answering leaves -1.
  dialog->Activate();
  dialog->Handle_Command(5);
  // No Think is needed here: without a reply the window closes within the command itself.
  EXPECT_EQ(dialog->Get_State(), AvatarDialogInterface::UI_CLOSED);
  EXPECT_EQ(dialog->Get_Answer(), 0);
  dialog->Activate();
  dialog->Handle_Command(AvatarDialogInterface::BTTN_EXIT);
  // Answer 0 of the previous talk was read but not taken, so -1 shows that it does not carry over
  // into a new talk.
  EXPECT_EQ(dialog->Get_Answer(), -1);
  EXPECT_EQ(slottest::Sounds.back(), "Roll_Select02b.wav");

  // More than five answers keep the first five, reported.
  ReportCapture reports;
  dialog->Set_Answers({"1", "2", "3", "4", "5", "6"});
  EXPECT_TRUE(reports.Has("num > NUM_ANSWERS"));
  EXPECT_EQ(dialog->Get_Answer_Text(4), "5");
}

}  // namespace
