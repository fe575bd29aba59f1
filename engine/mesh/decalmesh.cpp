/*
 * Collects the triangles that decals cover on one mesh and draws them as an extra layer. The rigid
 * kind clips the chosen triangles to the decal box and stores finished positions and normals; the
 * skinned kind stores vertex numbers and fetches the posed vertices at each Render. Both append to
 * parallel arrays, per polygon and per vertex, and a DecalRecord marks the run of one decal.
 * Remove_Decal cuts out that run and moves the later ones down. Runs must stay contiguous and in
 * creation order, since removal and the batching in Draw rely on it.
 */
#include "engine/mesh/decalmesh.h"

#include <algorithm>
#include <cmath>

#include "base/report/debug_report.h"
#include "engine/core/decal.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/matpass.h"
#include "engine/math/matrix4.h"

namespace {

// A convex polygon with a normal per vertex, for the rigid clipper.
struct ClipPolygon {
  // Both arrays stay equally long: entry i of each describes the same corner.
  std::vector<Vector3> Positions;
  std::vector<Vector3> Normals;
  void Clear() {
    Positions.clear();
    Normals.clear();
  }
  size_t Count() const { return Positions.size(); }
};

// Working storage shared by all decal meshes (main thread only).
ClipPolygon ClipA, ClipB;
// Holds the pose of the skin rendered last. The contents are meaningful only between
// Get_Deformed_Vertices and the end of the Draw that follows it.
std::vector<Vector3> DeformedPositions, DeformedNormals;

// The part of the polygon where normal . p > distance (points on the plane are outside), each
// vertex carrying its normal; normals of cut points are interpolated, not normalised.
void Clip_Polygon(const ClipPolygon& in, const Vector3& normal, float distance, ClipPolygon& out) {
  // in and out must be different objects, because out is emptied before in is read.
  out.Clear();
  const size_t n = in.Count();
  if (n < 3) return;
  size_t prev = n - 1;
  for (size_t cur = 0; cur < n; ++cur) {
    const Vector3& a = in.Positions[prev];
    const Vector3& b = in.Positions[cur];
    const float da = Vector3::Dot_Product(normal, a) - distance;
    const float db = Vector3::Dot_Product(normal, b) - distance;
    const bool a_in = da > 0.0f, b_in = db > 0.0f;
    if (a_in != b_in) {
      // The two sides differ here, so the divisor is not zero. With da = -1 and db = 3, t is 0.25,
      // a quarter of the way from a to b. A corner a exactly on the plane counts as outside and
      // gives t = 0, so the cut point is a itself.
      const float t = -da / (db - da);
      out.Positions.push_back(a + (b - a) * t);
      const Vector3& na = in.Normals[prev];
      out.Normals.push_back(na + (in.Normals[cur] - na) * t);
    }
    // The cut point goes in before b, which keeps the corners in their winding order.
    if (b_in) {
      out.Positions.push_back(b);
      out.Normals.push_back(in.Normals[cur]);
    }
    prev = cur;
  }
}

Vector3 Normalized_Or_Zero(const Vector3& v) {
  const float len = v.Length();
  return len > 0.0f ? v * (1.0f / len) : Vector3(0, 0, 0);
}

// Gives memory back only below a quarter of the capacity: with room for 64, 15 entries shrink and
// 16 do not. This avoids reallocating at every small removal.
template <class T>
void Shrink_If_Sparse(std::vector<T>& v) {
  if (v.size() < v.capacity() / 4) v.shrink_to_fit();
}

// Whether n more vertices and p more polygons still fit the 16-bit counts.
bool Fits(size_t vertices, size_t polygons, size_t add_vertices, size_t add_polygons) {
  return vertices + add_vertices <= size_t(DecalMeshClass::MAX_VERTICES) &&
         polygons + add_polygons <= size_t(DecalMeshClass::MAX_POLYGONS);
}

// Holds a reference on the generator's pass while a decal is made.
struct PassReference {
  explicit PassReference(MaterialPassClass* p) : Pass(p) {
    if (Pass) Pass->Add_Ref();
  }
  ~PassReference() {
    if (Pass) Pass->Release_Ref();
  }
  // A copy would release the pass a second time without having added a reference.
  PassReference(const PassReference&) = delete;
  PassReference& operator=(const PassReference&) = delete;
  MaterialPassClass* Pass;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The shared part

DecalMeshClass::DecalMeshClass(MeshClass* parent, DecalSystemBaseClass* system)
    : ParentMesh(parent), DecalSystem(system) {}

// Reports every remaining decal to its system, then gives back the references taken by Add_Polygon
// and Add_Vertex_Attributes, one per array entry.
DecalMeshClass::~DecalMeshClass() {
  if (DecalSystem)
    for (const DecalRecord& d : Decals) DecalSystem->Mesh_Removed(d.DecalID, ParentMesh);
  for (TextureBaseClass* t : Textures)
    if (t) t->Release_Ref();
  for (VertexMaterialBaseClass* m : VertexMaterials)
    if (m) m->Release_Ref();
}

// Takes one reference per polygon, not per texture, so a texture on 8 polygons is held 8 times and
// Remove_Decal can release entry by entry. A null texture is stored too, to keep the three arrays
// in step.
void DecalMeshClass::Add_Polygon(const TriIndex& poly, uint32_t shader, TextureBaseClass* texture) {
  Polys.push_back(poly);
  Shaders.push_back(shader);
  if (texture) texture->Add_Ref();
  Textures.push_back(texture);
}

// The caller must also append the vertex itself, to Positions and Normals or to VertexIndices, so
// that index i means the same vertex in all per-vertex arrays.
void DecalMeshClass::Add_Vertex_Attributes(VertexMaterialBaseClass* material, const Vector2& uv) {
  if (material) material->Add_Ref();
  VertexMaterials.push_back(material);
  UVs.push_back(uv);
}

// Removes the first record with this id, and returns false with nothing changed if there is none.
// The decal system is not told from here, unlike in the destructor.
bool DecalMeshClass::Remove_Decal(uint32_t decal_id) {
  const auto found = std::find_if(Decals.begin(), Decals.end(), [&](const DecalRecord& d) { return d.DecalID == decal_id; });
  if (found == Decals.end()) return false;
  const DecalRecord gone = *found;
  const size_t first_poly = gone.FirstPolygon, polys = gone.PolygonCount;
  const size_t first_vertex = gone.FirstVertex, vertices = gone.VertexCount;

  Polys.erase(Polys.begin() + ptrdiff_t(first_poly), Polys.begin() + ptrdiff_t(first_poly + polys));
  // The removed polygons are already gone, so the indices left lie either below first_vertex or
  // past the removed run. If vertices 4 to 7 go, index 3 stays and index 8 becomes 4.
  for (TriIndex& t : Polys) {
    if (t.I > first_vertex) t.I = uint16_t(t.I - vertices);
    if (t.J > first_vertex) t.J = uint16_t(t.J - vertices);
    if (t.K > first_vertex) t.K = uint16_t(t.K - vertices);
  }
  // References are released while the entries still exist; the erasing below would lose the
  // pointers.
  for (size_t i = first_poly; i < first_poly + polys; ++i)
    if (Textures[i]) Textures[i]->Release_Ref();
  for (size_t i = first_vertex; i < first_vertex + vertices; ++i)
    if (VertexMaterials[i]) VertexMaterials[i]->Release_Ref();
  Textures.erase(Textures.begin() + ptrdiff_t(first_poly), Textures.begin() + ptrdiff_t(first_poly + polys));
  Shaders.erase(Shaders.begin() + ptrdiff_t(first_poly), Shaders.begin() + ptrdiff_t(first_poly + polys));
  VertexMaterials.erase(VertexMaterials.begin() + ptrdiff_t(first_vertex),
                        VertexMaterials.begin() + ptrdiff_t(first_vertex + vertices));
  UVs.erase(UVs.begin() + ptrdiff_t(first_vertex), UVs.begin() + ptrdiff_t(first_vertex + vertices));
  // The derived class drops the same range from its own vertex arrays, which keeps them aligned
  // with UVs.
  Erase_Vertices(first_vertex, vertices);

  // Only later records move, as runs are stored in creation order.
  for (auto it = found + 1; it != Decals.end(); ++it) {
    it->FirstPolygon = uint16_t(it->FirstPolygon - gone.PolygonCount);
    it->FirstVertex = uint16_t(it->FirstVertex - gone.VertexCount);
  }
  Decals.erase(found);

  Shrink_If_Sparse(Polys);
  Shrink_If_Sparse(Shaders);
  Shrink_If_Sparse(Textures);
  Shrink_If_Sparse(VertexMaterials);
  Shrink_If_Sparse(UVs);
  Shrink_If_Sparse(Decals);
  Shrink_Vertex_Arrays();
  return true;
}

// Writes all decals of the mesh into one dynamic vertex and one index buffer, then issues a draw
// call per run of equal state. The derived class supplies positions and normals through
// Get_Draw_Vertex, in the space that world maps from.
void DecalMeshClass::Draw(const Matrix3x4& world) {
  DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(world));
  const size_t vertex_count = UVs.size();
  const size_t poly_count = Polys.size();
  if (vertex_count == 0 || poly_count == 0) return;

  VertexBufferLockClass vertices(2, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2, uint16_t(vertex_count));
  {
    // The inner block ends the lock before the buffer is used for drawing.
    VertexBufferLockClass::WriteLockClass lock(&vertices);
    VertexFormatXYZNDUV2* out = lock.Get_Formatted_Vertex_Array();
    if (!out) return;
    for (size_t i = 0; i < vertex_count; ++i, ++out) {
      Vector3 p, n;
      Get_Draw_Vertex(i, p, n);
      *out = {p.x, p.y, p.z, n.x, n.y, n.z, 0xFFFFFFFFu, UVs[i].x, UVs[i].y, 0.0f, 0.0f};
    }
  }
  IndexBufferLockClass indices(2, uint16_t(poly_count * 3));
  {
    IndexBufferLockClass::WriteLockClass lock(&indices);
    unsigned short* out = lock.Get_Index_Array();
    if (!out) return;
    for (const TriIndex& t : Polys) *out++ = t.I, *out++ = t.J, *out++ = t.K;
  }

  // Joins neighbouring polygons with equal texture, shader and material, across decals too. Decals
  // of 3 and 5 triangles take one call of 8 if their state matches, otherwise two calls, the
  // second starting at index 9.
  for (size_t s = 0; s < poly_count;) {
    TextureBaseClass* texture = Textures[s];
    // Materials are stored per vertex, but a decal gives all its vertices the same one, so the
    // first corner speaks for the polygon.
    VertexMaterialBaseClass* material = VertexMaterials[Polys[s].I];
    const uint32_t shader = Shaders[s];
    size_t end = s + 1;
    while (end < poly_count && Textures[end] == texture && Shaders[end] == shader &&
           VertexMaterials[Polys[end].I] == material)
      ++end;
    DX8Wrapper::Set_Texture(0, texture);
    DX8Wrapper::Set_Material(material);
    DX8Wrapper::Set_Shader(shader);
    DX8Wrapper::Set_Dynamic_Index_Buffer(indices, 0);
    DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
    // Vertices are appended in polygon order, so the first corner of the run is its lowest index
    // and the last corner its highest. A fan of 5 corners at base 10 ends with (10, 13, 14),
    // giving 10 to 14, or 5 vertices.
    const unsigned first = Polys[s].I;
    const unsigned last = Polys[end - 1].K;
    DX8Wrapper::Draw_Triangles(unsigned(3 * s), unsigned(end - s), first, last >= first ? last + 1 - first : 0);
    s = end;
  }
}

// ---------------------------------------------------------------------------------------------
// Rigid decals

bool RigidDecalMeshClass::Create_Decal(DecalGeneratorClass* generator, const OrientedBoxClass& box,
                                       const std::vector<int>& polys, const Vector3* /*deformed_vertices*/) {
  MeshDataClass* model = ParentMesh ? ParentMesh->Peek_Model() : nullptr;
  if (!generator || !model) return false;
  // The transform is refreshed before it is read, since both the lift and the texture projection
  // depend on it.
  ParentMesh->Refresh_Transform();
  const Matrix3x4& parent = ParentMesh->Get_Transform();

  // Without depth bias the decal is lifted a little toward the projector.
  Vector3 offset(0, 0, 0);
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  if (!caps || !caps->Support_ZBias())
    offset = parent.Inverse_Rotate_Vector(generator->Get_Transform().Get_Z_Vector()) * DEPTH_OFFSET;

  if (polys.empty()) return false;
  DecalRecord record;
  record.DecalID = generator->Get_Decal_ID();
  // Start positions are taken before anything is appended; the counts at the end are the
  // differences from them.
  record.FirstVertex = uint16_t(Positions.size());
  record.FirstPolygon = uint16_t(Polys.size());

  const Vector3* positions = model->Get_Vertex_Array();
  const TriIndex* tris = model->Get_Polygon_Array();
  const Vector3* normals = model->Get_Vertex_Normal_Array();
  const int vertex_count = model->Get_Vertex_Count();
  if (!positions || !tris || !normals) return false;
  const PassReference pass(generator->Get_Material());
  // Has to come before the Transform_Point calls below, which receive points in mesh space.
  generator->Set_Mesh_Transform(parent);

  const Vector3 x = box.Get_Axis(0), y = box.Get_Axis(1), z = box.Get_Axis(2);
  const Vector3& c = box.Center;
  // The normals point into the box, and Clip_Polygon keeps what lies in front. With centre 0 and
  // an x extent of 2, the first plane is -x at distance -2 and keeps x < 2, the second keeps x >
  // -2. The z extent is not clipped here.
  const Vector3 plane_normals[4] = {-x, x, -y, y};
  const float plane_distances[4] = {
      Vector3::Dot_Product(-x, c + x * box.Extent.x), Vector3::Dot_Product(x, c - x * box.Extent.x),
      Vector3::Dot_Product(-y, c + y * box.Extent.y), Vector3::Dot_Product(y, c - y * box.Extent.y)};

  const uint32_t shader = pass.Pass->Peek_Shader();
  TextureBaseClass* texture = pass.Pass->Peek_Texture(0);
  VertexMaterialBaseClass* material = pass.Pass->Peek_Material();
  bool created = false, refused = false;
  for (int index : polys) {
    // An unusable triangle is skipped on its own and the rest of the decal is still made, whereas
    // a skin decal is refused as a whole.
    if (index < 0 || index >= model->Get_Polygon_Count()) continue;
    const TriIndex& t = tris[index];
    if (t.I >= vertex_count || t.J >= vertex_count || t.K >= vertex_count) continue;
    const Vector3 &a = positions[t.I], &b = positions[t.J], &cc = positions[t.K];
    Vector3 n = Vector3::Cross_Product(b - a, cc - a);
    const float len = n.Length();
    // A triangle without area has no direction of its own and is tested as if it faced +z of the
    // mesh.
    n = len > 0.0f ? n * (1.0f / len) : Vector3(0, 0, 1);
    if (!(Vector3::Dot_Product(n, z) > generator->Get_Min_Facing())) continue;

    ClipA.Clear();
    for (uint16_t v : {t.I, t.J, t.K}) {
      ClipA.Positions.push_back(positions[v] + offset);
      ClipA.Normals.push_back(normals[v]);
    }
    // The passes alternate between the two buffers, and after an even number of them the result is
    // back in ClipA. Too small a polygon comes out empty, so later passes need no check.
    Clip_Polygon(ClipA, plane_normals[0], plane_distances[0], ClipB);
    Clip_Polygon(ClipB, plane_normals[1], plane_distances[1], ClipA);
    Clip_Polygon(ClipA, plane_normals[2], plane_distances[2], ClipB);
    Clip_Polygon(ClipB, plane_normals[3], plane_distances[3], ClipA);
    const size_t k = ClipA.Count();
    if (k < 3) continue;
    // A polygon of k corners needs k vertices and k - 2 triangles. One that does not fit is left
    // out entirely, but smaller ones after it may still fit.
    if (!Fits(Positions.size(), Polys.size(), k, k - 2)) {
      refused = true;
      continue;
    }
    const uint16_t base = uint16_t(Positions.size());
    // Cuts the convex polygon into a fan around its first corner: 5 corners give (0, 1, 2), (0, 2,
    // 3) and (0, 3, 4), each plus base.
    for (size_t i = 1; i + 1 < k; ++i)
      Add_Polygon({base, uint16_t(base + i), uint16_t(base + i + 1)}, shader, texture);
    for (size_t i = 0; i < k; ++i) {
      const Vector3& p = ClipA.Positions[i];
      Positions.push_back(p);
      // Normals interpolated at a cut are shorter than unit length; opposite ones can cancel out,
      // and then zero is kept.
      Normals.push_back(Normalized_Or_Zero(ClipA.Normals[i]));
      Vector3 uv;
      generator->Transform_Point(p, uv);
      Add_Vertex_Attributes(material, Vector2(uv.x, uv.y));
    }
    created = true;
  }
  if (refused)
    DEBUG_WARN("Decal", "%s: decal polygons past %d vertices or %d polygons were left out", ParentMesh->Get_Name(),
               MAX_VERTICES, MAX_POLYGONS);
  // Without a surviving polygon nothing was appended, so no empty record is stored and the
  // generator does not list this mesh.
  if (created) {
    record.VertexCount = uint16_t(Positions.size() - record.FirstVertex);
    record.PolygonCount = uint16_t(Polys.size() - record.FirstPolygon);
    Decals.push_back(record);
    generator->Add_Mesh(ParentMesh);
  }
  return created;
}

void RigidDecalMeshClass::Render() {
  if (Decals.empty() || !ParentMesh) return;
  ParentMesh->Refresh_Transform();
  Draw(ParentMesh->Get_Transform());
}

void RigidDecalMeshClass::Erase_Vertices(size_t first, size_t count) {
  Positions.erase(Positions.begin() + ptrdiff_t(first), Positions.begin() + ptrdiff_t(first + count));
  Normals.erase(Normals.begin() + ptrdiff_t(first), Normals.begin() + ptrdiff_t(first + count));
}

void RigidDecalMeshClass::Shrink_Vertex_Arrays() {
  Shrink_If_Sparse(Positions);
  Shrink_If_Sparse(Normals);
}

// ---------------------------------------------------------------------------------------------
// Skinned decals

bool SkinnedDecalMeshClass::Create_Decal(DecalGeneratorClass* generator, const OrientedBoxClass& /*box*/,
                                         const std::vector<int>& polys, const Vector3* deformed_vertices) {
  MeshDataClass* model = ParentMesh ? ParentMesh->Peek_Model() : nullptr;
  if (!generator || !model || !deformed_vertices || polys.empty()) return false;
  const TriIndex* tris = model->Get_Polygon_Array();
  const int vertex_count = model->Get_Vertex_Count();
  if (!tris) return false;
  // All triangles are checked before the first append, so a refusal leaves the arrays untouched.
  for (int index : polys)
    if (index < 0 || index >= model->Get_Polygon_Count() || tris[index].I >= vertex_count ||
        tris[index].J >= vertex_count || tris[index].K >= vertex_count)
      return false;
  // Corners are not shared between triangles, so each costs three vertices: 10 triangles need 30.
  if (!Fits(VertexIndices.size(), Polys.size(), 3 * polys.size(), polys.size())) {
    DEBUG_WARN("Decal", "%s: a skin decal past %d vertices or %d polygons was refused", ParentMesh->Get_Name(),
               MAX_VERTICES, MAX_POLYGONS);
    return false;
  }

  DecalRecord record;
  record.DecalID = generator->Get_Decal_ID();
  record.FirstVertex = uint16_t(VertexIndices.size());
  record.FirstPolygon = uint16_t(Polys.size());
  const PassReference pass(generator->Get_Material());
  // The posed vertices are projected with the same default transform that Render passes to Draw,
  // not with the mesh's own.
  generator->Set_Mesh_Transform(Matrix3x4());

  const uint32_t shader = pass.Pass->Peek_Shader();
  TextureBaseClass* texture = pass.Pass->Peek_Texture(0);
  VertexMaterialBaseClass* material = pass.Pass->Peek_Material();
  const uint16_t f = record.FirstVertex;
  // Triangle j owns three consecutive vertices. With f = 12, triangle 1 uses 15, 16 and 17,
  // matching the order in which the loop below appends them.
  for (size_t j = 0; j < polys.size(); ++j)
    Add_Polygon({uint16_t(f + 3 * j), uint16_t(f + 3 * j + 1), uint16_t(f + 3 * j + 2)}, shader, texture);
  for (int index : polys) {
    for (uint16_t v : {tris[index].I, tris[index].J, tris[index].K}) {
      VertexIndices.push_back(v);
      Vector3 uv;
      // Texture coordinates are fixed from the pose at creation, so the decal follows the skin as
      // it moves.
      generator->Transform_Point(deformed_vertices[v], uv);
      Add_Vertex_Attributes(material, Vector2(uv.x, uv.y));
    }
  }
  record.VertexCount = uint16_t(3 * polys.size());
  record.PolygonCount = uint16_t(polys.size());
  Decals.push_back(record);
  generator->Add_Mesh(ParentMesh);
  return true;
}

void SkinnedDecalMeshClass::Render() {
  if (Decals.empty() || !ParentMesh) return;
  MeshDataClass* model = ParentMesh->Peek_Model();
  // Checked before posing, so a mesh with the SORT flag costs no deformation.
  if (!model || model->Get_Flag(MeshGeometryClass::SORT)) return;
  const size_t count = size_t(model->Get_Vertex_Count());
  // The shared arrays only grow here, so they may be longer than this model's vertex count.
  if (DeformedPositions.size() < count) {
    DeformedPositions.resize(count);
    DeformedNormals.resize(count);
  }
  // A skin without a container cannot be posed: its decals are not drawn (the mesh reports it).
  if (!ParentMesh->Get_Deformed_Vertices(DeformedPositions.data(), DeformedNormals.data())) return;
  Draw(Matrix3x4());
}

// Looks up the pose that Render has just fetched, so it must not be called before it. An index
// past the arrays gives a zero position and normal.
void SkinnedDecalMeshClass::Get_Draw_Vertex(size_t i, Vector3& position, Vector3& normal) const {
  const size_t v = VertexIndices[i];
  position = v < DeformedPositions.size() ? DeformedPositions[v] : Vector3(0, 0, 0);
  normal = v < DeformedNormals.size() ? DeformedNormals[v] : Vector3(0, 0, 0);
}

void SkinnedDecalMeshClass::Erase_Vertices(size_t first, size_t count) {
  VertexIndices.erase(VertexIndices.begin() + ptrdiff_t(first), VertexIndices.begin() + ptrdiff_t(first + count));
}

void SkinnedDecalMeshClass::Shrink_Vertex_Arrays() { Shrink_If_Sparse(VertexIndices); }

// ---------------------------------------------------------------------------------------------

namespace {

// Without a generator the system is null, and the destructor then has nobody to notify.
MeshDecalHostClass* Make_Decal_Mesh(MeshClass* mesh, DecalGeneratorClass* generator, bool skin) {
  DecalSystemBaseClass* system = generator ? generator->Peek_Decal_System() : nullptr;
  if (skin) return new SkinnedDecalMeshClass(mesh, system);
  return new RigidDecalMeshClass(mesh, system);
}

}  // namespace

// Until this runs, MeshClass has no access to the two decal classes from here;
// Remove_Decal_Mesh_Factory clears the hook again.
void Install_Decal_Mesh_Factory() { MeshClass::Set_Decal_Mesh_Factory(&Make_Decal_Mesh); }
void Remove_Decal_Mesh_Factory() { MeshClass::Set_Decal_Mesh_Factory(nullptr); }
