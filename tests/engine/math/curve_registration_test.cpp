// Curves loaded the way a reader of saved objects loads them: by the factory id of a chunk alone,
// after the math library's start-up. Nothing here names a curve class or includes a curve header.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/persist.h"
#include "Qflib/saveload.h"
#include "engine/math/qfmath.h"
#include "tests/support/chunk_buffer.h"

namespace {

constexpr uint32_t CURVE_FACTORY_IDS[] = {0x80000, 0x80001, 0x80002, 0x80003, 0x80100,
                                          0x80101, 0x80102, 0x80103, 0x80104};

// Looping flag and key count, as every curve saves them.
std::vector<uint8_t> Curve_Parameters(uint32_t chunk_id, uint8_t looping, uint32_t key_count) {
  return Chunk(chunk_id, Cat({Micro_Chunk(0, {looping}), Micro_Chunk(1, Le32(key_count))}));
}

// One object as the generic factory frames it: saved id 1 (the first object of a save), then its data.
std::vector<uint8_t> Framed_Object(uint32_t factory_id, const std::vector<uint8_t>& data) {
  return Chunk(factory_id, Cat({Chunk(PERSIST_OBJECT_ID_CHUNK, Le32(1)), Chunk(PERSIST_OBJECT_DATA_CHUNK, data, true)}),
               true);
}

// A linear 3D curve with two keys: (1, 2, 3) at 0 and (4, 5, 6) at 2.
std::vector<uint8_t> Linear_3D_Data() {
  const std::vector<uint8_t> keys = Floats({1.0f, 2.0f, 3.0f, 0.0f, 4.0f, 5.0f, 6.0f, 2.0f});
  return Chunk(0x20653, Cat({Curve_Parameters(0x20651, 0, 2), Chunk(0x20652, keys)}), true);
}

// A looping Catmull-Rom 1D curve with three keys and their tangents.
std::vector<uint8_t> Catmull_Rom_1D_Data() {
  const std::vector<uint8_t> keys =
      Cat({Floats({0.0f, 0.0f}), Le32(7), Floats({1.0f, 0.25f}), Le32(7), Floats({0.5f, 0.5f}), Le32(7)});
  const std::vector<uint8_t> curve1d =
      Chunk(0x20729, Cat({Curve_Parameters(0x20655, 1, 3), Chunk(0x20656, keys)}), true);
  const std::vector<uint8_t> tangents = Floats({0.25f, 0.25f, 0.5f, -0.5f, -0.75f, 0.75f});
  return Chunk(0x20729, Cat({curve1d, Chunk(0x2072A, tangents)}), true);
}

}  // namespace

TEST(CurveRegistration, StartUpLetsCurvesLoadByTheirFactoryIdAlone) {
  QFMath::Init();
  struct Case {
    uint32_t factory_id;
    std::vector<uint8_t> saved;
  } cases[] = {
      {0x80100, Framed_Object(0x80100, Linear_3D_Data())},
      {0x80002, Framed_Object(0x80002, Catmull_Rom_1D_Data())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factory_id);
    SaveLoadSystemClass::Begin_Load();
    MemoryFile in(c.saved);
    ChunkReaderClass reader(&in);
    ASSERT_TRUE(reader.Open_Chunk());
    PersistFactoryClass* factory = Find_Persist_Factory(reader.Cur_Chunk_ID());
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<PersistentObjectClass> loaded(factory->Load(reader));
    reader.Close_Chunk();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Get_Factory(), factory);
    SaveLoadSystemClass::Unregister_Pointer(loaded.get());
    SaveLoadSystemClass::End_Load();

    // The object is of the kind the id names: saved again, it gives back the same bytes.
    MemoryFile out;
    {
      ChunkWriterClass writer(&out);
      SaveLoadSystemClass::Begin_Save();
      ASSERT_TRUE(writer.Begin_Chunk(factory->Chunk_ID()));
      EXPECT_TRUE(factory->Save(writer, loaded.get()));
      ASSERT_TRUE(writer.End_Chunk());
      SaveLoadSystemClass::End_Save();
    }
    EXPECT_EQ(out.Data, c.saved);
  }
  QFMath::Shutdown();
}

TEST(CurveRegistration, StartingUpAgainEntersNoFactoryTwice) {
  QFMath::Init();
  QFMath::Init();
  for (uint32_t id : CURVE_FACTORY_IDS) {
    int entries = 0;
    for (PersistFactoryClass* f = PersistFactoryClass::Get_First_Factory(); f != nullptr; f = f->Get_Next_Factory()) {
      if (f->Chunk_ID() == id) ++entries;
    }
    EXPECT_EQ(entries, 1) << std::hex << id;
  }
  QFMath::Shutdown();
}
