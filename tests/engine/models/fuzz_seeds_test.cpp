// The seeds of the tree fuzz entry, written here with the chunk writer and taken from the sample set's
// skeletons, and the entry run over them and their variants (tests/support/fuzz_seeds.h).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "Qflib/chunkio.h"
#include "engine/models/htree.h"
#include "htree_fixtures.h"
#include "platform/kernel/byte_order.h"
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

namespace {

// The first tree chunk of a model file of the sample set, whole.
Bytes Sample_Tree(const char* file) {
  const Bytes model = fuzzseeds::Sample_File(std::string(TESS_SAMPLE_DIR) + "/Data/Mixfiles/", file);
  size_t at = 0;
  while (at + 8 <= model.size()) {
    const uint32_t id = bytes::Get_LE32(&model[at]);
    const size_t size = bytes::Get_LE32(&model[at + 4]) & 0x7FFFFFFFu;
    if (size > model.size() - at - 8) break;
    if (id == HTreeClass::CHUNK_HIERARCHY) return Bytes(model.begin() + long(at), model.begin() + long(at + 8 + size));
    at += 8 + size;
  }
  return {};
}

}  // namespace

// The skeletons of the sample set's figures: real trees of many pivots, the body's and the head's.
TEST(HTreeFuzz, SampleSetSkeletonsAreSeeds) {
  if (!std::filesystem::exists(std::string(TESS_SAMPLE_DIR) + "/Data/Mixfiles/SAMPLE.MIX"))
    GTEST_SKIP() << "no sample set in " << TESS_SAMPLE_DIR;
  const std::map<std::string, Bytes> seeds = {{"sample_body", Sample_Tree("AMDEFAULTSKEL.q3d")},
                                              {"sample_head", Sample_Tree("AFHSKEL.q3d")}};
  for (const auto& [name, bytes] : seeds) ASSERT_FALSE(bytes.empty()) << name;
  fuzzseeds::Expect_Seeds_Match(Seed_Folder(), seeds);
}

TEST(HTreeFuzz, SeedsAndTheirVariantsAreReadSafely) {
  ReportCapture reports;  // bad variants are reported; the reports are not the point here
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder(), &Tess_Fuzz_HTree);
}
