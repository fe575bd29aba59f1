#include "app/Packets/galaxy_entry.h"

#include <cstring>

#include "platform/kernel/byte_order.h"

void GalaxyEntryClass::Set_Name(const char* text) {
  std::memset(Name, 0, sizeof Name);
  if (text != nullptr) std::memcpy(Name, text, strnlen(text, NAME_SIZE));
}

bool GalaxyEntryClass::Write(LinearBuffer& buffer) {
  uint8_t value16[2];
  bytes::Put_LE16(value16, Value16);
  return RecordWire::Put_Bytes(buffer, Name, NAME_SIZE) && RecordWire::Put_I32_LE(buffer, GalaxyID) &&
         RecordWire::Put_I32_LE(buffer, Available) && RecordWire::Put_Bytes(buffer, value16, 2) &&
         RecordWire::Put_I32_LE(buffer, PlayerCount);
}

bool GalaxyEntryClass::Read(LinearBuffer& buffer) {
  if (buffer.Get_Remaining() < WIRE_SIZE) return false;
  uint8_t value16[2];
  RecordWire::Get_Bytes(buffer, Name, NAME_SIZE);
  Name[NAME_SIZE] = '\0';
  RecordWire::Get_I32_LE(buffer, GalaxyID);
  RecordWire::Get_I32_LE(buffer, Available);
  RecordWire::Get_Bytes(buffer, value16, 2);
  Value16 = bytes::Get_LE16(value16);
  RecordWire::Get_I32_LE(buffer, PlayerCount);
  return true;
}
