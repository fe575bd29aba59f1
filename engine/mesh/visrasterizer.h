#pragma once
// SoftwareRasterizerClass: the software triangle rasterizer of the visibility pass (special render
// passes of kind 0). Objects draw their triangles into a value buffer and a depth buffer that the
// rasterizer's owner provides, each pixel taking the value of the nearest triangle that covers it;
// or, in test mode, they only ask whether any pixel of theirs would pass the depth test.
//
// The owner sets the camera, the front and back values, the mode, the size and the two buffers and
// clears the depth buffer (0 is farther than anything drawn); it puts the rasterizer in the
// `Server` slot of a SpecialRenderContextClass of kind 0 and lets the objects render their special
// pass. Meshes hand their triangles over through MeshClass's triangle rasterizer, box objects
// through the engine core's VisRasterizer entries and dazzles through their visibility quad, all
// filled by Install_Hooks.
//
// Depth: a projected vertex with depth z (-1 near .. 1 far) stores w = 1 / ((z + 1.001) * 500);
// larger is nearer, and w is interpolated linearly across the screen. Screen mapping: column
// Width * (x + 1) / 2, row Height * (1 - y) / 2. An edge covers the rows from ceil(top) up to, not
// including, ceil(bottom); a span the columns from ceil(left) up to, not including, ceil(right).
// Row 0 and column 0 are never drawn or tested.
//
// Main thread only: the frustum clipper works in the polygon clipper's shared scratch polygons.

#include <cstdint>
#include <vector>

#include "engine/math/aabox.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class CameraClass;

class SoftwareRasterizerClass {
 public:
  enum ModeType : int32_t { MODE_WRITE = 0, MODE_TEST = 1 };

  SoftwareRasterizerClass() = default;
  SoftwareRasterizerClass(const SoftwareRasterizerClass&) = delete;
  SoftwareRasterizerClass& operator=(const SoftwareRasterizerClass&) = delete;

  // Stores the object's transform and recomputes ObjectToView (the camera's view transform, or the
  // identity without a camera, times the object's transform).
  void Set_Transform(const Matrix3x4& object_transform);
  const Matrix3x4& Get_Object_Transform() const { return ObjectTransform; }
  const Matrix3x4& Get_Object_To_View() const { return ObjectToView; }

  void Set_Camera(CameraClass* camera) { Camera = camera; }
  CameraClass* Get_Camera() const { return Camera; }

  // The caller owns the buffers: width x height values and depths, row after row.
  void Set_Buffers(uint32_t* values, float* depths, int width, int height) {
    ValueBuffer = values;
    DepthBuffer = depths;
    Width = width > 0 ? width : 0;
    Height = height > 0 ? height : 0;
  }
  int Get_Width() const { return Width; }
  int Get_Height() const { return Height; }

  void Set_Values(uint32_t front, uint32_t back) {
    FrontValue = front;
    BackValue = back;
  }
  void Set_Mode(ModeType mode) { Mode = mode; }
  ModeType Get_Mode() const { return Mode; }
  // Back faces count as front faces (set by the caller around one object).
  void Set_Two_Sided(bool on) { TwoSided = on; }
  bool Is_Two_Sided() const { return TwoSided; }

  // Pixels written (write mode) or visible triangles found (test mode) since the owner last reset it.
  int Get_Pixel_Count() const { return PixelCount; }
  void Reset_Pixel_Count() { PixelCount = 0; }

  // Draws (or tests) the triangles of an object: positions in object space placed by the last
  // Set_Transform, three indices per triangle, and the object's world-space box. True when a pixel
  // was written (write mode) or found visible (test mode; the call stops there). Without a camera
  // or buffers nothing is drawn; triangles naming a vertex past vertex_count are left out.
  bool Render_Triangles(const Vector3* positions, int vertex_count, const uint16_t* indices, int triangle_count,
                        const AlignedBoxClass& world_bounds);

  // Fills MeshClass's triangle rasterizer, the engine core's VisRasterizer entries and the dazzles'
  // visibility quad with this module's entries; Remove_Hooks empties them. Each takes the
  // rasterizer from the special render context's Server slot.
  static void Install_Hooks();
  static void Remove_Hooks();

 private:
  struct ScreenVertex {
    float X, Y, W;  // column, row, 1 / z'
  };
  bool Render_Unclipped(const Vector3* positions, int vertex_count, const uint16_t* indices, int triangle_count);
  bool Render_Clipped(const Vector3* positions, int vertex_count, const uint16_t* indices, int triangle_count);
  // One triangle of projected vertices (x, y in -1..1, z the projection's depth).
  bool Rasterize(const Vector3& p0, const Vector3& p1, const Vector3& p2);
  // One row from the left edge (xl, its w) to the right edge xr, with the plane's gradient along x.
  bool Span(int row, float xl, float wl, float xr, float gradient);

  Matrix3x4 ObjectTransform;
  CameraClass* Camera = nullptr;
  Matrix3x4 ObjectToView;
  uint32_t BackValue = 0;
  uint32_t FrontValue = 0;
  uint32_t CurrentValue = 0;
  int32_t PixelCount = 0;
  ModeType Mode = MODE_WRITE;
  bool TwoSided = false;
  int32_t Width = 0;
  int32_t Height = 0;
  uint32_t* ValueBuffer = nullptr;
  float* DepthBuffer = nullptr;
  std::vector<Vector3> ViewVertices;
};
