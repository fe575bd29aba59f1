#pragma once
// The inventory's side of the item property builder: an item instance source over an inventory's slot
// data (its item array's reader and its inventory type), and the build of one slot's properties from the
// slot's template and instance values.

#include <cstdint>

#include "Qflib/ref_ptr.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/item/item_instance_source.h"
#include "app/Client/item/item_property.h"

class InvDataItemSource : public ItemInstanceSource {
 public:
  explicit InvDataItemSource(InvDataClass* inventory) : Inventory(inventory) {}

  int32_t Get_Inventory_Type() const override { return Inventory ? Inventory->Get_Inv_Type() : INV_NONE; }
  float Get_Quality(int32_t slot) override { return Inventory ? Inventory->Get_Inventory_Peek().Get_Quality(slot) : 0.0f; }
  float Get_Structure(int32_t slot) override {
    return Inventory ? Inventory->Get_Inventory_Peek().Get_Structure(slot) : 0.0f;
  }
  std::string Get_Builder_Name(int32_t slot) override {
    return Inventory ? Inventory->Get_Inventory_Peek().Get_Builder_Name(slot) : std::string();
  }
  std::string Get_Instance_Info(int32_t slot) override {
    return Inventory ? Inventory->Get_Inventory_Peek().Get_Instance_Info(slot) : std::string();
  }
  std::string Get_Activated_Effect_Info(int32_t slot) override {
    return Inventory ? Inventory->Get_Inventory_Peek().Get_Activated_Effect_Info(slot) : std::string();
  }
  std::string Get_Equip_Effect_Info(int32_t slot) override {
    return Inventory ? Inventory->Get_Inventory_Peek().Get_Equip_Effect_Info(slot) : std::string();
  }
  uint32_t Get_Item_State(int32_t slot) override {
    return Inventory ? Inventory->Get_Inventory_Peek().Get_Item_State(slot) : 0u;
  }

  InvDataClass* Peek_Inventory() const { return Inventory.Peek(); }

 private:
  RefPtr<InvDataClass> Inventory;
};

// Builds the properties of the item in that slot of the inventory into the consumer; false (nothing
// built) when the slot holds no item.
bool Build_Slot_Item_Properties(InvDataClass* inventory, int32_t slot, ClientItemPropertyConsumer& consumer);
