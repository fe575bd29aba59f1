#pragma once
// SegmentedLineRendererClass: the settings of a polyline drawn as a flat ribbon of constant width
// that always faces the camera, and the drawing of such a polyline. Segments can be subdivided with
// random displacement (lightning; the noise animated or frozen), the texture scrolls over time and
// is mapped across or along the ribbon, and corners of narrow bends are merged (segline_joints.h).
// The particle buffer draws its ribbon particles with it, and the engine core's segmented-line
// object draws its points through it (Install_Hooks).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/device/dx8vertexbuffer.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/sphere.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

class RenderContextClass;
class TextureClass;

// The line-properties record of a particle emitter (64 bytes, little-endian).
struct Q3DLinePropertiesStruct {
  static constexpr size_t SIZE = 64;
  uint32_t Flags = 0;             // bits 0-3 as the renderer's flag word, bits 24-31 mapping mode
  uint32_t SubdivisionLevel = 0;
  float NoiseAmplitude = 0.0f;
  float MergeAbortFactor = 0.0f;
  float TextureTileFactor = 0.0f;
  float UPerSec = 0.0f;
  float VPerSec = 0.0f;
  // Decodes the record's fields from SIZE bytes (the reserved tail is ignored).
  static Q3DLinePropertiesStruct Read(const uint8_t* bytes);
  // Encodes the record into SIZE bytes, the reserved tail zero.
  void Write(uint8_t* bytes) const;
};

class SegmentedLineRendererClass {
 public:
  enum : uint32_t {
    MERGE_INTERSECTIONS = 0x1,
    FREEZE_RANDOM = 0x2,
    DISABLE_SORTING = 0x4,
    END_CAPS = 0x8,  // carried for the owners; not read here
    TEXTURE_MAP_MODE_SHIFT = 24,
  };
  enum TextureMapMode : uint32_t { TEXTURE_MAP_ACROSS = 0, TEXTURE_MAP_ALONG = 1, TEXTURE_MAP_TILED = 2 };
  static constexpr unsigned MAX_SUBDIVISION_LEVEL = 7;
  static constexpr float MAX_TILE_FACTOR = 16.0f;

  SegmentedLineRendererClass();
  SegmentedLineRendererClass(const SegmentedLineRendererClass& other);
  SegmentedLineRendererClass& operator=(const SegmentedLineRendererClass& other);
  ~SegmentedLineRendererClass() { Release_Texture(); }

  // Takes the file's settings. The subdivision level is bounded to 0..MAX_SUBDIVISION_LEVEL and the
  // tile factor to 0..MAX_TILE_FACTOR; an unknown mapping mode leaves the current one.
  void Init(const Q3DLinePropertiesStruct& props);

  void Release_Texture();
  void Set_Texture(TextureClass* texture);
  TextureClass* Get_Texture() const;  // with a reference added
  TextureClass* Peek_Texture() const { return Texture; }
  void Set_Texture_Tile_Factor(float factor);
  // Levels above MAX_SUBDIVISION_LEVEL become it.
  void Set_Subdivision_Level(unsigned level);
  unsigned Get_Subdivision_Level() const { return SubdivisionLevel; }
  void Set_Texture_Mapping_Mode(uint32_t mode);
  uint32_t Get_Texture_Mapping_Mode() const { return Bits >> TEXTURE_MAP_MODE_SHIFT; }
  void Scale(float factor);

  // Draws `count` points (object space, placed by `transform`) as one ribbon; `colors` (count RGBA
  // values, 0..1) or null for Color and Opacity everywhere. `bounds`, the line's bounding sphere,
  // is not needed: sorted ribbons are ordered triangle by triangle (draw_submit.h).
  void Render(RenderContextClass& context, const Matrix3x4& transform, unsigned count, const Vector3* points,
              const SphereClass& bounds, const Vector4* colors = nullptr);

  // The geometry of one chunk: `n` camera-space points starting at point `first` of the line,
  // with their colours (or null), subdivided and turned into vertices and triangles.
  struct ChunkGeometry {
    std::vector<VertexFormatXYZNDUV2> Vertices;
    std::vector<uint16_t> Indices;
  };
  void Build_Chunk(const Vector3* points, unsigned n, unsigned first, const Vector4* colors, ChunkGeometry& out) const;
  // Points per chunk before subdivision at the current level.
  unsigned Chunk_Size() const { return (1u << (MAX_SUBDIVISION_LEVEL - SubdivisionLevel)) + 1u; }

  // Advances the texture scroll to the engine clock.
  void Update_Scroll();

  // Points the engine core's segmented-line object at this renderer; Remove clears the hook.
  static void Install_Hooks();
  static void Remove_Hooks();

  // Settings the owners set directly.
  uint32_t Shader;
  float Width = 0.0f;
  Vector3 Color{1.0f, 1.0f, 1.0f};
  float Opacity = 1.0f;
  float NoiseAmplitude = 0.0f;
  float MergeAbortFactor = 1.5f;
  float TextureTileFactor = 1.0f;
  uint32_t LastUsedSyncTime;
  Vector2 UVOffset{0.0f, 0.0f};
  Vector2 UVOffsetDeltaPerMS{0.0f, 0.0f};
  uint32_t Bits = MERGE_INTERSECTIONS;

 private:
  void Subdivide(const Vector3* points, const float* v, const Vector4* colors, unsigned n, Vector3* out_points,
                 float* out_v, Vector4* out_colors, unsigned& out_count) const;

  TextureClass* Texture = nullptr;
  unsigned SubdivisionLevel = 0;
};
