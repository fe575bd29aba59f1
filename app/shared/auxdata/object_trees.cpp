/*
 * Lays out the tree of replicated values for each kind of game object. Constructors build the
 * trees from leaves, arrays and nested records, giving each child its key name and, where the
 * type's default will not do, a starting value, and keep the returned pointers in members for
 * direct access. Create_Aux_Data is the way in: it picks the tree for an object kind, builds it
 * and then attaches it as a root.
 */
#include "app/shared/auxdata/object_trees.h"

namespace {
// The starting value for the damage decal arrays of ships and hulks. Its asset id of -1 marks an
// entry as empty, which an all-zero decal would not do.
const ProjectedDecalClass NO_DECAL{};
}

LightAuxData::LightAuxData(uint32_t id) : AuxRecordRoot(id, "Light") {
  Name = Add<DeltaStringClass>("Name");
  Intensity = Add<FloatLeaf>("Intensity");
  // No starting value is given, so the three colours begin at (0, 0, 0) through the Vector3
  // default.
  DiffuseRGB = Add<DeltaTemplateClass<Vector3>>("DiffuseRGB");
  SpecularRGB = Add<DeltaTemplateClass<Vector3>>("SpecularRGB");
  AmbientRGB = Add<DeltaTemplateClass<Vector3>>("AmbientRGB");
  // Starts at the enumeration's zero value, the default of every four-byte type.
  Attenuation = Add<DeltaTemplateClass<QF3DLightAttenuationType>>("Attenuation");
  AttenuationFactors = Add<DeltaTemplateClass<Vector3>>("AttenuationFactors");
}

// One layout serves three object kinds, 34, 37 and 41, so a change here reaches all of them.
DecorationAuxData::DecorationAuxData(uint32_t id) : AuxRecordRoot(id, "Decoration") {
  Name = Add<DeltaStringClass>("Name");
  AppearsInRadar = Add<BoolLeaf>("AppearsInRadar");
  RadarRange = Add<FloatLeaf>("RadarRange");
}

HarvestableAuxData::HarvestableAuxData(uint32_t id) : AuxRecordRoot(id, "Harvestable") {
  // The name has a text from the start, so it is not empty before the first update arrives.
  Name = Add<DeltaStringClass>("Name", "Harvestable");
  HarvestableResources = Add<ItemArrayClass>("HarvestableResources", 40);
  // Starts at 1.0 instead of the float default of 0.
  PercentFull = Add<FloatLeaf>("PercentFull", 1.0f);
}

HulkAuxData::HulkAuxData(uint32_t id) : AuxRecordRoot(id, "Hulk") {
  Name = Add<DeltaStringClass>("Name");
  Owner = Add<DeltaStringClass>("Owner");
  // The damage entries here have the same names and sizes as in ShipAuxData: 4 quadrants, then 15
  // spots, 10 lines and 5 blotches.
  VisibleQuadrantDamagePercent = Add<FloatArrayClass>("VisibleQuadrantDamagePercent", 4, 0.0f);
  DamageSpot = Add<DamageDecalArrayClass>("DamageSpot", 15, NO_DECAL);
  DamageLine = Add<DamageDecalArrayClass>("DamageLine", 10, NO_DECAL);
  DamageBlotch = Add<DamageDecalArrayClass>("DamageBlotch", 5, NO_DECAL);
  // The two item arrays are added under NARROW_ACCESS_MASK, while the entries above are added
  // without a mask.
  Equipped = Add_Masked<ItemArrayClass>(NARROW_ACCESS_MASK, "Equipped", 12);
  Cargo = Add_Masked<ItemArrayClass>(NARROW_ACCESS_MASK, "Cargo", 40);
}

MfgSubcategoryRecord::MfgSubcategoryRecord(const char* name) : DeltaRecordClass(name) {
  Name = Add<DeltaStringClass>("Name");
  // The id starts at -1 because the default would be 0, which could be taken for a real category.
  // The enumeration is based on int32_t, so -1 fits and travels as FF FF FF FF.
  ID = Add<DeltaTemplateClass<ItemCategoryType>>("ID", static_cast<ItemCategoryType>(-1));
  Visible = Add<BoolLeaf>("Visible", false);
}

MfgCategoryRecord::MfgCategoryRecord(const char* name) : DeltaRecordClass(name) {
  Name = Add<DeltaStringClass>("Name");
  Subcategories = Add<DeltaItemArrayClass<MfgSubcategoryRecord>>("Subcategories", 5);
  // A plain integer here, whereas the subcategory's ID is an ItemCategoryType, so the two use
  // different text forms.
  ID = Add<IntLeaf>("ID", -1);
}

MfgPrimaryCategoryRecord::MfgPrimaryCategoryRecord(const char* name) : DeltaRecordClass(name) {
  Name = Add<DeltaStringClass>("Name");
  // The top level of three nested ones. It carries only a name and its categories, with no id of
  // its own.
  Categories = Add<DeltaItemArrayClass<MfgCategoryRecord>>("Categories", 5);
}

MfgFormulaRecord::MfgFormulaRecord(const char* name) : DeltaRecordClass(name) {
  ItemName = Add<DeltaStringClass>("ItemName");
  // -1 keeps an unfilled formula entry apart from one that refers to item 0.
  ItemID = Add<IntLeaf>("ItemID", -1);
  TechLevel = Add<IntLeaf>("TechLevel", 0);
}

ManufacturingLabAuxData::ManufacturingLabAuxData(uint32_t id) : AuxRecordRoot(id, "ManufacturingLab") {
  Name = Add<DeltaStringClass>("Name", "Manufacturing Lab");
  // Mode starts at 1 and Difficulty at 6, so both need explicit values; leaving them out would
  // start them at 0.
  Mode = Add<DeltaTemplateClass<ManufacturingModeType>>("Mode", static_cast<ManufacturingModeType>(1));
  Validity = Add<DeltaTemplateClass<ManufacturingValidityType>>("Validity", static_cast<ManufacturingValidityType>(0));
  FailureMessage = Add<DeltaStringClass>("FailureMessage");
  Difficulty = Add<DeltaTemplateClass<ManufacturingDifficultyType>>("Difficulty", static_cast<ManufacturingDifficultyType>(6));
  ManufactureTarget = Add<ItemArrayClass>("ManufactureTarget", 2);
  ManufactureComponents = Add<ItemArrayClass>("ManufactureComponents", 6);
  NegotiatedCost = Add<IntLeaf>("NegotiatedCost");
  BaseCost = Add<IntLeaf>("BaseCost");
  // The nesting multiplies: 2 primary categories with 5 categories of 5 subcategories each make
  // room for 50 subcategory records. Raising one size scales everything below it.
  PrimaryCategories = Add<DeltaItemArrayClass<MfgPrimaryCategoryRecord>>("PrimaryCategories", 2);
  // Known formulas and previous attempts share one array type and differ only in size, so a field
  // added to MfgFormulaRecord has to make sense for both.
  KnownFormula = Add<MfgFormulaArrayClass>("KnownFormula", 128);
  PreviousAttempts = Add<MfgFormulaArrayClass>("PreviousAttempts", 5);
  // As with the subcategory ids, -1 stands apart from category 0, so nothing is selected at the
  // start.
  CurrentItemCategory = Add<DeltaTemplateClass<ItemCategoryType>>("CurrentItemCategory", static_cast<ItemCategoryType>(-1));
}

ShakeRecord::ShakeRecord(const char* name) : DeltaRecordClass(name) {
  ForceX = Add<FloatLeaf>("ForceX");
  ForceY = Add<FloatLeaf>("ForceY");
  ForceZ = Add<FloatLeaf>("ForceZ");
  Damage = Add<FloatLeaf>("Damage");
}

LegoAttachmentRecord::LegoAttachmentRecord(const char* name) : DeltaRecordClass(name) {
  BoneName = Add<DeltaStringClass>("BoneName");
  Type = Add<IntLeaf>("Type");
  Assets = Add<IntLeaf>("Assets");
  Data = Add<DeltaStringClass>("Data");
}

LegosRecord::LegosRecord(const char* name) : DeltaRecordClass(name) {
  // Without the explicit 1.0 the scale would start at the float default of 0 until an update
  // arrived.
  Scale = Add<FloatLeaf>("Scale", 1.0f);
  Attachments = Add<DeltaItemArrayClass<LegoAttachmentRecord>>("Attachments", 18);
}

BuffRecord::BuffRecord(const char* name) : DeltaRecordClass(name) {
  BuffType = Add<DeltaStringClass>("BuffType");
  // Received as a server time and held on the client's program clock, with 0 for none. Compare it
  // with the current clock reading through Client_Time_Until, which stays right when the 32-bit
  // clock wraps.
  BuffRemovalTime = Add<DeltaTimeClass>("BuffRemovalTime");
}

// One record type serves both BaseStats and CurrentStats of a ship, so a field added here appears
// in each.
ShipStatsRecord::ShipStatsRecord(const char* name) : DeltaRecordClass(name) {
  Defense = Add<IntLeaf>("Defense");
  MissileDefense = Add<IntLeaf>("MissileDefense");
  Speed = Add<IntLeaf>("Speed");
  WarpSpeed = Add<IntLeaf>("WarpSpeed");
  WarpPowerLevel = Add<IntLeaf>("WarpPowerLevel");
  TurnRate = Add<IntLeaf>("TurnRate");
  ScanRange = Add<IntLeaf>("ScanRange");
  Visibility = Add<IntLeaf>("Visibility");
  ResistImpact = Add<IntLeaf>("ResistImpact");
  ResistExplosive = Add<IntLeaf>("ResistExplosive");
  ResistPlasma = Add<IntLeaf>("ResistPlasma");
  ResistEnergy = Add<IntLeaf>("ResistEnergy");
  ResistEMP = Add<IntLeaf>("ResistEMP");
  ResistChemical = Add<IntLeaf>("ResistChemical");
  ResistPsionic = Add<IntLeaf>("ResistPsionic");
}

ShipAuxData::ShipAuxData(uint32_t id) : AuxRecordRoot(id, "Ship") {
  // Short for the mask that most children take. Those added without it are Name, AutoLevel, the
  // quadrant damage and the three decal arrays.
  constexpr uint32_t N = NARROW_ACCESS_MASK;
  Name = Add<DeltaStringClass>("Name");
  Owner = Add_Masked<DeltaStringClass>(N, "Owner");
  Title = Add_Masked<DeltaStringClass>(N, "Title");
  Rank = Add_Masked<DeltaStringClass>(N, "Rank");
  // Energy and shield are ramps: the server sends an end time, a rate and a start, and the client
  // computes the value between 0 and 1 itself. Before the first update the rate is 0, so the value
  // is the start value, 0.
  EnergyPercent = Add_Masked<DeltaInterpolatorClass>(N, "EnergyPercent");
  MaxEnergyPower = Add_Masked<FloatLeaf>(N, "MaxEnergyPower");
  ShieldPercent = Add_Masked<DeltaInterpolatorClass>(N, "ShieldPercent");
  MaxShieldPower = Add_Masked<FloatLeaf>(N, "MaxShieldPower");
  // Unlike energy and shield, hull points are a plain float, so each change has to be sent as a
  // new value.
  HullPoints = Add_Masked<FloatLeaf>(N, "HullPoints");
  MaxHullPoints = Add_Masked<FloatLeaf>(N, "MaxHullPoints");
  MaxTiltRate = Add_Masked<FloatLeaf>(N, "MaxTiltRate");
  MaxTurnRate = Add_Masked<FloatLeaf>(N, "MaxTurnRate");
  MaxTiltAngle = Add_Masked<FloatLeaf>(N, "MaxTiltAngle");
  MaxSpeed = Add_Masked<FloatLeaf>(N, "MaxSpeed");
  MinSpeed = Add_Masked<FloatLeaf>(N, "MinSpeed");
  Acceleration = Add_Masked<FloatLeaf>(N, "Acceleration");
  LockSpeed = Add_Masked<BoolLeaf>(N, "LockSpeed");
  LockOrient = Add_Masked<BoolLeaf>(N, "LockOrient");
  AutoLevel = Add<BoolLeaf>("AutoLevel");
  IsCloaked = Add_Masked<BoolLeaf>(N, "IsCloaked");
  IsCountermeasureActive = Add_Masked<BoolLeaf>(N, "IsCountermeasureActive");
  IsIncapacitated = Add_Masked<BoolLeaf>(N, "IsIncapacitated");
  IsOrganic = Add_Masked<BoolLeaf>(N, "IsOrganic");
  IsAutoFollowing = Add_Masked<BoolLeaf>(N, "IsAutoFollowing");
  IsRescueBeaconActive = Add_Masked<BoolLeaf>(N, "IsRescueBeaconActive");
  CombatLevel = Add_Masked<IntLeaf>(N, "CombatLevel");
  TargetGameID = Add_Masked<IntLeaf>(N, "TargetGameID");
  TargetThreat = Add_Masked<DeltaStringClass>(N, "TargetThreat");
  TargetThreatSound = Add_Masked<DeltaStringClass>(N, "TargetThreatSound");
  TargetThreatLevel = Add_Masked<IntLeaf>(N, "TargetThreatLevel");
  PrivateWarpState = Add_Masked<IntLeaf>(N, "PrivateWarpState");
  GlobalWarpState = Add_Masked<IntLeaf>(N, "GlobalWarpState");
  WarpAvailable = Add_Masked<IntLeaf>(N, "WarpAvailable");
  // A moment like BuffRemovalTime, with the same clock correction on reading and 0 for none.
  WarpTriggerTime = Add_Masked<DeltaTimeClass>(N, "WarpTriggerTime");
  Shake = Add_Masked<ShakeRecord>(N, "Shake");
  Inventory = Add_Masked<InventoryRecord>(N, "Inventory");
  VisibleQuadrantDamagePercent = Add<FloatArrayClass>("VisibleQuadrantDamagePercent", 4, 0.0f);
  DamageSpot = Add<DamageDecalArrayClass>("DamageSpot", 15, NO_DECAL);
  DamageLine = Add<DamageDecalArrayClass>("DamageLine", 10, NO_DECAL);
  DamageBlotch = Add<DamageDecalArrayClass>("DamageBlotch", 5, NO_DECAL);
  Legos = Add_Masked<LegosRecord>(N, "Legos");
  BuffArray = Add_Masked<ShipBuffArrayClass>(N, "BuffArray", 15);
  TradeMoney = Add_Masked<UnsignedLeaf>(N, "TradeMoney");
  BaseStats = Add_Masked<ShipStatsRecord>(N, "BaseStats");
  CurrentStats = Add_Masked<ShipStatsRecord>(N, "CurrentStats");
  EngineThrustState = Add_Masked<IntLeaf>(N, "EngineThrustState");
  EngineTrailType = Add_Masked<IntLeaf>(N, "EngineTrailType");
  GuildName = Add_Masked<DeltaStringClass>(N, "GuildName");
  // Starts at rank value 0, the enumeration's default, so 0 alone does not tell whether a rank was
  // received.
  GuildRank = Add_Masked<DeltaTemplateClass<GuildRankType>>(N, "GuildRank");
}

// Returns a new tree owned by the caller, or null for a kind that has no tree here, so the result
// must be checked before use. Several kinds can share a layout: 0 and 1 both get a ship tree.
std::unique_ptr<AuxRecordNode> Create_Aux_Data(int kind, uint32_t game_id) {
  std::unique_ptr<AuxRecordNode> tree;
  switch (kind) {
    case 0:
    case 1:
      tree = std::make_unique<ShipAuxData>(game_id);
      break;
    case 3:
      tree = std::make_unique<PlanetAuxData>(game_id);
      break;
    case 4:
      tree = std::make_unique<ComponentAuxData>(game_id);
      break;
    case 8:
      tree = std::make_unique<LightAuxData>(game_id);
      break;
    case 11:
      tree = std::make_unique<StargateAuxData>(game_id);
      break;
    case 12:
      tree = std::make_unique<StarbaseAuxData>(game_id);
      break;
    case 25:
      tree = std::make_unique<HulkAuxData>(game_id);
      break;
    case 34:
    case 37:
    case 41:
      tree = std::make_unique<DecorationAuxData>(game_id);
      break;
    case 38:
      tree = std::make_unique<HarvestableAuxData>(game_id);
      break;
    case 39:
      tree = std::make_unique<ManufacturingLabAuxData>(game_id);
      break;
    default:
      // Returning here keeps an unlisted kind from reaching the call below with an empty pointer.
      return nullptr;
  }
  // Attached only after construction, when the constructor has added all the children of the tree.
  tree->Attach_As_Root();
  return tree;
}
