/*
 * Keeps a user count per lower-cased file name and calls the font database only when a name gains
 * its first user or loses its last. The constructor takes one count on the default file, and the
 * destructor gives it back before unloading whatever is still filed. The shared instance pointer
 * does not own the loader.
 */
#include "app/Client/interface/font_ini_loader.h"

#include <cctype>

#include "app/Client/interface/font_database.h"

namespace {

FontIniLoaderClass* Instance = nullptr;

std::string Lower(const char* name) {
  std::string key = name;
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace

FontIniLoaderClass* FontIniLoaderClass::Get_Instance() { return Instance; }
void FontIniLoaderClass::Set_Instance(FontIniLoaderClass* loader) { Instance = loader; }

FontIniLoaderClass::FontIniLoaderClass(FontDatabaseClass& database) : Database(database) { Load_Ini("fc_default.ini"); }

FontIniLoaderClass::~FontIniLoaderClass() {
  Release_Ini("fc_default.ini");
  // Names that still have users are unloaded once each, whatever their count.
  for (const auto& file : Files) Database.Unload_Screen_Ini(file.first.c_str());
  Files.clear();
  if (Instance == this) Instance = nullptr;
}

void FontIniLoaderClass::Load_Ini(const char* filename) {
  if (filename == nullptr || filename[0] == 0) return;
  const std::string key = Lower(filename);
  const auto it = Files.find(key);
  if (it != Files.end()) {
    ++it->second;
    return;
  }
  Files.emplace(key, 1);
  Database.Parse_Screen_Ini(key.c_str());
}

void FontIniLoaderClass::Release_Ini(const char* filename) {
  if (filename == nullptr) return;
  const std::string key = Lower(filename);
  const auto it = Files.find(key);
  if (it == Files.end()) return;
  // With two users, the first release leaves 1 and stops here; the second reaches 0 and unloads.
  if (--it->second > 0) return;
  Files.erase(it);
  Database.Unload_Screen_Ini(key.c_str());
}

int FontIniLoaderClass::Get_User_Count(const char* filename) const {
  if (filename == nullptr) return 0;
  const auto it = Files.find(Lower(filename));
  return it == Files.end() ? 0 : it->second;
}
