// The seeds of the emitter reader's fuzz entry, written here with the definition's own writer (and
// one version-1 file by hand), and the entry run over them and their variants
// (tests/support/fuzz_seeds.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/math/random_vectors.h"
#include "engine/models/particles/emitter_def.h"
#include "particle_fixtures.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/fuzz_seeds.h"

// Builds emitter definition files in memory, checks the stored seed folder against them, and runs
// the fuzz entry over that folder. Written_Seeds maps each seed's name to its bytes; the first
// test compares the map with the folder, and the second reads only the folder, so it depends on
// the first to show that the stored seeds are current. The entry is declared by hand with C
// linkage, which must match its definition for the link to succeed.
extern "C" int Tess_Fuzz_Emitter_Def(const uint8_t* data, size_t size);

namespace {

std::filesystem::path Seed_Folder() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "emitter_def";
}

std::map<std::string, Bytes> Written_Seeds() {
  using namespace parttest;
  // Each definition below starts from the same filled one and then changes a few parts, so every
  // optional record is present and the seeds differ where their readers branch.
  std::map<std::string, Bytes> seeds;
  ParticleEmitterDefClass full;
  Fill_Definition(full);
  full.Set_Texture_Name("");
  seeds["quads"] = Saved(full);

  ParticleEmitterDefClass ribbon;
  Fill_Definition(ribbon);
  ribbon.Set_Texture_Name("");
  ribbon.Set_Name("Trail");
  // The line drawing kind, with its own burst rate and particle limit, which the first seed leaves
  // as they were filled in.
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

  // Round sources, the other draw kinds and tracks of many keys: reaches the source readers and
  // the key loops past the first key.
  ParticleEmitterDefClass shock;
  Fill_Definition(shock);
  shock.Set_Texture_Name("");
  shock.Set_Name("Shockwave");
  shock.Set_Draw_Kind(ParticleEmitterDefClass::RENDER_TRIS);
  shock.Set_Position_Source(std::make_unique<SphereRandomVectorClass>(1.5f));
  shock.Set_Velocity_Source(std::make_unique<ShellRandomVectorClass>(3.0f));
  // Times and values are separate lists paired by position, so both need the same length, here
  // four.
  shock.Set_Color_Track(Colors(Vector3(1, 0.5f, 0), Vector3(0.1f, 0.1f, 0), {0.1f, 0.2f, 0.4f, 0.8f},
                               {Vector3(1, 1, 0), Vector3(1, 0, 0), Vector3(0.5f, 0, 0.5f), Vector3(0, 0, 0)}));
  shock.Set_Size_Track(Scalar(0.1f, 0.05f, {0.25f, 0.5f, 1.0f, 1.5f}, {1.0f, 2.0f, 4.0f, 0.5f}));
  shock.Set_Frame_Track(Scalar(0.0f, 1.0f, {0.5f, 1.0f}, {1.0f, 3.0f}));
  shock.Set_Particle_Limit(40.0f);
  seeds["shock"] = Saved(shock);

  ParticleEmitterDefClass shards;
  Fill_Definition(shards);
  shards.Set_Texture_Name("");
  shards.Set_Name("Shards");
  shards.Set_Draw_Kind(ParticleEmitterDefClass::RENDER_TETRAHEDRA);
  // The last argument is the random start angle, which is stored in the rotation record but is not
  // part of the track.
  shards.Set_Rotation_Track(Scalar(1.0f, 2.0f, {0.5f, 1.0f, 1.5f}, {-1.0f, 4.0f, 0.0f}), 3.0f);
  shards.Set_Blur_Time_Track(Scalar(0.02f, 0.01f, {0.5f, 1.0f}, {0.05f, 0.0f}));
  seeds["shards"] = Saved(shards);

  const uint8_t start[4] = {255, 200, 100, 255}, end[4] = {0, 0, 0, 0};
  // Put together by hand because the writer saves version 0x20000 only. It ends after 0x503, which
  // takes the reader through the derived shader and tracks.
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
