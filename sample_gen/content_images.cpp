// Pictures of the sample set: the fonts (16 x 16 grids), drawn with FreeType from a TrueType face, and the
// cursor table's pictures.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sample_gen/font_writer.h"
#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/targa_writer.h"

namespace {

// The interface fonts are set with a pixel between letters (two in the large one), close to the face's
// own bearings. The ship's name plate sets its font with no spacing and wants it exactly 16 pixels
// high, so its glyphs keep their advances.
GridFontStyle Font_Style(int pixel_size, int spacing, int height, bool keep_advance) {
  GridFontStyle style;
  style.PixelSize = pixel_size;
  style.Spacing = spacing;
  style.Height = height;
  style.KeepAdvance = keep_advance;
  return style;
}

// Cursor drawing: shapes in a picture with alpha, anti-aliased by 4 x 4 sampling.
template <class Inside>
void Fill_Shape(ImageRGBA& img, RGBA color, Inside inside) {
  for (int y = 0; y < img.Height; ++y) {
    for (int x = 0; x < img.Width; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) hits += inside(float(x) + (float(sx) + 0.5f) / 4.0f, float(y) + (float(sy) + 0.5f) / 4.0f) ? 1 : 0;
      }
      img.Blend(x, y, color, hits * 255 / 16);
    }
  }
}

bool In_Triangle(float px, float py, float ax, float ay, float bx, float by, float cx, float cy) {
  const float d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by);
  const float d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy);
  const float d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay);
  const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

constexpr RGBA OUTLINE{16, 16, 24, 255};

// An arrow pointer whose tip is at (tx, ty), pointing along the direction (dx, dy).
void Draw_Arrow(ImageRGBA& img, float tx, float ty, float dx, float dy, float size, RGBA fill) {
  const float len = std::sqrt(dx * dx + dy * dy);
  dx /= len;
  dy /= len;
  const float nx = -dy, ny = dx;
  const auto tri = [&](float grow, RGBA color) {
    const float bx = tx - dx * size, by = ty - dy * size;
    const float w = size * 0.5f + grow;
    Fill_Shape(img, color, [&](float x, float y) {
      return In_Triangle(x, y, tx + dx * grow, ty + dy * grow, bx + nx * w - dx * grow, by + ny * w - dy * grow, bx - nx * w - dx * grow,
                         by - ny * w - dy * grow);
    });
  };
  tri(1.2f, OUTLINE);
  tri(0.0f, fill);
}

void Draw_Ring(ImageRGBA& img, float cx, float cy, float r0, float r1, RGBA color) {
  Fill_Shape(img, color, [&](float x, float y) {
    const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    return d >= r0 && d <= r1;
  });
}

void Draw_Bar(ImageRGBA& img, float x0, float y0, float x1, float y1, RGBA color) {
  Fill_Shape(img, color, [&](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; });
}

struct CursorDef {
  const char* File;
  int Width, Height;
  int Kind;  // 0 blank, 1 pointer, 2 ring, 3 edge arrow, 4 zoom in, 5 zoom out, 6 hand, 7 talk, 8 door
  float DirX, DirY;
};

// The table's pictures in table order; hot spots are fixed by the program's table.
constexpr CursorDef CURSORS[] = {
    {"arrow_blank.tga", 32, 32, 0, 0, 0},   {"arrow.tga", 32, 32, 1, 0, 0},        {"cursor_w.tga", 32, 32, 1, 0, 0},
    {"cursor_y.tga", 64, 64, 2, 0, 0},      {"csr0000.tga", 128, 64, 2, 0, 0},     {"c_talk.tga", 32, 32, 7, 0, 0},
    {"c_terminal.tga", 32, 32, 8, 0, 0},    {"c_exit.tga", 32, 32, 8, 0, 0},       {"arr_bl3.tga", 32, 32, 3, -1, 1},
    {"arr_l3.tga", 32, 32, 3, -1, 0},       {"arr_tl3.tga", 32, 32, 3, -1, -1},    {"arr_t3.tga", 32, 32, 3, 0, -1},
    {"arr_tr3.tga", 32, 32, 3, 1, -1},      {"arr_r3.tga", 32, 32, 3, 1, 0},       {"arr_br3.tga", 32, 32, 3, 1, 1},
    {"arr_bl4.tga", 32, 32, 3, -1, 1},      {"arr_l4.tga", 32, 32, 3, -1, 0},      {"arr_tl4.tga", 32, 32, 3, -1, -1},
    {"arr_t4.tga", 32, 32, 3, 0, -1},       {"arr_tr4.tga", 32, 32, 3, 1, -1},     {"arr_r4.tga", 32, 32, 3, 1, 0},
    {"arr_br4.tga", 32, 32, 3, 1, 1},       {"c_zoomin.tga", 32, 32, 4, 0, 0},     {"c_zoomout.tga", 32, 32, 5, 0, 0},
    {"c_handgrab.tga", 32, 32, 6, 0, 0},
};

ImageRGBA Cursor_Picture(const CursorDef& c, int index) {
  ImageRGBA img(c.Width, c.Height);
  const RGBA white{240, 240, 240, 255}, gold{250, 200, 80, 255}, blue{120, 170, 255, 255};
  const float w = float(c.Width), h = float(c.Height);
  switch (c.Kind) {
    case 1:
      // The classic pointer: the tip at the picture's top left corner (the hot spot 0, 0).
      Fill_Shape(img, OUTLINE, [](float x, float y) { return In_Triangle(x, y, 0, 0, 0, 25.5f, 18.5f, 18.5f); });
      Fill_Shape(img, index == 2 ? gold : white, [](float x, float y) { return In_Triangle(x, y, 1.2f, 2.5f, 1.2f, 22.5f, 15.5f, 17.5f); });
      break;
    case 2:
      Draw_Ring(img, w * 0.5f, h * 0.5f, h * 0.3f, h * 0.38f, blue);
      Draw_Bar(img, w * 0.5f - 1, h * 0.5f - 1, w * 0.5f + 1, h * 0.5f + 1, white);
      break;
    case 3:
      Draw_Arrow(img, w * 0.5f + c.DirX * 14.0f, h * 0.5f + c.DirY * 14.0f, c.DirX, c.DirY, 18.0f, index >= 15 ? gold : white);
      break;
    case 4:
    case 5:
      Draw_Ring(img, 13, 13, 7, 10, white);
      Draw_Bar(img, 20, 20, 29, 24, white);
      Draw_Bar(img, 9, 12, 17, 14, gold);
      if (c.Kind == 4) Draw_Bar(img, 12, 9, 14, 17, gold);
      break;
    case 6:
      Draw_Ring(img, 16, 18, 0, 9, {230, 190, 150, 255});
      for (int f = 0; f < 4; ++f) Draw_Bar(img, 9.0f + float(f) * 4.0f, 4, 11.0f + float(f) * 4.0f, 14, {230, 190, 150, 255});
      break;
    case 7:
      Draw_Ring(img, 17, 14, 0, 11, white);
      Fill_Shape(img, white, [](float x, float y) { return In_Triangle(x, y, 3, 29, 10, 20, 16, 22); });
      break;
    case 8:
      Draw_Bar(img, 10, 2, 26, 30, index == 7 ? RGBA{220, 80, 60, 255} : blue);
      Draw_Bar(img, 12, 4, 24, 28, {30, 30, 40, 255});
      break;
    default:
      break;
  }
  return img;
}

// A 24-bit picture from a colour function of (u, v) in 0..1.
template <class Color>
ByteVector Picture(int size, Color color) {
  ImageRGBA img(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) img.At(x, y) = color((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
  }
  return Encode_Targa(img, false);
}

uint8_t Channel(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The backgrounds the screens ask the environment maps for, and the tint of each one's reflection.
struct Background {
  int Number;
  float R, G, B;
};
constexpr Background BACKGROUNDS[] = {{100000, 0.25f, 0.35f, 0.6f}, {100001, 0.3f, 0.3f, 0.4f}, {100002, 0.45f, 0.35f, 0.25f},
                                      {100003, 0.25f, 0.4f, 0.35f}, {100004, 0.4f, 0.25f, 0.4f},  {100005, 0.3f, 0.35f, 0.45f}};

struct Rgb {
  float R, G, B;
};

// The metals of the clothing (gold, steel, copper) and of the ship (chrome, bronze, copper), as their
// buttons' swatches show them.
constexpr Rgb CLOTH_METALS[3] = {{1.0f, 0.78f, 0.3f}, {0.72f, 0.76f, 0.82f}, {0.92f, 0.52f, 0.3f}};
constexpr Rgb HULL_METALS[3] = {{0.86f, 0.88f, 0.92f}, {0.86f, 0.6f, 0.28f}, {0.9f, 0.5f, 0.3f}};

// A base environment picture (128 x 128; the maps add a 64 x 64 reflection into it) as the paint and
// metal materials read it through their grid mappers. A mapper reads a cell as a disc: the direction of
// the surface (its normal, or the view reflected on it) turned into the world, the disc's middle for
// a direction along the map's axis (up or down), its rim for a level one, round the disc by the compass.
// So the figures' and ships' upright flanks read the rims.
// - cells 0, 1, 2 of the 4 x 4 grid (the top row's first three): the three metals, lighter to the north
//   west and along a band; multiplied (twice) with the paint, they show their own colour;
// - the bottom right quarter: the glossy paint's reflection, added to the paint's colour, so near black
//   with a soft sheen on one side of the rim (`sheen` strong), and the background's faint reflection
//   on top (a brighter sheen greyed dark paints and moved the hue of bright ones as it ran them into
//   white; the clothes, whose lit colour is doubled, take a fainter one than the hulls);
// - the last cell of the 16 x 16 grid (the quarter's bottom right corner, 8 texels a side, which the
//   flat paint reads): near white, multiplied with the paint's colour. Past the disc's rim the rest of
//   the quarter is a soft grey, a third bright: the reflections of upright faces read the rim, and
//   the filtering draws in what lies beyond it; white there streaked dark paint with white, while the
//   grey leaves the figures' outlines a sheen in a dim room.
ByteVector Environment_Base(const Rgb metals[3], float sheen) {
  constexpr int SIZE = 128, CELL = 32;
  ImageRGBA img(SIZE, SIZE, {128, 128, 128, 255});
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const float px = float(x) + 0.5f, py = float(y) + 0.5f;
      Rgb c{0.5f, 0.5f, 0.5f};
      if (x >= SIZE / 2 && y >= SIZE / 2) {
        // The glossy quarter: its disc's middle at (96, 96), radius 32.
        const float dx = px - 96.0f, dy = py - 96.0f, d = std::sqrt(dx * dx + dy * dy);
        const float side = d > 0.0f ? (-dx - dy) / (d * std::sqrt(2.0f)) : 0.0f;  // 1 to the north west
        const float rim = std::clamp(d / 32.0f, 0.0f, 1.0f);
        const float shine = sheen * (0.015f + 0.06f * rim * rim * std::max(0.0f, side) * std::max(0.0f, side));
        const bool flat_cell = x >= SIZE - 9 && y >= SIZE - 9;
        const float v = flat_cell ? 0.96f : shine + (0.35f - shine) * std::clamp((d - 32.6f) / 1.4f, 0.0f, 1.0f);
        c = {v, v, v};
      } else if (y < CELL && x < 3 * CELL) {
        const Rgb& m = metals[x / CELL];
        const float cx = float(x / CELL) * CELL + CELL / 2.0f, cy = CELL / 2.0f;
        const float dx = (px - cx) / (CELL / 2.0f), dy = (py - cy) / (CELL / 2.0f), d = std::sqrt(dx * dx + dy * dy);
        const float side = d > 0.0f ? (-dx - dy) / (d * std::sqrt(2.0f)) : 0.0f;
        const float band = std::exp(-(d - 0.75f) * (d - 0.75f) / 0.02f);
        const float shade = std::clamp(0.78f + 0.14f * side * std::min(1.0f, d) + 0.12f * band, 0.0f, 1.0f);
        c = {m.R * shade, m.G * shade, m.B * shade};
      }
      img.At(x, y) = {Channel(c.R), Channel(c.G), Channel(c.B), 255};
    }
  }
  return Encode_Targa(img, false);
}

}  // namespace

void Add_Environment_Maps(SampleSet& set) {
  IniText ini;
  // Base images are twice the reflections' size each way: the maps add the reflection into them.
  ini.Put("PROCTEX-00", "BaseTexture", "env_cloth.tga").Put("PROCTEX-01", "BaseTexture", "env_hull.tga");
  set.Add("env_cloth.tga", Environment_Base(CLOTH_METALS, 0.4f));
  set.Add("env_hull.tga", Environment_Base(HULL_METALS, 1.0f));
  // The reflections are faint (they are added to the paint): the background's tint, darker downwards,
  // with a lighter band at the horizon, and black in the bottom right corner that the flat paint reads.
  // The creator's backgrounds reflect at half the strength of the default one: their paints are the
  // colours a user picked, and show them.
  const auto sky = [](float r, float g, float b, float strength = 1.0f) {
    return [r, g, b, strength](float u, float v) {
      const float level = u > 0.85f && v > 0.85f
                              ? 0.0f
                              : strength * (0.12f * (1.0f - v) + 0.1f * std::exp(-(v - 0.45f) * (v - 0.45f) / 0.005f));
      return RGBA{Channel(r * level), Channel(g * level), Channel(b * level), 255};
    };
  };
  ini.Put("BACK-DEFAULT", "Texture", "refl_default.tga");
  set.Add("refl_default.tga", Picture(64, sky(0.3f, 0.3f, 0.35f)));
  for (const Background& b : BACKGROUNDS) {
    const std::string section = "BACK-" + std::to_string(b.Number), file = "refl_" + std::to_string(b.Number) + ".tga";
    ini.Put(section, "Texture", file).Put(section, "Axis", "Z");
    set.Add(file, Picture(64, sky(b.R, b.G, b.B, 0.5f)));
  }
  Add_Ini_File(set, "envmaps.ini", ini);
}

void Add_Fonts(const SampleOptions& options, SampleSet& set) {
  const std::string file = options.FontFile.empty() ? SAMPLE_DEFAULT_FONT : options.FontFile;
  FreeTypeFace face(file);
  if (face.Get() == nullptr) {
    set.Fail("cannot open the font " + file + " (install fonts-dejavu-core or pass --font)");
    return;
  }
  for (const SampleFont& f : Sample_Fonts()) {
    ImageRGBA grid;
    std::string error;
    if (!Draw_Grid_Font(face.Get(), f.Style, grid, error)) {
      set.Fail(std::string(f.File) + ": " + error);
      return;
    }
    set.Add(f.File, Encode_Targa(grid, true));
  }
}

void Add_Cursors(SampleSet& set) {
  int index = 0;
  for (const CursorDef& c : CURSORS) set.Add(c.File, Encode_Targa(Cursor_Picture(c, index++), true));
}

const std::vector<SampleFont>& Sample_Fonts() {
  static const std::vector<SampleFont> fonts = {
      {"font_small.tga", Font_Style(12, 1, 0, false)},
      {"font_med.tga", Font_Style(16, 1, 0, false)},
      {"font_large.tga", Font_Style(24, 2, 0, false)},
      // The session's statistics and debug lines (drawn by its 2D text renderer).
      {"font_med10.tga", Font_Style(10, 1, 0, false)},
      {"ship_font.tga", Font_Style(12, 0, 16, true)},
  };
  return fonts;
}

int Sample_Font_Spacing(const std::string& file) {
  for (const SampleFont& f : Sample_Fonts())
    if (file == f.File) return f.Style.Spacing;
  return 0;
}

std::vector<std::string> Cursor_Files() {
  std::vector<std::string> v;
  for (const CursorDef& c : CURSORS) v.push_back(c.File);
  return v;
}

void Add_Shadow_Textures(SampleSet& set) {
  // The blob: black in the middle, softening to white (no darkening) well inside the edge, so that the
  // clamped border leaves the ground around it untouched.
  set.Add(SHADOW_BLOB_FILE, Picture(64, [](float u, float v) {
            const float r = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2.0f;
            const float t = std::clamp((r - 0.45f) / 0.4f, 0.0f, 1.0f);
            const uint8_t g = Channel(t * t * (3.0f - 2.0f * t));
            return RGBA{g, g, g, 255};
          }));
  // The darkening projectors' depth gradient, added to their picture: none over the first half of the
  // projector's depth, then rising to white, so shadows fade out towards the far end.
  set.Add(MULT_PROJECTOR_GRADIENT_FILE, Picture(64, [](float, float v) {
            const uint8_t g = Channel((v - 0.5f) * 2.0f);
            return RGBA{g, g, g, 255};
          }));
  // The brightening projectors' facing gradient, multiplied with their picture: nothing on surfaces
  // turned away, full strength on those facing the projector.
  set.Add(ADD_PROJECTOR_GRADIENT_FILE, Picture(64, [](float, float v) {
            const uint8_t g = Channel(v);
            return RGBA{g, g, g, 255};
          }));
}
