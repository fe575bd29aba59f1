/*
 * Turns member search results and lounge characters from received bytes into lists, and back
 * again. Each reading constructor takes its fields in wire order and returns at the first failed
 * read, leaving what it has stored so far. Build_Raw_Packet repeats that order and the byte order
 * of each field, so a layout change has to be made on both sides. Process_Packet hands the
 * finished object to the session's handler, and the size methods work from the lists, not from the
 * received counts.
 */
#include "app/Packets/pkfindmember.h"

#include "app/Packets/packet_session.h"
#include "app/Packets/pk_fields.h"
#include "base/report/debug_report.h"

namespace {

// A list count (int32 LE): refused when below 0 or larger than the rest of the payload can hold.
bool Read_List_Count(RawPacketClass& raw, int entry_size, int32_t& count) {
  // The read has to succeed first, because Check_Count judges the value it stored.
  return raw.Read_Long(count) && pkfield::Check_Count(raw, count, entry_size, "lounge list count negative or beyond the payload");
}

// Stops at the first key that cannot be read; the keys before it stay stored.
bool Read_Keys(RawPacketClass& raw, int32_t (&keys)[4]) {
  for (int32_t& key : keys) {
    if (!raw.Read_Long(key)) return false;
  }
  return true;
}

void Write_Keys(RawPacketClass& raw, const int32_t (&keys)[4]) {
  for (int32_t key : keys) raw.Write_Long(key);
}

}  // namespace

// ---- 79 ----

FindMemberPacketClass::FindMemberPacketClass(RawPacketClass& raw) {
  if (!raw.Read_Long(NumPlayers) || NumPlayers <= 0) return;
  // Dividing the remaining bytes, instead of multiplying the count, cannot overflow. With 40 bytes
  // left, 40 / 16 = 2 members fit, so a count of 3 is refused before an entry is read.
  if (NumPlayers > raw.Remaining() / MEMBER_SIZE) {
    raw.Fail_Read("member count beyond the payload");
    return;
  }
  for (int32_t i = 0; i < NumPlayers; ++i) {
    MemberEntry entry{};
    for (int32_t& value : entry) {
      if (!raw.Read_Long_Net(value)) return;
    }
    // Appended after its four values have arrived, so the list holds no half-read member.
    PlayerList.push_back(entry);
  }
}

// A refused count also leaves the two unequal, because NumPlayers keeps the received value.
FindMemberPacketClass::~FindMemberPacketClass() { G_ASSERT(NumPlayers == (int)PlayerList.size()); }

std::unique_ptr<RawPacketClass> FindMemberPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(NumPlayers);
  for (const MemberEntry& entry : PlayerList) {
    for (int32_t value : entry) raw->Write_Long_Net(value);
  }
  return Finish_Raw_Packet(std::move(raw));
}

bool FindMemberPacketClass::Process_Packet(PacketSessionClass* session) {
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  session->On_Find_Member(*this);
  return true;
}

int32_t FindMemberPacketClass::Get_Payload_Size() {
  // Widened to 64 bits before multiplying, so a long list cannot overflow int32. Two members give
  // 4 + 16 * 2 = 36.
  return pkfield::Payload_Size(4 + static_cast<int64_t>(MEMBER_SIZE) * static_cast<int64_t>(PlayerList.size()));
}

int32_t FindMemberPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {NumPlayers=%d}", "FindMember", NumPlayers);
}

// ---- 78 ----

LoungeNPCPacketClass::LoungeNPCPacketClass(RawPacketClass& raw) {
  if (!raw.Read_Long(Param1)) return;
  int32_t count = 0;
  // The one count variable serves the three lists in turn. Its check has to come before the
  // resize, which allocates that many entries at once.
  if (!Read_List_Count(raw, LoungeDataEntry::WIRE_SIZE, count)) return;
  DataEntries.resize(static_cast<size_t>(count));
  for (LoungeDataEntry& entry : DataEntries) {
    // The entries already exist here, so when a read fails the later ones stay in the list with
    // zeroed fields.
    if (!Read_Keys(raw, entry.Keys) || raw.Read(entry.Data, LoungeDataEntry::DATA_SIZE) != LoungeDataEntry::DATA_SIZE)
      return;
  }
  if (!Read_List_Count(raw, LoungeKeyEntry::WIRE_SIZE, count)) return;
  KeyEntries.resize(static_cast<size_t>(count));
  for (LoungeKeyEntry& entry : KeyEntries) {
    if (!Read_Keys(raw, entry.Keys)) return;
  }
  if (!Read_List_Count(raw, LoungeAvatarEntry::WIRE_SIZE, count)) return;
  AvatarEntries.resize(static_cast<size_t>(count));
  for (LoungeAvatarEntry& entry : AvatarEntries) {
    if (!Read_Keys(raw, entry.Keys) || !raw.Read_Sub_Object(&entry.AvatarDesc)) return;
  }
}

std::unique_ptr<RawPacketClass> LoungeNPCPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(Param1);
  raw->Write_Long(static_cast<int32_t>(DataEntries.size()));
  for (const LoungeDataEntry& entry : DataEntries) {
    Write_Keys(*raw, entry.Keys);
    raw->Write(entry.Data, LoungeDataEntry::DATA_SIZE);
  }
  raw->Write_Long(static_cast<int32_t>(KeyEntries.size()));
  for (const LoungeKeyEntry& entry : KeyEntries) Write_Keys(*raw, entry.Keys);
  raw->Write_Long(static_cast<int32_t>(AvatarEntries.size()));
  for (LoungeAvatarEntry& entry : AvatarEntries) {
    Write_Keys(*raw, entry.Keys);
    raw->Write_Sub_Object(entry.AvatarDesc);
  }
  return Finish_Raw_Packet(std::move(raw));
}

bool LoungeNPCPacketClass::Process_Packet(PacketSessionClass* session) {
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  session->On_Lounge_NPC(*this);
  return true;
}

int32_t LoungeNPCPacketClass::Get_Payload_Size() {
  // The 16 covers Param1 and the three counts. One data entry and two key entries give 16 + 28 +
  // 32 = 76 before the avatars.
  int64_t size = 16 + static_cast<int64_t>(LoungeDataEntry::WIRE_SIZE) * static_cast<int64_t>(DataEntries.size()) +
                 static_cast<int64_t>(LoungeKeyEntry::WIRE_SIZE) * static_cast<int64_t>(KeyEntries.size());
  for (LoungeAvatarEntry& entry : AvatarEntries) {
    size += 16 + entry.AvatarDesc.Get_Size();
    // The partial sum is already over the limit here, so the remaining avatars need not be
    // measured.
    if (size > MAX_PACKET_SIZE) break;
  }
  return pkfield::Payload_Size(size);
}

int32_t LoungeNPCPacketClass::Describe(char* buffer, int32_t size) { return Describe_Text(buffer, size, "%s", "LoungeNPC"); }
