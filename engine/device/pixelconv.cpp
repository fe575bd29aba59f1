/*
 * Converts texels between texture formats, with an optional shift of hue, saturation and value on
 * the way. Most picture routines take each texel through Decode_Texel into a 32-bit ARGB word,
 * through Shift_Texel if a shift is asked for, and out through Encode_Texel. The level converters
 * also leave a half-size picture behind, from which the next mip level can be made. DXT blocks are
 * unpacked into the same encoder, while bump formats are derived from luminance differences
 * between neighbouring texels.
 */
#include "engine/device/pixelconv.h"

#include <cmath>
#include <cstring>

#include "platform/kernel/byte_order.h"

namespace {

constexpr float INV_255 = 1.0f / 255.0f;

inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

int Bytes_Of(TextureFormat format) { return Texture_Format_Bytes_Per_Pixel(format); }

bool Is_Bump(TextureFormat f) { return f == TF_U8V8 || f == TF_L6V5U5 || f == TF_X8L8V8U8; }

// True for texels that can be copied or averaged as whole 32-bit words. A mix of the two formats
// gives false and goes through decoding and encoding.
bool Same_32(TextureFormat a, TextureFormat b) {
  return a == b && (a == TF_A8R8G8B8 || a == TF_X8R8G8B8);
}

uint32_t Convert_Texel(const uint8_t* s, TextureFormat sf, const uint8_t* palette, int entry, bool shifted,
                       const Vector3& shift) {
  const uint32_t t = Decode_Texel(s, sf, palette, entry);
  return shifted ? Shift_Texel(t, shift) : t;
}

// Each byte is quartered before it is summed, so a channel's sum is at most 4 * 63 = 252 and
// cannot carry into the next channel. The price is a slight darkening: four texels of 255 average
// to 252.
uint32_t Quarter_Sum(const uint32_t (&t)[4]) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t sum = 0;
    for (uint32_t v : t) sum += ((v >> shift) & 0xFF) / 4;
    out |= sum << shift;
  }
  return out;
}

void Convert_Bump(uint8_t* dst, unsigned w, unsigned h, int dpitch, TextureFormat df, const uint8_t* src, int spitch,
                  TextureFormat sf, const uint8_t* palette, int entry) {
  const int sb = Bytes_Of(sf);
  const int db = Bytes_Of(df);
  if (!sb || !db || sf == TF_P8) return;
  auto lum = [&](unsigned x, unsigned y) {
    return int(Texel_Luminance(Decode_Texel(src + size_t(y) * size_t(spitch) + size_t(x) * size_t(sb), sf, palette,
                                            entry)));
  };
  for (unsigned y = 0; y < h; ++y) {
    // The top and bottom rows stand in for their missing neighbours, so the slope there spans one
    // texel instead of two.
    const unsigned above = y ? y - 1 : 0;
    const unsigned below = y + 1 < h ? y + 1 : y;
    uint8_t* row = dst + size_t(y) * size_t(dpitch);
    for (unsigned x = 0; x < w; ++x) {
      // The row's first and last texels are their own outer neighbours.
      const int l = lum(x ? x - 1 : 0, y);
      const int r = lum(x + 1 < w ? x + 1 : x, y);
      const int c = lum(x, y);
      int8_t du = int8_t(l - r);
      const int8_t dv = int8_t(lum(x, below) - lum(x, above));
      // A texel darker than both sides would show little or no slope: with 100, 20, 100 the
      // difference is 0. The drop from the left neighbour, 80, is used instead.
      if (c < l && c < r) du = int8_t(l - c);
      const uint8_t luminance = c <= 1 ? 127 : 63;
      uint8_t* d = row + size_t(x) * size_t(db);
      switch (df) {
        case TF_U8V8:
          d[0] = uint8_t(du);
          d[1] = uint8_t(dv);
          break;
        case TF_L6V5U5:
          // Slopes keep their top five bits in two's complement: -16 >> 3 is -2, stored as 30. The
          // luminance loses two bits, so 127 becomes 31 and 63 becomes 15.
          bytes::Put_LE16(d, uint16_t(((luminance >> 2) << 10) | (((dv >> 3) & 0x1F) << 5) | ((du >> 3) & 0x1F)));
          break;
        default:  // X8L8V8U8
          d[0] = uint8_t(du);
          d[1] = uint8_t(dv);
          d[2] = luminance;
          d[3] = 0;
          break;
      }
    }
  }
}

// The colours of a DXT colour block (8 bytes); four_colours forces the four-colour palette.
void Dxt_Colors(const uint8_t* block, bool four_colours, bool shifted, const Vector3& shift, uint32_t (&c)[4]) {
  const uint16_t c0 = bytes::Get_LE16(block);
  const uint16_t c1 = bytes::Get_LE16(block + 2);
  auto expand = [&](uint16_t v) {
    // The low bits are left zero, so a full five-bit channel gives 248 and a full six-bit one 252,
    // as Decode_Texel does for 565 texels.
    const uint32_t t = Argb(255, uint32_t((v >> 11) & 0x1F) << 3, uint32_t((v >> 5) & 0x3F) << 2, uint32_t(v & 0x1F) << 3);
    return shifted ? Shift_Texel(t, shift) : t;
  };
  c[0] = expand(c0);
  c[1] = expand(c1);
  auto ch = [](uint32_t v, int s) { return (v >> s) & 0xFF; };
  // The block's mode is chosen by the raw 16-bit words, not by the expanded or shifted colours,
  // because that is how the encoded indices were meant.
  if (four_colours || c0 > c1) {
    uint32_t a = 0, b = 0;
    for (int s = 0; s < 24; s += 8) {
      // Multiplying by 85 and dropping eight bits stands in for a division by three: two channels
      // of 248 give 744 * 85 >> 8 = 247.
      a |= (((2 * ch(c[0], s) + ch(c[1], s)) * 85) >> 8) << s;
      b |= (((ch(c[0], s) + 2 * ch(c[1], s)) * 85) >> 8) << s;
    }
    c[2] = a | 0xFF000000u;
    c[3] = b | 0xFF000000u;
  } else {
    uint32_t a = 0;
    // The weights add up to 255 rather than 256, so the midpoint of two equal channels of 248 is
    // 247.
    for (int s = 0; s < 24; s += 8) a |= ((127 * ch(c[0], s) + 128 * ch(c[1], s)) >> 8) << s;
    c[2] = a | 0xFF000000u;
    // In the three-colour mode the last index is black with alpha 0.
    c[3] = 0;
  }
}

uint16_t Pack_565(uint32_t argb) {
  return uint16_t((((argb >> 16) & 0xFF) >> 3) << 11 | (((argb >> 8) & 0xFF) >> 2) << 5 | ((argb & 0xFF) >> 3));
}

}  // namespace

// ---- colours ----------------------------------------------------------------------------------

void Pixel_To_Color(Vector3& color, TextureFormat format, const uint8_t* p) {
  uint32_t r, g, b;
  // Two bytes are read before the format is looked at, so p must point at two readable bytes
  // whatever the format. A format without a case leaves the colour untouched.
  const uint32_t c = bytes::Get_LE16(p);
  switch (format) {
    case TF_R8G8B8:
    case TF_A8R8G8B8:
    case TF_X8R8G8B8:
      r = p[2];
      g = p[1];
      b = p[0];
      break;
    case TF_R5G6B5:
      r = (c >> 8) & 0xF8;
      g = (c >> 3) & 0xFC;
      b = (c & 0x1F) << 3;
      break;
    case TF_A1R5G5B5:
      r = (c >> 7) & 0xF8;
      g = (c >> 2) & 0xF8;
      b = (c & 0x1F) << 3;
      break;
    case TF_A4R4G4B4:
      r = (c >> 4) & 0xF0;
      g = c & 0xF0;
      b = (c & 0x0F) << 4;
      break;
    default:
      return;
  }
  color.Set(float(r) * INV_255, float(g) * INV_255, float(b) * INV_255);
}

void RGB_To_HSV(Vector3& hsv, const Vector3& rgb) {
  const float max = std::fmax(rgb.x, std::fmax(rgb.y, rgb.z));
  const float min = std::fmin(rgb.x, std::fmin(rgb.y, rgb.z));
  const float value = max;
  const float saturation = max != 0.0f ? (max - min) / max : 0.0f;
  // Greys and black have no hue, which is marked by -1. Shift_Color_HSV compares with exactly that
  // value.
  if (saturation == 0.0f) {
    hsv.Set(-1.0f, 0.0f, value);
    return;
  }
  const float d = max - min;
  float hue;
  // The largest channel picks a third of the colour circle and the other two place the hue around
  // its centre. Magenta (1, 0, 1) gives -1, so -60, which wraps to 300.
  if (rgb.x == max) hue = (rgb.y - rgb.z) / d;
  else if (rgb.y == max) hue = 2.0f + (rgb.z - rgb.x) / d;
  else hue = 4.0f + (rgb.x - rgb.y) / d;
  hue *= 60.0f;
  if (hue < 0.0f) hue += 360.0f;
  hsv.Set(hue, saturation, value);
}

void HSV_To_RGB(Vector3& rgb, const Vector3& hsv) {
  const float value = hsv.z, saturation = hsv.y;
  if (saturation == 0.0f) {
    rgb.Set(value, value, value);
    return;
  }
  // 360 is the same hue as 0; left as it is, it would fall in a seventh sector that the switch
  // lacks.
  const float hue = hsv.x == 360.0f ? 0.0f : hsv.x;
  const float h = hue * 0.016666668f;
  const float fi = std::floor(h);
  const float f = h - fi;
  const float p = value * (1.0f - saturation);
  const float q = value * (1.0f - saturation * f);
  const float t = value * (1.0f - saturation * (1.0f - f));
  // A hue outside the six sectors leaves rgb as the caller passed it in.
  if (fi < 0.0f || fi > 5.0f) return;
  switch (int(fi)) {
    case 0: rgb.Set(value, t, p); break;
    case 1: rgb.Set(q, value, p); break;
    case 2: rgb.Set(p, value, t); break;
    case 3: rgb.Set(p, q, value); break;
    case 4: rgb.Set(t, p, value); break;
    case 5: rgb.Set(value, p, q); break;
    default: break;
  }
}

float Clamp_Float(float x, float low, float high) { return x < low ? low : x > high ? high : x; }

void Shift_Color_HSV(Vector3& color, const Vector3& shift) {
  Vector3 hsv;
  RGB_To_HSV(hsv, color);
  // A grey takes just the value shift; adding saturation would colour it with a hue it never had.
  if (hsv.x == -1.0f) {
    hsv.z += shift.z;
  } else {
    hsv.x += shift.x;
    hsv.y += shift.y;
    hsv.z += shift.z;
  }
  // One correction is enough for hue shifts of up to a full turn either way: 350 + 20 becomes 10.
  // The grey marker -1 also becomes 359 here, which is harmless because HSV_To_RGB returns a grey
  // before reading the hue.
  if (hsv.x < 0.0f) hsv.x += 360.0f;
  if (hsv.x > 360.0f) hsv.x -= 360.0f;
  hsv.y = Clamp_Float(hsv.y, 0.0f, 1.0f);
  hsv.z = Clamp_Float(hsv.z, 0.0f, 1.0f);
  HSV_To_RGB(color, hsv);
}

// The vector's order is red, green, blue, alpha, although alpha is the top byte of the word.
void Color_ARGB_To_Vector4(Vector4& out, uint32_t c) {
  out.Set(float((c >> 16) & 0xFF) * 0.003921569f, float((c >> 8) & 0xFF) * 0.003921569f,
          float(c & 0xFF) * 0.003921569f, float(c >> 24) * 0.003921569f);
}

// ---- texels -----------------------------------------------------------------------------------

uint32_t Decode_Texel(const uint8_t* s, TextureFormat format, const uint8_t* palette, int entry) {
  switch (format) {
    case TF_R8G8B8: return Argb(255, s[2], s[1], s[0]);
    case TF_A8R8G8B8:
    case TF_X8R8G8B8: return bytes::Get_LE32(s);
    case TF_R5G6B5: {
      const uint32_t c = bytes::Get_LE16(s);
      return Argb(255, (c >> 8) & 0xF8, (c >> 3) & 0xFC, (c << 3) & 0xF8);
    }
    case TF_A1R5G5B5: {
      const uint32_t c = bytes::Get_LE16(s);
      return Argb((c & 0x8000) ? 255 : 0, (c >> 7) & 0xF8, (c >> 2) & 0xF8, (c << 3) & 0xF8);
    }
    case TF_A4R4G4B4: {
      const uint32_t c = bytes::Get_LE16(s);
      return Argb((c >> 8) & 0xF0, (c >> 4) & 0xF0, c & 0xF0, (c << 4) & 0xF0);
    }
    case TF_R3G3B2: {
      const uint32_t c = s[0];
      return Argb(255, c & 0xE0, (c << 3) & 0xE0, (c << 6) & 0xC0);
    }
    case TF_A8: return uint32_t(s[0]) << 24;
    case TF_P8: {
      if (!palette) return 0;
      // The index is not checked, so the palette must reach as far as the highest index in the
      // picture, at entry bytes per colour.
      const uint8_t* e = palette + size_t(s[0]) * size_t(entry);
      if (entry == 3) return Argb(255, e[2], e[1], e[0]);
      if (entry == 4) return bytes::Get_LE32(e);
      return 0;
    }
    case TF_L8: return Argb(255, s[0], s[0], s[0]);
    default: return 0;
  }
}

// Channels are cut to their top bits without rounding. A format without a case, such as the
// paletted one, writes nothing.
void Encode_Texel(uint8_t* d, TextureFormat format, uint32_t t) {
  const uint32_t a = t >> 24, r = (t >> 16) & 0xFF, g = (t >> 8) & 0xFF, b = t & 0xFF;
  switch (format) {
    case TF_R8G8B8:
      d[0] = uint8_t(b);
      d[1] = uint8_t(g);
      d[2] = uint8_t(r);
      break;
    case TF_A8R8G8B8:
    case TF_X8R8G8B8: bytes::Put_LE32(d, t); break;
    case TF_R5G6B5: bytes::Put_LE16(d, uint16_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3))); break;
    case TF_A1R5G5B5:
      // One bit of alpha is set for anything above 0, so even an alpha of 1 becomes opaque.
      bytes::Put_LE16(d, uint16_t((a ? 0x8000 : 0) | ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3)));
      break;
    case TF_A4R4G4B4:
      bytes::Put_LE16(d, uint16_t(((a & 0xF0) << 8) | ((r & 0xF0) << 4) | (g & 0xF0) | (b >> 4)));
      break;
    case TF_R3G3B2: d[0] = uint8_t((r & 0xE0) | ((g >> 3) & 0x1C) | (b >> 6)); break;
    case TF_A8: d[0] = uint8_t(b); break;
    case TF_L8: d[0] = Texel_Luminance(t); break;
    default: break;
  }
}

// Alpha is carried over unchanged. The colour channels are truncated on the way back to bytes, so
// 0.999 gives 254.
uint32_t Shift_Texel(uint32_t t, const Vector3& shift) {
  Vector3 c(float((t >> 16) & 0xFF) * INV_255, float((t >> 8) & 0xFF) * INV_255, float(t & 0xFF) * INV_255);
  Shift_Color_HSV(c, shift);
  auto to_byte = [](float v) { return uint32_t(Clamp_Float(v, 0.0f, 1.0f) * 255.0f); };
  return (t & 0xFF000000u) | (to_byte(c.x) << 16) | (to_byte(c.y) << 8) | to_byte(c.z);
}

// ---- pictures ---------------------------------------------------------------------------------

void Convert_Pixels(uint8_t* dst, unsigned dw, unsigned dh, int dpitch, TextureFormat df, uint8_t* src, unsigned sw,
                    unsigned sh, int spitch, TextureFormat sf, const uint8_t* palette, int entry, bool next_level,
                    const Vector3& shift) {
  if (!dst || !src || !dw || !dh) return;
  // Bump targets leave here before the shift, the source size and next_level are considered: the
  // source is read at the target's size and no half-size picture is made.
  if (Is_Bump(df)) {
    Convert_Bump(dst, dw, dh, dpitch, df, src, spitch, sf, palette, entry);
    return;
  }
  const int sb = Bytes_Of(sf);
  const int db = Bytes_Of(df);
  if (!sb || !db || !sw || !sh) return;
  const bool shifted = Has_HSV_Shift(shift);
  auto sp = [&](unsigned x, unsigned y) { return src + size_t(y) * size_t(spitch) + size_t(x) * size_t(sb); };
  auto dp = [&](unsigned x, unsigned y) { return dst + size_t(y) * size_t(dpitch) + size_t(x) * size_t(db); };

  if (sw != dw || sh != dh) {
    const bool copy = Same_32(sf, df) && !shifted;
    for (unsigned y = 0; y < dh; ++y) {
      // Nearest-texel sampling: from 256 to 100 texels, position 99 reads 253, and the result
      // stays below the source size. The 64-bit product keeps large sizes from overflowing. This
      // path ignores next_level and leaves the source unchanged.
      const unsigned syy = unsigned(uint64_t(y) * sh / dh);
      for (unsigned x = 0; x < dw; ++x) {
        const uint8_t* s = sp(unsigned(uint64_t(x) * sw / dw), syy);
        if (copy) std::memcpy(dp(x, y), s, 4);
        else Encode_Texel(dp(x, y), df, Convert_Texel(s, sf, palette, entry, shifted, shift));
      }
    }
    return;
  }

  auto plain = [&](unsigned x0, unsigned x1, unsigned y0, unsigned y1) {
    for (unsigned y = y0; y < y1; ++y)
      for (unsigned x = x0; x < x1; ++x)
        Encode_Texel(dp(x, y), df, Convert_Texel(sp(x, y), sf, palette, entry, shifted, shift));
  };
  // A picture one texel wide or high has no 2 x 2 block, so it is converted without touching the
  // source.
  if (!next_level || dw < 2 || dh < 2) {
    plain(0, dw, 0, dh);
    return;
  }
  // 2 x 2 blocks; the half-size texel of block (bx, by) goes to (bx, by) of the source, which every
  // block from there on has already read.
  const bool average = Same_32(sf, df);
  const unsigned bw = dw / 2, bh = dh / 2;
  for (unsigned by = 0; by < bh; ++by) {
    for (unsigned bx = 0; bx < bw; ++bx) {
      uint32_t t[4];
      for (int k = 0; k < 4; ++k) {
        // The bits of k walk the block: 0 to 3 stand for top left, top right, bottom left and
        // bottom right. All four must be read before the half-size texel is stored, since for
        // block (0, 0) it lands on the first of them.
        const unsigned x = bx * 2 + unsigned(k & 1), y = by * 2 + unsigned(k >> 1);
        t[k] = Convert_Texel(sp(x, y), sf, palette, entry, shifted, shift);
        Encode_Texel(dp(x, y), df, t[k]);
      }
      // The converted texels (shifted when asked): the next level is converted without the shift.
      if (average) {
        // The half-size picture keeps the source's pitch, so the next call passes the same pointer
        // and pitch with halved sizes.
        bytes::Put_LE32(sp(bx, by), Quarter_Sum(t));
      } else {
        // Other format pairs take the bottom right texel instead of an average: block (0, 0) hands
        // on texel (1, 1).
        Encode_Texel(sp(bx, by), sf, t[3]);
      }
    }
  }
  // An odd last column or row is converted on its own (it has no part in the half-size picture).
  if (dw & 1) plain(dw - 1, dw, 0, bh * 2);
  // This row includes the corner: at 5 x 5 the column pass covers rows 0 to 3 and this one all
  // five texels of row 4. The half-size writes stay in the upper left quarter, so these source
  // texels are still intact.
  if (dh & 1) plain(0, dw, dh - 1, dh);
}

void Convert_Level_And_Half(unsigned w, unsigned h, uint8_t* dst, int dpitch, TextureFormat df, const uint8_t* src,
                            int spitch, TextureFormat sf, uint8_t* next, int npitch, const Vector3& shift) {
  // Work is done in whole 2 x 2 blocks, so w and h are expected to be even. A height of 1 returns
  // at once, and a width of 1 runs no block.
  if (h < 2 || !dst || !src || !next) return;
  const int sb = Bytes_Of(sf);
  const int db = Bytes_Of(df);
  if (!sb || !db) return;
  const bool shifted = Has_HSV_Shift(shift);
  const bool copy = sf == TF_A8R8G8B8 && df == TF_A8R8G8B8 && !shifted;
  for (unsigned by = 0; by < h / 2; ++by) {
    for (unsigned bx = 0; bx < w / 2; ++bx) {
      uint32_t t[4];
      for (int k = 0; k < 4; ++k) {
        const unsigned x = bx * 2 + unsigned(k & 1), y = by * 2 + unsigned(k >> 1);
        const uint8_t* s = src + size_t(y) * size_t(spitch) + size_t(x) * size_t(sb);
        uint8_t* d = dst + size_t(y) * size_t(dpitch) + size_t(x) * size_t(db);
        // No palette is passed, so paletted sources decode to 0 here. The texels are kept
        // unshifted for the average below.
        t[k] = Decode_Texel(s, sf, nullptr, 0);
        if (copy) std::memcpy(d, s, 4);
        else Encode_Texel(d, df, shifted ? Shift_Texel(t[k], shift) : t[k]);
      }
      // The average is taken from the original colours and shifted afterwards. The next level
      // therefore already carries the shift and must not be shifted again when it is converted in
      // turn.
      const uint32_t half = Quarter_Sum(t);
      Encode_Texel(next + size_t(by) * size_t(npitch) + size_t(bx) * size_t(db), df,
                   shifted ? Shift_Texel(half, shift) : half);
    }
  }
}

void Decode_DXT_Block(const uint8_t* block, TextureFormat bf, uint8_t* dst, int dpitch, TextureFormat df, unsigned x,
                      unsigned y, unsigned dw, unsigned dh, const Vector3& shift) {
  const int db = Bytes_Of(df);
  if (!db || (bf != TF_DXT1 && bf != TF_DXT5)) return;
  const bool shifted = Has_HSV_Shift(shift);
  uint32_t alpha[16];
  const uint8_t* colour = block;
  if (bf == TF_DXT5) {
    const uint32_t a0 = block[0], a1 = block[1];
    uint32_t pal[8] = {a0, a1};
    if (a0 > a1) {
      // Six steps between the end values fill slots 2 to 7, rounded to nearest: from 255 to 0 the
      // first is (6 * 255 + 3) / 7 = 219.
      for (uint32_t i = 1; i < 7; ++i) pal[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
      // When the first value is not the larger, four steps fill slots 2 to 5 and the last two
      // slots are fixed at 0 and 255. From 0 to 255 the first step is 51.
      for (uint32_t i = 1; i < 5; ++i) pal[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
      pal[6] = 0;
      pal[7] = 255;
    }
    // The 48 index bits are read as two groups of three bytes, each holding eight texels of three
    // bits with the lowest bits first, so no 64-bit read is needed.
    for (int group = 0; group < 2; ++group) {
      const uint8_t* g = block + 2 + group * 3;
      const uint32_t bits = uint32_t(g[0]) | (uint32_t(g[1]) << 8) | (uint32_t(g[2]) << 16);
      for (int i = 0; i < 8; ++i) alpha[group * 8 + i] = pal[(bits >> (3 * i)) & 7];
    }
    colour = block + 8;
  }
  uint32_t c[4];
  // DXT5 colour blocks use four colours whatever the order of their end colours, as transparency
  // comes from the alpha block.
  Dxt_Colors(colour, bf == TF_DXT5, shifted, shift, c);
  for (unsigned row = 0; row < 4; ++row) {
    // Blocks are 4 x 4 even where the level is smaller or not a multiple of four: a 2 x 2 level
    // takes two rows of two texels, and the rest is dropped.
    if (y + row >= dh) break;
    const uint8_t bits = colour[4 + row];
    uint8_t* d = dst + size_t(y + row) * size_t(dpitch);
    for (unsigned col = 0; col < 4; ++col) {
      if (x + col >= dw) break;
      uint32_t t = c[(bits >> (2 * col)) & 3];
      // The alpha from the colour palette is replaced by the one decoded from the block's first
      // half.
      if (bf == TF_DXT5) t = (t & 0x00FFFFFFu) | (alpha[row * 4 + col] << 24);
      Encode_Texel(d + size_t(x + col) * size_t(db), df, t);
    }
  }
}

// Recolours a block in place by shifting its two end colours; the index bits stay, so no texel has
// to be encoded again. The block must point at the colour part, which in DXT5 starts 8 bytes in.
void Shift_DXT_Color_Block(uint8_t* block, const Vector3& shift) {
  for (int k = 0; k < 2; ++k) {
    const uint16_t v = bytes::Get_LE16(block + 2 * k);
    const uint32_t t = Argb(255, uint32_t((v >> 11) & 0x1F) << 3, uint32_t((v >> 5) & 0x3F) << 2, uint32_t(v & 0x1F) << 3);
    // Packing drops the low bits, so a shifted channel moves in steps of 8, or 4 for green: 100 is
    // stored as 12 in red and reads back as 96.
    bytes::Put_LE16(block + 2 * k, Pack_565(Shift_Texel(t, shift)));
  }
}
