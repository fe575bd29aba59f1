/*
 * Draws triangles in software into a value buffer and a depth buffer, or tests whether they would
 * show against the depths already there. The caller sets the object transform, then
 * Render_Triangles moves the vertices to view space, clips them to the frustum if the bounds call
 * for it, and projects them. Rasterize turns each triangle into rows, and Span compares and writes
 * the pixels. In MODE_TEST nothing is written and work stops at the first visible pixel. The hook
 * functions at the end let meshes, box objects and dazzles feed the same path through an untyped
 * server pointer.
 */
#include "engine/mesh/visrasterizer.h"

#include <algorithm>
#include <cmath>

#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/dazzle.h"
#include "engine/core/rinfo.h"
#include "engine/core/simple_draw.h"
#include "engine/math/colltest.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/polyclip.h"

namespace {

// The rasterizer's depth of a projected depth: larger is nearer.
float Reciprocal_Depth(float z) { return 1.0f / ((z + 1.001f) * 500.0f); }

bool Finite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

// Whether every index of the triangle names a vertex; reports the first bad one of a call.
bool Indices_Valid(const uint16_t* t, int vertex_count, bool& reported) {
  // The indices are unsigned, so the upper bound is enough.
  if (t[0] < vertex_count && t[1] < vertex_count && t[2] < vertex_count) return true;
  if (!reported) {
    DEBUG_WARN("Rasterizer", "a triangle names a vertex past the object's %d; such triangles are left out", vertex_count);
    reported = true;
  }
  return false;
}

}  // namespace

// Must be called before Render_Triangles, which takes the transform stored here. The product with
// the view matrix is cached too, and goes stale when the camera moves.
void SoftwareRasterizerClass::Set_Transform(const Matrix3x4& object_transform) {
  ObjectTransform = object_transform;
  Matrix3x4 view;
  if (Camera) Camera->Copy_View_Matrix(view);
  ObjectToView = view * ObjectTransform;
}

bool SoftwareRasterizerClass::Render_Triangles(const Vector3* positions, int vertex_count,
                                               const uint16_t* indices, int triangle_count,
                                               const AlignedBoxClass& world_bounds) {
  if (!Camera || !ValueBuffer || !DepthBuffer || !positions || !indices || vertex_count <= 0 || triangle_count <= 0)
    return false;
  Camera->Update_Frustum();
  // Clipping is skipped when the bounds lie wholly inside. A box wholly outside also takes the
  // clipped path, where its triangles come out empty. The bounds are in world space and must
  // enclose the transformed triangles, or points outside the frustum would be projected unclipped.
  if (CollisionTests::Overlap_Test(Camera->Get_Frustum(), world_bounds) == INSIDE)
    return Render_Unclipped(positions, vertex_count, indices, triangle_count);
  return Render_Clipped(positions, vertex_count, indices, triangle_count);
}

bool SoftwareRasterizerClass::Render_Unclipped(const Vector3* positions, int vertex_count,
                                               const uint16_t* indices, int triangle_count) {
  // Looks redundant, but recomputes ObjectToView from the camera's present view, which may have
  // changed since the transform was set.
  Set_Transform(ObjectTransform);
  ViewVertices.resize(size_t(vertex_count));
  Matrix3x4::Transform_Vector_Array(ViewVertices.data(), positions, ObjectToView, vertex_count);
  // The point is projected in place, so the input is passed as a temporary copy that writing the
  // output cannot disturb.
  for (Vector3& v : ViewVertices) Camera->Project_Camera_Space_Point(v, Vector3(v));
  bool result = false;
  bool reported = false;
  for (int i = 0; i < triangle_count; ++i) {
    const uint16_t* t = indices + 3 * i;
    if (!Indices_Valid(t, vertex_count, reported)) continue;
    result |= Rasterize(ViewVertices[t[0]], ViewVertices[t[1]], ViewVertices[t[2]]);
    if (result && Mode == MODE_TEST) return true;
  }
  return result;
}

bool SoftwareRasterizerClass::Render_Clipped(const Vector3* positions, int vertex_count,
                                             const uint16_t* indices, int triangle_count) {
  Set_Transform(ObjectTransform);
  ViewVertices.resize(size_t(vertex_count));
  Matrix3x4::Transform_Vector_Array(ViewVertices.data(), positions, ObjectToView, vertex_count);
  Camera->Update_Frustum();
  const FrustumClass& frustum = Camera->Get_View_Space_Frustum();
  ClipPolygonClass& a = Clip_Scratch_Polygon(0);
  ClipPolygonClass& b = Clip_Scratch_Polygon(1);
  bool result = false;
  bool reported = false;
  for (int i = 0; i < triangle_count; ++i) {
    const uint16_t* t = indices + 3 * i;
    if (!Indices_Valid(t, vertex_count, reported)) continue;
    a.Set_Count(0);
    for (int k = 0; k < 3; ++k) a.Add(ViewVertices[t[k]]);
    // Each pass clips from a to b and back to a, so the result ends in a. This relies on
    // PLANE_COUNT being even.
    for (int p = 0; p < FrustumClass::PLANE_COUNT; p += 2) {
      Clip_Polygon_To_Plane(a, frustum.Planes[p], b);
      Clip_Polygon_To_Plane(b, frustum.Planes[p + 1], a);
    }
    const int n = a.Count();
    // Fewer than three points means the triangle lies outside or merely touches the frustum.
    if (n < 3) continue;
    for (int k = 0; k < n; ++k) Camera->Project_Camera_Space_Point(a[k], Vector3(a[k]));
    // The clipped polygon is convex, so a fan from its first point covers it: five points give
    // (0,1,2), (0,2,3) and (0,3,4).
    for (int k = 1; k + 1 < n; ++k) {
      result |= Rasterize(a[0], a[k], a[k + 1]);
      if (result && Mode == MODE_TEST) return true;
    }
  }
  return result;
}

bool SoftwareRasterizerClass::Rasterize(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
  if (!ValueBuffer || !DepthBuffer || Width <= 0 || Height <= 0) return false;
  // Twice the signed area with y upwards, positive for counterclockwise: (0,0), (1,0), (0,1) gives
  // 1. A negative area is a back face, which is ignored in a test but drawn with BackValue
  // otherwise, unless TwoSided makes it a front face.
  const float area = (p2.y - p0.y) * (p1.x - p0.x) - (p1.y - p0.y) * (p2.x - p0.x);
  if (area < 0.0f && !TwoSided) {
    if (Mode == MODE_TEST) return false;
    CurrentValue = BackValue;
  } else {
    CurrentValue = FrontValue;
  }

  ScreenVertex v[3];
  const Vector3* p[3] = {&p0, &p1, &p2};
  for (int k = 0; k < 3; ++k) {
    // Maps -1..1 to pixels with y turned downwards: at 640 by 480, (0,0) lands on (320,240). Depth
    // z = -1 gives 1 / (0.001 * 500) = 2 and z = 1 gives about 0.001, so nearer is larger.
    v[k] = {float(Width) * (p[k]->x + 1.0f) * 0.5f, float(Height) * (1.0f - p[k]->y) * 0.5f, Reciprocal_Depth(p[k]->z)};
    if (!Finite(v[k].X, v[k].Y, v[k].W)) return false;
  }

  // The plane of w over the screen.
  const float dx1 = v[1].X - v[0].X, dy1 = v[1].Y - v[0].Y, dw1 = v[1].W - v[0].W;
  const float dx2 = v[2].X - v[0].X, dy2 = v[2].Y - v[0].Y, dw2 = v[2].W - v[0].W;
  const float det = dx1 * dy2 - dx2 * dy1;
  // A zero determinant is a triangle without area on screen, whose plane cannot be solved. A
  // nearly zero one may overflow the gradients, which the finite test below catches.
  if (det == 0.0f) return false;
  const float gx = (dw1 * dy2 - dw2 * dy1) / det;
  const float gy = (dw2 * dx1 - dw1 * dx2) / det;
  if (!Finite(gx, gy, 0.0f)) return false;
  // Reads v[0] by reference, so after the sort it starts from the top vertex. The result is the
  // same plane, since each vertex lies on it.
  auto w_at = [&](float x, float y) { return v[0].W + (x - v[0].X) * gx + (y - v[0].Y) * gy; };

  std::sort(std::begin(v), std::end(v), [](const ScreenVertex& l, const ScreenVertex& r) { return l.Y < r.Y; });
  const ScreenVertex& top = v[0];
  const ScreenVertex& mid = v[1];
  const ScreenVertex& bottom = v[2];
  // Samples sit on whole coordinates and the end row is exclusive: Y from 2.3 to 5.0 covers rows 3
  // and 4. Triangles sharing an edge thus do not both draw its rows. Row 0 is left out.
  const float first_row = std::max(std::ceil(top.Y), 1.0f);
  const float end_row = std::min(std::ceil(bottom.Y), float(Height));
  if (!(first_row < end_row)) return false;
  // Also keeps edge_x from dividing by zero: with a flat top no row lies below mid_row, so the
  // top-to-mid edge goes unused, and with a flat bottom the mid-to-bottom edge does.
  const float mid_row = std::ceil(mid.Y);

  auto edge_x = [](const ScreenVertex& from, const ScreenVertex& to, float row) {
    return from.X + (row - from.Y) * (to.X - from.X) / (to.Y - from.Y);
  };
  // The short edges lie left of the long one when the middle vertex does.
  const bool short_left = mid.X < edge_x(top, bottom, mid.Y);

  bool drawn = false;
  for (int row = int(first_row); row < int(end_row); ++row) {
    const float r = float(row);
    const float long_x = edge_x(top, bottom, r);
    const float short_x = r < mid_row ? edge_x(top, mid, r) : edge_x(mid, bottom, r);
    const float xl = short_left ? short_x : long_x;
    const float xr = short_left ? long_x : short_x;
    if (Span(row, xl, w_at(xl, r), xr, gx)) {
      drawn = true;
      if (Mode == MODE_TEST) return true;
    }
  }
  return drawn;
}

// Columns follow the same rule as rows: xl = 2.4 and xr = 6 cover 3, 4 and 5, and column 0 is left
// out. The depth is moved from xl to the first column, here by 0.6 times the gradient.
bool SoftwareRasterizerClass::Span(int row, float xl, float wl, float xr, float gradient) {
  if (row < 1 || row >= Height) return false;
  const float first = std::max(std::ceil(xl), 1.0f);
  const float end = std::min(std::ceil(xr), float(Width));
  if (!(first < end)) return false;
  float w = (first - xl) * gradient + wl;
  const size_t base = size_t(row) * size_t(Width);
  if (Mode == MODE_TEST) {
    for (int c = int(first); c < int(end); ++c, w += gradient) {
      // An equal depth counts as visible, so a surface tested against its own drawn depth passes.
      // PixelCount rises by one for the whole span here.
      if (w >= DepthBuffer[base + size_t(c)]) {
        ++PixelCount;
        return true;
      }
    }
    return false;
  }
  // Back faces give way to an equal depth, so that the front of a closed object wins its edges.
  const bool strict = CurrentValue == BackValue;
  int written = 0;
  for (int c = int(first); c < int(end); ++c, w += gradient) {
    float& depth = DepthBuffer[base + size_t(c)];
    // At equal depths a front face overwrites a back face but not the reverse, so the outcome does
    // not depend on which came first.
    if (strict ? w > depth : w >= depth) {
      ValueBuffer[base + size_t(c)] = CurrentValue;
      depth = w;
      ++written;
    }
  }
  // Counts writes, so a pixel covered again by a nearer triangle is counted again.
  PixelCount += written;
  return written > 0;
}

// ---------------------------------------------------------------------------------------------
// The entries the special passes of meshes, box objects and dazzles reach the rasterizer through.

namespace {

// The cast is unchecked: the server pointer must have been made from a SoftwareRasterizerClass
// pointer. Null stays null, and the callers test for it.
SoftwareRasterizerClass* Rasterizer_Of(void* server) { return static_cast<SoftwareRasterizerClass*>(server); }

// Triangles of an object drawn with both faces as front faces.
bool Render_Two_Sided(SoftwareRasterizerClass& r, const Vector3* v, int count, const uint16_t* indices, int triangles,
                      const AlignedBoxClass& bounds) {
  const bool was = r.Is_Two_Sided();
  r.Set_Two_Sided(true);
  const bool result = r.Render_Triangles(v, count, indices, triangles, bounds);
  r.Set_Two_Sided(was);
  return result;
}

int Mesh_Triangles(SpecialRenderContextClass& context, const Matrix3x4& transform, const Vector3* positions,
                   int vertex_count, const TriIndex* polys, int poly_count, const AlignedBoxClass& bounds,
                   bool two_sided) {
  SoftwareRasterizerClass* r = Rasterizer_Of(context.Server);
  if (!r) return 0;
  // The transform and the two-sided flag are set before the draw because Render_Triangles reads
  // both from the object. Afterwards the flag is switched off rather than restored, unlike in
  // Render_Two_Sided.
  r->Set_Two_Sided(two_sided);
  r->Set_Transform(transform);
  // TriIndex is three packed 16-bit indices.
  const bool result =
      r->Render_Triangles(positions, vertex_count, reinterpret_cast<const uint16_t*>(polys), poly_count, bounds);
  r->Set_Two_Sided(false);
  return result ? 1 : 0;
}

// The transform stays in the rasterizer for the Box_Triangles calls that follow, so this has to
// come first.
void Box_Transform(void* server, const Matrix3x4& m) {
  if (SoftwareRasterizerClass* r = Rasterizer_Of(server)) r->Set_Transform(m);
}

void Box_Triangles(void* server, const Vector3* v, int count, const uint16_t* indices, int triangles,
                   const AlignedBoxClass& bounds) {
  if (SoftwareRasterizerClass* r = Rasterizer_Of(server)) Render_Two_Sided(*r, v, count, indices, triangles, bounds);
}

void Dazzle_Quad(SpecialRenderContextClass& context, const Matrix3x4& model, const Vector3 corners[4],
                 const AlignedBoxClass& bounds) {
  SoftwareRasterizerClass* r = Rasterizer_Of(context.Server);
  if (!r) return;
  // Splits the quad along the diagonal from corner 0 to corner 2, which needs the corners in order
  // around its edge.
  static constexpr uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
  r->Set_Transform(model);
  Render_Two_Sided(*r, corners, 4, quad, 2, bounds);
}

}  // namespace

void SoftwareRasterizerClass::Install_Hooks() {
  MeshClass::Set_Triangle_Rasterizer(&Mesh_Triangles);
  VisRasterizer.Set_Model_Transform = &Box_Transform;
  VisRasterizer.Render_Triangles = &Box_Triangles;
  DazzleRenderObjClass::Rasterize_Visibility_Quad = &Dazzle_Quad;
}

// Assigning a fresh struct resets the whole VisRasterizer table, including entries that
// Install_Hooks does not set.
void SoftwareRasterizerClass::Remove_Hooks() {
  MeshClass::Set_Triangle_Rasterizer(nullptr);
  VisRasterizer = VisRasterizerHooks{};
  DazzleRenderObjClass::Rasterize_Visibility_Quad = nullptr;
}
