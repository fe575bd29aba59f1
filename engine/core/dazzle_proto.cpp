/*
 * Turns a dazzle chunk of a model file into a prototype. The loader collects the two names from
 * the sub-chunks and resolves the type name to a table index at once, and the prototype makes its
 * dazzles from that index. The type table therefore has to be filled before models load, or the
 * names fall back to type 0.
 */
#include "engine/core/dazzle_proto.h"

#include <algorithm>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/core/dazzle.h"

DazzleLoaderClass TheDazzleLoader;

namespace {

// The whole sub-chunk as a string, at most 255 characters kept, always terminated.
bool Read_Name(ChunkReaderClass& reader, char (&text)[256]) {
  const uint32_t len = reader.Cur_Chunk_Length();
  const uint32_t keep = std::min<uint32_t>(len, sizeof(text) - 1);
  if (reader.Read(text, keep) != keep) return false;
  text[keep] = 0;
  if (len > keep) DEBUG_WARN("dazzle", "dazzle chunk name of %u bytes cut to %u", len, keep);
  return true;
}

}  // namespace

RenderObjClass* DazzlePrototypeClass::Create() { return new DazzleRenderObjClass(unsigned(DazzleType)); }

PrototypeClass* DazzleLoaderClass::Load(ChunkReaderClass& reader) const {
  char name[256] = {};
  char type_name[256] = {};
  bool ok = true;
  while (reader.Open_Chunk()) {
    // The read stands left of && so that it still runs after an earlier failure, while ok stays
    // false.
    if (reader.Cur_Chunk_ID() == CHUNK_DAZZLE_NAME) ok = Read_Name(reader, name) && ok;
    else if (reader.Cur_Chunk_ID() == CHUNK_DAZZLE_TYPENAME) ok = Read_Name(reader, type_name) && ok;
    reader.Close_Chunk();
  }
  if (!ok || !name[0]) {
    DEBUG_WARN("dazzle", "dazzle chunk without a readable name refused");
    return nullptr;
  }
  const int type = DazzleRenderObjClass::Get_Type_ID(type_name);
  return new DazzlePrototypeClass(name, type < 0 ? 0 : type);
}
