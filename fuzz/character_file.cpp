// Character files: the input as a slot's file, loaded; a file that loads is saved to another slot,
// which must load again to the same records, and is then deleted.

#include <cstring>
#include <vector>

#include "Tools/Pelloran/character_file.h"
#include "app/shared/linear_buffer.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_text.h"

using fuzz::Wire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = fuzz::Scratch_Folder() + "/";
  if (!fuzz::Write_File(folder + "Avatar1.dat", data, size)) return 0;

  CharacterInfoClass info;
  AvatarDescClass desc;
  ShipCustomizationClass ship;
  CharacterLabelClass label;
  const bool loaded = Load_Character_File(folder.c_str(), 0, info, desc, ship, label);
  FUZZ_CHECK(!loaded || size >= size_t(CHARACTER_FILE_SIZE));
  if (!loaded) return 0;

  FUZZ_CHECK(Save_Character_File(folder.c_str(), 1, desc, ship, label));
  CharacterInfoClass info2;
  AvatarDescClass desc2;
  ShipCustomizationClass ship2;
  CharacterLabelClass label2;
  FUZZ_CHECK(Load_Character_File(folder.c_str(), 1, info2, desc2, ship2, label2));
  FUZZ_CHECK(Wire(desc) == Wire(desc2));
  FUZZ_CHECK(Wire(ship) == Wire(ship2));
  FUZZ_CHECK(std::strcmp(label.Get_Text(), label2.Get_Text()) == 0);
  FUZZ_CHECK(Delete_Character_File(folder.c_str(), 1));
  return 0;
}
