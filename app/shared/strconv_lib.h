#pragma once
// Value texts: values to text and back for the key/value pairs, the descriptions of messages and
// settings read from text. Always in the "C" locale, whatever the user's locale.
//
// Every to-text function writes into the caller's buffer of the given size (never past it, always
// zero-terminated when the size is at least 1) and returns that buffer. Every from-text function
// returns false when the text does not parse, leaving the output unchanged (Parse_Vector3 keeps the
// leading components that did convert), and true after writing the value.
//
// Integer texts read like "%d": leading blanks, an optional sign and at least one digit; anything
// after the number is ignored. A number outside the value's range does not parse.

#include <cstddef>
#include <cstdint>

// Enumerations.
enum ProfessionType : int32_t {
  PROFESSION_WARRIOR = 0,
  PROFESSION_TRADESMAN = 1,
  PROFESSION_EXPLORER = 2,
  PROFESSION_OTHER = 3,
  PROFESSION_COUNT = 4
};

enum RaceType : int32_t {
  RACE_TERRAN = 0,
  RACE_OSSIMAR = 1,
  RACE_KALDRI = 2,
  RACE_VESSARI = 3,
  RACE_GREY = 4,
  RACE_THALEN = 5,
  RACE_KORRITH = 6,
  RACE_GAME = 7,
  RACE_OTHER = 8,
  RACE_COUNT = 9
};

enum DamageType : int32_t { DAMTYPE_FIRST = 0, DAMTYPE_COUNT = 9 };

// Copies at most size - 1 characters of source and always ends with a zero; size 0 leaves the
// destination untouched. A null source counts as empty.
char* Safe_String_Copy(char* destination, int size, const char* source);

// Copies source into a fixed-width text field: the text, then zero bytes to the end of the field.
// A text as long as the field or longer is cut to size - 1 characters, so the field always ends with
// a zero. A null source counts as empty; size 0 leaves the destination untouched.
char* Fixed_Width_Copy(char* destination, int size, const char* source);

char* Bool_To_String(char* buffer, int size, bool value);
// Compares the beginning of the text, case-sensitively: "true", "on", "yes", "1" give true, then
// "false", "off", "no", "0" give false; anything else does not parse.
bool String_To_Bool(const char* text, bool* value);

char* Float_To_String(char* buffer, int size, float value);  // "%f"
// The longest leading part that reads as a decimal number; 0 when there is none. Always true.
bool String_To_Float(const char* text, float* value);

char* Char_To_String(char* buffer, int size, int8_t value);  // "%d" of the signed value
bool String_To_Char(const char* text, int8_t* value);        // -128..127
char* Int_To_String(char* buffer, int size, int32_t value);
bool String_To_Int(const char* text, int32_t* value);
// The record's "long" is a 32-bit value on every platform.
char* Long_To_String(char* buffer, int size, int32_t value);
bool String_To_Long(const char* text, int32_t* value);
char* Unsigned_To_String(char* buffer, int size, uint32_t value);
bool String_To_Unsigned(const char* text, uint32_t* value);  // no minus sign

// Decimal digits with a minus sign when negative (at most 20 characters and the terminator).
char* Int64_To_Decimal(int64_t value, char* buffer, int size);
// Decimal digits with an optional sign, read up to the first other character; never refused. A number
// beyond the 64-bit range is held at the nearest limit.
bool Decimal_To_Int64(const char* text, int64_t* value);

// "%f,%f,%f"; a text that does not fit the buffer is reported and cut.
char* Vector3_To_String(char* buffer, int size, const float* xyz);
// "%f,%f,%f": all three numbers must convert; the leading ones that did are kept either way.
bool Parse_Vector3(const char* text, float* xyz);

template <class V>
  requires requires(V v) { v.x; v.y; v.z; }
char* Vector3_To_String(char* buffer, int size, const V& v) {
  const float xyz[3] = {v.x, v.y, v.z};
  return Vector3_To_String(buffer, size, xyz);
}

template <class V>
  requires requires(V v) { v.x; v.y; v.z; }
bool Parse_Vector3(const char* text, V* v) {
  float xyz[3] = {v->x, v->y, v->z};
  const bool ok = Parse_Vector3(text, xyz);
  v->x = xyz[0];
  v->y = xyz[1];
  v->z = xyz[2];
  return ok;
}

const char* Profession_Type_Name();  // "ProfessionType"
// The name as a fixed-width copy; a value outside the table is reported and gives the empty text.
char* Profession_To_String(char* buffer, int size, int32_t profession);
// The four names ignoring case, then "Merchant" for 1.
bool String_To_Profession(const char* text, int32_t* profession);

const char* Race_Type_Name();  // "RaceType"
char* Race_To_String(char* buffer, int size, int32_t race);
bool String_To_Race(const char* text, int32_t* race);

// The damage type's name; out of range is reported and gives the empty text.
const char* Damage_Type_Name(int32_t damage_type);

// Case-blind comparisons of "C" locale letters (A..Z and a..z only).
int Compare_No_Case(const char* a, const char* b);
int Compare_No_Case_N(const char* a, const char* b, int count);

// The index of text in a table of names, compared without regard to case; false (value untouched)
// when no name matches or an argument is null.
template <size_t N>
bool Find_Name_No_Case(const char* const (&names)[N], const char* text, int32_t* value) {
  if (text == nullptr || value == nullptr) return false;
  for (size_t i = 0; i < N; ++i) {
    if (Compare_No_Case(names[i], text) == 0) {
      *value = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}
