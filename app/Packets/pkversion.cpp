/*
 * Reads and builds the version check and the character requests sent to the global server. The
 * request numbers are big-endian, but the version status is little-endian. Ticket and delete
 * requests share one reader and one builder and differ in the type number they pass to the base.
 * The create request is the large one: three numbers, a fixed-width name and two sub-objects that
 * read and write themselves, in an order that its constructor and its build must both keep.
 */
#include "app/Packets/pkversion.h"

#include "app/Packets/packet_session.h"
#include "base/report/debug_report.h"

// The zero goes into the extra 66th byte, which the read never touches, so the text ends even if
// all 65 received bytes are non-zero or the read falls short. True only when the full 65 bytes
// arrived.
bool Read_Name_Field(RawPacketClass& raw, char (&field)[ACCOUNT_NAME_FIELD + 1]) {
  field[ACCOUNT_NAME_FIELD] = '\0';
  return raw.Read(field, ACCOUNT_NAME_FIELD) == ACCOUNT_NAME_FIELD;
}

// ---- Version request ----

VersionRequestPacketClass::VersionRequestPacketClass(int32_t major, int32_t minor) : Major(major), Minor(minor) {}

VersionRequestPacketClass::VersionRequestPacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(Major);
  raw.Read_Long_Net(Minor);
}

std::unique_ptr<RawPacketClass> VersionRequestPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(Major);
  raw->Write_Long_Net(Minor);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t VersionRequestPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "VersionRequest { Major=%d Minor=%d }", Major, Minor);
}

// ---- Version response ----

VersionResponsePacketClass::VersionResponsePacketClass(int32_t status) : Status(status) {}

// Little-endian, unlike the numbers of the request it answers; the build below uses the matching
// write.
VersionResponsePacketClass::VersionResponsePacketClass(RawPacketClass& raw) { raw.Read_Long(Status); }

std::unique_ptr<RawPacketClass> VersionResponsePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(Status);
  return Finish_Raw_Packet(std::move(raw));
}

bool VersionResponsePacketClass::Process_Packet(PacketSessionClass* task) {
  if (task == nullptr) {
    FAIL_IF(!task);
    return true;
  }
  // The handler gets only the status number, not the message.
  task->On_Version_Response(Status);
  return true;
}

int32_t VersionResponsePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "VersionResponse { Status=%d }", Status);
}

// ---- Ticket and delete requests ----

GlobalSlotRequestPacketClass::GlobalSlotRequestPacketClass(int16_t type, RawPacketClass& raw) : Type(type) {
  raw.Read_Long_Net(CharacterSlot);
}

// Type is 105 for a ticket and 108 for a deletion; the payload has the same form, so a wrong type
// would turn one request into the other.
std::unique_ptr<RawPacketClass> GlobalSlotRequestPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Type);
  if (!raw) return nullptr;
  raw->Write_Long_Net(CharacterSlot);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GlobalTicketRequestPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Global Ticket Request");
}

int32_t GlobalDeleteCharacterPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Global Delete Character");
}

// ---- Create request ----

GlobalCreateCharacterPacketClass::GlobalCreateCharacterPacketClass(int32_t galaxy, int32_t slot,
                                                                   const char* account_name,
                                                                   const AvatarDescClass* avatar_desc,
                                                                   const ShipCustomizationClass& ship,
                                                                   bool skip_tutorial)
    : GalaxyID(galaxy), CharacterSlot(slot), SkipTutorial(skip_tutorial ? 1 : 0), ShipCustomization(ship) {
  Copy_Name_Field(AccountName, ACCOUNT_NAME_FIELD, account_name);
  // With a null description the member keeps its default-constructed state, and that is what gets
  // sent.
  if (avatar_desc != nullptr) AvatarDesc = *avatar_desc;
}

GlobalCreateCharacterPacketClass::GlobalCreateCharacterPacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(GalaxyID);
  raw.Read_Long_Net(CharacterSlot);
  raw.Read_Long_Net(SkipTutorial);
  Read_Name_Field(raw, AccountName);
  raw.Read_Sub_Object(&AvatarDesc);
  raw.Read_Sub_Object(&ShipCustomization);
  // Runs over plain ASCII letters only, so "PlayerOne" becomes "playerone" and other bytes stay as
  // they are. It relies on the zero that Read_Name_Field sets even after a short read. The name
  // built from local arguments is not changed this way.
  for (char* c = AccountName; *c != '\0'; ++c)
    if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
}

std::unique_ptr<RawPacketClass> GlobalCreateCharacterPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(GalaxyID);
  raw->Write_Long_Net(CharacterSlot);
  raw->Write_Long_Net(SkipTutorial);
  // The full 65 bytes are sent however short the name is, which keeps the sub-objects at a fixed
  // offset. The 66th byte stays behind.
  raw->Write(AccountName, ACCOUNT_NAME_FIELD);
  raw->Write_Sub_Object(AvatarDesc);
  raw->Write_Sub_Object(ShipCustomization);
  return Finish_Raw_Packet(std::move(raw));
}

// Three 4-byte numbers, the name and the sub-objects' own sizes: 12 + 65 + 239 + 193 = 509. Asking
// the sub-objects keeps this in step with what they write.
int32_t GlobalCreateCharacterPacketClass::Get_Payload_Size() {
  return 12 + ACCOUNT_NAME_FIELD + AvatarDesc.Get_Size() + ShipCustomization.Get_Size();
}

int32_t GlobalCreateCharacterPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Global Create Character");
}
