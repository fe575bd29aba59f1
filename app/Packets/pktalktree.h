#pragma once
// Talk tree messages: a conversation with a non-player character. Numbers are little-endian.
//
//   type 80  TalkTreePacketClass        NPCSay, NPCSoundFileName (C string), NumResponses (signed
//                                       byte), per response: value (int32), text (C string)
//                                                 the texts' lengths + 3 + per response text + 5 bytes
//   type 82  TalkTreeActionPacketClass  Action (int32)                                       4 bytes
//   type 81  SelectTalkTreePacketClass  PlayerID (int32), Selection (byte)                   5 bytes
//
// A payload that ends before one of the texts gives that text empty; one that ends inside a number
// drops the message. A count byte of 128 or more is negative: no response is read and the rest of the
// payload is ignored. At most 127 responses travel.
//
// The client sends 81 and receives 80 and 82.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/packet_base/pk.h"

struct TalkTreeResponseClass {
  int32_t Value = 0;
  std::string Text;
};

class TalkTreePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 80;
  static constexpr int MAX_RESPONSES = 127;
  explicit TalkTreePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  std::string NPCSay;
  std::string NPCSoundFileName;  // empty for none
  int8_t NumResponses = 0;       // as received
  std::vector<TalkTreeResponseClass> Responses;
};

class TalkTreeActionPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 82;
  explicit TalkTreeActionPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t Action = 0;
};

class SelectTalkTreePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 81;
  SelectTalkTreePacketClass(int32_t player_id, uint8_t selection) : PlayerID(player_id), Selection(selection) {}
  explicit SelectTalkTreePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 5; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
  uint8_t Selection = 0;  // the response the player chose
};
