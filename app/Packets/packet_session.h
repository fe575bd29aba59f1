#pragma once
// PacketSessionClass: what a received message is processed against.
//
// A connection's user hands each received message to its Process_Packet together with the session
// that owns the connection (the login task, later the game client). The messages that the login
// flow receives call one of the operations below; a session that does not expect such a message
// keeps the default, which reports it and does nothing, so the message is dropped.

#include <cstdint>

class GlobalTicketPacketClass;
class GlobalErrorPacketClass;
class AvatarListPacketClass;

class PacketSessionClass {
 public:
  virtual ~PacketSessionClass() = default;

  // The global server's verdict on the client's version (type 1).
  virtual void On_Version_Response(int32_t status);
  // The ticket answer to a ticket request (type 106).
  virtual void On_Ticket(const GlobalTicketPacketClass& message);
  // An error of the global server (type 112).
  virtual void On_Global_Error(const GlobalErrorPacketClass& message);
  // The account's five character slots and its galaxies (type 107).
  virtual void On_Character_List(const AvatarListPacketClass& message);
};
