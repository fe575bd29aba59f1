/*
 * Answers size questions about surface formats from one constant table and turns surface memory
 * into 0xAARRGGBB pixels and back. Find_Format's lookup feeds Row_Pitch, and Surface_Bytes
 * multiplies that by Row_Count, so a format missing from the table ends up with size 0.
 * Convert_To_ARGB passes block-compressed formats whole to Decode_DXT and unpacks the others pixel
 * by pixel; Convert_From_ARGB packs uncompressed ones only. Nothing is kept between calls: callers
 * own the buffers and must size them for the width, height and pitch they pass.
 */
#include "platform/d3d8/d3d8_formats.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/byte_order.h"

namespace plat::d3d8 {

namespace {

// Exactly one of the two size columns is non-zero in each row, and Row_Pitch picks its formula by
// that. R8G8B8 allows no usage but still has a size, so it can be measured and converted.
constexpr FormatInfo kFormats[] = {
    // format, name, bpp, block, texture, rt, depth, stencil, display
    {D3DFMT_A8R8G8B8, "A8R8G8B8", 4, 0, true, true, false, false, true},
    {D3DFMT_X8R8G8B8, "X8R8G8B8", 4, 0, true, true, false, false, true},
    {D3DFMT_R5G6B5, "R5G6B5", 2, 0, true, true, false, false, true},
    {D3DFMT_X1R5G5B5, "X1R5G5B5", 2, 0, true, true, false, false, true},
    {D3DFMT_A1R5G5B5, "A1R5G5B5", 2, 0, true, true, false, false, true},
    {D3DFMT_A4R4G4B4, "A4R4G4B4", 2, 0, true, true, false, false, false},
    {D3DFMT_A8, "A8", 1, 0, true, false, false, false, false},
    {D3DFMT_L8, "L8", 1, 0, true, false, false, false, false},
    {D3DFMT_A8L8, "A8L8", 2, 0, true, false, false, false, false},
    {D3DFMT_V8U8, "V8U8", 2, 0, true, false, false, false, false},
    {D3DFMT_DXT1, "DXT1", 0, 8, true, false, false, false, false},
    {D3DFMT_DXT2, "DXT2", 0, 16, true, false, false, false, false},
    {D3DFMT_DXT3, "DXT3", 0, 16, true, false, false, false, false},
    {D3DFMT_DXT4, "DXT4", 0, 16, true, false, false, false, false},
    {D3DFMT_DXT5, "DXT5", 0, 16, true, false, false, false, false},
    {D3DFMT_R8G8B8, "R8G8B8", 3, 0, false, false, false, false, false},
    {D3DFMT_D16, "D16", 2, 0, false, false, true, false, false},
    {D3DFMT_D24S8, "D24S8", 4, 0, false, false, true, true, false},
    {D3DFMT_D24X8, "D24X8", 4, 0, false, false, true, false, false},
};

// The Expand helpers repeat the top bits in the low ones so that the full range maps to 0..255: 31
// gives 248 | 7 = 255, where a plain shift would stop at 248. The input must already be masked, or
// stray bits spill into the neighbouring channel.
inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }
inline uint32_t Expand4(uint32_t v) { return (v << 4) | v; }

uint32_t From565(uint16_t c) {
  return 0xFF000000u | (Expand5((c >> 11) & 31) << 16) | (Expand6((c >> 5) & 63) << 8) | Expand5(c & 31);
}


// Colour part of a block: 4 bytes of endpoints, 4 bytes of 2-bit indices.
void Decode_Color_Block(const uint8_t* b, bool allow_three, uint32_t out[16]) {
  const uint16_t c0 = bytes::Get_LE16(b), c1 = bytes::Get_LE16(b + 2);
  uint32_t pal[4];
  pal[0] = From565(c0);
  pal[1] = From565(c1);
  auto ch = [](uint32_t c, int s) { return (c >> s) & 0xFF; };
  // The order of the raw 16-bit endpoints selects the palette: c0 > c1 means four opaque colours,
  // otherwise three and a transparent one. Formats with their own alpha half pass allow_three
  // false and get four colours in either order.
  if (!allow_three || c0 > c1) {
    uint32_t p2 = 0xFF000000u, p3 = 0xFF000000u;
    for (int s : {0, 8, 16}) {
      // The added 1 rounds the division by 3 to the nearest value: channels 2 and 1 give (4 + 1 +
      // 1) / 3 = 2, not 1.
      p2 |= ((2 * ch(pal[0], s) + ch(pal[1], s) + 1) / 3) << s;
      p3 |= ((ch(pal[0], s) + 2 * ch(pal[1], s) + 1) / 3) << s;
    }
    pal[2] = p2;
    pal[3] = p3;
  } else {
    uint32_t p2 = 0xFF000000u;
    for (int s : {0, 8, 16}) p2 |= ((ch(pal[0], s) + ch(pal[1], s)) / 2) << s;
    pal[2] = p2;
    pal[3] = 0;
  }
  const uint32_t idx = bytes::Get_LE32(b + 4);
  // Pixel 0 sits in the lowest two bits and pixels run row by row, so pixel 5 (second row, second
  // column) reads bits 10 and 11.
  for (int i = 0; i < 16; ++i) out[i] = pal[(idx >> (2 * i)) & 3];
}

}  // namespace

const FormatInfo* Find_Format(D3DFORMAT format) {
  for (const auto& f : kFormats)
    if (f.Format == format) return &f;
  return nullptr;
}

bool Is_DXT(D3DFORMAT format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 ||
         format == D3DFMT_DXT4 || format == D3DFMT_DXT5;
}

UINT Row_Pitch(D3DFORMAT format, UINT width) {
  const FormatInfo* f = Find_Format(format);
  if (!f) return 0;
  // A partial block takes a whole one: a DXT1 row 5 pixels wide is (5 + 3) / 4 = 2 blocks, 16
  // bytes. The max matters for width 0, which still counts as one block.
  if (f->BlockBytes) return std::max(1u, (width + 3) / 4) * f->BlockBytes;
  return width * f->BytesPerPixel;
}

UINT Row_Count(D3DFORMAT format, UINT height) {
  return Is_DXT(format) ? std::max(1u, (height + 3) / 4) : height;
}

UINT Surface_Bytes(D3DFORMAT format, UINT width, UINT height) {
  return Row_Pitch(format, width) * Row_Count(format, height);
}

void Decode_DXT(D3DFORMAT format, const uint8_t* src, size_t src_bytes, UINT width, UINT height,
                uint32_t* dst) {
  const UINT bw = std::max(1u, (width + 3) / 4), bh = std::max(1u, (height + 3) / 4);
  const size_t block = format == D3DFMT_DXT1 ? 8 : 16;
  uint32_t px[16];
  for (UINT by = 0; by < bh; ++by) {
    for (UINT bx = 0; bx < bw; ++bx) {
      const size_t off = (size_t(by) * bw + bx) * block;
      // Checked for each block, so a truncated image keeps what is there; a block cut off partway
      // counts as missing. px must be cleared because it still holds the previous block.
      if (off + block > src_bytes) {
        std::fill(px, px + 16, 0u);
      } else {
        const uint8_t* b = src + off;
        if (format == D3DFMT_DXT1) {
          Decode_Color_Block(b, true, px);
        } else {
          Decode_Color_Block(b + 8, false, px);
          if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
            for (int i = 0; i < 16; ++i) {
              // Four alpha bits a pixel, low half of each byte first: a byte 0xA3 gives alpha
              // 0x33, then 0xAA.
              const uint32_t a = Expand4((b[i / 2] >> ((i & 1) * 4)) & 15);
              px[i] = (px[i] & 0xFFFFFFu) | (a << 24);
            }
          } else {
            const uint32_t a0 = b[0], a1 = b[1];
            uint32_t pal[8] = {a0, a1};
            // The endpoint order again picks the palette. With a0 = 255 and a1 = 0, six steps lie
            // between them, the first (6 * 255 + 3) / 7 = 219; otherwise there are four steps plus
            // fixed 0 and 255.
            if (a0 > a1) {
              for (int i = 1; i < 7; ++i) pal[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
            } else {
              for (int i = 1; i < 5; ++i) pal[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
              pal[6] = 0;
              pal[7] = 255;
            }
            // The 3-bit indices cross byte borders (the third uses bits 6 to 8), so the six bytes
            // are joined first.
            uint64_t bits = 0;
            for (int i = 0; i < 6; ++i) bits |= uint64_t(b[2 + i]) << (8 * i);
            for (int i = 0; i < 16; ++i) {
              const uint32_t a = pal[(bits >> (3 * i)) & 7];
              px[i] = (px[i] & 0xFFFFFFu) | (a << 24);
            }
          }
        }
      }
      for (int y = 0; y < 4; ++y) {
        const UINT row = by * 4 + y;
        // Blocks overhang the image when its size is no multiple of 4; the extra pixels are
        // dropped to stay inside dst.
        if (row >= height) break;
        for (int x = 0; x < 4; ++x) {
          const UINT col = bx * 4 + x;
          if (col >= width) break;
          dst[size_t(row) * width + col] = px[y * 4 + x];
        }
      }
    }
  }
}

bool Convert_To_ARGB(D3DFORMAT format, const uint8_t* src, UINT pitch, UINT width, UINT height,
                     uint32_t* dst) {
  if (Is_DXT(format)) {
    // The pitch only bounds the read here: Decode_DXT steps through tightly packed blocks, so the
    // pitch has to equal Row_Pitch for this width.
    Decode_DXT(format, src, size_t(pitch) * Row_Count(format, height), width, height, dst);
    return true;
  }
  for (UINT y = 0; y < height; ++y) {
    const uint8_t* s = src + size_t(y) * pitch;
    uint32_t* d = dst + size_t(y) * width;
    for (UINT x = 0; x < width; ++x) {
      uint32_t c;
      switch (format) {
        case D3DFMT_A8R8G8B8: c = bytes::Get_LE32(s + 4 * x); break;
        case D3DFMT_X8R8G8B8: c = bytes::Get_LE32(s + 4 * x) | 0xFF000000u; break;
        case D3DFMT_R8G8B8: c = 0xFF000000u | s[3 * x] | (s[3 * x + 1] << 8) | (uint32_t(s[3 * x + 2]) << 16); break;
        case D3DFMT_R5G6B5: c = From565(bytes::Get_LE16(s + 2 * x)); break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
          const uint16_t v = bytes::Get_LE16(s + 2 * x);
          const uint32_t a = (format == D3DFMT_X1R5G5B5 || (v & 0x8000)) ? 0xFFu : 0u;
          c = (a << 24) | (Expand5((v >> 10) & 31) << 16) | (Expand5((v >> 5) & 31) << 8) | Expand5(v & 31);
          break;
        }
        case D3DFMT_A4R4G4B4: {
          const uint16_t v = bytes::Get_LE16(s + 2 * x);
          c = (Expand4(v >> 12) << 24) | (Expand4((v >> 8) & 15) << 16) | (Expand4((v >> 4) & 15) << 8) | Expand4(v & 15);
          break;
        }
        case D3DFMT_A8: c = uint32_t(s[x]) << 24; break;
        case D3DFMT_L8: c = 0xFF000000u | s[x] * 0x010101u; break;
        case D3DFMT_A8L8: c = (uint32_t(s[2 * x + 1]) << 24) | s[2 * x] * 0x010101u; break;
        case D3DFMT_V8U8:
          // Adding 128 and keeping the low byte moves signed values to 0..255: -128 becomes 0, 0
          // becomes 128, 127 becomes 255.
          c = 0xFF000000u | (uint32_t(uint8_t(s[2 * x] + 128)) << 16) | (uint32_t(uint8_t(s[2 * x + 1] + 128)) << 8);
          break;
        default: return false;
      }
      d[x] = c;
    }
  }
  return true;
}

// Channels are cut to their top bits, which undoes the Expand helpers exactly, so R5G6B5 pixels
// survive a trip through ARGB unchanged. L8 and A8L8 store green alone as the grey value.
bool Convert_From_ARGB(D3DFORMAT format, const uint32_t* src, UINT width, UINT height, uint8_t* dst,
                       UINT pitch) {
  for (UINT y = 0; y < height; ++y) {
    const uint32_t* s = src + size_t(y) * width;
    uint8_t* d = dst + size_t(y) * pitch;
    for (UINT x = 0; x < width; ++x) {
      const uint32_t c = s[x];
      const uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: bytes::Put_LE32(d + 4 * x, c); break;
        case D3DFMT_R8G8B8: d[3 * x] = uint8_t(b); d[3 * x + 1] = uint8_t(g); d[3 * x + 2] = uint8_t(r); break;
        case D3DFMT_R5G6B5: bytes::Put_LE16(d + 2 * x, uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))); break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
          // One alpha bit remains: 128 and above sets it, and X1R5G5B5 sets it regardless.
          bytes::Put_LE16(d + 2 * x, uint16_t(((a >= 128 || format == D3DFMT_X1R5G5B5) ? 0x8000 : 0) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)));
          break;
        case D3DFMT_A4R4G4B4: bytes::Put_LE16(d + 2 * x, uint16_t(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4))); break;
        case D3DFMT_A8: d[x] = uint8_t(a); break;
        case D3DFMT_L8: d[x] = uint8_t(g); break;
        case D3DFMT_A8L8: d[2 * x] = uint8_t(g); d[2 * x + 1] = uint8_t(a); break;
        default: return false;
      }
    }
  }
  return true;
}

}  // namespace plat::d3d8
