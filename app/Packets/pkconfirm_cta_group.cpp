/*
 * Converts the confirmed-action, group-window and group-server messages between their fields and
 * bytes, in both directions. In each class the constructor taking a raw packet reads the fields in
 * exactly the order in which Build_Raw_Packet writes them, so a change to one needs the same
 * change in the other and in the payload size. Building starts with Begin_Raw_Packet, adds the
 * fields and gives the packet to Finish_Raw_Packet. The messages with a Process_Packet here pass
 * themselves through Hand_To to their handler in the session. Both member lists of the create
 * message share one set of helpers for reading, writing and measuring.
 */
#include "app/Packets/pkconfirm_cta_group.h"

#include "app/Packets/packet_session.h"
#include "app/Packets/pk_fields.h"
#include "base/report/debug_report.h"

using pkfield::Bool_Text;
using pkfield::Hand_To;
using pkfield::Payload_Size;

// ---- 176 ----

ConfirmedActionOfferPacketClass::ConfirmedActionOfferPacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(Type);
  raw.Read_Long_Net(ID);
  raw.Read_Short_String(&Message);
}

std::unique_ptr<RawPacketClass> ConfirmedActionOfferPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  // A failed begin is passed on as null, so a caller must test the result before using it.
  if (!raw) return nullptr;
  // Type is the kind of offer, while the message number 176 is TYPE, given to Begin_Raw_Packet
  // above. The names differ only in case and must not be exchanged.
  raw->Write_Long_Net(Type);
  raw->Write_Long_Net(ID);
  raw->Write_Short_String(Message);
  // The move gives the packet away: raw is empty afterwards, so every field must be written before
  // this point.
  return Finish_Raw_Packet(std::move(raw));
}

bool ConfirmedActionOfferPacketClass::Process_Packet(PacketSessionClass* instance) {
  return Hand_To(instance, *this, &PacketSessionClass::On_Confirmed_Action_Offer);
}

// The 8 covers Type and ID, 4 bytes each; Short_String_Size has to account for the rest. The sum
// is made in 64 bits so that a very long message cannot overflow it before Payload_Size receives
// it.
int32_t ConfirmedActionOfferPacketClass::Get_Payload_Size() { return Payload_Size(8 + int64_t(Short_String_Size(Message))); }

int32_t ConfirmedActionOfferPacketClass::Describe(char* buffer, int32_t size) {
  // The message is printed as a C string, so the text stops at the first zero byte even if Message
  // holds more.
  return Describe_Text(buffer, size, "Confirmed Action Offer {Type=%d ID=%d, Message=%s}", Type, ID, Message.c_str());
}

// ---- 177 ----

ConfirmedActionTimeoutPacketClass::ConfirmedActionTimeoutPacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(Type);
  raw.Read_Long_Net(ID);
}

std::unique_ptr<RawPacketClass> ConfirmedActionTimeoutPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(Type);
  raw->Write_Long_Net(ID);
  return Finish_Raw_Packet(std::move(raw));
}

bool ConfirmedActionTimeoutPacketClass::Process_Packet(PacketSessionClass* instance) {
  return Hand_To(instance, *this, &PacketSessionClass::On_Confirmed_Action_Timeout);
}

int32_t ConfirmedActionTimeoutPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Confirmed Action Timeout {Type=%d, ID=%d}", Type, ID);
}

// ---- 178 ----

ConfirmedActionResponsePacketClass::ConfirmedActionResponsePacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(AvatarID);
  raw.Read_Long_Net(ID);
  int32_t response = 0;
  // Converted only when the read succeeds, so a message cut short before this field keeps the
  // default false and counts as a refusal. A received 2 gives true; 0 and -1 give false.
  if (raw.Read_Long_Net(response)) Response = response > 0;
}

std::unique_ptr<RawPacketClass> ConfirmedActionResponsePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(AvatarID);
  raw->Write_Long_Net(ID);
  raw->Write_Long_Net(Response ? 1 : 0);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ConfirmedActionResponsePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Confirmed Action Response {AvatarID = %d, ID=%d, Response=%d}", AvatarID, ID,
                       Response ? 1 : 0);
}

// ---- 174 ----

CTARequestPacketClass::CTARequestPacketClass(RawPacketClass& raw) {
  // These fields use the little-endian calls, unlike the confirmed-action messages above. Reading
  // with the Net variant what was written without it would turn 1 into 16777216.
  raw.Read_Long(AvatarID);
  raw.Read_Long(TargetID);
  raw.Read_Long(RequestType);
}

std::unique_ptr<RawPacketClass> CTARequestPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(AvatarID);
  raw->Write_Long(TargetID);
  raw->Write_Long(RequestType);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t CTARequestPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "CTA_Request_Packet {AvatarID=%d TargetID=%d RequestType=%d}", AvatarID, TargetID,
                       RequestType);
}

// ---- 175 ----

CTAResponsePacketClass::CTAResponsePacketClass(RawPacketClass& raw) {
  raw.Read_Long(AvatarID);
  raw.Read_Long(RequestType);
  // The flag takes one byte, which with the two 4-byte numbers makes the fixed payload of 9.
  pkfield::Read_Flag(raw, Success);
}

std::unique_ptr<RawPacketClass> CTAResponsePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(AvatarID);
  raw->Write_Long(RequestType);
  pkfield::Write_Flag(*raw, Success);
  return Finish_Raw_Packet(std::move(raw));
}

bool CTAResponsePacketClass::Process_Packet(PacketSessionClass* instance) {
  return Hand_To(instance, *this, &PacketSessionClass::On_CTA_Response);
}

int32_t CTAResponsePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "CTA_Response_Packet {AvatarID=%d RequestType=%d Success=%s}", AvatarID,
                       RequestType, Bool_Text(Success));
}

// ---- 159 ----

GroupServerLoginPacketClass::GroupServerLoginPacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(LoginValue);
  raw.Read_Short_String(&LoginName);
  raw.Read_Int64_Net(FirstID);
  raw.Read_Int64_Net(SecondID);
}

std::unique_ptr<RawPacketClass> GroupServerLoginPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(LoginValue);
  raw->Write_Short_String(LoginName);
  raw->Write_Int64_Net(FirstID);
  raw->Write_Int64_Net(SecondID);
  return Finish_Raw_Packet(std::move(raw));
}

// The 20 is LoginValue (4 bytes) plus the two ids (8 each).
int32_t GroupServerLoginPacketClass::Get_Payload_Size() { return Payload_Size(20 + int64_t(Short_String_Size(LoginName))); }

int32_t GroupServerLoginPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "GroupServerLoginPacketClass");
}

// ---- 160 ----

GroupServerRequestPacketClass::GroupServerRequestPacketClass(RawPacketClass& raw) {
  // The byte order changes within this message: the code is in network order, the value after it
  // little-endian. The builder mixes them in the same way, so the calls must be changed in pairs.
  raw.Read_Long_Net(RequestCode);
  raw.Read_Long(RequestValue);
  raw.Read_Int64_Net(FirstID);
  raw.Read_Int64_Net(SecondID);
}

std::unique_ptr<RawPacketClass> GroupServerRequestPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(RequestCode);
  raw->Write_Long(RequestValue);
  raw->Write_Int64_Net(FirstID);
  raw->Write_Int64_Net(SecondID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GroupServerRequestPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "GroupServerRequestPacketClass");
}

// ---- 161 ----

GroupServerResponsePacketClass::GroupServerResponsePacketClass(RawPacketClass& raw) {
  raw.Read_Long_Net(ResponseCode);
  raw.Read_Long(ResponseValue);
}

std::unique_ptr<RawPacketClass> GroupServerResponsePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(ResponseCode);
  raw->Write_Long(ResponseValue);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GroupServerResponsePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "GroupServerResponsePacketClass");
}

// ---- 162 ----

namespace {

// Reads a count byte and then that many members, replacing what the list held. False means that
// the read position no longer marks the start of a known field, so the caller must stop reading.
bool Read_Member_List(RawPacketClass& raw, std::vector<GroupMemberEntry>& list) {
  uint8_t count = 0;
  if (!raw.Read_Byte(count)) return false;
  // A member takes at least 18 bytes: two for the length of an empty name and 8 for each id. A
  // count of 10 therefore needs at least 180 bytes. The test comes before the reserve, so a
  // refused count neither allocates memory nor clears the list.
  if (!pkfield::Check_Count(raw, count, 18, "member count larger than the payload")) return false;
  list.clear();
  list.reserve(count);
  for (int i = 0; i < count; ++i) {
    GroupMemberEntry entry;
    // The reads run from left to right and stop at the first failure. The unfinished entry is then
    // dropped, but members already added stay in the list.
    if (!raw.Read_Short_String(&entry.Name) || !raw.Read_Int64_Net(entry.FirstID) || !raw.Read_Int64_Net(entry.SecondID))
      return false;
    list.push_back(std::move(entry));
  }
  return true;
}

void Write_Member_List(RawPacketClass& raw, const std::vector<GroupMemberEntry>& list) {
  // The cast keeps only the low 8 bits, so 256 members would be announced as 0. Build_Raw_Packet
  // refuses lists above 255 before it calls this.
  raw.Write_Byte(static_cast<uint8_t>(list.size()));
  for (const GroupMemberEntry& entry : list) {
    raw.Write_Short_String(entry.Name);
    raw.Write_Int64_Net(entry.FirstID);
    raw.Write_Int64_Net(entry.SecondID);
  }
}

// Counts the members only, 16 bytes of ids and the name for each; the count byte in front of the
// list is left to the caller.
int64_t Member_List_Size(const std::vector<GroupMemberEntry>& list) {
  int64_t size = 0;
  for (const GroupMemberEntry& entry : list) size += 16 + Short_String_Size(entry.Name);
  return size;
}

}  // namespace

GroupServerCreatePacketClass::GroupServerCreatePacketClass(RawPacketClass& raw) {
  // Fields after a list have no fixed place, so reading ends at the first failure. Flag is read
  // only when both lists are complete and otherwise stays 0.
  if (!raw.Read_Int64_Net(GroupID)) return;
  if (!Read_Member_List(raw, FirstList) || !Read_Member_List(raw, SecondList)) return;
  raw.Read_Byte(Flag);
}

std::unique_ptr<RawPacketClass> GroupServerCreatePacketClass::Build_Raw_Packet() {
  // A count of one byte cannot announce a longer list; its members would be read as other fields.
  if (FirstList.size() > MAX_LIST_MEMBERS || SecondList.size() > MAX_LIST_MEMBERS) {
    DEBUG_WARN("packet", "group of %zu and %zu members exceeds %zu members per list; not built", FirstList.size(),
               SecondList.size(), MAX_LIST_MEMBERS);
    // Refused before a packet is begun, so no partly written message exists.
    return nullptr;
  }
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Int64_Net(GroupID);
  Write_Member_List(*raw, FirstList);
  Write_Member_List(*raw, SecondList);
  raw->Write_Byte(Flag);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GroupServerCreatePacketClass::Get_Payload_Size() {
  // The 11 is GroupID (8), one count byte for each list and Flag (1). With both lists empty the
  // payload is exactly 11 bytes.
  return Payload_Size(11 + Member_List_Size(FirstList) + Member_List_Size(SecondList));
}

int32_t GroupServerCreatePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "GroupServerCreatePacketClass");
}

// ---- 163 ----

GroupServerUpdatePacketClass::GroupServerUpdatePacketClass(RawPacketClass& raw) {
  raw.Read_Int64_Net(SubjectID);
  // UpdateCode is the only little-endian number here; the ids around it are in network order.
  raw.Read_Long(UpdateCode);
  raw.Read_Short_String(&Name);
  raw.Read_Int64_Net(FirstID);
  raw.Read_Int64_Net(SecondID);
  raw.Read_Byte(Flag);
}

std::unique_ptr<RawPacketClass> GroupServerUpdatePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Int64_Net(SubjectID);
  raw->Write_Long(UpdateCode);
  raw->Write_Short_String(Name);
  raw->Write_Int64_Net(FirstID);
  raw->Write_Int64_Net(SecondID);
  raw->Write_Byte(Flag);
  return Finish_Raw_Packet(std::move(raw));
}

// The 29 is three 8-byte ids, the 4-byte code and the flag byte; the name comes on top.
int32_t GroupServerUpdatePacketClass::Get_Payload_Size() { return Payload_Size(29 + int64_t(Short_String_Size(Name))); }

int32_t GroupServerUpdatePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "GroupServerUpdatePacketClass");
}
