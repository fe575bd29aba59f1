/*
 * Builds, hands out and tears down the client's item records. The constructor copies the texts,
 * takes a counted share of the property record and, when an icon asset is given, reads its section
 * from the cached INI and creates a bitmap. The destructor gives those references back. Lookup by
 * template id is passed on to the session.
 */
#include "app/Client/session/client_item.h"

#include <cstdio>

#include "Qflib/ini.h"
#include "app/Client/session/sclient.h"
#include "app/shared/item_info.h"
#include "engine/core/assetmgr.h"
#include "engine/core/bitmap2d.h"
#include "engine/device/texture.h"

namespace {

// "basset.ini", read on first use and kept until the program ends.
const INIClass& Base_Asset_Ini() {
  static const INIClass ini("basset.ini");
  return ini;
}

}  // namespace

ClientItemClass::ClientItemClass(int32_t template_id, int32_t category, int32_t subcategory, ItemInfoClass* properties,
                                 int32_t game_basset, int32_t icon_basset, int32_t item_type, int32_t tech_level,
                                 int32_t cost, int32_t max_stack, int32_t effect_usage, int32_t flags,
                                 const char* name, const char* description, const char* manufacturer)
    : ItemTemplateID(template_id),
      Category(category),
      Subcategory(subcategory),
      ItemType(item_type),
      Name(name != nullptr ? name : ""),
      Description(description != nullptr ? description : ""),
      Manufacturer(manufacturer != nullptr ? manufacturer : ""),
      GameBasset(game_basset),
      TechLevel(tech_level),
      Cost(cost),
      MaxStack(max_stack),
      EffectUsage(effect_usage),
      Flags(flags) {
  if (properties != nullptr) {
    properties->Add_Ref();
    Properties = properties;
  } else {
    // The destructor releases once for either branch, so a new record needs no Add_Ref here.
    Properties = new ItemInfoClass;
  }
  if (icon_basset == -1) return;
  char section[32];
  // Icon asset 12 reads section "BASE-12"; the longest int32_t text needs 17 bytes with its
  // terminator.
  std::snprintf(section, sizeof section, "BASE-%d", icon_basset);
  const INIClass& ini = Base_Asset_Ini();
  char texture[256] = {};
  ini.Get_String(section, "Icon", "", texture, sizeof texture);
  // A missing section or an empty "Icon" leaves Icon null, and Get_Icon_Texture then answers null.
  if (texture[0] == '\0') return;
  const int width = ini.Get_Int(section, "Width", -1);
  const int height = ini.Get_Int(section, "Height", -1);
  Icon = new Bitmap2DObjClass(texture, 0.0f, 0.0f, false, false, false, width, height);
}

ClientItemClass::~ClientItemClass() {
  if (Icon != nullptr) {
    // Remove runs while this record's reference still keeps the bitmap alive.
    Icon->Remove();
    Icon->Release_Ref();
    Icon = nullptr;
  }
  if (Properties != nullptr) Properties->Release_Ref();
}

ClientItemClass* ClientItemClass::Create_Null_Item() {
  return new ClientItemClass(-1, -1, -1, nullptr, -1, -1, -1, 0, 0, 1, 0, 0, "Null Item", "", "");
}

TextureClass* ClientItemClass::Get_Icon_Texture() const {
  if (Icon == nullptr) return nullptr;
  // The count is tested first so that strip 0 is not asked of a bitmap without strips.
  TextureClass* texture = Icon->Get_Strip_Count() > 0 ? Icon->Peek_Strip_Texture(0) : nullptr;
  if (texture != nullptr) {
    texture->Add_Ref();
    return texture;
  }
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  return assets != nullptr ? assets->Get_Texture("BLANK.TGA") : nullptr;
}

ClientItemClass* Find_Client_Item(int32_t template_id, SpaceClientClass* client) {
  return client != nullptr ? client->Find_Item(template_id) : nullptr;
}
