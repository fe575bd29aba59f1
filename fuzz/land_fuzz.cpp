// Fuzz entry for the terrain's readers: the input is read as a "P2" grey map (flipped when its size
// is odd, reduced to at most 16 samples a side) and, when that succeeds and the map is small, its light
// data are computed and a lightmap is lit from them; the same bytes are read as a ".pld" light data
// cache of a 4 x 4 map and, when accepted, lit as well. Every normal index and horizon must stay
// usable by the lightmap.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_world. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Land.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Qflib/ini.h"
#include "app/Client/world/heightmap.h"
#include "app/Client/world/land.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

LandClass* Bare_Land(std::unique_ptr<HeightMapClass> map) {
  auto* land = new LandClass;
  land->HeightMap = std::move(map);
  land->Allocate_Sample_Arrays();
  const size_t n = size_t(land->Get_Width()) * size_t(land->Get_Width());
  land->ColorMap.assign(n * 3, 128);
  land->NormalPalette = Land_Normal_Palette();
  return land;
}

void Light(LandClass* land) {
  LandLightStruct light;
  land->Update_Lightmap(light);
  light.SunDirection = Vector3(-0.6f, 0.0f, 0.8f);
  land->LightmapChunk = 2;
  for (int i = 0; i < 3; ++i) land->Update_Lightmap_ManualThreaded(light);
  if (land->LightmapSerial < 1) Broken();
}

}  // namespace

extern "C" int Tess_Fuzz_Land(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  auto map = std::make_unique<HeightMapClass>();
  if (map->Load_PGM_From_Memory(data, size, (size & 1) != 0, 16)) {
    if (map->Width > 16 || map->MaxSample == 0) Broken();
    map->Set_Scales(float(map->Width) * 4.0f, 50.0f);
    LandClass* land = Bare_Land(std::move(map));
    INIClass ini;
    land->Compute_Light_Data(ini);
    Light(land);
    land->Release_Ref();
  }
  auto small = std::make_unique<HeightMapClass>();
  static const uint8_t FLAT[] = "P2 4 4 255 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1";
  if (!small->Load_PGM_From_Memory(FLAT, sizeof(FLAT) - 1, false, 0)) Broken();
  small->Set_Scales(4.0f, 1.0f);
  LandClass* land = Bare_Land(std::move(small));
  if (land->Parse_Light_Data(data, size)) {
    if (land->NormalIndices.size() != 16 || land->SkyBlue.size() != 16) Broken();
    Light(land);
  }
  land->Release_Ref();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Land(data, size); }
#endif
