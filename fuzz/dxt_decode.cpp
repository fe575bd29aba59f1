// Pixel data as the device and the helper library read it: DXT blocks (and the other handled
// formats) decoded over a whole surface and over a rectangle of it, and encoded back.

#include <algorithm>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/d3dx8/pixel_codec.h"

namespace {

constexpr D3DFORMAT FORMATS[] = {D3DFMT_DXT1,     D3DFMT_DXT2,     D3DFMT_DXT3,     D3DFMT_DXT4,
                                 D3DFMT_DXT5,     D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8,
                                 D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
                                 D3DFMT_A8,       D3DFMT_L8,       D3DFMT_A8L8,     D3DFMT_V8U8};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t choice = in.Byte();
  // Block formats come first and take most inputs.
  const D3DFORMAT format = FORMATS[choice < 0xC0 ? choice % 5 : choice % (sizeof(FORMATS) / sizeof(FORMATS[0]))];
  const UINT width = 1 + in.Byte() % 64;
  const UINT height = 1 + in.Byte() % 64;
  const UINT x0 = in.Byte() % width, y0 = in.Byte() % height;
  const UINT x1 = x0 + 1 + in.Byte() % (width - x0), y1 = y0 + 1 + in.Byte() % (height - y0);

  const size_t pitch = plat::d3dx8::Row_Bytes(format, width);
  const UINT rows = plat::d3dx8::Row_Count(format, height);
  FUZZ_CHECK(pitch > 0 && rows > 0);
  // The surface holds exactly its rows: the input's bytes, then zeros.
  std::vector<uint8_t> bits(pitch * rows, 0);
  std::copy_n(in.Rest(), std::min(in.Rest_Size(), bits.size()), bits.begin());

  std::vector<uint32_t> whole(size_t(width) * height);
  plat::d3dx8::Decode_Rect(format, bits.data(), pitch, width, height, 0, 0, width, height, whole.data());
  std::vector<uint32_t> part(size_t(x1 - x0) * (y1 - y0));
  plat::d3dx8::Decode_Rect(format, bits.data(), pitch, width, height, x0, y0, x1, y1, part.data());
  // A rectangle reads as the same pixels of the whole.
  for (UINT y = y0; y < y1; ++y)
    for (UINT x = x0; x < x1; ++x) FUZZ_CHECK(part[size_t(y - y0) * (x1 - x0) + (x - x0)] == whole[size_t(y) * width + x]);
  plat::d3dx8::Encode_Rect(format, bits.data(), pitch, width, height, x0, y0, x1, y1, part.data());
  if (plat::d3dx8::Is_Block_Format(format) && in.Rest_Size() >= 16) {
    uint32_t block[16];
    plat::d3dx8::Decode_Block(format, in.Rest(), block);
  }
  return 0;
}
