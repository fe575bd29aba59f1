#pragma once
// Text services of the program on POSIX: the "ANSI" code page, wide text and printf-style formatting.
//
// "ANSI" text is Windows-1252; wide text is 16-bit UTF-16 (char16_t). The five byte values that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the
// same value, so every byte converts to wide text and back unchanged.
//
//   Ansi_To_Wide     ANSI text to wide text. src_length -1 converts through the terminator (which is
//                    counted). dst_count 0 only asks for the number of wide characters needed.
//                    Returns the number written (or needed); 0 for a null source, a negative length,
//                    or a destination that is too small (then nothing is written).
//   Wide_To_Ansi     wide text to ANSI text, the same way; a character that the code page lacks
//                    becomes '?' and sets *used_default (when given). Returns bytes written or needed.
//   Wide_To_Utf8     wide text as UTF-8 (for the desktop's own text services); unpaired surrogates
//                    become U+FFFD.
//   Append_Utf8      one character (a code point up to U+10FFFF) written as UTF-8.
//   Wide_Length      the number of 16-bit characters before the terminator (0 for null).
//   Format_Text_V    printf-style formatting, numbers always in the "C" locale, into buffer[count]:
//   Format_Wide_V    at most count - 1 characters are stored and the result is always terminated
//                    (when count > 0). Returns the length the whole output has (which may be more
//                    than what was stored), or -1 for a null format.
//                    Conversions: d i u o x X f F e E g G a A c s p % with flags, width, precision
//                    (also '*') and the length modifiers hh h l ll j z t L I I32 I64. %n stores
//                    nothing. In narrow formats %s takes const char* and %ls / %S a const char16_t*
//                    (converted to ANSI); in wide formats %s / %ls take const char16_t* and %hs / %S
//                    a const char* (converted from ANSI). %c and %C likewise take a character of
//                    the format's own width or of the other width. A null text prints "(null)".

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

constexpr char ANSI_DEFAULT_CHAR = '?';

// One character of the code page. Wide_To_Ansi_Char returns false (and leaves *out alone) for a
// character that the code page lacks.
char16_t Ansi_To_Wide_Char(unsigned char c);
bool Wide_To_Ansi_Char(char16_t w, char* out);

int Ansi_To_Wide(const char* src, int src_length, char16_t* dst, int dst_count);
int Wide_To_Ansi(const char16_t* src, int src_length, char* dst, int dst_size, bool* used_default);
std::string Wide_To_Utf8(const char16_t* src);
void Append_Utf8(std::string& out, uint32_t code);

size_t Wide_Length(const char16_t* text);

int Format_Text_V(char* buffer, size_t count, const char* format, va_list args);
int Format_Wide_V(char16_t* buffer, size_t count, const char16_t* format, va_list args);
int Format_Text(char* buffer, size_t count, const char* format, ...);
int Format_Wide(char16_t* buffer, size_t count, const char16_t* format, ...);

}  // namespace plat
