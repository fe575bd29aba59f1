/*
 * Converts text between Windows-1252, UTF-16 and UTF-8, and formats printf-style text into narrow
 * or wide buffers. The public formatters all end in Format_Core, which walks the format once,
 * parses each conversion into a Directive and takes its argument from the list at that point.
 * Numbers go through the C library's snprintf in the "C" locale, while characters and strings are
 * padded and cut here, because they may need converting to the other width. All output passes
 * through a Sink, which stores what fits and counts the rest. The single-character converters,
 * which share one table for bytes 0x80 to 0x9F, serve both the formatter and the whole-string
 * functions.
 */
#include "platform/kernel/text.h"

#include <locale.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

namespace plat {
namespace {

// Windows-1252 bytes 0x80..0x9F. The undefined ones keep their own value.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// Width and precision beyond this are cut, so that a hostile format cannot ask for gigabytes.
constexpr int MAX_FIELD = 65536;

// The "C" locale, made once; numbers are formatted in it whatever the process locale is.
locale_t C_Locale() {
  // The static is initialised once even when threads race here, and the locale is kept for the
  // life of the process. newlocale can fail and return 0, which ScopedCLocale checks before using
  // it.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Switches the calling thread to the "C" locale for the life of the object, so that a decimal
// point stays a point during snprintf. uselocale acts on the current thread only, so other threads
// keep their locale. Old remains 0 when no switch took place, and the destructor then restores
// nothing. It cannot be copied, since two objects would both restore the same locale.
class ScopedCLocale {
 public:
  ScopedCLocale() : Old(static_cast<locale_t>(0)) {
    const locale_t c = C_Locale();
    if (c != static_cast<locale_t>(0)) Old = uselocale(c);
  }
  ~ScopedCLocale() {
    if (Old != static_cast<locale_t>(0)) uselocale(Old);
  }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t Old;
};

// Collects output into a caller buffer of `count` characters, always leaving room for the
// terminator, and counts everything the whole output would hold.
template <class CharT>
class Sink {
 public:
  Sink(CharT* buffer, size_t count) : Buffer(buffer), Count(count) {}

  void Put(CharT c) {
    // One slot is held back for the terminator. With Count 4 and the text "hello", 'h', 'e' and
    // 'l' are stored, Stored stops at 3 and Total still reaches 5.
    if (Buffer != nullptr && Count > 0 && Stored + 1 < Count) Buffer[Stored++] = c;
    ++Total;
  }
  void Repeat(CharT c, long n) {
    for (long i = 0; i < n; ++i) Put(c);
  }
  void Finish() {
    // Stored is at most Count - 1 here, so the terminator lands inside the buffer even after
    // output was cut.
    if (Buffer != nullptr && Count > 0) Buffer[Stored] = 0;
  }
  // The total is held in size_t and capped at the largest int, so a very long output cannot turn
  // into a negative result that reads as an error.
  int Result() const { return Total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(Total); }

 private:
  CharT* Buffer;
  size_t Count;
  size_t Stored = 0;
  size_t Total = 0;
};

// Converts one character of either width to the output width.
template <class CharT>
CharT To_Out(char c) {
  if constexpr (std::is_same_v<CharT, char>) {
    return c;
  } else {
    return Ansi_To_Wide_Char(static_cast<unsigned char>(c));
  }
}

template <class CharT>
CharT To_Out(char16_t w) {
  if constexpr (std::is_same_v<CharT, char16_t>) {
    return w;
  } else {
    // Preset because Wide_To_Ansi_Char leaves its output alone when the code page lacks the
    // character.
    char c = ANSI_DEFAULT_CHAR;
    Wide_To_Ansi_Char(w, &c);
    return c;
  }
}

// The argument size that a length modifier asks for. None and I32 both mean a plain int.
enum class Length { None, HH, H, L, LL, J, Z, T, BigL, I, I32, I64 };

struct Directive {
  bool Left = false;
  bool Plus = false;
  bool Space = false;
  bool Alt = false;
  bool Zero = false;
  // -1 means not given, for the width and the precision alike, which differs from 0: a precision
  // of 0 prints no characters of a string.
  int Width = -1;
  int Precision = -1;
  Length Len = Length::None;
  bool Wide = false;    // 'l' or 'w' on c/s
  bool Narrow = false;  // 'h' on c/s
};

// Reads decimal digits and moves the caller's pointer past all of them, even those beyond the
// limit, so that parsing resumes at the right character. Growth stops once v reaches MAX_FIELD, so
// v cannot overflow: "99999999" stops growing at 99999 and returns 65536. With no digits it
// returns 0, which is what a lone '.' needs as its precision.
template <class FmtT>
int Read_Number(const FmtT*& p) {
  long v = 0;
  while (*p >= '0' && *p <= '9') {
    if (v < MAX_FIELD) v = v * 10 + (*p - '0');
    ++p;
  }
  return v > MAX_FIELD ? MAX_FIELD : static_cast<int>(v);
}

// Builds the narrow conversion text for the C library's formatter from the parsed fields.
std::string Narrow_Directive(const Directive& s, const char* length, char conversion) {
  std::string out = "%";
  if (s.Left) out += '-';
  if (s.Plus) out += '+';
  if (s.Space) out += ' ';
  if (s.Alt) out += '#';
  if (s.Zero) out += '0';
  if (s.Width >= 0) out += std::to_string(s.Width);
  if (s.Precision >= 0) {
    out += '.';
    out += std::to_string(s.Precision);
  }
  // The length comes from the caller, not from s.Len, because it must match the type actually
  // passed to snprintf: integers have been widened to 64 bits by then and use "ll".
  out += length;
  out += conversion;
  return out;
}

// Formats into a small stack buffer first and turns to the heap only if snprintf reports a longer
// result. A width of 200 gives n = 200, so a second pass runs with 201 bytes. The arguments are
// plain values, not a va_list, and so can be used for both passes. If snprintf fails, the
// conversion adds nothing to the output.
template <class CharT, class... Args>
void Put_Formatted(Sink<CharT>& sink, const std::string& directive, Args... args) {
  char small[128];
  int n = std::snprintf(small, sizeof small, directive.c_str(), args...);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    for (int i = 0; i < n; ++i) sink.Put(To_Out<CharT>(small[i]));
    return;
  }
  std::vector<char> big(static_cast<size_t>(n) + 1);
  n = std::snprintf(big.data(), big.size(), directive.c_str(), args...);
  for (int i = 0; i < n && static_cast<size_t>(i) < big.size() - 1; ++i) sink.Put(To_Out<CharT>(big[i]));
}

// Writes a string with its padding, converting each character to the output width. The precision
// limits the characters taken and the width is a minimum: "abcdef" with width 5 and precision 3
// gives two spaces and "abc". The Zero flag has no effect here.
template <class CharT, class SrcT>
void Put_Text(Sink<CharT>& sink, const Directive& s, const SrcT* text) {
  static const char null_text[] = "(null)";
  long n = 0;
  if (text == nullptr) {
    // The length of "(null)", which the precision cuts like any other text: a precision of 3
    // prints "(nu".
    n = 6;
    if (s.Precision >= 0 && s.Precision < n) n = s.Precision;
  } else {
    while (text[n] != 0 && (s.Precision < 0 || n < s.Precision)) ++n;
  }
  const long pad = s.Width > n ? s.Width - n : 0;
  if (!s.Left) sink.Repeat(CharT(' '), pad);
  for (long i = 0; i < n; ++i) {
    if (text == nullptr) {
      sink.Put(To_Out<CharT>(null_text[i]));
    } else {
      sink.Put(To_Out<CharT>(text[i]));
    }
  }
  if (s.Left) sink.Repeat(CharT(' '), pad);
}

// Pads a single character to the width; the precision is ignored. A zero character is stored and
// counted like any other, so the text may then hold a zero before its end.
template <class CharT>
void Put_Char(Sink<CharT>& sink, const Directive& s, CharT c) {
  const long pad = s.Width > 1 ? s.Width - 1 : 0;
  if (!s.Left) sink.Repeat(CharT(' '), pad);
  sink.Put(c);
  if (s.Left) sink.Repeat(CharT(' '), pad);
}

// Takes the next argument with the type its modifier names and widens it to 64 bits. Types smaller
// than int arrive promoted to int, so they are read as int and then cut: 200 under "hh" becomes
// -56. The list is passed by reference so that the caller's position moves on; reading a wrong
// type would put the later arguments out of step.
long long Fetch_Signed(Length len, va_list& args) {
  switch (len) {
    case Length::HH: return static_cast<signed char>(va_arg(args, int));
    case Length::H: return static_cast<short>(va_arg(args, int));
    case Length::L: return va_arg(args, long);
    case Length::LL:
    case Length::I64:
    case Length::BigL: return va_arg(args, long long);
    case Length::J: return static_cast<long long>(va_arg(args, intmax_t));
    case Length::Z:
    case Length::T:
    case Length::I: return static_cast<long long>(va_arg(args, ptrdiff_t));
    case Length::I32:
    case Length::None: break;
  }
  return va_arg(args, int);
}

// The unsigned counterpart. The cut happens before widening, so -1 under "h" gives 65535 and not a
// full 64-bit value.
unsigned long long Fetch_Unsigned(Length len, va_list& args) {
  switch (len) {
    case Length::HH: return static_cast<unsigned char>(va_arg(args, unsigned int));
    case Length::H: return static_cast<unsigned short>(va_arg(args, unsigned int));
    case Length::L: return va_arg(args, unsigned long);
    case Length::LL:
    case Length::I64:
    case Length::BigL: return va_arg(args, unsigned long long);
    case Length::J: return static_cast<unsigned long long>(va_arg(args, uintmax_t));
    case Length::Z:
    case Length::T:
    case Length::I: return static_cast<unsigned long long>(va_arg(args, size_t));
    case Length::I32:
    case Length::None: break;
  }
  return va_arg(args, unsigned int);
}

// The one formatting loop, for each pairing of output and format width. A conversion is parsed in
// the fixed order flags, width, precision, length modifier, letter, and arguments are taken in
// that same order, so a '*' takes its int before the value itself.
template <class CharT, class FmtT>
int Format_Core(CharT* buffer, size_t count, const FmtT* format, va_list args_in) {
  Sink<CharT> sink(buffer, count);
  // Even without a format the buffer is terminated, so the caller can read it as an empty string.
  if (format == nullptr) {
    sink.Finish();
    return -1;
  }
  va_list args;
  // The copy leaves the caller's list where it was. It also gives a real local va_list to pass by
  // reference; as a parameter, a va_list may have decayed to a pointer.
  va_copy(args, args_in);
  ScopedCLocale c_locale;
  constexpr bool wide_format = std::is_same_v<FmtT, char16_t>;

  const FmtT* p = format;
  while (*p != 0) {
    if (*p != '%') {
      sink.Put(To_Out<CharT>(*p));
      ++p;
      continue;
    }
    // Kept so that an unknown conversion can be printed from its '%' on.
    const FmtT* start = p;
    ++p;
    if (*p == '%') {
      sink.Put(CharT('%'));
      ++p;
      continue;
    }
    Directive s;
    // Flags may come in any order and repeat. A leading '0' is taken here, before the width is
    // read, so "%05d" yields Zero and a width of 5.
    for (;; ++p) {
      if (*p == '-') s.Left = true;
      else if (*p == '+') s.Plus = true;
      else if (*p == ' ') s.Space = true;
      else if (*p == '#') s.Alt = true;
      else if (*p == '0') s.Zero = true;
      else break;
    }
    if (*p == '*') {
      ++p;
      int w = va_arg(args, int);
      if (w < 0) {
        s.Left = true;
        // A negative '*' width means left alignment with its absolute value. The smallest int has
        // no positive counterpart, so it goes straight to the limit instead of being negated.
        w = w == -2147483647 - 1 ? MAX_FIELD : -w;
      }
      s.Width = w > MAX_FIELD ? MAX_FIELD : w;
    } else if (*p >= '0' && *p <= '9') {
      s.Width = Read_Number(p);
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
        const int pr = va_arg(args, int);
        // A negative '*' precision counts as not given.
        s.Precision = pr < 0 ? -1 : (pr > MAX_FIELD ? MAX_FIELD : pr);
      } else {
        s.Precision = Read_Number(p);
      }
    }
    switch (*p) {
      case 'h':
        ++p;
        if (*p == 'h') {
          ++p;
          s.Len = Length::HH;
        } else {
          s.Len = Length::H;
        }
        s.Narrow = true;
        break;
      case 'l':
        ++p;
        if (*p == 'l') {
          ++p;
          s.Len = Length::LL;
        } else {
          s.Len = Length::L;
        }
        s.Wide = true;
        break;
      // Only marks the text as wide; Len stays None, so an integer after 'w' is read as int.
      case 'w': ++p; s.Wide = true; break;
      case 'q': ++p; s.Len = Length::LL; break;
      case 'L': ++p; s.Len = Length::BigL; break;
      case 'j': ++p; s.Len = Length::J; break;
      case 'z': ++p; s.Len = Length::Z; break;
      case 't': ++p; s.Len = Length::T; break;
      case 'I':
        ++p;
        // p[1] is looked at only when p[0] matched, so the check does not run past the format's
        // terminator.
        if (p[0] == '6' && p[1] == '4') {
          p += 2;
          s.Len = Length::I64;
        } else if (p[0] == '3' && p[1] == '2') {
          p += 2;
          s.Len = Length::I32;
        } else {
          s.Len = Length::I;
        }
        break;
      default: break;
    }
    const FmtT conv = *p;
    if (conv == 0) break;  // a format that ends inside a conversion prints nothing for it
    ++p;
    switch (conv) {
      case 'd':
      case 'i':
        Put_Formatted(sink, Narrow_Directive(s, "ll", 'd'), Fetch_Signed(s.Len, args));
        break;
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        Put_Formatted(sink, Narrow_Directive(s, "ll", static_cast<char>(conv)), Fetch_Unsigned(s.Len, args));
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        // long double has its own argument type and must be fetched as such. Other modifiers, as
        // in "%lf", still mean double, which is also what a float is promoted to.
        if (s.Len == Length::BigL) {
          Put_Formatted(sink, Narrow_Directive(s, "L", static_cast<char>(conv)), va_arg(args, long double));
        } else {
          Put_Formatted(sink, Narrow_Directive(s, "", static_cast<char>(conv)), va_arg(args, double));
        }
        break;
      case 'p':
        Put_Formatted(sink, Narrow_Directive(s, "", 'p'), va_arg(args, void*));
        break;
      case 'c':
      case 'C': {
        // The character has the format's own width unless a modifier or the capital asks for the other.
        const bool other = (conv == 'C') || (wide_format ? s.Narrow : s.Wide);
        const bool arg_wide = wide_format ? !other : other;
        // Both character widths arrive promoted to int, so the fetch is the same and only the
        // later cast differs.
        const int v = va_arg(args, int);
        if (arg_wide) {
          Put_Char(sink, s, To_Out<CharT>(static_cast<char16_t>(v)));
        } else {
          Put_Char(sink, s, To_Out<CharT>(static_cast<char>(v)));
        }
        break;
      }
      case 's':
      case 'S': {
        bool arg_wide;
        if (wide_format) {
          arg_wide = !(conv == 'S' || s.Narrow);
        } else {
          arg_wide = conv == 'S' || s.Wide;
        }
        if (arg_wide) {
          Put_Text(sink, s, va_arg(args, const char16_t*));
        } else {
          Put_Text(sink, s, va_arg(args, const char*));
        }
        break;
      }
      // The pointer is still taken from the list, so that the conversions after it get their own
      // arguments.
      case 'n':
        (void)va_arg(args, void*);  // never written through
        break;
      // No argument is taken for an unknown letter, though a '*' before it has already taken its
      // own. p is past the letter by now, so "%5y" comes out whole.
      default:
        // Not a conversion: print the text as it stands.
        for (const FmtT* q = start; q < p; ++q) sink.Put(To_Out<CharT>(*q));
        break;
    }
  }
  va_end(args);
  sink.Finish();
  return sink.Result();
}

}  // namespace

// Outside 0x80 to 0x9F, a Windows-1252 byte equals its Unicode value, so only that range needs the
// table: 0x80 gives 0x20AC.
char16_t Ansi_To_Wide_Char(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) return HighControls[c - 0x80];
  return static_cast<char16_t>(c);
}

// The reverse mapping: equal values pass straight through and the rest are searched for in the
// table. 0x2122 is found at index 25 and gives byte 0x99. The wide value 0x0080 is not in the
// table and fails, while 0x0081 is found, since undefined bytes hold their own value there.
bool Wide_To_Ansi_Char(char16_t w, char* out) {
  if (w < 0x80 || (w >= 0xA0 && w <= 0xFF)) {
    *out = static_cast<char>(static_cast<unsigned char>(w));
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (HighControls[i] == w) {
      *out = static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

// One byte makes exactly one wide character, so the needed size is known before any conversion.
// With -1, "abc" needs 4, terminator included; with an explicit length exactly that many are
// converted, and no terminator is added.
int Ansi_To_Wide(const char* src, int src_length, char16_t* dst, int dst_count) {
  if (src == nullptr || src_length < -1 || dst_count < 0) return 0;
  const size_t n = src_length == -1 ? std::strlen(src) + 1 : static_cast<size_t>(src_length);
  if (n == 0 || n > 0x7FFFFFFF) return 0;
  if (dst_count == 0) return static_cast<int>(n);
  if (dst == nullptr || static_cast<size_t>(dst_count) < n) return 0;
  for (size_t i = 0; i < n; ++i) dst[i] = Ansi_To_Wide_Char(static_cast<unsigned char>(src[i]));
  return static_cast<int>(n);
}

// Each 16-bit unit is converted by itself, so a surrogate pair becomes two '?'. On a return of 0,
// *used_default is not written.
int Wide_To_Ansi(const char16_t* src, int src_length, char* dst, int dst_size, bool* used_default) {
  if (src == nullptr || src_length < -1 || dst_size < 0) return 0;
  const size_t n = src_length == -1 ? Wide_Length(src) + 1 : static_cast<size_t>(src_length);
  if (n == 0 || n > 0x7FFFFFFF) return 0;
  bool defaulted = false;
  // A size query still goes through the text, so the caller learns of lost characters before
  // providing a buffer.
  if (dst_size == 0) {
    for (size_t i = 0; i < n; ++i) {
      char c;
      if (!Wide_To_Ansi_Char(src[i], &c)) defaulted = true;
    }
  } else {
    if (dst == nullptr || static_cast<size_t>(dst_size) < n) return 0;
    for (size_t i = 0; i < n; ++i) {
      char c = ANSI_DEFAULT_CHAR;
      if (!Wide_To_Ansi_Char(src[i], &c)) defaulted = true;
      dst[i] = c;
    }
  }
  if (used_default != nullptr) *used_default = defaulted;
  return static_cast<int>(n);
}

std::string Wide_To_Utf8(const char16_t* src) {
  std::string out;
  if (src == nullptr) return out;
  for (size_t i = 0; src[i] != 0; ++i) {
    uint32_t cp = src[i];
    // src[i] is not zero here, so src[i + 1] is at worst the terminator, which fails the range
    // test.
    if (cp >= 0xD800 && cp <= 0xDBFF && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
      // Each half carries 10 bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The
      // extra increment then skips the second half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (src[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    Append_Utf8(out, cp);
  }
  return out;
}

// Picks one to four bytes by the number of bits needed: up to 7, 11, 16 or more. The lead byte
// holds the top bits and each following byte six more, so 0x20AC becomes E2 82 AC. The range is
// not checked, and surrogates must be combined or replaced beforehand, as Wide_To_Utf8 does.
void Append_Utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Counts 16-bit units, so a surrogate pair counts as two.
size_t Wide_Length(const char16_t* text) {
  if (text == nullptr) return 0;
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Works on a copy of args, so the caller's list is not advanced and the caller still ends it.
int Format_Text_V(char* buffer, size_t count, const char* format, va_list args) {
  return Format_Core<char, char>(buffer, count, format, args);
}

// Numbers are formatted as narrow text here too and widened one character at a time on their way
// to the buffer.
int Format_Wide_V(char16_t* buffer, size_t count, const char16_t* format, va_list args) {
  return Format_Core<char16_t, char16_t>(buffer, count, format, args);
}

int Format_Text(char* buffer, size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = Format_Text_V(buffer, count, format, args);
  va_end(args);
  return n;
}

int Format_Wide(char16_t* buffer, size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = Format_Wide_V(buffer, count, format, args);
  va_end(args);
  return n;
}

}  // namespace plat
