#pragma once
// LightClass: the render object that lights a scene: a point, directional or spot light with its
// colours, intensity and attenuation ranges. Added to a scene it registers in the scene's light
// list; the scene hands the first four lights to the wrapper each frame. Its position and direction
// come from its transform.
//
// The light chunk 0x0460 (little-endian, sizes checked):
//   0x0461  24 bytes: u32 attributes (low byte 1 point, 2 directional, 3 spot; 0x100 casts shadows);
//           u32 reserved; ambient, diffuse and specular as RGB bytes each followed by a pad byte;
//           float intensity
//   0x0462  20 bytes: spot direction (3 floats), spot angle (radians), spot exponent
//   0x0463  8 bytes: near attenuation start, end
//   0x0464  8 bytes: far attenuation start, end (and far attenuation on)
// Colour bytes map to 0..1 by /255; written as the colour clamped to 0..1 times 255.
//
// Persistence (factory chunk id 0x10001, generic framing): chunk 0x2157100 holding the light chunk,
// and chunk 0x2157101 holding micro-chunk 0 with the transform (48 bytes, three rows of four floats).

#include "engine/core/rendobj.h"
#include "engine/device/dx8wrapper.h"

class ChunkReaderClass;
class ChunkWriterClass;

class LightClass : public RenderObjClass {
 public:
  enum LightType { POINT = 0, DIRECTIONAL = 1, SPOT = 2 };
  enum : uint32_t { FAR_ATTENUATION = 1 };
  static constexpr uint32_t CHUNK_LIGHT = 0x0460;
  static constexpr uint32_t CHUNK_LIGHT_INFO = 0x0461;
  static constexpr uint32_t CHUNK_SPOT_LIGHT_INFO = 0x0462;
  static constexpr uint32_t CHUNK_NEAR_ATTENUATION = 0x0463;
  static constexpr uint32_t CHUNK_FAR_ATTENUATION = 0x0464;
  static constexpr uint32_t PERSIST_FACTORY_ID = 0x10001;
  static constexpr uint32_t PERSIST_CHUNK_Q3D = 0x2157100;
  static constexpr uint32_t PERSIST_CHUNK_TRANSFORM = 0x2157101;
  static constexpr uint32_t ATTRIBUTE_CAST_SHADOWS = 0x100;

  explicit LightClass(LightType type = POINT);
  // The copy has the identity transform.
  LightClass(const LightClass& src);
  LightClass& operator=(const LightClass& that);

  RenderObjClass* Clone() const override { return new LightClass(*this); }
  int Class_ID() const override { return CLASSID_LIGHT; }
  void Render(RenderContextClass& /*context*/) override {}
  void Notify_Added(SceneClass* scene) override;
  void Notify_Removed(SceneClass* scene) override;
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;
  virtual bool Is_Vertex_Processor() const { return true; }

  // Reads the light chunk's sub-chunks (the reader stands inside chunk 0x0460). 0 on success; a
  // light whose info is missing or malformed keeps what it had and answers 1.
  int Load_Q3D(ChunkReaderClass& reader);
  // Writes the light chunk 0x0460. 0 on success, 1 when the writer failed.
  int Save_Q3D(ChunkWriterClass& writer) const;

  // Persistence.
  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& writer) override;
  bool Load(ChunkReaderClass& reader) override;

  LightType Get_Type() const { return Type; }
  void Set_Type(LightType type) { Type = type; }
  float Get_Intensity() const { return Intensity; }
  void Set_Intensity(float intensity) { Intensity = intensity; }
  void Get_Ambient(Vector3* color) const { *color = Ambient; }
  void Set_Ambient(const Vector3& color) { Ambient = color; }
  void Get_Diffuse(Vector3* color) const { *color = Diffuse; }
  void Set_Diffuse(const Vector3& color) { Diffuse = color; }
  void Get_Specular(Vector3* color) const { *color = Specular; }
  void Set_Specular(const Vector3& color) { Specular = color; }
  void Set_Near_Attenuation_Range(float start, float end) {
    NearAttenStart = start;
    NearAttenEnd = end;
  }
  void Get_Near_Attenuation_Range(float& start, float& end) const {
    start = NearAttenStart;
    end = NearAttenEnd;
  }
  // The far end is also the radius of the light's bounds.
  void Set_Far_Attenuation_Range(float start, float end) {
    FarAttenStart = start;
    FarAttenEnd = end;
    Invalidate_Cached_Bounding_Volumes();
  }
  void Get_Far_Attenuation_Range(float& start, float& end) const {
    start = FarAttenStart;
    end = FarAttenEnd;
  }
  bool Get_Far_Attenuation_Enabled() const { return (Flags & FAR_ATTENUATION) != 0; }
  void Enable_Far_Attenuation(bool on) { Flags = on ? (Flags | FAR_ATTENUATION) : (Flags & ~FAR_ATTENUATION); }
  bool Casts_Shadows() const { return CastShadows; }
  void Set_Casts_Shadows(bool on) { CastShadows = on; }
  float Get_Spot_Angle() const { return SpotAngle; }
  // Also sets the cosine.
  void Set_Spot_Angle(float angle);
  float Get_Spot_Angle_Cos() const { return SpotAngleCos; }
  void Get_Spot_Direction(Vector3& dir) const { dir = SpotDirection; }
  void Set_Spot_Direction(const Vector3& dir) { SpotDirection = dir; }
  float Get_Spot_Exponent() const { return SpotExponent; }
  void Set_Spot_Exponent(float exponent) { SpotExponent = exponent; }

  // The record the wrapper builds its device light from (position and spot direction in world space).
  DX8LightDescClass Get_Device_Description() const;

 private:
  void Copy_Light_Fields(const LightClass& src);

  LightType Type;
  uint32_t Flags = 0;
  bool CastShadows = false;
  float Intensity = 1.0f;
  Vector3 Ambient{1.0f, 1.0f, 1.0f};
  Vector3 Diffuse{1.0f, 1.0f, 1.0f};
  Vector3 Specular{1.0f, 1.0f, 1.0f};
  float NearAttenStart = 0.0f;
  float NearAttenEnd = 0.0f;
  float FarAttenStart = 50.0f;
  float FarAttenEnd = 100.0f;
  float SpotAngle = 0.7853982f;
  float SpotAngleCos = 0.707f;
  float SpotExponent = 1.0f;
  Vector3 SpotDirection{0.0f, 0.0f, 1.0f};
};
