#pragma once
// Decal materials: a ship's decal slots show an emblem chosen by a decal number.
//
//   0 .. textures - 1           a texture decal (a texture on the decal template material)
//   -1 .. -swatches             a swatch decal (-1 is the first): a material taken whole from a
//                               small model named in "decal_swatches.ini"
//   SECRET_DECALS + k           secret texture decal k
//   NO_DECAL                    no decal (callers test for it before asking the manager)
//
// The settings files are read from their first numbered section upward until one is missing;
// sections after a gap are never read. Every section that is read gives exactly one decal, so the
// numbers stay stable even when a swatch model cannot be made.

#include <cstdint>
#include <vector>

#include "engine/mesh/shader.h"

class TextureClass;
class VertexMaterialClass;

// A material of up to four passes with two texture stages each. Copies share the textures and
// vertex materials by reference.
class MaterialDescClass {
 public:
  static constexpr int MAX_PASSES = 4;
  static constexpr int MAX_STAGES = 2;
  static constexpr uint32_t DEFAULT_SHADER = 0x8441B;

  MaterialDescClass();
  MaterialDescClass(const MaterialDescClass& that);
  MaterialDescClass& operator=(const MaterialDescClass& that);
  ~MaterialDescClass();

  int Pass_Count() const { return PassCount; }
  // Held within 0..MAX_PASSES.
  void Set_Pass_Count(int count);
  // Null for a pass or stage outside the description.
  TextureClass* Peek_Texture(int pass, int stage) const;
  void Set_Texture(int pass, int stage, TextureClass* texture);
  ShaderClass Get_Shader(int pass) const;
  void Set_Shader(int pass, ShaderClass shader);
  VertexMaterialClass* Peek_Material(int pass) const;
  void Set_Material(int pass, VertexMaterialClass* material);
  // Releases every texture and material; pass count 0, default shaders.
  void Clear();

 private:
  bool Pass_Ok(int pass) const { return pass >= 0 && pass < MAX_PASSES; }
  int PassCount = 0;
  TextureClass* Textures[MAX_PASSES][MAX_STAGES] = {};
  ShaderClass Shaders[MAX_PASSES];
  VertexMaterialClass* Materials[MAX_PASSES] = {};
};

class DecalMaterialManagerClass {
 public:
  static constexpr int SECRET_DECALS = 1000;
  static constexpr int NO_DECAL = 0x7FFFFFF;
  static constexpr uint32_t DECAL_TEXTURE_SHADER = 0x985B3;
  static constexpr uint32_t NO_DECAL_SHADER = 0x8440B;
  // Longest swatch model name read from the settings.
  static constexpr int MAX_SWATCH_NAME = 250;

  DecalMaterialManagerClass() = default;
  ~DecalMaterialManagerClass();
  DecalMaterialManagerClass(const DecalMaterialManagerClass&) = delete;
  DecalMaterialManagerClass& operator=(const DecalMaterialManagerClass&) = delete;

  // Reads the three settings files (texture decals, swatches, secret decals).
  void Init(const char* texture_ini, const char* swatch_ini, const char* secret_ini);

  // Fills out with the material of decal i tinted by (red, green, blue, alpha). A number outside the
  // lists is reported and leaves out as it was. Tints apply to texture and secret decals only.
  void Get_Decal_Material(int i, const float tint[4], MaterialDescClass* out) const;

  int Texture_Count() const { return int(TextureArray.size()); }
  int Secret_Count() const { return int(SecretTextureArray.size()); }
  int Swatch_Count() const { return int(SwatchArray.size()); }
  TextureClass* Peek_Texture(int index) const;
  const MaterialDescClass& Get_Swatch(int index) const { return SwatchArray[size_t(index)]; }

  const MaterialDescClass& Decal_Texture_Template() const { return DecalTextureTemplate; }
  // The material of a decal slot that shows no decal.
  const MaterialDescClass& No_Decal_Template() const { return NoDecalTemplate; }

 private:
  void Release_Textures();

  std::vector<TextureClass*> TextureArray;
  std::vector<TextureClass*> SecretTextureArray;
  std::vector<MaterialDescClass> SwatchArray;
  MaterialDescClass DecalTextureTemplate;
  MaterialDescClass NoDecalTemplate;
};

class MeshMaterialDescClass;
class RenderObjClass;

// Copies a mesh model's passes (at most four: the single textures, shader and vertex material of each).
void Copy_Mesh_Material(const MeshMaterialDescClass& desc, MaterialDescClass& out);

// How a swatch model's material reaches the manager: the mesh render object of the name (made by the
// client asset manager, loading "<name>.q3d" when needed) copied into the description. Answers 0 when
// copied, 1 when no object could be made, 2 when the object is not a mesh.
int Read_Swatch_Material(const char* name, MaterialDescClass& out);
