#pragma once
// Arithmetic on large unsigned integers held as arrays of 32-bit words, least significant word
// first; every operand of one call has the caller's word count n.
//
//   MP_Init                x = value (word 0), the other words 0.
//   MP_Compare             -1, 0 or 1 as a < b, a == b, a > b (unsigned).
//   MP_Add                 result = a + b + carry_in; returns the carry out. result may be a or b.
//   MP_Subtract            result = a - b - borrow_in; returns the borrow out. result may be a or b.
//   MP_Decrement           x - 1 (0 becomes all ones).
//   MP_Shift_Left/Right    logical shift by any number of bits; vacated bits are 0.
//   MP_Significant_Bits    position of the highest set bit plus one; 0 for zero.
//   MP_Divide              quotient and remainder; -1 (outputs untouched) for a zero divisor, else 0.
//                          The outputs may be the inputs.
//   MP_Multiply_Add_Digit  over 16-bit digits: accumulator += digit * x (x has k digits); the last
//                          carry is added into accumulator digit k (without carrying further) and
//                          returned.
//   MP_To_Bytes            the shortest big-endian two's-complement bytes of x (the top bit of word
//                          n - 1 is the sign): the content of an ASN.1 INTEGER. bytes must hold
//                          4 * n + 1 bytes. Returns the byte count.
//   MP_From_Bytes          big-endian bytes become the low bytes of x, the rest 0. More than 4 * n
//                          bytes do not fit: reported, x becomes 0 and the result is -1; else 0.
//
// Modular arithmetic keeps the prepared modulus in a work area of the calling thread, which is
// cleared again after every exponentiation; moduli have at most MP_MAX_MOD_WORDS words.
//   MP_Prepare_Modulus     takes m (n words) into the work area; -1 (reported) when n is not
//                          1..MP_MAX_MOD_WORDS, else 0.
//   MP_Mod_Multiply        result = a * b mod m for the prepared m (a and b below m), exact;
//                          -1 when no modulus is prepared or n exceeds MP_MAX_MOD_WORDS, else 0.
//   MP_Clear_Modulus       zeroes the work area.
//   MP_Exp_Mod             result = base ^ exponent mod modulus. 0 success; -1 for 0 ^ 0 (result 1);
//                          -2 zero modulus; -3 base >= modulus; -4 exponent >= modulus; -5 the
//                          modulus cannot be prepared. The result is 1 for every code but 0.
//                          result may be any of the inputs.
//   MP_Decrypt_CRT         result = number ^ d mod n for a key pair, by the Chinese remainder
//                          theorem (two exponentiations of half the size); number below n. Every
//                          intermediate value is wiped. result may be number.
//   MP_Wipe                zeroes memory with writes the compiler keeps (for secrets).
//
// The time these take depends on the values (the exponentiation most of all): they suit values
// that an observer cannot time.

#include <cstddef>
#include <cstdint>

constexpr int MP_MAX_MOD_WORDS = 64;

// An RSA key pair, each number in MP_MAX_MOD_WORDS words, with the numbers of its Chinese remainder
// form.
struct MPKeyPair {
  uint32_t N[MP_MAX_MOD_WORDS] = {};   // modulus
  uint32_t E[MP_MAX_MOD_WORDS] = {};   // public exponent
  uint32_t D[MP_MAX_MOD_WORDS] = {};   // private exponent
  uint32_t P[MP_MAX_MOD_WORDS] = {};
  uint32_t Q[MP_MAX_MOD_WORDS] = {};
  uint32_t DP[MP_MAX_MOD_WORDS] = {};  // d mod (p - 1)
  uint32_t DQ[MP_MAX_MOD_WORDS] = {};  // d mod (q - 1)
  uint32_t QP[MP_MAX_MOD_WORDS] = {};  // q^(p - 1) mod n
  uint32_t PQ[MP_MAX_MOD_WORDS] = {};  // p^(q - 1) mod n
};

void MP_Init(uint32_t* x, uint32_t value, int n);
int MP_Compare(const uint32_t* a, const uint32_t* b, int n);
uint32_t MP_Add(uint32_t* result, const uint32_t* a, const uint32_t* b, uint32_t carry_in, int n);
uint32_t MP_Subtract(uint32_t* result, const uint32_t* a, const uint32_t* b, uint32_t borrow_in, int n);
void MP_Decrement(uint32_t* x, int n);
void MP_Shift_Left(uint32_t* x, int bits, int n);
void MP_Shift_Right(uint32_t* x, int bits, int n);
int MP_Significant_Bits(const uint32_t* x, int n);
int MP_Divide(uint32_t* quotient, uint32_t* remainder, const uint32_t* dividend, const uint32_t* divisor, int n);
uint16_t MP_Multiply_Add_Digit(uint16_t* accumulator, const uint16_t* x, uint16_t digit, int k);
int MP_To_Bytes(uint8_t* bytes, const uint32_t* x, int n);
int MP_From_Bytes(uint32_t* x, const uint8_t* bytes, int length, int n);
int MP_Prepare_Modulus(const uint32_t* m, int n);
int MP_Mod_Multiply(uint32_t* result, const uint32_t* a, const uint32_t* b, int n);
void MP_Clear_Modulus(int n);
int MP_Exp_Mod(uint32_t* result, const uint32_t* base, const uint32_t* exponent, const uint32_t* modulus, int n);
void MP_Decrypt_CRT(uint32_t* result, const uint32_t* number, const MPKeyPair& key, int n);
void MP_Wipe(void* data, size_t size);
