#pragma once
// Terrain tests: grey-map texts, Targa colour maps and land files written by the tests, and lands put
// together in memory over a height field of the test's own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/world/heightmap.h"
#include "app/Client/world/land.h"

namespace landtest {

// A "P2" grey map of w x w samples, rows as the file stores them (the first row first).
inline std::string Pgm_Text(int w, const std::function<int(int x, int y)>& sample, const std::string& extra = "") {
  std::string text = "P2\n# a comment word\n" + extra + std::to_string(w) + " " + std::to_string(w) + "\n65535\n";
  for (int y = 0; y < w; ++y) {
    for (int x = 0; x < w; ++x) text += std::to_string(sample(x, y)) + (x + 1 < w ? " " : "\n");
  }
  return text;
}

// An uncompressed true-colour Targa of w x w, bottom-left origin (the first stored row is the bottom),
// pixel(x, row) giving blue, green, red[, alpha] of stored row `row`.
inline std::vector<uint8_t> Tga_Bytes(int w, int depth, const std::function<std::vector<uint8_t>(int x, int row)>& pixel) {
  std::vector<uint8_t> tga(18, 0);
  tga[2] = 2;
  tga[12] = uint8_t(w);
  tga[13] = uint8_t(w >> 8);
  tga[14] = uint8_t(w);
  tga[15] = uint8_t(w >> 8);
  tga[16] = uint8_t(depth);
  tga[17] = depth == 32 ? 8 : 0;
  for (int row = 0; row < w; ++row) {
    for (int x = 0; x < w; ++x) {
      const std::vector<uint8_t> p = pixel(x, row);
      tga.insert(tga.end(), p.begin(), p.begin() + depth / 8);
    }
  }
  return tga;
}

// A height field of w x w samples in memory, HSCALE = w (cells of 1 unit), VSCALE = the largest sample.
inline std::unique_ptr<HeightMapClass> Make_Height_Map(int w, const std::function<int(int x, int y)>& sample,
                                                       bool wrapping = false) {
  auto map = std::make_unique<HeightMapClass>();
  const std::string text = Pgm_Text(w, sample);
  if (!map->Load_PGM_From_Memory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), false, 0)) return nullptr;
  map->Wrapping = wrapping;
  map->Set_Scales(float(w), float(map->MaxSample));
  std::snprintf(map->FileName, sizeof(map->FileName), "memory.pgm");
  return map;
}

// A land with that height field, its per-sample arrays and a flat grey colour map, no device objects.
inline LandClass* Make_Bare_Land(std::unique_ptr<HeightMapClass> map, uint8_t grey = 128) {
  auto* land = new LandClass;
  land->HeightMap = std::move(map);
  land->Allocate_Sample_Arrays();
  const size_t n = size_t(land->Get_Width()) * size_t(land->Get_Width());
  land->ColorMap.assign(n * 3, grey);
  return land;
}

struct LandRelease {
  void operator()(LandClass* land) const {
    if (land != nullptr) land->Release_Ref();
  }
};
using LandPtr = std::unique_ptr<LandClass, LandRelease>;

}  // namespace landtest
