#pragma once
// NPatchGapFillerClass: extra triangles that close the cracks N-patch tessellation opens along seams
// where a model duplicates vertices (same position, another normal or texture coordinate). For each
// seam edge two triangles of zero area in the model are added; the tessellator pulls them open
// exactly where the seam's two sides curve apart. The mesh renderer draws them after the model's own
// triangles, with the textures, materials and shaders stored here per filler triangle.

#include <cstdint>
#include <vector>

#include "engine/mesh/meshgeometry.h"
#include "engine/mesh/shader.h"

class MeshDataClass;
class TextureClass;
class VertexMaterialClass;

class NPatchGapFillerClass {
 public:
  static constexpr int MAX_PASSES = 4;
  static constexpr int MAX_STAGES = 2;

  // Builds the model's filler when the device draws N-patches, the model allows them and has no
  // filler yet. The second form takes the device's answer from the caller.
  static void Build_For(MeshDataClass* model);
  static void Build_For(MeshDataClass* model, bool device_supports_npatches);

  explicit NPatchGapFillerClass(MeshDataClass* model);
  NPatchGapFillerClass(const NPatchGapFillerClass&) = delete;
  NPatchGapFillerClass& operator=(const NPatchGapFillerClass&) = delete;

  // Appends (a, b, c) drawn with the look of the model's triangle source.
  void Add_Polygon(int source, uint16_t a, uint16_t b, uint16_t c);
  void Shrink();

  int Get_Polygon_Count() const { return int(Polys.size()); }
  const TriIndex* Get_Polygon_Array() const { return Polys.data(); }
  // Per filler triangle; null where the model's description has no array for the pass (and stage):
  // those triangles then use the pass's single texture, material or shader.
  TextureClass* const* Get_Texture_Array(int pass, int stage) const;
  VertexMaterialClass* const* Get_Material_Array(int pass) const;
  const ShaderClass* Get_Shader_Array(int pass) const;

 private:
  MeshDataClass* Model;
  std::vector<TriIndex> Polys;
  bool HasTextures[MAX_PASSES][MAX_STAGES] = {};
  bool HasMaterials[MAX_PASSES] = {};
  bool HasShaders[MAX_PASSES] = {};
  std::vector<TextureClass*> Textures[MAX_PASSES][MAX_STAGES];  // no references held
  std::vector<VertexMaterialClass*> Materials[MAX_PASSES];     // no references held
  std::vector<ShaderClass> Shaders[MAX_PASSES];
};
