/*
 * Generates triangle indices for square terrain patches and decides how coarsely each patch is
 * drawn. A level comes from the distance in cells, neighbouring levels are then evened out, and
 * the seam bits are read off the result, so any change to the levels has to come before
 * Compute_Seam_Bits. Both index builders share one check of patch size and level and return an
 * empty list when it fails. The functions keep no state between calls.
 */
#include "app/Client/world/land_lod_lists.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace land_lod {

namespace {

// Quads per side at a level, or 0 when the level does not divide the patch.
int Quads_Per_Side(int patch_verts, int level) {
  if (level < 0 || level > COARSEST_LEVEL || patch_verts < 2) return 0;
  const int cells = patch_verts - 1;
  const int step = 1 << level;
  // 33 vertices at level 2 give 32 / 4 = 8 quads. A side of 34 vertices has 33 cells, which 4 does
  // not divide, so the result is 0.
  if (cells < step || cells % step != 0) return 0;
  // Every index must fit 16 bits.
  if (int64_t(patch_verts) * patch_verts > 0x10000) return 0;
  return cells / step;
}

}  // namespace

std::vector<uint16_t> Build_Strip_Indices(int patch_verts, int level) {
  std::vector<uint16_t> out;
  const int n = Quads_Per_Side(patch_verts, level);
  if (n == 0) return out;
  const int b = patch_verts - 1;
  const int d = 1 << level;
  auto at = [&](int r, int c) { out.push_back(uint16_t(r * patch_verts + c)); };
  out.reserve(size_t(2 * n * (n + 2)));
  bool even = true;
  // Rows run alternately left to right and right to left. Reversed rows also swap which of their
  // two vertex lines comes first, which keeps all triangles facing the same way. Each row emits 2n
  // + 4 indices, an even number, so every row starts at the same strip parity. For 3 vertices at
  // level 1 the list is 6, 0, 8, 2, 8, 8.
  for (int g = d; g <= b; g += d, even = !even) {
    if (even) {
      for (int t = 0; t < b; t += d) {
        at(g, t);
        at(g - d, t);
      }
      at(g, b);
      at(g - d, b);
      // The repeated corner is also the first vertex of the next, reversed row, so the strip turns
      // there through triangles of no area.
      at(g, b);
      at(g, b);
    } else {
      at(g - d, b);
      at(g, b);
      for (int t = b; t >= d; t -= d) {
        at(g - d, t - d);
        at(g, t - d);
      }
      at(g, 0);
      at(g, 0);
    }
  }
  return out;
}

int Strip_Primitive_Count(int patch_verts, int level) {
  const int n = Quads_Per_Side(patch_verts, level);
  return n == 0 ? 0 : 2 * n * (n + 2) - 2;
}

std::vector<uint16_t> Build_Seam_Indices(int patch_verts, int level) {
  std::vector<uint16_t> out;
  if (level < 1) return out;
  const int n = Quads_Per_Side(patch_verts, level);
  if (n == 0) return out;
  const int b = patch_verts - 1;
  const int d = 1 << level;
  // The midpoint of a coarse edge segment, where a neighbour one level finer has a vertex of its
  // own. For 5 vertices at level 1 the first west triangle is 0, 10, 5.
  const int h = d / 2;
  auto at = [&](int r, int c) { out.push_back(uint16_t(r * patch_verts + c)); };
  out.reserve(size_t(12 * n));
  for (int l = d; l <= b; l += d) {  // west
    at(l - d, 0);
    at(l, 0);
    at(l - h, 0);
  }
  for (int l = d; l <= b; l += d) {  // east
    // East and south list the midpoint before the far end, west and north after it, so opposite
    // edges are wound in opposite directions.
    at(l - d, b);
    at(l - h, b);
    at(l, b);
  }
  for (int l = d; l <= b; l += d) {  // south
    at(0, l - d);
    at(0, l - h);
    at(0, l);
  }
  for (int l = d; l <= b; l += d) {  // north
    at(b, l - d);
    at(b, l);
    at(b, l - h);
  }
  return out;
}

int LOD_Distance(int detail_setting) {
  static constexpr int DISTANCES[8] = {8, 16, 24, 32, 48, 64, 96, 128};
  return DISTANCES[std::clamp(detail_setting, 0, 7)];
}

int LOD_For_Cells(int cells, int detail_setting) {
  const int d = LOD_Distance(detail_setting);
  // Each band's limit doubles the one before. At setting 3 the distance is 32: 40 cells give level
  // 1, 64 give level 2, and 256 or more give level 4.
  if (cells < d) return 0;
  if (cells < 2 * d) return 1;
  if (cells < 4 * d) return 2;
  if (cells < 8 * d) return 3;
  return 4;
}

void Limit_LOD_Steps(std::vector<int>& levels, int grid_width, int start_x, int start_y) {
  const int g = grid_width;
  if (g <= 0 || levels.size() != size_t(g) * size_t(g)) return;
  if (start_x < 0 || start_x >= g || start_y < 0 || start_y >= g) return;
  std::vector<char> visited(levels.size(), 0);
  std::deque<std::pair<int, int>> queue;
  queue.emplace_back(start_x, start_y);
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    const size_t index = size_t(x) + size_t(g) * size_t(y);
    // Patches are marked when taken from the queue, not when added, so one can be queued several
    // times; later copies are dropped here.
    if (visited[index]) continue;
    visited[index] = 1;
    const int e = std::min(levels[index] + 1, COARSEST_LEVEL);
    static constexpr int STEPS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& s : STEPS) {
      const int nx = x + s[0], ny = y + s[1];
      if (nx < 0 || nx >= g || ny < 0 || ny >= g) continue;
      const size_t n = size_t(nx) + size_t(g) * size_t(ny);
      if (visited[n]) continue;
      queue.emplace_back(nx, ny);
      // Levels of 0, 4, 4 along a line, starting at the 0, become 0, 1, 2. Patches already visited
      // keep their level.
      if (levels[n] > e) levels[n] = e;
    }
  }
}

std::vector<int> Compute_Seam_Bits(const std::vector<int>& levels, int grid_width, bool wrapping) {
  const int g = grid_width;
  std::vector<int> bits(levels.size(), 0);
  if (g <= 0 || levels.size() != size_t(g) * size_t(g)) return bits;
  auto level_at = [&](int x, int y, int& out) {
    if (x < 0 || x >= g || y < 0 || y >= g) {
      if (!wrapping) return false;
      // The remainder keeps the sign of a negative operand, hence the added g: with g = 4, -1
      // becomes 3.
      x = ((x % g) + g) % g;
      y = ((y % g) + g) % g;
    }
    out = levels[size_t(x) + size_t(g) * size_t(y)];
    return true;
  };
  for (int y = 0; y < g; ++y)
    for (int x = 0; x < g; ++x) {
      const int l = levels[size_t(x) + size_t(g) * size_t(y)];
      // Nothing is finer than level 0, so such a patch never needs a seam.
      if (l <= 0) continue;
      int seam = 0, other = 0;
      if (level_at(x - 1, y, other) && other < l) seam |= SEAM_WEST;
      if (level_at(x + 1, y, other) && other < l) seam |= SEAM_EAST;
      if (level_at(x, y - 1, other) && other < l) seam |= SEAM_SOUTH;
      if (level_at(x, y + 1, other) && other < l) seam |= SEAM_NORTH;
      bits[size_t(x) + size_t(g) * size_t(y)] = seam;
    }
  return bits;
}

}  // namespace land_lod
