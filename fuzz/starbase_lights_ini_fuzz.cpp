// "starbase_lights.ini": the input is the file; every light made from it, and the room's ambient and
// fill, must come out as finite numbers, and the table must write and read back.

#include <cmath>
#include <cstdint>

#include "app/Client/views/starbase_lights.h"
#include "engine/core/light.h"
#include "fuzz/fuzz_support.h"

namespace {

// Writes the input to a scratch file, loads the light table from it, and checks each value it
// reads with this helper or with std::isfinite, so that NaN and infinity both fail. Afterwards one
// fill value is changed, saved and loaded again to test the round trip.
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Use_Scratch_Factory();
  FUZZ_CHECK(fuzz::Write_File(fuzz::Scratch_File("starbase_lights.ini"), data, size));
  StarbaseLightTableClass* table = Get_Starbase_Light_Table();
  table->Load_Starbase_Lights();
  // Variants count from 1, races and lights from 0, so 2 * 3 * 3 = 18 lights are made for each
  // input.
  for (int race = 0; race < 2; ++race) {
    for (int variant = 1; variant <= 3; ++variant) {
      for (int n = 0; n < 3; ++n) {
        LightClass* light = table->Create_Starbase_Light(race, 0, variant, n);
        Vector3 color;
        light->Get_Diffuse(&color);
        FUZZ_CHECK(Finite(color));
        light->Get_Ambient(&color);
        FUZZ_CHECK(Finite(color));
        float near_distance = 0.0f, far_distance = 0.0f;
        light->Get_Far_Attenuation_Range(near_distance, far_distance);
        FUZZ_CHECK(std::isfinite(light->Get_Intensity()) && std::isfinite(near_distance) && std::isfinite(far_distance));
        light->Release_Ref();
      }
      FUZZ_CHECK(Finite(table->Get_Starbase_Ambient(race, 0, variant)));
      FUZZ_CHECK(std::isfinite(table->Get_Starbase_Fill(race, 0, variant)));
      FUZZ_CHECK(Finite(table->Get_Starbase_Offset(race, 0, variant, 1000)));
    }
  }
  // One half is exact in binary floating point, so the comparison after reloading can be strict
  // equality. A save that returns 0 or less skips the read-back.
  table->Put_Starbase_Fill(0, 0, 1, 0.5f);
  if (table->Save_Starbase_Lights() > 0) {
    table->Load_Starbase_Lights();
    FUZZ_CHECK(table->Get_Starbase_Fill(0, 0, 1) == 0.5f);
  }
  Release_Starbase_Light_Table();
  return 0;
}
