/*
 * Does arithmetic digit by digit in a wider integer type and builds modular exponentiation and RSA
 * decryption on it. MP_Prepare_Modulus stores a shifted modulus in the thread's WorkArea,
 * MP_Mod_Multiply forms a product there and has Reduce take it down, and MP_Clear_Modulus wipes
 * both. MP_Exp_Mod runs that whole cycle itself once its checks pass, so it replaces and then
 * clears a modulus the caller had prepared. MP_Decrypt_CRT therefore finishes both exponentiations
 * before it prepares N to join their results.
 */
#include "Qflib/mpint.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "base/report/debug_report.h"

namespace {

// The prepared modulus, shifted left so that its top word has its top bit set, and the product of
// the multiplication being reduced (one word more than two operands, for that shift).
struct ModulusWorkArea {
  uint32_t Modulus[MP_MAX_MOD_WORDS];
  int Words;  // significant words of the modulus; 0 = none prepared
  int Shift;  // bits the modulus was shifted by
  uint32_t Product[2 * MP_MAX_MOD_WORDS + 1];
};

thread_local ModulusWorkArea WorkArea{};

void Wipe(void* data, size_t size) {
  volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

void Wipe(std::vector<uint32_t>& words) { Wipe(words.data(), words.size() * sizeof(uint32_t)); }

int Significant_Words(const uint32_t* x, int n) {
  while (n > 0 && x[n - 1] == 0) --n;
  return n;
}

bool Is_Zero(const uint32_t* x, int n) { return Significant_Words(x, n) == 0; }

// u (length + 1 words, the top word included) becomes u mod v, in its low m words, for a divisor v
// of m words whose top bit is set (long division by 32-bit digits, each estimated quotient digit
// corrected until exact).
void Reduce(uint32_t* u, int length, const uint32_t* v, int m) {
  const uint64_t base = uint64_t(1) << 32;
  // On entry u[length] must be below v[m - 1]. MP_Mod_Multiply ensures this: that word is 0 before
  // a shift of at most 31 bits, so it ends below 2^31. Each pass then leaves u[j + m] at 0 and the
  // m words under it below v.
  for (int j = length - m; j >= 0; --j) {
    const uint64_t top = (uint64_t(u[j + m]) << 32) | u[j + m - 1];
    uint64_t qhat = top / v[m - 1];
    uint64_t rhat = top % v[m - 1];
    // The digit guessed from the top two words can only be too large; the next divisor word lowers
    // it. Once rhat reaches 2^32 the second test can no longer hold, and rhat << 32 would
    // overflow.
    while (qhat >= base || (m >= 2 && qhat * v[m - 2] > ((rhat << 32) | u[j + m - 2]))) {
      --qhat;
      rhat += v[m - 1];
      if (rhat >= base) break;
    }
    int64_t k = 0;
    int64_t t = 0;
    for (int i = 0; i < m; ++i) {
      const uint64_t p = qhat * v[i];
      t = int64_t(u[i + j]) - k - int64_t(p & 0xFFFFFFFFu);
      u[i + j] = static_cast<uint32_t>(t);
      // k carries the product's high half plus the borrow: 0 - 1 gives t = -1, stores FFFFFFFF,
      // and t >> 32 = -1 raises k by one.
      k = int64_t(p >> 32) - (t >> 32);
    }
    t = int64_t(u[j + m]) - k;
    u[j + m] = static_cast<uint32_t>(t);
    if (t < 0) {
      // The estimate was one too large: add the divisor back.
      uint64_t carry = 0;
      for (int i = 0; i < m; ++i) {
        const uint64_t sum = uint64_t(u[i + j]) + v[i] + carry;
        u[i + j] = static_cast<uint32_t>(sum);
        carry = sum >> 32;
      }
      // The carry cancels the borrow in the top word: FFFFFFFF + 1 wraps to 0.
      u[j + m] = static_cast<uint32_t>(u[j + m] + carry);
    }
  }
}

}  // namespace

void MP_Init(uint32_t* x, uint32_t value, int n) {
  if (n <= 0) return;
  std::fill(x, x + n, 0u);
  x[0] = value;
}

int MP_Compare(const uint32_t* a, const uint32_t* b, int n) {
  for (int i = n - 1; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

uint32_t MP_Add(uint32_t* result, const uint32_t* a, const uint32_t* b, uint32_t carry_in, int n) {
  uint64_t carry = carry_in & 1u;
  for (int i = 0; i < n; ++i) {
    const uint64_t sum = uint64_t(a[i]) + b[i] + carry;
    result[i] = static_cast<uint32_t>(sum);
    carry = sum >> 32;
  }
  return static_cast<uint32_t>(carry);
}

uint32_t MP_Subtract(uint32_t* result, const uint32_t* a, const uint32_t* b, uint32_t borrow_in, int n) {
  uint32_t borrow = borrow_in & 1u;
  for (int i = 0; i < n; ++i) {
    const uint64_t difference = uint64_t(a[i]) - b[i] - borrow;
    result[i] = static_cast<uint32_t>(difference);
    // A negative difference wraps and sets bit 63: 0 - 1 stores FFFFFFFF and borrows 1.
    borrow = static_cast<uint32_t>(difference >> 63);
  }
  return borrow;
}

void MP_Decrement(uint32_t* x, int n) {
  for (int i = 0; i < n; ++i) {
    // The test sees the value before the decrement, so only a zero word borrows on: {0, 1} becomes
    // {FFFFFFFF, 0}.
    if (x[i]-- != 0) break;
  }
}

void MP_Shift_Left(uint32_t* x, int bits, int n) {
  if (bits <= 0 || n <= 0) return;
  const int words = bits / 32;
  const int rest = bits % 32;
  // Working from the top reads each source word before it is overwritten; MP_Shift_Right goes
  // upwards for the same reason.
  for (int i = n - 1; i >= 0; --i) {
    uint32_t value = 0;
    if (i - words >= 0) {
      value = x[i - words] << rest;
      if (rest != 0 && i - words - 1 >= 0) value |= x[i - words - 1] >> (32 - rest);
    }
    x[i] = value;
  }
}

void MP_Shift_Right(uint32_t* x, int bits, int n) {
  if (bits <= 0 || n <= 0) return;
  const int words = bits / 32;
  const int rest = bits % 32;
  for (int i = 0; i < n; ++i) {
    uint32_t value = 0;
    if (i + words < n) {
      value = x[i + words] >> rest;
      if (rest != 0 && i + words + 1 < n) value |= x[i + words + 1] << (32 - rest);
    }
    x[i] = value;
  }
}

int MP_Significant_Bits(const uint32_t* x, int n) {
  const int words = Significant_Words(x, n);
  if (words == 0) return 0;
  return (words - 1) * 32 + (32 - std::countl_zero(x[words - 1]));
}

int MP_Divide(uint32_t* quotient, uint32_t* remainder, const uint32_t* dividend, const uint32_t* divisor, int n) {
  if (n <= 0 || Is_Zero(divisor, n)) return -1;
  std::vector<uint32_t> q(n, 0u), r(n, 0u);
  const std::vector<uint32_t> d(divisor, divisor + n);
  // One dividend bit per step: 13 / 3 brings down 1, 1, 0, 1; the remainder reaches 3 at the
  // second bit, which sets quotient bit 2, and the result is 4 remainder 1.
  for (int bit = MP_Significant_Bits(dividend, n) - 1; bit >= 0; --bit) {
    const uint32_t top = r[n - 1] >> 31;
    MP_Shift_Left(r.data(), 1, n);
    r[0] |= (dividend[bit / 32] >> (bit % 32)) & 1u;
    // A bit shifted out of the top means the remainder exceeds any n-word divisor.
    if (top != 0 || MP_Compare(r.data(), d.data(), n) >= 0) {
      MP_Subtract(r.data(), r.data(), d.data(), 0, n);
      q[bit / 32] |= 1u << (bit % 32);
    }
  }
  std::copy(q.begin(), q.end(), quotient);
  std::copy(r.begin(), r.end(), remainder);
  Wipe(q);
  Wipe(r);
  return 0;
}

uint16_t MP_Multiply_Add_Digit(uint16_t* accumulator, const uint16_t* x, uint16_t digit, int k) {
  uint32_t carry = 0;
  for (int i = 0; i < k; ++i) {
    // The largest sum, 65535 + 65535 * 65535 + 65535, is 2^32 - 1, so it fits. The accumulator
    // needs k + 1 digits.
    const uint32_t sum = uint32_t(accumulator[i]) + uint32_t(x[i]) * digit + carry;
    accumulator[i] = static_cast<uint16_t>(sum);
    carry = sum >> 16;
  }
  if (k >= 0) accumulator[k] = static_cast<uint16_t>(accumulator[k] + carry);
  return static_cast<uint16_t>(carry);
}

int MP_To_Bytes(uint8_t* bytes, const uint32_t* x, int n) {
  if (n <= 0) {
    bytes[0] = 0;
    return 1;
  }
  const int total = 4 * n;
  auto byte_at = [&](int i) {  // i counts from the most significant byte
    const int from_low = total - 1 - i;
    return static_cast<uint8_t>(x[from_low / 4] >> (8 * (from_low % 4)));
  };
  const bool negative = (x[n - 1] >> 31) != 0;
  const uint8_t fill = negative ? 0xFF : 0x00;
  int first = 0;
  while (first < total - 1 && byte_at(first) == fill) ++first;
  int count = 0;
  // 128 strips to the byte 80, which would read as negative, so 00 goes first; FFFFFFFF strips to
  // a single FF.
  if (((byte_at(first) & 0x80) != 0) != negative) bytes[count++] = fill;
  for (int i = first; i < total; ++i) bytes[count++] = byte_at(i);
  return count;
}

int MP_From_Bytes(uint32_t* x, const uint8_t* bytes, int length, int n) {
  if (n <= 0) return -1;
  std::fill(x, x + n, 0u);
  if (length < 0 || length > 4 * n) {
    DEBUG_WARN("mp", "%d bytes do not fit a number of %d words", length, n);
    return -1;
  }
  for (int i = 0; i < length; ++i) {
    const int from_low = length - 1 - i;
    x[from_low / 4] |= uint32_t(bytes[i]) << (8 * (from_low % 4));
  }
  return 0;
}

int MP_Prepare_Modulus(const uint32_t* m, int n) {
  // Clearing first means a refused modulus leaves Words at 0, and MP_Mod_Multiply then returns -1.
  MP_Clear_Modulus(MP_MAX_MOD_WORDS);
  const int words = n > 0 ? Significant_Words(m, n) : 0;
  if (n <= 0 || words > MP_MAX_MOD_WORDS) {
    DEBUG_WARN("mp", "a modulus of %d words is beyond the %d words of the work area", n, MP_MAX_MOD_WORDS);
    return -1;
  }
  if (words == 0) {
    DEBUG_WARN("mp", "a zero modulus cannot be prepared");
    return -1;
  }
  ModulusWorkArea& area = WorkArea;
  std::copy(m, m + words, area.Modulus);
  area.Words = words;
  // The top significant word is not 0, so the shift is 0 to 31 and loses no bits: 00012345 has 15
  // leading zeros and becomes 91A28000.
  area.Shift = std::countl_zero(m[words - 1]);
  MP_Shift_Left(area.Modulus, area.Shift, words);
  return 0;
}

int MP_Mod_Multiply(uint32_t* result, const uint32_t* a, const uint32_t* b, int n) {
  ModulusWorkArea& area = WorkArea;
  if (area.Words == 0 || n <= 0 || n > MP_MAX_MOD_WORDS) return -1;
  const int m = area.Words;
  // The product, over at least m words, and one more word for the shift.
  const int length = std::max(2 * n, m);
  uint32_t* u = area.Product;
  std::fill(u, u + length + 1, 0u);
  for (int i = 0; i < n; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < n; ++j) {
      const uint64_t t = uint64_t(a[i]) * b[j] + u[i + j] + carry;
      u[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    u[i + n] = static_cast<uint32_t>(carry);
  }
  // Shifting product and modulus alike shifts the remainder too: for 3 * 4 mod 5 with shift 29, 12
  // * 2^29 leaves 2 * 2^29, and the shift back gives 2.
  MP_Shift_Left(u, area.Shift, length + 1);
  Reduce(u, length, area.Modulus, m);
  MP_Shift_Right(u, area.Shift, m);
  std::fill(result, result + n, 0u);
  std::copy(u, u + std::min(m, n), result);
  Wipe(u, sizeof(uint32_t) * (length + 1));
  return 0;
}

void MP_Clear_Modulus(int /*n*/) { Wipe(&WorkArea, sizeof(WorkArea)); }

int MP_Exp_Mod(uint32_t* result, const uint32_t* base, const uint32_t* exponent, const uint32_t* modulus, int n) {
  if (n <= 0) return -2;
  std::vector<uint32_t> b(base, base + n), e(exponent, exponent + n), m(modulus, modulus + n);
  MP_Init(result, 1, n);
  int code = 0;
  // A zero exponent is settled before the modulus is looked at, so a nonzero base gives 1 with
  // code 0 even for a zero modulus.
  if (Is_Zero(e.data(), n)) {
    code = Is_Zero(b.data(), n) ? -1 : 0;
  } else if (Is_Zero(m.data(), n)) {
    code = -2;
  } else if (MP_Compare(b.data(), m.data(), n) >= 0) {
    code = -3;
  } else if (MP_Compare(e.data(), m.data(), n) >= 0) {
    code = -4;
  } else {
    const int words = Significant_Words(m.data(), n);
    if (MP_Prepare_Modulus(m.data(), words) != 0) {
      code = -5;
    } else {
      std::vector<uint32_t> r(b.begin(), b.begin() + words);
      // r starts as the base, which accounts for the exponent's top bit, hence the - 2. Exponent
      // 13 (1101) goes through b^3, b^6 and b^13.
      for (int bit = MP_Significant_Bits(e.data(), n) - 2; bit >= 0; --bit) {
        MP_Mod_Multiply(r.data(), r.data(), r.data(), words);
        if ((e[bit / 32] >> (bit % 32)) & 1u) MP_Mod_Multiply(r.data(), r.data(), b.data(), words);
      }
      MP_Clear_Modulus(words);
      MP_Init(result, 0, n);
      std::copy(r.begin(), r.end(), result);
      Wipe(r);
    }
  }
  Wipe(b);
  Wipe(e);
  Wipe(m);
  return code;
}

void MP_Wipe(void* data, size_t size) { Wipe(data, size); }

void MP_Decrypt_CRT(uint32_t* result, const uint32_t* number, const MPKeyPair& key, int n) {
  uint32_t quotient[MP_MAX_MOD_WORDS], cp[MP_MAX_MOD_WORDS], cq[MP_MAX_MOD_WORDS], m1[MP_MAX_MOD_WORDS],
      m2[MP_MAX_MOD_WORDS], t1[MP_MAX_MOD_WORDS], t2[MP_MAX_MOD_WORDS];
  if (n < 1 || n > MP_MAX_MOD_WORDS) {
    MP_Init(result, 0, n);
    return;
  }
  MP_Divide(quotient, cp, number, key.P, n);
  MP_Divide(quotient, cq, number, key.Q, n);
  MP_Exp_Mod(m1, cp, key.DP, key.P, n);
  MP_Exp_Mod(m2, cq, key.DQ, key.Q, n);
  MP_Init(t1, 0, n);
  MP_Init(t2, 0, n);
  if (MP_Prepare_Modulus(key.N, n) == 0) {
    // QP is 1 mod p and 0 mod q, PQ the reverse, so the sum matches both halves. With p = 3 and q
    // = 5, QP = 10 and PQ = 6; halves 2 and 3 give 5 + 3 = 8.
    MP_Mod_Multiply(t1, m1, key.QP, n);
    MP_Mod_Multiply(t2, m2, key.PQ, n);
    MP_Clear_Modulus(n);
  }
  const uint32_t carry = MP_Add(result, t1, t2, 0, n);
  // Both terms are below N, so one subtraction is enough; a carry lost at the top cancels against
  // its borrow.
  if (carry != 0 || MP_Compare(result, key.N, n) >= 0) MP_Subtract(result, result, key.N, 0, n);
  for (uint32_t* secret : {quotient, cp, cq, m1, m2, t1, t2}) Wipe(secret, sizeof(uint32_t) * MP_MAX_MOD_WORDS);
}
