// The seeds of the tree fuzz entry, written here with the chunk writer, and the entry run over them
// and their variants (tests/support/fuzz_seeds.h).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "Qflib/chunkio.h"
#include "htree_fixtures.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/fuzz_seeds.h"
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

}  // namespace

TEST(HTreeFuzz, SeedsAreWhatTheWritersWrite) { fuzzseeds::Expect_Seeds_Match(Seed_Folder(), Written_Seeds()); }

TEST(HTreeFuzz, SeedsAndTheirVariantsAreReadSafely) {
  ReportCapture reports;  // bad variants are reported; the reports are not the point here
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder(), &Tess_Fuzz_HTree);
}
