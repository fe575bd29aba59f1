/*
 * Builds a four-corner rectangle and passes it to a replaceable draw function. Set_Rect and
 * Set_Color fill the vertices, the bounds are worked out from those vertices on request, and
 * Render either queues the object in a static sort list or calls the hook with the current
 * transform. The hook is one pointer shared by all rectangles.
 */
#include "app/Client/rect3d.h"

#include <algorithm>
#include <cmath>

#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"

namespace {
Rect3DClass::DrawHookType& Draw_Hook() {
  static Rect3DClass::DrawHookType hook = nullptr;
  return hook;
}
}  // namespace

Rect3DClass::DrawHookType Rect3DClass::Get_Draw_Hook() { return Draw_Hook(); }

// The previous hook is returned so that a caller can put it back later.
Rect3DClass::DrawHookType Rect3DClass::Set_Draw_Hook(DrawHookType hook) {
  const DrawHookType previous = Draw_Hook();
  Draw_Hook() = hook;
  return previous;
}

Rect3DClass::Rect3DClass(const Vector4& color, float x, float y, float width, float height) {
  Set_Always_Visible(true);
  Set_Color(color);
  Set_Rect(x, y, width, height);
}

Rect3DClass::Rect3DClass(const Rect3DClass& src)
    : RenderObjClass(src), SortLevel(src.SortLevel), DepthSort(src.DepthSort) {
  std::copy(std::begin(src.Vertices), std::end(src.Vertices), std::begin(Vertices));
}

RenderObjClass* Rect3DClass::Clone() const {
  // Rectangles are made, not cloned.
  G_ASSERT(0);
  return new Rect3DClass(*this);
}

// y is the top edge and height runs downwards: x 10, y 20, width 30, height 5 gives the corners
// (10, 20), (40, 20), (10, 15) and (40, 15).
void Rect3DClass::Set_Rect(float x, float y, float width, float height) {
  const float xs[4] = {x, x + width, x, x + width};
  const float ys[4] = {y, y, y - height, y - height};
  for (int i = 0; i < 4; ++i) {
    Vertices[i].X = xs[i];
    Vertices[i].Y = ys[i];
    Vertices[i].Z = 0.0f;
  }
  Invalidate_Cached_Bounding_Volumes();
}

void Rect3DClass::Set_Color(const Vector4& color) {
  for (VertexClass& v : Vertices) v.Color = color;
}

void Rect3DClass::Notify_Added(SceneClass* scene) {
  RenderObjClass::Notify_Added(scene);
  if (scene != nullptr) scene->Register(this, SceneClass::ON_FRAME_UPDATE);
}

void Rect3DClass::Notify_Removed(SceneClass* scene) {
  if (scene != nullptr) scene->Unregister(this, SceneClass::ON_FRAME_UPDATE);
  RenderObjClass::Notify_Removed(scene);
}

// The absolute values keep the half extents from going negative when Set_Rect was given a negative
// width or height.
void Rect3DClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  const float x0 = Vertices[0].X, x1 = Vertices[1].X, y0 = Vertices[2].Y, y1 = Vertices[0].Y;
  box = AlignedBoxClass(Vector3((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, 0.0f),
                        Vector3(std::abs(x1 - x0) * 0.5f, std::abs(y1 - y0) * 0.5f, 0.0f));
}

void Rect3DClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  AlignedBoxClass box;
  Get_Local_Bounding_Box(box);
  sphere = SphereClass(box.Center, box.Extent.Length());
}

// With the sort lists enabled, a non-zero level queues the rectangle and returns before the hook
// is reached.
void Rect3DClass::Render(RenderContextClass& /*context*/) {
  if (QF3D::Are_Static_Sort_Lists_Enabled() && SortLevel != 0) {
    QF3D::Add_To_Static_Sort_List(this, static_cast<unsigned>(SortLevel));
    return;
  }
  if (Draw_Hook() != nullptr) Draw_Hook()(*this, Get_Transform());
}
