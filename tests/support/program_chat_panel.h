#pragma once
// The session's chat panel as the program's social area makes it, and the chat lines its chat window
// shows, read back whole. The chat window logs each line to "chat.log" in the working folder, so the
// panel works in a temporary folder of its own, which is the working folder while it lives.
//
//   chattest::ProgramChatPanel chat(&client);
//   client.ChatPanel = chat.Get();              // the session's member, as its start-up sets it
//   client.Add_Chat_Message(17, "hello", false);
//   chat.Lines()                                // {"hello"}: the texts shown since the last Forget_Lines
//
// The session must let go of the panel (its member back to null) before the object goes.

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/usermsg.h"
#include "tests/support/temp_dir.h"

namespace chattest {

class ProgramChatPanel {
 public:
  explicit ProgramChatPanel(SpaceClientClass* client) {
    if (getcwd(Previous, sizeof Previous) == nullptr) Previous[0] = '\0';
    if (Folder.Made() && chdir(Folder.Root.c_str()) != 0) Previous[0] = '\0';
    ChatInterface::Close_Log();
    Window = Game_Social_Area().Create_Chat_Panel(client);
  }
  ~ProgramChatPanel() {
    if (Window != nullptr) Window->Release_From_Session();
    ChatInterface::Close_Log();
    if (Previous[0] != '\0' && chdir(Previous) != 0) Previous[0] = '\0';
  }
  ProgramChatPanel(const ProgramChatPanel&) = delete;
  ProgramChatPanel& operator=(const ProgramChatPanel&) = delete;

  // The panel as the session holds it, and the chat panel behind it (null when none was made).
  SessionChatPanel* Get() const { return Window; }
  ChatPanelInterface* Panel() const { return As_Chat_Panel(Window); }

  // The texts shown in the chat window since the last Forget_Lines, oldest first, each message whole.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    UserMessageListClass* history = History();
    if (history == nullptr) return lines;
    for (int i = 0; i < history->Count(); ++i) {
      const UserMessageClass* line = history->Get_Line(i);
      if (line->Sequence <= Forgotten) continue;
      if (line->Is_First() || lines.empty()) lines.emplace_back();
      else lines.back() += ' ';
      lines.back() += line->Text;
    }
    return lines;
  }
  // The last text shown, or empty.
  std::string Last_Line() const {
    const std::vector<std::string> lines = Lines();
    return lines.empty() ? std::string() : lines.back();
  }
  void Forget_Lines() {
    UserMessageListClass* history = History();
    if (history != nullptr && history->Count() > 0) Forgotten = history->Get_Line(history->Count() - 1)->Sequence;
  }

 private:
  UserMessageListClass* History() const {
    ChatPanelInterface* panel = Panel();
    ChatInterface* display = panel != nullptr ? panel->Peek_Chat_Display() : nullptr;
    return display != nullptr ? display->Peek_History() : nullptr;
  }

  TempDir Folder{"tess_chat"};
  char Previous[PATH_MAX] = {};
  SessionChatPanel* Window = nullptr;
  int32_t Forgotten = INT32_MIN;
};

}  // namespace chattest
