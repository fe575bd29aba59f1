#pragma once
// Pixels of the helper library's formats to and from 0xAARRGGBB values, and the DXT block codec.
//
// Reading: formats without alpha give alpha 255; A8 gives black with the alpha; L8 and A8L8 grey;
// V8U8 its two signed bytes biased by 128 in red (U) and green (V), blue 0; DXT2 and DXT4 colours
// are divided by their alpha (stored premultiplied). Writing: colour channels are rounded to the
// nearest value of the narrower field; a one-bit alpha is set from 128 up; X bits are written as
// ones; L8 and A8L8 take the luminance (77 R + 150 G + 29 B) / 256, rounded; V8U8 takes red and
// green minus 128; DXT2 and DXT4 colours are multiplied by their alpha before compression.

#include <cstddef>
#include <cstdint>

#include "platform/d3d8/d3d8.h"

namespace plat::d3dx8 {

struct Pixel_Format {
  D3DFORMAT Format;
  uint8_t BytesPerPixel;  // 0 for block formats
  uint8_t BlockBytes;     // bytes of a 4 x 4 block for DXT formats, else 0
  bool HasAlpha;
};

// The record of a handled format, or null.
const Pixel_Format* Find_Pixel_Format(D3DFORMAT format);
bool Is_Block_Format(D3DFORMAT format);

// Bytes of one row (of pixels, or of 4 x 4 blocks) and number of such rows.
size_t Row_Bytes(D3DFORMAT format, UINT width);
UINT Row_Count(D3DFORMAT format, UINT height);

// One row of `count` pixels of an uncompressed format.
void Decode_Row(D3DFORMAT format, const uint8_t* src, UINT count, uint32_t* out);
void Encode_Row(D3DFORMAT format, const uint32_t* in, UINT count, uint8_t* dst);

// One 4 x 4 block, pixels in row order. `valid` has bit i set for each pixel i that lies inside
// the surface; the others take no part in choosing the block's colours.
void Decode_Block(D3DFORMAT format, const uint8_t* block, uint32_t out[16]);
void Encode_Block(D3DFORMAT format, const uint32_t in[16], uint16_t valid, uint8_t* block);

// A rectangle [x0, x1) x [y0, y1) of a locked surface (rows `pitch` bytes apart, `width` x
// `height` pixels) into 0xAARRGGBB values, (x1 - x0) a row. The rectangle must lie inside.
void Decode_Rect(D3DFORMAT format, const uint8_t* bits, size_t pitch, UINT width, UINT height, UINT x0,
                 UINT y0, UINT x1, UINT y1, uint32_t* out);
// The reverse. Blocks that the rectangle covers only in part are decoded first and the pixels
// outside the rectangle kept.
void Encode_Rect(D3DFORMAT format, uint8_t* bits, size_t pitch, UINT width, UINT height, UINT x0, UINT y0,
                 UINT x1, UINT y1, const uint32_t* in);

}  // namespace plat::d3dx8
