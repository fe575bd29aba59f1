#pragma once
// MeshClass: the render object of an ordinary mesh, one instance of a shared MeshDataClass placed
// in the world. Render culls it and defers it to the static sort list when its model has a sort
// level; otherwise it queues the model's polygon renderers, the render context's extra material
// passes and, for a skin, itself as a visible skin with the mesh renderer (MeshRendererHooks), which
// draws them later in batches and calls Render_Material_Pass back for the passes. Casts and
// intersections go to the model in mesh space. Clones share the model until one is scaled or made
// private.
//
// The asset manager's mesh entry (Install_Asset_Hooks) loads a MeshClass from chunk 0x0000 and keeps
// it as the prototype.

#include <cstdint>
#include <vector>

#include "engine/core/rendobj.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/vector3.h"
#include "engine/mesh/meshdata.h"

class ChunkReaderClass;
class IndexBufferClass;
class MaterialPassClass;

// Decals on meshes: the decal mesh a mesh creates at its first decal. The decal subsystem installs
// the factory; while it is empty meshes take no decals.
class MeshDecalHostClass {
 public:
  virtual ~MeshDecalHostClass() = default;
  // A decal over the polygons (mesh-space box for rigid meshes, world-space box with the deformed
  // positions for skins); true when one was made.
  virtual bool Create_Decal(DecalGeneratorClass* generator, const OrientedBoxClass& box,
                            const std::vector<int>& polys, const Vector3* deformed_vertices) = 0;
  virtual void Delete_Decal(uint32_t decal_id) = 0;
  // The render object the mesh renderer draws after its containers.
  virtual RenderObjClass* Peek_Render_Object() = 0;
};

class MeshClass : public RenderObjClass {
 public:
  // Override-flag bits of the render context read here.
  enum : uint32_t { OVERRIDE_PASSES_ONLY = 4, OVERRIDE_KEEP_ALPHA_TESTED = 8 };
  enum { LOAD_OK = 0, LOAD_ERROR = 2 };

  using DecalMeshFactory = MeshDecalHostClass* (*)(MeshClass* mesh, DecalGeneratorClass* generator, bool skin);
  static void Set_Decal_Mesh_Factory(DecalMeshFactory factory) { DecalFactory = factory; }
  static DecalMeshFactory Get_Decal_Mesh_Factory() { return DecalFactory; }
  // The software rasterizer of the visibility pass (special pass kind 0): draws the triangles
  // placed by the transform (identity for skins, whose positions are deformed into world space)
  // and answers its result. The special render context's module installs it; while it is empty,
  // kind 0 draws nothing.
  using TriangleRasterizer = int (*)(SpecialRenderContextClass& context, const Matrix3x4& transform,
                                     const Vector3* positions, int vertex_count, const TriIndex* polys,
                                     int poly_count, const AlignedBoxClass& bounds, bool two_sided);
  static void Set_Triangle_Rasterizer(TriangleRasterizer rasterizer) { Rasterizer = rasterizer; }
  static TriangleRasterizer Get_Triangle_Rasterizer() { return Rasterizer; }

  MeshClass();
  // Shares the model; decals, the recorded light environment and the skin link are not copied.
  MeshClass(const MeshClass& that);
  MeshClass& operator=(const MeshClass&) = delete;
  ~MeshClass() override;

  RenderObjClass* Clone() const override { return new MeshClass(*this); }
  int Class_ID() const override { return CLASSID_MESH; }
  const char* Get_Name() const override;
  void Set_Name(const char* name) override;
  int Get_Num_Polys() const override;

  void Render(RenderContextClass& context) override;
  void Render_Special_Pass(SpecialRenderContextClass& context) override;
  // What the last special pass answered (the drawn triangle count, or the raster's result).
  int Get_Special_Pass_Result() const { return SpecialPassResult; }

  bool Cast_Ray(RayCastTestClass& test) override;
  bool Cast_AABox(AlignedBoxSweepTestClass& test) override;
  bool Cast_OBBox(OrientedBoxSweepTestClass& test) override;
  bool Intersect_AABox(AlignedBoxIntersectionTestClass& test) override;
  bool Intersect_OBBox(OrientedBoxIntersectionTestClass& test) override;

  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;
  void Refresh_Cached_Bounds() const override;

  void Create_Decal(DecalGeneratorClass* generator) override;
  // Whether the last Create_Decal made a decal.
  bool Last_Decal_Created() const { return LastDecalCreated; }
  void Delete_Decal(uint32_t decal_id) override;
  MaterialInfoClass* Get_Material_Info() override;
  void Scale(float x, float y, float z) override;
  void Scale(float factor) override;
  int Get_Sort_Level() const override;
  void Set_Sort_Level(int level) override;
  void Collect_Dependencies(GrowableVectorClass<StringClass>& list, bool textures_only) override;

  // 0, or 2 when the chunk cannot be read (the mesh then has no model).
  int Load_Q3D(ChunkReaderClass& reader);
  // With a reference added; null before a load.
  MeshDataClass* Get_Model() const;
  MeshDataClass* Peek_Model() const { return Model; }
  void Make_Private_Copy(bool force = false);
  void Replace_Texture(TextureClass* old_texture, TextureClass* new_texture);
  bool Contains(const Vector3& world_point);
  void Generate_Culling_Tree();
  // For skins: the world-space deformed positions (and normals when given) by the container's
  // tree, whose pivots the container gives as its bones. False, with a report, without a container
  // or tree; the arrays are then left alone.
  bool Get_Deformed_Vertices(Vector3* positions, Vector3* normals = nullptr);

  // Called by the mesh renderer's containers while they draw: one extra material pass over this
  // mesh, with the container's index buffer.
  void Render_Material_Pass(MaterialPassClass* pass, IndexBufferClass* index_buffer);

  // Where a skin's deformed vertices start in the shared dynamic vertex buffer this frame (written
  // by the skin container), and the link of its list of visible skins.
  uint16_t Get_Vertex_Base_Offset() const { return VertexBaseOffset; }
  void Set_Vertex_Base_Offset(uint16_t offset) { VertexBaseOffset = offset; }
  MeshClass* Peek_Next_Visible_Skin() const { return NextVisibleSkin; }
  void Set_Next_Visible_Skin(MeshClass* next) { NextVisibleSkin = next; }
  MeshDecalHostClass* Peek_Decal_Mesh() const { return DecalMesh; }
  // The light environment recorded at the last render, or null when none was.
  const DX8LightEnvironmentDescClass* Peek_Light_Environment() const {
    return HasLightEnvironment ? &LightEnvironment : nullptr;
  }

  // Fills the asset manager's mesh entry (chunk 0x0000 gives a MeshClass prototype); Remove clears it.
  static void Install_Asset_Hooks();
  static void Remove_Asset_Hooks();

 private:
  void Release_Model_And_Decals();
  bool Is_Alpha_Tested() const;
  bool Collision_Matches(int mask) const { return (Get_Collision_Type() & mask) != 0; }

  MeshDataClass* Model = nullptr;
  MeshDecalHostClass* DecalMesh = nullptr;
  // The light environment recorded at the last render while the scene was walked, kept by value:
  // the render context it came from may be gone when the static sort list draws this mesh.
  bool HasLightEnvironment = false;
  DX8LightEnvironmentDescClass LightEnvironment{};
  uint16_t VertexBaseOffset = 0;
  MeshClass* NextVisibleSkin = nullptr;
  int SpecialPassResult = 0;
  bool LastDecalCreated = false;

  static inline DecalMeshFactory DecalFactory = nullptr;
  static inline TriangleRasterizer Rasterizer = nullptr;
};

// Sets (on) or clears the flag bits in the model of every mesh in the object's tree; every mesh
// that shares a model sees the change.
void Set_Mesh_Model_Flag_Recursive(RenderObjClass* object, uint32_t flags, bool on);

// Restarts the time state of the texture mappers of every mesh in the object's tree whose vertex
// materials carry an animated (time-variant) mapper. With make_private such a mesh first takes a
// private copy of its model and of its vertex materials.
void Reset_Texture_Mappers(RenderObjClass* object, bool make_private);
