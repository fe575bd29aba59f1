// Fuzz entry for Targa pictures: the input is read as a Targa file, with and without the byte
// reversal; every picture that loads is written again (raw and run-length) and must read back to
// the same pixels (Save writes true colour byte-reversed, so the copy is read with the reversal).
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library qflib (which brings platform_kernel and
// dbgreport). The tests compile this file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Targa.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Qflib/targa.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

const std::string& Scratch(const char* what) {
  static const std::string in = (std::filesystem::temp_directory_path() /
                                 ("tess_targa_fuzz_in_" + std::to_string(getpid()) + ".tga")).string();
  static const std::string out = (std::filesystem::temp_directory_path() /
                                  ("tess_targa_fuzz_out_" + std::to_string(getpid()) + ".tga")).string();
  return std::strcmp(what, "in") == 0 ? in : out;
}

bool Write_File(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int Tess_Fuzz_Targa(const uint8_t* data, size_t size) {
  const std::string& in = Scratch("in");
  const std::string& out = Scratch("out");
  if (!Write_File(in, data, size)) return 0;
  for (bool reverse : {false, true}) {
    TargaImageClass tga;
    const int result = tga.Load_Alloc(in.c_str(), TargaImageClass::TGAF_IMAGE | TargaImageClass::TGAF_PAL, reverse);
    if (result > 0 || result < -6) Broken();
    if (result != TGA_OK || tga.Is_File_Open()) {
      if (tga.Is_File_Open()) Broken();
      continue;
    }
    const TGAHeader& h = tga.Get_Header();
    const size_t bytes = size_t(h.Width) * h.Height * size_t(tga.Bytes_Per_Pixel());
    for (int flags : {0, TargaImageClass::TGAF_COMPRESS}) {
      if (tga.Save(out.c_str(), TargaImageClass::TGAF_IMAGE | TargaImageClass::TGAF_PAL | flags, flags != 0) != TGA_OK) Broken();
      TargaImageClass back;
      if (back.Load_Alloc(out.c_str(), TargaImageClass::TGAF_IMAGE, true) != TGA_OK) Broken();
      if (bytes && std::memcmp(back.Get_Image(), tga.Get_Image(), bytes) != 0) Broken();
    }
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Targa(data, size); }
#endif
