// Fuzz entry for the item properties read from replicated data: the input is an update of the player's
// ship tree (either form), applied as the aux-data message applies it; then the cargo and equipment slot
// data poll it and every listed item is built into properties, each of which is read (value texts,
// label segments, tooltips, usability), so the instance values, effect summaries and template ids the
// server sends all pass through the readers and the builder.
//
// Build: libFuzzer (-fsanitize=fuzzer) with app_client_inventory. The tests compile this file with
// TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Item_Properties.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/Client/inventory/inv_data.h"
#include "app/Client/inventory/inv_item_source.h"
#include "app/Client/item/item_property_classes.h"
#include "app/Client/session/client_item.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/shared/effect_description.h"
#include "app/shared/item_info.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/linear_buffer.h"

namespace {

class FuzzClient : public SpaceClientClass {
 public:
  FuzzClient() : SpaceClientClass(nullptr, Absent_Session_Areas()) {
    PlayerData = std::make_unique<PlayerRecordClass>();
    PlayerData->Attach_As_Root();
    Set_Item_Effect_List_Factory(&Create_Item_Effect_Description);
    Add_Item(ClientItemClass::Create_Null_Item());
    // Templates with every kind of item info, and an effect of each list with placeholders.
    for (int32_t id = 0; id < 4; ++id) {
      auto* info = new ItemInfoClass();
      for (int32_t kind = 0; kind < NUM_ITEM_INFO; ++kind) {
        if ((kind + id) % 3 == 0) continue;
        switch (Item_Field_Type(kind)) {
          case FT_INT: info->Set_Int(kind, kind * 7 - 20); break;
          case FT_FLOAT: info->Set_Float(kind, kind * 0.5f); break;
          case FT_STRING: info->Set_Text(kind, "Gunnery"); break;
          default: break;
        }
      }
      for (ItemEffectDescriptionList* list : {&info->ActivatedEffects, &info->EquipEffects}) {
        if (auto* effects = dynamic_cast<ItemEffectDescription*>(list->Get_Body())) {
          ItemEffect effect;
          effect.Description.NameTemplate = "Boost %value0.0f%";
          effect.Description.DescriptionTemplate = "Adds %value+5.2f% and %value0.1e%";
          effect.Description.NameValues = {1.0f};
          effect.Description.DescriptionValues = {2.0f, 3.0f};
          effects->Effects.push_back(effect);
        }
      }
      Add_Item(new ClientItemClass(id, id * 11 - 3, 100 + id, info, -1, -1, 0, id, 0, 1, 0, 0xFF, "Item", "d", "m"));
      info->Release_Ref();
    }
    Set_Second_Object_ID(101);
  }
  ~FuzzClient() override { Set_Item_Effect_List_Factory(nullptr); }
};

// Reads every property it is given.
class ReadingConsumer : public ClientItemPropertyConsumer, public ClientItemPropertyVisitor {
 public:
  void Reset() override {}
  void Add_Property(RefPtr<ClientItemProperty> property) override {
    if (!property) return;
    Length += property->Get_Tooltip().size();
    property->Accept(*this);
  }
  void Visit_Option(ClientItemPropertyOption& p) override { Length += p.Get_State() ? 1 : 0; }
  void Visit_Special(ClientItemPropertySpecial& p) override {
    Length += p.Get_Label_Text().size();
    Length += p.Is_Usable() ? 1 : 0;
  }
  void Visit_Attribute(ClientItemPropertyAttribute& p) override { Length += p.Get_Value_Text().size(); }
  size_t Length = 0;
};

}  // namespace

extern "C" int Tess_Fuzz_Item_Properties(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static FuzzClient* client = new FuzzClient();
  delete client->Remove_Object(101);
  auto* ship = new ClientObjectClass(client->Get_Object_Session(), 1, 101);
  client->Add_Object(ship);
  if (size > 0) {
    LinearBuffer in(const_cast<uint8_t*>(data), static_cast<int>(size), 16, false);
    Apply_Aux_Data(ship->Peek_Aux_Data(), in, nullptr);
  }
  for (int32_t type : {INV_CARGO, INV_EQUIP}) {
    RefPtr<InvDataClass> inventory = RefPtr<InvDataClass>::Adopt(new InvDataClass(type, client));
    inventory->Update();
    InvDataPeek& peek = inventory->Get_Inventory_Peek();
    for (int position = 0; position < inventory->Get_Slot_Count(); ++position) {
      const int32_t slot = inventory->Get_Slot_Entry(position);
      peek.Get_Mount_Type(slot);
      peek.Get_Ready_Time(slot);
      peek.Get_Effect_Validity(slot);
      ReadingConsumer consumer;
      Build_Slot_Item_Properties(inventory.Peek(), slot, consumer);
    }
  }
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Item_Properties(data, size); }
#endif
