#pragma once
// The ring object (class id 30): an animated flat ring (an annulus, elliptical when its x and y
// radii differ) in its object's XY plane or facing the camera, drawn from one of 20 shared ring
// meshes chosen by level of detail (mesh i has 10 + 2 i segments; level 0 draws nothing) whose inner
// and outer edges are stretched to the current radii, in one vertex colour, optionally textured
// around its circumference. Colour, opacity, inner scale and outer scale follow keyframe channels.
// A ring starts animating when one of the visibility setters finds it shown.
//
// Model chunk 0x0742: sub-chunk 1 the 168-byte definition; 2 colour (Vector3), 3 alpha (float),
// 4 inner scale (Vector2), 5 outer scale (Vector2) channels. The client registers TheRingLoader.
//
// Definition (little-endian): 0 u32 unused; 4 u32 flags (bit 0 camera aligned, bit 1 looping);
// 8 name[32]; 40 centre offset; 52 extent; 64 duration in seconds; 68 default colour; 80 default
// alpha; 84 default inner scale (2 floats); 92 default outer scale; 100 inner radius (x, y); 108
// outer radius; 116 texture name[32]; 148 shader record[16]; 164 texture tiling (int).
//
// Every triangle of a ring mesh winds the same way (the strip's odd triangles have two corners
// swapped), so a culling shader draws the whole ring from its front.

#include <cstdint>
#include <vector>

#include "engine/core/assetmgr.h"
#include "engine/core/keyframe.h"
#include "engine/core/keyframed_obj.h"
#include "engine/core/rendobj.h"
#include "engine/core/simple_draw.h"
#include "engine/math/vector2.h"

class TextureClass;

class RingMeshClass {
 public:
  void Generate(int segments, int tiling = 5);
  void Set_Radii(const Vector2& inner, const Vector2& outer);
  void Set_Tiling(int tiling);

  int Segments = 0;
  int Tiling = 5;
  Vector2 Inner{1, 1}, Outer{1, 1};
  int Face_Count() const { return int(Triangles.size() / 3); }
  int Vertex_Count() const { return int(Positions.size()); }
  std::vector<Vector3> Positions;
  std::vector<Vector2> Unit;
  std::vector<Vector3> Normals;
  std::vector<Vector2> UVs;
  std::vector<uint16_t> Triangles;
  int Vertex_Rewrites = 0;  // how often positions were rewritten (for tests)
};

struct RingDefinition {
  static constexpr uint32_t SIZE = 168;
  uint32_t Flags = 0;
  char Name[32] = {};
  Vector3 Center{0, 0, 0};
  Vector3 Extent{1, 1, 1};
  float Duration = 0;
  Vector3 Color{0.75f, 0.75f, 0.75f};
  float Alpha = 1.0f;
  Vector2 InnerScale{1, 1}, OuterScale{1, 1};
  Vector2 InnerRadius{0.5f, 0.5f}, OuterRadius{1, 1};
  char Texture[32] = {};
  uint8_t Shader[16] = {};
  int Tiling = 5;
  void Read(const uint8_t* p);
  void Write(uint8_t* p) const;
};

class RingRenderObjClass : public KeyframedObjClass {
 public:
  enum : uint32_t { USE_CAMERA_ALIGN = 1, USE_ANIMATION_LOOP = 2 };
  static constexpr int MESH_COUNT = 20;
  static constexpr int LOD_COUNT = MESH_COUNT + 1;

  RingRenderObjClass();
  explicit RingRenderObjClass(const RingDefinition& def);
  RingRenderObjClass(const RingRenderObjClass& that);
  RingRenderObjClass& operator=(const RingRenderObjClass& that);

  RenderObjClass* Clone() const override { return new RingRenderObjClass(*this); }
  int Class_ID() const override { return CLASSID_RING; }
  void Render(RenderContextClass& context) override;
  void Scale(float factor) override;
  void Scale(float x, float y, float z) override;

  void Set_Radii(const Vector2& inner, const Vector2& outer);
  void Set_Tiling(int tiling) { Tiling = tiling; }
  // The extent becomes (outer radius x, outer radius y, 0) and the cached box follows.
  void Set_Extent_From_Radius() {
    Extent = Vector3(OuterRadius.x, OuterRadius.y, 0);
    Update_Cached_Box();
  }
  void Set_Current_Color(const Vector3& c) { CurColor = c; }
  void Set_Current_Alpha(float a) { CurAlpha = a; }
  void Set_Current_Scales(const Vector2& inner, const Vector2& outer) { CurInner = inner, CurOuter = outer; }
  const Vector3& Get_Current_Color() const { return CurColor; }
  float Get_Current_Alpha() const { return CurAlpha; }
  const Vector2& Get_Current_Inner_Scale() const { return CurInner; }
  const Vector2& Get_Current_Outer_Scale() const { return CurOuter; }

  KeyframeChannelClass<Vector3> ColorChannel;
  KeyframeChannelClass<float> AlphaChannel;
  KeyframeChannelClass<Vector2> InnerScaleChannel;
  KeyframeChannelClass<Vector2> OuterScaleChannel;

  static RingMeshClass& Mesh(int index);
  static float Cost(int level);

 protected:
  float Level_Cost(int level) const override { return Cost(level); }

 private:
  void Animate();

  Vector2 InnerRadius{0.5f, 0.5f};
  Vector2 OuterRadius{1, 1};
  int Tiling = 5;
  Vector2 CurInner{1, 1};
  Vector2 CurOuter{1, 1};
};

class RingPrototypeClass : public PrototypeClass {
 public:
  const char* Get_Name() const override { return Def.Name; }
  int Get_Class_ID() const override { return RenderObjClass::CLASSID_RING; }
  RenderObjClass* Create() override;

  RingDefinition Def;
  KeyframeChannelClass<Vector3> ColorChannel;
  KeyframeChannelClass<float> AlphaChannel;
  KeyframeChannelClass<Vector2> InnerScaleChannel;
  KeyframeChannelClass<Vector2> OuterScaleChannel;
};

class RingLoaderClass : public PrototypeLoaderClass {
 public:
  static constexpr uint32_t CHUNK_RING = 0x0742;
  uint32_t Chunk_Type() const override { return CHUNK_RING; }
  PrototypeClass* Load(ChunkReaderClass& reader) const override;
};

extern RingLoaderClass TheRingLoader;
