#pragma once
// MaterialPassClass: an extra rendering pass laid over a mesh without touching the mesh's own
// materials: a texture per stage, a packed shader word and a vertex material. Decal generators,
// texture projectors and effect code create passes and push them on the render context; the mesh
// renderer draws each mesh once more for every pass, after Install_Materials.
//
// The pass holds one reference on each texture and on its material. The cull volume is not owned:
// its creator keeps it alive while the pass is in use.

#include <cstdint>

#include "Qflib/refcount.h"
#include "engine/device/dx8hooks.h"
#include "engine/math/obbox.h"

class MaterialPassClass : public RefCountedClass {
 public:
  static constexpr int MAX_TEX_STAGES = 8;

  // The shader module's fog derivation: the shader word with its fog function set from its blend
  // fields. Installed by the shader module; while empty, Set_Shader keeps the word as given.
  using EnableFogFunction = uint32_t (*)(uint32_t shader, const char* caller);
  static void Set_Enable_Fog_Function(EnableFogFunction function) { EnableFog = function; }
  static EnableFogFunction Get_Enable_Fog_Function() { return EnableFog; }

  MaterialPassClass() = default;
  MaterialPassClass(const MaterialPassClass&) = delete;
  MaterialPassClass& operator=(const MaterialPassClass&) = delete;
  ~MaterialPassClass() override;

  // Makes the pass current in the wrapper's pending record (material, shader, the textures of every
  // stage the device draws in one pass); the device calls follow when the wrapper applies changes.
  void Install_Materials() const;

  // stage 0..7; a reference is added to the new texture and the old one released.
  void Set_Texture(TextureBaseClass* texture, int stage = 0);
  // With a reference added (the caller releases it).
  TextureBaseClass* Get_Texture(int stage = 0) const;
  TextureBaseClass* Peek_Texture(int stage = 0) const;

  void Set_Shader(uint32_t shader);
  uint32_t Peek_Shader() const { return Shader; }

  void Set_Material(VertexMaterialBaseClass* material);
  // With a reference added (the caller releases it).
  VertexMaterialBaseClass* Get_Material() const;
  VertexMaterialBaseClass* Peek_Material() const { return Material; }

  void Enable_On_Translucent_Meshes(bool on) { EnableOnTranslucentMeshes = on ? 1 : 0; }
  bool Is_Enabled_On_Translucent_Meshes() const { return EnableOnTranslucentMeshes != 0; }

  void Set_Cull_Volume(const OrientedBoxClass* volume) { CullVolume = volume; }
  const OrientedBoxClass* Get_Cull_Volume() const { return CullVolume; }

 private:
  static inline EnableFogFunction EnableFog = nullptr;

  TextureBaseClass* Texture[MAX_TEX_STAGES] = {};
  uint32_t Shader = 0;
  VertexMaterialBaseClass* Material = nullptr;
  int32_t EnableOnTranslucentMeshes = 1;
  const OrientedBoxClass* CullVolume = nullptr;
};
