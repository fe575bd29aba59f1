/*
 * Plays the game's side of a chat panel in tests, so panel code runs without a server or a world.
 * Calls that act, such as sending a packet or playing a sound, append to plain vectors; calls that
 * ask answer from constants or public fields, which a test sets before it drives the panel. Option
 * setters write the same maps the getters read, so a stored choice can be read back. Nothing here
 * empties the logs, so a test clears them to see just the newer entries.
 */
#pragma once
// A chat panel's session link that records what the panel asks and answers from fields.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/interface/chat_edit_stream.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkclientchat.h"

struct FakeChatLink : ChatSessionLink {
  // A sent message as "chat <type> <text>" or "request <kind> <player> <channel>|<text>|<target>".
  bool Is_In_Guild() override { return Guild; }
  bool Is_Grouped() override { return Grouped; }
  bool In_Starbase_View() override { return Starbase; }
  void Add_Chat_Message(int32_t type, const char* text) override { Messages.push_back(std::to_string(type) + " " + text); }
  void Play_Sound(const char* name) override { Sounds.emplace_back(name); }
  // The packet's class picks the text form, and the fields are copied into a string, so the log
  // doesn't depend on the packet's lifetime. Every send reports success.
  bool Send_Packet(PacketClass* packet) override {
    if (auto* chat = dynamic_cast<ClientChatPacketClass*>(packet)) {
      // A null String is logged as empty text, since appending a null pointer to a std::string is
      // undefined.
      Packets.push_back("chat " + std::to_string(chat->Type) + " " + (chat->String ? chat->String : ""));
    } else if (auto* request = dynamic_cast<ClientChatRequestPacketClass*>(packet)) {
      // Separators stay when fields are empty: kind 24 with no names or text for player 77 gives
      // "request 24 77 ||".
      Packets.push_back("request " + std::to_string(request->Type) + " " + std::to_string(request->PlayerID) + " " +
                        request->ChannelName + "|" + request->Text + "|" + request->PlayerName);
    } else if (auto* stream = dynamic_cast<ChatstreamPacketClass*>(packet)) {
      Packets.push_back("stream " + std::to_string(stream->GameID) + " " + std::to_string(stream->Type) + " " +
                        std::to_string(stream->ChatSize));
    } else {
      Packets.push_back("other");
    }
    return true;
  }
  // Differs from Get_Player_ID, so a request built with the wrong id shows up in its logged text.
  int32_t Get_Request_Player_ID() override { return 77; }
  int32_t Get_Player_ID() override { return 1234; }
  bool Handle_Command(const char* text) override {
    Commands.emplace_back(text);
    return Handles;
  }
  void Talk_To_Target(bool tell) override { Talks.push_back(tell); }
  bool Can_Emote_In_Space() override { return true; }
  bool Get_Bool_Option(const char* name, bool fallback) override {
    auto it = Bools.find(name);
    // A stored false wins over a true fallback; the fallback counts only for a name never set.
    return it == Bools.end() ? fallback : it->second;
  }
  int32_t Get_Int_Option(const char* name, int32_t fallback) override {
    auto it = Ints.find(name);
    return it == Ints.end() ? fallback : it->second;
  }
  std::string Get_String_Option(const char* name) override { return Strings[name]; }
  void Set_Int_Option(const char* name, int32_t value) override { Ints[name] = value; }
  void Set_String_Option(const char* name, const char* value) override { Strings[name] = value; }

  bool Build_Speech(const char* text, ChatEditStreamClass& out) override {
    if (!HasFigure) return false;
    ChatEditStreamClass stream;
    // The size includes the terminating zero, so "Hi" is appended with 3.
    stream.Append_Record(1, 0, text, int(std::string(text).size()) + 1);
    stream.Append_Record(8, 0, nullptr, 0);
    out = stream;
    return true;
  }
  int64_t Get_Character_ID() override { return CharacterID; }
  bool Get_Player_Position(Vector3& out) override {
    // Written even when the result is false, so the return value alone tells whether a player
    // exists.
    out = PlayerPosition;
    return HasPlayer;
  }
  bool Get_Target(std::string& name, Vector3& position) override {
    name = TargetName;
    position = TargetPosition;
    return HasTarget;
  }
  bool Get_Target_Owner(std::string& owner) override {
    owner = TargetOwner;
    return HasTarget && !TargetOwner.empty();
  }

  bool Object_Exists(int32_t id) override { return Objects.count(id) != 0; }
  std::string Get_Object_Name(int32_t id) override {
    auto it = Objects.find(id);
    return it == Objects.end() ? std::string() : it->second;
  }
  // Id 0 means no target, so the default TargetID matches nothing.
  bool Is_Main_Target(int32_t id) override { return id != 0 && id == TargetID; }
  bool Get_Player_Target_Name(std::string& name) override {
    // Needs TargetIsPlayer and an Objects entry under TargetID; HasTarget and TargetName feed
    // Get_Target separately.
    if (!TargetIsPlayer || Objects.count(TargetID) == 0) return false;
    name = Objects[TargetID];
    return true;
  }
  AvatarClass* Find_Avatar(int32_t id) override {
    auto it = Avatars.find(id);
    return it == Avatars.end() ? nullptr : it->second;
  }
  HudClientInterface* Get_Hud_Client() override { return Hud; }
  void Set_Bool_Option(const char* name, bool value) override { Bools[name] = value; }
  void Save_Options() override { ++Saves; }

  // The client objects by game id with their names; the main view's target; the figures.
  std::map<int32_t, std::string> Objects;
  int32_t TargetID = 0;
  bool TargetIsPlayer = false;
  // Borrowed pointers, like Hud: the link never deletes them.
  std::map<int32_t, AvatarClass*> Avatars;
  HudClientInterface* Hud = nullptr;
  bool HasFigure = false, HasPlayer = false, HasTarget = false;
  // This is 2^53 + 1, which a double can't hold exactly, so a trip through one would change the
  // id.
  int64_t CharacterID = 9007199254740993LL;
  Vector3 PlayerPosition{0, 0, 0}, TargetPosition{0, 0, 0};
  std::string TargetName, TargetOwner;
  bool Guild = false, Grouped = false, Starbase = false, Handles = false;
  std::map<std::string, bool> Bools;
  std::map<std::string, int32_t> Ints;
  std::map<std::string, std::string> Strings;
  std::vector<std::string> Messages, Sounds, Commands;
  std::vector<bool> Talks;
  std::vector<std::string> Packets;
  int Saves = 0;
};
