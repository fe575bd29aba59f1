// The seeds of the shader definition fuzz entry, written here with the definitions' own writer, and
// the entry run over them and their variants (tests/support/fuzz_seeds.h).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "Qflib/chunkio.h"
#include "engine/mesh/shd/shddef.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"

// Declared outside the unnamed namespace, where it would get internal linkage and not match the
// fuzz entry's definition.
extern "C" int Tess_Fuzz_Shd_Defs(const uint8_t* data, size_t size);

namespace {

// Climbs two folders from the test data and goes down into the fuzz corpus.
std::filesystem::path Seed_Folder() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "shd_defs";
}

// Stored definitions, one top-level chunk each.
Bytes Stored(std::initializer_list<ShdDefClass*> defs) {
  MemoryFile file;
  ChunkWriterClass w(&file);
  for (ShdDefClass* def : defs) {
    // Each definition gets an outer chunk, so several can follow one another in a seed. Inside are
    // the type id (chunk 1) and the definition (chunk 2).
    w.Begin_Chunk(0xB40);
    w.Begin_Chunk(1);
    w.Write(Le32(def->Get_Type_ID()).data(), 4);
    w.End_Chunk();
    w.Begin_Chunk(2);
    def->Save(w);
    w.End_Chunk();
    w.End_Chunk();
  }
  return file.Data;
}

std::map<std::string, Bytes> Written_Seeds() {
  // Keyed by seed name. The definitions are locals that Stored only borrows, so each seed's bytes
  // are made before they go out of scope.
  std::map<std::string, Bytes> seeds;
  ShdSimpleDefClass simple;
  simple.Set_Name("plain");
  simple.Texture = "wall.tga";
  ShdGlossMaskDefClass gloss;
  gloss.Texture = "hull.tga";
  gloss.Set_User_Word(7);
  seeds["fixed_kinds"] = Stored({&simple, &gloss});
  ShdBumpSpecDefClass specular_def;
  specular_def.Texture = "metal.tga";
  specular_def.BumpTexture = "metal_n.tga";
  specular_def.BumpScale = 0.5f;
  ShdBumpDiffDefClass diff;
  diff.Texture = "rock.tga";
  diff.BumpTexture = "rock_n.tga";
  diff.BumpBias = 0.25f;
  seeds["bump_kinds"] = Stored({&specular_def, &diff});
  ShdCubeMapDefClass cube;
  cube.CubeTexture = "sky.dds";
  seeds["cube"] = Stored({&cube});
  return seeds;
}

// A change in what Save writes shows up here as a difference from the seeds in the folder.
TEST(ShdDefsFuzz, SeedsAreWhatTheWritersWrite) { fuzzseeds::Expect_Seeds_Match(Seed_Folder(), Written_Seeds()); }

TEST(ShdDefsFuzz, SeedsAndTheirVariantsAreReadSafely) {
  // Holds the reports that damaged variants cause. They are not checked.
  ReportCapture quiet;
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder(), &Tess_Fuzz_Shd_Defs);
}

}  // namespace
