// The seeds of the hierarchical-model fuzz entry, written here with the chunk writers of the tests,
// and the entry run over them and their variants (tests/support/fuzz_seeds.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "hlod_fixtures.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"

extern "C" int Tess_Fuzz_HLOD_Chunks(const uint8_t* data, size_t size);

namespace {

using namespace hlodtest;

// Climbs two folders up from the test data, so the corpus has to keep its place relative to
// TESS_TEST_DATA.
std::filesystem::path Seed_Folder() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "hlod_chunks";
}

// The tree comes first in every seed, so each one holds the "Skel" its models name.
Bytes Write(const std::function<void(ChunkWriterClass&)>& body) {
  MemoryFile file;
  ChunkWriterClass writer(&file);
  animtest::Write_Skel(writer);
  body(writer);
  return file.Data;
}

std::map<std::string, Bytes> Written_Seeds() {
  std::map<std::string, Bytes> seeds;
  seeds["hlod"] = Write([](ChunkWriterClass& w) {
    Write_HModel(w, 0x30000, "Part", "Skel", {{0x302, "A", 1}}, -1, {1, 2, 3});
    // The old version with pivot 0xFFFF takes the reader through its no-pivot case.
    Write_HModel(w, 0x20000, "Old", "Skel", {{0x303, "B", 0xFFFF}, {0x304, "C", 2}});
    Write_HLOD(w, "Two", "Skel", {{{{"Part", 0}}, 2.0f}, {{{"Old", 1}, {"NULL", 3}}}}, [](ChunkWriterClass& w) {
      Write_Array(w, 0x705, {{{"Part", 2}}});
      // Pivot 99 lies outside the tree, next to a valid 3.
      Write_Array(w, 0x706, {{{"Grip", 3}, {"Far", 99}}});
    });
  });
  seeds["distlod_collection"] = Write([](ChunkWriterClass& w) {
    Write_HModel(w, 0x30000, "Part", "Skel", {{0x302, "A", 1}});
    Write_DistLOD(w, "Dist", {{"Part", 0, 10}, {"NULL", 10, 100}});
    w.Begin_Chunk(0x420);
    // The count of 2 covers the two object names; the placeholder is not part of it.
    Chunk(w, 0x421, Collection_Header("Pile", 2));
    Chunk(w, 0x422, Object_Name("Part"));
    Chunk(w, 0x422, Object_Name("Dist"));
    Chunk(w, 0x423, Placeholder("Spot", {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7}));
    Chunk(w, 0x440, Floats({1, 2, 3}));
    w.End_Chunk();
  });
  seeds["aggregate"] = Write([](ChunkWriterClass& w) {
    Write_HLOD(w, "Man", "Skel", {{{{"NULL", 0}}}});
    Write_HModel(w, 0x30000, "Hat", "Skel", {});
    // "Nowhere" is a bone the tree does not hold.
    Write_Aggregate(w, "Hatted", "Man", {{"Hat", "Hand"}, {"Hat", "Nowhere"}}, true, 1);
    // An aggregate that is its own base and its own part, a loop for the reader to meet.
    Write_Aggregate(w, "Self", "Self", {{"Self", "Arm"}}, false);
  });
  return seeds;
}

}  // namespace

// Ties the stored files to the writers: a changed byte layout in a writer shows up here.
TEST(HLODFuzz, SeedsAreWhatTheWritersWrite) { fuzzseeds::Expect_Seeds_Match(Seed_Folder(), Written_Seeds()); }

TEST(HLODFuzz, SeedsAndTheirVariantsAreReadSafely) {
  ReportCapture reports;  // bad variants are reported; the reports are not the point here
  // The seeds come from the folder, not from Written_Seeds(), so this runs on the stored bytes.
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder(), &Tess_Fuzz_HLOD_Chunks);
}
