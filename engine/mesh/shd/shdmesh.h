#pragma once
// ShdMeshClass: the render object of a shader model (top-level chunk 0xB00): a name and a list of
// sub-meshes, each triangle geometry with its extra per-vertex arrays and one shader
// implementation (shdsubmesh.h). Rendering draws nothing at once: the mesh hands one render node
// per sub-mesh to the shader renderer (shdrenderer.h), which draws them after the ordinary meshes.
// Ray and box tests and bounds come from the sub-meshes' geometry. Copies share the sub-meshes;
// render nodes belong to one instance, made at its first render.
//
// Chunk family 0xB00 (all values little-endian):
//   0xB01 first: the model name, zero-terminated, at most 260 bytes with the zero.
//   then any id: the model header, 80 bytes: u32 at 4 attributes (bits 4-11 collision type,
//     0x1000 hidden), u32 at 16 sub-mesh count, then box min, box max, sphere centre (3 f32 each,
//     at 40, 52, 64) and sphere radius (f32 at 76).
//   then exactly that many sub-mesh chunks (any id but 0xB03; 0xB03 chunks are skipped). Inside:
//     first any id: the sub-mesh header, 56 bytes: i32 polygon count, i32 vertex count, 8 bytes
//       unused, box min, box max, sphere centre (3 f32 each, at 16, 28, 40), sphere radius (52);
//     then in any order: 0xB40 the shader (a chunk with the u32 type id, then a chunk with the
//     definition's own chunks), 0xB43 positions and 0xB44 normals (3 f32 per vertex), 0xB45
//     triangles (3 u16), 0xB46 shade indices (u32 per vertex), 0xB47 and 0xB48 coordinate sets 0
//     and 1 (2 f32 per vertex), 0xB49 tangents, 0xB4A binormals, 0xB4B basis normals (3 f32 per
//     vertex); other chunks are skipped.
//
// A model is refused (load result 2) when a chunk or record is short, the name does not fit, a
// count does not fit the chunk that holds it, fewer sub-meshes follow than the header counts, a
// triangle names a vertex the sub-mesh does not have, or a sub-mesh has no shader chunk or one of
// a type no shader kind has. A sub-mesh whose shader has no implementation on the present hardware
// is kept but neither drawn nor asked for textures.

#include <cstdint>
#include <memory>
#include <vector>

#include "Qflib/wwstring.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"
#include "engine/math/matrix4.h"
#include "engine/mesh/shd/shdimpl.h"

class ChunkReaderClass;
class ShdRenderNodeClass;
class ShdSubMeshClass;

struct ShdSubMeshEntry {
  ShdSubMeshClass* SubMesh = nullptr;            // one reference
  std::unique_ptr<ShdRenderNodeClass> RenderNode;  // this instance's, made at its first render
};

// The sub-meshes of a shader mesh, in file order.
using ShdSubMeshListClass = std::vector<ShdSubMeshEntry>;

class ShdMeshClass : public RenderObjClass, public ShdNodeMeshClass {
 public:
  enum : uint32_t {
    CHUNKID_SHDMESH = 0xB00,
    CHUNKID_NAME = 0xB01,
    CHUNKID_SKIPPED = 0xB03,
    CHUNKID_SHADER = 0xB40,
    CHUNKID_POSITIONS = 0xB43,
    CHUNKID_NORMALS = 0xB44,
    CHUNKID_TRIANGLES = 0xB45,
    CHUNKID_SHADE_INDICES = 0xB46,
    CHUNKID_UV0 = 0xB47,
    CHUNKID_UV1 = 0xB48,
    CHUNKID_TANGENTS = 0xB49,
    CHUNKID_BINORMALS = 0xB4A,
    CHUNKID_BASIS_NORMALS = 0xB4B,
  };
  static constexpr uint32_t NAME_SIZE = 260;
  static constexpr uint32_t HEADER_SIZE = 80;
  static constexpr uint32_t SUB_MESH_HEADER_SIZE = 56;
  // Flag-word bit: the last render carried override flag 8, so the next ordinary one is the
  // projected pass.
  static constexpr uint32_t PROJECTED_PASS_ARMED = 0x80000;
  enum { LOAD_OK = 0, LOAD_ERROR = 2 };

  ShdMeshClass();
  // Shares the sub-meshes; the render nodes are this instance's own, made at its first render.
  ShdMeshClass(const ShdMeshClass& that);
  ShdMeshClass& operator=(const ShdMeshClass&) = delete;
  ~ShdMeshClass() override;

  RenderObjClass* Clone() const override { return new ShdMeshClass(*this); }
  int Class_ID() const override { return CLASSID_SHDMESH; }
  const char* Get_Name() const override { return Name; }
  void Set_Name(const char* name) override;
  int Get_Num_Polys() const override;

  void Render(RenderContextClass& context) override;
  void Render_Special_Pass(SpecialRenderContextClass&) override {}

  bool Cast_Ray(RayCastTestClass& test) override;
  bool Cast_AABox(AlignedBoxSweepTestClass& test) override;
  bool Cast_OBBox(OrientedBoxSweepTestClass& test) override;
  bool Intersect_AABox(AlignedBoxIntersectionTestClass& test) override;
  bool Intersect_OBBox(OrientedBoxIntersectionTestClass& test) override;

  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;
  void Refresh_Cached_Bounds() const override;
  void Collect_Dependencies(GrowableVectorClass<StringClass>& list, bool textures_only) override;

  // Reads the inside of a chunk 0xB00: 0, or 2 when the model is refused (the mesh is then empty).
  int Load_Q3D(ChunkReaderClass& reader);
  // Releases every sub-mesh and render node; the entries stay, empty.
  void Release_Sub_Meshes();

  int Get_Sub_Mesh_Count() const { return int(SubMeshes.size()); }
  ShdSubMeshClass* Peek_Sub_Mesh(int index) const;
  ShdRenderNodeClass* Peek_Render_Node(int index) const;

  // What the shader implementations ask of the instance.
  const Matrix3x4& Get_Node_Transform() override;
  bool Is_Projected_Pass() const override { return ProjectedPass; }
  // The projection of the render context's texture projector at the last render with override
  // flag 8 (copied then), or null when that render had none.
  const Matrix4* Peek_Projection_Source_Matrix() const override { return HasProjectionSource ? &ProjectionSource : nullptr; }

 private:
  bool Collision_Matches(uint32_t mask) const { return (uint32_t(Get_Collision_Type()) & mask) != 0; }
  bool Intersect_Local_Box(const OrientedBoxClass& world_box);

  StringClass Name{"UnNamed"};
  ShdSubMeshListClass SubMeshes;
  bool ProjectedPass = false;
  bool HasProjectionSource = false;
  Matrix4 ProjectionSource;
};

// The asset manager's loader of chunk 0xB00: a prototype whose Create gives clones.
class ShdMeshLoaderClass : public PrototypeLoaderClass {
 public:
  uint32_t Chunk_Type() const override { return ShdMeshClass::CHUNKID_SHDMESH; }
  PrototypeClass* Load(ChunkReaderClass& reader) const override;
};

// Puts the one shader-mesh loader into every asset manager made from now on; Unregister takes it
// out of that list again.
void Register_Shd_Mesh_Loader();
void Unregister_Shd_Mesh_Loader();
const PrototypeLoaderClass* Shd_Mesh_Loader();
