#pragma once
// VertexMaterialClass: the lighting material of a mesh pass: the device material colours, where
// ambient, diffuse and emissive colour come from, lighting on or off, and per texture stage the
// coordinate set and an optional texture mapper. Materials with equal CRCs batch together; one with
// its own mapper objects or a unique id never batches with another.
//
// Loaded from the vertex-material sub-chunks of Q3D meshes (name 0x2C, record 0x2D, mapper
// arguments of stages 0 and 1 in 0x2E and 0x2F). Two shared presets serve unlit, vertex-coloured
// drawing; they live from device creation to device release (Install_Hooks wires that up).

#include <cstdint>
#include <string>

#include "engine/device/dx8hooks.h"
#include "engine/math/vector3.h"
#include "platform/d3d8/d3d8.h"

class ChunkReaderClass;
class TextureMapperClass;

// The vertex-material record of chunk 0x2D (32 bytes).
struct Q3DVertexMaterialStruct {
  uint32_t Attributes;
  uint8_t Ambient[4];
  uint8_t Diffuse[4];
  uint8_t Specular[4];
  uint8_t Emissive[4];
  float Shininess;
  float Opacity;
  float Translucency;
};
static_assert(sizeof(Q3DVertexMaterialStruct) == 32);

// The legacy material record of the older mesh material chunks (44 bytes).
struct Q3DLegacyMaterialStruct {
  uint32_t Attributes;
  uint8_t DiffuseColor[4];
  uint8_t SpecularColor[4];
  uint8_t EmissiveCoefficients[4];
  uint8_t AmbientCoefficients[4];
  uint8_t DiffuseCoefficients[4];
  uint8_t SpecularCoefficients[4];
  float Shininess;
  float Opacity;
  float Translucency;
  float Reflectivity;
};
static_assert(sizeof(Q3DLegacyMaterialStruct) == 44);

class VertexMaterialClass : public VertexMaterialBaseClass {
 public:
  static constexpr int MAX_STAGES = 8;
  static constexpr size_t MAX_NAME_LENGTH = 255;  // longer names are cut, with a report
  enum PresetType { PRESET_VERTEX_COLOR = 0, PRESET_UNLIT = 1, PRESET_COUNT };
  enum ColorSourceType { MATERIAL = 0, COLOR1 = 1, COLOR2 = 2 };
  enum : uint32_t { FLAG_FROM_FILE_0 = 0x01, FLAG_FROM_FILE_2 = 0x04 };
  // Chunk ids inside a vertex-material chunk.
  enum : uint32_t { CHUNK_NAME = 0x2C, CHUNK_INFO = 0x2D, CHUNK_MAPPER_ARGS0 = 0x2E, CHUNK_MAPPER_ARGS1 = 0x2F };
  // Load results.
  enum { LOAD_OK = 0, LOAD_ERROR = 2 };

  VertexMaterialClass();
  VertexMaterialClass(const VertexMaterialClass& src);
  VertexMaterialClass& operator=(const VertexMaterialClass& src);
  ~VertexMaterialClass() override;

  // Reads the sub-chunks of the open vertex-material chunk. 0, or 2 when a record or argument
  // chunk is short (what was set before stays).
  int Load_Vertex_Material(ChunkReaderClass& reader);
  void Init_From_Legacy_Material(const Q3DLegacyMaterialStruct& record);

  void Make_Private_Copy();
  uint32_t Get_CRC() const;
  uint32_t Get_Unique_ID() const { return UniqueID; }

  const std::string& Get_Name() const { return Name; }
  void Set_Name(const char* name);
  uint32_t Get_Flags() const { return Flags; }

  Vector3 Get_Ambient() const { return Vector3(Material.Ambient.r, Material.Ambient.g, Material.Ambient.b); }
  Vector3 Get_Diffuse() const { return Vector3(Material.Diffuse.r, Material.Diffuse.g, Material.Diffuse.b); }
  Vector3 Get_Specular() const { return Vector3(Material.Specular.r, Material.Specular.g, Material.Specular.b); }
  Vector3 Get_Emissive() const { return Vector3(Material.Emissive.r, Material.Emissive.g, Material.Emissive.b); }
  float Get_Shininess() const { return Material.Power; }
  float Get_Opacity() const { return Material.Diffuse.a; }
  void Set_Ambient(const Vector3& c) { Set_Ambient(c.x, c.y, c.z); }
  void Set_Diffuse(const Vector3& c) { Set_Diffuse(c.x, c.y, c.z); }
  void Set_Specular(const Vector3& c) { Set_Specular(c.x, c.y, c.z); }
  void Set_Emissive(const Vector3& c) { Set_Emissive(c.x, c.y, c.z); }
  void Set_Ambient(float r, float g, float b);
  void Set_Diffuse(float r, float g, float b);
  void Set_Specular(float r, float g, float b);
  void Set_Emissive(float r, float g, float b);
  void Set_Shininess(float power);
  void Set_Opacity(float opacity);
  const D3DMATERIAL8& Peek_D3D_Material() const { return Material; }

  // 1 and 2 select the vertex colours; anything else the material.
  void Set_Ambient_Color_Source(int source);
  void Set_Emissive_Color_Source(int source);
  void Set_Diffuse_Color_Source(int source);
  int Get_Ambient_Color_Source() const { return AmbientColorSource; }
  int Get_Emissive_Color_Source() const { return EmissiveColorSource; }
  int Get_Diffuse_Color_Source() const { return DiffuseColorSource; }

  // Stages outside 0..7 are reported and ignored (Get_UV_Source answers 0, Peek_Mapper null).
  void Set_UV_Source(int stage, int set);
  int Get_UV_Source(int stage) const;
  // Takes a reference on the new mapper and releases the old one.
  void Set_Mapper(TextureMapperClass* mapper, int stage = 0);
  TextureMapperClass* Peek_Mapper(int stage = 0) const;

  void Set_Lighting(bool on);
  bool Get_Lighting() const { return UseLighting; }

  // Makes the material current through the device layer's state caches.
  void Apply() override;
  // Lighting off, the default material, material colour sources, each stage its own UV set.
  static void Apply_Null();

  static void Init_Presets();
  static void Shutdown_Presets();
  // A preset with a reference added, or null outside the device's lifetime.
  static VertexMaterialClass* Get_Preset(int index);
  // Fills the device and engine hook entries the presets and Apply_Null serve; Remove clears them.
  static void Install_Hooks();
  static void Remove_Hooks();

 private:
  void Copy_Mappers_From(const VertexMaterialClass& src);
  void Release_Mappers();
  void Dirty() { CRCDirty = true; }

  D3DMATERIAL8 Material{};
  uint32_t Flags = 0;
  int AmbientColorSource = MATERIAL;
  int EmissiveColorSource = MATERIAL;
  int DiffuseColorSource = MATERIAL;
  std::string Name;
  TextureMapperClass* Mapper[MAX_STAGES] = {};
  int UVSource[MAX_STAGES] = {0, 1, 2, 3, 4, 5, 6, 7};
  bool UseLighting = false;
  uint32_t UniqueID = 0;
  mutable uint32_t CRC = 0;
  mutable bool CRCDirty = true;
};
