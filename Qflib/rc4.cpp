#include "Qflib/rc4.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>

#include "base/report/debug_report.h"

namespace {

// The identity permutation every key schedule starts from.
constexpr std::array<uint8_t, 256> IDENTITY = [] {
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  return table;
}();

}  // namespace

RC4Class::RC4Class() { Set_Identity(); }

// The key stream is as secret as the key: nothing of it stays in memory after the object.
// The wipe is one block clear that the compiler must keep: the empty assembly statement reads the
// cleared bytes, so the stores cannot be dropped as dead (a byte-wise volatile loop cost as much as
// the key schedule of a short key).
RC4Class::~RC4Class() {
  std::memset(Permutation, 0, sizeof(Permutation));
  I = 0;
  J = 0;
  asm volatile("" : : "r"(Permutation), "r"(this) : "memory");
}

void RC4Class::Set_Identity() {
  std::memcpy(Permutation, IDENTITY.data(), sizeof(Permutation));
  I = 0;
  J = 0;
}

void RC4Class::Set_Key(const uint8_t* key, size_t length) {
  Set_Identity();
  if (key == nullptr || length == 0) {
    DEBUG_WARN("rc4", "key schedule without a key; the stream is the identity permutation's");
    return;
  }
  // The key is the caller's and cannot be part of this object's permutation: it is only read.
  uint8_t* __restrict s = Permutation;
  unsigned j = 0;
  size_t k = 0;  // i mod length, kept without a division
  for (unsigned i = 0; i < 256; ++i) {
    const unsigned si = s[i];
    j = (j + si + key[k]) & 0xFFu;
    k = k + 1 == length ? 0 : k + 1;
    s[i] = s[j];
    s[j] = static_cast<uint8_t>(si);
  }
}

namespace {

// The key stream XORed over the buffer, s being the permutation and out a buffer that does not
// overlap it. Eight bytes of key stream are gathered into a word and XORed at once.
void Crypt_Bytes(uint8_t* __restrict s, uint8_t& i_state, uint8_t& j_state, uint8_t* __restrict out, size_t length) {
  unsigned i = i_state;
  unsigned j = j_state;
  auto next = [&]() {
    i = (i + 1) & 0xFFu;
    const unsigned si = s[i];
    j = (j + si) & 0xFFu;
    const unsigned sj = s[j];
    s[i] = static_cast<uint8_t>(sj);
    s[j] = static_cast<uint8_t>(si);
    return s[(si + sj) & 0xFFu];
  };
  size_t n = 0;
  for (; n + 8 <= length; n += 8) {
    uint64_t stream = 0;
#pragma GCC unroll 8
    for (int b = 0; b < 8; ++b) stream |= uint64_t(next()) << (8 * b);
    if constexpr (std::endian::native == std::endian::big) stream = __builtin_bswap64(stream);
    uint64_t word;
    std::memcpy(&word, out + n, 8);
    word ^= stream;
    std::memcpy(out + n, &word, 8);
  }
  for (; n < length; ++n) out[n] ^= next();
  i_state = static_cast<uint8_t>(i);
  j_state = static_cast<uint8_t>(j);
}

}  // namespace

void RC4Class::Crypt(uint8_t* buffer, size_t length) {
  if (buffer == nullptr || length == 0) return;
  const auto* object = reinterpret_cast<const uint8_t*>(this);
  const bool overlaps = std::less<const uint8_t*>()(buffer, object + sizeof(*this)) &&
                        std::less<const uint8_t*>()(object, buffer + length);
  if (!overlaps) {
    Crypt_Bytes(Permutation, I, J, buffer, length);
    return;
  }
  // A buffer that holds this object's own state (never in practice) is worked on against a copy
  // of the state, which is then wiped: the key stream is as secret as the key.
  RC4Class state(*this);
  uint8_t scratch[256];
  for (size_t done = 0; done < length;) {
    const size_t take = std::min(sizeof(scratch), length - done);
    std::memcpy(scratch, buffer + done, take);
    Crypt_Bytes(state.Permutation, state.I, state.J, scratch, take);
    std::memcpy(buffer + done, scratch, take);
    done += take;
  }
  std::memcpy(Permutation, state.Permutation, sizeof(Permutation));
  I = state.I;
  J = state.J;
  volatile uint8_t* wipe = scratch;
  for (size_t k = 0; k < sizeof(scratch); ++k) wipe[k] = 0;
}
