#pragma once
// Hierarchy chunks (0x100) written with the chunk writer, for the tree tests and seeds.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "platform/kernel/byte_order.h"
#include "tests/support/chunk_buffer.h"

namespace treetest {

// A file in memory that the asset manager can open.
class OpenableFile : public MemoryFile {
 public:
  using MemoryFile::MemoryFile;
  bool Open(int) override {
    Pos = 0;
    return true;
  }
};

struct Pivot {
  std::string name;
  uint32_t parent;
  float t[3] = {0, 0, 0};
  float q[4] = {0, 0, 0, 1};
};

// The whole 0x100 chunk: header (with the given pivot count, by default the list's) and pivots.
inline void Write_Tree(ChunkWriterClass& w, uint32_t version, const char* name, const std::vector<Pivot>& pivots,
                       int header_count = -1, bool with_pivots = true) {
  w.Begin_Chunk(0x100);
  uint8_t header[36] = {};
  bytes::Put_LE32(header, version);
  std::strncpy(reinterpret_cast<char*>(header + 4), name, 16);
  bytes::Put_LE32(header + 20, header_count < 0 ? uint32_t(pivots.size()) : uint32_t(header_count));
  w.Begin_Chunk(0x101);
  w.Write(header, sizeof(header));
  w.End_Chunk();
  if (with_pivots) {
    w.Begin_Chunk(0x102);
    for (const Pivot& p : pivots) {
      uint8_t rec[60] = {};
      std::strncpy(reinterpret_cast<char*>(rec), p.name.c_str(), 16);
      bytes::Put_LE32(rec + 16, p.parent);
      for (int i = 0; i < 3; ++i) bytes::Put_LE_Float(rec + 20 + 4 * i, p.t[i]);
      for (int i = 0; i < 4; ++i) bytes::Put_LE_Float(rec + 44 + 4 * i, p.q[i]);
      w.Write(rec, sizeof(rec));
    }
    w.End_Chunk();
  }
  w.End_Chunk();
}

}  // namespace treetest
