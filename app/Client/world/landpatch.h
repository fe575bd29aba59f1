#pragma once
// LandPatchClass: one square of the land's G x G patch grid. It owns a static vertex buffer holding
// every height sample of its square once, in patch-local coordinates (28-byte vertices: position and
// two texture-coordinate pairs), and shares the land's level-of-detail index lists.

#include <cstdint>

#include "engine/math/vector3.h"

class DX8VertexBufferClass;
class LandClass;

class LandPatchClass {
 public:
  explicit LandPatchClass(LandClass* land);
  ~LandPatchClass();
  LandPatchClass(const LandPatchClass&) = delete;
  LandPatchClass& operator=(const LandPatchClass&) = delete;

  // Creates and fills the vertex buffer for the patch whose first cell is (first_x, first_y).
  void Build(int verts_per_side, int first_x, int first_y, float x_detail_scale, float y_detail_scale);
  // Draws the seam triangles of the edges named in SeamBits (buffers and transform already bound).
  void Draw_Seams();

  DX8VertexBufferClass* VertexBuffer = nullptr;
  LandClass* Land = nullptr;
  int32_t VertexCount = 0;
  int32_t VertsPerSide = 0;
  int32_t LODLevel = 0;
  int32_t SeamBits = 0;
  Vector3 Origin = Vector3(0.0f, 0.0f, 0.0f);
  bool Visible = false;
  float MidHeight = 0.0f;
  bool Visited = false;
};
