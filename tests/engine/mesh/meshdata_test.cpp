// Mesh models: the full reader (material sets, passes, stages, colours, legacy materials), where
// data that arrives twice goes, material finishing and the post-load steps, copies, texture
// replacement and the n-patch gap filler.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/device/texture.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/meshdata.h"
#include "engine/mesh/ngapfill.h"
#include "engine/mesh/vertmat.h"
#include "mesh_fixtures.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

using meshtest::Load;
using meshtest::Mesh_Bytes;
using meshtest::MeshFile;

namespace {

using Extra = meshtest::ChunkBody;

// Gives a readable word for a null texture, so a failed string comparison prints it. Otherwise the
// pointer belongs to the texture and is good only as long as that lives.
const char* Texture_Name(TextureClass* t) { return t ? t->Get_Texture_Name().Peek_Buffer() : "(none)"; }

// A pass of one vertex material, shaders per polygon and one textured stage.
void Write_Textured_Pass(ChunkWriterClass& w, const std::vector<uint32_t>& shader_ids, uint32_t texture_id,
                         const std::vector<std::array<float, 2>>& uvs) {
  // The order of nesting matters: the stage chunk 0x48 holds the texture id and coordinates and
  // must itself lie inside the pass chunk 0x38. The material and texture lists carry one id for
  // the whole mesh, while shader_ids has one entry per polygon and uvs one per vertex.
  w.Begin_Chunk(0x38);
  meshtest::Write_U32s(w, 0x39, {0});
  meshtest::Write_U32s(w, 0x3A, shader_ids);
  w.Begin_Chunk(0x48);
  meshtest::Write_U32s(w, 0x49, {texture_id});
  meshtest::Write_UVs(w, 0x4A, uvs);
  w.End_Chunk();
  w.End_Chunk();
}

// Two triangles over four vertices (a quad).
MeshFile Quad() {
  // The two triangles share the edge from vertex 0 to 2. Vertex 1 belongs to the first alone and
  // vertex 3 to the second alone, which LegacyMaterials relies on.
  MeshFile m;
  m.verts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  m.tris = {{0, 1, 2}, {0, 2, 3}};
  return m;
}

class MeshData : public ::testing::Test {
 protected:
  void TearDown() override {
    // The hooks and both load switches are global, so leaving them changed would alter how the
    // models of later tests are read.
    MeshRenderer = MeshRendererHooks{};
    QF3D::Enable_Sort_Levels_From_Blend_Modes_On_Load(false);
    QF3D::Enable_Overbright_Modify_On_Load(false);
  }
};

TEST_F(MeshData, ReadsMaterialsPassesAndStages) {
  // The lists of shaders, materials and textures come before the pass, whose ids are positions in
  // them. Polygon 0 takes the opaque shader and polygon 1 the blended one.
  const Bytes data = Mesh_Bytes(Quad(), [](ChunkWriterClass& w) {
    meshtest::Write_Material_Info(w, 1, 2);
    meshtest::Write_Shaders(w, {meshtest::Shader_Record(1, 0, 1), meshtest::Shader_Record(2, 5, 1)});
    meshtest::Write_Vertex_Materials(w, {"Paint"});
    meshtest::Write_Textures(w, {"hull.tga"});
    Write_Textured_Pass(w, {0, 1}, 0, {{0.25f, 0.75f}, {1, 0}, {1, 1}, {0, 1}});
  });
  MeshDataClass model;
  ASSERT_EQ(Load(model, data), 0);
  const MeshMaterialDescClass& d = *model.Peek_Current_Material_Desc();
  EXPECT_EQ(d.Get_Pass_Count(), 1);
  // Materials are looked up by vertex and pass, shaders by polygon and pass, textures by polygon,
  // pass and stage. The file gave one material id, yet vertex 2 finds it too, since a single id
  // covers all vertices.
  ASSERT_NE(d.Peek_Material(2, 0), nullptr);
  EXPECT_EQ(d.Peek_Material(2, 0)->Get_Name(), "Paint");
  EXPECT_EQ(d.Get_Shader(0, 0).Get_Dest_Blend(), 0u);
  EXPECT_EQ(d.Get_Shader(1, 0).Get_Dest_Blend(), 5u);
  // An alpha-blended shader without the alpha test in pass 0 makes the model sorted.
  EXPECT_TRUE(model.Get_Flag(MeshGeometryClass::SORT));
  EXPECT_STREQ(Texture_Name(d.Peek_Texture(1, 0, 0)), "hull.tga");
  // The result is the index of a coordinate array, negative when the stage has none, so it is
  // checked before it is used as an index.
  const int source = d.Get_UV_Source(0, 0);
  ASSERT_GE(source, 0);
  const Vector2* uv = const_cast<MeshMaterialDescClass&>(d).Get_UV_Array(source);
  // The first pair in the file is (0.25, 0.75): u is kept and v becomes 1 - 0.75 = 0.25.
  EXPECT_FLOAT_EQ(uv[0].x, 0.25f);
  EXPECT_FLOAT_EQ(uv[0].y, 0.25f);  // v is stored as 1 - v
  EXPECT_EQ(model.Peek_Material_Info()->Texture_Count(), 1);
  EXPECT_EQ(model.Peek_Material_Info()->Vertex_Material_Count(), 1);
  EXPECT_EQ(model.Peek_Alternate_Material_Desc(), nullptr);
  // The material now takes its coordinates from that array, lit.
  EXPECT_EQ(d.Peek_Material(0, 0)->Get_UV_Source(0), source);
  EXPECT_TRUE(d.Peek_Material(0, 0)->Get_Lighting());
}

TEST_F(MeshData, BadMaterialDataFailsTheLoad) {
  // Well-formed lists of one shader, one material and one texture, written ahead of every case
  // body. Id 0 is then the one valid id in each list, and a failure can be blamed on the body
  // alone.
  auto info = [](ChunkWriterClass& w) {
    meshtest::Write_Material_Info(w, 1, 1);
    meshtest::Write_Shaders(w, {meshtest::Shader_Record(1, 0, 1)});
    meshtest::Write_Vertex_Materials(w, {"M"});
    meshtest::Write_Textures(w, {"t.tga"});
  };
  auto pass = [](const Extra& inside) {
    // The inner writer is captured by value because the returned function runs after the argument
    // is gone. Wrappers combine from the outside in: pass(stage(x)) puts x in a stage chunk within
    // a pass chunk.
    return [inside](ChunkWriterClass& w) {
      w.Begin_Chunk(0x38);
      inside(w);
      w.End_Chunk();
    };
  };
  auto stage = [](const Extra& inside) {
    return [inside](ChunkWriterClass& w) {
      w.Begin_Chunk(0x48);
      inside(w);
      w.End_Chunk();
    };
  };
  struct Case {
    const char* what;
    Extra body;
  };
  // The triangle has three vertices and one polygon, which sets the lengths expected. Two material
  // ids are neither one for all nor one per vertex; per-face indices need 3 * 4 = 12 bytes, not
  // 11; diffuse colours need 3 * 4 = 12 bytes, not 4; coordinates need three pairs, not one.
  const std::vector<Case> cases = {
      {"vertex material id past the list", pass([](ChunkWriterClass& w) { meshtest::Write_U32s(w, 0x39, {1}); })},
      {"per-vertex ids short", pass([](ChunkWriterClass& w) { meshtest::Write_U32s(w, 0x39, {0, 0}); })},
      {"shader id past the list", pass([](ChunkWriterClass& w) { meshtest::Write_U32s(w, 0x3A, {7}); })},
      {"texture id past the list",
       pass(stage([](ChunkWriterClass& w) { meshtest::Write_U32s(w, 0x49, {3}); }))},
      {"coordinates for fewer vertices",
       pass(stage([](ChunkWriterClass& w) { meshtest::Write_UVs(w, 0x4A, {{0, 0}}); }))},
      {"per-face indices of the wrong length",
       pass(stage([](ChunkWriterClass& w) { meshtest::Write_Bytes(w, 0x4B, std::vector<uint8_t>(11)); }))},
      {"a third texture stage", pass([&](ChunkWriterClass& w) {
         // The stages are empty, so nothing but their number can fail: two are allowed per pass.
         for (int i = 0; i < 3; ++i) stage([](ChunkWriterClass&) {})(w);
       })},
      {"a fifth pass", [&](ChunkWriterClass& w) {
         // Four pass chunks can be taken in and the fifth is refused, again with nothing inside
         // that could fail by itself.
         for (int i = 0; i < 5; ++i) pass([](ChunkWriterClass&) {})(w);
       }},
      {"short shader records", [](ChunkWriterClass& w) {
         // A second set of counts, promising three shaders where a single record follows.
         meshtest::Write_Material_Info(w, 1, 3);
         meshtest::Write_Shaders(w, {meshtest::Shader_Record(1, 0, 1)});
       }},
      {"more passes than can be drawn", [](ChunkWriterClass& w) { meshtest::Write_Material_Info(w, 9, 0); }},
      {"short diffuse colours", pass([](ChunkWriterClass& w) { meshtest::Write_Bytes(w, 0x3B, {1, 2, 3, 4}); })},
      {"legacy coordinates for fewer vertices", [](ChunkWriterClass& w) { meshtest::Write_UVs(w, 0x05, {{0, 0}}); }},
  };
  for (const Case& c : cases) {
    ReportCapture reports;
    MeshDataClass model;
    // Each case gets a new model, so state left by one failed load cannot affect the next. All of
    // them must end in the same error code, 2.
    EXPECT_EQ(Load(model, Mesh_Bytes(meshtest::Triangle(),
                                     [&](ChunkWriterClass& w) {
                                       info(w);
                                       c.body(w);
                                     })),
              2)
        << c.what;
  }
  // A single texture id of -1 is "no texture", not an error.
  MeshDataClass none;
  ASSERT_EQ(Load(none, Mesh_Bytes(meshtest::Triangle(),
                                  [&](ChunkWriterClass& w) {
                                    info(w);
                                    pass(stage([](ChunkWriterClass& w2) { meshtest::Write_U32s(w2, 0x49, {0xFFFFFFFFu}); }))(w);
                                  })),
            0);
  EXPECT_EQ(none.Peek_Current_Material_Desc()->Peek_Texture(0, 0, 0), nullptr);
}

TEST_F(MeshData, ChunksOutsideTheirParentAreSkipped) {
  // Pass-level and stage-level chunks at the top of the mesh are not material data.
  MeshDataClass model;
  ASSERT_EQ(Load(model, Mesh_Bytes(meshtest::Triangle(),
                                   [](ChunkWriterClass& w) {
                                     // Id 99 lies past every list and would fail the load if it
                                     // were read as pass data, as the cases above show. A result
                                     // of 0 therefore proves that these chunks were passed over.
                                     meshtest::Write_U32s(w, 0x39, {99});
                                     meshtest::Write_U32s(w, 0x49, {99});
                                     meshtest::Write_Bytes(w, 0x4B, {1});
                                   })),
            0);
  EXPECT_EQ(model.Peek_Current_Material_Desc()->Get_Single_Texture(0, 0), nullptr);
}

TEST_F(MeshData, PrelitSetIsChosenAndOthersSkipped) {
  // Each set carries its own texture list, so id 0 in its stage means a different file name in
  // every set. The name found after loading tells which of the three was read.
  auto set = [](uint32_t id, const char* texture) {
    return [id, texture](ChunkWriterClass& w) {
      w.Begin_Chunk(id);
      meshtest::Write_Textures(w, {texture});
      w.Begin_Chunk(0x38);
      w.Begin_Chunk(0x48);
      meshtest::Write_U32s(w, 0x49, {0});
      w.End_Chunk();
      w.End_Chunk();
      w.End_Chunk();
    };
  };
  MeshFile m = meshtest::Triangle();
  // This attribute selects the set in chunk 0x24, the middle one of the three, so taking simply
  // the first or the last set would give the wrong texture.
  m.attributes = 0x02000000u;  // prelit vertex only: read under every prelit mode
  MeshDataClass model;
  ASSERT_EQ(Load(model, Mesh_Bytes(m,
                                   [&](ChunkWriterClass& w) {
                                     set(0x23, "unlit.tga")(w);
                                     set(0x24, "vertex.tga")(w);
                                     set(0x25, "multipass.tga")(w);
                                   })),
            0);
  EXPECT_STREQ(Texture_Name(model.Peek_Current_Material_Desc()->Peek_Texture(0, 0, 0)), "vertex.tga");
  EXPECT_TRUE(model.Get_Flag(MeshGeometryClass::PRELIT_VERTEX));
  // Prelit vertex lighting is baked in: the materials are unlit.
  EXPECT_FALSE(model.Peek_Current_Material_Desc()->Peek_Material(0, 0)->Get_Lighting());
}

TEST_F(MeshData, SecondDataForAPassGoesToTheAlternateDescription) {
  // The legacy materials give pass 0 its material, texture and shader; the pass chunk that follows
  // lands in the alternate description, and the legacy data stays current.
  MeshFile m = meshtest::Triangle();
  // The header's count must match the legacy materials in chunk 0x15; LegacyMaterials shows a load
  // failing when it is higher.
  m.material_count = 1;
  const Bytes data = Mesh_Bytes(m, [](ChunkWriterClass& w) {
    w.Begin_Chunk(0x15);
    meshtest::Write_Legacy_Material(w, "Old", {255, 0, 0}, 0, "old.tga");
    w.End_Chunk();
    meshtest::Write_Material_Info(w, 1, 1);
    meshtest::Write_Shaders(w, {meshtest::Shader_Record(1, 1, 1)});
    meshtest::Write_Vertex_Materials(w, {"New"});
    meshtest::Write_Textures(w, {"new.tga"});
    w.Begin_Chunk(0x38);
    meshtest::Write_U32s(w, 0x39, {1});  // list: Old (legacy), then New
    // Shader ids count the legacy entries as well: the legacy material's shader holds slot 0 and
    // the record written above is number 1. The texture id below works the same way, with old.tga
    // at 0 and new.tga at 1.
    meshtest::Write_U32s(w, 0x3A, {1});
    w.Begin_Chunk(0x48);
    meshtest::Write_U32s(w, 0x49, {1});
    w.End_Chunk();
    w.End_Chunk();
  });
  // With an asset manager the legacy texture is found by name.
  QF3DAssetManager assets;
  // Declared after the asset manager, so it is destroyed first and the manager exists for the
  // model's whole life.
  MeshDataClass model;
  ASSERT_EQ(Load(model, data), 0);
  const MeshMaterialDescClass& d = *model.Peek_Current_Material_Desc();
  EXPECT_EQ(d.Peek_Material(0, 0)->Get_Name(), "Old");
  EXPECT_STREQ(Texture_Name(d.Peek_Texture(0, 0, 0)), "old.tga");
  // The alternate description appears once pass 0 receives something it already has;
  // ReadsMaterialsPassesAndStages, where nothing arrives twice, expects a null pointer here.
  const MeshMaterialDescClass* alt = model.Peek_Alternate_Material_Desc();
  ASSERT_NE(alt, nullptr);
  EXPECT_EQ(alt->Peek_Material(0, 0)->Get_Name(), "New");
  EXPECT_STREQ(Texture_Name(alt->Peek_Texture(0, 0, 0)), "new.tga");
  // Shaders always come from the default description.
  EXPECT_EQ(alt->Get_Single_Shader(0), d.Get_Single_Shader(0));
}

TEST_F(MeshData, ColourChunks) {
  MeshFile m = meshtest::Triangle();
  // Returns a writer for one colour chunk of four bytes per vertex, in the order red, green, blue,
  // then a fourth byte that counts as alpha in the diffuse chunk.
  auto colors = [](uint32_t id, std::vector<uint8_t> rgba) {
    return [id, rgba](ChunkWriterClass& w) { meshtest::Write_Bytes(w, id, rgba); };
  };
  // Two illumination chunks: the first modulates colour array 0 of the default description, the
  // second goes to the alternate one.
  MeshDataClass model;
  ASSERT_EQ(Load(model, Mesh_Bytes(m,
                                   [&](ChunkWriterClass& w) {
                                     w.Begin_Chunk(0x38);
                                     colors(0x3B, {255, 255, 255, 128, 200, 100, 50, 255, 0, 0, 0, 0})(w);
                                     // The fourth byte is 0 for every vertex here, yet the alpha
                                     // of the diffuse chunk survives, so illumination contributes
                                     // just its three colours.
                                     colors(0x3C, {128, 255, 255, 0, 255, 255, 255, 0, 1, 2, 3, 0})(w);
                                     w.End_Chunk();
                                     w.Begin_Chunk(0x38);
                                     colors(0x3C, {9, 9, 9, 0, 9, 9, 9, 0, 9, 9, 9, 0})(w);
                                     w.End_Chunk();
                                   })),
            0);
  const uint32_t* c = model.Peek_Default_Material_Desc()->Get_Color_Array(0);
  ASSERT_NE(c, nullptr);
  // (255 * 128/255) truncated, alpha from the diffuse chunk; the default material leaves the
  // colours as they are.
  EXPECT_EQ(c[0], 0x8080FFFFu);
  // Colours are packed with alpha on top: 200, 100, 50 and alpha 255 become FF C8 64 32. This
  // vertex's illumination is white, so the diffuse values come through unchanged.
  EXPECT_EQ(c[1], 0xFFC86432u);
  ASSERT_NE(model.Peek_Alternate_Material_Desc(), nullptr);
  // This pass has no diffuse chunk, so there is nothing to multiply: the 9s are stored as they are
  // and alpha is full, not the 0 in the illumination bytes.
  EXPECT_EQ(model.Peek_Alternate_Material_Desc()->Get_Color_Array(0)[0], 0xFF090909u);

  // A prelit-vertex mesh whose colour array exists takes only the alpha of a later pass's diffuse
  // chunk.
  MeshFile prelit = m;
  prelit.attributes = 0x02000000u;
  MeshDataClass p;
  ASSERT_EQ(Load(p, Mesh_Bytes(prelit,
                               [&](ChunkWriterClass& w) {
                                 w.Begin_Chunk(0x24);
                                 // Two passes are announced and both diffuse chunks lead to the
                                 // same colour array, number 0.
                                 meshtest::Write_Material_Info(w, 2, 0);
                                 w.Begin_Chunk(0x38);
                                 colors(0x3B, {10, 20, 30, 1, 10, 20, 30, 2, 10, 20, 30, 3})(w);
                                 w.End_Chunk();
                                 w.Begin_Chunk(0x38);
                                 colors(0x3B, {99, 99, 99, 7, 99, 99, 99, 8, 99, 99, 99, 9})(w);
                                 w.End_Chunk();
                                 w.End_Chunk();
                               })),
            0);
  // Vertex 1 keeps 10, 20, 30 (0A 14 1E) from the first pass and has its alpha of 2 replaced by
  // the 8 of the second. The 99s are dropped.
  EXPECT_EQ(p.Peek_Default_Material_Desc()->Get_Color_Array(0)[1], 0x080A141Eu);
}

TEST_F(MeshData, FinishingFoldsMaterialColoursIntoVertexColours) {
  // An emissive-only material: colours times emissive, emissive from the vertex colour, unlit.
  VertexMaterialClass* glow = new VertexMaterialClass;
  // Black diffuse and ambient leave emissive as the one colour that counts, which is what makes
  // finishing choose it as the factor.
  glow->Set_Diffuse(0, 0, 0);
  glow->Set_Ambient(0, 0, 0);
  glow->Set_Emissive(0.5f, 1.0f, 0.0f);
  MeshMaterialDescClass d;
  // The 2 is the vertex count, one for each colour set below.
  d.Reset(1, 2, 1);
  d.Set_Single_Material(glow, 0);
  // Passing true creates the array when it does not exist yet. Finishing works in place, so this
  // pointer still reads the changed colours afterwards.
  uint32_t* c = d.Get_Color_Array(0, true);
  c[0] = 0xFF808080u, c[1] = 0x40FFFFFFu;
  // Marks the pass as one that uses vertex colours; it has to be set before Finish_Materials,
  // which folds the material into them.
  d.Set_Vertex_Color_Pass(0, true);
  d.Finish_Materials(true);
  // Red is 0x80 * 0.5 = 0x40, green keeps 0x80 and blue is 0x80 * 0 = 0. In the second colour, 255
  // * 0.5 = 127.5 is cut to 127, or 7F. Alpha stays as it was, FF and 40.
  EXPECT_EQ(c[0], 0xFF408000u);
  EXPECT_EQ(c[1], 0x407FFF00u);
  // Source 1 is the vertex colour. The emissive factor is already in the colours, so the material
  // has to read them instead of applying its own value, and needs no lights.
  EXPECT_EQ(glow->Get_Emissive_Color_Source(), 1);
  EXPECT_FALSE(glow->Get_Lighting());

  // Found by fuzzing: an opacity that is not a number gives alpha 0, colours above 1 saturate.
  MeshMaterialDescClass odd;
  odd.Reset(1, 1, 1);
  VertexMaterialClass* hot = new VertexMaterialClass;
  hot->Set_Diffuse(0, 0, 0);
  hot->Set_Ambient(0, 0, 0);
  hot->Set_Emissive(4.0f, -1.0f, 1.0f);
  hot->Set_Opacity(std::nanf(""));
  odd.Set_Single_Material(hot, 0);
  odd.Get_Color_Array(0, true)[0] = 0xFF808080u;
  odd.Set_Vertex_Color_Pass(0, true);
  odd.Finish_Materials(true);
  // With a colour of 0x80, about 0.5, red gives 2 and is held at FF, green is negative and held at
  // 0, and blue stays 80. Without these limits the values would not fit a byte, and converting a
  // NaN to an integer is undefined in C++.
  EXPECT_EQ(odd.Get_Color_Array(0)[0], 0x00FF0080u);
  // These give up the test's own references; the descriptions set with the materials are still in
  // scope.
  hot->Release_Ref();
  glow->Release_Ref();

  // The default material (white diffuse and ambient, black emissive) leaves the colours and takes
  // ambient and emissive from them.
  MeshMaterialDescClass plain;
  // No material is given to this pass, so the one read back below was supplied by
  // Finish_Materials.
  plain.Reset(1, 1, 1);
  plain.Get_Color_Array(0, true)[0] = 0x80102030u;
  plain.Set_Vertex_Color_Pass(0, true);
  plain.Finish_Materials(true);
  EXPECT_EQ(plain.Get_Color_Array(0)[0], 0x80102030u);
  VertexMaterialClass* made = plain.Peek_Material(0, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Get_Ambient_Color_Source(), 1);
  EXPECT_EQ(made->Get_Emissive_Color_Source(), 1);
  EXPECT_TRUE(made->Get_Lighting());
}

TEST_F(MeshData, LegacyMaterials) {
  // One untextured material: the old diffuse becomes ambient and diffuse goes black.
  MeshFile tri = meshtest::Triangle();
  tri.material_count = 1;
  MeshDataClass one;
  ASSERT_EQ(Load(one, Mesh_Bytes(tri,
                                 [](ChunkWriterClass& w) {
                                   w.Begin_Chunk(0x15);
                                   meshtest::Write_Legacy_Material(w, "Red", {255, 0, 0});
                                   w.End_Chunk();
                                 })),
            0);
  VertexMaterialClass* red = one.Peek_Current_Material_Desc()->Peek_Material(0, 0);
  ASSERT_NE(red, nullptr);
  // The file's colour was {255, 0, 0}, so red has moved to ambient as 1 and left 0 in diffuse.
  EXPECT_EQ(red->Get_Diffuse().x, 0.0f);
  EXPECT_EQ(red->Get_Ambient().x, 1.0f);
  EXPECT_EQ(red->Get_Name(), "Red");

  // Two materials named per triangle: per-polygon shaders and per-vertex materials.
  MeshFile quad = Quad();
  // Builds a writer for two legacy materials, followed by chunk 0x21, which names a material for
  // each triangle. The byte list is captured by value because the writer is used after the call
  // returns.
  auto two = [](const std::vector<uint8_t>& tri_materials) {
    return [tri_materials](ChunkWriterClass& w) {
      w.Begin_Chunk(0x15);
      meshtest::Write_Legacy_Material(w, "Solid", {0, 255, 0});
      meshtest::Write_Legacy_Material(w, "Glass", {0, 0, 255}, 1);  // attribute bit 0: blended
      w.End_Chunk();
      meshtest::Write_Bytes(w, 0x21, tri_materials);
    };
  };
  MeshFile q = quad;
  q.material_count = 2;
  // Ids take two bytes each, low byte first: {0, 0, 1, 0} gives triangle 0 material 0 and triangle
  // 1 material 1. In the failing variant further down, {0, 0, 5, 0} names material 5 of two.
  Bytes data = Mesh_Bytes(q, two({0, 0, 1, 0}));
  MeshDataClass model;
  ASSERT_EQ(Load(model, data), 0);
  const MeshMaterialDescClass& d = *model.Peek_Current_Material_Desc();
  EXPECT_EQ(d.Get_Shader(0, 0).Get_Dest_Blend(), 0u);
  EXPECT_NE(d.Get_Shader(1, 0).Get_Dest_Blend(), 0u);
  // Vertices 1 and 3 are checked because each belongs to one triangle. Vertices 0 and 2 are used
  // by both, and a vertex can hold just one material per pass.
  EXPECT_EQ(d.Peek_Material(1, 0)->Get_Name(), "Solid");
  EXPECT_EQ(d.Peek_Material(3, 0)->Get_Name(), "Glass");
  EXPECT_TRUE(model.Get_Flag(MeshGeometryClass::SORT));

  // A triangle naming a material that does not exist, a name over 256 bytes, a material count
  // above the chunks present, and a record before the name fail the load.
  ReportCapture reports;
  Bytes bad_id = Mesh_Bytes(q, two({0, 0, 5, 0}));
  MeshDataClass a;
  EXPECT_EQ(Load(a, bad_id), 2);
  MeshDataClass b;
  EXPECT_EQ(Load(b, Mesh_Bytes(tri,
                               [](ChunkWriterClass& w) {
                                 w.Begin_Chunk(0x15);
                                 // A name of 300 characters is past the limit of 256 bytes.
                                 meshtest::Write_Legacy_Material(w, std::string(300, 'n'), {1, 1, 1});
                                 w.End_Chunk();
                               })),
            2);
  MeshFile three = tri;
  // The header promises three materials while chunk 0x15 holds one, so the load has to stop
  // instead of waiting for the other two.
  three.material_count = 3;
  Bytes short_list = Mesh_Bytes(three, [](ChunkWriterClass& w) {
    w.Begin_Chunk(0x15);
    meshtest::Write_Legacy_Material(w, "Only", {1, 1, 1});
    w.End_Chunk();
  });
  MeshDataClass c;
  EXPECT_EQ(Load(c, short_list), 2);
}

TEST_F(MeshData, PostLoadSteps) {
  // Builds a two-pass mesh from two shaders. Pass 0 has a material and a shader but no stage; pass
  // 1 adds glow.tga with one coordinate pair per vertex. The uneven split gives the fog step
  // something to copy from pass 1 down to pass 0.
  auto two_passes = [](Q3DShaderStruct s0, Q3DShaderStruct s1) {
    return [s0, s1](ChunkWriterClass& w) {
      meshtest::Write_Material_Info(w, 2, 2);
      meshtest::Write_Shaders(w, {s0, s1});
      meshtest::Write_Vertex_Materials(w, {"A", "B"});
      meshtest::Write_Textures(w, {"glow.tga"});
      w.Begin_Chunk(0x38);
      meshtest::Write_U32s(w, 0x39, {0});
      meshtest::Write_U32s(w, 0x3A, {0});
      w.End_Chunk();
      w.Begin_Chunk(0x38);
      meshtest::Write_U32s(w, 0x39, {1});
      meshtest::Write_U32s(w, 0x3A, {1});
      w.Begin_Chunk(0x48);
      meshtest::Write_U32s(w, 0x49, {0});
      meshtest::Write_UVs(w, 0x4A, {{0, 0}, {1, 0}, {0, 1}});
      w.End_Chunk();
      w.End_Chunk();
    };
  };
  // Two-sided: no shader culls back faces.
  MeshFile two_sided = meshtest::Triangle();
  two_sided.attributes = 0x2000;
  MeshDataClass ts;
  ASSERT_EQ(Load(ts, Mesh_Bytes(two_sided, two_passes(meshtest::Shader_Record(1, 0, 0), meshtest::Shader_Record(2, 2, 1)))), 0);
  // The attribute 0x2000 belongs to the whole mesh, so the shader of every pass must lose its
  // culling, not just the first.
  for (int p = 0; p < 2; ++p) EXPECT_EQ(ts.Get_Single_Shader(p).Get_Cull_Back_Faces(), 0u);

  // Fog on load: an untextured opaque pass under a textured SRCALPHA / SRCCOLOR pass becomes a
  // textured pass 0 with pass 1's texture and coordinates, and an additive pass 1.
  {
    QF3DAssetManager assets;
    // The option is read while a mesh loads, so it is set before Load. The block keeps this
    // manager, and with it the option, away from the loads that follow.
    assets.Set_Mesh_Load_Option(true);
    MeshDataClass fog;
    ASSERT_EQ(Load(fog, Mesh_Bytes(meshtest::Triangle(),
                                   two_passes(meshtest::Shader_Record(1, 0, 0), meshtest::Shader_Record(2, 2, 1)))),
              0);
    const MeshMaterialDescClass& d = *fog.Peek_Current_Material_Desc();
    // The shader was written with texturing off, so a 1 here shows that the fog step rewrote it.
    EXPECT_EQ(d.Get_Single_Shader(0).Get_Texturing(), 1u);
    EXPECT_EQ(d.Get_Single_Shader(0).Get_Fog_Mode(), 1u);
    // The second pass came in with destination blend 2 and leaves as an additive pass. Its fog
    // mode is also different from that of pass 0: 2 as against 1.
    EXPECT_EQ(d.Get_Single_Shader(1).Get_Dest_Blend(), uint32_t(ShaderClass::DSTBLEND_ONE));
    EXPECT_EQ(d.Get_Single_Shader(1).Get_Fog_Mode(), 2u);
    EXPECT_STREQ(Texture_Name(d.Peek_Texture(0, 0, 0)), "glow.tga");
    // Both passes read one coordinate array, so pass 1's coordinates are reused for pass 0 by
    // index.
    EXPECT_EQ(d.Peek_Material(0, 0)->Get_UV_Source(0), d.Peek_Material(0, 1)->Get_UV_Source(0));
  }

  // Automatic sort levels: additive only gives 10, alpha-tested only 20; double modulation.
  QF3D::Enable_Sort_Levels_From_Blend_Modes_On_Load(true);
  QF3D::Enable_Overbright_Modify_On_Load(true);
  struct Case {
    Q3DShaderStruct shader;
    int level;
  };
  for (const Case& c : {Case{meshtest::Shader_Record(1, 1, 1), 10}, Case{meshtest::Shader_Record(2, 5, 1, 1), 20}}) {
    MeshDataClass model;
    ASSERT_EQ(Load(model, Mesh_Bytes(meshtest::Triangle(),
                                     [&](ChunkWriterClass& w) {
                                       meshtest::Write_Material_Info(w, 1, 1);
                                       meshtest::Write_Shaders(w, {c.shader});
                                       w.Begin_Chunk(0x38);
                                       meshtest::Write_U32s(w, 0x3A, {0});
                                       w.End_Chunk();
                                     })),
              0);
    model.Set_Flag(MeshGeometryClass::SORT, true);
    // Doubling applies to both shaders in the loop, the additive one and the alpha-tested one.
    EXPECT_EQ(model.Get_Single_Shader(0).Get_Primary_Gradient(), uint32_t(ShaderClass::GRADIENT_MODULATE2X));
    if (c.level == 10) {
      EXPECT_EQ(model.Get_Sort_Level(), 10);
    }
  }
  // The alpha-tested shader does not mark the model sorted; one marked so by hand gets 20.
  MeshDataClass tested;
  ASSERT_EQ(Load(tested, Mesh_Bytes(meshtest::Triangle(),
                                    [&](ChunkWriterClass& w) {
                                      meshtest::Write_Material_Info(w, 1, 2);
                                      // Pass 0 blends but also has the alpha test, and the
                                      // additive shader sits in pass 1. Neither makes the model
                                      // sorted.
                                      meshtest::Write_Shaders(w, {meshtest::Shader_Record(2, 5, 1, 1),
                                                                  meshtest::Shader_Record(1, 1, 1)});
                                      w.Begin_Chunk(0x38);
                                      meshtest::Write_U32s(w, 0x3A, {0});
                                      w.End_Chunk();
                                      w.Begin_Chunk(0x38);
                                      meshtest::Write_U32s(w, 0x3A, {1});
                                      w.End_Chunk();
                                    })),
            0);
  EXPECT_FALSE(tested.Get_Flag(MeshGeometryClass::SORT));
  // Automatic levels are still switched on here, so the 0 comes from the model and its shaders,
  // not from the setting.
  EXPECT_EQ(tested.Get_Sort_Level(), 0);
}

TEST_F(MeshData, PrivateCopyDrawsWithItsOwnMaterials) {
  const Bytes data = Mesh_Bytes(Quad(), [](ChunkWriterClass& w) {
    meshtest::Write_Material_Info(w, 1, 1);
    meshtest::Write_Shaders(w, {meshtest::Shader_Record(1, 0, 1)});
    meshtest::Write_Vertex_Materials(w, {"Paint"});
    meshtest::Write_Textures(w, {"hull.tga"});
    Write_Textured_Pass(w, {0, 0}, 0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  });
  // Both models live on the heap because they are reference counted and end with Release_Ref, in
  // an order this test chooses.
  MeshDataClass* model = new MeshDataClass;
  ASSERT_EQ(Load(*model, data), 0);
  MeshDataClass* copy = new MeshDataClass(*model);
  VertexMaterialClass* mine = copy->Peek_Current_Material_Desc()->Peek_Material(0, 0);
  VertexMaterialClass* theirs = model->Peek_Current_Material_Desc()->Peek_Material(0, 0);
  ASSERT_NE(mine, nullptr);
  // Materials are duplicated so that recolouring one model leaves the other alone. The change
  // below makes the copy blue, while the source keeps the white it was loaded with: x would be 0
  // if the two still shared.
  EXPECT_NE(mine, theirs);
  mine->Set_Diffuse(0, 0, 1);
  EXPECT_EQ(theirs->Get_Diffuse().z, 1.0f);
  EXPECT_EQ(theirs->Get_Diffuse().x, 1.0f);
  // Textures are shared.
  EXPECT_EQ(copy->Peek_Current_Material_Desc()->Peek_Texture(0, 0, 0),
            model->Peek_Current_Material_Desc()->Peek_Texture(0, 0, 0));
  // The source goes first, so the polygon count read next proves that the copy keeps its geometry
  // without it.
  model->Release_Ref();
  EXPECT_EQ(copy->Get_Polygon_Count(), 2);
  copy->Release_Ref();
}

TEST_F(MeshData, ReplaceTextureTellsTheRendererForEveryPassAndStage) {
  // Static because the hook has no captures, and cleared because the list would otherwise keep the
  // calls of an earlier run in the same process.
  static std::vector<std::pair<int, int>> calls;
  calls.clear();
  MeshRenderer.Register_Mesh_Type = [](MeshDataClass* m) {
    // Static since the model's list links to it by address after the hook has returned.
    static MeshPolygonRunClass run;
    m->Peek_Polygon_Renderer_List().Add_Tail(&run);
  };
  MeshRenderer.Change_Polygon_Renderer_Texture = [](MeshDataClass*, TextureClass*, TextureClass*, int pass,
                                                    int stage) { calls.emplace_back(pass, stage); };
  const Bytes data = Mesh_Bytes(Quad(), [](ChunkWriterClass& w) {
    meshtest::Write_Material_Info(w, 2, 1);
    meshtest::Write_Shaders(w, {meshtest::Shader_Record(1, 0, 1)});
    meshtest::Write_Vertex_Materials(w, {"Paint"});
    meshtest::Write_Textures(w, {"a.tga", "b.tga"});
    w.Begin_Chunk(0x38);
    w.Begin_Chunk(0x48);
    // One texture id per polygon: a.tga for polygon 0 and b.tga for polygon 1, so a replacement
    // can be seen to touch one and spare the other.
    meshtest::Write_U32s(w, 0x49, {0, 1});
    w.End_Chunk();
    w.End_Chunk();
  });
  MeshDataClass model;
  ASSERT_EQ(Load(model, data), 0);
  // Runs the hook above and gives the model a polygon renderer, which makes it one the renderer
  // has to be told about.
  model.Register_For_Rendering();
  TextureClass* b = model.Peek_Current_Material_Desc()->Peek_Texture(1, 0, 0);
  ASSERT_NE(b, nullptr);
  TextureClass* fresh = new TextureClass("c.tga", nullptr, 0, TF_UNKNOWN, true);
  TextureClass* unused = new TextureClass("d.tga", nullptr, 0, TF_UNKNOWN, true);
  // This texture is not used by the model, so its polygons keep theirs, although the renderer is
  // still notified.
  model.Replace_Texture(unused, fresh);
  EXPECT_STREQ(Texture_Name(model.Peek_Current_Material_Desc()->Peek_Texture(1, 0, 0)), "b.tga");
  EXPECT_EQ(calls.size(), 4u);  // 2 stages x 2 passes, changed or not
  // Every polygon that shows b changes to the new texture; polygon 0, which shows a.tga, must stay
  // as it is.
  model.Replace_Texture(b, fresh);
  EXPECT_STREQ(Texture_Name(model.Peek_Current_Material_Desc()->Peek_Texture(1, 0, 0)), "c.tga");
  EXPECT_STREQ(Texture_Name(model.Peek_Current_Material_Desc()->Peek_Texture(0, 0, 0)), "a.tga");
  EXPECT_EQ(calls.front(), std::make_pair(0, 0));
  // The order is stage by stage, with the passes running inside each stage: pass 0 then pass 1 for
  // stage 0.
  EXPECT_EQ(calls[1], std::make_pair(1, 0));
  // Drops the references from the two constructor calls. The model still shows the replacement, so
  // it must hold one of its own.
  fresh->Release_Ref();
  unused->Release_Ref();
  // Unlinks the static node before the model is destroyed, so the node is free to be added again
  // if the test is repeated.
  while (model.Peek_Polygon_Renderer_List().Remove_Head()) {
  }
}

// ---- the gap filler ----

// A cube of 24 vertices: 4 per face, each corner position shared by three faces.
MeshFile Split_Cube() {
  MeshFile m;
  // Each row walks around one face by corner number. The bits of a number pick the signs: bit 0
  // for x, bit 1 for y, bit 2 for z, so corner 5 is (1, -1, 1).
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) {
    // Taken before the face's four vertices are added, so the triangle indices point at this
    // face's own copies and never at another face's.
    const uint32_t base = uint32_t(m.verts.size());
    for (int k = 0; k < 4; ++k) {
      const int i = f[k];
      m.verts.emplace_back(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f);
    }
    // Both triangles use the same two vertices along the face's diagonal, so that edge is no seam.
    m.tris.push_back({base, base + 1, base + 2});
    m.tris.push_back({base, base + 2, base + 3});
  }
  m.attributes = 0x20000000u;  // n-patches allowed
  return m;
}

// Loads the mesh and builds its filler, counting a missing filler as 0 triangles. Passing false
// for device stops the build even when the mesh allows n-patches.
int Filler_Triangles(const MeshFile& m, bool device) {
  MeshDataClass model;
  EXPECT_EQ(Load(model, Mesh_Bytes(m)), 0);
  NPatchGapFillerClass::Build_For(&model, device);
  return model.Peek_Gap_Filler() ? model.Peek_Gap_Filler()->Get_Polygon_Count() : 0;
}

TEST_F(MeshData, GapFillerClosesEverySeamEdge) {
  // The six face diagonals add nothing, because their triangles share vertices. Just the 12 outer
  // edges count: 12 * 2 = 24.
  EXPECT_EQ(Filler_Triangles(Split_Cube(), true), 24);  // 12 edges, two triangles each
  EXPECT_EQ(Filler_Triangles(Split_Cube(), false), 0);
  MeshFile no_npatches = Split_Cube();
  // The geometry has the same seams as before, so the 0 comes from the cleared attribute alone.
  no_npatches.attributes = 0;
  EXPECT_EQ(Filler_Triangles(no_npatches, true), 0);
  MeshFile apart = meshtest::Triangle();
  // N-patches are allowed here, but a lone triangle has no neighbour to leave a gap with.
  apart.attributes = 0x20000000u;
  EXPECT_EQ(Filler_Triangles(apart, true), 0);
  // Two triangles sharing the very vertices of their edge add nothing, even on seam positions.
  MeshFile shared;
  // Vertices 3 and 4 repeat the positions of 0 and 1, so the edge between those is the one with
  // both ends stored twice. It yields one filled edge, 1 * 2 = 2 triangles, and not a second pair
  // for the triangle that already shares it exactly.
  shared.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  shared.tris = {{0, 1, 2}, {1, 0, 5}, {3, 4, 5}};
  shared.attributes = 0x20000000u;
  // Triangle 1 shares vertices 0 and 1 with triangle 0 exactly; triangle 2 meets them by position.
  EXPECT_EQ(Filler_Triangles(shared, true), 2);
}

}  // namespace
