// Screen-text and font set-up files: the input is written as "fontsys.ini", "fontcode.ini" and a
// screen-text file; the font database reads the set-ups, colours and effects, the loader loads the
// screen file twice and releases it twice (leaving no entry), and every entry's text is split.

#include <cstring>
#include <string>

#include "Qflib/ffactory.h"
#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/split_string.h"
#include "fuzz/fuzz_support.h"
#include "platform/kernel/files.h"

namespace {

// A small strip font for every picture name, so that set-ups make real fonts.
bool Strip_Loader(const char*, FontImage& image) {
  image = FontImage(94 * 3, 5);
  for (int x = 0; x < image.Get_Width(); ++x)
    if (x % 3 != 2) image.Set_Pixel(x, 2, 0xF000);
  return true;
}

void Display(int& width, int& height) {
  width = 800;
  height = 600;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Use_Scratch_Factory();
  Set_Font_Image_Loader(&Strip_Loader);
  Set_Font_Display_Size_Hook(&Display);
  for (const char* name : {"fontsys.ini", "fontcode.ini", "screen.ini"}) {
    if (!fuzz::Write_File(fuzz::Scratch_File(name), data, size)) return 0;
  }
  plat::Forget_Folder_Cache();

  FontDatabaseClass database;
  FUZZ_CHECK(database.Get_Chosen_Setup() < database.Get_Setup_Count());
  if (database.Get_Setup_Count() > 0) FUZZ_CHECK(database.Get_Chosen_Setup() >= 0);
  {
    FontIniLoaderClass loader(database);
    loader.Load_Ini("SCREEN.INI");
    loader.Load_Ini("screen.ini");
    FUZZ_CHECK(loader.Get_User_Count("screen.ini") == 2);
    Font32BitClass* font = database.Find_Font("space6");
    for (const char* id : {"NewStringInfo", "A", "W", "STR-0"}) {
      const TextEntryClass* entry = database.Find_Entry(id);
      if (entry == nullptr) continue;
      SplitStringClass split(font, entry->String.c_str(), entry->Width, static_cast<int>(entry->String.size()));
      for (int i = 0; i < split.Get_Line_Count(); ++i) FUZZ_CHECK(std::strlen(split.Get_Line(i)) <= entry->String.size());
    }
    loader.Release_Ini("screen.ini");
    loader.Release_Ini("Screen.ini");
  }
  FUZZ_CHECK(database.Get_Entry_Count() == 0);
  return 0;
}
