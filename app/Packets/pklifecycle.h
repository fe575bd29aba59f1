#pragma once
// The client's stay in a sector and the objects in it: the login into a sector server, the start of
// play, the creation and removal of an object, and the logoff exchange.
//
//   type   2  LoginPacketClass                    client  login ticket (52), TimeSent (uint32 LE),
//                                                         GMName (65 bytes), Value (int32 LE)      125
//   type   3  LogoffPacketClass                   server  PlayerID (int32 LE)                         4
//   type   4  CreatePacketClass                   server  GameID (int32), Scale (float),
//                                                         BaseAsset (int16), Type (int8),
//                                                         HSV (three floats)                         23
//   type   5  StartPacketClass                    server  PlayerID                                    4
//   type   6  RemovePacketClass                   server  GameID                                      4
//   type 171  LogoffRequestPacketClass            client  PlayerID                                    4
//   type 172  LogoffConfirmationPacketClass       server  nothing                                     0
//   type 173  LogoffConfirmationClosePacketClass  server  nothing                                     0
// Logoff, Remove and type 173 close their channel once sent; Create and Remove answer Get_Channel with
// a member kept beside their fields (not on the wire; -1 in a received message). The client receives
// Create, Start, Remove and type 172; the others reaching it are reported and dropped.

#include <cstdint>
#include <memory>

#include "app/Packets/login_ticket.h"
#include "app/packet_base/pk.h"
#include "engine/math/vector3.h"

constexpr int GM_NAME_FIELD = 65;  // bytes on the wire: at most 64 characters, then zeros

class LoginPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 2;
  // Copies the ticket; the name (or none) is cut to 64 characters and the field is zero after it.
  LoginPacketClass(const LoginTicketClass& ticket, const char* gm_name, int32_t value);
  // Reads the ticket, TimeSent, GMName and Value; TimeReceived is the program clock at arrival.
  explicit LoginPacketClass(RawPacketClass& raw);

  // A login made here takes the program clock as TimeSent each time it is built; one read from the wire
  // keeps the TimeSent it came with.
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return Ticket.Get_Size() + 8 + GM_NAME_FIELD; }
  int32_t Describe(char* buffer, int32_t size) override;

  LoginTicketClass Ticket;
  uint32_t TimeSent = 0;
  uint32_t TimeReceived = 0;           // not on the wire
  char GMName[GM_NAME_FIELD + 1] = {};  // one byte more than the wire, so the text always ends
  int32_t Value = 0;
  uint32_t Reserved[3] = {};  // cleared, never sent

 private:
  bool StampOnBuild = false;
};

// The server tells another server that a player has left (never received by the client).
class LogoffPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 3;
  explicit LogoffPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;
  bool Close_Channel_After_Send() override { return true; }

  int32_t PlayerID = 0;
};

// A new object in the sector; Type is the object kind that selects its client class.
class CreatePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 4;
  explicit CreatePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 23; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }

  int32_t GameID = 0;
  float Scale = 0.0f;
  int16_t BaseAsset = 0;
  int8_t Type = 0;
  Vector3 HSV;
  int32_t Channel = -1;
};

// Play starts; PlayerID is the id of the player's own object.
class StartPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 5;
  explicit StartPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
};

class RemovePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 6;
  explicit RemovePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }
  bool Close_Channel_After_Send() override { return true; }

  int32_t GameID = 0;
  int32_t Channel = -1;
};

// The player asks to leave the sector.
class LogoffRequestPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 171;
  explicit LogoffRequestPacketClass(int32_t player_id) : PlayerID(player_id) {}
  explicit LogoffRequestPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t PlayerID = 0;
};

// The server agrees to the logoff.
class LogoffConfirmationPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 172;
  explicit LogoffConfirmationPacketClass(RawPacketClass&) {}

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 0; }
  int32_t Describe(char* buffer, int32_t size) override;
};

// The same agreement, after which the channel closes (never received by the client).
class LogoffConfirmationClosePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 173;
  explicit LogoffConfirmationClosePacketClass(RawPacketClass&) {}

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 0; }
  int32_t Describe(char* buffer, int32_t size) override;
  bool Close_Channel_After_Send() override { return true; }
};
