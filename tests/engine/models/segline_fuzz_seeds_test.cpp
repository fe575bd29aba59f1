// The seeds of the ribbon settings fuzz entry, written here with the record's writer, and the entry
// run over them and their variants (tests/support/fuzz_seeds.h).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/models/particles/segline_renderer.h"
#include "platform/kernel/byte_order.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/fuzz_seeds.h"

// Declared by hand with C linkage, so the name and signature must match the definition exactly for
// the test to link.
extern "C" int Tess_Fuzz_SegLine_Props(const uint8_t* data, size_t size);

namespace {

std::filesystem::path Seed_Folder() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "segline_props";
}

// Lays out one input: the fixed-size properties record, the width, then x, y and z of each point,
// all as little-endian floats after the record. Four points therefore add 4 + 4 * 12 = 52 bytes to
// it.
Bytes Seed(const Q3DLinePropertiesStruct& props, float width, const std::vector<Vector3>& points) {
  Bytes out(Q3DLinePropertiesStruct::SIZE);
  props.Write(out.data());
  auto put = [&out](float f) {
    uint8_t b[4];
    bytes::Put_LE_Float(b, f);
    out.insert(out.end(), b, b + 4);
  };
  put(width);
  for (const Vector3& p : points) {
    put(p.x);
    put(p.y);
    put(p.z);
  }
  return out;
}

// The keys name the seeds that are matched against the corpus folder. Changing a value here means
// the stored seed must be written again.
std::map<std::string, Bytes> Written_Seeds() {
  std::map<std::string, Bytes> seeds;
  Q3DLinePropertiesStruct lightning;
  lightning.Flags = 0x02000003u;  // merge, freeze, tiled
  lightning.SubdivisionLevel = 3;
  lightning.NoiseAmplitude = 0.5f;
  lightning.MergeAbortFactor = 1.5f;
  lightning.TextureTileFactor = 2.0f;
  lightning.UPerSec = 0.5f;
  seeds["lightning"] = Seed(lightning, 0.4f, {{0, 0, -10}, {2, 1, -10}, {4, 0, -12}, {6, 2, -9}});
  Q3DLinePropertiesStruct merged;
  merged.Flags = 0x1u;
  merged.MergeAbortFactor = 1.5f;
  merged.TextureTileFactor = 1.0f;
  // The legs lie 0.3 apart, less than the ribbon's width of 1, so its edges overlap at the bend
  // and the merge flag has corners to work on.
  seeds["u_turn"] = Seed(merged, 1.0f, {{0, 0, -10}, {5, 0, -10}, {5, 0.3f, -10}, {0, 0.3f, -10}});
  // Copies the noise, flags and tiling of the first seed and raises just the subdivision, over a
  // single segment.
  Q3DLinePropertiesStruct deep = lightning;
  deep.SubdivisionLevel = 7;
  seeds["deepest"] = Seed(deep, 0.2f, {{-1, 0, -5}, {1, 0, -5}});
  return seeds;
}

}  // namespace

TEST(SegLinePropsFuzz, SeedsAreWhatTheWriterWrites) {
  fuzzseeds::Expect_Seeds_Match(Seed_Folder(), Written_Seeds());
}

// Runs the seeds stored in the folder, not the freshly written ones; the test above ties the two
// together.
TEST(SegLinePropsFuzz, SeedsAndTheirVariantsAreDrawnWithinBounds) {
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder(), &Tess_Fuzz_SegLine_Props);
}
