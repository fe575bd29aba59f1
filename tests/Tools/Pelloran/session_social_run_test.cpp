// The chat service's windows in the game session run headless against its scripted sector server
// (tests/support/session_run.h): the windows open from the chat panel's menus and radio states, the
// sector server receives their requests byte for byte (chat requests, and the guild's "/gc" commands as
// chat lines of type 3 without target), and the server's chat lists, chat events and guild messages
// reach the windows through the session. The friends list and the guild window are looked at in the
// program's screen shot.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/figures/avatar.h"
#include "app/Client/hud/avatar_pip.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/gutter_data.h"
#include "app/Client/hud/ui_cpit.h"
#include "app/Client/hud/ui_scan.h"
#include "app/Client/interface/text_gadget.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/usermsg.h"
#include "app/Client/social/ui_channel_members.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/ui_friends.h"
#include "app/Client/social/ui_guild.h"
#include "app/Client/social/ui_guild_list.h"
#include "app/Client/social/ui_playeropt.h"
#include "app/Client/social/ui_radio_entry.h"
#include "app/shared/game_def_text.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkguild.h"
#include "app/Packets/pkverb.h"
#include "engine/core/qf3d.h"
#include "tests/support/packet_wire.h"
#include "tests/support/png_image.h"
#include "tests/support/session_run.h"
#include "tests/support/session_scripts.h"
#include "tests/support/speaker_picture.h"
#include "tests/support/text_ink.h"

namespace {

using Strings = std::vector<std::string>;

class SessionSocialRun : public sessiontest::SessionRun {
 protected:
  // The session entered and its sector opened with the player's ship (of that guild rank, 0 for none)
  // and another player's ship, "Vex".
  void Open_Sector(int guild_rank = 0) {
    ASSERT_TRUE(Start_Session(false));
    ASSERT_TRUE(Enter_Game());
    sessionpeer::OpeningOptions o;
    o.WithLogin = false;
    o.WithLogoff = false;
    o.ShipID = o.PlayerID;  // in space the player's own object is its ship, which carries its target
    o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(10, 20, 30)));
    if (guild_rank != 0) {
      auto named = o.Objects.back().Fill;
      o.Objects.back().Fill = [named, guild_rank](AuxRecordNode& tree) {
        named(tree);
        if (auto* ship = dynamic_cast<ShipAuxData*>(&tree)) ship->GuildRank->Set(GuildRankType(guild_rank));
      };
    }
    o.Objects.push_back(sessionpeer::Sample_Ship(OTHER_SHIP, 1, "Vex", Vector3(500, 0, 0)));
    sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(1000);
    ASSERT_NE(Space_Client(), nullptr);
    Panel = As_Chat_Panel(Space_Client()->Peek_Chat_Panel());
    ASSERT_NE(Panel, nullptr);
    Player = Space_Client()->Get_Request_Player_ID();
    // The start's own messages: the debug request, the public channels, the restriction, the view.
    Sector->Expect(DebugPacketClass::TYPE);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    ChatSessionLink* link = Panel->Peek_Link();
    for (int row = 0; row < CHAT_CHANNEL_ROWS; ++row) {
      const ChatChannelRow& r = Get_Chat_Channel_Row(row);
      if (std::string(r.Code) == "5" && link->Get_Bool_Option(r.Option, false)) Skip(ClientChatRequestPacketClass::TYPE);
    }
    Skip(ClientChatRequestPacketClass::TYPE);
    Skip(ClientChatRequestPacketClass::TYPE);
  }
  void Skip(int16_t type) {
    Sector->Expect(type);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  }
  // The next message of that type at the sector server, byte for byte.
  void Expect_Bytes(int16_t type, const std::vector<uint8_t>& expected, const std::string& what) {
    auto got = std::make_shared<std::vector<uint8_t>>();
    Sector->Expect(type, [got](PacketClass& p) {
      *got = Wire_Bytes(p);
      return true;
    });
    ASSERT_TRUE(Sector->Run()) << what << "\n" << Sector->Transcript_Text();
    EXPECT_EQ(*got, expected) << what;
  }
  void Expect_Request(int32_t kind, const std::string& player = {}, const std::string& channel = {},
                      const std::string& text = {}) {
    ClientChatRequestPacketClass request(kind, Player);
    request.PlayerName = player;
    request.ChannelName = channel;
    request.Text = text;
    Expect_Bytes(ClientChatRequestPacketClass::TYPE, Wire_Bytes(request), "request " + std::to_string(kind) + " " + player);
  }
  void Expect_Command(const std::string& text) {
    ClientChatPacketClass chat(Space_Client()->Get_Player_ID(), text.c_str(), 3, nullptr);
    Expect_Bytes(ClientChatPacketClass::TYPE, Wire_Bytes(chat), text);
  }
  // The server's messages, sent and given time to arrive.
  void Send(const sessionpeer::Script& script) {
    sessionpeer::Add_To_Peer(*Sector, script);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(200);
  }
  static sessionpeer::ScriptMessage Chat_List(int32_t kind, Strings names, Strings locations = {}, std::string channel = {}) {
    return sessionpeer::Send_Message("chat list", [=] {
      auto m = std::make_unique<ClientChatListPacketClass>();
      m->ListType = kind;
      m->Names = names;
      m->Locations = locations;
      m->ChannelName = channel;
      return m;
    });
  }
  static sessionpeer::ScriptMessage Chat_Event(int32_t event, std::string player, std::string channel, std::string text,
                                               std::string extra = {}, int32_t flag = 0) {
    return sessionpeer::Send_Message("chat event", [=] {
      auto m = std::make_unique<ClientChatEventPacketClass>();
      m->EventType = event;
      m->PlayerName = player;
      m->ChannelName = channel;
      m->Text = text;
      m->ExtraText = extra;
      m->SecondCode = flag;
      return m;
    });
  }
  static sessionpeer::ScriptMessage Guild_Message(int32_t code, std::string text) {
    return sessionpeer::Send_Message("guild message", [=] {
      auto m = std::make_unique<GuildMessageSectorPacket>();
      m->MessageType = code;
      m->OtherName = text;
      m->GuildName = "Wardens";
      return m;
    });
  }
  // Opens a window from the chat panel's menus and gives it a frame.
  template <class Window>
  Window* Open_From_Menu(const char* item) {
    Panel->Handle_Menu_Choice(item);
    Simulate_Ms(50);
    auto* window = dynamic_cast<Window*>(Panel->Peek_Menu_Window());
    EXPECT_NE(window, nullptr) << item;
    EXPECT_TRUE(window != nullptr && window->Is_Active()) << item;
    return window;
  }
  template <class Window>
  Window* Open_Radio(int state) {
    Panel->Set_Radio_State(state);
    Simulate_Ms(50);
    auto* window = dynamic_cast<Window*>(Panel->Peek_Menu_Window());
    EXPECT_NE(window, nullptr) << state;
    return window;
  }
  // The server makes Vex the player's target: the cockpit's target display shows Vex (and asks the
  // server for Vex's verbs), and the chat panel shows Vex as the speaker.
  void Target_Vex() {
    ClientObjectClass* vex = Space_Client()->Find_Object(OTHER_SHIP);
    ASSERT_NE(vex, nullptr);
    ClientObjectClass* own = Space_Client()->Get_Player_Object();
    ASSERT_NE(own, nullptr);
    Send({sessionscripts::Ship_Update(own->Get_Game_ID(), [](ShipAuxData& data) {
      data.TargetGameID->Set(OTHER_SHIP);
      data.TargetThreat->Set("");
      data.TargetThreatSound->Set("");
      data.TargetThreatLevel->Set(1);
    })});
    Sector->Expect_Passing_Others(VerbRequestPacketClass::TYPE);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    CockpitInterface* cockpit = Find_Cockpit(Space_Client());
    ASSERT_NE(cockpit, nullptr);
    ASSERT_EQ(cockpit->Peek_Scanner()->Get_Target(), vex);
    EXPECT_EQ(Panel->Get_Speaker_ID(), OTHER_SHIP) << "the chat panel shows the targeted player's picture";
  }

  // The program's screen shot of this moment, read back.
  void Screen_Shot(const std::string& prefix, png::Image& image) {
    image = Settled_Shot(prefix, prefix);
    ASSERT_GT(image.Width, 0) << "the screen shot was written";
    Check_Screen(prefix, image);
    Shot_Texts = Screens.Frame_On_Screen();
    Simulate_Ms(100);
  }

  // The targeted player's name as a player reads it in the last screen shot: the target display's first
  // line and the ship's label (beside the ship, or at the screen's edge where the ship is out of sight)
  // start with it, and each was drawn in the frame the shot shows with letters of its colour in its box.
  void Expect_Target_Named(const png::Image& shot, const std::string& name, const std::string& what) {
    ClientObjectClass* target = Space_Client()->Find_Object(OTHER_SHIP);
    ASSERT_NE(target, nullptr) << what;
    CockpitInterface* cockpit = Find_Cockpit(Space_Client());
    ASSERT_NE(cockpit, nullptr) << what;
    GutterDataClass* gutter = DataBinder::Get<GutterDataClass>(target, false);
    ASSERT_NE(gutter, nullptr) << what << ": the target has no label";
    const struct {
      FontSys* Text;
      const char* Where;
    } texts[] = {{cockpit->Peek_Scanner()->Peek_Line(0).Text, "the target display's first line"}, {gutter->Peek_Name_Label(), "the ship's label"}};
    for (const auto& t : texts) textink::Expect_Starts_With(shot, Shot_Texts, t.Text, name, what + ": " + t.Where);
  }

  // The speaker's picture in the program's screen shot of this moment: a figure seen from the head
  // down, upright over most of the picture's height, standing out from the frame behind it.
  // The shot is given back.
  png::Image Expect_Figure_Seen(const std::string& prefix) {
    png::Image shot;
    Screen_Shot(prefix, shot);
    const speakerpicture::Look look = speakerpicture::Measure(shot, Panel->Peek_Picture()->Peek_Camera());
    EXPECT_GE(look.Height, speakerpicture::FIGURE_MIN_HEIGHT) << prefix << look.Text();
    EXPECT_GE(look.Width, speakerpicture::FIGURE_MIN_WIDTH) << prefix << look.Text();
    EXPECT_GE(look.Clear, speakerpicture::MIN_CLEAR_SHARE) << prefix << look.Text();
    return shot;
  }

  // The chat history's lines run together.
  std::string History() const {
    std::string text;
    UserMessageListClass* history = Panel->Peek_Chat_Display()->Peek_History();
    for (int i = 0; i < history->Count(); ++i) text += history->Get_Line(i)->Text + "|";
    return text;
  }
  // A double click on a list line's button, as the gadget marks it.
  static void Double_Click(InterfaceClass* window, uint32_t command) {
    GadgetClass* button = window->Peek_Gadget_Of(command);
    ASSERT_NE(button, nullptr);
    button->Set_State_Bits(GADGET_STATE_DOUBLE_CLICK, true);
    window->Handle_Command(command);
    button->Set_State_Bits(GADGET_STATE_DOUBLE_CLICK, false);
  }
  void Type(std::initializer_list<int> keys) {
    for (int vk : keys) {
      creatortest::Press(vk);
      Simulate_Ms(30);
    }
  }

  static constexpr int32_t OTHER_SHIP = 202;
  static inline const sessionscripts::Clothes VEX_CLOTHES{Vector3(0.2f, 0.45f, 0.85f), Vector3(0.6f, 0.6f, 0.65f)};
  static inline const sessionscripts::Clothes KEL_CLOTHES{Vector3(0.85f, 0.3f, 0.2f), Vector3(0.35f, 0.35f, 0.4f)};
  ChatPanelInterface* Panel = nullptr;
  int32_t Player = 0;
  // The texts drawn in the frame of the last screen shot.
  std::vector<probe::DrawnText> Shot_Texts;
};

Strings Names(const std::vector<FriendRecord>& records) {
  Strings names;
  for (const FriendRecord& r : records) names.push_back(r.Name);
  return names;
}

// The targeted player is the speaker the chat panel pins: its figure runs on (update 1) and keeps the
// picture while it idles. Another player who speaks takes the picture while it speaks (update 2), and
// when that player's figure goes, the picture goes back to the target; once the target goes too, the
// picture is empty.
TEST_F(SessionSocialRun, TheTargetedPlayerIsThePinnedSpeaker) {
  Open_Sector();
  static constexpr int32_t KEL = 203;
  // Their figures as the server describes them, each in the clothes its player chose.
  sessionpeer::Script figures = {sessionscripts::Figure(OTHER_SHIP, "Vex", "Arden", VEX_CLOTHES)};
  for (sessionpeer::ScriptMessage& m : sessionpeer::Object_Entry_Messages(sessionpeer::Sample_Ship(KEL, 1, "Kel", Vector3(0, 500, 0))))
    figures.push_back(std::move(m));
  figures.push_back(sessionscripts::Figure(KEL, "Kel", "Ostra", KEL_CLOTHES));
  Send(figures);
  ASSERT_NE(Space_Client()->Find_Object(KEL), nullptr);
  AvatarClass* vex = Space_Client()->Find_Avatar(OTHER_SHIP);
  ASSERT_NE(vex, nullptr);

  Target_Vex();
  EXPECT_EQ(Panel->Get_Pinned_Speaker_ID(), OTHER_SHIP) << "the target is pinned";
  EXPECT_EQ(vex->Get_Update_Mode(), 1);
  Simulate_Ms(3000);
  EXPECT_EQ(Panel->Get_Speaker_ID(), OTHER_SHIP) << "the idle target keeps the picture";
  EXPECT_EQ(Panel->Peek_Picture()->Peek_Avatar(), vex) << "the picture shows Vex's figure";
  Expect_Target_Named(Expect_Figure_Seen("shot_target_vex_"), "Vex", "the targeted player");

  // Kel speaks to the player: Kel's picture, the target still pinned behind it.
  Send({sessionpeer::Send_Message("Kel's speech", [] {
    auto m = sessionpeer::Built<MessageChatstreamPacketClass>([](MessageChatstreamPacketClass& s) {
      s.ShipID = KEL;
      s.Color = 3;
    });
    return m;
  })});
  EXPECT_EQ(Panel->Get_Speaker_ID(), KEL);
  EXPECT_EQ(Panel->Get_Pinned_Speaker_ID(), OTHER_SHIP);
  AvatarClass* kel = Space_Client()->Find_Avatar(KEL);
  ASSERT_NE(kel, nullptr);
  EXPECT_EQ(kel->Get_Update_Mode(), 2);
  EXPECT_EQ(Panel->Peek_Picture()->Peek_Avatar(), kel) << "the picture shows Kel's figure";
  Expect_Figure_Seen("shot_kel_speaks_");

  // Kel flies off: the target comes back; then the target goes as well.
  Send({sessionpeer::Send("Kel leaves", RemovePacketClass::TYPE, [](RawPacketClass& raw) { raw.Write_Long(KEL); })});
  EXPECT_EQ(Panel->Get_Speaker_ID(), OTHER_SHIP);
  EXPECT_EQ(Panel->Get_Speaker_Name(), "Vex");
  Send({sessionpeer::Send("Vex leaves", RemovePacketClass::TYPE, [](RawPacketClass& raw) { raw.Write_Long(OTHER_SHIP); })});
  EXPECT_EQ(Panel->Get_Speaker_ID(), 0);
  EXPECT_EQ(Panel->Get_Pinned_Speaker_ID(), 0);
}

// A targeted player whose figure the server has not described shows the ship in the picture instead:
// nose on, framed by its bounding sphere (a ship is far longer than it is wide, so its nose fills only
// the middle of the picture), and lit enough to stand out from the frame behind it.
TEST_F(SessionSocialRun, ATargetedPlayerWithoutAFigureShowsTheShip) {
  Open_Sector();
  Target_Vex();
  ASSERT_EQ(Space_Client()->Find_Avatar(OTHER_SHIP), nullptr);
  EXPECT_EQ(Panel->Peek_Picture()->Peek_Avatar(), nullptr);
  ASSERT_NE(Panel->Peek_Picture()->Peek_Model(), nullptr) << "the picture shows Vex's ship";
  png::Image shot;
  Screen_Shot("shot_target_ship_", shot);
  Expect_Target_Named(shot, "Vex", "the targeted ship");
  const speakerpicture::Look look = speakerpicture::Measure(shot, Panel->Peek_Picture()->Peek_Camera());
  std::fprintf(stderr, "the ship's picture: %s\n", look.Text().c_str());
  EXPECT_GE(look.Width, 0.2) << look.Text();
  EXPECT_GE(look.Height, 0.12) << look.Text();
  EXPECT_GE(look.Clear, speakerpicture::MIN_CLEAR_SHARE) << look.Text();
}

TEST_F(SessionSocialRun, FriendsListFollowsTheServerAndSendsItsRequests) {
  Expect_Report("player_list_size != location_list_size", "a friends list whose counts differ, sent on purpose");
  Open_Sector();
  auto* friends = Open_From_Menu<FriendsInterface>("Friends List");
  ASSERT_NE(friends, nullptr);
  Expect_Request(CHAT_REQUEST_LIST_FRIENDS);
  Send({Chat_List(CHAT_LIST_FRIENDS, {"bob", "Alice", "carl"}, {"Sol", "offline", "Vega"})});
  EXPECT_EQ(Names(friends->Get_Shown()), (Strings{"bob", "carl", "Alice"})) << "by status: online first";
  EXPECT_EQ(friends->Get_Text_Intensity(FriendsInterface::Name_Text(2)), 0.5f) << "offline dimmed";
  friends->Handle_Command(FriendsInterface::COMMAND_SORT_NAME);
  EXPECT_EQ(Names(friends->Get_Shown()), (Strings{"Alice", "bob", "carl"}));
  // A double click on a line not yet selected only selects it; on the selected line it chats, or says
  // that an offline friend is not online.
  Double_Click(friends, FriendsInterface::COMMAND_LINE_FIRST + 0);
  EXPECT_EQ(friends->Get_Selection(), 0);
  Double_Click(friends, FriendsInterface::COMMAND_LINE_FIRST + 0);
  Simulate_Ms(100);
  EXPECT_NE(History().find("Friend not online."), std::string::npos) << History();
  EXPECT_FALSE(Panel->Peek_Entry()->Is_Typing());
  friends->Handle_Command(FriendsInterface::COMMAND_LINE_FIRST + 1);
  Double_Click(friends, FriendsInterface::COMMAND_LINE_FIRST + 1);
  Simulate_Ms(100);
  EXPECT_TRUE(Panel->Peek_Entry()->Is_Typing()) << "a tell to bob";
  EXPECT_EQ(Panel->Get_Destination_Name(), "bob");
  creatortest::Press(VK_ESCAPE);
  Simulate_Ms(50);
  // The friend events change single entries; a list whose counts differ changes nothing.
  Send({Chat_Event(CHAT_EVENT_FRIEND, "Dawn Runner", "", "Dee", "Rho"), Chat_Event(CHAT_EVENT_UNFRIEND, "Dawn Runner", "", "carl"),
        Chat_List(CHAT_LIST_FRIENDS, {"x", "y"}, {"Sol"})});
  EXPECT_EQ(Names(friends->Get_Shown()), (Strings{"Alice", "Dee", "bob"}));
  // Only friends may see me (twice: one request), then everybody.
  friends->Handle_Command(FriendsInterface::COMMAND_ONLY_FRIENDS);
  friends->Handle_Command(FriendsInterface::COMMAND_ONLY_FRIENDS);
  friends->Handle_Command(FriendsInterface::COMMAND_EVERYBODY);
  Expect_Request(28);
  Expect_Request(29);
  friends->Handle_Command(FriendsInterface::COMMAND_LINE_FIRST + 2);
  friends->Handle_Command(FriendsInterface::COMMAND_REMOVE);
  Expect_Request(CHAT_REQUEST_REMOVE_FRIEND, "bob");
  // The group's members and the targeted player are added by name.
  Send({sessionpeer::Group_Update("Wing")});
  friends->Handle_Command(FriendsInterface::COMMAND_ADD_GROUP);
  Expect_Request(CHAT_REQUEST_ADD_FRIEND, "Wing");
  Target_Vex();
  EXPECT_TRUE(friends->Is_Button_Enabled(FriendsInterface::COMMAND_ADD_TARGET));
  friends->Handle_Command(FriendsInterface::COMMAND_ADD_TARGET);
  Expect_Request(CHAT_REQUEST_ADD_FRIEND, "Vex");
}

TEST_F(SessionSocialRun, IgnoreListFollowsTheServerAndSendsItsRequests) {
  Open_Sector();
  auto* ignore = Open_From_Menu<PlayerOptionInterface>("Ignore List");
  ASSERT_NE(ignore, nullptr);
  Expect_Request(CHAT_REQUEST_LIST_IGNORES);
  Send({Chat_List(CHAT_LIST_IGNORES, {"bob", "Alice", "carl"})});
  EXPECT_EQ(ignore->Get_Shown(), (Strings{"Alice", "bob", "carl"}));
  Send({Chat_Event(CHAT_EVENT_IGNORE, "Dawn Runner", "", "Bob"), Chat_Event(CHAT_EVENT_UNIGNORE, "Dawn Runner", "", "ALICE")});
  EXPECT_EQ(ignore->Get_Shown(), (Strings{"Alice", "Bob", "bob", "carl"}));
  ignore->Handle_Command(PlayerOptionInterface::COMMAND_LINE_FIRST + 1);
  ignore->Handle_Command(PlayerOptionInterface::COMMAND_REMOVE);
  Expect_Request(CHAT_REQUEST_REMOVE_IGNORE, "Bob");
  Target_Vex();
  ignore->Handle_Command(PlayerOptionInterface::COMMAND_IGNORE_TARGET);
  Expect_Request(CHAT_REQUEST_ADD_IGNORE, "Vex");
}

TEST_F(SessionSocialRun, PrivateChannelsJoinCreateAndAdministerThroughTheServersAnswers) {
  Open_Sector();
  // Join 12: the server wants a password, the dialog sends enter again with it (never shown in clear).
  auto* entry = Open_Radio<ChannelEntryInterface>(3);
  ASSERT_NE(entry, nullptr);
  for (int vk : {int('1'), int('2'), int(VK_RETURN)}) {
    creatortest::Press(vk);
    Simulate_Ms(30);
  }
  EXPECT_EQ(Panel->Get_Channel_Name(), "12");
  Expect_Request(CHAT_REQUEST_ENTER_CHANNEL, "", "12", "");
  Send({sessionpeer::Send_Message("password wanted", [] {
    auto m = std::make_unique<ClientChatErrorPacketClass>();
    m->Type = CHAT_REQUEST_ENTER_CHANNEL;
    m->Error = 12;
    m->ChannelName = "12";
    return m;
  })});
  auto* password = dynamic_cast<ChannelPasswordInterface*>(Panel->Peek_Menu_Window());
  ASSERT_NE(password, nullptr) << "the panel opens the password dialog";
  ASSERT_NE(password->Peek_Field(0), nullptr);
  EXPECT_TRUE(password->Peek_Field(0)->Has_Focus());
  for (int vk : {'K', 'E', 'Y'}) {
    creatortest::Press(vk);
    Simulate_Ms(20);
  }
  creatortest::Press(VK_RETURN);
  Simulate_Ms(100);
  Expect_Request(CHAT_REQUEST_ENTER_CHANNEL, "", "12", "key");
  // The server lets the player in; then "New" leaves 12 and creates a channel, which the server
  // makes 77 and the player its operator.
  Send({Chat_Event(CHAT_EVENT_ENTER_CHANNEL, "Dawn Runner", "12", "", "", 1)});
  EXPECT_FALSE(Panel->Is_Request_Pending());
  auto* choose = Open_Radio<RadioMainInterface>(2);
  ASSERT_NE(choose, nullptr);
  choose->Handle_Command(RadioMainInterface::COMMAND_BUTTON03);
  Expect_Request(CHAT_REQUEST_EXIT_CHANNEL, "", "12");
  Expect_Request(CHAT_REQUEST_CREATE_CHANNEL);
  Send({Chat_Event(CHAT_EVENT_EXIT_CHANNEL, "Dawn Runner", "12", "", "", 1),
        Chat_Event(CHAT_EVENT_INSERT_CHANNEL, "Dawn Runner", "77", "", "", 1)});
  auto* created = dynamic_cast<RadioMainInterface*>(Panel->Peek_Menu_Window());
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->Get_Mode(), 3);
  EXPECT_EQ(created->Get_Shown_Text(RadioMainInterface::TITLE), "Channel 77 Created!");
  created->Handle_Command(RadioMainInterface::COMMAND_BUTTON01);
  Expect_Request(CHAT_REQUEST_ACCESS, "", "77", "none");
  // A password for 77: two fields that must match.
  auto* create = Open_Radio<ChannelPasswordInterface>(9);
  ASSERT_NE(create, nullptr);
  ASSERT_NE(create->Peek_Field(1), nullptr);
  for (int vk : {int('A'), int('B'), int(VK_RETURN), int('A'), int('B'), int(VK_RETURN)}) {
    creatortest::Press(vk);
    Simulate_Ms(30);
  }
  Expect_Request(CHAT_REQUEST_PASSWORD, "", "77", "ab");
  // The members: the list from the server, the enter and exit events, and the operator's requests.
  auto* members = Open_Radio<ChannelMemberListInterface>(10);
  ASSERT_NE(members, nullptr);
  Expect_Request(CHAT_REQUEST_CHANNEL_MEMBERS, "", "77");
  Send({Chat_List(CHAT_LIST_CHANNEL_MEMBERS, {"bob", "Alice", "carol"}, {}, "77"),
        Chat_Event(CHAT_EVENT_ENTER_CHANNEL, "Dee", "77", ""), Chat_Event(CHAT_EVENT_ENTER_CHANNEL, "Eve", "General", ""),
        Chat_Event(CHAT_EVENT_EXIT_CHANNEL, "carol", "77", "")});
  EXPECT_EQ(members->Get_Shown(), (Strings{"Alice", "Dee", "bob"})) << "another channel's members stay out";
  members->Handle_Command(ChannelMemberListInterface::COMMAND_LINE_FIRST + 2);
  for (uint32_t c = ChannelMemberListInterface::COMMAND_GAG; c <= ChannelMemberListInterface::COMMAND_OWNER; ++c)
    members->Handle_Command(c);
  for (int32_t kind : {CHAT_REQUEST_GAG, CHAT_REQUEST_UNGAG, CHAT_REQUEST_BAN, CHAT_REQUEST_KICK, CHAT_REQUEST_ADD_OWNER})
    Expect_Request(kind, "bob", "77");
  // Kicked: gone from the list.
  Send({Chat_Event(18, "Dawn Runner", "77", "bob")});
  EXPECT_EQ(members->Get_Shown(), (Strings{"Alice", "Dee"}));
}

// The password dialogs: mismatched and empty passwords keep the dialog open with both fields emptied; a
// cancelled password entry stops monitoring the channel the server never let the player into.
TEST_F(SessionSocialRun, PasswordDialogsRefuseBadPasswordsAndForgetRefusedChannels) {
  Open_Sector();
  Panel->Set_Channel_Name("77");
  auto* create = Open_Radio<ChannelPasswordInterface>(9);
  ASSERT_NE(create, nullptr);
  Type({'A', 'B', VK_RETURN, 'C', 'D', VK_RETURN});
  EXPECT_EQ(create->Get_Shown_Text(ChannelPasswordInterface::TITLE), "Passwords do not match");
  EXPECT_EQ(create->Peek_Field(0)->Get_Length(), 0);
  EXPECT_EQ(create->Peek_Field(1)->Get_Length(), 0);
  EXPECT_TRUE(create->Is_Active());
  create->Handle_Command(ChannelPasswordInterface::COMMAND_TEXT_FIELD00);
  Type({VK_RETURN, VK_RETURN});
  EXPECT_EQ(create->Get_Shown_Text(ChannelPasswordInterface::TITLE), "Invalid Passwords entered");
  EXPECT_TRUE(create->Is_Active());
  // Nothing was sent: the next request is the one of a matching pair.
  create->Handle_Command(ChannelPasswordInterface::COMMAND_TEXT_FIELD00);
  Type({'O', 'K', VK_RETURN, 'O', 'K', VK_RETURN});
  Expect_Request(CHAT_REQUEST_PASSWORD, "", "77", "ok");
  // The dialog closed, and the panel, which owns it, let it go: the test's pointer is no longer valid.
  EXPECT_EQ(Panel->Peek_Menu_Window(), nullptr);

  // Entering 12 needs a password; cancelling it leaves the player monitoring nothing.
  Panel->Set_Channel_Name("");
  auto* entry = Open_Radio<ChannelEntryInterface>(3);
  ASSERT_NE(entry, nullptr);
  Type({'1', '2', VK_RETURN});
  Expect_Request(CHAT_REQUEST_ENTER_CHANNEL, "", "12", "");
  Send({sessionpeer::Send_Message("password wanted", [] {
    auto m = std::make_unique<ClientChatErrorPacketClass>();
    m->Type = CHAT_REQUEST_ENTER_CHANNEL;
    m->Error = 13;
    m->ChannelName = "12";
    return m;
  })});
  auto* wrong = dynamic_cast<ChannelPasswordInterface*>(Panel->Peek_Menu_Window());
  ASSERT_NE(wrong, nullptr);
  EXPECT_EQ(wrong->Get_Shown_Text(ChannelPasswordInterface::TITLE), "Password Incorrect");
  EXPECT_EQ(Panel->Get_Channel_Name(), "12");
  wrong->Handle_Command(ChannelPasswordInterface::COMMAND_EXIT);
  EXPECT_EQ(Panel->Get_Channel_Name(), "");
}

TEST_F(SessionSocialRun, GuildWindowSendsCommandsAndShowsTheServersLists) {
  Open_Sector(5);
  auto* guild = Open_From_Menu<GuildInterface>("Guild Info");
  ASSERT_NE(guild, nullptr);
  Expect_Command("/gc list");
  Send({Guild_Message(3, "Bob Sol System\nAnn Vega")});
  ASSERT_EQ(guild->Get_Shown().size(), 2u);
  EXPECT_EQ(guild->Get_Shown()[0].Name, "Ann");
  EXPECT_EQ(guild->Get_Shown()[1].Location, "Sol");
  guild->Handle_Command(GuildInterface::COMMAND_LINE_FIRST + 1);
  guild->Handle_Command(GuildInterface::COMMAND_PROMOTE);
  Expect_Command("/gc promote Bob");
  // A guild message of another code is chat, and the window asks for the list again.
  Send({Guild_Message(1, "Bob was promoted.")});
  Expect_Command("/gc list");
  // Name lines open the guild list beside the window.
  Send({Guild_Message(2, "Wardens\nRangers")});
  ASSERT_NE(guild->Peek_List_Window(), nullptr);
  EXPECT_TRUE(guild->Peek_List_Window()->Is_Active());
  EXPECT_EQ(guild->Peek_List_Window()->Get_Names(), (Strings{"Wardens", "Rangers"}));
  guild->Handle_Command(GuildInterface::COMMAND_LEAVE);
  Expect_Command("/gc leave");
}

// What a box of layout units (640 x 480, origin at the centre, y up) of a screen shot holds.
struct BoxLook {
  int Brightest = 0;  // the largest r + g + b
  int Bright = 0;     // pixels light on every channel (text)
  int Gold = 0;       // pixels of the check box's tick
  int Blue = 0;       // the mean blue (a button's face: light when enabled, dark when disabled)
};
BoxLook Look(const png::Image& image, float left, float top, float right, float bottom) {
  const float sx = float(image.Width) / 640.0f, sy = float(image.Height) / 480.0f;
  BoxLook look;
  long blue = 0, n = 0;
  for (int y = int((240.0f - top) * sy); y < int((240.0f - bottom) * sy); ++y)
    for (int x = int((left + 320.0f) * sx); x < int((right + 320.0f) * sx); ++x) {
      const uint8_t* p = image.At(x, y);
      look.Brightest = std::max(look.Brightest, p[0] + p[1] + p[2]);
      look.Bright += std::min({p[0], p[1], p[2]}) > 150 ? 1 : 0;
      look.Gold += p[0] > 200 && p[1] > 150 && p[2] < 120 ? 1 : 0;
      blue += p[2];
      ++n;
    }
  look.Blue = n > 0 ? int(blue / n) : 0;
  return look;
}

// The friends list and the guild window as a player sees them, through the program's screen shot.
TEST_F(SessionSocialRun, FriendsListAndGuildWindowAsAPlayerSeesThem) {
  Open_Sector(5);
  auto* friends = Open_From_Menu<FriendsInterface>("Friends List");
  ASSERT_NE(friends, nullptr);
  Expect_Request(CHAT_REQUEST_LIST_FRIENDS);
  Send({Chat_List(CHAT_LIST_FRIENDS, {"Kel", "Ana", "Bo"}, {"Sol", "offline", "Vega"})});
  friends->Handle_Command(FriendsInterface::COMMAND_LINE_FIRST);
  Simulate_Ms(200);
  png::Image shot;
  Screen_Shot("shot_friends_", shot);
  // The sample window (in the row of windows above the chat): lines of 16 units from y 128 down in
  // steps of 20, names at x -70 and locations at x 75. Kel and Bo (online) in white; Ana (offline, last)
  // dimmed; the four lines below empty.
  for (int line = 0; line < 2; ++line) {
    const float y = 128 - 20.0f * float(line);
    EXPECT_GT(Look(shot, -100, y + 8, -40, y - 8).Bright, 10) << "the name of line " << line;
    EXPECT_GT(Look(shot, 40, y + 8, 110, y - 8).Bright, 10) << "the location of line " << line;
  }
  const BoxLook offline_name = Look(shot, -100, 96, -40, 80), offline_place = Look(shot, 40, 96, 110, 80);
  EXPECT_EQ(offline_name.Bright, 0) << "an offline friend is dimmed";
  EXPECT_GT(offline_name.Brightest, 300) << "but shown";
  EXPECT_EQ(offline_place.Bright, 0);
  EXPECT_GT(offline_place.Brightest, 300);
  for (int line = 3; line < 7; ++line) {
    const float y = 128 - 20.0f * float(line);
    EXPECT_EQ(Look(shot, -130, y + 8, 140, y - 8).Bright, 0) << "line " << line << " is empty";
  }
  // Everybody may see the player: the first box ticked, the second not.
  EXPECT_GT(Look(shot, -136, -48, -124, -60).Gold, 20);
  EXPECT_EQ(Look(shot, -136, -66, -124, -78).Gold, 0);
  // Without target and group their buttons are disabled (a dark face); Add is enabled.
  EXPECT_GT(Look(shot, -135, -4, -57, -20).Blue, 100) << "Add";
  EXPECT_LT(Look(shot, -87, -26, -9, -42).Blue, 80) << "Add target";
  EXPECT_LT(Look(shot, 9, -26, 87, -42).Blue, 80) << "Add group";

  auto* guild = Open_From_Menu<GuildInterface>("Guild Info");
  ASSERT_NE(guild, nullptr);
  Expect_Command("/gc list");
  Send({Guild_Message(3, "Bob Sol\nAnn Vega\nCy Rho")});
  guild->Handle_Command(GuildInterface::COMMAND_LINE_FIRST + 1);
  Simulate_Ms(200);
  png::Image guild_shot;
  Screen_Shot("shot_guild_", guild_shot);
  EXPECT_EQ(Look(guild_shot, -300, 100, 300, -100).Gold, 0) << "the friends list has gone";
  // Members on lines from y 140 in steps of 24, names at x -237 and locations at x -97; three lines.
  for (int line = 0; line < 7; ++line) {
    const float y = 140 - 24.0f * float(line);
    const BoxLook name = Look(guild_shot, -277, y + 8, -197, y - 8), place = Look(guild_shot, -137, y + 8, -57, y - 8);
    if (line < 3) {
      EXPECT_GT(name.Bright, 5) << "member " << line;
      EXPECT_GT(place.Bright, 5) << "location " << line;
    } else {
      EXPECT_EQ(name.Bright + place.Bright, 0) << "line " << line << " is empty";
    }
  }
  // The leader's twelve buttons in two columns right of the lines (96 wide about x 16 and x 116, 20
  // high, from y 140 in steps of 24), all enabled with their labels inside them.
  for (int i = 0; i < 12; ++i) {
    const float x = i < 6 ? 16.0f : 116.0f, y = 140 - 24.0f * float(i % 6);
    EXPECT_GT(Look(guild_shot, x - 43, y + 6, x + 43, y - 6).Blue, 100) << "button " << i;
    EXPECT_GT(Look(guild_shot, x - 43, y + 6, x + 43, y - 6).Bright, 5) << "the label of button " << i;
    EXPECT_EQ(Look(guild_shot, x + 49, y + 6, x + 51, y - 6).Bright + Look(guild_shot, x - 51, y + 6, x - 49, y - 6).Bright, 0)
        << "the label of button " << i << " stays inside it";
  }
  // Resting on the buttons: what each does, in the leader's words.
  const struct {
    uint32_t Command;
    const char* Text;
  } tips[] = {{GuildInterface::COMMAND_EXIT, "Close the guild window"},
              {GuildInterface::COMMAND_PROMOTE, "Promote the chosen member"},
              {GuildInterface::COMMAND_LEAVE, "Leave the guild"},
              {GuildInterface::COMMAND_STATS, "See the figures of a guild"}};
  for (const auto& tip : tips) EXPECT_EQ(Hover_Tool_Tip(guild->Peek_Gadget_Of(tip.Command)), tip.Text) << tip.Command;
  Mouse_Away();
}

}  // namespace
