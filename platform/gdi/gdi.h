#pragma once
// Glyph drawing for the fonts of the device layer: a font chosen by face name, pixel height and
// weight, drawn anti-aliased into a 24-bit bitmap laid out like a top-down DIB section (rows of
// blue, green, red bytes, each row padded to four bytes), with the text metrics the callers read.
// A face that is not installed falls back to the closest one the system offers.

#include <cstdint>
#include <memory>
#include <vector>

namespace plat::gdi {

// What the callers read of a font's metrics, in pixels.
struct TextMetrics {
  int Height = 0;   // ascent + descent
  int Ascent = 0;
  int Descent = 0;
  int AveCharWidth = 0;
  int MaxCharWidth = 0;
};

// A top-down 24-bit picture; Pitch is the row length in bytes (a multiple of 4).
struct Dib24 {
  int Width = 0;
  int Height = 0;
  int Pitch = 0;
  std::vector<uint8_t> Pixels;
  Dib24(int width, int height);
  uint8_t* Row(int y) { return Pixels.data() + (size_t)y * Pitch; }
  const uint8_t* Row(int y) const { return Pixels.data() + (size_t)y * Pitch; }
  void Fill(uint32_t rgb);
};

class Font {
 public:
  // A font of the face (looked up by name), the em height in pixels (what a negative height asks
  // of CreateFont) and the weight (400 normal, 700 bold; 600 and above draw bold). Null, with a report, when no face at all
  // can be opened or the height is not positive.
  static std::unique_ptr<Font> Create(const char* face, int pixel_height, int weight);
  virtual ~Font() = default;
  virtual const TextMetrics& Metrics() const = 0;
  // The advance of one character in whole pixels.
  virtual int Advance(uint32_t code) = 0;
  // Draws one character with its cell's top-left corner at (x, y): the coverage blends the text
  // colour (0xRRGGBB) over what the bitmap holds; parts outside the bitmap are cut. Returns the
  // advance.
  virtual int Draw_Char(Dib24& dib, int x, int y, uint32_t code, uint32_t color) = 0;
  // The file the face came from (for reports and tests).
  virtual const char* File_Name() const = 0;
};

// Dots per inch of the screen, as GetDeviceCaps(LOGPIXELSY) answers it.
int Screen_Dpi();
// The system code page as the callers know them (932, 936, 949, 950, else 1252), from the locale.
unsigned System_Code_Page();
// (a * b) / c rounded to nearest, -1 when c is 0.
int Mul_Div(int a, int b, int c);

}  // namespace plat::gdi
