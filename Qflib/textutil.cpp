/*
 * Trims and copies zero-terminated text and computes a greatest common divisor, without shared
 * state.
 */
#include "Qflib/textutil.h"

#include <cstring>
#include <new>

char* Trim_String(char* text) {
  if (text == nullptr) return nullptr;
  // The unsigned cast keeps codes above 127 from counting as blank.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  char* first = text;
  while (*first != 0 && blank(*first)) ++first;
  size_t length = std::strlen(first);
  while (length > 0 && blank(first[length - 1])) --length;
  // Source and target may overlap, hence memmove.
  if (first != text) std::memmove(text, first, length);
  text[length] = 0;
  return text;
}

char* Duplicate_String(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(::operator new(size));
  std::memcpy(copy, text, size);
  return copy;
}

uint32_t Greatest_Common_Divisor(uint32_t a, uint32_t b) {
  // For 12 and 18 the pairs are (18, 12), (12, 6), (6, 0).
  while (b != 0) {
    const uint32_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}
