#pragma once
// Small text helpers of the base library.
//
//   Trim_String              removes, in place, the leading and trailing characters whose code (as
//                            an unsigned byte) is 32 or less. Returns the text; null stays null.
//   Duplicate_String         a copy of a zero-terminated text in a block of strlen + 1 bytes from
//                            operator new; the caller frees it with operator delete. Null for null.
//   Greatest_Common_Divisor  Euclid's algorithm on unsigned 32-bit integers; (a, 0) gives a.

#include <cstdint>

char* Trim_String(char* text);
char* Duplicate_String(const char* text);
uint32_t Greatest_Common_Divisor(uint32_t a, uint32_t b);
