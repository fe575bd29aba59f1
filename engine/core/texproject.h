#pragma once
// TexProjectClass: a projector that lays its texture over the meshes inside its volume through a
// material pass: shadows that darken what lies under an object (multiplicative) and light splashes
// that brighten it (additive). It sits in a cull system (its cull box follows the world volume) and
// in its manager's lists, can render a shadow caster into its own render target, and fades its
// intensity towards the desired one at 1.0 per second of engine time.
//
// Each frame its manager calls Pre_Render_Update with the camera, optionally Compute_Texture, and
// pushes the pass (Peek_Material_Pass) on the render contexts of the objects it touches.

#include <cstdint>

#include "Qflib/multilist.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/projector.h"
#include "engine/math/cullsys.h"
#include "engine/math/vector3.h"

class CameraClass;
class MaterialPassClass;
class RenderContextClass;
class RenderObjClass;
class TextureClass;

// The vertex material of a projector's pass: colours, opacity, lighting and a mapper per stage.
// Apply makes it current: the device material and lighting, then each stage's mapper (a stage
// without one takes its own UV set and no texture transform).
class ProjectorMaterialClass : public VertexMaterialBaseClass {
 public:
  static constexpr int STAGES = 8;
  ~ProjectorMaterialClass() override;
  void Apply() override;

  void Set_Ambient(const Vector3& c) { Ambient = c; }
  void Set_Diffuse(const Vector3& c) { Diffuse = c; }
  void Set_Specular(const Vector3& c) { Specular = c; }
  void Set_Emissive(const Vector3& c) { Emissive = c; }
  void Set_Opacity(float o) { Opacity = o; }
  void Set_Lighting(bool on) { Lighting = on; }
  // Takes a reference on the mapper (null clears the stage).
  void Set_Mapper(TextureMapperClass* mapper, int stage);
  TextureMapperClass* Peek_Mapper(int stage) const { return Mappers[stage]; }
  const Vector3& Get_Emissive() const { return Emissive; }
  const Vector3& Get_Ambient() const { return Ambient; }
  bool Get_Lighting() const { return Lighting; }

 private:
  Vector3 Ambient{0, 0, 0}, Diffuse{0, 0, 0}, Specular{0, 0, 0}, Emissive{0, 0, 0};
  float Opacity = 1.0f;
  bool Lighting = false;
  TextureMapperClass* Mappers[STAGES] = {};
};

class TexProjectClass : public ProjectorClass, public Cullable, public MultiLinkObjectClass {
 public:
  enum : uint32_t {
    PERSPECTIVE = 0x01,
    ADDITIVE = 0x02,
    AFFECT_SECOND_SET = 0x20,  // the manager's second object set
    AFFECT_FIRST_SET = 0x40,   // the manager's first object set
    USE_DEPTH_GRADIENT = 0x80,
    SIZE_SHIFT = 20,
    SIZE_MASK = 0xFFF00000u,
    DEFAULT_FLAGS = AFFECT_SECOND_SET | AFFECT_FIRST_SET,
  };
  // Packed shader words of the two kinds of pass.
  static constexpr uint32_t SHADER_MULTIPLICATIVE = 0x00090853;  // frame x pass colour
  static constexpr uint32_t SHADER_ADDITIVE = 0x00094433;        // frame + pass colour
  static constexpr uint32_t POST_DETAIL_COLOR_SHIFT = 20;
  static constexpr uint32_t POST_DETAIL_COLOR_MASK = 0x00F00000u;
  static constexpr uint32_t POST_DETAIL_MODULATE = 2, POST_DETAIL_ADD = 4;
  static constexpr const char* MULT_GRADIENT_TEXTURE = "MultProjectorGradient.tga";
  static constexpr const char* ADD_GRADIENT_TEXTURE = "AddProjectorGradient.tga";

  TexProjectClass();
  ~TexProjectClass() override;

  // Where the gradient textures come from (one reference for the caller): the asset manager puts its
  // lookup here while it exists; while empty, a texture of that name is made.
  using GetTextureFunction = TextureClass* (*)(const char* name);
  static void Set_Get_Texture_Function(GetTextureFunction function) { GetTexture = function; }
  static GetTextureFunction Get_Get_Texture_Function() { return GetTexture; }

  void Init_Multiplicative();
  void Init_Additive();
  void Enable_Depth_Gradient(bool on);

  void Set_Intensity(float value, bool immediate = false);
  float Get_Intensity() const { return Intensity; }
  float Get_Desired_Intensity() const { return DesiredIntensity; }
  bool Is_Intensity_Zero() const { return Intensity == 0.0f && DesiredIntensity == 0.0f; }
  void Set_Attenuation(float value) { Attenuation = value; }
  float Get_Attenuation() const { return Attenuation; }

  void Set_Texture_Size(unsigned texels) { Flags = (Flags & ~SIZE_MASK) | (uint32_t(texels) << SIZE_SHIFT); }
  unsigned Get_Texture_Size() const { return Flags >> SIZE_SHIFT; }
  bool Get_Flag(uint32_t mask) const { return (Flags & mask) == mask; }
  void Set_Flag(uint32_t mask, bool on) { Flags = on ? (Flags | mask) : (Flags & ~mask); }
  uint32_t Get_Flags() const { return Flags; }

  // The projected picture (clamped at its edges); null is ignored.
  void Set_Texture(TextureClass* texture);
  // The texture the projector renders into (also its picture) and the depth used meanwhile.
  void Set_Render_Target(TextureClass* texture, TextureClass* depth = nullptr);
  TextureClass* Peek_Render_Target() const { return RenderTarget; }

  MaterialPassClass* Peek_Material_Pass() const { return MaterialPass; }
  ProjectorMaterialClass* Peek_Material() const { return Material; }
  MatrixTextureMapperClass* Peek_Gradient_Mapper() const { return GradientMapper; }

  // Fits an orthographic volume around an object seen along a direction; -1 for near or far takes
  // the default (from the object's centre to twice its size behind it). False for a null object.
  bool Compute_Ortho_Projection(RenderObjClass* object, const Vector3& direction, float znear = -1.0f,
                                float zfar = -1.0f);
  // Renders one object into the render target from the projector's view. False without an object
  // or context; true without drawing when there is no render target.
  bool Compute_Texture(RenderObjClass* object, RenderContextClass* context);
  void Configure_Camera(CameraClass& camera) const;

  void Set_Perspective_Projection(float hfov, float vfov, float znear, float zfar) override;
  void Set_Ortho_Projection(float xmin, float xmax, float ymin, float ymax, float znear, float zfar) override;
  // Once a frame before use: the mappers for the camera (camera to world), the fade and the pass
  // colour.
  virtual void Pre_Render_Update(const Matrix3x4& camera);

 protected:
  void Update_Bounding_Volume() override;

 private:
  void Set_Gradient_Texture(const char* name);
  void Set_Material_Colors(const Vector3& emissive);

  static inline GetTextureFunction GetTexture = nullptr;

  uint32_t Flags = DEFAULT_FLAGS;
  float DesiredIntensity = 1.0f;
  float Intensity = 1.0f;
  float Attenuation = 1.0f;
  MaterialPassClass* MaterialPass = nullptr;
  ProjectorMaterialClass* Material = nullptr;  // the pass's material (the pass holds it too)
  MatrixTextureMapperClass* GradientMapper = nullptr;
  TextureClass* RenderTarget = nullptr;
  TextureClass* DepthTarget = nullptr;
  float HFov = 90.0f, VFov = 90.0f;
  float XMin = -10.0f, XMax = 10.0f, YMin = -10.0f, YMax = 10.0f;
  float ZNear = 1.0f, ZFar = 1000.0f;
};
