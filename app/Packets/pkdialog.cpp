/*
 * Converts text messages, ship and version messages and a transform request between fields and
 * bytes. The broadcast and dialog messages carry a text block whose length is kept separately in
 * Size, and both are checked against each other before a packet is begun. Reading follows the
 * order of writing, so the two must change together. Dialog and client ship messages also hand
 * themselves to the session when processed.
 */
#include "app/Packets/pkdialog.h"

#include <cstring>

#include "app/Packets/packet_session.h"
#include "app/Packets/pk_fields.h"
#include "base/report/debug_report.h"

namespace {

// A block message can be built only when its Size says how many bytes it holds.
bool Block_Matches(int16_t type, int16_t size, const std::vector<char>& block) {
  // The sign is tested first because the cast would turn a negative Size into a huge unsigned
  // number. Size 5 with 5 bytes passes, as does 0 with an empty block; 5 with 4 bytes is reported
  // and refused.
  if (size >= 0 && static_cast<size_t>(size) == block.size()) return true;
  DEBUG_WARN("packet", "message type %d announces %d text bytes but holds %zu; not built", type, size, block.size());
  return false;
}

}  // namespace


// ---- Broadcast ----

BroadcastPacketClass::BroadcastPacketClass(RawPacketClass& raw) {
  // Param1 lies behind the block, so its place is known only once Size and that many bytes have
  // been read. A failure in either leaves it unread.
  if (raw.Read_Short(Size) && Read_Block_Field(raw, Size, String)) raw.Read_Long_Net(Param1);
}

std::unique_ptr<RawPacketClass> BroadcastPacketClass::Build_Raw_Packet() {
  // A reader takes as many bytes as Size announces. With Size 10 and only 8 bytes held, it would
  // take the first two bytes of Param1 as text.
  if (!Block_Matches(TYPE, Size, String)) return nullptr;
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Short(Size);
  // An empty vector may return a null data pointer, so nothing is written for an empty block.
  if (Size > 0) raw->Write(String.data(), Size);
  raw->Write_Long_Net(Param1);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t BroadcastPacketClass::Describe(char* buffer, int32_t size) {
  // The preview goes by the bytes held, not by Size, so a message whose two lengths disagree can
  // still be described. The local string must live until Describe_Text has used its pointer.
  const std::string text = Text_Block_Preview(String.data(), static_cast<int>(String.size()));
  return Describe_Text(buffer, size, "%s {String=%s Size=%hd}", "Broadcast_Packet", text.c_str(), Size);
}

// ---- Dialog ----

DialogPacketClass::DialogPacketClass(RawPacketClass& raw) {
  // Type stands between Size and the block here, whereas the broadcast puts its number after the
  // block.
  if (raw.Read_Short(Size) && raw.Read_Long(Type)) Read_Block_Field(raw, Size, String);
}

std::unique_ptr<RawPacketClass> DialogPacketClass::Build_Raw_Packet() {
  if (!Block_Matches(TYPE, Size, String)) return nullptr;
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Short(Size);
  raw->Write_Long(Type);
  if (Size > 0) raw->Write(String.data(), Size);
  return Finish_Raw_Packet(std::move(raw));
}

bool DialogPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    // Without a session the dialog is dropped, yet the result is true, so a caller cannot tell
    // this from a delivered message.
    return true;
  }
  instance->On_Dialog(*this);
  return true;
}

std::string DialogPacketClass::Get_Text() const {
  // The length is looked for within the bytes held, whatever Size says. The result is a copy that
  // stays valid after the packet is gone.
  return std::string(Block_Text(String), static_cast<size_t>(Block_Text_Length(String, static_cast<int>(String.size()))));
}

int32_t DialogPacketClass::Describe(char* buffer, int32_t size) {
  const std::string text = Text_Block_Preview(String.data(), static_cast<int>(String.size()));
  return Describe_Text(buffer, size, "%s {String=%s Size=%hd Type=%d}", "Dialog_Packet", text.c_str(), Size, Type);
}

// ---- Client ship ----

ClientShipPacketClass::ClientShipPacketClass(RawPacketClass& raw) { raw.Read_Long(ShipID); }

std::unique_ptr<RawPacketClass> ClientShipPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(ShipID);
  return Finish_Raw_Packet(std::move(raw));
}

bool ClientShipPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    // True here too, as for a dialog without a session.
    return true;
  }
  instance->On_Client_Ship(*this);
  return true;
}

int32_t ClientShipPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {ShipID=%d}", "Client_Ship", ShipID);
}

// ---- Version request ----

RequestVersionPacketClass::RequestVersionPacketClass(RawPacketClass&) {}

std::unique_ptr<RawPacketClass> RequestVersionPacketClass::Build_Raw_Packet() {
  // The message has no fields, so nothing is written between begin and finish.
  return Finish_Raw_Packet(Begin_Raw_Packet(TYPE));
}

int32_t RequestVersionPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "Request_Version");
}

// ---- Transform change ----

RequestTransformChangePacketClass::RequestTransformChangePacketClass(RawPacketClass& raw) {
  raw.Read_Long(PlayerID);
  raw.Read_Long(GameID);
  // The arrays follow one another without counts or markers, so their lengths and order are part
  // of the layout. Two numbers and ten floats (3, 4 and 3) of 4 bytes each make 48 bytes.
  for (float& v : Position) raw.Read_Float(v);
  for (float& v : Orientation) raw.Read_Float(v);
  for (float& v : Velocity) raw.Read_Float(v);
}

std::unique_ptr<RawPacketClass> RequestTransformChangePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(PlayerID);
  raw->Write_Long(GameID);
  for (float v : Position) raw->Write_Float(v);
  for (float v : Orientation) raw->Write_Float(v);
  for (float v : Velocity) raw->Write_Float(v);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t RequestTransformChangePacketClass::Describe(char* buffer, int32_t size) {
  // The casts spell out the double that %f expects. The arguments must stay in the order of the
  // format: name, two ids, then ten floats.
  return Describe_Text(buffer, size,
                       "%s {PlayerID=%d GameID=%d Position={%f %f %f} Orientation={%f %f %f %f} Velocity={%f %f %f}}",
                       "Request_Transform_Change", PlayerID, GameID, static_cast<double>(Position[0]),
                       static_cast<double>(Position[1]), static_cast<double>(Position[2]),
                       static_cast<double>(Orientation[0]), static_cast<double>(Orientation[1]),
                       static_cast<double>(Orientation[2]), static_cast<double>(Orientation[3]),
                       static_cast<double>(Velocity[0]), static_cast<double>(Velocity[1]),
                       static_cast<double>(Velocity[2]));
}
