/*
 * Runs the chat entry line, from key press to packet. Fire_Event edits the text while the line has
 * the focus; other keys, and those the editor refuses, go through the key table to Run_Key_Action,
 * which picks a destination, inserts text or sends. Send_Line routes the text by the panel's
 * destination type and reaches the session through the panel's link, so most actions need a panel.
 * It also fills the ring of sent lines that Browse walks. Quick messages live in an INI object
 * read at construction and written back on each save.
 */
#include "app/Client/social/chatgadg.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "app/Client/interface/chat_edit_stream.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Packets/pkchatstream.h"
#include "app/input/input_event.h"
#include "app/Packets/pkclientchat.h"
#include "base/report/debug_report.h"

namespace {

// The name the chat entry's reports carry.
constexpr const char* SOURCE_NAME = "ChatGadg";
constexpr int32_t REFUSAL_TYPE = 11;
constexpr int32_t ECHO_TYPE = 10;

class StringSinkClass : public DataSinkClass {
 public:
  // Reports the full length even when nothing was appended, so a save into memory does not look
  // like a short write.
  int Put(const void* buffer, int length) override {
    if (buffer != nullptr && length > 0) Text.append(static_cast<const char*>(buffer), static_cast<size_t>(length));
    return length;
  }
  std::string Text;
};

// Writes the bytes as the whole file through a temporary file renamed over it; false (the old file
// untouched) when any step fails.
bool Replace_File(const char* name, const std::string& bytes) {
  // The temporary name sits beside the target, which keeps the rename within one directory.
  const std::string temporary = std::string(name) + ".tmp";
  const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) return false;
  size_t done = 0;
  bool ok = true;
  // A write may take fewer bytes than asked, so the loop goes on from what was done; a result of
  // zero or less ends it as a failure.
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(file, bytes.data() + done, bytes.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // The system call stands first in each of these two expressions, so the file is flushed and
  // closed even after a failed write. The flush comes before the rename so that the final name
  // does not point at data still waiting to be written.
  ok = ::fsync(file) == 0 && ok;
  ok = ::close(file) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), name) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

void Claim_Keys_Once() {
  static bool claimed = false;
  if (claimed) return;
  claimed = true;
  // The position in this array is the command id given to the key table, so reordering the names
  // changes what their keys do.
  static const char* const names[] = {"Channel Message", "Radio Message", "Group Message", "Guild Message",
                                      "Local Message", "Sector Message", "Command Message", "Target Message",
                                      "Reply Last Message", "Reply Menu", "Target Position", "Player Position"};
  // Only the definitions the key table holds are claimed (a table without chat keys leaves them unbound).
  auto claim = [](const char* name, int id) {
    if (ControlKeysManager::Find_Definition(name) != nullptr) ControlKeysManager::Claim_Key(ChatGadgetClass::KEY_MODULE, name, id);
  };
  for (int i = 0; i < 12; ++i) claim(names[i], i);
  for (int n = 1; n <= ChatGadgetClass::NUM_QUICK_MESSAGES; ++n) {
    char name[64];
    std::snprintf(name, sizeof(name), "Save Quick Message %d", n);
    // Message numbers start at 1 but ids count from the first key, so message 1 maps to
    // KEY_SAVE_QUICK_1 itself.
    claim(name, ChatGadgetClass::KEY_SAVE_QUICK_1 + n - 1);
    std::snprintf(name, sizeof(name), "Send Quick Message %d", n);
    claim(name, ChatGadgetClass::KEY_SEND_QUICK_1 + n - 1);
  }
}

std::string Position_Text(const Vector3& p) {
  char text[128];
  // Coordinates are shown in thousandths: (12500, -300, 0) becomes "(12.50, -0.30, 0.00) ". The
  // trailing space separates the position from text typed after it.
  std::snprintf(text, sizeof(text), "(%1.2f, %1.2f, %1.2f) ", p.x * 0.001f, p.y * 0.001f, p.z * 0.001f);
  return text;
}

}  // namespace

// Cuts from the first '[' through the first ']' and one space after it, so "[ABC] Rix" becomes
// "Rix". A name with a bracket missing, or with the closing one first, comes back unchanged.
std::string Strip_Name_Tag(const std::string& name) {
  const size_t open = name.find('[');
  const size_t close = name.find(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return name;
  size_t end = close + 1;
  if (end < name.size() && name[end] == ' ') ++end;
  return name.substr(0, open) + name.substr(end);
}

ChatGadgetClass::ChatGadgetClass(InterfaceClass* ui, ChatPanelInterface* panel, ChatInterface* display)
    : TextGadgetClass(ui, MAX_LINE, "Chat_Line", nullptr, 64, nullptr), Panel(panel), Display(display) {
  Claim_Keys_Once();
  QuickMessages = std::make_unique<INIClass>();
  std::ifstream in(QUICK_FILE, std::ios::binary);
  // With no file to read, the INI object stays empty and each quick message loads as empty text.
  if (in) {
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    BufferSourceClass source(text.data(), static_cast<int>(text.size()));
    QuickMessages->Load(source);
  }
}

ChatGadgetClass::~ChatGadgetClass() = default;

// The character id names the INI section, so characters sharing the file keep separate messages.
// It is asked for on each use, and without a panel the section is "0".
std::string ChatGadgetClass::Section() const {
  const int64_t id = Panel != nullptr ? Panel->Peek_Link()->Get_Character_ID() : 0;
  return std::to_string(id);
}

const char* ChatGadgetClass::Peek_Sent_Line(int slot) const {
  if (slot < 0 || slot >= NUM_SENT_LINES) return nullptr;
  return SentLines[slot].get();
}

void ChatGadgetClass::Insert(const std::string& text) {
  Edit.Insert_Text(text.c_str());
  Changed_Display = true;
}

// accepted is usually the panel's answer to a destination change. A refusal leaves the line
// closed, yet the result is still true because the key has been used.
bool ChatGadgetClass::Start_Typing(bool accepted) {
  if (accepted && !Is_Typing()) {
    if (Panel != nullptr) Panel->Peek_Link()->Play_Sound("message_1.wav");
    Set_Focus(true);
  }
  Changed_Display = true;
  return true;
}

// With lines A, B and C in slots 0 to 2, the first step back shows C, the newest, because Browsing
// is still false; further steps show B, A and then C again. A step forward moves at once, so from
// a fresh line it wraps to A. The loops skip empty slots and must end, since the check below
// proves that at least the current slot is filled.
void ChatGadgetClass::Browse(int step) {
  if (SentLines[BrowseIndex] == nullptr) return;
  if (step < 0) {
    if (Browsing) {
      do {
        BrowseIndex = (BrowseIndex + NUM_SENT_LINES - 1) % NUM_SENT_LINES;
      } while (SentLines[BrowseIndex] == nullptr);
    }
  } else {
    do {
      BrowseIndex = (BrowseIndex + 1) % NUM_SENT_LINES;
    } while (SentLines[BrowseIndex] == nullptr);
  }
  Edit.Clear();
  Edit.Insert_Text(SentLines[BrowseIndex].get());
  Changed_Display = true;
  Browsing = true;
}

bool ChatGadgetClass::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  // Key events only: no mouse button (1, 2, 4, 5, 6) and no wheel step.
  const uint16_t code = event.Code;
  if (code == 0 || code == 1 || code == 2 || code == 4 || code == 5 || code == 6 || code >= INPUT_CODE_WHEEL_AWAY)
    return false;
  if (!Is_Typing()) {
    if (Panel == nullptr) return false;
    return Handle_Key_Command(event);
  }
  // Key releases do nothing while typing but are still reported as handled.
  if ((event.Flags & KEY_FLAG_RELEASE) == 0) {
    switch (code == INPUT_CODE_KEYPAD_ENTER ? uint16_t(13) : code) {
      case 9:
        if (Panel != nullptr) {
          // The list is rebuilt before each step, so cycling works on the destinations available
          // now.
          Panel->Build_Destination_List();
          Panel->Cycle_Destination((event.Flags & KEY_FLAG_BACKWARDS) != 0);
        }
        break;
      case 13: Send_Line(); break;
      case 27:
        Set_Focus(false);
        Edit.Clear();
        Changed_Display = true;
        break;
      case 38: Browse(-1); break;
      case 40: Browse(+1); break;
      default:
        if (Edit.Process_Key(event)) {
          if (Panel != nullptr) Panel->Peek_Link()->Play_Sound("fontclick.wav");
          Changed_Display = true;
        } else if (Panel != nullptr) {
          // Keys the editor does not take can still be commands, which is how a quick message can
          // be saved in the middle of typing.
          Handle_Key_Command(event);
        }
        break;
    }
  }
  // Calls GadgetClass directly, passing over TextGadgetClass, because the key has already been
  // dealt with above.
  GadgetClass::Fire_Event(event, x, y, flags);
  return true;
}

// Empty text sends nothing but still closes the line. A refused or failed destination leaves only
// the inner switch, so its text is remembered too and can be recalled for another try.
void ChatGadgetClass::Send_Line() {
  if (Panel == nullptr) {
    Fail_If_Reported("!sclient", SOURCE_NAME, __LINE__);
    return;
  }
  ChatSessionLink* link = Panel->Peek_Link();
  const int type = Panel->Get_Destination_Type();
  const std::string text = Edit.Peek_Text() != nullptr ? Edit.Peek_Text() : "";
  if (!text.empty()) {
    const bool command = text[0] == '/';
    // A slash line that the link handles goes no further. One it does not know falls through and
    // is sent as ordinary text.
    if (!(command && link->Handle_Command(text.c_str()))) {
      const int32_t player = link->Get_Player_ID();
      switch (type) {
        case 0:
        case 1: {
          // Packet chat types differ from destination numbers: destinations 0, 1, 2 and 3 send
          // types 4, 3, 2 and 1.
          const uint8_t chat_type = type == 0 ? 4 : 3;
          ChatEditStreamClass speech;
          // In a starbase the figure speaks the line first; without the figure the line still goes
          // out as plain chat rather than being lost.
          if (link->In_Starbase_View() && link->Build_Speech(text.c_str(), speech)) {
            ChatstreamPacketClass stream(player, speech.Get_Data(), speech.Get_Size(), 1, nullptr);
            link->Send_Packet(&stream);
            // The chat packet carries the text held in the speech, not the typed line, and is left
            // out when the speech has none.
            if (speech.Has_Text()) {
              char spoken[512] = {};
              speech.Append_Text_To(spoken, sizeof(spoken));
              ClientChatPacketClass chat(player, spoken, chat_type, nullptr);
              link->Send_Packet(&chat);
            }
          } else {
            ClientChatPacketClass chat(player, text.c_str(), chat_type, nullptr);
            link->Send_Packet(&chat);
          }
          break;
        }
        case 2:
          if (link->Is_In_Guild()) {
            ClientChatPacketClass chat(player, text.c_str(), 2, nullptr);
            link->Send_Packet(&chat);
          } else {
            link->Add_Chat_Message(REFUSAL_TYPE, "Not in a guild.");
          }
          break;
        case 3:
          if (link->Is_Grouped()) {
            ClientChatPacketClass chat(player, text.c_str(), 1, nullptr);
            link->Send_Packet(&chat);
          } else {
            link->Add_Chat_Message(REFUSAL_TYPE, "Not in a group.");
          }
          break;
        case 4:
        case 5: {
          // Type 4 speaks on the panel's own channel and type 5 on the public one.
          const std::string& channel = type == 4 ? Panel->Get_Channel_Name() : Panel->Get_Public_Channel();
          if (channel.empty()) {
            // The entry's own wording, not the panel's refusal of the destination.
            link->Add_Chat_Message(REFUSAL_TYPE, type == 4 ? "Not subscribed to any channels."
                                                           : "Not monitoring any public channels.");
            break;
          }
          ClientChatRequestPacketClass request(CHAT_REQUEST_CHANNEL_SAY, link->Get_Request_Player_ID());
          request.ChannelName = channel;
          request.Text = text;
          link->Send_Packet(&request);
          break;
        }
        case 6:
        case 7:
        case 8:
        case 9: {
          const std::string target = Panel->Get_Tell_Name();
          ClientChatRequestPacketClass request(CHAT_REQUEST_TELL, link->Get_Request_Player_ID());
          request.PlayerName = target;
          request.Text = text;
          ChatEditStreamClass speech;
          // Speech is an extra here: when it cannot be built, the tell goes out with its text
          // alone.
          if (link->Build_Speech(text.c_str(), speech)) request.Set_Attached_Data(speech);
          link->Send_Packet(&request);
          // A slash line that no command took is sent as a tell without an echo. The echo buffer
          // may cut a long line, but the packet holds all of it.
          if (!command) {
            char echo[1024];
            std::snprintf(echo, sizeof(echo), "To %s: %s", target.c_str(), text.c_str());
            link->Add_Chat_Message(ECHO_TYPE, echo);
          }
          break;
        }
        default: break;
      }
    }
    // Remembered for Up and Down, once when sent again in a row.
    const char* browsed = SentLines[BrowseIndex].get();
    // The comparison is with the slot last browsed to, not always the newest. After A, B and C,
    // going back to B and sending it unchanged stores nothing, and the next step back offers B
    // again. A new line overwrites the oldest slot once the ring is full.
    if (browsed == nullptr || text != browsed) {
      SentLines[WriteIndex] = std::make_unique<char[]>(text.size() + 1);
      std::memcpy(SentLines[WriteIndex].get(), text.c_str(), text.size() + 1);
      BrowseIndex = WriteIndex;
      WriteIndex = (WriteIndex + 1) % NUM_SENT_LINES;
    }
  }
  Browsing = false;
  Set_Focus(false);
  Edit.Clear();
  Changed_Display = true;
}

bool ChatGadgetClass::Handle_Key_Command(InputEvent& event) {
  if (Panel == nullptr) {
    Fail_If_Reported("!sclient", SOURCE_NAME, __LINE__);
    return false;
  }
  // The link's key context takes part in the lookup, so one key can mean different things in
  // different situations. A result outside the command range makes Run_Key_Action return false,
  // leaving the key unhandled.
  return Run_Key_Action(ControlKeysManager::Get_Key_Command(Panel->Peek_Link()->Get_Key_Context(), KEY_MODULE, event));
}

// True means the key was used, even when the action itself was refused.
bool ChatGadgetClass::Run_Key_Action(int command) {
  if (Panel == nullptr) {
    Fail_If_Reported("!sclient", SOURCE_NAME, __LINE__);
    return false;
  }
  if (command < 0 || command >= KEY_COUNT) return false;
  ChatSessionLink* link = Panel->Peek_Link();
  switch (command) {
    case KEY_CHANNEL:
      if (Is_Typing()) return true;
      // Cleared before the focus is set, so a channel message starts without leftover text.
      Edit.Clear();
      return Start_Typing(Panel->Use_Default_Channel());
    case KEY_RADIO: return Start_Typing(Panel->Set_Destination(4));
    case KEY_GROUP: return Start_Typing(Panel->Set_Destination(3));
    case KEY_GUILD: return Start_Typing(Panel->Set_Destination(2));
    case KEY_LOCAL:
      // The panel's answer is ignored here and for the sector key: typing starts either way.
      Panel->Set_Destination(1);
      return Start_Typing(true);
    case KEY_SECTOR:
      Panel->Set_Destination(0);
      return Start_Typing(true);
    case KEY_COMMAND:
      if (Is_Typing()) return true;
      Insert("/");
      Changed = true;  // the focus keeps the inserted text
      return Start_Typing(true);
    case KEY_TARGET:
      if (Start_Tell_To_Target()) return Start_Typing(true);
      // Start_Tell_To_Target has just chosen destination 1 on its failure path; this replaces it
      // with 0.
      Panel->Set_Destination(0);
      return Start_Typing(true);
    case KEY_REPLY_LAST: return Start_Typing(Panel->Set_Destination(9));
    case KEY_REPLY_MENU:
      Panel->Open_Reply_Menu(1);
      return true;
    case KEY_PLAYER_POSITION: {
      Vector3 position;
      if (link->Get_Player_Position(position)) Insert("Position " + Position_Text(position));
      // With the line closed the position is sent at once; while typing it only joins the text for
      // the user to send.
      if (!Is_Typing()) Send_Line();
      return true;
    }
    case KEY_TARGET_POSITION:
      Insert_Target_Position();
      if (!Is_Typing()) Send_Line();
      return true;
    default: break;
  }
  // The same key saves the current text while typing and otherwise opens the line with the stored
  // message.
  if (command >= KEY_SAVE_QUICK_1 && command < KEY_SAVE_QUICK_1 + NUM_QUICK_MESSAGES) {
    const int n = command - KEY_SAVE_QUICK_1 + 1;
    if (Is_Typing()) {
      Save_Quick_Message(n);
      return true;
    }
    Load_Quick_Message(n);
    Changed = true;  // the focus keeps the inserted text
    return Start_Typing(true);
  }
  // Each id left is taken as a send key; a number outside the message range is reported and
  // rejected by Load_Quick_Message.
  const int n = command - KEY_SEND_QUICK_1 + 1;
  // An unset message also loads successfully, as empty text, and Send_Line then sends nothing.
  if (Load_Quick_Message(n)) {
    if (Is_Typing()) Changed_Display = true;
    else Send_Line();
  }
  return true;
}

bool ChatGadgetClass::Save_Quick_Message(int n) {
  if (n < 1) return Fail_If_Reported("index < 1", SOURCE_NAME, __LINE__), false;
  if (n > NUM_QUICK_MESSAGES) return Fail_If_Reported("index > NUM_QUICK_MESSAGES", SOURCE_NAME, __LINE__), false;
  char key[16];
  std::snprintf(key, sizeof(key), "MSG_%d", n);
  std::string text = Edit.Peek_Text() != nullptr ? Edit.Peek_Text() : "";
  // Cut to the length that the buffer in Load_Quick_Message can hold with its terminator.
  if (text.size() > static_cast<size_t>(MAX_LINE)) text.resize(static_cast<size_t>(MAX_LINE));
  QuickMessages->Put_String(Section().c_str(), key, text.c_str());
  StringSinkClass sink;
  // The whole INI object is written, which carries the other sections along. If the file cannot be
  // replaced, the new text still stays in memory for this session.
  QuickMessages->Save_To(sink);
  if (!Replace_File(QUICK_FILE, sink.Text)) {
    Fail_If_Reported("chat.ini could not be written", SOURCE_NAME, __LINE__);
    return false;
  }
  if (Display != nullptr) {
    static const float colour[3] = {0.31f, 1.0f, 0.0f};
    char notice[128];
    std::snprintf(notice, sizeof(notice), "Quick message %s has been saved in %s.", key, QUICK_FILE);
    Display->Add_Message(colour, notice);
  }
  return true;
}

bool ChatGadgetClass::Load_Quick_Message(int n) {
  if (n < 1) return Fail_If_Reported("index < 1", SOURCE_NAME, __LINE__), false;
  if (n > NUM_QUICK_MESSAGES) return Fail_If_Reported("index > NUM_QUICK_MESSAGES", SOURCE_NAME, __LINE__), false;
  char key[16];
  std::snprintf(key, sizeof(key), "MSG_%d", n);
  char text[MAX_LINE + 1] = {};
  QuickMessages->Get_String(Section().c_str(), key, "", text, sizeof(text));
  Insert(text);
  return true;
}

bool ChatGadgetClass::Insert_Target_Position() {
  std::string name;
  Vector3 position;
  std::string text;
  // A named target gives text such as "Target 'Rix' at (1.00, 2.00, 3.00) "; the name is left out
  // when empty.
  if (Panel != nullptr && Panel->Peek_Link()->Get_Target(name, position)) {
    text = name.empty() ? std::string("Target at ") : "Target '" + name + "' at ";
    text += Position_Text(position);
  } else {
    text = "No target.";
  }
  Insert(text);
  return true;
}

// With check_target set, the line opens only if the target has an owner to tell; otherwise it
// stays closed, though the destination has become 1.
void ChatGadgetClass::Start_Chat(bool check_target) {
  if (Is_Typing()) return;
  if (check_target && !Start_Tell_To_Target()) return;
  Set_Focus(true);
  Changed_Display = true;
  // Clearing after the focus change makes the line open empty whatever that change left in it.
  Edit.Clear();
}

// On success the owner's name, without its bracketed tag, becomes a reply name in the panel. On
// failure the destination is set to 1, so a caller wanting another must set it afterwards.
bool ChatGadgetClass::Start_Tell_To_Target() {
  if (Panel == nullptr) {
    Fail_If_Reported("!chatpanel", SOURCE_NAME, __LINE__);
    return false;
  }
  std::string owner;
  if (Panel->Peek_Link()->Get_Target_Owner(owner)) {
    Panel->Add_Reply_Name(Strip_Name_Tag(owner).c_str());
    return true;
  }
  Panel->Set_Destination(1);
  return false;
}

void ChatGadgetClass::Get_Display_String(char* buffer, int size, int* caret) {
  if (buffer == nullptr) {
    G_Assert_Failed("print", SOURCE_NAME, __LINE__);
    return;
  }
  if (size <= 10) {
    G_Assert_Failed("s_size > 10", SOURCE_NAME, __LINE__);
    return;
  }
  // Build_Display_String needs somewhere to put this flag, but the caller has no use for it.
  bool insert = false;
  Build_Display_String(buffer, size, caret, &insert, "", false);
}
