// "sounds.ini" and "footsteps.ini": the input is read as both files by the sound library (defaults,
// definitions, weighted file lists, footstep sections), and every definition picks its files.

#include <cstdint>
#include <cstring>

#include "Qflib/ffactory.h"
#include "Qflib/wwfile.h"
#include "app/Audio/footsteps.h"
#include "app/Audio/sound_library.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DiskFileFactoryClass* files = [] {
    auto* f = new DiskFileFactoryClass;
    f->Set_Sub_Directory((fuzz::Scratch_Folder() + "/").c_str());
    return f;
  }();
  FileFactoryClass* previous = TheFileFactory;
  TheFileFactory = files;
  FUZZ_CHECK(fuzz::Write_File(fuzz::Scratch_File("sounds.ini"), data, size));
  FUZZ_CHECK(fuzz::Write_File(fuzz::Scratch_File("footsteps.ini"), data, size));
  SoundLibraryClass::Get_Defaults() = SoundLibraryClass::Defaults();
  SoundLibraryClass::Reload();
  // Every section name the input holds is tried as a request; none may crash.
  const char* text = reinterpret_cast<const char*>(data);
  for (size_t i = 0; i < size; ++i) {
    if (text[i] != '[') continue;
    size_t end = i + 1;
    while (end < size && text[end] != ']' && text[end] != '\n' && end - i < 200) ++end;
    char name[201] = {};
    std::memcpy(name, text + i + 1, end - i - 1);
    if (SoundDefinitionClass* def = SoundLibraryClass::Find_Definition(name)) {
      for (int k = 0; k < 4; ++k) {
        const char* file = def->Pick_File();
        FUZZ_CHECK(file == nullptr || file[0] != '\0');
      }
      FUZZ_CHECK(def->MinDopplerShift <= def->MaxDopplerShift || def->MinDopplerShift != def->MinDopplerShift ||
                 def->MaxDopplerShift != def->MaxDopplerShift);
    }
  }
  for (int type = -1; type <= SURFACE_TYPE_MAX; ++type) (void)Get_Footstep_Name(type, type & 1);
  SoundLibraryClass::Free_All();
  TheFileFactory = previous;
  return 0;
}
