// The seeds of the asset fuzz entry are what the test fixtures' writers produce: this test holds the
// files in fuzz/corpus/assets to that (run it with TESS_WRITE_SEEDS=1 to write them again after a
// format change), and loads each through the asset manager, cut short at every length too.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "asset_test_util.h"
#include "core_test_util.h"
#include "engine/core/assetmgr.h"
#include "engine/core/ringobj.h"
#include "engine/core/sphereobj.h"
#include "tests/support/report_capture.h"

namespace {

// Builds a small set of asset files in memory, compares them byte for byte with the stored seeds,
// then feeds every prefix of each to a new asset manager. Seeds() maps a file name to its
// contents, and this function gives the folder those names are looked up in, found relative to the
// test data. When writing is asked for, the files are stored first and then go through the same
// comparison and loads.
std::filesystem::path Seed_Folder() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "assets";
}

// The key is also the file name on disk. The bytes must come out the same on every run, so any
// change here, even to the order of chunks, means the stored files have to be written again.
std::map<std::string, Bytes> Seeds() {
  std::map<std::string, Bytes> seeds;
  {
    assettest::Q3DWriter w;
    w.Null("marker");
    const uint8_t rgb[3] = {10, 20, 30};
    w.Box("crate", 0x30, rgb, Vector3(0, 0, 1), Vector3(1, 2, 3));
    w.Box("turned", 0x41, rgb, Vector3(1, 0, 0), Vector3(0.5f, 0.5f, 0.5f));
    seeds["null_and_boxes"] = w.Data();
  }
  {
    assettest::Q3DWriter w;
    SphereDefinition def;
    std::strcpy(def.Name, "glow");
    std::strcpy(def.Texture, "glow.tga");
    def.Flags = SphereRenderObjClass::USE_ALPHA_VECTOR | SphereRenderObjClass::USE_ANIMATION_LOOP;
    def.Duration = 2.0f;
    // The definition and the channels are written before End_Chunk, so they nest inside the
    // sphere's chunk.
    w.W().Begin_Chunk(SphereLoaderClass::CHUNK_SPHERE);
    uint8_t raw[SphereDefinition::SIZE];
    def.Write(raw);
    w.Raw_Chunk(1, raw, sizeof raw);
    KeyframeChannelClass<Vector3> color;
    color.Add_Key(Vector3(1, 0, 0), 0.0f);
    color.Add_Key(Vector3(0, 1, 0), 1.0f);
    w.Channel(2, color);
    KeyframeChannelClass<AlphaVectorClass> vec;
    vec.Add_Key(AlphaVectorClass(), 0.0f);
    w.Channel(5, vec);
    w.W().End_Chunk();
    seeds["sphere"] = w.Data();
  }
  {
    assettest::Q3DWriter w;
    RingDefinition def;
    std::strcpy(def.Name, "halo");
    def.Flags = RingRenderObjClass::USE_CAMERA_ALIGN;
    w.W().Begin_Chunk(RingLoaderClass::CHUNK_RING);
    uint8_t raw[RingDefinition::SIZE];
    def.Write(raw);
    w.Raw_Chunk(1, raw, sizeof raw);
    KeyframeChannelClass<Vector2> inner;
    inner.Add_Key(Vector2(1, 1), 0.0f);
    inner.Add_Key(Vector2(2, 2), 1.0f);
    // Channel 4 goes in before channel 3, so this seed's chunk ids are not in ascending order.
    w.Channel(4, inner);
    KeyframeChannelClass<float> alpha;
    alpha.Add_Key(1.0f, 0.0f);
    w.Channel(3, alpha);
    w.W().End_Chunk();
    seeds["ring"] = w.Data();
  }
  {
    // A bare channel with no asset chunk around it. It yields no prototype, which is why the test
    // leaves it out of its final count.
    MemoryFile file;
    ChunkWriterClass writer(&file);
    KeyframeChannelClass<Vector3> c;
    c.Add_Key(Vector3(1, 2, 3), 0.0f);
    c.Add_Key(Vector3(4, 5, 6), 1.0f);
    c.Save(writer);
    seeds["channel"] = file.Data;
  }
  return seeds;
}

}  // namespace

TEST(AssetSeeds, SeedFilesAreTheWritersOutputAndLoadCutAnywhere) {
  coretest::Ensure_Math();
  // Only the variable's presence counts; even an empty value turns writing on.
  const bool write = std::getenv("TESS_WRITE_SEEDS") != nullptr;
  QF3DHooks = QF3DEngineHooks{};
  for (const auto& [name, bytes] : Seeds()) {
    const std::filesystem::path path = Seed_Folder() / name;
    if (write) {
      std::filesystem::create_directories(Seed_Folder());
      // The stream is a temporary, so it is flushed and closed at the end of this statement,
      // before the file is read back below.
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened gives no bytes and so fails the comparison.
    const Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, bytes) << name;
    ReportCapture quiet;
    // Both ends are included: 0 loads an empty file, and the full size loads the whole seed.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      // A new manager for each cut, so that prototypes from one length cannot hide a failure at
      // the next.
      QF3DAssetManager assets;
      assets.Register_Prototype_Loader(&TheSphereLoader);
      assets.Register_Prototype_Loader(&TheRingLoader);
      assettest::MemFile file(Bytes(bytes.begin(), bytes.begin() + long(cut)), true);
      // Loading must report success for cut data as well.
      ASSERT_TRUE(assets.Load_3D_Assets(file));
      RenderObjIterator* it = assets.Create_Render_Obj_Iterator();
      // Whatever prototypes a cut file leaves behind must still be usable: each has to create an
      // object of the class the iterator names.
      for (it->First(); !it->Is_Done(); it->Next()) {
        RenderObjClass* obj = assets.Create_Render_Obj(it->Current_Item_Name());
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->Class_ID(), it->Current_Item_Class_ID());
        obj->Release_Ref();
      }
      assets.Release_Iterator(it);
      if (cut == bytes.size() && name != "channel") {
        EXPECT_GT(assets.Num_Prototypes(), 0) << name;
      }
    }
  }
}
