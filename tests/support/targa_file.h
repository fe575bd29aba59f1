#pragma once
// A true-colour Targa file written from pixels in memory (bottom row first, as the format stores them;
// 32-bit pixels carry 8 alpha bits), for the tests that need a picture on disk. True when it was written.

#include <cstdint>
#include <string>
#include <vector>

#include "Qflib/targa.h"

namespace targafile {

inline bool Save_True_Colour(const std::string& path, int width, int height, int bits, std::vector<uint8_t> pixels) {
  TargaImageClass tga;
  tga.Get_Header().ImageType = TGA_TRUECOLOR;
  tga.Get_Header().Width = uint16_t(width);
  tga.Get_Header().Height = uint16_t(height);
  tga.Get_Header().PixelDepth = uint8_t(bits);
  tga.Get_Header().ImageDescriptor = bits == 32 ? 8 : 0;
  tga.Set_Image_Buffer(pixels.data());
  const bool saved = tga.Save(path.c_str(), TargaImageClass::TGAF_IMAGE, false) == TGA_OK;
  tga.Set_Image_Buffer(nullptr);
  return saved;
}

}  // namespace targafile
