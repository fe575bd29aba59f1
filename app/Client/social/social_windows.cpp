/*
 * Creates the chat service's windows by dialog kind and delivers the session's list and guild
 * messages to whichever of them is open. Delivery rests on the panel's one menu window:
 * Open_Window checks its class and that it is active, so a message for another kind of window
 * finds no receiver. The list functions report that with false, while the guild functions without
 * a result just do nothing. No window pointer is kept between calls; each call asks the panel
 * again.
 */
#include "app/Client/social/social_windows.h"
#include "app/Client/social/group_windows.h"

#include "app/Client/session/session_areas.h"
#include "app/Client/social/ui_channel_members.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/ui_friends.h"
#include "app/Client/social/ui_guild.h"
#include "app/Client/social/ui_guild_list.h"
#include "app/Client/social/ui_playeropt.h"
#include "app/Client/social/ui_radio_entry.h"

namespace {

// The panel's open window of that kind, or null.
template <class Window>
Window* Open_Window(ChatPanelInterface* panel) {
  // The cast gives null both for an empty menu slot and for a window of another class. A window
  // that exists but is inactive also counts as not open. The panel itself may be null.
  auto* found = panel != nullptr ? dynamic_cast<Window*>(panel->Peek_Menu_Window()) : nullptr;
  return found != nullptr && found->Is_Active() ? found : nullptr;
}

// The member list follows the monitored channel only.
ChannelMemberListInterface* Member_List_Of_Event(ChatPanelInterface* panel) {
  ChannelMemberListInterface* list = Open_Window<ChannelMemberListInterface>(panel);
  // The panel must have noted the event's channel before the name is added, since the two are
  // matched here. If the last event came from channel A while the panel follows B, the result is
  // null and the add reports false. A list that was found proves that panel is not null.
  if (list == nullptr || panel->Get_Last_Event_Channel() != panel->Get_Channel_Name()) return nullptr;
  return list;
}

}  // namespace

bool Panel_Social_Add(ChatPanelInterface* window, int32_t list, const char* name, const char* note) {
  // A null name becomes an empty one, because building a std::string from a null pointer is
  // undefined; the note gets the same treatment below.
  const std::string who = name != nullptr ? name : "";
  switch (list) {
    case SessionChatPanel::SOCIAL_FRIENDS:
      if (auto* friends = Open_Window<FriendsInterface>(window)) {
        friends->Add_Friend_Entry(who, note != nullptr ? note : "");
        return true;
      }
      return false;
    case SessionChatPanel::SOCIAL_IGNORE:
      if (auto* ignore = Open_Window<PlayerOptionInterface>(window)) {
        ignore->Add_Name(who);
        return true;
      }
      return false;
    // Despite the constant's name, these entries go to the channel member list and not to the
    // guild window.
    case SessionChatPanel::SOCIAL_GUILD:
      if (auto* members = Member_List_Of_Event(window)) {
        members->Add_Member(who);
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool Panel_Social_Remove(ChatPanelInterface* window, int32_t list, const char* name) {
  const std::string who = name != nullptr ? name : "";
  switch (list) {
    case SessionChatPanel::SOCIAL_FRIENDS:
      if (auto* friends = Open_Window<FriendsInterface>(window)) {
        friends->Remove_Friend_Entry(who);
        return true;
      }
      return false;
    case SessionChatPanel::SOCIAL_IGNORE:
      if (auto* ignore = Open_Window<PlayerOptionInterface>(window)) {
        ignore->Remove_Name(who);
        return true;
      }
      return false;
    case SessionChatPanel::SOCIAL_GUILD:
      if (auto* members = Open_Window<ChannelMemberListInterface>(window)) {
        members->Remove_Member(who);
        return true;
      }
      return false;
    default:
      return false;
  }
}

// True means that the list was handed to an open window, not that the window accepted it. Notes
// are used for friends only; the other lists ignore them.
bool Panel_Social_Set_List(ChatPanelInterface* window, int32_t list, const std::vector<std::string>& names,
                     const std::vector<std::string>& notes) {
  switch (list) {
    case SessionChatPanel::SOCIAL_FRIENDS:
      if (auto* friends = Open_Window<FriendsInterface>(window)) {
        // Counts that differ are reported by the window, which keeps its list.
        friends->Set_List(names, notes);
        return true;
      }
      return false;
    case SessionChatPanel::SOCIAL_IGNORE:
      if (auto* ignore = Open_Window<PlayerOptionInterface>(window)) {
        ignore->Set_List(names);
        return true;
      }
      return false;
    case SessionChatPanel::SOCIAL_GUILD:
      if (auto* members = Open_Window<ChannelMemberListInterface>(window)) {
        members->Set_Members(names);
        return true;
      }
      return false;
    default:
      return false;
  }
}

ChatPanelBaseClass* Make_Chat_Service_Window(ChatPanelInterface* panel, int32_t kind, int32_t mode, const char* text) {
  // Group options are tried first, so a kind they claim never reaches the switch. Such a window is
  // returned as it comes, without the Load_Layout call below.
  if (ChatPanelBaseClass* group = Make_Group_Option_Window(panel, kind)) return group;
  SocialDialogBase* window = nullptr;
  switch (kind) {
    case CHAT_DIALOG_FRIENDS: window = new FriendsInterface(panel); break;
    case CHAT_DIALOG_IGNORE_LIST: window = new PlayerOptionInterface(panel); break;
    case CHAT_DIALOG_PRIVATE_CHANNEL: window = new RadioMainInterface(panel, mode, text); break;
    case CHAT_DIALOG_CHANNEL_ENTRY: window = new ChannelEntryInterface(panel, mode); break;
    case CHAT_DIALOG_CHANNEL_PASSWORD: window = new ChannelPasswordInterface(panel, mode); break;
    case CHAT_DIALOG_CHANNEL_MEMBERS: window = new ChannelMemberListInterface(panel); break;
    case CHAT_DIALOG_GUILD: window = new GuildInterface(panel); break;
    default: return nullptr;
  }
  // Load_Layout is virtual and has to run after construction: called from the base constructor it
  // would not reach the derived window's version.
  window->Load_Layout();
  return window;
}

// 1: the chat panel shows the members of its private channel (the channel lists go there).
int32_t Panel_Guild_Window_Mode(ChatPanelInterface* panel) {
  return Open_Window<ChannelMemberListInterface>(panel) != nullptr ? 1 : -1;
}

void Panel_Guild_Roster_Refresh(ChatPanelInterface* panel) {
  GuildInterface* guild = Open_Window<GuildInterface>(panel);
  // The link may be missing and is tested before use. Outside a guild no request goes out, even
  // with the guild window open.
  if (guild != nullptr && panel->Peek_Link() != nullptr && panel->Peek_Link()->Is_In_Guild()) guild->Request_Guild_List();
}

bool Panel_Is_Guild_Window_Open(ChatPanelInterface* panel) { return Open_Window<GuildInterface>(panel) != nullptr; }

// Code 3 replaces the member list. Code 2 carries names for the separate list window: while that
// window is not active they go to Show_List_Names, and once it is active further batches are added
// to it. Other codes are ignored.
void Panel_Guild_Window_Lines(ChatPanelInterface* panel, int32_t code, const std::vector<std::string>& lines) {
  GuildInterface* guild = Open_Window<GuildInterface>(panel);
  if (guild == nullptr) return;
  if (code == 3) {
    guild->Set_Member_List(lines);
  } else if (code == 2) {
    if (guild->Peek_List_Window() != nullptr && guild->Peek_List_Window()->Is_Active()) guild->Add_List_Names(lines);
    else guild->Show_List_Names(lines);
  }
}

void Panel_Refresh_Guild_Window(ChatPanelInterface* panel) {
  if (GuildInterface* guild = Open_Window<GuildInterface>(panel)) guild->Note_Guild_Data();
}
