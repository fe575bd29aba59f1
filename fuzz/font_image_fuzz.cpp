// Font pictures: the input gives a picture's width and height (one byte each, times a factor) and
// its A4R4G4B4 pixels; the font is cut from it (strip or grid by its shape), the rest of the input
// is measured, split and drawn into a small picture, and the widths must add up.

#include <cstring>
#include <string>

#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/split_string.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int width = 1 + in.Byte() * (1 + in.Byte() % 8);
  const int height = 1 + in.Byte() % 64;
  const int spacing = static_cast<int8_t>(in.Byte()) % 8;
  FontImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t b = in.Byte();
      image.Set_Pixel(x, y, static_cast<uint16_t>(b << 8 | b));
    }
  }
  Font32BitClass font;
  font.Set_Spacing(spacing);
  font.Load_Font_Image(std::move(image));
  FUZZ_CHECK(font.Get_Char_Height() >= 1 && font.Get_Char_Height() <= 255);

  const std::string text(reinterpret_cast<const char*>(in.Rest()), strnlen(reinterpret_cast<const char*>(in.Rest()), in.Rest_Size()));
  int sum = 0;
  for (unsigned char c : text) {
    FUZZ_CHECK(font.Get_Char_Width(c) - spacing <= Font32BitClass::MAX_CHAR_WIDTH);
    sum += font.Get_Char_Width(c);
  }
  if (spacing < 0) sum -= spacing;  // once, also for an empty string
  FUZZ_CHECK(font.Get_String_Width(text.c_str()) == sum);

  FontImage out(64, 16);
  font.Draw_String(text.c_str(), out);
  SplitStringClass split(&font, text.c_str(), 40.0f, static_cast<int>(text.size() / 2));
  FUZZ_CHECK(split.Get_Cursor_Line() < split.Get_Line_Count() || split.Get_Line_Count() == 0);
  return 0;
}
