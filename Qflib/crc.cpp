#include "Qflib/crc.h"

#include "Qflib/cpudetect.h"
#include "platform/kernel/byte_order.h"

#include <array>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TESS_CRC_CLMUL 1
#endif

namespace {

constexpr uint32_t CRC_POLYNOMIAL = 0xEDB88320u;
constexpr int CRC_SLICES = 16;

// Table t[0] is the usual byte table; t[k][b] is the CRC of byte b followed by k zero bytes, so
// that sixteen input bytes are folded in with sixteen independent lookups per step.
using CrcTables = std::array<std::array<uint32_t, 256>, CRC_SLICES>;

constexpr CrcTables Make_Tables() {
  CrcTables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int i = 0; i < 8; ++i) c = (c & 1u) ? (c >> 1) ^ CRC_POLYNOMIAL : c >> 1;
    t[0][b] = c;
  }
  for (uint32_t b = 0; b < 256; ++b) {
    for (int k = 1; k < CRC_SLICES; ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFFu];
  }
  return t;
}

constexpr CrcTables Tables = Make_Tables();

// The Crc_Update_* functions run the inverted register over the bytes; the Crc_Checksum_*
// functions, one per path, are what CRC_Memory calls: the checksum from a seed, with the
// inversions.
using CrcChecksum = uint32_t (*)(uint32_t seed, const unsigned char* p, size_t n);

uint32_t Crc_Update_Portable(uint32_t crc, const unsigned char* p, size_t n) {
  while (n >= CRC_SLICES) {
    const uint32_t a = bytes::Get_LE32(p) ^ crc;
    const uint32_t b = bytes::Get_LE32(p + 4);
    const uint32_t c = bytes::Get_LE32(p + 8);
    const uint32_t d = bytes::Get_LE32(p + 12);
    crc = Tables[15][a & 0xFFu] ^ Tables[14][(a >> 8) & 0xFFu] ^ Tables[13][(a >> 16) & 0xFFu] ^
          Tables[12][a >> 24] ^ Tables[11][b & 0xFFu] ^ Tables[10][(b >> 8) & 0xFFu] ^
          Tables[9][(b >> 16) & 0xFFu] ^ Tables[8][b >> 24] ^ Tables[7][c & 0xFFu] ^
          Tables[6][(c >> 8) & 0xFFu] ^ Tables[5][(c >> 16) & 0xFFu] ^ Tables[4][c >> 24] ^
          Tables[3][d & 0xFFu] ^ Tables[2][(d >> 8) & 0xFFu] ^ Tables[1][(d >> 16) & 0xFFu] ^
          Tables[0][d >> 24];
    p += CRC_SLICES;
    n -= CRC_SLICES;
  }
  while (n-- > 0) crc = (crc >> 8) ^ Tables[0][(crc ^ *p++) & 0xFFu];
  return crc;
}

#if defined(TESS_CRC_CLMUL)

// Carry-less multiplication. Long data is kept in 128-bit lanes; each step multiplies a lane by
// x^n mod P (n = the folding distance) and adds the bytes n bits further on, which leaves the CRC
// unchanged. At the end every lane, 64-bit word or 32-bit piece still held is multiplied by x^n mod
// P for the bytes that follow it, independently of the others, the products are added and the sum
// is reduced to 32 bits with table lookups. Short data goes straight to that last step. All
// constants are in the bit-reflected domain of the polynomial and are computed here from their
// definitions.
//
// Invariant of the folding: the CRC register of all the data so far (with the starting register
// added into the first four bytes) equals the CRC, from a zero register, of the pending lane bytes;
// zero bytes before the data do not change a CRC from a zero register.

constexpr uint64_t CRC_POLY_FULL = 0x104C11DB7ull;  // x^32 + ... + 1, normal bit order

constexpr uint32_t Reverse_32(uint32_t v) {
  uint32_t r = 0;
  for (int i = 0; i < 32; ++i) r |= ((v >> i) & 1u) << (31 - i);
  return r;
}

// Multiplies r (a remainder mod P, normal bit order) by x^steps mod P.
constexpr uint32_t Times_X(uint32_t r, int steps) {
  uint64_t v = r;
  for (int i = 0; i < steps; ++i) {
    v <<= 1;
    if (v & (1ull << 32)) v ^= CRC_POLY_FULL;
  }
  return static_cast<uint32_t>(v);
}

// Divides r by x^steps mod P (x is invertible: P has a constant term).
constexpr uint32_t Over_X(uint32_t r, int steps) {
  for (int i = 0; i < steps; ++i) r = (r & 1u) ? ((r ^ static_cast<uint32_t>(CRC_POLY_FULL)) >> 1) | 0x80000000u : r >> 1;
  return r;
}

// A remainder reflected and shifted to the 33-bit form the multiplications use.
constexpr uint64_t Fold_Form(uint32_t r) { return uint64_t(Reverse_32(r)) << 1; }

// x^n mod P in that form.
constexpr uint64_t Fold_Constant(int n) { return Fold_Form(Times_X(1, n)); }

// The pair of multipliers that moves a 128-bit lane forward by the given number of bits: the low
// half of the lane (the earlier bytes) travels 64 bits further than the high half.
struct FoldPair {
  uint64_t low;
  uint64_t high;
};

// K_LANES[i - 1] moves a lane forward by i lanes (i * 128 bits): x^(128i + 32) and x^(128i - 32).
// The powers are built one from the other (a compiler's limit on constant evaluation).
constexpr int CRC_WIDE_REGISTERS = 8;  // 512-bit registers folded side by side on long inputs
constexpr int CRC_MAX_LANES = 8 * CRC_WIDE_REGISTERS;
constexpr std::array<FoldPair, CRC_MAX_LANES> Make_Lane_Pairs() {
  std::array<FoldPair, CRC_MAX_LANES> k{};
  uint32_t shorter = Times_X(1, 96);  // x^(128 i - 32), for i = 1
  for (int i = 0; i < CRC_MAX_LANES; ++i) {
    const uint32_t longer = Times_X(shorter, 64);  // x^(128 i + 32)
    k[i] = {Fold_Form(longer), Fold_Form(shorter)};
    shorter = Times_X(shorter, 128);
  }
  return k;
}
constexpr std::array<FoldPair, CRC_MAX_LANES> K_LANES = Make_Lane_Pairs();

// K_BYTES[k] = x^(8k) mod P in the same form: for a 32-bit v, the final reduction (Reduce_32) of
// v times K_BYTES[k] is v x^(8k) mod P, which for k >= 4 is the CRC, from a zero register, of the
// four bytes of v followed by k - 4 zero bytes, and for any k the change that a register v makes
// to the CRC of k bytes.
constexpr int CRC_WINDOW = 64;
constexpr int CRC_PREFETCH = 8192;  // how far ahead the wide loop asks for data (a hint, never a read)
constexpr int CRC_NEAR = 512;  // up to this many bytes every word is multiplied to the end in one step
constexpr std::array<uint64_t, CRC_NEAR + 1> Make_Byte_Multipliers() {
  std::array<uint64_t, CRC_NEAR + 1> k{};
  uint32_t r = 1;
  for (int i = 0; i <= CRC_NEAR; ++i) {
    k[i] = Fold_Form(r);
    r = Times_X(r, 8);
  }
  return k;
}
constexpr std::array<uint64_t, CRC_NEAR + 1> K_BYTES = Make_Byte_Multipliers();

// The multipliers of the 64-bit words of a 64-byte window followed by 64 * w further bytes: word
// j is followed by 56 - 8j + 64 * w bytes. A word times K_BYTES[4 + m], reduced from 96 bits, is
// the CRC, from a zero register, of the word followed by m zero bytes.
constexpr int CRC_NEAR_WINDOWS = CRC_NEAR / CRC_WINDOW;
struct alignas(64) WindowMultipliers {
  uint64_t word[8];
};
constexpr std::array<WindowMultipliers, CRC_NEAR_WINDOWS> Make_Window_Multipliers() {
  std::array<WindowMultipliers, CRC_NEAR_WINDOWS> m{};
  for (int w = 0; w < CRC_NEAR_WINDOWS; ++w) {
    for (int j = 0; j < 8; ++j) m[w].word[j] = K_BYTES[4 + CRC_WINDOW * w + 56 - 8 * j];
  }
  return m;
}
constexpr std::array<WindowMultipliers, CRC_NEAR_WINDOWS> K_WINDOW = Make_Window_Multipliers();

// The first window of an input that does not fill it is loaded from the start (zeros after the
// data), word j then standing for the bytes at 8j..8j+7 of the input. Its multipliers are those of
// K_BYTES[a - 8j] for the a of the input (4 plus the bytes that follow word 0), a - 8j going down
// to -59 past the end of the data: K_FIRST[r] lists K_BYTES[FIRST_TOP - r - 8t] for t = 0, 1, ...,
// so that the eight multipliers of a window lie side by side.
constexpr int FIRST_TOP = CRC_NEAR;
constexpr int FIRST_SPAN = (FIRST_TOP + 64) / 8 + 1;
using FirstMultipliers = std::array<std::array<uint64_t, FIRST_SPAN>, 8>;
constexpr FirstMultipliers Make_First_Multipliers() {
  FirstMultipliers m{};
  for (int r = 0; r < 8; ++r) {
    uint32_t v = Times_X(1, 8 * (FIRST_TOP - r));
    for (int t = 0; t < FIRST_SPAN; ++t) {
      m[r][t] = Fold_Form(v);
      v = Over_X(v, 64);
    }
  }
  return m;
}
constexpr FirstMultipliers K_FIRST = Make_First_Multipliers();
static_assert(K_FIRST[3][2] == K_BYTES[FIRST_TOP - 3 - 16]);
static_assert(K_BYTES[8] == 0x163CD6124ull && K_BYTES[40] == Fold_Constant(320));
static_assert(K_LANES[0].low == Fold_Constant(160) && K_LANES[5].high == Fold_Constant(736));

// Byte shuffles. Loaded at Shift_Masks + k (k = 0..16): byte j of the result is byte j - (16 - k) of
// the source, zero below, so the first k bytes move to the top. Loaded at Shift_Masks + 16 + k:
// byte j is byte j + k, zero past the end. In the first form the top bit of each mask byte also
// tells which result bytes are zero.
alignas(64) constexpr unsigned char Shift_Masks[48] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

#define TESS_CRC_TARGET __attribute__((target("pclmul,sse4.1")))
#define TESS_CRC_INLINE inline __attribute__((always_inline))
#define TESS_CRC_TARGET_512 __attribute__((target("pclmul,sse4.1,avx2,avx512f,avx512bw,avx512vl,vpclmulqdq")))

TESS_CRC_TARGET TESS_CRC_INLINE __m128i Load_16(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

TESS_CRC_TARGET TESS_CRC_INLINE __m128i Shift_Mask(size_t offset) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Shift_Masks + offset));
}

TESS_CRC_TARGET TESS_CRC_INLINE __m128i Lane_Pair(size_t lanes) {
  const FoldPair& k = K_LANES[lanes - 1];
  return _mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low));
}

TESS_CRC_TARGET TESS_CRC_INLINE __m128i Fold(__m128i x, __m128i k, __m128i next) {
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// The final reduction: the CRC, from a zero register, of the first four bytes of x (its low 32
// bits), plus bits 32..63 of x. Four table lookups leave the multiplier free for the folding.
TESS_CRC_TARGET TESS_CRC_INLINE uint32_t Reduce_32(__m128i x) {
  const uint64_t u = static_cast<uint64_t>(_mm_cvtsi128_si64(x));
  return Tables[3][u & 0xFFu] ^ Tables[2][(u >> 8) & 0xFFu] ^ Tables[1][(u >> 16) & 0xFFu] ^
         Tables[0][(u >> 24) & 0xFFu] ^ static_cast<uint32_t>(u >> 32);
}

// The CRC, from a zero register, of the 8 bytes in the low half of x (the high half zero). Up to
// 96 bits are reduced alike: a sum of word products (see K_WINDOW) gives the CRC of the words.
TESS_CRC_TARGET TESS_CRC_INLINE uint32_t Reduce_64(__m128i x) {
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
  const __m128i k64 = _mm_set_epi64x(0, static_cast<long long>(K_BYTES[8]));
  return Reduce_32(_mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), k64, 0x00), _mm_srli_si128(x, 4)));
}

// The CRC, from a zero register, of the 16 bytes of x: each 32-bit piece times x^n mod P for the
// bytes that follow it (independent multiplications), the sum reduced once.
TESS_CRC_TARGET TESS_CRC_INLINE uint32_t Reduce_128(__m128i x) {
  const __m128i even_k = _mm_set_epi64x(static_cast<long long>(K_BYTES[8]), static_cast<long long>(K_BYTES[16]));
  const __m128i odd_k = _mm_set_epi64x(static_cast<long long>(K_BYTES[4]), static_cast<long long>(K_BYTES[12]));
  const __m128i even = _mm_and_si128(x, _mm_set1_epi64x(0xFFFFFFFFll));
  const __m128i odd = _mm_srli_epi64(x, 32);
  const __m128i e = _mm_xor_si128(_mm_clmulepi64_si128(even, even_k, 0x00), _mm_clmulepi64_si128(even, even_k, 0x11));
  const __m128i o = _mm_xor_si128(_mm_clmulepi64_si128(odd, odd_k, 0x00), _mm_clmulepi64_si128(odd, odd_k, 0x11));
  const __m128i sum = _mm_xor_si128(e, o);
  return Reduce_32(sum);
}

// Adds the last 1..15 bytes (p[0..n-1]) to the pending lane x. The 16 bytes before p[n] must be
// readable (they are data already folded in): the tail is taken from one load ending at p[n].
TESS_CRC_TARGET TESS_CRC_INLINE __m128i Fold_Tail(__m128i x, const unsigned char* p, size_t n) {
  // The lane followed by the tail is split into its first n bytes, moved to the top of a lane of
  // their own, and the 16 bytes after them: the rest of the lane, then the tail.
  const __m128i up = Shift_Mask(n);
  const __m128i down = Shift_Mask(16 + n);
  const __m128i head = _mm_shuffle_epi8(x, up);
  const __m128i rest = _mm_blendv_epi8(Load_16(p + n - 16), _mm_shuffle_epi8(x, down), up);
  return Fold(head, Lane_Pair(1), rest);
}

// Any length below 16 without reading outside the data.
TESS_CRC_TARGET TESS_CRC_INLINE uint32_t Crc_Short(uint32_t crc, const unsigned char* p, size_t n) {
  if (n == 0) return crc;
  if (n > 8) {
    // The bytes go to the top of a lane (leading zero bytes do not change a CRC from a zero
    // register), the register over the first four.
    const __m128i up = Shift_Mask(n);
    const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8));
    __m128i x = _mm_or_si128(_mm_shuffle_epi8(first, up), _mm_slli_si128(last, 8));
    x = _mm_xor_si128(x, _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(crc)), up));
    return Reduce_128(x);
  }
  if (n > 4) {
    // Five to eight bytes: at the top of 8, the register over the first four.
    uint64_t v = bytes::Get_LE32(p) | (uint64_t(bytes::Get_LE32(p + n - 4)) << (8 * (n - 4)));
    v ^= crc;
    return Reduce_64(_mm_cvtsi64_si128(static_cast<long long>(v << (64 - 8 * n))));
  }
  // One to four bytes, at the top of 4; the part of the register that reaches past them moves down
  // by their length and is added to the result.
  uint64_t v = n == 4 ? bytes::Get_LE32(p)
                      : p[0] | (uint64_t(p[n / 2]) << (8 * (n / 2))) | (uint64_t(p[n - 1]) << (8 * (n - 1)));
  v = ((v ^ crc) & ((uint64_t(1) << (8 * n)) - 1)) << (32 - 8 * n);
  v |= (uint64_t(crc) >> (8 * n)) << 32;
  return Reduce_32(_mm_cvtsi64_si128(static_cast<long long>(v)));
}

// 16 to 64 bytes, LANES = n / 16. The first n mod 16 bytes go to the top of a lane of their own
// (zeros before them), so that the rest are whole lanes ending at the end; every lane then moves
// forward to the last one in a single step, the multiplications independent of each other.
template <size_t LANES>
TESS_CRC_TARGET TESS_CRC_INLINE uint32_t Crc_Lanes(uint32_t crc, const unsigned char* p, size_t n) {
  static_assert(LANES >= 1 && LANES <= 4);
  const size_t r = n & 15;
  const __m128i c = _mm_cvtsi32_si128(static_cast<int>(crc));
  __m128i head = _mm_setzero_si128();
  __m128i b0;
  if (r == 0) {
    b0 = _mm_xor_si128(Load_16(p), c);
  } else {
    // The register goes over the first four bytes, which may reach from the head into the next lane.
    head = _mm_shuffle_epi8(_mm_xor_si128(Load_16(p), c), Shift_Mask(r));
    p += r;
    b0 = _mm_xor_si128(Load_16(p), _mm_shuffle_epi8(c, Shift_Mask(16 + r)));
  }
  __m128i x;
  if constexpr (LANES == 1) {
    x = b0;
  } else if constexpr (LANES == 2) {
    x = Fold(b0, Lane_Pair(1), Load_16(p + 16));
  } else if constexpr (LANES == 3) {
    x = Fold(b0, Lane_Pair(2), Fold(Load_16(p + 16), Lane_Pair(1), Load_16(p + 32)));
  } else {
    x = Fold(Load_16(p + 32), Lane_Pair(1), Load_16(p + 48));
    x = Fold(b0, Lane_Pair(3), Fold(Load_16(p + 16), Lane_Pair(2), x));
  }
  if (r != 0) x = Fold(head, Lane_Pair(LANES), x);
  return Reduce_128(x);
}

// 16 to 64 bytes, each number of lanes in code of its own.
TESS_CRC_TARGET TESS_CRC_INLINE uint32_t Crc_Medium(uint32_t crc, const unsigned char* p, size_t n) {
  if (n < 32) return Crc_Lanes<1>(crc, p, n);
  if (n < 48) return Crc_Lanes<2>(crc, p, n);
  if (n < 64) return Crc_Lanes<3>(crc, p, n);
  return Crc_Lanes<4>(crc, p, n);
}

// From 64 bytes on: four lanes 64 bytes a step, then 16-byte steps and the tail.
TESS_CRC_TARGET TESS_CRC_INLINE uint32_t Crc_Long(uint32_t crc, const unsigned char* p, size_t n) {
  __m128i x0 = _mm_xor_si128(Load_16(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = Load_16(p + 16);
  __m128i x2 = Load_16(p + 32);
  __m128i x3 = Load_16(p + 48);
  p += 64;
  n -= 64;
  const __m128i k4 = Lane_Pair(4);
  while (n >= 64) {
    x0 = Fold(x0, k4, Load_16(p));
    x1 = Fold(x1, k4, Load_16(p + 16));
    x2 = Fold(x2, k4, Load_16(p + 32));
    x3 = Fold(x3, k4, Load_16(p + 48));
    p += 64;
    n -= 64;
  }
  __m128i x = Fold(x0, Lane_Pair(3), Fold(x1, Lane_Pair(2), Fold(x2, Lane_Pair(1), x3)));
  const __m128i k1 = Lane_Pair(1);
  while (n >= 16) {
    x = Fold(x, k1, Load_16(p));
    p += 16;
    n -= 16;
  }
  if (n > 0) x = Fold_Tail(x, p, n);
  return Reduce_128(x);
}

TESS_CRC_TARGET TESS_CRC_INLINE uint32_t Crc_Update_Carryless(uint32_t crc, const unsigned char* p, size_t n) {
  if (n < 16) return Crc_Short(crc, p, n);
  if (n <= 64) return Crc_Medium(crc, p, n);
  return Crc_Long(crc, p, n);
}

TESS_CRC_TARGET_512 TESS_CRC_INLINE __m512i Fold_512(__m512i x, __m512i k, __m512i next) {
  const __m512i lo = _mm512_clmulepi64_epi128(x, k, 0x00);
  const __m512i hi = _mm512_clmulepi64_epi128(x, k, 0x11);
  return _mm512_ternarylogic_epi64(lo, hi, next, 0x96);  // lo ^ hi ^ next
}

TESS_CRC_TARGET_512 TESS_CRC_INLINE __m512i Load_64(const unsigned char* p) { return _mm512_loadu_si512(p); }

// The multipliers that move all four lanes of a register forward by the given number of lanes.
TESS_CRC_TARGET_512 TESS_CRC_INLINE __m512i Lane_Pair_512(size_t lanes) {
  return _mm512_maskz_broadcast_i32x4(0xFFFF, Lane_Pair(lanes));
}

// Adds to sum the products of the 64-bit words of x, a 64-byte window followed by 64 * w bytes,
// each by x^n mod P for the bytes that follow it (96-bit products, in the lanes of the words).
TESS_CRC_TARGET_512 TESS_CRC_INLINE __m512i Add_Window(__m512i sum, __m512i x, size_t w) {
  const __m512i k = _mm512_load_si512(K_WINDOW[w].word);
  const __m512i lo = _mm512_clmulepi64_epi128(x, k, 0x00);
  const __m512i hi = _mm512_clmulepi64_epi128(x, k, 0x11);
  return _mm512_ternarylogic_epi64(lo, hi, sum, 0x96);  // lo ^ hi ^ sum
}

// The CRC, from a zero register, of the sum of window products, plus t (a 96-bit term of the same
// kind).
TESS_CRC_TARGET_512 TESS_CRC_INLINE uint32_t Reduce_Windows(__m512i sum, __m128i t) {
  const __m256i half =
      _mm256_xor_si256(_mm512_maskz_extracti64x4_epi64(0xF, sum, 0), _mm512_maskz_extracti64x4_epi64(0xF, sum, 1));
  const __m128i quarter = _mm_xor_si128(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
  return Reduce_64(_mm_xor_si128(quarter, t));
}

// Up to CRC_NEAR bytes: 64-byte windows ending at the end, the first one loaded with a mask (zeros
// before the data); every 64-bit word is multiplied at once by x^n mod P for the bytes that follow
// it, and the sum is reduced once. The register goes over the first four bytes when the first
// window is whole; otherwise its share is added as its own product.
TESS_CRC_TARGET_512 TESS_CRC_INLINE uint32_t Crc_Near(uint32_t crc, const unsigned char* p, size_t n) {
  const size_t windows = (n + CRC_WINDOW - 1) / CRC_WINDOW;
  const unsigned char* end = p + n;
  const size_t first = n - CRC_WINDOW * (windows - 1);  // 1..64 bytes in the first window
  const __m128i c = _mm_cvtsi32_si128(static_cast<int>(crc));
  __m512i sum;
  if (first == CRC_WINDOW) {
    sum = Add_Window(_mm512_setzero_si512(), _mm512_xor_si512(Load_64(p), _mm512_zextsi128_si512(c)), windows - 1);
  } else {
    // The register over the first four bytes; where the data is shorter, its rest falls on the
    // zeros after the data, whose multipliers are those of the bytes that really follow.
    const __m512i x = _mm512_xor_si512(_mm512_maskz_loadu_epi8((uint64_t(1) << first) - 1, p), _mm512_zextsi128_si512(c));
    const size_t a = 4 + first - 8 + CRC_WINDOW * (windows - 1);
    const size_t below = FIRST_TOP - a;
    const __m512i k = _mm512_loadu_si512(&K_FIRST[below & 7][below >> 3]);
    sum = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11),
                                    _mm512_setzero_si512(), 0x96);
  }
  // The other windows, each with the multipliers of its distance from the end, independently.
  switch (windows) {
    case 8: sum = Add_Window(sum, Load_64(end - CRC_WINDOW * 7), 6); [[fallthrough]];
    case 7: sum = Add_Window(sum, Load_64(end - CRC_WINDOW * 6), 5); [[fallthrough]];
    case 6: sum = Add_Window(sum, Load_64(end - CRC_WINDOW * 5), 4); [[fallthrough]];
    case 5: sum = Add_Window(sum, Load_64(end - CRC_WINDOW * 4), 3); [[fallthrough]];
    case 4: sum = Add_Window(sum, Load_64(end - CRC_WINDOW * 3), 2); [[fallthrough]];
    case 3: sum = Add_Window(sum, Load_64(end - CRC_WINDOW * 2), 1); [[fallthrough]];
    case 2: sum = Add_Window(sum, Load_64(end - CRC_WINDOW * 1), 0); [[fallthrough]];
    default: break;
  }
  static_assert(CRC_NEAR_WINDOWS == 8);
  return Reduce_Windows(sum, _mm_setzero_si128());
}

// Above CRC_NEAR bytes the data is taken as a stream of whole lanes: (16 - n mod 16) mod 16 zero
// bytes, then the data, so that it ends on a lane boundary. The first 64 bytes of the stream come
// from one masked load, which reads nothing before the data; the last, partial register is the
// last 64 bytes of the data with the lanes already taken masked off.
TESS_CRC_TARGET_512 TESS_CRC_INLINE uint32_t Crc_Wide(uint32_t crc, const unsigned char* p, size_t n) {
  const size_t zeros = (16 - (n & 15)) & 15;
  const unsigned char* end = p + n;
  const auto* stream = reinterpret_cast<const unsigned char*>(reinterpret_cast<uintptr_t>(p) - zeros);
  const __m128i c = _mm_cvtsi32_si128(static_cast<int>(crc));
  __m512i x;
  if (zeros == 0) {
    x = _mm512_xor_si512(Load_64(p), _mm512_zextsi128_si512(c));
  } else {
    // The register over the first four data bytes, which may reach from lane 0 into lane 1.
    x = _mm512_maskz_loadu_epi8(~uint64_t(0) << zeros, stream);
    const __m128i c0 = _mm_shuffle_epi8(c, Shift_Mask(16 - zeros));
    if (zeros <= 12) {
      x = _mm512_xor_si512(x, _mm512_zextsi128_si512(c0));
    } else {
      const __m128i c1 = _mm_shuffle_epi8(c, Shift_Mask(32 - zeros));
      x = _mm512_xor_si512(x, _mm512_inserti32x4(_mm512_zextsi128_si512(c0), c1, 1));
    }
  }
  stream += 64;
  size_t left = static_cast<size_t>(end - stream);  // a multiple of 16

  // CRC_WIDE_REGISTERS registers side by side, each folded over the whole group per step (the
  // input is long enough to fill them).
  static_assert(CRC_NEAR >= 64 * CRC_WIDE_REGISTERS);
  __m512i held[CRC_WIDE_REGISTERS];
  held[0] = x;
#pragma GCC unroll 16
  for (int i = 1; i < CRC_WIDE_REGISTERS; ++i) held[i] = Load_64(stream + 64 * (i - 1));
  stream += 64 * (CRC_WIDE_REGISTERS - 1);
  left -= 64 * (CRC_WIDE_REGISTERS - 1);
  const __m512i k_group = Lane_Pair_512(4 * CRC_WIDE_REGISTERS);
  while (left >= 64 * CRC_WIDE_REGISTERS) {
#pragma GCC unroll 16
    for (int i = 0; i < CRC_WIDE_REGISTERS; ++i) {
      _mm_prefetch(reinterpret_cast<const char*>(stream + 64 * i + CRC_PREFETCH), _MM_HINT_T0);
      held[i] = Fold_512(held[i], k_group, Load_64(stream + 64 * i));
    }
    stream += 64 * CRC_WIDE_REGISTERS;
    left -= 64 * CRC_WIDE_REGISTERS;
  }

  // Everything now moves forward to the last 64 bytes of the stream, each register in one
  // independent multiplication: the registers held, the whole registers of data left, and the
  // lanes of the last 64 bytes not yet covered (left is below 64 * CRC_WIDE_REGISTERS).
  const size_t left_lanes = left / 16;
  __m512i last = _mm512_setzero_si512();
  const size_t tail_lanes = left_lanes % 4;
  if (tail_lanes != 0) {
    last = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(0xFFu << (8 - 2 * tail_lanes)), end - 64);
  }
#pragma GCC unroll 16
  for (int i = 0; i < CRC_WIDE_REGISTERS; ++i) {
    const size_t lanes = left_lanes + 4 * static_cast<size_t>(CRC_WIDE_REGISTERS - 1 - i);
    last = lanes == 0 ? _mm512_xor_si512(last, held[i]) : Fold_512(held[i], Lane_Pair_512(lanes), last);
  }
  for (size_t lanes = left_lanes; lanes >= 4; lanes -= 4, stream += 64) {
    last = lanes == 4 ? _mm512_xor_si512(last, Load_64(stream))
                      : Fold_512(Load_64(stream), Lane_Pair_512(lanes - 4), last);
  }
  return Reduce_Windows(Add_Window(_mm512_setzero_si512(), last, 0), _mm_setzero_si128());
}

TESS_CRC_TARGET uint32_t Crc_Checksum_Carryless(uint32_t seed, const unsigned char* p, size_t n) {
  return ~Crc_Update_Carryless(~seed, p, n);
}

// The 512-bit path: one small function per kind of input, each on its own cache line, reached by
// a jump from the dispatch below.
#define TESS_CRC_ENTRY __attribute__((noinline, aligned(64)))

TESS_CRC_TARGET_512 TESS_CRC_ENTRY uint32_t Crc_512_Short(uint32_t seed, const unsigned char* p, size_t n) {
  return ~Crc_Short(~seed, p, n);
}

template <size_t LANES>
TESS_CRC_TARGET_512 TESS_CRC_ENTRY uint32_t Crc_512_Lanes(uint32_t seed, const unsigned char* p, size_t n) {
  return ~Crc_Lanes<LANES>(~seed, p, n);
}

TESS_CRC_TARGET_512 TESS_CRC_ENTRY uint32_t Crc_512_Near(uint32_t seed, const unsigned char* p, size_t n) {
  return ~Crc_Near(~seed, p, n);
}

TESS_CRC_TARGET_512 TESS_CRC_ENTRY uint32_t Crc_512_Wide(uint32_t seed, const unsigned char* p, size_t n) {
  return ~Crc_Wide(~seed, p, n);
}

TESS_CRC_TARGET_512 uint32_t Crc_Checksum_Carryless_512(uint32_t seed, const unsigned char* p, size_t n) {
  if (n < 16) return Crc_512_Short(seed, p, n);
  // Below 32 bytes one 16-byte lane (with its head) answers soonest; from 32 bytes on one masked
  // 64-byte window costs fewer instructions than two to four lanes, for a little more latency.
  if (n < 32) return Crc_512_Lanes<1>(seed, p, n);
  if (n <= static_cast<size_t>(CRC_NEAR)) return Crc_512_Near(seed, p, n);
  return Crc_512_Wide(seed, p, n);
}

bool Has_Carryless() { return CPU_Features().PCLMULQDQ && CPU_Features().SSE41; }

bool Has_Carryless_512() {
  const CPUFeaturesClass& f = CPU_Features();
  return Has_Carryless() && f.AVX2 && f.AVX512F && f.AVX512BW && f.AVX512VL && f.VPCLMULQDQ;
}

#endif

uint32_t Crc_Checksum_Portable(uint32_t seed, const unsigned char* p, size_t n) {
  return ~Crc_Update_Portable(~seed, p, n);
}

CrcChecksum Update_For(CrcPath path) {
  switch (path) {
    case CrcPath::CRC_PORTABLE:
      return Crc_Checksum_Portable;
#if defined(TESS_CRC_CLMUL)
    case CrcPath::CRC_CARRYLESS:
      return Has_Carryless() ? Crc_Checksum_Carryless : nullptr;
    case CrcPath::CRC_CARRYLESS_512:
      return Has_Carryless_512() ? Crc_Checksum_Carryless_512 : nullptr;
#else
    default:
      break;
#endif
  }
  return nullptr;
}

CrcPath Best_Path() {
  for (CrcPath path : {CrcPath::CRC_CARRYLESS_512, CrcPath::CRC_CARRYLESS}) {
    if (Update_For(path) != nullptr) return path;
  }
  return CrcPath::CRC_PORTABLE;
}

uint32_t Crc_Checksum_First(uint32_t seed, const unsigned char* p, size_t n);

// Starts at a function that chooses on the first call, so that CRC_Memory works also from other
// files' start-up code, before any initialiser of this file has run.
std::atomic<CrcChecksum> Active_Checksum{Crc_Checksum_First};
std::atomic<CrcPath> Active_Path{CrcPath::CRC_PORTABLE};

void Select(CrcPath path, CrcChecksum update) {
  Active_Path.store(path, std::memory_order_relaxed);
  Active_Checksum.store(update, std::memory_order_relaxed);
}

CrcChecksum Choose_Best() {
  const CrcPath path = Best_Path();
  const CrcChecksum update = Update_For(path);
  Select(path, update);
  return update;
}

uint32_t Crc_Checksum_First(uint32_t seed, const unsigned char* p, size_t n) { return Choose_Best()(seed, p, n); }

}  // namespace

bool CRC_Path_Supported(CrcPath path) { return Update_For(path) != nullptr; }

CrcPath CRC_Active_Path() {
  if (Active_Checksum.load(std::memory_order_relaxed) == Crc_Checksum_First) Choose_Best();
  return Active_Path.load(std::memory_order_relaxed);
}

bool CRC_Use_Path(CrcPath path) {
  const CrcChecksum update = Update_For(path);
  if (update == nullptr) return false;
  Select(path, update);
  return true;
}

uint32_t CRC_Memory(const void* data, size_t length, uint32_t seed) {
  if (data == nullptr) return seed;
  return Active_Checksum.load(std::memory_order_relaxed)(seed, static_cast<const unsigned char*>(data), length);
}

uint32_t CRC_String(const char* text, uint32_t seed) {
  if (text == nullptr) return seed;
  return CRC_Memory(text, std::strlen(text), seed);
}

uint32_t CRC_String_No_Case(const char* text, uint32_t seed) {
  if (text == nullptr) return seed;
  uint32_t crc = ~seed;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    unsigned char ch = *p;
    if (ch >= 'a' && ch <= 'z') ch = static_cast<unsigned char>(ch - ('a' - 'A'));
    crc = (crc >> 8) ^ Tables[0][(crc ^ ch) & 0xFFu];
  }
  return ~crc;
}
