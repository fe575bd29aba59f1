/*
 * Converts between the packed bytes of a surface and 32-bit 0xAARRGGBB values, which are the
 * common form between formats. The rectangle functions look the format up in one constant table,
 * then send uncompressed data through the row functions and DXT data through the block functions.
 * Compression takes two endpoint colours from the block's main colour axis, measures the result,
 * and refits the endpoints while the measured error falls. Alpha is coded apart from colour except
 * in DXT1, where the order of the endpoints carries the mode. Apart from the constant table no
 * state is kept between calls, so what a call does depends on its arguments and the bytes they
 * point at.
 */
#include "platform/d3dx8/pixel_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/kernel/byte_order.h"

namespace plat::d3dx8 {

namespace {

// The fields are the format, bytes per pixel, bytes per block and the alpha flag. One of the two
// sizes is zero in each entry, and the code branches on the block size. An uncompressed format
// added here also needs a case in Decode_Row and Encode_Row, or it reads as 0 and writes nothing.
constexpr Pixel_Format kFormats[] = {
    {D3DFMT_A8R8G8B8, 4, 0, true},  {D3DFMT_X8R8G8B8, 4, 0, false}, {D3DFMT_R8G8B8, 3, 0, false},
    {D3DFMT_R5G6B5, 2, 0, false},   {D3DFMT_X1R5G5B5, 2, 0, false}, {D3DFMT_A1R5G5B5, 2, 0, true},
    {D3DFMT_A4R4G4B4, 2, 0, true},  {D3DFMT_A8, 1, 0, true},        {D3DFMT_L8, 1, 0, false},
    {D3DFMT_A8L8, 2, 0, true},      {D3DFMT_V8U8, 2, 0, false},     {D3DFMT_DXT1, 0, 8, true},
    {D3DFMT_DXT2, 0, 16, true},     {D3DFMT_DXT3, 0, 16, true},     {D3DFMT_DXT4, 0, 16, true},
    {D3DFMT_DXT5, 0, 16, true},
};

// The top bits are repeated in the low ones so that the ends of the range map exactly: 0 gives 0,
// 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }
inline uint32_t Expand4(uint32_t v) { return (v << 4) | v; }
// 8 bits to a field of 1 << bits values, rounded to the nearest.
inline uint32_t Narrow(uint32_t v, uint32_t max) { return (v * max + 127) / 255; }

inline uint32_t A_(uint32_t c) { return c >> 24; }
inline uint32_t R_(uint32_t c) { return (c >> 16) & 0xFF; }
inline uint32_t G_(uint32_t c) { return (c >> 8) & 0xFF; }
inline uint32_t B_(uint32_t c) { return c & 0xFF; }
inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
// The weights add up to 256, so white gives (65280 + 128) >> 8 = 255 and the result fits a byte.
inline uint32_t Luminance(uint32_t c) { return (77 * R_(c) + 150 * G_(c) + 29 * B_(c) + 128) >> 8; }

uint32_t From565(uint32_t c) {
  return Pack(255, Expand5((c >> 11) & 31), Expand6((c >> 5) & 63), Expand5(c & 31));
}
// Gives back the same 16 bits for a colour that came from From565, since the rounding undoes the
// bit repetition: 16 expands to 132, and (132 * 31 + 127) / 255 is 16 again.
uint32_t To565(uint32_t c) { return (Narrow(R_(c), 31) << 11) | (Narrow(G_(c), 63) << 5) | Narrow(B_(c), 31); }

// The four colours of a colour block; `three` selects the mode with a transparent fourth entry.
void Color_Palette(uint32_t c0, uint32_t c1, bool three, uint32_t pal[4]) {
  pal[0] = From565(c0);
  pal[1] = From565(c1);
  if (!three) {
    // The divisions truncate. Endpoint channels of 255 and 0 give 170 here and 85 in the next
    // entry.
    pal[2] = Pack(255, (2 * R_(pal[0]) + R_(pal[1])) / 3, (2 * G_(pal[0]) + G_(pal[1])) / 3,
                  (2 * B_(pal[0]) + B_(pal[1])) / 3);
    pal[3] = Pack(255, (R_(pal[0]) + 2 * R_(pal[1])) / 3, (G_(pal[0]) + 2 * G_(pal[1])) / 3,
                  (B_(pal[0]) + 2 * B_(pal[1])) / 3);
  } else {
    pal[2] = Pack(255, (R_(pal[0]) + R_(pal[1])) / 2, (G_(pal[0]) + G_(pal[1])) / 2, (B_(pal[0]) + B_(pal[1])) / 2);
    // The fourth entry has alpha 0 as well as black, which is how a DXT1 block expresses a
    // transparent pixel.
    pal[3] = 0;
  }
}

// Colour half of a block. In DXT1 the order of the endpoints picks the mode; DXT2 to DXT5 blocks
// always hold four colours.
void Decode_Color(const uint8_t* b, bool dxt1, uint32_t out[16]) {
  // The half block is two little-endian R5G6B5 endpoints followed by 32 bits of indices, two bits
  // a pixel with pixel 0 lowest.
  const uint32_t c0 = bytes::Get_LE16(b), c1 = bytes::Get_LE16(b + 2);
  uint32_t pal[4];
  Color_Palette(c0, c1, dxt1 && c0 <= c1, pal);
  const uint32_t idx = bytes::Get_LE32(b + 4);
  for (int i = 0; i < 16; ++i) out[i] = pal[(idx >> (2 * i)) & 3];
}

// The order of the endpoints selects the mode, so encoder and decoder must both build the palette
// here. With a0 = 255 and a1 = 0, entry 2 is 6 * 255 / 7 = 218. With the two swapped, entry 2 is
// 255 / 5 = 51, and entries 6 and 7 are the fixed 0 and 255.
void Alpha_Palette(uint32_t a0, uint32_t a1, uint32_t pal[8]) {
  pal[0] = a0;
  pal[1] = a1;
  if (a0 > a1) {
    for (uint32_t i = 1; i < 7; ++i) pal[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (uint32_t i = 1; i < 5; ++i) pal[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    pal[6] = 0;
    pal[7] = 255;
  }
}

// Squared distance over red, green and blue; alpha takes no part. The channels become signed first
// because an unsigned difference would wrap.
inline int Dist2(uint32_t a, uint32_t b) {
  const int dr = int(R_(a)) - int(R_(b)), dg = int(G_(a)) - int(G_(b)), db = int(B_(a)) - int(B_(b));
  return dr * dr + dg * dg + db * db;
}

// A candidate colour half. C0 and C1 are already in the order their mode requires, Indices refer
// to the palette made from that order, and Error is the sum of squared distances over the opaque
// pixels.
struct Color_Fit {
  uint32_t C0, C1, Indices;
  long Error;
};

// Orders two R5G6B5 endpoints for the block's mode and picks the nearest palette entry for each
// pixel. In the four-colour mode c0 > c1 (equal endpoints fall back to index 0 everywhere);
// in the three-colour mode c0 <= c1 and transparent pixels take index 3.
Color_Fit Evaluate_Color(const uint32_t px[16], uint16_t opaque, uint16_t transparent, bool three, uint32_t c0,
                         uint32_t c1) {
  // The swap has to come before the palette is built, because the indices are chosen against the
  // final order.
  if (three ? c0 > c1 : c0 < c1) std::swap(c0, c1);
  uint32_t pal[4];
  // A DXT1 decoder reads equal endpoints as the three-colour mode, so the palette is built that
  // way here too.
  Color_Palette(c0, c1, three || c0 == c1, pal);
  // Entry 3 is transparent in the three-colour mode, so opaque pixels may choose from the first
  // three only.
  const int choices = (three || c0 == c1) ? 3 : 4;
  Color_Fit fit{c0, c1, 0, 0};
  for (int i = 0; i < 16; ++i) {
    // Pixels in neither mask keep index 0 and add no error.
    uint32_t best = 0;
    if (three && (transparent & (1 << i))) {
      best = 3;
    } else if (opaque & (1 << i)) {
      int bd = Dist2(px[i], pal[0]);
      for (int k = 1; k < choices; ++k) {
        const int d = Dist2(px[i], pal[k]);
        // The strict comparison keeps the lowest index on a tie, which is what makes equal
        // endpoints yield index 0.
        if (d < bd) {
          bd = d;
          best = uint32_t(k);
        }
      }
      fit.Error += bd;
    }
    fit.Indices |= best << (2 * i);
  }
  return fit;
}

// The 8-bit endpoints that best reproduce the opaque pixels with the indices of `fit`; false
// when the indices do not determine them (all pixels at one end).
bool Least_Squares_Endpoints(const uint32_t px[16], uint16_t opaque, const Color_Fit& fit, bool three, uint32_t& e0,
                             uint32_t& e1) {
  // With equal endpoints the opaque pixels all have index 0, so there is nothing to solve for.
  if (fit.C0 == fit.C1) return false;
  const bool mode3 = three || fit.C0 <= fit.C1;
  double aa = 0, ab = 0, bb = 0, ax[3] = {0, 0, 0}, bx[3] = {0, 0, 0};
  for (int i = 0; i < 16; ++i) {
    if (!(opaque & (1 << i))) continue;
    const uint32_t k = (fit.Indices >> (2 * i)) & 3;
    // The share of C1 in the palette entry; C0 has the remaining 1 - t. In the four-colour mode
    // index 2 lies a third of the way to C1 and index 3 two thirds.
    const double t = k == 0 ? 0.0 : k == 1 ? 1.0 : mode3 ? 0.5 : (k == 2 ? 1.0 / 3.0 : 2.0 / 3.0);
    const double a = 1.0 - t, b = t;
    aa += a * a;
    ab += a * b;
    bb += b * b;
    const double c[3] = {double(R_(px[i])), double(G_(px[i])), double(B_(px[i]))};
    for (int j = 0; j < 3; ++j) {
      ax[j] += a * c[j];
      bx[j] += b * c[j];
    }
  }
  // Determinant of the two normal equations shared by the three channels. It is zero when the
  // pixels all have the same share: with n pixels at index 0, aa is n while ab and bb are 0.
  const double det = aa * bb - ab * ab;
  if (std::abs(det) < 1e-9) return false;
  uint32_t out0[3], out1[3];
  for (int j = 0; j < 3; ++j) {
    const double v0 = (bb * ax[j] - ab * bx[j]) / det, v1 = (aa * bx[j] - ab * ax[j]) / det;
    // The solution can lie outside the byte range. It is clamped before the cast because
    // converting a negative double to an unsigned integer is undefined.
    out0[j] = uint32_t(std::clamp(v0 + 0.5, 0.0, 255.0));
    out1[j] = uint32_t(std::clamp(v1 + 0.5, 0.0, 255.0));
  }
  e0 = Pack(255, out0[0], out0[1], out0[2]);
  e1 = Pack(255, out1[0], out1[1], out1[2]);
  return true;
}

// Chooses the endpoints of a colour half along the main axis of the colours taking part
// (`use`), and the nearest palette entry for each pixel. `transparent` pixels (DXT1 only) get
// the transparent entry.
void Encode_Color(const uint32_t px[16], uint16_t use, uint16_t transparent, bool dxt1, uint8_t* out) {
  // The three-colour mode has just one blended colour, so it is used only when some pixel needs
  // the transparent entry.
  const bool three = dxt1 && transparent != 0;
  const uint16_t opaque = uint16_t(use & ~transparent);
  // With no opaque pixel both endpoints stay black. Being equal, they also end the refinement loop
  // at once.
  uint32_t e0 = 0, e1 = 0;
  if (opaque) {
    float mean[3] = {0, 0, 0};
    int n = 0;
    for (int i = 0; i < 16; ++i) {
      if (!(opaque & (1 << i))) continue;
      mean[0] += float(R_(px[i]));
      mean[1] += float(G_(px[i]));
      mean[2] += float(B_(px[i]));
      ++n;
    }
    for (float& m : mean) m /= float(n);
    float cov[6] = {0, 0, 0, 0, 0, 0};  // rr rg rb gg gb bb
    for (int i = 0; i < 16; ++i) {
      if (!(opaque & (1 << i))) continue;
      const float r = float(R_(px[i])) - mean[0], g = float(G_(px[i])) - mean[1], b = float(B_(px[i])) - mean[2];
      cov[0] += r * r;
      cov[1] += r * g;
      cov[2] += r * b;
      cov[3] += g * g;
      cov[4] += g * b;
      cov[5] += b * b;
    }
    // Power iteration: multiplying by the covariance matrix repeatedly turns the vector towards
    // the direction of greatest spread. Dividing by the largest component keeps the numbers in
    // range.
    float axis[3] = {1, 1, 1};
    for (int it = 0; it < 8; ++it) {
      const float x = cov[0] * axis[0] + cov[1] * axis[1] + cov[2] * axis[2];
      const float y = cov[1] * axis[0] + cov[3] * axis[1] + cov[4] * axis[2];
      const float z = cov[2] * axis[0] + cov[4] * axis[1] + cov[5] * axis[2];
      const float m = std::max({std::abs(x), std::abs(y), std::abs(z)});
      // A zero product, as from a block of one colour, would make the scaling divide by zero; the
      // axis reached so far is kept.
      if (m <= 0.0f) break;
      axis[0] = x / m;
      axis[1] = y / m;
      axis[2] = z / m;
    }
    float lo = 0, hi = 0;
    bool first = true;
    for (int i = 0; i < 16; ++i) {
      if (!(opaque & (1 << i))) continue;
      const float p = float(R_(px[i])) * axis[0] + float(G_(px[i])) * axis[1] + float(B_(px[i])) * axis[2];
      // The endpoints are real pixel colours, those projecting furthest each way on the axis. The
      // first pixel sets both, so a lone pixel gives equal endpoints. Evaluate_Color later decides
      // which is stored first.
      if (first || p > hi) {
        hi = p;
        e0 = px[i];
      }
      if (first || p < lo) {
        lo = p;
        e1 = px[i];
      }
      first = false;
    }
  }
  // Endpoints from the axis, then refined by least squares over the chosen indices while that
  // lowers the error.
  Color_Fit best = Evaluate_Color(px, opaque, transparent, three, To565(e0), To565(e1));
  for (int round = 0; round < 2; ++round) {
    uint32_t r0, r1;
    if (!Least_Squares_Endpoints(px, opaque, best, three, r0, r1)) break;
    const Color_Fit next = Evaluate_Color(px, opaque, transparent, three, To565(r0), To565(r1));
    // Rounding to R5G6B5 and choosing new indices can undo the gain of the exact solution, so the
    // measured error decides and a round that does not lower it is dropped.
    if (next.Error >= best.Error) break;
    best = next;
  }
  bytes::Put_LE16(out, best.C0);
  bytes::Put_LE16(out + 2, best.C1);
  bytes::Put_LE32(out + 4, best.Indices);
}

// Interpolated alpha half (DXT4, DXT5): tries the eight-value mode over the whole range and the
// six-value mode (with exact 0 and 255) over the values between, and keeps the closer one.
void Encode_Alpha(const uint32_t px[16], uint16_t use, uint8_t* out) {
  // The limits start crossed, so lo6 > hi6 afterwards means that no used pixel lies strictly
  // between 0 and 255.
  uint32_t lo8 = 255, hi8 = 0, lo6 = 255, hi6 = 0;
  for (int i = 0; i < 16; ++i) {
    if (!(use & (1 << i))) continue;
    const uint32_t a = A_(px[i]);
    lo8 = std::min(lo8, a);
    hi8 = std::max(hi8, a);
    if (a != 0 && a != 255) {
      lo6 = std::min(lo6, a);
      hi6 = std::max(hi6, a);
    }
  }
  // A block without used pixels is stored as alpha 255 with zero indices.
  if (!use) lo8 = hi8 = 255;
  if (lo6 > hi6) lo6 = hi6 = 0;
  // Alphas 0, 100, 110 and 255 show the choice. Endpoints 255 and 0 offer 109 as the nearest to
  // both middle values, an error of 81 + 1 = 82. Endpoints 100 and 110 with the fixed 0 and 255
  // match all four, so the second candidate wins. On a tie the first is kept.
  const uint32_t cand[2][2] = {{hi8, lo8}, {lo6, hi6}};  // (a0, a1): a0 > a1 gives eight values
  uint64_t best_bits = 0;
  long best_err = -1;
  uint32_t best_a0 = 0, best_a1 = 0;
  for (const auto& c : cand) {
    uint32_t pal[8];
    Alpha_Palette(c[0], c[1], pal);
    uint64_t bits = 0;
    long err = 0;
    for (int i = 0; i < 16; ++i) {
      if (!(use & (1 << i))) continue;
      const int a = int(A_(px[i]));
      int bk = 0, bd = 1 << 20;
      for (int k = 0; k < 8; ++k) {
        const int d = std::abs(a - int(pal[k]));
        if (d < bd) {
          bd = d;
          bk = k;
        }
      }
      // Sixteen 3-bit indices fill 48 bits, so the shift reaches 45 and needs the 64-bit type.
      bits |= uint64_t(bk) << (3 * i);
      err += long(bd) * bd;
    }
    if (best_err < 0 || err < best_err) {
      best_err = err;
      best_bits = bits;
      best_a0 = c[0];
      best_a1 = c[1];
    }
  }
  out[0] = uint8_t(best_a0);
  out[1] = uint8_t(best_a1);
  for (int i = 0; i < 6; ++i) out[2 + i] = uint8_t(best_bits >> (8 * i));
}

// DXT2 and DXT4 have the block layouts of DXT3 and DXT5; the stored colours are what differs.
bool Premultiplied(D3DFORMAT f) { return f == D3DFMT_DXT2 || f == D3DFMT_DXT4; }

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed.
const Pixel_Format* Find_Pixel_Format(D3DFORMAT format) {
  for (const auto& f : kFormats)
    if (f.Format == format) return &f;
  return nullptr;
}

bool Is_Block_Format(D3DFORMAT format) {
  const Pixel_Format* f = Find_Pixel_Format(format);
  return f && f->BlockBytes != 0;
}

size_t Row_Bytes(D3DFORMAT format, UINT width) {
  const Pixel_Format* f = Find_Pixel_Format(format);
  if (!f) return 0;
  // A partly filled block still takes its full size: a DXT1 row 5 pixels wide is 2 blocks, 16
  // bytes. Width 0 counts as one block here, but gives 0 bytes for an uncompressed format.
  if (f->BlockBytes) return size_t(std::max(1u, (width + 3) / 4)) * f->BlockBytes;
  return size_t(width) * f->BytesPerPixel;
}

UINT Row_Count(D3DFORMAT format, UINT height) { return Is_Block_Format(format) ? std::max(1u, (height + 3) / 4) : height; }

// A format without a case, DXT included, still fills the output, with zeros.
void Decode_Row(D3DFORMAT format, const uint8_t* s, UINT count, uint32_t* out) {
  for (UINT x = 0; x < count; ++x) {
    uint32_t c = 0;
    switch (format) {
      case D3DFMT_A8R8G8B8: c = bytes::Get_LE32(s + 4 * x); break;
      case D3DFMT_X8R8G8B8: c = bytes::Get_LE32(s + 4 * x) | 0xFF000000u; break;
      // The bytes lie in memory as blue, green, red.
      case D3DFMT_R8G8B8: c = Pack(255, s[3 * x + 2], s[3 * x + 1], s[3 * x]); break;
      case D3DFMT_R5G6B5: c = From565(bytes::Get_LE16(s + 2 * x)); break;
      case D3DFMT_X1R5G5B5:
      case D3DFMT_A1R5G5B5: {
        const uint32_t v = bytes::Get_LE16(s + 2 * x);
        const uint32_t a = (format == D3DFMT_X1R5G5B5 || (v & 0x8000)) ? 255 : 0;
        c = Pack(a, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
        break;
      }
      case D3DFMT_A4R4G4B4: {
        const uint32_t v = bytes::Get_LE16(s + 2 * x);
        c = Pack(Expand4(v >> 12), Expand4((v >> 8) & 15), Expand4((v >> 4) & 15), Expand4(v & 15));
        break;
      }
      case D3DFMT_A8: c = uint32_t(s[x]) << 24; break;
      case D3DFMT_L8: c = Pack(255, s[x], s[x], s[x]); break;
      case D3DFMT_A8L8: c = Pack(s[2 * x + 1], s[2 * x], s[2 * x], s[2 * x]); break;
      // Flipping the top bit adds 128 to a signed byte: -128 becomes 0, 0 becomes 128 and 127
      // becomes 255.
      case D3DFMT_V8U8: c = Pack(255, uint8_t(s[2 * x] ^ 0x80), uint8_t(s[2 * x + 1] ^ 0x80), 0); break;
      default: break;
    }
    out[x] = c;
  }
}

// Unlike Decode_Row, a format without a case leaves the destination as it was.
void Encode_Row(D3DFORMAT format, const uint32_t* in, UINT count, uint8_t* d) {
  for (UINT x = 0; x < count; ++x) {
    const uint32_t c = in[x];
    const uint32_t a = A_(c), r = R_(c), g = G_(c), b = B_(c);
    switch (format) {
      case D3DFMT_A8R8G8B8: bytes::Put_LE32(d + 4 * x, c); break;
      case D3DFMT_X8R8G8B8: bytes::Put_LE32(d + 4 * x, c | 0xFF000000u); break;
      case D3DFMT_R8G8B8:
        d[3 * x] = uint8_t(b);
        d[3 * x + 1] = uint8_t(g);
        d[3 * x + 2] = uint8_t(r);
        break;
      case D3DFMT_R5G6B5: bytes::Put_LE16(d + 2 * x, To565(c)); break;
      case D3DFMT_X1R5G5B5:
      case D3DFMT_A1R5G5B5: {
        const uint32_t top = (format == D3DFMT_X1R5G5B5 || a >= 128) ? 0x8000u : 0u;
        bytes::Put_LE16(d + 2 * x, top | (Narrow(r, 31) << 10) | (Narrow(g, 31) << 5) | Narrow(b, 31));
        break;
      }
      case D3DFMT_A4R4G4B4:
        bytes::Put_LE16(d + 2 * x, (Narrow(a, 15) << 12) | (Narrow(r, 15) << 8) | (Narrow(g, 15) << 4) | Narrow(b, 15));
        break;
      case D3DFMT_A8: d[x] = uint8_t(a); break;
      case D3DFMT_L8: d[x] = uint8_t(Luminance(c)); break;
      case D3DFMT_A8L8:
        d[2 * x] = uint8_t(Luminance(c));
        d[2 * x + 1] = uint8_t(a);
        break;
      case D3DFMT_V8U8:
        d[2 * x] = uint8_t(r ^ 0x80);
        d[2 * x + 1] = uint8_t(g ^ 0x80);
        break;
      default: break;
    }
  }
}

void Decode_Block(D3DFORMAT format, const uint8_t* b, uint32_t out[16]) {
  if (format == D3DFMT_DXT1) {
    Decode_Color(b, true, out);
    return;
  }
  // The colour half comes second in the block but is decoded first, because the alpha steps below
  // replace the top byte it sets.
  Decode_Color(b + 8, false, out);
  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
    for (int i = 0; i < 16; ++i) {
      // Two pixels share a byte, the even one in the low four bits.
      const uint32_t a = Expand4((b[i / 2] >> ((i & 1) * 4)) & 15);
      out[i] = (out[i] & 0xFFFFFFu) | (a << 24);
    }
  } else {
    uint32_t pal[8];
    Alpha_Palette(b[0], b[1], pal);
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(b[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0xFFFFFFu) | (pal[(bits >> (3 * i)) & 7] << 24);
  }
  if (Premultiplied(format)) {
    for (int i = 0; i < 16; ++i) {
      const uint32_t a = A_(out[i]);
      // Colour cannot be recovered from a zero alpha, and dividing by it would fail, so the pixel
      // becomes transparent black.
      if (a == 0) {
        out[i] = 0;
        continue;
      }
      // Compression can leave a stored channel above its alpha, hence the limit: 140 under alpha
      // 128 would come out as 279. A channel of 64 under that alpha gives 128.
      auto un = [a](uint32_t v) { return std::min(255u, (v * 255 + a / 2) / a); };
      out[i] = Pack(a, un(R_(out[i])), un(G_(out[i])), un(B_(out[i])));
    }
  }
}

void Encode_Block(D3DFORMAT format, const uint32_t in[16], uint16_t valid, uint8_t* block) {
  if (format == D3DFMT_DXT1) {
    uint16_t transparent = 0;
    // Pixels outside the surface are not counted, as one of them could otherwise force the
    // three-colour mode.
    for (int i = 0; i < 16; ++i)
      if ((valid & (1 << i)) && A_(in[i]) < 128) transparent = uint16_t(transparent | (1 << i));
    Encode_Color(in, valid, transparent, true, block);
    return;
  }
  uint32_t px[16];
  for (int i = 0; i < 16; ++i) {
    px[i] = in[i];
    if (Premultiplied(format)) {
      const uint32_t a = A_(in[i]);
      // Rounded to the nearest: 200 under alpha 128 becomes 25727 / 255 = 100.
      auto pm = [a](uint32_t v) { return (v * a + 127) / 255; };
      px[i] = Pack(a, pm(R_(in[i])), pm(G_(in[i])), pm(B_(in[i])));
    }
  }
  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
    for (int i = 0; i < 8; ++i) {
      const uint32_t lo = (valid & (1 << (2 * i))) ? Narrow(A_(px[2 * i]), 15) : 15;
      const uint32_t hi = (valid & (1 << (2 * i + 1))) ? Narrow(A_(px[2 * i + 1]), 15) : 15;
      block[i] = uint8_t(lo | (hi << 4));
    }
  } else {
    Encode_Alpha(px, valid, block);
  }
  // Alpha has its own half here, so no pixel is marked transparent and even those of alpha 0
  // influence the endpoints.
  Encode_Color(px, valid, 0, false, block + 8);
}

void Decode_Rect(D3DFORMAT format, const uint8_t* bits, size_t pitch, UINT width, UINT height, UINT x0, UINT y0,
                 UINT x1, UINT y1, uint32_t* out) {
  (void)width;
  (void)height;
  const size_t w = x1 - x0;
  const Pixel_Format* f = Find_Pixel_Format(format);
  if (!f || x1 <= x0 || y1 <= y0) return;
  if (!f->BlockBytes) {
    for (UINT y = y0; y < y1; ++y)
      Decode_Row(format, bits + size_t(y) * pitch + size_t(x0) * f->BytesPerPixel, UINT(w), out + (y - y0) * w);
    return;
  }
  uint32_t px[16];
  // For DXT formats pitch is the distance between rows of blocks. The last block is included, so x
  // from 3 up to 6 visits blocks 0 and 1; the check above keeps y1 - 1 and x1 - 1 from wrapping.
  for (UINT by = y0 / 4; by <= (y1 - 1) / 4; ++by) {
    for (UINT bx = x0 / 4; bx <= (x1 - 1) / 4; ++bx) {
      Decode_Block(format, bits + size_t(by) * pitch + size_t(bx) * f->BlockBytes, px);
      for (UINT j = 0; j < 4; ++j) {
        const UINT y = by * 4 + j;
        if (y < y0 || y >= y1) continue;
        for (UINT i = 0; i < 4; ++i) {
          const UINT x = bx * 4 + i;
          if (x < x0 || x >= x1) continue;
          out[(y - y0) * w + (x - x0)] = px[j * 4 + i];
        }
      }
    }
  }
}

void Encode_Rect(D3DFORMAT format, uint8_t* bits, size_t pitch, UINT width, UINT height, UINT x0, UINT y0, UINT x1,
                 UINT y1, const uint32_t* in) {
  const size_t w = x1 - x0;
  const Pixel_Format* f = Find_Pixel_Format(format);
  if (!f || x1 <= x0 || y1 <= y0) return;
  if (!f->BlockBytes) {
    for (UINT y = y0; y < y1; ++y)
      Encode_Row(format, in + (y - y0) * w, UINT(w), bits + size_t(y) * pitch + size_t(x0) * f->BytesPerPixel);
    return;
  }
  uint32_t px[16];
  for (UINT by = y0 / 4; by <= (y1 - 1) / 4; ++by) {
    for (UINT bx = x0 / 4; bx <= (x1 - 1) / 4; ++bx) {
      uint8_t* block = bits + size_t(by) * pitch + size_t(bx) * f->BlockBytes;
      uint16_t valid = 0;
      bool partial = false;
      for (UINT j = 0; j < 4; ++j) {
        for (UINT i = 0; i < 4; ++i) {
          const UINT x = bx * 4 + i, y = by * 4 + j;
          // Pixels beyond the surface edge do not make a block partial. On a surface 6 wide, a
          // rectangle ending at 6 fills the second block as far as it exists, and the old block
          // need not be read.
          if (x >= width || y >= height) continue;
          valid = uint16_t(valid | (1 << (j * 4 + i)));
          if (x < x0 || x >= x1 || y < y0 || y >= y1) partial = true;
        }
      }
      // This must come before the new pixels are laid over px. The whole block is compressed again
      // afterwards, so the kept pixels can shift slightly in value.
      if (partial) Decode_Block(format, block, px);
      for (UINT j = 0; j < 4; ++j) {
        for (UINT i = 0; i < 4; ++i) {
          const UINT x = bx * 4 + i, y = by * 4 + j;
          // In a block that was not decoded, px still holds the block before it, so the places
          // outside the rectangle are cleared.
          if (x >= x0 && x < x1 && y >= y0 && y < y1) px[j * 4 + i] = in[(y - y0) * w + (x - x0)];
          else if (!partial) px[j * 4 + i] = 0;
        }
      }
      Encode_Block(format, px, valid, block);
    }
  }
}

}  // namespace plat::d3dx8
