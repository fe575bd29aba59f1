// Fuzz entry for what the chat service's windows take from the server: the input's lines (cut at line
// feeds) are the names and locations of a friends list, an ignore list and a channel's members, the
// member lines and name lines of guild messages, and the names of friend, ignore and channel events.
// Every window must show each record once, in order, whatever the names hold.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_social. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Chat_Service_Lists.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Client/social/social_windows.h"
#include "app/Client/social/ui_channel_members.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/ui_friends.h"
#include "app/Client/social/ui_guild.h"
#include "app/Client/social/ui_guild_list.h"
#include "app/Client/social/ui_playeropt.h"

namespace {

// A link that answers like a player in a guild and drops what it is sent.
class QuietLink : public ChatSessionLink {
 public:
  bool Is_In_Guild() override { return true; }
  bool Is_Grouped() override { return false; }
  bool In_Starbase_View() override { return false; }
  void Add_Chat_Message(int32_t, const char*) override {}
  void Play_Sound(const char*) override {}
  bool Send_Packet(PacketClass*) override { return true; }
  int32_t Get_Request_Player_ID() override { return 1; }
  int32_t Get_Player_ID() override { return 1; }
  bool Handle_Command(const char*) override { return false; }
  void Talk_To_Target(bool) override {}
  bool Can_Emote_In_Space() override { return false; }
  bool Get_Bool_Option(const char*, bool fallback) override { return fallback; }
  int32_t Get_Int_Option(const char*, int32_t fallback) override { return fallback; }
  std::string Get_String_Option(const char*) override { return {}; }
  void Set_Int_Option(const char*, int32_t) override {}
  void Set_String_Option(const char*, const char*) override {}
  bool Build_Speech(const char*, ChatEditStreamClass&) override { return false; }
  int64_t Get_Character_ID() override { return 0; }
  bool Get_Player_Position(Vector3&) override { return false; }
  bool Get_Target(std::string&, Vector3&) override { return false; }
  bool Get_Target_Owner(std::string&) override { return false; }
  bool Object_Exists(int32_t) override { return false; }
  std::string Get_Object_Name(int32_t) override { return {}; }
  bool Is_Main_Target(int32_t) override { return false; }
  bool Get_Player_Target_Name(std::string&) override { return false; }
  AvatarClass* Find_Avatar(int32_t) override { return nullptr; }
  HudClientInterface* Get_Hud_Client() override { return nullptr; }
  int32_t Get_Guild_Rank() override { return 5; }
};

template <class Record, class Key>
void Check_Sorted(const std::vector<Record>& shown, size_t count, Key key) {
  if (shown.size() != count) __builtin_trap();
  for (size_t i = 1; i < shown.size(); ++i)
    if (key(shown[i]) < key(shown[i - 1])) __builtin_trap();
}

}  // namespace

extern "C" int Tess_Fuzz_Chat_Service_Lists(const uint8_t* data, size_t size) {
  if (size > (1u << 14)) return 0;
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(char(data[i]));
    }
  }
  lines.push_back(line);
  const size_t half = lines.size() / 2;
  const std::vector<std::string> names(lines.begin(), lines.begin() + long(half));
  const std::vector<std::string> places(lines.begin() + long(half), lines.begin() + long(half) * 2);

  auto* panel = new ChatPanelInterface(nullptr, new QuietLink);
  auto* friends = static_cast<FriendsInterface*>(Make_Chat_Service_Window(panel, CHAT_DIALOG_FRIENDS, 0, nullptr));
  auto* ignore = static_cast<PlayerOptionInterface*>(Make_Chat_Service_Window(panel, CHAT_DIALOG_IGNORE_LIST, 0, nullptr));
  auto* members = static_cast<ChannelMemberListInterface*>(Make_Chat_Service_Window(panel, CHAT_DIALOG_CHANNEL_MEMBERS, 0, nullptr));
  auto* guild = static_cast<GuildInterface*>(Make_Chat_Service_Window(panel, CHAT_DIALOG_GUILD, 0, nullptr));

  // Counts that differ are refused; equal ones fill the list.
  friends->Set_List(lines, names);
  friends->Set_List(names, places);
  Check_Sorted(friends->Get_Shown(), names.size(), [](const FriendRecord& r) {
    return std::make_pair(Is_Offline_Status(r.Status), r.Status);
  });
  friends->Handle_Command(FriendsInterface::COMMAND_SORT_NAME);
  Check_Sorted(friends->Get_Shown(), names.size(), [](const FriendRecord& r) { return r.Name; });
  ignore->Set_List(lines);
  Check_Sorted(ignore->Get_Shown(), lines.size(), [](const std::string& s) { return s; });
  members->Set_Members(lines);
  Check_Sorted(members->Get_Shown(), lines.size(), [](const std::string& s) { return s; });
  guild->Set_Member_List(lines);
  Check_Sorted(guild->Get_Shown(), lines.size(), [](const GuildMemberRecord& r) { return r.Name; });
  for (const GuildMemberRecord& r : guild->Get_Shown())
    if (r.Name.size() > GuildInterface::MAX_COMMAND || r.Location.size() > GuildInterface::MAX_COMMAND) __builtin_trap();
  guild->Show_List_Names(lines);
  guild->Add_List_Names(names);

  // The events: each name added and removed again leaves the lists as they were.
  for (const std::string& name : names) {
    friends->Add_Friend_Entry(name, "offline");
    friends->Remove_Friend_Entry(name);
    ignore->Add_Name(name);
    ignore->Remove_Name(name);
    members->Add_Member(name);
    members->Remove_Member(name);
  }
  if (friends->Get_Shown().size() != names.size() || ignore->Get_Shown().size() != lines.size() ||
      members->Get_Shown().size() != lines.size())
    __builtin_trap();
  for (int line_number = 0; line_number < 7; ++line_number) {
    guild->Handle_Command(GuildInterface::COMMAND_LINE_FIRST + uint32_t(line_number));
    guild->Handle_Command(GuildInterface::COMMAND_PROMOTE);
  }

  for (ChatPanelBaseClass* window : std::vector<ChatPanelBaseClass*>{friends, ignore, members, guild}) window->Release_Ref();
  panel->Release_Ref();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Chat_Service_Lists(data, size); }
#endif
