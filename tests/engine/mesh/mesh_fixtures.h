#pragma once
// Q3D pieces the mesh tests write with the chunk writer.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/math/vector3.h"
#include "engine/mesh/aabtree.h"
#include "engine/mesh/shader.h"
#include "platform/kernel/byte_order.h"
#include "tests/support/chunk_buffer.h"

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

// A mesh chunk's geometry: header, then whichever of the other chunks are filled in.
struct MeshFile {
  uint32_t version = 0x40002;
  uint32_t attributes = 0;
  std::string name = "Box", container = "Crate";
  int poly_count = -1, vertex_count = -1;  // -1: the arrays' sizes
  uint32_t material_count = 0;             // legacy materials
  std::vector<Vector3> verts, normals;
  std::vector<std::array<uint32_t, 3>> tris;
  std::vector<uint8_t> types;
  std::vector<uint16_t> bones;
  std::vector<uint32_t> shade;
  Vector3 box_min{-1, -1, -1}, box_max{1, 1, 1};
};

inline void Write_Vectors(ChunkWriterClass& w, uint32_t id, const std::vector<Vector3>& v) {
  w.Begin_Chunk(id);
  for (const Vector3& p : v) {
    uint8_t b[12];
    bytes::Put_LE_Float(b, p.x), bytes::Put_LE_Float(b + 4, p.y), bytes::Put_LE_Float(b + 8, p.z);
    w.Write(b, 12);
  }
  w.End_Chunk();
}

// The chunks inside 0x0000 (the caller opens and closes it, and may add more).
inline void Write_Mesh_Geometry(ChunkWriterClass& w, const MeshFile& m) {
  uint8_t h[116] = {};
  bytes::Put_LE32(h, m.version);
  bytes::Put_LE32(h + 4, m.attributes);
  std::strncpy(reinterpret_cast<char*>(h + 8), m.name.c_str(), 15);
  std::strncpy(reinterpret_cast<char*>(h + 24), m.container.c_str(), 15);
  bytes::Put_LE32(h + 40, m.poly_count < 0 ? uint32_t(m.tris.size()) : uint32_t(m.poly_count));
  bytes::Put_LE32(h + 44, m.vertex_count < 0 ? uint32_t(m.verts.size()) : uint32_t(m.vertex_count));
  bytes::Put_LE32(h + 48, m.material_count);
  for (int a = 0; a < 3; ++a) {
    bytes::Put_LE_Float(h + 76 + 4 * a, m.box_min[a]);
    bytes::Put_LE_Float(h + 88 + 4 * a, m.box_max[a]);
  }
  bytes::Put_LE_Float(h + 112, 1.7f);
  w.Begin_Chunk(0x1F);
  w.Write(h, sizeof(h));
  w.End_Chunk();
  if (!m.verts.empty()) Write_Vectors(w, 0x02, m.verts);
  if (!m.normals.empty()) Write_Vectors(w, 0x03, m.normals);
  if (!m.tris.empty()) {
    w.Begin_Chunk(0x20);
    for (size_t i = 0; i < m.tris.size(); ++i) {
      uint8_t b[32] = {};
      for (int k = 0; k < 3; ++k) bytes::Put_LE32(b + 4 * k, m.tris[i][size_t(k)]);
      bytes::Put_LE32(b + 12, i < m.types.size() ? m.types[i] : 0);
      w.Write(b, 32);
    }
    w.End_Chunk();
  }
  if (!m.bones.empty()) {
    w.Begin_Chunk(0x0E);
    for (uint16_t bone : m.bones) {
      uint8_t b[8] = {};
      bytes::Put_LE16(b, bone);
      w.Write(b, 8);
    }
    w.End_Chunk();
  }
  if (!m.shade.empty()) {
    w.Begin_Chunk(0x22);
    for (uint32_t s : m.shade) {
      uint8_t b[4];
      bytes::Put_LE32(b, s);
      w.Write(b, 4);
    }
    w.End_Chunk();
  }
}

// A closed cube from (-1, -1, -1) to (1, 1, 1): 8 corners, 12 outward-facing triangles.
inline MeshFile Cube() {
  MeshFile m;
  for (int i = 0; i < 8; ++i) m.verts.emplace_back(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f);
  m.tris = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
            {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
  for (size_t i = 0; i < m.tris.size(); ++i) m.types.push_back(uint8_t(10 + i));
  return m;
}

// ---- material chunks of the full reader ----

inline void Write_U32s(ChunkWriterClass& w, uint32_t id, const std::vector<uint32_t>& values) {
  w.Begin_Chunk(id);
  for (uint32_t v : values) {
    uint8_t b[4];
    bytes::Put_LE32(b, v);
    w.Write(b, 4);
  }
  w.End_Chunk();
}

inline void Write_Bytes(ChunkWriterClass& w, uint32_t id, const std::vector<uint8_t>& data) {
  w.Begin_Chunk(id);
  if (!data.empty()) w.Write(data.data(), uint32_t(data.size()));
  w.End_Chunk();
}

// 0x0028: pass count and shader count.
inline void Write_Material_Info(ChunkWriterClass& w, uint32_t passes, uint32_t shaders) {
  Write_U32s(w, 0x28, {passes, 0, shaders, 0});
}

// 0x0029 from packed shader words (through the record form).
inline void Write_Shaders(ChunkWriterClass& w, const std::vector<Q3DShaderStruct>& records) {
  w.Begin_Chunk(0x29);
  for (const Q3DShaderStruct& r : records) w.Write(&r, sizeof(r));
  w.End_Chunk();
}

// A shader record: depth test LEQUAL and writes, colour writes, blend src/dst, gradient modulate,
// texturing as given.
inline Q3DShaderStruct Shader_Record(uint8_t src, uint8_t dst, uint8_t texturing, uint8_t alpha_test = 0) {
  Q3DShaderStruct r{};
  r.DepthCompare = 3, r.DepthMask = 1, r.ColorMask = 1, r.DestBlend = dst, r.PriGradient = 1, r.SrcBlend = src;
  r.Texturing = texturing, r.AlphaTest = alpha_test;
  return r;
}

// 0x002A with vertex materials of the given names (diffuse 255,255,255).
inline void Write_Vertex_Materials(ChunkWriterClass& w, const std::vector<std::string>& names) {
  w.Begin_Chunk(0x2A);
  for (const std::string& n : names) Write_Vertex_Material(w, n.c_str(), 0, nullptr, nullptr);
  w.End_Chunk();
}

// 0x0030 with textures of the given file names.
inline void Write_Textures(ChunkWriterClass& w, const std::vector<std::string>& names) {
  w.Begin_Chunk(0x30);
  for (const std::string& n : names) {
    w.Begin_Chunk(0x31);
    w.Begin_Chunk(0x32);
    w.Write(n.c_str(), uint32_t(n.size() + 1));
    w.End_Chunk();
    w.End_Chunk();
  }
  w.End_Chunk();
}

inline void Write_UVs(ChunkWriterClass& w, uint32_t id, const std::vector<std::array<float, 2>>& uvs) {
  w.Begin_Chunk(id);
  for (const auto& uv : uvs) {
    uint8_t b[8];
    bytes::Put_LE_Float(b, uv[0]), bytes::Put_LE_Float(b + 4, uv[1]);
    w.Write(b, 8);
  }
  w.End_Chunk();
}

// One legacy material (0x0016) with a name, a 44-byte record of the diffuse colour and opacity 1,
// and an optional texture (0x0019) or alpha texture (0x001E).
inline void Write_Legacy_Material(ChunkWriterClass& w, const std::string& name, std::array<uint8_t, 3> diffuse,
                                  uint32_t attributes = 0, const char* texture = nullptr, bool alpha_texture = false) {
  w.Begin_Chunk(0x16);
  w.Begin_Chunk(0x17);
  w.Write(name.c_str(), uint32_t(name.size() + 1));
  w.End_Chunk();
  uint8_t rec[44] = {};
  bytes::Put_LE32(rec, attributes);
  rec[4] = diffuse[0], rec[5] = diffuse[1], rec[6] = diffuse[2];
  rec[20] = rec[21] = rec[22] = 255;  // diffuse coefficients
  bytes::Put_LE_Float(rec + 32, 1.0f);
  w.Begin_Chunk(0x18);
  w.Write(rec, sizeof(rec));
  w.End_Chunk();
  if (texture) {
    w.Begin_Chunk(alpha_texture ? 0x1E : 0x19);
    w.Begin_Chunk(0x1A);
    w.Write(texture, uint32_t(std::strlen(texture) + 1));
    w.End_Chunk();
    uint8_t info[8] = {};
    w.Begin_Chunk(0x1B);
    w.Write(info, 8);
    w.End_Chunk();
    w.End_Chunk();
  }
  w.End_Chunk();
}

// One triangle over three distinct vertices.
inline MeshFile Triangle() {
  MeshFile m;
  m.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.tris = {{0, 1, 2}};
  return m;
}

// A whole mesh chunk: the geometry, then what extra writes inside it.
using ChunkBody = std::function<void(ChunkWriterClass&)>;
inline Bytes Mesh_Bytes(const MeshFile& m, const ChunkBody& extra = nullptr) {
  MemoryFile file;
  ChunkWriterClass w(&file);
  w.Begin_Chunk(0);
  Write_Mesh_Geometry(w, m);
  if (extra) extra(w);
  w.End_Chunk();
  return file.Data;
}

// The first chunk of data read by the model's Load_Q3D; -1 when there is no chunk.
template <class Model>
int Load(Model& model, const Bytes& data) {
  MemoryFile file(data);
  ChunkReaderClass r(&file);
  if (!r.Open_Chunk()) return -1;
  return model.Load_Q3D(r);
}

// A file in memory that the asset manager can open.
class OpenableFile : public MemoryFile {
 public:
  using MemoryFile::MemoryFile;
  bool Open(int) override {
    Pos = 0;
    return true;
  }
};

}  // namespace meshtest
