#pragma once
// The index lists that every terrain patch shares, and the arithmetic of patch levels of detail.
//
// A patch holds PatchVerts x PatchVerts vertices (PatchVerts = PatchCells + 1), vertex (row r, column
// c) at index r * PatchVerts + c. Level L (0 finest .. 4 coarsest) steps d = 2^L vertices, so it
// draws n = PatchCells / d quads a side as one triangle strip of 2n(n + 2) indices. Where a patch
// meets a finer neighbour, the seam list of its level closes the crack with one triangle per coarse
// edge segment, in four sections (west, east, south, north) of 3n indices each.

#include <cstdint>
#include <vector>

namespace land_lod {

constexpr int LEVEL_COUNT = 5;
constexpr int COARSEST_LEVEL = LEVEL_COUNT - 1;
// The fewest cells a patch side may have: the coarsest level then still draws one quad.
constexpr int MIN_PATCH_CELLS = 1 << COARSEST_LEVEL;

// SeamBits of a patch: the edge borders a finer neighbour.
constexpr int SEAM_WEST = 1;   // local x = 0
constexpr int SEAM_EAST = 2;   // local x = PatchCells
constexpr int SEAM_SOUTH = 4;  // local y = 0
constexpr int SEAM_NORTH = 8;  // local y = PatchCells

// The triangle strip of a level: 2n(n + 2) indices, turning at each row's end with degenerate
// triangles. Empty when the level does not divide the patch (patch_verts - 1 not a multiple of 2^L,
// or fewer than 2^L cells).
std::vector<uint16_t> Build_Strip_Indices(int patch_verts, int level);
// The strip's primitive count, degenerate triangles included: 2n(n + 2) - 2.
int Strip_Primitive_Count(int patch_verts, int level);
// The seam triangles of a level >= 1: 12n indices (west, east, south, north); empty for level 0.
std::vector<uint16_t> Build_Seam_Indices(int patch_verts, int level);

// The distance in height-field cells within which a patch stays at level 0, by detail setting 0..7
// (a setting outside that range is clamped).
int LOD_Distance(int detail_setting);
// The level of a patch whose centre lies `cells` cells from the camera.
int LOD_For_Cells(int cells, int detail_setting);

// The neighbour pass: starting at (start_x, start_y) and spreading breadth first through the grid
// (no wrap), every patch reached lowers its neighbours to at most its own level + 1. `levels` holds
// grid_width * grid_width levels, patch (x, y) at x + grid_width * y; levels only ever get finer.
void Limit_LOD_Steps(std::vector<int>& levels, int grid_width, int start_x, int start_y);

// The seam bits of every patch from the levels: an edge whose neighbour has a lower level. On a
// wrapping land the neighbours of border patches are those across the grid; on a land that does not
// wrap a border edge has no neighbour and gets no seam.
std::vector<int> Compute_Seam_Bits(const std::vector<int>& levels, int grid_width, bool wrapping);

}  // namespace land_lod
