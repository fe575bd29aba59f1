#pragma once
// The concrete item properties: five header kinds (name, category, icon, type line, description), six
// attributes that differ in how they print their value, seven specials (maker, plain text, effect, and
// the race, profession, level and skill requirements) and the auto-fire switch. Each class's Create
// checks its arguments and returns a new property with one reference, or null after a report.
//
// Value texts: Percent "%0.0f%%" of value x 100 (1.0 -> "100%"), Seconds "%2.1f", Float "%0.1f",
// Distance "%1.1fK" of value x 0.001 (2500 -> "2.5K", 999 -> "1.0K"), Integer "%d", String as it is.
//
// The requirements ask the player's replicated record each time they are asked (so a new level shows at
// once) and answer false when they cannot read what they need. They keep a plain pointer to the session,
// which outlives them.

#include <cstdint>
#include <string>
#include <vector>

#include "Qflib/ref_ptr.h"
#include "app/Client/item/item_instance_source.h"
#include "app/Client/item/item_property.h"

class ItemEffect;
class SpaceClientClass;
class TextureClass;

// ---- header kinds ----

class ClientItemPropertyName : public ClientItemProperty {
 public:
  static RefPtr<ClientItemPropertyName> Create(const std::string& name);
  std::string Get_Tooltip() const override { return "name tooltip"; }
  void Accept(ClientItemPropertyVisitor& visitor) override { visitor.Visit_Name(*this); }
  const std::string& Get_Name() const { return Name; }

 private:
  explicit ClientItemPropertyName(std::string name) : Name(std::move(name)) {}
  const std::string Name;
};

class ClientItemPropertyCategory : public ClientItemProperty {
 public:
  static RefPtr<ClientItemPropertyCategory> Create(int32_t subcategory);
  std::string Get_Tooltip() const override { return "category tooltip"; }
  void Accept(ClientItemPropertyVisitor& visitor) override { visitor.Visit_Category(*this); }
  int32_t Get_Subcategory() const { return Subcategory; }

 private:
  explicit ClientItemPropertyCategory(int32_t subcategory) : Subcategory(subcategory) {}
  const int32_t Subcategory;
};

class ClientItemPropertyIcon : public ClientItemProperty {
 public:
  // A null texture reports "!icon_texture" and gives null; otherwise one reference is kept.
  static RefPtr<ClientItemPropertyIcon> Create(TextureClass* icon_texture);
  ~ClientItemPropertyIcon() override;
  std::string Get_Tooltip() const override { return "category tooltip"; }
  void Accept(ClientItemPropertyVisitor& visitor) override { visitor.Visit_Icon(*this); }
  TextureClass* Peek_Icon_Texture() const { return Icon_Texture; }

 private:
  explicit ClientItemPropertyIcon(TextureClass* texture);
  TextureClass* const Icon_Texture;
};

// DamageType 9 (the count of damage types) means none.
constexpr int32_t ITEM_NO_DAMAGE_TYPE = 9;

class ClientItemPropertyType : public ClientItemProperty {
 public:
  static RefPtr<ClientItemPropertyType> Create(int32_t tech_level, int32_t damage_type, int32_t subcategory);
  static RefPtr<ClientItemPropertyType> Create(int32_t tech_level, int32_t subcategory);
  std::string Get_Tooltip() const override { return "type tooltip"; }
  void Accept(ClientItemPropertyVisitor& visitor) override { visitor.Visit_Type(*this); }
  bool Has_Damage_Type() const { return DamageType != ITEM_NO_DAMAGE_TYPE; }
  int32_t Get_Tech_Level() const { return TechLevel; }
  int32_t Get_Damage_Type() const { return DamageType; }
  int32_t Get_Subcategory() const { return Subcategory; }

 private:
  ClientItemPropertyType(int32_t tech_level, int32_t damage_type, int32_t subcategory)
      : TechLevel(tech_level), DamageType(damage_type), Subcategory(subcategory) {}
  const int32_t TechLevel;
  const int32_t DamageType;
  const int32_t Subcategory;
};

class ClientItemPropertyDescription : public ClientItemProperty {
 public:
  static RefPtr<ClientItemPropertyDescription> Create(const std::string& text);
  std::string Get_Tooltip() const override { return "description"; }
  void Accept(ClientItemPropertyVisitor& visitor) override { visitor.Visit_Description(*this); }
  const std::string& Get_Text() const { return Text; }

 private:
  explicit ClientItemPropertyDescription(std::string text) : Text(std::move(text)) {}
  const std::string Text;
};

// ---- attributes ----

// An attribute whose value is of type V; the template's value is BaseValue, the one shown Value.
template <class V>
class ClientItemPropertyValueAttribute : public ClientItemPropertyAttribute {
 public:
  const V& Get_Base_Value() const { return BaseValue; }
  const V& Get_Value() const { return Value; }

 protected:
  ClientItemPropertyValueAttribute(int32_t sort_order, std::string label, std::string units, std::string tooltip,
                                   int32_t group, V base_value, V value, int32_t comparison)
      : ClientItemPropertyAttribute(sort_order, std::move(label), std::move(units), std::move(tooltip), group, comparison),
        BaseValue(base_value),
        Value(value) {}
  const V BaseValue;
  const V Value;
};

// Both texts must be given: "label.empty()" is reported first, then "tooltip.empty()".
bool Item_Attribute_Texts_Valid(const std::string& label, const std::string& tooltip);

class ClientItemPropertyAttributePercent : public ClientItemPropertyValueAttribute<float> {
 public:
  static RefPtr<ClientItemPropertyAttributePercent> Create(int32_t sort_order, const std::string& label,
                                                           const std::string& tooltip, int32_t group, float base_value,
                                                           float value, int32_t comparison);
  std::string Get_Value_Text() const override;

 private:
  using ClientItemPropertyValueAttribute::ClientItemPropertyValueAttribute;
};

class ClientItemPropertyAttributeSeconds : public ClientItemPropertyValueAttribute<float> {
 public:
  static RefPtr<ClientItemPropertyAttributeSeconds> Create(int32_t sort_order, const std::string& label,
                                                           const std::string& tooltip, int32_t group, float base_value,
                                                           float value, int32_t comparison);
  std::string Get_Value_Text() const override;

 private:
  using ClientItemPropertyValueAttribute::ClientItemPropertyValueAttribute;
};

class ClientItemPropertyAttributeFloat : public ClientItemPropertyValueAttribute<float> {
 public:
  static RefPtr<ClientItemPropertyAttributeFloat> Create(int32_t sort_order, const std::string& label,
                                                         const std::string& units, const std::string& tooltip,
                                                         int32_t group, float base_value, float value,
                                                         int32_t comparison);
  std::string Get_Value_Text() const override;

 private:
  using ClientItemPropertyValueAttribute::ClientItemPropertyValueAttribute;
};

class ClientItemPropertyAttributeDistance : public ClientItemPropertyValueAttribute<int32_t> {
 public:
  static RefPtr<ClientItemPropertyAttributeDistance> Create(int32_t sort_order, const std::string& label,
                                                            const std::string& tooltip, int32_t group,
                                                            int32_t base_value, int32_t value, int32_t comparison);
  std::string Get_Value_Text() const override;

 private:
  using ClientItemPropertyValueAttribute::ClientItemPropertyValueAttribute;
};

class ClientItemPropertyAttributeInteger : public ClientItemPropertyValueAttribute<int32_t> {
 public:
  static RefPtr<ClientItemPropertyAttributeInteger> Create(int32_t sort_order, const std::string& label,
                                                           const std::string& units, const std::string& tooltip,
                                                           int32_t group, int32_t base_value, int32_t value,
                                                           int32_t comparison);
  std::string Get_Value_Text() const override;

 private:
  using ClientItemPropertyValueAttribute::ClientItemPropertyValueAttribute;
};

class ClientItemPropertyAttributeString : public ClientItemPropertyAttribute {
 public:
  static RefPtr<ClientItemPropertyAttributeString> Create(int32_t sort_order, const std::string& label,
                                                          const std::string& units, const std::string& tooltip,
                                                          int32_t group, const std::string& value);
  std::string Get_Value_Text() const override { return Value; }
  const std::string& Get_Value() const { return Value; }

 private:
  ClientItemPropertyAttributeString(int32_t sort_order, std::string label, std::string units, std::string tooltip,
                                    int32_t group, std::string value)
      : ClientItemPropertyAttribute(sort_order, std::move(label), std::move(units), std::move(tooltip), group,
                                    ITEM_COMPARE_EQUAL),
        Value(std::move(value)) {}
  const std::string Value;
};

// ---- specials ----

class ClientItemPropertySpecialMaker : public ClientItemPropertySpecial {
 public:
  enum : int32_t { MAKER_PLAYER = 0, MAKER_CORPORATION = 1 };
  static RefPtr<ClientItemPropertySpecialMaker> Create(const std::string& maker_name, int32_t kind);
  std::vector<ClientItemPropertyTextSegment> Get_Label_Segments() const override;
  bool Is_Usable() const override { return true; }
  const std::string& Get_Maker_Name() const { return MakerName; }

 private:
  ClientItemPropertySpecialMaker(std::string tooltip, std::string maker)
      : ClientItemPropertySpecial(110, std::move(tooltip), 0, ITEM_COMPARE_EQUAL), MakerName(std::move(maker)) {}
  const std::string MakerName;
};

class ClientItemPropertySpecialText : public ClientItemPropertySpecial {
 public:
  static RefPtr<ClientItemPropertySpecialText> Create(int32_t sort_order, const std::string& label,
                                                      const std::string& tooltip, int32_t group, int32_t comparison);
  std::vector<ClientItemPropertyTextSegment> Get_Label_Segments() const override { return {{Label, false}}; }
  bool Is_Usable() const override { return true; }

 private:
  ClientItemPropertySpecialText(int32_t sort_order, std::string label, std::string tooltip, int32_t group,
                                int32_t comparison)
      : ClientItemPropertySpecial(sort_order, std::move(tooltip), group, comparison), Label(std::move(label)) {}
  const std::string Label;
};

class ClientItemPropertySpecialEffect : public ClientItemPropertySpecial {
 public:
  // The effect's name and description with its values filled in.
  static RefPtr<ClientItemPropertySpecialEffect> Create(const ItemEffect& effect);
  std::vector<ClientItemPropertyTextSegment> Get_Label_Segments() const override {
    return {{"Effect: ", true}, {EffectName, false}};
  }
  bool Is_Usable() const override { return true; }
  const std::string& Get_Effect_Name() const { return EffectName; }

 private:
  ClientItemPropertySpecialEffect(std::string name, std::string tooltip)
      : ClientItemPropertySpecial(100, std::move(tooltip), 0, ITEM_COMPARE_EQUAL), EffectName(std::move(name)) {}
  const std::string EffectName;
};

// Bits 1 Terran, 2 Ossimar, 4 Kaldri: a set bit keeps that race from equipping the item.
class ClientItemPropertySpecialRaceRequirement : public ClientItemPropertySpecial {
 public:
  // Restriction code 1 adds bit 4, code 2 bit 2; a mask without any of the three bits gives null.
  static RefPtr<ClientItemPropertySpecialRaceRequirement> Create(SpaceClientClass* client, int32_t race_mask,
                                                                 int32_t restriction_code);
  std::vector<ClientItemPropertyTextSegment> Get_Label_Segments() const override { return {{Label, false}}; }
  bool Is_Usable() const override;
  int32_t Get_Race_Mask() const { return RaceMask; }

 private:
  ClientItemPropertySpecialRaceRequirement(SpaceClientClass* client, std::string label, std::string tooltip, int32_t mask)
      : ClientItemPropertySpecial(4, std::move(tooltip), 0, ITEM_COMPARE_EQUAL), Client(client), Label(std::move(label)), RaceMask(mask) {}
  SpaceClientClass* const Client;
  const std::string Label;
  const int32_t RaceMask;
};

// Bits 1 warrior, 2 tradesman, 4 explorer: a set bit keeps that profession from using the item.
class ClientItemPropertySpecialProfessionRequirement : public ClientItemPropertySpecial {
 public:
  static RefPtr<ClientItemPropertySpecialProfessionRequirement> Create(SpaceClientClass* client, int32_t profession_mask);
  std::vector<ClientItemPropertyTextSegment> Get_Label_Segments() const override { return {{Label, false}}; }
  bool Is_Usable() const override;
  int32_t Get_Profession_Mask() const { return ProfessionMask; }

 private:
  ClientItemPropertySpecialProfessionRequirement(SpaceClientClass* client, std::string label, std::string tooltip,
                                                 int32_t mask)
      : ClientItemPropertySpecial(4, std::move(tooltip), 0, ITEM_COMPARE_EQUAL), Client(client), Label(std::move(label)), ProfessionMask(mask) {}
  SpaceClientClass* const Client;
  const std::string Label;
  const int32_t ProfessionMask;
};

// Level kinds 0 combat, 1 explore, 2 trade, 3 overall (the sum of the three levels).
class ClientItemPropertySpecialLevelRequirement : public ClientItemPropertySpecial {
 public:
  enum : int32_t { LEVEL_COMBAT = 0, LEVEL_EXPLORE = 1, LEVEL_TRADE = 2, LEVEL_OVERALL = 3 };
  static RefPtr<ClientItemPropertySpecialLevelRequirement> Create(SpaceClientClass* client, int32_t level_kind,
                                                                  int32_t level);
  // "Combat", "Explore", "Trade", "" for the overall level; "Unknown" (reported) for any other kind.
  static const char* Get_Level_Kind_Name(int32_t level_kind);
  std::vector<ClientItemPropertyTextSegment> Get_Label_Segments() const override;
  bool Is_Usable() const override;
  int32_t Get_Level_Kind() const { return LevelKind; }
  int32_t Get_Level() const { return Level; }

 private:
  ClientItemPropertySpecialLevelRequirement(SpaceClientClass* client, std::string tooltip, int32_t kind, int32_t level)
      : ClientItemPropertySpecial(4, std::move(tooltip), 0, ITEM_COMPARE_EQUAL), Client(client), LevelKind(kind), Level(level) {}
  SpaceClientClass* const Client;
  const int32_t LevelKind;
  const int32_t Level;
};

class ClientItemPropertySpecialSkillRequirement : public ClientItemPropertySpecial {
 public:
  enum : int32_t { USE_EQUIP = 0, USE_ACTIVATE = 1 };
  static RefPtr<ClientItemPropertySpecialSkillRequirement> Create(SpaceClientClass* client, const std::string& skill_name,
                                                                  int32_t level, int32_t use);
  std::vector<ClientItemPropertyTextSegment> Get_Label_Segments() const override;
  bool Is_Usable() const override;
  const std::string& Get_Skill_Name() const { return SkillName; }
  int32_t Get_Level() const { return Level; }

 private:
  ClientItemPropertySpecialSkillRequirement(SpaceClientClass* client, int32_t sort_order, std::string tooltip,
                                            std::string skill, int32_t level)
      : ClientItemPropertySpecial(sort_order, std::move(tooltip), 0, ITEM_COMPARE_EQUAL), Client(client), SkillName(std::move(skill)), Level(level) {}
  SpaceClientClass* const Client;
  const std::string SkillName;
  const int32_t Level;
};

// ---- option ----

class ClientItemPropertyOptionAutoFire : public ClientItemPropertyOption {
 public:
  static RefPtr<ClientItemPropertyOptionAutoFire> Create(SpaceClientClass* client, ItemInstanceSource* inventory,
                                                         int32_t slot);
  // The item's auto-fire state bit as the server's data has it.
  bool Get_State() const override;
  // Sends one item-state request (inventory 2, state 0x2000) each call; a slot that does not fit the
  // request's slot byte is refused with a report.
  void Set_State(bool on) override;
  int32_t Get_Slot() const { return Slot; }

 private:
  ClientItemPropertyOptionAutoFire(SpaceClientClass* client, ItemInstanceSource* inventory, int32_t slot);
  SpaceClientClass* const Client;
  const RefPtr<ItemInstanceSource> Inventory;
  const int32_t Slot;
};
