/*
 * Converts a galaxy entry to and from its fixed record, field by field in the same order both
 * ways: 64 + 4 + 4 + 2 + 4 = 78 bytes.
 */
#include "app/Packets/galaxy_entry.h"

#include <cstring>

#include "platform/kernel/byte_order.h"

void GalaxyEntryClass::Set_Name(const char* text) {
  // Clears all 65 bytes, so a shorter name leaves no old text and a 64-character one still ends in
  // zero. Null gives an empty name.
  std::memset(Name, 0, sizeof Name);
  if (text != nullptr) std::memcpy(Name, text, strnlen(text, NAME_SIZE));
}

bool GalaxyEntryClass::Write(LinearBuffer& buffer) {
  uint8_t id[2];
  bytes::Put_LE16(id, GalaxyID);
  // The chain stops at the first failed put; fields before it are already written.
  return RecordWire::Put_Bytes(buffer, Name, NAME_SIZE) && RecordWire::Put_I32_LE(buffer, Available) &&
         RecordWire::Put_I32_LE(buffer, PlayerCount) && RecordWire::Put_Bytes(buffer, id, 2) &&
         RecordWire::Put_I32_LE(buffer, static_cast<int32_t>(MasterAddress));
}

bool GalaxyEntryClass::Read(LinearBuffer& buffer) {
  // Checked before any field is touched, because the reads below do not test their results.
  if (buffer.Get_Remaining() < WIRE_SIZE) return false;
  uint8_t id[2];
  int32_t address = 0;
  RecordWire::Get_Bytes(buffer, Name, NAME_SIZE);
  Name[NAME_SIZE] = '\0';
  RecordWire::Get_I32_LE(buffer, Available);
  RecordWire::Get_I32_LE(buffer, PlayerCount);
  RecordWire::Get_Bytes(buffer, id, 2);
  GalaxyID = bytes::Get_LE16(id);
  RecordWire::Get_I32_LE(buffer, address);
  MasterAddress = static_cast<uint32_t>(address);
  return true;
}
