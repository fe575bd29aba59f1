#pragma once
// The projective texture mappers of projectors and decal generators. Set_Texture_Transform takes a
// matrix from some source space (camera space when a projector draws, mesh space when a decal is
// cut) to the projector's clip space and derives the texture matrix from it: after the divide, clip
// x in [-1, 1] maps to u in [0, 2b] and clip y in [-1, 1] to v from 2b down to 0, where
// b = (s - 2) / 2s for an s-texel texture (the outer texel stays free); row 2 maps clip depth to
// [0, 1] for the gradient kinds.

#include <cstdint>

#include "engine/device/mapper.h"
#include "engine/math/vector3.h"

class MatrixTextureMapperClass : public TextureMapperClass {
 public:
  enum MappingType : uint32_t {
    ORTHO_PROJECTION = 0,
    PERSPECTIVE_PROJECTION = 1,
    DEPTH_GRADIENT = 2,
    NORMAL_GRADIENT = 3
  };
  // Flags: the gradient row taken from the other side of the clip depth.
  enum : uint32_t { INVERT_DEPTH_GRADIENT = 0x1 };

  explicit MatrixTextureMapperClass(unsigned stage) : TextureMapperClass(stage) {}

  // Source space to projector clip space, and the texture's width in texels.
  void Set_Texture_Transform(const Matrix4& view_to_clip, float texture_size);
  // The projective texture coordinate (s, t, q) of a point of the source space.
  void Transform_Point(const Vector3& point, Vector3& out) const;

  void Set_Type(MappingType type) { Mode = type; }
  MappingType Get_Type() const { return MappingType(Mode); }
  void Set_Flags(uint32_t flags) { Flags = flags; }
  uint32_t Get_Flags() const { return Flags; }
  void Set_Gradient_U_Coord(float u) { GradientU = u; }
  const Matrix4& Get_View_To_Clip() const { return ViewToClip; }
  const Matrix4& Peek_Texture_Matrix() const { return TextureMatrix; }
  const Vector3& Get_View_Direction() const { return ViewDirection; }

  void Apply(unsigned uv_index) override;
  void Calculate_Texture_Matrix(Matrix4& m) override { m = TextureMatrix; }

 protected:
  void Update_Texture_Transform(float texture_size);

  uint32_t Flags = 0;
  uint32_t Mode = ORTHO_PROJECTION;
  Matrix4 ViewToClip;
  Matrix4 TextureMatrix;
  Vector3 ViewDirection{0.0f, 0.0f, 0.0f};
  float GradientU = 0.5f;
};

// A projective mapper with a second mapper worked into it: the inner mapper's matrix applies after
// the projection, in the projected texture's own UV space (a scroll, scale or rotation moves the
// projected picture).
class ChainedMatrixTextureMapperClass : public MatrixTextureMapperClass {
 public:
  // Takes a reference on the inner mapper (null for none).
  ChainedMatrixTextureMapperClass(TextureMapperClass* inner, unsigned stage);
  ChainedMatrixTextureMapperClass(const ChainedMatrixTextureMapperClass& src);
  ~ChainedMatrixTextureMapperClass() override;
  ChainedMatrixTextureMapperClass& operator=(const ChainedMatrixTextureMapperClass&) = delete;

  TextureMapperClass* Clone() const override { return new ChainedMatrixTextureMapperClass(*this); }
  void Apply(unsigned uv_index) override;
  void Calculate_Texture_Matrix(Matrix4& m) override;
  TextureMapperClass* Peek_Inner() const { return Inner; }

 private:
  TextureMapperClass* Inner = nullptr;
};
