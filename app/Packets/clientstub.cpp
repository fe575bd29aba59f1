// The client's handling of messages it never expects to receive: each reports and answers true, so
// the session drops the message and goes on draining its connection.

#include "app/Packets/gameedit/pkgekv.h"
#include "app/Packets/gameedit/pkgeobj.h"
#include "app/Packets/gameedit/pkgespwn.h"
#include "app/Packets/pkavatarlist.h"
#include "app/Packets/pkgadget.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pknavigation.h"
#include "app/Packets/pkserverlock.h"
#include "app/Packets/pktask.h"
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

// Gadget requests, fire, the game editor, the servers' task, lock, container and GPS messages, and
// the client's own starbase, warp and galaxy-map requests.

bool RequestGadgetPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool FirePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool FireEquippedPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GameEditorEmptyPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GameEditorBlockPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GameEditorLoginPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GameEditorDeletePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GameEditorMovePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GameEditorClonePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GameEditorRequestKeyValuesPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GameEditorCancelKeyValuesPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GameEditorModifyKeyValuesPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GameEditorRequestPlanetUnitDetailsPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool TaskHelloPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool SectorHelloPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool TaskCommandPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool TaskEchoPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool PlayerStatusPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool SectorListPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool RequestSectorListPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GPSRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GPSResponsePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool DirLockPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GlobalLockPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GlobalContainerRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GlobalContainerResponsePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool StarbaseAvatarChangePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool StarbaseRoomChangePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool WarpPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool GalaxyMapRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}
