/*
 * Reads, builds and describes the note, find-player, ship-name and decal packets, and hands some
 * of them to a session handler. Byte order depends on the packet: the note and find-player packets
 * use the _Net calls, which are big-endian, while the two decal packets use the plain
 * little-endian ones. Reader, builder and payload size describe one layout in three places, so a
 * changed field must be changed in all of them. Names go out as fixed-width fields or as
 * zero-terminated strings, depending on the packet.
 */
#include "app/Packets/pknote_decal.h"

#include "app/Packets/packet_session.h"
#include "app/Packets/pk_fields.h"
#include "base/report/debug_report.h"

using pkfield::Hand_To;
using pkfield::Payload_Size;

namespace {

// A flag carried in an int32 BE: any non-zero value reads as set.
bool Read_Long_Flag(RawPacketClass& raw, bool& flag) {
  // Read into a local first, so a failed read leaves the caller's flag as it was. A received 2
  // sets the flag, and the builders send it back as 1.
  int32_t value = 0;
  if (!raw.Read_Long_Net(value)) return false;
  flag = value != 0;
  return true;
}

}  // namespace

// ---- 169 ----

NoteListPacketClass::NoteListPacketClass(RawPacketClass& raw) {
  // The division gives the number of whole entries in the payload, so the loop below adds them
  // without reallocating.
  Notes.reserve(static_cast<size_t>(raw.Remaining() / NoteEntry::WIRE_SIZE));
  // No count travels; the entries run to the end of the payload. The condition guarantees that a
  // full entry is left before its three fields are read, and leftover bytes too few for an entry
  // are not read. WIRE_SIZE must match the fields the builder writes: two 4-byte numbers and the
  // name field.
  while (raw.Remaining() >= NoteEntry::WIRE_SIZE) {
    NoteEntry note;
    raw.Read_Long_Net(note.Number);
    raw.Read_Long_Net(note.SentTime);
    Read_Name_Field(raw, note.Sender);
    Notes.push_back(note);
  }
}

std::unique_ptr<RawPacketClass> NoteListPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  for (const NoteEntry& note : Notes) {
    raw->Write_Long_Net(note.Number);
    raw->Write_Long_Net(note.SentTime);
    raw->Write(note.Sender, ACCOUNT_NAME_FIELD);
  }
  return Finish_Raw_Packet(std::move(raw));
}

bool NoteListPacketClass::Process_Packet(PacketSessionClass* instance) {
  return Hand_To(instance, *this, &PacketSessionClass::On_Note_List);
}

int32_t NoteListPacketClass::Get_Payload_Size() {
  // Multiplied in 64 bits, so a long list cannot overflow before Payload_Size receives the total.
  // An empty list gives 0.
  return Payload_Size(int64_t(NoteEntry::WIRE_SIZE) * int64_t(Notes.size()));
}

int32_t NoteListPacketClass::Describe(char* buffer, int32_t size) { return Describe_Text(buffer, size, "NoteList:"); }

// ---- 170 ----

NoteContentPacketClass::NoteContentPacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(SentTime);
  // A message that ends right after the sender is left without text rather than trying to read a
  // string from no bytes.
  if (!Read_Name_Field(raw, Sender) || raw.Remaining() == 0) return;
  std::unique_ptr<char[]> text = raw.Read_String();
  if (text) Text = text.get();
}

std::unique_ptr<RawPacketClass> NoteContentPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(SentTime);
  raw->Write(Sender, ACCOUNT_NAME_FIELD);
  raw->Write_String(Text.c_str());
  return Finish_Raw_Packet(std::move(raw));
}

bool NoteContentPacketClass::Process_Packet(PacketSessionClass* instance) {
  return Hand_To(instance, *this, &PacketSessionClass::On_Note_Content);
}

int32_t NoteContentPacketClass::Get_Payload_Size() {
  // SentTime, the full-width sender field, then the text measured from the same c_str() pointer
  // the builder writes.
  return Payload_Size(4 + int64_t(ACCOUNT_NAME_FIELD) + C_String_Size(Text.c_str()));
}

int32_t NoteContentPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "NoteContent:");
}

// ---- 167 ----

FindPlayerRequestPacketClass::FindPlayerRequestPacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(Requester);
  Read_Name_Field(raw, PlayerName);
  Read_Long_Flag(raw, Flag);
}

std::unique_ptr<RawPacketClass> FindPlayerRequestPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(Requester);
  raw->Write(PlayerName, ACCOUNT_NAME_FIELD);
  // The bool is widened to a 4-byte number because Read_Long_Flag reads that many; a single byte
  // would misalign whatever follows, such as Answer in type 168.
  raw->Write_Long_Net(Flag ? 1 : 0);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t FindPlayerRequestPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "FindPlayerRequest");
}

// ---- 168 ----

FindPlayerResponsePacketClass::FindPlayerResponsePacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(Requester);
  Read_Name_Field(raw, PlayerName);
  Read_Long_Flag(raw, Flag);
  raw.Read_Long_Net(Answer);
}

std::unique_ptr<RawPacketClass> FindPlayerResponsePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(Requester);
  raw->Write(PlayerName, ACCOUNT_NAME_FIELD);
  raw->Write_Long_Net(Flag ? 1 : 0);
  raw->Write_Long_Net(Answer);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t FindPlayerResponsePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "FindPlayerResponse");
}

// ---- 165 ----

ShipNameValidatePacketClass::ShipNameValidatePacketClass(RawPacketClass& raw) {
  std::unique_ptr<char[]> name = raw.Read_String();
  if (!name) {
    // The name is the entire payload, so its absence is marked as a failed read, and Name is left
    // unassigned.
    raw.Fail_Read("payload ends before the ship name");
    return;
  }
  Name = name.get();
}

std::unique_ptr<RawPacketClass> ShipNameValidatePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_String(Name.c_str());
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ShipNameValidatePacketClass::Get_Payload_Size() { return Payload_Size(C_String_Size(Name.c_str())); }

int32_t ShipNameValidatePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {Name=%s}", "ShipName_Validate", Name.c_str());
}

// ---- 15 ----

DecalPacketClass::DecalPacketClass(RawPacketClass& raw) {
  int16_t count = 0;
  if (!raw.Read_Long(GameID) || !raw.Read_Short(count)) return;
  // This must come before the reserve: a count of -1 cast to size_t would become the largest
  // possible size, and reserve would throw. It also bounds the loop by what the payload can hold.
  if (!pkfield::Check_Count(raw, count, DECAL_WIRE_SIZE, "decal count negative or larger than the payload")) return;
  Decals.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    ShipDecalSlot slot;
    int32_t slot_id = 0;
    int32_t decal = 0;
    // Both numbers pass through int32_t locals, so the width on the wire does not depend on how
    // ShipDecalSlot declares its members.
    raw.Read_Long(slot_id);
    raw.Read_Long(decal);
    slot.slot_id = slot_id;
    slot.decal = decal;
    for (float& weight : slot.weights) raw.Read_Float(weight);
    Decals.push_back(slot);
  }
}

std::unique_ptr<RawPacketClass> DecalPacketClass::Build_Raw_Packet() {
  // The count travels as a signed 16-bit value.
  if (Decals.size() > 0x7FFF) {
    // 32767 decals still fit. One more would turn into -32768 in the cast below, a count the
    // reader rejects as negative. Checking first means no raw packet is started in vain.
    DEBUG_WARN("packet", "decal list of %zu decals cannot be counted in the message; not built", Decals.size());
    return nullptr;
  }
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Short(static_cast<int16_t>(Decals.size()));
  for (const ShipDecalSlot& slot : Decals) {
    raw->Write_Long(slot.slot_id);
    raw->Write_Long(slot.decal);
    for (float weight : slot.weights) raw->Write_Float(weight);
  }
  return Finish_Raw_Packet(std::move(raw));
}

bool DecalPacketClass::Process_Packet(PacketSessionClass* instance) {
  return Hand_To(instance, *this, &PacketSessionClass::On_Decals);
}

int32_t DecalPacketClass::Get_Payload_Size() {
  // The 6 is the 4-byte GameID plus the 2-byte count, so an empty list still takes 6 bytes.
  return Payload_Size(6 + int64_t(DECAL_WIRE_SIZE) * int64_t(Decals.size()));
}

int32_t DecalPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d NumDecals=%d}", "Decal", GameID, static_cast<int>(Decals.size()));
}

// ---- 164 ----

NameDecalPacketClass::NameDecalPacketClass(RawPacketClass& raw) {
  raw.Read_Long(GameID);
  raw.Read(Name, NAME_FIELD);
  // The field can arrive filled to its last byte with no zero in it. Name therefore needs room for
  // NAME_FIELD + 1 characters, and this terminator is what stops %s in Describe.
  Name[NAME_FIELD] = '\0';
  for (float& component : RGB) raw.Read_Float(component);
}

std::unique_ptr<RawPacketClass> NameDecalPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  // Sends the full field width whatever the length of the name; the extra terminator behind it
  // does not travel.
  raw->Write(Name, NAME_FIELD);
  for (float component : RGB) raw->Write_Float(component);
  return Finish_Raw_Packet(std::move(raw));
}

bool NameDecalPacketClass::Process_Packet(PacketSessionClass* instance) {
  return Hand_To(instance, *this, &PacketSessionClass::On_Name_Decal);
}

int32_t NameDecalPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d Name=%s RGB=%f %f %f}", "NameDecal", GameID, Name,
                       static_cast<double>(RGB[0]), static_cast<double>(RGB[1]), static_cast<double>(RGB[2]));
}
