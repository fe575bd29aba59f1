// The seeds of the mesh chunk fuzz entry, written here with the chunk writer, and the entry run over
// them and their variants (tests/support/fuzz_seeds.h).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "Qflib/chunkio.h"
#include "engine/mesh/aabtree.h"
#include "engine/mesh/aabtree_builder.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/vertmat.h"
#include "mesh_fixtures.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"

// Builds sample mesh chunks in memory and uses them to exercise the fuzz entry declared here. Each
// seed is a function that writes its chunks through Write, and Written_Seeds collects the
// resulting bytes under the seed's name. One test holds those bytes against the stored seed
// folder, so a change to a writer or to a seed shows up as a mismatch; the other feeds the
// folder's seeds and variants of them to the entry. With C linkage the linker does not compare
// parameter types, so this declaration must be kept equal to the definition by hand.
extern "C" int Tess_Fuzz_Mesh_Chunks(const uint8_t* data, size_t size);

namespace {

// Found from the test data folder set at build time, two levels up, so the working directory does
// not matter.
std::filesystem::path Seed_Folder() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "mesh_chunks";
}

// Runs body on a writer over an empty memory file and returns what was written. The body must end
// every chunk it begins, as the bytes are taken as soon as it returns.
Bytes Write(const std::function<void(ChunkWriterClass&)>& body) {
  MemoryFile file;
  ChunkWriterClass writer(&file);
  body(writer);
  return file.Data;
}

std::map<std::string, Bytes> Written_Seeds() {
  std::map<std::string, Bytes> seeds;
  seeds["shaders"] = Write([](ChunkWriterClass& w) {
    w.Begin_Chunk(0x29);
    // Three records follow one another in one chunk with no count beside them.
    for (const ShaderClass& s : {ShaderClass(), ShaderClass::Preset_Alpha_Test_Blend_Unlit,
                                 ShaderClass::Preset_Bump_Env_Additive}) {
      Q3DShaderStruct r;
      s.To_Q3D_Shader(r);
      w.Write(&r, sizeof(r));
    }
    w.End_Chunk();
  });
  seeds["vertex_materials"] = Write([](ChunkWriterClass& w) {
    w.Begin_Chunk(0x2A);
    meshtest::Write_Vertex_Material(w, "Glass", 0x00040105u, "UPerSec=0.5\nVPerSec=1", "Axis=Y");
    // This record gets no argument strings, unlike its neighbours, so the seed holds both kinds.
    meshtest::Write_Vertex_Material(w, "Plain", 0, nullptr, nullptr);
    meshtest::Write_Vertex_Material(w, "Grid", 0x000E0700u, "FPS=8\nLog2Width=2", "Log2Width=1");
    w.End_Chunk();
  });
  seeds["box_tree"] = Write([](ChunkWriterClass& w) {
    // The last two triangles are the first two with their winding reversed, and the fourth point
    // is raised to z = 0.5 so that the tree is not flat.
    static const Vector3 verts[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}};
    static const uint16_t polys[6][3] = {{0, 1, 2}, {0, 2, 3}, {1, 3, 2}, {0, 1, 3}, {2, 1, 0}, {3, 2, 0}};
    // A fixed random seed makes any choice the builder draws from std::rand repeat, which the
    // comparison with the stored bytes relies on.
    std::srand(5);
    AABTreeBuilderClass builder;
    builder.Build(6, polys, 4, verts);
    AABTreeClass tree(builder);
    meshtest::Write_Box_Tree(w, tree);
  });
  seeds["mesh_cube"] = Write([](ChunkWriterClass& w) {
    meshtest::MeshFile m = meshtest::Cube();
    m.attributes = 0x10;
    m.shade = {0, 1, 2, 3, 4, 5, 6, 0};
    w.Begin_Chunk(0);
    meshtest::Write_Mesh_Geometry(w, m);
    w.End_Chunk();
  });
  seeds["mesh_skin"] = Write([](ChunkWriterClass& w) {
    meshtest::MeshFile m = meshtest::Cube();
    m.version = 0x20000;
    // One bone for each of the cube's eight vertices, as with the normals below.
    m.bones = {0, 0, 1, 1, 2, 2, 0, 1};
    m.normals.assign(8, Vector3(0, 0, 1));
    w.Begin_Chunk(0);
    meshtest::Write_Mesh_Geometry(w, m);
    w.End_Chunk();
  });
  seeds["mesh_materials"] = Write([](ChunkWriterClass& w) {
    meshtest::MeshFile m = meshtest::Cube();
    m.attributes = 0x02000010u | 0x2000u;  // prelit vertex, collision, two-sided
    w.Begin_Chunk(0);
    meshtest::Write_Mesh_Geometry(w, m);
    w.Begin_Chunk(0x24);
    meshtest::Write_Material_Info(w, 2, 2);
    meshtest::Write_Shaders(w, {meshtest::Shader_Record(1, 0, 0), meshtest::Shader_Record(2, 2, 1)});
    meshtest::Write_Vertex_Materials(w, {"A", "B"});
    meshtest::Write_Textures(w, {"a.tga", "b.tga"});
    w.Begin_Chunk(0x38);
    // The two 0x38 chunks mirror each other: here 0x39 has one value per vertex and 0x3A a single
    // value, while the second has a single 0x39 and twelve values in 0x3A, one per triangle. Both
    // lengths of both arrays are thus covered.
    meshtest::Write_U32s(w, 0x39, {0, 1, 0, 1, 0, 1, 0, 1});
    meshtest::Write_U32s(w, 0x3A, {0});
    // 32 bytes are four for each of the eight vertices.
    meshtest::Write_Bytes(w, 0x3B, std::vector<uint8_t>(32, 0x80));
    meshtest::Write_Bytes(w, 0x3C, std::vector<uint8_t>(32, 0x40));
    w.End_Chunk();
    w.Begin_Chunk(0x38);
    meshtest::Write_U32s(w, 0x39, {1});
    meshtest::Write_U32s(w, 0x3A, {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0});
    w.Begin_Chunk(0x48);
    // The third entry, 0xFFFFFFFF, lies far past the two textures written above, so the seed also
    // carries an index that names neither.
    meshtest::Write_U32s(w, 0x49, {0, 1, 0xFFFFFFFFu, 0, 1, 0, 1, 0, 1, 0, 1, 0});
    meshtest::Write_UVs(w, 0x4A, std::vector<std::array<float, 2>>(8, {0.5f, 0.25f}));
    meshtest::Write_Bytes(w, 0x4B, std::vector<uint8_t>(12 * 12));
    w.End_Chunk();
    w.End_Chunk();
    w.End_Chunk();
    w.End_Chunk();
  });
  seeds["mesh_legacy"] = Write([](ChunkWriterClass& w) {
    meshtest::MeshFile m = meshtest::Cube();
    // Must agree with the two materials written under 0x15 below.
    m.material_count = 2;
    m.attributes = 0x20000000u;
    w.Begin_Chunk(0);
    meshtest::Write_Mesh_Geometry(w, m);
    w.Begin_Chunk(0x15);
    meshtest::Write_Legacy_Material(w, "Red", {255, 0, 0}, 0, "red.tga");
    meshtest::Write_Legacy_Material(w, "Glow", {0, 0, 0}, 1, "glow.tga", true);
    w.End_Chunk();
    // Read as little-endian 16-bit values, these 24 bytes are 0, 1, 0, 1 and so on: twelve values,
    // one per triangle, switching between the two materials.
    meshtest::Write_Bytes(w, 0x21, {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0});
    meshtest::Write_UVs(w, 0x05, std::vector<std::array<float, 2>>(8, {0.5f, 0.5f}));
    meshtest::Write_Bytes(w, 0x0D, std::vector<uint8_t>(32, 0xC0));
    w.End_Chunk();
  });
  return seeds;
}

}  // namespace

TEST(MeshChunksFuzz, SeedsAreWhatTheWritersWrite) { fuzzseeds::Expect_Seeds_Match(Seed_Folder(), Written_Seeds()); }

TEST(MeshChunksFuzz, SeedsAndTheirVariantsAreReadSafely) {
  ReportCapture reports;  // bad variants are reported; the reports are not the point here
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder(), &Tess_Fuzz_Mesh_Chunks);
}
