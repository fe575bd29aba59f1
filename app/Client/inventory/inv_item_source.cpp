/*
 * Builds the properties of one inventory slot by pairing the item's template with a source that
 * reads the instance values from the same inventory.
 */
#include "app/Client/inventory/inv_item_source.h"

#include "app/Client/item/item_property_builder.h"
#include "app/Client/session/client_item.h"
#include "base/report/debug_report.h"

bool Build_Slot_Item_Properties(InvDataClass* inventory, int32_t slot, ClientItemPropertyConsumer& consumer) {
  if (inventory == nullptr) {
    Fail_If_Reported("!inventory", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  ClientItemClass* item = inventory->Get_Inventory_Peek().Peek_Item_Template(slot, false);
  if (item == nullptr) return false;
  // Adopt takes over the new object's first reference, so the source is freed on return.
  RefPtr<InvDataItemSource> source = RefPtr<InvDataItemSource>::Adopt(new InvDataItemSource(inventory));
  ClientItemPropertyBuilder builder(inventory->Get_Client(), item, source.Peek(), slot);
  builder.Build(consumer);
  return true;
}
