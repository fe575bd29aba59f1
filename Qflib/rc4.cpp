#include "Qflib/rc4.h"

#include <array>
#include <cstring>
#include <utility>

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
RC4Class::~RC4Class() {
  volatile uint8_t* p = Permutation;
  for (size_t i = 0; i < sizeof(Permutation); ++i) p[i] = 0;
  I = 0;
  J = 0;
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
  uint8_t j = 0;
  for (size_t i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + Permutation[i] + key[i % length]);
    std::swap(Permutation[i], Permutation[j]);
  }
}

void RC4Class::Crypt(uint8_t* buffer, size_t length) {
  if (buffer == nullptr) return;
  // The permutation is worked on in a local copy: the buffer could otherwise alias it, which
  // would force every table access back to memory.
  uint8_t s[256];
  std::memcpy(s, Permutation, sizeof(s));
  uint8_t i = I;
  uint8_t j = J;
  for (size_t n = 0; n < length; ++n) {
    i = static_cast<uint8_t>(i + 1);
    const uint8_t si = s[i];
    j = static_cast<uint8_t>(j + si);
    const uint8_t sj = s[j];
    s[i] = sj;
    s[j] = si;
    buffer[n] ^= s[static_cast<uint8_t>(si + sj)];
  }
  std::memcpy(Permutation, s, sizeof(s));
  volatile uint8_t* wipe = s;
  for (size_t k = 0; k < sizeof(s); ++k) wipe[k] = 0;
  I = i;
  J = j;
}
