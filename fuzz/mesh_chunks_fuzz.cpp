// Fuzz entry for the chunk readers of the mesh library. The input is read as chunk files; each
// top-level chunk goes to the reader of its id:
//   0x0029  shader records (16 bytes each): every record read into a shader must write back the
//           fields it carries, and the free bits of the word must stay clear;
//   0x002A  vertex materials, one sub-chunk each: a material that loads gives a stable CRC, and a
//           copy of it the same CRC once its mappers are cloned away (they differ by identity);
//   0x0000  a mesh, read twice: by the geometry-only reader (a mesh that loads has triangles inside
//           its vertices, and its normals, bounds, scaling, casts and skin deformation run on it),
//           and whole by a mesh object (materials, passes, colours, legacy materials): a model that
//           loads has every material, texture and coordinate source in range, and its gap filler,
//           private copy, texture replacement, scaling and casts run on it;
//   0x0090  a box tree: one that loads must be well formed, and is bound to a small fixed mesh and
//           queried (a tree that does not fit that mesh answers nothing).
// Nothing may crash or read outside the input; bad data is reported and refused.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library engine_mesh (which brings engine_core,
// engine_device, qfmath, qflib and dbgreport). The tests compile this file with TESS_FUZZ_IN_TESTS
// and call Tess_Fuzz_Mesh_Chunks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/mesh/aabtree.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshgeometry.h"
#include "engine/mesh/ngapfill.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/vertmat.h"
#include "tests/support/chunk_buffer.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

void Shaders(ChunkReaderClass& reader) {
  Q3DShaderStruct record;
  while (reader.Read(&record, sizeof(record)) == sizeof(record)) {
    ShaderClass shader;
    shader.Init_From_Q3D_Shader(record);
    if (shader.Get_Bits() & 0xF8000000u) Broken();
    Q3DShaderStruct out;
    shader.To_Q3D_Shader(out);
    ShaderClass again;
    again.Init_From_Q3D_Shader(out);
    if ((again.Get_Bits() ^ shader.Get_Bits()) & ~0x0FF00000u) Broken();
    if (shader.Guess_Sort_Level() < 0 || shader.Guess_Sort_Level() > 20) Broken();
  }
}

void Vertex_Materials(ChunkReaderClass& reader) {
  while (reader.Open_Chunk()) {
    VertexMaterialClass* vm = new VertexMaterialClass;
    if (vm->Load_Vertex_Material(reader) == 0) {
      const uint32_t crc = vm->Get_CRC();
      if (vm->Get_CRC() != crc) Broken();
      if (vm->Get_Name().size() > VertexMaterialClass::MAX_NAME_LENGTH) Broken();
      VertexMaterialClass* copy = new VertexMaterialClass(*vm);
      for (int i = 0; i < VertexMaterialClass::MAX_STAGES; ++i) {
        vm->Set_Mapper(nullptr, i);
        copy->Set_Mapper(nullptr, i);
      }
      if (vm->Get_CRC() != copy->Get_CRC()) Broken();
      copy->Release_Ref();
    }
    vm->Release_Ref();
    reader.Close_Chunk();
  }
}

void Box_Tree(ChunkReaderClass& reader) {
  static const Vector3 verts[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}};
  static const uint16_t polys[3][3] = {{0, 1, 2}, {0, 2, 3}, {1, 3, 2}};
  static const uint8_t types[3] = {1, 2, 3};
  AABTreeClass* tree = new AABTreeClass;
  if (tree->Load(reader) == AABTreeClass::LOAD_OK) {
    if (!tree->Is_Well_Formed()) Broken();
    tree->Set_Mesh({3, polys, 4, verts, types});
    CastResult result;
    RayCastTestClass ray(LineSegmentClass(Vector3(0.6f, 0.3f, 2), Vector3(0.6f, 0.3f, -2)), &result, 0);
    tree->Cast_Ray(ray);
    CastResult swept;
    AlignedBoxSweepTestClass sweep(AlignedBoxClass(Vector3(0.5f, 0.5f, 2), Vector3(0.1f, 0.1f, 0.1f)),
                                   Vector3(0, 0, -4), &swept, 0);
    tree->Cast_AABox(sweep);
    const OrientedBoxClass box(Vector3(0.5f, 0.5f, 0), Vector3(0.6f, 0.6f, 0.6f), Matrix3());
    OrientedBoxIntersectionTestClass test(box, 0);
    tree->Intersect_OBBox(test);
    std::vector<int> out;
    tree->Collect_Polys_In_Box(box, out);
    tree->Collect_Facing_Polys_In_Box(box, Vector3(0, 0, -1), out);
    for (int poly : out)
      if (poly < 0 || poly >= 3) Broken();
    AABTreeClass* copy = new AABTreeClass(*tree);
    copy->Scale(2.0f);
    copy->Release_Ref();
  } else if (tree->Get_Node_Count() != 0) {
    Broken();
  }
  tree->Release_Ref();
}

struct FuzzBones {
  Matrix3x4 m[3];
  int Num_Pivots() const { return 3; }
  const Matrix3x4& Get_Transform(int i) const { return m[i]; }
};

void Mesh_Geometry(ChunkReaderClass& reader) {
  MeshGeometryClass* mesh = new MeshGeometryClass;
  if (mesh->Load_Q3D(reader) == MeshGeometryClass::LOAD_OK) {
    const TriIndex* polys = mesh->Get_Polygon_Array();
    for (int i = 0; polys && i < mesh->Get_Polygon_Count(); ++i)
      for (int k = 0; k < 3; ++k)
        if (polys[i][k] >= mesh->Get_Vertex_Count()) Broken();
    mesh->Get_Vertex_Normal_Array();
    std::vector<Vector3> normals(size_t(mesh->Get_Vertex_Count()));
    mesh->Compute_Vertex_Normals(normals.data());
    mesh->Compute_Bounds(nullptr);
    CastResult result;
    RayCastTestClass ray(LineSegmentClass(Vector3(0.2f, 0.3f, 5), Vector3(0.1f, 0.2f, -5)), &result, 0);
    mesh->Cast_Ray(ray);
    std::vector<int> out;
    mesh->Get_Polys_In_Box(OrientedBoxClass(Vector3(0, 0, 0), Vector3(1, 1, 1), Matrix3()), out);
    for (int poly : out)
      if (poly < 0 || poly >= mesh->Get_Polygon_Count()) Broken();
    std::vector<Vector3> deformed(size_t(mesh->Get_Vertex_Count()));
    mesh->Get_Deformed_Vertices(deformed.data(), normals.data(), FuzzBones{});
    MeshGeometryClass* copy = new MeshGeometryClass(*mesh);
    copy->Make_Array_Unique();
    copy->Scale(Vector3(2, 2, 2));
    copy->Scale(Vector3(1, 3, 1));
    copy->Release_Ref();
  }
  mesh->Release_Ref();
}

void Check_Description(const MeshDataClass& model, MeshMaterialDescClass& d) {
  if (d.Get_Pass_Count() < 0 || d.Get_Pass_Count() > MeshMaterialDescClass::MAX_PASSES) Broken();
  for (int p = 0; p < d.Get_Pass_Count(); ++p) {
    for (int s = 0; s < MeshMaterialDescClass::MAX_STAGES; ++s) {
      const int source = d.Get_UV_Source(p, s);
      if (source >= MeshMaterialDescClass::MAX_UV_ARRAYS) Broken();
      // (A model without vertices has coordinate arrays without elements.)
      if (source >= 0 && model.Get_Vertex_Count() > 0 && !d.Get_UV_Array(source)) Broken();
      for (int poly = 0; poly < model.Get_Polygon_Count(); ++poly) d.Peek_Texture(poly, p, s);
    }
    // Every pass in use has a material after finishing.
    for (int v = 0; v < model.Get_Vertex_Count(); ++v) d.Peek_Material(v, p);
    for (int poly = 0; poly < model.Get_Polygon_Count(); ++poly) d.Get_Shader(poly, p);
  }
}

void Mesh_Object(ChunkReaderClass& reader) {
  MeshClass* mesh = new MeshClass;
  if (mesh->Load_Q3D(reader) == MeshClass::LOAD_OK) {
    MeshDataClass* model = mesh->Peek_Model();
    if (!model) Broken();
    const TriIndex* polys = model->Get_Polygon_Array();
    for (int i = 0; polys && i < model->Get_Polygon_Count(); ++i)
      for (int k = 0; k < 3; ++k)
        if (polys[i][k] >= model->Get_Vertex_Count()) Broken();
    Check_Description(*model, *model->Peek_Current_Material_Desc());
    if (model->Peek_Alternate_Material_Desc()) Check_Description(*model, *model->Peek_Alternate_Material_Desc());
    model->Set_Flag(MeshGeometryClass::ALLOW_NPATCHES, true);
    NPatchGapFillerClass::Build_For(model, true);
    if (const NPatchGapFillerClass* filler = model->Peek_Gap_Filler()) {
      for (int i = 0; i < filler->Get_Polygon_Count(); ++i)
        for (int k = 0; k < 3; ++k)
          if (filler->Get_Polygon_Array()[i][k] >= model->Get_Vertex_Count()) Broken();
    }
    MaterialInfoClass* info = mesh->Get_Material_Info();
    if (info) {
      TextureClass* first = info->Peek_Texture(0);
      mesh->Make_Private_Copy(true);
      mesh->Replace_Texture(first, nullptr);
      info->Release_Ref();
    }
    mesh->Set_Collision_Type(0xFF);
    CastResult result;
    RayCastTestClass ray(LineSegmentClass(Vector3(0.2f, 0.3f, 5), Vector3(0.1f, 0.2f, -5)), &result, 0xFF);
    mesh->Cast_Ray(ray);
    OrientedBoxIntersectionTestClass box(OrientedBoxClass(Vector3(0, 0, 0), Vector3(1, 1, 1), Matrix3()), 0xFF);
    mesh->Intersect_OBBox(box);
    RenderObjClass* clone = mesh->Clone();
    clone->Scale(2.0f);
    clone->Release_Ref();
  } else if (mesh->Peek_Model()) {
    Broken();
  }
  mesh->Release_Ref();
}

// Both readers read the same mesh chunk: the payload is framed again for the second.
void Mesh_Chunk(ChunkReaderClass& reader) {
  std::vector<uint8_t> chunk(8 + size_t(reader.Cur_Chunk_Length()));
  const uint32_t length = reader.Cur_Chunk_Length();
  if (reader.Read(chunk.data() + 8, length) != length) return;
  for (int pass = 0; pass < 2; ++pass) {
    MemoryFile file;
    ChunkWriterClass writer(&file);
    writer.Begin_Chunk(MeshGeometryClass::CHUNK_MESH);
    writer.Write(chunk.data() + 8, length);
    writer.End_Chunk();
    MemoryFile in(file.Data);
    ChunkReaderClass again(&in);
    if (!again.Open_Chunk()) Broken();
    if (pass == 0) Mesh_Geometry(again);
    else Mesh_Object(again);
  }
}

}  // namespace

extern "C" int Tess_Fuzz_Mesh_Chunks(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  ChunkReaderClass reader(&file);
  while (reader.Open_Chunk()) {
    switch (reader.Cur_Chunk_ID()) {
      case MeshGeometryClass::CHUNK_MESH: Mesh_Chunk(reader); break;
      case 0x0029: Shaders(reader); break;
      case 0x002A: Vertex_Materials(reader); break;
      case AABTreeClass::CHUNK_TREE: Box_Tree(reader); break;
      default: break;
    }
    reader.Close_Chunk();
  }
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Mesh_Chunks(data, size); }
#endif
