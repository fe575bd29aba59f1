// Saved sounds: the input is read as the scene's static sounds (any audio class by its factory chunk
// id: definitions, 2D, 3D and emulated sounds, logical sounds and listeners), the pointers resolved,
// the sounds that loaded placed in the scene and saved again, and the saved form loaded once more.

#include <cstdint>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/saveload.h"
#include "engine/audio/delayed_release.h"
#include "engine/audio/sound_persist.h"
#include "engine/audio/sound_scene.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/chunk_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Register_Sound_Definition_Factory();
  {
    SoundSceneClass scene;
    MemoryFile file(Bytes(data, data + size));
    ChunkReaderClass reader(&file);
    SaveLoadSystemClass::Begin_Load();
    scene.Load_Static_Sounds(reader);
    SaveLoadSystemClass::End_Load();
    FUZZ_CHECK(reader.Cur_Chunk_Depth() == 0);

    MemoryFile saved;
    ChunkWriterClass writer(&saved);
    SaveLoadSystemClass::Begin_Save();
    const bool wrote = scene.Save_Static_Sounds(writer);
    SaveLoadSystemClass::End_Save();
    const int count = scene.Get_Static_Count();
    scene.Flush();
    if (wrote) {
      saved.Pos = 0;
      ChunkReaderClass again(&saved);
      SaveLoadSystemClass::Begin_Load();
      FUZZ_CHECK(scene.Load_Static_Sounds(again));
      SaveLoadSystemClass::End_Load();
      FUZZ_CHECK(scene.Get_Static_Count() == count);
      scene.Flush();
    }
  }
  // The released proxies (and the sounds they hold) go now, not after the input.
  Reset_Delayed_Release_For_Test();
  SaveLoadSystemClass::Reset();
  return 0;
}
