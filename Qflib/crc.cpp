#include "Qflib/crc.h"

#include <array>
#include <cstring>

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

}  // namespace

uint32_t CRC_Memory(const void* data, size_t length, uint32_t seed) {
  if (data == nullptr || length == 0) return seed;
  return ~Crc_Update(~seed, static_cast<const unsigned char*>(data), length);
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
