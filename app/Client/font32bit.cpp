/*
 * Cuts glyphs out of one A4R4G4B4 picture, measures strings with them and copies them side by side
 * into another picture. Construction fetches the picture through the loader hook, takes the
 * display size as the reference for scaled measures, then cuts a strip or a grid according to the
 * picture's shape. Cutting leaves glyph rectangles as fractions of the picture and widths in whole
 * pixels; measuring uses the pixel widths, drawing turns the fractions back into pixels. The hooks
 * are shared state read while a font loads, so a replacement must be installed before the font is
 * created.
 */
#include "app/Client/font32bit.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "Qflib/cmdline.h"
#include "Qflib/ini.h"
#include "Qflib/targa.h"
#include "base/report/debug_report.h"
#include "engine/device/pixelconv.h"
#include "engine/device/surface.h"
#include "platform/kernel/byte_order.h"

namespace {

// Load_Font_Art treats a null loader like a failed read, so clearing the hook gives fonts without
// glyphs, not a crash.
FontImageLoaderType ImageLoader = &Load_Font_Picture;
FontDisplaySizeType DisplaySizeHook = nullptr;

int Round_Pixels(float v) { return static_cast<int>(v + 0.5f); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// FontImage

FontImage::FontImage(int width, int height) {
  // A rejected size leaves both sides at zero and no pixels, so the bounds checks of the other
  // methods then reject every coordinate.
  if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) return;
  Width = width;
  Height = height;
  Pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
}

FontImage FontImage::From_RGBA(int width, int height, const uint8_t* rgba) {
  FontImage image(width, height);
  if (rgba == nullptr) return image;
  // The loop is bounded by the pixels allocated, so a rejected size reads nothing from the source.
  // Red FF, green 80, blue 10 and alpha FF (hexadecimal) pack to FF81.
  for (size_t i = 0; i < image.Pixels.size(); ++i) {
    const uint8_t* p = rgba + i * 4;
    image.Pixels[i] = static_cast<uint16_t>(((p[3] >> 4) << 12) | ((p[0] >> 4) << 8) | ((p[1] >> 4) << 4) | (p[2] >> 4));
  }
  return image;
}

uint16_t FontImage::Get_Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
  return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
}

void FontImage::Set_Pixel(int x, int y, uint16_t value) {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return;
  Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)] = value;
}

void FontImage::Clear() { std::fill(Pixels.begin(), Pixels.end(), 0); }

bool FontImage::Is_Transparent_Column(int x) const {
  if (x < 0 || x >= Width) return true;
  for (int y = 0; y < Height; ++y) {
    if (Alpha(Get_Pixel(x, y)) != 0) return false;
  }
  return true;
}

bool FontImage::Find_Opaque_Bounds(int& left, int& top, int& right, int& bottom) const {
  const int x0 = std::max(left, 0), y0 = std::max(top, 0);
  const int x1 = std::min(right, Width), y1 = std::min(bottom, Height);
  // The minimum keeps its starting value until a pixel with alpha is met, which is how an empty
  // rectangle is recognised below.
  int min_x = INT_MAX, min_y = INT_MAX, max_x = INT_MIN, max_y = INT_MIN;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (Alpha(Get_Pixel(x, y)) == 0) continue;
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  }
  if (min_x == INT_MAX) return false;
  left = min_x;
  top = min_y;
  right = max_x;
  bottom = max_y;
  return true;
}

void FontImage::Copy(int dst_x, int dst_y, int src_x, int src_y, int width, int height, const FontImage& source) {
  // Clip against the source, then the destination, moving both corners together.
  if (src_x < 0) { width += src_x; dst_x -= src_x; src_x = 0; }
  if (src_y < 0) { height += src_y; dst_y -= src_y; src_y = 0; }
  // The source step can only raise the destination corner, and this step can only raise the source
  // corner, so neither undoes the other. Copying 10 columns from source column 4 to column -3
  // becomes 7 columns from source column 7 to column 0.
  if (dst_x < 0) { width += dst_x; src_x -= dst_x; dst_x = 0; }
  if (dst_y < 0) { height += dst_y; src_y -= dst_y; dst_y = 0; }
  // The far edges are cut last because the room left on each side depends on the final corners. A
  // rectangle wholly outside either picture ends with a width or height of zero or less and copies
  // nothing.
  width = std::min({width, source.Width - src_x, Width - dst_x});
  height = std::min({height, source.Height - src_y, Height - dst_y});
  if (width <= 0 || height <= 0) return;
  for (int y = 0; y < height; ++y) {
    const uint16_t* from = &source.Pixels[static_cast<size_t>(src_y + y) * static_cast<size_t>(source.Width) + static_cast<size_t>(src_x)];
    uint16_t* to = &Pixels[static_cast<size_t>(dst_y + y) * static_cast<size_t>(Width) + static_cast<size_t>(dst_x)];
    std::copy(from, from + width, to);
  }
}

// ---------------------------------------------------------------------------------------------
// Hooks

bool Load_Font_Picture(const char* filename, FontImage& image) {
  TargaImageClass targa;
  TextureFormat format = TF_UNKNOWN;
  int bpp = 0;
  if (filename == nullptr || !Load_Targa_Picture(filename, targa, format, bpp)) return false;
  const int width = targa.Get_Header().Width, height = targa.Get_Header().Height;
  if (width <= 0 || height <= 0 || width > FontImage::MAX_SIDE || height > FontImage::MAX_SIDE) return false;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 2);
  // The target rows are packed at two bytes a pixel. The source row length is width * bpp, so bpp
  // counts bytes here, not bits.
  Convert_Pixels(pixels.data(), static_cast<unsigned>(width), static_cast<unsigned>(height), width * 2, TF_A4R4G4B4,
                 targa.Get_Image(), static_cast<unsigned>(width), static_cast<unsigned>(height), width * bpp, format,
                 targa.Get_Palette(), targa.Bytes_Per_Palette_Entry(), false, Vector3());
  // The caller's picture is replaced only after every check has passed; a false return leaves it
  // as it was.
  image = FontImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The converted bytes are assembled as little-endian values, so the pixels come out the same
      // whatever the byte order of the machine.
      image.Set_Pixel(x, y, bytes::Get_LE16(&pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 2]));
    }
  }
  return true;
}

// Returns the loader that was in place, so a caller can put it back afterwards.
FontImageLoaderType Set_Font_Image_Loader(FontImageLoaderType loader) {
  FontImageLoaderType previous = ImageLoader;
  ImageLoader = loader;
  return previous;
}

FontDisplaySizeType Get_Font_Display_Size_Hook() { return DisplaySizeHook; }

FontDisplaySizeType Set_Font_Display_Size_Hook(FontDisplaySizeType hook) {
  FontDisplaySizeType previous = DisplaySizeHook;
  DisplaySizeHook = hook;
  return previous;
}

void Get_Font_Display_Size(int& width, int& height) {
  // The layout size is filled in before the hook runs, so a hook that leaves its arguments alone
  // still yields 640 x 480.
  width = 640;
  height = 480;
  if (DisplaySizeHook != nullptr) DisplaySizeHook(width, height);
}

// ---------------------------------------------------------------------------------------------
// Font32BitClass

Font32BitClass::GridMetrics Font32BitClass::LastGrid[256];

Font32BitClass::Font32BitClass() = default;

Font32BitClass::Font32BitClass(const char* filename, int spacing, float scale)
    : Scale(scale), Spacing(spacing), DefaultSpacing(spacing) {
  // A font whose picture cannot be read keeps these widths, so its strings still measure one pixel
  // plus the spacing for each character.
  std::fill(std::begin(CharWidths), std::end(CharWidths), uint8_t{1});
  Load_Font_Art(filename);
  Spacing = DefaultSpacing;
  CommandLineClass command_line;
  // The dump reads the shared LastGrid, which the next grid font overwrites, so it has to follow
  // this font's own loading directly.
  if (command_line.Find("-FONTDUMP") != nullptr) Dump_Metrics();
}

void Font32BitClass::Load_Font_Art(const char* filename) {
  Name = filename != nullptr ? filename : "";
  FontImage image;
  bool loaded = false;
  if (filename != nullptr && ImageLoader != nullptr) loaded = ImageLoader(filename, image);
  if (!loaded) {
    DEBUG_WARN("font", "cannot read the font picture \"%s\"", filename != nullptr ? filename : "(null)");
  }
  // Reached after a failed read too, so the reference display size is set even for a font without
  // glyphs.
  Load_Font_Image(std::move(image));
}

void Font32BitClass::Load_Font_Image(FontImage image) {
  int display_width = 0, display_height = 0;
  // The size is sampled once per load; a later change of display mode does not alter this font's
  // scaled measures until a picture is loaded again.
  Get_Font_Display_Size(display_width, display_height);
  RefWidth = static_cast<float>(display_width);
  RefHeight = static_cast<float>(display_height);
  G_ASSERT(display_width > 0 && "resw");
  G_ASSERT(display_height > 0 && "resh");
  // The scaled measures divide by these two values, so they must not stay at zero.
  if (display_width <= 0) RefWidth = 1.0f;
  if (display_height <= 0) RefHeight = 1.0f;

  G_ASSERT(!image.Is_Empty() && "surface");
  if (image.Is_Empty()) return;  // no glyph source: the font keeps its tables and draws nothing
  Glyphs = std::move(image);
  // A picture of 2048 x 32 is a strip (2048 > 256). One of exactly eight times its height, such as
  // 512 x 64, is still cut as a grid.
  if (Glyphs.Get_Width() > 8 * Glyphs.Get_Height()) {
    Cut_Strip();
  } else {
    Cut_Grid();
  }
}

// Walks the columns once from left to right and hands each run of columns with alpha to the next
// character, starting at 33. With pixels in columns 0 to 2 and 4 to 5, character 33 gets three
// columns and 34 gets two. A fully transparent column inside a glyph would split it and shift
// every later character by one.
void Font32BitClass::Cut_Strip() {
  const int w = Glyphs.Get_Width(), h = Glyphs.Get_Height();
  const float fw = static_cast<float>(w);
  GlyphHeight = 1.0f;
  if (h > 255) DEBUG_WARN("font", "\"%s\": strip of %d rows, glyphs are cut at 255", Get_Name(), h);
  CharHeight = static_cast<uint8_t>(std::min(h, 255));
  // Codes up to the blank have no picture in a strip, so a blank advances by the spacing alone.
  for (int c = 0; c <= 32; ++c) {
    Left[c] = Top[c] = Width[c] = 0.0f;
    CharWidths[c] = 0;
  }
  int column = 0;
  bool cut_wide = false;
  for (int c = 33; c <= 255; ++c) {
    while (column < w && Glyphs.Is_Transparent_Column(column)) ++column;
    // Once the columns run out, start equals the picture's width and the run is zero, so the
    // remaining characters have no width.
    const int start = column;
    while (column < w && !Glyphs.Is_Transparent_Column(column)) ++column;
    int run = column - start;
    // Only the stored width is cut. The scan has already passed the whole run, so the next
    // character still starts at its own glyph.
    if (run > MAX_CHAR_WIDTH) {
      run = MAX_CHAR_WIDTH;
      cut_wide = true;
    }
    Left[c] = static_cast<float>(start) / fw;
    Top[c] = 0.0f;
    Width[c] = static_cast<float>(run) / fw;
    CharWidths[c] = static_cast<uint8_t>(run);
  }
  if (cut_wide) DEBUG_WARN("font", "\"%s\": glyphs wider than %d pixels are cut", Get_Name(), MAX_CHAR_WIDTH);
}

// Gives every character its whole cell first, then lets Measure_Grid_Glyphs narrow it. Character
// 65 lies in column 1, row 4, so it starts at 1/16 across and 4/16 down. The tables, GlyphHeight
// and CharHeight must all be set before that call, which reads them.
void Font32BitClass::Cut_Grid() {
  const int cell_w = Glyphs.Get_Width() / 16, cell_h = Glyphs.Get_Height() / 16;
  if (cell_w == 0 || cell_h == 0) DEBUG_WARN("font", "\"%s\": a grid picture smaller than 16 x 16 holds no glyphs", Get_Name());
  if (cell_w > MAX_CHAR_WIDTH || cell_h > 255) DEBUG_WARN("font", "\"%s\": grid cells beyond 255 pixels are cut", Get_Name());
  for (int c = 0; c < 256; ++c) {
    Left[c] = static_cast<float>(c % 16) / 16.0f;
    Top[c] = static_cast<float>(c / 16) / 16.0f;
    Width[c] = 1.0f / 16.0f;
    CharWidths[c] = static_cast<uint8_t>(std::min(cell_w, MAX_CHAR_WIDTH));
  }
  GlyphHeight = 1.0f / 16.0f;
  CharHeight = static_cast<uint8_t>(std::min(cell_h, 255));
  Measure_Grid_Glyphs();
}

// Narrows each glyph to its own opaque columns, but the height to one band shared by all cells, so
// that glyphs keep their vertical positions relative to each other.
void Font32BitClass::Measure_Grid_Glyphs() {
  const int w = Glyphs.Get_Width(), h = Glyphs.Get_Height();
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // Stays at one until a cell with pixels is met, so empty cells ahead of that one are a single
  // pixel wide.
  int blank = 1;
  bool seen = false;
  int min_top = INT_MAX, max_bottom = INT_MIN;
  for (int c = 0; c < 256; ++c) {
    const int left = Round_Pixels(fw * Left[c]);
    const int top = Round_Pixels(fh * Top[c]);
    // Right and bottom go into the search as exclusive edges and come back as the last column and
    // row with pixels.
    int right = left + Round_Pixels(fw * Width[c]);
    int bottom = top + Round_Pixels(fh * GlyphHeight);
    int tl = left, tt = top;
    GridMetrics& m = LastGrid[c];
    if (Glyphs.Find_Opaque_Bounds(tl, tt, right, bottom)) {
      // Both edges are inclusive here, hence the added one: columns 3 to 9 make a width of 7.
      const int run = std::min(right - tl + 1, MAX_CHAR_WIDTH);
      if (!seen) {
        blank = run;
        seen = true;
      }
      Left[c] = static_cast<float>(tl) / fw;
      Width[c] = static_cast<float>(run) / fw;
      CharWidths[c] = static_cast<uint8_t>(run);
      // Offsets count from the cell's top: pixels in rows 35 to 44 of a cell starting at row 32
      // give 3 and 12.
      const int top_offset = tt - top, bottom_offset = bottom - top;
      m.Width = static_cast<uint8_t>(run);
      m.Top = static_cast<uint8_t>(std::min(top_offset, 255));
      m.Bottom = static_cast<uint8_t>(std::min(bottom_offset, 255));
      min_top = std::min(min_top, top_offset);
      max_bottom = std::max(max_bottom, bottom_offset);
    } else {
      // An empty cell (the blank, unused codes) takes the width of the first glyph with pixels.
      Left[c] = static_cast<float>(left) / fw;
      Width[c] = static_cast<float>(blank) / fw;
      CharWidths[c] = static_cast<uint8_t>(blank);
      m = GridMetrics{static_cast<uint8_t>(blank), 0, 0};
    }
  }
  if (!seen) {
    // No pixels at all: keep the whole cell as the band.
    min_top = 0;
    // With min_top at zero, the formula below gives the former character height back, or one when
    // it was zero.
    max_bottom = std::max(CharHeight - 1, 0);
  }
  // All cells move down by the same amount, which skips only the rows empty in every cell.
  if (min_top > 0) {
    for (float& t : Top) t += static_cast<float>(min_top) / fh;
  }
  // Offsets from 3 to 12 give a height of 10 rows. The lower limit keeps at least one row.
  CharHeight = static_cast<uint8_t>(std::clamp(max_bottom - min_top + 1, 1, 255));
  GlyphHeight = static_cast<float>(CharHeight) / fh;
}

int Font32BitClass::Get_String_Width(const char* str) {
  FAIL_IF(str == nullptr);
  if (str == nullptr) return 0;
  int total = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(str); *p != 0; ++p) total += CharWidths[*p] + Spacing;
  // With overlapping glyphs the last one has no successor, so its overlap is given back. Widths 8
  // and 7 with a spacing of -2 add up to 11 and measure 13. A positive spacing stays counted after
  // the last glyph.
  if (Spacing < 0) total -= Spacing;
  return total;
}

float Font32BitClass::Get_String_Width_Scaled(const char* str, float layout_width) {
  // Converts display pixels into layout units: 100 pixels at scale 1 on a display 1280 wide are 50
  // units in a layout of 640.
  return static_cast<float>(Get_String_Width(str)) * Scale * layout_width / RefWidth;
}

float Font32BitClass::Get_Char_Width_Scaled(unsigned char ch, float layout_width) {
  return static_cast<float>(Get_Char_Width(ch)) * Scale * layout_width / RefWidth;
}

float Font32BitClass::Get_Char_Height_Scaled(float layout_height) {
  return static_cast<float>(Get_Char_Height()) * Scale * layout_height / RefHeight;
}

void Font32BitClass::Get_Glyph_Rect(unsigned char ch, int& x, int& y, int& width) const {
  const float fw = static_cast<float>(Glyphs.Get_Width()), fh = static_cast<float>(Glyphs.Get_Height());
  x = Round_Pixels(fw * Left[ch]);
  y = Round_Pixels(fh * Top[ch]);
  width = Round_Pixels(fw * Width[ch]);
}

void Font32BitClass::Draw_String(const char* str, FontImage& destination) const {
  FAIL_IF(str == nullptr);
  if (str == nullptr) return;
  int blank_x = 0, blank_y = 0, blank_w = 0;
  Get_Glyph_Rect(' ', blank_x, blank_y, blank_w);
  const int height = CharHeight;
  int x = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(str); *p != 0; ++p) {
    int sx = 0, sy = 0, cw = 0;
    Get_Glyph_Rect(*p, sx, sy, cw);
    // Copy replaces pixels, transparent ones included, so a blank drawn over the overlap would
    // erase the end of the glyph before it. It therefore starts later and is narrower by the
    // overlap: at x = 10 with width 6 and spacing -2 it fills columns 12 to 15. A leading blank
    // has nothing before it and is drawn whole.
    if (*p == ' ' && p != reinterpret_cast<const unsigned char*>(str) && Spacing < 0) {
      destination.Copy(x - Spacing, 0, sx, sy, cw + Spacing, height, Glyphs);
    } else {
      destination.Copy(x, 0, sx, sy, cw, height, Glyphs);
    }
    if (Spacing >= 0 && blank_w > 0) {
      // The gap after the glyph takes the blank's picture, at most 4 columns (and never more than
      // the blank holds) at a time. A blank without area (a strip's) leaves the gap clear.
      const int block = std::min(4, blank_w);
      // A spacing of 10 with a blank at least 4 wide is filled in steps of 4, 4 and 2 columns.
      for (int gap = 0; gap < Spacing; gap += block) {
        destination.Copy(x + cw + gap, 0, blank_x, blank_y, std::min(block, Spacing - gap), height, Glyphs);
      }
    }
    x += cw + Spacing;
  }
}

bool Font32BitClass::Dump_Metrics() const {
  // The file is opened before the section is added, so the section joins what the file already
  // holds.
  INIClass ini("fontdump.ini");
  const char* section = Get_Name();
  if (section[0] == 0) return false;
  ini.Put_String(section, ":key          :", "Width Top Bottom   * indicates min/max character");
  // The extremes are needed before the first row is written, because each value equal to one gets
  // a star; several characters can share it.
  int max_width = 0, min_top = INT_MAX, max_bottom = 0;
  for (const GridMetrics& m : LastGrid) {
    max_width = std::max<int>(max_width, m.Width);
    min_top = std::min<int>(min_top, m.Top);
    max_bottom = std::max<int>(max_bottom, m.Bottom);
  }
  for (int i = 0; i < 256; ++i) {
    const GridMetrics& m = LastGrid[i];
    // An equals sign inside a key would end the key in an INI file, so it is shown as a dot, as
    // control codes are.
    const char shown = (i < 32 || i == '=') ? '.' : static_cast<char>(i);
    char key[32], value[40];
    // The pair is the grid row and column: character 65 is listed with 4 and 1.
    std::snprintf(key, sizeof key, ":%3d %c %2d,%2d :", i, shown, i / 16, i % 16);
    std::snprintf(value, sizeof value, ".%3d%c %3d%c %3d%c", m.Width, m.Width == max_width ? '*' : ' ', m.Top,
                  m.Top == min_top ? '*' : ' ', m.Bottom, m.Bottom == max_bottom ? '*' : ' ');
    ini.Put_String(section, key, value);
  }
  const bool saved = ini.Save("fontdump.ini") > 0;
  if (!saved) DEBUG_WARN("font", "cannot write fontdump.ini");
  return saved;
}
