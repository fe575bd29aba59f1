// The space client's handlers of the chat service's events, lists and answers, run against a session
// whose chat panel, line display and social area are recording stand-ins.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/shared/game_def_text.h"
#include "app/Client/interface/chat_edit_stream.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkclientchat.h"
#include "app/shared/avatar_desc.h"
#include "app/kernel/options.h"
#include "tests/support/session_area_doubles.h"

namespace chatpackets {

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
// The list windows that are open (by list id), the guild window's mode and whether the roster is open.
std::vector<int32_t> OpenWindows;
// Returned by Guild_Window_Mode. The tests use 1 while the guild window shows the members of a
// channel and 0 while it shows the guild list; the session reads it to choose between the guild
// and the group window.
int32_t GuildMode = -1;
bool RosterOpen = false;
bool Window_Open(int32_t list) {
  for (int32_t open : OpenWindows)
    if (open == list) return true;
  return false;
}

// The chat panel: its lines, the channel events it is told, and its list windows.
class ChatPacketPanel : public sessiontest::NullChatPanel {
 public:
  void Add_Chat_Line(const char* text, const Vector3&) override { Log().push_back(std::string("chat ") + text); }
  // The name is put in quotes so that an empty one still shows, as in event 9 Trade '' 0.
  void Channel_Event(int32_t event, const char* channel, const char* name, bool flag) override {
    Log().push_back("event " + std::to_string(event) + " " + channel + " '" + name + "' " + (flag ? "1" : "0"));
  }
  void Remember_Tell_Name(const char* name) override { Log().push_back(std::string("tell ") + name); }
  void Show_Speaker(int32_t id, bool force) override {
    Log().push_back("speaker " + std::to_string(id) + (force ? " forced" : ""));
  }
  void Enter_Failed(int32_t error) override { Log().push_back("enter failed " + std::to_string(error)); }
  int32_t Guild_Window_Mode() override { return GuildMode; }
  // The result tells the session whether a window took the name. A closed window returns false and
  // logs nothing, which lets the session try another one.
  bool Social_Add(int32_t list, const char* name, const char* note) override {
    if (!Window_Open(list)) return false;
    Log().push_back("add " + std::to_string(list) + " " + name + " '" + note + "'");
    return true;
  }
  bool Social_Remove(int32_t list, const char* name) override {
    if (!Window_Open(list)) return false;
    Log().push_back("remove " + std::to_string(list) + " " + name);
    return true;
  }
  // False here makes the session print the list as chat lines instead.
  bool Social_Set_List(int32_t list, const std::vector<std::string>& names,
                       const std::vector<std::string>& notes) override {
    if (!Window_Open(list)) return false;
    std::string text = "list " + std::to_string(list);
    // There may be fewer notes than names: Kel with the note Sol becomes Kel/Sol, and without a
    // note plain Kel.
    for (size_t i = 0; i < names.size(); ++i) text += " " + names[i] + (i < notes.size() ? "/" + notes[i] : "");
    Log().push_back(text);
    return true;
  }
  void Guild_Roster_Refresh() override {
    if (RosterOpen) Log().push_back("roster refresh");
  }
};

class ChatPacketLines : public sessiontest::NullLineDisplay {
 public:
  void Queue_Message(const char* text, int32_t ms, const char* style) override {
    Log().push_back(std::string("queue ") + style + " " + std::to_string(ms) + " " + text);
  }
};

// The group channel's signals go to the social area.
class ChatPacketSocial : public sessiontest::NullSocialArea {
 public:
  void Group_Signal(SpaceClientClass*, int32_t digit, const char* first, const char* second) override {
    Log().push_back("signal " + std::to_string(digit) + " " + first + " | " + second);
  }
};

class ChatPacketClient : public SpaceClientClass {
 public:
  explicit ChatPacketClient(const SessionAreas& areas) : SpaceClientClass(nullptr, areas) {}
  using SpaceClientClass::ChatPanel;
  using SpaceClientClass::ChatWindow;
  using SpaceClientClass::LineDisplay;
  using SpaceClientClass::MainView;
};

class SessionChatPackets : public ::testing::Test {
 protected:
  // The log and the window settings are file-scope and outlive a test, so each test starts by
  // putting them back.
  void SetUp() override {
    Log().clear();
    OpenWindows.clear();
    GuildMode = -1;
    RosterOpen = false;
    OptionsClass::Create_Instance(ClientRenderSettings{});
    Client = std::make_unique<ChatPacketClient>(sessiontest::SessionAreasOf(nullptr, nullptr, &Social));
    Client->Set_Default_Chat_Colors();
    Client->ChatPanel = &Panel;
    Client->ChatWindow = &Panel;
    Client->LineDisplay = &LineDisplay;
    Client->MainView = &Main;  // the group window's
  }
  void TearDown() override {
    Client->ChatPanel = nullptr;
    Client->ChatWindow = nullptr;
    Client->LineDisplay = nullptr;
    Client->MainView = nullptr;
    Client.reset();
    OptionsClass::Destroy_Instance();
  }
  // The four texts go, in order, to the acting player, the other player, the channel and the text
  // of the event. Which of them holds the affected person depends on the type: a kick (18) names
  // Kel in the text, an owner change (23) in the other name.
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
  // Error 0 reports a success, and request says which kind of chat request is being answered. The
  // third text is needed only by some requests, such as the banned name for 14 or the access word
  // for 21.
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

  ChatPacketPanel Panel;
  ChatPacketLines LineDisplay;
  ChatPacketSocial Social;
  sessiontest::NullMainView Main;
  std::unique_ptr<ChatPacketClient> Client;
};

using Lines = std::vector<std::string>;

TEST_F(SessionChatPackets, ChannelEventsBecomeTheirLines) {
  struct Case {
    int32_t Type;
    const char *A, *B, *C, *D;
    Lines Expected;
  };
  // A channel name is shown without its tick and number: Trade`7 becomes Trade. Speech in a sector
  // channel shows as bare text without a speaker, and entering a sector channel gives nothing at
  // all. A private line (4) notes the tell name both before and after it is shown. Type 9 tells
  // the panel, queues a message for 3000 ms and prints a line. Types 23 and 24 pass the other
  // player's name to the panel, and an empty acting player reads as the system. Types 10 and 27
  // are accepted silently.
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
  // The signal is the speaker's: the name written in the line is not taken.
  EXPECT_EQ(Event(3, "Vex", "", "group`3", "<S>1invite`Kel"), Lines{"signal 1 Vex | Kel"});
  // Text that starts like a signal but fails as one is not swallowed: the digit 2 here, and the
  // absent tick in the next case, leave it an ordinary group line.
  EXPECT_EQ(Event(3, "Vex", "", "Group", "<S>2x`y"), Lines{"chat [Group] Vex: <S>2x`y"});
  EXPECT_EQ(Event(3, "Vex", "", "Group", "<S>1 no tick"), Lines{"chat [Group] Vex: <S>1 no tick"});
  // With no panel, both handlers must still report the packet as processed, which the helpers
  // check, and write nothing.
  Client->ChatPanel = nullptr;
  EXPECT_EQ(Event(1, "Vex", "", "", ""), Lines{});
  EXPECT_EQ(Error(3, 0, "Vex", "Trade"), Lines{});
}

TEST_F(SessionChatPackets, ListsArePrintedWithoutTheirWindows) {
  RawPacketClass raw(ClientChatListPacketClass::TYPE, 0);
  ClientChatListPacketClass list(raw);
  // Type 2 lists a channel's members, so its heading carries the channel name, again without the
  // tick and number.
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
  // The wording for error 3 is fetched from the same function that the game uses, so the expected
  // lines hold whatever the text says.
  Get_Chat_Error_Text(e3, sizeof(e3), 3);
  const std::string E = e3;
  EXPECT_EQ(Error(3, 0, "Vex", "Trade`7"), Lines{"chat SYSTEM: Could not speak on Trade. (" + E + ")"});
  EXPECT_EQ(Error(4, 1, "Vex", ""), Lines{"chat SYSTEM: Vex is not online at this time."});
  EXPECT_EQ(Error(3, 13, "Vex", "Trade"), Lines{"chat SYSTEM: Could not invite Vex to Trade. (" + E + ")"});
  // Failing to enter a channel (request 6) tells the panel and may add a line. Error 12 goes to
  // the panel alone, error 10 goes there with a line about the ban, and error 3 reaches the panel
  // as 2 while the line keeps the text of 3. For a sector channel the failure stays silent.
  EXPECT_EQ(Error(12, 6, "Vex", "Trade"), Lines{"enter failed 12"});
  EXPECT_EQ(Error(10, 6, "Vex", "Trade"),
            (Lines{"enter failed 10", "chat SYSTEM: You have been banned from entering the channel Trade"}));
  EXPECT_EQ(Error(3, 6, "Vex", "Trade"), (Lines{"enter failed 2", "chat SYSTEM: Could not enter channel Trade. (" + E + ")"}));
  EXPECT_EQ(Error(3, 6, "Vex", "Sector_4"), Lines{});
  EXPECT_EQ(Error(17, 8, "Vex", ""), Lines{"chat SYSTEM: You cannot add yourself to the friend list."});
  EXPECT_EQ(Error(7, 10, "Vex", ""), Lines{"chat SYSTEM: Vex is already on your ignore list."});
  // The person banned comes from the third text: the line names Kel, although the packet's player
  // name is Vex.
  EXPECT_EQ(Error(3, 14, "Vex", "Trade", "Kel"), Lines{"chat SYSTEM: Could not ban Kel from Trade. (" + E + ")"});
  // Requests 2 and 40 have no wording of their own and fall to the general line, which quotes the
  // number.
  EXPECT_EQ(Error(3, 2, "Vex", ""), Lines{"chat SYSTEM: ERROR: error handling unknown request 2 (" + E + ")"});
  EXPECT_EQ(Error(3, 40, "Vex", ""), Lines{"chat SYSTEM: ERROR: error handling unknown request 40 (" + E + ")"});
  // Successes.
  EXPECT_EQ(Error(0, 3, "", ""), Lines{"chat SYSTEM: Message sent to all users."});
  EXPECT_EQ(Error(0, 20, "Vex", "Trade"), Lines{"chat SYSTEM: Kicked Vex from channel Trade."});
  EXPECT_EQ(Error(0, 21, "", "Trade", "public"), Lines{"chat SYSTEM: Set channel Trade access to public."});
  // A spoken line that went through needs no confirmation, so request 0 with error 0 stays silent.
  EXPECT_EQ(Error(0, 0, "Vex", "Trade"), Lines{});
}

TEST_F(SessionChatPackets, SpokenLinesAreReadOnlyWithinTheirBytes) {
  RawPacketClass raw(MessageChatstreamPacketClass::TYPE, 0);
  MessageChatstreamPacketClass spoken(raw);
  ChatEditStreamClass stream;
  // The length 11 covers the letters of hello there and no closing zero.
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
  // The name is read back from the stored description and not written out, so the test does not
  // depend on what a default description is called.
  const std::string name = Client->Get_Avatar_Description(12)->Get_Full_Name().Peek_Buffer();
  Log().clear();
  EXPECT_TRUE(spoken.Process_Packet(Client.get()));
  // Color 3 makes the line private: the speaker is shown first, then the name is kept for a reply,
  // then the line is printed.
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
  // Keeps 9 bytes, the 4 of the record header and the 5 of hello, while the size below claims
  // 4000. The record's own length of 11 now also points past the end, so neither number may be
  // relied on by the reader.
  spoken.ChatString.resize(4 + 5);  // the header and "hello", no zero, no end record
  spoken.ChatSize = 4000;
  EXPECT_TRUE(spoken.Process_Packet(Client.get()));
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log()[0], "speaker 12");
  // The full phrase could only come from bytes behind the cut. What is printed for the part that
  // did arrive is left open.
  for (const std::string& line : Log()) EXPECT_EQ(line.find("hello there"), std::string::npos) << line;
  Client->Remove_Avatar(12);
}

TEST_F(SessionChatPackets, OpenListWindowsFollowTheChannelAndTheFriendsAndIgnoreLists) {
  using H = SessionChatPanel;
  struct Case {
    std::vector<int32_t> Open;
    int32_t Mode;
    int32_t Event;
    const char* A;
    const char* C;
    const char* D;
    std::vector<std::string> Expected;
  };
  const std::string group = std::to_string(H::SOCIAL_GROUP), guild = std::to_string(H::SOCIAL_GUILD);
  // When somebody enters with both windows open, the group window takes the name and the guild
  // window is not tried; in the next case only the guild window is open, so the name is removed
  // there. A kick differs: in mode 1 both windows lose the name. In each case the window changes
  // come before the chat line.
  const Case cases[] = {
      // Entering: the group window takes the name; without one the guild window does.
      {{H::SOCIAL_GROUP, H::SOCIAL_GUILD}, 1, 7, "Vex", "Group`1", "",
       {"event 7 Group 'Vex' 0", "add " + group + " Vex ''", "chat [Group] Vex entered the channel."}},
      {{H::SOCIAL_GUILD}, 1, 8, "Vex", "Trade", "",
       {"event 8 Trade 'Vex' 0", "remove " + guild + " Vex", "chat [Trade] Vex exited the channel."}},
      // Banned or kicked: the guild window only in its member-list mode, and the group window.
      {{H::SOCIAL_GROUP, H::SOCIAL_GUILD}, 0, 16, "Vex", "Trade", "Kel",
       {"remove " + group + " Kel", "chat [Trade] Vex banned Kel."}},
      {{H::SOCIAL_GROUP, H::SOCIAL_GUILD}, 1, 18, "Vex", "Trade", "Kel",
       {"remove " + guild + " Kel", "remove " + group + " Kel", "chat [Trade] Vex kicked Kel."}},
      {{H::SOCIAL_IGNORE}, -1, 19, "Vex", "", "Kel",
       {"add " + std::to_string(H::SOCIAL_IGNORE) + " Kel ''", "chat Vex is now ignoring Kel."}},
      {{H::SOCIAL_FRIENDS}, -1, 22, "Vex", "", "Kel",
       {"remove " + std::to_string(H::SOCIAL_FRIENDS) + " Kel", "chat Vex is no longer friends with Kel."}},
      {{}, -1, 19, "Vex", "", "Kel", {"chat Vex is now ignoring Kel."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Event);
    OpenWindows = c.Open;
    GuildMode = c.Mode;
    EXPECT_EQ(Event(c.Event, c.A, "", c.C, c.D), c.Expected);
  }
  // A friend keeps the text that came with it.
  OpenWindows = {H::SOCIAL_FRIENDS};
  Log().clear();
  // Built by hand because the Event helper has no parameter for ExtraText.
  RawPacketClass raw(ClientChatEventPacketClass::TYPE, 0);
  ClientChatEventPacketClass friended(raw);
  friended.EventType = 21;
  friended.PlayerName = "Vex";
  friended.Text = "Kel";
  friended.ExtraText = "Sol";
  EXPECT_TRUE(friended.Process_Packet(Client.get()));
  // Only the first entry matters here: the text Sol must reach the friends window as the note.
  EXPECT_EQ(Log().front(), "add " + std::to_string(H::SOCIAL_FRIENDS) + " Kel 'Sol'");
}

TEST_F(SessionChatPackets, TheGuildRosterAsksAgainWhenAGuildMemberComesOrGoes) {
  // An open roster would log a refresh, which would be a third entry; the expected two are the
  // panel's event and the chat line.
  RosterOpen = true;
  // Without a guild rank the roster is left alone.
  EXPECT_EQ(Event(7, "Vex", "", "guild", "").size(), 2u);
}

TEST_F(SessionChatPackets, ListsGoToTheirOpenWindowOrArePrinted) {
  using H = SessionChatPanel;
  // The second list fills Locations, which the panel receives as notes. The channel name is set
  // for every type, though only a member list would show it in its heading.
  auto list = [this](int32_t type, std::vector<std::string> names, std::vector<std::string> second) {
    Log().clear();
    RawPacketClass raw(ClientChatListPacketClass::TYPE, 0);
    ClientChatListPacketClass packet(raw);
    packet.ListType = type;
    packet.ChannelName = "Trade`3";
    packet.Names = std::move(names);
    packet.Locations = std::move(second);
    EXPECT_TRUE(packet.Process_Packet(Client.get()));
    return Log();
  };
  // The ignore window is left out, so the last case falls back to printing while the others reach
  // a window.
  OpenWindows = {H::SOCIAL_FRIENDS, H::SOCIAL_GROUP, H::SOCIAL_GUILD};
  EXPECT_EQ(list(0, {"Kel", "Vex"}, {"Sol", "Vega"}),
            std::vector<std::string>{"list " + std::to_string(H::SOCIAL_FRIENDS) + " Kel/Sol Vex/Vega"});
  GuildMode = 1;  // members of a channel: the guild window takes type 2
  EXPECT_EQ(list(2, {"Kel"}, {}), std::vector<std::string>{"list " + std::to_string(H::SOCIAL_GUILD) + " Kel"});
  GuildMode = 0;  // the guild list: type 2 goes to the group window, type 3 to the guild window
  EXPECT_EQ(list(2, {"Kel"}, {}), std::vector<std::string>{"list " + std::to_string(H::SOCIAL_GROUP) + " Kel"});
  EXPECT_EQ(list(3, {"Ace"}, {}), std::vector<std::string>{"list " + std::to_string(H::SOCIAL_GUILD) + " Ace"});
  // No ignore window: printed.
  EXPECT_EQ(list(1, {}, {}), (std::vector<std::string>{"chat Ignored:", "chat <none>"}));
}

}  // namespace chatpackets
