// The space client's handlers of the chat service's events, lists and answers, run against a session
// whose chat panel and line display are stand-ins recorded through the session's hooks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/session/session_hooks.h"
#include "app/Client/session/session_packet_hooks.h"
#include "app/Common/game_def_text.h"
#include "app/Client/interface/chat_edit_stream.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkclientchat.h"
#include "app/shared/avatar_desc.h"
#include "app/kernel/options.h"

namespace chatpackets {

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
int PanelToken = 0, LinesToken = 0, MainViewToken = 0;

class ChatPacketClient : public SpaceClientClass {
 public:
  ChatPacketClient() : SpaceClientClass(nullptr) {}
  using SpaceClientClass::ChatPanel;
  using SpaceClientClass::ChatWindow;
  using SpaceClientClass::LineDisplay;
  using SpaceClientClass::MainView;
};

class SessionChatPackets : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    SessionSocialHooks social;
    social.Add_Chat_Line = [](SessionWindowClass*, const char* text, const Vector3&) {
      Log().push_back(std::string("chat ") + text);
    };
    PreviousSocial = Set_Session_Social_Hooks(social);
    SessionHudHooks hud;
    hud.Queue_Message = [](SessionWindowClass*, const char* text, int32_t ms, const char* style) {
      Log().push_back(std::string("queue ") + style + " " + std::to_string(ms) + " " + text);
    };
    PreviousHud = Set_Session_Hud_Hooks(hud);
    SessionPacketHooks packet;
    packet.Channel_Event = [](SessionWindowClass*, int32_t event, const char* channel, const char* name, bool flag) {
      Log().push_back("event " + std::to_string(event) + " " + channel + " '" + name + "' " + (flag ? "1" : "0"));
    };
    packet.Remember_Tell_Name = [](SessionWindowClass*, const char* name) { Log().push_back(std::string("tell ") + name); };
    packet.Show_Speaker_Avatar = [](SessionWindowClass*, int32_t id) { Log().push_back("speaker " + std::to_string(id)); };
    packet.Enter_Failed = [](SessionWindowClass*, int32_t error) { Log().push_back("enter failed " + std::to_string(error)); };
    packet.Group_Signal = [](ClientViewClass*, int32_t digit, const char* first, const char* second) {
      Log().push_back("signal " + std::to_string(digit) + " " + first + " | " + second);
    };
    PreviousPacket = Set_Session_Packet_Hooks(packet);
    OptionsClass::Create_Instance(ClientRenderSettings{});
    Client = std::make_unique<ChatPacketClient>();
    Client->Set_Default_Chat_Colors();
    Client->ChatPanel = Client->ChatWindow = reinterpret_cast<SessionWindowClass*>(&PanelToken);
    Client->LineDisplay = reinterpret_cast<SessionWindowClass*>(&LinesToken);
    Client->MainView = reinterpret_cast<ClientViewClass*>(&MainViewToken);
  }
  void TearDown() override {
    Client->ChatPanel = Client->ChatWindow = Client->LineDisplay = nullptr;
    Client->MainView = nullptr;
    Client.reset();
    OptionsClass::Destroy_Instance();
    Set_Session_Social_Hooks(PreviousSocial);
    Set_Session_Hud_Hooks(PreviousHud);
    Set_Session_Packet_Hooks(PreviousPacket);
  }
  std::vector<std::string> Event(int32_t type, const char* a, const char* b, const char* c, const char* d,
                                 int32_t flag = 0) {
    Log().clear();
    RawPacketClass raw(ClientChatEventPacketClass::TYPE, 0);
    ClientChatEventPacketClass event(raw);
    event.EventType = type;
    event.SecondCode = flag;
    event.PlayerName = a;
    event.OtherName = b;
    event.ChannelName = c;
    event.Text = d;
    EXPECT_TRUE(event.Process_Packet(Client.get()));
    return Log();
  }
  std::vector<std::string> Error(int32_t error, int32_t request, const char* name, const char* channel,
                                 const char* third = "") {
    Log().clear();
    RawPacketClass raw(ClientChatErrorPacketClass::TYPE, 0);
    ClientChatErrorPacketClass packet(raw);
    packet.Error = error;
    packet.Type = request;
    packet.PlayerName = name;
    packet.ChannelName = channel;
    packet.Text = third;
    EXPECT_TRUE(packet.Process_Packet(Client.get()));
    return Log();
  }

  SessionSocialHooks PreviousSocial;
  SessionHudHooks PreviousHud;
  SessionPacketHooks PreviousPacket;
  std::unique_ptr<ChatPacketClient> Client;
};

using Lines = std::vector<std::string>;

TEST_F(SessionChatPackets, ChannelEventsBecomeTheirLines) {
  struct Case {
    int32_t Type;
    const char *A, *B, *C, *D;
    Lines Expected;
  };
  const Case cases[] = {
      {1, "Vex", "", "", "", {"chat Vex logged in."}},
      {2, "Vex", "", "", "", {"chat Vex logged out."}},
      {3, "Vex", "", "Sector_12", "hello", {"chat hello"}},
      {3, "Vex", "", "Group`5", "hello", {"chat [Group] Vex: hello"}},
      {3, "Vex", "", "Trade`7", "wares", {"chat [Trade] Vex: wares"}},
      {4, "Vex", "", "", "psst", {"tell Vex", "chat Vex (private): psst", "tell Vex"}},
      {5, "Vex", "", "", "near", {"chat near"}},
      {6, "Vex", "", "", "up", {"chat [system] Vex: up"}},
      {7, "Vex", "", "SECTOR_12", "", {}},
      {7, "Vex", "", "Trade`7", "", {"event 7 Trade 'Vex' 0", "chat [Trade] Vex entered the channel."}},
      {8, "Vex", "", "Trade", "", {"event 8 Trade 'Vex' 0", "chat [Trade] Vex exited the channel."}},
      {9, "", "", "Trade", "",
       {"event 9 Trade '' 0", "queue MessageLine 3000 You have joined channel Trade", "chat [Trade] New Channel Created."}},
      {10, "Vex", "", "Trade", "", {}},
      {11, "Vex", "", "Trade", "", {"chat Vex removed channel Trade."}},
      {13, "Vex", "", "Trade", "Kel", {"chat [Trade] Vex uninvited Kel."}},
      {14, "Vex", "", "Trade", "Kel", {"chat [Trade] Vex gagged Kel."}},
      {18, "Vex", "", "Trade", "Kel", {"chat [Trade] Vex kicked Kel."}},
      {20, "Vex", "", "", "Kel", {"chat Vex is no longer ignoring Kel."}},
      {21, "Vex", "", "", "Kel", {"chat Vex is now friends with Kel."}},
      {23, "Vex", "Kel", "Trade", "", {"event 23 Trade 'Kel' 0", "chat [Trade] Vex added Kel to the channel owner list."}},
      {23, "", "Kel", "Trade", "",
       {"event 23 Trade 'Kel' 0", "chat [Trade] The system has added Kel to the channel owner list."}},
      {24, "", "Kel", "Trade", "",
       {"event 24 Trade 'Kel' 0", "chat [Trade] The system has removed Kel from the channel owner list."}},
      {25, "", "", "", "", {"chat SYSTEM: Only members of your friends list may see if you are online."}},
      {26, "", "", "", "", {"chat SYSTEM: All players may see you on their Friends List."}},
      {27, "Vex", "", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Type) + " " + c.C);
    EXPECT_EQ(Event(c.Type, c.A, c.B, c.C, c.D), c.Expected);
  }
}

TEST_F(SessionChatPackets, AGroupSignalIsNoLineAndNothingShowsWithoutAPanel) {
  EXPECT_EQ(Event(3, "Vex", "", "group`3", "<S>1invite`Kel"), Lines{"signal 1 invite | Kel"});
  EXPECT_EQ(Event(3, "Vex", "", "Group", "<S>2x`y"), Lines{"chat [Group] Vex: <S>2x`y"});
  EXPECT_EQ(Event(3, "Vex", "", "Group", "<S>1 no tick"), Lines{"chat [Group] Vex: <S>1 no tick"});
  Client->ChatPanel = nullptr;
  EXPECT_EQ(Event(1, "Vex", "", "", ""), Lines{});
  EXPECT_EQ(Error(3, 0, "Vex", "Trade"), Lines{});
}

TEST_F(SessionChatPackets, ListsArePrintedWithoutTheirWindows) {
  RawPacketClass raw(ClientChatListPacketClass::TYPE, 0);
  ClientChatListPacketClass list(raw);
  list.ListType = 2;
  list.ChannelName = "Trade`7";
  list.Names = {"Vex", "Kel"};
  EXPECT_TRUE(list.Process_Packet(Client.get()));
  EXPECT_EQ(Log(), (Lines{"chat Members of channel Trade:", "chat Vex", "chat Kel"}));
  Log().clear();
  list.ListType = 0;
  list.Names.clear();
  EXPECT_TRUE(list.Process_Packet(Client.get()));
  EXPECT_EQ(Log(), (Lines{"chat Friends:", "chat <none>"}));
  Log().clear();
  list.ListType = 4;
  EXPECT_TRUE(list.Process_Packet(Client.get()));
  EXPECT_TRUE(Log().empty());
}

TEST_F(SessionChatPackets, AnswersToChatRequestsBecomeSystemLines) {
  char e3[256];
  Get_Chat_Error_Text(e3, sizeof(e3), 3);
  const std::string E = e3;
  EXPECT_EQ(Error(3, 0, "Vex", "Trade`7"), Lines{"chat SYSTEM: Could not speak on Trade. (" + E + ")"});
  EXPECT_EQ(Error(4, 1, "Vex", ""), Lines{"chat SYSTEM: Vex is not online at this time."});
  EXPECT_EQ(Error(3, 13, "Vex", "Trade"), Lines{"chat SYSTEM: Could not invite Vex to Trade. (" + E + ")"});
  EXPECT_EQ(Error(12, 6, "Vex", "Trade"), Lines{"enter failed 12"});
  EXPECT_EQ(Error(10, 6, "Vex", "Trade"),
            (Lines{"enter failed 10", "chat SYSTEM: You have been banned from entering the channel Trade"}));
  EXPECT_EQ(Error(3, 6, "Vex", "Trade"), (Lines{"enter failed 2", "chat SYSTEM: Could not enter channel Trade. (" + E + ")"}));
  EXPECT_EQ(Error(3, 6, "Vex", "Sector_4"), Lines{});
  EXPECT_EQ(Error(17, 8, "Vex", ""), Lines{"chat SYSTEM: You cannot add yourself to the friend list."});
  EXPECT_EQ(Error(7, 10, "Vex", ""), Lines{"chat SYSTEM: Vex is already on your ignore list."});
  EXPECT_EQ(Error(3, 14, "Vex", "Trade", "Kel"), Lines{"chat SYSTEM: Could not ban Kel from Trade. (" + E + ")"});
  EXPECT_EQ(Error(3, 2, "Vex", ""), Lines{"chat SYSTEM: ERROR: error handling unknown request 2 (" + E + ")"});
  EXPECT_EQ(Error(3, 40, "Vex", ""), Lines{"chat SYSTEM: ERROR: error handling unknown request 40 (" + E + ")"});
  // Successes.
  EXPECT_EQ(Error(0, 3, "", ""), Lines{"chat SYSTEM: Message sent to all users."});
  EXPECT_EQ(Error(0, 20, "Vex", "Trade"), Lines{"chat SYSTEM: Kicked Vex from channel Trade."});
  EXPECT_EQ(Error(0, 21, "", "Trade", "public"), Lines{"chat SYSTEM: Set channel Trade access to public."});
  EXPECT_EQ(Error(0, 0, "Vex", "Trade"), Lines{});
}

TEST_F(SessionChatPackets, SpokenLinesAreReadOnlyWithinTheirBytes) {
  RawPacketClass raw(MessageChatstreamPacketClass::TYPE, 0);
  MessageChatstreamPacketClass spoken(raw);
  ChatEditStreamClass stream;
  stream.Append_Record(ChatEditStreamClass::TEXT, 0, "hello there", 11);
  stream.Append_Record(ChatEditStreamClass::END, 0, nullptr, 0);
  spoken.ChatString.assign(stream.Get_Data(), stream.Get_Data() + stream.Get_Size());
  spoken.ChatSize = stream.Get_Size();
  spoken.ShipID = 12;
  spoken.Color = 3;

  // Nobody to speak it: nothing happens.
  Log().clear();
  EXPECT_TRUE(spoken.Process_Packet(Client.get()));
  EXPECT_TRUE(Log().empty());

  AvatarDescClass desc;
  Client->Set_Avatar_Description(12, desc);
  const std::string name = Client->Get_Avatar_Description(12)->Get_Full_Name().Peek_Buffer();
  Log().clear();
  EXPECT_TRUE(spoken.Process_Packet(Client.get()));
  EXPECT_EQ(Log(), (Lines{"speaker 12", "tell " + name, "chat " + name + " (private): hello there"}));

  // Group lines show no tell name; broadcast lines only speak.
  Log().clear();
  spoken.Color = 4;
  EXPECT_TRUE(spoken.Process_Packet(Client.get()));
  EXPECT_EQ(Log(), (Lines{"speaker 12", "chat " + name + " (group): hello there"}));
  Log().clear();
  spoken.Color = 2;
  EXPECT_TRUE(spoken.Process_Packet(Client.get()));
  EXPECT_TRUE(Log().empty());

  // A text record cut before its zero, with a size that promises more than came: only what came is read.
  Log().clear();
  spoken.Color = 3;
  spoken.ChatString.resize(4 + 5);  // the header and "hello", no zero, no end record
  spoken.ChatSize = 4000;
  EXPECT_TRUE(spoken.Process_Packet(Client.get()));
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log()[0], "speaker 12");
  for (const std::string& line : Log()) EXPECT_EQ(line.find("hello there"), std::string::npos) << line;
  Client->Remove_Avatar(12);
}

}  // namespace chatpackets
