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
class PlayerObjectRelationshipPacket;
class PlayerObjectReactionUpdatePacket;
class PlayerObjectIsAttackingUpdatePacket;
class OpenInterfacePacketClass;
class HullUpgradePacketClass;
class LootHulkPermissionPacketClass;
class ManufactureSetPacketClass;
class SoundPacketClass;
class SoundCommandPacketClass;
class ClickIndicatorPacketClass;
class DamagePacketClass;
class TradePacketClass;
class ItemBasePacketClass;
class ChangeBaseAssetPacketClass;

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

  // Relationships, cockpit notices, manufacturing, sounds, damage, items and trade.
  virtual void On_Relationship(const PlayerObjectRelationshipPacket& message);             // type 123
  virtual void On_Reaction_Updates(const PlayerObjectReactionUpdatePacket& message);       // type 124
  virtual void On_Attacker_Updates(const PlayerObjectIsAttackingUpdatePacket& message);    // type 125
  virtual void On_Open_Interface(const OpenInterfacePacketClass& message);                 // type 97
  virtual void On_Hull_Upgrade(const HullUpgradePacketClass& message);                     // type 85
  virtual void On_Loot_Hulk_Permission(const LootHulkPermissionPacketClass& message);      // type 126
  virtual void On_Manufacture_Set(const ManufactureSetPacketClass& message);               // type 119
  // The channel of a sound or sound command is at least 0 (read refuses below); the handler must
  // refuse channels from SOUND_CHANNEL_COUNT up.
  virtual void On_Sound(const SoundPacketClass& message);                                  // type 101
  virtual void On_Sound_Command(const SoundCommandPacketClass& message);                   // type 102
  virtual void On_Click_Indicator(const ClickIndicatorPacketClass& message);               // type 100
  virtual void On_Damage(const DamagePacketClass& message);                                // type 95
  virtual void On_Trade(const TradePacketClass& message);                                  // type 30
  virtual void On_Item_Base(const ItemBasePacketClass& message);                           // type 35
  virtual void On_Change_Base_Asset(const ChangeBaseAssetPacketClass& message);            // type 36
};
