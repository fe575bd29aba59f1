// Fuzz entry for DDS files: the input is read as a DDS file with the reductions 0 to 3, loaded, and
// every kept level copied into memory of its own format and decoded into A8R8G8B8, with and
// without a hue shift. Every size the reader reports must fit what it holds.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library engine_device (which brings qflib,
// qfmath, platform_d3d8, platform_d3dx8, platform_kernel and dbgreport). The tests compile this
// file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Dds.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/device/dds.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

bool Write_File(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int Tess_Fuzz_Dds(const uint8_t* data, size_t size) {
  static const std::string name =
      (std::filesystem::temp_directory_path() / ("tess_dds_fuzz_" + std::to_string(getpid()) + ".dds")).string();
  if (!Write_File(name, data, size)) return 0;
  for (unsigned reduction = 0; reduction < 4; ++reduction) {
    DDSReaderClass dds(name.c_str(), reduction);
    if (!dds.Is_Valid() || !dds.Load()) continue;
    size_t end = 0;
    for (unsigned level = 0; level < dds.Get_Level_Count(); ++level) {
      end = size_t(dds.Get_Level_Offset(level)) + dds.Get_Level_Size(level);
      if (end > dds.Get_Data_Size()) Broken();
      const unsigned w = dds.Get_Width(level), h = dds.Get_Height(level);
      if (uint64_t(w) * h > (uint64_t(1) << 24)) continue;  // large pictures are fine but slow here
      std::vector<uint8_t> same(std::max<size_t>(dds.Get_Level_Size(level), 1));
      std::vector<uint8_t> argb(size_t(w) * h * 4);
      for (const Vector3& shift : {Vector3(0, 0, 0), Vector3(30, 0.1f, 0)}) {
        dds.Copy_Level(level, dds.Get_Format(), w, h, same.data(), 0, shift);
        dds.Copy_Level(level, TF_A8R8G8B8, w, h, argb.data(), int(w * 4), shift);
      }
    }
  }
  std::remove(name.c_str());
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Dds(data, size); }
#endif
