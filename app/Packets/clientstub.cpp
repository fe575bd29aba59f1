// The client's handling of messages it never expects to receive: each reports and answers true, so
// the session drops the message and goes on draining its connection.

#include "app/Packets/pkavatarlist.h"
#include "app/Packets/pkchatproxy.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkconfirm_cta_group.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkguild.h"
#include "app/Packets/pknote_decal.h"
#include "app/Packets/pkversion.h"
#include "base/report/debug_report.h"

bool VersionRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GlobalTicketRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GlobalDeleteCharacterPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GlobalCreateCharacterPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GlobalNotePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GlobalConnectPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GlobalHelloPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GlobalPlayerStatusPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool CreateCharacterPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool CreateCharacterPacketClass::Process_Server_Request(void*) {
  G_ASSERT(0);
  return true;
}

bool DeleteCharacterPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

// Guilds, confirmed actions and groups, chat, notes, find-player and ship names: the requests the
// client sends and the messages that pass among the servers.

bool GuildPlayerOnlinePacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildAdjustContribPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildStatusUpdatePacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildBeginCreationPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildLeaderAcceptClientPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildLeaderAcceptSectorPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildRecruitConfirmGuildPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildRecruitAcceptClientPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildRecruitAcceptSectorPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildSimpleGuildSectorPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildSimpleClientSectorPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildSimpleSectorGuildPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildMessageGuildPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildGMRenameConfirmGuildPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildGMRenameAcceptSectorPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildDeletePlayerPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GuildPlayerInfoDeletedPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GroupServerLoginPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GroupServerRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GroupServerResponsePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GroupServerCreatePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GroupServerUpdatePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool CTARequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ConfirmedActionResponsePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ClientChatPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ClientChatRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ChatBasicRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ChatProxyLoginPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ChatProxyRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ChatProxyResponsePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ChatProxyResponseListPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ChatProxyEventPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ShipNameValidatePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool FindPlayerRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool FindPlayerResponsePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}
