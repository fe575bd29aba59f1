#pragma once
// FontTextureClass: one string rendered with one bitmap font into a square A4R4G4B4 texture, so a
// text object can draw the whole string with a few quads. The string is first drawn into a scratch
// picture shared by all text textures, then cut into pieces of the texture's width that are stacked
// as rows of the texture (piece i at row i x character height).
//
// With rows = 0 the side is the smallest power of two near the square root of the string's area
// that holds it; a texture only grows then (a shorter string reuses the larger texture). With a row
// count the side is the power of two that holds that many rows, exactly. Sides stop at MAX_SIDE and
// strings at FontImage::MAX_SIDE pixels; what lies beyond is reported and left out.
//
// A texture that cannot be made leaves the object without one; later renders draw nothing.

#include "app/Client/interface/font32bit.h"
#include "engine/device/formatconv.h"

class INIClass;
class TextureClass;

class FontTextureClass {
 public:
  static constexpr int START_SIDE = 32;
  static constexpr int MAX_SIDE = 2048;

  FontTextureClass();
  ~FontTextureClass();
  FontTextureClass(const FontTextureClass&) = delete;
  FontTextureClass& operator=(const FontTextureClass&) = delete;

  // Renders the string (null as empty, with a report); false when the same string and font were
  // already rendered with rows 0 and nothing had to be done.
  bool Set_Text(Font32BitClass* font, const char* str, int rows);

  TextureClass* Peek_Texture() const { return Texture; }
  // The string and font of the last render (null before the first).
  const char* Peek_String() const { return String; }
  const Font32BitClass* Peek_Font() const { return Font; }
  int Get_Side() const { return Side; }
  // The string's width and height in pixels of the last render.
  int Get_Text_Width() const { return TextWidth; }
  int Get_Text_Height() const { return TextHeight; }

  static int Get_Live_Count();
  static const FontImage* Peek_Scratch();
  static int Get_Textures_Created();
  static int Get_Scratches_Created();

 private:
  void Replace_Texture(int side);

  int Side = START_SIDE;
  char* String = nullptr;  // owned copy, null before the first render
  const Font32BitClass* Font = nullptr;
  TextureClass* Texture = nullptr;
  int TextWidth = 0;
  int TextHeight = 0;
};

// Textures named in INI sections (the decal materials): the key "File" (default "default.tga") names
// the texture, fetched through the texture getter with a reference for the caller; unless
// "TextureWrap" is true (the default) its U and V address modes clamp.
TextureClass* Load_Texture_From_Ini(const INIClass& ini, const char* section);
// Where those textures come from (the asset manager installs its shared-texture lookup); the
// default makes a new texture of the file, loaded on first use.
using IniTextureGetterType = TextureClass* (*)(const char* name, unsigned mip_count, TextureFormat format,
                                               bool allow_compression);
IniTextureGetterType Set_Ini_Texture_Getter(IniTextureGetterType getter);
