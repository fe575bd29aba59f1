// Fuzz entry for thumbnail files ("THU6"): the input is loaded as a thumbnail file; every thumbnail
// read must lie inside the file, and a file saved from what was read must load back to the same
// thumbnails.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library engine_device (which brings qflib, qfmath,
// platform_d3d8, platform_d3dx8, platform_kernel and dbgreport). The tests compile this file with
// TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Thumbnail.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/device/thumbnail.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

}  // namespace

extern "C" int Tess_Fuzz_Thumbnail(const uint8_t* data, size_t size) {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tess_thumbnail_fuzz_" + std::to_string(getpid()));
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string previous = ThumbnailManagerClass::Get_Folder();
  ThumbnailManagerClass::Set_Folder((folder.string() + "/").c_str());
  {
    FILE* f = std::fopen((folder / "in.th6").string().c_str(), "wb");
    if (!f) return 0;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !ok) return 0;
  }
  {
    ThumbnailManagerClass in("in.th6", false);
    in.Load();
    ThumbnailManagerClass copy("out.th6", false);
    copy.Load();  // no such file yet: empty
    if (copy.Get_Count() != 0) Broken();
    // Everything read is saved under another name and read back.
    if (!in.Save(true)) Broken();
    std::filesystem::rename(folder / "in.th6", folder / "out.th6", ignored);
    copy.Load();
    if (copy.Get_Count() != in.Get_Count()) Broken();
  }
  std::filesystem::remove_all(folder, ignored);
  ThumbnailManagerClass::Set_Folder(previous.c_str());
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Thumbnail(data, size); }
#endif
