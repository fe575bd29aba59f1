/*
 * Pins down the conversions between values and their texts, mostly through tables of inputs that
 * include the awkward ones. The parsers differ in how they treat bad input: the bool, 32-bit and
 * enumeration parsers refuse it and leave the output alone, the 64-bit and float parsers accept it
 * and store zero or the nearest limit, and the vector parser can fail after storing some
 * components. The writers take the buffer size and cut the text to fit, with room for the closing
 * zero.
 */
#include "app/shared/strconv_lib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/report_capture.h"

namespace {

// Only the start of the text counts, so "10" is true by its "1" and "nope" is false by its "no".
// Case matters and leading blanks are not skipped, which is why "TRUE" and " yes" do not parse.
TEST(ValueTexts, BoolFromTextByPrefix) {
  struct Case {
    const char* text;
    bool parses;
    bool value;
  };
  const Case cases[] = {
      {"yes", true, true},    {"true", true, true},   {"on", true, true},     {"1", true, true},
      {"10", true, true},     {"nope", true, false},  {"no", true, false},    {"off", true, false},
      {"false", true, false}, {"0", true, false},     {"maybe", false, false}, {"TRUE", false, false},
      {"", false, false},     {" yes", false, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a parser that reports success without
    // storing anything is caught.
    bool out = !c.value;
    const bool before = out;
    EXPECT_EQ(String_To_Bool(c.text, &out), c.parses) << c.text;
    EXPECT_EQ(out, c.parses ? c.value : before) << c.text;
  }
  char buffer[8];
  EXPECT_STREQ(Bool_To_String(buffer, sizeof(buffer), true), "true");
  EXPECT_STREQ(Bool_To_String(buffer, sizeof(buffer), false), "false");
  // Size 4 leaves three characters and the closing zero.
  EXPECT_STREQ(Bool_To_String(buffer, 4, false), "fal");
}

// Leading blanks and a plus sign are accepted and text after the digits is ignored, so "  42xyz"
// is 42. Each width has its own range check: 200 fails for 8 bits only, and 2147483648 fits just
// the unsigned type. A negative number is refused for unsigned rather than wrapped around.
TEST(ValueTexts, IntegersParseExactlyOneNumberInRange) {
  struct Case {
    const char* text;
    bool ok8, ok32, okU;
    int64_t value;
  };
  const Case cases[] = {
      {"200", false, true, true, 200},
      {"-128", true, true, false, -128},
      {"127", true, true, true, 127},
      {"-129", false, true, false, -129},
      {"  42xyz", true, true, true, 42},
      {"+7", true, true, true, 7},
      {"abc", false, false, false, 0},
      {"", false, false, false, 0},
      {"-", false, false, false, 0},
      {"2147483647", false, true, true, 2147483647},
      {"2147483648", false, false, true, 2147483648},
      {"-2147483648", false, true, false, -2147483648LL},
      {"4294967296", false, false, false, 0},
      {"-1", true, true, false, -1},
      {"99999999999999999999999", false, false, false, 0},
  };
  for (const Case& c : cases) {
    // The 99 matches none of the table's values, so it shows that a refused text leaves the output
    // untouched.
    int8_t v8 = 99;
    int32_t v32 = 99;
    int32_t vl = 99;
    uint32_t vu = 99;
    EXPECT_EQ(String_To_Char(c.text, &v8), c.ok8) << c.text;
    EXPECT_EQ(v8, c.ok8 ? static_cast<int8_t>(c.value) : 99) << c.text;
    EXPECT_EQ(String_To_Int(c.text, &v32), c.ok32) << c.text;
    EXPECT_EQ(v32, c.ok32 ? static_cast<int32_t>(c.value) : 99) << c.text;
    EXPECT_EQ(String_To_Long(c.text, &vl), c.ok32) << c.text;
    EXPECT_EQ(String_To_Unsigned(c.text, &vu), c.okU) << c.text;
    EXPECT_EQ(vu, c.okU ? static_cast<uint32_t>(c.value) : 99u) << c.text;
  }
  char buffer[32];
  // The 8-bit value is written as a number, not as a character.
  EXPECT_STREQ(Char_To_String(buffer, sizeof(buffer), -128), "-128");
  EXPECT_STREQ(Int_To_String(buffer, sizeof(buffer), INT32_MIN), "-2147483648");
  EXPECT_STREQ(Long_To_String(buffer, sizeof(buffer), 12), "12");
  EXPECT_STREQ(Unsigned_To_String(buffer, sizeof(buffer), 4294967295u), "4294967295");
  EXPECT_STREQ(Int_To_String(buffer, 3, 12345), "12");
}

// Unlike the 32-bit parsers, this one succeeds for every text in the table: digits beyond the
// range stop at INT64_MIN or INT64_MAX, and a text with no number gives 0. A caller cannot tell
// "xyz" from "0" by the result. The longest output has 20 characters, which fits the 24-byte
// buffer with its closing zero.
TEST(ValueTexts, SixtyFourBitDecimal) {
  char buffer[24];
  EXPECT_STREQ(Int64_To_Decimal(INT64_MIN, buffer, sizeof(buffer)), "-9223372036854775808");
  EXPECT_STREQ(Int64_To_Decimal(4294967298LL, buffer, sizeof(buffer)), "4294967298");
  struct Case {
    const char* text;
    int64_t value;
  };
  const Case cases[] = {
      {"123abc", 123},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"99999999999999999999", INT64_MAX},
      {"-99999999999999999999", INT64_MIN},
      {"xyz", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    int64_t v = 5;
    EXPECT_TRUE(Decimal_To_Int64(c.text, &v)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(ValueTexts, FloatsAndVectorsInTheCLocale) {
  char buffer[64];
  EXPECT_STREQ(Float_To_String(buffer, sizeof(buffer), 1.5f), "1.500000");
  EXPECT_STREQ(Float_To_String(buffer, sizeof(buffer), -0.25f), "-0.250000");
  float f = 9.0f;
  EXPECT_TRUE(String_To_Float("2.5e1xyz", &f));
  EXPECT_EQ(f, 25.0f);
  // Success does not mean that a number was found: "junk" stores 0 over the earlier 25.
  EXPECT_TRUE(String_To_Float("junk", &f));
  EXPECT_EQ(f, 0.0f);
  EXPECT_TRUE(String_To_Float("1e999", &f));
  // The largest finite float: an overflowing text is held at this limit and does not become
  // infinity.
  EXPECT_EQ(f, 3.4028234663852886e38f);

  const float v[3] = {1.5f, 2.0f, -3.0f};
  EXPECT_STREQ(Vector3_To_String(buffer, sizeof(buffer), v), "1.500000,2.000000,-3.000000");

  float out[3] = {7, 7, 7};
  EXPECT_TRUE(Parse_Vector3("1.5,2,3", out));
  EXPECT_EQ(out[0], 1.5f);
  EXPECT_EQ(out[1], 2.0f);
  EXPECT_EQ(out[2], 3.0f);
  float partial[3] = {7, 7, 7};
  // Components are stored as they are parsed, so a failed call has already replaced the first two.
  // A caller that needs the old vector on failure must parse into a copy.
  EXPECT_FALSE(Parse_Vector3("1.5,2", partial));
  EXPECT_EQ(partial[0], 1.5f);
  EXPECT_EQ(partial[1], 2.0f);
  EXPECT_EQ(partial[2], 7.0f);
  float spaced[3] = {};
  EXPECT_TRUE(Parse_Vector3(" 1, 2, 3", spaced));
  EXPECT_EQ(spaced[2], 3.0f);
}

TEST(ValueTexts, VectorTextTooLongIsReportedAndCut) {
  ReportCapture reports;
  char buffer[10];
  // Filling with 'x' removes any zero that happened to be there, so the length of 9 proves that
  // the cut text was closed inside the ten bytes.
  std::memset(buffer, 'x', sizeof(buffer));
  const float huge[3] = {3.0e38f, -3.0e38f, 3.0e38f};
  Vector3_To_String(buffer, sizeof(buffer), huge);
  EXPECT_EQ(std::strlen(buffer), 9u);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: (int)strlen(tmp) < size"));

  // A type with x, y and z members goes through the same texts.
  struct Vec {
    float x, y, z;
  } vec{1, 2, 3};
  char text[64];
  EXPECT_STREQ(Vector3_To_String(text, sizeof(text), vec), "1.000000,2.000000,3.000000");
  EXPECT_TRUE(Parse_Vector3("4,5,6", &vec));
  EXPECT_EQ(vec.z, 6.0f);
}

TEST(ValueTexts, Enumerations) {
  ReportCapture reports;
  int32_t value = -1;
  EXPECT_TRUE(String_To_Profession("merchant", &value));
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(String_To_Profession("EXPLORER", &value));
  EXPECT_EQ(value, 2);
  value = -1;
  EXPECT_FALSE(String_To_Profession("Pilot", &value));
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(String_To_Race("OTHER", &value));
  EXPECT_EQ(value, 8);
  EXPECT_TRUE(String_To_Race("grey", &value));
  EXPECT_EQ(value, 4);
  // "Merchant" is a profession, and the race parser does not accept it.
  EXPECT_FALSE(String_To_Race("Merchant", &value));
  EXPECT_STREQ(Profession_Type_Name(), "ProfessionType");
  EXPECT_STREQ(Race_Type_Name(), "RaceType");

  // Fixed-width copies: name, then zero bytes to the end of the field.
  char field[12];
  std::memset(field, 'x', sizeof(field));
  Profession_To_String(field, sizeof(field), 1);
  // The text written for 1 differs from "merchant", which is read as 1 above. Do not assume that a
  // profession's written text is also the one its parser takes; the read-back loop below covers
  // races only.
  EXPECT_STREQ(field, "Tradesman");
  // The name takes 9 characters and its zero sits at index 9, so zeros at 10 and 11 show that the
  // rest of the field is filled and keeps no earlier bytes.
  EXPECT_EQ(field[10], 0);
  EXPECT_EQ(field[11], 0);
  Race_To_String(field, sizeof(field), 0);
  EXPECT_STREQ(field, "Terran");
  // A field shorter than the name still ends with a zero.
  char small[4];
  Profession_To_String(small, sizeof(small), 0);
  EXPECT_STREQ(small, "War");
  // Cutting a name to fit is silent, unlike the index outside the table that follows.
  EXPECT_EQ(reports.Count(), 0u);
  // Out of the table: reported, empty.
  Race_To_String(field, sizeof(field), 9);
  EXPECT_STREQ(field, "");
  EXPECT_EQ(reports.Count(), 1u);

  // Every race name is distinct and reads back.
  for (int32_t r = 0; r < RACE_COUNT; ++r) {
    Race_To_String(field, sizeof(field), r);
    int32_t back = -1;
    EXPECT_TRUE(String_To_Race(field, &back));
    EXPECT_EQ(back, r);
  }
}

// Index 6 gives an empty name without a report, while 9 and -1 give the same empty name with one.
// The zero count must therefore be checked before the calls that report.
TEST(ValueTexts, DamageTypeNames) {
  ReportCapture reports;
  EXPECT_STREQ(Damage_Type_Name(0), "Impact");
  EXPECT_STREQ(Damage_Type_Name(4), "EMP");
  EXPECT_STREQ(Damage_Type_Name(5), "Chemical");
  EXPECT_STREQ(Damage_Type_Name(6), "");
  EXPECT_EQ(reports.Count(), 0u);
  EXPECT_STREQ(Damage_Type_Name(9), "");
  EXPECT_TRUE(reports.Has("ERROR: damage_type >=DAMTYPE_COUNT"));
  EXPECT_STREQ(Damage_Type_Name(-1), "");
  EXPECT_TRUE(reports.Has("ERROR: damage_type < DAMTYPE_FIRST"));
}

// The size counts the closing zero: 4 keeps three characters, 1 stores only the zero, and 0 writes
// nothing at all. The 'x' at index 1 shows that nothing is written beyond the given size. A null
// source is copied as an empty string.
TEST(ValueTexts, SafeStringCopy) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof(buffer));
  Safe_String_Copy(buffer, 0, "abc");
  EXPECT_EQ(buffer[0], 'x');
  Safe_String_Copy(buffer, 1, "abc");
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], 'x');
  Safe_String_Copy(buffer, 4, "0123456789");
  EXPECT_STREQ(buffer, "012");
  Safe_String_Copy(buffer, 8, "ab");
  EXPECT_STREQ(buffer, "ab");
  Safe_String_Copy(buffer, 8, nullptr);
  EXPECT_STREQ(buffer, "");
}

}  // namespace
