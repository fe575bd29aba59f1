// The chat entry: routing a line to each destination (byte-level fields of the messages sent), the
// ten remembered lines, Escape, slash lines, quick messages in "chat.ini", positions and tells to the
// target.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Client/social/chatgadg.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/usermsg.h"
#include "chat_link_fake.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using Strings = std::vector<std::string>;

// Each test gets its own temporary folder as the working directory, because the entry reads and
// writes "chat.ini" by a relative path. The fake link stands for the session and records packets,
// messages and commands as plain strings, which the tests compare whole. The panel supplies the
// destination and the display, and the entry under test is built on both.
class ChatEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.Made());
    ASSERT_NE(getcwd(Old, sizeof(Old)), nullptr);
    ASSERT_EQ(chdir(Dir.P("").c_str()), 0);
    ChatInterface::Close_Log();
    Link = new FakeChatLink();
    Panel = new ChatPanelInterface(nullptr, Link);
    Panel->Load_Layout();
    Make_Entry();
  }
  void TearDown() override {
    // The entry was built with pointers to the panel and its display, so it goes before the
    // panel's reference is released. Leaving the folder comes last, once the log is closed.
    delete Entry;
    Panel->Release_Ref();
    ChatInterface::Close_Log();
    EXPECT_EQ(chdir(Old), 0);
  }
  // Replaces the entry while the panel, its destination and its history stay. The first call
  // deletes a null pointer, which does nothing. A test calls it again to see what a new entry
  // takes from "chat.ini".
  void Make_Entry() {
    delete Entry;
    Entry = new ChatGadgetClass(Panel->Peek_Chat_Display(), Panel, Panel->Peek_Chat_Display());
  }
  // Runs one whole line through the entry: typing starts, the text is set in one go instead of key
  // by key, and code 13 ends the line as Enter does.
  void Say(const char* text) {
    Entry->Start_Chat(false);
    Entry->Set_Text(text);
    InputEvent enter;
    enter.Code = 13;
    Entry->Fire_Event(enter, 0, 0, 0);
  }
  bool Key(uint16_t code, uint16_t flags = 0) {
    InputEvent e;
    e.Code = code;
    e.Flags = flags;
    return Entry->Fire_Event(e, 0, 0, 0);
  }
  TempDir Dir{"chatentry"};
  char Old[4096] = {};
  FakeChatLink* Link = nullptr;
  ChatPanelInterface* Panel = nullptr;
  ChatGadgetClass* Entry = nullptr;
};

TEST_F(ChatEntry, LinesGoToTheirDestination) {
  Link->Guild = Link->Grouped = true;
  Panel->Set_Channel_Name("Radio9");
  Link->Bools["Channel_General"] = true;
  Panel->Build_Destination_List();
  Panel->Add_Reply_Name("Vex");
  struct Case {
    int Type;
    Strings Sent;
    Strings Messages;
  };
  // Types 0 to 3 go out as chat channels 4 down to 1. Types 4 and 6 become requests carrying
  // channel, text and name between bars. The tell is the one case that echoes a message locally,
  // and -1 sends nothing.
  const Case cases[] = {
      {0, {"chat 4 hi"}, {}},
      {1, {"chat 3 hi"}, {}},
      {2, {"chat 2 hi"}, {}},
      {3, {"chat 1 hi"}, {}},
      {4, {"request 0 77 Radio9|hi|"}, {}},
      {6, {"request 1 77 |hi|Vex"}, {"10 To Vex: hi"}},
      {-1, {}, {}},
  };
  for (const Case& c : cases) {
    Link->Packets.clear();
    Link->Messages.clear();
    Panel->Set_Destination(c.Type);
    // Cleared a second time because choosing a destination can print a message of its own, which
    // must not count as a result of the line.
    Link->Messages.clear();
    Say("hi");
    EXPECT_EQ(Link->Packets, c.Sent) << c.Type;
    EXPECT_EQ(Link->Messages, c.Messages) << c.Type;
    EXPECT_FALSE(Entry->Is_Typing());
    EXPECT_STREQ(Entry->Peek_Text(), "");
  }
  // A public channel chosen with Tab.
  Link->Bools["Channel_Broadcast"] = true;
  Panel->Build_Destination_List();
  Panel->Set_Destination(0);
  Panel->Cycle_Destination(false);
  ASSERT_EQ(Panel->Get_Destination_Type(), 5);
  Link->Packets.clear();
  Say("yo");
  EXPECT_EQ(Link->Packets, Strings{"request 0 77 General|yo|"});
}

TEST_F(ChatEntry, InAStarbaseTheSpeechStreamGoesFirst) {
  Link->Starbase = true;
  Panel->Set_Destination(0);
  Say("hi");
  EXPECT_EQ(Link->Packets, Strings{"chat 4 hi"});  // no figure: the line still goes out, without speech
  Link->Packets.clear();
  Link->HasFigure = true;
  Say("hi");
  ASSERT_EQ(Link->Packets.size(), 2u);
  // rfind with position 0 matches at the start alone, so this checks the prefix and leaves the
  // rest of the stream message open.
  EXPECT_EQ(Link->Packets[0].rfind("stream 1234 1 ", 0), 0u);
  EXPECT_EQ(Link->Packets[1], "chat 4 hi");
}

TEST_F(ChatEntry, RefusalsAndSlashLines) {
  Panel->Set_Destination(2);
  Link->Messages.clear();
  Say("guild talk");
  EXPECT_EQ(Link->Messages, Strings{"11 Not in a guild."});
  // The refused line is remembered all the same, so the player can recall it and send it
  // elsewhere.
  EXPECT_STREQ(Entry->Peek_Sent_Line(0), "guild talk");
  // A refused destination stays the current one; the line is then refused in the entry's own words,
  // which differ from the panel's.
  const struct {
    int Type;
    const char* Text;
  } channel_refusals[] = {
      {4, "11 Not subscribed to any channels."},
      {5, "11 Not monitoring any public channels."},
  };
  for (const auto& c : channel_refusals) {
    Panel->Set_Destination(c.Type);
    ASSERT_EQ(Panel->Get_Destination_Type(), c.Type);
    Link->Messages.clear();
    Link->Packets.clear();
    Say("channel talk");
    EXPECT_EQ(Link->Messages, Strings{c.Text}) << c.Type;
    EXPECT_TRUE(Link->Packets.empty()) << c.Type;
  }
  // A slash line handled by the session is not sent.
  Link->Handles = true;
  Panel->Set_Destination(0);
  Say("/wave");
  EXPECT_EQ(Link->Commands, Strings{"/wave"});
  EXPECT_TRUE(Link->Packets.empty());
  // Not handled: sent like any line, and a tell gets no echo.
  Link->Handles = false;
  Panel->Add_Reply_Name("Vex");
  Link->Messages.clear();
  Say("/odd");
  EXPECT_EQ(Link->Packets, Strings{"request 1 77 |/odd|Vex"});
  EXPECT_TRUE(Link->Messages.empty());
}

TEST_F(ChatEntry, SentLinesAreRecalled) {
  Panel->Set_Destination(0);
  // A line equal to the newest one is not stored again: three times "hello" fills one slot, and
  // slot 1 stays null.
  for (int i = 0; i < 3; ++i) Say("hello");
  EXPECT_STREQ(Entry->Peek_Sent_Line(0), "hello");
  EXPECT_EQ(Entry->Peek_Sent_Line(1), nullptr);
  // Ten more lines, line2 to line11, push "hello" out of the ten slots. The keys below then walk
  // line11, line10, line9, back to line11 and round to line2, the oldest left.
  for (int i = 2; i <= 11; ++i) Say(("line" + std::to_string(i)).c_str());
  EXPECT_STREQ(Entry->Peek_Sent_Line(0), "line11");
  Entry->Start_Chat(false);
  Key(38);
  EXPECT_STREQ(Entry->Peek_Text(), "line11");
  Key(38);
  EXPECT_STREQ(Entry->Peek_Text(), "line10");
  Key(38);
  EXPECT_STREQ(Entry->Peek_Text(), "line9");
  // Down from the newest wraps to the oldest stored line.
  Key(40);
  Key(40);
  EXPECT_STREQ(Entry->Peek_Text(), "line11");
  Key(40);
  EXPECT_STREQ(Entry->Peek_Text(), "line2");
  // Escape: nothing sent, nothing stored.
  Link->Packets.clear();
  Key(27);
  EXPECT_FALSE(Entry->Is_Typing());
  EXPECT_STREQ(Entry->Peek_Text(), "");
  EXPECT_TRUE(Link->Packets.empty());
}

TEST_F(ChatEntry, QuickMessagesInChatIni) {
  Panel->Set_Destination(0);
  Entry->Start_Chat(false);
  Entry->Set_Text("gg");
  EXPECT_TRUE(Entry->Run_Key_Action(ChatGadgetClass::KEY_SAVE_QUICK_1 + 2));
  std::ifstream in("chat.ini", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // The section number is 2^53 + 1, the first whole number a double cannot hold, so passing it
  // through a double would change the name. The bytes also fix the CRLF line ends and the blank
  // line after the section.
  EXPECT_EQ(bytes.str(), "[9007199254740993]\r\nMSG_3=gg\r\n\r\n");
  // No temporary file may be left beside the saved one.
  EXPECT_FALSE(std::ifstream("chat.ini.tmp").good());
  UserMessageListClass* history = Panel->Peek_Chat_Display()->Peek_History();
  ASSERT_EQ(history->Count(), 1);
  EXPECT_EQ(history->Get_Line(0)->Text, "Quick message MSG_3 has been saved in chat.ini.");
  EXPECT_FLOAT_EQ(history->Get_Line(0)->Colour.x, 0.31f);
  Key(27);
  // A new entry reads the file; sending quick message 3 while not typing sends gg at once.
  Make_Entry();
  Link->Packets.clear();
  EXPECT_TRUE(Entry->Run_Key_Action(ChatGadgetClass::KEY_SEND_QUICK_1 + 2));
  EXPECT_EQ(Link->Packets, Strings{"chat 4 gg"});
  // Numbers outside 1..9 are refused and reported under the chat entry's name.
  ReportCapture reports;
  EXPECT_FALSE(Entry->Save_Quick_Message(0));
  EXPECT_FALSE(Entry->Load_Quick_Message(10));
  EXPECT_TRUE(reports.Has("index < 1"));
  EXPECT_TRUE(reports.Has("index > NUM_QUICK_MESSAGES"));
  EXPECT_EQ(reports.Count(), 2u);
  for (const std::string& text : ReportCapture::Texts()) EXPECT_NE(text.find("ChatGadg"), std::string::npos) << text;
}

TEST_F(ChatEntry, PositionsAndTellsToTheTarget) {
  Panel->Set_Destination(0);
  Link->HasPlayer = true;
  // The sent text shows thousandths of these values with two decimals: 1500 becomes 1.50 and -20
  // becomes -0.02.
  Link->PlayerPosition = Vector3(1500.0f, -20.0f, 3000.0f);
  Entry->Run_Key_Action(ChatGadgetClass::KEY_PLAYER_POSITION);
  EXPECT_EQ(Link->Packets, Strings{"chat 4 Position (1.50, -0.02, 3.00) "});
  Link->Packets.clear();
  Entry->Run_Key_Action(ChatGadgetClass::KEY_TARGET_POSITION);
  // Without a target the entry still sends a line, with this text in place of a position.
  EXPECT_EQ(Link->Packets, Strings{"chat 4 No target."});

  // Not a player: Broadcast and typing.
  Link->HasTarget = true;
  Entry->Run_Key_Action(ChatGadgetClass::KEY_TARGET);
  EXPECT_EQ(Panel->Get_Destination_Type(), 0);
  EXPECT_TRUE(Entry->Is_Typing());
  Key(27);
  struct Case {
    const char* Owner;
    const char* Tell;
  };
  // A bracketed tag is cut out together with the space after it, so "Lt [ABC] Vex" leaves "Lt
  // Vex". In "Odd] [x" the closing bracket comes before the opening one, so there is no tag and
  // the name stays whole.
  const Case tags[] = {{"[ABC] Vex", "Vex"}, {"Lt [ABC] Vex", "Lt Vex"}, {"Plain", "Plain"}, {"Odd] [x", "Odd] [x"}};
  for (const Case& c : tags) {
    Link->TargetOwner = c.Owner;
    Entry->Run_Key_Action(ChatGadgetClass::KEY_TARGET);
    EXPECT_EQ(Panel->Get_Tell_Name(), c.Tell) << c.Owner;
    EXPECT_EQ(Panel->Get_Destination_Type(), 6) << c.Owner;
    Key(27);
  }
}

}  // namespace
