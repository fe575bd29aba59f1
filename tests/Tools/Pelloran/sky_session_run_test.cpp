// The sky of the game session in space, entered headless (tests/support/session_run.h) with the sample
// sector's stars.ini (one layer of 400 stars drawn as quads of size 1 to 3 at the sky's radius) and its
// debris field (settings.ini, Debris00): the stars show as small soft points, the debris as faint motes,
// not as hard-edged white squares and triangles; and the star field's points are drawn in few draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/Client/views/mainview.h"
#include "app/Client/world/stars.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "engine/models/particles/point_batch.h"
#include "tests/support/png_image.h"
#include "tests/support/session_run.h"

namespace skysession {

class SkySessionRun : public sessiontest::SessionRun {
 protected:
  // In space with the player's own ship alone: the empty sample sector.
  MainView* Enter_Empty_Sector() {
    if (!Enter_Own_Ship_Sector()) return nullptr;
    return dynamic_cast<MainView*>(Space_Client()->Peek_Main_View());
  }
};

// What a rectangle of the picture holds that is white and bright: the blobs (8-connected pixels whose
// dimmest channel is at least `bright`), the widest of them, and the pixels that are lit at all beside
// the bright ones (a soft point has a glow around its core; a hard-edged shape has almost none).
struct SkyLook {
  int Blobs = 0;
  int WidestBlob = 0;
  int BrightPixels = 0;
  int LitPixels = 0;
};

SkyLook Look_At_Sky(const png::Image& shot, int x0, int y0, int x1, int y1, int bright, int lit,
                    int skip_x0, int skip_y0, int skip_x1, int skip_y1) {
  SkyLook look;
  auto inside = [&](int x, int y) {
    return x >= x0 && x < x1 && y >= y0 && y < y1 && !(x >= skip_x0 && x < skip_x1 && y >= skip_y0 && y < skip_y1);
  };
  auto dim = [&](int x, int y) {
    const uint8_t* p = shot.At(x, y);
    return int(std::min({p[0], p[1], p[2]}));
  };
  std::vector<uint8_t> seen(size_t(shot.Width) * size_t(shot.Height), 0);
  std::vector<std::pair<int, int>> stack;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      if (!inside(x, y)) continue;
      const int v = dim(x, y);
      if (v >= lit) ++look.LitPixels;
      if (v < bright || seen[size_t(y) * size_t(shot.Width) + size_t(x)]) continue;
      int left = x, right = x, top = y, bottom = y;
      stack.assign(1, {x, y});
      seen[size_t(y) * size_t(shot.Width) + size_t(x)] = 1;
      while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        ++look.BrightPixels;
        left = std::min(left, cx), right = std::max(right, cx), top = std::min(top, cy), bottom = std::max(bottom, cy);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = cx + dx, ny = cy + dy;
            if (!inside(nx, ny) || seen[size_t(ny) * size_t(shot.Width) + size_t(nx)] || dim(nx, ny) < bright) continue;
            seen[size_t(ny) * size_t(shot.Width) + size_t(nx)] = 1;
            stack.push_back({nx, ny});
          }
      }
      ++look.Blobs;
      look.WidestBlob = std::max({look.WidestBlob, right - left + 1, bottom - top + 1});
    }
  return look;
}

TEST_F(SkySessionRun, StarsAndDebrisShowAsSmallSoftPointsNotAsHardShapes) {
  MainView* view = Enter_Empty_Sector();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->Peek_Star_Field(), nullptr);
  ASSERT_EQ(view->Peek_Star_Field()->Get_Layer_Count(), 1) << "the sample's Default\\0 layer";
  ASSERT_NE(view->Peek_Star_Field()->Peek_Layer(0)->Points->Peek_Texture(), nullptr) << "stars01.tga";
  const png::Image shot = Screen_Shot("sky_stars");
  ASSERT_EQ(shot.Width, 800);
  ASSERT_EQ(shot.Height, 600);
  // The sky between the cockpit bar and the chat window, off the player's ship in the middle and below.
  const SkyLook look = Look_At_Sky(shot, 20, 100, 780, 400, 120, 24, 250, 180, 550, 400);
  std::fprintf(stderr, "sky: %d bright blobs, the widest %d px; %d bright and %d lit pixels\n", look.Blobs,
               look.WidestBlob, look.BrightPixels, look.LitPixels);
  EXPECT_GE(look.Blobs, 12) << "the stars are drawn";
  EXPECT_LE(look.WidestBlob, 5) << "no star nor mote is a bright shape more than a few pixels across";
  EXPECT_GE(look.LitPixels, 3 * look.BrightPixels) << "each point's bright core sits in a soft glow";
}

// The star field's layer is one point batch: its 400 quads (1,600 vertices) go to the device in the
// batch's buffers of at most 1,200 vertices, two draws, not a draw for each star.
TEST_F(SkySessionRun, TheStarFieldIsDrawnInFewDraws) {
  MainView* view = Enter_Empty_Sector();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->Get_Star_Scene(), nullptr);
  const StarLayer* layer = view->Peek_Star_Field()->Peek_Layer(0);
  ASSERT_NE(layer, nullptr);
  const unsigned frame_draws = DX8Wrapper::Get_Last_Frame_Draw_Calls();
  for (const bool sorting : {false, true}) {
    const bool was = QF3D::Is_Sorting_Enabled();
    QF3D::Enable_Sorting(sorting);
    QF3D::Begin_Render(false, false);
    const unsigned before = DX8Wrapper::Get_Frame_Draw_Calls();
    QF3D::Render(view->Get_Star_Scene(), view->Peek_Camera());
    const unsigned star_draws = DX8Wrapper::Get_Frame_Draw_Calls() - before;
    QF3D::End_Render(false);
    QF3D::Begin_Render(false, false);
    unsigned mark = DX8Wrapper::Get_Frame_Draw_Calls();
    QF3D::Render(view->Get_Backdrop_Scene(), view->Peek_Camera());
    const unsigned backdrop_draws = DX8Wrapper::Get_Frame_Draw_Calls() - mark;
    mark = DX8Wrapper::Get_Frame_Draw_Calls();
    QF3D::Render(view->Get_World_Scene(), view->Peek_Camera());
    const unsigned world_draws = DX8Wrapper::Get_Frame_Draw_Calls() - mark;
    QF3D::End_Render(false);
    QF3D::Enable_Sorting(was);
    std::fprintf(stderr, "sorting %s: the star scene draws %u times, the backdrop %u, the world scene (debris, ship) %u; the program's last frame %u\n",
                 sorting ? "on" : "off", star_draws, backdrop_draws, world_draws, frame_draws);
    const unsigned vertices = unsigned(layer->NumStars) * (layer->Quads ? 4u : 3u);
    const unsigned batches = (vertices + PointBatchClass::MAX_VB_VERTICES - 1) / PointBatchClass::MAX_VB_VERTICES;
    EXPECT_GE(star_draws, 1u) << "sorting " << sorting;
    EXPECT_LE(star_draws, batches) << "sorting " << sorting << ": one draw per buffer of the layer's points";
  }
}

}  // namespace skysession
