#pragma once
// The sphere object (class id 29): an animated, per-axis scaled sphere drawn from one of 10 shared
// unit-sphere meshes chosen by level of detail (mesh i has 7 + i slices and stacks; level 0 draws
// nothing), lit only by an emissive colour, optionally textured, optionally shaded per vertex by an
// alpha vector (a direction and an intensity that fade the rim or the centre), optionally turned
// with the camera. Colour, opacity, scale and alpha vector follow keyframe channels over a
// normalised animation time that advances on the engine clock while the sphere is shown.
//
// Model chunk 0x0741: sub-chunk 1 the 164-byte definition; 2 colour channel (Vector3), 3 alpha
// (float), 4 scale (Vector3), 5 alpha vector; each holds the channel chunk of keyframe.h. Other
// sub-chunks are skipped. The client registers the loader (TheSphereLoader) with the asset manager.
//
// Definition (little-endian): 0 u32 unused; 4 u32 flags (bit 0 alpha-vector shading, bit 1 camera
// aligned, bit 2 inverse alpha vector, bit 3 looping); 8 name[32]; 40 centre offset; 52 extent
// (radii); 64 duration in seconds; 68 default colour; 80 default alpha; 84 default scale; 96
// default alpha vector (x, y, z, w, intensity); 116 texture name[32]; 148 shader record[16].

#include <cstdint>
#include <vector>

#include "engine/core/assetmgr.h"
#include "engine/core/keyframe.h"
#include "engine/core/keyframed_obj.h"
#include "engine/core/rendobj.h"
#include "engine/core/simple_draw.h"
#include "engine/math/vector2.h"
#include "engine/math/vector4.h"

class TextureClass;

// One shared unit-sphere mesh.
class SphereMeshClass {
 public:
  void Generate(float radius, int slices, int stacks);
  // Recomputes the vertex colours for an alpha vector unless they were made for the same settings.
  void Set_Alpha_Vector(const AlphaVectorClass& v, bool inverse, bool additive, bool force = false);

  int Slices = 0, Stacks = 0;
  int Face_Count() const { return int(Triangles.size() / 3); }
  int Vertex_Count() const { return int(Positions.size()); }
  std::vector<Vector3> Positions;
  std::vector<Vector3> Normals;
  std::vector<Vector2> UVs;
  std::vector<Vector4> Colors;
  std::vector<uint16_t> Triangles;
  AlphaVectorClass ColorVector;
  bool ColorInverse = false, ColorAdditive = false;
  int Color_Computations = 0;  // how often the colours were computed (for tests)
};

struct SphereDefinition {
  static constexpr uint32_t SIZE = 164;
  uint32_t Flags = 0;
  char Name[32] = {};
  Vector3 Center{0, 0, 0};
  Vector3 Extent{1, 1, 1};
  float Duration = 0;
  Vector3 Color{0.75f, 0.75f, 0.75f};
  float Alpha = 1.0f;
  Vector3 Scale{1, 1, 1};
  AlphaVectorClass Vector;
  char Texture[32] = {};
  uint8_t Shader[16] = {};
  void Read(const uint8_t* p);
  void Write(uint8_t* p) const;
};

class SphereRenderObjClass : public KeyframedObjClass {
 public:
  enum : uint32_t { USE_ALPHA_VECTOR = 1, USE_CAMERA_ALIGN = 2, USE_INVERSE_ALPHA = 4, USE_ANIMATION_LOOP = 8 };
  static constexpr int MESH_COUNT = 10;
  static constexpr int LOD_COUNT = MESH_COUNT + 1;

  SphereRenderObjClass();
  explicit SphereRenderObjClass(const SphereDefinition& def);
  SphereRenderObjClass(const SphereRenderObjClass& that);
  SphereRenderObjClass& operator=(const SphereRenderObjClass& that);

  RenderObjClass* Clone() const override { return new SphereRenderObjClass(*this); }
  int Class_ID() const override { return CLASSID_SPHERE; }
  void Render(RenderContextClass& context) override;
  void Scale(float factor) override;
  void Scale(float x, float y, float z) override;
  void Refresh_Cached_Bounds() const override;

  void Set_Current_Color(const Vector3& c) { CurColor = c; }
  void Set_Current_Alpha(float a) { CurAlpha = a; }
  void Set_Current_Scale(const Vector3& s) { CurScale = s; }
  void Set_Current_Alpha_Vector(const AlphaVectorClass& v) { CurVector = v; }
  const Vector3& Get_Current_Color() const { return CurColor; }
  float Get_Current_Alpha() const { return CurAlpha; }
  const Vector3& Get_Current_Scale() const { return CurScale; }
  const AlphaVectorClass& Get_Current_Alpha_Vector() const { return CurVector; }

  KeyframeChannelClass<Vector3> ColorChannel;
  KeyframeChannelClass<float> AlphaChannel;
  KeyframeChannelClass<Vector3> ScaleChannel;
  KeyframeChannelClass<AlphaVectorClass> VectorChannel;

  // The shared meshes, built on the first construction.
  static SphereMeshClass& Mesh(int index);
  static float Cost(int level);

 protected:
  float Level_Cost(int level) const override { return Cost(level); }

 private:
  void Animate();

  Vector3 CurScale{1, 1, 1};
  AlphaVectorClass CurVector;
};

class SpherePrototypeClass : public PrototypeClass {
 public:
  const char* Get_Name() const override { return Def.Name; }
  int Get_Class_ID() const override { return RenderObjClass::CLASSID_SPHERE; }
  RenderObjClass* Create() override;

  SphereDefinition Def;
  KeyframeChannelClass<Vector3> ColorChannel;
  KeyframeChannelClass<float> AlphaChannel;
  KeyframeChannelClass<Vector3> ScaleChannel;
  KeyframeChannelClass<AlphaVectorClass> VectorChannel;
};

class SphereLoaderClass : public PrototypeLoaderClass {
 public:
  static constexpr uint32_t CHUNK_SPHERE = 0x0741;
  uint32_t Chunk_Type() const override { return CHUNK_SPHERE; }
  PrototypeClass* Load(ChunkReaderClass& reader) const override;
};

extern SphereLoaderClass TheSphereLoader;
