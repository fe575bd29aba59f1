#pragma once
// Q3D pieces the mesh tests write with the chunk writer.

#include <cstdint>
#include <cstring>

#include "Qflib/chunkio.h"
#include "engine/mesh/aabtree.h"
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

// The 0x0090 chunk of a tree: header, triangle numbers, nodes.
inline void Write_Box_Tree(ChunkWriterClass& w, const AABTreeClass& tree) {
  uint8_t header[32] = {};
  bytes::Put_LE32(header, uint32_t(tree.Get_Node_Count()));
  bytes::Put_LE32(header + 4, uint32_t(tree.Get_Poly_Count()));
  w.Begin_Chunk(AABTreeClass::CHUNK_TREE);
  w.Begin_Chunk(AABTreeClass::CHUNK_HEADER);
  w.Write(header, sizeof(header));
  w.End_Chunk();
  w.Begin_Chunk(AABTreeClass::CHUNK_POLYINDICES);
  for (int i = 0; i < tree.Get_Poly_Count(); ++i) {
    uint8_t b[4];
    bytes::Put_LE32(b, tree.Peek_Poly_Index(i));
    w.Write(b, 4);
  }
  w.End_Chunk();
  w.Begin_Chunk(AABTreeClass::CHUNK_NODES);
  for (int i = 0; i < tree.Get_Node_Count(); ++i) {
    const AABTreeNodeStruct& n = tree.Peek_Node(i);
    uint8_t p[32];
    for (int a = 0; a < 3; ++a) {
      bytes::Put_LE_Float(p + 4 * a, n.BoxMin[a]);
      bytes::Put_LE_Float(p + 12 + 4 * a, n.BoxMax[a]);
    }
    bytes::Put_LE32(p + 24, n.FrontOrFirstPoly);
    bytes::Put_LE32(p + 28, n.BackOrPolyCount);
    w.Write(p, sizeof(p));
  }
  w.End_Chunk();
  w.End_Chunk();
}

}  // namespace meshtest
