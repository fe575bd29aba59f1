#pragma once
// What the client's asset and appearance code needs of a mesh render object beyond RenderObjClass:
// its model's material description, making the model (or parts of it) private before a change, and
// the model's culling tree. Install_Client_Engine_Hooks (client_hooks.h) fills these; until it does,
// the code that needs them treats a mesh as having nothing to change and reports where it had to skip
// work.
//
// Particle emitters are reached the same way: their colour keys and their texture.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector3.h"

class HAnimClass;
class MaterialInfoClass;
class MeshMaterialDescClass;
class RenderObjClass;
class TextureClass;

struct ClientMeshHooks {
  // ---- meshes (class id 0) ----
  // The material description of the mesh's model (passes, textures, shaders, vertex materials,
  // vertex colour arrays), no reference; null when the mesh has no model.
  MeshMaterialDescClass* (*Peek_Material_Desc)(RenderObjClass* mesh) = nullptr;
  // Gives the mesh its own copy of its model when the model is shared with other meshes.
  void (*Make_Model_Unique)(RenderObjClass* mesh) = nullptr;
  // Gives the model its own copy of the vertex positions (before a scale).
  void (*Make_Positions_Unique)(RenderObjClass* mesh) = nullptr;
  // Sets the model's pass count (0..4).
  void (*Set_Pass_Count)(RenderObjClass* mesh, int count) = nullptr;
  // After a change of the model's shaders or single textures: the mesh renderer grouped the model's
  // polygons by the old ones, so it takes the model again at its next draw.
  void (*Material_Changed)(RenderObjClass* mesh) = nullptr;
  // The vertex index at a corner (0..2) of a polygon of the model, or -1.
  int (*Get_Polygon_Vertex)(RenderObjClass* mesh, int polygon, int corner) = nullptr;
  // The model's flag word and culling tree.
  uint32_t (*Get_Model_Flags)(RenderObjClass* mesh) = nullptr;
  bool (*Has_Culling_Tree)(RenderObjClass* mesh) = nullptr;
  void (*Generate_Culling_Tree)(RenderObjClass* mesh) = nullptr;

  // ---- particle emitters (class id 15) ----
  // The colour keys of the emitter's buffer: the start colour, its random part, then every key value.
  bool (*Get_Emitter_Colors)(RenderObjClass* emitter, std::vector<Vector3>& colors) = nullptr;
  void (*Set_Emitter_Colors)(RenderObjClass* emitter, const std::vector<Vector3>& colors) = nullptr;
  TextureClass* (*Peek_Emitter_Texture)(RenderObjClass* emitter) = nullptr;
  void (*Set_Emitter_Texture)(RenderObjClass* emitter, TextureClass* texture) = nullptr;

  // ---- animations ----
  // The frame count of a hierarchical animation.
  int (*Get_Anim_Frame_Count)(const HAnimClass* anim) = nullptr;
};

// Replaces the hooks (a default-constructed set clears them).
void Set_Client_Mesh_Hooks(const ClientMeshHooks& hooks);
const ClientMeshHooks& Get_Client_Mesh_Hooks();

// A render object's material information holds the reference Get_Material_Info added until the
// holder goes.
struct MaterialInfoReleaser {
  void operator()(MaterialInfoClass* info) const;
};
using MaterialInfoHolder = std::unique_ptr<MaterialInfoClass, MaterialInfoReleaser>;
MaterialInfoHolder Hold_Material_Info(RenderObjClass* object);

// Shorthands over the hooks: null/false/nothing when the entry is not filled.
MeshMaterialDescClass* Peek_Mesh_Material_Desc(RenderObjClass* mesh);
void Make_Mesh_Model_Unique(RenderObjClass* mesh);
void Mesh_Material_Changed(RenderObjClass* mesh);

// Operations on a mesh model's material description. They live in a unit of their own, apart from
// the render-object headers.
//
// Puts the new texture in place of every use of the old one in the description (single textures and
// per-polygon arrays of every pass and stage); the number of places changed.
int Replace_Texture_In_Desc(MeshMaterialDescClass& desc, TextureClass* old_texture, TextureClass* new_texture);
// Gives the model's vertex colour arrays 0 and 1 private copies (when present).
void Make_Desc_Color_Arrays_Unique(MeshMaterialDescClass& desc);
// Shifts every packed colour of vertex colour arrays 0 and 1 by the function.
void Shift_Desc_Vertex_Colors(MeshMaterialDescClass& desc, uint32_t (*shift)(uint32_t argb, const Vector3& hsv),
                              const Vector3& hsv);
// True when a single texture of some pass and stage satisfies the test.
bool Desc_Has_Single_Texture(const MeshMaterialDescClass& desc, bool (*test)(TextureClass* texture));
