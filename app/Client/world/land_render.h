#pragma once
// Pieces of the terrain drawing that need no device: the sea's quads (one per visible patch and ten
// rings of skirt around the land) and their index pattern, the sea's texture coordinates, and the
// limits of the sea and overlay batches.

#include <cstdint>
#include <vector>

#include "engine/math/vector3.h"

namespace land_render {

constexpr int SEA_SKIRT_RINGS = 10;
// Sea quads go to the shared dynamic buffers in batches whose indices (six a quad) stay countable in
// 16 bits.
constexpr int MAX_SEA_QUADS_PER_BATCH = 0xFFFF / 6;
// The points of one projector's overlay (three a triangle); further points are not drawn.
constexpr int MAX_OVERLAY_POINTS = 30000;
// Without depth-bias support the overlay is lifted by this much instead.
constexpr float OVERLAY_LIFT = 3.0f;
constexpr uint32_t SEA_FVF = 0x252;

// Appends the four corners (x0, y0), (x0 + wx, y0), (x0 + wx, y0 + wy), (x0, y0 + wy) at height z.
void Append_Sea_Quad(std::vector<Vector3>& points, float x0, float y0, float wx, float wy, float z);

// Appends the ten rings of skirt quads around a land of grid_width patches a side whose height field
// is `width` samples wide: per ring the north, east, south and west rows of grid_width quads, then
// the four corner runs of ten. Together with the patch quads they cover G + 20 patches a side.
void Append_Sea_Skirt(std::vector<Vector3>& points, int grid_width, int width, float cell_x, float cell_y,
                      int patch_cells, float sea_level);

// The index pattern of `quads` sea quads from `first_quad`: 4q, 4q + 1, 4q + 2, 4q, 4q + 2, 4q + 3,
// counted from the batch's first point.
std::vector<uint16_t> Sea_Indices(int quads);

// Texture coordinates of a sea point for one pass: with (a, b) the point's unit coordinates on the
// height field, (a * scale0, b * scale0) and (a * scale1, b * scale1).
void Sea_Texture_Coordinates(const Vector3& point, int width, float cell_x, float cell_y, float scale0,
                             float scale1, float out0[2], float out1[2]);

}  // namespace land_render
