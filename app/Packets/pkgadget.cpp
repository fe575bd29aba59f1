/*
 * Reads and writes the gadget control and fire messages. The twins of a pair share code through
 * the virtual Get_Type and Get_Name, which put the derived class's number in the packet and its
 * name in the text. The gadget request reuses the base reader and Write_Gadget_Fields and adds
 * PlayerID as its last field.
 */
#include "app/Packets/pkgadget.h"

#include <cstring>

#include "app/Packets/packet_session.h"
#include "app/Packets/pkfields.h"
#include "base/report/debug_report.h"

// ---- 98 ----

GadgetPacketClass::GadgetPacketClass(int32_t function, const char* name) : Function(function) {
  // A null name is taken as an empty one, which still gives one byte, the zero, and a Size of 1.
  if (name == nullptr) name = "";
  const size_t length = std::strlen(name) + 1;
  Name.assign(name, name + length);
  Size = static_cast<int16_t>(length > 0x7FFF ? 0x7FFF : length);
}

GadgetPacketClass::GadgetPacketClass(RawPacketClass& raw) {
  if (!raw.Read_Short(Size) || !raw.Read_Long(Function)) return;
  // Size has to be known before the block can be read; when the block is refused, Size goes back
  // to 0.
  if (!Read_Block_Field(raw, Size, Name)) Size = 0;
}

std::string GadgetPacketClass::Get_Gadget_Name() const {
  // Passing the length means the string does not depend on a zero inside the vector.
  return std::string(Name.data(), static_cast<size_t>(Block_Text_Length(Name, static_cast<int>(Name.size()))));
}

void GadgetPacketClass::Write_Gadget_Fields(RawPacketClass& raw) {
  // The count is taken from Name, not from the Size member, so it follows the bytes written below.
  raw.Write_Short(static_cast<int16_t>(Name.size()));
  raw.Write_Long(Function);
  if (!Name.empty()) raw.Write(Name.data(), static_cast<int>(Name.size()));
}

std::unique_ptr<RawPacketClass> GadgetPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  Write_Gadget_Fields(*raw);
  return Finish_Raw_Packet(std::move(raw));
}

bool GadgetPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    G_ASSERT(instance);
    return true;
  }
  instance->On_Gadget(*this);
  return true;
}

// The 6 is Size (2) plus Function (4). The name "ab" is stored as 3 bytes and gives 9.
int32_t GadgetPacketClass::Get_Payload_Size() { return Payload_Size_Of(int64_t(Name.size()) + 6); }

int32_t GadgetPacketClass::Describe(char* buffer, int32_t size) {
  const char* name = Get_Name();
  return Describe_Text(buffer, size, "%s {Name=%.*s Size=%hd Function=%d}", name ? name : "",
                       Block_Text_Length(Name, DESCRIBE_NAME_LIMIT), Block_Text(Name), Size, Function);
}

// ---- 99 ----

RequestGadgetPacketClass::RequestGadgetPacketClass(int32_t player_id, int32_t function, const char* name)
    : GadgetPacketClass(function, name), PlayerID(player_id) {}

RequestGadgetPacketClass::RequestGadgetPacketClass(RawPacketClass& raw) : GadgetPacketClass(raw) {
  // The base constructor has consumed the shared fields, so PlayerID is next in the payload.
  raw.Read_Long(PlayerID);
}

std::unique_ptr<RawPacketClass> RequestGadgetPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  Write_Gadget_Fields(*raw);
  raw->Write_Long(PlayerID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t RequestGadgetPacketClass::Get_Payload_Size() { return Payload_Size_Of(int64_t(Name.size()) + 10); }

// ---- 20, 21 ----

FirePacketClass::FirePacketClass(RawPacketClass& raw) {
  if (!raw.Read_Long(GameID)) return;
  uint8_t slot = 0;
  // The byte is reinterpreted as signed, so 0xFF becomes -1. If it cannot be read, Slot keeps its
  // 0.
  if (raw.Read_Byte(slot)) Slot = static_cast<int8_t>(slot);
}

std::unique_ptr<RawPacketClass> FirePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Byte(static_cast<uint8_t>(Slot));
  return Finish_Raw_Packet(std::move(raw));
}

int32_t FirePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d Slot=%d}", Get_Name(), GameID, Slot);
}
