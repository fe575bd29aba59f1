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
