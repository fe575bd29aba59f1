// The space client's handlers of the chat service: channel events, lists and the answers to chat
// requests become chat lines and updates of the chat panel.

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Qflib/profile.h"
#include "app/Audio/sound_library.h"
#include "app/Client/session/sclient.h"
#include "app/shared/game_def_text.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/interface/chat_edit_stream.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkclientchat.h"
#include "base/report/debug_report.h"

namespace {

// Turns the chat service's packets into chat lines and panel updates. On_Chat_Event handles one
// event at a time, On_Chat_List offers a list of names to the social windows and prints it if none
// takes it, and On_Chat_Error words the outcome of a request. On_Message_Chatstream plays an
// avatar's speech and may print it as text. The first three share ChatPanel and do nothing to it
// while it is null; their lines end in Add_Chat_Message, whose first argument is the line's type,
// as in these constants.
constexpr int32_t CHAT_TEXT_TYPE = 9;
constexpr int32_t CHAT_LIST_TYPE = 17;
constexpr int32_t CHAT_ERROR_TYPE = 13;

// Compares without regard to case, so "group" and "Group" both match a channel named "GROUP". A
// text shorter than the prefix never matches.
bool Starts_With(const std::string& text, const char* prefix) {
  const size_t length = std::char_traits<char>::length(prefix);
  return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

// The channel name as shown: the part before its first backquote.
std::string Shown_Channel(const std::string& channel) { return channel.substr(0, channel.find('`')); }

// printf into a text of at most `limit` characters.
template <typename... Args>
std::string Format(size_t limit, const char* format, Args... args) {
  // The extra character holds the terminating zero that snprintf writes.
  std::string text(limit + 1, '\0');
  // snprintf returns the length the full text would have had, not what fitted. With a limit of 128
  // and a text of 200, it returns 200 and the resize cuts that to 128; a negative result gives an
  // empty text.
  const int written = std::snprintf(text.data(), text.size(), format, args...);
  text.resize(written < 0 ? 0 : std::min(size_t(written), limit));
  return text;
}

}  // namespace

// The event number selects the wording and which of the four packet texts are used. PlayerName is
// usually the one who acts, while the one acted upon comes in Text, or in OtherName for events 23
// and 24.
void SpaceClientClass::On_Chat_Event(const ClientChatEventPacketClass& message) {
  ProfileScopeClass scope("ClientChatEventPacketClass::Process_Packet()");
  const int32_t event = message.EventType;
  // This must stay a named local, because c points into it until the end of the method. A channel
  // "Guild`12" is shown and compared as "Guild".
  const std::string channel = Shown_Channel(message.ChannelName);
  const char* a = message.PlayerName.c_str();
  const char* b = message.OtherName.c_str();
  const char* c = channel.c_str();
  const char* d = message.Text.c_str();
  const bool flag = message.SecondCode != 0;

  // A signal on the group channel is no chat line: "<S>", the digit 0 or 1, a text, a backquote, a text.
  if (event == 3 && Starts_With(message.ChannelName, "group") && message.Text.size() > 3 &&
      message.Text.compare(0, 3, "<S>") == 0 && (message.Text[3] == '0' || message.Text[3] == '1')) {
    // The search starts behind the marker and the digit. For "<S>1Bob`Help" the backquote is at 7,
    // so signal 1 goes out with the text "Help" and "Bob" is dropped. With no backquote the text
    // goes on as an ordinary group line.
    const size_t tick = message.Text.find('`', 4);
    if (tick != std::string::npos) {
      if (MainView != nullptr) {
        // The symbol is the speaker's: the name the line itself carries is not trusted.
        Areas.Social->Group_Signal(this, message.Text[3] - '0', message.PlayerName.c_str(),
                                   message.Text.substr(tick + 1).c_str());
      }
      // A complete signal ends here even when there is no main view to show it, so its raw text
      // never reaches the chat.
      return;
    }
  }
  // This test comes after the signal, which needs only the main view and must work without a chat
  // panel.
  if (ChatPanel == nullptr) return;

  // Cases that fill this text get one line of type 9 at the end. Cases that need another type
  // print for themselves and leave it empty, so that nothing is printed twice.
  std::string text;
  constexpr size_t LIMIT = 1023;
  switch (event) {
    case 1: text = Format(LIMIT, "%s logged in.", a); break;
    case 2: text = Format(LIMIT, "%s logged out.", a); break;
    case 3:
      if (Starts_With(channel, "Sector")) {
        // Sector text is printed as it came, with no channel or speaker put before it.
        Add_Chat_Message(2, d, false);
        Highlight_Speaker(a, 2);
      } else {
        // The channel's prefix picks the line type: "Group" gives 4, "Guild" gives 8, and a
        // channel such as "Trade" falls to 9. The highlight below must get the same type as the
        // line.
        const int32_t type = Starts_With(channel, "Group") ? 4 : Starts_With(channel, "Guild") ? 8 : CHAT_TEXT_TYPE;
        Add_Chat_Message(type, Format(LIMIT, "[%s] %s: %s", c, a, d).c_str(), false);
        Highlight_Speaker(a, type);
      }
      break;
    case 4:
      ChatPanel->Remember_Tell_Name(a);
      Add_Chat_Message(3, Format(LIMIT, "%s (private): %s", a, d).c_str(), false);
      Highlight_Speaker(a, 3);
      ChatPanel->Remember_Tell_Name(a);
      break;
    case 5:
      Add_Chat_Message(7, d, false);
      Highlight_Speaker(a, 7);
      break;
    case 6: text = Format(LIMIT, "[system] %s: %s", a, d); break;
    case 7:
    case 8:
      // Coming and going in sector channels is passed over entirely: no line, no panel event and
      // no change in the social windows.
      if (Starts_With(channel, "Sector")) break;
      ChatPanel->Channel_Event(event, c, a, flag);
      text = Format(LIMIT, event == 7 ? "[%s] %s entered the channel." : "[%s] %s exited the channel.", c, a);
      // The group window follows its channel; without one the guild window lists the channel's members.
      if (!Social_Window_Change(event == 7, SessionChatPanel::SOCIAL_GROUP, a, ""))
        Social_Window_Change(event == 7, SessionChatPanel::SOCIAL_GUILD, a, "");
      // Here the whole shown name must be "guild", in any case; a prefix is not enough. The roster
      // is refreshed on entering and on leaving alike, but only for a player with a guild rank.
      if (strcasecmp(channel.c_str(), "guild") == 0 && Has_Guild_Rank())
        ChatPanel->Guild_Roster_Refresh();
      break;
    case 9:
      ChatPanel->Channel_Event(9, c, "", flag);
      text = Format(LIMIT, "[%s] New Channel Created.", c);
      if (LineDisplay != nullptr) {
        LineDisplay->Queue_Message(Format(128, "You have joined channel %s", c).c_str(), 3000, "MessageLine");
      }
      break;
    case 10: break;
    case 11: text = Format(LIMIT, "%s removed channel %s.", a, c); break;
    case 12: text = Format(LIMIT, "[%s] %s invited %s.", c, a, d); break;
    case 13: text = Format(LIMIT, "[%s] %s uninvited %s.", c, a, d); break;
    case 14: text = Format(LIMIT, "[%s] %s gagged %s.", c, a, d); break;
    case 15: text = Format(LIMIT, "[%s] %s ungagged %s.", c, a, d); break;
    case 16:
    case 18:
      // The person banned or kicked is in Text, not PlayerName. The guild window is touched only
      // in mode 1, the mode in which it takes a channel's member list. Unlike in events 7 and 8,
      // the group list is changed whether or not the guild list was.
      if (ChatPanel->Guild_Window_Mode() == 1)
        Social_Window_Change(false, SessionChatPanel::SOCIAL_GUILD, d, "");
      Social_Window_Change(false, SessionChatPanel::SOCIAL_GROUP, d, "");
      text = Format(LIMIT, event == 16 ? "[%s] %s banned %s." : "[%s] %s kicked %s.", c, a, d);
      break;
    case 17: text = Format(LIMIT, "[%s] %s unbanned %s.", c, a, d); break;
    case 19:
    case 20:
      // Event 19 adds and event 20 removes; the same comparison picks the wording below, so the
      // two stay in step.
      Social_Window_Change(event == 19, SessionChatPanel::SOCIAL_IGNORE, d, "");
      text = Format(LIMIT, event == 19 ? "%s is now ignoring %s." : "%s is no longer ignoring %s.", a, d);
      break;
    case 21:
    case 22:
      // ExtraText goes along as the friend's note, but matters only for event 21, since removal
      // passes no note on.
      Social_Window_Change(event == 21, SessionChatPanel::SOCIAL_FRIENDS, d, message.ExtraText.c_str());
      text = Format(LIMIT, event == 21 ? "%s is now friends with %s." : "%s is no longer friends with %s.", a, d);
      break;
    case 23:
    case 24:
      ChatPanel->Channel_Event(event, c, b, flag);
      // An empty PlayerName means that no player made the change, and the line names the system
      // instead.
      if (*a != 0) {
        text = Format(LIMIT, event == 23 ? "[%s] %s added %s to the channel owner list."
                                         : "[%s] %s removed %s from the channel owner list.",
                      c, a, b);
      } else {
        text = Format(LIMIT, event == 23 ? "[%s] The system has added %s to the channel owner list."
                                         : "[%s] The system has removed %s from the channel owner list.",
                      c, b);
      }
      break;
    // Printed directly because the line at the end of the method would get type 9 rather than 13.
    case 25: Add_Chat_Message(13, "Only members of your friends list may see if you are online.", false); break;
    case 26: Add_Chat_Message(13, "All players may see you on their Friends List.", false); break;
    default: break;
  }
  if (!text.empty()) Add_Chat_Message(CHAT_TEXT_TYPE, text.c_str(), false);
}

// The result tells whether the list accepted the change. On_Chat_Event relies on a false from the
// group list to try the guild list next. The note is used only when adding.
bool SpaceClientClass::Social_Window_Change(bool add, int32_t list, const char* name, const char* note) {
  if (ChatPanel == nullptr) return false;
  if (add) return ChatPanel->Social_Add(list, name, note);
  return ChatPanel->Social_Remove(list, name);
}

void SpaceClientClass::On_Chat_List(const ClientChatListPacketClass& message) {
  ProfileScopeClass scope("ClientChatListPacketClass::Process_Packet()");
  if (ChatPanel == nullptr) return;
  // A window that shows the list takes it; otherwise it is printed.
  const std::vector<std::string>& names = message.Names;
  // Stays false when no window accepts the list, and the names are then printed as chat lines.
  bool taken = false;
  switch (message.ListType) {
    case 0:
      taken = ChatPanel->Social_Set_List(SessionChatPanel::SOCIAL_FRIENDS, names, message.Locations);
      break;
    case 1:
      taken = ChatPanel->Social_Set_List(SessionChatPanel::SOCIAL_IGNORE, names, {});
      break;
    case 2:
      // The order matters: in mode 1 the guild window is asked first, and the group window only if
      // that one declines. In other modes the group window alone is asked.
      taken = (ChatPanel->Guild_Window_Mode() == 1 &&
               ChatPanel->Social_Set_List(SessionChatPanel::SOCIAL_GUILD, names, {})) ||
              ChatPanel->Social_Set_List(SessionChatPanel::SOCIAL_GROUP, names, {});
      break;
    case 3:
      // The channel list belongs to the guild window in mode 0, so modes 0 and 1 keep channels and
      // members apart.
      taken = ChatPanel->Guild_Window_Mode() == 0 &&
              ChatPanel->Social_Set_List(SessionChatPanel::SOCIAL_GUILD, names, {});
      break;
    default: return;
  }
  if (taken) return;
  std::string title;
  // Handles the same types as the switch above. A new list type needs a case in both, or it is
  // dropped without a line.
  switch (message.ListType) {
    case 0: title = "Friends:"; break;
    case 1: title = "Ignored:"; break;
    case 2: title = Format(1023, "Members of channel %s:", Shown_Channel(message.ChannelName).c_str()); break;
    case 3: title = "Active channels:"; break;
    default: return;
  }
  Add_Chat_Message(CHAT_LIST_TYPE, title.c_str(), false);
  // An empty list still gets an entry, so the title does not stand alone.
  if (message.Names.empty()) {
    Add_Chat_Message(CHAT_LIST_TYPE, "<none>", false);
    return;
  }
  for (const std::string& name : message.Names) Add_Chat_Message(CHAT_LIST_TYPE, name.c_str(), false);
}

// Error 0 means the request succeeded, and any other value that it failed. The request number in
// Type then picks the wording, and an empty line prints nothing.
void SpaceClientClass::On_Chat_Error(const ClientChatErrorPacketClass& message) {
  ProfileScopeClass scope("ClientChatErrorPacketClass::Process_Packet()");
  if (ChatPanel == nullptr) return;
  constexpr size_t LIMIT = 255;
  const std::string channel_text = Shown_Channel(message.ChannelName);
  const char* name = message.PlayerName.c_str();
  const char* channel = channel_text.c_str();
  const char* third = message.Text.c_str();
  const int32_t request = message.Type;
  std::string line;
  if (message.Error != 0) {
    char error_text[256] = {};
    Get_Chat_Error_Text(error_text, sizeof(error_text), message.Error);
    const char* e = error_text;
    const int32_t error = message.Error;
    switch (request) {
      case 0: line = Format(LIMIT, "Could not speak on %s. (%s)", channel, e); break;
      case 1:
        // Error 4 gets its own wording here, without the general error text.
        line = error == 4 ? Format(LIMIT, "%s is not online at this time.", name)
                          : Format(LIMIT, "Could not broadcast to %s. (%s)", name, e);
        break;
      case 3: line = Format(LIMIT, "Could not broadcast to all. (%s)", e); break;
      case 4: line = Format(LIMIT, "Could not insert channel %s. (%s)", channel, e); break;
      case 5: line = Format(LIMIT, "Could not remove channel %s. (%s)", channel, e); break;
      case 6:
        // The panel hears of a failed entry by code: 12, 13 and 10 are passed on as they are, and
        // other errors become 2. Codes 12 and 13 print no line. Error 5 on "Trade" calls
        // Enter_Failed(2) and prints a line, while on a sector channel it does neither.
        if (error == 12 || error == 13) {
          ChatPanel->Enter_Failed(error);
        } else if (error == 10) {
          ChatPanel->Enter_Failed(10);
          line = Format(LIMIT, "You have been banned from entering the channel %s", channel);
        } else if (!Starts_With(channel_text, "Sector")) {
          ChatPanel->Enter_Failed(2);
          line = Format(LIMIT, "Could not enter channel %s. (%s)", channel, e);
        }
        break;
      case 7: line = Format(LIMIT, "Could not exit channel %s. (%s)", channel, e); break;
      case 8:
        // Errors 7 and 17 mean the same for the friend list and the ignore list: already listed,
        // and oneself.
        line = error == 7    ? Format(LIMIT, "%s is already on your friend list.", name)
               : error == 17 ? std::string("You cannot add yourself to the friend list.")
                             : Format(LIMIT, "Could not add %s to your friend list. (%s)", name, e);
        break;
      case 9: line = Format(LIMIT, "Could not remove %s from your friend list. (%s)", name, e); break;
      case 10:
        line = error == 7    ? Format(LIMIT, "%s is already on your ignore list.", name)
               : error == 17 ? std::string("You cannot ignore yourself.")
                             : Format(LIMIT, "Could not add %s to your ignore list. (%s)", name, e);
        break;
      case 11: line = Format(LIMIT, "Could not remove %s from your ignore list. (%s)", name, e); break;
      case 12:
      case 13: line = Format(LIMIT, "Could not invite %s to %s. (%s)", name, channel, e); break;
      // Ban and unban take the person's name from Text, whereas kick, gag and invite take it from
      // PlayerName.
      case 14: line = Format(LIMIT, "Could not ban %s from %s. (%s)", third, channel, e); break;
      case 15: line = Format(LIMIT, "Could not unban %s from %s. (%s)", third, channel, e); break;
      case 16:
        // This case is recognised by the wording of the error, not its number, so it depends on
        // what Get_Chat_Error_Text writes.
        line = strcasecmp(e, "already") == 0 ? Format(LIMIT, "That person is already gagged on %s.", channel)
                                             : Format(LIMIT, "Could not gag %s on %s. (%s)", name, channel, e);
        break;
      case 17: line = Format(LIMIT, "That person is not gagged on %s", channel); break;
      case 18: line = Format(LIMIT, "Could not add %s as owner of channel %s. (%s)", name, channel, e); break;
      case 19: line = Format(LIMIT, "Could not remove %s as owner of channel %s. (%s)", name, channel, e); break;
      case 20: line = Format(LIMIT, "Could not kick %s from %s. (%s)", name, channel, e); break;
      case 21: line = Format(LIMIT, "Could not set access on channel %s. (%s)", channel, e); break;
      case 22: line = Format(LIMIT, "Could not set password on channel %s. (%s)", channel, e); break;
      default: line = Format(LIMIT, "ERROR: error handling unknown request %d (%s)", request, e); break;
    }
  } else {
    // Only these five requests confirm success here; the others succeed without a line.
    switch (request) {
      case 3: line = "Message sent to all users."; break;
      case 5: line = Format(LIMIT, "Removed channel %s.", channel); break;
      case 20: line = Format(LIMIT, "Kicked %s from channel %s.", name, channel); break;
      case 21: line = Format(LIMIT, "Set channel %s access to %s.", channel, third); break;
      case 22:
        line = Format(LIMIT, "A password has been set for channel %s.", channel);
        SoundLibraryClass::Play_Sound("success_1.wav", 2);
        break;
      default: break;
    }
  }
  if (!line.empty()) Add_Chat_Message(CHAT_ERROR_TYPE, line.c_str(), false);
}

void SpaceClientClass::On_Message_Chatstream(const MessageChatstreamPacketClass& message) {
  ProfileScopeClass scope("MessageChatstreamPacketClass::Process_Packet()");
  AvatarClass* avatar = Find_Talking_Avatar(message.ShipID);
  // Without an avatar for the ship there is neither speech nor text.
  if (avatar == nullptr) return;
  // The stream is read only within the bytes that came: its size field may promise more, and its text
  // need not end with a zero.
  const int size = std::clamp(message.ChatSize, 0, int32_t(message.ChatString.size()));
  // With no bytes the size is 0 as well, so the null pointer goes with an empty range. A ChatSize
  // of 500 with 120 bytes received gives 120, and a negative one gives 0.
  const uint8_t* bytes = message.ChatString.empty() ? nullptr : message.ChatString.data();
  avatar->Play_Speech_Stream(bytes, size, true);
  // Speech has already been played for every colour; only private (3) and group (4) messages from
  // others go on to become chat lines.
  if ((message.Color != 3 && message.Color != 4) || message.ShipID == Get_Player_ID()) return;
  if (ChatPanel != nullptr) ChatPanel->Show_Speaker(message.ShipID, false);
  const ChatEditStreamClass stream(bytes, size);
  if (!stream.Has_Text()) return;
  const StringClass name = avatar->Desc.Get_Full_Name();
  std::string line = Format(1023, message.Color == 3 ? "%s (private): " : "%s (group): ", name.Peek_Buffer());
  // The zero filling makes this an empty C string before the text is added, and the 16 spare bytes
  // keep it from having no size when the stream is empty.
  std::vector<char> spoken(size_t(size) + 16, '\0');
  stream.Append_Text_To(spoken.data(), int(spoken.size()));
  // The limit of 1023 applies to the name part only; the spoken text is added in full behind it,
  // as in "Ann (private): hello".
  line += spoken.data();
  if (message.Color == 3 && ChatPanel != nullptr) {
    ChatPanel->Remember_Tell_Name(name.Peek_Buffer());
  }
  // The colour serves directly as the line type: 3 and 4 are the types On_Chat_Event gives to
  // private and group lines. The line is added even without a chat panel, which is why the panel
  // is tested at each use above.
  Add_Chat_Message(message.Color, line.c_str(), false);
}
