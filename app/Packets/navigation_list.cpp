/*
 * Reads and writes a navigation route as a 16-bit count followed by its ids, checking the count
 * before any id is handled.
 */
#include "app/Packets/navigation_list.h"

#include "app/packet_base/pk.h"
#include "base/report/debug_report.h"

bool NavigationList::Read(RawPacketClass& raw) {
  Clear();
  uint8_t field[2];
  if (raw.Remaining() < 2) {
    raw.Fail_Read("payload ends before a route's count");
    return false;
  }
  raw.Read(field, 2);
  // Low byte first: 02 01 gives 258.
  const int count = field[0] | field[1] << 8;
  // Division rounds down: 11 bytes left allow 2 ids, so a count of 3 is refused.
  if (count > raw.Remaining() / 4) {
    raw.Fail_Read("route count beyond the payload");
    // Skips the rest, so the unread ids are not taken for later fields.
    raw.Payload.Seek(raw.Payload.Get_Size());
    return false;
  }
  Ids.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    int32_t id = 0;
    raw.Read_Long(id);
    Ids.push_back(id);
  }
  return true;
}

bool NavigationList::Write(RawPacketClass& raw) const {
  // Beyond this limit the cast below would wrap: 65536 would be sent as 0.
  if (REPORT_IF(Count() > MAX_COUNT)) return false;
  const uint16_t count = static_cast<uint16_t>(Count());
  const uint8_t field[2] = {static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8)};
  raw.Write(field, 2);
  for (int32_t id : Ids) raw.Write_Long(id);
  return true;
}
