#pragma once
// Fuzz seeds kept in fuzz/corpus/<target>/ and written by the tests from the program's own writers:
// the files must hold what the writers write (TESS_WRITE_SEEDS=1 writes them again after a format
// change), and the fuzz entry must take every seed, every cut of it and every byte of it changed to
// a few telling values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "Qflib/ffactory.h"
#include "Qflib/mixfile.h"
#include "Qflib/wwfile.h"
#include "tests/support/chunk_buffer.h"

namespace fuzzseeds {

inline Bytes Read_File(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file of the sample set's archive (the folder holding SAMPLE.MIX), whole; empty when the set or the
// file is missing.
inline Bytes Sample_File(const std::string& mix_folder, const char* name) {
  DiskFileFactoryClass disk;
  disk.Set_Sub_Directory(mix_folder.c_str());
  MixArchiveFactoryClass mix("SAMPLE.MIX", &disk);
  FileClass* file = mix.Get_File(name);
  Bytes bytes;
  if (file != nullptr && file->Open(FileClass::READ)) {
    bytes.resize(size_t(std::max(file->Size(), 0)));
    if (file->Read(bytes.data(), int(bytes.size())) != int(bytes.size())) bytes.clear();
    file->Close();
  }
  if (file != nullptr) mix.Return_File(file);
  return bytes;
}

inline void Expect_Seeds_Match(const std::filesystem::path& folder, const std::map<std::string, Bytes>& seeds) {
  const bool rewrite = std::getenv("TESS_WRITE_SEEDS") != nullptr;
  for (const auto& [name, bytes] : seeds) {
    const std::filesystem::path path = folder / (name + ".bin");
    if (rewrite) {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    EXPECT_EQ(Read_File(path), bytes) << name;
  }
}

// Runs the entry over every seed of the folder, and over its cuts and changed bytes at every
// stride-th position (every position by default; a larger stride for long text seeds).
template <class Entry>
void Run_Seeds_And_Variants(const std::filesystem::path& folder, Entry entry, size_t stride = 1) {
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    const Bytes seed = Read_File(file.path());
    ASSERT_FALSE(seed.empty()) << file.path();
    entry(seed.data(), seed.size());
    for (size_t n = 0; n < seed.size(); n += stride) {
      entry(seed.data(), n);
      for (uint8_t v : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF)}) {
        Bytes altered = seed;
        altered[n] = v;
        entry(altered.data(), altered.size());
      }
    }
  }
}

}  // namespace fuzzseeds
