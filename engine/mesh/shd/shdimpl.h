#pragma once
// Shader implementations: what a shader definition becomes on the present hardware. An
// implementation holds the textures, knows its pass count, the vertex layout its render nodes store
// and the device state of each pass. The shader renderer calls it in a fixed pattern:
// Get_Pass_Count when a node is queued; per pass, Begin_Pass once through the first node of the
// pass; per node Begin_Node, then Render_Node before the draw.
//
// This header holds the base and the four members that draw with the programs of shdprogram.h;
// shdfixed.h holds the three fixed-function members.

#include <cstdint>

#include "Qflib/refcount.h"
#include "engine/device/formatconv.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/matrix4.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

class RenderContextClass;
class ShdDefClass;
class TextureClass;

// The per-vertex arrays a render node fills its buffers from; a null array gives zeros (colours:
// 0xFFFFFFFF).
struct ShdVertexSource {
  const Vector3* Positions = nullptr;
  const Vector3* Normals = nullptr;
  const Vector2* UV[8] = {};
  const uint32_t* Colors = nullptr;
  const void* Reserved = nullptr;
  const Vector3* Tangents = nullptr;
  const Vector3* Binormals = nullptr;
  const Vector3* BasisNormals = nullptr;
};

// What the implementations and the renderer ask of the shader mesh instance a node draws for.
class ShdNodeMeshClass {
 public:
  // The instance's transform, brought up to date.
  virtual const Matrix3x4& Get_Node_Transform() = 0;
  // True in the one ordinary render that follows a render of the projected pass.
  virtual bool Is_Projected_Pass() const = 0;
  // The 4x4 projection of the projection source recorded at that render, or null.
  virtual const Matrix4* Peek_Projection_Source_Matrix() const = 0;

 protected:
  ~ShdNodeMeshClass() = default;
};

// Vertex layouts (one stream).
enum ShdVertexLayout : int { SHD_VERTEX_28 = 28, SHD_VERTEX_36 = 36, SHD_VERTEX_72 = 72 };
// Writes `count` vertices of a layout from the source.
void Shd_Fill_Vertices(ShdVertexLayout layout, void* destination, const ShdVertexSource& source, int count);

class ShdImplClass : public RefCountedClass {
 public:
  ShdImplClass(const ShdImplClass&) = delete;
  ShdImplClass& operator=(const ShdImplClass&) = delete;

  ShdDefClass* Peek_Definition() const { return Def; }

  virtual int Get_Pass_Count() const { return 0; }
  virtual bool Begin_Node(ShdNodeMeshClass& /*mesh*/, RenderContextClass& /*context*/, int /*pass*/) { return true; }
  virtual void Begin_Pass(int /*pass*/, RenderContextClass& /*context*/) {}
  virtual void Render_Node(int /*pass*/, RenderContextClass& /*context*/) {}
  virtual int Get_Stream_Count() const { return 0; }
  virtual int Get_Vertex_Size(int /*stream*/) const { return 0; }
  virtual bool Uses_Hardware_Processing() const { return false; }
  virtual int Get_Texture_Count() const { return 0; }
  virtual TextureClass* Peek_Texture(int /*index*/) const { return nullptr; }
  virtual void Fill_Vertices(int /*stream*/, void* /*destination*/, const ShdVertexSource& /*source*/,
                             int /*count*/) {}

 protected:
  // Holds a reference to the definition.
  explicit ShdImplClass(ShdDefClass* def);
  ~ShdImplClass() override;

  // Binds a texture to a stage through the wrapper's stage slot when it is not bound there already.
  static void Bind_Texture(unsigned stage, TextureClass* texture);
  // A texture of the asset manager by name (one reference), or null for an empty name.
  static TextureClass* Load_Texture(const char* name);

 private:
  ShdDefClass* Def;
};

// The shared part of the members that draw with vertex programs: one stream, hardware processing
// as the programs were created, the pass-wide view-projection and the per-node world constants.
class ShdProgrammableImplClass : public ShdImplClass {
 public:
  int Get_Stream_Count() const override { return 1; }
  bool Uses_Hardware_Processing() const override;

 protected:
  using ShdImplClass::ShdImplClass;

  // c0 and the pass's view-projection (the wrapper's view times the device's projection).
  static void Begin_Program_Pass(Matrix4& view_projection);
  // c1-c4 (projection x view x world) and c12-c15 (world) from the wrapper's world matrix.
  static void Set_World_Constants(const Matrix4& view_projection);
  // Texture-stage states shared by the members that blend with the fixed stages.
  static void Set_Common_Program_States();
};

class ShdBumpDiffLevel1ImplClass : public ShdProgrammableImplClass {
 public:
  explicit ShdBumpDiffLevel1ImplClass(ShdDefClass* def);
  ~ShdBumpDiffLevel1ImplClass() override;
  int Get_Pass_Count() const override { return 1; }
  void Begin_Pass(int pass, RenderContextClass& context) override;
  void Render_Node(int pass, RenderContextClass& context) override;
  int Get_Vertex_Size(int) const override { return SHD_VERTEX_36; }
  int Get_Texture_Count() const override { return 1; }
  TextureClass* Peek_Texture(int) const override { return Texture; }
  void Fill_Vertices(int, void* destination, const ShdVertexSource& source, int count) override {
    Shd_Fill_Vertices(SHD_VERTEX_36, destination, source, count);
  }

 private:
  TextureClass* Texture;
  Vector4 Ambient, Diffuse;
  static Matrix4 ViewProjection;
};

class ShdBumpDiffLevel2ImplClass : public ShdProgrammableImplClass {
 public:
  explicit ShdBumpDiffLevel2ImplClass(ShdDefClass* def);
  ~ShdBumpDiffLevel2ImplClass() override;
  int Get_Pass_Count() const override { return 2; }
  void Begin_Pass(int pass, RenderContextClass& context) override;
  void Render_Node(int pass, RenderContextClass& context) override;
  int Get_Vertex_Size(int) const override { return SHD_VERTEX_72; }
  int Get_Texture_Count() const override { return 2; }
  TextureClass* Peek_Texture(int index) const override { return index == 0 ? Texture : BumpTexture; }
  void Fill_Vertices(int, void* destination, const ShdVertexSource& source, int count) override {
    Shd_Fill_Vertices(SHD_VERTEX_72, destination, source, count);
  }

 private:
  TextureClass* Texture;
  TextureClass* BumpTexture;
  Vector4 Ambient, Diffuse, BumpParams;
  static Matrix4 ViewProjection;
};

class ShdBumpDiffLevel3ImplClass : public ShdProgrammableImplClass {
 public:
  explicit ShdBumpDiffLevel3ImplClass(ShdDefClass* def);
  ~ShdBumpDiffLevel3ImplClass() override;
  int Get_Pass_Count() const override { return 2; }
  bool Begin_Node(ShdNodeMeshClass& mesh, RenderContextClass& context, int pass) override;
  void Begin_Pass(int pass, RenderContextClass& context) override;
  void Render_Node(int pass, RenderContextClass& context) override;
  int Get_Vertex_Size(int) const override { return SHD_VERTEX_72; }
  int Get_Texture_Count() const override { return 2; }
  TextureClass* Peek_Texture(int index) const override { return index == 0 ? Texture : BumpTexture; }
  void Fill_Vertices(int, void* destination, const ShdVertexSource& source, int count) override {
    Shd_Fill_Vertices(SHD_VERTEX_72, destination, source, count);
  }
  const Matrix4& Get_Projection_Matrix() const { return ProjectionMatrix; }

  // The depth target the projected pass reads its size and depth bits from; none by default.
  struct DepthTargetStruct {
    unsigned Width = 0, Height = 0;
    DepthFormat Format = DF_UNKNOWN;
  };
  static void Set_Depth_Target(const DepthTargetStruct* target);

 private:
  void Compute_Projection_Matrix(ShdNodeMeshClass& mesh, RenderContextClass& context);

  TextureClass* Texture;
  TextureClass* BumpTexture;
  Vector4 Ambient, Diffuse, BumpParams;
  // Starts as the identity; only a projected pass with a depth target changes it.
  Matrix4 ProjectionMatrix;
  static Matrix4 ViewProjection;
};

class ShdBumpSpecLevel1ImplClass : public ShdProgrammableImplClass {
 public:
  explicit ShdBumpSpecLevel1ImplClass(ShdDefClass* def);
  ~ShdBumpSpecLevel1ImplClass() override;
  int Get_Pass_Count() const override { return 1; }
  void Begin_Pass(int pass, RenderContextClass& context) override;
  void Render_Node(int pass, RenderContextClass& context) override;
  int Get_Vertex_Size(int) const override { return SHD_VERTEX_36; }
  int Get_Texture_Count() const override { return 1; }
  TextureClass* Peek_Texture(int) const override { return Texture; }
  void Fill_Vertices(int, void* destination, const ShdVertexSource& source, int count) override {
    Shd_Fill_Vertices(SHD_VERTEX_36, destination, source, count);
  }

 private:
  TextureClass* Texture;
  Vector4 Ambient, Diffuse, Specular;
  static Matrix4 ViewProjection;
};
