/*
 * Converts the sub-part list of one game object to and from its wire form and hands a received
 * list to the session. The reading constructor and Build_Raw_Packet must keep the same field
 * order, and Get_Payload_Size must count what Build_Raw_Packet writes. A read that fails part way
 * leaves the entries stored so far in SubParts.
 */
#include "app/Packets/pk_sub_parts.h"

#include "app/Packets/packet_session.h"
#include "app/Packets/pk_fields.h"
#include "base/report/debug_report.h"

SubPartsPacket::SubPartsPacket(RawPacketClass& raw) {
  int32_t count = 0;
  if (!raw.Read_Long_Net(GameID) || !raw.Read_Long_Net(count)) return;
  // Widened through uint32_t, so the bytes FF FF FF FF count as 4294967295 and not as -1.
  const int64_t entries = static_cast<uint32_t>(count);
  // Must come before reserve, which would otherwise allocate for whatever count arrived. The 5 is
  // the smallest entry: the zero of an empty identifier plus a 4-byte value.
  if (!pkfield::Check_Count(raw, entries, 5, "sub-part count larger than the payload")) return;
  SubParts.reserve(static_cast<size_t>(entries));
  for (int64_t i = 0; i < entries; ++i) {
    std::unique_ptr<char[]> identifier = raw.Read_String();
    if (!identifier) {
      raw.Fail_Read("payload ends before a sub-part");
      return;
    }
    SubPartEntry entry;
    entry.Identifier = identifier.get();
    if (!raw.Read_Long_Net(entry.Value)) return;
    SubParts.push_back(std::move(entry));
  }
}

std::unique_ptr<RawPacketClass> SubPartsPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(GameID);
  raw->Write_Long_Net(static_cast<int32_t>(SubParts.size()));
  for (const SubPartEntry& entry : SubParts) {
    raw->Write_String(entry.Identifier.c_str());
    raw->Write_Long_Net(entry.Value);
  }
  return Finish_Raw_Packet(std::move(raw));
}

bool SubPartsPacket::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Sub_Parts);
}

int32_t SubPartsPacket::Get_Payload_Size() {
  int64_t size = 8;
  for (const SubPartEntry& entry : SubParts) size += int64_t(C_String_Size(entry.Identifier.c_str())) + 4;
  return pkfield::Payload_Size(size);
}

int32_t SubPartsPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Sub Parts {GameID=%d Count=%d}", GameID, Get_Count());
}

const SubPartEntry& SubPartsPacket::Get_Entry(int position) const {
  static const SubPartEntry empty;
  // Tested before the cast to size_t, which would turn -1 into a huge index.
  if (position < 0) {
    G_ASSERT(position >= 0);
    return empty;
  }
  const size_t index = static_cast<size_t>(position);
  if (index >= SubParts.size()) {
    FAIL_IF(index >= SubParts.size());
    return empty;
  }
  return SubParts[index];
}
