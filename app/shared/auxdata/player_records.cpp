/*
 * Builds the node trees of the player and ship records. A record constructor calls Add once per
 * member and stores the returned pointer; nested records and arrays build their own children in
 * turn, so one root constructor creates the entire tree with its array slots in place. The array
 * lengths are fixed here, and the node counts quoted in the header follow from them. Adding,
 * removing or moving a member, or changing a length, shifts the nodes behind it, so everything
 * that relies on the wire order has to change along with it.
 */
#include "app/shared/auxdata/player_records.h"

// Ten members plus the record itself make 11 nodes, repeated in every inventory slot. One more
// member would add 71 nodes to an InventoryRecord (40 + 12 + 12 + 1 + 6 slots) and 225 to the
// player record (96 + 128 + 1).
ItemRecord::ItemRecord(const char* name) : DeltaRecordClass(name) {
  ItemTemplateID = Add<IntLeaf>("ItemTemplateID");
  StackCount = Add<IntLeaf>("StackCount");
  Price = Add<FloatLeaf>("Price");
  AveCost = Add<IntLeaf>("AveCost");
  Structure = Add<FloatLeaf>("Structure");
  Quality = Add<FloatLeaf>("Quality");
  InstanceInfo = Add<DeltaStringClass>("InstanceInfo");
  InstanceActivatedEffectInfo = Add<DeltaStringClass>("InstanceActivatedEffectInfo");
  InstanceEquipEffectInfo = Add<DeltaStringClass>("InstanceEquipEffectInfo");
  BuilderName = Add<DeltaStringClass>("BuilderName");
}

ItemEffectsRecord::ItemEffectsRecord(const char* name) : DeltaRecordClass(name) {
  Range = Add<FloatLeaf>("Range");
  Usage = Add<DeltaTemplateClass<EffectGeneratorUsageBF>>("Usage");
  Targets = Add<DeltaTemplateClass<TargetGeneratorSummaryBF>>("Targets");
  // Add gets a starting value here, unlike for the Validity of SkillAbilityEntryRecord. The cast
  // gives the number the leaf's type.
  Validity = Add<DeltaTemplateClass<GameActionValidityBitFlag>>("Validity", static_cast<GameActionValidityBitFlag>(256));
}

// The ItemRecord constructor runs first, so the ten item members come before ReadyTime and keep
// the same child positions as in a plain item.
EquippedItemRecord::EquippedItemRecord(const char* name) : ItemRecord(name) {
  ReadyTime = Add<DeltaTimeClass>("ReadyTime");
  TargetRange = Add<FloatLeaf>("TargetRange");
  ItemState = Add<DeltaTemplateClass<ItemStateEnum>>("ItemState");
  Effects = Add<ItemEffectsRecord>("Effects");
}

InventoryRecord::InventoryRecord(const char* name) : DeltaRecordClass(name) {
  CargoSpace = Add<IntLeaf>("CargoSpace");
  EquipMountModel = Add<DeltaStringClass>("EquipMountModel");
  // Holds plain values instead of records, yet each slot counts as a node: 1 + 12 = 13.
  // MountBoneNames, Equipped and Ammo are given the same length.
  Mounts = Add<DeltaArrayClass<InvSlotStruct>>("Mounts", 12);
  MountBoneNames = Add<DeltaItemArrayClass<DeltaStringClass>>("MountBoneNames", 12);
  FutureWeapons = Add<IntLeaf>("FutureWeapons");
  FutureDevices = Add<IntLeaf>("FutureDevices");
  Cargo = Add<ItemArrayClass>("Cargo", 40);
  // Takes 1 + 12 * 19 = 229 nodes, against 1 + 12 * 11 = 133 for the equally long Ammo.
  Equipped = Add<EquippedItemArrayClass>("Equipped", 12);
  Ammo = Add<ItemArrayClass>("Ammo", 12);
  Hull = Add<ItemArrayClass>("Hull", 1);
  PlayerTrade = Add<ItemArrayClass>("PlayerTrade", 6);
}

SkillRecord::SkillRecord(const char* name) : DeltaRecordClass(name) {
  Level = Add<IntLeaf>("Level");
  Value = Add<IntLeaf>("Value");
  RecycleTime = Add<IntLeaf>("RecycleTime");
  LastActivation = Add<DeltaTimeClass>("LastActivation");
  Availability = Add<DeltaTemplateClass<SkillLevelAvailabilityStruct>>("Availability");
  QuestOnlyLevels = Add<IntLeaf>("QuestOnlyLevels");
  MaxSkillLevels = Add<IntLeaf>("MaxSkillLevels");
}

SkillAbilityEntryRecord::SkillAbilityEntryRecord(const char* name) : DeltaRecordClass(name) {
  HasAbility = Add<BoolLeaf>("HasAbility");
  Usage = Add<DeltaTemplateClass<EffectGeneratorUsageBF>>("Usage");
  Targets = Add<DeltaTemplateClass<TargetGeneratorSummaryBF>>("Targets");
  Range = Add<IntLeaf>("Range");
  Radius = Add<IntLeaf>("Radius");
  Validity = Add<DeltaTemplateClass<GameActionValidityBitFlag>>("Validity");
}

RPGInfoRecord::RPGInfoRecord(const char* name) : DeltaRecordClass(name) {
  Race = Add<DeltaTemplateClass<RaceType>>("Race");
  Profession = Add<DeltaTemplateClass<ProfessionType>>("Profession");
  // A skill is 8 nodes and an ability 7, so this array and the next take 1 + 64 * 8 = 513 and 1 +
  // 140 * 7 = 981 of the record's 1511 nodes.
  Skills = Add<SkillArrayClass>("Skills", 64);
  SkillAbilities = Add<SkillAbilityArrayClass>("SkillAbilities", 140);
  SkillPoints = Add<IntLeaf>("SkillPoints");
  Dex = Add<IntLeaf>("Dex");
  Int = Add<IntLeaf>("Int");
  Cha = Add<IntLeaf>("Cha");
  CombatExp = Add<FloatLeaf>("CombatExp");
  CombatLevel = Add<IntLeaf>("CombatLevel");
  TradeExp = Add<FloatLeaf>("TradeExp");
  TradeLevel = Add<IntLeaf>("TradeLevel");
  ExploreExp = Add<FloatLeaf>("ExploreExp");
  ExploreLevel = Add<IntLeaf>("ExploreLevel");
  HullUpgradeLevel = Add<IntLeaf>("HullUpgradeLevel");
  SkillPowerupStart = Add<DeltaTimeClass>("SkillPowerupStart");
  SkillPowerupEnd = Add<DeltaTimeClass>("SkillPowerupEnd");
  SkillPowerupAbilityNumber = Add<IntLeaf>("SkillPowerupAbilityNumber");
}

FactionRecord::FactionRecord(const char* name) : DeltaRecordClass(name) {
  Name = Add<DeltaStringClass>("Name");
  Reaction = Add<FloatLeaf>("Reaction");
  Order = Add<IntLeaf>("Order");
}

ReputationRecord::ReputationRecord(const char* name) : DeltaRecordClass(name) {
  // Sixteen factions of 4 nodes plus the array node give 65; Affiliation and the record itself
  // bring the reputation to 67.
  Faction = Add<DeltaItemArrayClass<FactionRecord>>("Faction", 16);
  Affiliation = Add<DeltaStringClass>("Affiliation");
}

GroupMemberRecord::GroupMemberRecord(const char* name) : DeltaRecordClass(name) {
  Name = Add<DeltaStringClass>("Name");
  GameID = Add<IntLeaf>("GameID");
  Formation = Add<DeltaTemplateClass<FormationState>>("Formation");
  Position = Add<IntLeaf>("Position");
}

GroupInfoRecord::GroupInfoRecord(const char* name) : DeltaRecordClass(name) {
  IsGroupLeader = Add<BoolLeaf>("IsGroupLeader");
  LookingForGroup = Add<BoolLeaf>("LookingForGroup");
  AllowGroupInvite = Add<BoolLeaf>("AllowGroupInvite");
  ShowNonCombatActivities = Add<BoolLeaf>("ShowNonCombatActivities");
  ForceAutoSplit = Add<BoolLeaf>("ForceAutoSplit");
  ForceSeqLooting = Add<BoolLeaf>("ForceSeqLooting");
  FormationName = Add<DeltaStringClass>("FormationName");
  Formation = Add<DeltaTemplateClass<FormationState>>("Formation");
  Position = Add<IntLeaf>("Position");
  // A member is 5 nodes, so the array takes 1 + 5 * 5 = 26 and the group record 36.
  Members = Add<DeltaItemArrayClass<GroupMemberRecord>>("Members", 5);
}

MissionStageRecord::MissionStageRecord(const char* name) : DeltaRecordClass(name) {
  Text = Add<DeltaStringClass>("Text");
  // Starts false, while MissionRecord starts its own IsTimed at true. The two are separate leaves,
  // and neither is derived from the other.
  IsTimed = Add<BoolLeaf>("IsTimed", false);
}

MissionRecord::MissionRecord(const char* name) : DeltaRecordClass(name) {
  // Starts at -1, so an untouched slot can be told from a mission whose ID is 0.
  ID = Add<IntLeaf>("ID", -1);
  Name = Add<DeltaStringClass>("Name");
  Summary = Add<DeltaStringClass>("Summary");
  Reward = Add<DeltaStringClass>("Reward");
  FailureConsequence = Add<DeltaStringClass>("FailureConsequence");
  IssuingFaction = Add<DeltaStringClass>("IssuingFaction");
  IsTimed = Add<BoolLeaf>("IsTimed", true);
  ExpirationTime = Add<DeltaTimeClass>("ExpirationTime");
  StartTime = Add<IntLeaf>("StartTime");
  IsForfeitable = Add<BoolLeaf>("IsForfeitable", true);
  IsComplete = Add<BoolLeaf>("IsComplete", false);
  IsFailed = Add<BoolLeaf>("IsFailed", false);
  IsExpired = Add<BoolLeaf>("IsExpired", false);
  IsFullyVisible = Add<BoolLeaf>("IsFullyVisible", false);
  StageCount = Add<IntLeaf>("StageCount", 1);
  // A fresh slot reads as stage 1 of 1 although all 20 stage records already exist, so the length
  // of Stages does not tell how many are in use.
  Stage = Add<IntLeaf>("Stage", 1);
  Stages = Add<DeltaItemArrayClass<MissionStageRecord>>("Stages", 20);
  StageExpirationTime = Add<DeltaTimeClass>("StageExpirationTime");
  HasGivenNewMissionMessage = Add<BoolLeaf>("HasGivenNewMissionMessage", false);
}

// The 5064 nodes are the root, Money and XPDebt, the inventories with 1057 + 1409 + 12, RPGInfo
// with 1511, Missions with 1 + 12 * 80 = 961, Reputation with 67, GroupInfo with 36 and eight more
// leaves.
PlayerRecordClass::PlayerRecordClass() : PolicyRootNode(0, "Hull") {
  Money = Add<UnsignedLeaf>("Money");
  XPDebt = Add<IntLeaf>("XPDebt");
  SecureInventory = Add<ItemArrayClass>("SecureInventory", 96);
  VendorInventory = Add<ItemArrayClass>("VendorInventory", 128);
  RewardInventory = Add<ItemArrayClass>("RewardInventory", 1);
  RPGInfo = Add<RPGInfoRecord>("RPGInfo");
  CommunityEventFlags = Add<DeltaStringClass>("CommunityEventFlags");
  MusicID = Add<IntLeaf>("MusicID", -1);
  Missions = Add<DeltaItemArrayClass<MissionRecord>>("Missions", 12);
  Reputation = Add<ReputationRecord>("Reputation");
  PIPAvatarID = Add<IntLeaf>("PIPAvatarID");
  RegistrationStarbase = Add<DeltaStringClass>("RegistrationStarbase");
  RegistrationStarbaseSector = Add<DeltaStringClass>("RegistrationStarbaseSector");
  SectorName = Add<DeltaStringClass>("SectorName");
  SectorNum = Add<IntLeaf>("SectorNum");
  ClientSendUITriggers = Add<IntLeaf>("ClientSendUITriggers");
  GroupInfo = Add<GroupInfoRecord>("GroupInfo");
}

// The count is 1 root + 913 for the inventory + 6 leaves = 920. The inventory also has an array
// named "Hull", so that name occurs at two depths of this tree.
ShipRecordClass::ShipRecordClass(uint32_t ship_id) : PolicyRootNode(ship_id, "Hull") {
  Name = Add<DeltaStringClass>("Name");
  Owner = Add<DeltaStringClass>("Owner");
  Inventory = Add<InventoryRecord>("Inventory");
  HullIndex = Add<IntLeaf>("HullIndex");
  BaseAsset = Add<IntLeaf>("BaseAsset");
  ExchangeCost = Add<IntLeaf>("ExchangeCost");
  Status = Add<DeltaTemplateClass<HullPreviewStatusEnum>>("Status");
}
