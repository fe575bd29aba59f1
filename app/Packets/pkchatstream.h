#pragma once
// Messages of avatar descriptions, spoken chat and the use of inventory items. All fields are
// little-endian.
//
//   type 92  AvatarDescPacketClass         GameID (int32), avatar description (239)       243 bytes
//   type 91  MessageChatstreamPacketClass  ChatSize (int16), Color (byte), ShipID (int32),
//                                          ChatString (ChatSize bytes)          ChatSize + 7 bytes
//   type 90  ChatstreamPacketClass         GameID (int32), Type (byte), ChatSize (int16),
//                                          ChatString (ChatSize bytes), target size (int16),
//                                          TargetName (target size bytes, zero-terminated)
//                                                                 ChatSize + target size + 9 bytes
//   type 89  UseInventoryItemPacketClass   GameID (int32), Inventory, Slot (byte)           6 bytes
//
// The chat bytes are a chat edit stream: records of a type byte, an attribute byte, a 16-bit length
// n and n bytes; the describe texts show the texts of its text records (type 1), up to the end record
// (type 8). A received negative size, or one past the end of the payload, drops the message; a
// target name without its zero ends with its block.
//
// The client sends 89 and 90; it receives 91 and 92. A type 90 message made for sending borrows the
// caller's chat bytes and target name, which must stay alive until its raw packet is built; a
// received one owns copies.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/packet_base/pk.h"
#include "app/shared/avatar_desc.h"

// The texts of the text records of a chat edit stream, joined, into out (size bytes, cut to fit and
// always ended by a zero). A record that runs past the bytes ends the walk.
void Get_Chat_Stream_Text(const uint8_t* bytes, int count, char* out, int size);

class AvatarDescPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 92;
  explicit AvatarDescPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4 + AvatarDesc.Get_Size(); }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }

  int32_t GameID = 0;
  AvatarDescClass AvatarDesc;
  int32_t Channel = -1;  // set by the sender, never sent
};

class MessageChatstreamPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 91;
  explicit MessageChatstreamPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return -2; }

  int32_t ChatSize = 0;  // 0..32767 on the wire
  uint8_t Color = 0;
  int32_t ShipID = 0;
  std::vector<uint8_t> ChatString;
};

class ChatstreamPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 90;
  // Borrows chat_size bytes at chat_bytes and the target name (null for none).
  ChatstreamPacketClass(int32_t game_id, const uint8_t* chat_bytes, int chat_size, uint8_t type,
                        const char* target_name);
  explicit ChatstreamPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return -2; }

  int32_t GameID = 0;
  uint8_t Type = 0;  // the kind of chat
  int32_t ChatSize = 0;
  const uint8_t* ChatString = nullptr;  // ChatSize bytes
  const char* TargetName = nullptr;     // null: no target
  // The target size on the wire: the name's length and its zero, 0 without a name.
  int32_t Get_Target_Size() const;

 private:
  std::vector<uint8_t> OwnedChat;
  std::string OwnedTarget;
};

class UseInventoryItemPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 89;
  UseInventoryItemPacketClass(int32_t game_id, uint8_t inventory, uint8_t slot)
      : GameID(game_id), Inventory(inventory), Slot(slot) {}
  explicit UseInventoryItemPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 6; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Priority() override { return 127; }

  int32_t GameID = 0;
  uint8_t Inventory = 0;
  uint8_t Slot = 0;
};
