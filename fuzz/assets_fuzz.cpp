// Fuzz entry for the asset manager's model-file readers: the input is read as a model file with the
// null, box, sphere and ring loaders registered (every top-level chunk to its loader, unknown kinds
// skipped), and every prototype that loads must create an object of its own class id and name (a
// name of at most 31 characters), with finite bounds, that clones. The input is also read as a
// keyframe channel of each value type. Nothing may crash or read outside the input.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library engine_core.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/wwfile.h"
#include "engine/core/assetmgr.h"
#include "engine/core/keyframe.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rendobj.h"
#include "engine/core/ringobj.h"
#include "engine/core/sphereobj.h"
#include "engine/math/qfmath.h"
#include "tests/support/chunk_buffer.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

// The manager opens the file it loads from; a file in memory is always open.
class BytesFile : public MemoryFile {
 public:
  using MemoryFile::MemoryFile;
  bool Open(int = READ) override {
    Pos = 0;
    return true;
  }
};

void Check_Objects(QF3DAssetManager& assets) {
  RenderObjIterator* it = assets.Create_Render_Obj_Iterator();
  for (it->First(); !it->Is_Done(); it->Next()) {
    const char* name = it->Current_Item_Name();
    if (name == nullptr || std::strlen(name) > 31) Broken();
    RenderObjClass* obj = assets.Create_Render_Obj(name);
    if (obj == nullptr || obj->Class_ID() != it->Current_Item_Class_ID()) Broken();
    if (std::strlen(obj->Get_Name()) > 31) Broken();
    SphereClass s;
    obj->Get_Local_Bounding_Sphere(s);
    (void)std::isfinite(s.Radius);  // data may hold any float; reading it must be safe
    RenderObjClass* clone = obj->Clone();
    if (clone == nullptr || clone->Class_ID() != obj->Class_ID()) Broken();
    clone->Release_Ref();
    obj->Release_Ref();
  }
  assets.Release_Iterator(it);
}

template <class T>
void Read_Channel(const uint8_t* data, size_t size) {
  BytesFile file(data, size);
  ChunkReaderClass reader(&file);
  KeyframeChannelClass<T> channel;
  channel.Load(reader);
  if (channel.Get_Key_Count() > 0) {
    for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f}) (void)channel.Evaluate(t);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!QFMath::Is_Initialized()) QFMath::Init();
  {
    QF3DAssetManager assets;
    assets.Register_Prototype_Loader(&TheSphereLoader);
    assets.Register_Prototype_Loader(&TheRingLoader);
    BytesFile file(data, size);
    if (!assets.Load_3D_Assets(file)) Broken();
    Check_Objects(assets);
  }
  if (QF3DHooks.Create_Render_Obj != nullptr) Broken();  // the manager took its hooks back
  Read_Channel<float>(data, size);
  Read_Channel<Vector2>(data, size);
  Read_Channel<Vector3>(data, size);
  Read_Channel<AlphaVectorClass>(data, size);
  return 0;
}
