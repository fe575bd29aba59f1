/*
 * Converts the character list, character creation and character deletion messages to and from
 * their wire form. The list is read defensively, stopping at the first failure, while the other
 * two read their fixed run of fields straight through. In all three the build method repeats the
 * constructor's field order, and a changed field also needs a change in Get_Payload_Size.
 */
#include "app/Packets/pkavatarlist.h"

#include "app/Packets/packet_session.h"
#include "base/report/debug_report.h"

// ---- 107 ----

AvatarListPacketClass::AvatarListPacketClass(RawPacketClass& raw) {
  // Info and description alternate slot by slot on the wire; they are not two separate arrays. A
  // failed read leaves the remaining slots at their defaults and the galaxy list empty.
  for (int slot = 0; slot < CHARACTER_SLOT_COUNT; ++slot) {
    if (!raw.Read_Sub_Object(&Characters[slot]) || !raw.Read_Sub_Object(&AvatarDescs[slot])) return;
  }
  int32_t count = 0;
  // A count of 0 or less ends the message normally, without reporting a failed read.
  if (!raw.Read_Long_Net(count) || count <= 0) return;
  // The count is trusted only as far as the payload holds entries.
  if (count > raw.Remaining() / GalaxyEntryClass::WIRE_SIZE) {
    // Dividing the remaining bytes avoids the overflow that multiplying the count could cause.
    // With 200 bytes left, 200 / 78 = 2, so a count of 3 ends here.
    raw.Fail_Read("galaxy count beyond the payload");
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    GalaxyEntryClass entry;
    if (!raw.Read_Sub_Object(&entry)) return;
    Galaxies.push_back(entry);
  }
}

std::unique_ptr<RawPacketClass> AvatarListPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  for (int slot = 0; slot < CHARACTER_SLOT_COUNT; ++slot) {
    raw->Write_Sub_Object(Characters[slot]);
    raw->Write_Sub_Object(AvatarDescs[slot]);
  }
  raw->Write_Long_Net(static_cast<int32_t>(Galaxies.size()));
  for (GalaxyEntryClass& entry : Galaxies) raw->Write_Sub_Object(entry);
  return Finish_Raw_Packet(std::move(raw));
}

bool AvatarListPacketClass::Process_Packet(PacketSessionClass* task) {
  if (task == nullptr) {
    G_ASSERT(task);
    return true;
  }
  task->On_Character_List(*this);
  return true;
}

int32_t AvatarListPacketClass::Get_Payload_Size() {
  int64_t size = 4;
  for (int slot = 0; slot < CHARACTER_SLOT_COUNT; ++slot)
    size += Characters[slot].Get_Size() + AvatarDescs[slot].Get_Size();
  // Two galaxies, for example, give 1864 + 2 * 78 = 2020 bytes.
  size += static_cast<int64_t>(Galaxies.size()) * GalaxyEntryClass::WIRE_SIZE;
  // The cap also keeps the narrowing to int32_t in range for a very long list.
  return size > MAX_PACKET_SIZE ? MAX_PACKET_SIZE : static_cast<int32_t>(size);
}

int32_t AvatarListPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Avatar List");
}

// ---- 68 ----

CreateCharacterPacketClass::CreateCharacterPacketClass(RawPacketClass& raw) {
  // No result is tested here, so the later reads are still attempted after one fails.
  raw.Read_Long_Net(GalaxyID);
  raw.Read_Long_Net(CharacterSlot);
  raw.Read_Long_Net(SkipTutorial);
  Read_Name_Field(raw, AccountName);
  raw.Read_Int64_Net(AccountID);
  raw.Read_Sub_Object(&AvatarDesc);
  raw.Read_Sub_Object(&ShipCustomization);
}

std::unique_ptr<RawPacketClass> CreateCharacterPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(GalaxyID);
  raw->Write_Long_Net(CharacterSlot);
  raw->Write_Long_Net(SkipTutorial);
  // Writes the full fixed field whatever the length of the name, since the fields behind it have
  // no other way to be found. The array's one extra byte stays off the wire.
  raw->Write(AccountName, ACCOUNT_NAME_FIELD);
  raw->Write_Int64_Net(AccountID);
  raw->Write_Sub_Object(AvatarDesc);
  raw->Write_Sub_Object(ShipCustomization);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t CreateCharacterPacketClass::Get_Payload_Size() {
  // The 20 is three 4-byte numbers plus the 8-byte AccountID: 20 + 65 + 239 + 193 = 517.
  return 20 + ACCOUNT_NAME_FIELD + AvatarDesc.Get_Size() + ShipCustomization.Get_Size();
}

int32_t CreateCharacterPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Create Character");
}

// ---- 69 ----

DeleteCharacterPacketClass::DeleteCharacterPacketClass(RawPacketClass& raw) {
  // The 8-byte PlayerID comes first, ahead of the slot, unlike the creation message, which opens
  // with 4-byte numbers.
  raw.Read_Int64_Net(PlayerID);
  raw.Read_Long_Net(CharacterSlot);
  Read_Name_Field(raw, AccountName);
  raw.Read_Int64_Net(AccountID);
}

std::unique_ptr<RawPacketClass> DeleteCharacterPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Int64_Net(PlayerID);
  raw->Write_Long_Net(CharacterSlot);
  raw->Write(AccountName, ACCOUNT_NAME_FIELD);
  raw->Write_Int64_Net(AccountID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t DeleteCharacterPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Delete Character");
}
