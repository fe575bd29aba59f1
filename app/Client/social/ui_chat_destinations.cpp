// The chat panel's destinations: where a typed line goes, the destination box's label, the default
// channel and its options, the Tab cycle, the correspondents and reply names, the public channels
// joined at start and the chat service's channel events and errors.

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/Client/social/ui_chat_panel.h"
#include "app/shared/game_def_text.h"
#include "app/Packets/pkclientchat.h"

namespace {

// The name is both the menu text and the channel name sent to the server, the option switches the
// row on, and the code is read with atoi as the destination type of Set_Destination. Row order
// matters: it is the order of the menu and of the Tab cycle, and the first available row becomes
// the fallback default.
constexpr ChatChannelRow CHANNELS[CHAT_CHANNEL_ROWS] = {
    {"Broadcast", "Channel_Broadcast", "0"},   {"Local", "Channel_Local", "1"},
    {"Guild", "Channel_Guild", "2"},           {"Group", "Channel_Group", "3"},
    {"General", "Channel_General", "5"},       {"Out of Context", "Channel_OOC", "5"},
    {"Market", "Channel_Market", "5"},         {"New Players", "Channel_Newbie", "5"},
    {"Terran", "Channel_Terran", "5"},         {"Ossimar", "Channel_Ossimar", "5"},
    {"Kaldri", "Channel_Kaldri", "5"},         {"Explorers", "Channel_Explorers", "5"},
    {"Warriors", "Channel_Warriors", "5"},     {"Tradesmen", "Channel_Traders", "5"},
    {"Sentinels", "Channel_Sentinels", "5"},   {"Defenders", "Channel_Defenders", "5"},
    {"Enforcers", "Channel_Enforcers", "5"},
};

constexpr int32_t REFUSAL_TYPE = 11;
constexpr int32_t NOTICE_TYPE = 13;
constexpr size_t LABEL_LIMIT = 64;
constexpr const char* SELECT_SOUND = "Roll_Select02b.wav";
constexpr const char* SUCCESS_SOUND = "success_1.wav";
constexpr const char* FAILURE_SOUND = "cost.wav";

// The result is cut at LABEL_LIMIT characters, so a very long name in "To %s:" loses its end and
// the colon. The format must hold exactly one %s.
std::string Format(const char* format, const std::string& value) {
  char text[LABEL_LIMIT + 1];
  std::snprintf(text, sizeof(text), format, value.c_str());
  return text;
}

const char* Fixed_Label(int type) {
  switch (type) {
    case 0: return "Broadcast:";
    case 1: return "Local:";
    case 2: return "To Guild:";
    case 3: return "To Group";
    default: return "";
  }
}

}  // namespace

// A row out of range is clamped rather than refused: -1 gives the Broadcast row.
const ChatChannelRow& Get_Chat_Channel_Row(int row) { return CHANNELS[std::clamp(row, 0, CHAT_CHANNEL_ROWS - 1)]; }

void ChatPanelInterface::Set_Label(const std::string& label) { Label = label.substr(0, LABEL_LIMIT); }

// Always returns false, so that a caller can report and fail in one return statement.
bool ChatPanelInterface::Refuse(const char* text) {
  Link->Add_Chat_Message(REFUSAL_TYPE, text);
  return false;
}

// The row is used unclamped, so callers must stay within the table. Guild and Group need current
// membership besides their option, so their availability can change without any option changing.
bool ChatPanelInterface::Row_Available(int row) {
  const ChatChannelRow& r = CHANNELS[row];
  if (!Link->Get_Bool_Option(r.Option, false)) return false;
  if (std::strcmp(r.Name, "Guild") == 0 && !Link->Is_In_Guild()) return false;
  if (std::strcmp(r.Name, "Group") == 0 && !Link->Is_Grouped()) return false;
  return true;
}

// Types 0 to 3 are the fixed channels, 4 the private channel, 5 a public channel, 6 to 8 the
// correspondents and 9 the last private sender. The type is stored before it is checked: after a
// false return DestinationType already holds the new type, while DestinationName and the label
// keep their old values.
bool ChatPanelInterface::Set_Destination(int type) {
  DestinationType = type;
  // With the box hidden only the type is recorded; the checks, the label and the sound belong to
  // the visible box.
  if (!DestinationBoxShown) return true;
  if (type == 9) {
    TellName = LastPrivateSender;
    if (TellName.empty()) return Refuse("No one to reply to.");
    Set_Label(Format("To %s:", TellName));
    DestinationName = TellName;
  } else if (type >= 6 && type <= 8) {
    // Type 7, for instance, reads Correspondents[1].
    TellName = Correspondents[type - 6];
    if (TellName.empty()) return Refuse("No one to talk to.");
    Set_Label(Format("To %s:", TellName));
    DestinationName = TellName;
  } else if (type == 0 || type == 1) {
    DestinationName = type == 0 ? "Broadcast" : "Local";
    Set_Label(Fixed_Label(type));
  } else if (type == 2) {
    if (!Link->Is_In_Guild()) return Refuse("Not in a guild.");
    DestinationName = "Guild";
    Set_Label(Fixed_Label(type));
  } else if (type == 3) {
    if (!Link->Is_Grouped()) return Refuse("Not in a group.");
    DestinationName = "Group";
    Set_Label(Fixed_Label(type));
  } else if (type == 4) {
    if (PrivateChannel.empty()) return Refuse("Not subscribed to any radio channel.");
    DestinationName = PrivateChannel;
    Set_Label(Format("Private %s:", PrivateChannel));
  } else if (type == 5) {
    if (DefaultChannelLabel.empty()) return Refuse("Not monitoring any public channel.");
    DestinationName = DefaultChannelLabel;
    Set_Label(Format("%s:", DefaultChannelLabel));
  } else if (type == -1) {
    return Refuse("No valid default channel set.");
  } else if (type < 0) {
    Link->Play_Sound(SELECT_SOUND);
    return true;
  } else {
    // Types above 9 name no destination.
    return Refuse("No valid default channel set.");
  }
  Link->Play_Sound(SELECT_SOUND);
  return true;
}

bool ChatPanelInterface::Use_Default_Channel() {
  PublicChannel = DefaultChannelLabel;
  return Set_Destination(DefaultChannelType);
}

// Must run before Cycle_Destination for the cycle to reflect the current options and memberships.
// The private channel goes last under its bare name, without the "Private " prefix of the menu,
// because Cycle_Destination compares it with PrivateChannel.
void ChatPanelInterface::Build_Destination_List() {
  DestinationList.clear();
  for (int row = 0; row < CHAT_CHANNEL_ROWS; ++row)
    if (Row_Available(row)) DestinationList.emplace_back(CHANNELS[row].Name);
  if (!PrivateChannel.empty()) DestinationList.push_back(PrivateChannel);
}

void ChatPanelInterface::Cycle_Destination(bool backwards) {
  if (DestinationList.empty()) return;
  const int n = static_cast<int>(DestinationList.size());
  auto it = std::find(DestinationList.begin(), DestinationList.end(), DestinationName);
  // A current name that has left the list counts as entry 0, so a forward step then lands on entry
  // 1.
  const int index = it == DestinationList.end() ? 0 : static_cast<int>(it - DestinationList.begin());
  // Adding n keeps the backward step from going negative: from index 0 of 4, (0 + 4 - 1) % 4 gives
  // 3.
  const int next = backwards ? (index + n - 1) % n : (index + 1) % n;
  const std::string name = DestinationList[static_cast<size_t>(next)];
  DestinationName = name;
  int type = DestinationType;
  bool matched = false;
  for (const ChatChannelRow& row : CHANNELS) {
    if (name == row.Name) {
      type = std::atoi(row.Code);
      matched = true;
      break;
    }
  }
  // A table row wins over a private channel of the same name.
  if (!matched && name == PrivateChannel) type = 4;
  DestinationType = type;
  if (DestinationBoxShown) {
    if (type == 5) {
      PublicChannel = name;
      Set_Label(Format("%s:", name));
    } else if (type == 4) {
      Set_Label(Format("Private %s:", name));
    } else if (type >= 0 && type <= 3) {
      Set_Label(Fixed_Label(type));
    }
    if (type >= 0 && type <= 5) {
      // Cycling also changes the default channel. The default has to be stored before
      // Refresh_Channels, which checks DefaultChannelLabel against the available rows and may
      // replace it.
      DefaultChannelType = type;
      Link->Set_Int_Option("Chat_Default_Channel", type);
      DefaultChannelLabel = name;
      Refresh_Channels(MENU_CHANNELS);
    }
  }
  Link->Play_Sound(SELECT_SOUND);
}

// A known name keeps its slot; a new one enters at the front and pushes the last one out. With
// slots A, B, C, adding B selects type 7, while adding D leaves D, A, B and selects type 6. Null
// counts as an empty name, which Set_Destination refuses while the box is shown.
bool ChatPanelInterface::Add_Reply_Name(const char* name) {
  const std::string text = name != nullptr ? name : "";
  int type = -1;
  for (int k = 0; k < NUM_CORRESPONDENTS; ++k) {
    if (Correspondents[k] == text) {
      type = 6 + k;
      break;
    }
  }
  if (type < 0) {
    // Shifting runs from the last slot down, so each name is copied before it is overwritten.
    for (int k = NUM_CORRESPONDENTS - 1; k > 0; --k) Correspondents[k] = Correspondents[k - 1];
    Correspondents[0] = text;
    type = 6;
  }
  return Set_Destination(type);
}

void ChatPanelInterface::Note_Private_Sender(const char* name) {
  const std::string text = name != nullptr ? name : "";
  // Updated even for a sender already in the list, because destination type 9 replies to this name
  // and not to ReplyNames[0].
  LastPrivateSender = text;
  for (int k = 0; k < NUM_REPLY_NAMES; ++k) {
    if (ReplyNames[k] == text) {
      ReplyIndex = k;
      return;
    }
  }
  for (int k = NUM_REPLY_NAMES - 1; k > 0; --k) ReplyNames[k] = ReplyNames[k - 1];
  ReplyNames[0] = text;
  if (ReplyMenuOpen) {
    // Open_Reply_Menu returns at once while the menu counts as open, so the flag is dropped first
    // to have the options rebuilt with the new name.
    ReplyMenuOpen = false;
    Open_Reply_Menu(1);
  }
}

bool ChatPanelInterface::Open_Reply_Menu(int flag) {
  if (ReplyMenuOpen) return false;
  ReplyMenuFlag = flag;
  if (flag == 0) return false;
  // The press that opened the menu may still be down; Poll_Reply_Menu must see it let go before
  // another press can close the menu.
  ReplyMouseReleased = false;
  ReplyOptions.clear();
  for (const std::string& name : ReplyNames) {
    // Names fill the slots from the front, so the first empty slot ends the list.
    if (name.empty()) break;
    ReplyOptions.push_back(name);
  }
  if (ReplyOptions.empty()) return Refuse("Unable to reply - no one to reply to.");
  ReplyChoice = 0;
  ReplyMenuOpen = true;
  return true;
}

void ChatPanelInterface::Poll_Reply_Menu(bool mouse_down) {
  if (!ReplyMenuOpen) return;
  // Choices count from 1, and 0 means none. The choice is taken once and cleared; one beyond the
  // options picks nobody but still closes the menu.
  const int choice = ReplyChoice;
  ReplyChoice = 0;
  if (choice > 0 && choice <= static_cast<int>(ReplyOptions.size())) {
    DestinationType = 9;
    ReplyIndex = choice - 1;
    // The options are the leading entries of ReplyNames in the same order, so choice 2 is
    // ReplyNames[1].
    TellName = ReplyNames[ReplyIndex];
    if (DestinationBoxShown) {
      Set_Label(Format("To %s:", TellName));
      Link->Play_Sound(SELECT_SOUND);
    }
    Link->Talk_To_Target(true);
  }
  if (choice != 0) {
    ReplyMenuOpen = false;
    ReplyMenuFlag = 0;
    return;
  }
  if (!mouse_down) {
    ReplyMouseReleased = true;
  } else if (ReplyMouseReleased) {
    ReplyMenuOpen = false;
    ReplyMenuFlag = 0;
  }
}

// Rebuilds one menu's items and hands them to Sync_Menu. The three fixed menus are filled once,
// the emotes follow the current view, and the channels menu also verifies the default channel, so
// refreshing it can change saved options and post a chat notice.
void ChatPanelInterface::Refresh_Channels(int menu) {
  if (menu != MENU_CHANNELS) {
    // Indexed directly by menu number; the empty first entry stands in for the channels menu,
    // which is built below.
    static const std::vector<std::string> fixed[] = {
        {},
        {"Find / Leave", "Friends List", "Guild Info"},
        {"Camera", "Control", "Interface", "Graphics", "Sound"},
        {"Self Help", "Commands", "Petition"},
    };
    if (menu >= MENU_GROUP && menu <= MENU_HELP) {
      if (Menus[menu].empty()) Menus[menu] = fixed[menu];
    } else if (menu == MENU_EMOTES) {
      static const char* const space[] = {"Loop", "Dive", "Barrel Left", "Barrel Right", "Spin Left", "Spin Right",
                                          "Wing Wave"};
      static const char* const starbase[] = {"Agree", "Bored", "Bow", "Celebrate", "Chuckle", "Clap", "Crash",
                                             "Crazy", "Give", "No", "No Way!", "Point", "Rude", "Shocked",
                                             "Shoot", "Shrug", "Sick", "Sleep", "Smash", "Take", "Threaten",
                                             "Thumbs", "Wave"};
      Menus[menu].clear();
      if (Link->In_Starbase_View()) Menus[menu].assign(std::begin(starbase), std::end(starbase));
      else Menus[menu].assign(std::begin(space), std::end(space));
    }
    Sync_Menu(menu);
    return;
  }
  std::vector<std::string>& items = Menus[MENU_CHANNELS];
  items = {"Set Channels", "Set Messages", "Ignore List", "Reply List", "Private Channel", "---------------------"};
  // The first available entry in menu order, kept as the replacement if the default has to change.
  std::string candidate;
  int candidate_type = -1;
  bool stale = false;
  for (int row = 0; row < CHAT_CHANNEL_ROWS; ++row) {
    if (Row_Available(row)) {
      items.emplace_back(CHANNELS[row].Name);
      if (candidate.empty()) {
        candidate = CHANNELS[row].Name;
        candidate_type = std::atoi(CHANNELS[row].Code);
      }
    } else if (strcasecmp(CHANNELS[row].Name, DefaultChannelLabel.c_str()) == 0) {
      // The default names a row that is no longer available, such as "Guild" after leaving the
      // guild.
      stale = true;
    }
  }
  if (!PrivateChannel.empty() && Link->Get_Bool_Option("Channel_Private", false)) {
    const std::string item = Format("Private %s", PrivateChannel);
    items.push_back(item);
    if (candidate.empty()) {
      candidate = item;
      candidate_type = 4;
    }
  } else if (DefaultChannelLabel.compare(0, 7, "Private") == 0) {
    stale = true;
  }
  // A default that is still available is left alone without a notice. If "Guild" went stale with
  // Broadcast off and Local on, the default becomes "Local" with type 1.
  if (stale || (DefaultChannelLabel.empty() && !candidate.empty())) {
    if (!candidate.empty()) {
      char text[256];
      std::snprintf(text, sizeof(text), "Defaulting chat channel to %s.", candidate.c_str());
      Link->Add_Chat_Message(NOTICE_TYPE, text);
      DefaultChannelType = candidate_type;
      DefaultChannelLabel = candidate;
    } else {
      // Clearing the label also keeps the notice from repeating: an empty label matches no row and
      // no "Private" prefix, so the next refresh finds nothing stale.
      DefaultChannelLabel.clear();
      Link->Add_Chat_Message(NOTICE_TYPE, "No default destination available for chat.");
      DefaultChannelType = -1;
    }
    Link->Set_Int_Option("Chat_Default_Channel", DefaultChannelType);
    Link->Set_String_Option("Channel_Label", DefaultChannelLabel.c_str());
  }
  Sync_Menu(MENU_CHANNELS);
}

void ChatPanelInterface::Join_Public_Channels() {
  const int32_t player = Link->Get_Request_Player_ID();
  for (const ChatChannelRow& row : CHANNELS) {
    // Only rows with code 5 are joined; Broadcast, Local, Guild and Group get no enter request.
    if (std::atoi(row.Code) != 5 || !Link->Get_Bool_Option(row.Option, false)) continue;
    ClientChatRequestPacketClass request(CHAT_REQUEST_ENTER_CHANNEL, player);
    request.ChannelName = row.Name;
    request.Text.assign(1, ' ');
    Link->Send_Packet(&request);
  }
  // Sent on every call, with one value or the other, even when no channel was joined.
  ClientChatRequestPacketClass restriction(Link->Get_Bool_Option("RestrictedStatus", false) ? 28 : 29, player);
  Link->Send_Packet(&restriction);
}

void ChatPanelInterface::On_Channel_Event(int32_t kind, const char* channel, const char* /*player*/, bool flag) {
  const std::string name = channel != nullptr ? channel : "";
  const bool is_private = name == PrivateChannel;
  LastEventChannel = name;
  switch (kind) {
    case CHAT_EVENT_ENTER_CHANNEL:
      if (!is_private) ChannelOperator = false;
      if (flag) {
        Link->Play_Sound(SUCCESS_SOUND);
        RequestPending = false;
      }
      break;
    case CHAT_EVENT_EXIT_CHANNEL:
      if (is_private && flag) {
        PrivateChannel.clear();
        ChannelOperator = false;
        Refresh_Channels(MENU_CHANNELS);
        Link->Play_Sound(SUCCESS_SOUND);
      }
      break;
    case CHAT_EVENT_INSERT_CHANNEL:
      if (!is_private) {
        // The name is stored before the refresh, so that the rebuilt menu can offer the channel.
        PrivateChannel = name;
        ChannelOperator = false;
        Refresh_Channels(MENU_CHANNELS);
      }
      Set_Radio_State(8);
      Link->Play_Sound(SUCCESS_SOUND);
      // Set after the branch above, which clears it for a new name, so the player ends up as
      // operator in both cases.
      ChannelOperator = true;
      RequestPending = false;
      break;
    case CHAT_EVENT_INSERT_OWNER:
    case CHAT_EVENT_REMOVE_OWNER:
      // Owner changes in other channels must not touch the operator flag, which belongs to the
      // private channel.
      if (is_private && flag) ChannelOperator = kind == CHAT_EVENT_INSERT_OWNER;
      break;
    default:
      break;
  }
}

void ChatPanelInterface::On_Channel_Error(int32_t code) {
  switch (code) {
    case 2:
    case 10:
      Set_Radio_State(code == 2 ? 4 : 3);
      if (!PrivateChannel.empty()) {
        // Codes 2 and 10 give up the channel, so operator rights go with it, and the refresh lets
        // a default that pointed at it be replaced.
        PrivateChannel.clear();
        ChannelOperator = false;
        Refresh_Channels(MENU_CHANNELS);
      }
      Link->Play_Sound(FAILURE_SOUND);
      RequestPending = false;
      break;
    // The password dialogs still need the channel's name: it is kept.
    case 12:
      Set_Radio_State(6);
      RequestPending = false;
      break;
    case 13:
      Set_Radio_State(7);
      Link->Play_Sound(FAILURE_SOUND);
      RequestPending = false;
      break;
    default:
      break;
  }
}

void ChatPanelInterface::Set_Channel_Name(const char* name) {
  const std::string text = name != nullptr ? name : "";
  // Setting the same name again must not cost the player operator status; a different name, or
  // null for none, does.
  if (text == PrivateChannel) return;
  PrivateChannel = text;
  ChannelOperator = false;
  Refresh_Channels(MENU_CHANNELS);
}
