// The client's handling of messages it never expects to receive: each reports and answers true, so
// the session drops the message and goes on draining its connection.

#include "app/Packets/pkavatarlist.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pktalktree.h"
#include "app/Packets/pkverb.h"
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

bool IncapacitanceDetailsRequestPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool IncapacitanceDistressBeaconPacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool RequestRescuePacket::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool TriggerEmotePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool UseInventoryItemPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ChatstreamPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool VerbRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool SelectTalkTreePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}
