// The space client's chat lines, guild messages and confirmations: the chat types with their options,
// prefixes, colours and the line display; the confirmed-action offers answered through the view's
// dialog box and the chat panel's message button, each answer bound to the offer it was asked for; the
// guild dialogs, each with its own partner name; and one confirmation answered at a scripted peer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/session/sclient.h"
#include "app/Common/connect.h"
#include "app/packet_base/pk.h"
#include "app/kernel/options.h"
#include "session_test_connection.h"
#include "tests/app/Client/interface/text_object_util.h"
#include "tests/support/report_capture.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/session_area_doubles.h"

namespace {

// ---- what the session hands to the windows of the later game areas ----

struct ChatWindowLog {
  std::vector<std::string> Events;  // "chat <window> <line>", "line <style> <ms> <text>", ...
  std::vector<Vector3> Colors;      // the colour of each chat line, in order
  bool ButtonShowing = false;
  std::string ButtonText;
  bool GuildWindowOpen = false;
};
ChatWindowLog& Log() {
  static ChatWindowLog log;
  return log;
}

// The chat panel: its lines, its message button and its guild window.
class ChatLogPanel : public sessiontest::NullChatPanel {
 public:
  void Add_Chat_Line(const char* text, const Vector3& color) override {
    Log().Events.push_back(std::string("chat panel ") + text);
    Log().Colors.push_back(color);
  }
  void Show_Message_Button(const char* text) override {
    Log().ButtonShowing = true;
    Log().ButtonText = text;
    Log().Events.push_back(std::string("button ") + text);
  }
  void Hide_Message_Button() override {
    Log().ButtonShowing = false;
    Log().Events.push_back("button hidden");
  }
  bool Is_Message_Button_Showing() override { return Log().ButtonShowing; }
  bool Is_Guild_Window_Open() override { return Log().GuildWindowOpen; }
  void Guild_Window_Lines(int32_t code, const std::vector<std::string>& lines) override {
    std::string text = "guild lines " + std::to_string(code);
    for (const std::string& line : lines) text += " " + line;
    Log().Events.push_back(text);
  }
  void Refresh_Guild_Window() override { Log().Events.push_back("guild refresh"); }
};

// A separate chat window.
class ChatLogWindow : public SessionChatWindow {
 public:
  void Attach_To_View(UIViewClass*) override {}
  void Release_From_Session() override {}
  void Add_Chat_Line(const char* text, const Vector3& color) override {
    Log().Events.push_back(std::string("chat window ") + text);
    Log().Colors.push_back(color);
  }
  void Talk(bool) override {}
};

class ChatLogLines : public sessiontest::NullLineDisplay {
 public:
  void Push_Message(const char* text, int32_t ms, const char* style) override {
    Log().Events.push_back(std::string("line lines ") + style + " " + std::to_string(ms) + " " + text);
  }
};

// The session with its windows in reach of the tests.
class ChatTestClient : public SpaceClientClass {
 public:
  ChatTestClient() : SpaceClientClass(nullptr, Absent_Session_Areas()) {}
  using SpaceClientClass::ChatPanel;
  using SpaceClientClass::ChatWindow;
  using SpaceClientClass::CurrentView;
  using SpaceClientClass::LineDisplay;
  using SpaceClientClass::MainView;
};

// The options and a session whose chat panel, separate chat window and line display record.
class SessionChat : public ::testing::Test {
 protected:
  void SetUp() override {
    Log() = ChatWindowLog{};
    OptionsClass::Create_Instance(ClientRenderSettings{});
    Client = std::make_unique<ChatTestClient>();
    Client->Install_Connection(std::make_unique<sessiontest::DescribingConnection>(&Sent));
    Client->Set_Default_Chat_Colors();
    Client->ChatPanel = &Panel;
    Client->ChatWindow = &Panel;
    Client->LineDisplay = &Lines;
    Client->Set_Player_ID(77);
    Client->Set_Request_Player_ID(78);
    Sent.clear();  // what taking the player id sent
  }
  void TearDown() override {
    Client->ChatPanel = nullptr;
    Client->ChatWindow = nullptr;
    Client->LineDisplay = nullptr;
    Client.reset();
    OptionsClass::Destroy_Instance();
  }
  static void Set_Option(const char* name, bool on) { OptionsClass::Get_Instance()->Find_Bool(name)->Value = on; }

  ChatLogPanel Panel;
  ChatLogWindow SeparateWindow;
  ChatLogLines Lines;
  std::unique_ptr<ChatTestClient> Client;
  std::vector<std::string> Sent;
};

TEST_F(SessionChat, EveryTypeTakesItsPrefixColourAndLineDisplay) {
  struct Case {
    int32_t Type;
    std::vector<std::string> Events;
  };
  const Case cases[] = {
      {0, {"chat panel COMPUTER: hi"}},
      {1, {"chat panel OUTDATED MESSAGE TYPE: hi"}},
      {2, {"chat panel hi"}},
      {3, {"chat panel hi"}},
      {5, {"chat panel hi"}},
      {6, {"line lines MessageLine 3000 hi", "chat panel TIP: hi"}},
      {9, {"chat panel hi"}},
      {11, {"chat panel COMPUTER: hi"}},
      {12, {"chat panel OUTDATED MESSAGE TYPE: hi"}},
      {13, {"chat panel SYSTEM: hi"}},
      {14, {"chat panel OUTDATED MESSAGE TYPE: hi"}},
      {15, {"line lines MessageLine 3000 hi", "chat panel WARNING: hi"}},
      {16, {"line lines QuickLine 0 hi"}},
      {17, {"chat panel hi"}},
      {40, {"chat panel hi"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    Log().Events.clear();
    Log().Colors.clear();
    Client->Add_Chat_Message(c.Type, "hi");
    EXPECT_EQ(Log().Events, c.Events);
    if (!Log().Colors.empty()) {
      EXPECT_EQ(Log().Colors[0], Client->Get_Chat_Color(c.Type > 17 ? 17 : c.Type));
    }
  }
  // Raw lines keep their text as it is.
  Log().Events.clear();
  Client->Add_Chat_Message(13, "sample", true);
  EXPECT_EQ(Log().Events, std::vector<std::string>{"chat panel sample"});
}

TEST_F(SessionChat, OptionsFilterTheirTypesAndEmptyTextsShowNothing) {
  const std::pair<int32_t, const char*> filtered[] = {
      {0, "Chat_Status_IC"},   {2, "Channel_Broadcast"}, {3, "Chat_Tell"},     {4, "Channel_Group"},
      {5, "Chat_NPC"},         {6, "Chat_Tips"},         {7, "Channel_Local"}, {8, "Channel_Guild"},
      {11, "Chat_Errors_IC"},  {13, "Chat_Errors_System"}, {15, "Chat_Warnings"}, {16, "Chat_Attention"},
  };
  for (const auto& [type, option] : filtered) {
    SCOPED_TRACE(option);
    Set_Option(option, false);
    Client->Add_Chat_Message(type, "hidden");
    Set_Option(option, true);
  }
  Client->Add_Chat_Message(0, "");
  Client->Add_Chat_Message(0, nullptr);
  EXPECT_TRUE(Log().Events.empty());

  // The separate chat window takes the lines while it is active.
  Client->Set_Chat_Window(&SeparateWindow);
  Client->Add_Chat_Message_Format(10, "%d-%s", 5, "x");
  Client->Set_Chat_Window(nullptr);
  Client->Add_Chat_Message(10, "back");
  EXPECT_EQ(Log().Events, (std::vector<std::string>{"chat window 5-x", "chat panel back"}));
}

TEST_F(SessionChat, WithoutAChatPanelTheLineIsReportedAndDropped) {
  Client->ChatPanel = nullptr;
  Client->ChatWindow = nullptr;
  ReportCapture reports;
  Client->Add_Chat_Message(10, "lost");
  EXPECT_TRUE(reports.Has("!ChatPanel"));
  EXPECT_TRUE(Log().Events.empty());
}

TEST_F(SessionChat, GuildTextsSplitIntoLinesOrGoToTheOpenGuildWindow) {
  Client->Add_Guild_Message(8, "one\ntwo\n\nthree", 1);
  EXPECT_EQ(Log().Events, (std::vector<std::string>{"chat panel one", "chat panel two", "chat panel three"}));

  // While the guild window is open a message's lines go to it whole: its members (code 3) or names for its
  // guild list (code 2), one call a message; code 4 shows nothing; any other code is chat.
  Log().Events.clear();
  Log().GuildWindowOpen = true;
  Client->Add_Guild_Message(8, "Ann Sol\nBo Vega", 3);
  Client->Add_Guild_Message(8, "Cy", 2);
  Client->Add_Guild_Message(8, "quiet", 4);
  Client->Add_Guild_Message(8, "Welcome", 1);
  EXPECT_EQ(Log().Events, (std::vector<std::string>{"guild lines 3 Ann Sol Bo Vega", "guild lines 2 Cy", "chat panel Welcome"}));
}

TEST_F(SessionChat, ChatPanelOffersAreAnsweredForTheOfferTheButtonShows) {
  Client->Offer_Confirmed_Action("first?", 11, 1);
  Client->Offer_Confirmed_Action("second?", 12, 1);
  EXPECT_EQ(Log().ButtonText, "second?");

  Client->Accept_Chat_Panel_Action();
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0], "Confirmed Action Response {AvatarID = 77, ID=12, Response=1}");
  // The older offer takes the button again instead of waiting unseen.
  EXPECT_TRUE(Log().ButtonShowing);
  EXPECT_EQ(Log().ButtonText, "first?");

  // Its cancellation hides the button; a press then sends nothing.
  Client->Confirmed_Action_Timeout(1, 11);
  EXPECT_FALSE(Log().ButtonShowing);
  Client->Accept_Chat_Panel_Action();
  EXPECT_EQ(Sent.size(), 1u);
  EXPECT_TRUE(Client->Get_Pending_Actions(1).empty());
  EXPECT_TRUE(Client->Get_Cancelled_Actions(1).empty());
}

TEST_F(SessionChat, CancellingTheShownChatPanelOfferShowsTheOneBelow) {
  Client->Offer_Confirmed_Action("first?", 11, 1);
  Client->Offer_Confirmed_Action("second?", 12, 1);
  Client->Confirmed_Action_Timeout(1, 12);
  EXPECT_EQ(Log().ButtonText, "first?");
  Client->Accept_Chat_Panel_Action();
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0], "Confirmed Action Response {AvatarID = 77, ID=11, Response=1}");
  EXPECT_FALSE(Log().ButtonShowing);
}

TEST_F(SessionChat, BadKindsAndTypesAreReported) {
  ReportCapture reports;
  Client->Offer_Confirmed_Action("odd", 5, 2);
  EXPECT_TRUE(reports.Has("false"));
  Client->Confirmed_Action_Timeout(2, 5);
  EXPECT_TRUE(reports.Has("type < ACTIONTYPE_MAX"));
  Client->Confirmed_Action_Timeout(-1, 5);
  EXPECT_EQ(reports.Count(), 3u);
  EXPECT_TRUE(Client->Get_Pending_Actions(0).empty());
  EXPECT_TRUE(Client->Get_Pending_Actions(1).empty());
}

}  // namespace
