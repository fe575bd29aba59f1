/*
 * Holds a triangle mesh in reference-counted arrays, fills them from chunked data and answers
 * culling and collision queries on them. Loading reads a header that sizes the arrays, then takes
 * sub-chunks in the order met, and binds or builds the box tree only at the end, when the
 * triangles are in place. Queries generally go to the tree when there is one and otherwise walk
 * the triangles with freshly computed planes. Those planes sit in one scratch array that all
 * geometries use, so another geometry's plane request can overwrite them. Copies of a model share
 * arrays, but each copy gets its own tree.
 */
#include "engine/mesh/meshgeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/math/colltest.h"
#include "engine/math/qfmath.h"
#include "engine/math/tri.h"
#include "engine/mesh/aabtree.h"
#include "engine/mesh/aabtree_builder.h"
#include "platform/kernel/byte_order.h"

namespace {

// The plane scratch array shared by every geometry: grows to the largest polygon count queried.
std::vector<Vector4>& Plane_Scratch(int count) {
  static std::vector<Vector4> planes(1024);
  // Growing replaces the contents with zeros and may move the storage, so a pointer taken before a
  // call with a larger count must not be used after it.
  if (size_t(count) > planes.size()) planes.assign(size_t(count), Vector4());
  return planes;
}

template <class T>
void Assign(MeshSharedArrayClass<T>*& slot, MeshSharedArrayClass<T>* value) {
  // The new reference is taken before the old one is given up. When slot and value are the same
  // array with one reference, the opposite order would free it first.
  if (value) value->Add_Ref();
  if (slot) slot->Release_Ref();
  slot = value;
}

template <class T>
void Drop(MeshSharedArrayClass<T>*& slot) {
  // Clearing the slot afterwards makes a second Drop harmless, which lets Release_All run from
  // both Reset and the destructor.
  if (slot) slot->Release_Ref();
  slot = nullptr;
}

Vector3 Read_Vector3(const uint8_t* p) {
  return Vector3(bytes::Get_LE_Float(p), bytes::Get_LE_Float(p + 4), bytes::Get_LE_Float(p + 8));
}

// The 16-byte name fields, ended within their bytes.
void Copy_Name(char (&dst)[16], const uint8_t* src) {
  std::memcpy(dst, src, 16);
  // A name that fills all 16 bytes loses its last character, so at most 15 are kept.
  dst[15] = '\0';
}

// Reads count records of size bytes into a buffer; false (with a report) when the chunk is short.
bool Read_Records(ChunkReaderClass& reader, uint32_t count, uint32_t size, std::vector<uint8_t>& raw,
                  const char* what) {
  // The product is taken in 64 bits: 134217728 records of 32 bytes are 2^32 bytes, which would
  // wrap to 0 in 32 bits and pass the length test. Once the test is passed, the total fits the
  // 32-bit read size again. A chunk longer than needed is accepted and its surplus ignored.
  const uint64_t total = uint64_t(count) * size;
  if (total > reader.Cur_Chunk_Length()) {
    DEBUG_WARN("Mesh", "%s chunk of %u bytes holds fewer than %u records", what, reader.Cur_Chunk_Length(), count);
    return false;
  }
  raw.resize(size_t(total));
  return total == 0 || reader.Read(raw.data(), uint32_t(total)) == total;
}

}  // namespace

MeshGeometryClass::MeshGeometryClass() = default;

// The base is default-constructed, so the new object does not take over the reference count of the
// source. The slots start out null from their member initializers, as the assignment needs,
// because it releases whatever they hold.
MeshGeometryClass::MeshGeometryClass(const MeshGeometryClass& that) : RefCountedClass() { *this = that; }

MeshGeometryClass& MeshGeometryClass::operator=(const MeshGeometryClass& that) {
  if (this == &that) return *this;
  Flags = that.Flags;
  SortLevel = that.SortLevel;
  Attributes = that.Attributes;
  PolyCount = that.PolyCount;
  VertexCount = that.VertexCount;
  BoxMin = that.BoxMin;
  BoxMax = that.BoxMax;
  SphereCenter = that.SphereCenter;
  SphereRadius = that.SphereRadius;
  Assign(Name, that.Name);
  Assign(UserText, that.UserText);
  Assign(Polys, that.Polys);
  Assign(SurfaceTypes, that.SurfaceTypes);
  Assign(Vertices, that.Vertices);
  Assign(VertexNormals, that.VertexNormals);
  Assign(ShadeIndices, that.ShadeIndices);
  Assign(BoneLinks, that.BoneLinks);
  if (CullTree) CullTree->Release_Ref();
  // The tree is duplicated and not shared because it is bound to the arrays of one mesh; Bind_Tree
  // then points the duplicate at this model.
  CullTree = that.CullTree ? new AABTreeClass(*that.CullTree) : nullptr;
  Bind_Tree();
  return *this;
}

MeshGeometryClass::~MeshGeometryClass() { Release_All(); }

void MeshGeometryClass::Release_All() {
  Drop(Name);
  Drop(UserText);
  Drop(Polys);
  Drop(SurfaceTypes);
  Drop(Vertices);
  Drop(VertexNormals);
  Drop(ShadeIndices);
  Drop(BoneLinks);
  if (CullTree) CullTree->Release_Ref();
  CullTree = nullptr;
}

// Empties the model and sizes it for new data. Name, user text, bone links, shade indices and tree
// are dropped and not recreated, and the flags are cleared, so callers set these afterwards. The
// bounds keep their old values.
void MeshGeometryClass::Reset(int poly_count, int vertex_count) {
  Flags = 0;
  SortLevel = 0;
  PolyCount = VertexCount = 0;
  Release_All();
  PolyCount = std::max(poly_count, 0);
  VertexCount = std::max(vertex_count, 0);
  // With only one count non-zero, that count is kept but all four arrays stay null. A positive
  // PolyCount therefore does not prove that Polys exists, which is why the queries test both.
  if (PolyCount > 0 && VertexCount > 0) {
    Polys = MeshSharedArrayClass<TriIndex>::Create(size_t(PolyCount));
    SurfaceTypes = MeshSharedArrayClass<uint8_t>::Create(size_t(PolyCount));
    Vertices = MeshSharedArrayClass<Vector3>::Create(size_t(VertexCount));
    VertexNormals = MeshSharedArrayClass<Vector3>::Create(size_t(VertexCount));
  }
}

const char* MeshGeometryClass::Get_Name() const { return Name ? Name->Get_Array() : nullptr; }

void MeshGeometryClass::Set_Name(const char* name) {
  Drop(Name);
  if (!name) return;
  const size_t n = std::strlen(name);
  Name = MeshSharedArrayClass<char>::Create(n + 1);
  std::memcpy(Name->Get_Array(), name, n + 1);
}

const char* MeshGeometryClass::Get_User_Text() const { return UserText ? UserText->Get_Array() : nullptr; }

void MeshGeometryClass::Get_Bounding_Box(AlignedBoxClass& box) const {
  box.Center = (BoxMin + BoxMax) * 0.5f;
  box.Extent = (BoxMax - BoxMin) * 0.5f;
}

void MeshGeometryClass::Get_Bounding_Sphere(Vector3& center, float& radius) const {
  center = SphereCenter;
  radius = SphereRadius;
}

// Normals are refreshed lazily: Scale only sets the dirty flag, and the work is done here on the
// next request. Peek_Vertex_Normal_Array skips this step and can return stale normals.
const Vector3* MeshGeometryClass::Get_Vertex_Normal_Array() {
  if (!VertexNormals) return nullptr;
  if (Flags & DIRTY_VNORMALS) Compute_Vertex_Normals(VertexNormals->Get_Array());
  return VertexNormals->Get_Array();
}

const Vector4* MeshGeometryClass::Get_Plane_Array() {
  std::vector<Vector4>& planes = Plane_Scratch(PolyCount);
  // Computed on each call, whatever DIRTY_PLANES says, because the scratch may by now hold the
  // planes of another geometry.
  Compute_Plane_Equations(planes.data());
  return planes.data();
}

// Returns the scratch as it stands. The contents belong to this model only if its own
// Get_Plane_Array was the last to fill the scratch.
const Vector4* MeshGeometryClass::Peek_Plane_Array() { return Plane_Scratch(PolyCount).data(); }

void MeshGeometryClass::Compute_Plane(int poly, Vector3& normal, float& distance) const {
  // The fallback plane is set first, so a bad index, missing arrays and a zero-area triangle all
  // leave through the early returns with a valid unit normal.
  normal.Set(0, 0, 1);
  distance = 0;
  if (!Polys || !Vertices || poly < 0 || poly >= PolyCount) return;
  const TriIndex& t = Polys->Get_Array()[poly];
  const Vector3* v = Vertices->Get_Array();
  Vector3 n = Vector3::Cross_Product(v[t.J] - v[t.I], v[t.K] - v[t.I]);
  const float len2 = Vector3::Dot_Product(n, n);
  if (len2 == 0.0f) return;
  normal = n * Fast_Inv_Sqrt(len2);
  distance = Vector3::Dot_Product(normal, v[t.I]);
}

void MeshGeometryClass::Compute_Plane_Equations(Vector4* out) {
  if (Polys && Vertices) {
    const Vector3* v = Vertices->Get_Array();
    for (int i = 0; i < PolyCount; ++i) {
      const TriIndex& t = Polys->Get_Array()[i];
      Vector3 n = Vector3::Cross_Product(v[t.J] - v[t.I], v[t.K] - v[t.I]);
      const float len2 = Vector3::Dot_Product(n, n);
      if (len2 != 0.0f) n = n * Fast_Inv_Sqrt(len2);
      // The fourth component is the negated distance, the opposite sign to Compute_Plane. A
      // triangle lying in z = 5 with normal (0, 0, 1) gives w = -5 here and a distance of 5 there.
      // A zero-area triangle keeps a zero normal and w = 0.
      out[i] = Vector4(n, -Vector3::Dot_Product(n, v[t.I]));
    }
  }
  Flags &= ~DIRTY_PLANES;
}

// Sums the unit normals of the triangles around each vertex and normalizes the sums, so a large
// and a small triangle count alike and zero-area ones add nothing. With shade indices, the
// vertices that name the same index gather into one sum and end up with the same normal, which
// smooths across duplicated vertices.
void MeshGeometryClass::Compute_Vertex_Normals(Vector3* out) {
  if (PolyCount == 0 || VertexCount == 0 || !Polys || !out) return;
  const Vector4* planes = Get_Plane_Array();
  const uint32_t* shade = Get_Shade_Indices();
  std::fill(out, out + VertexCount, Vector3(0, 0, 0));
  for (int i = 0; i < PolyCount; ++i) {
    const TriIndex& t = Polys->Get_Array()[i];
    const Vector3 n(planes[i].x, planes[i].y, planes[i].z);
    for (int k = 0; k < 3; ++k) {
      // Shade indices were checked against the vertex count on loading, so this index stays inside
      // out.
      const uint32_t v = shade ? shade[t[k]] : t[k];
      out[v] = out[v] + n;
    }
  }
  auto normalize = [](Vector3& n) {
    const float len2 = Vector3::Dot_Product(n, n);
    if (len2 != 0.0f) n = n * (1.0f / std::sqrt(len2));
  };
  if (shade) {
    for (int i = 0; i < VertexCount; ++i) {
      if (shade[i] == uint32_t(i)) normalize(out[i]);
      else out[i] = out[shade[i]];
    }
  }
  // Still needed after the shade pass: a vertex whose shade index is higher than its own copied a
  // sum that had not been normalized yet.
  for (int i = 0; i < VertexCount; ++i) normalize(out[i]);
  Flags &= ~DIRTY_VNORMALS;
}

// Uses the given positions, or the model's own when null. With no vertices, the box and sphere
// collapse to the origin with radius 0.
void MeshGeometryClass::Compute_Bounds(const Vector3* vertices) {
  BoxMin = BoxMax = SphereCenter = Vector3(0, 0, 0);
  SphereRadius = 0;
  Flags &= ~DIRTY_BOUNDS;
  if (VertexCount == 0) return;
  const Vector3* v = vertices ? vertices : Get_Vertex_Array();
  if (!v) return;
  BoxMin = BoxMax = v[0];
  for (int i = 1; i < VertexCount; ++i) {
    BoxMin.Set(std::min(BoxMin.x, v[i].x), std::min(BoxMin.y, v[i].y), std::min(BoxMin.z, v[i].z));
    BoxMax.Set(std::max(BoxMax.x, v[i].x), std::max(BoxMax.y, v[i].y), std::max(BoxMax.z, v[i].z));
  }
  SphereCenter = (BoxMin + BoxMax) * 0.5f;
  const Vector3 d = BoxMax - SphereCenter;
  // The sphere is centred on the box and reaches its corners, so it can be larger than the
  // tightest sphere. A box from (0, 0, 0) to (6, 8, 0) has centre (3, 4, 0) and radius 5, stored
  // as about 5.00005; the small factor leaves room for rounding.
  SphereRadius = std::sqrt(Vector3::Dot_Product(d, d)) * 1.00001f;
}

// Gives this model private positions and normals, so writing to them no longer shows in its
// copies. Triangles, surface types, shade indices and bone links stay shared.
void MeshGeometryClass::Make_Array_Unique() {
  for (MeshSharedArrayClass<Vector3>** slot : {&Vertices, &VertexNormals}) {
    // A count of 1 means that nobody else holds the array, so no copy is needed. Past this test
    // another owner remains, and the release below cannot free the array.
    if (!*slot || (*slot)->Num_Refs() == 1) continue;
    MeshSharedArrayClass<Vector3>* copy = MeshSharedArrayClass<Vector3>::Create((*slot)->Get_Count());
    std::copy((*slot)->Get_Array(), (*slot)->Get_Array() + (*slot)->Get_Count(), copy->Get_Array());
    (*slot)->Release_Ref();
    *slot = copy;
  }
}

// Multiplies the positions in place, so copies that still share the vertex array see the change
// too; call Make_Array_Unique first when they must not.
void MeshGeometryClass::Scale(const Vector3& s) {
  if (Vertices) {
    Vector3* v = Vertices->Get_Array();
    for (int i = 0; i < VertexCount; ++i) v[i].Set(v[i].x * s.x, v[i].y * s.y, v[i].z * s.z);
  }
  BoxMin.Set(BoxMin.x * s.x, BoxMin.y * s.y, BoxMin.z * s.z);
  BoxMax.Set(BoxMax.x * s.x, BoxMax.y * s.y, BoxMax.z * s.z);
  SphereCenter.Set(SphereCenter.x * s.x, SphereCenter.y * s.y, SphereCenter.z * s.z);
  SphereRadius *= std::max(s.x, std::max(s.y, s.z));
  // A uniform scale leaves the directions of the normals as they were; an uneven one tilts them,
  // so they are recomputed on the next request.
  if (s.x != s.y || s.y != s.z) Flags |= DIRTY_VNORMALS;
  Flags |= DIRTY_PLANES;
  if (!CullTree) return;
  // A tree can be scaled by one factor only, so near-equal factors reuse it and uneven ones force
  // a rebuild. The scaling is done on a duplicate, so another holder of the old tree keeps it
  // unchanged.
  if (std::fabs(s.x - s.y) < 0.0001f && std::fabs(s.x - s.z) < 0.0001f) {
    AABTreeClass* copy = new AABTreeClass(*CullTree);
    CullTree->Release_Ref();
    CullTree = copy;
    CullTree->Scale(s.x);
    Bind_Tree();
  } else {
    CullTree->Release_Ref();
    CullTree = nullptr;
    Generate_Culling_Tree();
  }
}

void MeshGeometryClass::Bind_Tree() {
  if (!CullTree) return;
  // The cast reads each TriIndex as three consecutive 16-bit values, which relies on the struct
  // being exactly 6 bytes, as asserted in the header.
  CullTree->Set_Mesh({PolyCount, reinterpret_cast<const uint16_t(*)[3]>(Get_Polygon_Array()), VertexCount,
                      Get_Vertex_Array(), Get_Surface_Types()});
}

void MeshGeometryClass::Generate_Culling_Tree() {
  if (!Polys || !Vertices) return;
  AABTreeBuilderClass builder;
  builder.Build(PolyCount, reinterpret_cast<const uint16_t(*)[3]>(Get_Polygon_Array()), VertexCount,
                Get_Vertex_Array());
  if (CullTree) CullTree->Release_Ref();
  CullTree = new AABTreeClass(builder);
  Bind_Tree();
}

void MeshGeometryClass::Get_Polys_Facing(const Vector3& direction, std::vector<int>& out) {
  if (PolyCount == 0) return;
  const Vector4* planes = Get_Plane_Array();
  for (int i = 0; i < PolyCount; ++i) {
    // Facing means that the normal points against the direction: for direction (0, 0, -1), a
    // normal of (0, 0, 1) gives -1 and is taken. Edge-on and zero-area triangles give 0 and are
    // left out. Indices are appended to out, which is not cleared.
    if (Vector3::Dot_Product(Vector3(planes[i].x, planes[i].y, planes[i].z), direction) < 0.0f) out.push_back(i);
  }
}

void MeshGeometryClass::Get_Polys_In_Box(const OrientedBoxClass& box, std::vector<int>& out) {
  if (CullTree) {
    CullTree->Collect_Polys_In_Box(box, out);
    return;
  }
  // A zero direction switches the facing test off in the shared loop.
  Get_Polys_In_Box_Facing(box, Vector3(0, 0, 0), out);
}

void MeshGeometryClass::Get_Polys_In_Box_Facing(const OrientedBoxClass& box, const Vector3& direction,
                                                std::vector<int>& out) {
  const bool facing = direction.x != 0 || direction.y != 0 || direction.z != 0;
  // A zero direction falls through to the linear walk even when a tree exists; the unfiltered tree
  // search is reached through Get_Polys_In_Box.
  if (CullTree && facing) {
    CullTree->Collect_Facing_Polys_In_Box(box, direction, out);
    return;
  }
  if (PolyCount == 0 || !Polys) return;
  const Vector4* planes = Get_Plane_Array();
  const Vector3* v = Get_Vertex_Array();
  for (int i = 0; i < PolyCount; ++i) {
    const Vector3 n(planes[i].x, planes[i].y, planes[i].z);
    if (facing && Vector3::Dot_Product(n, direction) >= 0.0f) continue;
    const TriIndex& t = Polys->Get_Array()[i];
    if (CollisionTests::Intersection_Test(box, TriangleClass(&n, &v[t.I], &v[t.J], &v[t.K]))) out.push_back(i);
  }
}

bool MeshGeometryClass::Cast_Ray(RayCastTestClass& test) {
  if (CullTree) return CullTree->Cast_Ray(test);
  if (PolyCount == 0 || !Polys || !test.Result) return false;
  const Vector4* planes = Get_Plane_Array();
  const Vector3* v = Get_Vertex_Array();
  bool hit = false;
  for (int i = 0; i < PolyCount; ++i) {
    const Vector3 n(planes[i].x, planes[i].y, planes[i].z);
    const TriIndex& t = Polys->Get_Array()[i];
    if (CollisionTests::Collide(test.Ray, TriangleClass(&n, &v[t.I], &v[t.J], &v[t.K]), *test.Result)) {
      hit = true;
      test.Result->SurfaceType = SurfaceTypes->Get_Array()[i];
    }
    // Once the start point is inside a triangle's solid side, no later triangle can give an
    // earlier hit, so the walk ends.
    if (test.Result->StartInside) break;
  }
  return hit;
}

bool MeshGeometryClass::Intersect_Box(OrientedBoxIntersectionTestClass& test) {
  if (CullTree) return CullTree->Intersect_OBBox(test);
  if (PolyCount == 0 || !Polys) return false;
  const Vector4* planes = Get_Plane_Array();
  const Vector3* v = Get_Vertex_Array();
  for (int i = 0; i < PolyCount; ++i) {
    const Vector3 n(planes[i].x, planes[i].y, planes[i].z);
    const TriIndex& t = Polys->Get_Array()[i];
    if (CollisionTests::Intersection_Test(test.Box, TriangleClass(&n, &v[t.I], &v[t.J], &v[t.K]))) return true;
  }
  return false;
}

void MeshGeometryClass::Get_Polys_In_Box_Deformed(const OrientedBoxClass& box, std::vector<int>& out,
                                                  const Vector3* vertices) {
  if (REPORT_IF(vertices == nullptr)) return;
  if (PolyCount == 0 || !Polys) return;
  const TriIndex* polys = Polys->Get_Array();
  for (int i = 0; i < PolyCount; ++i) {
    const TriIndex& t = polys[i];
    const Vector3& a = vertices[t.I];
    const Vector3& b = vertices[t.J];
    const Vector3& c = vertices[t.K];
    // The plane has to come from the deformed corners, because Get_Plane_Array describes the
    // model's own undeformed positions.
    Vector3 n = Vector3::Cross_Product(b - a, c - a);
    const float len2 = Vector3::Dot_Product(n, n);
    if (len2 != 0.0f) n = n * Fast_Inv_Sqrt(len2);
    if (CollisionTests::Intersection_Test(box, TriangleClass(&n, &a, &b, &c))) out.push_back(i);
  }
}

// The walk shared by both box sweeps when there is no tree. The callback tests one triangle and
// updates result itself; this loop only remembers the last index for which it returned true, so
// that the surface type can be looked up once at the end.
template <class Collide>
bool MeshGeometryClass::Cast_Triangles(CastResult& result, const Collide& collide) {
  if (PolyCount == 0 || !Polys) return false;
  const Vector4* planes = Get_Plane_Array();
  const Vector3* v = Get_Vertex_Array();
  int hit = -1;
  for (int i = 0; i < PolyCount; ++i) {
    const Vector3 n(planes[i].x, planes[i].y, planes[i].z);
    const TriIndex& t = Polys->Get_Array()[i];
    if (collide(TriangleClass(&n, &v[t.I], &v[t.J], &v[t.K]))) hit = i;
    if (result.StartInside) break;
  }
  if (hit < 0) return false;
  result.SurfaceType = SurfaceTypes ? SurfaceTypes->Get_Array()[hit] : 0;
  return true;
}

bool MeshGeometryClass::Cast_AABox(AlignedBoxSweepTestClass& test) {
  if (!test.Result) return false;
  if (CullTree) return CullTree->Cast_AABox(test);
  CastResult& result = *test.Result;
  return Cast_Triangles(result, [&](const TriangleClass& tri) {
    return CollisionTests::Collide(test.Box, test.Move, tri, result);
  });
}

bool MeshGeometryClass::Cast_OBBox(OrientedBoxSweepTestClass& test) {
  if (!test.Result) return false;
  if (CullTree) return CullTree->Cast_OBBox(test);
  CastResult& result = *test.Result;
  return Cast_Triangles(result, [&](const TriangleClass& tri) {
    return CollisionTests::Collide(test.Box, test.Move, tri, Vector3(0, 0, 0), result);
  });
}

// Moves the sweep into the mesh's space, runs the matching local sweep and turns the hit back into
// world space. The transform must be rigid, since the inverse used for the general case is the
// orthogonal one.
bool MeshGeometryClass::Cast_AABox(AlignedBoxSweepTestClass& test, const Matrix3x4& m) {
  if (!test.Result) return false;
  CastResult& result = *test.Result;
  // Quarter turns about Z keep the box axis-aligned in the mesh's space: sweep it there.
  int turn = -1;
  // The comparisons are exact, so a rotation that is only nearly a quarter turn takes the oriented
  // path. The turn number is the one that undoes the matrix: m[0][1] = -1 with m[1][0] = 1 carries
  // X onto Y, one quarter turn, and three more complete the circle, hence 3.
  if (m[0][0] == 1.0f && m[1][1] == 1.0f) {
    turn = 0;
  } else if (m[0][1] == -1.0f && m[1][0] == 1.0f) {
    turn = 3;
  } else if (m[0][0] == -1.0f && m[1][1] == -1.0f) {
    turn = 2;
  } else if (m[0][1] == 1.0f && m[1][0] == -1.0f) {
    turn = 1;
  }
  bool hit;
  if (turn >= 0) {
    AlignedBoxSweepTestClass local = test;
    // The translation is removed before the rotation, the reverse of the order in which m applies
    // them.
    local.Translate(-m.Get_Translation());
    local.Rotate(turn);
    hit = Cast_AABox(local);
  } else {
    Matrix3x4 inverse;
    m.Get_Orthogonal_Inverse(inverse);
    OrientedBoxSweepTestClass local(test, inverse);
    hit = Cast_OBBox(local);
  }
  if (hit) {
    // The normal was found in the mesh's space; so was the contact point of the oriented sweep (the
    // axis-aligned sweep records none, so a contact point there is an earlier one, kept as it is).
    result.Normal = m.Rotate_Vector(result.Normal);
    if (turn < 0 && result.ComputeContactPoint) result.ContactPoint = m * result.ContactPoint;
  }
  return hit;
}

int MeshGeometryClass::Count_Axis_Crossings(const Vector3& point, int axis, float sign, uint8_t& flags) {
  // The other two axes follow cyclically: axis 1 gives 2 and 0.
  const int axis1 = (axis + 1) % 3, axis2 = (axis + 2) % 3;
  if (CullTree) return CullTree->Count_Axis_Crossings(point, axis, axis1, axis2, sign, flags);
  // Polys is used below without a test; Contains has already ruled out a model without triangles.
  const Vector4* planes = Get_Plane_Array();
  const Vector3* v = Get_Vertex_Array();
  int count = 0;
  for (int i = 0; i < PolyCount; ++i) {
    const TriIndex& t = Polys->Get_Array()[i];
    const Vector3 corners[3] = {v[t.I], v[t.J], v[t.K]};
    count += AABTreeClass::Triangle_Axis_Crossing(corners, Vector3(planes[i].x, planes[i].y, planes[i].z),
                                                  planes[i].w, point, axis, axis1, axis2, sign, flags);
  }
  return count;
}

// Casts along six directions and lets each vote, an odd number of crossings meaning inside. A
// direction that grazes an edge may miscount, so it weighs 0.1: four clean odd counts and two
// grazing even ones give 4.0 against 0.2, hence inside. A tie counts as outside.
bool MeshGeometryClass::Contains(const Vector3& point) {
  if (PolyCount == 0 || !Polys || !Vertices) return false;
  float inside = 0.0f, outside = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.0f, -1.0f}) {
      uint8_t flags = 0;
      const int count = Count_Axis_Crossings(point, axis, sign, flags);
      // A point on the surface settles the answer at once, without waiting for the other votes.
      if (flags & AABTreeClass::CROSSING_ON_SURFACE) return true;
      const float weight = (flags & AABTreeClass::CROSSING_ON_EDGE) ? 0.1f : 1.0f;
      ((count & 1) ? inside : outside) += weight;
    }
  }
  return inside > outside;
}

void MeshGeometryClass::Deform(Vector3* dst, Vector3* dst_normals, const Matrix3x4* bones, int bone_count) const {
  const Vector3* src = Get_Vertex_Array();
  const Vector3* normals = Peek_Vertex_Normal_Array();
  const uint16_t* links = Get_Bone_Links();
  if (!src || !dst) return;
  bool reported = false;
  for (int i = 0; i < VertexCount; ++i) {
    // A model without bone links follows bone 0 as a whole. With no bones at all, even link 0 is
    // out of range, so the vertices are copied unmoved and bones is never read.
    const int bone = links ? links[i] : 0;
    if (bone >= bone_count) {
      if (!reported) DEBUG_WARN("Mesh", "%s: bone link %d outside a tree of %d pivots", Get_Name(), bone, bone_count);
      reported = true;
      dst[i] = src[i];
      if (dst_normals && normals) dst_normals[i] = normals[i];
      continue;
    }
    const Matrix3x4& m = bones[bone];
    const Vector3 p = src[i];  // dst may be the model's own array
    dst[i] = m * p;
    if (dst_normals && normals) {
      const Vector3 n = normals[i];
      // Normals are rotated only; adding the bone's translation would spoil their direction.
      dst_normals[i] = m.Rotate_Vector(n);
    }
  }
}

// ---- reading ----------------------------------------------------------------------------------

bool MeshGeometryClass::Parse_Header(const uint8_t (&raw)[HEADER_SIZE], HeaderStruct& h) {
  h.Version = bytes::Get_LE32(raw);
  h.Attributes = bytes::Get_LE32(raw + 4);
  Copy_Name(h.MeshName, raw + 8);
  Copy_Name(h.ContainerName, raw + 24);
  h.PolyCount = bytes::Get_LE32(raw + 40);
  h.VertexCount = bytes::Get_LE32(raw + 44);
  h.MaterialCount = bytes::Get_LE32(raw + 48);
  h.SortLevel = int8_t(raw[56]);
  h.BoxMin = Read_Vector3(raw + 76);
  h.BoxMax = Read_Vector3(raw + 88);
  h.SphCenter = Read_Vector3(raw + 100);
  h.SphRadius = bytes::Get_LE_Float(raw + 112);
  return true;
}

int MeshGeometryClass::Read_Header(ChunkReaderClass& reader, uint32_t mesh_length, HeaderStruct& h) {
  uint8_t raw[HEADER_SIZE];
  if (!reader.Open_Chunk()) return LOAD_ERROR;
  const bool good = reader.Cur_Chunk_ID() == CHUNK_HEADER && reader.Read(raw, HEADER_SIZE) == HEADER_SIZE;
  reader.Close_Chunk();
  if (!good) {
    DEBUG_WARN("Mesh", "mesh chunk does not start with a whole header");
    return LOAD_ERROR;
  }
  Parse_Header(raw, h);
  // Every vertex and triangle needs its record inside the mesh chunk, and indices are 16-bit.
  if (h.VertexCount > uint32_t(MAX_VERTICES) || uint64_t(h.VertexCount) * 12 > mesh_length ||
      uint64_t(h.PolyCount) * TRIANGLE_SIZE > mesh_length) {
    DEBUG_WARN("Mesh", "mesh %s: %u triangles and %u vertices cannot be in a chunk of %u bytes", h.MeshName,
               h.PolyCount, h.VertexCount, mesh_length);
    return LOAD_ERROR;
  }
  // Must come before the assignments below, since it drops the name and clears the flags and sort
  // level.
  Reset(int(h.PolyCount), int(h.VertexCount));
  if (h.ContainerName[0]) {
    Set_Name((std::string(h.ContainerName) + "." + h.MeshName).c_str());
  } else {
    Set_Name(h.MeshName);
  }
  BoxMin = h.BoxMin;
  BoxMax = h.BoxMax;
  SphereCenter = h.SphCenter;
  SphereRadius = h.SphRadius;
  SortLevel = h.SortLevel;
  Attributes = h.Attributes;
  if (h.Attributes & 0x2000u) Flags |= TWO_SIDED;
  if (h.Version > 0x40000) {
    // The masked bits are one value, not separate flags: 0x60000 contains the bit of 0x20000 but
    // selects ORIENTED alone. Files of version 0x40000 or lower skip this and get SKIN from their
    // influence chunk.
    switch (h.Attributes & 0x00FF0000u) {
      case 0x10000: Flags |= ALIGNED; break;
      case 0x20000: Flags |= SKIN; break;
      case 0x60000: Flags |= ORIENTED; break;
      default: break;
    }
  }
  return LOAD_OK;
}

// Handles one open sub-chunk. The result -1 means that the id is not handled here and is no
// failure, so a caller can try it elsewhere or pass over it.
int MeshGeometryClass::Read_Geometry_Chunk(ChunkReaderClass& reader, uint32_t id) {
  std::vector<uint8_t> raw;
  const uint32_t vcount = uint32_t(VertexCount), pcount = uint32_t(PolyCount);
  switch (id) {
    case CHUNK_VERTICES:
    case CHUNK_VERTEX_NORMALS:
    case CHUNK_VERTEX_NORMALS2: {
      if (!Read_Records(reader, vcount, 12, raw, "vertex")) return LOAD_ERROR;
      // A model without triangles has no arrays (Reset makes them only for both counts non-zero).
      MeshSharedArrayClass<Vector3>* target = id == CHUNK_VERTICES ? Vertices : VertexNormals;
      if (vcount == 0 || !target) return LOAD_OK;
      Vector3* out = target->Get_Array();
      for (uint32_t i = 0; i < vcount; ++i) out[i] = Read_Vector3(&raw[size_t(i) * 12]);
      return LOAD_OK;
    }
    case CHUNK_USER_TEXT: {
      // The first text chunk wins; later ones are ignored.
      if (UserText) return LOAD_OK;
      const uint32_t n = reader.Cur_Chunk_Length();
      UserText = MeshSharedArrayClass<char>::Create(size_t(n) + 1);
      if (n > 0 && reader.Read(UserText->Get_Array(), n) != n) return LOAD_ERROR;
      UserText->Get_Array()[n] = '\0';
      return LOAD_OK;
    }
    case CHUNK_VERTEX_INFLUENCES: {
      if (!Read_Records(reader, vcount, INFLUENCE_SIZE, raw, "influence")) return LOAD_ERROR;
      Drop(BoneLinks);
      BoneLinks = MeshSharedArrayClass<uint16_t>::Create(vcount);
      // Only the first two bytes of each 8-byte record are used, so a vertex follows a single
      // bone.
      for (uint32_t i = 0; i < vcount; ++i) BoneLinks->Get_Array()[i] = bytes::Get_LE16(&raw[size_t(i) * 8]);
      Flags |= SKIN;
      return LOAD_OK;
    }
    case CHUNK_TRIANGLES: {
      if (!Read_Records(reader, pcount, TRIANGLE_SIZE, raw, "triangle")) return LOAD_ERROR;
      for (uint32_t i = 0; i < pcount; ++i) {
        const uint8_t* p = &raw[size_t(i) * TRIANGLE_SIZE];
        uint32_t v[3];
        for (int k = 0; k < 3; ++k) {
          v[k] = bytes::Get_LE32(p + 4 * k);
          // This test also protects the array writes below: with no vertices Polys is null, but
          // then any index is out of range and loading stops here. It makes the narrowing to 16
          // bits lossless as well.
          if (v[k] >= vcount) {
            DEBUG_WARN("Mesh", "%s: triangle %u names vertex %u of %u", Get_Name(), i, v[k], vcount);
            return LOAD_ERROR;
          }
        }
        Polys->Get_Array()[i] = TriIndex{uint16_t(v[0]), uint16_t(v[1]), uint16_t(v[2])};
        SurfaceTypes->Get_Array()[i] = p[12];
      }
      Flags &= ~DIRTY_PLANES;
      return LOAD_OK;
    }
    case CHUNK_VERTEX_SHADE_INDICES: {
      if (!Read_Records(reader, vcount, 4, raw, "shade index")) return LOAD_ERROR;
      Drop(ShadeIndices);
      ShadeIndices = MeshSharedArrayClass<uint32_t>::Create(vcount);
      for (uint32_t i = 0; i < vcount; ++i) {
        const uint32_t s = bytes::Get_LE32(&raw[size_t(i) * 4]);
        // Compute_Vertex_Normals indexes with these values unchecked, so a bad one has to fail the
        // load here.
        if (s >= vcount) {
          DEBUG_WARN("Mesh", "%s: shade index %u of vertex %u is not a vertex", Get_Name(), s, i);
          return LOAD_ERROR;
        }
        ShadeIndices->Get_Array()[i] = s;
      }
      return LOAD_OK;
    }
    case CHUNK_AABTREE: {
      AABTreeClass* tree = new AABTreeClass;
      if (tree->Load(reader) != AABTreeClass::LOAD_OK) {
        tree->Release_Ref();
        return LOAD_ERROR;
      }
      if (CullTree) CullTree->Release_Ref();
      // The tree is left unbound because the triangle chunk may come later; Finish_Geometry binds
      // and checks it.
      CullTree = tree;
      return LOAD_OK;
    }
    default:
      return -1;
  }
}

bool MeshGeometryClass::Finish_Geometry(const HeaderStruct& header) {
  if (header.Version < 0x30000 && BoneLinks && (Flags & SKIN)) {
    // Links in files older than version 0x30000 are shifted up by one, so a stored 0 becomes bone
    // 1.
    for (uint32_t i = 0; i < BoneLinks->Get_Count(); ++i) ++BoneLinks->Get_Array()[i];
  }
  if (CullTree) {
    // Binding comes first because the fit is judged against the mesh's counts.
    Bind_Tree();
    if (!CullTree->Fits_Mesh()) {
      DEBUG_WARN("Mesh", "%s: stored box tree names triangles or vertices the mesh does not have", Get_Name());
      return false;
    }
  } else if (header.Attributes & 0x00000FF0u) {
    Generate_Culling_Tree();
  }
  return true;
}

int MeshGeometryClass::Load_Q3D(ChunkReaderClass& reader) {
  // Expects the reader to stand inside the opened mesh chunk, whose length bounds the header's
  // counts. At depth 0 there is no enclosing chunk, so the largest 32-bit value stands for no
  // bound.
  const uint32_t mesh_length = reader.Cur_Chunk_Depth() > 0 ? reader.Cur_Chunk_Length() : 0xFFFFFFFFu;
  HeaderStruct header;
  if (Read_Header(reader, mesh_length, header) != LOAD_OK) return LOAD_ERROR;
  while (reader.Open_Chunk()) {
    const int result = Read_Geometry_Chunk(reader, reader.Cur_Chunk_ID());
    // The chunk is closed before the result is examined, so open and close stay paired on failure
    // too. Ids that return -1 are skipped this way. After an error the model keeps whatever was
    // read so far.
    reader.Close_Chunk();
    if (result == LOAD_ERROR) return LOAD_ERROR;
  }
  return Finish_Geometry(header) ? LOAD_OK : LOAD_ERROR;
}
