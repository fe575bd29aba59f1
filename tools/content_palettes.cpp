// The colour palettes of the appearance editor and the ship screen. Each is a plain gradient, so a
// test (or a reader) can tell the colour a pick gives: the screens read the texel at the image
// coordinate (u, 1 - v) of the pick, that is column floor(u x 64) and row floor((1 - v) x 64) counted
// from the top.

#include <algorithm>

#include "tools/sample_content.h"
#include "tools/targa_writer.h"

namespace {

uint8_t Level(int n) { return static_cast<uint8_t>(std::clamp(n, 0, 255)); }

}  // namespace

const std::vector<std::string>& Palette_Files() {
  static const std::vector<std::string> files = {"fa_avatar_color.tga", "fa_skin_color.tga", "fa_ship_color.tga", "fa_name_color.tga"};
  return files;
}

RGBA Palette_Texel(const std::string& file, int x, int y) {
  x = std::clamp(x, 0, PALETTE_SIZE - 1);
  y = std::clamp(y, 0, PALETTE_SIZE - 1);
  if (file == "fa_skin_color.tga") return {Level(120 + 2 * x), Level(80 + 2 * x - y), Level(50 + x - y / 2), 255};
  if (file == "fa_ship_color.tga") return {Level(4 * x + 2), 128, Level(4 * y + 2), 255};
  if (file == "fa_name_color.tga") return {128, Level(4 * x + 2), Level(4 * y + 2), 255};
  // fa_avatar_color.tga: red across, green down.
  return {Level(4 * x + 2), Level(4 * y + 2), 128, 255};
}

Vec3Color Palette_Pick(const std::string& file, float s, float t) {
  const int x = static_cast<int>(s * PALETTE_SIZE), y = static_cast<int>(t * PALETTE_SIZE);
  const RGBA c = Palette_Texel(file, x, y);
  return {float(c.R) / 255.0f, float(c.G) / 255.0f, float(c.B) / 255.0f};
}

void Add_Palettes(SampleSet& set) {
  for (const std::string& file : Palette_Files()) {
    ImageRGBA img(PALETTE_SIZE, PALETTE_SIZE);
    for (int y = 0; y < PALETTE_SIZE; ++y) {
      for (int x = 0; x < PALETTE_SIZE; ++x) img.At(x, y) = Palette_Texel(file, x, y);
    }
    set.Add(file, Encode_Targa(img, false));
  }
}
