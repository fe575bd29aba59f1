#pragma once
// Line3DObjClass: a straight line between two world points drawn as a thin box of square cross
// section (twelve triangles over eight vertices), one colour with opacity, no texture. The box runs
// along the object's x axis from 0 to the length; the object stands at the start and looks at the
// end. Bounds cover the centre line only (the width does not enter them). Used for debug and
// interface lines; client classes derive from it.

#include <cstdint>

#include "engine/core/rendobj.h"

class Line3DObjClass : public RenderObjClass {
 public:
  // Packed shader words: opaque, and alpha-blended without depth writes (opacity below 1).
  static constexpr uint32_t SHADER_OPAQUE = 0x0008441B;
  static constexpr uint32_t SHADER_ALPHA = 0x000884B3;
  // The length a line takes when its two points are equal.
  static constexpr float MIN_LENGTH = 0.001f;

  Line3DObjClass(const Vector3& start, const Vector3& end, float width, float r, float g, float b,
                 float opacity = 1.0f);
  Line3DObjClass(const Line3DObjClass& src);
  Line3DObjClass& operator=(const Line3DObjClass&) = delete;

  RenderObjClass* Clone() const override { return new Line3DObjClass(*this); }
  int Class_ID() const override { return CLASSID_LINE3D; }
  int Get_Num_Polys() const override { return 12; }
  void Render(RenderContextClass& context) override;
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;
  void Scale(float x, float y, float z) override;
  void Scale(float factor) override;

  // Moves the line to new points, keeping its width: the box stretches along x only.
  void Reset(const Vector3& start, const Vector3& end);

  float Get_Length() const { return Length; }
  float Get_Width() const { return Width; }
  uint32_t Get_Shader() const { return Shader; }
  const Vector3& Get_Vertex(int i) const { return Vertices[i]; }
  // The A8R8G8B8 colour of the vertices (each channel rounded, held to 0..255).
  uint32_t Get_Packed_Color() const;

  static const uint16_t Indices[36];

 private:
  void Bounds_Changed();

  float Length;
  float Width;
  uint32_t Shader;
  Vector3 Vertices[8];
  float Color[3];
  float Opacity;
};
