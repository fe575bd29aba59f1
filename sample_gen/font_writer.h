#pragma once
// Font pictures drawn with FreeType from a TrueType face: strip fonts (the glyphs of characters
// 33..126 side by side, parted by one fully transparent column; their blank has no width) and
// 16 x 16 grid fonts (character c in cell c mod 16, c div 16; their blank is as wide as cell 1's ink). Used by the sample set and by the font tests, which draw their fonts
// at test time.

#include <string>

#include "sample_gen/targa_writer.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

class FreeTypeFace {
 public:
  explicit FreeTypeFace(const std::string& file);
  ~FreeTypeFace();
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  // Null when the library or the face could not be opened.
  FT_FaceRec_* Get() const { return Face; }

 private:
  FT_LibraryRec_* Library = nullptr;
  FT_FaceRec_* Face = nullptr;
};

// The face the sample set and the tests draw from (fonts-dejavu-core).
constexpr const char* DEFAULT_FONT_FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The font loader keeps 4 bits of alpha and finds strip glyphs as runs of columns that are not
// wholly transparent, so every column of a glyph keeps at least this much alpha somewhere.
constexpr uint8_t MIN_COLUMN_ALPHA = 0x11;

// A strip of characters 33..126 in white with the face's coverage as alpha. fixed_height 0 makes it
// as high as the face's ascender and descender, else exactly that high (centred; a face too high
// for it is refused). False with the reason in `error`.
bool Draw_Strip_Font(FT_FaceRec_* face, int pixel_size, int fixed_height, ImageRGBA& out, std::string& error);

// How a grid font is drawn. The font loader trims every cell to its ink and gives the blank the
// width of the first cell that holds any, so cell 1 (a character never drawn) holds a faint block
// as wide as the blank should be and as high as the font's band of rows.
struct GridFontStyle {
  int PixelSize = 16;
  // The spacing the font is set with (pixels after every glyph): the blank is made so that a word
  // gap (spacing, blank, spacing) is as wide as the face's own space between two letters' ink.
  int Spacing = 0;
  // 0: the band is the face's ascender and descender rows; else exactly this many rows with the
  // glyphs centred in them (a face too high for it is refused).
  int Height = 0;
  // Each glyph keeps the face's own advance: faint marks at its pen position and at the end of its
  // advance, below any alpha test's reference, so that a font set with no spacing still parts its
  // letters and words as the face does.
  bool KeepAdvance = false;
};

// A line of text blended onto a picture in `colour` by the face's coverage, its baseline on row
// `baseline` and its middle at column `centre` (the advances' sum halved). False with the reason.
bool Draw_Text_Line(FT_FaceRec_* face, int pixel_size, const std::string& text, RGBA colour, int centre, int baseline, ImageRGBA& out,
                    std::string& error);

// The face's advance of a character at that size, in whole pixels (0 when it cannot be loaded).
int Glyph_Advance(FT_FaceRec_* face, int pixel_size, int c);
// The blank's width for that style, from the face's space and the mean gap between its letters'
// ink (at least 1).
int Grid_Font_Blank_Width(FT_FaceRec_* face, const GridFontStyle& style, std::string& error);
// A grid of 16 x 16 square cells, each as large as the band and the widest glyph need; characters
// 33..126 drawn on each cell's baseline, cell 1 holding the blank's block.
bool Draw_Grid_Font(FT_FaceRec_* face, const GridFontStyle& style, ImageRGBA& out, std::string& error);
