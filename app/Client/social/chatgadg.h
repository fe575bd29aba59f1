#pragma once
// The chat entry: the text field in which the player types chat. It turns the chat key commands into
// actions (choose a destination and start typing, send a quick message, insert a position), sends a
// finished line to the chat panel's current destination, remembers the last ten lines sent (Up and Down
// step through them) and keeps nine quick messages per character in "chat.ini" (written through a
// temporary file that replaces the old one, so a failed write never leaves half a file).

#include <cstdint>
#include <memory>
#include <string>

#include "app/Client/interface/text_gadget.h"

class ChatInterface;
class ChatPanelInterface;
class INIClass;

class ChatGadgetClass : public TextGadgetClass {
 public:
  static constexpr int NUM_QUICK_MESSAGES = 9;
  static constexpr int NUM_SENT_LINES = 10;
  static constexpr int MAX_LINE = 255;
  static constexpr const char* QUICK_FILE = "chat.ini";
  static constexpr const char* KEY_MODULE = "chatgadg";
  // The key commands of the module "chatgadg".
  enum : int {
    KEY_CHANNEL, KEY_RADIO, KEY_GROUP, KEY_GUILD, KEY_LOCAL, KEY_SECTOR, KEY_COMMAND, KEY_TARGET, KEY_REPLY_LAST,
    KEY_REPLY_MENU, KEY_TARGET_POSITION, KEY_PLAYER_POSITION, KEY_SAVE_QUICK_1 = 12, KEY_SEND_QUICK_1 = 21,
    KEY_COUNT = 30,
  };
  enum : uint16_t { KEY_FLAG_RELEASE = 0x1000, KEY_FLAG_BACKWARDS = 0x100 };

  // The panel gives the destination and the session link; the chat display shows the saved notice.
  ChatGadgetClass(InterfaceClass* ui, ChatPanelInterface* panel, ChatInterface* display);
  ~ChatGadgetClass() override;

  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  // Routes and sends the typed text, then stops typing.
  void Send_Line();
  // Looks the key up among the key commands of the module and runs its action; false when the key is
  // none of them.
  bool Handle_Key_Command(InputEvent& event);
  // The action of a key command of the module (-1: none); false when the command is none of them.
  bool Run_Key_Action(int command);
  bool Save_Quick_Message(int n);
  bool Load_Quick_Message(int n);
  bool Insert_Target_Position();
  void Start_Chat(bool check_target);
  bool Start_Tell_To_Target();
  // Prompt and text with the caret position.
  void Get_Display_String(char* buffer, int size, int* caret);

  bool Is_Typing() const { return Has_Focus(); }
  bool Take_Changed() {
    const bool was = Changed_Display;
    Changed_Display = false;
    return was;
  }
  const char* Peek_Sent_Line(int slot) const;
  int Get_Browse_Index() const { return BrowseIndex; }
  int Get_Write_Index() const { return WriteIndex; }
  const char* Peek_Text() const { return Edit.Peek_Text(); }

 private:
  bool Start_Typing(bool accepted);
  void Insert(const std::string& text);
  void Browse(int step);
  std::string Section() const;

  ChatPanelInterface* Panel;
  ChatInterface* Display;
  std::unique_ptr<char[]> SentLines[NUM_SENT_LINES];
  int WriteIndex = 0;
  int BrowseIndex = 0;
  bool Browsing = false;
  bool Changed_Display = false;
  std::unique_ptr<INIClass> QuickMessages;
};

// Removes a tag in square brackets and the blank after it, wherever it stands ("[ABC] Vex" gives "Vex").
std::string Strip_Name_Tag(const std::string& name);
