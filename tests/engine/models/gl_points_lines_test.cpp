// A point group, a segmented line and a line batch drawn headless through the OpenGL device, the
// translucent ones through the sorting renderer: each shows in its colour where it was placed,
// and the ribbon keeps its width.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/mesh/line_batch.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/sortingrenderer.h"
#include "engine/models/particles/point_batch.h"
#include "engine/models/particles/segline_renderer.h"
#include "gl_view_fixture.h"
#include "tests/engine/mesh/batch_fixture.h"

namespace {

using glview::Pixel;
using glview::Rgb;
using batchtest::Shared;

}  // namespace

// The three batches are set up first and rendered in one frame, then single pixels are read back:
// probes at the placed positions must be bright in one channel, and probes just beside them must
// still hold the black clear colour, which checks both position and size.
TEST(GLPointsAndLines, DrawHeadlessInTheirColours) {
  // Declared first so that it is destroyed last: its destructor shuts the device down, and the
  // batches below have to be gone by then.
  glview::GLView view;
  ASSERT_TRUE(view.Ready());
  QF3D::Sync(16);

  CameraClass* camera = new CameraClass;
  std::vector<uint32_t> px;
  {
    // Red squares (additive, so sorted) at two places.
    PointBatchClass points;
    SharedArrayClass<Vector3>* positions = Shared(std::vector<Vector3>{{-3, 1.5f, -10}, {-1.5f, 1.5f, -10}});
    points.Set_Arrays(positions);
    positions->Release_Ref();
    points.Set_Point_Mode(PointBatchClass::QUADS);
    points.Set_Point_Size(0.8f);
    points.Set_Point_Color(Vector3(1, 0, 0));

    // A green ribbon, 0.5 wide, opaque so drawn at once.
    SegmentedLineRendererClass ribbon;
    ribbon.Width = 0.5f;
    ribbon.Color = Vector3(0, 1, 0);
    ribbon.Shader = ShaderClass::Preset_Opaque_Unlit.Get_Bits();
    const Vector3 ribbon_points[3] = {{1, 1, -10}, {2.5f, 1, -10}, {4, 1, -10}};

    // A blue prism along y = -2, additive.
    LineBatchClass lines;
    SharedArrayClass<Vector3>* starts = Shared(std::vector<Vector3>{{-3, -2, -10}});
    SharedArrayClass<Vector3>* ends = Shared(std::vector<Vector3>{{3, -2, -10}});
    lines.Set_Arrays(starts, ends, nullptr, nullptr, nullptr, nullptr, nullptr, -1);
    starts->Release_Ref();
    ends->Release_Ref();
    lines.Set_Line_Mode(LineBatchClass::PRISMS);
    lines.Set_Line_Size(0.3f);
    lines.Set_Default_Color(0, 0, 1);
    lines.Set_Default_Tail_Color(0, 0, 1, 1);

    ASSERT_EQ(QF3D::Begin_Render(true, true, Vector3(0, 0, 0)), 0);
    camera->Apply();
    points.Render();
    {
      RenderContextClass context(*camera);
      // The bounding sphere encloses the whole ribbon: its farthest corner lies sqrt(1.5 * 1.5 +
      // 0.25 * 0.25), about 1.52, from the middle point, within the radius of 2.
      ribbon.Render(context, Matrix3x4(), 3, ribbon_points, SphereClass(Vector3(2.5f, 1, -10), 2));
    }
    lines.Render();
    // A count above zero proves that additive draws were queued rather than drawn; without the
    // flush that follows, their probes would read black.
    EXPECT_GT(SortingRenderer::Get_Pending_Count(), 0u);
    SortingRenderer::Flush();
    ASSERT_TRUE(view.Read(px));
    QF3D::End_Render(true);
  }
  for (const Vector3& at : {Vector3(-3, 1.5f, -10), Vector3(-1.5f, 1.5f, -10)}) {
    const Rgb p = Pixel(px, *camera, at);
    EXPECT_GT(p.r, 200) << "point at x " << at.x;
    EXPECT_LT(p.g + p.b, 30);
  }
  // The middle of the gap is 0.75 from either centre, so squares reaching that far would show
  // here. An off-screen probe would read -1 and fail as well.
  EXPECT_EQ(Pixel(px, *camera, Vector3(-2.25f, 1.5f, -10)).r, 0) << "between the points";
  for (float x : {1.2f, 2.5f, 3.8f}) {
    const Rgb p = Pixel(px, *camera, Vector3(x, 1, -10));
    EXPECT_GT(p.g, 200) << "ribbon at x " << x;
  }
  // The ribbon spans y 0.75 to 1.25, so this probe and the next lie 0.15 outside its edges.
  EXPECT_EQ(Pixel(px, *camera, Vector3(2.5f, 1.4f, -10)).g, 0) << "above the ribbon";
  EXPECT_EQ(Pixel(px, *camera, Vector3(2.5f, 0.6f, -10)).g, 0) << "below the ribbon";
  for (float x : {-2.5f, 0.0f, 2.5f}) {
    const Rgb p = Pixel(px, *camera, Vector3(x, -2, -10));
    EXPECT_GT(p.b, 200) << "line at x " << x;
    EXPECT_LT(p.r + p.g, 30);
  }
  EXPECT_EQ(Pixel(px, *camera, Vector3(0, -2.6f, -10)).b, 0) << "beside the line";

  camera->Release_Ref();
}
