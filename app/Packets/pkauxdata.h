#pragma once
// Messages the server sends to the client with a group (party) action, a coloured message line, and
// updates of replicated data: of a game object's data, and of the player's own variables. Byte counts
// are signed 16-bit numbers (0 to 32767); a received count that is negative or longer than the
// payload drops the message. Numbers are little-endian.
//
//   type 29  GroupPacketClass             Size (int16), Type (byte), String (Size bytes); channel -2
//                                                                                     Size + 3 bytes
//   type 28  MessageStringPacketClass     Size (int16), Color (byte), String (Size bytes); channel -2
//                                                                                     Size + 3 bytes
//   type 26  AuxDataPacketClass           GameID (int32), Size (int16), data (Size bytes)
//                                                                                     Size + 6 bytes
//   type 27  AuxDataPlayerVarPacketClass  as type 26
// The aux data is the bytes of an update of a replicated tree, passed on unchanged.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/packet_base/pk.h"

// The group action that invites the player into a group.
constexpr uint8_t GROUP_ACTION_INVITE = 1;

class GroupPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 29;
  explicit GroupPacketClass(RawPacketClass& raw);

  // Null (reported) when Size does not match the text held.
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return static_cast<int32_t>(String.size()) + 3; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return -2; }

  int16_t Size = 0;
  uint8_t Type = 0;
  std::vector<char> String;  // Size bytes, not ended by a zero of its own
};

class MessageStringPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 28;
  // Borrows the text: keeps the caller's pointer, which must outlive the message, and counts its
  // length and zero. A null text is taken as empty; a text too long for one message leaves Size -1,
  // and the message is not built.
  MessageStringPacketClass(uint8_t color, const char* text);
  // Owns the text block it reads.
  explicit MessageStringPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return (Size > 0 ? Size : 0) + 3; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return -2; }

  bool Owns_String() const { return OwnsString; }

  int16_t Size = 0;
  uint8_t Color = 0;
  const char* String = nullptr;  // Size bytes: the caller's text, or the block read

 private:
  std::unique_ptr<char[]> Block;
  bool OwnsString = false;
};

class AuxDataPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 26;
  explicit AuxDataPacketClass(RawPacketClass& raw);

  // Takes the header type from Get_Type; null (reported) when Size does not match the data held.
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return static_cast<int32_t>(Data.size()) + 6; }
  // The name from Get_Name; the flags are the first 32-bit word of the data, its missing bytes taken
  // as zero when the data is shorter.
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }
  virtual int16_t Get_Type() { return TYPE; }
  virtual const char* Get_Name() { return "Aux_Data"; }

  // The first 32-bit word of the data (little-endian), with zeros for bytes the data lacks.
  uint32_t Get_Flags() const;

  int32_t GameID = 0;
  int16_t Size = 0;
  std::vector<uint8_t> Data;  // Size bytes
  int32_t Channel = -1;        // chosen by the sender; a received message keeps the default channel
};

class AuxDataPlayerVarPacketClass : public AuxDataPacketClass {
 public:
  static constexpr int16_t TYPE = 27;
  explicit AuxDataPlayerVarPacketClass(RawPacketClass& raw) : AuxDataPacketClass(raw) {}

  bool Process_Packet(PacketSessionClass* instance) override;
  int16_t Get_Type() override { return TYPE; }
  const char* Get_Name() override { return "PlayerVar_Aux_Data"; }
};
