/*
 * Reads, builds, describes and dispatches the starbase avatar, warp, navigation and galaxy-map
 * packets. Each constructor that takes a raw packet consumes fields in the exact order the
 * matching Build_Raw_Packet writes them, and Get_Payload_Size must agree with that layout.
 * Process_Packet passes the whole packet to one handler on the session. Packets that share a
 * layout share a base class, which asks a virtual method for the type number to send.
 */
#include "app/Packets/pknavigation.h"

#include "app/Packets/packet_session.h"
#include "app/Packets/pkfields.h"
#include "app/shared/linear_buffer.h"
#include "base/report/debug_report.h"

namespace {

// Reports through the result whether the handler may be called. Process_Packet still returns true
// when the session is null, so its result does not tell the caller whether a handler ran.
bool Have_Session(PacketSessionClass* instance) {
  if (instance != nullptr) return true;
  G_ASSERT(instance);
  return false;
}

// Reads X, Y, Z in the order Write_Position writes them. The && chain stops at the first failure,
// so later components keep the values they had.
bool Read_Position(RawPacketClass& raw, StarbasePosition& position) {
  return raw.Read_Float(position.X) && raw.Read_Float(position.Y) && raw.Read_Float(position.Z);
}

void Write_Position(RawPacketClass& raw, const StarbasePosition& position) {
  raw.Write_Float(position.X);
  raw.Write_Float(position.Y);
  raw.Write_Float(position.Z);
}

}  // namespace

// ---- 143 ----

StarbaseAvatarChangePacketClass::StarbaseAvatarChangePacketClass(RawPacketClass& raw) {
  // The || chain stops at the first failed read, so ActionFlag is read only after everything
  // before it arrived. The sizes add up to the fixed payload of 28: three 4-byte values, 12 bytes
  // of position and 4 of ActionFlag.
  if (!raw.Read_Long(AvatarID) || !raw.Read_Long(RoomType) || !raw.Read_Float(Orient) || !Read_Position(raw, Position))
    return;
  raw.Read_Long(ActionFlag);
}

std::unique_ptr<RawPacketClass> StarbaseAvatarChangePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(AvatarID);
  raw->Write_Long(RoomType);
  raw->Write_Float(Orient);
  Write_Position(*raw, Position);
  raw->Write_Long(ActionFlag);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t StarbaseAvatarChangePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size,
                       "Starbase_Avatar_Change {AvatarID=%d RoomType=%d Orient=%f Position=(%f,%f,%f) ActionFlag=%d}",
                       AvatarID, RoomType, Orient, Position.X, Position.Y, Position.Z, ActionFlag);
}

// ---- 144 ----

StarbaseAvatarUpdatePacketClass::StarbaseAvatarUpdatePacketClass(RawPacketClass& raw) {
  // The layout is also 28 bytes but differs from type 143: Orient follows AvatarID directly, and
  // the room comes last instead of second. The two readers are therefore not interchangeable, even
  // though the sizes match.
  if (!raw.Read_Long(AvatarID) || !raw.Read_Float(Orient) || !Read_Position(raw, Position) ||
      !raw.Read_Long(ActionFlag))
    return;
  raw.Read_Long(Room);
}

std::unique_ptr<RawPacketClass> StarbaseAvatarUpdatePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(AvatarID);
  raw->Write_Float(Orient);
  Write_Position(*raw, Position);
  raw->Write_Long(ActionFlag);
  raw->Write_Long(Room);
  return Finish_Raw_Packet(std::move(raw));
}

bool StarbaseAvatarUpdatePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (Have_Session(instance)) instance->On_Starbase_Avatar_Update(*this);
  return true;
}

int32_t StarbaseAvatarUpdatePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size,
                       "Starbase_Avatar_Change {AvatarID=%d Orient=%f Position=(%f,%f,%f) ActionFlag=%d Room=%d}",
                       AvatarID, Orient, Position.X, Position.Y, Position.Z, ActionFlag, Room);
}

// ---- 145, 146 ----

StarbaseRoomChangePacketClass::StarbaseRoomChangePacketClass(RawPacketClass& raw) {
  // The new room travels before the old one. Swapping the two reads would still consume 12 bytes
  // and succeed, but would reverse the direction of the move.
  if (raw.Read_Long(AvatarID) && raw.Read_Long(NewRoom)) raw.Read_Long(OldRoom);
}

std::unique_ptr<RawPacketClass> StarbaseRoomChangePacketClass::Build_Raw_Packet() {
  // The virtual call gives 145 for the base class and 146 for StarbaseAvatarRoomUpdatePacketClass,
  // which inherits this builder. Using TYPE here would name the base constant and send 145 for
  // both.
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Room_Type_Number());
  if (!raw) return nullptr;
  raw->Write_Long(AvatarID);
  raw->Write_Long(NewRoom);
  raw->Write_Long(OldRoom);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t StarbaseRoomChangePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {AvatarID=%d NewRoom=%d OldRoom=%d}", Get_Room_Name(), AvatarID, NewRoom,
                       OldRoom);
}

bool StarbaseAvatarRoomUpdatePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (Have_Session(instance)) instance->On_Starbase_Avatar_Room_Update(*this);
  return true;
}

// ---- 141 ----

WarpPacketClass::WarpPacketClass(RawPacketClass& raw) {
  // The route starts right after PlayerID, so it is read only when PlayerID was.
  if (raw.Read_Long(PlayerID)) Route.Read(raw);
}

std::unique_ptr<RawPacketClass> WarpPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(PlayerID);
  // A route that cannot be written drops the whole packet: the unique_ptr frees the half-built raw
  // packet and the caller gets null.
  if (!Route.Write(*raw)) return nullptr;
  return Finish_Raw_Packet(std::move(raw));
}

// The 4 is PlayerID; the route counts its own bytes. With three ids the payload is 6 + 4 * 3 = 18,
// of which the route supplies 14.
int32_t WarpPacketClass::Get_Payload_Size() { return Payload_Size_Of(int64_t(Route.Get_Size()) + 4); }

int32_t WarpPacketClass::Describe(char* buffer, int32_t size) {
  // NavigationListSize is the route's size in bytes, the same figure the payload size uses, not
  // its number of ids.
  return Describe_Text(buffer, size, "%s {PlayerID=%d NavigationListSize=%d }", "Warp", PlayerID, Route.Get_Size());
}

// ---- 142 ----

std::unique_ptr<RawPacketClass> WarpIndexPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(Index);
  return Finish_Raw_Packet(std::move(raw));
}

bool WarpIndexPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (Have_Session(instance)) instance->On_Warp_Index(*this);
  return true;
}

int32_t WarpIndexPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {Index=%d}", "Warp_Index", Index);
}

// ---- 139 ----

NavigationPacketClass::NavigationPacketClass(RawPacketClass& raw) {
  // The two flags travel as single bytes with no padding around them: 4 + 4 + 1 + 4 + 1 = 14.
  // Widening either one would shift what follows and break the fixed payload size.
  if (!raw.Read_Long(GameID) || !raw.Read_Float(Signature) || !raw.Read_Byte(PlayerHasVisited) ||
      !raw.Read_Long(NavType))
    return;
  raw.Read_Byte(IsHuge);
}

std::unique_ptr<RawPacketClass> NavigationPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Float(Signature);
  raw->Write_Byte(PlayerHasVisited);
  raw->Write_Long(NavType);
  raw->Write_Byte(IsHuge);
  return Finish_Raw_Packet(std::move(raw));
}

bool NavigationPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (Have_Session(instance)) instance->On_Navigation(*this);
  return true;
}

int32_t NavigationPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d Signature=%f PlayerHasVisited=%d NavType=%d IsHuge=%d }",
                       "NavigationPacketClass", GameID, Signature, PlayerHasVisited, NavType, IsHuge);
}

// ---- 140 ----

std::unique_ptr<RawPacketClass> NavDeletePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  return Finish_Raw_Packet(std::move(raw));
}

bool NavDeletePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (Have_Session(instance)) instance->On_Nav_Delete(*this);
  return true;
}

int32_t NavDeletePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d}", "NavDeletePacketClass", GameID);
}

// ---- 137, 138 ----

GalaxyMapPacketClass::GalaxyMapPacketClass(RawPacketClass& raw) {
  if (!raw.Read_Long(Type) || !raw.Read_Long(Size)) return;
  // A block that cannot be read sets Size back to 0, so the field does not go on announcing bytes
  // that never arrived.
  if (!Read_Block_Field(raw, Size, Data)) Size = 0;
}

std::unique_ptr<RawPacketClass> GalaxyMapPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long(Type);
  // The length comes from Data, not from the Size field, so the count sent matches the bytes that
  // follow even if Size was changed separately.
  raw->Write_Long(static_cast<int32_t>(Data.size()));
  // An empty vector may return a null data pointer, so the write is skipped; the message then ends
  // after a length of 0.
  if (!Data.empty()) raw->Write(Data.data(), static_cast<int>(Data.size()));
  return Finish_Raw_Packet(std::move(raw));
}

bool GalaxyMapPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (Have_Session(instance)) instance->On_Galaxy_Map(*this);
  return true;
}

// The 8 covers Type and the length: 10 bytes of data make a payload of 18.
int32_t GalaxyMapPacketClass::Get_Payload_Size() { return Payload_Size_Of(int64_t(Data.size()) + 8); }

int32_t GalaxyMapPacketClass::Describe(char* buffer, int32_t size) {
  // The data prints as text, never past its Size bytes.
  return Describe_Text(buffer, size, "%s {Type=%d Size=%d Channel(PlayerID)=%d Data=%.*s}", "GalaxyMapPacketClass",
                       Type, Size, PlayerID, Block_Text_Length(Data, DESCRIBE_DATA_LIMIT), Block_Text(Data));
}

// Starts from the protected default constructor, which leaves Type at -1, so Type is set to 0
// here. The bytes are copied, so the packet does not depend on the buffer afterwards.
GalaxyMapRequestPacketClass::GalaxyMapRequestPacketClass(const LinearBuffer& buffer) {
  Type = 0;
  PlayerID = 0;
  const int used = buffer.Get_Size();
  if (used > 0) Data.assign(buffer.Get_Buffer(), buffer.Get_Buffer() + used);
  // Taken from Data after the copy, so it is 0 when the buffer held nothing.
  Size = static_cast<int32_t>(Data.size());
}
