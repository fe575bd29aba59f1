#pragma once
// The player's chat: the plain chat line to the game server (type 47) and the chat-channel protocol
// of the chat server: the client's request (149) and the server's list (150), event (151) and
// outcome (152).
//
//   47  ClientChat         GameID (int32 LE), Type (byte), Size (int16 LE), String (Size bytes, its
//                          zero included), target size (int16 LE), Target (that many bytes, its zero
//                          included; none when 0)                         9 bytes + both sizes
//   149 ClientChatRequest  player id, request kind (int32 LE), name, channel, text (string16),
//                          block size (int32 LE), attached block          12 bytes + strings + block
//   150 ClientChatList     list kind (int32 LE), channel (string16), two name lists (int32 LE count,
//                          string16 each)                                 12 bytes + strings
//   151 ClientChatEvent    event code, second code (int32 LE), first name, second name, channel,
//                          text, extra text (string16), block size (int32 LE), attached block
//   152 ClientChatError    error, request kind (int32 LE), name, channel, text (string16)
//
// A message built for sending borrows the caller's chat text and target (type 47) and attached
// block (type 149): they must outlive the message, which neither copies nor frees them. A received
// message owns everything it read. Request strings are always owned copies.
// Describe texts of 149-152 are their class names alone; in particular a request never shows its
// text, which for kinds 6 and 22 is a channel password.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/packet_base/pk.h"

// Chat scopes of type 47.
enum ClientChatType : uint8_t {
  CHAT_TO_TARGET = 0,
  CHAT_TO_GROUP = 1,
  CHAT_TO_GUILD = 2,
  CHAT_TO_LOCAL_AREA = 3,
  CHAT_TO_ENTIRE_SECTOR = 4,
};

class ClientChatPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 47;
  static constexpr int DESCRIBED_TEXT = 127;  // bytes of the text that Describe shows

  // Borrows text and target (null for none); Size is the text's length plus one.
  ClientChatPacketClass(int32_t game_id, const char* text, uint8_t type, const char* target);
  // A received line owns its blocks. Each is kept with one zero byte after the received bytes, so it
  // can be used as a text even when the sender's zero is missing.
  explicit ClientChatPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return -2; }

  // The name of a chat scope in the describe text ("Unknown" outside 0-4).
  static const char* Type_Name(int type);

  int32_t GameID = 0;
  uint8_t Type = 0;
  int32_t Size = 0;                // String's bytes on the wire
  const char* String = nullptr;    // null when Size is 0
  int32_t TargetSize = 0;          // Target's bytes on the wire; 0 = no target
  const char* Target = nullptr;    // null when there is no target

 private:
  std::unique_ptr<char[]> OwnedString;
  std::unique_ptr<char[]> OwnedTarget;
};

// Request kinds of types 149 and 152.
enum ChatRequestType : int32_t {
  CHAT_REQUEST_CHANNEL_SAY = 0,
  CHAT_REQUEST_TELL = 1,
  CHAT_REQUEST_ALL = 3,
  CHAT_REQUEST_CREATE_CHANNEL = 4,
  CHAT_REQUEST_REMOVE_CHANNEL = 5,
  CHAT_REQUEST_ENTER_CHANNEL = 6,
  CHAT_REQUEST_EXIT_CHANNEL = 7,
  CHAT_REQUEST_ADD_FRIEND = 8,
  CHAT_REQUEST_REMOVE_FRIEND = 9,
  CHAT_REQUEST_ADD_IGNORE = 10,
  CHAT_REQUEST_REMOVE_IGNORE = 11,
  CHAT_REQUEST_INVITE = 12,
  CHAT_REQUEST_UNINVITE = 13,
  CHAT_REQUEST_BAN = 14,
  CHAT_REQUEST_UNBAN = 15,
  CHAT_REQUEST_GAG = 16,
  CHAT_REQUEST_UNGAG = 17,
  CHAT_REQUEST_ADD_OWNER = 18,
  CHAT_REQUEST_REMOVE_OWNER = 19,
  CHAT_REQUEST_KICK = 20,
  CHAT_REQUEST_ACCESS = 21,
  CHAT_REQUEST_PASSWORD = 22,
  CHAT_REQUEST_LIST_IGNORES = 23,
  CHAT_REQUEST_LIST_FRIENDS = 24,
  CHAT_REQUEST_LIST_CHANNELS = 25,
  CHAT_REQUEST_LIST_ALL_CHANNELS = 26,
  CHAT_REQUEST_CHANNEL_MEMBERS = 27,
};

class ClientChatRequestPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 149;

  // All strings empty and no block; the caller fills the strings.
  ClientChatRequestPacketClass(int32_t request_type, int32_t player_id) : PlayerID(player_id), Type(request_type) {}
  explicit ClientChatRequestPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  // Attaches the object's serialised bytes (its Get_Data and Get_Size) without copying them; the
  // object must outlive the message.
  template <class Serialised>
  void Set_Attached_Data(const Serialised& object) {
    Set_Attached_Block(object.Get_Data(), object.Get_Size());
  }
  void Set_Attached_Block(const uint8_t* data, int32_t size);
  const uint8_t* Get_Attached_Data() const { return AttachedData; }
  int32_t Get_Attached_Size() const { return AttachedSize; }

  int32_t PlayerID = 0;
  int32_t Type = -1;
  std::string PlayerName;
  std::string ChannelName;
  std::string Text;

 private:
  const uint8_t* AttachedData = nullptr;  // borrowed when sending, OwnedBlock's bytes when received
  int32_t AttachedSize = 0;
  std::vector<uint8_t> OwnedBlock;
};

// List kinds of type 150.
enum ChatListType : int32_t {
  CHAT_LIST_FRIENDS = 0,
  CHAT_LIST_IGNORES = 1,
  CHAT_LIST_CHANNEL_MEMBERS = 2,
  CHAT_LIST_CHANNELS = 3,
};

class ClientChatListPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 150;
  ClientChatListPacketClass() = default;
  explicit ClientChatListPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t ListType = -1;
  std::string ChannelName;
  std::vector<std::string> Names;
  std::vector<std::string> Locations;  // the second list, parallel to Names
};

class ClientChatEventPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 151;
  ClientChatEventPacketClass() = default;
  explicit ClientChatEventPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t EventType = 0;
  int32_t SecondCode = 0;
  std::string PlayerName;
  std::string OtherName;
  std::string ChannelName;
  std::string Text;
  std::string ExtraText;
  std::vector<uint8_t> AttachedData;  // empty = none
};

class ClientChatErrorPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 152;
  ClientChatErrorPacketClass() = default;
  explicit ClientChatErrorPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Error = 1;  // 0 = the request succeeded
  int32_t Type = -1;  // the kind of the request answered
  std::string PlayerName;
  std::string ChannelName;
  std::string Text;
};
