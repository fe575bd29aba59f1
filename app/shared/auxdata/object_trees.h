/*
 * Gives the object kinds tree classes with typed handles to their nodes. A constructor passes the
 * game id and the kind's name up to AuxRecordRoot, then the members are added, and a public
 * pointer leads straight to one node, so code that reads or writes a value needs no search by
 * name. Repeated groups such as manufacturing categories, buffs and attachments are records placed
 * in arrays. Create_Aux_Data turns a kind number into a tree, and its caller owns the result.
 */
#pragma once
// The aux-data trees of the object kinds: one root per client object, named after its kind, with the
// object's game id as owner. Members are added in wire order; members marked 207 carry that access
// mask (it only narrows their key/value description). No replication policy is built for them.

#include <cstdint>
#include <memory>

#include "app/shared/auxdata/delta_array.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/delta_time.h"
#include "app/shared/auxdata/player_records.h"

// In binary this is 11001111, a byte with bits 4 and 5 cleared: 255 - 48 = 207.
constexpr uint32_t NARROW_ACCESS_MASK = 207;  // 0xCF

using DamageDecalArrayClass = DeltaArrayClass<ProjectedDecalClass>;
using FloatArrayClass = DeltaArrayClass<float>;

// The trees of one member.
class NamedObjectAuxData : public AuxRecordRoot {
 public:
  // The tree classes below pass string literals as tree_name, which stay valid for the whole run.
  // A derived class that adds members gets them after Name, because this body finishes first.
  NamedObjectAuxData(uint32_t game_id, const char* tree_name) : AuxRecordRoot(game_id, tree_name) {
    Name = Add<DeltaStringClass>("Name");
  }
  DeltaStringClass* Name;
};
// Differs from the stargate, starbase and component trees only in its tree name, so code that
// needs just the Name can take a NamedObjectAuxData for all four.
class PlanetAuxData : public NamedObjectAuxData {
 public:
  explicit PlanetAuxData(uint32_t id) : NamedObjectAuxData(id, "Planet") {}
};
class StargateAuxData : public NamedObjectAuxData {
 public:
  explicit StargateAuxData(uint32_t id) : NamedObjectAuxData(id, "Stargate") {}
};
class StarbaseAuxData : public NamedObjectAuxData {
 public:
  explicit StarbaseAuxData(uint32_t id) : NamedObjectAuxData(id, "Starbase") {}
};
class ComponentAuxData : public NamedObjectAuxData {
 public:
  explicit ComponentAuxData(uint32_t id) : NamedObjectAuxData(id, "Component") {}
};

// Has a Name too, but derives from AuxRecordRoot directly, so it does not convert to
// NamedObjectAuxData. The same holds for the other trees below.
class LightAuxData : public AuxRecordRoot {
 public:
  explicit LightAuxData(uint32_t id);
  DeltaStringClass* Name;
  FloatLeaf* Intensity;
  // A colour is one Vector3 leaf, so its components have no nodes of their own; ShakeRecord, by
  // contrast, splits a force into three float leaves.
  DeltaTemplateClass<Vector3>* DiffuseRGB;
  DeltaTemplateClass<Vector3>* SpecularRGB;
  DeltaTemplateClass<Vector3>* AmbientRGB;
  DeltaTemplateClass<QF3DLightAttenuationType>* Attenuation;
  DeltaTemplateClass<Vector3>* AttenuationFactors;
};

class DecorationAuxData : public AuxRecordRoot {
 public:
  explicit DecorationAuxData(uint32_t id);
  DeltaStringClass* Name;
  BoolLeaf* AppearsInRadar;
  FloatLeaf* RadarRange;
};

class HarvestableAuxData : public AuxRecordRoot {
 public:
  explicit HarvestableAuxData(uint32_t id);
  DeltaStringClass* Name;
  ItemArrayClass* HarvestableResources;
  FloatLeaf* PercentFull;
};

class HulkAuxData : public AuxRecordRoot {
 public:
  explicit HulkAuxData(uint32_t id);
  DeltaStringClass* Name;
  DeltaStringClass* Owner;
  FloatArrayClass* VisibleQuadrantDamagePercent;
  DamageDecalArrayClass* DamageSpot;
  DamageDecalArrayClass* DamageLine;
  DamageDecalArrayClass* DamageBlotch;
  // Elements are plain ItemRecords of 11 nodes, not the EquippedItemRecords of 19 that
  // InventoryRecord uses for its Equipped array, so ready time, item state and effects do not
  // exist here.
  ItemArrayClass* Equipped;
  ItemArrayClass* Cargo;
};

// ---- Manufacturing lab ----

class MfgSubcategoryRecord : public DeltaRecordClass {
 public:
  explicit MfgSubcategoryRecord(const char* name);
  DeltaStringClass* Name;
  // Has the same type as CurrentItemCategory in ManufacturingLabAuxData, while the ID of a
  // category is a plain int.
  DeltaTemplateClass<ItemCategoryType>* ID;
  BoolLeaf* Visible;
};
class MfgCategoryRecord : public DeltaRecordClass {
 public:
  explicit MfgCategoryRecord(const char* name);
  DeltaStringClass* Name;
  // Lowest of three nested levels: the lab's PrimaryCategories hold Categories, which hold these.
  // A primary category carries no ID, just its Name.
  DeltaItemArrayClass<MfgSubcategoryRecord>* Subcategories;
  IntLeaf* ID;
};
class MfgPrimaryCategoryRecord : public DeltaRecordClass {
 public:
  explicit MfgPrimaryCategoryRecord(const char* name);
  DeltaStringClass* Name;
  DeltaItemArrayClass<MfgCategoryRecord>* Categories;
};
class MfgFormulaRecord : public DeltaRecordClass {
 public:
  explicit MfgFormulaRecord(const char* name);
  DeltaStringClass* ItemName;
  IntLeaf* ItemID;
  IntLeaf* TechLevel;
};
using MfgFormulaArrayClass = DeltaItemArrayClass<MfgFormulaRecord>;

class ManufacturingLabAuxData : public AuxRecordRoot {
 public:
  explicit ManufacturingLabAuxData(uint32_t id);
  DeltaStringClass* Name;
  DeltaTemplateClass<ManufacturingModeType>* Mode;
  DeltaTemplateClass<ManufacturingValidityType>* Validity;
  DeltaStringClass* FailureMessage;
  DeltaTemplateClass<ManufacturingDifficultyType>* Difficulty;
  ItemArrayClass* ManufactureTarget;
  ItemArrayClass* ManufactureComponents;
  IntLeaf* NegotiatedCost;
  IntLeaf* BaseCost;
  DeltaItemArrayClass<MfgPrimaryCategoryRecord>* PrimaryCategories;
  MfgFormulaArrayClass* KnownFormula;
  // Shares its record type with KnownFormula but has nodes of its own, so a change to one array
  // leaves the other as it was.
  MfgFormulaArrayClass* PreviousAttempts;
  DeltaTemplateClass<ItemCategoryType>* CurrentItemCategory;
};

// ---- Ship ----

class ShakeRecord : public DeltaRecordClass {
 public:
  explicit ShakeRecord(const char* name);
  FloatLeaf* ForceX;
  FloatLeaf* ForceY;
  FloatLeaf* ForceZ;
  FloatLeaf* Damage;
};

class LegoAttachmentRecord : public DeltaRecordClass {
 public:
  explicit LegoAttachmentRecord(const char* name);
  DeltaStringClass* BoneName;
  IntLeaf* Type;
  IntLeaf* Assets;
  DeltaStringClass* Data;
};

class LegosRecord : public DeltaRecordClass {
 public:
  explicit LegosRecord(const char* name);
  FloatLeaf* Scale;
  DeltaItemArrayClass<LegoAttachmentRecord>* Attachments;
};

class BuffRecord : public DeltaRecordClass {
 public:
  explicit BuffRecord(const char* name);
  DeltaStringClass* BuffType;
  DeltaTimeClass* BuffRemovalTime;
};

// The ship's buff array: a class (and type id) of its own.
class ShipBuffArrayClass : public DeltaItemArrayClass<BuffRecord> {
 public:
  // TypeId is inherited, so it can be set only in the body, after the base constructor has run.
  // Without the assignment the array would keep whatever id its base gave it.
  ShipBuffArrayClass(const char* name, int count) : DeltaItemArrayClass<BuffRecord>(name, count) { TypeId = Type_Id(); }
  static int32_t Type_Id() {
    // The local static draws an id at the first call and returns the same one from then on; the
    // language guarantees a single draw even when threads arrive together.
    static const int32_t id = Next_Delta_Type_Id();
    return id;
  }
};

// ShipAuxData uses this record twice, for BaseStats and CurrentStats. A stat added here appears in
// both, which keeps them comparable member by member.
class ShipStatsRecord : public DeltaRecordClass {
 public:
  explicit ShipStatsRecord(const char* name);
  IntLeaf* Defense;
  IntLeaf* MissileDefense;
  IntLeaf* Speed;
  IntLeaf* WarpSpeed;
  IntLeaf* WarpPowerLevel;
  IntLeaf* TurnRate;
  IntLeaf* ScanRange;
  IntLeaf* Visibility;
  IntLeaf* ResistImpact;
  IntLeaf* ResistExplosive;
  IntLeaf* ResistPlasma;
  IntLeaf* ResistEnergy;
  IntLeaf* ResistEMP;
  IntLeaf* ResistChemical;
  IntLeaf* ResistPsionic;
};

class ShipAuxData : public AuxRecordRoot {
 public:
  explicit ShipAuxData(uint32_t id);
  DeltaStringClass* Name;
  DeltaStringClass* Owner;
  DeltaStringClass* Title;
  DeltaStringClass* Rank;
  DeltaInterpolatorClass* EnergyPercent;
  FloatLeaf* MaxEnergyPower;
  DeltaInterpolatorClass* ShieldPercent;
  FloatLeaf* MaxShieldPower;
  // Energy and shield have a percent node, the hull does not. Its share has to be computed: 150 of
  // 600 points is 25 percent, and a MaxHullPoints of 0 must be caught before dividing.
  FloatLeaf* HullPoints;
  FloatLeaf* MaxHullPoints;
  FloatLeaf* MaxTiltRate;
  FloatLeaf* MaxTurnRate;
  FloatLeaf* MaxTiltAngle;
  FloatLeaf* MaxSpeed;
  FloatLeaf* MinSpeed;
  FloatLeaf* Acceleration;
  BoolLeaf* LockSpeed;
  BoolLeaf* LockOrient;
  BoolLeaf* AutoLevel;
  BoolLeaf* IsCloaked;
  BoolLeaf* IsCountermeasureActive;
  BoolLeaf* IsIncapacitated;
  BoolLeaf* IsOrganic;
  BoolLeaf* IsAutoFollowing;
  BoolLeaf* IsRescueBeaconActive;
  IntLeaf* CombatLevel;
  IntLeaf* TargetGameID;
  DeltaStringClass* TargetThreat;
  DeltaStringClass* TargetThreatSound;
  IntLeaf* TargetThreatLevel;
  IntLeaf* PrivateWarpState;
  IntLeaf* GlobalWarpState;
  IntLeaf* WarpAvailable;
  DeltaTimeClass* WarpTriggerTime;
  ShakeRecord* Shake;
  // ShipRecordClass uses the same record type, so a change to InventoryRecord alters both trees.
  InventoryRecord* Inventory;
  FloatArrayClass* VisibleQuadrantDamagePercent;
  DamageDecalArrayClass* DamageSpot;
  DamageDecalArrayClass* DamageLine;
  DamageDecalArrayClass* DamageBlotch;
  LegosRecord* Legos;
  ShipBuffArrayClass* BuffArray;
  UnsignedLeaf* TradeMoney;
  ShipStatsRecord* BaseStats;
  ShipStatsRecord* CurrentStats;
  IntLeaf* EngineThrustState;
  IntLeaf* EngineTrailType;
  DeltaStringClass* GuildName;
  DeltaTemplateClass<GuildRankType>* GuildRank;
};

// The attached tree of an object kind, or null for a kind that carries none.
std::unique_ptr<AuxRecordNode> Create_Aux_Data(int kind, uint32_t game_id);
