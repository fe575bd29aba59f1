// The group window with its formation display, the group options and the group finder, the player trade
// window and the job board, each with a session link that records what it sends (as wire bytes) and
// answers from fields the test sets. The server's messages are read from their wire bytes, as the
// session reads them.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Client/social/ui_group.h"
#include "app/Client/social/ui_group_formation.h"
#include "app/Client/social/ui_groupfind.h"
#include "app/Client/social/ui_groupopt.h"
#include "app/Client/social/ui_jobs.h"
#include "app/Client/social/ui_ptrade.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkconfirm_cta_group.h"
#include "app/Packets/pkfindmember.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pktime.h"
#include "group_link_fake.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/support/report_capture.h"

// Declared outside the unnamed namespace and with C linkage, so that the names link to the fuzz
// entries defined elsewhere. The last test of the file runs them as ordinary functions.
extern "C" int Tess_Fuzz_Group_Data(const uint8_t* data, size_t size);
extern "C" int Tess_Fuzz_Trade_Messages(const uint8_t* data, size_t size);
extern "C" int Tess_Fuzz_Find_Member(const uint8_t* data, size_t size);
extern "C" int Tess_Fuzz_Job_Messages(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

// The expected messages are built with the packet classes themselves and compared as wire bytes.
// The 500 is what the fake link gives as the player's id.
Bytes CTA(int32_t target, int32_t request) {
  CTARequestPacketClass p(500, target, request);
  return Wire_Bytes(p);
}
Bytes Action(int32_t action, int32_t target, int32_t value = 0) {
  ActionPacketClass p(500, int8_t(action), target, value);
  return Wire_Bytes(p);
}
Bytes Target_Target(int32_t target) {
  RequestTargetTargetPacketClass p(500, target);
  return Wire_Bytes(p);
}
Bytes Option(int32_t type, uint8_t value) {
  OptionPacketClass p(500, type, value);
  return Wire_Bytes(p);
}
// Starbase requests carry 77, the fake link's request player id, where the helpers above use 500.
// Mixing up the two ids in a window therefore shows as a byte difference.
Bytes Starbase(uint8_t action, int32_t id) {
  StarbaseRequestPacketClass p(77, action, id);
  return Wire_Bytes(p);
}

// A message's payload as the server writes it, read back as the session reads it.
struct Payload {
  Bytes B;
  // Writes the low byte first: 321 becomes 41 01 00 00 in hex. The cast to unsigned comes before
  // the shift, so negative values give their two's complement bytes.
  Payload& Le(int32_t v) {
    for (int i = 0; i < 4; ++i) B.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
  }
  // Writes the high byte first: 500 becomes 00 00 01 F4 in hex. Some messages mix both orders, so
  // each builder below must pick the right one for each field.
  Payload& Net(int32_t v) {
    for (int i = 3; i >= 0; --i) B.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
  }
  Payload& Byte(uint8_t v) {
    B.push_back(v);
    return *this;
  }
  Payload& Text(const std::string& s) {
    B.insert(B.end(), s.begin(), s.end());
    B.push_back(0);
    return *this;
  }
  // Builds the header a received message would have and passes the payload through P's reading
  // constructor. Size counts the header as well as the payload and is 16 bits wide, so a test
  // payload must stay below that limit.
  template <class P>
  std::unique_ptr<P> Read() const {
    PacketHeaderStruct header;
    header.Type = P::TYPE;
    header.Size = uint16_t(B.size() + PACKET_HEADER_SIZE);
    RawPacketClass raw(header, B.data(), int(B.size()));
    return std::make_unique<P>(raw);
  }
};

// Every window made here gets its own link over the one record S, so a test steers a window by
// changing S and then calling Update or a command. Windows passed to Keep are released in
// TearDown, before S and View are destroyed.
class GroupWindows : public ::testing::Test {
 protected:
  std::unique_ptr<GroupSessionLink> Link() { return std::make_unique<FakeGroupLink>(&S); }
  // The record with these members (game ids 100 up, slots 1 up), marked changed.
  void Members(const Strings& names, bool leader = false) {
    // Starts from an empty record, which drops any formation or option set before. A test that
    // needs those sets them after this call. The leader flag is kept in two places, the record and
    // the link's own answer, and both are set here. The names must fit the record's fixed member
    // slots.
    S.Group = GroupState{};
    S.Group.State = 2;
    S.Group.IsGroupLeader = leader;
    S.Leader = leader;
    for (size_t i = 0; i < names.size(); ++i) {
      S.Group.Members[i].Name = names[i];
      S.Group.Members[i].GameID = 100 + int32_t(i);
      S.Group.Members[i].Position = int32_t(i) + 1;
    }
  }
  // Takes what was sent since the last call and leaves the list empty, so each check sees new
  // messages only. A bare call throws away what the setup caused.
  std::vector<Bytes> Sent() { return std::exchange(S.Sent, {}); }
  Strings Sounds() { return std::exchange(S.Sounds, {}); }
  // Gives the window back with its own type while the fixture remembers it for release.
  template <class W>
  W* Keep(W* window) {
    Windows.push_back(window);
    return window;
  }
  // The trade window and the job board are deactivated first, while their link and view still
  // work. Only then is the view taken away and the reference released. Closing one that is already
  // closed is allowed, as tests often close it themselves.
  void TearDown() override {
    for (InterfaceClass* window : Windows) {
      if (auto* trade = dynamic_cast<PlayerTradeInterface*>(window)) trade->Deactivate();
      if (auto* board = dynamic_cast<JobBoardInterface*>(window)) board->Deactivate();
      window->Set_View(nullptr, false);
      window->Release_Ref();
    }
  }

  ReportCapture Reports;
  UITestView View;
  FakeGroupLink::Shared S;
  std::vector<InterfaceClass*> Windows;
};

// ---- the formation display ----

TEST(FormationDisplay, KindsFollowTheFormationNameInAnyCase) {
  struct Case {
    bool Formation;
    const char* Name;
    int32_t Kind;
  };
  // A known name counts only while the formation is on: "Pipe" gives 3 with it and 0 without. An
  // unknown or empty name gives 0 as well.
  for (const Case& c : {Case{true, "Slot Back", 1}, Case{true, "BLOCK", 2}, Case{true, "pipe", 3}, Case{true, "Pipe", 3},
                        Case{false, "Pipe", 0}, Case{true, "Wedge", 0}, Case{true, "", 0}})
    EXPECT_EQ(FormationDisplayClass::Formation_Kind(c.Formation, c.Name), c.Kind) << c.Name;
}

TEST(FormationDisplay, IconsColoursAndTheTwoSecondRedFlash) {
  GroupState state;
  state.State = 1;
  state.Formation = true;
  state.FormationName = "pipe";
  // The player stands in slot 0, and each member's last value is a slot, not an index. So Ann, the
  // first member, is the small icon in slot 2. No one stands in slot 3, which stays empty.
  state.Position = 0;
  state.Members[0] = {"Ann", 100, true, 2};
  state.Members[1] = {"Bob", 101, true, 4};
  state.Members[2] = {"Cy", 102, true, 1};
  state.Members[3] = {"Dee", 103, true, 9};  // no slot in the shape
  FormationDisplayClass display;
  display.Refresh(&state);
  EXPECT_EQ(display.Get_Model_Name(), "tsi03a_form3");
  EXPECT_EQ(display.Get_Icon(0), FormationDisplayClass::ICON_LARGE);
  EXPECT_EQ(display.Get_Icon(2), FormationDisplayClass::ICON_SMALL);
  EXPECT_EQ(display.Get_Icon(3), FormationDisplayClass::ICON_NONE);
  EXPECT_EQ(display.Get_Icon_Color(0), Vector3(1.0f, 0.6f, 0.0f)) << "slot 0 is orange";
  EXPECT_EQ(display.Get_Icon_Color(2), Vector3(1, 1, 1));

  display.Flash(4);
  display.Update_Flash(0.5f);
  // A flash lasts two seconds and its red is the fraction of the time left: after 0.5 s there are
  // 1.5 s left, which gives 0.5.
  EXPECT_EQ(display.Get_Icon_Color(4), Vector3(0.5f, 0, 0));
  display.Flash(1);  // ends the flash on 4
  EXPECT_EQ(display.Get_Icon_Color(4), Vector3(1, 1, 1));
  EXPECT_EQ(display.Get_Flash_Slot(), 1);
  EXPECT_FLOAT_EQ(display.Get_Flash_Time(), 2.0f);
  // No member stands in slot 7 or slot 3. Both calls are ignored, and the flash running on slot 1
  // keeps its place and its time.
  display.Flash(7);
  display.Flash(3);  // no icon there
  EXPECT_EQ(display.Get_Flash_Slot(), 1);
  display.Update_Flash(0.25f);
  EXPECT_EQ(display.Get_Icon_Color(1), Vector3(0.75f, 0, 0)) << "1.75 s left: the red of the fraction";
  // The time goes from 1.75 to 0.75 s here and below zero with the next second. That ends the
  // flash and puts the icon's own colour back.
  display.Update_Flash(1.0f);
  EXPECT_EQ(display.Get_Flash_Slot(), 1);
  display.Update_Flash(1.0f);
  EXPECT_EQ(display.Get_Flash_Slot(), -1);
  EXPECT_EQ(display.Get_Icon_Color(1), Vector3(1, 1, 1));

  // An unknown formation name takes the model without a shape and clears each icon of the shape
  // before. A null record keeps that model but hides it.
  state.FormationName = "Wedge";
  display.Refresh(&state);
  EXPECT_EQ(display.Get_Model_Name(), "tsi03a_form0");
  for (int slot = 0; slot < FormationDisplayClass::SLOT_COUNT; ++slot) EXPECT_EQ(display.Get_Icon(slot), FormationDisplayClass::ICON_NONE);
  display.Refresh(nullptr);
  EXPECT_EQ(display.Get_Model_Name(), "tsi03a_form0");
  EXPECT_TRUE(display.Is_Model_Hidden());
}

// ---- the group window ----

TEST_F(GroupWindows, RowsKeepJoinOrderWithTheGroupSounds) {
  auto* group = Keep(new GroupInterface(nullptr, Link()));
  Members({"Ann", "Bob", "Cy"});
  group->Update();
  // Checked with ASSERT because the next lines index the rows; going on with fewer rows would read
  // past the end.
  ASSERT_EQ(group->Get_Rows().size(), 3u);
  EXPECT_EQ(group->Get_Rows()[2].Name, "Cy");
  EXPECT_EQ(group->Get_Last_Group_Sound(), "Group_Increase");
  for (uint32_t command : {1u, 2u, 3u}) {
    EXPECT_TRUE(group->Is_Button_Enabled(command)) << command;
    EXPECT_FALSE(group->Is_Button_Hidden(command)) << command;
  }
  EXPECT_EQ(group->Get_Shown_Text("NAME01_TSI03A"), "Bob");

  // The server lists them in another order: the rows keep theirs; only a change of state is read.
  Members({"Eve", "Cy", "Bob", "Ann", "Dee"});
  S.Avatars[100] = "Eve Marr";  // Eve takes the id 100 now
  group->Update();
  Strings names;
  for (const auto& row : group->Get_Rows()) names.push_back(row.Name);
  EXPECT_EQ(names, (Strings{"Ann", "Bob", "Cy", "Eve", "Dee"}));
  EXPECT_EQ(group->Get_Last_Group_Sound(), "Group_Max");
  EXPECT_EQ(group->Get_Shown_Text("NAME03_TSI03A"), "Eve Marr") << "the character's full name";
  EXPECT_EQ(group->Get_Rows()[3].GameID, 100);

  Members({"Ann", "Dee"});
  group->Update();
  EXPECT_EQ(group->Get_Last_Group_Sound(), "Group_Decrease");
  Members({});
  // Form-up is on when the last member goes, to show that emptying the group also turns it off.
  S.FormUp = true;
  group->Update();
  EXPECT_TRUE(group->Get_Rows().empty());
  EXPECT_EQ(group->Get_Last_Group_Sound(), "Group_Empty");
  EXPECT_FALSE(S.FormUp);
  for (uint32_t command : {1u, 2u, 3u}) {
    EXPECT_FALSE(group->Is_Button_Enabled(command)) << command;
    EXPECT_TRUE(group->Is_Button_Hidden(command)) << command;
  }
  // An unchanged record is not read again.
  Members({"Ann"});
  // Members marks the record as changed with State 2. Setting it to 1 takes that mark away, so
  // Update must leave the empty rows alone although the record now names Ann.
  S.Group.State = 1;
  group->Update();
  EXPECT_TRUE(group->Get_Rows().empty());
}

TEST_F(GroupWindows, JoiningAndLeavingMembersSignalTheirObjects) {
  auto* group = Keep(new GroupInterface(nullptr, Link()));
  S.Objects[100] = "Ann's ship";
  S.Objects[101] = "Bob's ship";
  Members({"Ann", "Bob", "Cy"});
  group->Update();
  EXPECT_EQ(S.GroupSignals, (std::vector<int32_t>{100, 101})) << "Cy's ship is not known here";
  EXPECT_TRUE(group->Get_Rows()[1].Present);
  EXPECT_FALSE(group->Get_Rows()[2].Present);
  S.GroupSignals.clear();
  Members({"Ann", "Cy"});
  // By place Cy would get 101, the id Bob had. Cy's own 102 is put back so that Bob's id is the
  // only one to leave, and the one signal expected is for 101.
  S.Group.Members[1].GameID = 102;
  group->Update();
  EXPECT_EQ(S.GroupSignals, (std::vector<int32_t>{101})) << "Bob left";
  // Without the window's model a row has no frame, bars or buttons; it still counts.
  EXPECT_EQ(group->Get_Rows()[0].Frame, nullptr);
  EXPECT_EQ(group->Get_Rows()[0].Bars, nullptr);
  // The "Formation" key needs the client's key manager.
  group->Add_Control_Keys(nullptr);
  EXPECT_TRUE(Reports.Has("!manager"));
}

TEST_F(GroupWindows, SymbolsShowOnTheSpeakersRowForFiveSecondsAndOnlyKnownOnes) {
  auto* group = Keep(new GroupInterface(nullptr, Link()));
  // Show_Symbol accepts these names only. A symbol arrives as text from another player, so a name
  // off the list, such as the path below, must not reach the row.
  group->Allow_Symbols({"G_TARGET", "G_HELP"});
  Members({"Ann", "Bob"});
  group->Update();
  // Throws away the sound of the two joining, so that the next check sees the symbol's sound
  // alone.
  Sounds();
  group->Show_Symbol("G_TARGET", "Bob", 1);
  EXPECT_EQ(group->Get_Rows()[1].Symbol, "G_TARGET");
  EXPECT_TRUE(group->Get_Rows()[1].Context);
  EXPECT_FLOAT_EQ(group->Get_Rows()[1].SymbolTime, 5.0f);
  EXPECT_EQ(Sounds(), Strings{"symbol_chat_1.wav"});
  // A name the window does not list, or a symbol the symbol chat does not offer, changes nothing.
  group->Show_Symbol("G_HELP", "Zed", 0);
  group->Show_Symbol("../../tsi03a_frame", "Ann", 1);
  group->Show_Symbol(nullptr, "Ann", 1);
  EXPECT_TRUE(group->Get_Rows()[0].Symbol.empty());
  EXPECT_TRUE(Sounds().empty());

  EXPECT_TRUE(group->Handle_Command(GroupInterface::COMMAND_CONTEXT + 1));
  EXPECT_EQ(Sent(), std::vector<Bytes>{Target_Target(101)}) << "G_TARGET asks for that member's target";
  // Two frames of 2.6 s make 5.2 s: after the first 2.4 s are left and the symbol stays, after the
  // second it is gone.
  S.Seconds = 2.6f;
  group->Update();
  EXPECT_EQ(group->Get_Rows()[1].Symbol, "G_TARGET");
  group->Update();
  EXPECT_TRUE(group->Get_Rows()[1].Symbol.empty()) << "gone after five seconds";
  // The command still counts as handled once the symbol is gone, but it has nothing to ask for and
  // sends nothing.
  EXPECT_TRUE(group->Handle_Command(GroupInterface::COMMAND_CONTEXT + 1));
  EXPECT_TRUE(Sent().empty());
}

TEST_F(GroupWindows, CommandsSendTheirRequestsByRole) {
  struct Case {
    uint32_t Command;
    bool Leader;
    std::vector<Bytes> Expected;
  };
  // Each row gives a command, the role and the exact messages. Command 3 shows the split: a member
  // sends action 15, a leader action 14. An empty list means the command is accepted but does
  // nothing in that role. Commands 30, 36 and 42 each reach the second row, Bob with id 101, and
  // 33 is three rows further on.
  const std::vector<Case> cases = {
      {2, false, {CTA(-1, 12)}},        {3, false, {Action(15, 500)}},  {3, true, {Action(14, 500)}},
      {4, false, {CTA(0, 7)}},          {4, true, {}},                  {5, false, {CTA(0, 8)}},
      {6, true, {CTA(0, 9)}},           {6, false, {}},                 {7, true, {CTA(0, 4)}},
      {8, true, {CTA(0, 6)}},           {9, true, {CTA(0, 5)}},         {9, false, {}},
      {30, false, {CTA(101, 12)}},      {36, true, {Action(16, 101)}},  {42, false, {Target_Target(101)}},
      {33, false, {}},  // no fifth row
  };
  for (const Case& c : cases) {
    // Each case gets a new window, so nothing a former command left behind, such as an open panel,
    // can change the next result.
    auto* group = Keep(new GroupInterface(nullptr, Link()));
    Members({"Ann", "Bob"}, c.Leader);
    group->Update();
    Sent();
    Sounds();
    EXPECT_TRUE(group->Handle_Command(c.Command)) << c.Command;
    EXPECT_EQ(Sent(), c.Expected) << c.Command << (c.Leader ? " as leader" : " as member");
  }
  auto* group = Keep(new GroupInterface(nullptr, Link()));
  Members({"Ann", "Bob"});
  group->Update();
  EXPECT_TRUE(group->Handle_Command(GroupInterface::COMMAND_INFO + 1));
  EXPECT_EQ(S.Targeted, std::vector<int32_t>{-2}) << "the second visible member";
  // Without a targeting object the command reports it and returns false, unlike the commands above
  // that are handled but send nothing.
  S.HasFinder = false;
  EXPECT_FALSE(group->Handle_Command(GroupInterface::COMMAND_INFO));
  EXPECT_TRUE(Reports.Has("!targeting"));
  EXPECT_FALSE(group->Handle_Command(46));
}

TEST_F(GroupWindows, TheFormationKeyFormsUpOrLeavesByTheRecord) {
  auto* group = Keep(new GroupInterface(nullptr, Link()));
  Members({"Ann", "Bob"});
  group->Update();
  Sent();
  // The key reads the record at the moment it is pressed, with no Update between. A named
  // formation the player is not in sends request 7, being in one sends 8, and with neither it
  // sends nothing. Three presses therefore leave two messages.
  S.Group.FormationName = "Pipe";
  group->Handle_Command(GroupInterface::COMMAND_FORMATION_KEY);
  S.Group.Formation = true;
  group->Handle_Command(GroupInterface::COMMAND_FORMATION_KEY);
  S.Group.Formation = false;
  S.Group.FormationName.clear();
  group->Handle_Command(GroupInterface::COMMAND_FORMATION_KEY);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{CTA(0, 7), CTA(0, 8)}));
}

TEST_F(GroupWindows, FormationPanelStatesPerRoleAndTheServersFlashes) {
  auto* group = Keep(new GroupInterface(nullptr, Link()));
  Members({"Ann", "Bob"}, true);
  group->Update();
  group->Handle_Command(GroupInterface::COMMAND_FORMATION);
  ASSERT_TRUE(group->Is_Panel_Open());
  // Collects the states of buttons 4 to 9 in that order, so one comparison covers the whole panel
  // for a role.
  auto enabled = [&] {
    std::vector<bool> states;
    for (uint32_t command = 4; command <= 9; ++command) states.push_back(group->Is_Button_Enabled(command));
    return states;
  };
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, true, true, true})) << "leader out of formation";
  S.Group.Formation = true;
  // No Update runs after the record changes. The two presses of command 1 shut and reopen the
  // panel, and reopening is what works out the button states again.
  group->Handle_Command(1);
  group->Handle_Command(1);
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, true, true, true})) << "leader in formation";
  // Only the link's answer changes; the record's own leader flag stays true. The panel shows the
  // member's buttons, so it takes the role from the link.
  S.Leader = false;
  S.Group.Formation = false;
  S.Group.FormationName = "Block";
  group->Handle_Command(1);
  group->Handle_Command(1);
  EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false, false, false})) << "member, a formation called";
  S.Group.Formation = true;
  group->Handle_Command(1);
  group->Handle_Command(1);
  EXPECT_EQ(enabled(), (std::vector<bool>{false, true, false, false, false, false})) << "member in formation";

  // Response 15: the button flashes for 15 s and the panel closes; 14 stops it.
  group->Flash_Formation_Button(true);
  EXPECT_FALSE(group->Is_Panel_Open());
  EXPECT_FLOAT_EQ(group->Get_Flash_Time(), 15.0f);
  // The flash starts with 15 s: one frame of 10 s leaves 5, the second runs it out.
  S.Seconds = 10.0f;
  group->Update();
  EXPECT_TRUE(group->Is_Formation_Flashing());
  group->Update();
  EXPECT_FALSE(group->Is_Formation_Flashing());
  group->Flash_Formation_Button(true);
  group->Close_Formation_Panel();
  EXPECT_FALSE(group->Is_Formation_Flashing());
  // Response 17: the calling member's assist button flashes until it is used.
  group->Flash_Member_Assist(101);
  EXPECT_FLOAT_EQ(group->Get_Rows()[1].AssistFlashTime, 15.0f);
  // Using the button ends its flash at once, before the 15 s are over. The id 999 below belongs to
  // no row, so no row starts to flash.
  group->Handle_Command(GroupInterface::COMMAND_ASSIST + 1);
  EXPECT_FLOAT_EQ(group->Get_Rows()[1].AssistFlashTime, 0.0f);
  group->Flash_Member_Assist(999);
  EXPECT_FLOAT_EQ(group->Get_Rows()[0].AssistFlashTime, 0.0f);
}

// ---- group options and the finder ----

TEST_F(GroupWindows, OptionButtonsFollowTheRoleBothWays) {
  auto* options = Keep(new GroupOptionInterface(nullptr, Link()));
  // The second argument activates the window as it gets its view, so the buttons have their states
  // before any Update.
  options->Set_View(&View, true);
  auto states = [&] {
    return std::vector<bool>{options->Is_Button_Enabled(2), options->Is_Button_Enabled(4), options->Is_Button_Enabled(5),
                             options->Is_Button_Enabled(8)};
  };
  EXPECT_EQ(states(), (std::vector<bool>{true, false, false, false})) << "not grouped";
  Members({"Ann", "Bob"});
  options->Update();
  EXPECT_EQ(states(), (std::vector<bool>{false, true, false, false})) << "member";
  Members({"Ann", "Bob"}, true);
  options->Update();
  EXPECT_EQ(states(), (std::vector<bool>{false, false, true, true})) << "promoted";
  // The leader's buttons must go off again on Update alone, while the window stays open. Checking
  // only the way up would miss a Disband button left on.
  Members({"Ann", "Bob"}, false);
  options->Update();
  EXPECT_EQ(states(), (std::vector<bool>{false, true, false, false})) << "demoted: no Disband left";
  for (uint32_t unused : {9u, 10u, 11u}) EXPECT_TRUE(options->Is_Button_Hidden(unused)) << unused;
}

TEST_F(GroupWindows, OptionsSendLookingFindLeaveAndTheTwoFlags) {
  auto* options = Keep(new GroupOptionInterface(nullptr, Link()));
  options->Set_View(&View, true);
  S.Group.State = 1;
  S.Group.AllowGroupInvite = true;
  // The window was active before the invite flag was set. Closing and opening it makes it take the
  // check marks from the record as it is now.
  options->Deactivate();
  options->Activate();
  EXPECT_TRUE(options->Is_Checked(GroupOptionInterface::COMMAND_INVITES));
  EXPECT_EQ(options->Get_Shown_Text("LOOKING_opt00"), "Look for new Group");
  options->Handle_Command(GroupOptionInterface::COMMAND_LOOKING);
  EXPECT_EQ(options->Get_Shown_Text("LOOKING_opt00"), "Stop Looking");
  options->Handle_Command(GroupOptionInterface::COMMAND_LOOKING);
  EXPECT_EQ(options->Get_Shown_Text("LOOKING_opt00"), "Look for new Group");
  options->Handle_Command(GroupOptionInterface::COMMAND_FIND);
  EXPECT_TRUE(options->Peek_Finder()->Is_Active());
  EXPECT_EQ(options->Get_Shown_Text("FIND_opt00"), "Close List");
  options->Handle_Command(GroupOptionInterface::COMMAND_FIND);
  // Closing the list sends nothing: the one message for both presses is Action(17, 500), sent as
  // it opened.
  EXPECT_FALSE(options->Peek_Finder()->Is_Active()) << "closed without a message";
  options->Update();
  EXPECT_EQ(options->Get_Shown_Text("FIND_opt00"), "Available Recruits");
  options->Handle_Command(GroupOptionInterface::COMMAND_LEAVE);
  options->Handle_Command(GroupOptionInterface::COMMAND_DISBAND);
  // Each press sends the opposite of the present mark. Invites was checked and sends 0; auto split
  // was not and sends 1.
  options->Handle_Command(GroupOptionInterface::COMMAND_INVITES);
  options->Handle_Command(GroupOptionInterface::COMMAND_AUTO_SPLIT);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Option(0, 1), Option(0, 0), Action(17, 500), Action(15, 500), Action(14, 500),
                                        Option(1, 0), Option(3, 1)}));
  EXPECT_FALSE(options->Handle_Command(6));
  EXPECT_FALSE(options->Handle_Command(9));
  options->Handle_Command(GroupOptionInterface::COMMAND_EXIT);
  EXPECT_FALSE(options->Is_Active());
  EXPECT_EQ(options->Get_Pending_Close(), 1);
}

// The count goes low byte first but the four values of each entry high byte first. The values are
// the game id, the level, the race and the profession.
Payload Find_Members(const std::vector<std::array<int32_t, 4>>& entries) {
  Payload p;
  p.Le(int32_t(entries.size()));
  for (const auto& e : entries)
    for (int32_t v : e) p.Net(v);
  return p;
}

TEST_F(GroupWindows, FinderListsOthersByLevelAndSortsEachColumnFromThePacketOrder) {
  GroupFindInterface* finder = nullptr;
  auto* options = Keep(new GroupOptionInterface(nullptr, Link()));
  options->Set_View(&View, true);
  options->Handle_Command(GroupOptionInterface::COMMAND_FIND);
  finder = options->Peek_Finder();
  std::vector<std::array<int32_t, 4>> entries;
  // Levels run from 30 down to 24 and start over after seven entries, so the packet is not in
  // level order and holds many equal levels.
  for (int i = 0; i < 20; ++i) entries.push_back({1000 + i, 30 - i % 7, i % 3, (i + 1) % 3});
  entries[5][0] = 500;  // the player
  // As 7 and 20 share no factor, (i * 7) % 20 takes each value from 0 to 19 once. The players thus
  // get twenty different letters that are not in packet order.
  for (int i = 0; i < 20; ++i) S.Objects[1000 + i] = std::string(1, char('A' + (i * 7) % 20));
  // The finder has no object to take a name from for this id, so it must list the player as
  // "Anonymous" instead of leaving the line out.
  S.Objects.erase(1003);
  auto packet = Find_Members(entries).Read<FindMemberPacketClass>();
  finder->Set_Players(*packet);
  ASSERT_EQ(finder->Get_Shown().size(), 19u) << "the player is left out";
  for (size_t i = 1; i < finder->Get_Shown().size(); ++i) EXPECT_LE(finder->Get_Shown()[i - 1].Level, finder->Get_Shown()[i].Level);
  bool anonymous = false;
  for (const auto& r : finder->Get_Shown()) anonymous = anonymous || (r.GameID == 1003 && r.Name == "Anonymous");
  EXPECT_TRUE(anonymous);
  EXPECT_EQ(finder->Get_Shown_Text("name01_opt01"), finder->Get_Shown()[0].Name);
  // The text names count from 01 and the list from 0, so level08 belongs to entry 7.
  EXPECT_EQ(finder->Get_Shown_Text("level08_opt01"), std::to_string(finder->Get_Shown()[7].Level));
  EXPECT_TRUE(finder->Is_Button_Enabled(GroupFindInterface::COMMAND_LINE_FIRST + 7));

  // Equal keys keep the packet order whatever the sort before.
  entries = {{1, 5, 0, 1}, {2, 5, 0, 1}, {3, 4, 0, 1}, {4, 5, 0, 1}};
  for (int id = 1; id <= 4; ++id) S.Objects[id] = "Same";
  finder->Set_Players(*Find_Members(entries).Read<FindMemberPacketClass>());
  finder->Handle_Command(GroupFindInterface::COMMAND_SORT_NAME);
  std::vector<int32_t> ids;
  for (const auto& r : finder->Get_Shown()) ids.push_back(r.GameID);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4}));
  finder->Handle_Command(GroupFindInterface::COMMAND_SORT_LEVEL);
  ids.clear();
  for (const auto& r : finder->Get_Shown()) ids.push_back(r.GameID);
  EXPECT_EQ(ids, (std::vector<int32_t>{3, 1, 2, 4}));
  EXPECT_FALSE(finder->Is_Button_Enabled(GroupFindInterface::COMMAND_LINE_FIRST + 4)) << "an empty line";
  // The second line holds id 1 after the level sort, so the command goes by the shown order and
  // not by the packet's.
  finder->Handle_Command(GroupFindInterface::COMMAND_LINE_FIRST + 1);
  EXPECT_EQ(S.Targeted, std::vector<int32_t>{1});
}

TEST_F(GroupWindows, FinderTakesUnknownRacesAndProfessionsAsTheFirst) {
  Reports.Clear();
  // Race 3 is past the last one and is taken as race 0, "Ter", while the valid profession 1 stays
  // "Tra". A profession of -1 likewise becomes 0, "War". Each is reported, and neither is used as
  // an index.
  EXPECT_EQ(GroupFindInterface::Race_Profession(3, 1), "Ter/Tra");
  EXPECT_TRUE(Reports.Has("race >= NUMBER_PLAYER_RACES"));
  EXPECT_EQ(GroupFindInterface::Race_Profession(2, -1), "Kal/War");
  EXPECT_TRUE(Reports.Has("prof >= MAX_PLAYER_PROFESSIONS"));
  EXPECT_EQ(GroupFindInterface::Race_Profession(1, 2), "Oss/Exp");
}

// ---- the trade window ----

TEST_F(GroupWindows, TradeCompletesAndClosesAboutTwoSecondsLater) {
  S.Partner = 321;
  S.Avatars[500] = "Dawn Runner";
  S.Avatars[321] = "Vex Orlo";
  auto* trade = Keep(new PlayerTradeInterface(nullptr, Link()));
  trade->Set_View(&View, false);
  trade->Activate();
  EXPECT_EQ(trade->Get_State(), PlayerTradeInterface::UI_OPEN);
  EXPECT_EQ(trade->Get_Shown_Text("RECIPIENT_NAME_TRADE00"), "Vex Orlo");
  EXPECT_EQ(S.PDAOpened, 1);
  // The confirmation line: the last call decides.
  trade->Set_Awaiting(true);
  EXPECT_EQ(trade->Get_Shown_Text(PlayerTradeInterface::CONFIRM_LINE), "Awaiting Trade Confirmation");
  trade->Set_Confirmed(true);
  EXPECT_EQ(trade->Get_Shown_Text(PlayerTradeInterface::CONFIRM_LINE), "Trade has been confirmed");
  trade->Set_Confirmed(false);
  EXPECT_EQ(trade->Get_Shown_Text(PlayerTradeInterface::CONFIRM_LINE), "");

  trade->Trade_Completed();
  EXPECT_EQ(trade->Get_Shown_Text(PlayerTradeInterface::CONFIRM_LINE), "Trading has successfully completed.");
  EXPECT_FALSE(trade->Are_Controls_Enabled());
  EXPECT_FALSE(trade->Is_Button_Enabled(PlayerTradeInterface::COMMAND_CONFIRM));
  // The window stays open for a while so that the player can read the result. Four frames of 0.45
  // s make 1.8 s and leave it open; the fifth makes 2.25 s and closes it, along with the page
  // opened beside it.
  S.Seconds = 0.45f;
  for (int frame = 0; frame < 4; ++frame) trade->Update();
  EXPECT_EQ(trade->Get_State(), PlayerTradeInterface::UI_OPEN) << "1.8 s";
  trade->Update();
  EXPECT_EQ(trade->Get_State(), PlayerTradeInterface::UI_CLOSED) << "2.25 s";
  EXPECT_EQ(S.PDAClosed, 1);
}

TEST_F(GroupWindows, TradeButtonsAndCreditOffersSendTheirActions) {
  S.Partner = 321;
  S.Money = 500;
  auto* trade = Keep(new PlayerTradeInterface(nullptr, Link()));
  trade->Activate();
  trade->Handle_Command(PlayerTradeInterface::COMMAND_CONFIRM);
  trade->Handle_Command(PlayerTradeInterface::COMMAND_CANCEL);
  // Exit sends the same action 22 as Cancel, so leaving the window also calls off the trade for
  // the partner.
  trade->Handle_Command(PlayerTradeInterface::COMMAND_EXIT);
  EXPECT_FALSE(trade->Handle_Command(PlayerTradeInterface::COMMAND_BACK));
  trade->Handle_Command(PlayerTradeInterface::COMMAND_CREDITS);
  EXPECT_TRUE(trade->Is_Credit_Entry_Open());
  EXPECT_FALSE(trade->Are_Controls_Enabled());
  // The test gives the answer itself, as the popup would. The controls were off while the entry
  // was open and must come back whether the answer is taken or not.
  trade->Take_Credit_Entry(true, "100");
  EXPECT_TRUE(trade->Are_Controls_Enabled());
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Action(21, 321), Action(22, 321), Action(22, 321), Action(24, 321, 100)}));
  // 500 credits with 100 offered: up to 600.
  for (const char* refused : {"601", "-5", "+5", "1e3", " 600", "600 ", "", "4294967296", "99999999999999999999999"}) {
    trade->Take_Credit_Entry(true, refused);
    EXPECT_TRUE(Sent().empty()) << refused;
    EXPECT_EQ(trade->Get_Offered_Credits(), 100u) << refused;
  }
  trade->Take_Credit_Entry(true, "600");
  EXPECT_EQ(Sent(), std::vector<Bytes>{Action(24, 321, 600)});
  EXPECT_EQ(trade->Get_Shown_Text("CRED1_TRADE00"), "600");
  // The player's own credits come from the link, which still says 500, so this line does not
  // follow the offer.
  EXPECT_EQ(trade->Get_Shown_Text("CREDITS_TRADE00"), "500");
  trade->Take_Credit_Entry(false, "5");
  EXPECT_TRUE(Sent().empty()) << "a cancelled entry";
  // Each change of the player's offer is told once.
  S.OfferChanged = true;
  trade->Update();
  trade->Update();
  EXPECT_EQ(Sent(), std::vector<Bytes>{Action(23, 321)});
  trade->Deactivate();
  // Closing twice is harmless, which TearDown relies on when it deactivates the window once more.
  trade->Deactivate();
  EXPECT_EQ(trade->Get_State(), PlayerTradeInterface::UI_CLOSED);
}

TEST(PlayerTrade, CreditsAreDigitsWithinTheLimit) {
  uint32_t amount = 0;
  EXPECT_TRUE(PlayerTradeInterface::Parse_Credits("0", 0, amount));
  // A limit of 2^40 is far above what the field holds, so the signed 32-bit maximum decides here.
  // In the last line the given limit decides: 12 is refused against 11.
  EXPECT_TRUE(PlayerTradeInterface::Parse_Credits("2147483647", 1ull << 40, amount));
  EXPECT_EQ(amount, 2147483647u);
  EXPECT_FALSE(PlayerTradeInterface::Parse_Credits("2147483648", 1ull << 40, amount));
  EXPECT_FALSE(PlayerTradeInterface::Parse_Credits("4294967296", 1ull << 40, amount));
  EXPECT_FALSE(PlayerTradeInterface::Parse_Credits("12", 11, amount));
}

// The offer goes out in a signed 32-bit field: a richer player still cannot offer more than it holds,
// and a refused amount is dropped without a word, leaving the standing offer.
TEST_F(GroupWindows, ACreditOfferLargerThanTheActionFieldHoldsIsRefused) {
  S.Partner = 321;
  // The largest amount of money the link can give, so the player's means never refuse an amount up
  // to 4294967295 and only the field's size can.
  S.Money = UINT32_MAX;
  auto* trade = Keep(new PlayerTradeInterface(nullptr, Link()));
  trade->Activate();
  Sent();
  const struct {
    const char* Text;
    bool Taken;
  } cases[] = {
      {"2147483646", true},  {"2147483647", true},  {"2147483648", false},
      {"4294967295", false}, {"4294967296", false}, {"18446744073709551616", false},
  };
  for (const auto& c : cases) {
    // Each case starts from a standing offer of 5, whose message is dropped. A refused amount must
    // leave exactly this 5, not the amount of the case before and not 0.
    trade->Take_Credit_Entry(true, "5");
    Sent();
    trade->Take_Credit_Entry(true, c.Text);
    const std::vector<Bytes> sent = Sent();
    if (c.Taken) {
      EXPECT_EQ(sent, std::vector<Bytes>{Action(24, 321, int32_t(std::stoll(c.Text)))}) << c.Text;
      EXPECT_EQ(std::to_string(trade->Get_Offered_Credits()), c.Text);
      EXPECT_EQ(trade->Get_Shown_Text("CRED1_TRADE00"), c.Text);
    } else {
      EXPECT_TRUE(sent.empty()) << c.Text;
      EXPECT_EQ(trade->Get_Offered_Credits(), 5u) << c.Text;
    }
    EXPECT_TRUE(trade->Are_Controls_Enabled()) << c.Text;
  }
}

// ---- the job board ----

Payload Job_List(const std::vector<JobEntryClass>& jobs) {
  Payload p;
  p.Le(int32_t(jobs.size()));
  for (const JobEntryClass& j : jobs) p.Le(j.JobID).Le(j.Category).Le(j.Duration).Le(j.Number).Text(j.FirstText).Text(j.SecondText).Text(j.ThirdText);
  return p;
}
// Maps the names the board shows to the plain fields of the message: level to Number, time to
// Duration, title to FirstText and sponsor to SecondText.
JobEntryClass Job(int32_t id, int32_t category, int32_t level, const char* title, int32_t time = 0, const char* sponsor = "Guild") {
  JobEntryClass j;
  j.JobID = id;
  j.Category = category;
  j.Number = level;
  j.Duration = time;
  j.FirstText = title;
  j.SecondText = sponsor;
  j.ThirdText = "Credits";
  return j;
}
// Gives the job ids in the order shown, so one comparison checks both the filter by category and
// the sort.
std::vector<int32_t> Ids(const JobBoardInterface& board) {
  std::vector<int32_t> ids;
  for (const JobRecord& r : board.Get_Shown()) ids.push_back(r.JobID);
  return ids;
}
std::unique_ptr<JobAcceptReplyPacketClass> Reply(int32_t id, int32_t status, int32_t seconds = 0) {
  return Payload().Le(id).Le(status).Le(seconds).Read<JobAcceptReplyPacketClass>();
}

TEST_F(GroupWindows, JobBoardOpensOnCombatAndSortsLevelsAsNumbers) {
  auto* board = Keep(new JobBoardInterface(nullptr, Link()));
  board->Activate();
  EXPECT_EQ(Sent(), std::vector<Bytes>{Starbase(6, 0)});
  EXPECT_EQ(S.Triggers, std::vector<int32_t>{27});
  EXPECT_EQ(board->Get_Shown_Text("TITLE_JNEWS00"), "COMBAT JOBS");
  EXPECT_TRUE(board->Get_Shown().empty());
  // Jobs 1, 3 and 4 are in category 0 and the other two must stay hidden. "Bounty" comes first,
  // then the two "Escort" jobs by level, 9 before 100.
  board->Add_Jobs(*Job_List({Job(1, 0, 100, "Escort"), Job(2, 1, 3, "Haul"), Job(3, 0, 9, "Escort", 2), Job(4, 0, 10, "Bounty", 1),
                             Job(5, 2, 1, "Survey")})
                       .Read<JobListPacketClass>());
  EXPECT_EQ(Ids(*board), (std::vector<int32_t>{4, 3, 1})) << "titles, then levels";
  EXPECT_EQ(board->Get_Shown_Text("Level02_JNEWS00"), "9");
  EXPECT_EQ(board->Get_Shown_Text("Time02_JNEWS00"), "Long");
  EXPECT_EQ(board->Get_Shown_Text("Time03_JNEWS00"), "Short");
  board->Handle_Command(JobBoardInterface::COMMAND_SORT_FIRST + 1);
  // As text the order would be 10, 100, 9; as numbers it is 9, 10, 100.
  EXPECT_EQ(Ids(*board), (std::vector<int32_t>{3, 4, 1})) << "9, 10, 100";
  board->Handle_Command(JobBoardInterface::COMMAND_SORT_FIRST + 1);
  // Choosing the column that already leads turns the order round.
  EXPECT_EQ(Ids(*board), (std::vector<int32_t>{1, 4, 3})) << "reversed";
  // The reverse mark belongs to the level sort, which now breaks ties. Titles rise again, so
  // "Bounty" (4) leads, but the two "Escort" jobs keep the falling levels: 100 (1) before 9 (3).
  board->Handle_Command(JobBoardInterface::COMMAND_SORT_FIRST + 0);  // title first; reverse stays on
  EXPECT_EQ(Ids(*board), (std::vector<int32_t>{4, 1, 3})) << "titles ascending, the equal titles by level reversed";
  board->Handle_Command(JobBoardInterface::COMMAND_SORT_FIRST + 0);  // title again: reverse off
  EXPECT_EQ(Ids(*board), (std::vector<int32_t>{4, 3, 1}));
  // Time, then level: levels decide, times break ties, then titles.
  board->Handle_Command(JobBoardInterface::COMMAND_SORT_FIRST + 3);
  board->Handle_Command(JobBoardInterface::COMMAND_SORT_FIRST + 1);
  EXPECT_EQ(Ids(*board), (std::vector<int32_t>{3, 4, 1}));
  board->Handle_Command(JobBoardInterface::COMMAND_CATEGORY_FIRST + 1);
  EXPECT_EQ(board->Get_Shown_Text("TITLE_JNEWS00"), "TRADE JOBS");
  EXPECT_EQ(Ids(*board), (std::vector<int32_t>{2}));
}

TEST_F(GroupWindows, JobBoardShowsTenLinesAndKeepsTheSelectionByJob) {
  auto* board = Keep(new JobBoardInterface(nullptr, Link()));
  board->Activate();
  std::vector<JobEntryClass> jobs;
  // Twelve jobs titled B to M, two more than the board has lines. The tenth line shows K, and the
  // title A is left free for a job that later sorts ahead of all of them.
  for (int i = 0; i < 12; ++i) jobs.push_back(Job(10 + i, 0, 1, std::string(1, char('B' + i)).c_str()));
  board->Add_Jobs(*Job_List(jobs).Read<JobListPacketClass>());
  EXPECT_EQ(board->Get_Shown_Text("Type10_JNEWS00"), "K");
  EXPECT_TRUE(board->Is_Button_Enabled(JobBoardInterface::COMMAND_LINE_FIRST + 9));
  Sent();
  board->Handle_Command(JobBoardInterface::COMMAND_LINE_FIRST + 2);
  EXPECT_EQ(board->Get_Selected_Job(), 12);
  // Choosing the third line asks the server for that job's description by its id. Accept is
  // checked only after the description has come.
  EXPECT_EQ(Sent(), std::vector<Bytes>{Starbase(7, 12)});
  EXPECT_TRUE(board->Is_Text_Alt("Type03_JNEWS00"));
  board->Show_Description(*Payload().Le(12).Byte(1).Text("Find D").Text("Go there.").Read<JobDescriptionPacketClass>());
  EXPECT_EQ(board->Get_Shown_Text("JOB_TITLE_JNEWS00"), "Find D");
  EXPECT_TRUE(board->Is_Button_Enabled(JobBoardInterface::COMMAND_ACCEPT));
  // A job that sorts first, and the same job sent again, changed: one entry, the selection follows it.
  board->Add_Jobs(*Job_List({Job(30, 0, 1, "A"), Job(12, 0, 1, "D2")}).Read<JobListPacketClass>());
  EXPECT_EQ(board->Get_Shown().size(), 13u);
  EXPECT_EQ(board->Get_Selection(), 3);
  EXPECT_EQ(board->Get_Shown()[3].Title, "D2");
  // Removing the selected job leaves no selection. The next job must not slip into its place, or
  // Accept would ask for a job the player never chose.
  board->Remove_Job(12);
  EXPECT_EQ(board->Get_Selection(), -1);
  EXPECT_EQ(board->Get_Selected_Job(), 0);
}

TEST_F(GroupWindows, JobBoardWaitsForAnswersButAlwaysCloses) {
  auto* board = Keep(new JobBoardInterface(nullptr, Link()));
  board->Activate();
  board->Add_Jobs(*Job_List({Job(1, 0, 1, "A"), Job(2, 0, 1, "B")}).Read<JobListPacketClass>());
  board->Handle_Command(JobBoardInterface::COMMAND_LINE_FIRST);
  EXPECT_EQ(board->Get_Pending(), JobBoardInterface::REQUEST_DESCRIPTION);
  Sent();
  // While an answer is awaited, another line or category is refused with false and nothing is
  // sent, so the answer still meets the job it was asked for.
  EXPECT_FALSE(board->Handle_Command(JobBoardInterface::COMMAND_LINE_FIRST + 1));
  EXPECT_FALSE(board->Handle_Command(JobBoardInterface::COMMAND_CATEGORY_FIRST + 2));
  EXPECT_TRUE(Sent().empty());
  // An answer that never comes gives the board back.
  S.Seconds = 6.0f;
  board->Update();
  EXPECT_EQ(board->Get_Pending(), JobBoardInterface::REQUEST_DESCRIPTION);
  board->Update();
  EXPECT_EQ(board->Get_Pending(), JobBoardInterface::REQUEST_NONE);
  // The selection lasts through the lost answer, so job 1 can be accepted without its description.
  // This request is then pending as well, which is the state the exit below must get through.
  board->Handle_Command(JobBoardInterface::COMMAND_ACCEPT);
  EXPECT_EQ(Sent(), std::vector<Bytes>{Starbase(8, 1)});
  EXPECT_TRUE(board->Handle_Command(JobBoardInterface::COMMAND_EXIT)) << "closing is never refused";
  EXPECT_EQ(board->Get_State(), JobBoardInterface::UI_CLOSED);
  EXPECT_EQ(Sent(), std::vector<Bytes>{Starbase(9, 0)});
  EXPECT_EQ(S.Triggers, (std::vector<int32_t>{27, 28}));
}

TEST_F(GroupWindows, JobAcceptRepliesShowTheirTextsAndRemoveTheJobTheyName) {
  struct Case {
    int32_t Category;
    int32_t Status;
    int32_t Seconds;
    const char* Title;
    const char* Text;
    bool Removed;
  };
  const Case cases[] = {
      {1, 0, 0, "Acquiring Trade Job", "The (Haul ore) mission will be added to your computer if you satisfy the cargo requirements of this mission", true},
      {0, 0, 0, "Job Accepted", "The (Haul ore) mission has been successfully added to your computer", true},
      {0, 1, 0, "Job no longer available", "The (Haul ore) mission has either just been taken by another player or has been retracted by the sponsor", true},
      {0, 2, 0, "Cannot Accept another mission", "You already have the maximum number of missions. Please complete them before requesting another job", false},
      {0, 3, 59, "Cannot Accept another mission now", "You have to wait another 1 min before your computer is ready to accept another mission", false},
      {0, 3, 150, "Cannot Accept another mission now", "You have to wait another 2 min before your computer is ready to accept another mission", false},
  };
  for (const Case& c : cases) {
    auto* board = Keep(new JobBoardInterface(nullptr, Link()));
    board->Activate();
    board->Handle_Command(JobBoardInterface::COMMAND_CATEGORY_FIRST + uint32_t(c.Category));
    board->Add_Jobs(*Job_List({Job(7, c.Category, 2, "Haul ore"), Job(8, c.Category, 2, "Other")}).Read<JobListPacketClass>());
    // The selected job 8 differs from job 7 in the reply. A board that removed its selection
    // instead of the job named by the reply would leave the wrong id in the list.
    board->Handle_Command(JobBoardInterface::COMMAND_LINE_FIRST + 1);  // "Other" is selected
    board->Show_Description(*Payload().Le(8).Byte(1).Text("Haul ore").Text("-").Read<JobDescriptionPacketClass>());
    board->Handle_Command(JobBoardInterface::COMMAND_ACCEPT);
    board->Accept_Reply(*Reply(7, c.Status, c.Seconds));
    EXPECT_EQ(board->Get_Shown_Text("JOB_TITLE_JNEWS00"), c.Title) << c.Status;
    EXPECT_EQ(board->Get_Shown_Text("WRAP_DETAIL_JNEWS00"), c.Text) << c.Status;
    EXPECT_EQ(board->Get_Pending(), JobBoardInterface::REQUEST_NONE);
    EXPECT_FALSE(board->Is_Button_Enabled(JobBoardInterface::COMMAND_ACCEPT));
    // Statuses 0 and 1 take the job off the board, as it was given to someone or withdrawn. With 2
    // and 3 the player is refused but the job is still on offer, so both stay.
    std::vector<int32_t> left = c.Removed ? std::vector<int32_t>{8} : std::vector<int32_t>{7, 8};
    EXPECT_EQ(Ids(*board), left) << "the reply's job goes, not the selected one";
  }
}

// Runs the fuzz entries as a plain test, so that ordinary test runs cover messages cut short as
// well as whole ones.
TEST(GroupMessagesFuzz, EntriesRunOverTheirSeedsAndCuts) {
  struct Entry {
    const char* Name;
    int (*Run)(const uint8_t*, size_t);
  };
  ReportCapture reports;
  for (const Entry& e : {Entry{"group_data", &Tess_Fuzz_Group_Data}, Entry{"trade_messages", &Tess_Fuzz_Trade_Messages},
                         Entry{"find_member", &Tess_Fuzz_Find_Member}, Entry{"job_messages", &Tess_Fuzz_Job_Messages}}) {
    std::ifstream in(std::string(TESS_TEST_DATA) + "/../../fuzz/corpus/" + e.Name + "/seed_0", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string seed = bytes.str();
    // A file that cannot be opened reads as empty. Without this check the loop below would run on
    // an empty input alone and pass.
    ASSERT_FALSE(seed.empty()) << e.Name;
    // The end is included, so the entry gets each shorter beginning of the seed, from no bytes at
    // all up to the whole message. Each run must return 0.
    for (size_t cut = 0; cut <= seed.size(); ++cut) EXPECT_EQ(e.Run(reinterpret_cast<const uint8_t*>(seed.data()), cut), 0) << e.Name;
  }
}

}  // namespace
