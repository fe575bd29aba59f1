#pragma once
// Q3D pieces the mesh tests write with the chunk writer.

#include <cstdint>
#include <cstring>

#include "Qflib/chunkio.h"
#include "platform/kernel/byte_order.h"

namespace meshtest {

// One vertex-material chunk (id 0) with a name, the 32-byte record and optional mapper arguments.
inline void Write_Vertex_Material(ChunkWriterClass& w, const char* name, uint32_t attributes, const char* args0,
                                  const char* args1) {
  w.Begin_Chunk(0);
  w.Begin_Chunk(0x2C);
  w.Write(name, uint32_t(std::strlen(name) + 1));
  w.End_Chunk();
  uint8_t rec[32] = {};
  bytes::Put_LE32(rec, attributes);
  rec[4] = 128, rec[8] = 255, rec[9] = 255, rec[10] = 255;
  bytes::Put_LE_Float(rec + 20, 4.0f);
  bytes::Put_LE_Float(rec + 24, 1.0f);
  w.Begin_Chunk(0x2D);
  w.Write(rec, sizeof(rec));
  w.End_Chunk();
  const char* args[2] = {args0, args1};
  for (int i = 0; i < 2; ++i) {
    if (!args[i]) continue;
    w.Begin_Chunk(0x2E + uint32_t(i));
    w.Write(args[i], uint32_t(std::strlen(args[i]) + 1));
    w.End_Chunk();
  }
  w.End_Chunk();
}

}  // namespace meshtest
