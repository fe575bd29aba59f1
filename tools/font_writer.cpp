/*
 * Draws the characters 33 to 126 with FreeType into white pictures whose alpha is the glyph's
 * coverage, either side by side in one strip or in a 16 by 16 grid of cells. Both drawing
 * functions set the pixel size first, since the metrics and bitmaps depend on it, then pass each
 * character through Render and Put. A failure returns false with a message in `error`.
 */
#include "tools/font_writer.h"

#include <algorithm>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

FreeTypeFace::FreeTypeFace(const std::string& file) {
  if (FT_Init_FreeType(&Library) != 0) {
    Library = nullptr;
    return;
  }
  // A null Face marks the failure; Set_Size later reports it as "no face".
  if (FT_New_Face(Library, file.c_str(), 0, &Face) != 0) Face = nullptr;
}

FreeTypeFace::~FreeTypeFace() {
  // The face has to go first, because closing the library also destroys the faces opened from it.
  if (Face != nullptr) FT_Done_Face(Face);
  if (Library != nullptr) FT_Done_FreeType(Library);
}

namespace {

struct Glyph {
  int Width = 0;  // columns of the glyph's run
  int Top = 0;    // rows from the picture's top to the bitmap's top
  int Rows = 0, Cols = 0;
  int Left = 0;   // the bitmap's offset from the pen (grid cells)
  std::vector<uint8_t> Coverage;
};

// Copies the bitmap out of the face's glyph slot, which the next FT_Load_Char overwrites.
bool Render(FT_Face face, int c, Glyph& g, std::string& error) {
  if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) {
    error = "cannot render character " + std::to_string(c);
    return false;
  }
  const FT_GlyphSlot slot = face->glyph;
  g.Cols = static_cast<int>(slot->bitmap.width);
  g.Rows = static_cast<int>(slot->bitmap.rows);
  g.Left = slot->bitmap_left;
  g.Top = -slot->bitmap_top;  // relative to the baseline until placed
  // A glyph without a bitmap still takes one column.
  g.Width = std::max(1, g.Cols);
  g.Coverage.resize(static_cast<size_t>(g.Rows) * static_cast<size_t>(g.Cols));
  for (int y = 0; y < g.Rows; ++y) {
    // Rows lie `pitch` bytes apart, which can be more than the width, so they are copied one by
    // one.
    const unsigned char* row = slot->bitmap.buffer + static_cast<ptrdiff_t>(y) * slot->bitmap.pitch;
    std::copy(row, row + g.Cols, g.Coverage.begin() + static_cast<ptrdiff_t>(y) * g.Cols);
  }
  return true;
}

// Writes alpha only, leaving the colour white, and drops pixels outside the picture.
void Put(const Glyph& g, int x0, int y0, ImageRGBA& out) {
  for (int y = 0; y < g.Rows; ++y) {
    for (int x = 0; x < g.Cols; ++x) {
      const int px = x0 + x, py = y0 + y;
      if (px < 0 || py < 0 || px >= out.Width || py >= out.Height) continue;
      out.At(px, py).A = g.Coverage[static_cast<size_t>(y) * static_cast<size_t>(g.Cols) + static_cast<size_t>(x)];
    }
  }
}

bool Set_Size(FT_Face face, int pixel_size, std::string& error) {
  if (face == nullptr) {
    error = "no face";
    return false;
  }
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    error = "cannot set pixel size " + std::to_string(pixel_size);
    return false;
  }
  return true;
}

}  // namespace

bool Draw_Strip_Font(FT_Face face, int pixel_size, int fixed_height, ImageRGBA& out, std::string& error) {
  if (!Set_Size(face, pixel_size, error)) return false;
  // Metrics are in 1/64 pixel; adding 63 rounds up, so 1000 becomes 16 rows. The descender is
  // negative and is negated first.
  const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  const int descender = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  const int lines = ascender + descender;
  if (fixed_height > 0 && lines > fixed_height) {
    error = "the face is " + std::to_string(lines) + " rows high at " + std::to_string(pixel_size) + " pixels, more than " + std::to_string(fixed_height);
    return false;
  }
  const int height = fixed_height > 0 ? fixed_height : lines;
  // Centres the lines in a fixed height; an odd spare row goes below.
  const int top = (height - lines) / 2;
  std::vector<Glyph> glyphs;
  int width = 0;
  for (int c = 33; c <= 126; ++c) {
    Glyph g;
    if (!Render(face, c, g, error)) return false;
    // From baseline-relative to picture row: with top 1, ascender 16 and a bitmap 12 above the
    // baseline, -12 + 17 = 5.
    g.Top += top + ascender;
    width += g.Width + 1;
    glyphs.push_back(std::move(g));
  }
  out = ImageRGBA(width, height, {255, 255, 255, 0});
  int x0 = 0;
  for (const Glyph& g : glyphs) {
    Put(g, x0, g.Top, out);
    for (int x = x0; x < x0 + g.Width; ++x) {
      uint8_t best = 0;
      for (int y = 0; y < height; ++y) best = std::max(best, out.At(x, y).A);
      // Keeps a column inside a glyph, such as the gap in a double quote, from looking like the
      // blank column between glyphs, by marking the row just above the baseline.
      if (best < MIN_COLUMN_ALPHA) out.At(x, top + ascender - 1).A = MIN_COLUMN_ALPHA;
    }
    x0 += g.Width + 1;
  }
  // At 24 rows the strip must be at least 193 columns wide.
  if (out.Width <= 8 * out.Height) {
    error = "strip of " + std::to_string(out.Width) + " x " + std::to_string(out.Height) + " is not a strip font";
    return false;
  }
  return true;
}

bool Draw_Grid_Font(FT_Face face, int pixel_size, int cell_size, ImageRGBA& out, std::string& error) {
  if (!Set_Size(face, pixel_size, error)) return false;
  const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  out = ImageRGBA(cell_size * 16, cell_size * 16, {255, 255, 255, 0});
  for (int c = 33; c <= 126; ++c) {
    Glyph g;
    if (!Render(face, c, g, error)) return false;
    // The code picks the cell: 65 lands in column 1, row 4.
    const int cx = (c % 16) * cell_size, cy = (c / 16) * cell_size;
    // Drawn inside its own cell only, so no glyph reaches into a neighbour.
    ImageRGBA cell(cell_size, cell_size, {255, 255, 255, 0});
    // A negative left offset is raised to 0, or Put would cut off the glyph's first columns.
    Put(g, std::max(0, g.Left), ascender + g.Top, cell);
    for (int y = 0; y < cell_size; ++y)
      for (int x = 0; x < cell_size; ++x) out.At(cx + x, cy + y) = cell.At(x, y);
  }
  return true;
}
