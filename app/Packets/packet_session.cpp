#include "app/Packets/packet_session.h"

#include "base/report/debug_report.h"

void PacketSessionClass::On_Version_Response(int32_t status) {
  DEBUG_WARN("packet", "version response %d reached a session that does not handle it", status);
}

void PacketSessionClass::On_Ticket(const GlobalTicketPacketClass&) {
  DEBUG_WARN("packet", "ticket reached a session that does not handle it");
}

void PacketSessionClass::On_Global_Error(const GlobalErrorPacketClass&) {
  DEBUG_WARN("packet", "global error reached a session that does not handle it");
}

void PacketSessionClass::On_Character_List(const AvatarListPacketClass&) {
  DEBUG_WARN("packet", "character list reached a session that does not handle it");
}

// ---- gadgets, message lines, starbase avatars, warps, navigation, galaxy map ----

void PacketSessionClass::On_Gadget(const GadgetPacketClass&) {
  DEBUG_WARN("packet", "gadget control reached a session that does not handle it");
}

void PacketSessionClass::On_Queue_Message_Line(const QueueMessageLinePacketClass&) {
  DEBUG_WARN("packet", "queued message line reached a session that does not handle it");
}

void PacketSessionClass::On_Push_Message_Line(const PushMessageLinePacketClass&) {
  DEBUG_WARN("packet", "pushed message line reached a session that does not handle it");
}

void PacketSessionClass::On_Super_Line(const SuperLinePacketClass&) {
  DEBUG_WARN("packet", "super line reached a session that does not handle it");
}

void PacketSessionClass::On_Clear_Message_Line(const ClearMessageLinePacketClass&) {
  DEBUG_WARN("packet", "clearing of the message lines reached a session that does not handle it");
}

void PacketSessionClass::On_Starbase_Avatar_Update(const StarbaseAvatarUpdatePacketClass&) {
  DEBUG_WARN("packet", "starbase avatar update reached a session that does not handle it");
}

void PacketSessionClass::On_Starbase_Avatar_Room_Update(const StarbaseAvatarRoomUpdatePacketClass&) {
  DEBUG_WARN("packet", "starbase room update reached a session that does not handle it");
}

void PacketSessionClass::On_Warp_Index(const WarpIndexPacketClass&) {
  DEBUG_WARN("packet", "warp index reached a session that does not handle it");
}

void PacketSessionClass::On_Navigation(const NavigationPacketClass&) {
  DEBUG_WARN("packet", "navigation entry reached a session that does not handle it");
}

void PacketSessionClass::On_Nav_Delete(const NavDeletePacketClass&) {
  DEBUG_WARN("packet", "navigation deletion reached a session that does not handle it");
}

void PacketSessionClass::On_Galaxy_Map(const GalaxyMapPacketClass&) {
  DEBUG_WARN("packet", "galaxy-map data reached a session that does not handle it");
}
