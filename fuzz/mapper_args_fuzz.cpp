// Fuzz entry for the argument text of material stages: byte 0 is the mapping code, byte 1 the
// stage, the rest the text. The mapper made from them (if any) works out its matrix at a run of
// engine times, is cloned and reset, and must keep its kind and a stage of 0 or 1 throughout.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library engine_device (which brings qflib,
// qfmath, platform_d3d8, platform_d3dx8, platform_kernel and dbgreport). The tests compile this
// file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Mapper_Args.

#include <cstddef>
#include <cstdint>

#include "engine/device/mapper.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

void Run(TextureMapperClass* mapper, uint32_t kind) {
  static const uint32_t times[] = {0u, 1u, 16u, 999u, 1000u, 65536u, 4294967295u, 3u, 2147483648u};
  Matrix4 m;
  for (uint32_t t : times) {
    TextureMapperClass::Set_Sync_Time(t);
    mapper->Calculate_Texture_Matrix(m);
  }
  if (mapper->Mapper_ID() != kind || mapper->Get_Stage() > 1) Broken();
}

}  // namespace

extern "C" int Tess_Fuzz_Mapper_Args(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int code = int(int8_t(data[0]));
  const unsigned stage = data[1];
  const uint32_t kind = Texture_Mapper_Kind_For_Code(code);
  TextureMapperClass::Set_Sync_Time(500);
  TextureMapperClass* mapper =
      Create_Texture_Mapper(code, reinterpret_cast<const char*>(data + 2), int(size - 2), stage);
  if ((mapper != nullptr) != (kind != 0)) Broken();
  if (mapper == nullptr) return 0;
  Run(mapper, kind);
  if (TextureMapperClass* copy = mapper->Clone()) {
    Run(copy, kind);
    copy->Release_Ref();
  }
  mapper->Reset();
  Run(mapper, kind);
  mapper->Release_Ref();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Mapper_Args(data, size); }
#endif
