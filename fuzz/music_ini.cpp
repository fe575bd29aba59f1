// "music.ini": the input is read by the music manager, which loads its themes, builds its lists and
// runs a few requests of every type, sector themes and themes by number (no sound device: nothing
// is heard, every path is walked).

#include <cstdint>

#include "Qflib/ffactory.h"
#include "Qflib/wwfile.h"
#include "app/Audio/music_manager.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DiskFileFactoryClass* files = [] {
    auto* f = new DiskFileFactoryClass;
    f->Set_Sub_Directory((fuzz::Scratch_Folder() + "/").c_str());
    return f;
  }();
  FileFactoryClass* previous = TheFileFactory;
  TheFileFactory = files;
  FUZZ_CHECK(fuzz::Write_File(fuzz::Scratch_File("music.ini"), data, size));
  fuzz::Input input(data, size);
  {
    MusicManagerClass music;
    const int race = input.Byte() % 9;
    for (int step = 0; step < 12; ++step) {
      const int type = int(input.Byte() % 7) - 1;
      music.Play_Music_Type(type, input.Byte() % 12, race, input.Byte() % 9);
      if (step == 4) music.Stop_Music(int(input.Byte()) - 1);
      if (step == 8) music.Play_Theme_By_Number(int(input.Byte()) - 1);
      (void)music.Get_Current_Component_Name();
    }
    music.Fade_Out_Current();
    music.Stop_All();
  }
  TheFileFactory = previous;
  return 0;
}
