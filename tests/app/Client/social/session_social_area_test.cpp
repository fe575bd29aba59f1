// The chat and social windows as the program's social area gives them to a session: the chat panel it
// makes (none without a session), the session's operations reaching that panel (chat lines, the message
// button, the connection warning, talking, the option window and the child windows), and the area's
// group, trade and job operations on a session whose views have none of those windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "tests/support/program_chat_panel.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_area_doubles.h"

namespace {

class SocialClient : public SpaceClientClass {
 public:
  SocialClient() : SpaceClientClass(nullptr, sessiontest::SessionAreasOf(nullptr, nullptr, &Game_Social_Area())) {}
};

TEST(SessionSocialArea, TheChatPanelIsMadeForASessionAndKnownByItsKind) {
  ReportCapture reports;  // the panel's layout model is not in this folder
  SocialClient client;
  EXPECT_EQ(Game_Social_Area().Create_Chat_Panel(nullptr), nullptr);
  SessionChatPanel* made = client.Get_Areas().Social->Create_Chat_Panel(&client);
  ASSERT_NE(made, nullptr);
  ChatPanelInterface* panel = As_Chat_Panel(made);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Peek_Link()->Get_Key_Context(), &client);
  // Another kind of session panel, or none, has no chat panel behind it.
  sessiontest::NullChatPanel other;
  EXPECT_EQ(As_Chat_Panel(&other), nullptr);
  EXPECT_EQ(As_Chat_Panel(nullptr), nullptr);
  made->Release_From_Session();
}

class SessionChatPanelOps : public ::testing::Test {
 protected:
  void SetUp() override {
    Chat = std::make_unique<chattest::ProgramChatPanel>(&Client);
    ASSERT_NE(Chat->Panel(), nullptr);
    Window = Chat->Get();
    Panel = Chat->Panel();
  }
  void TearDown() override {
    Set_Chat_Panel_Dialog_Hooks(PreviousDialogs);
    Chat.reset();
  }

  ReportCapture Reports;  // the panel's layout model is not in this folder
  ChatPanelDialogHooks PreviousDialogs = Get_Chat_Panel_Dialog_Hooks();
  SocialClient Client;
  std::unique_ptr<chattest::ProgramChatPanel> Chat;
  SessionChatPanel* Window = nullptr;
  ChatPanelInterface* Panel = nullptr;
};

TEST_F(SessionChatPanelOps, LinesTheMessageButtonTheWarningAndTalking) {
  Window->Add_Chat_Line("Welcome aboard.", Vector3(1.0f, 0.5f, 0.0f));
  Window->Add_Chat_Line("", Vector3(1.0f, 1.0f, 1.0f));  // nothing to show
  EXPECT_EQ(Chat->Lines(), std::vector<std::string>{"Welcome aboard."});
  const UserMessageClass* line = Panel->Peek_Chat_Display()->Peek_History()->Get_Line(0);
  EXPECT_EQ(line->Colour, Vector3(1.0f, 0.5f, 0.0f));

  EXPECT_FALSE(Window->Is_Message_Button_Showing());
  Window->Show_Message_Button("Accept the invitation?");
  EXPECT_TRUE(Window->Is_Message_Button_Showing());
  EXPECT_TRUE(Panel->Is_Message_Button_Showing());
  Window->Hide_Message_Button();
  EXPECT_FALSE(Window->Is_Message_Button_Showing());

  Window->Show_Connection_Problem(true);
  EXPECT_TRUE(Panel->Is_Connection_Warning());
  Window->Show_Connection_Problem(false);
  EXPECT_FALSE(Panel->Is_Connection_Warning());

  ASSERT_NE(Panel->Peek_Entry(), nullptr);
  EXPECT_FALSE(Panel->Peek_Entry()->Is_Typing());
  Window->Talk(false);
  EXPECT_TRUE(Panel->Peek_Entry()->Is_Typing());

  Panel->Set_Channel_Name("Den");
  EXPECT_EQ(Window->Get_Private_Channel(), "Den");
}

// The option window the session asks for opens on the panel's next update; the session sees it open,
// and closing the child windows (both) or the option window alone takes it down.
TEST_F(SessionChatPanelOps, TheOptionWindowOpensOnTheNextUpdateAndCloses) {
  ChatPanelDialogHooks dialogs;
  dialogs.Create_Dialog = [](ChatPanelInterface* owner, int32_t, int32_t, const char*) -> ChatPanelBaseClass* {
    return new ChatPanelBaseClass(owner);
  };
  Set_Chat_Panel_Dialog_Hooks(dialogs);
  EXPECT_FALSE(Window->Has_Child_Window());
  Window->Set_Option_Panel_State(1);
  EXPECT_FALSE(Window->Is_Option_Window_Open()) << "not before the panel's update";
  Panel->Update(0.0f);
  ASSERT_TRUE(Window->Is_Option_Window_Open());
  EXPECT_TRUE(Window->Has_Child_Window());
  Window->Close_Child_Windows(false);
  EXPECT_TRUE(Window->Is_Option_Window_Open()) << "the menu alone";
  Window->Close_Child_Windows(true);
  EXPECT_FALSE(Window->Is_Option_Window_Open());
  EXPECT_FALSE(Window->Has_Child_Window());

  Window->Set_Option_Panel_State(1);
  Panel->Update(0.0f);
  ASSERT_TRUE(Window->Is_Option_Window_Open());
  Window->Close_Option_Window();
  EXPECT_FALSE(Window->Is_Option_Window_Open());
  Window->Close_Option_Window();  // none open: nothing happens
  EXPECT_FALSE(Window->Is_Option_Window_Open());
}

// A session whose views have no group, trade or job window (or no session): each operation answers
// that the window is not there and does nothing.
TEST(SessionSocialArea, WithoutTheirWindowsTheGroupTradeAndJobOperationsDoNothing) {
  SessionSocialArea& area = Game_Social_Area();
  SocialClient client;
  for (SpaceClientClass* session : {static_cast<SpaceClientClass*>(&client), static_cast<SpaceClientClass*>(nullptr)}) {
    SCOPED_TRACE(session != nullptr ? "a session without views" : "no session");
    EXPECT_FALSE(area.Group_CTA(session, SessionSocialArea::GROUP_CTA_ON, 0));
    area.Group_Signal(session, 3, "Vex", "wave");
    EXPECT_FALSE(area.Has_Trade_Window(session, nullptr));
    area.Trade_Window(session, nullptr, SessionSocialArea::TRADE_ACTIVATE, false);
    EXPECT_FALSE(area.Has_Job_Board(session));
    area.Delete_Job(session, 12);
  }
}

}  // namespace
