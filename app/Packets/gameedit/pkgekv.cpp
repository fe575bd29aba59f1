/*
 * Turns the key-value messages into raw packets, back again and into log text. A constructor reads
 * fields in the order Build_Raw_Packet writes them, so the two must change together. Sending takes
 * the byte count from the vector, not from the size field.
 */
#include "app/Packets/gameedit/pkgekv.h"

#include "app/Packets/pkfields.h"

// ---- 30005 ----

GameEditorRequestKeyValuesPacketClass::GameEditorRequestKeyValuesPacketClass(RawPacketClass& raw) {
  // The first failed read ends the constructor, leaving the later fields at their initial zero.
  if (!raw.Read_Long(GameID) || !raw.Read_Long(Subscribe) || !raw.Read_Long(KeysSize)) return;
  // A refused block must not leave a size that claims bytes Keys does not hold.
  if (!Read_Block_Field(raw, KeysSize, Keys)) KeysSize = 0;
}

std::unique_ptr<RawPacketClass> GameEditorRequestKeyValuesPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Long(Subscribe);
  // Code that fills Keys need not set KeysSize.
  raw->Write_Long(static_cast<int32_t>(Keys.size()));
  if (!Keys.empty()) raw->Write(Keys.data(), static_cast<int>(Keys.size()));
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GameEditorRequestKeyValuesPacketClass::Get_Payload_Size() {
  // Three 4-byte numbers come before the keys, so 5 key bytes give 17. The sum is made in 64 bits,
  // so it cannot wrap before Payload_Size_Of gets it.
  return Payload_Size_Of(int64_t(Keys.size()) + 12);
}

int32_t GameEditorRequestKeyValuesPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d Subscribe=%s Keys=%.*s}", "GameEditorRequestKeyValues", GameID,
                       Subscribe ? "yes" : "no", Block_Text_Length(Keys, static_cast<int>(Keys.size())),
                       Block_Text(Keys));
}

// ---- 30006 ----

std::unique_ptr<RawPacketClass> GameEditorCancelKeyValuesPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GameEditorCancelKeyValuesPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d}", "GameEditorCancelKeyValues", GameID);
}

// ---- 30008 ----

GameEditorModifyKeyValuesPacketClass::GameEditorModifyKeyValuesPacketClass(RawPacketClass& raw) {
  if (!raw.Read_Long(GameID) || !raw.Read_Long(DataSize)) return;
  if (!Read_Block_Field(raw, DataSize, Data)) DataSize = 0;
}

std::unique_ptr<RawPacketClass> GameEditorModifyKeyValuesPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Long(static_cast<int32_t>(Data.size()));
  if (!Data.empty()) raw->Write(Data.data(), static_cast<int>(Data.size()));
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GameEditorModifyKeyValuesPacketClass::Get_Payload_Size() {
  // Two numbers precede the data: 10 data bytes give 18.
  return Payload_Size_Of(int64_t(Data.size()) + 8);
}

int32_t GameEditorModifyKeyValuesPacketClass::Describe(char* buffer, int32_t size) {
  // Data is left out of the text.
  return Describe_Text(buffer, size, "%s {GameID=%d}", "GameEditorModifyKeyValues", GameID);
}
