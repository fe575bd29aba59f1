// Curves: every chunk whose id names a curve factory loaded as that curve, evaluated across and
// beyond its keys, saved, and loaded again to the same keys.

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/math/curve.h"
#include "engine/math/qfmath.h"
#include "engine/math/tangent_curves.h"
#include "Qflib/saveload.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/chunk_buffer.h"

namespace {

// NaN compares false with every number, so a key search built on ordering meets a time that is
// neither before, between nor after the keys.
const float TIMES[] = {-1.0e30f, -1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 2.0f, 1.0e30f,
                       std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};

// The results are dropped, since only surviving the calls matters here; an object of neither curve
// kind is passed over.
void Evaluate(PersistentObjectClass* object) {
  if (auto* c3 = dynamic_cast<Curve3DClass*>(object)) {
    Vector3 v(0, 0, 0);
    for (float t : TIMES) c3->Evaluate(t, &v);
    // Each step needs a pair of neighbouring keys, so a curve with fewer than two is skipped, and
    // at most eight pairs are tried.
    for (int i = 0; i + 1 < c3->Key_Count() && i < 8; ++i) {
      float t0 = 0, t1 = 0;
      c3->Get_Key(i, &v, &t0);
      c3->Get_Key(i + 1, &v, &t1);
      // Halfway between the two keys: times 2 and 4 give 3, a point the fixed times may never
      // reach.
      c3->Evaluate(t0 + (t1 - t0) * 0.5f, &v);
    }
    if (auto* h = dynamic_cast<HermiteCurve3DClass*>(object)) h->Evaluate_Derivative(0.5f, &v);
  } else if (auto* c1 = dynamic_cast<Curve1DClass*>(object)) {
    float v = 0;
    for (float t : TIMES) c1->Evaluate(t, &v);
  }
}

// An object that is no curve gives -1, which keeps it apart from an empty curve's 0.
int Key_Count(PersistentObjectClass* object) {
  if (auto* c3 = dynamic_cast<Curve3DClass*>(object)) return c3->Key_Count();
  if (auto* c1 = dynamic_cast<Curve1DClass*>(object)) return c1->Key_Count();
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (Register_Curve_Factories(), true);
  (void)registered;

  MemoryFile file(Bytes(data, data + size));
  ChunkReaderClass reader(&file);
  std::vector<std::unique_ptr<PersistentObjectClass>> curves;
  SaveLoadSystemClass::Begin_Load();
  while (reader.Open_Chunk() && curves.size() < 16) {
    const uint32_t id = reader.Cur_Chunk_ID();
    // Masking off the low byte accepts 0x80000 to 0x800FF and 0x80100 to 0x801FF; 0x80103, for
    // example, becomes 0x80100.
    if ((id & 0xFFFFFF00u) == 0x80000u || (id & 0xFFFFFF00u) == 0x80100u) {
      if (PersistFactoryClass* factory = Find_Persist_Factory(id)) {
        if (PersistentObjectClass* object = factory->Load(reader)) curves.emplace_back(object);
      }
    }
    reader.Close_Chunk();
  }
  SaveLoadSystemClass::End_Load();

  for (auto& curve : curves) {
    Evaluate(curve.get());
    const PersistFactoryClass* factory = curve->Get_Factory();
    FUZZ_CHECK(factory != nullptr);
    MemoryFile saved;
    ChunkWriterClass writer(&saved);
    SaveLoadSystemClass::Begin_Save();
    FUZZ_CHECK(writer.Begin_Chunk(factory->Chunk_ID()) && factory->Save(writer, curve.get()) && writer.End_Chunk());
    SaveLoadSystemClass::End_Save();

    // Writing left the position at the end, so the reader needs it back at the start.
    saved.Pos = 0;
    ChunkReaderClass again(&saved);
    SaveLoadSystemClass::Begin_Load();
    FUZZ_CHECK(again.Open_Chunk());
    std::unique_ptr<PersistentObjectClass> back(factory->Load(again));
    again.Close_Chunk();
    SaveLoadSystemClass::End_Load();
    FUZZ_CHECK(back != nullptr);
    FUZZ_CHECK(Key_Count(back.get()) == Key_Count(curve.get()));
    Evaluate(back.get());
    // The reloaded curve is deleted when this pass ends, so its address leaves the registry while
    // the object still exists.
    SaveLoadSystemClass::Unregister_Pointer(back.get());
  }
  for (auto& curve : curves) SaveLoadSystemClass::Unregister_Pointer(curve.get());
  SaveLoadSystemClass::Reset();
  return 0;
}
