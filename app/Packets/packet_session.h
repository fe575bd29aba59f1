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
class GadgetPacketClass;
class QueueMessageLinePacketClass;
class PushMessageLinePacketClass;
class SuperLinePacketClass;
class ClearMessageLinePacketClass;
class StarbaseAvatarUpdatePacketClass;
class StarbaseAvatarRoomUpdatePacketClass;
class WarpIndexPacketClass;
class NavigationPacketClass;
class NavDeletePacketClass;
class GalaxyMapPacketClass;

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

  // Gadgets, message lines, starbase avatars, warps, navigation and the galaxy map.
  // A gadget of the interface driven by name (type 98).
  virtual void On_Gadget(const GadgetPacketClass& message);
  // A message line queued (31) or pushed ahead of the queue (32), a super line (33), clearing the
  // lines (34).
  virtual void On_Queue_Message_Line(const QueueMessageLinePacketClass& message);
  virtual void On_Push_Message_Line(const PushMessageLinePacketClass& message);
  virtual void On_Super_Line(const SuperLinePacketClass& message);
  virtual void On_Clear_Message_Line(const ClearMessageLinePacketClass& message);
  // Another avatar in the starbase moved (144) or changed rooms (146).
  virtual void On_Starbase_Avatar_Update(const StarbaseAvatarUpdatePacketClass& message);
  virtual void On_Starbase_Avatar_Room_Update(const StarbaseAvatarRoomUpdatePacketClass& message);
  // The position reached in the warp route (142).
  virtual void On_Warp_Index(const WarpIndexPacketClass& message);
  // An object's navigation entry (139) and its removal (140).
  virtual void On_Navigation(const NavigationPacketClass& message);
  virtual void On_Nav_Delete(const NavDeletePacketClass& message);
  // Galaxy-map data (137).
  virtual void On_Galaxy_Map(const GalaxyMapPacketClass& message);
};
