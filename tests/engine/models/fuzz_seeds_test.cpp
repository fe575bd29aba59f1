// Runs the tree fuzz entry over its seeds, and over cut and altered copies of each. The seeds
// are written here with the chunk writer: the first test holds the files to that (run it with
// TESS_WRITE_SEEDS=1 to write them again after a format change).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "Qflib/chunkio.h"
#include "htree_fixtures.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

extern "C" int Tess_Fuzz_HTree(const uint8_t* data, size_t size);

namespace {

std::filesystem::path Seed_Folder() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "htree";
}

Bytes Write(const std::function<void(ChunkWriterClass&)>& body) {
  MemoryFile file;
  ChunkWriterClass writer(&file);
  body(writer);
  return file.Data;
}

std::map<std::string, Bytes> Written_Seeds() {
  std::map<std::string, Bytes> seeds;
  const float s = 0.70710678f;
  seeds["old_tree"] = Write([](ChunkWriterClass& w) {
    treetest::Write_Tree(w, 0x20000, "Old", {{"A", 0xFFFFFFFFu}, {"B", 0, {1, 2, 3}}});
  });
  seeds["tree"] = Write([s](ChunkWriterClass& w) {
    treetest::Write_Tree(w, 0x40001, "Arm", {{"Root", 0xFFFFFFFFu}, {"A", 0, {0, 0, 1}, {0, 0, s, s}},
                                             {" LEFTHAND", 1, {1, 0, 0}}, {"LEFTHAND", 1, {1, 0, 0}}});
  });
  return seeds;
}

Bytes Read_File(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(HTreeFuzz, SeedsAreWhatTheWritersWrite) {
  const bool rewrite = std::getenv("TESS_WRITE_SEEDS") != nullptr;
  for (const auto& [name, bytes] : Written_Seeds()) {
    const std::filesystem::path path = Seed_Folder() / (name + ".bin");
    if (rewrite) {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    EXPECT_EQ(Read_File(path), bytes) << name;
  }
}

TEST(HTreeFuzz, SeedsAndTheirVariantsAreReadSafely) {
  ReportCapture reports;  // bad variants are reported; the reports are not the point here
  for (const auto& entry : std::filesystem::directory_iterator(Seed_Folder())) {
    const Bytes seed = Read_File(entry.path());
    ASSERT_FALSE(seed.empty()) << entry.path();
    Tess_Fuzz_HTree(seed.data(), seed.size());
    for (size_t n = 0; n < seed.size(); ++n) {
      Tess_Fuzz_HTree(seed.data(), n);
      for (uint8_t v : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF)}) {
        Bytes altered = seed;
        altered[n] = v;
        Tess_Fuzz_HTree(altered.data(), altered.size());
      }
    }
  }
}
