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

// Guilds, confirmed actions and groups, chat, notes, sub-parts and decals.

void PacketSessionClass::On_Guild_Recruit_Confirm(const GuildRecruitConfirmSectorPacket&) {
  DEBUG_WARN("packet", "guild recruiting question reached a session that does not handle it");
}

void PacketSessionClass::On_Guild_Question(const GuildSimpleSectorClientPacket&) {
  DEBUG_WARN("packet", "guild question reached a session that does not handle it");
}

void PacketSessionClass::On_Guild_Message(const GuildMessageSectorPacket&) {
  DEBUG_WARN("packet", "guild message reached a session that does not handle it");
}

void PacketSessionClass::On_Guild_Rename_Confirm(const GuildGMRenameConfirmSectorPacket&) {
  DEBUG_WARN("packet", "guild rename question reached a session that does not handle it");
}

void PacketSessionClass::On_CTA_Response(const CTAResponsePacketClass&) {
  DEBUG_WARN("packet", "group reply reached a session that does not handle it");
}

void PacketSessionClass::On_Confirmed_Action_Offer(const ConfirmedActionOfferPacketClass&) {
  DEBUG_WARN("packet", "confirmed-action offer reached a session that does not handle it");
}

void PacketSessionClass::On_Confirmed_Action_Timeout(const ConfirmedActionTimeoutPacketClass&) {
  DEBUG_WARN("packet", "confirmed-action timeout reached a session that does not handle it");
}

void PacketSessionClass::On_Chat_List(const ClientChatListPacketClass&) {
  DEBUG_WARN("packet", "chat list reached a session that does not handle it");
}

void PacketSessionClass::On_Chat_Event(const ClientChatEventPacketClass&) {
  DEBUG_WARN("packet", "chat event reached a session that does not handle it");
}

void PacketSessionClass::On_Chat_Error(const ClientChatErrorPacketClass&) {
  DEBUG_WARN("packet", "chat outcome reached a session that does not handle it");
}

void PacketSessionClass::On_Decals(const DecalPacketClass&) {
  DEBUG_WARN("packet", "decal list reached a session that does not handle it");
}

void PacketSessionClass::On_Name_Decal(const NameDecalPacketClass&) {
  DEBUG_WARN("packet", "name plate reached a session that does not handle it");
}

void PacketSessionClass::On_Sub_Parts(const SubPartsPacket&) {
  DEBUG_WARN("packet", "sub-part list reached a session that does not handle it");
}

void PacketSessionClass::On_Note_List(const NoteListPacketClass&) {
  DEBUG_WARN("packet", "note list reached a session that does not handle it");
}

void PacketSessionClass::On_Note_Content(const NoteContentPacketClass&) {
  DEBUG_WARN("packet", "note content reached a session that does not handle it");
}
