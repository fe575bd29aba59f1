#pragma once
// What the item property builder reads of one item instance in its inventory: the inventory's type and,
// by slot, the instance's quality, structure, maker, its own item-info values and effect values, and its
// state bits. The inventory's slot data supplies it (inventory/inv_item_source.h); tests give their own.
// Reference counted: the auto-fire switch keeps the source it reads its state from.

#include <cstdint>
#include <string>

#include "Qflib/refcount.h"

// The inventory of equipped items (where the auto-fire switch exists).
constexpr int32_t ITEM_SOURCE_EQUIPPED_INVENTORY = 2;
// The item state bit of automatic fire.
constexpr uint32_t ITEM_STATE_AUTO_FIRE = 0x2000;

class ItemInstanceSource : public RefCountedClass {
 public:
  virtual int32_t Get_Inventory_Type() const = 0;
  virtual float Get_Quality(int32_t slot) = 0;
  virtual float Get_Structure(int32_t slot) = 0;
  virtual std::string Get_Builder_Name(int32_t slot) = 0;
  // The instance's own item-info values ("n:value^n:value").
  virtual std::string Get_Instance_Info(int32_t slot) = 0;
  virtual std::string Get_Activated_Effect_Info(int32_t slot) = 0;
  virtual std::string Get_Equip_Effect_Info(int32_t slot) = 0;
  virtual uint32_t Get_Item_State(int32_t slot) = 0;
};
