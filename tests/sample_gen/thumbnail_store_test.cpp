// The thumbnail store of the sample data: where the program looks for it from the set's folder, with a
// record of every texture of both archives that matches its picture; and what the generator refuses.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/device/formatconv.h"
#include "engine/device/thumbnail.h"
#include "platform/kernel/byte_order.h"
#include "sample_gen/targa_writer.h"
#include "sample_gen/thumbnail_store.h"
#include "tests/sample_gen/sample_archive.h"
#include "tests/support/fuzz_seeds.h"

namespace {

using namespace sample_test;

// Runs in the set's folder, as the program does when scripts/run.sh starts it, and back after.
class InSetFolder {
 public:
  InSetFolder() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) Previous = cwd;
    Entered = chdir(TESS_SAMPLE_DIR) == 0;
  }
  ~InSetFolder() {
    if (!Previous.empty()) {
      EXPECT_EQ(chdir(Previous.c_str()), 0);
    }
  }
  InSetFolder(const InSetFolder&) = delete;
  InSetFolder& operator=(const InSetFolder&) = delete;
  bool Entered = false;

 private:
  std::string Previous;
};

TEST(ThumbnailStore, EveryTextureHasARecordOfItsPictureWhereTheProgramLooks) {
  InSetFolder folder;
  ASSERT_TRUE(folder.Entered);
  // What the texture loader does when it starts: the global store from "..\data\client\mixfiles\".
  Init_Global_Thumbnails();
  ThumbnailManagerClass* store = Get_Global_Thumbnail_Manager();
  ASSERT_NE(store, nullptr);

  std::set<std::string> keys;
  for (SampleArchive* archive : {&SampleArchive::Get(), &SampleArchive::Session()}) {
    for (const std::string& name : archive->Names()) {
      if (!Is_Texture_File(name)) continue;
      SCOPED_TRACE(name);
      keys.insert(ThumbnailManagerClass::Key_Of(name.c_str()));
      Bytes picture;
      ASSERT_TRUE(archive->Read(name, picture));
      ASSERT_GE(picture.size(), 18u);
      const ThumbnailClass* thumbnail = Peek_Thumbnail_Instance_From_Any_Manager(name.c_str());
      ASSERT_NE(thumbnail, nullptr);
      // A small copy: at most 32 texels a side.
      EXPECT_GE(thumbnail->Get_Width(), 1u);
      EXPECT_GE(thumbnail->Get_Height(), 1u);
      EXPECT_LE(thumbnail->Get_Width(), 32u);
      EXPECT_LE(thumbnail->Get_Height(), 32u);
      ASSERT_TRUE(thumbnail->Has_Pixels());
      // The loader prepares the texture from the record without opening the file: the record says
      // what the picture's header says.
      const unsigned width = bytes::Get_LE16(&picture[12]), height = bytes::Get_LE16(&picture[14]);
      EXPECT_EQ(thumbnail->Get_Original_Width(), width);
      EXPECT_EQ(thumbnail->Get_Original_Height(), height);
      unsigned levels = 1;
      for (unsigned p = 1; p < width && p < height; p <<= 1) ++levels;
      EXPECT_EQ(thumbnail->Get_Original_Mip_Level_Count(), levels);
      uint8_t header[18];
      std::copy(picture.begin(), picture.begin() + 18, header);
      TextureFormat format = TF_UNKNOWN;
      int bytes_per_pixel = 0;
      Get_Targa_Format(header, format, bytes_per_pixel);
      EXPECT_EQ(thumbnail->Get_Original_Format(), format);
    }
  }
  EXPECT_GT(keys.size(), 50u);
  EXPECT_EQ(store->Get_Count(), keys.size()) << "one record a texture, and nothing else";
  Free_Thumbnail_Managers();
}

// The rows run top to bottom, as the textures' own levels do: a picture light in its top half and dark
// in its bottom half has a thumbnail the same way up.
TEST(ThumbnailStore, ThumbnailIsThePictureTheRightWayUp) {
  ImageRGBA image(64, 64, {20, 20, 20, 255});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) image.At(x, y) = {240, 240, 240, 255};
  SampleSet set;
  set.Add("halves.tga", Encode_Targa(image, false));
  ByteVector store;
  std::string error;
  ASSERT_TRUE(Build_Thumbnail_Store({&set}, store, &error)) << error;
  ASSERT_GE(store.size(), 16u + 36u + 10u + 8u * 8u * 2u);
  EXPECT_EQ(bytes::Get_LE32(&store[4]), 1u);
  const uint32_t pixels = bytes::Get_LE32(&store[8]);
  EXPECT_EQ(bytes::Get_LE32(&store[16 + 8]), 8u);  // 64 / 8
  EXPECT_EQ(bytes::Get_LE32(&store[16 + 12]), 8u);
  // A4R4G4B4: the red nibble of the first texel of the top and of the bottom row.
  const unsigned top = (bytes::Get_LE16(&store[pixels]) >> 8) & 0xF;
  const unsigned bottom = (bytes::Get_LE16(&store[pixels + 7 * 8 * 2]) >> 8) & 0xF;
  EXPECT_GE(top, 0xDu);
  EXPECT_LE(bottom, 0x2u);
}

TEST(ThumbnailStore, RefusesWhatGivesNoThumbnail) {
  const ByteVector light = Encode_Targa(ImageRGBA(16, 16, {200, 200, 200, 255}), false);
  const ByteVector dark = Encode_Targa(ImageRGBA(16, 16, {10, 10, 10, 255}), false);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, ByteVector>> first, second;
    const char* error;  // a part of the reason, or null when the store is made
    unsigned records;
  };
  const Case cases[] = {
      {"not a picture", {{"broken.tga", ByteVector(40, 7)}}, {}, "broken.tga", 0},
      {"one name, two pictures", {{"Panel.tga", light}}, {{"panel.TGA", dark}}, "panel.TGA", 0},
      {"one name, one picture in both", {{"panel.tga", light}}, {{"PANEL.tga", light}}, nullptr, 1},
      {"other files are no textures", {{"panel.tga", light}, {"panel.ini", ByteVector(5, 'x')}}, {}, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SampleSet a, b;
    for (const auto& [name, bytes] : c.first) a.Add(name, bytes);
    for (const auto& [name, bytes] : c.second) b.Add(name, bytes);
    ByteVector store;
    std::string error;
    const bool made = Build_Thumbnail_Store({&a, &b}, store, &error);
    if (c.error != nullptr) {
      EXPECT_FALSE(made);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(made) << error;
    ASSERT_GE(store.size(), 8u);
    EXPECT_EQ(bytes::Get_LE32(&store[4]), c.records);
  }
}

// The thumbnail reader's fuzz corpus holds a store as the generator writes it: a thumbnail of one texel,
// a wide one and a square one (TESS_WRITE_SEEDS=1 writes it again after a change of the format).
TEST(ThumbnailStore, FuzzSeedIsWhatTheGeneratorWrites) {
  SampleSet set;
  set.Add("dot.tga", Encode_Targa(ImageRGBA(4, 4, {250, 10, 10, 255}), false));
  ImageRGBA stripe(64, 8, {10, 10, 200, 128});
  for (int x = 0; x < 64; x += 2) stripe.At(x, 3) = {240, 240, 20, 255};
  set.Add("Interface\\stripe.TGA", Encode_Targa(stripe, true));
  set.Add("panel.tga", Encode_Targa(ImageRGBA(32, 32, {30, 60, 90, 255}), false));
  ByteVector store;
  std::string error;
  ASSERT_TRUE(Build_Thumbnail_Store({&set}, store, &error)) << error;
  fuzzseeds::Expect_Seeds_Match(std::filesystem::path(TESS_TEST_DATA) / "../../fuzz/corpus/thumbnail",
                                {{"generated_store", Bytes(store.begin(), store.end())}});
}

}  // namespace
