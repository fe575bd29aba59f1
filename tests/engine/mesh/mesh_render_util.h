#pragma once
// Mesh objects made from chunks written in memory, for the renderer tests.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Qflib/chunkio.h"
#include "engine/mesh/mesh.h"
#include "mesh_fixtures.h"
#include "tests/support/chunk_buffer.h"

namespace meshtest {

using ExtraChunks = std::function<void(ChunkWriterClass&)>;
using MeshPtr = std::unique_ptr<MeshClass, void (*)(MeshClass*)>;

// A mesh object loaded from a mesh chunk of the geometry plus the extra chunks; the load must pass.
inline MeshPtr Load_Mesh(const MeshFile& m, const ExtraChunks& extra = nullptr) {
  MemoryFile file;
  {
    ChunkWriterClass w(&file);
    w.Begin_Chunk(0);
    Write_Mesh_Geometry(w, m);
    if (extra) extra(w);
    w.End_Chunk();
  }
  MemoryFile in(file.Data);
  ChunkReaderClass r(&in);
  auto* mesh = new MeshClass;
  const bool ok = r.Open_Chunk() && mesh->Load_Q3D(r) == 0;
  EXPECT_TRUE(ok);
  return {mesh, [](MeshClass* p) { p->Release_Ref(); }};
}

}  // namespace meshtest
