/*
 * Turns FreeType glyphs into RGBA pictures: strips, 16 x 16 grids and single lines of text. Each
 * drawing function first sets the face's size, then loads characters one by one through Render,
 * which copies the bitmap out of the face's single glyph slot. Strips and grids collect their
 * glyphs first, because the picture's size depends on them, and then place them with Put. The size
 * and the slot are state shared through the face, so advances must be read before the next
 * character is loaded.
 */
#include "sample_gen/font_writer.h"

#include <algorithm>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

FreeTypeFace::FreeTypeFace(const std::string& file) {
  // When either step fails Face stays null, which Set_Size later reports as "no face".
  if (FT_Init_FreeType(&Library) != 0) {
    Library = nullptr;
    return;
  }
  if (FT_New_Face(Library, file.c_str(), 0, &Face) != 0) Face = nullptr;
}

FreeTypeFace::~FreeTypeFace() {
  // The face belongs to the library, and closing the library frees its faces too, so the face has
  // to go first.
  if (Face != nullptr) FT_Done_Face(Face);
  if (Library != nullptr) FT_Done_FreeType(Library);
}

namespace {

// A copy of one rendered glyph that outlives the face's slot. Coverage holds Rows x Cols bytes
// without padding. Top counts from the baseline after Render, negative meaning above it; only the
// strip code turns it into a picture row.
struct Glyph {
  int Width = 0;  // columns of the glyph's run
  int Top = 0;    // rows from the picture's top to the bitmap's top
  int Rows = 0, Cols = 0;
  int Left = 0;   // the bitmap's offset from the pen (grid cells)
  std::vector<uint8_t> Coverage;
};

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
  // A glyph without a bitmap still takes one column, so it keeps its place in a strip.
  g.Width = std::max(1, g.Cols);
  g.Coverage.resize(static_cast<size_t>(g.Rows) * static_cast<size_t>(g.Cols));
  for (int y = 0; y < g.Rows; ++y) {
    // Rows in FreeType's buffer lie pitch bytes apart, which can be more than the width, so they
    // are copied one at a time.
    const unsigned char* row = slot->bitmap.buffer + static_cast<ptrdiff_t>(y) * slot->bitmap.pitch;
    std::copy(row, row + g.Cols, g.Coverage.begin() + static_cast<ptrdiff_t>(y) * g.Cols);
  }
  return true;
}

// Overwrites alpha and leaves the colour as it is; pixels outside the picture are dropped.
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
  // A width of 0 tells FreeType to use the same value as the height.
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    error = "cannot set pixel size " + std::to_string(pixel_size);
    return false;
  }
  return true;
}

}  // namespace

bool Draw_Strip_Font(FT_Face face, int pixel_size, int fixed_height, ImageRGBA& out, std::string& error) {
  if (!Set_Size(face, pixel_size, error)) return false;
  // Metrics are in 64ths of a pixel and are rounded up, so no partial row is lost: 973 (15.2
  // pixels) gives (973 + 63) >> 6 = 16. The descender is negative below the baseline, hence the
  // sign change.
  const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  const int descender = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  const int lines = ascender + descender;
  if (fixed_height > 0 && lines > fixed_height) {
    error = "the face is " + std::to_string(lines) + " rows high at " + std::to_string(pixel_size) + " pixels, more than " + std::to_string(fixed_height);
    return false;
  }
  const int height = fixed_height > 0 ? fixed_height : lines;
  const int top = (height - lines) / 2;
  std::vector<Glyph> glyphs;
  int width = 0;
  for (int c = 33; c <= 126; ++c) {
    Glyph g;
    if (!Render(face, c, g, error)) return false;
    // Moves Top from the baseline to the picture: with top 2, ascender 12 and a bitmap reaching 9
    // rows above the baseline, -9 + 14 puts its first row at 5.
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
      // A column too faint to count gets one pixel on the row just above the baseline; otherwise
      // it would split its glyph in two.
      if (best < MIN_COLUMN_ALPHA) out.At(x, top + ascender - 1).A = MIN_COLUMN_ALPHA;
    }
    x0 += g.Width + 1;
  }
  // The strip must be more than 8 times as wide as high: at 20 rows, 160 columns are refused and
  // 161 pass. By now out has already been replaced.
  if (out.Width <= 8 * out.Height) {
    error = "strip of " + std::to_string(out.Width) + " x " + std::to_string(out.Height) + " is not a strip font";
    return false;
  }
  return true;
}

bool Draw_Text_Line(FT_Face face, int pixel_size, const std::string& text, RGBA colour, int centre, int baseline, ImageRGBA& out,
                    std::string& error) {
  if (!Set_Size(face, pixel_size, error)) return false;
  int width = 0;
  for (char c : text) {
    // This first pass only measures. It rounds each advance as the drawing pass does, so the text
    // is centred on the width really used. Each byte is taken as one character code, and the
    // unsigned cast keeps bytes above 127 from turning negative.
    if (FT_Load_Char(face, static_cast<FT_ULong>(static_cast<unsigned char>(c)), FT_LOAD_DEFAULT) != 0) {
      error = "cannot load character " + std::to_string(int(static_cast<unsigned char>(c)));
      return false;
    }
    width += static_cast<int>((face->glyph->advance.x + 32) >> 6);
  }
  int pen = centre - width / 2;
  for (char c : text) {
    Glyph g;
    if (!Render(face, static_cast<unsigned char>(c), g, error)) return false;
    for (int y = 0; y < g.Rows; ++y)
      for (int x = 0; x < g.Cols; ++x)
        out.Blend(pen + g.Left + x, baseline + g.Top + y, colour, g.Coverage[static_cast<size_t>(y) * static_cast<size_t>(g.Cols) + static_cast<size_t>(x)]);
    pen += static_cast<int>((face->glyph->advance.x + 32) >> 6);
  }
  return true;
}

namespace {

// Columns of a rendered glyph that keep ink at the loader's 4 bits of alpha.
int Ink_Width(const Glyph& g) {
  // Counts from the first to the last inked column, gaps between them included; 16 is the least
  // alpha that is not 0 after dropping the low 4 bits.
  int first = -1, last = -1;
  for (int x = 0; x < g.Cols; ++x) {
    for (int y = 0; y < g.Rows; ++y) {
      if (g.Coverage[static_cast<size_t>(y) * static_cast<size_t>(g.Cols) + static_cast<size_t>(x)] >= 16) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

// Rounds to the nearest pixel and speaks of whichever character was loaded last.
int Advance_Pixels(FT_Face face) { return static_cast<int>((face->glyph->advance.x + 32) >> 6); }

}  // namespace

int Glyph_Advance(FT_Face face, int pixel_size, int c) {
  std::string error;
  if (!Set_Size(face, pixel_size, error) || FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) != 0) return 0;
  return Advance_Pixels(face);
}

// Returns 0 only on failure, since a good result is at least 1. It also leaves the face at the
// style's size, which Draw_Grid_Font relies on.
int Grid_Font_Blank_Width(FT_Face face, const GridFontStyle& style, std::string& error) {
  if (!Set_Size(face, style.PixelSize, error)) return 0;
  if (FT_Load_Char(face, ' ', FT_LOAD_DEFAULT) != 0) {
    error = "cannot load the blank";
    return 0;
  }
  const int space = Advance_Pixels(face);
  if (style.KeepAdvance) return std::max(1, space - 2 * style.Spacing);
  // The gap a reader sees between two words: the blank's advance plus the bearings around it,
  // which on average are the gap between two letters' ink.
  double gaps = 0;
  int letters = 0;
  for (const auto& [from, to] : {std::pair<int, int>{'a', 'z'}, std::pair<int, int>{'A', 'Z'}}) {
    for (int c = from; c <= to; ++c) {
      Glyph g;
      if (!Render(face, c, g, error)) return 0;
      gaps += Advance_Pixels(face) - Ink_Width(g);
      ++letters;
    }
  }
  // With a space of 5, a mean gap of 1.6 and a spacing of 1, the word gap is 5 + 1.6 + 0.5 cut to
  // 7, and the blank becomes 7 - 2 = 5.
  const int word_gap = static_cast<int>(static_cast<double>(space) + gaps / letters + 0.5);
  return std::max(1, word_gap - 2 * style.Spacing);
}

bool Draw_Grid_Font(FT_Face face, const GridFontStyle& style, ImageRGBA& out, std::string& error) {
  const int blank = Grid_Font_Blank_Width(face, style, error);
  if (blank <= 0) return false;
  const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  const int descender = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  const int lines = ascender + descender;
  if (style.Height > 0 && lines > style.Height) {
    error = "the face is " + std::to_string(lines) + " rows high at " + std::to_string(style.PixelSize) + " pixels, more than " +
            std::to_string(style.Height);
    return false;
  }
  const int band = style.Height > 0 ? style.Height : lines;
  const int baseline = (band - lines) / 2 + ascender;
  std::vector<Glyph> glyphs;
  std::vector<int> advances;
  // Starts from the band and the blank so that the blank's block fits into cell 1.
  int cell = std::max(band, blank);
  for (int c = 33; c <= 126; ++c) {
    Glyph g;
    if (!Render(face, c, g, error)) return false;
    // A bitmap that begins left of the pen pushes the pen right, so that it starts at column 0.
    // With Left -2, Cols 9 and advance 8 the pen is 2, and the cell needs 2 + 7 = 9 columns, or 2
    // + 8 = 10 with KeepAdvance.
    const int pen = std::max(0, -g.Left);
    const int advance = Advance_Pixels(face);
    cell = std::max(cell, pen + std::max(g.Left + g.Cols, style.KeepAdvance ? advance : 0));
    glyphs.push_back(std::move(g));
    advances.push_back(advance);
  }
  out = ImageRGBA(cell * 16, cell * 16, {255, 255, 255, 0});
  // The blank's block: as wide as the blank and as high as the band, so it sets both.
  for (int y = 0; y < band; ++y)
    for (int x = 0; x < blank; ++x) out.At(cell + x, y).A = MIN_COLUMN_ALPHA;
  for (int c = 33; c <= 126; ++c) {
    const Glyph& g = glyphs[static_cast<size_t>(c - 33)];
    const int pen = std::max(0, -g.Left);
    // Drawn inside its own cell only, so no glyph reaches into a neighbour.
    ImageRGBA one(cell, cell, {255, 255, 255, 0});
    Put(g, pen + g.Left, baseline + g.Top, one);
    if (style.KeepAdvance) {
      const int mark_row = std::clamp(baseline - 1, 0, cell - 1);
      for (int x : {pen, std::min(cell - 1, pen + advances[static_cast<size_t>(c - 33)] - 1)}) {
        RGBA& p = one.At(x, mark_row);
        // Taking the larger alpha keeps a mark from dimming ink already there.
        p.A = std::max(p.A, MIN_COLUMN_ALPHA);
      }
    }
    const int cx = (c % 16) * cell, cy = (c / 16) * cell;
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) out.At(cx + x, cy + y) = one.At(x, y);
  }
  return true;
}
