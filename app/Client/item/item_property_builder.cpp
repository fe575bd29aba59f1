/*
 * Turns an item template, optionally joined with the instance in an inventory slot, into property
 * objects that go to a consumer one at a time. Build runs the basic, item info, effect and flag
 * steps in that order, and each step checks the template for itself. The item info step walks the
 * template's fields: a table drives the numeric kinds and a switch handles the others. Where the
 * instance carries its own number, that number is shown and ranked against the template's. Without
 * an inventory the result describes the bare template.
 */
#include "app/Client/item/item_property_builder.h"

#include <string>

#include "app/Client/item/item_property_classes.h"
#include "app/Client/session/client_item.h"
#include "app/shared/effect_description.h"
#include "app/shared/item_info.h"
#include "base/report/debug_report.h"
#include "engine/device/texture.h"

namespace {

// Rewraps the typed pointer as a base pointer with its own reference, because the typed one drops
// its reference when this call ends. A failed creation arrives here as null and is passed on,
// which consumers must accept.
template <class T>
void Hand_Over(ClientItemPropertyConsumer& consumer, RefPtr<T> property) {
  consumer.Add_Property(RefPtr<ClientItemProperty>(property.Peek()));
}

// The numeric rows of the item-info table.
enum class ValueClass { Integer, Float, FloatFromInt, Distance, Seconds };
// How one numeric kind is read, labelled and ranked. Class decides both the read (float or
// integer) and the property class that is created. Units is not passed on for Distance and Seconds
// rows, so changing it there has no effect on the property.
struct NumericRow {
  int32_t Kind;
  ValueClass Class;
  int32_t Sort;
  const char* Label;
  const char* Units;
  const char* Tooltip;
  int32_t Group;
  ClientItemPropertyBuilder::CompareRule Rule;
  bool Asserted;  // a failed read is reported
};

using B = ClientItemPropertyBuilder;
// A kind listed here is handled entirely by the table and never reaches the switch in
// Add_Info_Property. Keep each kind to one row, because the lookup stops at the first match.
constexpr NumericRow NUMERIC_ROWS[] = {
    {5, ValueClass::Integer, 5, "Damage", "units", "Base damage inflicted by weapon", 0, B::RULE_HIGHER_BETTER, true},
    {7, ValueClass::Distance, 10, "Effect Range", "units", "Range of effect.", 1, B::RULE_AT_LEAST, false},
    {8, ValueClass::Distance, 10, "Effect Radius", "units", "Radius of effect.", 1, B::RULE_AT_LEAST, false},
    {9, ValueClass::Float, 6, "Energy Use", "units", "Energy required to activate item", 0, B::RULE_LOWER_BETTER, true},
    {10, ValueClass::Float, 6, "Energy Drain", "units/sec", "Energy required to activate item", 0, B::RULE_LOWER_BETTER, true},
    {15, ValueClass::FloatFromInt, 6, "Maneuverability", "", "Ability to defeat anti-missile systems", 0, B::RULE_HIGHER_BETTER, true},
    {16, ValueClass::FloatFromInt, 6, "Max Power", "units", "Maximum amount of power this reactor can hold", 0, B::RULE_HIGHER_BETTER, true},
    {19, ValueClass::Distance, 6, "Range", "units", "The maximum targeting range of the item.", 0, B::RULE_AT_LEAST, false},
    {20, ValueClass::Float, 6, "Recharge", "units/sec", "The amount of energy regenerated per second.", 0, B::RULE_AT_LEAST, false},
    {21, ValueClass::Seconds, 6, "Reload Time", "seconds", "The number of seconds that must elapse between activations.", 0, B::RULE_AT_LEAST, false},
    {22, ValueClass::Integer, 6, "Rounds Fired", "rounds", "The number of rounds fired per burst.", 1, B::RULE_AT_LEAST, false},
    {23, ValueClass::Float, 6, "Shield Use", "units", "Shield energy required to activate item", 0, B::RULE_LOWER_BETTER, true},
    {24, ValueClass::Integer, 6, "Capacity", "units", "Maximum amount of damage this shield can absorb when fully charged.", 0, B::RULE_HIGHER_BETTER, true},
    {25, ValueClass::Float, 6, "Shield Drain", "units/sec", "Shield energy required to activate item", 0, B::RULE_LOWER_BETTER, true},
    {26, ValueClass::Float, 6, "Recharge", "units/sec", "The amount of shield energy regenerated per second.", 0, B::RULE_AT_LEAST, false},
    {29, ValueClass::Distance, 6, "Signature", "units", "Specifies an increased distance that an NPC will notice the player when engine is equipped.", 0, B::RULE_LOWER_BETTER, true},
    {31, ValueClass::Integer, 6, "Thrust", "units", "Higher thrust values will increase the ship's maximum speed.", 0, B::RULE_HIGHER_BETTER, true},
    {33, ValueClass::Integer, 6, "Warp", "", "Shows how fast the ship will travel while warping with this engine equipped.", 0, B::RULE_HIGHER_BETTER, true},
    // A drain is better the lower it is, like the energy and shield drains.
    {34, ValueClass::Float, 6, "Warp Drain", "units/sec", "How fast engine will drain reactor when in free warp (warping with no target.)", 0, B::RULE_LOWER_BETTER, true},
};

// Null means the kind is not in the table, and the caller then goes on to its switch.
const NumericRow* Find_Numeric_Row(int32_t kind) {
  for (const NumericRow& row : NUMERIC_ROWS)
    if (row.Kind == kind) return &row;
  return nullptr;
}

// The flag lines, in order.
struct FlagRow {
  int32_t Bit;
  const char* Label;
  const char* Tooltip;
};
// Bits without a row, such as 0x20 and 0x40, give no line.
constexpr FlagRow FLAG_ROWS[] = {
    {0x01, "Not Tradable", "This item cannot be traded or sold."},
    {0x02, "Temporary", "This item will disappear when player logs out."},
    {0x04, "Unique", "Player cannot have more than one of this item."},
    {0x08, "Not Storable", "This item cannot be placed in storage."},
    {0x10, "Not Destroyable", "This item cannot be destroyed."},
    {0x80, "Not Manufacturable", "This item cannot be analyzed or manufactured."},
};

// The effect list of an item info list, or null when it holds none.
const ItemEffectDescription* Effect_List(const ItemEffectDescriptionList& list) {
  // The cast also gives null when the list has no body or its body is of another class, so callers
  // need just one null check.
  return dynamic_cast<const ItemEffectDescription*>(list.Get_Body());
}

}  // namespace

ClientItemPropertyBuilder::ClientItemPropertyBuilder(SpaceClientClass* client, const ClientItemClass* item_template,
                                                     ItemInstanceSource* inventory, int32_t slot)
    : Client(client), Template(item_template), Inventory(inventory), Slot(slot) {}

// Ranks an instance value against the template's. With a base of 10, a value of 12 is better under
// RULE_HIGHER_BETTER and worse under RULE_LOWER_BETTER, and 10 is equal under both. RULE_AT_LEAST
// has no equal result: 10 against 10 is already better, and 9 is worse. The double parameters hold
// any int32_t or float exactly, so the equality tests see the values as they were read.
int32_t ClientItemPropertyBuilder::Compare(CompareRule rule, double value, double base) {
  switch (rule) {
    case RULE_HIGHER_BETTER:
      return value > base ? ITEM_COMPARE_BETTER : (value == base ? ITEM_COMPARE_EQUAL : ITEM_COMPARE_WORSE);
    case RULE_LOWER_BETTER:
      return value < base ? ITEM_COMPARE_BETTER : (value == base ? ITEM_COMPARE_EQUAL : ITEM_COMPARE_WORSE);
    case RULE_AT_LEAST:
      return value >= base ? ITEM_COMPARE_BETTER : ITEM_COMPARE_WORSE;
  }
  return ITEM_COMPARE_EQUAL;
}

// The order of these calls is the order in which the consumer receives the properties. Reset is
// not called here, so clearing a reused consumer is left to the caller. Without a template the
// first three steps each report it and the flag step returns silently, so the consumer gets
// nothing.
void ClientItemPropertyBuilder::Build(ClientItemPropertyConsumer& consumer) {
  Build_Basic_Properties(consumer);
  Build_Item_Info_Properties(consumer);
  Build_Effect_Properties(consumer);
  Build_Flag_Properties(consumer);
}

// Makes the header properties from the template, then quality and structure from the instance,
// then the maker line. Missing item info is tolerated here and only leaves the damage type at its
// default.
void ClientItemPropertyBuilder::Build_Basic_Properties(ClientItemPropertyConsumer& consumer) {
  if (Template == nullptr) {
    Fail_If_Reported("!Template", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Hand_Over(consumer, ClientItemPropertyName::Create(Template->Get_Name()));
  Hand_Over(consumer, ClientItemPropertyCategory::Create(Template->Get_Subcategory()));
  TextureClass* icon = Template->Get_Icon_Texture();
  Hand_Over(consumer, ClientItemPropertyIcon::Create(icon));
  // The reference from Get_Icon_Texture is given back only after the icon property has been made,
  // so the texture stays alive while Create uses it.
  if (icon != nullptr) icon->Release_Ref();
  int32_t damage_type = ITEM_NO_DAMAGE_TYPE;
  const ItemInfoClass* info = Template->Peek_Properties();
  // Kind 6 belongs to the type line, which is why Add_Info_Property makes nothing of it.
  if (info != nullptr && info->Has_Field(6)) info->Get_Int(6, &damage_type);
  Hand_Over(consumer, ClientItemPropertyType::Create(Template->Get_Tech_Level(), damage_type, Template->Get_Subcategory()));
  Hand_Over(consumer, ClientItemPropertyDescription::Create(Template->Get_Description()));

  if (Inventory != nullptr) {
    const float quality = Inventory->Get_Quality(Slot);
    // A quality of -1 means there is none to show, and it suppresses structure as well, since
    // structure is read only inside this block. The exact comparison works because -1 is
    // representable as a float.
    if (quality != -1.0f) {
      const int32_t compare = quality < 1.0f ? ITEM_COMPARE_WORSE : (quality == 1.0f ? ITEM_COMPARE_EQUAL : ITEM_COMPARE_BETTER);
      Hand_Over(consumer, ClientItemPropertyAttributePercent::Create(
                              0, "Quality", "Quality of this item compared to others of its kind", 0, 1.0f, quality, compare));
      const float structure = Inventory->Get_Structure(Slot);
      if (structure != -1.0f) {
        // The starting values are those for a structure of 0 or less. From there 1.0 and up is
        // better, above 0.5 is equal, and the rest stays worse with only the tooltip changing. So
        // 0.75 is equal, while exactly 0.5 is worse and counts as severely damaged.
        int32_t structure_compare = ITEM_COMPARE_WORSE;
        const char* tooltip = "This item is no longer operational and must be repaired.";
        if (structure >= 1.0f) {
          structure_compare = ITEM_COMPARE_BETTER;
          tooltip = "This item is functioning perfectly.";
        } else if (structure > 0.5f) {
          structure_compare = ITEM_COMPARE_EQUAL;
          tooltip = "This item has taken damage but is still functioning.";
        } else if (structure > 0.0f) {
          tooltip = "This item has been severely damaged but is still functioning.";
        }
        Hand_Over(consumer,
                  ClientItemPropertyAttributePercent::Create(6, "Structure", tooltip, 0, 1.0f, structure, structure_compare));
      }
    }
  }

  // A builder name on the instance takes precedence over the template's manufacturer. When both
  // are empty there is no maker line.
  const std::string builder = Inventory != nullptr ? Inventory->Get_Builder_Name(Slot) : std::string();
  if (!builder.empty()) {
    Hand_Over(consumer, ClientItemPropertySpecialMaker::Create(builder, ClientItemPropertySpecialMaker::MAKER_PLAYER));
  } else if (Template->Get_Manufacturer()[0] != 0) {
    Hand_Over(consumer,
              ClientItemPropertySpecialMaker::Create(Template->Get_Manufacturer(), ClientItemPropertySpecialMaker::MAKER_CORPORATION));
  }
}

// The loop follows the template's fields in their stored order, so a field that only the instance
// has never becomes a property.
void ClientItemPropertyBuilder::Build_Item_Info_Properties(ClientItemPropertyConsumer& consumer) {
  const ItemInfoClass* info = Template != nullptr ? Template->Peek_Properties() : nullptr;
  if (info == nullptr) {
    Fail_If_Reported("!template_info", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // Without an inventory this list stays empty, so the template's own numbers are used and ranked
  // as equal.
  RefPtr<ItemInfoClass> instance = RefPtr<ItemInfoClass>::Adopt(new ItemInfoClass());
  if (Inventory != nullptr) instance->Set_From_Text(Inventory->Get_Instance_Info(Slot).c_str());
  for (int i = 0; i < info->Get_Field_Count(); ++i) Add_Info_Property(consumer, *info, *instance, i, info->Get_Field_Kind(i));
}

// Makes at most one property for one template field. The position is needed besides the kind
// because the ammo text is fetched by position, while the other reads go by kind.
void ClientItemPropertyBuilder::Add_Info_Property(ClientItemPropertyConsumer& consumer, const ItemInfoClass& info,
                                                  const ItemInfoClass& instance, int position, int32_t kind) {
  if (kind < 0 || kind >= NUM_ITEM_INFO) return;

  if (const NumericRow* row = Find_Numeric_Row(kind)) {
    // Only a value of the instance's own is ranked. Otherwise the template's value serves as both
    // base and value, and the comparison stays equal even under RULE_AT_LEAST, which would have
    // called it better.
    const bool own = instance.Has_Field(kind);
    if (row->Class == ValueClass::Float || row->Class == ValueClass::Seconds) {
      float base = 0.0f;
      bool ok = info.Get_Float(kind, &base);
      if (row->Asserted) G_ASSERT(ok);
      float value = base;
      int32_t compare = ITEM_COMPARE_EQUAL;
      if (own) {
        ok = instance.Get_Float(kind, &value);
        if (row->Asserted) G_ASSERT(ok);
        compare = Compare(row->Rule, value, base);
      }
      if (row->Class == ValueClass::Seconds) {
        Hand_Over(consumer, ClientItemPropertyAttributeSeconds::Create(row->Sort, row->Label, row->Tooltip, row->Group, base,
                                                                       value, compare));
      } else {
        Hand_Over(consumer, ClientItemPropertyAttributeFloat::Create(row->Sort, row->Label, row->Units, row->Tooltip,
                                                                     row->Group, base, value, compare));
      }
      return;
    }
    // Integer, FloatFromInt and Distance rows are all stored as integers and share this read. For
    // example, kind 5 with a template value of 100 and an instance value of 120 shows 120 and
    // ranks as better.
    int32_t base = 0;
    bool ok = info.Get_Int(kind, &base);
    if (row->Asserted) G_ASSERT(ok);
    int32_t value = base;
    int32_t compare = ITEM_COMPARE_EQUAL;
    if (own) {
      ok = instance.Get_Int(kind, &value);
      if (row->Asserted) G_ASSERT(ok);
      compare = Compare(row->Rule, value, base);
    }
    switch (row->Class) {
      case ValueClass::Integer:
        Hand_Over(consumer, ClientItemPropertyAttributeInteger::Create(row->Sort, row->Label, row->Units, row->Tooltip,
                                                                       row->Group, base, value, compare));
        break;
      case ValueClass::FloatFromInt:
        // The ranking was done on the integers above, so rounding in these casts cannot change it.
        Hand_Over(consumer, ClientItemPropertyAttributeFloat::Create(row->Sort, row->Label, row->Units, row->Tooltip, row->Group,
                                                                     static_cast<float>(base), static_cast<float>(value), compare));
        break;
      // Only Distance gets here, because Float and Seconds rows have already returned. A new
      // ValueClass read as an integer needs its own case, or it would be shown as a distance.
      default:
        Hand_Over(consumer, ClientItemPropertyAttributeDistance::Create(row->Sort, row->Label, row->Tooltip, row->Group, base,
                                                                        value, compare));
        break;
    }
    return;
  }

  // From here on only the template's fields are read. An instance's own values do not alter ammo,
  // requirements or restrictions.
  int32_t value = 0;
  switch (kind) {
    case 0:
      G_Assert_Failed("0", TESS_SOURCE_NAME, __LINE__);
      return;
    case 1: {
      Hand_Over(consumer, ClientItemPropertyAttributeString::Create(10, "Ammo", "", "Ammunition required for this weapon", 0,
                                                                    info.Get_String_At(position)));
      return;
    }
    case 2:
      // The switch is offered only for an item in the equipped inventory. The option receives the
      // inventory and slot, so it can find the state of this very instance.
      if (Inventory != nullptr && Inventory->Get_Inventory_Type() == ITEM_SOURCE_EQUIPPED_INVENTORY)
        Hand_Over(consumer, ClientItemPropertyOptionAutoFire::Create(Client, Inventory, Slot));
      return;
    case 3:
      info.Get_Int(kind, &value);
      // Zero means no profession is demanded, so no line is made and nothing is reported.
      if (value != 0) Hand_Over(consumer, ClientItemPropertySpecialProfessionRequirement::Create(Client, value));
      return;
    case 4:
      info.Get_Int(kind, &value);
      // A level requirement must be positive. Zero or less is reported and gives no line, and
      // kinds 12, 14 and 32 follow the same rule with their own level type.
      if (value > 0) {
        Hand_Over(consumer, ClientItemPropertySpecialLevelRequirement::Create(
                                Client, ClientItemPropertySpecialLevelRequirement::LEVEL_COMBAT, value));
      } else {
        Fail_If_Reported("combat_level_required <= 0", TESS_SOURCE_NAME, __LINE__);
      }
      return;
    case 11:
      // The skill comes from the field, but the level demanded is the template's tech level,
      // unlike kind 28, which has a level field of its own.
      Hand_Over(consumer, ClientItemPropertySpecialSkillRequirement::Create(
                              Client, info.Get_Value_Text(11), Template->Get_Tech_Level(),
                              ClientItemPropertySpecialSkillRequirement::USE_EQUIP));
      return;
    case 12:
      info.Get_Int(kind, &value);
      if (value > 0) {
        Hand_Over(consumer, ClientItemPropertySpecialLevelRequirement::Create(
                                Client, ClientItemPropertySpecialLevelRequirement::LEVEL_EXPLORE, value));
      } else {
        Fail_If_Reported("explore_level_required <= 0", TESS_SOURCE_NAME, __LINE__);
      }
      return;
    case 14:
      info.Get_Int(kind, &value);
      if (value > 0) {
        Hand_Over(consumer, ClientItemPropertySpecialLevelRequirement::Create(
                                Client, ClientItemPropertySpecialLevelRequirement::LEVEL_OVERALL, value));
      } else {
        Fail_If_Reported("total_level_required <= 0", TESS_SOURCE_NAME, __LINE__);
      }
      return;
    case 18: {
      // Kinds 17 and 18 together make one line, created when 18 is met. A template with 17 alone
      // therefore shows none, and with both present a line appears if either value is not zero.
      int32_t code = 0;
      if (info.Has_Field(17)) info.Get_Int(17, &code);
      info.Get_Int(18, &value);
      if (value != 0 || code != 0) Hand_Over(consumer, ClientItemPropertySpecialRaceRequirement::Create(Client, value, code));
      return;
    }
    case 28: {
      int32_t level = 1;
      // Kind 28 gives the level and kind 27 the skill, joined in one line. A failed read falls
      // back to level 1, so the skill is still shown.
      if (!info.Get_Int(28, &level)) level = 1;
      Hand_Over(consumer, ClientItemPropertySpecialSkillRequirement::Create(
                              Client, info.Get_Value_Text(27), level, ClientItemPropertySpecialSkillRequirement::USE_ACTIVATE));
      return;
    }
    case 32:
      info.Get_Int(kind, &value);
      if (value >= 1) {
        Hand_Over(consumer, ClientItemPropertySpecialLevelRequirement::Create(
                                Client, ClientItemPropertySpecialLevelRequirement::LEVEL_TRADE, value));
      } else {
        Fail_If_Reported("trade_level_required <= 0", TESS_SOURCE_NAME, __LINE__);
      }
      return;
    default:
      // 6 (the damage type of the type line), 13, 17 (read with 18), 27 (read with 28), 30: nothing.
      return;
  }
}

// Makes one line per effect, with the activated effects before the equip effects.
void ClientItemPropertyBuilder::Build_Effect_Properties(ClientItemPropertyConsumer& consumer) {
  const ItemInfoClass* info = Template != nullptr ? Template->Peek_Properties() : nullptr;
  if (info == nullptr) {
    Fail_If_Reported("!template_info", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // The instance's summaries are fetched for both lists up front. An empty summary, as when there
  // is no inventory, leaves the template's own effect values in place.
  const struct {
    const ItemEffectDescriptionList* List;
    std::string Summary;
  } lists[] = {
      {&info->ActivatedEffects, Inventory != nullptr ? Inventory->Get_Activated_Effect_Info(Slot) : std::string()},
      {&info->EquipEffects, Inventory != nullptr ? Inventory->Get_Equip_Effect_Info(Slot) : std::string()},
  };
  for (const auto& entry : lists) {
    const ItemEffectDescription* effects = Effect_List(*entry.List);
    if (effects == nullptr) continue;
    // Set_Summaries changes the description, and the template's is shared by everything that shows
    // this item type, so the instance's values go into a copy.
    ItemEffectDescription copy(*effects);
    if (!entry.Summary.empty()) copy.Set_Summaries(entry.Summary.c_str());
    for (const ItemEffect& effect : copy.Effects) Hand_Over(consumer, ClientItemPropertySpecialEffect::Create(effect));
  }
}

void ClientItemPropertyBuilder::Build_Flag_Properties(ClientItemPropertyConsumer& consumer) {
  if (Template == nullptr) return;
  const int32_t flags = Template->Get_Flags();
  for (const FlagRow& row : FLAG_ROWS) {
    // Flags of 0x05 give "Not Tradable" and then "Unique". All these lines share sort order 3, so
    // only the table order tells them apart, and a consumer must sort stably to keep it.
    if ((flags & row.Bit) != 0)
      Hand_Over(consumer, ClientItemPropertySpecialText::Create(3, row.Label, row.Tooltip, 0, ITEM_COMPARE_EQUAL));
  }
}
