// The client's handling of messages it never expects to receive: each reports and answers true, so
// the session drops the message and goes on draining its connection.

#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkavatarlist.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkdialog.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkhandoff.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pkmanufacture.h"
#include "app/Packets/pkserverparams.h"
#include "app/Packets/pksound_skill.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pktime.h"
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

bool MissionForfeitPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool MissionDismissPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ManufactureCategoryRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ManufactureCategoryPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ManufactureSetItemPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool RefinerySetItemPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ManufactureSetSlotPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ManufactureActionPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool PetitionStuckPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool UITriggerPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool SkillPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool AbilityPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ItemStatesPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool InventoryPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool TurnPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool TiltPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool MovePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool RequestTargetPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool RequestTargetTargetPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool DebugPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool LoginPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool LogoffPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool LogoffRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool LogoffConfirmationClosePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool MasterJoinPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ServerReadyPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool RequestSkillStringsPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool StarbaseRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ModeRequestPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool BroadcastPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool RequestVersionPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool RequestTransformChangePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ServerStopPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool RequestTimePacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool OptionPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}

bool ActionPacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return true;
}
