/*
 * Converts guild messages between objects and raw packets, with one section per type number or per
 * pair of types that share a layout. A reading constructor and Build_Raw_Packet spell out the same
 * fields in the same order, and the size methods add up their lengths, so a changed field has to
 * be changed in each place. Byte order is chosen per field: 64-bit ids use the _Net calls, while
 * some 32-bit fields use the plain ones. Messages that have a handler here reach the session
 * through Hand_To.
 */
#include "app/Packets/pkguild.h"

#include "app/Packets/packet_session.h"
#include "app/Packets/pk_fields.h"
#include "base/report/debug_report.h"

using pkfield::Bool_Text;
using pkfield::Hand_To;
using pkfield::Payload_Size;
using pkfield::Read_Flag;
using pkfield::Write_Flag;

namespace {

// int64_t is plain long on some platforms, while %lld expects long long. The cast makes the
// argument fit the format on all of them, which matters because variadic arguments are not
// converted.
long long Id(int64_t value) { return static_cast<long long>(value); }

}  // namespace

// ---- 179 ----

GuildPlayerOnlinePacket::GuildPlayerOnlinePacket(RawPacketClass& raw) {
  raw.Read_Int64_Net(PlayerID);
  raw.Read_Short_String(&PlayerName);
  // The account id has no fixed offset: it starts where the name of varying length ends, so the
  // name has to be read first.
  raw.Read_Int64_Net(AccountID);
}

std::unique_ptr<RawPacketClass> GuildPlayerOnlinePacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  // Without a packet to fill, the caller gets null and no field is written.
  if (!raw) return nullptr;
  raw->Write_Int64_Net(PlayerID);
  raw->Write_Short_String(PlayerName);
  raw->Write_Int64_Net(AccountID);
  // Ownership moves into Finish_Raw_Packet, and the caller receives what that returns; raw must
  // not be used after this.
  return Finish_Raw_Packet(std::move(raw));
}

// The 16 is the two 64-bit ids. Widening the string size first makes the whole sum 64-bit before
// Payload_Size turns it into the int32 result.
int32_t GuildPlayerOnlinePacket::Get_Payload_Size() { return Payload_Size(16 + int64_t(Short_String_Size(PlayerName))); }

int32_t GuildPlayerOnlinePacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "GuildPlayerOnline { PlayerID=%lld PlayerName=%s AccountID=%lld }", Id(PlayerID),
                       PlayerName.c_str(), Id(AccountID));
}

// ---- 180 ----

GuildAdjustContribPacket::GuildAdjustContribPacket(RawPacketClass& raw) {
  raw.Read_Int64_Net(PlayerID);
  // Plain order here, although the id before it uses net order. Read with the net call, a 1 would
  // come out as 16777216, so reader and writer have to use the same variant.
  raw.Read_Long(Contrib);
  raw.Read_Float(Amount);
}

std::unique_ptr<RawPacketClass> GuildAdjustContribPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Int64_Net(PlayerID);
  raw->Write_Long(Contrib);
  raw->Write_Float(Amount);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GuildAdjustContribPacket::Describe(char* buffer, int32_t size) {
  // Variadic calls pass a float as double, which is what %g reads; the cast spells that out.
  return Describe_Text(buffer, size, "GuildAdjustContrib {PlayerID=%lld Contrib=%d Amount=%g}", Id(PlayerID), Contrib,
                       static_cast<double>(Amount));
}

// ---- 181 ----

GuildStatusUpdatePacket::GuildStatusUpdatePacket(RawPacketClass& raw) {
  raw.Read_Int64_Net(PlayerID);
  raw.Read_Long(NewRank);
  raw.Read_Short_String(&NewGuildName);
}

std::unique_ptr<RawPacketClass> GuildStatusUpdatePacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Int64_Net(PlayerID);
  raw->Write_Long(NewRank);
  raw->Write_Short_String(NewGuildName);
  return Finish_Raw_Packet(std::move(raw));
}

// The 12 is PlayerID (8) plus NewRank (4).
int32_t GuildStatusUpdatePacket::Get_Payload_Size() { return Payload_Size(12 + int64_t(Short_String_Size(NewGuildName))); }

int32_t GuildStatusUpdatePacket::Describe(char* buffer, int32_t size) {
  // The quotes make an empty guild name visible as ''.
  return Describe_Text(buffer, size, "GuildStatusUpdate {PlayerID=%lld NewRank=%d NewGuildName='%s'}", Id(PlayerID),
                       NewRank, NewGuildName.c_str());
}

// ---- 182 ----

GuildBeginCreationPacket::GuildBeginCreationPacket(RawPacketClass& raw) {
  int32_t count = 0;
  // Both values are needed before the list can be sized; if either is missing, no founder and no
  // name is read.
  if (!raw.Read_Int64_Net(Leader) || !raw.Read_Long_Net(count)) return;
  // The count travels unsigned: a value with the top bit set is as impossible as one the payload
  // cannot hold.
  const int64_t founders = static_cast<uint32_t>(count);
  // A founder takes 8 bytes, so with 30 bytes left at most 3 fit and a count of 4 is refused. A
  // received -1 arrives here as 4294967295 and fails the same test.
  if (!pkfield::Check_Count(raw, founders, 8, "founder count larger than the payload")) return;
  // Comes after the check, so the memory reserved is bounded by the payload and not by whatever
  // count was sent.
  Founders.reserve(static_cast<size_t>(founders));
  for (int64_t i = 0; i < founders; ++i) {
    int64_t id = 0;
    // Leaving here also skips the name, which lies behind the last id and could not be found after
    // a short list. The ids read so far stay in Founders.
    if (!raw.Read_Int64_Net(id)) return;
    Founders.push_back(id);
  }
  raw.Read_Short_String(&GuildName);
}

std::unique_ptr<RawPacketClass> GuildBeginCreationPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Int64_Net(Leader);
  // Taken from the list itself, so the count agrees with the ids the loop writes. It uses net
  // order, as the reader does.
  raw->Write_Long_Net(static_cast<int32_t>(Founders.size()));
  for (int64_t id : Founders) raw->Write_Int64_Net(id);
  raw->Write_Short_String(GuildName);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GuildBeginCreationPacket::Get_Payload_Size() {
  // The 12 is Leader (8) plus the count (4). Three founders give 12 + 24 = 36, to which the name
  // is added.
  return Payload_Size(12 + 8 * int64_t(Founders.size()) + Short_String_Size(GuildName));
}

int32_t GuildBeginCreationPacket::Describe(char* buffer, int32_t size) {
  // Shows how many founders there are, not their ids. The cast matches %u, since size_t can be
  // wider than unsigned.
  return Describe_Text(buffer, size, "GuildBeginCreation {Leader=%lld Founders[%u] GuildName=%s}", Id(Leader),
                       static_cast<unsigned>(Founders.size()), GuildName.c_str());
}

// ---- 183 ----

GuildLeaderAcceptClientPacket::GuildLeaderAcceptClientPacket(int32_t player_id, const char* guild_name, bool accept)
    : PlayerID(player_id), GuildName(guild_name ? guild_name : ""), Accept(accept) {}

GuildLeaderAcceptClientPacket::GuildLeaderAcceptClientPacket(RawPacketClass& raw) {
  // The id is 32 bits wide here but 64 bits in type 184, which otherwise has the same fields. The
  // two layouts are therefore not interchangeable.
  raw.Read_Long_Net(PlayerID);
  raw.Read_Short_String(&GuildName);
  Read_Flag(raw, Accept);
}

std::unique_ptr<RawPacketClass> GuildLeaderAcceptClientPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(PlayerID);
  raw->Write_Short_String(GuildName);
  Write_Flag(*raw, Accept);
  return Finish_Raw_Packet(std::move(raw));
}

// The 5 is the 32-bit id plus one byte for the flag.
int32_t GuildLeaderAcceptClientPacket::Get_Payload_Size() { return Payload_Size(5 + int64_t(Short_String_Size(GuildName))); }

int32_t GuildLeaderAcceptClientPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "GuildLeaderAcceptClient {PlayerID=%d GuildName=%s Accept=%s}", PlayerID,
                       GuildName.c_str(), Bool_Text(Accept));
}

// ---- 184 ----

GuildLeaderAcceptSectorPacket::GuildLeaderAcceptSectorPacket(RawPacketClass& raw) {
  // Eight bytes, where the client's message of type 183 has four; a reader of the wrong width
  // would take the start of the name for part of the id.
  raw.Read_Int64_Net(PlayerID);
  raw.Read_Short_String(&GuildName);
  Read_Flag(raw, Accept);
}

std::unique_ptr<RawPacketClass> GuildLeaderAcceptSectorPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Int64_Net(PlayerID);
  raw->Write_Short_String(GuildName);
  Write_Flag(*raw, Accept);
  return Finish_Raw_Packet(std::move(raw));
}

// The 9 is the 64-bit id plus one byte for the flag.
int32_t GuildLeaderAcceptSectorPacket::Get_Payload_Size() { return Payload_Size(9 + int64_t(Short_String_Size(GuildName))); }

int32_t GuildLeaderAcceptSectorPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "GuildLeaderAcceptSector {PlayerID=%lld GuildName=%s Accept=%s}", Id(PlayerID),
                       GuildName.c_str(), Bool_Text(Accept));
}

// ---- 185 ----

GuildRecruitConfirmGuildPacket::GuildRecruitConfirmGuildPacket(RawPacketClass& raw) {
  raw.Read_Int64_Net(PlayerID);
  // Two strings of the same form follow each other, and nothing in the payload labels them.
  // Swapping the two reads would still succeed but exchange inviter and guild.
  raw.Read_Short_String(&InviterName);
  raw.Read_Short_String(&GuildName);
}

std::unique_ptr<RawPacketClass> GuildRecruitConfirmGuildPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Int64_Net(PlayerID);
  raw->Write_Short_String(InviterName);
  raw->Write_Short_String(GuildName);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GuildRecruitConfirmGuildPacket::Get_Payload_Size() {
  // The cast on the first size makes the additions 64-bit, the second string included. The 8 is
  // PlayerID.
  return Payload_Size(8 + int64_t(Short_String_Size(InviterName)) + Short_String_Size(GuildName));
}

int32_t GuildRecruitConfirmGuildPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "GuildRecruitConfirmGuild {PlayerID=%lld InviterName=%s GuildName=%s}",
                       Id(PlayerID), InviterName.c_str(), GuildName.c_str());
}

// ---- 186 ----

GuildRecruitConfirmSectorPacket::GuildRecruitConfirmSectorPacket(RawPacketClass& raw) {
  // Carries the two names of type 185 without the player id, so the payload begins directly with a
  // string.
  raw.Read_Short_String(&InviterName);
  raw.Read_Short_String(&GuildName);
}

std::unique_ptr<RawPacketClass> GuildRecruitConfirmSectorPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Short_String(InviterName);
  raw->Write_Short_String(GuildName);
  return Finish_Raw_Packet(std::move(raw));
}

bool GuildRecruitConfirmSectorPacket::Process_Packet(PacketSessionClass* instance) {
  // The handler is given as a member pointer, which ties this message type to
  // On_Guild_Recruit_Confirm.
  return Hand_To(instance, *this, &PacketSessionClass::On_Guild_Recruit_Confirm);
}

int32_t GuildRecruitConfirmSectorPacket::Get_Payload_Size() {
  // There is no fixed part: the payload is just the two strings.
  return Payload_Size(int64_t(Short_String_Size(InviterName)) + Short_String_Size(GuildName));
}

int32_t GuildRecruitConfirmSectorPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "GuildRecruitConfirmSector {InviterName=%s GuildName=%s}", InviterName.c_str(),
                       GuildName.c_str());
}

// ---- 187 ----

GuildRecruitAcceptClientPacket::GuildRecruitAcceptClientPacket(RawPacketClass& raw) {
  raw.Read_Long_Net(PlayerID);
  // The flag comes straight after the 32-bit id; this answer carries no names, unlike type 188.
  Read_Flag(raw, Accept);
}

std::unique_ptr<RawPacketClass> GuildRecruitAcceptClientPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(PlayerID);
  Write_Flag(*raw, Accept);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GuildRecruitAcceptClientPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "GuildRecruitAcceptClient {PlayerID=%d Accept=%s}", PlayerID, Bool_Text(Accept));
}

// ---- 188 ----

GuildRecruitAcceptSectorPacket::GuildRecruitAcceptSectorPacket(RawPacketClass& raw) {
  raw.Read_Int64_Net(PlayerID);
  raw.Read_Short_String(&InviterName);
  raw.Read_Short_String(&GuildName);
  // The flag closes the message, behind both strings, so its position depends on their lengths.
  Read_Flag(raw, Accept);
}

std::unique_ptr<RawPacketClass> GuildRecruitAcceptSectorPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Int64_Net(PlayerID);
  raw->Write_Short_String(InviterName);
  raw->Write_Short_String(GuildName);
  Write_Flag(*raw, Accept);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GuildRecruitAcceptSectorPacket::Get_Payload_Size() {
  // The 9 is the 64-bit id plus the flag's byte; both names come on top.
  return Payload_Size(9 + int64_t(Short_String_Size(InviterName)) + Short_String_Size(GuildName));
}

int32_t GuildRecruitAcceptSectorPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "GuildRecruitAcceptSector {PlayerID=%lld InviterName=%s GuildName=%s Accept=%s}",
                       Id(PlayerID), InviterName.c_str(), GuildName.c_str(), Bool_Text(Accept));
}

// ---- 189, 192 ----

GuildSimpleGuildSectorPacket::GuildSimpleGuildSectorPacket(RawPacketClass& raw) {
  // This Type is a field of the payload and separate from the packet's type number, which Get_Type
  // supplies.
  raw.Read_Long(Type);
  raw.Read_Int64_Net(PlayerID);
  // No marker says whether the parameter is present. The writer puts the string in even when it is
  // empty, so the reader can expect it every time.
  raw.Read_Short_String(&OptionalParam);
}

std::unique_ptr<RawPacketClass> GuildSimpleGuildSectorPacket::Build_Raw_Packet() {
  // Asking the virtual Get_Type instead of using TYPE lets types 189 and 192 share this writer.
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long(Type);
  raw->Write_Int64_Net(PlayerID);
  raw->Write_Short_String(OptionalParam);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GuildSimpleGuildSectorPacket::Get_Payload_Size() {
  // The 12 is Type (4) plus PlayerID (8).
  return Payload_Size(12 + int64_t(Short_String_Size(OptionalParam)));
}

int32_t GuildSimpleGuildSectorPacket::Describe(char* buffer, int32_t size) {
  // Get_Name tells the two types apart in the text, as they print the same fields.
  return Describe_Text(buffer, size, "%s {Type=%d PlayerID=%lld OptionalParam=%s}", Get_Name(), Type, Id(PlayerID),
                       OptionalParam.c_str());
}

// ---- 190 ----

GuildSimpleSectorClientPacket::GuildSimpleSectorClientPacket(RawPacketClass& raw) {
  raw.Read_Long(Type);
  // Follows Type directly: this message has no player id, unlike types 189 and 191.
  raw.Read_Short_String(&OptionalParam);
}

std::unique_ptr<RawPacketClass> GuildSimpleSectorClientPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(Type);
  raw->Write_Short_String(OptionalParam);
  return Finish_Raw_Packet(std::move(raw));
}

bool GuildSimpleSectorClientPacket::Process_Packet(PacketSessionClass* instance) {
  // Delivers the message to On_Guild_Question without looking at Type, so telling the kinds apart
  // is left to the handler.
  return Hand_To(instance, *this, &PacketSessionClass::On_Guild_Question);
}

int32_t GuildSimpleSectorClientPacket::Get_Payload_Size() {
  // The 4 is Type, the one field of fixed size.
  return Payload_Size(4 + int64_t(Short_String_Size(OptionalParam)));
}

int32_t GuildSimpleSectorClientPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "GuildSimpleSectorClientPacket {Type=%d OptionalParam=%s}", Type,
                       OptionalParam.c_str());
}

// ---- 191 ----

GuildSimpleClientSectorPacket::GuildSimpleClientSectorPacket(int32_t type, int32_t player_id,
                                                             const char* optional_param)
    : Type(type), PlayerID(player_id), OptionalParam(optional_param ? optional_param : "") {}

GuildSimpleClientSectorPacket::GuildSimpleClientSectorPacket(RawPacketClass& raw) {
  raw.Read_Long(Type);
  // Two neighbouring 32-bit fields differ in byte order: Type is plain and PlayerID is net. The
  // writer repeats this mix, so neither call can be changed alone.
  raw.Read_Long_Net(PlayerID);
  raw.Read_Short_String(&OptionalParam);
}

std::unique_ptr<RawPacketClass> GuildSimpleClientSectorPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(Type);
  raw->Write_Long_Net(PlayerID);
  raw->Write_Short_String(OptionalParam);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GuildSimpleClientSectorPacket::Get_Payload_Size() {
  // The 8 is Type and PlayerID at four bytes each; the id is 32 bits here, against 64 in type 189.
  return Payload_Size(8 + int64_t(Short_String_Size(OptionalParam)));
}

int32_t GuildSimpleClientSectorPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "GuildSimpleClientSectorPacket {Type=%d PlayerID=%d OptionalParam=%s}", Type,
                       PlayerID, OptionalParam.c_str());
}

// ---- 193 ----

GuildMessageGuildPacket::GuildMessageGuildPacket(RawPacketClass& raw) {
  raw.Read_Int64_Net(PlayerID);
  // Plain order between a net-order id and the strings; the writer has to match it.
  raw.Read_Long(MessageType);
  raw.Read_Short_String(&OtherName);
  raw.Read_Short_String(&GuildName);
}

std::unique_ptr<RawPacketClass> GuildMessageGuildPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Int64_Net(PlayerID);
  raw->Write_Long(MessageType);
  raw->Write_Short_String(OtherName);
  raw->Write_Short_String(GuildName);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GuildMessageGuildPacket::Get_Payload_Size() {
  // The 12 is PlayerID (8) plus MessageType (4), followed by the two names.
  return Payload_Size(12 + int64_t(Short_String_Size(OtherName)) + Short_String_Size(GuildName));
}

int32_t GuildMessageGuildPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "GuildMessageGuild {PlayerID=%lld MessageType=%d OtherName=%s GuildName=%s}",
                       Id(PlayerID), MessageType, OtherName.c_str(), GuildName.c_str());
}

// ---- 194 ----

GuildMessageSectorPacket::GuildMessageSectorPacket(RawPacketClass& raw) {
  // The same fields as type 193 after its player id, in the same order.
  raw.Read_Long(MessageType);
  raw.Read_Short_String(&OtherName);
  raw.Read_Short_String(&GuildName);
}

std::unique_ptr<RawPacketClass> GuildMessageSectorPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(MessageType);
  raw->Write_Short_String(OtherName);
  raw->Write_Short_String(GuildName);
  return Finish_Raw_Packet(std::move(raw));
}

bool GuildMessageSectorPacket::Process_Packet(PacketSessionClass* instance) {
  // MessageType is not examined here; the whole message goes to On_Guild_Message.
  return Hand_To(instance, *this, &PacketSessionClass::On_Guild_Message);
}

int32_t GuildMessageSectorPacket::Get_Payload_Size() {
  // The 4 is MessageType; an id is not counted because this message has none.
  return Payload_Size(4 + int64_t(Short_String_Size(OtherName)) + Short_String_Size(GuildName));
}

int32_t GuildMessageSectorPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "GuildMessageSector {MessageType=%d OtherName=%s GuildName=%s}", MessageType,
                       OtherName.c_str(), GuildName.c_str());
}

// ---- 195, 197 ----

GuildGMRenameConfirmGuildPacket::GuildGMRenameConfirmGuildPacket(RawPacketClass& raw) {
  raw.Read_Int64_Net(PlayerID);
  // The old name travels before the new one. Both have the same form, so an exchanged order would
  // go unnoticed and reverse the rename.
  raw.Read_Short_String(&OldGuildName);
  raw.Read_Short_String(&NewGuildName);
}

std::unique_ptr<RawPacketClass> GuildGMRenameConfirmGuildPacket::Build_Raw_Packet() {
  // The virtual call gives types 195 and 197 their own number while they share this layout.
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Int64_Net(PlayerID);
  raw->Write_Short_String(OldGuildName);
  raw->Write_Short_String(NewGuildName);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GuildGMRenameConfirmGuildPacket::Get_Payload_Size() {
  // The 8 is PlayerID; both names are added in 64 bits.
  return Payload_Size(8 + int64_t(Short_String_Size(OldGuildName)) + Short_String_Size(NewGuildName));
}

int32_t GuildGMRenameConfirmGuildPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {PlayerID=%lld OldGuildName=%s NewGuildName=%s}", Get_Name(), Id(PlayerID),
                       OldGuildName.c_str(), NewGuildName.c_str());
}

// ---- 196 ----

GuildGMRenameConfirmSectorPacket::GuildGMRenameConfirmSectorPacket(RawPacketClass& raw) {
  // The payload is the name pair of type 195 without the id, again the old name first.
  raw.Read_Short_String(&OldGuildName);
  raw.Read_Short_String(&NewGuildName);
}

std::unique_ptr<RawPacketClass> GuildGMRenameConfirmSectorPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Short_String(OldGuildName);
  raw->Write_Short_String(NewGuildName);
  return Finish_Raw_Packet(std::move(raw));
}

bool GuildGMRenameConfirmSectorPacket::Process_Packet(PacketSessionClass* instance) {
  // Binds the message to On_Guild_Rename_Confirm, which receives both names.
  return Hand_To(instance, *this, &PacketSessionClass::On_Guild_Rename_Confirm);
}

int32_t GuildGMRenameConfirmSectorPacket::Get_Payload_Size() {
  // Just the two strings; no fixed bytes are added.
  return Payload_Size(int64_t(Short_String_Size(OldGuildName)) + Short_String_Size(NewGuildName));
}

int32_t GuildGMRenameConfirmSectorPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "GuildGMRenameConfirmSector {OldGuildName=%s NewGuildName=%s}",
                       OldGuildName.c_str(), NewGuildName.c_str());
}

// ---- 198, 199 ----

GuildDeletePlayerPacket::GuildDeletePlayerPacket(RawPacketClass& raw) {
  raw.Read_Int64_Net(PlayerID);
  // Net order, unlike the plain 32-bit fields of most other guild messages here.
  raw.Read_Long_Net(Slot);
  // A field of fixed width, not a short string, so AccountID starts at the same offset for any
  // name: 8 + 4 + 65 = 77.
  Read_Name_Field(raw, AccountName);
  raw.Read_Int64_Net(AccountID);
}

std::unique_ptr<RawPacketClass> GuildDeletePlayerPacket::Build_Raw_Packet() {
  // Types 198 and 199 share this writer and differ in the number obtained here.
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Int64_Net(PlayerID);
  raw->Write_Long_Net(Slot);
  // Sends the full width of the field even for a short name, because the reader takes that many
  // bytes before AccountID.
  raw->Write(AccountName, ACCOUNT_NAME_FIELD);
  raw->Write_Int64_Net(AccountID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GuildDeletePlayerPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s { PlayerID=%lld Slot=%d AccountName=%s AccountID=%lld }", Get_Name(),
                       Id(PlayerID), Slot, AccountName, Id(AccountID));
}
