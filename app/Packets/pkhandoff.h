#pragma once
// Moving a client that holds a login ticket from one server to the next.
//
//   type 49  MasterJoinPacketClass     client to sector server: the login ticket (52 bytes)          52
//   type 50  ClientRedirectPacketClass sector server to client: as Server_Ready; the client connects
//                                      to IP and Port and ignores Sector                           10
//   type 54  ServerHandoffPacketClass  sector server to client: the ticket for the destination sector,
//                                      then SourceSector, SourceSystem, DestName, DestSystem
//                                      (string16 each)                          52 + lengths + 4 x 2
//   type 55  ServerReadyPacketClass    between servers: Sector (int32 LE), IP (4 bytes), Port (2 bytes) 10
// IP and Port travel in network byte order (10.0.0.1:5000 is 0A 00 00 01, 13 88). The members hold
// those bytes as they lie in memory on this little-endian program (IP 10.0.0.1 is 0x0100000A);
// Get_Host_IP and Get_Host_Port give the values in host order.
// All four keep the default transport values. The client receives Client_Redirect and Server_Handoff;
// Master_Join and Server_Ready reaching it are reported and dropped.

#include <cstdint>
#include <memory>
#include <string>

#include "app/Packets/login_ticket.h"
#include "app/packet_base/pk.h"

class ServerReadyPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 55;
  explicit ServerReadyPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 10; }
  // The members as they are held, without byte-order conversion.
  int32_t Describe(char* buffer, int32_t size) override;
  // The message's type number, which Build_Raw_Packet writes.
  virtual int16_t Get_Type() { return TYPE; }

  // 10.0.0.1 gives 0x0A000001; port 5000 gives 5000.
  uint32_t Get_Host_IP() const;
  uint16_t Get_Host_Port() const;

  int32_t Sector = 0;
  uint32_t IP = 0;    // network order, as held in memory
  uint16_t Port = 0;  // network order, as held in memory
};

class ClientRedirectPacketClass : public ServerReadyPacketClass {
 public:
  static constexpr int16_t TYPE = 50;
  explicit ClientRedirectPacketClass(RawPacketClass& raw) : ServerReadyPacketClass(raw) {}

  bool Process_Packet(PacketSessionClass* instance) override;
  // The address and port in host order.
  int32_t Describe(char* buffer, int32_t size) override;
  int16_t Get_Type() override { return TYPE; }
};

class ServerHandoffPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 54;
  explicit ServerHandoffPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;

  LoginTicketClass Ticket;  // for the destination sector, whose number it carries
  std::string SourceSector;
  std::string SourceSystem;
  std::string DestName;
  std::string DestSystem;
};

class MasterJoinPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 49;
  // Copies the ticket.
  explicit MasterJoinPacketClass(const LoginTicketClass& ticket) : Ticket(ticket) {}
  explicit MasterJoinPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return Ticket.Get_Size(); }
  int32_t Describe(char* buffer, int32_t size) override;

  LoginTicketClass Ticket;
  uint32_t Unsent = 0;  // kept beside the ticket, never sent
};
