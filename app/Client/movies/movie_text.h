#pragma once
// Numbers and reports of the movie script: numbers are read the way the C library's decimal
// conversions read them (leading blanks, optional sign, digits, stop at the first other character,
// no digits give 0), in the "C" locale and without overflow.

#include <cstdint>

// A decimal integer, saturated to the 64-bit range.
int64_t Movie_Read_Int64(const char* text);
// A decimal integer, saturated to the 32-bit range.
int32_t Movie_Read_Int(const char* text);
// A decimal real; 0 for text that is no number.
float Movie_Read_Real(const char* text);
// A real in degrees as radians (times 0.017453292).
float Movie_Read_Degrees(const char* text);

// Reports a user error of a handler through FAIL_IF's channel with the condition text
// "<condition> && \"User error: <handler>: <message>\"" (no handler: "User error: <message>").
void Movie_User_Error(const char* condition, const char* handler, const char* message);
