#include "Qflib/crc.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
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

inline uint32_t Load_Le32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Runs the inverted register over the bytes (no pre- or post-inversion).
uint32_t Crc_Update(uint32_t crc, const unsigned char* p, size_t n) {
  while (n >= CRC_SLICES) {
    const uint32_t a = Load_Le32(p) ^ crc;
    const uint32_t b = Load_Le32(p + 4);
    const uint32_t c = Load_Le32(p + 8);
    const uint32_t d = Load_Le32(p + 12);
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

// Carry-less multiplication folding for processors with PCLMULQDQ. The data is kept in four
// 128-bit lanes; each step multiplies a lane by x^n mod P (n = the folding distance) and adds the
// next 16 bytes, which leaves the CRC unchanged. The lanes are then folded into one, reduced to
// 64 bits and finally to 32 bits by Barrett reduction. All constants are in the bit-reflected
// domain of the polynomial and are computed here from their definitions.

constexpr uint64_t CRC_POLY_FULL = 0x104C11DB7ull;  // x^32 + ... + 1, normal bit order

constexpr uint32_t Reverse_32(uint32_t v) {
  uint32_t r = 0;
  for (int i = 0; i < 32; ++i) r |= ((v >> i) & 1u) << (31 - i);
  return r;
}

// x^n mod P, reflected and shifted to the 33-bit form the folding multiplies with.
constexpr uint64_t Fold_Constant(int n) {
  uint64_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r & (1ull << 32)) r ^= CRC_POLY_FULL;
  }
  return uint64_t(Reverse_32(uint32_t(r))) << 1;
}

// floor(x^64 / P), reflected over its 33 bits: the Barrett constant.
constexpr uint64_t Barrett_Constant() {
  unsigned __int128 num = static_cast<unsigned __int128>(1) << 64;
  uint64_t q = 0;
  for (int d = 64; d >= 32; --d) {
    if ((num >> d) & 1) {
      q |= 1ull << (d - 32);
      num ^= static_cast<unsigned __int128>(CRC_POLY_FULL) << (d - 32);
    }
  }
  uint64_t r = 0;
  for (int i = 0; i < 33; ++i) r |= ((q >> i) & 1ull) << (32 - i);
  return r;
}

constexpr uint64_t K_FOLD4_LOW = Fold_Constant(4 * 128 + 32);
constexpr uint64_t K_FOLD4_HIGH = Fold_Constant(4 * 128 - 32);
constexpr uint64_t K_FOLD1_LOW = Fold_Constant(128 + 32);
constexpr uint64_t K_FOLD1_HIGH = Fold_Constant(128 - 32);
constexpr uint64_t K_FOLD_64 = Fold_Constant(64);
constexpr uint64_t K_POLY_REFLECTED = (uint64_t(CRC_POLYNOMIAL) << 1) | 1u;
constexpr uint64_t K_BARRETT = Barrett_Constant();
static_assert(K_FOLD_64 == 0x163CD6124ull && K_BARRETT == 0x1F7011641ull);

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// n >= 64 and a multiple of 16. Returns the register after the bytes.
__attribute__((target("pclmul,sse4.1"))) uint32_t Crc_Update_Clmul(uint32_t crc, const unsigned char* p, size_t n) {
  auto load = [](const unsigned char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = load(p + 16);
  __m128i x2 = load(p + 32);
  __m128i x3 = load(p + 48);
  p += 64;
  n -= 64;

  const __m128i k4 = _mm_set_epi64x(static_cast<long long>(K_FOLD4_HIGH), static_cast<long long>(K_FOLD4_LOW));
  while (n >= 64) {
    x0 = Fold(x0, k4, load(p));
    x1 = Fold(x1, k4, load(p + 16));
    x2 = Fold(x2, k4, load(p + 32));
    x3 = Fold(x3, k4, load(p + 48));
    p += 64;
    n -= 64;
  }

  const __m128i k1 = _mm_set_epi64x(static_cast<long long>(K_FOLD1_HIGH), static_cast<long long>(K_FOLD1_LOW));
  __m128i x = Fold(x0, k1, x1);
  x = Fold(x, k1, x2);
  x = Fold(x, k1, x3);
  while (n >= 16) {
    x = Fold(x, k1, load(p));
    p += 16;
    n -= 16;
  }

  // 128 bits to 64.
  x = _mm_xor_si128(_mm_clmulepi64_si128(x, k1, 0x10), _mm_srli_si128(x, 8));
  // 64 bits to 32 (plus 32 zero bits).
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
  const __m128i k64 = _mm_set_epi64x(0, static_cast<long long>(K_FOLD_64));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), k64, 0x00), _mm_srli_si128(x, 4));
  // Barrett reduction to the 32-bit remainder.
  const __m128i kb = _mm_set_epi64x(static_cast<long long>(K_BARRETT), static_cast<long long>(K_POLY_REFLECTED));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), kb, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), kb, 0x00);
  x = _mm_xor_si128(x, t);
  return static_cast<uint32_t>(_mm_extract_epi32(x, 1));
}

const bool Has_Clmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");

#endif

constexpr size_t CRC_CLMUL_MIN = 64;

}  // namespace

uint32_t CRC_Memory(const void* data, size_t length, uint32_t seed) {
  if (data == nullptr || length == 0) return seed;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  uint32_t crc = ~seed;
#if defined(TESS_CRC_CLMUL)
  if (length >= CRC_CLMUL_MIN && Has_Clmul) {
    const size_t blocks = length & ~size_t(15);
    crc = Crc_Update_Clmul(crc, p, blocks);
    p += blocks;
    length -= blocks;
  }
#endif
  return ~Crc_Update(crc, p, length);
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
