// The chat display: "chat.log" byte for byte under a fixed local time, the display stack, the viewport
// display's layout, the scroll and toggle commands and the "/chat" commands.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <fstream>
#include <sstream>
#include <string>

#include "app/Client/interface/interface_view.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/usermsg.h"
#include "engine/core/scene.h"
#include "tests/app/Client/hud/hud_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

const float GREEN[3] = {0.0f, 1.0f, 0.0f};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::tm Fixed_Time;
void Fixed_Clock(std::tm& out) { out = Fixed_Time; }

// Runs in a fresh folder, with the log closed before and after (as between two runs of the program).
class ChatLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.Made());
    ASSERT_NE(getcwd(Old, sizeof(Old)), nullptr);
    ASSERT_EQ(chdir(Dir.P("").c_str()), 0);
    std::setlocale(LC_ALL, "C");
    ChatInterface::Close_Log();
    Fixed_Time = std::tm{};
    Fixed_Time.tm_year = 126;
    Fixed_Time.tm_mon = 11;
    Fixed_Time.tm_mday = 3;
    Fixed_Time.tm_wday = 4;
    Fixed_Time.tm_hour = 9;
    Fixed_Time.tm_min = 5;
    Fixed_Time.tm_sec = 3;
    ChatInterface::Set_Log_Time_Hook(&Fixed_Clock);
  }
  void TearDown() override {
    ChatInterface::Close_Log();
    ChatInterface::Set_Log_Time_Hook(nullptr);
    EXPECT_EQ(chdir(Old), 0);
  }
  TempDir Dir{"chatlog"};
  char Old[4096] = {};
};

TEST_F(ChatLog, HeaderOncePerRunThenStampedLines) {
  ChatInterface* chat = new ChatInterface(nullptr);
  chat->Add_Message(GREEN, "");
  EXPECT_FALSE(std::ifstream("chat.log").good());
  chat->Add_Message(GREEN, "hello");
  Fixed_Time.tm_hour = 14;
  Fixed_Time.tm_min = 30;
  Fixed_Time.tm_sec = 59;
  chat->Add_Message(GREEN, "second");
  const std::string header = "\r\n\r\nLog Started at: Thu Dec  3 09:05:03 2026\n\r\n";
  EXPECT_EQ(Read("chat.log"), header + "** 9: 5: 3  hello\r\n**14:30:59  second\r\n");
  EXPECT_EQ(chat->Peek_History()->Count(), 2);
  // Private tells are in it: only the owner may read it.
  struct stat info {};
  ASSERT_EQ(stat("chat.log", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The next run appends a header of its own.
  ChatInterface::Close_Log();
  chat->Add_Message(GREEN, "again");
  EXPECT_EQ(Read("chat.log"), header + "** 9: 5: 3  hello\r\n**14:30:59  second\r\n" +
                                  "\r\n\r\nLog Started at: Thu Dec  3 14:30:59 2026\n\r\n**14:30:59  again\r\n");
  chat->Release_Ref();
}

// A log that cannot be opened logs nothing; the message is still shown.
TEST_F(ChatLog, UnopenableLogWritesNothing) {
  ASSERT_EQ(mkdir("chat.log", 0700), 0);
  ChatInterface* chat = new ChatInterface(nullptr);
  chat->Add_Message(GREEN, "shown");
  EXPECT_EQ(chat->Peek_History()->Count(), 1);
  struct stat info {};
  ASSERT_EQ(stat("chat.log", &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  chat->Release_Ref();
}

class SceneView : public ViewClass {
 public:
  SceneView() : Scene(new SceneClass()) {}
  ~SceneView() override { Scene->Release_Ref(); }
  SceneClass* Get_Interface_Scene() override { return Scene; }
  SceneClass* Scene;
};

TEST_F(ChatLog, ViewportDisplayLayoutAndCommands) {
  SceneView view;
  ChatInterface* chat = new ChatInterface(nullptr);
  EXPECT_FALSE(chat->Handle_Command(ChatInterface::COMMAND_SCROLL_UP));  // inactive
  auto* box = new hudtest::BoxObj(100.0f, 50.0f);
  box->Set_Position(Vector3(10.0f, 20.0f, 0.0f));
  auto* input = new hudtest::BoxObj(1.0f, 1.0f);
  input->Set_Position(Vector3(-80.0f, -30.0f, 0.0f));
  ChatDisplayClass* display = chat->Push_Display(&view, box, nullptr, input);
  EXPECT_EQ(chat->Get_Display_Count(), 2);
  EXPECT_TRUE(chat->Is_Active());
  chat->Layout_Display();
  // The box inset by 5 units.
  EXPECT_FLOAT_EQ(display->Get_Source_Rect().Left, 10.0f - 95.0f);
  EXPECT_FLOAT_EQ(display->Get_Source_Rect().Right, 10.0f + 95.0f);
  EXPECT_FLOAT_EQ(display->Get_Source_Rect().Top, 20.0f + 45.0f);
  EXPECT_FLOAT_EQ(display->Get_Source_Rect().Bottom, 20.0f - 45.0f);
  EXPECT_GE(display->Get_Rows(), 1);
  EXPECT_FLOAT_EQ(display->Get_Text_X(), -80.0f);
  EXPECT_FLOAT_EQ(display->Get_Text_Y(), -30.0f);
  EXPECT_EQ(chat->Peek_History()->Rows, display->Get_Rows());

  // Scrolling and the toggle, while active.
  EXPECT_TRUE(chat->Handle_Command(ChatInterface::COMMAND_SCROLL_UP));
  EXPECT_TRUE(chat->Handle_Command(ChatInterface::COMMAND_PAGE_UP));
  EXPECT_EQ(chat->Peek_History()->Pending, 1 + display->Get_Rows());
  EXPECT_FALSE(chat->Handle_Command(99));
  EXPECT_TRUE(chat->Handle_Command(ChatInterface::COMMAND_TOGGLE_WINDOW));
  EXPECT_TRUE(chat->Is_Display_Hidden());

  // "/chat" commands.
  EXPECT_FALSE(chat->Handle_Chat_Command("/chat nothing"));
  EXPECT_FALSE(chat->Handle_Chat_Command("/say hi"));
  EXPECT_TRUE(chat->Handle_Chat_Command("/chat render 3"));
  auto* line_display = dynamic_cast<ChatLineDisplayClass*>(display);
  ASSERT_NE(line_display, nullptr);
  EXPECT_EQ(line_display->Peek_Text_Window()->Get_Render_Budget(), 3);

  // A display pushed while the window is hidden starts hidden too; removing it shows the one below.
  ChatDisplayClass* second = chat->Push_Display(&view, nullptr, nullptr, nullptr);
  EXPECT_TRUE(second->Is_Hidden());
  chat->Remove_Display(second, true);
  chat->Remove_Display(display, true);
  EXPECT_EQ(chat->Get_Display_Count(), 1);
  chat->Release_Ref();
  box->Release_Ref();
  input->Release_Ref();
}

// A display pushed for another view of the same size (the starbase's chat window after the cockpit's)
// leaves the shown lines as they were: no line is wrapped anew or marked as scrolled out before or
// after its first layout.
TEST_F(ChatLog, ADisplayPushedBeforeItsLayoutLeavesTheLinesAlone) {
  SceneView view;
  ChatInterface* chat = new ChatInterface(nullptr);
  auto* box = new hudtest::BoxObj(100.0f, 50.0f);
  auto* input = new hudtest::BoxObj(1.0f, 1.0f);
  ChatDisplayClass* first = chat->Push_Display(&view, box, nullptr, input);
  chat->Layout_Display();
  chat->Add_Message(GREEN, "one");
  chat->Add_Message(GREEN, "two");
  UserMessageListClass* history = chat->Peek_History();
  const int rows = history->Rows, width = history->Get_Wrap_Width();
  ASSERT_GE(rows, 2);
  auto unmarked = [history] {
    for (int i = 0; i < history->Count(); ++i)
      if (history->Get_Line(i)->Is_Scrolled_Out()) return false;
    return history->Count() == 2;
  };
  ChatDisplayClass* second = chat->Push_Display(&view, box, nullptr, input);
  EXPECT_EQ(history->Rows, rows) << "the size stays until the new display is laid out";
  EXPECT_EQ(history->Get_Wrap_Width(), width);
  EXPECT_TRUE(unmarked());
  chat->Layout_Display();
  EXPECT_TRUE(unmarked());
  EXPECT_EQ(history->Shown, 2);
  chat->Remove_Display(second, true);
  chat->Remove_Display(first, true);
  chat->Release_Ref();
  box->Release_Ref();
  input->Release_Ref();
}

// While the entry types, the display shows the typed line at the text input's place; it goes when the
// entry stops typing.
TEST_F(ChatLog, TypedLineShowsWhileTyping) {
  SceneView view;
  ChatInterface* chat = new ChatInterface(nullptr);
  auto* box = new hudtest::BoxObj(100.0f, 50.0f);
  auto* input = new hudtest::BoxObj(1.0f, 1.0f);
  input->Set_Position(Vector3(-80.0f, -30.0f, 0.0f));
  ChatDisplayClass* display = chat->Push_Display(&view, box, nullptr, input);
  chat->Layout_Display();
  auto* entry = new ChatGadgetClass(chat, nullptr, chat);
  chat->Set_Entry(entry);
  FontSys* line = dynamic_cast<ChatLineDisplayClass*>(display)->Peek_Text_Line();
  chat->Think();
  EXPECT_FALSE(line->Is_In_Scene());
  chat->Start_Chat(false);
  entry->Set_Text("hello there");
  EXPECT_EQ(chat->Get_Typing_Gadget(), entry);
  chat->Think();
  EXPECT_TRUE(line->Is_In_Scene());
  EXPECT_STREQ(line->Get_Text(), "hello there");
  EXPECT_FLOAT_EQ(line->Get_Transform().Get_Translation().x, -80.0f);
  entry->Set_Focus(false);
  chat->Think();
  EXPECT_FALSE(line->Is_In_Scene());
  chat->Set_Entry(nullptr);
  delete entry;
  chat->Remove_Display(display, true);
  chat->Release_Ref();
  box->Release_Ref();
  input->Release_Ref();
}

}  // namespace
