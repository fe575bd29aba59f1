#pragma once
// Font pictures drawn with FreeType from a TrueType face: strip fonts (the glyphs of characters
// 33..126 side by side, parted by one fully transparent column) and 16 x 16 grid fonts (character c
// in cell c mod 16, c div 16). Used by the sample set and by the font tests, which draw their fonts
// at test time.

#include <string>

#include "tools/targa_writer.h"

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
// A grid of 16 x 16 cells of cell_size pixels; characters 33..126 drawn on each cell's baseline.
bool Draw_Grid_Font(FT_FaceRec_* face, int pixel_size, int cell_size, ImageRGBA& out, std::string& error);
