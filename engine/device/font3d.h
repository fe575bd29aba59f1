#pragma once
// Bitmap fonts for text drawn in the 3D view, and fonts of the system drawn glyph by glyph.
//
// Font3DDataClass loads a font picture, measures every glyph, packs the glyphs into one small
// texture and keeps each glyph's rectangle in it. A picture more than eight times as wide as high
// is a strip: glyphs 0..126 from the left, separated by columns without alpha. Any other picture is
// a grid of 16 x 16 cells, character i in column i % 16 and row i / 16.
//
// Font3DInstanceClass is a scaled use of a font with spacing rules and ready width, advance and
// height tables, which the 2D text renderer lays out.
//
// FontCharsClass is a system font of a face, point size and weight with a drawing surface, whose
// glyphs are drawn on demand into 16-bit alpha-coverage buffers.

#include <cstdint>
#include <memory>
#include <vector>

#include "Qflib/refcount.h"
#include "Qflib/wwstring.h"

class SurfaceClass;
class TextureClass;
namespace plat::gdi {
class Font;
struct Dib24;
}  // namespace plat::gdi

class Font3DDataClass : public RefCountedClass {
 public:
  // Loads the picture of the file (through the surface loader) and packs it.
  explicit Font3DDataClass(const char* file_name);
  // Packs a picture already in a surface; the name is kept as given, upper-cased.
  Font3DDataClass(const char* name, SurfaceClass* picture);
  ~Font3DDataClass() override;

  const StringClass& Get_Name() const { return Name; }
  TextureClass* Peek_Texture() const { return Texture; }
  float Char_U_Offset(uint8_t c) const { return UOffset[c]; }
  float Char_V_Offset(uint8_t c) const { return VOffset[c]; }
  float Char_U_Width(uint8_t c) const { return UWidth[c]; }
  float Char_V_Height() const { return VHeight; }
  uint8_t Char_Width(uint8_t c) const { return Width[c]; }
  uint8_t Char_Height() const { return CharHeight; }
  // Side of the packed texture in texels (0 when nothing was packed).
  unsigned Get_Packed_Size() const { return PackedSize; }

 private:
  void Load(SurfaceClass* picture);
  void Measure_Strip(SurfaceClass& picture, unsigned w, unsigned h);
  void Measure_Grid(SurfaceClass& picture, unsigned w, unsigned h);
  void Pack(SurfaceClass& picture, unsigned w, unsigned h);

  StringClass Name;
  TextureClass* Texture = nullptr;
  float UOffset[256] = {};
  float VOffset[256] = {};
  float UWidth[256] = {};
  float VHeight = 0.0f;
  uint8_t Width[256] = {};
  uint8_t CharHeight = 0;
  unsigned PackedSize = 0;
};

class Font3DInstanceClass : public RefCountedClass {
 public:
  // The shared font data of a name, as the asset manager hands it out (one reference for the
  // caller), or null. Filled by the asset manager when it starts.
  static Font3DDataClass* (*Find_Font_Data)(const char* name);

  // The font of the name, through Find_Font_Data.
  explicit Font3DInstanceClass(const char* font_name);
  // A use of font data already at hand (a reference is taken).
  explicit Font3DInstanceClass(Font3DDataClass* font);
  ~Font3DInstanceClass() override;

  void Set_Scale(float scale) {
    Scale = scale;
    Build_Cached_Tables();
  }
  void Set_Inter_Char_Spacing(float spacing) {
    InterCharSpacing = spacing;
    Build_Cached_Tables();
  }
  // 0 = proportional.
  void Set_Fixed_Spacing(float spacing) {
    FixedSpacing = spacing;
    Build_Cached_Tables();
  }
  void Build_Cached_Tables();

  Font3DDataClass* Peek_Font() const { return Font; }
  TextureClass* Peek_Texture() const;
  float Get_Scale() const { return Scale; }
  float Get_Space_Width() const { return SpaceWidth; }
  float Char_Width(uint16_t c) const { return c < 256 ? Widths[c] : 0.0f; }
  float Char_Spacing(uint16_t c) const { return c < 256 ? Advances[c] : 0.0f; }
  float Char_Height() const { return CharHeight; }
  // The character's rectangle in the font texture: u0, v0, u1, v1 (zero for codes above 255).
  void Char_UV(uint16_t c, float& u0, float& v0, float& u1, float& v1) const;

 private:
  void Init_Defaults();

  Font3DDataClass* Font = nullptr;
  float Scale = 1.0f;
  float SpaceWidth = 0.0f;
  float InterCharSpacing = 1.0f;
  float FixedSpacing = 0.0f;
  float Widths[256] = {};
  float Advances[256] = {};
  float CharHeight = 0.0f;
};

class FontCharsClass : public RefCountedClass {
 public:
  // One drawn glyph: its advance in pixels and its picture, Get_Char_Height rows of Width 16-bit
  // texels in A4R4G4B4 (white, alpha = coverage).
  struct GlyphData {
    uint16_t Code = 0;
    int Width = 0;
    std::vector<uint16_t> Pixels;
  };

  FontCharsClass();
  ~FontCharsClass() override;

  // Names the object "<face><size>" and makes the system font and its drawing surface. False, with
  // a report, when no font can be made; the object then draws nothing.
  bool Initialize(const char* face, int point_size, bool bold);
  bool Is_Font(const char* face, int point_size, bool bold) const;

  const StringClass& Get_Name() const { return FullName; }
  const StringClass& Get_Face_Name() const { return FaceName; }
  int Get_Point_Size() const { return PointSize; }
  bool Is_Bold() const { return Bold; }
  int Get_Char_Height() const { return CharHeight; }
  // The character set the font is made for, from the system code page.
  int Get_Char_Set() const { return CharSet; }
  // The glyph of a character, drawn the first time it is asked for; null before Initialize.
  const GlyphData* Get_Char_Data(uint16_t code);

  // The character set of a code page: 932 -> 128, 936 -> 134, 950 -> 136, 949 -> 129, else 1.
  static int Char_Set_Of_Code_Page(unsigned code_page);

 private:
  GlyphData* Draw_Glyph(uint16_t code);

  StringClass FullName;
  StringClass FaceName;
  int PointSize = 0;
  bool Bold = false;
  int CharHeight = 0;
  int CharSet = 1;
  std::unique_ptr<plat::gdi::Font> GdiFont;
  std::unique_ptr<plat::gdi::Dib24> Dib;
  std::vector<std::unique_ptr<GlyphData>> Buffers;
  GlyphData* AsciiTable[256] = {};
  // Codes from FirstUnicode to LastUnicode; empty while FirstUnicode > LastUnicode.
  std::vector<GlyphData*> UnicodeTable;
  uint16_t FirstUnicode = 0xFFFF;
  uint16_t LastUnicode = 0;
};
