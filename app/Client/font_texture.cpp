/*
 * Draws a string through a font into a scratch image and copies it into a square 16-bit texture
 * held by the object. A line wider than the texture is cut into pieces of Side pixels, stacked one
 * character height apart. Set_Text runs the whole path: measure, draw, choose the side, copy. The
 * scratch image is shared by all live FontTextureClass objects and freed with the last one, so its
 * content lasts only until the next Set_Text on any of them. A separate loader makes textures from
 * ini sections through a replaceable getter.
 */
#include "app/Client/font_texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Qflib/ini.h"
#include "base/report/debug_report.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "engine/math/vector_array.h"
#include "platform/kernel/byte_order.h"

namespace {

TextureClass* New_File_Texture(const char* name, unsigned mip_count, TextureFormat format, bool allow_compression) {
  return new TextureClass(name, nullptr, mip_count, format, allow_compression);
}

IniTextureGetterType IniTextureGetter = &New_File_Texture;
std::unique_ptr<FontImage> Scratch;
int LiveCount = 0;
int TexturesCreated = 0;
int ScratchesCreated = 0;

}  // namespace

int FontTextureClass::Get_Live_Count() { return LiveCount; }
// Null before the first Set_Text and after the last object is gone. A later Set_Text may replace
// the image, so the pointer must not be kept.
const FontImage* FontTextureClass::Peek_Scratch() { return Scratch.get(); }
int FontTextureClass::Get_Textures_Created() { return TexturesCreated; }
int FontTextureClass::Get_Scratches_Created() { return ScratchesCreated; }

FontTextureClass::FontTextureClass() {
  ++LiveCount;
  Replace_Texture(START_SIDE);
}

FontTextureClass::~FontTextureClass() {
  if (Texture != nullptr) Texture->Release_Ref();
  Texture = nullptr;
  delete[] String;
  if (--LiveCount == 0) Scratch.reset();
}

void FontTextureClass::Replace_Texture(int side) {
  if (Texture != nullptr) Texture->Release_Ref();
  Side = side;
  Texture = new TextureClass(static_cast<unsigned>(side), static_cast<unsigned>(side), TF_A4R4G4B4, 1,
                             TextureClass::POOL_MANAGED, false);
  ++TexturesCreated;
  // The wrapper can exist without a device texture. Dropping it here makes a null Texture the one
  // sign of failure that Set_Text has to test.
  if (Texture->Peek_D3D_Texture() == nullptr) {
    DEBUG_WARN("font", "cannot make a %d x %d text texture", side, side);
    Texture->Release_Ref();
    Texture = nullptr;
  }
}

bool FontTextureClass::Set_Text(Font32BitClass* font, const char* str, int rows) {
  FAIL_IF(str == nullptr);
  if (str == nullptr) str = "";
  // The shortcut needs a live texture, so a failed creation is retried with the same text. A call
  // with rows above 0 always redraws.
  if (Texture != nullptr && String != nullptr && std::strcmp(String, str) == 0 && Font == font && rows == 0) return false;

  const size_t length = std::strlen(str);
  char* copy = new char[length + 1];
  std::memcpy(copy, str, length + 1);
  delete[] String;
  String = copy;
  Font = font;

  int a = font != nullptr ? font->Get_String_Width(str) : 0;
  // A text without width (empty, or only blanks of a strip font, which has no blank glyph) is drawn
  // as a blank: the blank's width, or one nominal glyph when the font's blank has none.
  if (a < 1) a = font != nullptr ? font->Get_String_Width(" ") : 0;
  if (a < 1) a = font != nullptr ? font->Get_Nominal_Width() : 0;
  FAIL_IF(a <= 0 && "fw <= 0");
  if (a <= 0) a = 8;
  int fh = font != nullptr ? font->Get_Char_Height() : 0;
  FAIL_IF(fh <= 0 && "fh <= 0");
  // The height divides the side further down, so it must not stay 0.
  if (fh <= 0) fh = 8;
  if (a > FontImage::MAX_SIDE) {
    DEBUG_WARN("font", "a string of %d pixels is cut at %d", a, FontImage::MAX_SIDE);
    a = FontImage::MAX_SIDE;
  }
  TextWidth = a;
  TextHeight = fh;

  if (Scratch == nullptr || Scratch->Get_Width() < a || Scratch->Get_Height() < fh) {
    // Each dimension only grows: a 300 x 16 image asked for 100 x 32 becomes 300 x 32.
    const int width = Scratch != nullptr ? std::max(Scratch->Get_Width(), a) : a;
    const int height = Scratch != nullptr ? std::max(Scratch->Get_Height(), fh) : fh;
    Scratch = std::make_unique<FontImage>(width, height);
    ++ScratchesCreated;
  }
  Scratch->Clear();
  if (font != nullptr) font->Draw_String(str, *Scratch);

  int pieces = 0;
  if (rows > 0) {
    // The product is taken in 64 bits and capped before rounding, so a large row count cannot
    // overflow. Five rows of 20 pixels need 100, which gives 128.
    int side = Next_Power_Of_Two(static_cast<int>(std::min<long long>(static_cast<long long>(rows) * fh, MAX_SIDE)));
    side = std::clamp(side, 1, MAX_SIDE);
    if (side != Side || Texture == nullptr) Replace_Texture(side);
    pieces = rows;
  } else {
    int side = Next_Power_Of_Two(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(a) * fh))));
    // Only whole rows count. For 200 x 20 the area suggests 64, but 64 / 20 is 3 rows and 3 * 64 =
    // 192 falls short of 200, so the side becomes 128. The loop serves narrow, tall text whose
    // side is still below one row.
    if (side * (side / fh) < a) side *= 2;
    while (side < fh) side *= 2;
    if (side > MAX_SIDE) {
      DEBUG_WARN("font", "a text texture of %d pixels is held at %d", side, MAX_SIDE);
      side = MAX_SIDE;
    }
    if (Texture == nullptr || Side < side) Replace_Texture(side);
    // A larger texture from an earlier text is kept, so the count uses Side and not side: 300
    // pixels at Side 128 make 3 pieces.
    pieces = a / Side + (a % Side != 0 ? 1 : 0);
  }
  if (Texture == nullptr) return true;

  SurfaceClass* level = Texture->Get_Surface_Level(0);
  if (level == nullptr) return true;
  SurfaceClass::SurfaceDescription desc;
  level->Get_Description(desc);
  int pitch = 0;
  uint8_t* bits = static_cast<uint8_t*>(level->Lock(&pitch));
  if (bits != nullptr) {
    const int tex_w = static_cast<int>(desc.Width), tex_h = static_cast<int>(desc.Height);
    bool cut = false;
    for (int i = 0; i < pieces && i * Side < a; ++i) {
      const int x0 = i * Side, width = std::min({a - x0, Side, tex_w}), y0 = i * fh;
      for (int y = 0; y < fh; ++y) {
        if (y0 + y >= tex_h) {
          cut = true;
          break;
        }
        uint8_t* row = bits + static_cast<ptrdiff_t>(y0 + y) * pitch;
        for (int x = 0; x < width; ++x) bytes::Put_LE16(row + x * 2, Scratch->Get_Pixel(x0 + x, y));
      }
    }
    level->Unlock();
    if (cut) DEBUG_WARN("font", "\"%.32s\": the text does not fit its %d x %d texture; the rest is left out", str, tex_w, tex_h);
  }
  level->Release_Ref();
  return true;
}

IniTextureGetterType Set_Ini_Texture_Getter(IniTextureGetterType getter) {
  IniTextureGetterType previous = IniTextureGetter;
  // Null restores the default, so Load_Texture_From_Ini can call the pointer without a test.
  IniTextureGetter = getter != nullptr ? getter : &New_File_Texture;
  return previous;
}

TextureClass* Load_Texture_From_Ini(const INIClass& ini, const char* section) {
  StringClass name;
  ini.Get_String(name, section, "File", "default.tga");
  if (name.Is_Empty()) name = "default.tga";
  TextureClass* texture = IniTextureGetter(name.Peek_Buffer(), 0, TF_UNKNOWN, true);
  if (texture != nullptr && !ini.Get_Bool(section, "TextureWrap", true)) {
    texture->Set_U_Addr_Mode(TextureClass::ADDRESS_CLAMP);
    texture->Set_V_Addr_Mode(TextureClass::ADDRESS_CLAMP);
  }
  return texture;
}
