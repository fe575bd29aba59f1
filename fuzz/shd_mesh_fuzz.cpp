// Fuzz entry for the shader-mesh reader. The input is read as a chunk file; every top-level chunk
// 0xB00 is read into a shader mesh. A mesh that loads must have every triangle inside its
// sub-mesh's vertices and an implementation made by a definition of a known kind where it has
// one; its bounds, ray and box tests and a clone then run on it. Nothing may crash or read
// outside the input; bad data is reported and refused.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library engine_mesh. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Shd_Mesh.

#include <cstddef>
#include <cstdint>

#include "Qflib/chunkio.h"
#include "engine/math/castresult.h"
#include "engine/math/coltest.h"
#include "engine/mesh/shd/shddef.h"
#include "engine/mesh/shd/shdmesh.h"
#include "engine/mesh/shd/shdsubmesh.h"
#include "tests/support/chunk_buffer.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

void Check(ShdMeshClass& mesh) {
  for (int s = 0; s < mesh.Get_Sub_Mesh_Count(); ++s) {
    ShdSubMeshClass* sub = mesh.Peek_Sub_Mesh(s);
    if (!sub) Broken();
    const TriIndex* polys = sub->Get_Polygon_Array();
    for (int i = 0; i < sub->Get_Polygon_Count(); ++i)
      for (int k = 0; k < 3; ++k)
        if (polys[i][k] >= sub->Get_Vertex_Count()) Broken();
    if (ShdImplClass* impl = sub->Peek_Impl()) {
      const ShdDefClass* def = impl->Peek_Definition();
      if (!def || def->Get_Type_ID() == 0 || def->Get_Type_ID() >= SHD_TYPE_COUNT) Broken();
    }
  }
  SphereClass sphere;
  mesh.Get_Local_Bounding_Sphere(sphere);
  AlignedBoxClass box;
  mesh.Get_Local_Bounding_Box(box);
  CastResult result;
  result.ComputeContactPoint = true;
  RayCastTestClass ray(LineSegmentClass(Vector3(0.1f, 0.2f, 50), Vector3(-0.1f, -0.2f, -50)), &result, 0xFF);
  mesh.Cast_Ray(ray);
  OrientedBoxIntersectionTestClass obox(OrientedBoxClass(Vector3(0, 0, 0), Vector3(1, 1, 1), Matrix3()), 0xFF);
  mesh.Intersect_OBBox(obox);
  RenderObjClass* clone = mesh.Clone();
  if (!clone || clone->Get_Num_Polys() != mesh.Get_Num_Polys()) Broken();
  clone->Release_Ref();
}

}  // namespace

extern "C" int Tess_Fuzz_Shd_Mesh(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  ChunkReaderClass reader(&file);
  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == ShdMeshClass::CHUNKID_SHDMESH) {
      auto* mesh = new ShdMeshClass;
      if (mesh->Load_Q3D(reader) == ShdMeshClass::LOAD_OK) {
        Check(*mesh);
      } else if (mesh->Get_Sub_Mesh_Count() != 0) {
        Broken();
      }
      mesh->Release_Ref();
    }
    reader.Close_Chunk();
  }
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Shd_Mesh(data, size); }
#endif
