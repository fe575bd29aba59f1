#pragma once
// Bitmap fonts: every font of the interface is cut out of one picture, either a strip (wider than
// 8 times its height, the glyphs of characters 33..255 side by side, parted by fully transparent
// columns) or a grid of 16 x 16 cells (character c in column c mod 16, row c div 16). A font
// measures strings in pixels or in layout units and copies the glyphs of a string side by side into
// a picture. With "-FONTDUMP" on the command line every font writes its metrics into
// "fontdump.ini".
//
// Text is Windows-1252: every byte 1..255 is one character; measures index by the unsigned byte.
//
// Pictures reach the fonts through a loader hook (at start the Targa reader, through the file
// factory, converted to A4R4G4B4), so fonts are cut and measured without a device. The display
// size, against which pixel measures turn into layout units, comes from a second hook.

#include <cstdint>
#include <utility>
#include <vector>

#include "Qflib/refcount.h"
#include "Qflib/wwstring.h"

// A picture in A4R4G4B4 pixels (alpha in the top 4 bits), top row first. Every operation clips to
// the picture, so no call reads or writes outside it.
class FontImage {
 public:
  FontImage() = default;
  // A picture of the size cleared to zero; a negative size, or one beyond MAX_SIDE, gives an empty one.
  FontImage(int width, int height);
  // From 8-bit red, green, blue, alpha bytes in rows (each channel keeps its top 4 bits).
  static FontImage From_RGBA(int width, int height, const uint8_t* rgba);

  static constexpr int MAX_SIDE = 16384;

  int Get_Width() const { return Width; }
  int Get_Height() const { return Height; }
  bool Is_Empty() const { return Width == 0 || Height == 0; }
  uint16_t Get_Pixel(int x, int y) const;  // 0 outside
  void Set_Pixel(int x, int y, uint16_t value);
  static int Alpha(uint16_t pixel) { return pixel >> 12; }

  void Clear();
  // True when no pixel of the column has alpha (a column outside the picture is transparent).
  bool Is_Transparent_Column(int x) const;
  // Shrinks the rectangle [left, right) x [top, bottom), clipped to the picture, to the inclusive
  // bounds of its pixels with alpha; false (the corners untouched) when it holds none.
  bool Find_Opaque_Bounds(int& left, int& top, int& right, int& bottom) const;
  // Copies a rectangle of the source to (dst_x, dst_y), clipped to both pictures.
  void Copy(int dst_x, int dst_y, int src_x, int src_y, int width, int height, const FontImage& source);

 private:
  int Width = 0;
  int Height = 0;
  std::vector<uint16_t> Pixels;
};

// Reads the picture of a font file; false when it cannot be read.
using FontImageLoaderType = bool (*)(const char* filename, FontImage& image);
// The loader in place at start: a Targa picture read through the file factory, converted to A4R4G4B4.
bool Load_Font_Picture(const char* filename, FontImage& image);
FontImageLoaderType Set_Font_Image_Loader(FontImageLoaderType loader);
// The display mode in pixels; without a hook the layout size 640 x 480. The program's start-up installs
// it once the display is up.
using FontDisplaySizeType = void (*)(int& width, int& height);
FontDisplaySizeType Set_Font_Display_Size_Hook(FontDisplaySizeType hook);
FontDisplaySizeType Get_Font_Display_Size_Hook();
void Get_Font_Display_Size(int& width, int& height);

class FontBaseClass {
 public:
  virtual ~FontBaseClass() = default;
  virtual int Get_Char_Width(unsigned char /*ch*/) { return 0; }
  virtual int Get_String_Width(const char* /*str*/) { return 0; }
  virtual int Get_Nominal_Width() { return 0; }
  virtual int Get_Char_Height() { return 0; }
  virtual std::pair<int, int> Get_Origin() { return {0, 0}; }
  virtual void Set_Spacing(int /*spacing*/) {}
  // Kept for fonts that answer per-character queries; bitmap fonts have none.
  virtual int Get_Query(int /*value*/) { return 0; }
};

class Font32BitClass : public FontBaseClass, public RefCountedClass {
 public:
  // Width, top offset and bottom offset of each cell of the last grid font measured.
  struct GridMetrics {
    uint8_t Width = 0;
    uint8_t Top = 0;
    uint8_t Bottom = 0;
  };

  Font32BitClass();
  Font32BitClass(const char* filename, int spacing, float scale);
  ~Font32BitClass() override = default;

  int Get_Char_Width(unsigned char ch) override { return CharWidths[ch] + Spacing; }
  int Get_String_Width(const char* str) override;
  int Get_Nominal_Width() override { return CharWidths[static_cast<unsigned char>('H')]; }
  int Get_Char_Height() override { return CharHeight; }
  void Set_Spacing(int spacing) override { Spacing = spacing; }

  float Get_String_Width_Scaled(const char* str, float layout_width);
  float Get_Char_Width_Scaled(unsigned char ch, float layout_width);
  float Get_Char_Height_Scaled(float layout_height);

  // Cuts the glyphs out of a picture read through the loader hook.
  void Load_Font_Art(const char* filename);
  // The same for a picture in memory (the loader's result).
  void Load_Font_Image(FontImage image);
  // Copies the glyphs of the string side by side into the picture's top rows.
  void Draw_String(const char* str, FontImage& destination) const;
  // Writes this font's section of "fontdump.ini" (what "-FONTDUMP" does at construction).
  bool Dump_Metrics() const;

  bool Has_Glyphs() const { return !Glyphs.Is_Empty(); }
  const FontImage& Get_Glyph_Image() const { return Glyphs; }
  const char* Get_Name() const { return Name.Peek_Buffer(); }
  float Get_Scale() const { return Scale; }
  int Get_Spacing() const { return Spacing; }
  // The glyph rectangle of a character in pixels of the picture: x, y, width (height: the character height).
  void Get_Glyph_Rect(unsigned char ch, int& x, int& y, int& width) const;

  static const GridMetrics& Get_Grid_Metrics(int ch) { return LastGrid[ch & 0xFF]; }

  // The widest glyph a character width (one byte) can hold; wider runs are cut there.
  static constexpr int MAX_CHAR_WIDTH = 255;

 private:
  void Cut_Strip();
  void Cut_Grid();
  void Measure_Grid_Glyphs();

  FontImage Glyphs;
  float Left[256] = {};
  float Top[256] = {};
  float Width[256] = {};
  float GlyphHeight = 0.0f;
  float Scale = 1.0f;
  float RefWidth = 640.0f;
  float RefHeight = 480.0f;
  uint8_t CharWidths[256] = {};
  uint8_t CharHeight = 1;
  int Spacing = 0;
  int DefaultSpacing = 0;
  StringClass Name;

  static GridMetrics LastGrid[256];
};
