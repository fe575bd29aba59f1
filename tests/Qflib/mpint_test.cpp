/*
 * Checks fixed-width multi-precision arithmetic on arrays of 32-bit words, least significant word
 * first, with the word count passed to each call. Expected values come from hand-worked cases,
 * published factors and primes, and 128-bit compiler arithmetic. From_Decimal and Small build the
 * operands, and vectors compare all words at once, so stale high words show up as failures.
 * Modular multiplication relies on state shared between calls: MP_Prepare_Modulus sets the
 * modulus, MP_Mod_Multiply uses it and MP_Clear_Modulus drops it.
 */
#include "Qflib/mpint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/report_capture.h"

namespace {

using Number = std::vector<uint32_t>;

// A decimal text as an n-word number (x = x * 10 + digit, by shifts and adds).
Number From_Decimal(const std::string& text, int n) {
  Number x(n, 0u), times2(n), times8(n), digit(n);
  for (char c : text) {
    // The shifts work in place, so each multiple starts from a fresh copy of x. For "42", x is 4
    // after the first digit; then 8 + 32 = 40, and adding the digit gives 42. Bits beyond n words
    // are lost, so n must have room for the whole number.
    times2 = x;
    MP_Shift_Left(times2.data(), 1, n);
    times8 = x;
    MP_Shift_Left(times8.data(), 3, n);
    MP_Add(x.data(), times2.data(), times8.data(), 0, n);
    MP_Init(digit.data(), static_cast<uint32_t>(c - '0'), n);
    MP_Add(x.data(), x.data(), digit.data(), 0, n);
  }
  return x;
}

Number Small(uint32_t value, int n) {
  Number x(n);
  MP_Init(x.data(), value, n);
  return x;
}

TEST(MultiPrecision, ToBytesIsTheShortestTwosComplement) {
  struct Case {
    Number x;
    std::vector<uint8_t> bytes;
  };
  // Words run from low to high, the bytes from high to low. 0x80 needs a leading zero byte, since
  // its top bit alone would read as negative, while 0xFFFFFF80 is -128 and fits in one byte.
  // 0xFFFF7FFF is -32769, just below the two-byte range, and takes three.
  const Case cases[] = {
      {{0x00000080u}, {0x00, 0x80}},
      {{0xFFFFFF80u}, {0x80}},
      {{0x00000000u}, {0x00}},
      {{0x0000007Fu}, {0x7F}},
      {{0xFFFFFFFFu}, {0xFF}},
      {{0xFFFF7FFFu}, {0xFF, 0x7F, 0xFF}},
      {{0x00000000u, 0x80000000u}, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {{0x89ABCDEFu, 0x01234567u}, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
  };
  for (const Case& c : cases) {
    uint8_t out[16] = {};
    const int count = MP_To_Bytes(out, c.x.data(), static_cast<int>(c.x.size()));
    EXPECT_EQ(std::vector<uint8_t>(out, out + count), c.bytes) << std::hex << c.x[0];
  }
}

TEST(MultiPrecision, FromBytes) {
  // Filled with a pattern so that the zero in the upper word below proves the call clears words
  // the input does not reach.
  Number x(2, 0xDEADBEEFu);
  const uint8_t three[] = {0x01, 0x02, 0x03};
  EXPECT_EQ(MP_From_Bytes(x.data(), three, 3, 2), 0);
  EXPECT_EQ(x, (Number{0x00010203u, 0u}));

  const uint8_t eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(MP_From_Bytes(x.data(), eight, 8, 2), 0);
  EXPECT_EQ(x, (Number{0x05060708u, 0x01020304u}));

  // Nine bytes do not fit two words: nothing is written past them.
  const uint8_t nine[] = {9, 1, 2, 3, 4, 5, 6, 7, 8};
  // The third word lies outside the two words passed and acts as a guard. The refused input still
  // leaves the number itself zeroed.
  uint32_t guarded[3] = {0x11111111u, 0x22222222u, 0x33333333u};
  ReportCapture reports;
  EXPECT_EQ(MP_From_Bytes(guarded, nine, 9, 2), -1);
  EXPECT_EQ(guarded[0], 0u);
  EXPECT_EQ(guarded[1], 0u);
  EXPECT_EQ(guarded[2], 0x33333333u);
  EXPECT_EQ(reports.Count(), 1u);
}

TEST(MultiPrecision, ShiftsAcrossWords) {
  struct Case {
    int bits;
    Number expect;
  };
  // 33 is one word and one bit, so the 1 becomes 2 in the middle word; 95 reaches the top bit.
  // From 96, the full width, nothing is left.
  const Case left[] = {{0, {1, 0, 0}},  {32, {0, 1, 0}},    {64, {0, 0, 1}},
                       {33, {0, 2, 0}}, {95, {0, 0, 0x80000000u}}, {96, {0, 0, 0}}, {500, {0, 0, 0}}};
  for (const Case& c : left) {
    Number x = Small(1, 3);
    MP_Shift_Left(x.data(), c.bits, 3);
    EXPECT_EQ(x, c.expect) << c.bits;
  }
  Number x{0x89ABCDEFu, 0x01234567u, 0xF000000Au};
  // 36 is one word and four bits: the lowest word drops out, and the low digit A of the top word
  // moves into the top of the lowest.
  MP_Shift_Right(x.data(), 36, 3);
  EXPECT_EQ(x, (Number{0xA0123456u, 0x0F000000u, 0u}));
  MP_Shift_Right(x.data(), 96, 3);
  EXPECT_EQ(x, (Number{0, 0, 0}));
}

TEST(MultiPrecision, AddSubtractDecrementCompare) {
  Number a{0xFFFFFFFFu, 0xFFFFFFFFu}, b = Small(1, 2), r(2);
  EXPECT_EQ(MP_Add(r.data(), a.data(), b.data(), 0, 2), 1u);
  EXPECT_EQ(r, (Number{0, 0}));
  // Twice 2^64 - 1 plus the incoming carry is 2^65 - 1: all 64 bits set and a carry out.
  EXPECT_EQ(MP_Add(a.data(), a.data(), a.data(), 1, 2), 1u);  // result is an operand
  EXPECT_EQ(a, (Number{0xFFFFFFFFu, 0xFFFFFFFFu}));
  // 1 - (2^64 - 1) is 2 - 2^64, which leaves 2 and a borrow.
  EXPECT_EQ(MP_Subtract(r.data(), b.data(), a.data(), 0, 2), 1u);
  EXPECT_EQ(r, (Number{2, 0}));
  // The incoming borrow counts as well: 2 - 1 - 1 = 0, with no borrow out.
  EXPECT_EQ(MP_Subtract(r.data(), r.data(), b.data(), 1, 2), 0u);
  EXPECT_EQ(r, (Number{0, 0}));

  Number d{0, 1};
  MP_Decrement(d.data(), 2);
  EXPECT_EQ(d, (Number{0xFFFFFFFFu, 0}));
  Number zero{0, 0};
  MP_Decrement(zero.data(), 2);
  EXPECT_EQ(zero, (Number{0xFFFFFFFFu, 0xFFFFFFFFu}));

  // The higher word decides, although 5 is less than 7 in the lower one.
  EXPECT_EQ(MP_Compare(Number{5, 1}.data(), Number{7, 0}.data(), 2), 1);
  EXPECT_EQ(MP_Compare(Number{5, 0}.data(), Number{7, 0}.data(), 2), -1);
  EXPECT_EQ(MP_Compare(Number{7, 3}.data(), Number{7, 3}.data(), 2), 0);
  EXPECT_EQ(MP_Significant_Bits(Number{0, 0}.data(), 2), 0);
  EXPECT_EQ(MP_Significant_Bits(Number{1, 0}.data(), 2), 1);
  EXPECT_EQ(MP_Significant_Bits(Number{0, 0x80000000u}.data(), 2), 64);
}

TEST(MultiPrecision, MultiplyAddDigit) {
  const uint16_t x[2] = {0xFFFF, 0xFFFF};
  uint16_t accumulator[4] = {0xFFFF, 0xFFFF, 0x0000, 0x0000};
  EXPECT_EQ(MP_Multiply_Add_Digit(accumulator, x, 0xFFFF, 2), 0xFFFF);
  const uint64_t value = uint64_t(accumulator[0]) | uint64_t(accumulator[1]) << 16 | uint64_t(accumulator[2]) << 32 |
                         uint64_t(accumulator[3]) << 48;
  EXPECT_EQ(value, 0xFFFFFFFFull + 0xFFFFull * 0xFFFFFFFFull);
  // The carry goes into digit k and no further.
  uint16_t full[4] = {0xFFFF, 0xFFFF, 0x0001, 0x0000};
  // The carry out of the two digits is 0xFFFF. Added to the 1 in digit 2 it wraps to 0, and digit
  // 3 does not take the overflow. The return value is the carry, not the digit it was added to.
  EXPECT_EQ(MP_Multiply_Add_Digit(full, x, 0xFFFF, 2), 0xFFFF);
  EXPECT_EQ(full[2], 0x0000);
  EXPECT_EQ(full[3], 0x0000);
}

TEST(MultiPrecision, DivideSmallAndByZero) {
  // 77 marks the outputs; after the refused division by zero below, both must still hold it.
  Number q(1, 77), r(1, 77);
  EXPECT_EQ(MP_Divide(q.data(), r.data(), Small(100, 1).data(), Small(7, 1).data(), 1), 0);
  EXPECT_EQ(q[0], 14u);
  EXPECT_EQ(r[0], 2u);
  q[0] = r[0] = 77;
  EXPECT_EQ(MP_Divide(q.data(), r.data(), Small(100, 1).data(), Small(0, 1).data(), 1), -1);
  EXPECT_EQ(q[0], 77u);
  EXPECT_EQ(r[0], 77u);
  // A divisor with its top bit set.
  Number big{0, 0xFFFFFFFFu}, div{0xFFFFFFFFu, 0x80000000u}, q2(2), r2(2);
  // The divisor goes in once: 0xFFFFFFFF00000000 - 0x80000000FFFFFFFF = 0x7FFFFFFE00000001.
  ASSERT_EQ(MP_Divide(q2.data(), r2.data(), big.data(), div.data(), 2), 0);
  EXPECT_EQ(q2, (Number{1u, 0u}));
  EXPECT_EQ(r2, (Number{0x00000001u, 0x7FFFFFFEu}));
}

// The published factors of the 100-digit challenge number RSA-100.
const char* const RSA_100 =
    "1522605027922533360535618378132637429718068114961380688657908494580122963258952897654000350692006139";
const char* const RSA_100_P = "37975227936943673922808872755445627854565536638199";
const char* const RSA_100_Q = "40094690950920881030683735292761468389214899724061";

TEST(MultiPrecision, DividesThePublishedFactorisation) {
  // A 100-digit number needs at most 333 bits; twelve words give 384.
  const int n = 12;
  const Number number = From_Decimal(RSA_100, n), p = From_Decimal(RSA_100_P, n), q = From_Decimal(RSA_100_Q, n);
  Number quotient(n), remainder(n);
  ASSERT_EQ(MP_Divide(quotient.data(), remainder.data(), number.data(), p.data(), n), 0);
  EXPECT_EQ(quotient, q);
  EXPECT_EQ(remainder, Small(0, n));

  Number plus5(n);
  MP_Add(plus5.data(), number.data(), Small(5, n).data(), 0, n);
  Number into = plus5;  // outputs in place of the inputs
  // p * q + 5 divided by q gives p and remainder 5, because 5 is smaller than q.
  ASSERT_EQ(MP_Divide(into.data(), remainder.data(), into.data(), q.data(), n), 0);
  EXPECT_EQ(into, p);
  EXPECT_EQ(remainder, Small(5, n));
}

TEST(MultiPrecision, ExpModSmallCases) {
  struct Case {
    uint32_t base, exponent, modulus;
    int code;
    uint32_t result;
  };
  // The codes tell the refusals apart: -1 for zero to the power zero, -2 for a zero modulus, -3
  // for a base and -4 for an exponent not below the modulus. In the last row both are too large
  // and the base is reported. A refused call leaves 1 in the result.
  const Case cases[] = {
      {4, 13, 497, 0, 445},   {4, 0, 497, 0, 1},     {0, 0, 497, -1, 1},  {497, 13, 497, -3, 1},
      {4, 13, 0, -2, 1},      {4, 497, 497, -4, 1},  {0, 5, 497, 0, 0},   {65, 17, 3233, 0, 2790},
      {2790, 2753, 3233, 0, 65},  // the textbook key pair of the RSA example (61 * 53)
      {5, 1, 7, 0, 5},        {6, 2, 7, 0, 1},       {3, 1, 1, -3, 1},
  };
  for (const Case& c : cases) {
    // Starts at 99 in both words, so a result that was never written cannot pass.
    Number result(2, 99);
    const int code = MP_Exp_Mod(result.data(), Small(c.base, 2).data(), Small(c.exponent, 2).data(),
                                Small(c.modulus, 2).data(), 2);
    EXPECT_EQ(code, c.code) << c.base << "^" << c.exponent << " mod " << c.modulus;
    EXPECT_EQ(result, Small(c.result, 2)) << c.base << "^" << c.exponent << " mod " << c.modulus;
  }
}

// Against 128-bit arithmetic for moduli of one and two words, with the top bits of every word in play.
TEST(MultiPrecision, ExpModAndModMultiplyAgreeWithWideArithmetic) {
  std::mt19937_64 random(20261212);
  // The product of two 64-bit values can take 128 bits, so it is widened before the reduction.
  auto mul_mod = [](uint64_t a, uint64_t b, uint64_t m) {
    return static_cast<uint64_t>((unsigned __int128)a * b % m);
  };
  for (int round = 0; round < 300; ++round) {
    uint64_t m = random();
    // Every third round has a one-word modulus, unless the next line sets the top bit again, as in
    // round 15.
    if (round % 3 == 0) m >>= 32;
    if (round % 5 == 0) m |= 0x8000000000000000ull;
    if (m < 2) m = 2;
    // Both are reduced below m because MP_Exp_Mod refuses a base or exponent that is not.
    const uint64_t b = random() % m, e = random() % m;
    // Square and multiply from the top bit down. For e = 0 this stays 1, which is also what
    // MP_Exp_Mod leaves when it refuses 0^0.
    uint64_t expect = 1;
    for (int bit = 63; bit >= 0; --bit) {
      expect = mul_mod(expect, expect, m);
      if ((e >> bit) & 1) expect = mul_mod(expect, b, m);
    }
    const Number nb{uint32_t(b), uint32_t(b >> 32)}, ne{uint32_t(e), uint32_t(e >> 32)},
        nm{uint32_t(m), uint32_t(m >> 32)};
    Number result(2);
    const int code = MP_Exp_Mod(result.data(), nb.data(), ne.data(), nm.data(), 2);
    EXPECT_EQ(code, (e == 0 && b == 0) ? -1 : 0);
    EXPECT_EQ(uint64_t(result[0]) | uint64_t(result[1]) << 32, expect) << b << "^" << e << " mod " << m;

    // MP_Mod_Multiply takes no modulus argument, so the current one has to be prepared in each
    // round before multiplying.
    ASSERT_EQ(MP_Prepare_Modulus(nm.data(), 2), 0);
    Number product(2);
    MP_Mod_Multiply(product.data(), nb.data(), ne.data(), 2);
    EXPECT_EQ(uint64_t(product[0]) | uint64_t(product[1]) << 32, mul_mod(b, e, m));
  }
  MP_Clear_Modulus(2);
}

// Fermat's little theorem on published primes: a ^ (p - 1) = 1 mod p, and a composite fails it.
TEST(MultiPrecision, ExpModOnLargePrimes) {
  // 64 words hold 2048 bits, far more than the primes fill, so leading zero words are covered too.
  const int n = 64;
  // The Mersenne prime 2^1279 - 1.
  Number mersenne = Small(1, n);
  MP_Shift_Left(mersenne.data(), 1279, n);
  MP_Decrement(mersenne.data(), n);
  const Number p = From_Decimal(RSA_100_P, n), q = From_Decimal(RSA_100_Q, n), composite = From_Decimal(RSA_100, n);
  // The list needs one pointer type; as_const gives mersenne the same const type as p and q.
  for (const Number* prime : {&std::as_const(mersenne), &p, &q}) {
    Number exponent = *prime;
    MP_Decrement(exponent.data(), n);
    Number result(n);
    ASSERT_EQ(MP_Exp_Mod(result.data(), Small(3, n).data(), exponent.data(), prime->data(), n), 0);
    EXPECT_EQ(result, Small(1, n));
    // a ^ p = a for the largest base below p.
    Number base = *prime;
    MP_Decrement(base.data(), n);
    MP_Decrement(base.data(), n);
    exponent = *prime;
    MP_Decrement(exponent.data(), n);
    MP_Decrement(exponent.data(), n);
    MP_Exp_Mod(result.data(), base.data(), exponent.data(), prime->data(), n);
    // (p - 2) ^ (p - 2) = (-2) ^ (p - 2) = -(2 ^ (p - 2)) = -(1/2) = (p - 1) / 2 mod p.
    Number half = *prime;
    // An odd p loses its low bit here, which gives (p - 1) / 2. For p = 7: 5^5 = 3125 = 446 * 7 +
    // 3, and 7 >> 1 is 3.
    MP_Shift_Right(half.data(), 1, n);
    EXPECT_EQ(result, half);
  }
  Number exponent = composite, result(n);
  MP_Decrement(exponent.data(), n);
  ASSERT_EQ(MP_Exp_Mod(result.data(), Small(3, n).data(), exponent.data(), composite.data(), n), 0);
  EXPECT_NE(result, Small(1, n));
}

TEST(MultiPrecision, ModulusBeyondTheWorkArea) {
  const int n = MP_MAX_MOD_WORDS + 1;
  Number m = Small(1, n);
  // The shift and decrement set every bit below the top word; setting that word to 1 makes the
  // modulus one word longer than MP_MAX_MOD_WORDS.
  MP_Shift_Left(m.data(), 32 * MP_MAX_MOD_WORDS, n);
  MP_Decrement(m.data(), n);
  m[n - 1] = 1;  // 65 significant words
  Number result(n, 7);
  ReportCapture reports;
  EXPECT_EQ(MP_Exp_Mod(result.data(), Small(3, n).data(), Small(5, n).data(), m.data(), n), -5);
  EXPECT_EQ(result, Small(1, n));
  EXPECT_GE(reports.Count(), 1u);
  Number product(n);
  // After the refusal, multiplying at this width must fail as well.
  EXPECT_EQ(MP_Mod_Multiply(product.data(), result.data(), result.data(), n), -1);
}

}  // namespace
