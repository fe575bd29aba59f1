#pragma once
// LandClass: the render object that stands for a planet's surface in planet mode (class id 35). It is
// made from the planet's land file "land%04d.ini" and owns the height field, the G x G terrain patches
// with their five shared level-of-detail index lists, the colour map and glow map, a detail texture,
// an optional sea, the per-sample light data (with their ".pld" cache beside the height map), the
// double-buffered lightmap recomputed from a LandLightStruct while the game runs, the drawing state of
// the terrain decorations and the list of projectors laid over the ground.
//
// Where the work lives:
//   land.cpp             creation, the land file, loading, destruction, ray and box tests, the shore
//                        map, the projector list (Clear_Projectors, Add_Projector)
//   land_light.cpp       the light data and their cache file
//   land_lightmap.cpp    the lightmap: sun tables, lighting, colour map, upload, the stepped update
//   landpatch.cpp        the patches, the level-of-detail index lists, the patch update
//   land_render.cpp      the drawing (patches, sea, overlays)
//   land_decoration.cpp  the decorations
//   dmap.cpp             the displacement-mapped path
// Every per-sample array holds N = w * w entries, sample (x, y) at x + w * y.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/world/heightmap.h"
#include "engine/core/rendobj.h"
#include "engine/math/vector3.h"
#include "engine/mesh/shader.h"

class CameraClass;
class DX8IndexBufferClass;
class DX8VertexBufferClass;
class INIClass;
class LandPatchClass;
class MeshClass;
class TexProjectClass;
class TextureClass;
class VertexMaterialClass;
struct DecorationRecord;

// The sun and sky description a lightmap is computed with.
struct LandLightStruct {
  float SunRed = 0.5f, SunGreen = 0.5f, SunBlue = 0.5f;  // 0..1
  Vector3 SunDirection = Vector3(0.0f, 0.0f, 1.0f);      // unit vector towards the sun
  float SunElevation = 0.0f;                              // radians, 0..pi/2
  float SunHalfSize = 0.05f;                              // half the sun's angular size, radians
  float AmbientRed = 0.1f, AmbientGreen = 0.1f, AmbientBlue = 0.5f;
  bool SunEnabled = true;
};

// Drawing record of one patch's decorations; a new record is all zero, and its destructor releases
// the four buffers.
struct PatchRenderRecord {
  PatchRenderRecord() = default;
  PatchRenderRecord(const PatchRenderRecord&) = delete;
  PatchRenderRecord& operator=(const PatchRenderRecord&) = delete;
  ~PatchRenderRecord();

  DX8VertexBufferClass* DecorationVertexBuffer = nullptr;
  DX8IndexBufferClass* DecorationIndexBuffer = nullptr;
  DX8VertexBufferClass* ShadowVertexBuffer = nullptr;
  DX8IndexBufferClass* ShadowIndexBuffer = nullptr;
  int DecorationVertexCount = 0;
  int DecorationIndexCount = 0;
  int ShadowVertexCount = 0;
  int ShadowIndexCount = 0;
  bool Visible = false;
  int LODLevel = 0;
};

class LandClass : public RenderObjClass {
 public:
  static constexpr int CLASS_ID = 35;
  static constexpr int LOD_LEVELS = 5;
  static constexpr int PALETTE_SIZE = 256;
  // The ".pld" cache's fixed parts besides the per-sample arrays.
  static constexpr size_t LIGHT_CACHE_SAMPLE_BYTES = 1 + 2 + 2 + 3;
  static constexpr size_t LIGHT_CACHE_PALETTE_BYTES = PALETTE_SIZE * 12;

  // A land made from the land file (one reference, held by the caller), or none when it cannot load.
  static LandClass* Create(const char* ini_name, bool overbright);

  LandClass();
  ~LandClass() override;

  RenderObjClass* Clone() const override { return nullptr; }
  int Class_ID() const override { return CLASS_ID; }
  void Render(RenderContextClass& context) override;  // land_render.cpp
  bool Cast_Ray(RayCastTestClass& test) override;
  bool Cast_AABox(AlignedBoxSweepTestClass& test) override;
  bool Cast_OBBox(OrientedBoxSweepTestClass& test) override;

  bool Load_Ini(const char* ini_name, bool overbright);
  bool Save_Shore_Map(const char* file_name) const;
  // Loading steps: the colour map (reduced like the height map, which it must then match), the light
  // data from their cache or computed, the sea swatch.
  bool Load_Color_Map(const char* name, bool flip_tga, int size_limit);
  void Prepare_Light_Data(const INIClass& ini, const char* ini_name, const char* color_map);
  void Load_Sea(const INIClass& ini);
  // The ".pld" cache beside the height map as the reading factory finds it; empty for a height map
  // that is no ".pgm" file or does not exist.
  std::string Light_Cache_Name() const;

  // The projectors the space scene lays over the terrain (land.cpp).
  void Clear_Projectors();
  void Add_Projector(TexProjectClass* projector);

  // ---- patches and their update (landpatch.cpp) -----------------------------------------------
  void Build_LOD_Index_Lists(int verts_per_side);
  void Update_Patches(CameraClass* camera, int detail_setting);
  void Limit_Patch_LOD_Steps(int start_x, int start_y);

  // ---- drawing (land_render.cpp) --------------------------------------------------------------
  // Draws the points (3 per triangle) as one list with the current material state.
  void Draw_Terrain_Overlay(std::vector<Vector3>&& points);

  // ---- decorations (land_decoration.cpp) ------------------------------------------------------
  bool Load_Decorations(std::vector<std::string>& names, std::vector<DecorationRecord>& records,
                        const char* file_name);
  void Build_Decorations(const std::vector<std::string>& names, const std::vector<DecorationRecord>& records);
  void Generate_Decorations(int land_number);
  // Releases the decoration textures, shaders and materials (called by the destructor).
  void Release_Decorations();

  // ---- light data (land_light.cpp) ------------------------------------------------------------
  void Compute_Light_Data(const INIClass& ini);
  bool Load_Light_Data(const char* file_name);
  bool Save_Light_Data(const char* file_name) const;
  // The cache file's bytes, and the reading of them (the file reader's core).
  std::vector<uint8_t> Serialize_Light_Data() const;
  bool Parse_Light_Data(const uint8_t* data, size_t size);
  void Raise_Under_Shadow_Assets(const std::vector<RenderObjClass*>& objects, std::vector<uint8_t>& mask);
  void Init_Sky_Tables();
  void Compute_Normal_Indices();
  void Compute_Horizons();
  void Compute_Sample_Light();
  // Sizes the per-sample arrays for the height field's w.
  void Allocate_Sample_Arrays();

  // ---- lightmap (land_lightmap.cpp) -----------------------------------------------------------
  void Update_Lightmap(const LandLightStruct& light);
  void Update_Lightmap_ManualThreaded(const LandLightStruct& light);
  void Prepare_Sun_Tables();
  void Light_Region();
  void Apply_Color_Map();
  void Upload_Region();
  void Finish_Lightmap();
  TextureClass* Peek_Front_Lightmap() const { return Lightmaps[FrontLightmap]; }

  HeightMapClass* Peek_Height_Map() const { return HeightMap.get(); }
  int Get_Width() const { return HeightMap ? HeightMap->Width : 0; }

  // ---- fields ---------------------------------------------------------------------------------
  int32_t LightmapSerial = 0;
  std::unique_ptr<HeightMapClass> HeightMap;
  std::array<DX8IndexBufferClass*, LOD_LEVELS> LODIndexBuffers = {};
  std::array<int32_t, LOD_LEVELS> LODIndexCounts = {};
  std::array<DX8IndexBufferClass*, LOD_LEVELS> SeamIndexBuffers = {};  // level 0 has none
  std::array<int32_t, LOD_LEVELS> SeamIndexCounts = {};
  std::vector<float> Reciprocals;  // 2w - 1 entries, k -> 1 / (k + 1)
  bool HasSea = false;
  int32_t LogPatchCells = 0;
  int32_t PatchCells = 0;
  int32_t PatchVerts = 0;
  int32_t LogGridWidth = 0;
  int32_t GridWidth = 0;
  int32_t HalfGridWidth = 0;
  int32_t PatchCount = 0;
  int32_t GridMask = 0;
  int32_t CameraPatchX = -999999, CameraPatchY = -999999, CameraPatchZ = 0;
  std::array<TextureClass*, 2> Lightmaps = {};
  TextureClass* LightmapStaging = nullptr;
  TextureClass* DetailTexture = nullptr;
  VertexMaterialClass* Material = nullptr;
  ShaderClass Shader;
  std::vector<LandPatchClass*> Patches;  // patch (x, y) at x + G * y, owned
  bool Lightmap16Bit = false;
  bool Overbright = false;
  bool ForcePatchUpdate = true;
  uint8_t FrontLightmap = 0;
  uint8_t BackLightmap = 1;
  int32_t LightmapChunk = 8;
  TextureClass* SeaTextures[2][2] = {};
  ShaderClass SeaShaders[2];
  VertexMaterialClass* SeaMaterials[2] = {};
  float SeaLevel = 0.0f;
  float SeaDetailScales[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int32_t SeaPassCount = 0;
  bool DisplacementMapCreated = false;  // this land made the displacement-map object and destroys it
  float XDetailScale = 1.0f;  // LAND "XDETAIL_SCALE"
  float YDetailScale = 1.0f;  // LAND "YDETAIL_SCALE"

  // Decoration drawing state.
  TextureClass* DecorationTexture = nullptr;
  ShaderClass DecorationShader;
  VertexMaterialClass* DecorationMaterial = nullptr;
  ShaderClass ShadowShader;
  VertexMaterialClass* ShadowMaterial = nullptr;
  bool HasDecorations = false;
  bool HasDecorationShadows = false;
  bool ShowDecorations = true;
  std::vector<std::unique_ptr<PatchRenderRecord>> PatchRenderRecords;

  LandLightStruct Light;
  struct SampleCorner {
    int32_t X = 0;
    int32_t Y = 0;
  };
  SampleCorner LightRegion[2];  // minimum (inclusive), maximum (exclusive)
  SampleCorner ChunkCursor;

  // Light data.
  std::vector<uint8_t> NormalIndices;
  std::vector<uint16_t> HorizonMinusX;
  std::vector<uint16_t> HorizonPlusX;
  std::vector<uint8_t> SkyRed, SkyGreen, SkyBlue;
  std::array<Vector3, PALETTE_SIZE> NormalPalette = {};

  // Sun tables.
  uint16_t LowerSunAngle = 0;
  uint16_t UpperSunAngle = 0;
  uint32_t AmbientColor = 0;
  bool UseMinusXHorizon = false;
  float PenumbraFactor = 0.0f;
  std::array<uint32_t, PALETTE_SIZE> SunColors = {};

  std::vector<uint8_t> LightmapImage;  // blue, green, red, alpha per sample
  std::vector<uint8_t> ColorMap;       // blue, green, red per sample
  std::vector<uint8_t> GlowMap;        // empty, or one byte per sample
  std::vector<TexProjectClass*> Projectors;  // each referenced

  // Horizon working codes per cell (Compute_Horizons), dropped once the sample light is computed.
  struct HorizonCodes {
    std::vector<uint16_t> MinusX, PlusX;                    // 16-bit codes
    std::vector<uint8_t> MinusXMinusY, MinusY, PlusXMinusY;  // 8-bit codes
    std::vector<uint8_t> MinusXPlusY, PlusY, PlusXPlusY;
  };
  HorizonCodes Horizons;
};

// The built-in normal palette: entry 16a + k = (sqrt(1 - (k/16)^2) cos(22.5 a), ... sin(22.5 a), k/16).
const std::array<Vector3, LandClass::PALETTE_SIZE>& Land_Normal_Palette();
// Slope codes from the bits of a single-precision slope.
uint8_t Slope_Code_8(float slope);
uint16_t Slope_Code_16(float slope);
float Decode_Slope_16(uint16_t code);

// Fills the world scene's land hooks (projector list) from LandClass; Remove empties them.
void Install_Land_Hooks();
void Remove_Land_Hooks();
