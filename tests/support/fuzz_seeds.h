#pragma once
// Fuzz seeds kept in fuzz/corpus/<target>/ and written by the tests from the program's own writers:
// the files must hold what the writers write (TESS_WRITE_SEEDS=1 writes them again after a format
// change), and the fuzz entry must take every seed, every cut of it and every byte of it changed to
// a few telling values.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/support/chunk_buffer.h"

namespace fuzzseeds {

inline Bytes Read_File(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

template <class Entry>
void Run_Seeds_And_Variants(const std::filesystem::path& folder, Entry entry) {
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    const Bytes seed = Read_File(file.path());
    ASSERT_FALSE(seed.empty()) << file.path();
    entry(seed.data(), seed.size());
    for (size_t n = 0; n < seed.size(); ++n) {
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
