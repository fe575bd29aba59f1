// The terrain drawing's sea pieces: the patch quads and the skirt tile a square of G + 20 patches
// exactly once, the index pattern, and the texture coordinates.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "app/Client/world/land_render.h"

TEST(LandSea, PatchQuadsAndSkirtTileTheSquareOnce) {
  const int grid = 16, width = 256, cells = 16;
  // A patch is 16 units wide. This and all its multiples here are exact in a float, so the checks
  // below can compare for equality.
  const float cell = 1.0f, wx = float(cells) * cell;
  std::vector<Vector3> points;
  for (int j = 0; j < grid; ++j)
    for (int i = 0; i < grid; ++i)
      land_render::Append_Sea_Quad(points, wx * float(i - grid / 2), wx * float(j - grid / 2), wx, wx, 2.5f);
  land_render::Append_Sea_Skirt(points, grid, width, cell, cell, cells, 2.5f);
  // 256 patch quads and 1,040 skirt quads make 1,296 = 36 * 36, the grid widened by 10 patches on
  // each side.
  ASSERT_EQ(points.size(), 5184u) << "4 x (256 + 10 x (4 x 16 + 4 x 10)) points: 2,592 triangles";

  std::set<std::pair<int, int>> tiles;
  // Four points make a quad: point 0 is the low corner, 2 the opposite one, 1 shares its y and 3
  // its x.
  for (size_t q = 0; q < points.size(); q += 4) {
    const Vector3& a = points[q];
    EXPECT_EQ(points[q + 2].x - a.x, wx);
    EXPECT_EQ(points[q + 2].y - a.y, wx);
    EXPECT_EQ(points[q + 1].y, a.y);
    EXPECT_EQ(points[q + 3].x, a.x);
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(points[q + k].z, 2.5f);
    // The conversion to int below truncates towards zero, so a corner off the grid could be
    // counted as a neighbouring tile.
    ASSERT_EQ(std::fmod(a.x, wx), 0.0f);
    EXPECT_TRUE(tiles.emplace(int(a.x / wx), int(a.y / wx)).second) << "quad at " << a.x << ", " << a.y << " twice";
  }
  // 36 x 36 tiles from -18 to 17 in both directions.
  EXPECT_EQ(tiles.size(), size_t(36 * 36));
  // The set orders by x first, so its ends give the range in x: -8 - 10 = -18 and 7 + 10 - 0 = 17.
  EXPECT_EQ(tiles.begin()->first, -18);
  EXPECT_EQ(tiles.rbegin()->first, 17);
}

TEST(LandSea, IndicesSplitEachQuadIntoTwoTriangles) {
  // Both triangles share the diagonal from corner 0 to 2, and each further quad adds 4 to the
  // indices.
  EXPECT_EQ(land_render::Sea_Indices(2), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  EXPECT_TRUE(land_render::Sea_Indices(0).empty());
  const std::vector<uint16_t> batch = land_render::Sea_Indices(land_render::MAX_SEA_QUADS_PER_BATCH);
  EXPECT_LE(batch.size(), 0xFFFFu) << "a batch's index count fits 16 bits";
  EXPECT_EQ(batch.back(), uint16_t(4 * land_render::MAX_SEA_QUADS_PER_BATCH - 1));
}

TEST(LandSea, TextureCoordinatesFollowTheHeightFieldGrid) {
  float t0[2], t1[2];
  // The land's south-west corner is grid (0, 0); its centre grid (w/2, w/2).
  land_render::Sea_Texture_Coordinates(Vector3(-64.0f, 0.0f, 0.0f), 128, 1.0f, 1.0f, 4.0f, 16.0f, t0, t1);
  EXPECT_EQ(t0[0], 0.0f);
  EXPECT_EQ(t0[1], 2.0f);
  EXPECT_EQ(t1[1], 8.0f);
  // Grid x is 64 / 0.5 + 64 = 192, and 192 / 128 times the repeats 1 and 2 gives 1.5 and 3. The
  // point lies past the land's edge, where coordinates run on unclamped.
  land_render::Sea_Texture_Coordinates(Vector3(64.0f, 32.0f, 0.0f), 128, 0.5f, 0.5f, 1.0f, 2.0f, t0, t1);
  EXPECT_EQ(t0[0], 1.5f);
  EXPECT_EQ(t0[1], 1.0f);
  EXPECT_EQ(t1[0], 3.0f);
}
