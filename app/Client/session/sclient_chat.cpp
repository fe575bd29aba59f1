// The space client's chat lines and the confirmations the server asks for: the chat message types
// with their filter options, prefixes, colours and sounds; guild messages; the confirmed-action offers
// (a dialog box or the chat panel's message button) and the guild confirmation dialogs.
//
// Each answer goes to the offer or dialog it was asked for: one confirmed-action dialog is shown at a
// time (the others wait in order of arrival), the message button always shows the offer that a press
// answers, and every guild dialog keeps the partner name it was shown with.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Audio/sound_library.h"
#include "app/Client/figures/charview.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/session/sclient.h"
#include "app/Packets/pkconfirm_cta_group.h"
#include "app/Packets/pkguild.h"
#include "app/kernel/options.h"
#include "base/report/debug_report.h"

namespace {

constexpr const char CONFIRMED_ACTION_DIALOG[] = "CONFIRMED_ACTION_DIALOG";
constexpr int DIALOG_WIDTH = 320;
constexpr int LINE_DISPLAY_MS = 3000;
constexpr int DEBUG_MESSAGE_TYPE = 17;

struct ChatTypeInfo {
  const char* Option;  // the boolean option that must be on, or null
  const char* Prefix;  // put in front unless raw, or null
  const char* Sound;   // an interface sound, or null
};

// By message type 0..17 (17 stands for every type above).
constexpr ChatTypeInfo CHAT_TYPES[] = {
    {"Chat_Status_IC", "COMPUTER: ", nullptr},          // 0 in context
    {nullptr, "OUTDATED MESSAGE TYPE: ", nullptr},       // 1 out of context
    {"Channel_Broadcast", nullptr, nullptr},             // 2 broadcast
    {"Chat_Tell", nullptr, nullptr},                     // 3 tell
    {"Channel_Group", nullptr, nullptr},                 // 4 group
    {"Chat_NPC", nullptr, nullptr},                      // 5 NPC
    {"Chat_Tips", "TIP: ", nullptr},                     // 6 tip
    {"Channel_Local", nullptr, nullptr},                 // 7 local
    {"Channel_Guild", nullptr, nullptr},                 // 8 guild
    {nullptr, nullptr, nullptr},                         // 9 radio
    {nullptr, nullptr, nullptr},                         // 10 echo
    {"Chat_Errors_IC", "COMPUTER: ", "Text_Error"},      // 11 in-context error
    {nullptr, "OUTDATED MESSAGE TYPE: ", nullptr},       // 12 out-of-context error
    {"Chat_Errors_System", "SYSTEM: ", "Text_Error"},    // 13 system error
    {nullptr, "OUTDATED MESSAGE TYPE: ", nullptr},       // 14 combat
    {"Chat_Warnings", "WARNING: ", "Text_Warning"},      // 15 warning
    {"Chat_Attention", nullptr, nullptr},                // 16 attention
    {nullptr, nullptr, nullptr},                         // 17 debug
};
constexpr int CHAT_TYPE_COUNT = static_cast<int>(sizeof(CHAT_TYPES) / sizeof(CHAT_TYPES[0]));

// Types outside 0..16 are debug lines.
int Chat_Type_Index(int32_t type) { return (type >= 0 && type < CHAT_TYPE_COUNT) ? type : DEBUG_MESSAGE_TYPE; }

// An option that the program's options do not hold (or no options at all) counts as on.
bool Option_Is_On(const char* name) {
  OptionsClass* options = OptionsClass::Get_Instance();
  if (options == nullptr) return true;
  const OptionBoolRecord* record = options->Find_Bool(name);
  return record == nullptr || record->Value;
}

// The non-empty lines of a text cut at line feeds.
std::vector<std::string> Split_Lines(const char* text) {
  std::vector<std::string> lines;
  const std::string all = text != nullptr ? text : "";
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    if (end > start) lines.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The guild confirmation dialogs, in the order their answers are collected.
enum GuildAnswerKind { LEADER_ACCEPT, SIMPLE, RECRUIT_ACCEPT };
struct GuildDialogInfo {
  const char* Name;
  GuildAnswerKind Kind;
  int32_t SimpleType;      // the guild action of a simple answer
  bool SendsPartnerName;   // the simple answer carries the partner name
  bool RefreshesWindow;    // a yes-answer refreshes the guild window
};
constexpr GuildDialogInfo GUILD_DIALOGS[] = {
    {"GUILD_LEADER_CONFIRM", LEADER_ACCEPT, 0, true, true},
    {"GUILD_PROMOTE_CONFIRM", SIMPLE, 2, true, true},
    {"GUILD_DEMOTE_CONFIRM", SIMPLE, 4, true, true},
    {"GUILD_REMOVE_CONFIRM", SIMPLE, 6, true, true},
    {"GUILD_LEAVE_CONFIRM", SIMPLE, 8, true, false},
    {"GUILD_DISBAND_CONFIRM", SIMPLE, 10, true, false},
    {"GUILD_RECRUIT_CONFIRM", RECRUIT_ACCEPT, 0, false, true},
    {"GUILD_GM_DISBAND_CONFIRM", SIMPLE, 12, true, false},
    {"GUILD_GM_RENAME_CONFIRM", SIMPLE, 13, false, true},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Chat lines

void SpaceClientClass::Add_Chat_Message(int32_t type, const char* text, bool raw) {
  if (text == nullptr || text[0] == '\0') return;
  const int index = Chat_Type_Index(type);
  const ChatTypeInfo& info = CHAT_TYPES[index];
  if (info.Option != nullptr && !Option_Is_On(info.Option)) return;
  if (info.Sound != nullptr) SoundLibraryClass::Play_Sound(info.Sound, 2);

  SessionChatWindow* chat = ChatWindow;
  if (chat == nullptr) {
    if (REPORT_IF(!ChatPanel)) return;
    chat = ChatPanel;
  }
  if (REPORT_IF(!chat)) return;

  if (index == 6 || index == 15) {
    if (LineDisplay != nullptr) LineDisplay->Push_Message(text, LINE_DISPLAY_MS, "MessageLine");
  } else if (index == 16) {
    if (LineDisplay != nullptr) LineDisplay->Push_Message(text, 0, "QuickLine");
    return;
  }
  std::string line;
  if (!raw && info.Prefix != nullptr) line = info.Prefix;
  line += text;
  chat->Add_Chat_Line(line.c_str(), Get_Chat_Color(index));
}

void SpaceClientClass::Add_Chat_Message_Format(int32_t type, const char* format, ...) {
  if (format == nullptr) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  Debug_Format_V(buffer, sizeof(buffer), format, args);
  va_end(args);
  Add_Chat_Message(type, buffer, false);
}

void SpaceClientClass::Add_Guild_Message(int32_t type, const char* text, int32_t guild_message_type, bool raw) {
  const bool window_open = ChatPanel != nullptr && ChatPanel->Is_Guild_Window_Open();
  if (window_open && guild_message_type == 4) return;
  if (window_open && (guild_message_type == 2 || guild_message_type == 3)) {
    // 3 lists the members, 2 names for the guild list. These answer the window's own request, so they
    // ask for nothing again.
    ChatPanel->Guild_Window_Lines(guild_message_type, Split_Lines(text));
    return;
  }
  for (const std::string& line : Split_Lines(text)) Add_Chat_Message(type, line.c_str(), raw);
  if (window_open && guild_message_type != 46 && guild_message_type != 48 && guild_message_type != 51 && Has_Guild_Rank())
    ChatPanel->Guild_Roster_Refresh();
}

void SpaceClientClass::Refresh_Guild_Window() {
  if (ChatPanel == nullptr) return;
  if (!ChatPanel->Is_Guild_Window_Open()) return;
  if (!Has_Guild_Rank()) return;
  ChatPanel->Refresh_Guild_Window();
}

// ---------------------------------------------------------------------------------------------
// Dialogs

DialogBoxClass* SpaceClientClass::Peek_Dialog_Box() {
  if (REPORT_IF(!CurrentView)) return nullptr;
  UIViewClass* ui_view = CurrentView;
  if (REPORT_IF(!ui_view)) return nullptr;
  DialogBoxClass* dialog = dynamic_cast<DialogBoxClass*>(ui_view->Get_Dialog_Box());
  if (REPORT_IF(!dialog)) return nullptr;
  return dialog;
}

bool SpaceClientClass::Request_Dialog(const char* dialog_name, const char* text) {
  DialogBoxClass* dialog = Peek_Dialog_Box();
  if (dialog == nullptr) return false;
  // The box keeps the answer until it is taken; the session closes the dialog itself.
  const bool was_active = dialog->Is_Active();
  const int queued = dialog->Get_Queue_Length();
  dialog->Show(dialog_name, false, text, DIALOG_WIDTH, false, false);
  return was_active ? dialog->Get_Queue_Length() > queued : dialog->Is_Active();
}

void SpaceClientClass::Show_Confirm_Dialog(const char* text, const char* dialog_name, const char* partner_name) {
  DialogPartnerName = partner_name != nullptr ? partner_name : "";
  if (dialog_name == nullptr) return;
  if (!Request_Dialog(dialog_name, text)) return;
  // Dialogs of one name are shown in the order they were asked for.
  DialogPartners[dialog_name].push_back(DialogPartnerName);
}

void SpaceClientClass::Update_Guild_Dialogs() {
  DialogBoxClass* dialog = Peek_Dialog_Box();
  if (dialog == nullptr) return;
  const int32_t player = Get_Request_Player_ID();
  bool refresh = false;
  for (const GuildDialogInfo& info : GUILD_DIALOGS) {
    const uint32_t answer = dialog->Take_Result(info.Name);
    if (answer == 0) continue;
    dialog->Close(info.Name);
    std::string partner;
    auto it = DialogPartners.find(info.Name);
    if (it != DialogPartners.end() && !it->second.empty()) {
      partner = it->second.front();
      it->second.pop_front();
    } else {
      Fail_If_Reported("no partner name for the answered dialog", TESS_SOURCE_NAME, __LINE__);
    }
    const bool yes = answer == 1;
    switch (info.Kind) {
      case LEADER_ACCEPT: {
        GuildLeaderAcceptClientPacket packet(player, partner.c_str(), yes);
        Send_Packet(&packet);
        break;
      }
      case RECRUIT_ACCEPT: {
        GuildRecruitAcceptClientPacket packet(player, yes);
        Send_Packet(&packet);
        break;
      }
      case SIMPLE:
        if (yes) {
          GuildSimpleClientSectorPacket packet(info.SimpleType, player, info.SendsPartnerName ? partner.c_str() : "");
          Send_Packet(&packet);
        }
        break;
    }
    if (yes && info.RefreshesWindow) refresh = true;
  }
  if (refresh) Refresh_Guild_Window();
}

// ---------------------------------------------------------------------------------------------
// Confirmed actions

void SpaceClientClass::Offer_Confirmed_Action(const char* text, int32_t action_id, int32_t kind) {
  const std::string offer = text != nullptr ? text : "";
  if (kind == ACTIONTYPE_DIALOG) {
    if (std::find(PendingDialogActions.begin(), PendingDialogActions.end(), action_id) == PendingDialogActions.end())
      PendingDialogActions.push_back(action_id);
    PendingActionTexts[ACTIONTYPE_DIALOG][action_id] = offer;
    if (!DialogActionShown) Show_Next_Action_Dialog();
  } else if (kind == ACTIONTYPE_CHAT_PANEL) {
    auto& pending = PendingChatActions;
    pending.erase(std::remove(pending.begin(), pending.end(), action_id), pending.end());
    pending.push_back(action_id);
    PendingActionTexts[ACTIONTYPE_CHAT_PANEL][action_id] = offer;
    Show_Chat_Panel_Action();
  } else {
    G_ASSERT(false);
  }
}

void SpaceClientClass::Show_Next_Action_Dialog() {
  DialogActionShown = false;
  if (PendingDialogActions.empty()) return;
  // The oldest offer is asked first.
  const int32_t id = PendingDialogActions.front();
  if (!Request_Dialog(CONFIRMED_ACTION_DIALOG, PendingActionTexts[ACTIONTYPE_DIALOG][id].c_str())) return;
  ShownDialogAction = id;
  DialogActionShown = true;
}

void SpaceClientClass::Show_Chat_Panel_Action() {
  if (ChatPanel == nullptr) {
    Fail_If_Reported("!chat_panel", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (PendingChatActions.empty()) {
    ChatPanel->Hide_Message_Button();
    return;
  }
  // The button always shows the offer that a press answers: the most recent one.
  const int32_t id = PendingChatActions.back();
  ChatPanel->Show_Message_Button(PendingActionTexts[ACTIONTYPE_CHAT_PANEL][id].c_str());
}

void SpaceClientClass::Forget_Action(int32_t type, int32_t action_id) {
  std::vector<int32_t>& pending = type == ACTIONTYPE_CHAT_PANEL ? PendingChatActions : PendingDialogActions;
  pending.erase(std::remove(pending.begin(), pending.end(), action_id), pending.end());
  std::vector<int32_t>& cancelled = CancelledActions[type];
  cancelled.erase(std::remove(cancelled.begin(), cancelled.end(), action_id), cancelled.end());
  PendingActionTexts[type].erase(action_id);
}

void SpaceClientClass::Update_Confirmed_Action_Dialog() {
  DialogBoxClass* dialog = nullptr;
  if (CurrentView != nullptr) dialog = dynamic_cast<DialogBoxClass*>(CurrentView->Get_Dialog_Box());
  if (dialog != nullptr) {
    const uint32_t answer = dialog->Take_Result(CONFIRMED_ACTION_DIALOG);
    if (answer > 0) {
      dialog->Close(CONFIRMED_ACTION_DIALOG);
      if (!DialogActionShown) {
        G_Assert_Failed("!confirmedlist.empty()", TESS_SOURCE_NAME, __LINE__);
      } else {
        const int32_t id = ShownDialogAction;
        DialogActionShown = false;
        Forget_Action(ACTIONTYPE_DIALOG, id);
        ConfirmedActionResponsePacketClass response(Get_Player_ID(), id, answer == 1);
        Send_Packet(&response);
        Show_Next_Action_Dialog();
      }
    }
    // An offer that found no dialog box when it came is asked now.
    if (!DialogActionShown && !PendingDialogActions.empty()) Show_Next_Action_Dialog();
  }
  Apply_Dialog_Cancellations();
  Apply_Chat_Panel_Cancellations();
  Refresh_Guild_Window();
}

void SpaceClientClass::Confirmed_Action_Timeout(int32_t type, int32_t action_id) {
  if (type < 0 || type >= ACTIONTYPE_MAX) {
    G_Assert_Failed("type < ACTIONTYPE_MAX", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  CancelledActions[type].push_back(action_id);
  Apply_Dialog_Cancellations();
  Apply_Chat_Panel_Cancellations();
  Refresh_Guild_Window();
}

void SpaceClientClass::Apply_Dialog_Cancellations() {
  std::vector<int32_t>& cancelled = CancelledActions[ACTIONTYPE_DIALOG];
  if (cancelled.empty()) return;
  bool shown_cancelled = false;
  for (const int32_t id : std::vector<int32_t>(cancelled)) {
    // A cancellation of an offer that is no longer pending (already answered) has nothing to do.
    if (DialogActionShown && id == ShownDialogAction) shown_cancelled = true;
    Forget_Action(ACTIONTYPE_DIALOG, id);
  }
  cancelled.clear();
  if (shown_cancelled) {
    // Closed without an answer; an answer given in the meantime is dropped with it.
    if (CurrentView != nullptr) {
      if (auto* dialog = dynamic_cast<DialogBoxClass*>(CurrentView->Get_Dialog_Box())) {
        dialog->Take_Result(CONFIRMED_ACTION_DIALOG);
        dialog->Close(CONFIRMED_ACTION_DIALOG);
      }
    }
    Show_Next_Action_Dialog();
  }
}

void SpaceClientClass::Apply_Chat_Panel_Cancellations() {
  std::vector<int32_t>& cancelled = CancelledActions[ACTIONTYPE_CHAT_PANEL];
  if (cancelled.empty()) return;
  if (ChatPanel == nullptr) {
    Fail_If_Reported("!chat_panel", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  const int32_t shown = PendingChatActions.empty() ? 0 : PendingChatActions.back();
  const bool had_pending = !PendingChatActions.empty();
  for (const int32_t id : std::vector<int32_t>(cancelled)) Forget_Action(ACTIONTYPE_CHAT_PANEL, id);
  cancelled.clear();
  if (!had_pending) {
    if (ChatPanel != nullptr && ChatPanel->Is_Message_Button_Showing()) {
      Fail_If_Reported("chat_panel->Is_Message_Button_Showing() && confirmedlist.empty()", TESS_SOURCE_NAME, __LINE__);
      ChatPanel->Hide_Message_Button();
    }
    return;
  }
  if (PendingChatActions.empty() || PendingChatActions.back() != shown) Show_Chat_Panel_Action();
}

void SpaceClientClass::Accept_Chat_Panel_Action() {
  if (ChatPanel == nullptr || !ChatPanel->Is_Message_Button_Showing()) return;
  if (PendingChatActions.empty()) {
    G_Assert_Failed("!confirmedlist.empty()", TESS_SOURCE_NAME, __LINE__);
    ChatPanel->Hide_Message_Button();
    return;
  }
  const int32_t id = PendingChatActions.back();
  Forget_Action(ACTIONTYPE_CHAT_PANEL, id);
  ConfirmedActionResponsePacketClass response(Get_Player_ID(), id, true);
  Send_Packet(&response);
  // The next waiting offer takes the button, or it is hidden.
  Show_Chat_Panel_Action();
}
