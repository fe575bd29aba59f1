#pragma once
// Mesh objects made from chunks written in memory, for the renderer tests.

#include <gtest/gtest.h>

#include <memory>

#include "engine/mesh/mesh.h"
#include "mesh_fixtures.h"

namespace meshtest {

using MeshPtr = std::unique_ptr<MeshClass, void (*)(MeshClass*)>;

// A mesh object loaded from a mesh chunk of the geometry plus the extra chunks; the load must pass.
inline MeshPtr Load_Mesh(const MeshFile& m, const ChunkBody& extra = nullptr) {
  auto* mesh = new MeshClass;
  EXPECT_EQ(Load(*mesh, Mesh_Bytes(m, extra)), 0);
  return {mesh, [](MeshClass* p) { p->Release_Ref(); }};
}

}  // namespace meshtest
