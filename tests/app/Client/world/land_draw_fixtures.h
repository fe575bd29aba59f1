#pragma once
// Terrain tests: height fields made in memory and lands put together from them as the land's loading
// does (index lists first, then one patch after the other), without a land file.

#include <cstdint>
#include <functional>
#include <memory>

#include "app/Client/world/heightmap.h"
#include "app/Client/world/land.h"
#include "app/Client/world/land_decoration.h"
#include "app/Client/world/landpatch.h"

namespace landdraw {

// A w x w height field (w a power of two) spanning `hscale` world units, whose largest sample stands
// at `vscale`.
inline std::unique_ptr<HeightMapClass> Make_Height_Field(int w, float hscale, float vscale,
                                                         const std::function<uint16_t(int i, int j)>& sample,
                                                         bool wrapping = false) {
  auto map = std::make_unique<HeightMapClass>();
  map->Block = std::make_unique<uint8_t[]>(size_t(w) * size_t(w) * 2 + 62);
  const uintptr_t base = reinterpret_cast<uintptr_t>(map->Block.get());
  map->Samples = reinterpret_cast<uint16_t*>((base + 63) & ~uintptr_t(63));
  map->Width = w;
  int log = 0;
  while ((1 << log) < w) ++log;
  map->LogWidth = log;
  map->WidthMask = w - 1;
  map->SampleCount = w * w;
  map->SampleCountMask = w * w - 1;
  map->HalfWidth = w / 2;
  map->Wrapping = wrapping;
  uint16_t top = 1;
  for (int j = 0; j < w; ++j)
    for (int i = 0; i < w; ++i) {
      const uint16_t s = sample(i, j);
      map->Samples[i + w * j] = s;
      if (s > top) top = s;
    }
  map->MaxSample = top;
  map->CellSizeX = map->CellSizeY = hscale / float(w);
  map->HeightScale = vscale / float(top);
  return map;
}

// A land of grid_width x grid_width patches over the height field, built as the loading builds it.
inline LandClass* Make_Land(std::unique_ptr<HeightMapClass> map, int grid_width) {
  auto* land = new LandClass;
  const int w = map->Width;
  land->HeightMap = std::move(map);
  land->GridWidth = grid_width;
  land->HalfGridWidth = grid_width / 2;
  land->GridMask = grid_width - 1;
  land->PatchCount = grid_width * grid_width;
  int log = 0;
  while ((1 << log) < grid_width) ++log;
  land->LogGridWidth = log;
  land->PatchCells = w / grid_width;
  land->PatchVerts = land->PatchCells + 1;
  for (int i = 0; i < land->PatchCount; ++i) land->PatchRenderRecords.push_back(std::make_unique<PatchRenderRecord>());
  for (int i = 0; i < land->PatchCount; ++i) land->Patches.push_back(new LandPatchClass(land));
  land->Build_LOD_Index_Lists(land->PatchVerts);
  for (int y = 0; y < grid_width; ++y)
    for (int x = 0; x < grid_width; ++x)
      land->Patches[size_t(x + grid_width * y)]->Build(land->PatchVerts, x * land->PatchCells, y * land->PatchCells,
                                                      land->XDetailScale, land->YDetailScale);
  return land;
}

}  // namespace landdraw
