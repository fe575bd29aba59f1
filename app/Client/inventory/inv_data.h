#pragma once
// The inventory flavour of slot data. InvDataClass binds one inventory type to its replicated item array
// (and the equipment's ammunition array), lists its slots under a category mask and a template filter,
// and rebuilds the list only when slots are added or removed: an item moved, added or taken within the
// existing slots is a change of contents.
//
// InvDataPeek reads the 14 known fields of the item records of one array by name. Item template ids:
// -2 the slot is not part of the inventory (or is missing), -1 an empty slot, 0 and above a template.
//
// Inventory types and where their arrays live:
//   1 cargo "Inventory.Cargo", 2 equipment "Inventory.Equipped" (+ "Inventory.Mounts", "Inventory.Ammo"),
//   15 own trade "Inventory.PlayerTrade"                     - the player's own ship
//   3 vault "SecureInventory", 4 vendor "VendorInventory", 18 reward "RewardInventory"
//                                                              - the player's record
//   5 hulk "Equipped", 6 hulk "Cargo", 17 "HarvestableResources" - the current target
//   12 "ManufactureTarget", 13 "ManufactureComponents"        - the current manufacturing lab
//   16 partner's trade "Inventory.PlayerTrade"                - the trade partner's object
// Types 7 to 11 and 14 have no arrays here (11 is the destruction target of a transaction).

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/Client/inventory/slot_data.h"
#include "app/Client/inventory/slot_record_peek.h"

class ClientItemClass;

enum InvType : int32_t {
  INV_NONE = 0,
  INV_CARGO = 1,
  INV_EQUIP = 2,
  INV_VAULT = 3,
  INV_VENDOR = 4,
  INV_HULK_EQUIP = 5,
  INV_HULK_CARGO = 6,
  INV_DUMP = 11,
  INV_MANUFACTURE_TARGET = 12,
  INV_MANUFACTURE_COMPONENTS = 13,
  INV_PLAYER_TRADE = 15,
  INV_TARGET_TRADE = 16,
  INV_HARVEST = 17,
  INV_REWARD = 18,
};

class InvDataPeek : public SlotRecordPeek {
 public:
  enum Field : int {
    FIELD_ITEM_TEMPLATE_ID = 0,
    FIELD_STACK_COUNT,
    FIELD_PRICE,
    FIELD_AVE_COST,
    FIELD_STRUCTURE,
    FIELD_READY_TIME,
    FIELD_TARGET_RANGE,
    FIELD_ITEM_STATE,
    FIELD_QUALITY,
    FIELD_INSTANCE_INFO,
    FIELD_ACTIVATED_EFFECT_INFO,
    FIELD_EQUIP_EFFECT_INFO,
    FIELD_BUILDER_NAME,
    FIELD_EFFECTS,
    FIELD_COUNT
  };
  static const char* const FIELD_NAMES[FIELD_COUNT];

  InvDataPeek(SpaceClientClass* client, const char* array_name, bool with_mounts);

  void Attach(DeltaContainerClass* root) override;
  void Detach() override;
  bool Has_Slot_Changed(int32_t slot) const { return Has_Record_Changed(slot); }

  // -2 when missing, also while the slot's id holds no value yet.
  int32_t Get_Item_Template_ID(int32_t slot);
  int32_t Get_Stack_Count(int32_t slot);
  float Get_Price(int32_t slot);
  int32_t Get_Ave_Cost(int32_t slot);
  float Get_Structure(int32_t slot);
  int64_t Get_Ready_Time(int32_t slot);
  float Get_Target_Range(int32_t slot);
  uint32_t Get_Item_State(int32_t slot);
  float Get_Quality(int32_t slot);
  std::string Get_Instance_Info(int32_t slot);
  std::string Get_Activated_Effect_Info(int32_t slot);
  std::string Get_Equip_Effect_Info(int32_t slot);
  std::string Get_Builder_Name(int32_t slot);
  float Get_Effect_Range(int32_t slot);
  uint32_t Get_Effect_Usage(int32_t slot);
  uint32_t Get_Effect_Targets(int32_t slot);
  uint32_t Get_Effect_Validity(int32_t slot);

  // The template of the slot's item: null for -2, and for -1 unless empty slots are allowed; an id
  // without a template is reported and gives the template of id -1.
  ClientItemClass* Peek_Item_Template(int32_t slot, bool allow_empty);
  // The categories the equipment mount of the slot accepts (the mount entry's item-type bit set); without
  // a mount entry 0 for an unused slot and -1 otherwise.
  int32_t Get_Mount_Type(int32_t slot);
  DeltaContainerClass* Peek_Mounts() const { return Mounts; }

 private:
  std::string Peek_Text(int32_t slot, int field, const char* report);
  DeltaClass* Peek_Effect_Member(int32_t slot, const char* name);

  SpaceClientClass* Client;
  bool WithMounts;
  DeltaContainerClass* Mounts = nullptr;
};

class InvDataClass : public SlotDataClass {
 public:
  InvDataClass(int32_t inv_type, SpaceClientClass* client);
  ~InvDataClass() override;

  InvDataClass* As_Inv_Data() override { return this; }
  bool Has_Changed() override;
  DeltaContainerClass* Find_Data() override;
  bool Rebuild_Slots() override;
  void Clear_Slots() override;

  int32_t Get_Inv_Type() const { return InvTypeValue; }
  InvDataPeek& Get_Inventory_Peek() { return Primary; }
  InvDataPeek& Get_Ammo_Peek() { return Secondary; }
  // Stores the mask and the filter (copied; an empty set becomes {-1} so that it lets no item through;
  // null clears it), then refreshes.
  void Set_Filter(uint32_t category_mask, const std::unordered_set<int32_t>* template_filter);
  uint32_t Get_Category_Mask() const { return Category_Mask; }
  uint32_t Get_Seen_Categories() const { return Seen_Categories; }
  const std::unordered_set<int32_t>& Get_Template_Filter() const { return Template_Filter; }

  // which 0: the primary array's name, 1: the secondary's; "" (reported) for types without arrays.
  static const char* Get_Inventory_Name(int32_t inv_type, int which);

 private:
  int32_t InvTypeValue;
  InvDataPeek Primary;
  InvDataPeek Secondary;
  uint32_t Category_Mask = 0xFFFFFFFFu;
  uint32_t Seen_Categories = 0;
  std::unordered_set<int32_t> Template_Filter;
  std::vector<uint8_t> Occupancy;
};
