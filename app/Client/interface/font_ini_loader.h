#pragma once
// FontIniLoaderClass: the counted front through which screens load and release their screen-text
// files. Names are compared lower-cased; the first load of a name adds its entries to the font
// database, the release that brings its count to zero removes them. "fc_default.ini" is loaded
// for the loader's whole life.

#include <map>
#include <string>

class FontDatabaseClass;

class FontIniLoaderClass {
 public:
  explicit FontIniLoaderClass(FontDatabaseClass& database);
  ~FontIniLoaderClass();
  FontIniLoaderClass(const FontIniLoaderClass&) = delete;
  FontIniLoaderClass& operator=(const FontIniLoaderClass&) = delete;

  void Load_Ini(const char* filename);
  void Release_Ini(const char* filename);

  // The number of users of a file (0 when it is not loaded).
  int Get_User_Count(const char* filename) const;

  static FontIniLoaderClass* Get_Instance();
  static void Set_Instance(FontIniLoaderClass* loader);

 private:
  FontDatabaseClass& Database;
  std::map<std::string, int> Files;  // lower-cased name -> users
};
