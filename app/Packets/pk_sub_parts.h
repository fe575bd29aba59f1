#pragma once
// SubPartsPacket (type 166): the parts of which a game object is composed.
//
// Payload: GameID (int32 BE), entry count (uint32 BE), then per entry the part's mount identifier (C
// string) and its asset reference (int32 BE): 8 bytes plus the identifier's length + 5 per entry.
// A count that the rest of the payload cannot hold (each entry takes at least 5 bytes) is refused.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/packet_base/pk.h"

struct SubPartEntry {
  std::string Identifier;
  int32_t Value = 0;
};

class SubPartsPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 166;
  SubPartsPacket() = default;
  explicit SubPartsPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }

  int Get_Count() const { return static_cast<int>(SubParts.size()); }
  // The entry at index; outside the list a report and the shared empty entry (empty identifier,
  // value 0).
  const SubPartEntry& Get_Entry(int position) const;

  int32_t GameID = -1;
  std::vector<SubPartEntry> SubParts;
  int32_t Channel = -1;  // set by the sending side; not on the wire
};
