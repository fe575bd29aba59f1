#pragma once
// Dazzles: the screen-space glare of a bright point. A dazzle draws a dazzle quad whose brightness
// and size grow the more directly the camera looks at the point, a halo quad around it, and
// optionally a lens flare, a row of textured quads on the line from the point through the screen
// centre. Its look comes from its dazzle type, read from "DAZZLE.INI" when the engine starts.
//
// Drawing happens in two steps: during the scene's render a dazzle works out how bright it is and
// queues itself in the current DazzleLayerClass; after the scene, the layer's owner renders the
// layer with the same camera, which draws every queued dazzle in normalised device coordinates and
// empties its queues. Whether a dazzle is hidden is decided by a replaceable DazzleVisibilityClass.

#include <cstdint>
#include <vector>

#include "Qflib/persist.h"
#include "Qflib/wwstring.h"
#include "engine/core/rendobj.h"
#include "engine/math/vector3.h"

class CameraClass;
class INIClass;
class TextureClass;
struct VertexFormatXYZNDUV2;

// The settings of one dazzle type as read from the INI file.
struct DazzleInitClass {
  int type = 0;
  bool use_camera_translation = true;
  StringClass primary_texture_name;
  StringClass secondary_texture_name;
  StringClass lensflare_name;
  float halo_intensity = 0.95f;
  float halo_intensity_pow = 0.0f;
  float halo_scale_x = 2.0f;
  float halo_scale_y = 2.0f;
  float dazzle_size_pow = 0.9f;
  float dazzle_intensity_pow = 0.9f;
  float dazzle_intensity = 0.9f;
  float dazzle_area = 0.05f;
  float dazzle_direction_area = 0.5f;
  Vector3 dazzle_direction{0, 0, 0};
  Vector3 dazzle_test_color{1, 1, 1};
  Vector3 dazzle_color{1, 1, 1};
  Vector3 halo_color{1, 1, 1};
  float dazzle_scale_x = 100.0f;
  float dazzle_scale_y = 25.0f;
  float fadeout_start = 25.0f;
  float fadeout_end = 50.0f;
  float size_optimization_limit = 0.05f;
  float history_weight = 0.5f;
  float radius = 1.0f;
  float blink_period = 0.0f;
  float blink_on_time = 0.0f;
};

struct LensflareInitClass {
  int type = 0;
  StringClass texture_name;
  int flare_count = 0;
  std::vector<float> flare_locations;
  std::vector<float> flare_sizes;
  std::vector<Vector3> flare_colors;
  std::vector<float> flare_uv;  // four a flare: ua, va, ub, vb
};

class DazzleTypeClass {
 public:
  explicit DazzleTypeClass(const DazzleInitClass& init);
  virtual ~DazzleTypeClass();
  DazzleTypeClass(const DazzleTypeClass&) = delete;
  DazzleTypeClass& operator=(const DazzleTypeClass&) = delete;

  // I, S and H (H arrives as 1) from the view direction, the dazzle's world direction, the unit
  // vector from the dazzle to the camera and the squared distance to the camera.
  virtual void Calculate_Intensities(float& intensity, float& size, float& halo_intensity, const Vector3& view_dir,
                                     const Vector3& dazzle_dir, const Vector3& dir_to_camera,
                                     float distance_squared) const;

  // The textures, fetched by name the first time they are needed (null for an empty name).
  TextureClass* Get_Dazzle_Texture();
  TextureClass* Get_Halo_Texture();

  const DazzleInitClass& Init() const { return Settings; }
  const StringClass& Get_Name() const { return Name; }
  void Set_Name(const char* name) { Name = name; }
  int Get_Lensflare_ID() const { return LensflareID; }

 private:
  TextureClass* PrimaryTexture = nullptr;
  TextureClass* SecondaryTexture = nullptr;
  DazzleInitClass Settings;
  float FadeoutEndSqr;
  float FadeoutStartSqr;
  StringClass Name;
  int LensflareID = -1;
};

class LensflareTypeClass {
 public:
  explicit LensflareTypeClass(const LensflareInitClass& init);
  virtual ~LensflareTypeClass();
  LensflareTypeClass(const LensflareTypeClass&) = delete;
  LensflareTypeClass& operator=(const LensflareTypeClass&) = delete;

  // Appends four vertices a flare at `count` (which grows by 4 each).
  void Generate_Vertices(VertexFormatXYZNDUV2* vertices, int& count, float ax, float ay, float intensity,
                         const float projected[4]) const;
  TextureClass* Get_Texture();
  const StringClass& Get_Name() const { return Name; }
  void Set_Name(const char* name) { Name = name; }
  int Get_Flare_Count() const { return Settings.flare_count; }
  const LensflareInitClass& Init() const { return Settings; }

 private:
  TextureClass* Texture = nullptr;
  LensflareInitClass Settings;
  StringClass Name;
};

class DazzleRenderObjClass;

class DazzleLayerClass {
 public:
  DazzleLayerClass();
  virtual ~DazzleLayerClass();
  DazzleLayerClass(const DazzleLayerClass&) = delete;
  DazzleLayerClass& operator=(const DazzleLayerClass&) = delete;

  void Render(CameraClass* camera);
  virtual int Get_Visible_Item_Count(unsigned type) const;
  virtual void Clear_Visible_List(unsigned type);
  // The number of list heads the layer was built with.
  unsigned Get_List_Count() const { return unsigned(Lists.size()); }

 private:
  friend class DazzleRenderObjClass;
  std::vector<DazzleRenderObjClass*> Lists;
};

class DazzleVisibilityClass {
 public:
  virtual ~DazzleVisibilityClass() = default;
  // 0 hidden, 1 fully visible. The default asks the dazzle's scene (or its container's) for a line
  // of sight; with no scene the dazzle is visible.
  virtual float Compute_Dazzle_Visibility(RenderContextClass& context, DazzleRenderObjClass* dazzle,
                                          const Vector3& point) const;
};

class DazzleRenderObjClass : public RenderObjClass {
 public:
  // The dazzle and halo shader words (additive; the dazzle's depth test always passes, the halo's
  // is less-or-equal).
  static constexpr uint32_t DAZZLE_SHADER = 0x14437;
  static constexpr uint32_t HALO_SHADER = 0x14433;
  static constexpr uint32_t PERSIST_CHUNK = 0x483DA850;

  explicit DazzleRenderObjClass(unsigned type);
  explicit DazzleRenderObjClass(const char* type_name);
  DazzleRenderObjClass(const DazzleRenderObjClass& src);
  ~DazzleRenderObjClass() override;

  RenderObjClass* Clone() const override { return new DazzleRenderObjClass(*this); }
  int Class_ID() const override { return CLASSID_DAZZLE; }
  void Render(RenderContextClass& context) override;
  void Render_Special_Pass(SpecialRenderContextClass& context) override;
  void Set_Transform(const Matrix3x4& m) override;
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;
  using RenderObjClass::Scale;
  void Scale(float scale) override { ScaleFactor *= scale; }
  const PersistFactoryClass* Get_Factory() const override;

  void Render_Dazzle(CameraClass* camera);

  void Set_Dazzle_Color(const Vector3& c) { DazzleColor = c; }
  void Set_Halo_Color(const Vector3& c) { HaloColor = c; }
  void Set_Lensflare_Intensity(float i) { LensflareIntensity = i; }
  int Get_Dazzle_Type() const { return TypeIndex; }
  float Get_Current_Intensity() const { return CurrentIntensity; }
  float Get_Current_Size() const { return CurrentSize; }
  float Get_Halo_Intensity() const { return HaloIntensity; }
  float Get_Visibility() const { return Visibility; }
  bool Is_Queued() const { return OnList; }
  const Vector3& Get_Screen_Position() const { return ScreenPosition; }
  const Vector3& Get_World_Direction() const { return WorldDirection; }
  float Get_Camera_Distance_Squared() const { return DistanceSquared; }

  // ---- type tables ----
  static void Init_From_INI(const INIClass* ini);
  static void Init_Type(const DazzleInitClass& init);
  static void Init_Lensflare(const LensflareInitClass& init);
  static void Deinit();
  static int Get_Type_ID(const char* name);
  static const char* Get_Type_Name(unsigned index);
  static unsigned Get_Type_Count() { return unsigned(Types.size()); }
  static unsigned Get_Lensflare_Count() { return unsigned(Lensflares.size()); }
  static DazzleTypeClass* Get_Type_Class(unsigned index) { return index < Types.size() ? Types[index] : nullptr; }
  static LensflareTypeClass* Get_Lensflare_Class(unsigned index) {
    return index < Lensflares.size() ? Lensflares[index] : nullptr;
  }
  static uint32_t Get_Dazzle_Shader() { return DazzleShader; }
  static uint32_t Get_Halo_Shader() { return HaloShader; }
  // The vertex colour of the quads: alpha 1, each channel clamped to 0..1, times 255, truncated.
  static uint32_t Opaque_Color(float r, float g, float b);
  // Parses "ua,va,ub,vb": true only when all four numbers are there.
  static bool Parse_Flare_UV(const char* text, float uv[4]);

  static void Install_Visibility_Handler(const DazzleVisibilityClass* handler);
  static void Set_Current_Dazzle_Layer(DazzleLayerClass* layer) { CurrentLayer = layer; }
  static DazzleLayerClass* Get_Current_Dazzle_Layer() { return CurrentLayer; }

  // How a type's texture is fetched by name (one reference for the caller), in place of the asset
  // manager's table. Optional: empty, the asset manager's is used, and without a manager a texture of
  // the name is made directly.
  static TextureClass* (*Fetch_Texture)(const char* name);

  // Draws the camera-facing quad of the visibility pass into the software rasterizer of the
  // context: model transform, the four corners (triangles 0 1 2 and 0 2 3) and their bounds. Filled
  // by the rasterizer's owner; empty, the pass draws nothing.
  static void (*Rasterize_Visibility_Quad)(SpecialRenderContextClass& context, const Matrix3x4& model,
                                           const Vector3 corners[4], const AlignedBoxClass& bounds);

 private:
  friend class DazzleLayerClass;
  void Init_Common();

  DazzleRenderObjClass* Succ = nullptr;
  int TypeIndex = -1;
  float CurrentIntensity = 0.0f;
  float CurrentSize = 0.0f;
  float HaloIntensity = 0.0f;
  float DistanceSquared = 0.0f;
  float ProjectedPosition[4] = {0, 0, 0, 1};
  Vector3 ScreenPosition{0, 0, 0};
  Vector3 WorldDirection{0, 0, 0};
  Vector3 DazzleColor{1, 1, 1};
  Vector3 HaloColor{1, 1, 1};
  float LensflareIntensity = 1.0f;
  float ScaleFactor = 1.0f;
  float Visibility = 0.0f;
  bool OnList = false;
  float Radius = 0.0f;
  uint32_t CreationTime = 0;

  static std::vector<DazzleTypeClass*> Types;
  static std::vector<LensflareTypeClass*> Lensflares;
  static uint32_t DazzleShader;
  static uint32_t HaloShader;
  static DazzleLayerClass* CurrentLayer;
  static const DazzleVisibilityClass* VisibilityHandler;
};

// Saves and loads dazzles (factory id 0x10002).
class DazzlePersistFactoryClass : public PersistFactoryClass {
 public:
  uint32_t Chunk_ID() const override { return 0x10002; }
  PersistentObjectClass* Load(ChunkReaderClass& reader) const override;
  bool Save(ChunkWriterClass& writer, PersistentObjectClass* object) const override;
};
