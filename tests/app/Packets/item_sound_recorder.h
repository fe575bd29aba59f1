/*
 * Turns handler calls into short text lines that a test can compare as a list. A test passes a
 * recorder to a message's Process_Packet, which calls back into one of the overrides; the override
 * gives Note a label and one number, and Note appends the line to Calls. Describe_Line is separate
 * and needs no session.
 */
#pragma once
// A session that records which of the game-session operations the received relationship, cockpit,
// manufacturing, sound, damage, item and trade messages call, one line each; and a message's
// describe line as a string.

#include <string>
#include <vector>

#include "app/Packets/packet_session.h"
#include "app/Packets/pk_player_object_relationship.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pkmanufacture.h"
#include "app/Packets/pksound_skill.h"

struct ItemSoundRecorder : PacketSessionClass {
  void On_Relationship(const PlayerObjectRelationshipPacket& m) override { Note("relationship", m.ObjectID); }
  void On_Reaction_Updates(const PlayerObjectReactionUpdatePacket& m) override {
    // List messages are noted by their number of entries, not by their contents.
    Note("reactions", static_cast<int>(m.Entries.size()));
  }
  void On_Attacker_Updates(const PlayerObjectIsAttackingUpdatePacket& m) override {
    Note("attackers", static_cast<int>(m.ObjectIDs.size()));
  }
  void On_Open_Interface(const OpenInterfacePacketClass& m) override { Note("open interface", m.UIType); }
  void On_Hull_Upgrade(const HullUpgradePacketClass& m) override { Note("hull upgrade", m.HullUpgradeLevel); }
  void On_Loot_Hulk_Permission(const LootHulkPermissionPacketClass& m) override { Note("loot", m.HulkGameID); }
  void On_Manufacture_Set(const ManufactureSetPacketClass& m) override { Note("manufacture set", m.ManufactureID); }
  // The name becomes part of the label, so a test can check both name and channel.
  void On_Sound(const SoundPacketClass& m) override { Note(std::string("sound ") + m.Get_Sound_Name(), m.Channel); }
  void On_Sound_Command(const SoundCommandPacketClass& m) override { Note("sound command", m.Command); }
  void On_Click_Indicator(const ClickIndicatorPacketClass& m) override { Note("click indicator", m.ObjID); }
  void On_Damage(const DamagePacketClass& m) override { Note("damage", m.Victim); }
  void On_Trade(const TradePacketClass& m) override { Note("trade", m.PartnerID); }
  void On_Item_Base(const ItemBasePacketClass& m) override { Note("item base", m.ItemTemplateID); }
  void On_Change_Base_Asset(const ChangeBaseAssetPacketClass& m) override { Note("base asset", m.GameID); }

  // Joins label and number with one space: "relationship" and 258 give "relationship 258".
  void Note(const std::string& what, int value) { Calls.push_back(what + " " + std::to_string(value)); }
  // Lines in call order. Nothing here clears them, so use a new recorder for each message.
  std::vector<std::string> Calls;
};

// The return builds a string from the local array before it goes away, so Describe must leave a
// terminated text within 512 bytes.
inline std::string Describe_Line(PacketClass& packet) {
  char text[512];
  packet.Describe(text, sizeof text);
  return text;
}
