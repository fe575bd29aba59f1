#pragma once
// Shared pieces of the fuzz targets: a scratch folder of the process, whole files written into it,
// and a check that stops the run when a property of the code under test does not hold.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Qflib/ffactory.h"
#include "platform/kernel/byte_order.h"

namespace fuzz {

// Aborts (a finding) when the condition is false.
#define FUZZ_CHECK(cond)                                                              \
  do {                                                                                \
    if (!(cond)) {                                                                    \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);   \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)

// A folder of this process below the temporary folder, removed at exit. The name is kept on the heap
// so that it outlives the static objects destroyed before the exit handler runs.
inline const std::string& Scratch_Folder() {
  static const std::string* folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tess_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    auto* kept = new std::string(pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Scratch_Folder(), ignored);
    });
    return kept;
  }();
  return *folder;
}

// Points the reading and writing file factories at the scratch folder.
inline void Use_Scratch_Factory() {
  static DiskFileFactoryClass* factory = [] {
    auto* f = new DiskFileFactoryClass();
    f->Set_Sub_Directory((Scratch_Folder() + "/").c_str());
    return f;
  }();
  TheFileFactory = factory;
  TheWritingFileFactory = factory;
}

// The full name of a file in the scratch folder.
inline std::string Scratch_File(const char* name) { return Scratch_Folder() + "/" + name; }

// The program's reading factory pointed at the scratch folder while this lives.
class ScratchFiles {
 public:
  ScratchFiles() : Previous(TheFileFactory) { TheFileFactory = &Factory(); }
  ~ScratchFiles() { TheFileFactory = Previous; }
  ScratchFiles(const ScratchFiles&) = delete;
  ScratchFiles& operator=(const ScratchFiles&) = delete;

  static DiskFileFactoryClass& Factory() {
    static DiskFileFactoryClass* files = [] {
      auto* f = new DiskFileFactoryClass;
      f->Set_Sub_Directory((Scratch_Folder() + "/").c_str());
      return f;
    }();
    return *files;
  }

 private:
  FileFactoryClass* Previous;
};

// Writes the bytes as the whole file; false when that failed.
inline bool Write_File(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Reads values from the front of the input, zero when it has run out.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : Data(data), Size(size) {}
  uint8_t Byte() { return Pos < Size ? Data[Pos++] : 0; }
  uint32_t U32() {
    uint8_t b[4];
    for (uint8_t& x : b) x = Byte();
    return bytes::Get_LE32(b);
  }
  const uint8_t* Rest() const { return Data + Pos; }
  size_t Rest_Size() const { return Size - Pos; }

 private:
  const uint8_t* Data;
  size_t Size;
  size_t Pos = 0;
};

}  // namespace fuzz
