#pragma once
// LandPatchClass: one square of a land's surface, PatchVerts x PatchVerts height-field samples held
// once in a static vertex buffer in patch-local coordinates (x = column, y = row, z = raw sample), so
// that the vertex data never changes after loading; the land places and scales each patch with a
// world transform and draws it at its level of detail with one of the land's shared strip lists, and
// closes the cracks towards finer neighbours with the seam list of its level (land_lod_lists.h).

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math/vector3.h"

class DX8VertexBufferClass;
class LandClass;

// The patch vertex (28 bytes, position and two coordinate pairs: FVF 0x202). Coordinates 0 address
// the lightmap, which covers the whole height field once; coordinates 1 the tiled detail texture.
struct LandPatchVertex {
  float x, y, z;
  float tu0, tv0;
  float tu1, tv1;
};
static_assert(sizeof(LandPatchVertex) == 28);
constexpr uint32_t LAND_PATCH_FVF = 0x202;

class LandPatchClass {
 public:
  explicit LandPatchClass(LandClass* land);
  ~LandPatchClass();
  LandPatchClass(const LandPatchClass&) = delete;
  LandPatchClass& operator=(const LandPatchClass&) = delete;

  // Makes and fills the vertex buffer for the patch whose first cell is (first_x, first_y). A patch
  // of more vertices than a 16-bit count reaches is reported and gets no buffer.
  void Build(int verts_per_side, int first_x, int first_y, float x_detail, float y_detail);
  // Draws the seam triangles of the edges in SeamBits with the seam list of LODLevel; the caller has
  // bound the vertex buffer, that seam list and the transform.
  void Draw_Seams();

  // The vertices of a patch, row by row, from a reader of raw samples by height-field cell; also
  // the smallest and largest raw sample.
  static std::vector<LandPatchVertex> Make_Vertices(int verts_per_side, int first_x, int first_y, int width,
                                                    float x_detail, float y_detail,
                                                    const std::function<float(int i, int j)>& raw_sample,
                                                    float& lowest, float& highest);

  DX8VertexBufferClass* VertexBuffer = nullptr;
  LandClass* Land = nullptr;
  int32_t VertexCount = 0;
  int32_t VertsPerSide = 0;
  int32_t LODLevel = 0;
  int32_t SeamBits = 0;
  Vector3 Origin{0.0f, 0.0f, 0.0f};
  bool Visible = false;
  float MidHeight = 0.0f;
  bool Visited = false;
};
