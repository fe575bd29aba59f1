// Fuzz entry for the reader of stored shader definitions. The input is read as chunk files; every
// top-level chunk is taken as a stored definition (a chunk holding the type id, then a chunk
// holding the definition's chunks). A definition that loads must save again (unless a name grew
// too long for its micro chunk when it was given its extension) and read back with the same kind,
// name and user word; it is also asked for its implementation, which without a device or textures
// is made or refused without touching anything.
// Nothing may crash or read outside the input; bad data is reported and refused.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library engine_mesh. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Shd_Defs.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Qflib/chunkio.h"
#include "engine/mesh/shd/shddef.h"
#include "engine/mesh/shd/shdimpl.h"
#include "tests/support/chunk_buffer.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

void Check_Round_Trip(ShdDefClass& def) {
  MemoryFile file;
  ChunkWriterClass writer(&file);
  writer.Begin_Chunk(1);
  const uint32_t type = def.Get_Type_ID();
  uint8_t raw[4] = {uint8_t(type), uint8_t(type >> 8), uint8_t(type >> 16), uint8_t(type >> 24)};
  writer.Write(raw, 4);
  writer.End_Chunk();
  writer.Begin_Chunk(2);
  const bool saved = def.Save(writer);
  writer.End_Chunk();
  if (!saved) return;
  MemoryFile in(file.Data);
  ChunkReaderClass reader(&in);
  ShdDefClass* again = Load_Shd_Def(reader);
  if (!again) Broken();
  if (again->Get_Type_ID() != def.Get_Type_ID() || again->Get_User_Word() != def.Get_User_Word() ||
      std::strcmp(again->Get_Name().Peek_Buffer(), def.Get_Name().Peek_Buffer()) != 0)
    Broken();
  again->Release_Ref();
}

}  // namespace

extern "C" int Tess_Fuzz_Shd_Defs(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  ChunkReaderClass reader(&file);
  while (reader.Open_Chunk()) {
    if (ShdDefClass* def = Load_Shd_Def(reader)) {
      if (def->Get_Type_ID() == 0 || def->Get_Type_ID() >= SHD_TYPE_COUNT) Broken();
      if (std::strlen(def->Get_Name().Peek_Buffer()) > 255) Broken();
      if (ShdImplClass* impl = def->Create_Implementation()) {
        if (impl->Peek_Definition() != def) Broken();
        impl->Release_Ref();
      }
      Check_Round_Trip(*def);
      def->Release_Ref();
    }
    reader.Close_Chunk();
  }
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Shd_Defs(data, size); }
#endif
