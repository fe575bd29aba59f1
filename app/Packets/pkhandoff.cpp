/*
 * Turns the packets that move a player between servers into raw packets and back, and describes
 * them as text for display. Each constructor reads its fields in the order the matching
 * Build_Raw_Packet writes them, so the two must change together. The builders return null when
 * Begin_Raw_Packet gives them no packet to fill. Server_Ready holds its address and port in wire
 * byte order, and the host getters swap them on demand.
 */
#include "app/Packets/pkhandoff.h"

#include "app/Packets/pk_fields.h"

// ---- Server_Ready ----

ServerReadyPacketClass::ServerReadyPacketClass(RawPacketClass& raw) {
  raw.Read_Long(Sector);
  // The address and port bytes are kept in the order they came, as memory holds them.
  Read_Unsigned(raw, IP);
  // Read_Short fills a signed value, so the port goes through a temporary. If the read fails, Port
  // keeps the value it already had.
  int16_t port = 0;
  if (raw.Read_Short(port)) Port = static_cast<uint16_t>(port);
}

std::unique_ptr<RawPacketClass> ServerReadyPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long(Sector);
  Write_Unsigned(*raw, IP);
  raw->Write_Short(static_cast<int16_t>(Port));
  return Finish_Raw_Packet(std::move(raw));
}

// Reverses the four bytes: a stored 0x0100007F becomes 0x7F000001, which is 127.0.0.1.
uint32_t ServerReadyPacketClass::Get_Host_IP() const {
  return (IP & 0xFFu) << 24 | (IP & 0xFF00u) << 8 | (IP >> 8 & 0xFF00u) | IP >> 24;
}

// Swaps the two bytes: a stored 0x901F becomes 0x1F90, port 8080.
uint16_t ServerReadyPacketClass::Get_Host_Port() const {
  return static_cast<uint16_t>((Port & 0xFFu) << 8 | Port >> 8);
}

// Prints the address and port as stored, without swapping, unlike Client_Redirect below.
int32_t ServerReadyPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {Sector=%d IP=%x Port=%hd}", "Server_Ready", Sector, IP,
                       static_cast<int16_t>(Port));
}

// ---- Client_Redirect ----

bool ClientRedirectPacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Client_Redirect);
}

// Prints host order values. The port is shown as a signed short, so 40000 appears as -25536.
int32_t ClientRedirectPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {IP=%x Port=%hd}", "Client_Redirect", Get_Host_IP(),
                       static_cast<int16_t>(Get_Host_Port()));
}

// ---- Server_Handoff ----

ServerHandoffPacketClass::ServerHandoffPacketClass(RawPacketClass& raw) {
  raw.Read_Sub_Object(&Ticket);
  raw.Read_Short_String(&SourceSector);
  raw.Read_Short_String(&SourceSystem);
  raw.Read_Short_String(&DestName);
  raw.Read_Short_String(&DestSystem);
}

// Must count the same five parts that Build_Raw_Packet writes; a field added there needs its size
// added here.
int32_t ServerHandoffPacketClass::Get_Payload_Size() {
  return Ticket.Get_Size() + Short_String_Size(SourceSector) + Short_String_Size(SourceSystem) +
         Short_String_Size(DestName) + Short_String_Size(DestSystem);
}

std::unique_ptr<RawPacketClass> ServerHandoffPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Sub_Object(Ticket);
  raw->Write_Short_String(SourceSector);
  raw->Write_Short_String(SourceSystem);
  raw->Write_Short_String(DestName);
  raw->Write_Short_String(DestSystem);
  return Finish_Raw_Packet(std::move(raw));
}

bool ServerHandoffPacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Server_Handoff);
}

// The destination sector number comes from the ticket, while the other four values are the
// packet's own strings.
int32_t ServerHandoffPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size,
                       "Server_Handoff { Dest Sector=%d  Name=%s  System=%s --- Source Sector=%s  Source System=%s}",
                       static_cast<int32_t>(Ticket.Sector), DestName.c_str(), DestSystem.c_str(),
                       SourceSector.c_str(), SourceSystem.c_str());
}

// ---- Master_Join ----

MasterJoinPacketClass::MasterJoinPacketClass(RawPacketClass& raw) { raw.Read_Sub_Object(&Ticket); }

std::unique_ptr<RawPacketClass> MasterJoinPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Sub_Object(Ticket);
  return Finish_Raw_Packet(std::move(raw));
}

// Gives only the packet name and leaves the ticket's contents out of the text.
int32_t MasterJoinPacketClass::Describe(char* buffer, int32_t size) { return Describe_Text(buffer, size, "Master_Join"); }
