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

// ---- Relationships, cockpit notices, manufacturing, sounds, damage, items and trade ----

void PacketSessionClass::On_Relationship(const PlayerObjectRelationshipPacket&) {
  DEBUG_WARN("packet", "relationship reached a session that does not handle it");
}

void PacketSessionClass::On_Reaction_Updates(const PlayerObjectReactionUpdatePacket&) {
  DEBUG_WARN("packet", "reaction updates reached a session that does not handle it");
}

void PacketSessionClass::On_Attacker_Updates(const PlayerObjectIsAttackingUpdatePacket&) {
  DEBUG_WARN("packet", "attacker updates reached a session that does not handle it");
}

void PacketSessionClass::On_Open_Interface(const OpenInterfacePacketClass&) {
  DEBUG_WARN("packet", "open-interface message reached a session that does not handle it");
}

void PacketSessionClass::On_Hull_Upgrade(const HullUpgradePacketClass&) {
  DEBUG_WARN("packet", "hull upgrade reached a session that does not handle it");
}

void PacketSessionClass::On_Loot_Hulk_Permission(const LootHulkPermissionPacketClass&) {
  DEBUG_WARN("packet", "loot permission reached a session that does not handle it");
}

void PacketSessionClass::On_Manufacture_Set(const ManufactureSetPacketClass&) {
  DEBUG_WARN("packet", "manufacturing selection reached a session that does not handle it");
}

void PacketSessionClass::On_Sound(const SoundPacketClass&) {
  DEBUG_WARN("packet", "sound reached a session that does not handle it");
}

void PacketSessionClass::On_Sound_Command(const SoundCommandPacketClass&) {
  DEBUG_WARN("packet", "sound command reached a session that does not handle it");
}

void PacketSessionClass::On_Click_Indicator(const ClickIndicatorPacketClass&) {
  DEBUG_WARN("packet", "click indicator reached a session that does not handle it");
}

void PacketSessionClass::On_Damage(const DamagePacketClass&) {
  DEBUG_WARN("packet", "damage report reached a session that does not handle it");
}

void PacketSessionClass::On_Trade(const TradePacketClass&) {
  DEBUG_WARN("packet", "trade action reached a session that does not handle it");
}

void PacketSessionClass::On_Item_Base(const ItemBasePacketClass&) {
  DEBUG_WARN("packet", "item template reached a session that does not handle it");
}

void PacketSessionClass::On_Change_Base_Asset(const ChangeBaseAssetPacketClass&) {
  DEBUG_WARN("packet", "base asset change reached a session that does not handle it");
}
