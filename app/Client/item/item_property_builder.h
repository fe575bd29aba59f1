#pragma once
// ClientItemPropertyBuilder turns one occupied slot of an inventory into its property list and hands
// every property to a consumer right after making it (also a null one when a creation failed), in this
// order:
//   1. basic: name, category, icon, type line, description, quality and structure (only when the
//      quality is not -1.0), the maker (a builder's name wins over the template's manufacturer);
//   2. item info: per field of the template's item info, in its list order (table in the .cpp);
//   3. effects: the activated, then the equip effects, with the instance's own values filled in;
//   4. flags: one restriction line per set flag bit (0x01, 0x02, 0x04, 0x08, 0x10, 0x80).
// Numbers compare the instance's own value with the template's: rule H (higher is better), L (lower is
// better), N (at least as high is better); without an own value the comparison is 1 (equal).
//
// The builder lives on the caller's stack for one Build; it owns nothing.

#include <cstdint>

#include "app/Client/item/item_instance_source.h"
#include "app/Client/item/item_property.h"

class ClientItemClass;
class ItemInfoClass;
class SpaceClientClass;

class ClientItemPropertyBuilder {
 public:
  ClientItemPropertyBuilder(SpaceClientClass* client, const ClientItemClass* item_template, ItemInstanceSource* inventory,
                            int32_t slot);

  void Build(ClientItemPropertyConsumer& consumer);
  void Build_Basic_Properties(ClientItemPropertyConsumer& consumer);
  void Build_Item_Info_Properties(ClientItemPropertyConsumer& consumer);
  void Build_Effect_Properties(ClientItemPropertyConsumer& consumer);
  void Build_Flag_Properties(ClientItemPropertyConsumer& consumer);

  // Comparison rules of instance value against template value.
  enum CompareRule { RULE_HIGHER_BETTER, RULE_LOWER_BETTER, RULE_AT_LEAST };
  static int32_t Compare(CompareRule rule, double value, double base);

 private:
  void Add_Info_Property(ClientItemPropertyConsumer& consumer, const ItemInfoClass& info, const ItemInfoClass& instance,
                         int position, int32_t kind);

  SpaceClientClass* Client;
  const ClientItemClass* Template;
  ItemInstanceSource* Inventory;
  int32_t Slot;
};
