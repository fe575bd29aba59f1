#pragma once
// The client's record of one item template, as an Item_Base message describes it: identity, category,
// texts, numbers, the property record and a small icon built from the icon base asset ("basset.ini"
// section "BASE-<n>": "Icon" a texture file, "Width" and "Height" its size, -1 each by default).
// The session keeps the records in its item table by template id; inventory and examination screens
// read them.

#include <cstdint>
#include <string>

class Bitmap2DObjClass;
class ItemInfoClass;
class SpaceClientClass;
class TextureClass;

class ClientItemClass {
 public:
  // The properties are shared with the message they came from (one reference added); null gives a new
  // empty record. An icon base asset of -1 gives no icon.
  ClientItemClass(int32_t template_id, int32_t category, int32_t subcategory, ItemInfoClass* properties,
                  int32_t game_basset, int32_t icon_basset, int32_t item_type, int32_t tech_level, int32_t cost,
                  int32_t max_stack, int32_t effect_usage, int32_t flags, const char* name, const char* description,
                  const char* manufacturer);
  ~ClientItemClass();
  ClientItemClass(const ClientItemClass&) = delete;
  ClientItemClass& operator=(const ClientItemClass&) = delete;

  // The record the session enters under -1 at its start.
  static ClientItemClass* Create_Null_Item();

  // The icon's texture with a reference added for the caller: its first material texture, or
  // "BLANK.TGA" when it has none; null without an icon.
  TextureClass* Get_Icon_Texture() const;

  int32_t Get_Template_ID() const { return ItemTemplateID; }
  int32_t Get_Category() const { return Category; }
  int32_t Get_Subcategory() const { return Subcategory; }
  int32_t Get_Item_Type() const { return ItemType; }
  const char* Get_Name() const { return Name.c_str(); }
  const char* Get_Description() const { return Description.c_str(); }
  const char* Get_Manufacturer() const { return Manufacturer.c_str(); }
  int32_t Get_Game_Basset() const { return GameBasset; }
  int32_t Get_Tech_Level() const { return TechLevel; }
  int32_t Get_Cost() const { return Cost; }
  int32_t Get_Max_Stack() const { return MaxStack; }
  int32_t Get_Effect_Usage() const { return EffectUsage; }
  int32_t Get_Flags() const { return Flags; }
  ItemInfoClass* Peek_Properties() const { return Properties; }
  Bitmap2DObjClass* Peek_Icon() const { return Icon; }

 private:
  int32_t ItemTemplateID;
  int32_t Category;
  int32_t Subcategory;
  int32_t ItemType;
  Bitmap2DObjClass* Icon = nullptr;
  std::string Name;
  std::string Description;
  std::string Manufacturer;
  int32_t GameBasset;
  int32_t TechLevel;
  int32_t Cost;
  int32_t MaxStack;
  int32_t EffectUsage;
  int32_t Flags;
  ItemInfoClass* Properties = nullptr;
};

// The record of the template id in the session's item table; null when none (or without a session).
ClientItemClass* Find_Client_Item(int32_t template_id, SpaceClientClass* client);
