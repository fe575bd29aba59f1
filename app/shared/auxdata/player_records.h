/*
 * Lays out the player's and the ship's data as typed, nested records. A leaf holds one value, a
 * record groups nodes, and an array repeats its element a fixed number of times. The pointers in a
 * class are filled by its constructor and lead to the child nodes, so a value is reached by
 * walking members down from PlayerRecordClass or ShipRecordClass. PolicyRootNode supplies the
 * replication side of both roots, and the other records know nothing of it.
 */
#pragma once
// The records the server keeps of the player: the player record (money, experience, skills, stored
// inventories, missions, reputation, group) and the ship record of the player's ship. Both roots are
// named "Hull" and build their replication policy when attached. Members are added in wire order; the
// item and inventory records are shared with the object trees.

#include <cstdint>

#include "app/shared/auxdata/delta_array.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/delta_time.h"
#include "app/shared/auxdata/policy.h"

using IntLeaf = DeltaTemplateClass<int32_t>;
using FloatLeaf = DeltaTemplateClass<float>;
using UnsignedLeaf = DeltaTemplateClass<uint32_t>;
using BoolLeaf = DeltaTemplateClass<bool>;

// An item of any inventory (11 nodes).
class ItemRecord : public DeltaRecordClass {
 public:
  explicit ItemRecord(const char* name);
  IntLeaf* ItemTemplateID;
  IntLeaf* StackCount;
  FloatLeaf* Price;
  // A whole number, whereas Price is a float: copying 12.75 from one to the other leaves 12.
  IntLeaf* AveCost;
  FloatLeaf* Structure;
  FloatLeaf* Quality;
  DeltaStringClass* InstanceInfo;
  DeltaStringClass* InstanceActivatedEffectInfo;
  DeltaStringClass* InstanceEquipEffectInfo;
  DeltaStringClass* BuilderName;
};

class ItemEffectsRecord : public DeltaRecordClass {
 public:
  explicit ItemEffectsRecord(const char* name);
  // A float here but an int in SkillAbilityEntryRecord, where 7.5 would be cut to 7.
  FloatLeaf* Range;
  DeltaTemplateClass<EffectGeneratorUsageBF>* Usage;
  DeltaTemplateClass<TargetGeneratorSummaryBF>* Targets;
  DeltaTemplateClass<GameActionValidityBitFlag>* Validity;
};

// An equipped item: the item's members, then its readiness and effects (19 nodes).
class EquippedItemRecord : public ItemRecord {
 public:
  explicit EquippedItemRecord(const char* name);
  DeltaTimeClass* ReadyTime;
  FloatLeaf* TargetRange;
  DeltaTemplateClass<ItemStateEnum>* ItemState;
  // A nested record and not an array, so an item has exactly one set of effects; it accounts for 5
  // of the 19 nodes.
  ItemEffectsRecord* Effects;
};

using ItemArrayClass = DeltaItemArrayClass<ItemRecord>;
using EquippedItemArrayClass = DeltaItemArrayClass<EquippedItemRecord>;

// A ship's inventory (913 nodes).
class InventoryRecord : public DeltaRecordClass {
 public:
  // Creates all slots at once, filled or not. Cargo alone takes 1 + 40 * 11 = 441 of the nodes.
  explicit InventoryRecord(const char* name);
  IntLeaf* CargoSpace;
  DeltaStringClass* EquipMountModel;
  DeltaArrayClass<InvSlotStruct>* Mounts;
  // The elements are string nodes themselves, with no record around them, so a slot costs one
  // node.
  DeltaItemArrayClass<DeltaStringClass>* MountBoneNames;
  IntLeaf* FutureWeapons;
  IntLeaf* FutureDevices;
  ItemArrayClass* Cargo;
  EquippedItemArrayClass* Equipped;
  ItemArrayClass* Ammo;
  ItemArrayClass* Hull;
  ItemArrayClass* PlayerTrade;
};

// Eight nodes with the record itself. The player has 64 of these, so one more member here means 64
// more nodes in the player record.
class SkillRecord : public DeltaRecordClass {
 public:
  explicit SkillRecord(const char* name);
  IntLeaf* Level;
  IntLeaf* Value;
  IntLeaf* RecycleTime;
  DeltaTimeClass* LastActivation;
  DeltaTemplateClass<SkillLevelAvailabilityStruct>* Availability;
  IntLeaf* QuestOnlyLevels;
  IntLeaf* MaxSkillLevels;
};

// One skill ability of the player (named apart from the session's ability table, which shares a program with it).
class SkillAbilityEntryRecord : public DeltaRecordClass {
 public:
  explicit SkillAbilityEntryRecord(const char* name);
  BoolLeaf* HasAbility;
  DeltaTemplateClass<EffectGeneratorUsageBF>* Usage;
  DeltaTemplateClass<TargetGeneratorSummaryBF>* Targets;
  IntLeaf* Range;
  IntLeaf* Radius;
  DeltaTemplateClass<GameActionValidityBitFlag>* Validity;
};

using SkillArrayClass = DeltaItemArrayClass<SkillRecord>;
using SkillAbilityArrayClass = DeltaItemArrayClass<SkillAbilityEntryRecord>;

class RPGInfoRecord : public DeltaRecordClass {
 public:
  explicit RPGInfoRecord(const char* name);
  DeltaTemplateClass<RaceType>* Race;
  DeltaTemplateClass<ProfessionType>* Profession;
  SkillArrayClass* Skills;
  SkillAbilityArrayClass* SkillAbilities;
  IntLeaf* SkillPoints;
  IntLeaf* Dex;
  IntLeaf* Int;
  IntLeaf* Cha;
  // Experience and level are separate leaves for combat, trade and exploration. Nothing in the
  // record derives a level from its experience, so whoever changes one has to see to the other.
  FloatLeaf* CombatExp;
  IntLeaf* CombatLevel;
  FloatLeaf* TradeExp;
  IntLeaf* TradeLevel;
  FloatLeaf* ExploreExp;
  IntLeaf* ExploreLevel;
  IntLeaf* HullUpgradeLevel;
  // Start, end and ability number are three leaves that can change one at a time; code that sets a
  // powerup should write all three, or a reader may pair a new start with an old end.
  DeltaTimeClass* SkillPowerupStart;
  DeltaTimeClass* SkillPowerupEnd;
  IntLeaf* SkillPowerupAbilityNumber;
};

class FactionRecord : public DeltaRecordClass {
 public:
  explicit FactionRecord(const char* name);
  DeltaStringClass* Name;
  FloatLeaf* Reaction;
  IntLeaf* Order;
};

class ReputationRecord : public DeltaRecordClass {
 public:
  explicit ReputationRecord(const char* name);
  DeltaItemArrayClass<FactionRecord>* Faction;
  DeltaStringClass* Affiliation;
};

class GroupMemberRecord : public DeltaRecordClass {
 public:
  explicit GroupMemberRecord(const char* name);
  DeltaStringClass* Name;
  IntLeaf* GameID;
  DeltaTemplateClass<FormationState>* Formation;
  IntLeaf* Position;
};

class GroupInfoRecord : public DeltaRecordClass {
 public:
  explicit GroupInfoRecord(const char* name);
  BoolLeaf* IsGroupLeader;
  BoolLeaf* LookingForGroup;
  BoolLeaf* AllowGroupInvite;
  BoolLeaf* ShowNonCombatActivities;
  BoolLeaf* ForceAutoSplit;
  BoolLeaf* ForceSeqLooting;
  DeltaStringClass* FormationName;
  // Formation and Position occur here and again in each of the five Members. They are separate
  // nodes, so setting one leaves the others unchanged.
  DeltaTemplateClass<FormationState>* Formation;
  IntLeaf* Position;
  DeltaItemArrayClass<GroupMemberRecord>* Members;
};

class MissionStageRecord : public DeltaRecordClass {
 public:
  explicit MissionStageRecord(const char* name);
  DeltaStringClass* Text;
  BoolLeaf* IsTimed;
};

class MissionRecord : public DeltaRecordClass {
 public:
  explicit MissionRecord(const char* name);
  IntLeaf* ID;
  DeltaStringClass* Name;
  DeltaStringClass* Summary;
  DeltaStringClass* Reward;
  DeltaStringClass* FailureConsequence;
  DeltaStringClass* IssuingFaction;
  BoolLeaf* IsTimed;
  DeltaTimeClass* ExpirationTime;
  // An int, while ExpirationTime is a DeltaTimeClass, so code that works with both has to deal
  // with two representations of time.
  IntLeaf* StartTime;
  BoolLeaf* IsForfeitable;
  // Complete, failed and expired are independent flags and not one state value: the record itself
  // does not stop two of them from being true together.
  BoolLeaf* IsComplete;
  BoolLeaf* IsFailed;
  BoolLeaf* IsExpired;
  BoolLeaf* IsFullyVisible;
  IntLeaf* StageCount;
  IntLeaf* Stage;
  // Each of the 12 missions carries its own 20 stages of 3 nodes, 1 + 20 * 3 = 61 of a mission's
  // 80 nodes, so lengthening this array is costly: one more stage adds 36 nodes to the player
  // record.
  DeltaItemArrayClass<MissionStageRecord>* Stages;
  DeltaTimeClass* StageExpirationTime;
  BoolLeaf* HasGivenNewMissionMessage;
};

// The player record: 5064 nodes, owner id 0.
class PlayerRecordClass : public PolicyRootNode {
 public:
  PlayerRecordClass();
  // Unsigned, unlike XPDebt. Taking 10 from 5 in uint32_t arithmetic wraps to 4294967291, so the
  // balance has to be compared before subtracting.
  UnsignedLeaf* Money;
  IntLeaf* XPDebt;
  ItemArrayClass* SecureInventory;
  ItemArrayClass* VendorInventory;
  ItemArrayClass* RewardInventory;
  RPGInfoRecord* RPGInfo;
  DeltaStringClass* CommunityEventFlags;
  IntLeaf* MusicID;
  DeltaItemArrayClass<MissionRecord>* Missions;
  ReputationRecord* Reputation;
  IntLeaf* PIPAvatarID;
  DeltaStringClass* RegistrationStarbase;
  DeltaStringClass* RegistrationStarbaseSector;
  DeltaStringClass* SectorName;
  IntLeaf* SectorNum;
  IntLeaf* ClientSendUITriggers;
  GroupInfoRecord* GroupInfo;
};

// The ship record of the player's ship: 920 nodes, owner id the ship's game id.
class ShipRecordClass : public PolicyRootNode {
 public:
  // The id becomes the owner of the tree, which is what tells the records of two ships apart, as
  // their root name is the same.
  explicit ShipRecordClass(uint32_t ship_id);
  DeltaStringClass* Name;
  DeltaStringClass* Owner;
  InventoryRecord* Inventory;
  IntLeaf* HullIndex;
  IntLeaf* BaseAsset;
  IntLeaf* ExchangeCost;
  DeltaTemplateClass<HullPreviewStatusEnum>* Status;
};
