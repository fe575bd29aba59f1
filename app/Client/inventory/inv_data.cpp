/*
 * Binds an inventory type to its replicated arrays and turns their slots into the list a window
 * shows. Find_Data picks the object or player record that holds the type's data and attaches two
 * peeks to it, Primary for the items and Secondary for the ammunition. Rebuild_Slots then reads
 * the template ids through Primary and fills the maps between slots and positions. The getters
 * read one field at a time and fall back to a default when it is absent, with Status telling how
 * the last read went.
 */
#include "app/Client/inventory/inv_data.h"

#include "app/Client/session/client_item.h"
#include "app/Client/session/sclient.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/delta_time.h"
#include "app/shared/auxdata/object_trees.h"
#include "base/report/debug_report.h"

namespace {

using IntNode = DeltaTemplateClass<int32_t>;
using FloatNode = DeltaTemplateClass<float>;
using MountArray = DeltaArrayClass<InvSlotStruct>;

// Get_Inventory_Name uses this to tell a known type that merely has no second array, which gets a
// quiet empty name, from an unknown type, which is reported.
bool Is_Slot_Data_Type(int32_t type) {
  switch (type) {
    case INV_CARGO: case INV_EQUIP: case INV_VAULT: case INV_VENDOR: case INV_HULK_EQUIP: case INV_HULK_CARGO:
    case INV_MANUFACTURE_TARGET: case INV_MANUFACTURE_COMPONENTS: case INV_PLAYER_TRADE: case INV_TARGET_TRADE:
    case INV_HARVEST: case INV_REWARD:
      return true;
    default:
      return false;
  }
}

// Whether the tree has a member of that name.
bool Inv_Tree_Has(DeltaContainerClass* tree, const std::string& name) {
  // An empty name skips the lookup and counts as not found. A type without an array name is
  // therefore not held back in Find_Data.
  DeltaLookupClass* lookup = !name.empty() ? tree->Get_Lookup() : nullptr;
  return lookup != nullptr && lookup->Find(name.c_str()) != nullptr;
}

}  // namespace

// ---- InvDataPeek ----

const char* const InvDataPeek::FIELD_NAMES[FIELD_COUNT] = {
    "ItemTemplateID", "StackCount", "Price",        "AveCost",
    "Structure",      "ReadyTime",  "TargetRange",  "ItemState",
    "Quality",        "InstanceInfo", "InstanceActivatedEffectInfo", "InstanceEquipEffectInfo",
    "BuilderName",    "Effects"};

// FIELD_NAMES must keep the order of the Field enum, because the getters ask for a field by its
// enum number. A new field needs its name and its enumerator at the same place.
InvDataPeek::InvDataPeek(SpaceClientClass* client, const char* array_name, bool with_mounts)
    : SlotRecordPeek(array_name, std::vector<const char*>(FIELD_NAMES, FIELD_NAMES + FIELD_COUNT), "!ditem"),
      Client(client),
      WithMounts(with_mounts) {}

void InvDataPeek::Detach() {
  SlotRecordPeek::Detach();
  Mounts = nullptr;
}

void InvDataPeek::Attach(DeltaContainerClass* root) {
  // Cleared first, so that binding to a root without mounts does not leave a pointer into the
  // previous tree.
  Mounts = nullptr;
  SlotRecordPeek::Attach(root);
  if (WithMounts && root != nullptr) {
    MountArray* mounts = Find_Delta<MountArray>(root, "Inventory.Mounts");
    // A mounts array in state 0 is treated like an absent one: it is reported and Mounts stays
    // null, and Get_Mount_Type then answers from the item id alone.
    if (mounts != nullptr && mounts->Get_State() != 0) Mounts = mounts;
    else Fail_If_Reported("Mounts", TESS_SOURCE_NAME, __LINE__);
  }
}

int32_t InvDataPeek::Get_Item_Template_ID(int32_t slot) {
  IntNode* node = Peek_Typed<IntNode>(slot, FIELD_ITEM_TEMPLATE_ID);
  // A slot whose id has not arrived yet is no slot: its default would read as a real template.
  if (node == nullptr || Status == PEEK_MISSING) return Missing<int32_t>(-2);
  return node->Get();
}

// The plain getters follow this pattern: the node's value when the field is there with the
// expected type, otherwise the fallback passed to Missing. A returned 0 therefore does not by
// itself tell an absent field from a stored zero.
int32_t InvDataPeek::Get_Stack_Count(int32_t slot) {
  IntNode* node = Peek_Typed<IntNode>(slot, FIELD_STACK_COUNT);
  return node != nullptr ? node->Get() : Missing<int32_t>(0);
}

float InvDataPeek::Get_Price(int32_t slot) {
  FloatNode* node = Peek_Typed<FloatNode>(slot, FIELD_PRICE);
  return node != nullptr ? node->Get() : Missing(0.0f);
}

int32_t InvDataPeek::Get_Ave_Cost(int32_t slot) {
  IntNode* node = Peek_Typed<IntNode>(slot, FIELD_AVE_COST);
  return node != nullptr ? node->Get() : Missing<int32_t>(0);
}

float InvDataPeek::Get_Structure(int32_t slot) {
  FloatNode* node = Peek_Typed<FloatNode>(slot, FIELD_STRUCTURE);
  return node != nullptr ? node->Get() : Missing(0.0f);
}

int64_t InvDataPeek::Get_Ready_Time(int32_t slot) {
  DeltaTimeClass* node = Peek_Typed<DeltaTimeClass>(slot, FIELD_READY_TIME);
  return node != nullptr ? node->Get_Time() : Missing<int64_t>(0);
}

float InvDataPeek::Get_Target_Range(int32_t slot) {
  FloatNode* node = Peek_Typed<FloatNode>(slot, FIELD_TARGET_RANGE);
  return node != nullptr ? node->Get() : Missing(0.0f);
}

uint32_t InvDataPeek::Get_Item_State(int32_t slot) {
  auto* node = Peek_Typed<DeltaTemplateClass<ItemStateEnum>>(slot, FIELD_ITEM_STATE);
  return node != nullptr ? static_cast<uint32_t>(node->Get()) : Missing<uint32_t>(0);
}

float InvDataPeek::Get_Quality(int32_t slot) {
  FloatNode* node = Peek_Typed<FloatNode>(slot, FIELD_QUALITY);
  return node != nullptr ? node->Get() : Missing(0.0f);
}

// Shared by the four text getters. The type is compared before the cast, and an absent node and
// one of another type end alike: the caller's report text is used and an empty string returned.
std::string InvDataPeek::Peek_Text(int32_t slot, int field, const char* report) {
  DeltaClass* node = Peek_Field(slot, field);
  if (node == nullptr || node->Get_Type_Id() != DeltaStringClass::Type_Id()) {
    Fail_If_Reported(report, TESS_SOURCE_NAME, __LINE__);
    return Missing(std::string());
  }
  return static_cast<DeltaStringClass*>(node)->Get();
}

std::string InvDataPeek::Get_Instance_Info(int32_t slot) {
  return Peek_Text(slot, FIELD_INSTANCE_INFO, "!encoded_info_delta_string");
}
std::string InvDataPeek::Get_Activated_Effect_Info(int32_t slot) {
  return Peek_Text(slot, FIELD_ACTIVATED_EFFECT_INFO, "!encoded_effect_values_string");
}
std::string InvDataPeek::Get_Equip_Effect_Info(int32_t slot) {
  return Peek_Text(slot, FIELD_EQUIP_EFFECT_INFO, "!encoded_effect_values_string");
}
std::string InvDataPeek::Get_Builder_Name(int32_t slot) {
  return Peek_Text(slot, FIELD_BUILDER_NAME, "!encoded_info_delta_string");
}

// Searches the children of the slot's effects container by name. On success Status describes the
// member found and no longer the container. A missing container, one of the wrong type and an
// unknown name all give null with PEEK_MISSING, but only the wrong type is reported.
DeltaClass* InvDataPeek::Peek_Effect_Member(int32_t slot, const char* name) {
  DeltaClass* node = Peek_Field(slot, FIELD_EFFECTS);
  DeltaContainerClass* effects = node != nullptr ? node->As_Container() : nullptr;
  if (effects == nullptr) {
    if (node != nullptr) Report_Wrong_Type();
    Status = PEEK_MISSING;
    return nullptr;
  }
  for (int i = 0; i < effects->Get_Child_Count(); ++i) {
    DeltaClass* member = effects->Get_Child(i);
    if (std::string(member->Get_Name().Get_Text()) == name) {
      Set_Status_From(member);
      return member;
    }
  }
  Status = PEEK_MISSING;
  return nullptr;
}

float InvDataPeek::Get_Effect_Range(int32_t slot) {
  DeltaClass* node = Peek_Effect_Member(slot, "Range");
  if (node == nullptr) return Missing(0.0f);
  // The comma operator runs the report first and then returns the fallback.
  if (node->Get_Type_Id() != FloatNode::Type_Id()) return Report_Wrong_Type(), Missing(0.0f);
  return static_cast<FloatNode*>(node)->Get();
}

namespace {
template <class E>
bool Read_Bits(DeltaClass* node, uint32_t* out) {
  // The type id has to match before the cast below. On a mismatch the caller's bits stay as they
  // were.
  if (node == nullptr || node->Get_Type_Id() != DeltaTemplateClass<E>::Type_Id()) return false;
  *out = static_cast<uint32_t>(static_cast<DeltaTemplateClass<E>*>(node)->Get());
  return true;
}
}  // namespace

uint32_t InvDataPeek::Get_Effect_Usage(int32_t slot) {
  DeltaClass* node = Peek_Effect_Member(slot, "Usage");
  uint32_t bits = 0;
  if (node == nullptr) return Missing<uint32_t>(0);
  if (!Read_Bits<EffectGeneratorUsageBF>(node, &bits)) return Report_Wrong_Type(), Missing<uint32_t>(0);
  return bits;
}

uint32_t InvDataPeek::Get_Effect_Targets(int32_t slot) {
  DeltaClass* node = Peek_Effect_Member(slot, "Targets");
  uint32_t bits = 0;
  if (node == nullptr) return Missing<uint32_t>(0);
  if (!Read_Bits<TargetGeneratorSummaryBF>(node, &bits)) return Report_Wrong_Type(), Missing<uint32_t>(0);
  return bits;
}

// Unlike usage and targets, a validity that cannot be read comes back as 256, which is bit 8
// alone, and not as an empty bit set.
uint32_t InvDataPeek::Get_Effect_Validity(int32_t slot) {
  DeltaClass* node = Peek_Effect_Member(slot, "Validity");
  uint32_t bits = 0;
  if (node == nullptr) return Missing<uint32_t>(256);
  if (!Read_Bits<GameActionValidityBitFlag>(node, &bits)) return Report_Wrong_Type(), Missing<uint32_t>(256);
  return bits;
}

ClientItemClass* InvDataPeek::Peek_Item_Template(int32_t slot, bool allow_empty) {
  const int32_t id = Get_Item_Template_ID(slot);
  // An empty slot passes only when the caller allows it, and then the template of id -1 is looked
  // up like any other.
  if (id == -2 || (id == -1 && !allow_empty)) return nullptr;
  if (Client == nullptr) return nullptr;
  ClientItemClass* item = Client->Find_Item(id);
  if (item == nullptr) {
    Fail_If_Reported("false", TESS_SOURCE_NAME, __LINE__);
    item = Client->Find_Item(-1);
  }
  return item;
}

// Prefers the mount entry and falls back to the item id. With 12 mount entries and 20 slots, slot
// 15 is reported and then answered by the fallback: 0 if its id is -2, otherwise -1, which as a
// bit set has all bits on.
int32_t InvDataPeek::Get_Mount_Type(int32_t slot) {
  if (WithMounts && Mounts != nullptr && slot >= 0 && slot < SlotCount) {
    // The cast holds because Attach stores nothing but a MountArray in this pointer.
    auto* mounts = static_cast<MountArray*>(Mounts);
    if (slot < mounts->Get_Count()) {
      DeltaTemplateClass<InvSlotStruct>* entry = mounts->Get_Element(slot);
      Status = entry->Get_State() >= 2 ? PEEK_CHANGED : PEEK_VALID;
      return entry->Get().Values[1];
    }
    Fail_If_Reported("index < Items.size()", TESS_SOURCE_NAME, __LINE__);
  }
  const int32_t id = Get_Item_Template_ID(slot);
  return id == -2 ? 0 : -1;
}

// ---- InvDataClass ----

const char* InvDataClass::Get_Inventory_Name(int32_t inv_type, int which) {
  if (which == 1) {
    if (inv_type == INV_EQUIP) return "Inventory.Ammo";
    if (Is_Slot_Data_Type(inv_type)) return "";
    Fail_If_Reported("false", TESS_SOURCE_NAME, __LINE__);
    return "";
  }
  switch (inv_type) {
    case INV_CARGO: return "Inventory.Cargo";
    case INV_EQUIP: return "Inventory.Equipped";
    case INV_VAULT: return "SecureInventory";
    case INV_VENDOR: return "VendorInventory";
    case INV_HULK_EQUIP: return "Equipped";
    case INV_HULK_CARGO: return "Cargo";
    case INV_MANUFACTURE_TARGET: return "ManufactureTarget";
    case INV_MANUFACTURE_COMPONENTS: return "ManufactureComponents";
    case INV_PLAYER_TRADE: return "Inventory.PlayerTrade";
    case INV_TARGET_TRADE: return "Inventory.PlayerTrade";
    case INV_HARVEST: return "HarvestableResources";
    case INV_REWARD: return "RewardInventory";
    default:
      Fail_If_Reported("false", TESS_SOURCE_NAME, __LINE__);
      return "";
  }
}

// Only the equipment's primary peek looks for mounts. For types other than equipment the secondary
// peek is built with an empty array name.
InvDataClass::InvDataClass(int32_t inv_type, SpaceClientClass* client)
    : SlotDataClass(client),
      InvTypeValue(inv_type),
      Primary(client, Get_Inventory_Name(inv_type, 0), inv_type == INV_EQUIP),
      Secondary(client, Get_Inventory_Name(inv_type, 1), false) {}

InvDataClass::~InvDataClass() {
  Primary.Detach();
  Secondary.Detach();
}

bool InvDataClass::Has_Changed() { return Primary.Has_Changed() || Secondary.Has_Changed(); }

DeltaContainerClass* InvDataClass::Find_Data() {
  // Binding expects that no object is being observed yet; an earlier one has to be let go before
  // this is called.
  if (Peek_Object() != nullptr) G_Assert_Failed("!Peek_Object()", TESS_SOURCE_NAME, __LINE__);
  if (Client == nullptr) {
    Fail_If_Reported("!Get_Client()", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  ClientObjectClass* object = nullptr;
  switch (InvTypeValue) {
    case INV_CARGO:
    case INV_EQUIP:
    case INV_PLAYER_TRADE:
      object = Client->Get_Second_Object();
      break;
    case INV_HULK_EQUIP:
    case INV_HULK_CARGO:
    case INV_HARVEST:
      object = Client->Get_Target();
      break;
    case INV_MANUFACTURE_TARGET:
    case INV_MANUFACTURE_COMPONENTS:
      object = Client->Get_Manufacture_Object();
      break;
    case INV_TARGET_TRADE:
      object = Client->Find_Object(Client->Get_Trade_Partner_ID());
      break;
    case INV_VAULT:
    case INV_VENDOR:
    case INV_REWARD: {
      // These types live in the player's record and not in an object's tree, so there is nothing
      // to observe and the validity test further down does not apply to them.
      DeltaContainerClass* record = Client->Peek_Player_Record();
      Primary.Attach(record);
      Secondary.Attach(record);
      return record;
    }
    default:
      Fail_If_Reported("false", TESS_SOURCE_NAME, __LINE__);
      return nullptr;
  }
  DeltaContainerClass* tree = object != nullptr ? object->Peek_Aux_Data() : nullptr;
  // An object's tree is made with the object and filled by the server's updates that follow it, a frame
  // or more later: a tree that no update has reached yet holds only defaults (the mounts, read once on
  // binding, would be missing), so an inventory that is to come binds on a later poll, once the first
  // update is in. One the object's kind has not at all binds at once, empty.
  if (tree != nullptr && !tree->Is_Valid() && Inv_Tree_Has(tree, Primary.Get_Array_Name())) tree = nullptr;
  // The object is observed only when its tree is being bound. With no tree the peeks are still
  // attached, to null, so they keep nothing of an earlier binding.
  if (tree != nullptr) Observe(object);
  Primary.Attach(tree);
  Secondary.Attach(tree);
  return tree;
}

void InvDataClass::Clear_Slots() {
  Seen_Categories = 0;
  // Forgetting the occupancy makes the next rebuild compare against an empty pattern. Otherwise
  // unchanged slots would make it return false and the emptied list would not be filled again.
  Occupancy.clear();
  Primary.Attach(Data_Root);
  Secondary.Attach(Data_Root);
  SlotDataClass::Clear_Slots();
}

// Works in two passes: the first reads the ids and decides whether anything needs rebuilding, the
// second fills both maps. SlotToPosition gets one entry per slot, with -1 for an unlisted one, and
// PositionToSlot holds the listed slots in order. For ids 5, -2, -1, 7 with all categories and no
// filter, the maps become 0, -1, 1, 2 and 0, 2, 3. The result tells whether the list was rebuilt.
bool InvDataClass::Rebuild_Slots() {
  const int32_t count = Primary.Get_Slot_Count();
  std::vector<uint8_t> pattern(static_cast<size_t>(count));
  std::vector<int32_t> ids(static_cast<size_t>(count));
  for (int32_t s = 0; s < count; ++s) {
    ids[static_cast<size_t>(s)] = Primary.Get_Item_Template_ID(s);
    // Only the existence of the slot is recorded. A slot going from template 5 to empty keeps its
    // 1, so such a change does not lead to a rebuild.
    pattern[static_cast<size_t>(s)] = ids[static_cast<size_t>(s)] != -2 ? 1 : 0;
  }
  // Same slots as before: the list stays (a window over a missing array binds with an empty list).
  if (pattern == Occupancy) return false;
  Occupancy = std::move(pattern);

  SlotToPosition.clear();
  PositionToSlot.clear();
  Seen_Categories = 0;
  const bool all = Category_Mask == 0xFFFFFFFFu;
  for (int32_t s = 0; s < count; ++s) {
    const int32_t t = ids[static_cast<size_t>(s)];
    bool listed = false;
    if (t == -2) {
      listed = false;
    } else if (t == -1) {
      // An empty slot has no category to test, so it is listed only under the full mask. The
      // template filter is not asked, so empty slots stay listed beside a filter of, say, template
      // 5.
      listed = all;
    } else {
      // An id without a template of its own, or a category below -1 (which names no bit), is listed
      // only when every category is (and the filter lets its id through).
      const bool passes_filter = Template_Filter.empty() || Template_Filter.count(t) != 0;
      ClientItemClass* item = Client != nullptr ? Client->Find_Item(t) : nullptr;
      if (item == nullptr) {
        Fail_If_Reported("false", TESS_SOURCE_NAME, __LINE__);
        listed = all && passes_filter;
      } else if (item->Get_Category() < -1) {
        Fail_If_Reported("category < -1", TESS_SOURCE_NAME, __LINE__);
        listed = all && passes_filter;
      } else {
        const int32_t c = item->Get_Category();
        // Category 13 gives 0x2000, and 45 gives the same bit since the number wraps at 32.
        // Category -1 gives no bit and so passes the mask test below whatever the mask is.
        const uint32_t b = c == -1 ? 0u : (1u << (c % 32));
        // Gathered before the mask and the filter are applied, so it also holds categories whose
        // items end up hidden.
        Seen_Categories |= b;
        listed = (b & Category_Mask) == b && passes_filter;
      }
    }
    if (listed) {
      // The position is the size of the list before the slot is appended, so this line has to come
      // before the next one.
      SlotToPosition.push_back(static_cast<int32_t>(PositionToSlot.size()));
      PositionToSlot.push_back(s);
    } else {
      SlotToPosition.push_back(-1);
    }
  }
  return true;
}

void InvDataClass::Set_Filter(uint32_t category_mask, const std::unordered_set<int32_t>* template_filter) {
  Category_Mask = category_mask;
  if (template_filter != nullptr) {
    // The caller may pass back the reference from Get_Template_Filter, in which case there is
    // nothing to copy.
    if (template_filter != &Template_Filter) Template_Filter = *template_filter;
    // Rebuild_Slots reads an empty filter as no filter at all, so a set that should let nothing
    // through needs an entry. The entry -1 matches no template, because empty slots are handled
    // before the filter is asked.
    if (Template_Filter.empty()) Template_Filter.insert(-1);
  } else {
    Template_Filter.clear();
  }
  Refresh();
}
