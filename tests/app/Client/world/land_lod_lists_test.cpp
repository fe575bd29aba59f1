// The shared terrain index lists and the level-of-detail arithmetic of the patches.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "app/Client/world/land_lod_lists.h"

namespace {

using Indices = std::vector<uint16_t>;

// Twice the signed area of a triangle of patch vertices (x = column, y = row).
long long Twice_Area(int patch_verts, uint16_t a, uint16_t b, uint16_t c) {
  // An index counts row by row, so with 17 vertices a side 288 = 16 * 17 + 16 is column 16, row
  // 16.
  const long long ax = a % patch_verts, ay = a / patch_verts;
  const long long bx = b % patch_verts, by = b / patch_verts;
  const long long cx = c % patch_verts, cy = c / patch_verts;
  // The cross product of the edges a-b and a-c: its sign tells the winding, and it is 0 when the
  // three points lie on one line or two of them coincide.
  return (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
}

}  // namespace

// In the level 4 list the first two triangles, (272, 0, 288) and (0, 288, 16), make the quad; the
// repeated 288 makes the other two degenerate.
TEST(LandLODLists, StripsOfAPatchOfSixteenCellsAreTheGoldenLists) {
  // Level 4: one quad, 2 x 1 x 3 = 6 indices, 4 strip triangles.
  EXPECT_EQ(land_lod::Build_Strip_Indices(17, 4), (Indices{272, 0, 288, 16, 288, 288}));
  // A strip of N indices draws N - 2 triangles, the degenerate ones included: 6 - 2 = 4.
  EXPECT_EQ(land_lod::Strip_Primitive_Count(17, 4), 4);
  // Level 3: two rows, the second running back from east to west.
  EXPECT_EQ(land_lod::Build_Strip_Indices(17, 3),
            (Indices{136, 0, 144, 8, 152, 16, 152, 152, 152, 288, 144, 280, 136, 272, 272, 272}));
  // Each row takes 2 * 3 indices and two repeats of its last one, 8 in all. The even count starts
  // the next row on an even triangle. That row runs backwards and also swaps its north and south
  // vertices, which keeps the facing.
  EXPECT_EQ(land_lod::Strip_Primitive_Count(17, 3), 14);
  // Sizes of every level: 2n(n + 2) indices, n = 16, 8, 4, 2, 1.
  const int n[5] = {16, 8, 4, 2, 1};
  // Level 0, for example, has n = 16: 2 * 16 * 18 = 576 indices and 574 triangles.
  for (int level = 0; level < 5; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(land_lod::Build_Strip_Indices(17, level).size(), size_t(2 * n[level] * (n[level] + 2)));
    EXPECT_EQ(land_lod::Strip_Primitive_Count(17, level), 2 * n[level] * (n[level] + 2) - 2);
  }
}

TEST(LandLODLists, EveryStripCoversThePatchOnceWithOneFacing) {
  // These sides have 16, 32 and 128 cells, all divisible by 16, the quad size of level 4.
  for (int verts : {17, 33, 129}) {
    for (int level = 0; level < 5; ++level) {
      SCOPED_TRACE(testing::Message() << verts << " vertices, level " << level);
      const Indices strip = land_lod::Build_Strip_Indices(verts, level);
      ASSERT_FALSE(strip.empty());
      long long area = 0;
      std::set<int> signs;
      for (size_t k = 0; k + 2 < strip.size(); ++k) {
        long long a = Twice_Area(verts, strip[k], strip[k + 1], strip[k + 2]);
        // The skip leaves k counting, because a degenerate triangle still takes its turn in the
        // alternating winding.
        if (a == 0) continue;  // the degenerate turns
        if (k % 2 == 1) a = -a;  // a strip's odd triangles run the other way round
        signs.insert(a > 0 ? 1 : -1);
        // Sizes are added without their sign, so a quad drawn twice raises the sum instead of
        // cancelling out.
        area += a > 0 ? a : -a;
      }
      const long long cells = verts - 1;
      // Twice_Area gives doubled areas, hence the factor 2: a patch of 16 cells must sum to 512.
      EXPECT_EQ(area, 2 * cells * cells) << "the quads cover the patch without overlap";
      EXPECT_EQ(signs.size(), 1u) << "every triangle faces the same way";
      for (uint16_t i : strip) EXPECT_LT(int(i), verts * verts);
    }
  }
}

TEST(LandLODLists, SeamListsJoinEachCoarseSegmentToItsMidpoint) {
  EXPECT_TRUE(land_lod::Build_Seam_Indices(17, 0).empty()) << "level 0 has no seam list";
  // One triangle per edge here: west, east, south, north. West and north list both ends and then
  // the midpoint, east and south put the midpoint second, so opposite edges wind opposite ways.
  EXPECT_EQ(land_lod::Build_Seam_Indices(17, 4),
            (Indices{0, 272, 136, 16, 152, 288, 0, 8, 16, 272, 288, 280}));
  for (int level = 1; level < 5; ++level) {
    SCOPED_TRACE(level);
    // Each edge has n coarse segments of d cells. Level 1 gives n = 8 and d = 2, so four edges of
    // 8 triangles make 96 indices.
    const int n = 16 >> level, d = 1 << level;
    const Indices seam = land_lod::Build_Seam_Indices(17, level);
    ASSERT_EQ(seam.size(), size_t(12 * n));
    for (size_t t = 0; t < seam.size(); t += 3) {
      // Every seam triangle is flat against one edge and spans one coarse segment of length d.
      const int r[3] = {seam[t] / 17, seam[t + 1] / 17, seam[t + 2] / 17};
      const int c[3] = {seam[t] % 17, seam[t + 1] % 17, seam[t + 2] % 17};
      const bool on_column = c[0] == c[1] && c[1] == c[2];
      const bool on_row = r[0] == r[1] && r[1] == r[2];
      ASSERT_TRUE(on_column || on_row);
      // The coordinate that varies along the edge; the other is the same for all three vertices.
      const int* along = on_column ? r : c;
      std::set<int> pos(along, along + 3);
      // The set sorts the positions into low end, midpoint and high end. The checks below need
      // three distinct values to read them in that order.
      ASSERT_EQ(pos.size(), 3u);
      EXPECT_EQ(*pos.rbegin() - *pos.begin(), d);
      // The midpoint is a vertex of the next finer level, whose quads are d / 2 wide, so the
      // triangle closes the gap to a neighbour one level finer.
      EXPECT_EQ(*std::next(pos.begin()) - *pos.begin(), d / 2);
    }
    // Sections in order: west (column 0), east (column 16), south (row 0), north (row 16).
    const size_t q = size_t(3 * n);
    // Each edge takes q = 3n indices. At level 4 q is 3, and the sections start at seam[0] = 0,
    // seam[3] = 16, seam[6] = 0 and seam[9] = 272.
    EXPECT_EQ(seam[0] % 17, 0);
    EXPECT_EQ(seam[q] % 17, 16);
    EXPECT_EQ(seam[2 * q] / 17, 0);
    EXPECT_EQ(seam[3 * q] / 17, 16);
  }
}

TEST(LandLODLists, PatchesThatTheLevelsCannotDivideGetNoList) {
  EXPECT_TRUE(land_lod::Build_Strip_Indices(9, 4).empty()) << "8 cells: level 4 would have no quad";
  // With no list the count must be 0, not the -2 that N - 2 would give.
  EXPECT_EQ(land_lod::Strip_Primitive_Count(9, 4), 0);
  EXPECT_TRUE(land_lod::Build_Seam_Indices(9, 4).empty());
  EXPECT_TRUE(land_lod::Build_Strip_Indices(18, 1).empty()) << "17 cells";
  // Level 0 divides any patch, so size alone decides here: 513 * 513 = 263,169 vertices, against
  // the 65,536 that 16 bits can number.
  EXPECT_TRUE(land_lod::Build_Strip_Indices(513, 0).empty()) << "more vertices than 16-bit indices reach";
  EXPECT_FALSE(land_lod::Build_Strip_Indices(129, 0).empty()) << "16,641 vertices still fit";
}

// At setting 0 the level rises at 8, 16, 32 and 64 cells and then stays at 4. Settings outside the
// table behave like its nearest end: -3 gives the result of 0, and 12 that of 7.
TEST(LandLODLists, LevelsFollowTheDistanceTable) {
  struct Case {
    int setting, cells, level;
  } cases[] = {
      {0, 7, 0},   {0, 8, 1},   {0, 15, 1},  {0, 16, 2},   {0, 31, 2},   {0, 32, 3},
      {0, 63, 3},  {0, 64, 4},  {0, 1000, 4}, {7, 127, 0}, {7, 128, 1},  {1, 15, 0},
      {-3, 7, 0},  {12, 127, 0}, {3, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(land_lod::LOD_For_Cells(c.cells, c.setting), c.level) << c.setting << " " << c.cells;
}

TEST(LandLODLists, TheNeighbourPassKeepsNeighboursWithinOneStep) {
  // A 4 x 4 grid: the camera's patch (1, 1) is fine, everything else coarsest.
  std::vector<int> levels(16, 4);
  levels[1 + 4 * 1] = 0;
  land_lod::Limit_LOD_Steps(levels, 4, 1, 1);
  // Starting from 0, each level becomes the number of grid steps to patch (1, 1), at most 4: patch
  // (3, 3) is 2 + 2 steps away and keeps its 4.
  const std::vector<int> expected = {2, 1, 2, 3,  //
                                     1, 0, 1, 2,  //
                                     2, 1, 2, 3,  //
                                     3, 2, 3, 4};
  EXPECT_EQ(levels, expected);
  // This loop compares east-west pairs; the north-south ones are settled by the full comparison
  // above.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x + 1 < 4; ++x) EXPECT_LE(std::abs(levels[x + 4 * y] - levels[x + 1 + 4 * y]), 1);

  // Levels are only ever lowered.
  std::vector<int> fine(16, 0);
  // A 1 beside zeros is already within one step, so the pass has no reason to touch it.
  fine[15] = 1;
  land_lod::Limit_LOD_Steps(fine, 4, 0, 0);
  EXPECT_EQ(fine[15], 1);
  // A start outside the grid changes nothing.
  std::vector<int> same(16, 4);
  // Column 4 is one past the end. Used unchecked in x + 4 * y it would land on patch (0, 1).
  land_lod::Limit_LOD_Steps(same, 4, 4, 0);
  EXPECT_EQ(same, std::vector<int>(16, 4));
}

TEST(LandLODLists, SeamBitsMarkFinerNeighboursAndWrapOnlyOnWrappingLands) {
  // 4 x 4, column 0 at level 1, the rest at level 2; patch (3, 1) at level 0.
  std::vector<int> levels(16, 2);
  for (int y = 0; y < 4; ++y) levels[4 * y] = 1;
  // The grid is set by hand with a jump of two levels, so the bits are tested for any finer
  // neighbour, not just one a single step finer.
  levels[3 + 4 * 1] = 0;
  const std::vector<int> flat = land_lod::Compute_Seam_Bits(levels, 4, false);
  EXPECT_EQ(flat[1 + 4 * 2], land_lod::SEAM_WEST);
  // Its east neighbour is coarser, and the coarser patch of a pair carries the seam.
  EXPECT_EQ(flat[0 + 4 * 2], 0) << "no finer neighbour; the east border is not across the grid";
  // Rows count northwards: patch (3, 1) lies north of (3, 0) and south of (3, 2).
  EXPECT_EQ(flat[3 + 4 * 0], land_lod::SEAM_NORTH);
  EXPECT_EQ(flat[3 + 4 * 2], land_lod::SEAM_SOUTH);
  EXPECT_EQ(flat[2 + 4 * 1], land_lod::SEAM_EAST);
  EXPECT_EQ(flat[3 + 4 * 1], 0) << "a level-0 patch never gets seam bits";
  EXPECT_EQ(flat[3 + 4 * 3], 0) << "the west-border column is not this patch's east neighbour";

  const std::vector<int> wrapped = land_lod::Compute_Seam_Bits(levels, 4, true);
  EXPECT_EQ(wrapped[3 + 4 * 3], land_lod::SEAM_EAST) << "column 0 lies east of column 3 across the wrap";
  // Bits combine: level 0 to the south, and level 1 to the east across the wrap.
  EXPECT_EQ(wrapped[3 + 4 * 2], land_lod::SEAM_SOUTH | land_lod::SEAM_EAST);
}
