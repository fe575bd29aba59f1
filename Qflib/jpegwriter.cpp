#include "Qflib/jpegwriter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "Qflib/cpudetect.h"

#include "Qflib/ffactory.h"
#include "Qflib/wwfile.h"
#include "base/report/debug_report.h"
#include "platform/kernel/byte_order.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Fixed tables

// The standard zig-zag sequence: ZIGZAG[k] is the natural (row * 8 + column) index of the k-th
// coefficient in coding order.
constexpr uint8_t ZIGZAG[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Quantisation tables in natural order: the luminance and chrominance tables of T.81 K.1, each
// value divided by 8 (remainder dropped).
constexpr std::array<uint8_t, 64> Divided_By_8(const std::array<uint8_t, 64>& table) {
  std::array<uint8_t, 64> out{};
  for (int i = 0; i < 64; ++i) out[i] = static_cast<uint8_t>(table[i] / 8);
  return out;
}

constexpr std::array<uint8_t, 64> QUANT_LUMINANCE = Divided_By_8({
    16, 11, 10, 16, 24,  40,  51,  61,   //
    12, 12, 14, 19, 26,  58,  60,  55,   //
    14, 13, 16, 24, 40,  57,  69,  56,   //
    14, 17, 22, 29, 51,  87,  80,  62,   //
    18, 22, 37, 56, 68,  109, 103, 77,   //
    24, 35, 55, 64, 81,  104, 113, 92,   //
    49, 64, 78, 87, 103, 121, 120, 101,  //
    72, 92, 95, 98, 112, 100, 103, 99,
});

constexpr std::array<uint8_t, 64> QUANT_CHROMINANCE = Divided_By_8({
    17, 18, 24, 47, 99, 99, 99, 99,  //
    18, 21, 26, 66, 99, 99, 99, 99,  //
    24, 26, 56, 99, 99, 99, 99, 99,  //
    47, 66, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,
});

// A Huffman table as the file states it (code counts per length 1..16 and the symbols in code
// order), with the (code, length) pair of every symbol derived from it.
struct HuffmanTable {
  uint8_t Counts[16];
  std::array<uint8_t, 162> Symbols;
  int SymbolCount;
  uint16_t Code[256];
  uint8_t Length[256];
};

constexpr HuffmanTable Make_Table(const std::array<uint8_t, 16>& counts, const std::array<uint8_t, 162>& symbols) {
  HuffmanTable table{};
  int k = 0;
  uint32_t code = 0;
  for (int length = 1; length <= 16; ++length) {
    table.Counts[length - 1] = counts[length - 1];
    for (int i = 0; i < counts[length - 1]; ++i, ++k) {
      table.Code[symbols[k]] = static_cast<uint16_t>(code++);
      table.Length[symbols[k]] = static_cast<uint8_t>(length);
    }
    code <<= 1;
  }
  table.Symbols = symbols;
  table.SymbolCount = k;
  return table;
}

// The four tables of T.81 K.3.
constexpr HuffmanTable DC_LUMINANCE = Make_Table({0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                                                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
constexpr HuffmanTable DC_CHROMINANCE = Make_Table({0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                                                   {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
constexpr HuffmanTable AC_LUMINANCE = Make_Table(
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
     0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72,
     0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37,
     0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
     0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3,
     0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3,
     0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2,
     0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA});
constexpr HuffmanTable AC_CHROMINANCE = Make_Table(
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
     0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1,
     0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x35, 0x36,
     0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
     0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A,
     0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA,
     0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA,
     0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA});

static_assert(DC_LUMINANCE.SymbolCount == 12 && DC_CHROMINANCE.SymbolCount == 12);
static_assert(AC_LUMINANCE.SymbolCount == 162 && AC_CHROMINANCE.SymbolCount == 162);

// ---------------------------------------------------------------------------------------------
// Coefficient layout
//
// The block transforms leave the 64 quantised coefficients of a block as 16-bit values in the order
// their vector code produces them: coefficient (i, j) (i the vertical frequency, j the horizontal
// one) stands at Stored_Position(i, j). Every implementation uses the same order, and a 64-bit mask
// of the non-zero ones: bit MASK_BIT[s] for the coefficient at s.

constexpr int Stored_Position(int i, int j) { return 16 * (j / 2) + 8 * (i / 4) + 4 * (j % 2) + i % 4; }

// The mask comes in bytes of eight stored positions each: byte b covers the positions from
// 8 * MASK_BYTE_BLOCK[b].
constexpr int MASK_BYTE_BLOCK[8] = {0, 2, 1, 3, 4, 6, 5, 7};

constexpr std::array<uint8_t, 64> Make_Mask_Bits() {
  std::array<uint8_t, 64> bit{};
  for (int b = 0; b < 8; ++b)
    for (int k = 0; k < 8; ++k) bit[8 * MASK_BYTE_BLOCK[b] + k] = static_cast<uint8_t>(8 * b + k);
  return bit;
}
constexpr std::array<uint8_t, 64> MASK_BIT = Make_Mask_Bits();

// ZIGZAG_STORED[k]: the stored position of the k-th coefficient in coding order.
constexpr std::array<uint8_t, 64> Make_Zigzag_Stored() {
  std::array<uint8_t, 64> z{};
  for (int k = 0; k < 64; ++k) z[k] = static_cast<uint8_t>(Stored_Position(ZIGZAG[k] / 8, ZIGZAG[k] % 8));
  return z;
}
constexpr std::array<uint8_t, 64> ZIGZAG_STORED = Make_Zigzag_Stored();

// ZIGZAG_MASK[b][v]: the coding-order mask (bit k for the k-th coefficient) of byte b of a stored
// mask holding v; a block's coding-order mask is the OR over its eight bytes.
using ZigzagMaskTable = std::array<std::array<uint64_t, 256>, 8>;
constexpr ZigzagMaskTable Make_Zigzag_Masks() {
  int order[64] = {};  // coding position of each stored position
  for (int k = 0; k < 64; ++k) order[ZIGZAG_STORED[k]] = k;
  ZigzagMaskTable t{};
  for (int b = 0; b < 8; ++b)
    for (int v = 0; v < 256; ++v) {
      uint64_t m = 0;
      for (int k = 0; k < 8; ++k)
        if ((v >> k) & 1) m |= uint64_t(1) << order[8 * MASK_BYTE_BLOCK[b] + k];
      t[b][v] = m;
    }
  return t;
}
constexpr ZigzagMaskTable ZIGZAG_MASK = Make_Zigzag_Masks();

inline uint64_t Coding_Order_Mask(uint64_t stored_mask) {
  uint8_t b[8];
  std::memcpy(b, &stored_mask, 8);  // byte k is bits 8k..8k+7 on a little-endian processor
  if constexpr (std::endian::native != std::endian::little) {
    for (int k = 0; k < 8; ++k) b[k] = static_cast<uint8_t>(stored_mask >> (8 * k));
  }
  return ZIGZAG_MASK[0][b[0]] | ZIGZAG_MASK[1][b[1]] | ZIGZAG_MASK[2][b[2]] | ZIGZAG_MASK[3][b[3]] |
         ZIGZAG_MASK[4][b[4]] | ZIGZAG_MASK[5][b[5]] | ZIGZAG_MASK[6][b[6]] | ZIGZAG_MASK[7][b[7]];
}

// ---------------------------------------------------------------------------------------------
// Colour conversion, DCT and quantisation

// Fixed-point colour conversion, weights in units of 2^-15 (each row sums to 32768 or to 0, so grey
// maps to Y = level, Cb = Cr = 0 exactly). The results are centred on 0: Y - 128, Cb, Cr.
constexpr int COLOUR_SHIFT = 15;
constexpr int COLOUR_WEIGHTS[3][3] = {
    {9798, 19235, 3735},     // Y  = 0.299 R + 0.587 G + 0.114 B
    {-5529, -10855, 16384},  // Cb = -0.168736 R - 0.331264 G + 0.5 B
    {16384, -13720, -2664},  // Cr = 0.5 R - 0.418688 G - 0.081312 B
};
static_assert(COLOUR_WEIGHTS[0][0] + COLOUR_WEIGHTS[0][1] + COLOUR_WEIGHTS[0][2] == 1 << COLOUR_SHIFT);
static_assert(COLOUR_WEIGHTS[1][0] + COLOUR_WEIGHTS[1][1] + COLOUR_WEIGHTS[1][2] == 0);
static_assert(COLOUR_WEIGHTS[2][0] + COLOUR_WEIGHTS[2][1] + COLOUR_WEIGHTS[2][2] == 0);
// Added before the shift: a half for rounding, and for Y the 128 it is centred by.
constexpr int COLOUR_BIAS[3] = {(1 << (COLOUR_SHIFT - 1)) - (128 << COLOUR_SHIFT), 1 << (COLOUR_SHIFT - 1),
                                1 << (COLOUR_SHIFT - 1)};

// The multipliers of the eight-point transform: cos(pi/4), cos(3pi/8), cos(pi/8) - cos(3pi/8) and
// cos(pi/8) + cos(3pi/8).
constexpr float DCT_C4 = 0.707106781f;
constexpr float DCT_C6 = 0.382683433f;
constexpr float DCT_C2_MINUS_C6 = 0.541196100f;
constexpr float DCT_C2_PLUS_C6 = 1.306562965f;

template <class V>
struct DctConstants {
  V C4, C6, C2MinusC6, C2PlusC6;
};

// The eight-point forward DCT (Arai, Agui, Nakajima) of x[0..7], in place. Output k is the plain
// sum over n of x[n] cos((2n + 1) k pi / 16), times 2 cos(k pi / 16) for k > 0. V is float or a
// vector of floats, lane by lane; every implementation runs these same operations in this order.
template <class V>
inline __attribute__((always_inline)) void Dct_8(V (&x)[8], const DctConstants<V>& k) {
  const V t0 = x[0] + x[7], t7 = x[0] - x[7];
  const V t1 = x[1] + x[6], t6 = x[1] - x[6];
  const V t2 = x[2] + x[5], t5 = x[2] - x[5];
  const V t3 = x[3] + x[4], t4 = x[3] - x[4];

  const V e10 = t0 + t3, e13 = t0 - t3;
  const V e11 = t1 + t2, e12 = t1 - t2;
  x[0] = e10 + e11;
  x[4] = e10 - e11;
  const V z1 = (e12 + e13) * k.C4;
  x[2] = e13 + z1;
  x[6] = e13 - z1;

  const V o10 = t4 + t5, o11 = t5 + t6, o12 = t6 + t7;
  const V z5 = (o10 - o12) * k.C6;
  const V z2 = o10 * k.C2MinusC6 + z5;
  const V z4 = o12 * k.C2PlusC6 + z5;
  const V z3 = o11 * k.C4;
  const V z11 = t7 + z3, z13 = t7 - z3;
  x[5] = z13 + z2;
  x[3] = z13 - z2;
  x[1] = z11 + z4;
  x[7] = z11 - z4;
}

// Quantisation multipliers, [component kind][j * 8 + i] for coefficient (i, j): the transform's
// output times G[i] G[j] / (4 q) is the coefficient of the JPEG definition divided by its step q,
// with G[0] = 1 / sqrt(2) and G[k] = 1 / (2 cos(k pi / 16)).
constexpr double DCT_COSINES[8] = {1.0,
                                   0.98078528040323043,
                                   0.92387953251128674,
                                   0.83146961230254524,
                                   0.70710678118654757,
                                   0.55557023301960218,
                                   0.38268343236508984,
                                   0.19509032201612833};
constexpr double Output_Gain(int k) { return k == 0 ? 0.70710678118654752 : 0.5 / DCT_COSINES[k]; }

struct alignas(32) QuantMultipliers {
  float M[64];
};
constexpr QuantMultipliers Make_Multipliers(const std::array<uint8_t, 64>& quant) {
  QuantMultipliers m{};
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      m.M[j * 8 + i] = static_cast<float>(Output_Gain(i) * Output_Gain(j) / (4.0 * quant[i * 8 + j]));
  return m;
}
constexpr QuantMultipliers MULTIPLY_LUMINANCE = Make_Multipliers(QUANT_LUMINANCE);
constexpr QuantMultipliers MULTIPLY_CHROMINANCE = Make_Multipliers(QUANT_CHROMINANCE);

// The three components of one block: quantised coefficients in the stored order, and their masks.
struct BlockCoefficients {
  alignas(32) int16_t C[3][64];
  uint64_t Mask[3];
};

// The portable transform works on rows of eight values in the compiler's generic vectors, which
// become whatever vector registers the processor has (or plain arithmetic), with the operations of
// the AVX2 path in the same order.
typedef float PortableFloat8 __attribute__((vector_size(32)));
typedef int32_t PortableInt8 __attribute__((vector_size(32)));

inline __attribute__((always_inline)) void Transform_Block_Portable(const uint8_t* p, std::ptrdiff_t pitch,
                                                                     BlockCoefficients& out) {
  PortableFloat8 rows[3][8];
  for (int y = 0; y < 8; ++y) {
    const uint8_t* row = p + y * pitch;
    PortableInt8 r, g, b;
    for (int x = 0; x < 8; ++x) {
      r[x] = row[3 * x];
      g[x] = row[3 * x + 1];
      b[x] = row[3 * x + 2];
    }
    for (int c = 0; c < 3; ++c) {
      const PortableInt8 w =
          COLOUR_WEIGHTS[c][0] * r + COLOUR_WEIGHTS[c][1] * g + COLOUR_WEIGHTS[c][2] * b + COLOUR_BIAS[c];
      rows[c][y] = __builtin_convertvector(w >> COLOUR_SHIFT, PortableFloat8);
    }
  }
  const DctConstants<PortableFloat8> k{PortableFloat8{} + DCT_C4, PortableFloat8{} + DCT_C6,
                                       PortableFloat8{} + DCT_C2_MINUS_C6, PortableFloat8{} + DCT_C2_PLUS_C6};
  for (int c = 0; c < 3; ++c) {
    const float* multiply = (c == 0 ? MULTIPLY_LUMINANCE : MULTIPLY_CHROMINANCE).M;
    Dct_8(rows[c], k);  // down the columns: vector i holds frequency i of each column
    PortableFloat8 t[8];
    for (int x = 0; x < 8; ++x)
      for (int i = 0; i < 8; ++i) t[x][i] = rows[c][i][x];
    Dct_8(t, k);  // along the rows: vector j, lane i holds coefficient (i, j)
    uint64_t mask = 0;
    for (int j = 0; j < 8; ++j) {
      PortableFloat8 m;
      std::memcpy(&m, multiply + 8 * j, sizeof(m));
      const PortableFloat8 v = t[j] * m;
      // Rounded to the nearest step, halves away from zero: a half of the value's sign added, then
      // truncated.
      PortableInt8 half_bits;
      std::memcpy(&half_bits, &v, sizeof(v));
      half_bits = (half_bits & INT32_MIN) | 0x3F000000;  // 0x3F000000 is 0.5f
      PortableFloat8 half;
      std::memcpy(&half, &half_bits, sizeof(half));
      const PortableInt8 q = __builtin_convertvector(v + half, PortableInt8);
      for (int i = 0; i < 8; ++i) {
        const int s = Stored_Position(i, j);
        out.C[c][s] = static_cast<int16_t>(q[i]);
        if (q[i] != 0) mask |= uint64_t(1) << MASK_BIT[s];
      }
    }
    out.Mask[c] = mask;
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TESS_JPEG_X86 1

// AVX2 comes with BMI1 and BMI2 on every processor that has it; the coding loop uses those.
#define TESS_JPEG_AVX2 __attribute__((target("avx2,bmi,bmi2")))

// Eight floats in a 256-bit register, as a plain vector type (the DCT's arithmetic is written with
// operators) and the eight rows of a block of one component.
typedef float Float8 __attribute__((vector_size(32)));
using BlockRows = Float8[8];

// Row r of the three components of the block at p: each row of 8 pixels is taken as two 16-byte
// loads, bytes 0..15 (pixels 0..3 at 0..11) and 8..23 (pixels 4..7 at 4..15), so that nothing past
// the 24 bytes of the row is read.
TESS_JPEG_AVX2 inline __attribute__((always_inline)) void Convert_Rows_Avx2(const uint8_t* p, std::ptrdiff_t pitch,
                                                                             BlockRows (&rows)[3]) {
  // (R, G) pairs and (B, 256) pairs as 16-bit words, for one multiply-add each.
  const __m256i pick_rg = _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1,  //
                                           4, -1, 5, -1, 7, -1, 8, -1, 10, -1, 11, -1, 13, -1, 14, -1);
  const __m256i pick_b = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1,  //
                                          6, -1, -1, -1, 9, -1, -1, -1, 12, -1, -1, -1, 15, -1, -1, -1);
  const __m256i b_one = _mm256_set1_epi32(0x01000000);
  __m256i weight_rg[3], weight_b[3];
  for (int c = 0; c < 3; ++c) {
    weight_rg[c] = _mm256_set1_epi32((COLOUR_WEIGHTS[c][1] << 16) | (COLOUR_WEIGHTS[c][0] & 0xFFFF));
    // (B, 256) times (weight, bias / 256) adds the bias with the blue term.
    weight_b[c] = _mm256_set1_epi32(((COLOUR_BIAS[c] / 256) << 16) | (COLOUR_WEIGHTS[c][2] & 0xFFFF));
  }
  for (int y = 0; y < 8; ++y) {
    const uint8_t* row = p + y * pitch;
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 8)), 1);
    const __m256i rg = _mm256_shuffle_epi8(bytes, pick_rg);
    const __m256i b = _mm256_or_si256(_mm256_shuffle_epi8(bytes, pick_b), b_one);
    for (int c = 0; c < 3; ++c) {
      const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(rg, weight_rg[c]), _mm256_madd_epi16(b, weight_b[c]));
      rows[c][y] = (Float8)_mm256_cvtepi32_ps(_mm256_srai_epi32(sum, COLOUR_SHIFT));
    }
  }
}
static_assert(COLOUR_BIAS[0] % 256 == 0 && COLOUR_BIAS[1] % 256 == 0 && COLOUR_BIAS[0] / 256 >= -32768);

TESS_JPEG_AVX2 inline __attribute__((always_inline)) void Transpose_8x8(BlockRows& rows) {
  __m256 m[8];
  for (int r = 0; r < 8; ++r) m[r] = (__m256)rows[r];
  const __m256 a0 = _mm256_unpacklo_ps(m[0], m[1]), a1 = _mm256_unpackhi_ps(m[0], m[1]);
  const __m256 a2 = _mm256_unpacklo_ps(m[2], m[3]), a3 = _mm256_unpackhi_ps(m[2], m[3]);
  const __m256 a4 = _mm256_unpacklo_ps(m[4], m[5]), a5 = _mm256_unpackhi_ps(m[4], m[5]);
  const __m256 a6 = _mm256_unpacklo_ps(m[6], m[7]), a7 = _mm256_unpackhi_ps(m[6], m[7]);
  const __m256 b0 = _mm256_shuffle_ps(a0, a2, 0x44), b1 = _mm256_shuffle_ps(a0, a2, 0xEE);
  const __m256 b2 = _mm256_shuffle_ps(a1, a3, 0x44), b3 = _mm256_shuffle_ps(a1, a3, 0xEE);
  const __m256 b4 = _mm256_shuffle_ps(a4, a6, 0x44), b5 = _mm256_shuffle_ps(a4, a6, 0xEE);
  const __m256 b6 = _mm256_shuffle_ps(a5, a7, 0x44), b7 = _mm256_shuffle_ps(a5, a7, 0xEE);
  rows[0] = (Float8)_mm256_permute2f128_ps(b0, b4, 0x20);
  rows[1] = (Float8)_mm256_permute2f128_ps(b1, b5, 0x20);
  rows[2] = (Float8)_mm256_permute2f128_ps(b2, b6, 0x20);
  rows[3] = (Float8)_mm256_permute2f128_ps(b3, b7, 0x20);
  rows[4] = (Float8)_mm256_permute2f128_ps(b0, b4, 0x31);
  rows[5] = (Float8)_mm256_permute2f128_ps(b1, b5, 0x31);
  rows[6] = (Float8)_mm256_permute2f128_ps(b2, b6, 0x31);
  rows[7] = (Float8)_mm256_permute2f128_ps(b3, b7, 0x31);
}

// DCT of one component's rows and quantisation into the stored order (vector j holds the
// coefficients (0..7, j); the pairs j = 2p, 2p + 1 are packed side by side in 128-bit halves).
TESS_JPEG_AVX2 inline __attribute__((always_inline)) uint64_t Transform_Rows_Avx2(BlockRows& m, const float* multiply,
                                                                                   int16_t* out) {
  const DctConstants<Float8> k{(Float8)_mm256_set1_ps(DCT_C4), (Float8)_mm256_set1_ps(DCT_C6),
                               (Float8)_mm256_set1_ps(DCT_C2_MINUS_C6), (Float8)_mm256_set1_ps(DCT_C2_PLUS_C6)};
  Dct_8(m, k);  // down the columns: vector i holds frequency i of each column
  Transpose_8x8(m);
  Dct_8(m, k);  // along the rows: vector j, lane i holds coefficient (i, j)
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const __m256 half = _mm256_set1_ps(0.5f);
  __m256i q[8];
  for (int j = 0; j < 8; ++j) {
    const __m256 v = _mm256_mul_ps((__m256)m[j], _mm256_load_ps(multiply + 8 * j));
    const __m256 rounded = _mm256_add_ps(v, _mm256_or_ps(_mm256_and_ps(v, sign), half));
    q[j] = _mm256_cvttps_epi32(rounded);
  }
  uint64_t mask = 0;
  const __m256i zero = _mm256_setzero_si256();
  for (int p = 0; p < 2; ++p) {
    const __m256i c0 = _mm256_packs_epi32(q[4 * p], q[4 * p + 1]);
    const __m256i c1 = _mm256_packs_epi32(q[4 * p + 2], q[4 * p + 3]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out + 32 * p), c0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out + 32 * p + 16), c1);
    const __m256i zeros = _mm256_cmpeq_epi8(_mm256_packs_epi16(c0, c1), zero);
    mask |= uint64_t(~static_cast<uint32_t>(_mm256_movemask_epi8(zeros))) << (32 * p);
  }
  return mask;
}

TESS_JPEG_AVX2 inline __attribute__((always_inline)) void Transform_Block_Avx2(const uint8_t* p, std::ptrdiff_t pitch, BlockCoefficients& out) {
  BlockRows rows[3];
  Convert_Rows_Avx2(p, pitch, rows);
  out.Mask[0] = Transform_Rows_Avx2(rows[0], MULTIPLY_LUMINANCE.M, out.C[0]);
  out.Mask[1] = Transform_Rows_Avx2(rows[1], MULTIPLY_CHROMINANCE.M, out.C[1]);
  out.Mask[2] = Transform_Rows_Avx2(rows[2], MULTIPLY_CHROMINANCE.M, out.C[2]);
}

#endif

// ---------------------------------------------------------------------------------------------
// Entropy-coded data of one scan

// Codes of a Huffman table with the value bits that follow them: for every symbol (run << 4 |
// size) the code shifted left by size, << 5 | the code's length + size. A symbol's entry ORed with
// its value bits << 5 is what goes out.
struct CodeTable {
  uint32_t Entry[256];
};
constexpr CodeTable Make_Codes(const HuffmanTable& table) {
  CodeTable c{};
  for (int symbol = 0; symbol < 256; ++symbol) {
    const int size = symbol & 15;
    if (table.Length[symbol] == 0 || table.Length[symbol] + size > 27) continue;
    c.Entry[symbol] = (uint32_t(table.Code[symbol]) << (size + 5)) | uint32_t(table.Length[symbol] + size);
  }
  return c;
}
constexpr CodeTable CODES_DC_LUMINANCE = Make_Codes(DC_LUMINANCE);
constexpr CodeTable CODES_DC_CHROMINANCE = Make_Codes(DC_CHROMINANCE);
constexpr CodeTable CODES_AC_LUMINANCE = Make_Codes(AC_LUMINANCE);
constexpr CodeTable CODES_AC_CHROMINANCE = Make_Codes(AC_CHROMINANCE);

constexpr uint32_t SYMBOL_END_OF_BLOCK = 0x00;
constexpr uint32_t SYMBOL_SIXTEEN_ZEROS = 0xF0;

// Size category: the bit length of |value| (0 for 0).
constexpr int Size_Of(int value) { return std::bit_width(static_cast<unsigned>(value < 0 ? -value : value)); }

// The value bits written after a symbol: the size low bits of the value, of value + 2^size - 1
// when negative.
constexpr uint32_t Value_Bits(int value, int size) {
  return static_cast<uint32_t>(value + (value < 0 ? -1 : 0)) & ((1u << size) - 1);
}

// For an AC coefficient (at most 1023 either way, which the colour range keeps it within): its
// value bits << 5 | size, at VALUE_CODES[value + AC_LIMIT].
constexpr int AC_LIMIT = 1024;
constexpr std::array<uint32_t, 2 * AC_LIMIT> Make_Value_Codes() {
  std::array<uint32_t, 2 * AC_LIMIT> t{};
  for (int v = -AC_LIMIT; v < AC_LIMIT; ++v) {
    const int size = Size_Of(v);
    t[v + AC_LIMIT] = (Value_Bits(v, size) << 5) | static_cast<uint32_t>(size);
  }
  return t;
}
constexpr std::array<uint32_t, 2 * AC_LIMIT> VALUE_CODES = Make_Value_Codes();

// |cos(m pi / 16)| for any m.
constexpr double Abs_Cosine(int m) {
  m %= 32;
  if (m > 16) m = 32 - m;  // cos is even about pi
  if (m > 8) m = 16 - m;   // and its magnitude even about pi / 2
  return m == 8 ? 0.0 : DCT_COSINES[m];
}

// The largest quantised AC coefficient samples of -128..128 can give: for (i, j) the samples
// matching the signs of the basis function at full swing, divided by the step.
constexpr double Largest_Ac(const std::array<uint8_t, 64>& quant) {
  double largest = 0.0;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      if (i == 0 && j == 0) continue;
      double sum_i = 0.0, sum_j = 0.0;
      for (int t = 0; t < 8; ++t) {
        sum_i += Abs_Cosine((2 * t + 1) * i);
        sum_j += Abs_Cosine((2 * t + 1) * j);
      }
      const double scale = (i == 0 ? 0.70710678118654752 : 1.0) * (j == 0 ? 0.70710678118654752 : 1.0) / 4.0;
      largest = std::max(largest, scale * 128.0 * sum_i * sum_j / quant[i * 8 + j]);
    }
  return largest;
}
static_assert(Largest_Ac(QUANT_LUMINANCE) + 1.0 < AC_LIMIT && Largest_Ac(QUANT_CHROMINANCE) + 1.0 < AC_LIMIT,
              "every AC coefficient has its entry in VALUE_CODES, and a size the AC tables code");

inline void Store_BE64(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// The bits being written into a scan, kept in locals while a block is coded (the byte stores
// cannot then be taken to change them). After every code the whole bytes go out with one 8-byte
// store, without a branch; the 8 bytes after the output are scratch space. The bytes are not yet
// stuffed: Append_Stuffed puts a 0x00 after every 0xFF when the scan is copied into the file.
struct BitWriter {
  uint8_t* Out;   // the next byte to write
  uint64_t Bits;  // pending bits in the low Count bits (higher bits are stale)
  int Count;      // 0..7 between calls

  // Writes the low count bits of value (1 <= count <= 56 - Count, nothing above them set), most
  // significant first.
  inline __attribute__((always_inline)) void Put_Bits(uint64_t value, int count) {
    Bits = (Bits << count) | value;
    Count += count;
    Store_BE64(Out, Bits << (64 - Count));
    Out += Count >> 3;
    Count &= 7;
  }

  // Writes a table entry (a code with its value bits and their length) and further value bits.
  inline __attribute__((always_inline)) void Put_Entry(uint32_t entry, uint32_t value_bits) {
    Put_Bits((entry | value_bits) >> 5, static_cast<int>(entry & 31u));
  }
};

// The unstuffed coded data of one scan, written at the end of a byte vector (the file itself for
// the first scan). The vector grows as the data does, in steps, so that only the bytes written
// are touched: a first guess of the size is reserved, not filled.
class JpegBitBufferClass {
 public:
  // The most one block can write: 64 codes of at most 16 + 10 bits, and 8 bytes of scratch space.
  static constexpr size_t BLOCK_ROOM = 64 * 26 / 8 + 16;
  static constexpr size_t STEP = 64 * 1024;

  JpegBitBufferClass(std::vector<uint8_t>& storage, size_t expected) : Storage(storage), Base(storage.size()) {
    Storage.reserve(Base + expected);
  }

  // The writer for one more block, with room for it.
  BitWriter Begin_Block() {
    if (Storage.size() - (Base + Position) < BLOCK_ROOM) {
      Storage.resize(Storage.size() + std::max(STEP, (Storage.size() - Base) / 2));
    }
    return {Storage.data() + Base + Position, Bits, Count};
  }

  void End_Block(const BitWriter& w) {
    Position = static_cast<size_t>(w.Out - (Storage.data() + Base));
    Bits = w.Bits;
    Count = w.Count;
  }

  // Completes a partly filled last byte with one bits and cuts the vector to the data.
  void Finish() {
    BitWriter w = Begin_Block();
    if (w.Count > 0) w.Put_Bits((1u << (8 - w.Count)) - 1, 8 - w.Count);
    End_Block(w);
    Storage.resize(Base + Position);
  }

  // Puts a 0x00 after every 0xFF of the data, in place (the data must be the end of its vector).
  void Stuff() {
    std::vector<size_t> marks;  // where each 0xFF stands
    for (size_t at = Base; at < Storage.size();) {
      const auto* ff = static_cast<const uint8_t*>(std::memchr(Storage.data() + at, 0xFF, Storage.size() - at));
      if (ff == nullptr) break;
      at = static_cast<size_t>(ff - Storage.data());
      marks.push_back(at++);
    }
    if (marks.empty()) return;
    // From the end backwards, every piece moves up by the number of 0xFF before it.
    size_t end = Storage.size();
    Storage.resize(end + marks.size());
    uint8_t* data = Storage.data();
    for (size_t k = marks.size(); k-- > 0;) {
      const size_t piece = end - (marks[k] + 1);
      std::memmove(data + marks[k] + 1 + k + 1, data + marks[k] + 1, piece);
      data[marks[k] + k + 1] = 0x00;
      end = marks[k] + 1;
      data[marks[k] + k] = 0xFF;
    }
  }

  const uint8_t* Get_Data() const { return Storage.data() + Base; }
  size_t Get_Size() const { return Storage.size() - Base; }

 private:
  std::vector<uint8_t>& Storage;
  size_t Base;  // where the scan's data starts in the vector
  size_t Position = 0;
  uint64_t Bits = 0;
  int Count = 0;
};

// Appends coded data to the file with a 0x00 after every 0xFF.
void Append_Stuffed(std::vector<uint8_t>& file, const uint8_t* data, size_t size) {
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  while (p < end) {
    const auto* ff = static_cast<const uint8_t*>(std::memchr(p, 0xFF, static_cast<size_t>(end - p)));
    const uint8_t* stop = ff != nullptr ? ff + 1 : end;
    file.insert(file.end(), p, stop);
    if (ff != nullptr) file.push_back(0x00);
    p = stop;
  }
}

struct ScanTables {
  const CodeTable* Dc;
  const CodeTable* Ac;
};
constexpr ScanTables SCAN_TABLES[3] = {{&CODES_DC_LUMINANCE, &CODES_AC_LUMINANCE},
                                       {&CODES_DC_CHROMINANCE, &CODES_AC_CHROMINANCE},
                                       {&CODES_DC_CHROMINANCE, &CODES_AC_CHROMINANCE}};

inline __attribute__((always_inline)) void Encode_Block(JpegBitBufferClass& buffer, const int16_t coefficients[64],
                                                         uint64_t stored_mask, int& previous_dc,
                                                         const ScanTables& tables) {
  const CodeTable& ac = *tables.Ac;
  BitWriter w = buffer.Begin_Block();
  const int value = coefficients[ZIGZAG_STORED[0]];
  const int diff = value - previous_dc;
  previous_dc = value;
  const int dc_size = Size_Of(diff);
  w.Put_Entry(tables.Dc->Entry[dc_size], Value_Bits(diff, dc_size) << 5);

  // The non-zero coefficients after the first, in coding order; zeros between them are runs.
  uint64_t left = Coding_Order_Mask(stored_mask) & ~uint64_t(1);
  int last = 0;
  while (left != 0) {
    const int k = std::countr_zero(left);
    left &= left - 1;
    int run = k - last - 1;
    last = k;
    for (; run >= 16; run -= 16) w.Put_Entry(ac.Entry[SYMBOL_SIXTEEN_ZEROS], 0);
    const uint32_t code = VALUE_CODES[coefficients[ZIGZAG_STORED[k]] + AC_LIMIT];
    w.Put_Entry(ac.Entry[(static_cast<uint32_t>(run) << 4) | (code & 15u)], code & ~31u);
  }
  if (last != 63) w.Put_Entry(ac.Entry[SYMBOL_END_OF_BLOCK], 0);
  buffer.End_Block(w);
}

// The three scans of a picture of whole blocks are coded side by side in one pass over the
// pixels; each implementation has its own loop, so that the coding is compiled for its processor
// too. Block (bx, by) starts at Block_At.
inline const uint8_t* Block_At(const uint8_t* pixels, int pitch, int bx, int by) {
  return pixels + static_cast<std::ptrdiff_t>(by) * 8 * pitch + static_cast<std::ptrdiff_t>(bx) * 24;
}

inline __attribute__((always_inline)) void Encode_Components(std::vector<JpegBitBufferClass>& scans,
                                                              const BlockCoefficients& block, int (&previous_dc)[3]) {
  Encode_Block(scans[0], block.C[0], block.Mask[0], previous_dc[0], SCAN_TABLES[0]);
  Encode_Block(scans[1], block.C[1], block.Mask[1], previous_dc[1], SCAN_TABLES[1]);
  Encode_Block(scans[2], block.C[2], block.Mask[2], previous_dc[2], SCAN_TABLES[2]);
}

using ScanEncoder = void (*)(const uint8_t* pixels, int pitch, int blocks_x, int blocks_y,
                             std::vector<JpegBitBufferClass>& scans);

void Encode_Scans_Portable(const uint8_t* pixels, int pitch, int blocks_x, int blocks_y,
                           std::vector<JpegBitBufferClass>& scans) {
  int previous_dc[3] = {0, 0, 0};
  BlockCoefficients block;
  for (int by = 0; by < blocks_y; ++by)
    for (int bx = 0; bx < blocks_x; ++bx) {
      Transform_Block_Portable(Block_At(pixels, pitch, bx, by), pitch, block);
      Encode_Components(scans, block, previous_dc);
    }
  for (JpegBitBufferClass& scan : scans) scan.Finish();
}

#if defined(TESS_JPEG_X86)
TESS_JPEG_AVX2 void Encode_Scans_Avx2(const uint8_t* pixels, int pitch, int blocks_x, int blocks_y,
                                      std::vector<JpegBitBufferClass>& scans) {
  int previous_dc[3] = {0, 0, 0};
  BlockCoefficients block;
  for (int by = 0; by < blocks_y; ++by)
    for (int bx = 0; bx < blocks_x; ++bx) {
      Transform_Block_Avx2(Block_At(pixels, pitch, bx, by), pitch, block);
      Encode_Components(scans, block, previous_dc);
    }
  for (JpegBitBufferClass& scan : scans) scan.Finish();
}
#endif

// ---------------------------------------------------------------------------------------------
// Choice of implementation

ScanEncoder Encoder_For(JpegPath path) {
  switch (path) {
    case JpegPath::JPEG_PORTABLE:
      return Encode_Scans_Portable;
    case JpegPath::JPEG_AVX2:
#if defined(TESS_JPEG_X86)
      return CPU_Features().AVX2 && CPU_Features().BMI2 ? Encode_Scans_Avx2 : nullptr;
#else
      return nullptr;
#endif
  }
  return nullptr;
}

JpegPath Best_Path() {
  return Encoder_For(JpegPath::JPEG_AVX2) != nullptr ? JpegPath::JPEG_AVX2 : JpegPath::JPEG_PORTABLE;
}

std::atomic<ScanEncoder> Active_Encoder{nullptr};
std::atomic<JpegPath> Active_Path{JpegPath::JPEG_PORTABLE};

ScanEncoder Current_Encoder() {
  ScanEncoder encoder = Active_Encoder.load(std::memory_order_acquire);
  if (encoder == nullptr) {
    const JpegPath path = Best_Path();
    Active_Path.store(path, std::memory_order_relaxed);
    encoder = Encoder_For(path);
    Active_Encoder.store(encoder, std::memory_order_release);
  }
  return encoder;
}

// ---------------------------------------------------------------------------------------------
// Markers

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : Out(out) {}
  void Byte(uint8_t value) { Out.push_back(value); }
  void Word(uint16_t value) {
    uint8_t two[2];
    bytes::Put_BE16(two, value);
    Out.insert(Out.end(), two, two + 2);
  }
  void Marker(uint8_t code) {
    Byte(0xFF);
    Byte(code);
  }
  void Bytes(const uint8_t* data, size_t count) { Out.insert(Out.end(), data, data + count); }

 private:
  std::vector<uint8_t>& Out;
};

void Put_Quant_Table(ByteWriter& out, uint8_t id, const std::array<uint8_t, 64>& table) {
  out.Byte(id);
  for (int k = 0; k < 64; ++k) out.Byte(table[ZIGZAG[k]]);
}

void Put_Huffman_Table(ByteWriter& out, uint8_t class_and_id, const HuffmanTable& table) {
  out.Marker(0xC4);
  out.Word(static_cast<uint16_t>(2 + 1 + 16 + table.SymbolCount));
  out.Byte(class_and_id);
  out.Bytes(table.Counts, 16);
  out.Bytes(table.Symbols.data(), static_cast<size_t>(table.SymbolCount));
}

}  // namespace

std::vector<uint8_t> JpegWriterClass::Encode(const uint8_t* pixels, int width, int height, int pitch) const {
  std::vector<uint8_t> file;
  const int blocks_x = width > 0 ? width / 8 : 0;
  const int blocks_y = height > 0 ? height / 8 : 0;
  if (blocks_x * 8 > MAX_DIMENSION || blocks_y * 8 > MAX_DIMENSION) {
    DEBUG_WARN("jpeg", "a picture of %d x %d is larger than a JPEG frame can state", width, height);
    return file;
  }
  if (pixels == nullptr && blocks_x > 0 && blocks_y > 0) {
    DEBUG_WARN("jpeg", "no pixels for a picture of %d x %d", width, height);
    return file;
  }
  ByteWriter out(file);
  out.Marker(0xD8);  // SOI

  out.Marker(0xE0);  // APP0
  out.Word(16);
  out.Bytes(reinterpret_cast<const uint8_t*>("JFIF"), 5);  // with its zero byte
  out.Byte(1);
  out.Byte(1);
  out.Byte(1);  // dots per inch
  out.Word(96);
  out.Word(96);
  out.Byte(0);
  out.Byte(0);

  out.Marker(0xDB);  // DQT
  out.Word(132);
  Put_Quant_Table(out, 0x00, QUANT_LUMINANCE);
  Put_Quant_Table(out, 0x01, QUANT_CHROMINANCE);

  Put_Huffman_Table(out, 0x10, AC_LUMINANCE);
  Put_Huffman_Table(out, 0x11, AC_CHROMINANCE);
  Put_Huffman_Table(out, 0x00, DC_LUMINANCE);
  Put_Huffman_Table(out, 0x01, DC_CHROMINANCE);

  out.Marker(0xC0);  // SOF0
  out.Word(17);
  out.Byte(8);
  out.Word(static_cast<uint16_t>(blocks_y * 8));
  out.Word(static_cast<uint16_t>(blocks_x * 8));
  out.Byte(3);
  const uint8_t components[3][3] = {{1, 0x11, 0}, {2, 0x11, 1}, {3, 0x11, 1}};
  for (const auto& c : components) out.Bytes(c, 3);

  auto start_of_scan = [&out, &components](int c) {
    out.Marker(0xDA);  // SOS
    out.Word(8);
    out.Byte(1);
    out.Byte(components[c][0]);
    out.Byte(c == 0 ? 0x00 : 0x11);
    out.Byte(0);
    out.Byte(63);
    out.Byte(0);
  };
  start_of_scan(0);
  if (blocks_x > 0 && blocks_y > 0) {
    // The luminance scan is coded straight into the file, the two others beside it and appended.
    // The sizes reserved are a first guess; the vectors grow as needed.
    const size_t blocks = static_cast<size_t>(blocks_x) * static_cast<size_t>(blocks_y);
    std::vector<uint8_t> chroma[2];
    std::vector<JpegBitBufferClass> scans;
    scans.reserve(3);
    scans.emplace_back(file, blocks * 16);
    scans.emplace_back(chroma[0], blocks * 4);
    scans.emplace_back(chroma[1], blocks * 4);
    Current_Encoder()(pixels, pitch, blocks_x, blocks_y, scans);
    scans[0].Stuff();
    // Stuffing adds about one byte in 256.
    file.reserve(file.size() + 2 * 10 + 2 + (chroma[0].size() + chroma[1].size()) * 129 / 128);
    for (int c = 1; c <= 2; ++c) {
      start_of_scan(c);
      Append_Stuffed(file, chroma[c - 1].data(), chroma[c - 1].size());
    }
  } else {
    start_of_scan(1);
    start_of_scan(2);
  }
  out.Marker(0xD9);  // EOI
  return file;
}

bool JPEG_Path_Supported(JpegPath path) { return Encoder_For(path) != nullptr; }

JpegPath JPEG_Active_Path() {
  Current_Encoder();
  return Active_Path.load(std::memory_order_relaxed);
}

bool JPEG_Use_Path(JpegPath path) {
  const ScanEncoder encoder = Encoder_For(path);
  if (encoder == nullptr) return false;
  Active_Path.store(path, std::memory_order_relaxed);
  Active_Encoder.store(encoder, std::memory_order_release);
  return true;
}

bool JpegWriterClass::Write_File(const char* file_name, const uint8_t* pixels, int width, int height, int pitch) {
  const char* name = file_name != nullptr ? file_name : "";
  const std::vector<uint8_t> data = Encode(pixels, width, height, pitch);
  if (data.empty()) return false;
  FileFactoryClass* factory = TheWritingFileFactory;
  FileClass* file = factory != nullptr && file_name != nullptr ? factory->Get_File(file_name) : nullptr;
  if (file == nullptr) {
    DEBUG_WARN("jpeg", "no file \"%s\" to write the picture to", name);
    return false;
  }
  bool ok = file->Open(FileClass::WRITE);
  if (!ok) {
    DEBUG_WARN("jpeg", "\"%s\" could not be opened for writing", name);
  } else {
    ok = file->Write(data.data(), static_cast<int>(data.size())) == static_cast<int>(data.size());
    if (!ok) DEBUG_WARN("jpeg", "\"%s\" could not be written whole", name);
    file->Close();
  }
  factory->Return_File(file);
  return ok;
}
