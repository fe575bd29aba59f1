// The chat service's windows with a session link that records: the friends list, the ignore list, the
// private channel dialogs, the channel member list, the guild window and its guild list. What each
// sends is checked as the request the link received; what each shows as the texts and button states the
// window set. The text popup is a fake put in the chat's hook the way the program's start-up puts the
// slot windows' popup there.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Client/interface/gd_slider.h"
#include "app/Client/social/social_dialog.h"
#include "app/Client/social/social_windows.h"
#include "app/Client/social/ui_channel_members.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/ui_friends.h"
#include "app/Client/social/ui_guild.h"
#include "app/Client/social/ui_guild_list.h"
#include "app/Client/social/ui_playeropt.h"
#include "app/Client/social/ui_radio_entry.h"
#include "app/shared/game_def_text.h"
#include "chat_link_fake.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/support/report_capture.h"

extern "C" int Tess_Fuzz_Chat_Service_Lists(const uint8_t* data, size_t size);

namespace {

using Strings = std::vector<std::string>;

// The popup: a window of its own whose result and text the test sets.
struct FakePopup : TextEntryPopup {
  struct PopupWindow : InterfaceClass {};
  FakePopup(int32_t mode, int32_t length, bool name) : Mode(mode), Length(length), Name(name) { Made().push_back(this); }
  ~FakePopup() override {
    std::erase(Made(), this);
    Win->Release_Ref();
  }
  InterfaceClass* Window() override { return Win; }
  void Set_Title(const char* text) override { Title = text; }
  void Set_Text(const char* text) override { Text = text; }
  std::string Get_Text() override { return Text; }
  int32_t Get_Result() override { return Win->Is_Active() ? Result : RESULT_OPEN; }
  static std::vector<FakePopup*>& Made() {
    static std::vector<FakePopup*> made;
    return made;
  }
  PopupWindow* Win = new PopupWindow;
  int32_t Mode, Length;
  bool Name;
  std::string Title, Text;
  int32_t Result = RESULT_OPEN;
};

class ChatService : public ::testing::Test {
 protected:
  void SetUp() override {
    ChatWorldHooks hooks = Get_Chat_World_Hooks();
    hooks.Create_Text_Entry = [](ViewClass*, int32_t mode, int32_t length, bool name) -> TextEntryPopup* {
      return new FakePopup(mode, length, name);
    };
    Previous = Set_Chat_World_Hooks(hooks);
  }
  void TearDown() override {
    for (ChatPanelBaseClass* window : Windows) {
      window->Set_View(nullptr, false);
      window->Release_Ref();
    }
    Panel->Release_Ref();
    Set_Chat_World_Hooks(Previous);
  }
  template <class Window>
  Window* Open(int32_t kind, int32_t mode = 0, const char* text = nullptr) {
    auto* window = dynamic_cast<Window*>(Make_Chat_Service_Window(Panel, kind, mode, text));
    EXPECT_NE(window, nullptr);
    Windows.push_back(window);
    window->Set_View(&View, true);
    return window;
  }
  // The requests sent since the last look.
  Strings Sent() {
    Strings sent = Link->Packets;
    Link->Packets.clear();
    return sent;
  }
  // "request <kind> <player id 77> <channel>|<text>|<player>" as the fake link writes it.
  static std::string Request(int kind, const std::string& player = {}, const std::string& channel = {},
                             const std::string& text = {}) {
    return "request " + std::to_string(kind) + " 77 " + channel + "|" + text + "|" + player;
  }
  static std::string Chat(const std::string& text) { return "chat 3 " + text; }

  ReportCapture Reports;
  UITestView View;
  FakeChatLink* Link = new FakeChatLink;
  ChatPanelInterface* Panel = new ChatPanelInterface(nullptr, Link);
  std::vector<ChatPanelBaseClass*> Windows;
  ChatWorldHooks Previous;
};

// ---- friends ----

Strings Names(const std::vector<FriendRecord>& records) {
  Strings names;
  for (const FriendRecord& r : records) names.push_back(r.Name);
  return names;
}

TEST_F(ChatService, FriendsByStatusShowOnlineFirstAndOfflineLastDimmed) {
  auto* friends = Open<FriendsInterface>(CHAT_DIALOG_FRIENDS);
  EXPECT_EQ(Sent(), Strings{Request(24)}) << "opening asks for the list";
  EXPECT_EQ(friends->Get_Sort_Mode(), FriendsInterface::SORT_BY_STATUS);
  // "Offline" with a capital O would come before "Sol" by the bytes alone.
  ASSERT_TRUE(friends->Set_List({"Zed", "Kim", "Ann", "Bob", "Cy"}, {"offline", "Vega", "Sol", "Offline", "Sol"}));
  EXPECT_EQ(Names(friends->Get_Shown()), (Strings{"Ann", "Cy", "Kim", "Bob", "Zed"}));
  for (int line = 0; line < 5; ++line) {
    const float expected = line < 3 ? 1.0f : 0.5f;
    EXPECT_EQ(friends->Get_Text_Intensity(FriendsInterface::Name_Text(line)), expected) << line;
    EXPECT_EQ(friends->Get_Text_Intensity(FriendsInterface::Location_Text(line)), expected) << line;
    // Online names carry the underscore mark, offline ones not; the status text never.
    EXPECT_EQ(friends->Is_Text_Underlined(FriendsInterface::Name_Text(line)), line < 3) << line;
    EXPECT_FALSE(friends->Is_Text_Underlined(FriendsInterface::Location_Text(line))) << line;
  }
  EXPECT_EQ(friends->Get_Shown_Text(FriendsInterface::Name_Text(5)), " ");
  EXPECT_FALSE(friends->Is_Button_Enabled(FriendsInterface::COMMAND_LINE_FIRST + 5));
  // By name: byte order, equal names in arrival order.
  ASSERT_TRUE(friends->Handle_Command(FriendsInterface::COMMAND_SORT_NAME));
  friends->Set_List({"bob", "Alice", "carl", "Alice"}, {"Sol", "offline", "Sol", "Vega"});
  EXPECT_EQ(Names(friends->Get_Shown()), (Strings{"Alice", "Alice", "bob", "carl"}));
  EXPECT_EQ(friends->Get_Shown()[0].Status, "offline");
  // Single changes from the friend events.
  friends->Add_Friend_Entry("Abe", "Sol");
  friends->Remove_Friend_Entry("ALICE");
  friends->Remove_Friend_Entry("Alice");
  EXPECT_EQ(Names(friends->Get_Shown()), (Strings{"Abe", "Alice", "bob", "carl"}));
  EXPECT_EQ(friends->Get_Shown()[1].Status, "Vega");
}

TEST_F(ChatService, FriendsListWhoseCountsDifferIsReportedAndKept) {
  auto* friends = Open<FriendsInterface>(CHAT_DIALOG_FRIENDS);
  friends->Set_List({"Ann"}, {"Sol"});
  Reports.Clear();
  EXPECT_FALSE(friends->Set_List({"Bob", "Cy"}, {"Sol"}));
  EXPECT_TRUE(Reports.Has("player_list_size != location_list_size"));
  EXPECT_EQ(Names(friends->Get_Shown()), Strings{"Ann"});
}

TEST_F(ChatService, FriendsRequestsOfTheButtonsCheckBoxesAndPopup) {
  Link->Bools[FriendsInterface::OPTION] = false;
  auto* friends = Open<FriendsInterface>(CHAT_DIALOG_FRIENDS);
  Sent();
  EXPECT_TRUE(friends->Is_Checked(FriendsInterface::COMMAND_EVERYBODY));
  // Checking "only friends" twice sends 28 once; "everybody" sends 29.
  friends->Handle_Command(FriendsInterface::COMMAND_ONLY_FRIENDS);
  friends->Handle_Command(FriendsInterface::COMMAND_ONLY_FRIENDS);
  EXPECT_EQ(Sent(), Strings{Request(28)});
  EXPECT_TRUE(friends->Is_Checked(FriendsInterface::COMMAND_ONLY_FRIENDS));
  EXPECT_FALSE(friends->Is_Checked(FriendsInterface::COMMAND_EVERYBODY));

  friends->Set_List({"Ann", "Bob"}, {"Sol", "offline"});
  friends->Handle_Command(FriendsInterface::COMMAND_REMOVE);
  EXPECT_TRUE(Reports.Has("Selection < 0 || Selection >= list_size"));
  EXPECT_EQ(Sent(), Strings{});
  friends->Handle_Command(FriendsInterface::COMMAND_LINE_FIRST + 1);
  EXPECT_TRUE(friends->Is_Button_Enabled(FriendsInterface::COMMAND_REMOVE));
  friends->Handle_Command(FriendsInterface::COMMAND_REMOVE);
  EXPECT_EQ(Sent(), Strings{Request(9, "Bob")});
  // Chatting with an offline friend is refused with a line; with an online one starts a tell.
  friends->Handle_Command(FriendsInterface::COMMAND_SEND_MESSAGE);
  EXPECT_EQ(Link->Messages, Strings{"11 Friend not online."});
  friends->Handle_Command(FriendsInterface::COMMAND_LINE_FIRST + 0);
  friends->Handle_Command(FriendsInterface::COMMAND_SEND_MESSAGE);
  EXPECT_EQ(Panel->Get_Correspondent(0), "Ann");
  EXPECT_EQ(Link->Talks, std::vector<bool>{true});

  // The target (a player's ship outside the starbase) and the group's members.
  Link->Objects[5] = "Vex";
  Link->TargetID = 5;
  Link->TargetIsPlayer = true;
  friends->Update();
  EXPECT_TRUE(friends->Is_Button_Enabled(FriendsInterface::COMMAND_ADD_TARGET));
  friends->Handle_Command(FriendsInterface::COMMAND_ADD_TARGET);
  EXPECT_EQ(Sent(), Strings{Request(8, "Vex")});
  Link->Starbase = true;
  friends->Update();
  EXPECT_FALSE(friends->Is_Button_Enabled(FriendsInterface::COMMAND_ADD_TARGET));
  friends->Handle_Command(FriendsInterface::COMMAND_ADD_TARGET);
  EXPECT_EQ(Sent(), Strings{});

  // The name popup: letters of a name, at most 20; a confirmed name is added, an empty one is not.
  ASSERT_EQ(FakePopup::Made().size(), 1u);
  FakePopup* popup = FakePopup::Made()[0];
  EXPECT_EQ(popup->Title, "Friend Player");
  EXPECT_EQ(popup->Mode, 1);
  EXPECT_EQ(popup->Length, 20);
  for (const char* typed : {"", "Kel"}) {
    friends->Handle_Command(FriendsInterface::COMMAND_ADD);
    EXPECT_TRUE(popup->Win->Is_Active());
    EXPECT_FALSE(friends->Is_Button_Enabled(FriendsInterface::COMMAND_EXIT)) << "buttons wait for the popup";
    popup->Text = typed;
    popup->Result = TextEntryPopup::RESULT_CONFIRMED;
    friends->Update();
    EXPECT_FALSE(popup->Win->Is_Active());
    EXPECT_TRUE(friends->Is_Button_Enabled(FriendsInterface::COMMAND_EXIT));
  }
  EXPECT_EQ(Sent(), Strings{Request(8, "Kel")});

  // The choice outlives the window: the option takes it and the file is saved.
  EXPECT_FALSE(Link->Bools[FriendsInterface::OPTION]);
  friends->Handle_Command(FriendsInterface::COMMAND_EXIT);
  EXPECT_EQ(friends->Get_Pending_Close(), 1);
  EXPECT_FALSE(friends->Is_Active());
  Windows.clear();
  friends->Set_View(nullptr, false);
  friends->Release_Ref();
  EXPECT_TRUE(Link->Bools[FriendsInterface::OPTION]);
  EXPECT_EQ(Link->Saves, 1);
}

// ---- ignore list ----

TEST_F(ChatService, IgnoreListSortsByBytesAndSendsItsRequests) {
  auto* ignore = Open<PlayerOptionInterface>(CHAT_DIALOG_IGNORE_LIST);
  EXPECT_EQ(Sent(), Strings{Request(23)});
  ignore->Set_List({"bob", "Alice", "carl"});
  EXPECT_EQ(ignore->Get_Shown(), (Strings{"Alice", "bob", "carl"}));
  ignore->Add_Name("Bob");
  ignore->Add_Name("Alice");
  EXPECT_EQ(ignore->Get_Shown(), (Strings{"Alice", "Alice", "Bob", "bob", "carl"}));
  // An unignore that differs only in case removes nothing.
  ignore->Remove_Name("BOB");
  EXPECT_EQ(ignore->Get_Shown().size(), 5u);
  ignore->Remove_Name("Bob");
  EXPECT_EQ(ignore->Get_Shown(), (Strings{"Alice", "Alice", "bob", "carl"}));

  ignore->Handle_Command(PlayerOptionInterface::COMMAND_LINE_FIRST + 2);
  EXPECT_EQ(ignore->Get_Selection(), 2);
  EXPECT_TRUE(ignore->Is_Button_Enabled(PlayerOptionInterface::COMMAND_REMOVE));
  ignore->Handle_Command(PlayerOptionInterface::COMMAND_REMOVE);
  EXPECT_EQ(Sent(), Strings{Request(11, "bob")});
  // A click past the list selects nothing; every rebuild drops the selection.
  ignore->Handle_Command(PlayerOptionInterface::COMMAND_LINE_FIRST + 6);
  EXPECT_EQ(ignore->Get_Selection(), 2);
  ignore->Add_Name("dan");
  EXPECT_EQ(ignore->Get_Selection(), -1);
  EXPECT_FALSE(ignore->Is_Button_Enabled(PlayerOptionInterface::COMMAND_REMOVE));

  // Ignoring the target: a player outside the starbase only.
  Link->Objects[5] = "Vex";
  Link->TargetID = 5;
  Link->TargetIsPlayer = true;
  Link->Starbase = true;
  ignore->Update();
  EXPECT_FALSE(ignore->Is_Button_Enabled(PlayerOptionInterface::COMMAND_IGNORE_TARGET));
  ignore->Handle_Command(PlayerOptionInterface::COMMAND_IGNORE_TARGET);
  EXPECT_EQ(Sent(), Strings{});
  Link->Starbase = false;
  ignore->Update();
  ignore->Handle_Command(PlayerOptionInterface::COMMAND_IGNORE_TARGET);
  EXPECT_EQ(Sent(), Strings{Request(10, "Vex")});

  // The popup: an empty text sends nothing but closes it and gives the buttons back.
  FakePopup* popup = FakePopup::Made().at(0);
  EXPECT_EQ(popup->Title, "Ignore Player");
  ignore->Handle_Command(PlayerOptionInterface::COMMAND_ADD);
  EXPECT_FALSE(ignore->Is_Button_Enabled(PlayerOptionInterface::COMMAND_EXIT));
  popup->Result = TextEntryPopup::RESULT_CONFIRMED;
  ignore->Update();
  EXPECT_EQ(Sent(), Strings{});
  EXPECT_FALSE(popup->Win->Is_Active());
  EXPECT_TRUE(ignore->Is_Button_Enabled(PlayerOptionInterface::COMMAND_EXIT));
}

// Seven lines under the slider: ten names give top lines 0 to 3; the last lines past the list are
// blank with their buttons off.
TEST_F(ChatService, ListsScrollSevenLinesOverTenNames) {
  auto* ignore = Open<PlayerOptionInterface>(CHAT_DIALOG_IGNORE_LIST);
  auto* members = Open<ChannelMemberListInterface>(CHAT_DIALOG_CHANNEL_MEMBERS);
  const Strings ten = {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"};
  ignore->Set_List(ten);
  members->Set_Members(ten);
  for (float value : {0.0f, 2.0f, 3.0f, 9.0f}) {
    ignore->Peek_Slider()->Set_Value(value, true);
    members->Peek_Slider()->Set_Value(value, true);
    ignore->Update();
    members->Update();
    const int top = std::min(int(value), 3);
    EXPECT_EQ(ignore->Get_Top_Line(), top) << value;
    EXPECT_EQ(members->Get_Top_Line(), top) << value;
    EXPECT_EQ(ignore->Get_Shown_Text(PlayerOptionInterface::Line_Text(0)), ten[size_t(top)]);
    EXPECT_EQ(members->Get_Shown_Text(ChannelMemberListInterface::Line_Text(6)), ten[size_t(top + 6)]);
  }
  members->Set_Members({"x", "y"});
  EXPECT_EQ(members->Get_Shown_Text(ChannelMemberListInterface::Line_Text(2)), " ");
  EXPECT_FALSE(members->Is_Button_Enabled(ChannelMemberListInterface::COMMAND_LINE_FIRST + 2));
  EXPECT_TRUE(members->Is_Button_Enabled(ChannelMemberListInterface::COMMAND_LINE_FIRST + 1));
}

// ---- private channels ----

TEST_F(ChatService, JoiningAChannelLeavesTheOldOneAndWaitsForTheServer) {
  auto* entry = Open<ChannelEntryInterface>(CHAT_DIALOG_CHANNEL_ENTRY);
  EXPECT_EQ(entry->Get_Shown_Text(ChannelEntryInterface::TITLE), "Join Private Channel");
  // Nothing monitored: only the enter request, with an empty password.
  EXPECT_TRUE(entry->Join_Channel("42"));
  EXPECT_EQ(Sent(), Strings{Request(6, "", "42", "")});
  EXPECT_EQ(Panel->Get_Channel_Name(), "42");
  EXPECT_TRUE(Panel->Is_Request_Pending());
  // While that waits another join is refused with the pending text.
  EXPECT_FALSE(entry->Join_Channel("43"));
  EXPECT_EQ(Sent(), Strings{});
  EXPECT_EQ(Link->Messages, Strings{"13 Another request is pending. Cannot join a new channel. "});
  // With a channel monitored the old one is left first.
  Panel->Set_Request_Pending(false);
  EXPECT_TRUE(entry->Join_Channel("7"));
  EXPECT_EQ(Sent(), (Strings{Request(7, "", "42"), Request(6, "", "7", "")}));
  // Numbers of more than four digits, letters or nothing: reported, nothing sent.
  Panel->Set_Request_Pending(false);
  for (const char* bad : {"12345", "", "4a"}) {
    Reports.Clear();
    EXPECT_FALSE(entry->Join_Channel(bad)) << bad;
    EXPECT_TRUE(Reports.Contains("1 to 4 digits")) << bad;
  }
  EXPECT_EQ(Sent(), Strings{});
}

TEST_F(ChatService, StatusDialogModesShowTheirTextsAndButtons) {
  struct Case {
    int Mode;
    const char* Channel;
    const char* Title;
    const char* Labels[3];
    bool Button02, Button03;
  };
  const Case cases[] = {
      {0, "12", "Channel 12", {"Leave", "Members", "Change"}, true, true},
      {0, "", "No Channel", {"Cancel", "", "Join"}, false, true},
      {1, "", "Private Channels", {"Existing", "", "New"}, false, true},
      {2, "", "No Channels Available", {"OK", "", " "}, false, false},
      {3, "12", "Channel 12 Created!", {"No", "", "Yes"}, false, true},
  };
  for (const Case& c : cases) {
    auto* radio = Open<RadioMainInterface>(CHAT_DIALOG_PRIVATE_CHANNEL, c.Mode, c.Channel);
    EXPECT_EQ(radio->Get_Shown_Text(RadioMainInterface::TITLE), c.Title);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(radio->Get_Shown_Text(RadioMainInterface::LABELS[i]), c.Labels[i]) << c.Title;
    EXPECT_EQ(radio->Is_Button_Enabled(RadioMainInterface::COMMAND_BUTTON02), c.Button02) << c.Title;
    EXPECT_EQ(radio->Is_Button_Hidden(RadioMainInterface::COMMAND_BUTTON02), !c.Button02) << c.Title;
    EXPECT_EQ(radio->Is_Button_Enabled(RadioMainInterface::COMMAND_BUTTON03), c.Button03) << c.Title;
  }
  EXPECT_EQ(static_cast<RadioMainInterface*>(Windows[0])->Get_Shown_Text(RadioMainInterface::MESSAGE), "You are currently monitoring Channel 12.");

  // Mode 2: only BUTTON01 acts.
  auto* none = Open<RadioMainInterface>(CHAT_DIALOG_PRIVATE_CHANNEL, 2, "");
  none->Handle_Command(RadioMainInterface::COMMAND_BUTTON03);
  EXPECT_TRUE(none->Is_Active());
  EXPECT_EQ(Panel->Get_Radio_State(), 0);
  none->Handle_Command(RadioMainInterface::COMMAND_BUTTON01);
  EXPECT_FALSE(none->Is_Active());
  EXPECT_EQ(Panel->Get_Radio_State(), 2);

  // "Leave" without a monitored channel sends nothing and closes; "New" leaves and creates once.
  auto* status = Open<RadioMainInterface>(CHAT_DIALOG_PRIVATE_CHANNEL, 0, "");
  status->Handle_Command(RadioMainInterface::COMMAND_BUTTON01);
  EXPECT_FALSE(status->Is_Active());
  EXPECT_EQ(Sent(), Strings{});
  Panel->Set_Channel_Name("9");
  auto* choose = Open<RadioMainInterface>(CHAT_DIALOG_PRIVATE_CHANNEL, 1, "");
  choose->Handle_Command(RadioMainInterface::COMMAND_BUTTON03);
  EXPECT_EQ(Sent(), (Strings{Request(7, "", "9"), Request(4)}));
  EXPECT_TRUE(Panel->Is_Request_Pending());
  auto* again = Open<RadioMainInterface>(CHAT_DIALOG_PRIVATE_CHANNEL, 1, "");
  again->Handle_Command(RadioMainInterface::COMMAND_BUTTON03);
  EXPECT_EQ(Sent(), Strings{});
  EXPECT_EQ(Link->Messages, (Strings{"13 Another request is pending. Cannot leave the channel.",
                                     "13 Another request is pending. Cannot create a new channel."}));
  // Created: "No" leaves the channel open to all, "Yes" asks for the password dialog.
  auto* created = Open<RadioMainInterface>(CHAT_DIALOG_PRIVATE_CHANNEL, 3, "9");
  created->Handle_Command(RadioMainInterface::COMMAND_BUTTON01);
  EXPECT_EQ(Sent(), Strings{Request(21, "", "9", "none")});
}

// ---- channel members ----

TEST_F(ChatService, ChannelMembersSortByBytesAndOnlyOperatorsAdminister) {
  Panel->Set_Channel_Name("12");
  auto* members = Open<ChannelMemberListInterface>(CHAT_DIALOG_CHANNEL_MEMBERS);
  EXPECT_EQ(Sent(), Strings{Request(27, "", "12")});
  members->Set_Members({"bob", "Alice", "carol"});
  EXPECT_EQ(members->Get_Shown(), (Strings{"Alice", "bob", "carol"}));
  members->Set_Members({"bob", "Carol", "alice"});
  EXPECT_EQ(members->Get_Shown(), (Strings{"Carol", "alice", "bob"}));
  // An empty line selects nothing.
  members->Handle_Command(ChannelMemberListInterface::COMMAND_LINE_FIRST + 4);
  EXPECT_EQ(members->Get_Selection(), -1);
  // Without the operator flag a selection enables no administration.
  members->Handle_Command(ChannelMemberListInterface::COMMAND_LINE_FIRST + 2);
  EXPECT_EQ(members->Get_Selection(), 2);
  for (uint32_t c = ChannelMemberListInterface::COMMAND_GAG; c <= ChannelMemberListInterface::COMMAND_OWNER; ++c)
    EXPECT_FALSE(members->Is_Button_Enabled(c)) << c;
  // The operator (the server's channel-created event makes the player one) gags, ungags, bans, kicks
  // and makes owners of the selected member.
  Panel->On_Channel_Event(CHAT_EVENT_INSERT_CHANNEL, "12", "", true);
  ASSERT_TRUE(Panel->Is_Channel_Operator());
  members->Handle_Command(ChannelMemberListInterface::COMMAND_LINE_FIRST + 2);
  for (uint32_t c = ChannelMemberListInterface::COMMAND_GAG; c <= ChannelMemberListInterface::COMMAND_OWNER; ++c) {
    EXPECT_TRUE(members->Is_Button_Enabled(c)) << c;
    members->Handle_Command(c);
  }
  EXPECT_EQ(Sent(), (Strings{Request(16, "bob", "12"), Request(17, "bob", "12"), Request(14, "bob", "12"),
                             Request(20, "bob", "12"), Request(18, "bob", "12")}));
  // The selected member exits: gone after the rebuild, and nothing is selected.
  members->Remove_Member("bob");
  EXPECT_EQ(members->Get_Shown(), (Strings{"Carol", "alice"}));
  EXPECT_EQ(members->Get_Selection(), -1);
  EXPECT_FALSE(members->Is_Button_Enabled(ChannelMemberListInterface::COMMAND_KICK));
  members->Handle_Command(ChannelMemberListInterface::COMMAND_KICK);
  EXPECT_EQ(Sent(), Strings{});
}

// ---- guild ----

TEST_F(ChatService, PlayerInNoGuildSeesOnlyTheCreatePopup) {
  for (int32_t result : {TextEntryPopup::RESULT_CONFIRMED, TextEntryPopup::RESULT_CANCELLED}) {
    auto* guild = Open<GuildInterface>(CHAT_DIALOG_GUILD);
    EXPECT_TRUE(guild->Is_Mesh_Hidden());
    EXPECT_EQ(guild->Get_Pending_Command(), uint32_t(GuildInterface::PENDING_CREATE));
    auto* popup = static_cast<FakePopup*>(guild->Peek_Long_Popup());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Title, "Create a new Guild");
    EXPECT_TRUE(popup->Win->Is_Active());
    EXPECT_EQ(Sent(), Strings{}) << "no member list for a player without guild";
    popup->Text = "Alpha";
    popup->Result = result;
    guild->Update();
    EXPECT_EQ(Sent(), result == TextEntryPopup::RESULT_CONFIRMED ? Strings{Chat("/gc create Alpha")} : Strings{});
    EXPECT_FALSE(guild->Is_Active());
    EXPECT_EQ(guild->Get_Pending_Close(), 1);
  }
}

TEST_F(ChatService, GuildMemberLinesSplitIntoNameAndLocation) {
  struct Case {
    const char* Line;
    const char* Name;
    const char* Location;
  };
  const Case cases[] = {{"Bob Sol System", "Bob", "Sol"}, {"Ann\tVega", "Ann", "Vega"}, {"  Cy   Rho ", "Cy", "Rho"},
                        {"Di", "Di", ""}, {"", "", ""}};
  for (const Case& c : cases) {
    const GuildMemberRecord r = GuildInterface::Split_Member_Line(c.Line);
    EXPECT_EQ(r.Name, c.Name) << c.Line;
    EXPECT_EQ(r.Location, c.Location) << c.Line;
  }
  // A line past 255 bytes is cut there.
  const GuildMemberRecord long_one = GuildInterface::Split_Member_Line(std::string(300, 'x'));
  EXPECT_EQ(long_one.Name.size(), 255u);
}

TEST_F(ChatService, GuildButtonsFollowTheRankAndTheSelection) {
  Link->Guild = true;
  auto* guild = Open<GuildInterface>(CHAT_DIALOG_GUILD);
  EXPECT_EQ(Sent(), Strings{Chat("/gc list")});
  guild->Set_Member_List({"Cy Rho", "Bob Sol System", "Ann Vega"});
  ASSERT_EQ(guild->Get_Shown().size(), 3u);
  EXPECT_EQ(guild->Get_Shown()[1].Name, "Bob");
  EXPECT_EQ(guild->Get_Shown_Text(GuildInterface::Location_Text(1)), "Sol");
  // Rank 4 (no leader): the leader's buttons stay off, a selection gives Contributions only.
  const uint32_t leader_only[] = {2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (uint32_t id : leader_only) EXPECT_FALSE(guild->Is_Button_Enabled(id)) << id;
  guild->Handle_Command(GuildInterface::COMMAND_LINE_FIRST + 1);
  EXPECT_TRUE(guild->Is_Button_Enabled(GuildInterface::COMMAND_CONTRIBUTIONS));
  for (uint32_t id : leader_only) EXPECT_FALSE(guild->Is_Button_Enabled(id)) << id;
  EXPECT_TRUE(guild->Is_Button_Enabled(GuildInterface::COMMAND_LEAVE));
  guild->Handle_Command(GuildInterface::COMMAND_CONTRIBUTIONS);
  EXPECT_EQ(Sent(), Strings{Chat("/gc contributions Bob")});
  // A new list keeps the selection on the same name at its new index, or drops it.
  guild->Set_Member_List({"Abe Sol", "Bob Vega", "Cy Rho"});
  EXPECT_EQ(guild->Get_Selection(), 1);
  guild->Set_Member_List({"Aaron Sol", "Abe Sol", "Ace Sol", "Bob Vega"});
  EXPECT_EQ(guild->Get_Selection(), 3);
  EXPECT_EQ(guild->Get_Selected_Name(), "Bob");
  guild->Set_Member_List({"Cy Rho"});
  EXPECT_EQ(guild->Get_Selection(), -1);
  EXPECT_EQ(guild->Get_Selected_Name(), "");
}

// The leader: rank 5 in a guild.
struct LeaderLink : FakeChatLink {
  int32_t Get_Guild_Rank() override { return 5; }
};

TEST_F(ChatService, GuildLeaderCommandsAreSentAsTheyAreTyped) {
  auto* link = new LeaderLink;
  link->Guild = true;
  auto* panel = new ChatPanelInterface(nullptr, link);
  auto* guild = dynamic_cast<GuildInterface*>(Make_Chat_Service_Window(panel, CHAT_DIALOG_GUILD, 0, nullptr));
  ASSERT_NE(guild, nullptr);
  guild->Set_View(&View, true);
  guild->Set_Member_List({"Cy Rho", "Bob Sol"});
  guild->Handle_Command(GuildInterface::COMMAND_LINE_FIRST + 0);
  for (uint32_t id : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) EXPECT_TRUE(guild->Is_Button_Enabled(id)) << id;
  auto* short_popup = static_cast<FakePopup*>(guild->Peek_Short_Popup());
  auto* long_popup = static_cast<FakePopup*>(guild->Peek_Long_Popup());
  EXPECT_EQ(long_popup->Length, 254);
  EXPECT_FALSE(long_popup->Name);
  auto confirm = [&](FakePopup* popup, const std::string& text) {
    popup->Text = text;
    popup->Result = TextEntryPopup::RESULT_CONFIRMED;
    guild->Update();
    EXPECT_FALSE(popup->Win->Is_Active());
  };
  guild->Handle_Command(GuildInterface::COMMAND_TAG);
  EXPECT_EQ(short_popup->Title, "Set Member Tag");
  confirm(short_popup, "Ace");
  guild->Handle_Command(GuildInterface::COMMAND_RECRUIT);
  EXPECT_EQ(short_popup->Title, "Recuit Member");
  confirm(short_popup, "Dan");
  guild->Handle_Command(GuildInterface::COMMAND_MESSAGE);
  confirm(long_popup, "");  // an empty text goes as typed
  for (uint32_t id : {3u, 4u, 5u, 6u, 9u, 10u, 11u}) guild->Handle_Command(id);
  EXPECT_EQ(link->Packets, (Strings{Chat("/gc list"), Chat("/gc tag Bob Ace"), Chat("/gc recruit Dan"), Chat("/gc message "),
                                    Chat("/gc remove Bob"), Chat("/gc promote Bob"), Chat("/gc demote Bob"),
                                    Chat("/gc disband"), Chat("/gc publicstats on"), Chat("/gc publicstats off"),
                                    Chat("/gc leave")}));
  link->Packets.clear();
  // A message that would make a command past 255 characters is refused, not cut.
  guild->Handle_Command(GuildInterface::COMMAND_MESSAGE);
  confirm(long_popup, std::string(250, 'm'));
  EXPECT_TRUE(link->Packets.empty());
  EXPECT_TRUE(Reports.Contains("longer than 255"));
  // A "%s" typed by the player is text, not a pattern.
  guild->Handle_Command(GuildInterface::COMMAND_MESSAGE);
  confirm(long_popup, "50%s off %d");
  EXPECT_EQ(link->Packets, Strings{Chat("/gc message 50%s off %d")});
  // The tagged member left meanwhile: nothing is sent.
  link->Packets.clear();
  guild->Handle_Command(GuildInterface::COMMAND_TAG);
  guild->Set_Member_List({"Cy Rho"});
  confirm(short_popup, "Ace");
  EXPECT_TRUE(link->Packets.empty());
  guild->Set_View(nullptr, false);
  guild->Release_Ref();
  panel->Release_Ref();
}

TEST_F(ChatService, GuildListShowsNineNamesAndClosesThroughTheGuildWindow) {
  Link->Guild = true;
  auto* guild = Open<GuildInterface>(CHAT_DIALOG_GUILD);
  GuildListInterface* window = guild->Peek_List_Window();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->Is_Active());
  // Name lines open the list (twelve names: lines 0 to 8; the slider's end shows 3 to 11).
  Strings twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back("n" + std::to_string(i));
  guild->Show_List_Names(twelve);
  ASSERT_TRUE(window->Is_Active());
  EXPECT_EQ(window->Get_Shown_Text(GuildListInterface::Line_Text(0)), "n0");
  EXPECT_EQ(window->Get_Shown_Text(GuildListInterface::Line_Text(8)), "n8");
  window->Peek_Slider()->Set_Value(100.0f, true);
  window->Update();
  EXPECT_EQ(window->Get_First_Shown(), 3);
  EXPECT_EQ(window->Get_Shown_Text(GuildListInterface::Line_Text(0)), "n3");
  EXPECT_EQ(window->Get_Shown_Text(GuildListInterface::Line_Text(8)), "n11");
  // Three names: lines 3 to 8 empty; more lines while it is open are appended.
  guild->Show_List_Names({"a", "b", "c"});
  for (int line = 3; line < 9; ++line) EXPECT_EQ(window->Get_Shown_Text(GuildListInterface::Line_Text(line)), "") << line;
  guild->Add_List_Names({"d"});
  EXPECT_EQ(window->Get_Shown_Text(GuildListInterface::Line_Text(3)), "d");
  // Either button marks it closed without closing it; the guild window then closes it, which resets
  // the mark.
  for (uint32_t id : {GuildListInterface::COMMAND_EXIT, GuildListInterface::COMMAND_CLOSE}) {
    EXPECT_TRUE(window->Handle_Command(id));
    EXPECT_EQ(window->Get_Closed(), 1);
    EXPECT_TRUE(window->Is_Active());
    guild->Update();
    EXPECT_FALSE(window->Is_Active());
    EXPECT_EQ(window->Get_Closed(), 0);
    guild->Show_List_Names({"e"});
  }
  // Contributions closes the list before the answer comes.
  guild->Set_Member_List({"Bob Sol"});
  guild->Handle_Command(GuildInterface::COMMAND_LINE_FIRST);
  ASSERT_TRUE(window->Is_Active());
  guild->Handle_Command(GuildInterface::COMMAND_CONTRIBUTIONS);
  EXPECT_FALSE(window->Is_Active());
  // Names while the list is closed are not appended anywhere.
  guild->Add_List_Names({"f"});
  EXPECT_FALSE(window->Is_Active());
}

TEST(ChatServiceListsFuzz, SeedAndCuts) {
  std::ifstream in(std::string(TESS_TEST_DATA) + "/../../fuzz/corpus/chat_service_lists/seed_0", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string seed = bytes.str();
  ASSERT_FALSE(seed.empty());
  ReportCapture reports;
  for (size_t cut = 0; cut <= seed.size(); ++cut)
    EXPECT_EQ(Tess_Fuzz_Chat_Service_Lists(reinterpret_cast<const uint8_t*>(seed.data()), cut), 0);
}

}  // namespace
