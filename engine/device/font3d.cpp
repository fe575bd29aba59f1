/*
 * Builds glyph tables and textures for text, from a font picture or from a system font. For a
 * picture, Load measures each glyph as a fraction of the picture and Pack copies the glyphs into a
 * square texture, rewriting the same tables as fractions of that texture. Font3DInstanceClass then
 * derives scaled widths, advances and a height from the shared data, and rebuilds them after each
 * change of a setting. FontCharsClass works apart from these: after Initialize it draws a glyph on
 * first request, keeps it, and returns the same pointer from then on.
 */
#include "engine/device/font3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/report/debug_report.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "platform/gdi/gdi.h"

// ---------------------------------------------------------------------------------------------
// Font3DDataClass

Font3DDataClass::Font3DDataClass(const char* file_name) {
  Name = file_name ? file_name : "";
  Name.To_Upper();
  SurfaceClass* picture = new SurfaceClass(file_name ? file_name : "");
  Load(picture);
  // Load only borrows the picture and Pack copies the glyphs out of it, so the reference from new
  // is given back here.
  picture->Release_Ref();
}

// The caller keeps its own reference to the picture. A null picture leaves a named font with zero
// tables and no texture.
Font3DDataClass::Font3DDataClass(const char* name, SurfaceClass* picture) {
  Name = name ? name : "";
  Name.To_Upper();
  Load(picture);
}

Font3DDataClass::~Font3DDataClass() {
  if (Texture) Texture->Release_Ref();
}

// Measuring has to come before packing, since Pack finds the glyphs through the tables that
// measuring fills. An early return leaves Texture null and the tables at zero.
void Font3DDataClass::Load(SurfaceClass* picture) {
  if (!picture) return;
  SurfaceClass::SurfaceDescription desc;
  picture->Get_Description(desc);
  if (!desc.Width || !desc.Height) {
    DEBUG_WARN("font", "font picture %s is empty", Name.Peek_Buffer());
    return;
  }
  // Exactly eight times as wide is still a grid: 1024 x 128 is measured as cells, 1025 x 128 as a
  // strip.
  if (desc.Width > 8 * desc.Height)
    Measure_Strip(*picture, desc.Width, desc.Height);
  else
    Measure_Grid(*picture, desc.Width, desc.Height);
  Pack(*picture, desc.Width, desc.Height);
}

// Each unbroken run of solid columns is one glyph, given to the codes in order from 0. A glyph
// with an empty column inside it would therefore count as two and shift every later code by one.
// When the picture runs out, the remaining codes get width 0, as do 127 to 255, which are not
// visited.
void Font3DDataClass::Measure_Strip(SurfaceClass& picture, unsigned w, unsigned h) {
  VHeight = 1.0f;
  CharHeight = (uint8_t)std::min(h, 255u);
  std::vector<bool> solid(w);
  for (unsigned x = 0; x < w; ++x) solid[x] = !picture.Is_Transparent_Column(x);
  unsigned x = 0;
  for (int c = 0; c <= 126; ++c) {
    while (x < w && !solid[x]) ++x;
    const unsigned first = x;
    while (x < w && solid[x]) ++x;
    const unsigned run = x - first;
    UOffset[c] = run ? float(first) / float(w) : 0.0f;
    VOffset[c] = 0.0f;
    UWidth[c] = float(run) / float(w);
    // The pixel width is held to 255 to fit its byte; UWidth keeps the full run.
    Width[c] = (uint8_t)std::min(run, 255u);
  }
}

// The first loop gives every code its whole cell, and the second narrows it to the columns that
// have something in them. Only the horizontal extent is narrowed: VOffset and VHeight stay those
// of the cell, so glyphs keep their height relative to each other.
void Font3DDataClass::Measure_Grid(SurfaceClass& picture, unsigned w, unsigned h) {
  VHeight = 1.0f / 16.0f;
  CharHeight = (uint8_t)std::min(h / 16, 255u);
  for (int c = 0; c < 256; ++c) {
    UOffset[c] = float(c % 16) / 16.0f;
    VOffset[c] = float(c / 16) / 16.0f;
    UWidth[c] = 1.0f / 16.0f;
    Width[c] = (uint8_t)std::min(w / 16, 255u);
  }
  for (int c = 0; c < 256; ++c) {
    SurfaceClass::Point min, max;
    // Adding 0.5 before the cut to int rounds to the nearest pixel. In a 256 x 256 picture code 65
    // is in column 1, row 4, so its cell starts at (16, 64).
    min.X = int(float(w) * UOffset[c] + 0.5f);
    min.Y = int(float(h) * VOffset[c] + 0.5f);
    max.X = min.X + int(float(w) * UWidth[c] + 0.5f);
    max.Y = min.Y + int(float(h) * VHeight + 0.5f);
    const int cell_left = min.X;
    picture.Find_Opaque_Bounds(min, max);
    // Bounds that have crossed mean that nothing opaque was found in the cell.
    const bool empty = max.X < min.X || max.Y < min.Y;
    // Both bounds are inclusive, hence the + 1: columns 18 to 25 give width 8. Codes above 128 get
    // width 0 even when their cell has a picture.
    const int width = (c > 128 || empty) ? 0 : max.X - min.X + 1;
    const int left = empty ? cell_left : min.X;
    UOffset[c] = float(left) / float(w);
    UWidth[c] = float(width) / float(w);
    Width[c] = (uint8_t)std::min(width, 255);
  }
}

namespace {

struct SourceRect {
  int X, Y, W, H;
};

// Turns a glyph's fractions back into picture pixels. Rounding matters because a stored 7/100
// times 100 may come out slightly below 7 and would otherwise be cut to 6.
SourceRect Source_Of(float u0, float v0, float uw, float vh, unsigned w, unsigned h) {
  return {int(float(w) * u0 + 0.5f), int(float(h) * v0 + 0.5f), int(float(w) * uw + 0.5f), int(float(h) * vh + 0.5f)};
}

}  // namespace

// Replaces the tables in place, so it can run only once after a measurement; a second run would
// read texture fractions as picture fractions. Glyphs are laid left to right in code order, in
// rows one glyph height apart.
void Font3DDataClass::Pack(SurfaceClass& picture, unsigned w, unsigned h) {
  // The side of the packed texture: 256 for pictures at least that wide, else 128, doubled while
  // the glyphs would not fit (rather than drawing later rows over the last one).
  auto fits = [&](int side) {
    // This dry run has to place glyphs by the same rules as the copy loop below, or the chosen
    // side would not match the real layout.
    int pen_x = 0, pen_y = 0;
    for (int c = 0; c < 256; ++c) {
      const SourceRect r = Source_Of(UOffset[c], VOffset[c], UWidth[c], VHeight, w, h);
      if (r.W == 0) continue;
      if (r.W > side || r.H > side) return false;
      if (pen_x + r.W > side) {
        pen_y += r.H;
        pen_x = 0;
      }
      if (pen_y + r.H > side) return false;
      pen_x += r.W;
    }
    return true;
  };
  int side = w >= 256 ? 256 : 128;
  while (!fits(side) && side < 2048) side *= 2;
  if (!fits(side))
    DEBUG_WARN("font", "the glyphs of %s do not fit a %d x %d texture; the last row is drawn over", Name.Peek_Buffer(),
               side, side);

  SurfaceClass* packed = new SurfaceClass(side, side, TF_A4R4G4B4);
  packed->Clear();
  int pen_x = 0, pen_y = 0;
  for (int c = 0; c < 256; ++c) {
    // Reads the entry before it is overwritten further down. VHeight has to stay a fraction of the
    // picture until the loop ends, because every glyph's source rectangle is computed from it.
    const SourceRect r = Source_Of(UOffset[c], VOffset[c], UWidth[c], VHeight, w, h);
    if (r.W != 0) {
      if (pen_x + r.W > side) {
        // A new row starts at pen_y + H and ends at pen_y + 2H. With side 256 and height 16, a pen
        // at 224 moves to 240, but a pen at 240 stays there.
        if (pen_y + 2 * r.H <= side) pen_y += r.H;
        pen_x = 0;
      }
      packed->Copy(pen_x, pen_y, r.X, r.Y, r.W, r.H, &picture);
    }
    UOffset[c] = float(pen_x) / float(side);
    VOffset[c] = float(pen_y) / float(side);
    // A glyph wider than the texture keeps the part that was copied into it, and the pen stops at
    // the texture's edge.
    UWidth[c] = std::min(UWidth[c] * float(w) / float(side), 1.0f - UOffset[c]);
    pen_x = std::min(pen_x + r.W, side);
  }
  // Rows only move down while a whole glyph height fits below, so only glyphs taller than the
  // texture (all on its first row) reach past its edge; they keep the part that fits.
  VHeight = std::min(VHeight * float(h) / float(side), 1.0f);
  PackedSize = side;
  Texture = new TextureClass(packed, 1);
  packed->Release_Ref();
}

// ---------------------------------------------------------------------------------------------
// Font3DInstanceClass

Font3DDataClass* (*Font3DInstanceClass::Find_Font_Data)(const char* name) = nullptr;

// Find_Font_Data hands over a reference, so none is added here, unlike in the constructor that
// takes the font itself. The destructor releases one in both cases. Without a font the object
// still works, with all sizes zero.
Font3DInstanceClass::Font3DInstanceClass(const char* font_name) {
  if (Find_Font_Data) Font = Find_Font_Data(font_name);
  if (!Font) DEBUG_WARN("font", "no font data for %s", font_name ? font_name : "(null)");
  Init_Defaults();
}

Font3DInstanceClass::Font3DInstanceClass(Font3DDataClass* font) : Font(font) {
  if (Font) Font->Add_Ref();
  Init_Defaults();
}

Font3DInstanceClass::~Font3DInstanceClass() {
  if (Font) Font->Release_Ref();
}

void Font3DInstanceClass::Init_Defaults() {
  Scale = 1.0f;
  InterCharSpacing = 1.0f;
  FixedSpacing = 0.0f;
  // A space is half as wide as an H, rounded down: an H of 9 pixels gives 4. It has to be set
  // before the tables are built, as they read it.
  SpaceWidth = Font ? std::floor(float(Font->Char_Width('H')) / 2.0f) : 0.0f;
  Build_Cached_Tables();
}

TextureClass* Font3DInstanceClass::Peek_Texture() const { return Font ? Font->Peek_Texture() : nullptr; }

void Font3DInstanceClass::Build_Cached_Tables() {
  for (int c = 0; c < 256; ++c) {
    // Code 32 takes SpaceWidth instead of the measured width, which is 0 for an empty cell.
    const float a = c == 32 ? SpaceWidth : (Font ? float(Font->Char_Width((uint8_t)c)) : 0.0f);
    Widths[c] = a * Scale;
    // Width 8, spacing 1 and scale 2 give a width of 16 and an advance of 18. A fixed spacing of
    // 10 gives an advance of 20 for every code.
    Advances[c] = FixedSpacing == 0.0f ? (a + InterCharSpacing) * Scale : FixedSpacing * Scale;
  }
  CharHeight = Font ? std::floor(float(Font->Char_Height()) * Scale) : 0.0f;
}

// Codes are checked before they are narrowed to a byte; otherwise 0x141 would show the glyph of
// 0x41. Scale plays no part, as the rectangle is in texture fractions.
void Font3DInstanceClass::Char_UV(uint16_t c, float& u0, float& v0, float& u1, float& v1) const {
  if (!Font || c > 255) {
    u0 = v0 = u1 = v1 = 0.0f;
    return;
  }
  u0 = Font->Char_U_Offset((uint8_t)c);
  v0 = Font->Char_V_Offset((uint8_t)c);
  u1 = u0 + Font->Char_U_Width((uint8_t)c);
  v1 = v0 + Font->Char_V_Height();
}

// ---------------------------------------------------------------------------------------------
// FontCharsClass

FontCharsClass::FontCharsClass() = default;
// Defined here rather than in the header, where Font and Dib24 are only declared: the unique_ptr
// members need the complete types to destroy them.
FontCharsClass::~FontCharsClass() = default;

int FontCharsClass::Char_Set_Of_Code_Page(unsigned code_page) {
  switch (code_page) {
    case 932: return 128;  // Shift-JIS
    case 936: return 134;  // GB2312
    case 950: return 136;  // Big5
    case 949: return 129;  // Hangeul
    default: return 1;
  }
}

bool FontCharsClass::Initialize(const char* face, int point_size, bool bold) {
  FullName.Format("%s%d", face ? face : "", point_size);
  FaceName = face ? face : "";
  PointSize = point_size;
  Bold = bold;
  CharSet = Char_Set_Of_Code_Page(plat::gdi::System_Code_Page());
  // A point is 1/72 inch, so 12 points at 96 dots per inch make 16 pixels.
  const int pixel_height = plat::gdi::Mul_Div(point_size, plat::gdi::Screen_Dpi(), 72);
  GdiFont = plat::gdi::Font::Create(FaceName.Peek_Buffer(), pixel_height, bold ? 700 : 400);
  // The name, size and weight stay set after a failure, but with no GdiFont Get_Char_Data returns
  // null for every code.
  if (!GdiFont) {
    DEBUG_WARN("font", "system font %s could not be made", FullName.Peek_Buffer());
    CharHeight = 0;
    Dib.reset();
    return false;
  }
  const int side = std::max(2 * point_size, 1);
  Dib = std::make_unique<plat::gdi::Dib24>(side, side);
  CharHeight = GdiFont->Metrics().Height;
  return true;
}

bool FontCharsClass::Is_Font(const char* face, int point_size, bool bold) const {
  return face && FaceName.Compare_No_Case(face) == 0 && PointSize == point_size && Bold == bold;
}

// Codes below 256 have a fixed table; the others share one that spans the lowest to the highest
// code asked for so far. A null slot inside that span is a code not drawn yet.
const FontCharsClass::GlyphData* FontCharsClass::Get_Char_Data(uint16_t code) {
  if (!GdiFont || !Dib) return nullptr;
  if (code < 256) {
    if (!AsciiTable[code]) AsciiTable[code] = Draw_Glyph(code);
    return AsciiTable[code];
  }
  if (FirstUnicode <= LastUnicode && code >= FirstUnicode && code <= LastUnicode &&
      UnicodeTable[code - FirstUnicode])
    return UnicodeTable[code - FirstUnicode];
  GlyphData* glyph = Draw_Glyph(code);
  // Widens the span just enough to take in the new code: 0x4E00 to 0x4E02 plus 0x4E10 makes 17
  // slots. The old entries are copied at their new distance from the first code.
  const uint16_t first = FirstUnicode <= LastUnicode ? std::min(FirstUnicode, code) : code;
  const uint16_t last = FirstUnicode <= LastUnicode ? std::max(LastUnicode, code) : code;
  std::vector<GlyphData*> table(size_t(last - first) + 1, nullptr);
  for (size_t i = 0; FirstUnicode <= LastUnicode && i < UnicodeTable.size(); ++i)
    table[FirstUnicode - first + i] = UnicodeTable[i];
  table[code - first] = glyph;
  UnicodeTable.swap(table);
  FirstUnicode = first;
  LastUnicode = last;
  return glyph;
}

FontCharsClass::GlyphData* FontCharsClass::Draw_Glyph(uint16_t code) {
  // All glyphs are drawn on the same surface, so what the previous one left must be wiped first.
  Dib->Fill(0);
  const int advance = GdiFont->Draw_Char(*Dib, 0, 0, code, 0xFFFFFF);
  auto glyph = std::make_unique<GlyphData>();
  glyph->Code = code;
  glyph->Width = std::clamp(advance, 0, Dib->Width);
  const int rows = std::min(CharHeight, Dib->Height);
  // 0x0FFF is white with zero alpha. The buffer always has CharHeight rows, and rows beyond the
  // drawing surface stay transparent.
  glyph->Pixels.assign(size_t(glyph->Width) * std::max(CharHeight, 0), 0x0FFF);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = Dib->Row(y);
    for (int x = 0; x < glyph->Width; ++x) {
      // The character is drawn in white, so one of the three bytes of a pixel is enough as
      // coverage. Its top four bits become the alpha: 0x80 gives 0x8FFF.
      const unsigned cover = row[x * 3 + 1];
      glyph->Pixels[size_t(y) * glyph->Width + x] = uint16_t(((cover >> 4) << 12) | 0x0FFF);
    }
  }
  // Buffers owns the glyphs and the tables only point at them. When the vector grows it moves the
  // owning pointers, not the glyphs, so addresses already handed out stay valid.
  Buffers.push_back(std::move(glyph));
  return Buffers.back().get();
}
