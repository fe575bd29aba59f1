/*
 * Converts the login, object and logoff messages between their member fields and payload bytes.
 * Where a message has fields, its RawPacketClass constructor reads them in the order in which
 * Build_Raw_Packet writes them, so the two must change together, along with the length given by
 * Get_Payload_Size. Building opens a raw packet for the TYPE, appends the fields and passes
 * ownership through Finish_Raw_Packet to the caller. The messages the client acts on hand
 * themselves to a session handler through Hand_To, and Describe gives a readable line of text.
 */
#include "app/Packets/pklifecycle.h"

#include "app/Packets/pk_fields.h"
#include "app/dbgmgr/program_clock.h"

// ---- Login ----

LoginPacketClass::LoginPacketClass(const LoginTicketClass& ticket, const char* gm_name, int32_t value)
    : Ticket(ticket), Value(value), StampOnBuild(true) {
  // The whole field is cleared first, so no byte of memory travels behind a short name or no name.
  Copy_Name_Field(GMName, GM_NAME_FIELD, gm_name);
}

// StampOnBuild keeps its default of false here, which is what lets a login read from the wire be
// built again with its original TimeSent.
LoginPacketClass::LoginPacketClass(RawPacketClass& raw) {
  raw.Read_Sub_Object(&Ticket);
  Read_Unsigned(raw, TimeSent);
  TimeReceived = Get_Program_Time_Ms();
  raw.Read(GMName, GM_NAME_FIELD);
  // The wire field may arrive with all 65 bytes filled and no zero among them. Index 65 is the
  // extra last byte of the array, so the name ends there at the latest.
  GMName[GM_NAME_FIELD] = '\0';
  raw.Read_Long(Value);
}

std::unique_ptr<RawPacketClass> LoginPacketClass::Build_Raw_Packet() {
  // The stamp is stored in the member, not only in the packet, so a Describe after the build
  // prints the time that was sent.
  if (StampOnBuild) TimeSent = Get_Program_Time_Ms();
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  // A null result means that no packet could be begun; it is passed on, so callers must check for
  // it before use.
  if (!raw) return nullptr;
  raw->Write_Sub_Object(Ticket);
  Write_Unsigned(*raw, TimeSent);
  // Writes the 65 bytes of the wire field, not the 66 of the array. One byte more would shift
  // Value and break the total of 52 + 4 + 65 + 4 = 125.
  raw->Write(GMName, GM_NAME_FIELD);
  raw->Write_Long(Value);
  return Finish_Raw_Packet(std::move(raw));
}

// The text leaves out the ticket, GMName and Value; only the two times are shown.
int32_t LoginPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {TimeSent=%u TimeReceived=%u}", "Login", TimeSent, TimeReceived);
}

// ---- Logoff ----

LogoffPacketClass::LogoffPacketClass(RawPacketClass& raw) { raw.Read_Long(PlayerID); }

std::unique_ptr<RawPacketClass> LogoffPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(PlayerID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t LogoffPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {PlayerID=%d}", "Logoff", PlayerID);
}

// ---- Create ----

CreatePacketClass::CreatePacketClass(RawPacketClass& raw) {
  raw.Read_Long(GameID);
  raw.Read_Float(Scale);
  raw.Read_Short(BaseAsset);
  uint8_t kind = 0;
  // The byte is read unsigned and then reinterpreted, so 0xFF becomes -1, and the opposite cast in
  // Build_Raw_Packet turns it back into 0xFF. If the read fails, Type keeps its default of 0.
  if (raw.Read_Byte(kind)) Type = static_cast<int8_t>(kind);
  Read_Vector3(raw, HSV);
}

// The fields add up to 4 + 4 + 2 + 1 + 12 = 23 bytes, the fixed number in Get_Payload_Size.
// Channel is not written, as it only serves Get_Channel.
std::unique_ptr<RawPacketClass> CreatePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Float(Scale);
  raw->Write_Short(BaseAsset);
  raw->Write_Byte(static_cast<uint8_t>(Type));
  Write_Vector3(*raw, HSV);
  return Finish_Raw_Packet(std::move(raw));
}

bool CreatePacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Create);
}

int32_t CreatePacketClass::Describe(char* buffer, int32_t size) {
  // The arguments must match the format by position and type: Type is widened to int so that it
  // prints as a number and not as a character.
  return Describe_Text(buffer, size, "%s {GameID=%d Scale=%f BaseAsset=%hd Type=%d HSV=%f %f %f}", "Create", GameID,
                       static_cast<double>(Scale), BaseAsset, static_cast<int>(Type), static_cast<double>(HSV.x),
                       static_cast<double>(HSV.y), static_cast<double>(HSV.z));
}

// ---- Start ----

StartPacketClass::StartPacketClass(RawPacketClass& raw) { raw.Read_Long(PlayerID); }

std::unique_ptr<RawPacketClass> StartPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(PlayerID);
  return Finish_Raw_Packet(std::move(raw));
}

bool StartPacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Start);
}

int32_t StartPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {PlayerID=%d}", "Start", PlayerID);
}

// ---- Remove ----

RemovePacketClass::RemovePacketClass(RawPacketClass& raw) { raw.Read_Long(GameID); }

std::unique_ptr<RawPacketClass> RemovePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  // Only the object id goes out; Channel stays behind, so a new field here also means a new
  // Get_Payload_Size.
  raw->Write_Long(GameID);
  return Finish_Raw_Packet(std::move(raw));
}

bool RemovePacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Remove);
}

int32_t RemovePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d}", "Remove", GameID);
}

// ---- Logoff request ----

LogoffRequestPacketClass::LogoffRequestPacketClass(RawPacketClass& raw) { raw.Read_Long(PlayerID); }

// The payload has the same form as those of Logoff and Start, a single PlayerID, so the type
// number alone tells a reader which message it is.
std::unique_ptr<RawPacketClass> LogoffRequestPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(PlayerID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t LogoffRequestPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Logoff Request {PlayerID=%d}", PlayerID);
}

// ---- Logoff confirmations ----

std::unique_ptr<RawPacketClass> LogoffConfirmationPacketClass::Build_Raw_Packet() {
  // There are no fields to write, so the type number is the whole message.
  return Finish_Raw_Packet(Begin_Raw_Packet(TYPE));
}

// The packet carries no data for the handler; its arrival is the news.
bool LogoffConfirmationPacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Logoff_Confirmation);
}

int32_t LogoffConfirmationPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Logoff Confirmation");
}

// Built just like type 172. What differs is the type number and Close_Channel_After_Send, which
// answers true for this class.
std::unique_ptr<RawPacketClass> LogoffConfirmationClosePacketClass::Build_Raw_Packet() {
  return Finish_Raw_Packet(Begin_Raw_Packet(TYPE));
}

int32_t LogoffConfirmationClosePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Logoff Confirmation");
}
