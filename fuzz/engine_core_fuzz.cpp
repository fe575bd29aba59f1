// Fuzz entry for the engine core's chunk readers. Every input is read three ways:
//   - as a light chunk (LightClass::Load_Q3D inside the first chunk); a light that loads is written
//     again, and that form must read back and write the same bytes once more;
//   - as saved objects: each top-level chunk whose id is the render-object (0x10000) or the light
//     (0x10001) persistence factory is loaded by that factory, inside one load of the save/load
//     registry;
//   - as a saved scene (SceneClass::Load).
// Nothing may crash or read outside the input; bad data is reported and refused.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library engine_core (which brings engine_device,
// qfmath, qflib, platform_d3d8, platform_d3dx8, platform_kernel, dbgreport) and the program's
// allocator when it is on.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/persist.h"
#include "Qflib/saveload.h"
#include "engine/core/light.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/math/qfmath.h"
#include "tests/support/chunk_buffer.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

// A file over bytes in memory: reads from the given bytes, writes into its own vector.
// The objects the render-object loader asks for by name.
class NamedObj : public RenderObjClass {
 public:
  void Render(RenderContextClass&) override {}
};

RenderObjClass* Create_Named(const char* name) {
  if (name == nullptr || std::strlen(name) > 255) Broken();
  return new NamedObj;
}

std::vector<uint8_t> Save_Light(const LightClass& light) {
  MemoryFile file;
  ChunkWriterClass writer(&file);
  if (light.Save_Q3D(writer) != 0) Broken();
  return file.Data;
}

void Read_As_Light_Chunk(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  ChunkReaderClass reader(&file);
  if (!reader.Open_Chunk()) return;
  LightClass* light = new LightClass;
  const bool loaded = reader.Cur_Chunk_ID() == LightClass::CHUNK_LIGHT && light->Load_Q3D(reader) == 0;
  reader.Close_Chunk();
  if (loaded) {
    const std::vector<uint8_t> first = Save_Light(*light);
    LightClass* again = new LightClass;
    MemoryFile in(first.data(), first.size());
    ChunkReaderClass again_reader(&in);
    if (!again_reader.Open_Chunk() || again->Load_Q3D(again_reader) != 0) Broken();
    again_reader.Close_Chunk();
    if (Save_Light(*again) != first) Broken();
    again->Release_Ref();
  }
  light->Release_Ref();
}

void Read_As_Saved_Objects(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  ChunkReaderClass reader(&file);
  SaveLoadSystemClass::Begin_Load();
  std::vector<RenderObjClass*> loaded;
  while (reader.Open_Chunk()) {
    const uint32_t id = reader.Cur_Chunk_ID();
    if (id == RenderObjClass::PERSIST_FACTORY_ID || id == LightClass::PERSIST_FACTORY_ID) {
      if (PersistFactoryClass* factory = Find_Persist_Factory(id)) {
        if (PersistentObjectClass* obj = factory->Load(reader)) {
          RenderObjClass* render_obj = dynamic_cast<RenderObjClass*>(obj);
          if (render_obj == nullptr) Broken();
          loaded.push_back(render_obj);
        }
      }
    }
    reader.Close_Chunk();
  }
  SaveLoadSystemClass::End_Load();
  for (RenderObjClass* obj : loaded) obj->Release_Ref();
  SaveLoadSystemClass::Reset();
}

void Read_As_Scene(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  ChunkReaderClass reader(&file);
  SceneClass* scene = new SceneClass;
  scene->Load(reader);
  scene->Release_Ref();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!QFMath::Is_Initialized()) QFMath::Init();
  RenderObjClass* (*const previous)(const char*) = QF3DHooks.Create_Render_Obj;
  QF3DHooks.Create_Render_Obj = &Create_Named;
  Read_As_Light_Chunk(data, size);
  Read_As_Saved_Objects(data, size);
  Read_As_Scene(data, size);
  QF3DHooks.Create_Render_Obj = previous;
  return 0;
}
