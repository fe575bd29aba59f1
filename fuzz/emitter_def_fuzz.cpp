// Fuzz entry for the particle emitter reader: every top-level chunk 0x500 is loaded as an emitter
// definition. One that loads must write itself back and read the same again, its texture name must
// fit its field, and an emitter built from it must run a few frames on the engine clock with its
// buffer inside its bounds. Nothing may crash, hang or read outside the input.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library engine_models. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Emitter_Def.

#include <cstddef>
#include <cstdint>

#include "Qflib/chunkio.h"
#include "engine/core/qf3d.h"
#include "engine/models/particles/emitter_def.h"
#include "engine/models/particles/particle_buffer.h"
#include "engine/models/particles/particle_emitter.h"
#include "tests/support/chunk_buffer.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

Bytes Save(const ParticleEmitterDefClass& def) {
  MemoryFile file;
  ChunkWriterClass writer(&file);
  if (def.Save(writer) != ParticleEmitterDefClass::LOAD_OK) Broken();
  return file.Data;
}

void Check(const ParticleEmitterDefClass& def) {
  if (def.Get_Texture_Name().size() >= ParticleEmitterDefClass::TEXTURE_FIELD) Broken();
  const Bytes saved = Save(def);
  MemoryFile in(saved);
  ChunkReaderClass reader(&in);
  if (!reader.Open_Chunk()) Broken();
  ParticleEmitterDefClass again;
  if (again.Load(reader) != ParticleEmitterDefClass::LOAD_OK) Broken();
  if (Save(again) != saved) Broken();

  QF3D::Sync(1000);
  QF3D::Sync(1000);
  ParticleEmitterClass* emitter = ParticleEmitterClass::Create_From_Definition(def);
  ParticleBufferClass* buffer = emitter->Peek_Particle_Buffer();
  if (buffer == nullptr || buffer->Get_Buffer_Size() > ParticleBufferClass::MAX_BUFFER_SIZE) Broken();
  emitter->Restart();
  for (uint32_t t : {1016u, 1033u, 1033u, 1250u, 9000u}) {
    QF3D::Sync(t);
    emitter->Emit();
    buffer->Update_Bounding_Box();
    buffer->Evaluate_Properties();
    if (buffer->Get_Particle_Count() > buffer->Get_Buffer_Size()) Broken();
    bool all = false;
    if (buffer->Build_Visible_List(all) > buffer->Get_Buffer_Size()) Broken();
  }
  emitter->Release_Ref();
}

}  // namespace

extern "C" int Tess_Fuzz_Emitter_Def(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  ChunkReaderClass reader(&file);
  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == ParticleEmitterDefClass::CHUNK_EMITTER) {
      ParticleEmitterDefClass def;
      if (def.Load(reader) == ParticleEmitterDefClass::LOAD_OK) Check(def);
    }
    reader.Close_Chunk();
  }
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Emitter_Def(data, size); }
#endif
