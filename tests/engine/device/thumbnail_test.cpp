/*
 * Checks the thumbnail store from its file format up to the textures that use it. One group of
 * tests reads, damages, builds and saves store files in a temporary folder with no device. Another
 * puts a record into the global store on the recording device and checks what a texture takes from
 * it. The last feeds seed files, their cut forms and changed copies to the fuzz entry point.
 */
#include "engine/device/thumbnail.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/device/texture.h"
#include "engine/device/textureloader.h"
#include "platform/kernel/byte_order.h"
#include "tests/support/targa_file.h"
#include "texture_test_util.h"

// The entry point has C linkage, as a fuzzer calls it by its plain name. It is defined elsewhere,
// so it is declared here by hand.
extern "C" int Tess_Fuzz_Thumbnail(const uint8_t* data, size_t size);

namespace {

using textest::Data;
using textest::Slurp;

class ThumbnailTest : public ::testing::Test, protected TempDir {
 protected:
  ThumbnailTest() : TempDir("tess_thumbnails") {}
  // The managers below are given bare file names, so the folder must point at the temporary one
  // before a test makes any.
  void SetUp() override {
    ASSERT_TRUE(Made());
    ThumbnailManagerClass::Set_Folder((Root + "/").c_str());
  }
  void Put_Bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    Put(name, std::string(bytes.begin(), bytes.end()));
  }
};

// The key is the path in lower case without its extension, so a request for a Targa finds the
// record made from the DDS, and the reverse.
TEST_F(ThumbnailTest, KeysIgnoreCaseAndExtension) {
  EXPECT_EQ(ThumbnailManagerClass::Key_Of("Data\\Art\\Rock.TGA"), "data\\art\\rock");
  EXPECT_EQ(ThumbnailManagerClass::Key_Of("data\\art\\rock.dds"), "data\\art\\rock");
}

TEST_F(ThumbnailTest, FileOfTwoEntriesReadsAndSavesTheSameBytes) {
  const std::vector<uint8_t> file = Slurp(Data() + "two_entries.th6");
  // The header is 16 bytes, with the entry count at 4, the start of the pixel block at 8 and its
  // size at 12. Each entry is 36 bytes followed by its name, here of 5 and 6 characters.
  ASSERT_EQ(bytes::Get_LE32(&file[8]), 99u);   // 16 + (36 + 5) + (36 + 6)
  ASSERT_EQ(bytes::Get_LE32(&file[12]), 64u);  // 4 x 4 x 2 + 8 x 2 x 2
  Put_Bytes("t.th6", file);
  ThumbnailManagerClass manager("t.th6", false);
  manager.Load();
  ASSERT_EQ(manager.Get_Count(), 2u);
  const ThumbnailClass* bb = manager.Peek_Thumbnail("BB.dds");
  ASSERT_NE(bb, nullptr);
  EXPECT_EQ(bb->Get_Width(), 8u);
  EXPECT_EQ(bb->Get_Original_Width(), 256u);
  EXPECT_EQ(bb->Get_Original_Format(), TF_DXT1);
  // The first picture takes 4 x 4 x 2 = 32 bytes from the block's start at 99, which puts the
  // second at 131.
  EXPECT_EQ(bb->Get_Pixels()[0], uint8_t(1));  // its pixels start at 131
  EXPECT_FALSE(manager.Is_Modified());
  ASSERT_TRUE(manager.Save(true));
  EXPECT_EQ(Slurp(P("t.th6")), file);
}

// Counts, name lengths and pixel ranges are held against the file: nothing outside it is read.
TEST_F(ThumbnailTest, BrokenFilesReadAsEmptyOrDropEntries) {
  const std::vector<uint8_t> good = Slurp(Data() + "two_entries.th6");
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    unsigned count;
  };
  // Each case overwrites one 32-bit field of a good file. A bad header, or a bad length for the
  // first name, leaves no entries, since the next entry can only be found after that name. A fault
  // in the second entry, which starts at 16 + 41 = 57, costs that entry alone. The block ends at
  // 99 + 64 = 163, so a size of 65 is already one byte too many, and 32 bytes from 140 would run
  // to 172.
  const Case cases[] = {
      {"magic", 0, 0x36554854u + 1, 0},
      {"huge count", 4, 0x10000000u, 0},
      {"block offset past the end", 8, 5000, 0},
      {"block size past the end", 12, 65, 0},
      {"first name too long", 16 + 32, 300, 0},
      {"second pixels outside the block", 16 + 41 + 4, 140, 1},
      {"second width huge", 16 + 41 + 8, 0x40000000u, 1},
      // The full picture's record prepares loads without the file: it must be a picture there can be.
      {"second full width zero", 16 + 41 + 16, 0, 1},
      {"second full height past a Targa's", 16 + 41 + 20, 0x10000, 1},
      {"second levels beyond its size", 16 + 41 + 24, 40, 1},
      {"second without levels", 16 + 41 + 24, 0, 1},
      {"second format unknown", 16 + 41 + 28, 99, 1},
      {"zero count", 4, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = good;
    bytes::Put_LE32(&file[c.at], c.value);
    Put_Bytes("b.th6", file);
    ThumbnailManagerClass manager("b.th6", false);
    manager.Load();
    EXPECT_EQ(manager.Get_Count(), c.count) << c.what;
    // What a load drops is left out of the table only: the file is not written back on its own.
    EXPECT_FALSE(manager.Is_Modified()) << c.what;
  }
  // A cut file always lacks the end of the pixel block, where the second picture lies, so both
  // entries can never survive. The first cut leaves an empty file.
  for (size_t cut = 0; cut < good.size(); cut += 5) {
    Put_Bytes("c.th6", std::vector<uint8_t>(good.begin(), good.begin() + long(cut)));
    ThumbnailManagerClass manager("c.th6", false);
    manager.Load();
    EXPECT_LT(manager.Get_Count(), 2u) << cut;
  }
  ThumbnailManagerClass missing("none.th6", false);
  missing.Load();
  EXPECT_EQ(missing.Get_Count(), 0u);
}

TEST_F(ThumbnailTest, BuiltFromTargaAndDds) {
  // A 512 x 256 Targa: a 16 x 8 thumbnail (64 x 32 divided by 4), nine levels in full.
  ASSERT_TRUE(targafile::Save_True_Colour(P("big.tga"), 512, 256, 24, std::vector<uint8_t>(512 * 256 * 3, 0x40)));
  ThumbnailManagerClass manager("m.th6", false);
  ThumbnailClass from_tga(&manager, P("big.tga").c_str());
  ASSERT_TRUE(from_tga.Has_Pixels());
  EXPECT_EQ(from_tga.Get_Width(), 16u);
  EXPECT_EQ(from_tga.Get_Height(), 8u);
  // The chain runs from 512 x 256 down to 2 x 1, which is nine levels.
  EXPECT_EQ(from_tga.Get_Original_Mip_Level_Count(), 9u);
  EXPECT_EQ(from_tga.Get_Original_Format(), TF_R8G8B8);
  // Building a thumbnail from a picture is enough to mark its manager as changed.
  EXPECT_TRUE(manager.Is_Modified());

  // A 1024 x 1024 DXT1 with a full chain read with reduction 3: kept from 128 x 128 down, the
  // thumbnail is the third kept level, 32 x 32.
  std::string dds(128, '\0');
  dds.replace(0, 4, "DDS ");
  bytes::Put_LE32(&dds[4], 124);
  bytes::Put_LE32(&dds[4 + 8], 1024);
  bytes::Put_LE32(&dds[4 + 12], 1024);
  // Eleven levels lead from 1024 down to 1.
  bytes::Put_LE32(&dds[4 + 24], 11);
  dds.replace(84, 4, "DXT1");
  size_t levels = 0;
  // DXT1 stores each 4 x 4 block in 8 bytes, so the top level takes 256 x 256 x 8 = 524288 bytes.
  // The levels of 2 and 1 still need one whole block, hence the lower limit of 1.
  for (unsigned s = 1024; s; s /= 2) levels += size_t(std::max(s / 4, 1u)) * std::max(s / 4, 1u) * 8;
  dds.append(levels, '\x11');
  Put("pic.dds", dds);
  // The Targa named here does not exist, so the DDS beside it is read, and the thumbnail takes the
  // name of the file really used.
  ThumbnailClass from_dds(&manager, P("pic.tga").c_str());
  ASSERT_TRUE(from_dds.Has_Pixels());
  EXPECT_EQ(from_dds.Get_Width(), 32u);
  EXPECT_EQ(from_dds.Get_Original_Width(), 1024u);
  EXPECT_EQ(from_dds.Get_Original_Format(), TF_DXT1);
  EXPECT_STREQ(from_dds.Get_Name(), P("pic.dds").c_str());

  ThumbnailClass nothing(&manager, P("none.tga").c_str());
  EXPECT_FALSE(nothing.Has_Pixels());
}

TEST_F(ThumbnailTest, SavedFileIsReadBackWhole) {
  ThumbnailManagerClass manager("s.th6", false);
  std::vector<uint8_t> pixels = Slurp(Data() + "src.rgba");
  manager.Insert_Thumbnail(std::make_unique<ThumbnailClass>(&manager, "a.tga", pixels.data(), 4, 4, 64, 64, 7, TF_A8R8G8B8, 1));
  // The first thumbnail uses 4 x 4 texels of two bytes, so the second one's pixels begin 32 bytes
  // on.
  manager.Insert_Thumbnail(std::make_unique<ThumbnailClass>(&manager, "bb.tga", pixels.data() + 32, 8, 2, 256, 64, 9, TF_DXT1, 2));
  ASSERT_TRUE(manager.Save(true));
  ThumbnailManagerClass back("s.th6", false);
  back.Load();
  ASSERT_EQ(back.Get_Count(), 2u);
  // The name was stored in lower case. The lookup must find it all the same.
  const ThumbnailClass* a = back.Peek_Thumbnail("A.TGA");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(a->Get_Pixels(), a->Get_Pixels() + 32),
            std::vector<uint8_t>(pixels.begin(), pixels.begin() + 32));
  // No temporary file stays behind.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Root)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

// With the global store loaded, a texture learns its size from its record and shows its thumbnail.
class ThumbnailTextureTest : public textest::TextureDevice {};

TEST_F(ThumbnailTextureTest, RecordGivesSizeAndThumbnailTextureHasItsLevels) {
  // A store with one 32 x 32 thumbnail of a 256 x 128 picture that does not exist on disk.
  ThumbnailManagerClass* global = Get_Global_Thumbnail_Manager();
  ASSERT_NE(global, nullptr);
  // Two bytes a texel, the form in which the store keeps its pixels.
  std::vector<uint8_t> pixels(32 * 32 * 2, 0xF8);
  global->Insert_Thumbnail(
      std::make_unique<ThumbnailClass>(global, "rock.tga", pixels.data(), 32, 32, 256, 128, 9, TF_A8R8G8B8, 0));

  // With no picture on disk, the size and level count can only come from the record.
  TextureClass rock("rock.tga", nullptr, 0);
  EXPECT_EQ(rock.Get_Width(), 256);
  EXPECT_EQ(rock.Get_Mip_Level_Count(), 9u);
  unsigned w = 0, h = 0, levels = 0;
  TextureFormat format = TF_UNKNOWN;
  // A reduction of 1 halves each side: 256 x 128 becomes 128 x 64.
  EXPECT_TRUE(TextureLoader::Read_Texture_Header("rock.tga", 1, w, h, format, levels, false));
  EXPECT_EQ(w, 128u);
  EXPECT_EQ(h, 64u);
  // The last argument asks for a compressed picture, and the record says A8R8G8B8, so the request
  // is refused.
  EXPECT_FALSE(TextureLoader::Read_Texture_Header("rock.tga", 0, w, h, format, levels, true));  // not DXT

  IDirect3DTexture8* thumb = TextureLoader::Create_Thumbnail_Texture("ROCK.dds", Vector3());
  ASSERT_NE(thumb, nullptr);
  // 32, 16, 8, 4, 2 and 1 make six levels, so level 5 is the last and is one texel wide.
  EXPECT_EQ(thumb->GetLevelCount(), 6u);
  D3DSURFACE_DESC desc{};
  thumb->GetLevelDesc(5, &desc);
  EXPECT_EQ(desc.Width, 1u);
  thumb->Release();
  TextureLoader::Stop();  // frees the store while `pixels` still lives
}

TEST(ThumbnailFuzz, SeedsTheirCutsAndChangesPass) {
  const std::filesystem::path dir = std::filesystem::path(TESS_TEST_DATA) / "../../fuzz/corpus/thumbnail";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::vector<uint8_t> b = Slurp(entry.path().string());
    ++seeds;
    EXPECT_EQ(Tess_Fuzz_Thumbnail(b.data(), b.size()), 0);
    // The cuts start at length 0, so empty input is tried as well.
    for (size_t cut = 0; cut < b.size(); cut += 3) EXPECT_EQ(Tess_Fuzz_Thumbnail(b.data(), cut), 0);
    // The first 110 bytes cover the header and the entry table of a small store: with two entries
    // like those above, the pixels start at 99.
    for (size_t at = 0; at < b.size() && at < 110; ++at) {
      // As the top byte of a little-endian field, 0x7F makes a huge positive number and 0xFF one
      // that is negative when read as signed.
      for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x7F)}) {
        std::vector<uint8_t> changed = b;
        changed[at] = v;
        EXPECT_EQ(Tess_Fuzz_Thumbnail(changed.data(), changed.size()), 0);
      }
    }
  }
  // An empty corpus folder would otherwise let the test pass without trying anything.
  EXPECT_GT(seeds, 0);
}

}  // namespace
