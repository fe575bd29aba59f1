#pragma once
// Messages the server sends about how the world's objects stand towards the player, and a few
// cockpit notices:
//
//   type 123  PlayerObjectRelationshipPacket       ObjectID (int32 BE), Reaction (int32 LE),
//                                                  IsAttacking (byte)                        9 bytes
//   type 124  PlayerObjectReactionUpdatePacket     count (uint32 BE), then per entry ObjectID
//                                                  (int32 BE) and Reaction (int32 LE)   4 + 8 a entry
//   type 125  PlayerObjectIsAttackingUpdatePacket  Attacking (byte), count (uint32 BE), then the
//                                                  ids (int32 BE)                        5 + 4 an id
//   type  97  OpenInterfacePacketClass             UIChange, UIType (int32 LE)                8 bytes
//   type  85  HullUpgradePacketClass               ShipID, HullUpgradeLevel (int32 LE)        8 bytes
//   type 126  LootHulkPermissionPacketClass        HulkGameID (int32 BE)                      4 bytes
//
// A reaction is 0 "Attack", 1 "Shun", 2 "Friendly" or 3 "Adoration"; other values are carried and
// describe as "BadReaction". A received list count that the rest of the payload cannot hold drops
// the message. The client builds none of these; it hands each received one to its session.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/shared/game_def_text.h"
#include "app/packet_base/pk.h"

class PlayerObjectRelationshipPacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 123;
  static constexpr const char* DISPLAY_NAME = "Relationship";
  static constexpr int32_t RECEIVED_PRIORITY = -63;

  explicit PlayerObjectRelationshipPacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 9; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }
  int32_t Get_Priority() override { return Priority; }

  PlayerObjectRelationship Get_Relationship() const { return {Reaction, IsAttacking != 0}; }

  int32_t ObjectID = -1;
  int32_t Reaction = 1;
  uint8_t IsAttacking = 0;  // non-zero: the object attacks the player
  int32_t Channel = -1;     // transport values set by the sending side; never sent
  int32_t Priority = RECEIVED_PRIORITY;
};

class PlayerObjectReactionUpdatePacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 124;
  static constexpr const char* DISPLAY_NAME = "Reaction Updates";

  struct Entry {
    int32_t ObjectID = -1;
    int32_t Reaction = 1;
  };

  // Walks the entries in list order. Reading past the end is reported and gives a neutral entry.
  class Iterator {
   public:
    explicit Iterator(const std::vector<Entry>& entries) : Entries(entries) {}
    bool Is_Done() const { return Position >= Entries.size(); }
    // The current entry; {ObjectID -1, Reaction 1} after a report once the walk is done.
    Entry Get_Current() const;
    void Next() {
      if (!Is_Done()) ++Position;
    }

   private:
    const std::vector<Entry>& Entries;
    size_t Position = 0;
  };

  explicit PlayerObjectReactionUpdatePacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Priority() override { return Priority; }

  // A new iterator over the entries, owned by the caller; valid while the message lives.
  std::unique_ptr<Iterator> Get_Iterator() const { return std::make_unique<Iterator>(Entries); }

  std::vector<Entry> Entries;
  int32_t Priority = 0;  // set by the sending side; never sent
};

class PlayerObjectIsAttackingUpdatePacket : public PacketClass {
 public:
  static constexpr int16_t TYPE = 125;
  static constexpr const char* DISPLAY_NAME = "Attacker Updates";

  // Walks the ids in list order. Reading past the end is reported and gives the id -1.
  class Iterator {
   public:
    explicit Iterator(const std::vector<int32_t>& ids) : Ids(ids) {}
    bool Is_Done() const { return Position >= Ids.size(); }
    int32_t Get_Current() const;
    void Next() {
      if (!Is_Done()) ++Position;
    }

   private:
    const std::vector<int32_t>& Ids;
    size_t Position = 0;
  };

  explicit PlayerObjectIsAttackingUpdatePacket(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Priority() override { return Priority; }

  std::unique_ptr<Iterator> Get_Iterator() const { return std::make_unique<Iterator>(ObjectIDs); }

  uint8_t Attacking = 0;  // non-zero: the listed objects now attack the player; zero: they stopped
  std::vector<int32_t> ObjectIDs;
  int32_t Priority = 0;  // set by the sending side; never sent
};

class OpenInterfacePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 97;
  static constexpr const char* DISPLAY_NAME = "Open_Interface";
  static constexpr int32_t UI_HARVESTING = 0;  // the cockpit's harvesting display

  explicit OpenInterfacePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t UIChange = 0;  // 0 opens the display, anything else closes it
  int32_t UIType = 0;
};

class HullUpgradePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 85;
  static constexpr const char* DISPLAY_NAME = "HullUpgrade";

  explicit HullUpgradePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 8; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t ShipID = 0;
  int32_t HullUpgradeLevel = 0;
};

class LootHulkPermissionPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 126;
  static constexpr const char* DISPLAY_NAME = "Loot Hulk Permission";

  explicit LootHulkPermissionPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t HulkGameID = -1;
};
