/*
 * Converts bools, integers, floats, three-component vectors and enumeration names to text and
 * back. The functions that fill a buffer build their text locally or pick it from a table, then
 * pass it to Safe_String_Copy or Fixed_Width_Copy, which do the writing and keep to its size.
 * Numbers are read by Scan_Integer or Scan_Decimal and narrowed afterwards, names by a case-blind
 * table search. No state is kept between calls.
 */
#include "app/shared/strconv_lib.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <string>

#include "base/report/debug_report.h"

namespace {

// The position is the enumeration value in both directions, so the order must match
// ProfessionType.
constexpr const char* ProfessionNames[PROFESSION_COUNT] = {"Warrior", "Tradesman", "Explorer", "Other"};

constexpr const char* RaceNames[RACE_COUNT] = {"Terran", "Ossimar", "Kaldri",  "Vessari", "Grey",
                                               "Thalen", "Korrith", "Game",    "Other"};

// Values 6 to 8 are in range but have an empty name, so an empty result alone does not mean a bad
// value.
constexpr const char* DamageTypeNames[DAMTYPE_COUNT] = {"Impact", "Explosive", "Plasma", "Energy", "EMP",
                                                        "Chemical", "", "", ""};

// These tests do not depend on the locale and, unlike the <cctype> functions, are defined for
// negative char values.
bool Is_Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Reads "%d"-style: blanks, optional sign, digits. Fails without a digit or beyond [low, high].
bool Scan_Integer(const char* text, int64_t low, int64_t high, int64_t* out) {
  if (text == nullptr) return false;
  const char* p = text;
  while (Is_Blank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (!Is_Digit(*p)) return false;
  uint64_t magnitude = 0;
  for (; Is_Digit(*p); ++p) {
    // Stopping at 64-bit overflow keeps a long run of digits from wrapping round into the allowed
    // range.
    if (__builtin_mul_overflow(magnitude, 10u, &magnitude) ||
        __builtin_add_overflow(magnitude, static_cast<uint64_t>(*p - '0'), &magnitude))
      return false;
  }
  if (negative) {
    // The magnitude of low, found without negating low itself, which would overflow for INT64_MIN.
    // For low = -128 it is -(-127) + 1 = 128. For low = 0 it is 0, so "-0" still passes and "-1"
    // does not.
    const uint64_t most = low < 0 ? static_cast<uint64_t>(-(low + 1)) + 1 : 0;
    if (magnitude > most) return false;
    *out = magnitude == 0 ? 0 : -static_cast<int64_t>(magnitude - 1) - 1;
  } else {
    // A negative high must be ruled out first, since the cast would turn it into a huge limit.
    if (high < 0 || magnitude > static_cast<uint64_t>(high)) return false;
    *out = static_cast<int64_t>(magnitude);
  }
  return true;
}

// Finds the longest leading decimal number (blanks, sign, digits, point, digits, exponent) and
// converts it in the "C" locale. Returns the character after it, or null when there is no number.
const char* Scan_Decimal(const char* text, double* out) {
  // The text must not be null; both callers check that first.
  const char* p = text;
  while (Is_Blank(*p)) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  bool digits = false;
  while (Is_Digit(*p)) ++p, digits = true;
  if (*p == '.') {
    ++p;
    while (Is_Digit(*p)) ++p, digits = true;
  }
  // "5." and ".5" pass, a lone "." does not. Words such as "inf" and "nan" also end here, so
  // from_chars never sees them.
  if (!digits) return nullptr;
  if (*p == 'e' || *p == 'E') {
    // Looks ahead with q so that an exponent without digits stays unread: "2e+" gives 2 and
    // returns the position of the "e".
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (Is_Digit(*q)) {
      while (Is_Digit(*q)) ++q;
      p = q;
    }
  }
  const char* first = start;
  if (*first == '+') ++first;  // from_chars takes no plus sign
  double value = 0.0;
  const auto result = std::from_chars(first, p, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: take the nearest representable value.
    const bool negative = *start == '-';
    const char* e = first;
    while (e < p && *e != 'e' && *e != 'E') ++e;
    const bool tiny = e < p && e[1] == '-';
    value = tiny ? 0.0 : (negative ? -1.0 : 1.0) * 1.7976931348623157e308;
    if (tiny && negative) value = -0.0;
  } else if (result.ec != std::errc()) {
    return nullptr;
  }
  *out = value;
  return p;
}

float To_Float(double v) {
  // Converting a double outside float's range is undefined, so it is held at the largest finite
  // float first: 1e39 becomes about 3.4028235e38.
  if (v > 3.4028234663852886e38) return 3.4028234663852886e38f;
  if (v < -3.4028234663852886e38) return -3.4028234663852886e38f;
  return static_cast<float>(v);
}

// "%f" of a float: six decimals, in the "C" locale.
std::string Format_F(float value) {
  // The longest finite float takes 47 characters: a sign, 39 digits, the point and six decimals.
  char tmp[128];
  const auto result = std::to_chars(tmp, tmp + sizeof(tmp), static_cast<double>(value), std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return "0.000000";
  return std::string(tmp, result.ptr);
}

char* Integer_Text(char* buffer, int size, int64_t value) {
  // An int64_t needs at most 20 characters, which leaves room for the zero that to_chars does not
  // add.
  char tmp[32];
  const auto result = std::to_chars(tmp, tmp + sizeof(tmp), value);
  *result.ptr = '\0';
  return Safe_String_Copy(buffer, size, tmp);
}

template <int N>
bool Find_Name(const char* const (&names)[N], const char* text, int32_t* index) {
  if (text == nullptr) return false;
  // The first match wins, and index is written only on a match.
  for (int i = 0; i < N; ++i) {
    if (Compare_No_Case(names[i], text) == 0) {
      *index = i;
      return true;
    }
  }
  return false;
}

}  // namespace

int Compare_No_Case(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // Comparing as unsigned char puts bytes above 127 after the ASCII letters. Neither pointer may
    // be null.
    const unsigned char ca = static_cast<unsigned char>(Lower(*a));
    const unsigned char cb = static_cast<unsigned char>(Lower(*b));
    // If b ends first the characters differ, so testing ca for zero covers the end of both texts.
    if (ca != cb || ca == 0) return static_cast<int>(ca) - static_cast<int>(cb);
  }
}

int Compare_No_Case_N(const char* a, const char* b, int count) {
  // A count of zero or less compares nothing and gives 0, that is, equal.
  for (int i = 0; i < count; ++i, ++a, ++b) {
    const unsigned char ca = static_cast<unsigned char>(Lower(*a));
    const unsigned char cb = static_cast<unsigned char>(Lower(*b));
    if (ca != cb || ca == 0) return static_cast<int>(ca) - static_cast<int>(cb);
  }
  return 0;
}

char* Safe_String_Copy(char* destination, int size, const char* source) {
  if (destination == nullptr || size <= 0) return destination;
  if (source == nullptr) source = "";
  int i = 0;
  // Size 4 and "Other" give "Oth" and the zero. Bytes after the zero keep their old content,
  // unlike in Fixed_Width_Copy.
  for (; i < size - 1 && source[i] != '\0'; ++i) destination[i] = source[i];
  destination[i] = '\0';
  return destination;
}

char* Fixed_Width_Copy(char* destination, int size, const char* source) {
  if (destination == nullptr || size <= 0) return destination;
  if (source == nullptr) source = "";
  int i = 0;
  for (; i < size - 1 && source[i] != '\0'; ++i) destination[i] = source[i];
  // i is at most size - 1, so at least one zero is written. Size 8 and "Grey" give four letters
  // and four zeros.
  std::memset(destination + i, 0, static_cast<size_t>(size - i));
  return destination;
}

char* Bool_To_String(char* buffer, int size, bool value) {
  return Safe_String_Copy(buffer, size, value ? "true" : "false");
}

bool String_To_Bool(const char* text, bool* value) {
  if (text == nullptr || value == nullptr) return false;
  static constexpr const char* TrueWords[] = {"true", "on", "yes", "1"};
  static constexpr const char* FalseWords[] = {"false", "off", "no", "0"};
  // No word of either list begins a word of the other, so the order of the two loops cannot change
  // the result.
  for (const char* word : TrueWords) {
    if (std::strncmp(text, word, std::strlen(word)) == 0) {
      *value = true;
      return true;
    }
  }
  for (const char* word : FalseWords) {
    if (std::strncmp(text, word, std::strlen(word)) == 0) {
      *value = false;
      return true;
    }
  }
  return false;
}

char* Float_To_String(char* buffer, int size, float value) {
  return Safe_String_Copy(buffer, size, Format_F(value).c_str());
}

bool String_To_Float(const char* text, float* value) {
  if (value == nullptr) return false;
  double v = 0.0;
  // A caller cannot tell "0" from "abc" here, as both store 0 and return true.
  if (text == nullptr || Scan_Decimal(text, &v) == nullptr) v = 0.0;
  *value = To_Float(v);
  return true;
}

char* Char_To_String(char* buffer, int size, int8_t value) { return Integer_Text(buffer, size, value); }

bool String_To_Char(const char* text, int8_t* value) {
  int64_t v;
  // The limits make the narrowing below lossless: "127" is stored, "128" is refused and leaves
  // value as it was.
  if (value == nullptr || !Scan_Integer(text, -128, 127, &v)) return false;
  *value = static_cast<int8_t>(v);
  return true;
}

char* Int_To_String(char* buffer, int size, int32_t value) { return Integer_Text(buffer, size, value); }

bool String_To_Int(const char* text, int32_t* value) {
  int64_t v;
  if (value == nullptr || !Scan_Integer(text, INT32_MIN, INT32_MAX, &v)) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

char* Long_To_String(char* buffer, int size, int32_t value) { return Integer_Text(buffer, size, value); }

bool String_To_Long(const char* text, int32_t* value) { return String_To_Int(text, value); }

// Widening to int64_t keeps large values positive, so 4294967295 is written as such.
char* Unsigned_To_String(char* buffer, int size, uint32_t value) { return Integer_Text(buffer, size, value); }

bool String_To_Unsigned(const char* text, uint32_t* value) {
  if (text == nullptr || value == nullptr) return false;
  const char* p = text;
  while (Is_Blank(*p)) ++p;
  // Scan_Integer would accept "-0" with a lower limit of 0, so the sign is refused here.
  if (*p == '-') return false;
  int64_t v;
  if (!Scan_Integer(p, 0, UINT32_MAX, &v)) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

char* Int64_To_Decimal(int64_t value, char* buffer, int size) { return Integer_Text(buffer, size, value); }

bool Decimal_To_Int64(const char* text, int64_t* value) {
  if (value == nullptr) return false;
  int64_t v = 0;
  // Scan_Integer fails alike for no digits and for overflow, so the start is read again to tell
  // them apart. "9223372036854775808" gives INT64_MAX, "abc" gives 0, and a null text keeps the 0
  // set above.
  if (text != nullptr && !Scan_Integer(text, INT64_MIN, INT64_MAX, &v)) {
    // Out of range: hold at the limit of the sign; no digits: 0.
    const char* p = text;
    while (Is_Blank(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    v = Is_Digit(*p) ? (negative ? INT64_MIN : INT64_MAX) : 0;
  }
  *value = v;
  return true;
}

char* Vector3_To_String(char* buffer, int size, const float* xyz) {
  if (xyz == nullptr) return Safe_String_Copy(buffer, size, "");
  using std::strlen;
  const std::string text = Format_F(xyz[0]) + "," + Format_F(xyz[1]) + "," + Format_F(xyz[2]);
  const char* tmp = text.c_str();
  // The comparison is strict because the zero needs a byte too. Three finite floats take at most 3
  // * 47 + 2 = 143 characters, so 144 bytes are enough.
  G_ASSERT((int)strlen(tmp) < size);
  return Safe_String_Copy(buffer, size, tmp);
}

bool Parse_Vector3(const char* text, float* xyz) {
  if (text == nullptr || xyz == nullptr) return false;
  const char* p = text;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      // The comma must follow the number directly, while blanks after it are skipped by
      // Scan_Decimal: "1, 2,3" parses, "1 ,2,3" stops after the first number.
      if (*p != ',') return false;
      ++p;
    }
    double v;
    const char* next = Scan_Decimal(p, &v);
    if (next == nullptr) return false;
    // Stored at once, so "1,2,x" sets the first two components, leaves the third and returns
    // false.
    xyz[i] = To_Float(v);
    p = next;
  }
  return true;
}

const char* Profession_Type_Name() { return "ProfessionType"; }

char* Profession_To_String(char* buffer, int size, int32_t profession) {
  const bool inside = profession >= 0 && profession < PROFESSION_COUNT;
  FAIL_IF(!inside);
  // The table is indexed only for a value inside it; otherwise the whole field is filled with
  // zeros.
  return Fixed_Width_Copy(buffer, size, inside ? ProfessionNames[profession] : "");
}

bool String_To_Profession(const char* text, int32_t* profession) {
  if (profession == nullptr) return false;
  if (Find_Name(ProfessionNames, text, profession)) return true;
  // Accepted on reading only: Profession_To_String writes 1 as "Tradesman", so "Merchant" does not
  // survive a round trip.
  if (text != nullptr && Compare_No_Case(text, "Merchant") == 0) {
    *profession = PROFESSION_TRADESMAN;
    return true;
  }
  return false;
}

const char* Race_Type_Name() { return "RaceType"; }

char* Race_To_String(char* buffer, int size, int32_t race) {
  const bool inside = race >= 0 && race < RACE_COUNT;
  FAIL_IF(!inside);
  return Fixed_Width_Copy(buffer, size, inside ? RaceNames[race] : "");
}

bool String_To_Race(const char* text, int32_t* race) {
  if (race == nullptr) return false;
  return Find_Name(RaceNames, text, race);
}

const char* Damage_Type_Name(int32_t damage_type) {
  if (damage_type < DAMTYPE_FIRST) {
    FAIL_IF(damage_type < DAMTYPE_FIRST);
    return "";
  }
  if (damage_type >= DAMTYPE_COUNT) {
    FAIL_IF(damage_type >=DAMTYPE_COUNT);
    return "";
  }
  // Points to constant text that lives as long as the program, so the caller must not free it.
  return DamageTypeNames[damage_type];
}
