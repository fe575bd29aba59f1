/*
 * Makes the property objects that describe one item and supplies their display texts, usability
 * checks and the auto-fire switch. Property objects come from static Create functions; where input
 * can be refused, the function reports or asserts and returns null, so callers must accept a null
 * result. Values, template values and comparison results are passed in ready made, and the classes
 * here only store and format them. Requirement properties fix their wording at creation, but
 * Is_Usable reads the player's record anew on each call, so its answer follows changes to that
 * record. When the record or a needed entry cannot be read, the requirement counts as not met.
 */
#include "app/Client/item/item_property_classes.h"

#include <cstdio>

#include "app/Client/session/sclient.h"
#include "app/Client/session/skill_names.h"
#include "app/shared/effect_description.h"
#include "app/Packets/pkitem.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/player_records.h"
#include "base/report/debug_report.h"
#include "engine/device/texture.h"

namespace {

// Shared by the attribute value texts. The format must use exactly one floating-point conversion,
// because a single double is passed. Output is cut at 127 characters plus the terminator.
std::string Format(const char* format, double value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The player's record, or null (reported "!aux_data").
DeltaContainerClass* Player_Record(SpaceClientClass* client) {
  // A null client and a client without a record end in the same report and the same null result,
  // so callers need only one test.
  DeltaContainerClass* record = client != nullptr ? client->Peek_Player_Record() : nullptr;
  if (record == nullptr) Fail_If_Reported("!aux_data", TESS_SOURCE_NAME, __LINE__);
  return record;
}

// An integer member holding a value, also one of the record's enumerations of 32 bits (race,
// profession); false when missing, of another type or without a value.
bool Read_Int_Member(DeltaContainerClass* record, const char* key, int32_t* out) {
  // Silent when the member is missing or has no value, so the caller decides whether that is an
  // error. On false, *out keeps what the caller put there.
  DeltaLookupClass* lookup = record->Get_Lookup();
  DeltaClass* node = lookup != nullptr ? lookup->Find(key) : nullptr;
  // The null test must come first, as the state is read through the node.
  if (node == nullptr || node->Get_State() == 0) return false;
  const int32_t type = node->Get_Type_Id();
  // The type id is compared before each cast because static_cast checks nothing at run time. A
  // further enumeration type needs its own branch here, or its members end in the wrong-type
  // report.
  if (type == DeltaTemplateClass<int32_t>::Type_Id()) {
    *out = static_cast<DeltaTemplateClass<int32_t>*>(node)->Get();
  } else if (type == DeltaTemplateClass<RaceType>::Type_Id()) {
    *out = static_cast<int32_t>(static_cast<DeltaTemplateClass<RaceType>*>(node)->Get());
  } else if (type == DeltaTemplateClass<ProfessionType>::Type_Id()) {
    *out = static_cast<int32_t>(static_cast<DeltaTemplateClass<ProfessionType>*>(node)->Get());
  } else {
    // Unlike a missing member, a member of an unexpected type is reported here, before the caller
    // adds any report of its own.
    Delta_Report_Wrong_Type();
    return false;
  }
  return true;
}

// Whether the bit of a race or profession number is clear in the mask. A negative number from the
// server names no bit: reported and not usable.
bool Bit_Clear(int32_t mask, int32_t number, const char* report) {
  // Must come before the shift: a negative number would give a negative remainder, and shifting by
  // that is undefined.
  if (number < 0) {
    Fail_If_Reported(report, TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // A set bit bars that number. With mask 5 (bits 0 and 2), number 1 tests 5 & 2 = 0 and passes,
  // while number 2 tests 5 & 4 = 4 and fails. The remainder keeps the shift within 0..31, so 33
  // tests bit 1.
  return (static_cast<uint32_t>(mask) & (1u << (number % 32))) == 0;
}

}  // namespace

// ---- header kinds ----

RefPtr<ClientItemPropertyName> ClientItemPropertyName::Create(const std::string& name) { return RefPtr<ClientItemPropertyName>::Adopt(new ClientItemPropertyName(name)); }

RefPtr<ClientItemPropertyCategory> ClientItemPropertyCategory::Create(int32_t subcategory) {
  return RefPtr<ClientItemPropertyCategory>::Adopt(new ClientItemPropertyCategory(subcategory));
}

// The property holds its own reference on the texture from construction to destruction. Neither
// end tests for null, so the pointer must be valid on entry; Create sees to that.
ClientItemPropertyIcon::ClientItemPropertyIcon(TextureClass* texture) : Icon_Texture(texture) { Icon_Texture->Add_Ref(); }
ClientItemPropertyIcon::~ClientItemPropertyIcon() { Icon_Texture->Release_Ref(); }

RefPtr<ClientItemPropertyIcon> ClientItemPropertyIcon::Create(TextureClass* icon_texture) {
  // Refused before construction, because the constructor calls Add_Ref through the pointer at
  // once.
  if (icon_texture == nullptr) {
    Fail_If_Reported("!icon_texture", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  return RefPtr<ClientItemPropertyIcon>::Adopt(new ClientItemPropertyIcon(icon_texture));
}

RefPtr<ClientItemPropertyType> ClientItemPropertyType::Create(int32_t tech_level, int32_t damage_type, int32_t subcategory) {
  return RefPtr<ClientItemPropertyType>::Adopt(new ClientItemPropertyType(tech_level, damage_type, subcategory));
}
// For items without a damage type: the marker value ITEM_NO_DAMAGE_TYPE takes its place, so both
// overloads build the same class.
RefPtr<ClientItemPropertyType> ClientItemPropertyType::Create(int32_t tech_level, int32_t subcategory) {
  return RefPtr<ClientItemPropertyType>::Adopt(new ClientItemPropertyType(tech_level, ITEM_NO_DAMAGE_TYPE, subcategory));
}

RefPtr<ClientItemPropertyDescription> ClientItemPropertyDescription::Create(const std::string& text) {
  return RefPtr<ClientItemPropertyDescription>::Adopt(new ClientItemPropertyDescription(text));
}

// ---- attributes ----

bool Item_Attribute_Texts_Valid(const std::string& label, const std::string& tooltip) {
  // Gate shared by the attribute Create functions. Units are not tested, since an attribute may
  // have none, as the percent kind does. With both texts empty only the label is reported, because
  // the first failure returns.
  if (label.empty()) {
    Fail_If_Reported("label.empty()", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (tooltip.empty()) {
    Fail_If_Reported("tooltip.empty()", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return true;
}

RefPtr<ClientItemPropertyAttributePercent> ClientItemPropertyAttributePercent::Create(
    int32_t sort_order, const std::string& label, const std::string& tooltip, int32_t group, float base_value,
    float value, int32_t comparison) {
  if (!Item_Attribute_Texts_Valid(label, tooltip)) return nullptr;
  return RefPtr<ClientItemPropertyAttributePercent>::Adopt(
      new ClientItemPropertyAttributePercent(sort_order, label, "", tooltip, group, base_value, value, comparison));
}
std::string ClientItemPropertyAttributePercent::Get_Value_Text() const { return Format("%0.0f%%", Value * 100.0f); }

RefPtr<ClientItemPropertyAttributeSeconds> ClientItemPropertyAttributeSeconds::Create(
    int32_t sort_order, const std::string& label, const std::string& tooltip, int32_t group, float base_value,
    float value, int32_t comparison) {
  if (!Item_Attribute_Texts_Valid(label, tooltip)) return nullptr;
  return RefPtr<ClientItemPropertyAttributeSeconds>::Adopt(
      new ClientItemPropertyAttributeSeconds(sort_order, label, "seconds", tooltip, group, base_value, value, comparison));
}
std::string ClientItemPropertyAttributeSeconds::Get_Value_Text() const { return Format("%2.1f", Value); }

RefPtr<ClientItemPropertyAttributeFloat> ClientItemPropertyAttributeFloat::Create(
    int32_t sort_order, const std::string& label, const std::string& units, const std::string& tooltip, int32_t group,
    float base_value, float value, int32_t comparison) {
  if (!Item_Attribute_Texts_Valid(label, tooltip)) return nullptr;
  return RefPtr<ClientItemPropertyAttributeFloat>::Adopt(
      new ClientItemPropertyAttributeFloat(sort_order, label, units, tooltip, group, base_value, value, comparison));
}
std::string ClientItemPropertyAttributeFloat::Get_Value_Text() const { return Format("%0.1f", Value); }

RefPtr<ClientItemPropertyAttributeDistance> ClientItemPropertyAttributeDistance::Create(
    int32_t sort_order, const std::string& label, const std::string& tooltip, int32_t group, int32_t base_value,
    int32_t value, int32_t comparison) {
  if (!Item_Attribute_Texts_Valid(label, tooltip)) return nullptr;
  return RefPtr<ClientItemPropertyAttributeDistance>::Adopt(
      new ClientItemPropertyAttributeDistance(sort_order, label, "units", tooltip, group, base_value, value, comparison));
}
// The stored whole number is shown in thousands with one decimal, so 2400 gives "2.4K". Stored
// value and template value stay unscaled.
std::string ClientItemPropertyAttributeDistance::Get_Value_Text() const {
  return Format("%1.1fK", static_cast<float>(Value) * 0.001f);
}

RefPtr<ClientItemPropertyAttributeInteger> ClientItemPropertyAttributeInteger::Create(
    int32_t sort_order, const std::string& label, const std::string& units, const std::string& tooltip, int32_t group,
    int32_t base_value, int32_t value, int32_t comparison) {
  if (!Item_Attribute_Texts_Valid(label, tooltip)) return nullptr;
  return RefPtr<ClientItemPropertyAttributeInteger>::Adopt(
      new ClientItemPropertyAttributeInteger(sort_order, label, units, tooltip, group, base_value, value, comparison));
}
std::string ClientItemPropertyAttributeInteger::Get_Value_Text() const { return std::to_string(Value); }

// Takes no template value and no comparison, unlike the numeric attributes, since a text has no
// better or worse.
RefPtr<ClientItemPropertyAttributeString> ClientItemPropertyAttributeString::Create(
    int32_t sort_order, const std::string& label, const std::string& units, const std::string& tooltip, int32_t group,
    const std::string& value) {
  if (!Item_Attribute_Texts_Valid(label, tooltip)) return nullptr;
  return RefPtr<ClientItemPropertyAttributeString>::Adopt(
      new ClientItemPropertyAttributeString(sort_order, label, units, tooltip, group, value));
}

// ---- specials ----

RefPtr<ClientItemPropertySpecialMaker> ClientItemPropertySpecialMaker::Create(const std::string& maker_name, int32_t kind) {
  // Stays null unless the kind is one of the two known ones, so the test below catches any other
  // kind without a separate list. A new maker kind needs its own tooltip here, or creation fails.
  const char* tooltip = nullptr;
  if (kind == MAKER_PLAYER) tooltip = "This item was manufactured by a player.";
  else if (kind == MAKER_CORPORATION) tooltip = "This item was manufactured by a corporation.";
  if (tooltip == nullptr) {
    G_Assert_Failed("0", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  return RefPtr<ClientItemPropertySpecialMaker>::Adopt(new ClientItemPropertySpecialMaker(tooltip, maker_name));
}

// The true flag marks the part that varies from item to item and false the fixed wording. The
// level and skill requirements build their labels by the same pattern.
std::vector<ClientItemPropertyTextSegment> ClientItemPropertySpecialMaker::Get_Label_Segments() const {
  return {{"Manufactured by: ", false}, {MakerName, true}};
}

// The texts are not tested here, so an empty label or tooltip does not stop creation as it does
// for the attributes.
RefPtr<ClientItemPropertySpecialText> ClientItemPropertySpecialText::Create(int32_t sort_order, const std::string& label,
                                                                            const std::string& tooltip, int32_t group,
                                                                            int32_t comparison) {
  return RefPtr<ClientItemPropertySpecialText>::Adopt(
      new ClientItemPropertySpecialText(sort_order, label, tooltip, group, comparison));
}

// Both texts are taken from the effect's description object, so the caller must have filled in the
// instance's values before this call.
RefPtr<ClientItemPropertySpecialEffect> ClientItemPropertySpecialEffect::Create(const ItemEffect& effect) {
  return RefPtr<ClientItemPropertySpecialEffect>::Adopt(
      new ClientItemPropertySpecialEffect(effect.Description.Get_Name(), effect.Description.Get_Description()));
}

RefPtr<ClientItemPropertySpecialRaceRequirement> ClientItemPropertySpecialRaceRequirement::Create(
    SpaceClientClass* client, int32_t race_mask, int32_t restriction_code) {
  // Indexed by the low three mask bits, where a set bit bars a race: 1 Terran, 2 Ossimar, 4
  // Kaldri. Two set bits leave one race, hence the "Only" wording: 3 bars Terran and Ossimar and
  // reads "Kaldri Only". The row order must follow these bit values.
  static const char* const labels[8][2] = {
      {nullptr, nullptr},
      {"Terran Restricted", "May not be equipped on Terran ships."},
      {"Ossimar Restricted", "May not be equipped on Ossimar ships."},
      {"Kaldri Only", "May only be equipped on Kaldri ships."},
      {"Kaldri Restricted", "May not be equipped on Kaldri ships."},
      {"Ossimar Only", "May only be equipped on Ossimar ships."},
      {"Terran Only", "May only be equipped on Terran ships."},
      {"Race Restricted", "Players cannot equip."},
  };
  // The restriction code adds a barred race to the mask: code 1 adds Kaldri, code 2 adds Ossimar,
  // and other codes add nothing. Mask 1 with code 1 becomes 5, "Ossimar Only". This has to precede
  // the zero test, so that mask 0 with code 2 still yields "Ossimar Restricted".
  int32_t mask = race_mask;
  if (restriction_code == 1) mask |= 4;
  else if (restriction_code == 2) mask |= 2;
  const int index = mask & 7;
  // Row 0 has null texts and must not reach the constructor. Higher bits alone also land here:
  // mask 8 with code 0 gives index 0.
  if (index == 0) {
    G_Assert_Failed("0", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  // The merged mask is stored, not the caller's, so that Is_Usable applies the same restriction
  // the label states.
  return RefPtr<ClientItemPropertySpecialRaceRequirement>::Adopt(
      new ClientItemPropertySpecialRaceRequirement(client, labels[index][0], labels[index][1], mask));
}

bool ClientItemPropertySpecialRaceRequirement::Is_Usable() const {
  DeltaContainerClass* record = Player_Record(Client);
  if (record == nullptr) return false;
  int32_t race = 0;
  // The race number read here is used directly as a bit position in RaceMask, so the numbering of
  // races must match the bit order of the label table.
  if (!Read_Int_Member(record, "RPGInfo.Race", &race)) {
    Fail_If_Reported("!race_aux_data", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return Bit_Clear(RaceMask, race, "race < 0");
}

RefPtr<ClientItemPropertySpecialProfessionRequirement> ClientItemPropertySpecialProfessionRequirement::Create(
    SpaceClientClass* client, int32_t profession_mask) {
  // Same scheme as the race table, with bits 1 Warriors, 2 Tradesmen, 4 Explorers. Mask 6 bars the
  // last two and reads "Warriors Only"; Is_Usable then passes profession 0 (6 & 1 = 0) and refuses
  // 1 and 2.
  static const char* const labels[8][2] = {
      {nullptr, nullptr},
      {"Warriors Restricted", "May not be used by Warriors."},
      {"Trader Restricted", "May not be used by Tradesmen."},
      {"Explorers Only", "May only be used by Explorers."},
      {"Explorers Restricted", "May not be used by Explorers."},
      {"Tradesmen Only", "May only be used by Tradesmen."},
      {"Warriors Only", "May only be used by Warriors."},
      {"Profession Restricted", "Players cannot use."},
  };
  const int index = profession_mask & 7;
  if (index == 0) {
    G_Assert_Failed("0", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  // Only the label choice is limited to three bits; the whole mask is kept for the check.
  return RefPtr<ClientItemPropertySpecialProfessionRequirement>::Adopt(
      new ClientItemPropertySpecialProfessionRequirement(client, labels[index][0], labels[index][1], profession_mask));
}

bool ClientItemPropertySpecialProfessionRequirement::Is_Usable() const {
  DeltaContainerClass* record = Player_Record(Client);
  if (record == nullptr) return false;
  int32_t profession = 0;
  if (!Read_Int_Member(record, "RPGInfo.Profession", &profession)) {
    Fail_If_Reported("!profession_aux_data", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return Bit_Clear(ProfessionMask, profession, "profession < 0");
}

// The names serve twice: as words in label and tooltip, and as the middle of the record key built
// in Is_Usable. Changing "Combat" for display would also change the key "RPGInfo.CombatLevel" and
// break the lookup.
const char* ClientItemPropertySpecialLevelRequirement::Get_Level_Kind_Name(int32_t level_kind) {
  switch (level_kind) {
    case LEVEL_COMBAT: return "Combat";
    case LEVEL_EXPLORE: return "Explore";
    case LEVEL_TRADE: return "Trade";
    // Empty because the overall level has no word of its own. Tooltip, label and check each handle
    // this kind separately and do not use the name.
    case LEVEL_OVERALL: return "";
    default:
      G_Assert_Failed("0", TESS_SOURCE_NAME, __LINE__);
      // Text instead of null, because callers join the result into a std::string, which must not
      // be given a null pointer.
      return "Unknown";
  }
}

RefPtr<ClientItemPropertySpecialLevelRequirement> ClientItemPropertySpecialLevelRequirement::Create(
    SpaceClientClass* client, int32_t level_kind, int32_t level) {
  // The overall kind needs its own sentence; with the empty name the general one would read "this
  // level of  to use".
  std::string tooltip = level_kind == LEVEL_OVERALL
                            ? std::string("You must be this level to use.")
                            : std::string("You must have this level of ") + Get_Level_Kind_Name(level_kind) + " to use this item.";
  return RefPtr<ClientItemPropertySpecialLevelRequirement>::Adopt(
      new ClientItemPropertySpecialLevelRequirement(client, std::move(tooltip), level_kind, level));
}

std::vector<ClientItemPropertyTextSegment> ClientItemPropertySpecialLevelRequirement::Get_Label_Segments() const {
  if (LevelKind == LEVEL_OVERALL) return {{"Requires level ", false}, {std::to_string(Level), true}};
  return {{"Requires ", false}, {Get_Level_Kind_Name(LevelKind), true}, {" level ", false}, {std::to_string(Level), true}};
}

bool ClientItemPropertySpecialLevelRequirement::Is_Usable() const {
  DeltaContainerClass* record = Player_Record(Client);
  if (record == nullptr) return false;
  if (LevelKind == LEVEL_OVERALL) {
    // The overall level is the sum of the three levels; the player meets it when the sum reaches it.
    auto* rpg = Find_Valid_Delta<RPGInfoRecord>(record, "RPGInfo");
    // Tests the group as a whole, since the loop below does not report a missing level. Without
    // this test a record lacking RPGInfo would pass for a player with a total of 0.
    if (rpg == nullptr) {
      Fail_If_Reported("!rpg_aux_data", TESS_SOURCE_NAME, __LINE__);
      return false;
    }
    // 64 bits wide so that adding three 32-bit levels cannot overflow.
    int64_t total = 0;
    for (const char* key : {"RPGInfo.CombatLevel", "RPGInfo.ExploreLevel", "RPGInfo.TradeLevel"}) {
      int32_t value = 0;
      // A level that cannot be read counts as 0 and does not fail the check. Levels 10 and 5 with
      // the third missing make 15, which meets a requirement of 15 but not 16.
      if (Read_Int_Member(record, key, &value)) total += value;
    }
    return total >= Level;
  }
  // Gives "RPGInfo.TradeLevel" for the trade kind, for example. Unlike in the overall sum, a level
  // that cannot be read here is reported and fails the check.
  const std::string key = std::string("RPGInfo.") + Get_Level_Kind_Name(LevelKind) + "Level";
  int32_t value = 0;
  if (!Read_Int_Member(record, key.c_str(), &value)) {
    Fail_If_Reported("!level_aux_data", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return value >= Level;
}

RefPtr<ClientItemPropertySpecialSkillRequirement> ClientItemPropertySpecialSkillRequirement::Create(
    SpaceClientClass* client, const std::string& skill_name, int32_t level, int32_t use) {
  // The two uses differ in the tooltip and in the number before it, 0 for equip and 1 for
  // activate. The skill name is not looked up until Is_Usable, so an unknown name does not stop
  // creation.
  if (use == USE_EQUIP) {
    return RefPtr<ClientItemPropertySpecialSkillRequirement>::Adopt(new ClientItemPropertySpecialSkillRequirement(
        client, 0, "You must have this skill level to equip this item.", skill_name, level));
  }
  if (use == USE_ACTIVATE) {
    return RefPtr<ClientItemPropertySpecialSkillRequirement>::Adopt(new ClientItemPropertySpecialSkillRequirement(
        client, 1, "You must have this skill level to activate this item.", skill_name, level));
  }
  G_Assert_Failed("0", TESS_SOURCE_NAME, __LINE__);
  return nullptr;
}

std::vector<ClientItemPropertyTextSegment> ClientItemPropertySpecialSkillRequirement::Get_Label_Segments() const {
  return {{"Requires ", false}, {SkillName, true}, {" level ", false}, {std::to_string(Level), true}};
}

bool ClientItemPropertySpecialSkillRequirement::Is_Usable() const {
  DeltaContainerClass* record = Player_Record(Client);
  if (record == nullptr) return false;
  auto* skills = Find_Valid_Delta<SkillArrayClass>(record, "RPGInfo.Skills");
  if (skills == nullptr) {
    Fail_If_Reported("!skills_aux_data", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // The position in the skill name database doubles as the index into the player's skill array, so
  // both must keep the same order. A negative result means the name was not found and must not be
  // used as an index.
  const int skill_index = SkillNamesDatabase::Find_Skill(SkillName.c_str());
  if (skill_index < 0) {
    Fail_If_Reported("skill_index < 0", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // The database may know more skills than the player's array holds. Index 12 needs at least 13
  // elements, and without this test the access below could run past the end.
  if (skill_index >= skills->Get_Count()) {
    Fail_If_Reported("skill_index >= (int)skills_aux_data->Get_Size()", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return skills->Get_Element(skill_index)->Level->Get() >= Level;
}

// ---- option ----

ClientItemPropertyOptionAutoFire::ClientItemPropertyOptionAutoFire(SpaceClientClass* client, ItemInstanceSource* inventory,
                                                                   int32_t slot)
    : ClientItemPropertyOption(1, "Auto Fire", "When selected, weapon will fire automatically.", 0),
      Client(client),
      Inventory(inventory),
      Slot(slot) {}

RefPtr<ClientItemPropertyOptionAutoFire> ClientItemPropertyOptionAutoFire::Create(SpaceClientClass* client,
                                                                                  ItemInstanceSource* inventory, int32_t slot) {
  return RefPtr<ClientItemPropertyOptionAutoFire>::Adopt(new ClientItemPropertyOptionAutoFire(client, inventory, slot));
}

// Reads the flag from the inventory on each call and keeps no copy. Without an inventory the
// option shows as off.
bool ClientItemPropertyOptionAutoFire::Get_State() const {
  if (Inventory == nullptr) return false;
  return (Inventory->Get_Item_State(Slot) & ITEM_STATE_AUTO_FIRE) != 0;
}

// Only sends a request and changes nothing in Inventory itself, so Get_State gives the new setting
// only once the inventory's item state has changed. Inventory may be null here, as it is not used.
void ClientItemPropertyOptionAutoFire::Set_State(bool on) {
  if (Client == nullptr) {
    Fail_If_Reported("!Client", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // The request carries the slot in one byte: a slot outside it would switch another item.
  if (Slot < 0 || Slot > 255) {
    // Refused before the cast to uint8_t, which would turn 256 into 0.
    Fail_If_Reported("Slot outside 0..255", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // The request always names the equipped inventory, so Slot must be a slot of that inventory. The
  // state flag selects what to switch and the last argument carries the wanted setting, 1 for on
  // and 0 for off.
  ItemStatesPacketClass packet(Client->Get_Player_ID(), static_cast<uint8_t>(ITEM_SOURCE_EQUIPPED_INVENTORY),
                               static_cast<uint8_t>(Slot), static_cast<int32_t>(ITEM_STATE_AUTO_FIRE), on ? 1 : 0);
  Client->Send_Packet(&packet);
}
