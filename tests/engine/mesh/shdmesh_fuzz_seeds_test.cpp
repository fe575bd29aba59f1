// The seeds of the shader-mesh fuzz entry, written here with the test writer of chunk 0xB00, and
// the entry run over them and their variants (tests/support/fuzz_seeds.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/mesh/shd/shdmesh.h"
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

  // Every vertex array a sub-mesh can carry, and a definition with every field set: reaches the
  // array readers and the definition's fields past the headers.
  ModelFile full;
  SubMeshFile bumpy = Quad(0.0f);
  bumpy.shader_type = 0;  // written below with its fields set
  bumpy.uv0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  bumpy.tangents.assign(4, Vector3(1, 0, 0));
  bumpy.extra = [](ChunkWriterClass& w) {
    ShdBumpSpecDefClass def;
    def.Set_Name("Hull plates");
    def.Set_User_Word(7);
    def.Texture = "hull_plates.tga";
    def.BumpTexture = "hull_plates_bump.tga";
    def.Ambient = Vector3(0.1f, 0.1f, 0.2f);
    def.Diffuse = Vector3(0.8f, 0.7f, 0.6f);
    def.Specular = Vector3(1.0f, 0.9f, 0.5f);
    def.BumpScale = 2.0f;
    def.BumpBias = -0.5f;
    def.SpecularBumpScale = 0.75f;
    def.SpecularBumpBias = 0.25f;
    Write_Shader(w, def);
    Write_Vectors(w, ShdMeshClass::CHUNKID_BINORMALS, std::vector<Vector3>(4, Vector3(0, 1, 0)));
    Write_Vectors(w, ShdMeshClass::CHUNKID_BASIS_NORMALS, std::vector<Vector3>(4, Vector3(0, 0, 1)));
    w.Begin_Chunk(ShdMeshClass::CHUNKID_UV1);
    for (int i = 0; i < 4; ++i) {
      uint8_t b[8];
      bytes::Put_LE_Float(b, float(i) * 0.5f), bytes::Put_LE_Float(b + 4, 1.0f - float(i) * 0.25f);
      w.Write(b, 8);
    }
    w.End_Chunk();
    w.Begin_Chunk(ShdMeshClass::CHUNKID_SHADE_INDICES);
    for (uint32_t i = 0; i < 4; ++i) {
      uint8_t b[4];
      bytes::Put_LE32(b, i % 2);
      w.Write(b, 4);
    }
    w.End_Chunk();
  };
  full.subs = {bumpy};
  seeds["every_array"] = Model_Bytes(full);
  return seeds;
}

}  // namespace

TEST(ShdMeshFuzz, SeedsAreWhatTheWritersWrite) { fuzzseeds::Expect_Seeds_Match(Seed_Folder(), Written_Seeds()); }

TEST(ShdMeshFuzz, SeedsAndTheirVariantsAreReadSafely) {
  ReportCapture reports;
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder(), &Tess_Fuzz_Shd_Mesh);
}
