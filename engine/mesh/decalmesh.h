#pragma once
// Decal meshes: the extra geometry a mesh keeps for the decals stamped onto it. A decal generator
// applied to a mesh (MeshClass::Create_Decal) selects the mesh's polygons under its projection box;
// the mesh's decal mesh turns them into decal polygons once, and draws every decal each frame after
// the ordinary meshes (the mesh renderer queues it) until the decal is removed by its id.
//
// - RigidDecalMeshClass (rigid meshes): each selected polygon facing the projector is clipped to
//   the box sideways (its X and Y extents; depth is not clipped) and stored with its own positions,
//   normals and texture coordinates in the mesh's space.
// - SkinnedDecalMeshClass (skins): whole polygons are stored as references to the skin's vertices,
//   whose deformed positions and normals are taken when drawing, so the decal follows the skin.
//
// Both keep all decals in one set of arrays, a decal being a contiguous range of vertices and
// polygons described by its record, in creation order. Every polygon holds a reference on the
// generator pass's stage-0 texture and every vertex one on its vertex material.
//
// Vertices and indices are 16-bit: a decal that would take a decal mesh past 65535 vertices or
// 65535 indices is refused (reported), so the arrays never wrap.
//
// Main thread only: the clipper and the skinned drawing share module-wide working arrays.

#include <cstdint>
#include <vector>

#include "engine/core/rendobj.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/mesh/mesh.h"

class DecalGeneratorClass;
class DecalSystemBaseClass;
class TextureBaseClass;
class VertexMaterialBaseClass;

struct DecalRecord {
  uint32_t DecalID = 0;
  uint16_t FirstVertex = 0;
  uint16_t VertexCount = 0;
  uint16_t FirstPolygon = 0;
  uint16_t PolygonCount = 0;
};

class DecalMeshClass : public MeshDecalHostClass {
 public:
  static constexpr int MAX_VERTICES = 65535;
  static constexpr int MAX_POLYGONS = 65535 / 3;

  // The parent mesh owns the decal mesh; the decal system is the one of the generator that made
  // it, told at destruction which decals went away with the mesh. Neither is referenced.
  DecalMeshClass(MeshClass* parent, DecalSystemBaseClass* system);
  DecalMeshClass(const DecalMeshClass&) = delete;
  DecalMeshClass& operator=(const DecalMeshClass&) = delete;
  ~DecalMeshClass() override;

  // Draws every decal (called through the mesh renderer's flush with the depth bias set).
  virtual void Render() = 0;
  // Removes the first decal with the id; false when no decal has it.
  bool Remove_Decal(uint32_t decal_id);
  void Delete_Decal(uint32_t decal_id) override { Remove_Decal(decal_id); }
  int Decal_Count() const { return int(Decals.size()); }
  uint32_t Get_Decal_ID(int index) const { return Decals.at(size_t(index)).DecalID; }
  RenderObjClass* Peek_Render_Object() override { return &Drawer; }

  // What the arrays hold (for inspection).
  const std::vector<DecalRecord>& Peek_Decals() const { return Decals; }
  const std::vector<TriIndex>& Peek_Polys() const { return Polys; }
  const std::vector<Vector2>& Peek_UVs() const { return UVs; }
  const std::vector<uint32_t>& Peek_Shaders() const { return Shaders; }
  MeshClass* Peek_Parent() const { return ParentMesh; }

 protected:
  // Removes the per-vertex entries of the kind's own arrays.
  virtual void Erase_Vertices(size_t first, size_t count) = 0;
  virtual void Shrink_Vertex_Arrays() = 0;
  // Writes vertex i's position and normal for drawing.
  virtual void Get_Draw_Vertex(size_t i, Vector3& position, Vector3& normal) const = 0;

  // Appends a polygon with the pass's shader and stage-0 texture (reference added).
  void Add_Polygon(const TriIndex& poly, uint32_t shader, TextureBaseClass* texture);
  // Appends a vertex's material (reference added) and texture coordinate.
  void Add_Vertex_Attributes(VertexMaterialBaseClass* material, const Vector2& uv);
  // Sets the world transform and draws all decals in runs of equal texture, material and shader.
  void Draw(const Matrix3x4& world);

  MeshClass* ParentMesh;
  DecalSystemBaseClass* DecalSystem;
  std::vector<TriIndex> Polys;
  std::vector<uint32_t> Shaders;
  std::vector<TextureBaseClass*> Textures;
  std::vector<VertexMaterialBaseClass*> VertexMaterials;
  std::vector<Vector2> UVs;
  std::vector<DecalRecord> Decals;

 private:
  // The render object the mesh renderer queues and draws: it draws its decal mesh.
  class DrawerClass : public RenderObjClass {
   public:
    explicit DrawerClass(DecalMeshClass& owner) : Owner(owner) {}
    void Render(RenderContextClass&) override { Owner.Render(); }

   private:
    DecalMeshClass& Owner;
  };
  DrawerClass Drawer{*this};
};

class RigidDecalMeshClass : public DecalMeshClass {
 public:
  // How far decal geometry is lifted toward the projector on devices without depth bias.
  static constexpr float DEPTH_OFFSET = 0.01f;

  using DecalMeshClass::DecalMeshClass;
  // box: the generator's projection box in the parent's space; no vertex array.
  bool Create_Decal(DecalGeneratorClass* generator, const OrientedBoxClass& box, const std::vector<int>& polys,
                    const Vector3* deformed_vertices) override;
  void Render() override;

  const std::vector<Vector3>& Peek_Positions() const { return Positions; }
  const std::vector<Vector3>& Peek_Normals() const { return Normals; }

 protected:
  void Erase_Vertices(size_t first, size_t count) override;
  void Shrink_Vertex_Arrays() override;
  void Get_Draw_Vertex(size_t i, Vector3& position, Vector3& normal) const override {
    position = Positions[i];
    normal = Normals[i];
  }

 private:
  std::vector<Vector3> Positions;
  std::vector<Vector3> Normals;
};

class SkinnedDecalMeshClass : public DecalMeshClass {
 public:
  using DecalMeshClass::DecalMeshClass;
  // box: world space, not used; deformed_vertices: the skin's deformed world positions.
  bool Create_Decal(DecalGeneratorClass* generator, const OrientedBoxClass& box, const std::vector<int>& polys,
                    const Vector3* deformed_vertices) override;
  void Render() override;

  const std::vector<uint32_t>& Peek_Vertex_Indices() const { return VertexIndices; }

 protected:
  void Erase_Vertices(size_t first, size_t count) override;
  void Shrink_Vertex_Arrays() override;
  void Get_Draw_Vertex(size_t i, Vector3& position, Vector3& normal) const override;

 private:
  std::vector<uint32_t> VertexIndices;
};

// Gives MeshClass its decal-mesh factory (rigid or skinned by the model); Remove clears it.
void Install_Decal_Mesh_Factory();
void Remove_Decal_Mesh_Factory();
