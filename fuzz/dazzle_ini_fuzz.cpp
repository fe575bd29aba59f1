// Fuzz entry for "DAZZLE.INI": the input is loaded as INI text, both type tables are built from it
// (twice, as a reload does), every lens-flare type generates its vertices and every dazzle type
// computes its intensities, and the tables are freed. Flare counts must stay within what was
// read, and no value may come out of the flare vertices beyond the array given.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library engine_core. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Dazzle_Ini.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "engine/core/dazzle.h"
#include "engine/device/dx8vertexbuffer.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

}  // namespace

extern "C" int Tess_Fuzz_Dazzle_Ini(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  INIClass ini;
  BufferSourceClass source(data, int(size));
  ini.Load(source);
  for (int pass = 0; pass < 2; ++pass) DazzleRenderObjClass::Init_From_INI(&ini);

  for (unsigned i = 0; i < DazzleRenderObjClass::Get_Lensflare_Count(); ++i) {
    const LensflareTypeClass* flare = DazzleRenderObjClass::Get_Lensflare_Class(i);
    if (!flare) continue;
    const int n = flare->Get_Flare_Count();
    if (n < 0 || n > 256) Broken();
    std::vector<VertexFormatXYZNDUV2> v(size_t(n) * 4 + 1);
    int count = 0;
    const float projected[4] = {0.5f, -0.25f, 0.5f, 1.0f};
    flare->Generate_Vertices(v.data(), count, 1.0f, 1.33f, 0.8f, projected);
    if (count != n * 4) Broken();
  }
  for (unsigned i = 0; i < DazzleRenderObjClass::Get_Type_Count(); ++i) {
    const DazzleTypeClass* type = DazzleRenderObjClass::Get_Type_Class(i);
    if (!type) continue;
    if (type->Get_Lensflare_ID() >= int(DazzleRenderObjClass::Get_Lensflare_Count())) Broken();
    float intensity = 0, size_factor = 0, halo = 1;
    type->Calculate_Intensities(intensity, size_factor, halo, Vector3(0, 0, -1), Vector3(0, 0, 1), Vector3(0, 0, 1),
                                400.0f);
    DazzleRenderObjClass::Get_Type_ID(DazzleRenderObjClass::Get_Type_Name(i));
  }
  DazzleRenderObjClass::Deinit();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Dazzle_Ini(data, size); }
#endif
