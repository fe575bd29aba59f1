/*
 * Loads shader meshes from chunks, queues them for drawing and answers collision and bounds
 * queries. The loader at the end makes a mesh, has it read itself and wraps it in a prototype. A
 * mesh is a list of entries, each with a counted reference to a sub-mesh and a render node made at
 * the first draw; copies share sub-meshes but make their own nodes. Queries refresh the transform
 * first, then go through the sub-meshes, which keep their geometry in mesh space. Render also
 * tracks the projected pass, which the shader implementations read back through the node
 * interface.
 */
#include "engine/mesh/shd/shdmesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Qflib/chunkio.h"
#include "Qflib/profile.h"
#include "base/report/debug_report.h"
#include "engine/core/assetsub.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/core/texproject.h"
#include "engine/device/texture.h"
#include "engine/math/coltest.h"
#include "engine/mesh/shd/shddef.h"
#include "engine/mesh/shd/shdrenderer.h"
#include "engine/mesh/shd/shdsubmesh.h"
#include "platform/kernel/byte_order.h"

namespace {

Vector3 Get_Vector(const uint8_t* p) {
  return Vector3(bytes::Get_LE_Float(p), bytes::Get_LE_Float(p + 4), bytes::Get_LE_Float(p + 8));
}

// Reads count records of `size` bytes from the open chunk, which must hold them all.
template <class T, class Decode>
bool Read_Records(ChunkReaderClass& reader, std::vector<T>& out, size_t count, uint32_t size, Decode decode) {
  // The product is taken in 64 bits so that it cannot wrap before the comparison: 100 records of
  // 12 bytes need 1200. A longer chunk is accepted and its tail ignored.
  if (uint64_t(reader.Cur_Chunk_Length()) < uint64_t(count) * size) return false;
  std::vector<uint8_t> raw(count * size);
  // A count of zero reads nothing and succeeds with an empty array.
  if (count > 0 && reader.Read(raw.data(), uint32_t(raw.size())) != raw.size()) return false;
  out.resize(count);
  for (size_t i = 0; i < count; ++i) out[i] = decode(raw.data() + i * size);
  return true;
}

// A sub-mesh read from its chunk. The geometry's own reader is that of the ordinary mesh chunk;
// this one reads the sub-mesh chunk into the arrays the sub-mesh keeps.
class ShdSubMeshReaderClass : public ShdSubMeshClass {
 public:
  int Load_Q3D(ChunkReaderClass& reader) override;
};

// Gathers everything into local arrays and touches the sub-mesh only after every check has passed.
// Returns 0 or LOAD_ERROR.
int ShdSubMeshReaderClass::Load_Q3D(ChunkReaderClass& reader) {
  constexpr int ERR = ShdMeshClass::LOAD_ERROR;
  // Taken before the header chunk is opened, since the reader reports the length of the innermost
  // open chunk.
  const uint32_t chunk_length = reader.Cur_Chunk_Length();
  uint8_t h[ShdMeshClass::SUB_MESH_HEADER_SIZE];
  if (!reader.Open_Chunk()) return ERR;
  const bool have_header = reader.Read(h, sizeof(h)) == sizeof(h);
  // Closed before the result is looked at, so the reader's nesting stays balanced on the error
  // path too.
  reader.Close_Chunk();
  if (!have_header) {
    DEBUG_WARN("ShdMesh", "a sub-mesh header is short");
    return ERR;
  }
  // The counts decide how much memory is allocated below, so they are held against the chunk's
  // length. At 6 bytes a triangle and 12 a position, a chunk of 1200 bytes can claim at most 200
  // triangles and 100 vertices. Reading them as signed makes values from 0x80000000 up negative,
  // and those are refused.
  const int32_t poly_count = int32_t(bytes::Get_LE32(h));
  const int32_t vertex_count = int32_t(bytes::Get_LE32(h + 4));
  // Every triangle and vertex has its record inside this chunk.
  if (poly_count < 0 || vertex_count < 0 || vertex_count > MAX_VERTICES ||
      uint64_t(poly_count) * 6 > chunk_length || uint64_t(vertex_count) * 12 > chunk_length) {
    DEBUG_WARN("ShdMesh", "a sub-mesh claims %d triangles and %d vertices in %u bytes", poly_count, vertex_count,
               unsigned(chunk_length));
    return ERR;
  }
  // If either count is zero both become zero: triangles without vertices, or the reverse, load as
  // an empty sub-mesh and the record chunks are then read as empty.
  const size_t pc = poly_count > 0 && vertex_count > 0 ? size_t(poly_count) : 0;
  const size_t vc = poly_count > 0 && vertex_count > 0 ? size_t(vertex_count) : 0;

  // These three have their full length from the start, because Set_Geometry takes them whether or
  // not their chunks occur. The arrays declared after them stay empty unless read, which later
  // tells whether to pass them on.
  std::vector<TriIndex> polys(pc, TriIndex{0, 0, 0});
  std::vector<Vector3> positions(vc), normals(vc);
  std::vector<Vector3> tangents, binormals, basis_normals;
  std::vector<Vector2> uv[2];
  std::vector<uint32_t> shade;
  // Holds one reference of its own until the end of the function.
  ShdImplClass* impl = nullptr;
  bool have_shader = false;
  int result = 0;

  auto vec3 = [](const uint8_t* p) { return Get_Vector(p); };
  auto vec2 = [](const uint8_t* p) { return Vector2(bytes::Get_LE_Float(p), bytes::Get_LE_Float(p + 4)); };
  // Chunks may come in any order; the loop ends when none is left or at the first one that fails.
  while (result == 0 && reader.Open_Chunk()) {
    const uint32_t id = reader.Cur_Chunk_ID();
    bool ok = true;
    switch (id) {
      case ShdMeshClass::CHUNKID_POSITIONS: ok = Read_Records(reader, positions, vc, 12, vec3); break;
      case ShdMeshClass::CHUNKID_NORMALS: ok = Read_Records(reader, normals, vc, 12, vec3); break;
      case ShdMeshClass::CHUNKID_TRIANGLES:
        ok = Read_Records(reader, polys, pc, 6, [](const uint8_t* p) {
          return TriIndex{bytes::Get_LE16(p), bytes::Get_LE16(p + 2), bytes::Get_LE16(p + 4)};
        });
        break;
      case ShdMeshClass::CHUNKID_SHADE_INDICES:
        ok = Read_Records(reader, shade, vc, 4, [](const uint8_t* p) { return bytes::Get_LE32(p); });
        break;
      case ShdMeshClass::CHUNKID_UV0: ok = Read_Records(reader, uv[0], vc, 8, vec2); break;
      case ShdMeshClass::CHUNKID_UV1: ok = Read_Records(reader, uv[1], vc, 8, vec2); break;
      case ShdMeshClass::CHUNKID_TANGENTS: ok = Read_Records(reader, tangents, vc, 12, vec3); break;
      case ShdMeshClass::CHUNKID_BINORMALS: ok = Read_Records(reader, binormals, vc, 12, vec3); break;
      case ShdMeshClass::CHUNKID_BASIS_NORMALS: ok = Read_Records(reader, basis_normals, vc, 12, vec3); break;
      case ShdMeshClass::CHUNKID_SHADER: {
        ShdDefClass* def = Load_Shd_Def(reader);
        ok = def != nullptr;
        if (def) {
          // A further shader chunk replaces the implementation of the one before, whose reference
          // must go first.
          if (impl) impl->Release_Ref();
          impl = def->Create_Implementation();
          // The implementation keeps its own reference to the definition, so the one from loading
          // can be dropped.
          def->Release_Ref();
          // Set even when the definition yields no implementation for this hardware: the sub-mesh
          // still loads, and Render passes over it.
          have_shader = true;
        }
        break;
      }
      // Chunks with other ids are passed over; closing the chunk skips their contents.
      default: break;
    }
    if (!ok) {
      DEBUG_WARN("ShdMesh", "sub-mesh chunk 0x%X cannot be read", unsigned(id));
      result = ERR;
    }
    reader.Close_Chunk();
  }
  // Indices run from 0 to vc - 1, so with 100 vertices an index of 100 is refused. An empty
  // sub-mesh has no triangles and passes.
  for (const TriIndex& t : polys) {
    if (result != 0) break;
    if (t.I >= vc || t.J >= vc || t.K >= vc) {
      DEBUG_WARN("ShdMesh", "a sub-mesh triangle names a vertex past its %zu", vc);
      result = ERR;
    }
  }
  if (result == 0 && !have_shader) {
    DEBUG_WARN("ShdMesh", "a sub-mesh has no shader");
    result = ERR;
  }
  if (result == 0) {
    if (!Set_Geometry(int(pc), int(vc), polys.data(), positions.data(), normals.data())) result = ERR;
  }
  if (result == 0) {
    for (int s = 0; s < 2; ++s)
      if (!uv[s].empty()) Set_UV(s, uv[s].data());
    if (!tangents.empty()) Set_Tangents(tangents.data());
    if (!binormals.empty()) Set_Binormals(binormals.data());
    if (!basis_normals.empty()) Set_Basis_Normals(basis_normals.data());
    if (!shade.empty()) {
      // A shade array already held is released before the pointer is overwritten.
      if (ShadeIndices) ShadeIndices->Release_Ref();
      ShadeIndices = MeshSharedArrayClass<uint32_t>::Create(shade.size());
      std::copy(shade.begin(), shade.end(), ShadeIndices->Get_Array());
    }
    // The stored bounds are the sub-mesh's.
    BoxMin = Get_Vector(h + 16);
    BoxMax = Get_Vector(h + 28);
    SphereCenter = Get_Vector(h + 40);
    SphereRadius = bytes::Get_LE_Float(h + 52);
    // With the flag down, the bounds just copied from the header count as current and are not
    // worked out again from the vertices.
    Set_Flag(DIRTY_BOUNDS, false);
    Set_Impl(impl);
  }
  // Reached on success and failure alike; by now a loaded sub-mesh has been given the
  // implementation through Set_Impl.
  if (impl) impl->Release_Ref();
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ShdMeshClass::ShdMeshClass() = default;

// Shares the sub-meshes by taking a reference to each. Render nodes are left empty, because a node
// is made for one particular mesh and the copy gets its own when first drawn.
ShdMeshClass::ShdMeshClass(const ShdMeshClass& that)
    : RenderObjClass(that), ShdNodeMeshClass(), Name(that.Name), SubMeshes(that.SubMeshes.size()) {
  for (size_t i = 0; i < SubMeshes.size(); ++i) {
    SubMeshes[i].SubMesh = that.SubMeshes[i].SubMesh;
    if (SubMeshes[i].SubMesh) SubMeshes[i].SubMesh->Add_Ref();
  }
}

ShdMeshClass::~ShdMeshClass() { Release_Sub_Meshes(); }

// Leaves the entries in place with null pointers, so calling it again does nothing. The render
// node goes first, as it was made from the sub-mesh released after it.
void ShdMeshClass::Release_Sub_Meshes() {
  for (ShdSubMeshEntry& e : SubMeshes) {
    e.RenderNode.reset();
    if (e.SubMesh) e.SubMesh->Release_Ref();
    e.SubMesh = nullptr;
  }
}

void ShdMeshClass::Set_Name(const char* name) {
  // Null keeps the present name.
  if (name) Name = name;
}

int ShdMeshClass::Get_Num_Polys() const {
  int n = 0;
  for (const ShdSubMeshEntry& e : SubMeshes)
    if (e.SubMesh) n += e.SubMesh->Get_Polygon_Count();
  return n;
}

ShdSubMeshClass* ShdMeshClass::Peek_Sub_Mesh(int index) const {
  return index >= 0 && index < Get_Sub_Mesh_Count() ? SubMeshes[size_t(index)].SubMesh : nullptr;
}

// Null for an index out of range, and also for a sub-mesh that has not been drawn yet.
ShdRenderNodeClass* ShdMeshClass::Peek_Render_Node(int index) const {
  return index >= 0 && index < Get_Sub_Mesh_Count() ? SubMeshes[size_t(index)].RenderNode.get() : nullptr;
}

const Matrix3x4& ShdMeshClass::Get_Node_Transform() {
  Refresh_Transform();
  return Get_Transform();
}

// ---- loading ----

int ShdMeshClass::Load_Q3D(ChunkReaderClass& reader) {
  // Loading into a mesh in use drops its old sub-meshes first. The chunks come in a fixed order:
  // name, header, then the sub-meshes.
  Release_Sub_Meshes();
  SubMeshes.clear();
  const uint32_t model_length = reader.Cur_Chunk_Length();
  // Every refusal after this point goes through here and leaves the mesh with no sub-meshes; a
  // name or bounds already read stay.
  auto fail = [&](const char* why) {
    DEBUG_WARN("ShdMesh", "shader model \"%s\" refused: %s", Name.Peek_Buffer(), why);
    Release_Sub_Meshes();
    SubMeshes.clear();
    return LOAD_ERROR;
  };

  if (!reader.Open_Chunk()) return fail("no name chunk");
  if (reader.Cur_Chunk_ID() != CHUNKID_NAME) {
    reader.Close_Chunk();
    return fail("the first chunk is not its name");
  }
  const uint32_t name_length = reader.Cur_Chunk_Length();
  char name[NAME_SIZE] = {};
  const bool name_ok = name_length <= NAME_SIZE && reader.Read(name, name_length) == name_length;
  reader.Close_Chunk();
  if (!name_ok) return fail("the name does not fit 260 bytes");
  // A stored name may fill the buffer without a terminator; a full 260-byte one then loses its
  // last character.
  name[NAME_SIZE - 1] = '\0';
  Name = name;

  uint8_t h[HEADER_SIZE];
  if (!reader.Open_Chunk()) return fail("no header");
  const bool header_ok = reader.Read(h, sizeof(h)) == sizeof(h);
  reader.Close_Chunk();
  if (!header_ok) return fail("the header is short");
  const uint32_t attributes = bytes::Get_LE32(h + 4);
  const uint32_t count = bytes::Get_LE32(h + 16);
  const Vector3 box_min = Get_Vector(h + 40), box_max = Get_Vector(h + 52);
  // The file holds corners, the box class a centre and half-sizes: corners (0,0,0) and (2,4,6)
  // give centre (1,2,3) and extent (1,2,3).
  CachedBoundingBox = AlignedBoxClass((box_min + box_max) * 0.5f, (box_max - box_min) * 0.5f);
  CachedBoundingSphere = SphereClass(Get_Vector(h + 64), bytes::Get_LE_Float(h + 76));

  // Each sub-mesh takes at least its chunk header and its own header chunk.
  if (uint64_t(count) * (8 + 8 + SUB_MESH_HEADER_SIZE) > model_length) return fail("more sub-meshes than it holds");
  // Comes after the length check, so the size of the model chunk limits this allocation.
  SubMeshes.resize(count);
  // `read` counts sub-meshes, not chunks: a skipped chunk does not advance it. Chunks with any
  // other id are taken as sub-meshes.
  for (uint32_t read = 0; read < count;) {
    if (!reader.Open_Chunk()) return fail("it ends before all its sub-meshes");
    if (reader.Cur_Chunk_ID() == CHUNKID_SKIPPED) {
      reader.Close_Chunk();
      continue;
    }
    auto* sub = new ShdSubMeshReaderClass;
    // Stored in its entry before loading, so that `fail` releases it if the load goes wrong.
    SubMeshes[read].SubMesh = sub;
    ++read;
    const int result = sub->Load_Q3D(reader);
    reader.Close_Chunk();
    if (result != 0) return fail("a sub-mesh cannot be read");
  }

  // Bits 4 to 11 of the attributes become the collision type, moved up by one. Attributes of
  // 0x1030 give 3 << 1 = 6, and their 0x1000 bit hides the mesh.
  Set_Collision_Type(int(((attributes >> 4) & 0xFF) << 1));
  Set_Hidden((attributes & 0x1000u) != 0);
  return LOAD_OK;
}

// ---- rendering ----

void ShdMeshClass::Render(RenderContextClass& context) {
  ProfileScopeClass scope("ShdMeshClass::Render");
  if (!Is_Shown()) return;
  context.Camera.Update_Frustum();
  // A render with this override arms the projected pass, the next one without it is the projected
  // pass, and later ones are ordinary. The sequence flagged, plain, plain leaves ProjectedPass
  // false, true, false.
  if (context.Current_Override_Flags() & RenderContextClass::OVERRIDE_KEEP_BLENDED_PASSES) {
    Set_Bit(PROJECTED_PASS_ARMED, true);
    HasProjectionSource = context.Texture_Projector != nullptr;
    // Recorded now because the projected pass comes in a later render, whose context need not
    // carry this projector.
    if (HasProjectionSource) ProjectionSource = context.Texture_Projector->Get_Projection();
    ProjectedPass = false;
  } else if (Bits & PROJECTED_PASS_ARMED) {
    Set_Bit(PROJECTED_PASS_ARMED, false);
    ProjectedPass = true;
  } else {
    ProjectedPass = false;
  }
  ShdRendererClass* renderer = ShdRendererClass::Peek_Instance();
  for (ShdSubMeshEntry& e : SubMeshes) {
    // A sub-mesh without an implementation on this hardware is not drawn.
    if (!e.SubMesh || !e.SubMesh->Peek_Impl()) continue;
    // Nodes are made on first use and kept. Without a renderer nothing is queued, and the next
    // render tries again.
    if (!e.RenderNode && renderer) e.RenderNode.reset(renderer->Get_Render_Node(this, e.SubMesh));
    if (e.RenderNode) e.RenderNode->Queue(context);
  }
}

// ---- collision ----

bool ShdMeshClass::Cast_Ray(RayCastTestClass& test) {
  if (!Collision_Matches(test.CollisionType)) return false;
  if ((test.IgnoreTranslucentMeshes && Is_Translucent()) || Is_Hidden_By_Animation()) return false;
  // A result already marked as starting inside is final, so there is nothing more to find.
  if (!test.Result || test.Result->StartInside) return false;
  Refresh_Transform();
  const Matrix3x4& m = Get_Transform();
  Matrix3x4 inverse;
  // This form of inverse holds for rotation plus translation; a scaled transform would give a
  // wrong local ray.
  m.Get_Orthogonal_Inverse(inverse);
  RayCastTestClass local(test, inverse);
  for (ShdSubMeshEntry& e : SubMeshes) {
    if (!e.SubMesh || !e.SubMesh->Cast_Ray(local)) continue;
    test.CollidedObject = this;
    // The hit was written in mesh space. The normal is a direction and is only rotated, while the
    // contact point takes the translation too: with the mesh moved by (10,0,0), point (1,0,0)
    // becomes (11,0,0).
    test.Result->Normal = m.Rotate_Vector(test.Result->Normal);
    if (test.Result->ComputeContactPoint) test.Result->ContactPoint = m * test.Result->ContactPoint;
    return true;
  }
  return false;
}

bool ShdMeshClass::Cast_AABox(AlignedBoxSweepTestClass& test) {
  if (!Collision_Matches(test.CollisionType)) return false;
  if (!test.Result || test.Result->StartInside) return false;
  Refresh_Transform();
  for (ShdSubMeshEntry& e : SubMeshes) {
    // The box stays in world space and the sub-mesh receives the transform instead, so no result
    // is converted here, unlike in the ray and oriented-box casts.
    if (!e.SubMesh || !e.SubMesh->Cast_AABox(test, Get_Transform())) continue;
    test.CollidedObject = this;
    return true;
  }
  return false;
}

bool ShdMeshClass::Cast_OBBox(OrientedBoxSweepTestClass& test) {
  if (!Collision_Matches(test.CollisionType)) return false;
  if (!test.Result || test.Result->StartInside) return false;
  Refresh_Transform();
  const Matrix3x4& m = Get_Transform();
  Matrix3x4 inverse;
  m.Get_Orthogonal_Inverse(inverse);
  // As with the ray, the sweep is moved into mesh space, and the normal and contact point are
  // brought back after a hit.
  OrientedBoxSweepTestClass local(test, inverse);
  for (ShdSubMeshEntry& e : SubMeshes) {
    if (!e.SubMesh || !e.SubMesh->Cast_OBBox(local)) continue;
    test.CollidedObject = this;
    test.Result->Normal = m.Rotate_Vector(test.Result->Normal);
    if (test.Result->ComputeContactPoint) test.Result->ContactPoint = m * test.Result->ContactPoint;
    return true;
  }
  return false;
}

// Shared by both box intersection tests, which match the collision type before calling.
bool ShdMeshClass::Intersect_Local_Box(const OrientedBoxClass& world_box) {
  Refresh_Transform();
  Matrix3x4 inverse;
  Get_Transform().Get_Orthogonal_Inverse(inverse);
  OrientedBoxClass local;
  OrientedBoxClass::Transform(inverse, world_box, local);
  OrientedBoxIntersectionTestClass test(local, 0);
  for (ShdSubMeshEntry& e : SubMeshes)
    if (e.SubMesh && e.SubMesh->Intersect_Box(test)) return true;
  return false;
}

bool ShdMeshClass::Intersect_AABox(AlignedBoxIntersectionTestClass& test) {
  if (!Collision_Matches(test.CollisionType)) return false;
  // An aligned box is generally no longer aligned once turned into mesh space, so it is handed on
  // as an oriented one.
  return Intersect_Local_Box(OrientedBoxClass(test.Box));
}

bool ShdMeshClass::Intersect_OBBox(OrientedBoxIntersectionTestClass& test) {
  if (!Collision_Matches(test.CollisionType)) return false;
  return Intersect_Local_Box(test.Box);
}

// ---- bounds ----

void ShdMeshClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  // Grows one sphere over the sub-meshes in turn; the first is taken as it is, even with radius
  // zero.
  bool first = true;
  for (const ShdSubMeshEntry& e : SubMeshes) {
    if (!e.SubMesh) continue;
    Vector3 c;
    float r;
    e.SubMesh->Get_Bounding_Sphere(c, r);
    if (first) {
      sphere = SphereClass(c, r);
      first = false;
      continue;
    }
    if (r == 0.0f) continue;
    const float d = (c - sphere.Center).Length();
    // Concentric spheres need just the larger radius, and the division by d further down must not
    // see zero.
    if (d == 0.0f) {
      sphere.Radius = std::max(sphere.Radius, r);
      continue;
    }
    // Radius of the smallest sphere around both: radii 1 and 2 with centres 4 apart give 3.5. If
    // either radius is already larger than this, that sphere contains the other and is kept whole.
    const float merged = (sphere.Radius + r + d) * 0.5f;
    if (sphere.Radius > merged) continue;
    if (r > merged) {
      sphere = SphereClass(c, r);
      continue;
    }
    // Moves the centre towards the new sphere until the old far side just touches: in that example
    // by 2.5 of the 4 units, so the result spans -1 to 6.
    sphere.Center = sphere.Center + (c - sphere.Center) * ((merged - sphere.Radius) / d);
    sphere.Radius = merged;
  }
  // A mesh without sub-meshes reports a unit sphere at the origin.
  if (first) sphere = SphereClass({0, 0, 0}, 1.0f);
}

void ShdMeshClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  bool first = true;
  Vector3 lo, hi;
  for (const ShdSubMeshEntry& e : SubMeshes) {
    if (!e.SubMesh) continue;
    AlignedBoxClass b;
    e.SubMesh->Get_Bounding_Box(b);
    // Boxes are merged as corners and turned back into centre and half-size at the end.
    const Vector3 bmin = b.Center - b.Extent, bmax = b.Center + b.Extent;
    if (first) {
      lo = bmin, hi = bmax;
      first = false;
      continue;
    }
    lo = Vector3(std::min(lo.x, bmin.x), std::min(lo.y, bmin.y), std::min(lo.z, bmin.z));
    hi = Vector3(std::max(hi.x, bmax.x), std::max(hi.y, bmax.y), std::max(hi.z, bmax.z));
  }
  box = first ? AlignedBoxClass({0, 0, 0}, {1, 1, 1}) : AlignedBoxClass((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// Recomputes the world bounds from the sub-meshes and the current transform. The sphere keeps its
// radius, which suits a transform without scale; the box becomes the aligned box around the turned
// one.
void ShdMeshClass::Refresh_Cached_Bounds() const {
  SphereClass sphere;
  Get_Local_Bounding_Sphere(sphere);
  AlignedBoxClass box;
  Get_Local_Bounding_Box(box);
  const_cast<ShdMeshClass*>(this)->Refresh_Transform();
  const Matrix3x4& m = Get_Transform();
  CachedBoundingSphere = SphereClass(m * sphere.Center, sphere.Radius);
  m.Transform_AABox(box.Center, box.Extent, &CachedBoundingBox.Center, &CachedBoundingBox.Extent);
  // Raised last, once both cached volumes are filled in.
  const_cast<ShdMeshClass*>(this)->Bits |= BOUNDING_VOLUMES_VALID;
}

void ShdMeshClass::Collect_Dependencies(GrowableVectorClass<StringClass>& list, bool textures_only) {
  for (const ShdSubMeshEntry& e : SubMeshes) {
    ShdImplClass* impl = e.SubMesh ? e.SubMesh->Peek_Impl() : nullptr;
    if (!impl) continue;
    for (int i = 0; i < impl->Get_Texture_Count(); ++i) {
      TextureClass* t = impl->Peek_Texture(i);
      // The count may exceed the textures that can be peeked: the cube map implementation counts
      // one but gives null here.
      if (!t) continue;
      // The full path is preferred, with the plain texture name when there is none. The same
      // texture used twice is listed twice.
      list.Add(t->Get_Full_Path().Is_Empty() ? t->Get_Texture_Name() : t->Get_Full_Path());
    }
  }
  RenderObjClass::Collect_Dependencies(list, textures_only);
}

// ---- the asset manager's loader ----

PrototypeClass* ShdMeshLoaderClass::Load(ChunkReaderClass& reader) const {
  auto* mesh = new ShdMeshClass;
  if (mesh->Load_Q3D(reader) != ShdMeshClass::LOAD_OK) {
    // Nothing else holds the refused mesh, so it is released here and the caller gets null.
    mesh->Release_Ref();
    return nullptr;
  }
  return new RenderObjPrototypeClass(mesh);
}

namespace {
// The one loader object; registering and unregistering pass this same address, and it lives as
// long as the program.
ShdMeshLoaderClass TheShdMeshLoader;
}

void Register_Shd_Mesh_Loader() { QF3DAssetManager::Add_Default_Loader(&TheShdMeshLoader); }
void Unregister_Shd_Mesh_Loader() { QF3DAssetManager::Remove_Default_Loader(&TheShdMeshLoader); }
const PrototypeLoaderClass* Shd_Mesh_Loader() { return &TheShdMeshLoader; }
