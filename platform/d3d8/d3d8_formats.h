#pragma once
// Pixel formats of the 3D device: sizes, the usages each format allows, and conversion of
// surface memory to and from 32-bit 0xAARRGGBB pixels (DXT decoding included).

#include "platform/d3d8/d3d8.h"

namespace plat::d3d8 {

struct FormatInfo {
  D3DFORMAT Format;
  const char* Name;
  uint8_t BytesPerPixel;  // 0 for block-compressed formats
  uint8_t BlockBytes;     // bytes of a 4 x 4 block (DXT), else 0
  bool Texture;           // usable as a texture
  bool RenderTarget;      // usable as a render target
  bool Depth;             // a depth(-stencil) format
  bool Stencil;           // the depth format has stencil bits
  bool Display;           // usable as a display / back-buffer format
};

// The format's record, or null for a format the device does not know.
const FormatInfo* Find_Format(D3DFORMAT format);

bool Is_DXT(D3DFORMAT format);
// Bytes from one row (or row of 4 x 4 blocks) to the next, with rows packed tightly.
UINT Row_Pitch(D3DFORMAT format, UINT width);
// Number of rows (or rows of blocks).
UINT Row_Count(D3DFORMAT format, UINT height);
// Byte size of a width x height surface; 0 for unknown formats.
UINT Surface_Bytes(D3DFORMAT format, UINT width, UINT height);

// Converts width x height pixels of a surface (rows `pitch` bytes apart) into 0xAARRGGBB values,
// top row first, `width` values a row. Formats without alpha give alpha 255; A8 gives black with
// the alpha; L8 and A8L8 grey; V8U8 the two signed bytes biased by 128 in red and green.
// False for formats it cannot read (depth formats and unknown ones).
bool Convert_To_ARGB(D3DFORMAT format, const uint8_t* src, UINT pitch, UINT width, UINT height,
                     uint32_t* dst);
// The reverse, for the uncompressed colour formats; false for the others.
bool Convert_From_ARGB(D3DFORMAT format, const uint32_t* src, UINT width, UINT height, uint8_t* dst,
                       UINT pitch);

// Decodes one DXT1..DXT5 image (blocks in row order) of width x height into 0xAARRGGBB pixels.
// DXT2 and DXT4 are returned as stored (premultiplied). `src_bytes` bounds the read; missing
// blocks decode as transparent black.
void Decode_DXT(D3DFORMAT format, const uint8_t* src, size_t src_bytes, UINT width, UINT height,
                uint32_t* dst);

}  // namespace plat::d3d8
