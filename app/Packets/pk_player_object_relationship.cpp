/*
 * Turns six kinds of message into fields and back. Each constructor reads its payload in wire
 * order, Build_Raw_Packet writes the same fields in the same order, Process_Packet passes the
 * message to one session operation, and Describe formats it as a line of text. Calls ending in
 * _Net carry big-endian values and plain Read_Long and Write_Long little-endian ones, so a
 * constructor and its builder must change together. The two list messages check the received count
 * before reserving storage and work out their payload size from the list length.
 */
#include "app/Packets/pk_player_object_relationship.h"

#include "app/Packets/packet_session.h"
#include "app/Packets/pk_fields.h"
#include "base/report/debug_report.h"

namespace {

// A received count of list items, each item_size bytes, that the rest of the payload must hold.
bool Read_List_Count(RawPacketClass& raw, int item_size, uint32_t* count) {
  // Read into a local first, so the caller's count changes only once the value has passed the
  // check.
  int32_t wire = 0;
  if (!raw.Read_Long_Net(wire)) return false;
  // Taken as unsigned, a wire value of -1 becomes 4294967295. Check_Count multiplies it in 64
  // bits, so it is refused as too large instead of wrapping to a small product.
  const uint32_t value = static_cast<uint32_t>(wire);
  if (!pkfield::Check_Count(raw, value, item_size, "list count larger than the payload holds")) return false;
  *count = value;
  return true;
}

int32_t List_Payload_Size(int fixed, size_t count, int item_size) {
  // Dividing the limit by item_size, rather than multiplying the count, keeps the test itself from
  // overflowing. item_size must not be zero.
  const size_t limit = static_cast<size_t>(MAX_PACKET_SIZE);
  // A list too long for one message is sized past the limit, so building it is refused.
  if (count > limit / static_cast<size_t>(item_size)) return MAX_PACKET_SIZE + 1;
  return fixed + static_cast<int32_t>(count) * item_size;
}

}  // namespace

// ---- 123 ----

PlayerObjectRelationshipPacket::PlayerObjectRelationshipPacket(RawPacketClass& raw) {
  // The id is big-endian but the reaction after it is little-endian. Results are not tested here:
  // a payload that runs out marks raw as failed, and the fields not reached keep their defaults of
  // -1, 1 and 0.
  raw.Read_Long_Net(ObjectID);
  raw.Read_Long(Reaction);
  raw.Read_Byte(IsAttacking);
}

std::unique_ptr<RawPacketClass> PlayerObjectRelationshipPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  // Null is passed on to the caller, which must be ready for a build that yields no packet.
  if (!raw) return nullptr;
  raw->Write_Long_Net(ObjectID);
  raw->Write_Long(Reaction);
  raw->Write_Byte(IsAttacking);
  return Finish_Raw_Packet(std::move(raw));
}

// Returns true with or without a session, so the result says the message is used up, not that an
// operation ran. The session gets a reference to this object, which stays with its owner.
bool PlayerObjectRelationshipPacket::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    G_ASSERT(instance);
    return true;
  }
  instance->On_Relationship(*this);
  return true;
}

int32_t PlayerObjectRelationshipPacket::Describe(char* buffer, int32_t size) {
  char reaction[32];
  // The text lives in this local array, so it must stay in scope until Describe_Text has formatted
  // it.
  Get_Reaction_Text(reaction, sizeof reaction, Reaction);
  return Describe_Text(buffer, size, "Relationship {ObjectID=%d, Reaction=%s, IsAttacking=%s}", ObjectID, reaction,
                       pkfield::Bool_Text(IsAttacking != 0));
}

// ---- 124 ----

PlayerObjectReactionUpdatePacket::Entry PlayerObjectReactionUpdatePacket::Iterator::Get_Current() const {
  // The branch itself keeps the index in range, so the fallback entry is returned even if the
  // report lets execution continue.
  if (Is_Done()) {
    FAIL_IF(Is_Done());
    return Entry{};
  }
  return Entries[Position];
}

PlayerObjectReactionUpdatePacket::PlayerObjectReactionUpdatePacket(RawPacketClass& raw) {
  uint32_t count = 0;
  // The 8 is the wire size of one entry, a 4-byte id and a 4-byte reaction, and must match what
  // the loop reads. A count of 3 needs 24 bytes left.
  if (!Read_List_Count(raw, 8, &count)) return;
  // Safe to reserve only after the check, which ties the count to the bytes actually received.
  Entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    Entry entry;
    // A failed read ends the list: entries already complete stay, and the half-read one is not
    // added.
    if (!raw.Read_Long_Net(entry.ObjectID) || !raw.Read_Long(entry.Reaction)) return;
    Entries.push_back(entry);
  }
}

std::unique_ptr<RawPacketClass> PlayerObjectReactionUpdatePacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  // The count goes first because the constructor relies on it to know how many entries follow.
  raw->Write_Long_Net(static_cast<int32_t>(Entries.size()));
  for (const Entry& entry : Entries) {
    raw->Write_Long_Net(entry.ObjectID);
    raw->Write_Long(entry.Reaction);
  }
  return Finish_Raw_Packet(std::move(raw));
}

bool PlayerObjectReactionUpdatePacket::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    G_ASSERT(instance);
    return true;
  }
  instance->On_Reaction_Updates(*this);
  return true;
}

// 4 bytes of count plus 8 for each entry: three entries give 28.
int32_t PlayerObjectReactionUpdatePacket::Get_Payload_Size() { return List_Payload_Size(4, Entries.size(), 8); }

int32_t PlayerObjectReactionUpdatePacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Reaction Updates [data not displayed]");
}

// ---- 125 ----

int32_t PlayerObjectIsAttackingUpdatePacket::Iterator::Get_Current() const {
  // Past the end the result is -1, the same value the constructor uses for an id not yet read, so
  // callers should test Is_Done rather than compare ids.
  if (Is_Done()) {
    FAIL_IF(Is_Done());
    return -1;
  }
  return Ids[Position];
}

PlayerObjectIsAttackingUpdatePacket::PlayerObjectIsAttackingUpdatePacket(RawPacketClass& raw) {
  uint32_t count = 0;
  // The flag precedes the count on the wire. The short circuit skips the count when the flag
  // cannot be read, and either failure leaves the id list empty.
  if (!raw.Read_Byte(Attacking) || !Read_List_Count(raw, 4, &count)) return;
  ObjectIDs.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = -1;
    if (!raw.Read_Long_Net(id)) return;
    ObjectIDs.push_back(id);
  }
}

std::unique_ptr<RawPacketClass> PlayerObjectIsAttackingUpdatePacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Byte(Attacking);
  // One flag byte covers the whole list, so objects that start and objects that stop attacking
  // need separate messages.
  raw->Write_Long_Net(static_cast<int32_t>(ObjectIDs.size()));
  for (int32_t id : ObjectIDs) raw->Write_Long_Net(id);
  return Finish_Raw_Packet(std::move(raw));
}

bool PlayerObjectIsAttackingUpdatePacket::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    G_ASSERT(instance);
    return true;
  }
  instance->On_Attacker_Updates(*this);
  return true;
}

// 5 is the flag byte plus the 4-byte count: three ids give 17.
int32_t PlayerObjectIsAttackingUpdatePacket::Get_Payload_Size() { return List_Payload_Size(5, ObjectIDs.size(), 4); }

int32_t PlayerObjectIsAttackingUpdatePacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Attacker Updates. {Attacking=%s} [data not displayed]", pkfield::Bool_Text(Attacking != 0));
}

// ---- 97 ----

OpenInterfacePacketClass::OpenInterfacePacketClass(RawPacketClass& raw) {
  // A field the payload does not reach stays 0, which is also a valid value, so only the failed
  // mark on raw tells the two apart.
  raw.Read_Long(UIChange);
  raw.Read_Long(UIType);
}

std::unique_ptr<RawPacketClass> OpenInterfacePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(UIChange);
  raw->Write_Long(UIType);
  return Finish_Raw_Packet(std::move(raw));
}

bool OpenInterfacePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    G_ASSERT(instance);
    return true;
  }
  instance->On_Open_Interface(*this);
  return true;
}

int32_t OpenInterfacePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {UIChange=%d UIType=%d}", DISPLAY_NAME, UIChange, UIType);
}

// ---- 85 ----

HullUpgradePacketClass::HullUpgradePacketClass(RawPacketClass& raw) {
  // ShipID is little-endian, unlike the object ids of the relationship and list messages.
  raw.Read_Long(ShipID);
  raw.Read_Long(HullUpgradeLevel);
}

std::unique_ptr<RawPacketClass> HullUpgradePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(ShipID);
  raw->Write_Long(HullUpgradeLevel);
  return Finish_Raw_Packet(std::move(raw));
}

bool HullUpgradePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    G_ASSERT(instance);
    return true;
  }
  instance->On_Hull_Upgrade(*this);
  return true;
}

int32_t HullUpgradePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "HullUpgrade {ShipID=%d HullUpgradeLevel=%d}", ShipID, HullUpgradeLevel);
}

// ---- 126 ----

LootHulkPermissionPacketClass::LootHulkPermissionPacketClass(RawPacketClass& raw) { raw.Read_Long_Net(HulkGameID); }

std::unique_ptr<RawPacketClass> LootHulkPermissionPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  // Big-endian, matching the Read_Long_Net in the constructor; Write_Long here would reverse the
  // id's bytes for the reader.
  raw->Write_Long_Net(HulkGameID);
  return Finish_Raw_Packet(std::move(raw));
}

bool LootHulkPermissionPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    G_ASSERT(instance);
    return true;
  }
  instance->On_Loot_Hulk_Permission(*this);
  return true;
}

int32_t LootHulkPermissionPacketClass::Describe(char* buffer, int32_t size) {
  // Printed as signed, so an id that was never read shows as -1.
  return Describe_Text(buffer, size, "Loot Hulk Permission {HulkGameID=%d}", HulkGameID);
}
