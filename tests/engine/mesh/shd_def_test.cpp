// Shader definitions: the factories, the saved chunk form read back, partial and broken input,
// and the bump kinds' levels.

#include <gtest/gtest.h>

#include <string>

#include "Qflib/chunkio.h"
#include "engine/mesh/shd/shddef.h"
#include "engine/mesh/shd/shdimpl.h"
#include "platform/kernel/byte_order.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

namespace {

// A stored definition as the sub-mesh keeps it: the type chunk, then the definition chunk.
Bytes Stored(uint32_t type_id, ShdDefClass& def) {
  // Both chunks are closed before the bytes are copied out, so the result holds finished chunks
  // that Load can read from the start.
  MemoryFile file;
  ChunkWriterClass w(&file);
  w.Begin_Chunk(1);
  // The id goes out low byte first by shifts, whatever the host's byte order: type 4 becomes 04 00
  // 00 00.
  uint8_t raw[4] = {uint8_t(type_id), uint8_t(type_id >> 8), uint8_t(type_id >> 16), uint8_t(type_id >> 24)};
  w.Write(raw, 4);
  w.End_Chunk();
  w.Begin_Chunk(2);
  // The definition is taken by non-const reference because Save changes it: its texture names are
  // rewritten. EXPECT is used since ASSERT cannot stand in a function that returns a value.
  EXPECT_TRUE(def.Save(w));
  w.End_Chunk();
  return file.Data;
}

// Gives null when the stored form is refused. Otherwise the caller holds a reference and must
// release it. The file and reader end with this call while the definition lives on.
ShdDefClass* Load(const Bytes& bytes) {
  MemoryFile file(bytes);
  ChunkReaderClass r(&file);
  return Load_Shd_Def(r);
}

// Compares exactly, without a tolerance: stored floats must come back bit for bit. The label tells
// which vector failed, since a failure is reported at these shared lines.
void Expect_Vector(const Vector3& got, const Vector3& want, const char* what) {
  EXPECT_EQ(got.x, want.x) << what;
  EXPECT_EQ(got.y, want.y) << what;
  EXPECT_EQ(got.z, want.z) << what;
}

TEST(ShdDef, FactoriesByTypeId) {
  struct Case {
    uint32_t Id;
    const char* Name;
  };
  const Case cases[] = {{1, "Simple"}, {2, "Gloss Mask"}, {3, "Bump Specular"}, {4, "Bump Diffuse"},
                        {5, "Cube Map (unsupported)"}};
  for (const Case& c : cases) {
    ShdDefFactoryClass* f = Find_Shd_Def_Factory(c.Id);
    // ASSERT ends the test here, before a null factory is used on the next line.
    ASSERT_NE(f, nullptr) << c.Id;
    EXPECT_STREQ(f->Get_Name(), c.Name);
    ShdDefClass* def = Create_Shd_Def(c.Id);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->Get_Type_ID(), c.Id);
    EXPECT_STREQ(def->Get_Name().Peek_Buffer(), "UnNamed");
    EXPECT_EQ(def->Get_User_Word(), 0u);
    // Create_Shd_Def hands over a reference, so each definition is released by the test.
    def->Release_Ref();
  }
  // 0 and 6 lie just outside the known ids 1 to 5. An unknown id gives null from both the lookup
  // and the creation.
  EXPECT_EQ(Find_Shd_Def_Factory(0), nullptr);
  EXPECT_EQ(Find_Shd_Def_Factory(6), nullptr);
  EXPECT_EQ(Create_Shd_Def(6), nullptr);
  int count = 0;
  // Walks the factories' own list. The count catches one registered twice or under an id that the
  // table above does not name, which lookups by id would not show.
  for (ShdDefFactoryClass* f = ShdDefFactoryClass::First(); f; f = f->Next()) ++count;
  EXPECT_EQ(count, 5);
  // Defaults that differ between kinds.
  auto* cube = static_cast<ShdCubeMapDefClass*>(Create_Shd_Def(SHD_TYPE_CUBE_MAP));
  Expect_Vector(cube->Ambient, {1, 1, 1}, "cube ambient");
  Expect_Vector(cube->Diffuse, {0, 0, 0}, "cube diffuse");
  cube->Release_Ref();
}

TEST(ShdDef, BumpDiffuseSavedAndLoadedKeepsItsValuesWithBareTextureNames) {
  ShdBumpDiffDefClass def;
  def.Set_Name("rock face");
  def.Set_User_Word(0xA1B2C3D4u);
  // One name has a drive, backslashes and another extension, the other a forward slash and no
  // extension. Saving keeps only what follows the last separator and gives it the ending .tga.
  def.Texture = "C:\\art\\maps\\Rock.psd";
  def.BumpTexture = "maps/rock_normal";
  def.Ambient = {0.1f, 0.2f, 0.3f};
  def.Diffuse = {0.4f, 0.5f, 0.6f};
  def.BumpScale = 0.75f;
  def.BumpBias = 0.125f;
  // Must run before the name checks below, because Save does the renaming.
  const Bytes stored = Stored(SHD_TYPE_BUMP_DIFFUSE, def);
  // The saved definition itself now carries the bare names.
  EXPECT_STREQ(def.Texture.Peek_Buffer(), "Rock.tga");
  EXPECT_STREQ(def.BumpTexture.Peek_Buffer(), "rock_normal.tga");

  ShdDefClass* loaded = Load(stored);
  ASSERT_NE(loaded, nullptr);
  // The kind is asserted first, since the static_cast that follows checks nothing at run time.
  ASSERT_EQ(loaded->Get_Type_ID(), uint32_t(SHD_TYPE_BUMP_DIFFUSE));
  auto* b = static_cast<ShdBumpDiffDefClass*>(loaded);
  EXPECT_STREQ(b->Get_Name().Peek_Buffer(), "rock face");
  EXPECT_EQ(b->Get_User_Word(), 0xA1B2C3D4u);
  EXPECT_STREQ(b->Texture.Peek_Buffer(), "Rock.tga");
  EXPECT_STREQ(b->BumpTexture.Peek_Buffer(), "rock_normal.tga");
  Expect_Vector(b->Ambient, def.Ambient, "ambient");
  Expect_Vector(b->Diffuse, def.Diffuse, "diffuse");
  EXPECT_EQ(b->BumpScale, 0.75f);
  EXPECT_EQ(b->BumpBias, 0.125f);

  // The clone must keep the kind, the kind's own fields and the user word. It carries its own
  // reference, released apart from the loaded definition's.
  ShdDefClass* copy = b->Clone();
  EXPECT_EQ(copy->Get_Type_ID(), uint32_t(SHD_TYPE_BUMP_DIFFUSE));
  EXPECT_STREQ(static_cast<ShdBumpDiffDefClass*>(copy)->BumpTexture.Peek_Buffer(), "rock_normal.tga");
  EXPECT_EQ(copy->Get_User_Word(), 0xA1B2C3D4u);
  copy->Reset_User_Word();
  EXPECT_EQ(copy->Get_User_Word(), 0u);
  copy->Release_Ref();
  loaded->Release_Ref();
}

// Each kind gets a few values of its own, so a field left out of Save or Load comes back
// different. The loaded object is cast to the kind whose id was stored.
TEST(ShdDef, EveryKindReadsBackWhatItWrote) {
  ShdSimpleDefClass simple;
  simple.Texture = "a.bmp";
  simple.Diffuse = {0.5f, 0.25f, 1.0f};
  ShdGlossMaskDefClass gloss;
  gloss.Texture = "dir\\gloss";
  gloss.Specular = {0.3f, 0.3f, 0.2f};
  ShdBumpSpecDefClass specular_def;
  specular_def.SpecularBumpScale = 3.0f;
  // A negative bias shows that the sign survives storage.
  specular_def.SpecularBumpBias = -1.0f;
  specular_def.Specular = {0.9f, 0.8f, 0.7f};
  ShdCubeMapDefClass cube;
  cube.CubeTexture = "sky/Env.tga";
  cube.Specular = {0.2f, 0.4f, 0.6f};

  // Stores and loads in one step. The loaded definition belongs to the test and is released in the
  // loop at the end.
  auto round = [](uint32_t id, ShdDefClass& def) {
    ShdDefClass* back = Load(Stored(id, def));
    EXPECT_NE(back, nullptr) << id;
    return back;
  };
  auto* s = static_cast<ShdSimpleDefClass*>(round(SHD_TYPE_SIMPLE, simple));
  EXPECT_STREQ(s->Texture.Peek_Buffer(), "a.tga");
  Expect_Vector(s->Diffuse, simple.Diffuse, "simple diffuse");
  auto* g = static_cast<ShdGlossMaskDefClass*>(round(SHD_TYPE_GLOSS_MASK, gloss));
  EXPECT_STREQ(g->Texture.Peek_Buffer(), "gloss.tga");
  Expect_Vector(g->Specular, gloss.Specular, "gloss specular");
  auto* b = static_cast<ShdBumpSpecDefClass*>(round(SHD_TYPE_BUMP_SPECULAR, specular_def));
  EXPECT_EQ(b->SpecularBumpScale, 3.0f);
  EXPECT_EQ(b->SpecularBumpBias, -1.0f);
  Expect_Vector(b->Specular, specular_def.Specular, "bump specular");
  EXPECT_STREQ(b->Texture.Peek_Buffer(), "");  // no texture stays no texture
  auto* c = static_cast<ShdCubeMapDefClass*>(round(SHD_TYPE_CUBE_MAP, cube));
  // The cube kind gives its texture the ending .dds where the others use .tga: "sky/Env.tga"
  // becomes "Env.dds".
  EXPECT_STREQ(c->CubeTexture.Peek_Buffer(), "Env.dds");
  Expect_Vector(c->Specular, cube.Specular, "cube specular");
  // The list type is spelled out because the four pointers have different types, from which a
  // plain braced list could not deduce one.
  for (ShdDefClass* d : std::initializer_list<ShdDefClass*>{s, g, b, c}) d->Release_Ref();
}

TEST(ShdDef, MissingMicroChunksKeepTheDefaults) {
  // Type 4 whose kind chunk holds only the texture (0) and the diffuse colour (3); a chunk of
  // another id and an unknown micro chunk are skipped; the common chunk's name has no end byte.
  MemoryFile file;
  ChunkWriterClass w(&file);
  w.Begin_Chunk(1);
  w.Write(Le32(4).data(), 4);
  w.End_Chunk();
  w.Begin_Chunk(2);
  w.Begin_Chunk(ShdDefClass::CHUNKID_COMMON);
  w.Begin_Micro_Chunk(0);
  // Three bytes for three characters, so the reader has to end the string itself to give "abc".
  w.Write("abc", 3);
  w.End_Micro_Chunk();
  w.End_Chunk();
  w.Begin_Chunk(0x16490460);
  w.Begin_Micro_Chunk(0);
  w.Write("wrong.tga", 10);
  w.End_Micro_Chunk();
  w.End_Chunk();
  w.Begin_Chunk(ShdDefClass::CHUNKID_KIND);
  w.Begin_Micro_Chunk(0);
  // Ten bytes: nine characters and the end byte.
  w.Write("stone.tga", 10);
  w.End_Micro_Chunk();
  // The unknown micro chunk stands before the diffuse colour, so the colour is read correctly only
  // if these two bytes are stepped over.
  w.Begin_Micro_Chunk(9);
  w.Write("zz", 2);
  w.End_Micro_Chunk();
  w.Begin_Micro_Chunk(3);
  uint8_t rgb[12];
  // Gives 0.5, 0.625 and 0.75 at offsets 0, 4 and 8. All three are exact in binary.
  for (int i = 0; i < 3; ++i) bytes::Put_LE_Float(rgb + 4 * i, 0.5f + 0.125f * float(i));
  w.Write(rgb, 12);
  w.End_Micro_Chunk();
  w.Begin_Micro_Chunk(4);  // too short for its two floats: left alone
  w.Write(rgb, 3);
  w.End_Micro_Chunk();
  w.End_Chunk();
  w.End_Chunk();

  ShdDefClass* def = Load(file.Data);
  ASSERT_NE(def, nullptr);
  auto* b = static_cast<ShdBumpDiffDefClass*>(def);
  EXPECT_STREQ(b->Get_Name().Peek_Buffer(), "abc");
  EXPECT_STREQ(b->Texture.Peek_Buffer(), "stone.tga");
  EXPECT_STREQ(b->BumpTexture.Peek_Buffer(), "");
  Expect_Vector(b->Diffuse, {0.5f, 0.625f, 0.75f}, "diffuse");
  Expect_Vector(b->Ambient, {0, 0, 0}, "ambient");
  // The micro chunk of three bytes must not change either float, so scale and bias stay at 1 and
  // 0.
  EXPECT_EQ(b->BumpScale, 1.0f);
  EXPECT_EQ(b->BumpBias, 0.0f);
  def->Release_Ref();
}

TEST(ShdDef, BrokenStoredDefinitionsGiveNoDefinition) {
  // Collects the reports, so the test can require that each refusal is reported and not just
  // answered with null.
  ReportCapture reports;
  struct Case {
    const char* What;
    Bytes Data;
  };
  Bytes short_type;
  // A chunk is its id, its length and then its data. This type chunk has id 1 and length 2, so it
  // holds the bytes 04 00 where a type id needs four.
  Le32(short_type, 1);
  Le32(short_type, 2);
  short_type.push_back(4);
  short_type.push_back(0);
  Bytes unknown;
  // Well formed, with id 1, length 4 and value 9, but no factory has type 9.
  Le32(unknown, 1);
  Le32(unknown, 4);
  Le32(unknown, 9);
  const Case cases[] = {{"empty", {}}, {"short type chunk", short_type}, {"unknown type", unknown}};
  for (const Case& c : cases) {
    // Cleared for each case, so that an earlier case's report cannot satisfy this one's check.
    reports.Clear();
    EXPECT_EQ(Load(c.Data), nullptr) << c.What;
    EXPECT_TRUE(reports.Contains("shader")) << c.What;
  }
  // A type id with no definition chunk after it gives the defaults.
  Bytes type_only;
  Le32(type_only, 1);
  Le32(type_only, 4);
  Le32(type_only, 2);
  ShdDefClass* def = Load(type_only);
  ASSERT_NE(def, nullptr);
  EXPECT_STREQ(def->Get_Name().Peek_Buffer(), "UnNamed");
  def->Release_Ref();
}

TEST(ShdDef, NameTooLongForItsMicroChunkFailsTheSave) {
  ReportCapture reports;
  ShdSimpleDefClass def;
  // 300 characters and ".tga" make 304, or 305 bytes with the end byte. The name is already bare,
  // so the renaming in Save does not shorten it.
  def.Texture = (std::string(300, 'x') + ".tga").c_str();
  MemoryFile file;
  ChunkWriterClass w(&file);
  // The failure must reach the caller as false and also be reported.
  EXPECT_FALSE(def.Save(w));
  EXPECT_TRUE(reports.Contains("too long"));
  ShdSimpleDefClass named;
  named.Set_Name(std::string(254, 'n').c_str());  // 254 characters and the end byte fit
  MemoryFile file2;
  ChunkWriterClass w2(&file2);
  EXPECT_TRUE(named.Save(w2));
}

TEST(ShdDef, BumpDiffuseLevelFollowsThePixelProgramVersionAndDot3) {
  struct Case {
    int Major, Minor;
    bool Dot3;
    int Level;
  };
  // Versions 1.1 and 1.4 give level 3 whatever Dot3 says. The other versions listed go by Dot3
  // alone: level 2 with it, level 1 without.
  const Case cases[] = {{1, 1, false, 3}, {1, 4, true, 3}, {1, 0, true, 2}, {2, 0, true, 2},
                        {2, 0, false, 1}, {0, 0, false, 1}, {1, 0, false, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(ShdBumpDiffDefClass::Choose_Level(c.Major, c.Minor, c.Dot3), c.Level)
        << c.Major << "." << c.Minor << " dot3 " << c.Dot3;
}

TEST(ShdDef, BumpKindsWithoutDeviceResourcesMakeNoImplementation) {
  // The levels are globals shared by all tests, so they are kept here and put back at the end.
  // Only EXPECT checks stand between, which do not leave the test early and skip the restoring.
  const int diff = ShdBumpDiffLevel, specular_level = ShdBumpSpecLevel;
  // Level 0 stands for a kind that has no device resources. Create_Implementation must then answer
  // null, so callers have to be ready for it.
  ShdBumpDiffLevel = 0;
  ShdBumpSpecLevel = 0;
  ShdBumpDiffDefClass d;
  ShdBumpSpecDefClass s;
  EXPECT_EQ(d.Create_Implementation(), nullptr);
  EXPECT_EQ(s.Create_Implementation(), nullptr);
  ShdBumpDiffLevel = diff;
  ShdBumpSpecLevel = specular_level;
}

}  // namespace
