// The seeds of the three animation fuzz entries, written here with the chunk writer, and the entries
// run over them and their variants (tests/support/fuzz_seeds.h).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "anim_fixtures.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"

// Builds small animation files in memory with the chunk writer and checks that the seed files in
// the corpus folders hold the same bytes. The second test then feeds those seeds and their
// variants to the three fuzz entries. Each builder returns a map from seed name to bytes, and each
// folder name pairs one builder with one entry, so a folder renamed in one test must be renamed in
// the other.
extern "C" int Tess_Fuzz_HAnim_Raw(const uint8_t* data, size_t size);
extern "C" int Tess_Fuzz_HAnim_Compressed(const uint8_t* data, size_t size);
extern "C" int Tess_Fuzz_HAnim_Morph(const uint8_t* data, size_t size);

namespace {

using namespace animtest;

std::filesystem::path Seed_Folder(const char* target) {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / target;
}

// The skeleton goes in ahead of whatever body adds, so the animations that name "Skel" have their
// tree in the same bytes.
Bytes Write(const std::function<void(ChunkWriterClass&)>& body) {
  MemoryFile file;
  ChunkWriterClass writer(&file);
  Write_Skel(writer);
  body(writer);
  return file.Data;
}

void Write_Poses(ChunkWriterClass& w) {
  // Both channels span frames 0 to 2: one value a frame takes 3 floats, four values a frame take
  // 12. The morph seed refers to this animation as "Skel.Poses", so the names must change
  // together.
  Write_Raw(w, Raw_Header(0x30000, "Poses", "Skel", 3, 30),
            {{0x202, Raw_Channel(0, 2, 1, 0, 1, {0, 1, 2})}, {0x202, Raw_Channel(0, 2, 4, 6, 2, {0, 0, 0, 1, 0, 0, S, S, 0, 0, 1, 0})}});
}

std::map<std::string, Bytes> Raw_Seeds() {
  std::map<std::string, Bytes> seeds;
  seeds["raw"] = Write([](ChunkWriterClass& w) {
    Write_Poses(w);
    // The float channel starts at frame 1, so frame 0 has no value of its own. The bit channel
    // runs from 0 to 9, past the header's 4 frames, and its 10 bits take two bytes.
    Write_Raw(w, Raw_Header(0x20000, "Old", "Skel", 4, 30),
              {{0x202, Raw_Channel(1, 3, 1, 2, 0, {1, 2, 3})}, {0x203, Raw_Bits(0, 9, 0, 1, 1, {0x55, 0x02})}});
  });
  return seeds;
}

std::map<std::string, Bytes> Compressed_Seeds() {
  std::map<std::string, Bytes> seeds;
  seeds["timecoded"] = Write([](ChunkWriterClass& w) {
    // With 21 frames in the header, the key at 20 falls on the last frame. The header's last
    // argument goes with the kind of channel: 0 over timecoded ones, 1 over delta ones.
    Write_Compressed(w, Compressed_Header("Keys", "Skel", 21, 15, 0),
                     {{0x282, Timecoded_Channel(1, 0, 1, {{0, {0}}, {10, {10}}, {20, {0}, true}})},
                      {0x282, Timecoded_Channel(2, 6, 4, {{0, {0, 0, 0, 1}}, {8, {0, 0, S, S}}})},
                      {0x283, Bit_Keys(3, 0, {{0, true}, {5, false}})}});
  });
  seeds["delta"] = Write([](ChunkWriterClass& w) {
    // The deltas 7 and -8 are the two ends of the signed four-bit range. The four-value channel
    // has one start value and one delta list for each component.
    Write_Compressed(w, Compressed_Header("Delta", "Skel", 20, 30, 1),
                     {{0x282, Delta_Channel(1, 1, 1, 20, 0.5f, {1}, {{{8, {1, -1, 7, -8}}}, {{20, {3, 3}}}})},
                      {0x282, Delta_Channel(2, 6, 4, 3, 0.01f, {0, 0, 0, 1},
                                            {{{8, {1}}, {9, {1}}, {10, {-1}}, {200, {2}}}})},
                      {0x283, Bit_Keys(1, 0, {{0, false}, {3, true}})}});
  });
  return seeds;
}

std::map<std::string, Bytes> Morph_Seeds() {
  std::map<std::string, Bytes> seeds;
  seeds["morph"] = Write([](ChunkWriterClass& w) {
    Write_Poses(w);
    // Both pose lists name the animation Write_Poses has just put in the same file. The closing
    // list has one entry for each of the skeleton's four bones, so bone 2 alone follows the second
    // pose list.
    Write_Morph(w, Morph_Header("Face", "Skel", 10, 30.0f, 2),
                {{"Skel.Poses", {{0, 0}, {5, 2}, {10, 1}}}, {"Skel.Poses", {{0, 2}}}}, {0, 0, 1, 0});
  });
  return seeds;
}

TEST(HAnimFuzz, SeedsAreWhatTheWritersWrite) {
  fuzzseeds::Expect_Seeds_Match(Seed_Folder("hanim_raw"), Raw_Seeds());
  fuzzseeds::Expect_Seeds_Match(Seed_Folder("hanim_compressed"), Compressed_Seeds());
  fuzzseeds::Expect_Seeds_Match(Seed_Folder("hanim_morph"), Morph_Seeds());
}

TEST(HAnimFuzz, SeedsAndTheirVariantsAreReadSafely) {
  ReportCapture reports;  // bad variants are reported; the reports are not the point here
  // AssetHooks is global, so it is put back after the runs and nothing the entries leave in it
  // reaches later tests.
  AssetTypeHooks saved = AssetHooks;
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder("hanim_raw"), &Tess_Fuzz_HAnim_Raw);
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder("hanim_compressed"), &Tess_Fuzz_HAnim_Compressed);
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder("hanim_morph"), &Tess_Fuzz_HAnim_Morph);
  AssetHooks = saved;
}

}  // namespace
