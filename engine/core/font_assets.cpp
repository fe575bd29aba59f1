/*
 * Finds or makes shared fonts and counts references on them. Each getter asks the asset manager
 * first and turns to the tables here only while there is none. The local tables are filled on
 * demand and emptied by Release_All.
 */
#include "engine/core/font_assets.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "Qflib/wwstring.h"
#include "engine/core/assetmgr.h"
#include "engine/device/font3d.h"

namespace {

std::unordered_map<std::string, Font3DDataClass*>& Data_Table() {
  static std::unordered_map<std::string, Font3DDataClass*> table;
  return table;
}

std::vector<FontCharsClass*>& Chars_Table() {
  static std::vector<FontCharsClass*> table;
  return table;
}

}  // namespace

Font3DDataClass* FontAssetsClass::Get_Font3DData(const char* name) {
  if (QF3DAssetManager* manager = QF3DAssetManager::Get_Instance()) return manager->Get_Font3DData(name);
  if (!name || !*name) return nullptr;
  StringClass key(name);
  // The upper-case copy is only the table key; the font itself is made from the name as the caller
  // wrote it.
  key.To_Upper();
  auto& table = Data_Table();
  auto found = table.find(key.Peek_Buffer());
  Font3DDataClass* font = nullptr;
  if (found != table.end()) {
    font = found->second;
  } else {
    font = new Font3DDataClass(name);
    table.emplace(key.Peek_Buffer(), font);
  }
  // The reference from creation stays with the table, and this one is the caller's.
  font->Add_Ref();
  return font;
}

Font3DInstanceClass* FontAssetsClass::Get_Font3DInstance(const char* name) {
  if (QF3DAssetManager* manager = QF3DAssetManager::Get_Instance()) return manager->Get_Font3DInstance(name);
  // A null or empty name gives null data without a manager, and an instance is still made over it.
  Font3DDataClass* data = Get_Font3DData(name);
  Font3DInstanceClass* instance = new Font3DInstanceClass(data);
  // Drops the reference Get_Font3DData added for this call; the instance gets none from here.
  if (data) data->Release_Ref();
  return instance;
}

FontCharsClass* FontAssetsClass::Get_FontChars(const char* face, int point_size, bool bold) {
  if (QF3DAssetManager* manager = QF3DAssetManager::Get_Instance()) return manager->Get_FontChars(face, point_size, bold);
  if (!face) return nullptr;
  for (FontCharsClass* f : Chars_Table())
    if (f->Is_Font(face, point_size, bold)) {
      f->Add_Ref();
      return f;
    }
  FontCharsClass* font = new FontCharsClass;
  // A font that fails to initialize is not listed, so the next request for it tries again.
  if (!font->Initialize(face, point_size, bold)) {
    font->Release_Ref();
    return nullptr;
  }
  Chars_Table().push_back(font);
  font->Add_Ref();
  return font;
}

// Only the tables' own references go, so a font that a caller still holds outlives this call.
void FontAssetsClass::Release_All() {
  for (auto& entry : Data_Table()) entry.second->Release_Ref();
  Data_Table().clear();
  for (FontCharsClass* f : Chars_Table()) f->Release_Ref();
  Chars_Table().clear();
}

int FontAssetsClass::Font_Data_Count() { return int(Data_Table().size()); }
int FontAssetsClass::Font_Chars_Count() { return int(Chars_Table().size()); }
