#pragma once
// DisplacementMapClass: the terrain drawn by the graphics card's own displacement mapping, on the one
// family of adapters that has it (vendor 0x102B with pixel programs of version exactly 1.3), when the
// registry switch "DisplacementMappingEnabled" under "Software\Quillfen Studios\Zeltrane\Render\DMap"
// is not 0. The height field becomes a displacement texture; one flat grid of c x c vertices covering
// the whole map is drawn with a vertex program and raised by the card's tessellator. On every other
// adapter the instance stays inactive (nothing is created) and the terrain is drawn by its patches.
//
// The land creates the one instance with Create_Displacement_Map when a terrain is loaded and
// destroys it with Destroy_Displacement_Map; the terrain drawing calls Render every frame and draws no
// patches of its own while the instance is Active.
//
// The registry sizes are clamped: c (BaseTessellationSize) to 2..256 so that c * c vertices stay
// addressable by 16-bit indices, and DisplacementMapSize to a power of two from 1 to the device's
// largest texture width.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector3.h"
#include "platform/d3d8/d3d8.h"

class HeightMapClass;
class RenderContextClass;

class DisplacementMapClass {
 public:
  static constexpr const char* REGISTRY_KEY = "Software\\Quillfen Studios\\Zeltrane\\Render\\DMap";
  static constexpr DWORD ADAPTER_VENDOR_ID = 0x102B;
  static constexpr DWORD PIXEL_SHADER_VERSION = 0x0103;  // major byte 1, minor byte 3
  static constexpr D3DFORMAT DISPLACEMENT_FORMAT = D3DFORMAT(0x102B0001);
  static constexpr DWORD BUFFER_USAGE = 0x308;  // write-only, N-patches, dynamic
  static constexpr int VERTEX_SIZE = 52;
  static constexpr int MIN_TESSELLATION_SIZE = 2;
  static constexpr int MAX_TESSELLATION_SIZE = 256;
  static constexpr float CELL_RAISE = 1.0f;  // the displacement range a cell's box holds

  // The grid vertex: position (u - 0.5, v - 0.5, 0); displacement direction (0, 0, 1) whose fourth
  // component receives the displacement; displacement-map coordinates (u, v, 1, flag) with flag 1.0 at
  // the corners of visible cells; detail coordinates (u * XDetail, v * YDetail).
  struct VertexStruct {
    float Position[3];
    float Direction[4];
    float MapCoords[4];
    float DetailCoords[2];
  };
  static_assert(sizeof(VertexStruct) == VERTEX_SIZE);

  // One grid cell: its box (from the corners' positions to the same raised by 1.0) and the indices of
  // its four corner vertices.
  struct PatchStruct {
    Vector3 Center;
    Vector3 Extent;
    int32_t Corners[4];
  };

  // The registry values (defaults when the key or a value is missing), already clamped.
  struct SettingsStruct {
    bool Enabled = true;
    int BaseTessellationSize = 16;
    int DisplacementMapSize = 256;
    float TessellationRate = 80000.0f;
  };
  // Opens or creates the key and reads its values.
  static SettingsStruct Read_Settings();
  // Whether the current device's adapter is one of the family (vendor id and pixel program version).
  static bool Adapter_Has_Displacement_Mapping();

  DisplacementMapClass(HeightMapClass* height_map, float x_detail, float y_detail);
  virtual ~DisplacementMapClass();
  DisplacementMapClass(const DisplacementMapClass&) = delete;
  DisplacementMapClass& operator=(const DisplacementMapClass&) = delete;

  // Draws the terrain when Active (the context supplies the camera).
  void Render(RenderContextClass& context);

  bool Is_Active() const { return Active; }
  bool Is_Enabled() const { return Enabled; }
  int Get_Base_Tessellation_Size() const { return BaseTessellationSize; }
  int Get_Displacement_Map_Size() const { return DisplacementMapSize; }
  int Get_Index_Count() const { return IndexCount; }
  int Get_Vertex_Count() const { return VertexCount; }
  const std::vector<PatchStruct>& Get_Patches() const { return Patches; }
  IDirect3DVertexBuffer8* Peek_Vertex_Buffer() const { return VertexBuffer; }
  IDirect3DIndexBuffer8* Peek_Index_Buffer() const { return IndexBuffer; }
  IDirect3DTexture8* Peek_Height_Texture() const { return HeightTexture; }
  DWORD Get_Vertex_Shader() const { return VertexShader; }
  // The four side planes of the last Render, in the grid's own space.
  const float (&Get_Frustum_Planes() const)[4][4] { return FrustumPlanes; }

  // The grid's vertices and indices for c vertices a side (also what the buffers are filled with).
  static std::vector<VertexStruct> Build_Grid_Vertices(int c, float x_detail, float y_detail);
  static std::vector<uint16_t> Build_Grid_Indices(int c);
  static std::vector<PatchStruct> Build_Patches(int c);

 private:
  void Create_Textures();
  void Fill_Height_Texture();
  void Copy_To_Displacement_Map();
  void Create_Grid(float x_detail, float y_detail);
  void Create_Shader();
  void Flag_Visible_Cells();

  std::vector<PatchStruct> Patches;
  int32_t PatchCount = 0;
  bool Enabled = false;
  bool Active = false;
  int32_t BaseTessellationSize = 0;
  int32_t DisplacementMapSize = 0;
  HeightMapClass* HeightMap = nullptr;
  float TessellationRate = 0.0f;
  IDirect3DVertexBuffer8* VertexBuffer = nullptr;
  IDirect3DIndexBuffer8* IndexBuffer = nullptr;
  DWORD VertexShader = 0;
  IDirect3DTexture8* DisplacementMap = nullptr;
  IDirect3DTexture8* HeightTexture = nullptr;
  int32_t IndexCount = 0;
  int32_t VertexCount = 0;
  float FrustumPlanes[4][4] = {};
  float FogStart = 0.0f, FogEnd = 0.0f, FogRange = 0.0f;
};

// Builds the one instance over the land's height field; replaces one that exists.
void Create_Displacement_Map(HeightMapClass* height_map, float x_detail, float y_detail);
// Destroys the instance, if any.
void Destroy_Displacement_Map();
// The instance, or null.
DisplacementMapClass* Peek_Displacement_Map();
