#pragma once
// SegmentedLineClass: a render object drawing a polyline through a list of points as camera-facing
// strips (beams, trails, lightning with noise and subdivision, map lines). The object keeps the
// points and the drawing settings, gives bounds, takes part in the level-of-detail optimizer through
// its subdivision level and answers ray casts against its segments. The strips themselves are made
// by the segmented-line renderer of the model subsystem, reached through Render_Line.

#include <cstdint>
#include <vector>

#include "engine/core/rendobj.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

class TextureClass;

// What the line renderer draws with.
struct SegLineRendererSettings {
  enum : uint32_t { MERGE_INTERSECTIONS = 0x1, FREEZE_RANDOM = 0x2, TEXTURE_MAP_MODE_SHIFT = 24 };
  TextureClass* Texture = nullptr;  // one reference held
  uint32_t Shader = 0x0008441B;
  float Width = 0.0f;
  Vector3 Color{1, 1, 1};
  float Opacity = 1.0f;
  unsigned SubdivisionLevel = 0;
  float NoiseAmplitude = 0.0f;
  float MergeAbortFactor = 1.5f;
  float TextureTileFactor = 1.0f;
  Vector2 UVOffsetRate{0, 0};  // per millisecond
  uint32_t Bits = 0;
  // The texture scroll, kept between frames by the renderer: offsets in 0..1 and the engine
  // clock (ms) they were advanced to.
  Vector2 UVOffset{0, 0};
  uint32_t LastScrollTime = 0;
};

class SegmentedLineClass : public RenderObjClass {
 public:
  static constexpr unsigned MAX_SUBDIVISION_LEVELS = 7;
  static constexpr uint32_t SURFACE_TYPE = 13;

  SegmentedLineClass();
  SegmentedLineClass(const SegmentedLineClass& src);
  SegmentedLineClass& operator=(const SegmentedLineClass&) = delete;
  ~SegmentedLineClass() override;

  RenderObjClass* Clone() const override { return new SegmentedLineClass(*this); }
  int Class_ID() const override { return CLASSID_SEGLINE; }
  int Get_Num_Polys() const override;
  void Render(RenderContextClass& context) override;
  bool Cast_Ray(RayCastTestClass& test) override;
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;
  void Register_With_LOD_Optimizer(CameraClass* camera) override;
  void Increment_LOD() override;
  void Decrement_LOD() override;
  float Get_Cost() const override { return float(Get_Num_Polys()); }
  float Get_Value() const override;
  float Get_Value_If_Finer() const override;
  void Set_LOD_Level(int level) override;
  int Get_LOD_Level() const override { return int(Settings.SubdivisionLevel); }
  int Get_LOD_Count() const override { return int(MaxSubdivisionLevels); }

  // ---- points ----
  void Set_Points(unsigned count, const Vector3* points);
  int Get_Num_Points() const override { return int(PointLocations.size()); }
  const Vector3* Peek_Points() const { return PointLocations.data(); }
  void Set_Point_Location(unsigned index, const Vector3& point);
  void Add_Point(const Vector3& point);
  void Delete_Point(unsigned index);
  size_t Get_Point_Capacity() const { return PointLocations.capacity(); }

  // ---- settings ----
  void Set_Texture(TextureClass* texture);
  TextureClass* Get_Texture() const;
  void Set_Shader(uint32_t shader) { Settings.Shader = shader; }
  uint32_t Get_Shader() const { return Settings.Shader; }
  void Set_Color(const Vector3& color) { Settings.Color = color; }
  void Set_Opacity(float opacity) { Settings.Opacity = opacity; }
  void Set_Width(float width);
  float Get_Width() const { return Settings.Width; }
  void Set_Noise_Amplitude(float amplitude);
  float Get_Noise_Amplitude() const { return Settings.NoiseAmplitude; }
  void Set_Subdivision_Levels(unsigned levels);
  unsigned Get_Subdivision_Levels() const { return MaxSubdivisionLevels; }
  void Set_Texture_Tile_Factor(float factor);
  float Get_Texture_Tile_Factor() const { return Settings.TextureTileFactor; }
  void Set_UV_Offset_Rate(const Vector2& per_second);
  Vector2 Get_UV_Offset_Rate() const;
  void Set_Texture_Mapping_Mode(unsigned mode);
  void Set_Merge_Intersections(bool on);
  void Set_Freeze_Random(bool on);
  const SegLineRendererSettings& Peek_Settings() const { return Settings; }
  float Get_Screen_Size_Cache() const { return ScreenSize; }

  // The line renderer's draw (context, the object's transform, the points, the object-space
  // bounding sphere, the settings). Filled by the model subsystem; empty, nothing is drawn.
  static void (*Render_Line)(RenderContextClass& context, const Matrix3x4& transform, unsigned count,
                             const Vector3* points, const SphereClass& bounds, SegLineRendererSettings& settings);
  // The sort level of a shader word (0 = drawn at once); empty, every line is drawn at once.
  static unsigned (*Guess_Sort_Level)(uint32_t shader);
  // Adds an object to the predictive level-of-detail optimizer; empty, it is not added.
  static void (*Add_To_LOD_Optimizer)(RenderObjClass* object);

 private:
  unsigned MaxSubdivisionLevels = 0;
  float ScreenSize = 0.0f;
  std::vector<Vector3> PointLocations;
  SegLineRendererSettings Settings;
};
