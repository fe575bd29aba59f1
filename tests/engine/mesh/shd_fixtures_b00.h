#pragma once
// Shader models (chunk 0xB00) written with the chunk writer, for the shader-mesh tests and the
// fuzz seeds.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/mesh/shd/shddef.h"
#include "platform/kernel/byte_order.h"
#include "tests/support/chunk_buffer.h"

namespace shdmeshtest {

struct SubMeshFile {
  int poly_count = -1, vertex_count = -1;  // -1: the arrays' sizes
  std::vector<Vector3> verts, normals;
  std::vector<std::array<uint16_t, 3>> tris;
  std::vector<Vector2> uv0;
  std::vector<Vector3> tangents;
  uint32_t shader_type = SHD_TYPE_SIMPLE;  // 0: no shader chunk
  std::string texture;                     // the simple kind's texture
  Vector3 box_min{-1, -1, 0}, box_max{1, 1, 0}, sphere_center{0, 0, 0};
  float sphere_radius = 1.5f;
  uint32_t header_length = 56;  // shorter: a cut header
  std::function<void(ChunkWriterClass&)> extra;  // more chunks inside
};

struct ModelFile {
  std::string name = "Panel";
  uint32_t first_id = 0xB01;
  uint32_t attributes = 0;
  int sub_mesh_count = -1;  // -1: the list's size
  uint32_t header_length = 80;
  std::vector<SubMeshFile> subs;
  bool skipped_chunk_between = false;  // a 0xB03 before every sub-mesh
};

inline void Put_Vector(uint8_t* p, const Vector3& v) {
  bytes::Put_LE_Float(p, v.x), bytes::Put_LE_Float(p + 4, v.y), bytes::Put_LE_Float(p + 8, v.z);
}

inline void Write_Vectors(ChunkWriterClass& w, uint32_t id, const std::vector<Vector3>& v) {
  w.Begin_Chunk(id);
  for (const Vector3& p : v) {
    uint8_t b[12];
    Put_Vector(b, p);
    w.Write(b, 12);
  }
  w.End_Chunk();
}

// The shader chunk: the definition's type id, then the definition as it saves itself.
inline void Write_Shader(ChunkWriterClass& w, ShdDefClass& def) {
  w.Begin_Chunk(0xB40);
  w.Begin_Chunk(1);
  uint8_t t[4];
  bytes::Put_LE32(t, def.Get_Type_ID());
  w.Write(t, 4);
  w.End_Chunk();
  w.Begin_Chunk(2);
  def.Save(w);
  w.End_Chunk();
  w.End_Chunk();
}

// The shader chunk of the defaults of a kind's definition (the simple kind with the texture given);
// an unknown kind gives the type id and an empty definition chunk.
inline void Write_Shader(ChunkWriterClass& w, uint32_t type, const std::string& texture = "") {
  ShdDefClass* def = Create_Shd_Def(type);
  if (def == nullptr) {
    w.Begin_Chunk(0xB40);
    w.Begin_Chunk(1);
    uint8_t t[4];
    bytes::Put_LE32(t, type);
    w.Write(t, 4);
    w.End_Chunk();
    w.Begin_Chunk(2);
    w.End_Chunk();
    w.End_Chunk();
    return;
  }
  if (type == SHD_TYPE_SIMPLE) static_cast<ShdSimpleDefClass*>(def)->Texture = texture.c_str();
  Write_Shader(w, *def);
  def->Release_Ref();
}

inline void Write_Sub_Mesh(ChunkWriterClass& w, const SubMeshFile& s) {
  w.Begin_Chunk(0x2);  // any id
  uint8_t h[56] = {};
  bytes::Put_LE32(h, uint32_t(s.poly_count == -1 ? int(s.tris.size()) : s.poly_count));
  bytes::Put_LE32(h + 4, uint32_t(s.vertex_count < 0 ? int(s.verts.size()) : s.vertex_count));
  Put_Vector(h + 16, s.box_min);
  Put_Vector(h + 28, s.box_max);
  Put_Vector(h + 40, s.sphere_center);
  bytes::Put_LE_Float(h + 52, s.sphere_radius);
  w.Begin_Chunk(0x7);
  w.Write(h, s.header_length);
  w.End_Chunk();
  if (s.shader_type) Write_Shader(w, s.shader_type, s.texture);
  if (!s.verts.empty()) Write_Vectors(w, 0xB43, s.verts);
  if (!s.normals.empty()) Write_Vectors(w, 0xB44, s.normals);
  if (!s.tris.empty()) {
    w.Begin_Chunk(0xB45);
    for (const auto& t : s.tris) {
      uint8_t b[6];
      bytes::Put_LE16(b, t[0]), bytes::Put_LE16(b + 2, t[1]), bytes::Put_LE16(b + 4, t[2]);
      w.Write(b, 6);
    }
    w.End_Chunk();
  }
  if (!s.uv0.empty()) {
    w.Begin_Chunk(0xB47);
    for (const Vector2& uv : s.uv0) {
      uint8_t b[8];
      bytes::Put_LE_Float(b, uv.x), bytes::Put_LE_Float(b + 4, uv.y);
      w.Write(b, 8);
    }
    w.End_Chunk();
  }
  if (!s.tangents.empty()) Write_Vectors(w, 0xB49, s.tangents);
  if (s.extra) s.extra(w);
  w.End_Chunk();
}

// The whole chunk 0xB00.
inline Bytes Model_Bytes(const ModelFile& m) {
  MemoryFile file;
  ChunkWriterClass w(&file);
  w.Begin_Chunk(0xB00);
  w.Begin_Chunk(m.first_id);
  w.Write(m.name.c_str(), uint32_t(m.name.size() + 1));
  w.End_Chunk();
  uint8_t h[80] = {};
  bytes::Put_LE32(h + 4, m.attributes);
  bytes::Put_LE32(h + 16, uint32_t(m.sub_mesh_count < 0 ? int(m.subs.size()) : m.sub_mesh_count));
  Put_Vector(h + 40, Vector3(-1, -1, 0));
  Put_Vector(h + 52, Vector3(1, 1, 0));
  bytes::Put_LE_Float(h + 76, 1.5f);
  w.Begin_Chunk(0x1);  // any id
  w.Write(h, m.header_length);
  w.End_Chunk();
  for (const SubMeshFile& s : m.subs) {
    if (m.skipped_chunk_between) {
      w.Begin_Chunk(0xB03);
      w.Write("skip", 4);
      w.End_Chunk();
    }
    Write_Sub_Mesh(w, s);
  }
  w.End_Chunk();
  return file.Data;
}

// A unit quad in the plane z = 0 (two triangles facing +Z), centred at (cx, 0, 0).
inline SubMeshFile Quad(float cx = 0.0f) {
  SubMeshFile s;
  s.verts = {{cx - 1, -1, 0}, {cx + 1, -1, 0}, {cx + 1, 1, 0}, {cx - 1, 1, 0}};
  s.normals.assign(4, Vector3(0, 0, 1));
  s.tris = {{0, 1, 2}, {0, 2, 3}};
  s.uv0 = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  s.box_min = Vector3(cx - 1, -1, 0), s.box_max = Vector3(cx + 1, 1, 0);
  s.sphere_center = Vector3(cx, 0, 0);
  s.sphere_radius = 1.5f;
  return s;
}

}  // namespace shdmeshtest
