// The seeds of the shader-mesh fuzz entry, written here with the test writer of chunk 0xB00, and
// the entry run over them and their variants (tests/support/fuzz_seeds.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "shd_fixtures_b00.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"

extern "C" int Tess_Fuzz_Shd_Mesh(const uint8_t* data, size_t size);

namespace {

std::filesystem::path Seed_Folder() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "shd_mesh";
}

std::map<std::string, Bytes> Written_Seeds() {
  using namespace shdmeshtest;
  std::map<std::string, Bytes> seeds;
  ModelFile two;
  two.subs = {Quad(0.0f), Quad(3.0f)};
  two.subs[1].shader_type = SHD_TYPE_GLOSS_MASK;
  two.subs[1].tangents.assign(4, Vector3(1, 0, 0));
  two.skipped_chunk_between = true;
  two.attributes = 0x1010;
  seeds["two_quads"] = Model_Bytes(two);
  ModelFile kinds;
  for (uint32_t type = SHD_TYPE_SIMPLE; type < SHD_TYPE_COUNT; ++type) {
    SubMeshFile s = Quad(float(type));
    s.shader_type = type;
    kinds.subs.push_back(s);
  }
  seeds["every_kind"] = Model_Bytes(kinds);
  return seeds;
}

}  // namespace

TEST(ShdMeshFuzz, SeedsAreWhatTheWritersWrite) { fuzzseeds::Expect_Seeds_Match(Seed_Folder(), Written_Seeds()); }

TEST(ShdMeshFuzz, SeedsAndTheirVariantsAreReadSafely) {
  ReportCapture reports;
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder(), &Tess_Fuzz_Shd_Mesh);
}
