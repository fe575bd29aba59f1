/*
 * Builds meshes, pivot trees, animations and models in memory and serialises them to chunk bytes.
 * Geometry helpers fill plain structs, which the Encode functions check, pack into little payload
 * buffers and wrap in nested chunks through ChunkOut. Each encoder appends to the caller's buffer,
 * so a model file is made by calling several in turn: nested models, tree, meshes, bounds box,
 * then the hierarchy model that refers to them by name. Failures travel up as false with a reason,
 * and the buffer may by then hold chunks of pieces that had succeeded, so a caller must discard
 * it.
 */
#include "sample_gen/q3d_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <strings.h>

#include "Qflib/chunkio.h"
#include "sample_gen/memory_file.h"

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero-length vector becomes +Z instead of dividing by zero, so a triangle with coinciding
// corners still gets a unit normal in Encode_Mesh.
Vec3 Normalized(Vec3 v) {
  const float len = std::sqrt(Dot(v, v));
  return len > 0.0f ? v * (1.0f / len) : Vec3{0, 0, 1};
}

// The quaternion holds the sine and cosine of half the angle: a turn of pi about Z gives (0, 0, 1,
// 0). The axis is normalised first, so its length does not matter, and a zero axis turns about Z.
Quat Axis_Angle(Vec3 axis, float radians) {
  const Vec3 a = Normalized(axis);
  const float s = std::sin(radians * 0.5f);
  return {a.x * s, a.y * s, a.z * s, std::cos(radians * 0.5f)};
}

Quat From_Columns(Vec3 x, Vec3 y, Vec3 z) {
  // m[row][col]: column 0 is the image of X.
  const float m00 = x.x, m10 = x.y, m20 = x.z;
  const float m01 = y.x, m11 = y.y, m21 = y.z;
  const float m02 = z.x, m12 = z.y, m22 = z.z;
  // The trace equals 4w² - 1, so a positive one means w is large enough to divide by. Otherwise
  // the largest diagonal element picks x, y or z as the divisor, which keeps the root away from
  // zero.
  const float trace = m00 + m11 + m22;
  Quat q;
  if (trace > 0.0f) {
    // In each branch s is four times the component taken from the diagonal. The identity has trace
    // 3, so s is 4 and w is 1; a half turn about X has trace -1, takes the m00 branch with s = 4
    // and gives x = 1.
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q;
}

// The root's parent of -1 is what Encode_Tree demands of pivot 0, and its translation and rotation
// stay at identity. Later pivots can therefore name 0 as their parent at once.
Q3DTree::Q3DTree(std::string name) : Name(std::move(name)) { Pivots.push_back({"ROOT", -1, {}, {}}); }

// The parent is stored unchecked; Encode_Tree is where a parent that does not come earlier is
// refused.
int Q3DTree::Add(const std::string& name, int parent, Vec3 translation, Quat rotation) {
  Pivots.push_back({name, parent, translation, rotation});
  return static_cast<int>(Pivots.size()) - 1;
}

// With duplicate names the first pivot wins, so a later one of the same name in any letter case
// cannot be reached by name, neither here nor in Encode_Model.
int Q3DTree::Find(const std::string& name) const {
  for (size_t i = 0; i < Pivots.size(); ++i) {
    if (strcasecmp(Pivots[i].Name.c_str(), name.c_str()) == 0) return static_cast<int>(i);
  }
  return -1;
}

Q3DShader Q3DShader::Opaque(bool textured) {
  Q3DShader s;
  s.Texturing = textured ? 1 : 0;
  return s;
}

Q3DShader Q3DShader::Alpha_Blend(bool textured) {
  Q3DShader s;
  s.DepthMask = 0;
  s.SrcBlend = 2;   // SRCALPHA
  s.DestBlend = 5;  // INVSRCALPHA
  s.Texturing = textured ? 1 : 0;
  return s;
}

// Only geometry is merged. Per-vertex lists such as VertexMaterialIds, BoneLinks and Stage1UVs
// keep their old length, and Encode_Mesh refuses them when they no longer match the vertex count,
// so fill them after the last Append. The piece must be another object, since a vector cannot
// insert its own range into itself.
void Q3DMesh::Append(const Q3DMesh& piece) {
  // Taken before the positions grow, because the piece's indices count from its own first vertex:
  // appended to a mesh of 4 vertices, its index 0 becomes 4.
  const auto base = static_cast<uint32_t>(Positions.size());
  // UVs stay one per vertex: a piece without them gets zeros, and so do earlier vertices.
  if (!piece.UVs.empty() && UVs.size() < Positions.size()) UVs.resize(Positions.size());
  Positions.insert(Positions.end(), piece.Positions.begin(), piece.Positions.end());
  Normals.insert(Normals.end(), piece.Normals.begin(), piece.Normals.end());
  if (!piece.UVs.empty()) {
    UVs.insert(UVs.end(), piece.UVs.begin(), piece.UVs.end());
  } else if (!UVs.empty()) {
    UVs.resize(Positions.size());
  }
  for (Q3DTriangle t : piece.Triangles) {
    t.A += base;
    t.B += base;
    t.C += base;
    Triangles.push_back(t);
  }
}

namespace {

constexpr float PI = std::numbers::pi_v<float>;

void Add_Vertex(Q3DMesh& m, Vec3 p, Vec3 n, Vec2 uv) {
  m.Positions.push_back(p);
  m.Normals.push_back(n);
  m.UVs.push_back(uv);
}

void Add_Tri(Q3DMesh& m, uint32_t a, uint32_t b, uint32_t c) { m.Triangles.push_back({a, b, c, 0}); }

// A four-cornered face: corners counter-clockwise seen from the side the normal points to.
void Add_Face(Q3DMesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
  const auto base = static_cast<uint32_t>(m.Positions.size());
  // v is 1 along the a-b edge and 0 along c-d, so it grows downwards on the face; Stage_UVs turns
  // it over when writing.
  Add_Vertex(m, a, n, {0, 1});
  Add_Vertex(m, b, n, {1, 1});
  Add_Vertex(m, c, n, {1, 0});
  Add_Vertex(m, d, n, {0, 0});
  // Both triangles share the a-c diagonal and keep the corners' turning direction, from which
  // Encode_Mesh derives the face normal.
  Add_Tri(m, base, base + 1, base + 2);
  Add_Tri(m, base, base + 2, base + 3);
}

}  // namespace

Q3DMesh Make_Quad(float cx, float cy, float width, float height, float z) {
  Q3DMesh m;
  const float hw = width * 0.5f, hh = height * 0.5f;
  Add_Face(m, {cx - hw, cy - hh, z}, {cx + hw, cy - hh, z}, {cx + hw, cy + hh, z}, {cx - hw, cy + hh, z}, {0, 0, 1});
  return m;
}

Q3DMesh Make_Box(Vec3 c, Vec3 size) {
  Q3DMesh m;
  const Vec3 h = size * 0.5f;
  // Corners 0 to 3 go counter-clockwise seen from above at the low z, and 4 to 7 lie directly over
  // them. The faces do not share vertices, as each needs its own normal and UVs, so a box has 24
  // vertices and 12 triangles.
  const Vec3 p[8] = {{c.x - h.x, c.y - h.y, c.z - h.z}, {c.x + h.x, c.y - h.y, c.z - h.z}, {c.x + h.x, c.y + h.y, c.z - h.z},
                     {c.x - h.x, c.y + h.y, c.z - h.z}, {c.x - h.x, c.y - h.y, c.z + h.z}, {c.x + h.x, c.y - h.y, c.z + h.z},
                     {c.x + h.x, c.y + h.y, c.z + h.z}, {c.x - h.x, c.y + h.y, c.z + h.z}};
  Add_Face(m, p[4], p[5], p[6], p[7], {0, 0, 1});   // top
  // The bottom is listed backwards so that it is counter-clockwise when seen from below.
  Add_Face(m, p[3], p[2], p[1], p[0], {0, 0, -1});  // bottom
  Add_Face(m, p[0], p[1], p[5], p[4], {0, -1, 0});
  Add_Face(m, p[1], p[2], p[6], p[5], {1, 0, 0});
  Add_Face(m, p[2], p[3], p[7], p[6], {0, 1, 0});
  Add_Face(m, p[3], p[0], p[4], p[7], {-1, 0, 0});
  return m;
}

Q3DMesh Make_Disc(Vec3 c, float radius, int segments) {
  Q3DMesh m;
  // Fewer than 3 segments would enclose no area, and 0 would divide by zero below.
  segments = std::max(segments, 3);
  Add_Vertex(m, c, {0, 0, 1}, {0.5f, 0.5f});
  for (int i = 0; i < segments; ++i) {
    const float a = 2.0f * PI * float(i) / float(segments);
    const float ca = std::cos(a), sa = std::sin(a);
    Add_Vertex(m, {c.x + radius * ca, c.y + radius * sa, c.z}, {0, 0, 1}, {0.5f + 0.5f * ca, 0.5f - 0.5f * sa});
  }
  // Vertex 0 is the centre and the rim starts at 1. The remainder closes the fan: with 8 segments
  // the last triangle is (0, 8, 1).
  for (int i = 0; i < segments; ++i) Add_Tri(m, 0, uint32_t(1 + i), uint32_t(1 + (i + 1) % segments));
  return m;
}

Q3DMesh Make_Cylinder(Vec3 base, float radius, float height, int segments) {
  Q3DMesh m;
  segments = std::max(segments, 3);
  // The loop runs one step past the last segment to repeat the first column with u = 1; reusing
  // column 0 would squeeze the whole texture backwards into the last segment.
  for (int i = 0; i <= segments; ++i) {
    const float a = 2.0f * PI * float(i) / float(segments);
    const Vec3 n{std::cos(a), std::sin(a), 0};
    const float u = float(i) / float(segments);
    Add_Vertex(m, {base.x + radius * n.x, base.y + radius * n.y, base.z}, n, {u, 1});
    Add_Vertex(m, {base.x + radius * n.x, base.y + radius * n.y, base.z + height}, n, {u, 0});
  }
  for (int i = 0; i < segments; ++i) {
    // Each column holds its bottom vertex at 2i and its top at 2i + 1, so k + 2 and k + 3 are the
    // next column's pair.
    const auto k = uint32_t(2 * i);
    Add_Tri(m, k, k + 2, k + 3);
    Add_Tri(m, k, k + 3, k + 1);
  }
  Q3DMesh top = Make_Disc({base.x, base.y, base.z + height}, radius, segments);
  m.Append(top);
  Q3DMesh bottom = Make_Disc(base, radius, segments);
  // Make_Disc faces up, so the lower cap needs both its normals turned and two corners of each
  // triangle swapped; changing only one would make the stored vertex normals and the winding
  // disagree.
  for (Vec3& n : bottom.Normals) n = {0, 0, -1};
  for (Q3DTriangle& t : bottom.Triangles) std::swap(t.B, t.C);
  m.Append(bottom);
  return m;
}

// Builds rings + 1 rows of segments + 1 vertices, the last column repeating the first for the
// texture seam. With 4 rings and 8 segments that is 45 vertices and 48 triangles. All radii must
// be non-zero because the normals divide by them.
Q3DMesh Make_Ellipsoid(Vec3 c, Vec3 r, int rings, int segments) {
  Q3DMesh m;
  rings = std::max(rings, 2);
  segments = std::max(segments, 3);
  for (int i = 0; i <= rings; ++i) {
    const float phi = PI * float(i) / float(rings);  // 0 at the top
    for (int j = 0; j <= segments; ++j) {
      const float theta = 2.0f * PI * float(j) / float(segments);
      const Vec3 n{std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi)};
      // Dividing the sphere direction by the radii gives the true surface normal; the direction
      // itself would lean wrongly wherever the radii differ.
      Add_Vertex(m, {c.x + r.x * n.x, c.y + r.y * n.y, c.z + r.z * n.z}, Normalized({n.x / r.x, n.y / r.y, n.z / r.z}),
                 {float(j) / float(segments), float(i) / float(rings)});
    }
  }
  const auto row = uint32_t(segments + 1);
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < segments; ++j) {
      const uint32_t a = uint32_t(i) * row + uint32_t(j);
      // All vertices of the first row meet at the top pole and those of the last row at the bottom
      // one, so one of the two triangles of a cell there would have no area and is left out.
      if (i > 0) Add_Tri(m, a, a + row, a + 1);
      if (i < rings - 1) Add_Tri(m, a + 1, a + row, a + row + 1);
    }
  }
  return m;
}

// The axis number serves directly as the channel type, so it must be 0, 1 or 2. The values start
// at frame 0, one per frame.
void Q3DRawAnim::Add_Translation(int pivot, int axis, const std::vector<float>& values) {
  Channels.push_back({0, static_cast<uint16_t>(axis), static_cast<uint16_t>(pivot), values});
}

void Q3DRawAnim::Add_Rotation(int pivot, const std::vector<Quat>& values) {
  Q3DChannel ch{0, 6, static_cast<uint16_t>(pivot), {}};
  // Quaternions are flattened as x, y, z, w, which is why Encode_Anim counts four floats per frame
  // for type 6.
  for (const Quat& q : values) ch.Data.insert(ch.Data.end(), {q.x, q.y, q.z, q.w});
  Channels.push_back(std::move(ch));
}

void Q3DModel::Add_Part(Q3DMesh mesh, int parent, Vec3 pivot_translation) {
  // A pivot that already has the mesh's name is kept as it is, and the parent and translation
  // given here are then ignored.
  if (Tree.Find(mesh.Name) < 0) Tree.Add(mesh.Name, parent, pivot_translation);
  mesh.Container = Name;
  Meshes.push_back(std::move(mesh));
}

namespace {

// Returns false in every case so that callers can report and leave in one statement; a null error
// pointer just drops the text.
bool Fail(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

bool Name_Fits(const std::string& name, const char* what, std::string* error) {
  // The limit is strict to keep one byte of the 16 for the terminating zero. A zero byte inside a
  // name would end it early for anyone reading it as a zero-ended string.
  if (name.size() < Q3D_NAME_LENGTH && name.find('\0') == std::string::npos) return true;
  return Fail(error, std::string(what) + " name \"" + name + "\" is longer than 15 characters");
}

// Collects chunks through the project's chunk writer into memory.
class ChunkOut {
 public:
  ChunkOut() : Writer(&File) {}
  // The writer is called before Ok is tested, so begins and ends stay paired even after a failure,
  // and Ok never returns to true once it is false.
  bool Begin(uint32_t id) { return Ok = Writer.Begin_Chunk(id) && Ok; }
  bool End() { return Ok = Writer.End_Chunk() && Ok; }
  bool Put(uint32_t id, const ByteVector& payload) {
    Begin(id);
    // An empty payload still produces a chunk, just without content. A short write is remembered
    // in Ok and surfaces in Finish, so encoders need not check each Put.
    if (!payload.empty() && Writer.Write(payload.data(), static_cast<uint32_t>(payload.size())) != payload.size()) Ok = false;
    return End();
  }
  // A depth other than 0 means some Begin has no End. The bytes are added behind what the buffer
  // already holds, and on failure this call adds nothing.
  bool Finish(ByteVector& out, std::string* error) {
    if (!Ok || Writer.Cur_Chunk_Depth() != 0) return Fail(error, "chunk writer failed");
    out.insert(out.end(), File.Data.begin(), File.Data.end());
    return true;
  }

 private:
  // Must stay declared before Writer, whose constructor takes its address: members are built in
  // declaration order and destroyed in reverse.
  MemoryFileClass File;
  ChunkWriterClass Writer;
  bool Ok = true;
};

void Put_Vec3(ByteWriter& w, Vec3 v) {
  w.F32(v.x);
  w.F32(v.y);
  w.F32(v.z);
}

void Put_Color(ByteWriter& w, Q3DColor c) {
  w.U8(c.R);
  w.U8(c.G);
  w.U8(c.B);
  // A fourth byte pads the colour to 32 bits.
  w.U8(0);
}

}  // namespace

bool Encode_Tree(const Q3DTree& tree, ByteVector& out, std::string* error) {
  if (!Name_Fits(tree.Name, "tree", error)) return false;
  if (tree.Pivots.empty() || tree.Pivots[0].Parent != -1) return Fail(error, "tree " + tree.Name + " needs a root pivot 0");
  ByteWriter header;
  header.U32(Q3D_VERSION);
  header.Fixed_Name(tree.Name, 16);
  header.U32(static_cast<uint32_t>(tree.Pivots.size()));
  Put_Vec3(header, {});
  ByteWriter pivots;
  for (size_t i = 0; i < tree.Pivots.size(); ++i) {
    const Q3DPivot& p = tree.Pivots[i];
    if (!Name_Fits(p.Name, "pivot", error)) return false;
    // Parents must come first, so that one forward pass over the pivots can place each from an
    // already placed parent. Pivot 2 may hang on 0 or 1, but not on itself or on 3.
    if (i > 0 && (p.Parent < 0 || size_t(p.Parent) >= i)) {
      return Fail(error, "pivot " + p.Name + " of tree " + tree.Name + " has no earlier parent");
    }
    pivots.Fixed_Name(p.Name, 16);
    pivots.U32(i == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(p.Parent));
    Put_Vec3(pivots, p.Translation);
    Put_Vec3(pivots, {});  // Euler angles: not read
    pivots.F32(p.Rotation.x);
    pivots.F32(p.Rotation.y);
    pivots.F32(p.Rotation.z);
    pivots.F32(p.Rotation.w);
  }
  ChunkOut c;
  c.Begin(0x100);
  c.Put(0x101, header.Data);
  c.Put(0x102, pivots.Data);
  c.End();
  return c.Finish(out, error);
}

namespace {

// A stage's coordinates, v stored as 1 - v; vertices without a pair get (0, 0).
ByteVector Stage_UVs(const std::vector<Vec2>& coords, size_t vertices) {
  ByteWriter uvs;
  for (size_t i = 0; i < vertices; ++i) {
    // The fallback pair is turned over like the others, so a vertex without coordinates is stored
    // as (0, 1). This is what a textured mesh with no UVs gets throughout.
    const Vec2 uv = i < coords.size() ? coords[i] : Vec2{};
    uvs.F32(uv.x);
    uvs.F32(1.0f - uv.y);
  }
  return uvs.Data;
}

}  // namespace

namespace {

// The bits of a material's attributes that hold the mapping code of stage 0 and stage 1.
constexpr uint32_t MAPPING_BITS[2] = {0x00FF0000u, 0x0000FF00u};

std::string Number(float value) {
  char text[32];
  // Six significant digits without trailing zeros: 0.5 gives 0.5 and 1 gives 1. Even the longest
  // result with sign and exponent fits the buffer.
  std::snprintf(text, sizeof text, "%g", double(value));
  return text;
}

}  // namespace

Q3DMapper Q3DMapper::Linear_Offset(float u_per_sec, float v_per_sec, float u_offset, float v_offset, float u_scale,
                                   float v_scale) {
  // All six keys are written even at their defaults, one per line. Rates of 0.5 and 0 alone give
  // UPerSec=0.5, VPerSec=0, both offsets 0 and both scales 1.
  return {Q3D_MAPPING_LINEAR_OFFSET, "UPerSec=" + Number(u_per_sec) + "\nVPerSec=" + Number(v_per_sec) + "\nUOffset=" +
                                         Number(u_offset) + "\nVOffset=" + Number(v_offset) + "\nUScale=" +
                                         Number(u_scale) + "\nVScale=" + Number(v_scale) + "\n"};
}

Q3DMapper Q3DMapper::Grid(int log2_width, float fps, int last_frame) {
  return {Q3D_MAPPING_GRID, "Log2Width=" + std::to_string(log2_width) + "\nFPS=" + Number(fps) + "\nLast=" +
                                std::to_string(last_frame) + "\n"};
}

// All checks come before the first chunk, and the bytes reach the output only in Finish, so a
// refused mesh leaves the output as it was. Missing materials and shaders are replaced by one
// default each, which gives the id lists something to point to.
bool Encode_Mesh(const Q3DMesh& mesh, ByteVector& out, std::string* error) {
  if (!Name_Fits(mesh.Name, "mesh", error) || !Name_Fits(mesh.Container, "container", error)) return false;
  const size_t nv = mesh.Positions.size();
  if (nv > 0xFFFF) return Fail(error, "mesh " + mesh.Name + " has more than 65535 vertices");
  if (!mesh.Normals.empty() && mesh.Normals.size() != nv) return Fail(error, "mesh " + mesh.Name + ": normal count");
  if (!mesh.UVs.empty() && mesh.UVs.size() != nv) return Fail(error, "mesh " + mesh.Name + ": UV count");
  if (!mesh.Stage1Texture.empty() && (mesh.Textures.empty() || mesh.Stage1UVs.size() != nv)) {
    return Fail(error, "mesh " + mesh.Name + ": a second stage needs a first texture and one coordinate pair per vertex");
  }
  // The triangle loop further down indexes Positions with these values unchecked, so this must run
  // first.
  for (const Q3DTriangle& t : mesh.Triangles) {
    if (t.A >= nv || t.B >= nv || t.C >= nv) return Fail(error, "mesh " + mesh.Name + ": triangle index outside the vertices");
  }
  const bool skin = !mesh.BoneLinks.empty();
  // Only the count can be verified, as a mesh does not know its tree; the caller has to keep each
  // link inside the pivots of the tree it will be bound to.
  if (skin && mesh.BoneLinks.size() != nv) return Fail(error, "mesh " + mesh.Name + ": bone link count");
  std::vector<Q3DVertexMaterial> materials = mesh.Materials;
  // Added before the id check, so ids given without any materials are valid only if they are 0.
  if (materials.empty()) materials.push_back({});
  if (!mesh.VertexMaterialIds.empty()) {
    if (mesh.VertexMaterialIds.size() != nv) return Fail(error, "mesh " + mesh.Name + ": material id count");
    for (uint32_t id : mesh.VertexMaterialIds) {
      if (id >= materials.size()) return Fail(error, "mesh " + mesh.Name + ": material id outside the materials");
    }
  }
  for (const Q3DVertexMaterial& m : materials) {
    for (int stage = 0; stage < 2; ++stage) {
      const Q3DMapper& mapper = m.Mappers[stage];
      // The mapper's code is later combined with the attributes by OR, so leftover bits would
      // change it: code 4 over a leftover 3 would come out as 7, a different mapping.
      if ((m.Attributes & MAPPING_BITS[stage]) != 0)
        return Fail(error, "mesh " + mesh.Name + ": material " + m.Name + " sets a mapping code in its attributes; give it as a mapper");
      if (mapper.Code == 0 && !mapper.Args.empty())
        return Fail(error, "mesh " + mesh.Name + ": material " + m.Name + " has mapper arguments without a mapping code");
    }
  }
  std::vector<Q3DShader> shaders = mesh.Shaders;
  if (shaders.empty()) shaders.push_back(Q3DShader::Opaque(!mesh.Textures.empty()));

  Vec3 lo{}, hi{};
  // Starting from a real vertex keeps the origin out of the box: a mesh spanning x 5 to 7 must not
  // get a box from 0. Without vertices everything stays zero.
  if (nv > 0) lo = hi = mesh.Positions[0];
  for (const Vec3& p : mesh.Positions) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  const Vec3 centre = (lo + hi) * 0.5f;
  float radius = 0.0f;
  // The sphere is centred on the box, not fitted more tightly: a cube with sides of 2 gets a
  // radius of about 1.73.
  for (const Vec3& p : mesh.Positions) radius = std::max(radius, std::sqrt(Dot(p - centre, p - centre)));

  ByteWriter header;
  header.U32(Q3D_MESH_VERSION);
  // A skin replaces whatever geometry type is in bits 16 to 23 and keeps the other attributes:
  // 0x2000 becomes 0x22000.
  header.U32(skin ? (mesh.Attributes & ~0x00FF0000u) | Q3D_GEOMETRY_SKIN : mesh.Attributes);
  header.Fixed_Name(mesh.Name, 16);
  header.Fixed_Name(mesh.Container, 16);
  header.U32(static_cast<uint32_t>(mesh.Triangles.size()));
  header.U32(static_cast<uint32_t>(nv));
  header.U32(0);  // legacy material count
  header.U32(0);
  // The cast keeps the bit pattern, so a level of -1 is stored as 255.
  header.U8(static_cast<uint8_t>(mesh.SortLevel));
  header.Zeros(3 + 16);
  Put_Vec3(header, lo);
  Put_Vec3(header, hi);
  Put_Vec3(header, centre);
  header.F32(radius);

  ByteWriter positions, normals, triangles;
  for (const Vec3& p : mesh.Positions) Put_Vec3(positions, p);
  for (const Vec3& n : mesh.Normals) Put_Vec3(normals, n);
  for (const Q3DTriangle& t : mesh.Triangles) {
    const Vec3 a = mesh.Positions[t.A], b = mesh.Positions[t.B], c = mesh.Positions[t.C];
    // The normal comes from the winding, not from the vertex normals, and together with its dot
    // product with a corner it describes the triangle's plane: a quad at z = 2 facing up gives (0,
    // 0, 1) and 2.
    const Vec3 n = Normalized(Cross(b - a, c - a));
    triangles.U32(t.A);
    triangles.U32(t.B);
    triangles.U32(t.C);
    triangles.U32(t.Surface);
    Put_Vec3(triangles, n);
    triangles.F32(Dot(n, a));
  }

  ByteWriter info;
  info.U32(1);
  info.U32(static_cast<uint32_t>(materials.size()));
  info.U32(static_cast<uint32_t>(shaders.size()));
  const bool two_stages = !mesh.Stage1Texture.empty();
  std::vector<std::string> textures = mesh.Textures;
  // The second stage's texture goes last, so its index is the list's size minus one; with one
  // first-stage texture that is 1.
  if (two_stages) textures.push_back(mesh.Stage1Texture);
  info.U32(static_cast<uint32_t>(textures.size()));

  ByteWriter shader_records;
  for (const Q3DShader& s : shaders) {
    // The bytes follow the record's layout, not the order of the struct's fields: DestBlend sits
    // at byte 3 and SrcBlend at byte 7. Bytes without a field are zero.
    const uint8_t record[16] = {s.DepthCompare, s.DepthMask, 0, s.DestBlend, 0, s.PrimaryGradient, s.SecondaryGradient, s.SrcBlend,
                                s.Texturing, 0, 0, 0, s.AlphaTest, s.DetailColor, s.DetailAlpha, 0};
    shader_records.Raw(record, 16);
  }

  ChunkOut c;
  c.Begin(0x0000);
  c.Put(0x001F, header.Data);
  c.Put(0x0002, positions.Data);
  if (!mesh.Normals.empty()) c.Put(0x0003, normals.Data);
  if (skin) {
    // One 8-byte influence a vertex: the bone's index, the rest unused.
    ByteWriter influences;
    for (uint16_t bone : mesh.BoneLinks) {
      influences.U16(bone);
      influences.Zeros(6);
    }
    c.Put(0x000E, influences.Data);
  }
  c.Put(0x0020, triangles.Data);
  c.Put(0x0028, info.Data);
  c.Put(0x0029, shader_records.Data);
  c.Begin(0x002A);
  for (const Q3DVertexMaterial& m : materials) {
    c.Begin(0x002B);
    ByteWriter name;
    name.Z_String(m.Name);
    c.Put(0x002C, name.Data);
    ByteWriter rec;
    // Stage 0's code lands in bits 16 to 23 and stage 1's in bits 8 to 15: code 4 on stage 0 adds
    // 0x40000, code 7 on stage 1 adds 0x700.
    rec.U32(m.Attributes | uint32_t(m.Mappers[0].Code) << 16 | uint32_t(m.Mappers[1].Code) << 8);
    Put_Color(rec, m.Ambient);
    Put_Color(rec, m.Diffuse);
    Put_Color(rec, m.Specular);
    Put_Color(rec, m.Emissive);
    rec.F32(m.Shininess);
    rec.F32(m.Opacity);
    rec.F32(m.Translucency);
    c.Put(0x002D, rec.Data);
    for (int stage = 0; stage < 2; ++stage) {
      if (m.Mappers[stage].Args.empty()) continue;
      ByteWriter args;
      args.Z_String(m.Mappers[stage].Args);
      c.Put(stage == 0 ? 0x002E : 0x002F, args.Data);
    }
    c.End();
  }
  c.End();
  if (!textures.empty()) {
    c.Begin(0x0030);
    for (const std::string& t : textures) {
      c.Begin(0x0031);
      ByteWriter name;
      name.Z_String(t);
      c.Put(0x0032, name.Data);
      c.End();
    }
    c.End();
  }
  c.Begin(0x0038);
  ByteWriter ids;
  if (mesh.VertexMaterialIds.empty()) {
    // A single id stands for all vertices; otherwise there is exactly one per vertex. The shader
    // and texture id lists below use the same short form.
    ids.U32(0);
  } else {
    for (uint32_t id : mesh.VertexMaterialIds) ids.U32(id);
  }
  c.Put(0x0039, ids.Data);
  ByteWriter shader_ids;
  shader_ids.U32(0);
  c.Put(0x003A, shader_ids.Data);
  if (!mesh.Textures.empty()) {
    c.Begin(0x0048);
    ByteWriter tex_ids;
    tex_ids.U32(0);
    c.Put(0x0049, tex_ids.Data);
    c.Put(0x004A, Stage_UVs(mesh.UVs, nv));
    c.End();
  }
  if (two_stages) {
    c.Begin(0x0048);
    ByteWriter tex_ids;
    tex_ids.U32(static_cast<uint32_t>(textures.size() - 1));
    c.Put(0x0049, tex_ids.Data);
    c.Put(0x004A, Stage_UVs(mesh.Stage1UVs, nv));
    c.End();
  }
  c.End();
  c.End();
  return c.Finish(out, error);
}

// The tree is not written, only named, and it is used to check the pivot indices. It must
// therefore be the same tree the file's reader will find under that name.
bool Encode_HModel(const std::string& name, const Q3DTree& tree, const std::vector<Q3DHModelNode>& nodes, ByteVector& out,
                   std::string* error) {
  if (!Name_Fits(name, "model", error) || !Name_Fits(tree.Name, "tree", error)) return false;
  if (nodes.size() > 0xFFFF) return Fail(error, "model " + name + " has too many parts");
  ByteWriter header;
  header.U32(Q3D_VERSION);
  header.Fixed_Name(name, 16);
  header.Fixed_Name(tree.Name, 16);
  header.U16(static_cast<uint16_t>(nodes.size()));
  header.U16(0);
  ChunkOut c;
  c.Begin(0x300);
  c.Put(0x301, header.Data);
  for (const Q3DHModelNode& n : nodes) {
    if (!Name_Fits(n.RenderObjName, "part", error)) return false;
    if (n.Pivot < 0 || size_t(n.Pivot) >= tree.Pivots.size()) return Fail(error, "part " + n.RenderObjName + " of " + name + " has no pivot");
    ByteWriter node;
    node.Fixed_Name(n.RenderObjName, 16);
    node.U16(static_cast<uint16_t>(n.Pivot));
    c.Put(0x302, node.Data);
  }
  c.End();
  return c.Finish(out, error);
}

bool Encode_Anim(const Q3DRawAnim& anim, ByteVector& out, std::string* error) {
  if (!Name_Fits(anim.Name, "animation", error) || !Name_Fits(anim.TreeName, "tree", error)) return false;
  if (anim.NumFrames == 0 || anim.NumFrames > 0xFFFF || anim.FrameRate == 0) {
    return Fail(error, "animation " + anim.Name + " needs 1 to 65535 frames and a frame rate");
  }
  ByteWriter header;
  header.U32(Q3D_VERSION);
  header.Fixed_Name(anim.Name, 16);
  header.Fixed_Name(anim.TreeName, 16);
  header.U32(anim.NumFrames);
  header.U32(anim.FrameRate);
  ChunkOut c;
  c.Begin(0x200);
  c.Put(0x201, header.Data);
  for (const Q3DChannel& ch : anim.Channels) {
    // Type 6 takes four floats a frame and each other type one, so 120 floats of type 6 cover 30
    // frames.
    const uint16_t len = ch.Type == 6 ? 4 : 1;
    if (ch.Data.empty() || ch.Data.size() % len != 0) return Fail(error, "animation " + anim.Name + ": channel data");
    const size_t frames = ch.Data.size() / len;
    if (ch.FirstFrame + frames > anim.NumFrames) return Fail(error, "animation " + anim.Name + ": channel longer than the animation");
    ByteWriter w;
    w.U16(ch.FirstFrame);
    // The last frame is inclusive: 30 frames from 0 end at 29. The check above bounds it by
    // NumFrames, which is at most 65535, so the cast loses nothing.
    w.U16(static_cast<uint16_t>(ch.FirstFrame + frames - 1));
    w.U16(len);
    w.U16(ch.Type);
    w.U16(ch.Pivot);
    w.U16(0);
    for (float f : ch.Data) w.F32(f);
    c.Put(0x202, w.Data);
  }
  c.End();
  return c.Finish(out, error);
}

// Recurses into nested models first, then writes this model's own tree and meshes, collecting a
// node for each piece. The hierarchy model has to wait until the end because it lists them all.
bool Encode_Model(const Q3DModel& model, ByteVector& out, std::string* error) {
  std::vector<Q3DHModelNode> nodes;
  const std::string prefix = model.Name + ".";
  for (const Q3DModel& inner : model.Nested) {
    // Strips this model's name and the period: inside SHIP, a nested SHIP.ARM yields the pivot
    // name ARM. The prefix comparison is case-sensitive, while the pivot lookup is not. A name
    // without the prefix, or with nothing after it, yields an empty string and is refused.
    const std::string pivot_name = inner.Name.rfind(prefix, 0) == 0 ? inner.Name.substr(prefix.size()) : std::string();
    const int pivot = pivot_name.empty() ? -1 : model.Tree.Find(pivot_name);
    if (pivot < 0) return Fail(error, "nested model " + inner.Name + " of " + model.Name + " is not named after a pivot of it");
    if (!Encode_Model(inner, out, error)) return false;
    nodes.push_back({pivot_name, pivot});
  }
  if (!Encode_Tree(model.Tree, out, error)) return false;
  for (const Q3DMesh& m : model.Meshes) {
    const int pivot = model.Tree.Find(m.Name);
    if (pivot < 0) return Fail(error, "part " + m.Name + " of " + model.Name + " has no pivot of its name");
    Q3DMesh named = m;
    // Set again on a copy, so meshes pushed straight into Meshes, or added before the model was
    // named, still carry the right container.
    named.Container = model.Name;
    if (!Encode_Mesh(named, out, error)) return false;
    nodes.push_back({m.Name, pivot});
  }
  // This return also skips the bounds box, which would have no hierarchy model to name it.
  if (nodes.empty()) return true;
  if (model.HasBounds) {
    if (!Encode_Box(model.Name + ".BOUNDINGBOX", model.Bounds.Centre, model.Bounds.Extent, out, error)) return false;
    // The box chunk carries the full name, but the node lists only the part after the period, as
    // for meshes. Pivot 0 is the root.
    nodes.push_back({"BOUNDINGBOX", 0});
  }
  return Encode_HModel(model.Name, model.Tree, nodes, out, error);
}

bool Encode_Box(const std::string& name, Vec3 centre, Vec3 extent, ByteVector& out, std::string* error) {
  // The field is twice as long as the others because it holds a full name: 15 characters, a
  // period, 15 more and the terminating zero make 32.
  if (name.size() >= 32) return Fail(error, "box name \"" + name + "\" is longer than 31 characters");
  ByteWriter w;
  w.U32(0);
  w.U32(1);  // oriented, no collision types
  w.Fixed_Name(name, 32);
  Put_Color(w, {255, 255, 255});
  Put_Vec3(w, centre);
  Put_Vec3(w, extent);
  ChunkOut chunks;
  chunks.Put(0x0740, w.Data);
  return chunks.Finish(out, error);
}

// Unlike Encode_Model, the pivots come as indices and not from the part names, so several parts
// can share one pivot. The indices are checked only in Encode_HModel, after the meshes have been
// appended.
bool Encode_Bound_Model(const std::string& name, const Q3DTree& tree, const std::vector<std::pair<Q3DMesh, int>>& parts,
                        ByteVector& out, std::string* error, const Q3DBounds* bounds) {
  std::vector<Q3DHModelNode> nodes;
  for (const auto& [mesh, pivot] : parts) {
    Q3DMesh named = mesh;
    named.Container = name;
    if (!Encode_Mesh(named, out, error)) return false;
    nodes.push_back({mesh.Name, pivot});
  }
  if (bounds != nullptr) {
    if (!Encode_Box(name + ".BOUNDINGBOX", bounds->Centre, bounds->Extent, out, error)) return false;
    nodes.push_back({"BOUNDINGBOX", 0});
  }
  return Encode_HModel(name, tree, nodes, out, error);
}
