#pragma once
// Game-editor messages on an object's keys and values: asking for them (and for their changes),
// ending that subscription, and setting them. Numbers travel as int32 LE.
//
//   type 30005  GameEditorRequestKeyValuesPacketClass  GameID, Subscribe, KeysSize, Keys (KeysSize
//                                                      bytes, absent when 0)       KeysSize + 12 bytes
//   type 30006  GameEditorCancelKeyValuesPacketClass   GameID                              4 bytes
//   type 30008  GameEditorModifyKeyValuesPacketClass   GameID, DataSize, Data       DataSize + 8 bytes
// A size that is negative or beyond the payload drops the message.

#include <cstdint>
#include <vector>

#include "app/packet_base/pk.h"

class GameEditorRequestKeyValuesPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 30005;
  explicit GameEditorRequestKeyValuesPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GameID = 0;
  int32_t Subscribe = 0;  // non-zero: keep sending the keys' changes
  int32_t KeysSize = 0;
  std::vector<char> Keys;
};

class GameEditorCancelKeyValuesPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 30006;
  explicit GameEditorCancelKeyValuesPacketClass(RawPacketClass& raw) { raw.Read_Long(GameID); }

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GameID = 0;
};

class GameEditorModifyKeyValuesPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 30008;
  explicit GameEditorModifyKeyValuesPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GameID = 0;
  int32_t DataSize = 0;
  std::vector<char> Data;
};
