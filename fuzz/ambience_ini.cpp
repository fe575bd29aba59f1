// "sectorsounds0.ini", "starbasesounds0.ini" and "bridgesounds.ini": the input is each of the three
// files in turn; the sector ambience steps through a few heights, the starbase fills its rooms and
// tracks sounds on a room object, the bridge switches its channels (no sound device: nothing is heard).

#include <cstdint>

#include "app/Client/screens/ambience.h"
#include "engine/core/nullobj.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchFiles files;
  for (const char* name : {"sectorsounds0.ini", "starbasesounds0.ini", "bridgesounds.ini"})
    FUZZ_CHECK(fuzz::Write_File(fuzz::Scratch_File(name), data, size));
  fuzz::Input input(data, size);
  {
    SectorSoundClass sector(0);
    int now = 0;
    for (int step = 0; step < 6; ++step) sector.Update(now += 50, float(int(input.Byte()) * 8 - 1024));
    StarbaseSoundClass base(0);
    auto* room = new NullRenderObjClass("ROOM");
    for (int r = -1; r <= StarbaseSoundClass::ROOM_COUNT; ++r) {
      base.Load_Room(r, r == 2 ? "Custom" : nullptr);
      base.Add_Tracked_Sounds(r, room, nullptr);
    }
    room->Release_Ref();
    base.Set_Room(input.Byte() % 6, now);
    base.AmbientSoundManagerClass::Update(now += 50);
    BridgeSoundsClass bridge;
    bridge.Set_Channel(input.Byte() % 4, now);
    bridge.Update(now += 50);
    bridge.Reset(now);
  }
  return 0;
}
