// Dazzles placed by model files: the 0x900 chunk read by the asset manager's dazzle loader.

#include "engine/core/dazzle_proto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Qflib/bytesource.h"
#include "Qflib/chunkio.h"
#include "Qflib/ini.h"
#include "asset_test_util.h"
#include "core_test_util.h"
#include "engine/core/assetmgr.h"
#include "engine/core/dazzle.h"

namespace {

void Text_Chunk(assettest::Q3DWriter& w, uint32_t id, const std::string& text) {
  // The extra byte stores the terminating zero along with the text.
  w.Raw_Chunk(id, reinterpret_cast<const uint8_t*>(text.c_str()), uint32_t(text.size() + 1));
}

class DazzleProtoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    coretest::Ensure_Math();
    QF3DHooks = QF3DEngineHooks{};
    // The list order gives the ids the cases below expect: Dim is 0 and Lamp is 1.
    const std::string text = "[Dazzles_List]\n0=Dim\n1=Lamp\n[Dim]\n[Lamp]\n";
    INIClass ini;
    BufferSourceClass source(text.data(), int(text.size()));
    ASSERT_TRUE(ini.Load(source));
    DazzleRenderObjClass::Init_From_INI(&ini);
    Manager = new QF3DAssetManager;
  }
  void TearDown() override {
    // The manager goes first, while the type tables its prototypes refer to by number still exist.
    delete Manager;
    DazzleRenderObjClass::Deinit();
    QF3DHooks = QF3DEngineHooks{};
  }
  QF3DAssetManager* Manager = nullptr;
};

}  // namespace

TEST_F(DazzleProtoTest, ModelFilesPlaceDazzlesOfTheirType) {
  assettest::Q3DWriter w;
  // The two text chunks may come in either order, so type_first lets the cases cover both.
  auto dazzle = [&](const char* name, const char* type, bool type_first) {
    w.W().Begin_Chunk(DazzleLoaderClass::CHUNK_DAZZLE);
    if (type_first) Text_Chunk(w, DazzleLoaderClass::CHUNK_DAZZLE_TYPENAME, type);
    // An unknown chunk between the known ones must be passed over without losing the name that
    // follows.
    Text_Chunk(w, 0x9FF, "skipped");
    Text_Chunk(w, DazzleLoaderClass::CHUNK_DAZZLE_NAME, name);
    if (!type_first) Text_Chunk(w, DazzleLoaderClass::CHUNK_DAZZLE_TYPENAME, type);
    w.W().End_Chunk();
  };
  dazzle("LAMP01", "Lamp", true);
  dazzle("LAMP02", "lamp", false);                   // no type of that spelling: type 0
  dazzle("LONG", std::string(400, 'x').c_str(), false);  // an over-long type name is cut, not overrun
  assettest::MemFile file(w.Data(), true);
  ASSERT_TRUE(Manager->Load_3D_Assets(file));

  const struct {
    // "lamp02" finds the object stored as "LAMP02": object names are looked up without regard to
    // case, unlike type names.
    const char* name;
    int type;
  } cases[] = {{"LAMP01", 1}, {"lamp02", 0}, {"LONG", 0}};
  for (const auto& c : cases) {
    RenderObjClass* obj = Manager->Create_Render_Obj(c.name);
    ASSERT_NE(obj, nullptr) << c.name;
    EXPECT_EQ(obj->Class_ID(), RenderObjClass::CLASSID_DAZZLE) << c.name;
    EXPECT_EQ(static_cast<DazzleRenderObjClass*>(obj)->Get_Dazzle_Type(), c.type) << c.name;
    obj->Release_Ref();
  }
}

TEST_F(DazzleProtoTest, AChunkWithoutANameIsRefused) {
  assettest::Q3DWriter w;
  w.W().Begin_Chunk(DazzleLoaderClass::CHUNK_DAZZLE);
  Text_Chunk(w, DazzleLoaderClass::CHUNK_DAZZLE_TYPENAME, "Lamp");
  w.W().End_Chunk();
  assettest::MemFile file(w.Data(), true);
  Manager->Load_3D_Assets(file);
  // With no name there is nothing to create the object by, so no prototype is added. The result of
  // the load itself is left unchecked.
  EXPECT_EQ(Manager->Num_Prototypes(), 0);
}
