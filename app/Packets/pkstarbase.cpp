/*
 * Converts the starbase, mode, skill-string and attachment messages between objects and raw
 * packets. Constructors read the fields in the order Build_Raw_Packet writes them, and nothing on
 * the wire names a field, so both sides must change together. Starbase set, starbase tow, mode
 * change and attachment also hand themselves to the session through Process_Packet. The two mode
 * messages share one class for reading and building, while the attachment differs from the rest in
 * sending its numbers in network byte order.
 */
#include "app/Packets/pkstarbase.h"

#include "app/shared/game_def_text.h"
#include "app/Packets/packet_session.h"
#include "base/report/debug_report.h"

// Returns string literals, which the caller must not free. Any value other than the two known
// modes gives "Unknown", never null, so the result can go straight to %s in Describe.
const char* Get_Mode_Name(int32_t mode) {
  switch (mode) {
    case MODE_COCKPIT:
      return "Cockpit";
    case MODE_RESOURCE:
      return "Resource";
    default:
      return "Unknown";
  }
}

// ---- Skill strings request ----

RequestSkillStringsPacketClass::RequestSkillStringsPacketClass(RawPacketClass& raw) {
  // Two int32 values, 8 bytes in all.
  raw.Read_Long(PlayerID);
  raw.Read_Long(Request);
}

std::unique_ptr<RawPacketClass> RequestSkillStringsPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(PlayerID);
  raw->Write_Long(Request);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t RequestSkillStringsPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {PlayerID=%d Request=%d}", "Request_Skill_Strinsg", PlayerID, Request);
}

// ---- Starbase request ----

StarbaseRequestPacketClass::StarbaseRequestPacketClass(RawPacketClass& raw) {
  raw.Read_Long(PlayerID);
  raw.Read_Long(StarbaseID);
  // Action is a single byte after two int32, so the message takes 4 + 4 + 1 = 9 bytes.
  raw.Read_Byte(Action);
}

std::unique_ptr<RawPacketClass> StarbaseRequestPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(PlayerID);
  raw->Write_Long(StarbaseID);
  raw->Write_Byte(Action);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t StarbaseRequestPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {PlayerID=%d StarbaseID=%d Action=%d}", "Starbase_Request", PlayerID,
                       StarbaseID, Action);
}

// ---- Starbase set ----

StarbaseSetPacketClass::StarbaseSetPacketClass(RawPacketClass& raw) {
  raw.Read_Long(StarbaseID);
  // Two separate bytes follow the ID, 6 bytes in all. Both have the same width, so reading them in
  // the wrong order would swap Action and ExitMode without any error.
  raw.Read_Byte(Action);
  raw.Read_Byte(ExitMode);
}

std::unique_ptr<RawPacketClass> StarbaseSetPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(StarbaseID);
  raw->Write_Byte(Action);
  raw->Write_Byte(ExitMode);
  return Finish_Raw_Packet(std::move(raw));
}

bool StarbaseSetPacketClass::Process_Packet(PacketSessionClass* instance) {
  // A null session is reported and still answered with true; the handler is then not called.
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Starbase_Set(*this);
  return true;
}

int32_t StarbaseSetPacketClass::Describe(char* buffer, int32_t size) {
  // ExitMode is shown through the same sector-type texts as the client type message, while Action
  // stays a plain number.
  return Describe_Text(buffer, size, "%s {StarbaseID=%d Action=%d ExitMode=%s}", "Starbase_Set", StarbaseID, Action,
                       Get_Sector_Type_Text(ExitMode));
}

// ---- Starbase tow ----

StarbaseTowPacketClass::StarbaseTowPacketClass(RawPacketClass& raw) {
  // The three IDs come first and the three costs after them, not in pairs; a cost belongs to the
  // ID with the same digit. Six int32 make 24 bytes, and reading them as pairs would take
  // StarbaseID2 for TowCost1 with no size error to show it.
  raw.Read_Long(StarbaseID1);
  raw.Read_Long(StarbaseID2);
  raw.Read_Long(StarbaseID3);
  raw.Read_Long(TowCost1);
  raw.Read_Long(TowCost2);
  raw.Read_Long(TowCost3);
}

std::unique_ptr<RawPacketClass> StarbaseTowPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(StarbaseID1);
  raw->Write_Long(StarbaseID2);
  raw->Write_Long(StarbaseID3);
  raw->Write_Long(TowCost1);
  raw->Write_Long(TowCost2);
  raw->Write_Long(TowCost3);
  return Finish_Raw_Packet(std::move(raw));
}

bool StarbaseTowPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  // The handler gets all three choices in one call, as one message object.
  instance->On_Starbase_Tow(*this);
  return true;
}

int32_t StarbaseTowPacketClass::Describe(char* buffer, int32_t size) {
  // The mismatched brackets are the line's own.
  return Describe_Text(buffer, size,
                       "%s {StarbaseID1=%d) {StarbaseID2=%d) {StarbaseID3=%d) (TowCost1=%d) (TowCost2=%d) "
                       "(TowCost3=%d)",
                       "Starbase Tow", StarbaseID1, StarbaseID2, StarbaseID3, TowCost1, TowCost2, TowCost3);
}

// ---- Mode request and change ----

ModePacketClass::ModePacketClass(int16_t type, RawPacketClass& raw) : Type(type) {
  // Type is already set by the initializer list and is not read from the payload, which holds just
  // PlayerID and Mode. Mode is stored unchecked, so an unknown value gets through to users of the
  // message.
  raw.Read_Long(PlayerID);
  raw.Read_Long(Mode);
}

std::unique_ptr<RawPacketClass> ModePacketClass::Build_Raw_Packet() {
  // Uses the Type member where other classes use their constant TYPE, so this one method builds
  // both the request and the change. A derived class that passed the wrong type to the constructor
  // would send its message as the other kind.
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Type);
  if (!raw) return nullptr;
  raw->Write_Long(PlayerID);
  raw->Write_Long(Mode);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ModePacketClass::Describe(char* buffer, int32_t size) {
  // Both types go by one display name.
  return Describe_Text(buffer, size, "%s {Mode=%s}", "Mode Request", Get_Mode_Name(Mode));
}

// Only the change has its handling here: the base class serves both types, but On_Mode_Change
// takes the change.
bool ModeChangePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Mode_Change(*this);
  return true;
}

// ---- Attachment ----

CreateAttachmentPacketClass::CreateAttachmentPacketClass(RawPacketClass& raw) {
  // The _Net calls use the most significant byte first, so 1 travels as 00 00 00 01.
  // Build_Raw_Packet must use the same calls; with a plain Read_Long on one side, that 1 would
  // come out as 16777216.
  raw.Read_Long_Net(Parent_ID);
  raw.Read_Long_Net(Child_ID);
  raw.Read_Long_Net(MountSlot);
}

std::unique_ptr<RawPacketClass> CreateAttachmentPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(Parent_ID);
  raw->Write_Long_Net(Child_ID);
  raw->Write_Long_Net(MountSlot);
  return Finish_Raw_Packet(std::move(raw));
}

// Works as in the other messages: a null session is reported, and the result is true either way.
bool CreateAttachmentPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Create_Attachment(*this);
  return true;
}

int32_t CreateAttachmentPacketClass::Describe(char* buffer, int32_t size) {
  // The text gives parent and child but not MountSlot, so two attachments of one pair at different
  // slots look the same in it.
  return Describe_Text(buffer, size, "%s { Parent_ID=%d Child_ID=%d }", "Create Attachment", Parent_ID, Child_ID);
}
