// The seeds of the emitter reader's fuzz entry, written here with the definition's own writer (and
// one version-1 file by hand), and the entry run over them and their variants
// (tests/support/fuzz_seeds.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/models/particles/emitter_def.h"
#include "particle_fixtures.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/fuzz_seeds.h"

extern "C" int Tess_Fuzz_Emitter_Def(const uint8_t* data, size_t size);

namespace {

std::filesystem::path Seed_Folder() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "emitter_def";
}

std::map<std::string, Bytes> Written_Seeds() {
  using namespace parttest;
  std::map<std::string, Bytes> seeds;
  ParticleEmitterDefClass full;
  Fill_Definition(full);
  full.Set_Texture_Name("");
  seeds["quads"] = Saved(full);

  ParticleEmitterDefClass ribbon;
  Fill_Definition(ribbon);
  ribbon.Set_Texture_Name("");
  ribbon.Set_Name("Trail");
  ribbon.Set_Draw_Kind(ParticleEmitterDefClass::RENDER_LINE);
  ribbon.Set_Burst_Rate(4.0f);
  ribbon.Set_Burst_Count(1);
  ribbon.Set_Particle_Limit(6.0f);
  seeds["ribbon"] = Saved(ribbon);

  ParticleEmitterDefClass prisms;
  Fill_Definition(prisms);
  prisms.Set_Texture_Name("");
  prisms.Set_Name("Debris");
  prisms.Set_Draw_Kind(ParticleEmitterDefClass::RENDER_PRISMS);
  prisms.Set_Blur_Time_Track(Scalar(0.02f, 0.01f, {1.0f}, {0.05f}));
  seeds["prisms"] = Saved(prisms);

  const uint8_t start[4] = {255, 200, 100, 255}, end[4] = {0, 0, 0, 0};
  seeds["version_one"] = Chunk(
      0x500,
      Cat({Chunk(0x501, Header_Payload(0x10000, "Puff")), Chunk(0x502, User_Payload(2, "old")),
           Chunk(0x503, Info_V1("", 0.5f, 1.5f, 8.0f, 1.0f, start, end, 250.0f, 0.5f))}),
      true);
  return seeds;
}

}  // namespace

TEST(EmitterDefFuzz, SeedsAreWhatTheWriterWrites) { fuzzseeds::Expect_Seeds_Match(Seed_Folder(), Written_Seeds()); }

TEST(EmitterDefFuzz, SeedsAndTheirVariantsLoadSafely) {
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder(), &Tess_Fuzz_Emitter_Def);
}
