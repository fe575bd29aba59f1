// The colour palettes of the appearance editor and the ship screen, and the light editors' palette.
// Each is a plain gradient, so a test (or a reader) can tell the colour a pick gives: the screens read
// the texel at the image coordinate (u, 1 - v) of the pick, that is column floor(u x 64) and row
// floor((1 - v) x 64) counted from the top.
//
// The figures' meshes are drawn with their lit colour doubled (the avatar shader setting of the mesh
// loader), so the appearance editor's palettes hold colours at most half bright: brighter ones ran
// into white channel by channel and changed their hue (a pink shirt turned violet). The editor shows
// its palettes twice as bright as their pictures, so each swatch shows its colour lit.
//
// The ship's paint and name palettes run through the hues across; down, from pale to full colour and
// then darker. Their pictures hold the paint's material colour, at most a quarter bright: the
// poster's key light is four times white, so a face turned square to it shows the paint at up to full
// brightness, and a brighter paint would run into white channel by channel and change its hue (a
// blue hull turned cyan). The ship screen's key light, three times white, shows it at up to three
// quarters. The ship screens show the palettes twice as bright as their pictures: each swatch shows
// the colour its part takes on a face that the editor's light falls on at an angle, as most of a lit
// ship does.

#include <algorithm>
#include <cmath>

#include "sample_gen/sample_content.h"
#include "sample_gen/targa_writer.h"

namespace {

uint8_t Level(int n) { return static_cast<uint8_t>(std::clamp(n, 0, 255)); }

// The brightest colour of the ship's palettes: the brightest byte that four times white still lights
// to no more than white.
constexpr float SHIP_PALETTE_VALUE = 63.0f / 255.0f;
constexpr float SHIP_PALETTE_DARKEST = 0.03f;

// Hue (column), then saturation from pale to full in the upper half and value down to the darkest in
// the lower half (row).
RGBA Ship_Palette_Texel(int x, int y) {
  const float hue = (float(x) + 0.5f) / float(PALETTE_SIZE) * 6.0f;  // sextants
  const int half = PALETTE_SIZE / 2;
  const float s = y < half ? 0.2f + 0.8f * float(y) / float(half - 1) : 1.0f;
  const float v = y < half ? SHIP_PALETTE_VALUE
                           : SHIP_PALETTE_VALUE - (SHIP_PALETTE_VALUE - SHIP_PALETTE_DARKEST) * float(y - half) / float(half - 1);
  const int sextant = int(hue) % 6;
  const float f = hue - std::floor(hue);
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  const float rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  const auto byte = [](float c) { return Level(int(std::lround(c * 255.0f))); };
  return {byte(rgb[sextant][0]), byte(rgb[sextant][1]), byte(rgb[sextant][2]), 255};
}

}  // namespace

const std::vector<std::string>& Palette_Files() {
  static const std::vector<std::string> files = {"fa_avatar_color.tga", "fa_skin_color.tga", "fa_ship_color.tga", "fa_name_color.tga",
                                                 LIGHT_PALETTE_FILE};
  return files;
}

RGBA Palette_Texel(const std::string& file, int x, int y) {
  x = std::clamp(x, 0, PALETTE_SIZE - 1);
  y = std::clamp(y, 0, PALETTE_SIZE - 1);
  // Skin, from light to dark brown, half bright.
  if (file == "fa_skin_color.tga") return {Level(60 + x), Level(40 + x - y / 2), Level(25 + x / 2 - y / 4), 255};
  if (file == "fa_ship_color.tga" || file == "fa_name_color.tga") return Ship_Palette_Texel(x, y);
  // The light editors' colours: red across, green down, at full brightness.
  if (file == LIGHT_PALETTE_FILE) return {Level(4 * x + 2), Level(4 * y + 2), 128, 255};
  // fa_avatar_color.tga: red across, green down, half bright.
  return {Level(2 * x + 1), Level(2 * y + 1), 64, 255};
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
