// The archive, image, model and INI writers of the sample set generator: exact bytes for small
// inputs, and round trips through the project's own readers.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "Qflib/mixfile.h"
#include "platform/kernel/byte_order.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/temp_dir.h"
#include "sample_gen/byte_writer.h"
#include "sample_gen/ini_text.h"
#include "sample_gen/memory_file.h"
#include "sample_gen/mix_writer.h"
#include "sample_gen/q3d_builder.h"
#include "sample_gen/targa_writer.h"

namespace {

Bytes To_Bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The copy is bounded by the string and not by the 16 bytes, so callers must pass at most 16
// characters. "SKEL" gives four letters and twelve zeros.
Bytes Name16(const std::string& s) {
  Bytes b(16, 0);
  std::memcpy(b.data(), s.data(), s.size());
  return b;
}

TEST(ByteWriter, FieldsAreLittleEndianAndItsOwnBytesCanBeAppended) {
  ByteWriter w;
  w.U16(0x0201);
  w.U32(0x06050403);
  // A null pointer with length zero has to add nothing: in the bytes expected below, 'a' follows
  // the 6 directly.
  w.Raw(nullptr, 0);
  w.Z_String("ab");
  EXPECT_EQ(w.Data, (ByteVector{1, 2, 3, 4, 5, 6, 'a', 'b', 0}));
  // Appending the writer's own bytes, also when the block has to grow to hold them.
  w.Data.shrink_to_fit();
  // The source is a pointer into the block being appended to. With no spare capacity the vector
  // moves to a new block, so a writer that read the source only after growing would read freed
  // memory. Offset 2, length 4 picks the bytes 3, 4, 5, 6.
  w.Raw(w.Data.data() + 2, 4);
  // Here source and target are the same vector. Its 13 bytes must be taken once, giving 26.
  w.Raw(w.Data);
  const ByteVector once{1, 2, 3, 4, 5, 6, 'a', 'b', 0, 3, 4, 5, 6};
  ByteVector twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(w.Data, twice);
}

TEST(MixWriter, SmallArchiveIsExact) {
  MixWriterClass mix;
  ASSERT_TRUE(mix.Add("B.INI", To_Bytes("[x]")));
  ASSERT_TRUE(mix.Add("a.txt", To_Bytes("hi")));
  // CRCs of "A.TXT" (0x968D9A34) and "B.INI" (0xBA4D09C9): a.txt comes first in index and data.
  const Bytes expected = Cat({To_Bytes("MIX1"), Le32(17), Le32(45), To_Bytes("hi[x]"), Le32(2), Le32(0x968D9A34u), Le32(12), Le32(2),
                              Le32(0xBA4D09C9u), Le32(14), Le32(3), Le32(2), Bytes{6}, To_Bytes(std::string("a.txt", 6)), Bytes{6},
                              To_Bytes(std::string("B.INI", 6))});
  // The offsets add up like this: the header takes 12 bytes, so "hi" lies at 12 and "[x]" at 14,
  // and the data ends at 17, where the index starts. The index is a count and two 12-byte entries
  // (CRC, offset, size), 28 bytes, so the name table starts at 45. Each name there has a length
  // byte that counts its closing zero, hence 6 for five letters, and keeps the case it was added
  // with although the CRC is that of the upper-case form.
  EXPECT_EQ(mix.Build(), expected);
}

TEST(MixWriter, RefusesNamesTheReaderCouldNotTellApart) {
  MixWriterClass mix;
  ASSERT_TRUE(mix.Add("Data\\Fonts.ini", To_Bytes("x")));
  struct Case {
    std::string Name;
    const char* Why;
  };
  // The last two names need their explicit lengths: 255 letters go one past the limit, and a plain
  // literal "a\0b" would end at its zero and arrive as the valid name "a".
  const Case cases[] = {
      {"DATA\\FONTS.INI", "same name in other letters"},
      {"", "empty"},
      {std::string(255, 'n'), "too long for the length byte"},
      {std::string("a\0b", 3), "zero byte"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that the message of one refusal cannot satisfy the check for the
    // next.
    std::string error;
    EXPECT_FALSE(mix.Add(c.Name, To_Bytes("y"), &error)) << c.Why;
    EXPECT_FALSE(error.empty()) << c.Why;
  }
  // The longest name that fits: 254 letters and the closing zero make 255, the largest value of a
  // length byte.
  EXPECT_TRUE(mix.Add(std::string(254, 'n'), To_Bytes("z")));
  // The first name and the long one; the refused names left no entry behind.
  EXPECT_EQ(mix.Count(), 2);
}

TEST(MixWriter, ArchiveReadsBackThroughTheProjectsReader) {
  TempDir dir("tess_mixw");
  ASSERT_TRUE(dir.Made());
  MixWriterClass mix;
  std::vector<std::pair<std::string, std::string>> files;
  // Enough names that CRCs with and without the top bit occur: the reader searches unsigned.
  for (int i = 0; i < 60; ++i) files.push_back({"folder\\File" + std::to_string(i) + ".dat", std::string(size_t(i + 1), char('a' + i % 26))});
  // A file without data still needs an index entry of its own, with size zero. The other sizes run
  // from 1 to 60, all different, so an entry that pointed at a neighbour's data would show.
  files.push_back({"Empty.bin", ""});
  for (const auto& [name, data] : files) ASSERT_TRUE(mix.Add(name, To_Bytes(data)));
  const Bytes archive = mix.Build();
  dir.Put("TEST.MIX", std::string(archive.begin(), archive.end()));

  DiskFileFactoryClass disk;
  // The trailing slash is added here because the directory and the file name are given separately.
  disk.Set_Sub_Directory((dir.Root + "/").c_str());
  MixArchiveFactoryClass reader("TEST.MIX", &disk);
  ASSERT_TRUE(reader.Is_Valid());
  ASSERT_EQ(reader.Entry_Count(), int(files.size()));
  for (const auto& [name, data] : files) {
    // Looking up the upper-case form shows that the case a name was added with does not matter for
    // finding it.
    std::string upper = name;
    for (char& c : upper) c = char(toupper(c));
    FileClass* f = reader.Get_File(upper.c_str());
    ASSERT_NE(f, nullptr) << name;
    ASSERT_TRUE(f->Open(FileClass::READ));
    ASSERT_EQ(f->Size(), int(data.size())) << name;
    std::string got(data.size(), '\0');
    if (!data.empty()) {
      EXPECT_EQ(f->Read(got.data(), int(got.size())), int(got.size()));
    }
    EXPECT_EQ(got, data) << name;
    // The file came from the factory, so it goes back to the factory and is not deleted here.
    reader.Return_File(f);
  }
  GrowableVectorClass<StringClass> names;
  // Get_File works through the index; this call reads the stored names instead, so the name table
  // is checked for its count as well.
  ASSERT_TRUE(reader.Read_Names(names));
  EXPECT_EQ(names.Count(), int(files.size()));
}

TEST(TargaWriter, TwoByTwoWithAlphaIsExact) {
  ImageRGBA img(2, 2);
  img.At(0, 0) = {1, 2, 3, 4};  // top row
  img.At(1, 0) = {5, 6, 7, 8};
  img.At(0, 1) = {9, 10, 11, 12};  // bottom row, first in the file
  img.At(1, 1) = {13, 14, 15, 16};
  // Width and height are the 16-bit values at bytes 12 and 14, then come 32 bits a pixel and a
  // descriptor of 8: eight alpha bits, with the top-down bit clear, which is why the bottom row
  // comes first.
  const Bytes header{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
  // Each pixel is stored blue, green, red, alpha: the bottom-left {9, 10, 11, 12} becomes 11, 10,
  // 9, 12.
  const Bytes pixels{11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8};
  const Bytes footer = Cat({Le32(0), Le32(0), To_Bytes("TRUEVISION-XFILE"), Bytes{'.', 0}});
  EXPECT_EQ(Encode_Targa(img, true), Cat({header, pixels, footer}));

  const Bytes rgb = Encode_Targa(img, false);
  // Header 18, four pixels of three bytes, footer 26. Rows get no padding, so the second pixel
  // follows the first directly.
  ASSERT_EQ(rgb.size(), 18u + 12u + 26u);
  EXPECT_EQ(rgb[16], 24);
  EXPECT_EQ(rgb[17], 0);
  EXPECT_EQ(Bytes(rgb.begin() + 18, rgb.begin() + 24), (Bytes{11, 10, 9, 15, 14, 13}));
}

TEST(Q3DBuilder, TreeChunkIsExact) {
  Q3DTree tree("SKEL");
  // The tree makes its own ROOT at index 0, so this bone gets index 1 and its parent 0 is that
  // root.
  tree.Add("BONE", 0, {1, 2, 3}, {0, 0, 0.5f, 0.75f});
  Bytes out;
  std::string error;
  ASSERT_TRUE(Encode_Tree(tree, out, &error)) << error;
  // The count of 2 includes the ROOT that the test never added.
  const Bytes header = Cat({Le32(0x30000), Name16("SKEL"), Le32(2), Floats({0, 0, 0})});
  // The root has no parent, written as 0xFFFFFFFF, and the identity rotation 0, 0, 0, 1. The
  // rotation of BONE is not of unit length (0.25 + 0.5625 = 0.8125) and must come out as it went
  // in, without being normalised.
  const Bytes pivots = Cat({Name16("ROOT"), Le32(0xFFFFFFFFu), Floats({0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), Name16("BONE"), Le32(0),
                            Floats({1, 2, 3, 0, 0, 0, 0, 0, 0.5f, 0.75f})});
  EXPECT_EQ(out, Chunk(0x100, Cat({Chunk(0x101, header), Chunk(0x102, pivots)}), true));
}

TEST(Q3DBuilder, AnimationAndHierarchyModelChunksAreExact) {
  Q3DRawAnim anim;
  anim.Name = "WALK";
  anim.TreeName = "SKEL";
  anim.NumFrames = 2;
  anim.FrameRate = 15;
  // One value for each frame: NumFrames is 2, so two floats. A list of another length is an error,
  // as the refusal test below shows for three.
  anim.Add_Translation(1, 1, {0.5f, 1.5f});
  Bytes out;
  std::string error;
  ASSERT_TRUE(Encode_Anim(anim, out, &error)) << error;
  const Bytes header = Cat({Le32(0x30000), Name16("WALK"), Name16("SKEL"), Le32(2), Le32(15)});
  const Bytes channel = Cat({Bytes{0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0}, Floats({0.5f, 1.5f})});
  EXPECT_EQ(out, Chunk(0x200, Cat({Chunk(0x201, header), Chunk(0x202, channel)}), true));

  Q3DTree tree("SKEL");
  tree.Add("HEAD", 0);
  Bytes model;
  // Pivot 1 is HEAD, since ROOT takes 0. Its record is the 16-byte name and a 16-bit pivot index,
  // 18 bytes without padding.
  ASSERT_TRUE(Encode_HModel("BODY", tree, {{"HEAD", 1}}, model, &error)) << error;
  const Bytes mheader = Cat({Le32(0x30000), Name16("BODY"), Name16("SKEL"), Bytes{1, 0, 0, 0}});
  EXPECT_EQ(model, Chunk(0x300, Cat({Chunk(0x301, mheader), Chunk(0x302, Cat({Name16("HEAD"), Bytes{1, 0}}))}), true));
}

TEST(Q3DBuilder, RefusesWhatReadersCouldNotHold) {
  std::string error;
  Bytes out;
  Q3DTree long_name("ABCDEFGHIJKLMNOP");  // 16 characters: no room for the zero
  EXPECT_FALSE(Encode_Tree(long_name, out, &error));
  Q3DTree bad_parent("T");
  // The tree holds ROOT (0) and this bone (1), so a parent of 2 does not exist.
  bad_parent.Add("A", 2);
  EXPECT_FALSE(Encode_Tree(bad_parent, out, &error));
  Q3DRawAnim anim;
  anim.Name = "A";
  anim.TreeName = "T";
  anim.NumFrames = 2;
  anim.Add_Translation(1, 0, {1, 2, 3});  // three frames in a two-frame animation
  EXPECT_FALSE(Encode_Anim(anim, out, &error));
  Q3DMesh mesh = Make_Quad(0, 0, 1, 1);
  mesh.Name = "Q";
  // A quad has the vertices 0 to 3, so index 9 points outside the mesh.
  mesh.Triangles.push_back({0, 1, 9, 0});
  EXPECT_FALSE(Encode_Mesh(mesh, out, &error));
  // A second stage without a first, or without a coordinate pair for every vertex.
  Q3DMesh staged = Make_Quad(0, 0, 1, 1);
  staged.Name = "S";
  staged.Stage1Texture = "env.tga";
  // All the coordinate pairs are present here, which leaves the missing first texture as the
  // reason for the refusal. The next step supplies that texture and drops one pair, so the count
  // alone is wrong.
  staged.Stage1UVs.assign(staged.Positions.size(), {});
  EXPECT_FALSE(Encode_Mesh(staged, out, &error));
  staged.Textures.push_back("face.tga");
  staged.Stage1UVs.pop_back();
  EXPECT_FALSE(Encode_Mesh(staged, out, &error));
  // A skin needs a bone for every vertex.
  Q3DMesh skin = Make_Quad(0, 0, 1, 1);
  skin.Name = "K";
  skin.BoneLinks = {1, 2, 3};
  EXPECT_FALSE(Encode_Mesh(skin, out, &error));
  // A mapping code hidden in the attributes, or mapper arguments without a code.
  Q3DMesh mapped = Make_Quad(0, 0, 1, 1);
  mapped.Name = "M";
  mapped.Materials.resize(1);
  // This puts code 4 into bits 16..23, the place the encoder fills from Mappers[0]. A code has to
  // come through the mapper, or the two could disagree.
  mapped.Materials[0].Attributes = 0x00040000u;
  EXPECT_FALSE(Encode_Mesh(mapped, out, &error));
  // Cleared so that the arguments without a code are the one thing left to refuse.
  mapped.Materials[0].Attributes = 0;
  mapped.Materials[0].Mappers[1].Args = "FPS=2\n";
  EXPECT_FALSE(Encode_Mesh(mapped, out, &error));
  // A nested model must be named "<model>.<pivot>" after a pivot of its model.
  Q3DModel outer;
  outer.Name = "W";
  outer.Tree = Q3DTree("W");
  outer.Tree.Add("pic", 0);
  Q3DModel inner;
  // "frame" is not a pivot of W, whose tree has the root and "pic"; "W.pic" would follow the
  // naming rule.
  inner.Name = "W.frame";
  inner.Tree = Q3DTree("W.frame");
  inner.Tree.Add("tl", 0);
  outer.Nested.push_back(inner);
  EXPECT_FALSE(Encode_Model(outer, out, &error));
  // The refusals all wrote to the same buffer, and it is still empty: a failed encode leaves no
  // partial chunk behind.
  EXPECT_TRUE(out.empty());
}

// A material's stage mappers: their codes in the attributes (stage 0 in bits 16..23, stage 1 in 8..15)
// and their arguments in chunks 0x2E and 0x2F, as the vertex-material reader takes them; a material
// without mappers writes neither.
TEST(Q3DBuilder, MaterialMappersGoIntoTheAttributesAndArgumentChunks) {
  Q3DMesh mesh = Make_Quad(0, 0, 4, 1);
  mesh.Name = "BAR";
  mesh.Container = "HUD";
  mesh.Textures.push_back("bar.tga");
  // The second material stays as constructed, to show what is written for one without mappers.
  mesh.Materials.resize(2);
  mesh.Materials[0].Attributes = 0x1;
  mesh.Materials[0].Mappers[0] = Q3DMapper::Linear_Offset(0.5f, 0, 0, 0.25f, 1, 0.01f);
  mesh.Materials[0].Mappers[1] = Q3DMapper::Grid(2, 8, 12);
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(Encode_Mesh(mesh, bytes, &error)) << error;
  struct Seen {
    uint32_t Attributes = 0;
    std::map<uint32_t, std::string> Args;
  };
  std::vector<Seen> materials;
  MemoryFileClass file(bytes);
  ChunkReaderClass reader(&file);
  // Opens the mesh's own chunk. From here each Open_Chunk steps into the next child of the chunk
  // that is open and fails when there are no more. Each successful open needs its Close_Chunk
  // before the next sibling can be reached, so the loops below must stay paired with their closes.
  ASSERT_TRUE(reader.Open_Chunk());
  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == 0x2A) {
      while (reader.Open_Chunk()) {
        // Added before the material's chunks are read, so that a material without arguments still
        // takes its place and the indices match mesh.Materials.
        materials.emplace_back();
        while (reader.Open_Chunk()) {
          const uint32_t id = reader.Cur_Chunk_ID();
          std::string data(reader.Cur_Chunk_Length(), '\0');
          ASSERT_EQ(reader.Read(data.data(), uint32_t(data.size())), data.size());
          if (id == 0x2D) materials.back().Attributes = bytes::Get_LE32(reinterpret_cast<const uint8_t*>(data.data()));
          if (id == 0x2E || id == 0x2F) materials.back().Args[id] = data;
          reader.Close_Chunk();
        }
        reader.Close_Chunk();
      }
    }
    reader.Close_Chunk();
  }
  ASSERT_EQ(materials.size(), 2u);
  // 0x04 in bits 16..23 for the linear offset, 0x07 in bits 8..15 for the grid, and the caller's
  // own flag 0x1 kept in the low byte.
  EXPECT_EQ(materials[0].Attributes, 0x00040701u);
  // The chunk includes the string's closing zero and data was sized from the chunk length, so the
  // expected text needs the zero added by hand.
  EXPECT_EQ(materials[0].Args[0x2E],
            std::string("UPerSec=0.5\nVPerSec=0\nUOffset=0\nVOffset=0.25\nUScale=1\nVScale=0.01\n") + '\0');
  EXPECT_EQ(materials[0].Args[0x2F], std::string("Log2Width=2\nFPS=8\nLast=12\n") + '\0');
  EXPECT_EQ(materials[1].Attributes, 0u);
  EXPECT_TRUE(materials[1].Args.empty());
}

// A skin: the header's geometry type says so and chunk 0x000E holds each vertex's bone in 8 bytes.
TEST(Q3DBuilder, SkinCarriesItsGeometryTypeAndABonePerVertex) {
  Q3DMesh mesh = Make_Quad(0, 0, 1, 1);
  mesh.Name = "FILL";
  mesh.Attributes = 0x1000;
  // Not in ascending order, so that links stored sorted or against the wrong vertex would be
  // noticed.
  mesh.BoneLinks = {4, 5, 3, 2};
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(Encode_Mesh(mesh, bytes, &error)) << error;
  MemoryFileClass file(bytes);
  ChunkReaderClass reader(&file);
  ASSERT_TRUE(reader.Open_Chunk());
  std::vector<uint16_t> bones;
  uint32_t attributes = 0;
  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == 0x1F) {
      uint8_t h[116];
      ASSERT_EQ(reader.Read(h, 116), 116u);
      attributes = bytes::Get_LE32(h + 4);
    } else if (reader.Cur_Chunk_ID() == 0x0E) {
      ASSERT_EQ(reader.Cur_Chunk_Length(), 4u * 8u);
      // The bone is the first 16-bit value of the record; the other six bytes are not checked.
      uint8_t record[8];
      while (reader.Read(record, 8) == 8) bones.push_back(bytes::Get_LE16(record));
    }
    reader.Close_Chunk();
  }
  // The encoder adds 0x20000 because the mesh has bone links; the caller's 0x1000 must survive
  // beside it.
  EXPECT_EQ(attributes, 0x21000u);
  EXPECT_EQ(bones, mesh.BoneLinks);
}

// Reads the mesh back through the project's chunk reader: header first and whole, the counts and
// bounds, triangle planes, and texture coordinates stored as 1 - v.
TEST(Q3DBuilder, MeshReadsBackThroughTheChunkReader) {
  // The quad is centred on (10, 20), 4 wide and 2 high, at z = 5; the bounds checked below follow
  // from these numbers.
  Q3DMesh mesh = Make_Quad(10, 20, 4, 2, 5);
  mesh.Name = "BUTTON";
  mesh.Container = "SCREEN";
  mesh.SortLevel = 6;
  mesh.Textures.push_back("face.tga");
  // A second stage with coordinates of its own, as the clothing and hulls carry their reflections.
  mesh.Stage1Texture = "env.tga";
  for (size_t i = 0; i < mesh.Positions.size(); ++i) mesh.Stage1UVs.push_back({0.25f * float(i), 0.1f});
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(Encode_Mesh(mesh, bytes, &error)) << error;
  std::vector<uint32_t> stage_textures;
  std::vector<float> stage_first_v;

  MemoryFileClass file(bytes);
  ChunkReaderClass reader(&file);
  ASSERT_TRUE(reader.Open_Chunk());
  ASSERT_EQ(reader.Cur_Chunk_ID(), 0x0000u);
  std::vector<uint32_t> ids;
  while (reader.Open_Chunk()) {
    ids.push_back(reader.Cur_Chunk_ID());
    if (reader.Cur_Chunk_ID() == 0x1F) {
      ASSERT_EQ(reader.Cur_Chunk_Length(), 116u);
      uint8_t h[116];
      ASSERT_EQ(reader.Read(h, 116), 116u);
      EXPECT_EQ(bytes::Get_LE32(h), 0x40001u);
      // Both names are zero-padded 16-byte fields, at 8 and 24, so the conversion to a string
      // stops at the padding.
      EXPECT_EQ(std::string(reinterpret_cast<char*>(h + 8)), "BUTTON");
      EXPECT_EQ(std::string(reinterpret_cast<char*>(h + 24)), "SCREEN");
      EXPECT_EQ(bytes::Get_LE32(h + 40), 2u);
      EXPECT_EQ(bytes::Get_LE32(h + 44), 4u);
      EXPECT_EQ(h[56], 6);
      // The smallest x is 10 - 4 / 2 = 8. The next two checks are the largest y, 20 + 2 / 2 = 21,
      // and the smallest z, 5 for a flat quad.
      EXPECT_EQ(bytes::Get_LE_Float(h + 76), 8.0f);
      EXPECT_EQ(bytes::Get_LE_Float(h + 92), 21.0f);
      EXPECT_EQ(bytes::Get_LE_Float(h + 84), 5.0f);
    } else if (reader.Cur_Chunk_ID() == 0x20) {
      uint8_t t[32];
      // Reads the first triangle's record of the two; closing the chunk passes over the rest.
      ASSERT_EQ(reader.Read(t, 32), 32u);
      EXPECT_EQ(bytes::Get_LE_Float(t + 24), 1.0f);  // facing +Z
      EXPECT_EQ(bytes::Get_LE_Float(t + 28), 5.0f);  // plane through z = 5
    } else if (reader.Cur_Chunk_ID() == 0x38) {
      while (reader.Open_Chunk()) {
        if (reader.Cur_Chunk_ID() == 0x48) {
          while (reader.Open_Chunk()) {
            if (reader.Cur_Chunk_ID() == 0x49) {
              uint8_t id[4];
              ASSERT_EQ(reader.Read(id, 4), 4u);
              stage_textures.push_back(bytes::Get_LE32(id));
            }
            if (reader.Cur_Chunk_ID() == 0x4A) {
              // Four vertices with two floats each. The first pair is enough below, as its second
              // float shows whether v was flipped.
              ASSERT_EQ(reader.Cur_Chunk_Length(), 32u);
              uint8_t uv[8];
              ASSERT_EQ(reader.Read(uv, 8), 8u);
              stage_first_v.push_back(bytes::Get_LE_Float(uv + 4));
            }
            reader.Close_Chunk();
          }
        }
        reader.Close_Chunk();
      }
    }
    reader.Close_Chunk();
  }
  // The stages refer to textures by index: face.tga is 0 and the second stage's env.tga follows it
  // as 1, although it was set through a separate field.
  EXPECT_EQ(stage_textures, (std::vector<uint32_t>{0, 1}));
  // Exact comparison works because the expected values come from the same float subtraction, 1 -
  // v.
  EXPECT_EQ(stage_first_v, (std::vector<float>{1.0f - mesh.UVs[0].y, 1.0f - 0.1f}));
  // The header has to come first because it carries the counts for the chunks after it. For the
  // others the loop below asks only that they are present, in whatever order.
  EXPECT_EQ(ids.front(), 0x1Fu);
  for (uint32_t id : {0x02u, 0x03u, 0x20u, 0x28u, 0x29u, 0x2Au, 0x30u, 0x38u}) {
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
  }
}

TEST(IniText, WritesWhatTheProjectsReaderReadsBack) {
  IniText ini;
  // Two keys put into the same section share one heading; a new section name starts the next.
  // Floats are written with six decimals, and a blank line closes each section.
  ini.Put("YES_NO", "Option0", "Yes").Put("YES_NO", "Key0", "Return").Put_Floats("C", "RGB", {1.0f, 0.5f, 0.25f});
  const Bytes bytes = ini.Bytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "[YES_NO]\r\nOption0=Yes\r\nKey0=Return\r\n\r\n[C]\r\nRGB=1.000000,0.500000,0.250000\r\n\r\n");

  // A value the reader would trim away or cut at a comment is refused, not written.
  for (const char* bad : {" ", "a;b", " lead"}) {
    // A new writer for each value, so that an error kept from one cannot pass for the refusal of
    // the next.
    IniText refused;
    // Put does not report the failure here: it shows afterwards, as empty Bytes and a text in
    // Error. Callers that chain several Puts therefore have to check at the end.
    refused.Put("S", "K", bad);
    EXPECT_TRUE(refused.Bytes().empty()) << bad;
    EXPECT_FALSE(refused.Error().empty()) << bad;
  }
}

}  // namespace
