#pragma once
// The result of a member search and the characters of a starbase lounge, both at the lowest
// priority.
//
//   type 79  FindMemberPacketClass  NumPlayers (int32 LE), per member four int32 BE values
//                                                                     4 + 16 per member bytes
//   type 78  LoungeNPCPacketClass   Param1 (int32 LE), then three lists, each a count (int32 LE)
//                                   and its entries (four int32 LE key values each):
//                                   data entries with 12 further bytes, key entries alone, avatar
//                                   entries with an avatar description (239)
//                                                  16 + 28 per data, 16 per key, 255 per avatar bytes
// A member count of 0 or less means none. A list count below 0, or one that the rest of the payload
// cannot hold, drops the message.
//
// Both are received by the client only.

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "app/packet_base/pk.h"
#include "app/shared/avatar_desc.h"

class FindMemberPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 79;
  static constexpr int MEMBER_SIZE = 16;
  using MemberEntry = std::array<int32_t, 4>;

  explicit FindMemberPacketClass(RawPacketClass& raw);
  // Reports when the count and the list disagree (a count below 0 was received).
  ~FindMemberPacketClass() override;

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Priority() override { return -127; }

  int32_t NumPlayers = 0;
  std::list<MemberEntry> PlayerList;
};

struct LoungeDataEntry {
  static constexpr int DATA_SIZE = 12;
  static constexpr int WIRE_SIZE = 16 + DATA_SIZE;
  int32_t Keys[4] = {};
  uint8_t Data[DATA_SIZE] = {};
};

struct LoungeKeyEntry {
  static constexpr int WIRE_SIZE = 16;
  int32_t Keys[4] = {};
};

struct LoungeAvatarEntry {
  static constexpr int WIRE_SIZE = 16 + AvatarDescClass::WIRE_SIZE;
  int32_t Keys[4] = {};
  AvatarDescClass AvatarDesc;
};

class LoungeNPCPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 78;
  explicit LoungeNPCPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Priority() override { return -127; }

  int32_t Param1 = 0;
  std::vector<LoungeDataEntry> DataEntries;
  std::vector<LoungeKeyEntry> KeyEntries;
  std::vector<LoungeAvatarEntry> AvatarEntries;
};
