/*
 * Checks item effect lists in two roles: as packed records that must survive a round trip byte for
 * byte, and as text templates whose placeholders are filled from lists of floats. Wire and
 * Read_Back carry records to and from bytes, and Two_Effects supplies the sample list shared by
 * the wire and summary tests. Refused input must leave the target unchanged and make a report. The
 * last tests send the lists through an item record and run the fuzz entry over stored seeds.
 */
#include "app/shared/effect_description.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/report_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Packs a record and checks on the way that Get_Packed_Size agrees with the bytes really written,
// so each test using it covers that too.
template <class T>
Bytes Wire(const T& record) {
  LinearBuffer out(0, 64);
  EXPECT_TRUE(record.Write(out));
  EXPECT_EQ(out.Get_Size(), record.Get_Packed_Size());
  return Bytes(out.Get_Buffer(), out.Get_Buffer() + out.Get_Size());
}

// Takes the bytes by value because LinearBuffer wants writable memory; the copy lives until Read
// has finished. An empty vector is passed as an explicit null.
template <class T>
bool Read_Back(T& record, Bytes bytes) {
  LinearBuffer in(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), 16, false);
  return record.Read(in);
}

ItemEffect Make_Effect(const char* id, const char* name, const char* desc, std::vector<float> nv,
                       std::vector<float> dv, int32_t e1, int32_t e2) {
  ItemEffect effect;
  effect.Description.Identifier = id;
  effect.Description.NameTemplate = name;
  effect.Description.DescriptionTemplate = desc;
  effect.Description.NameValues = std::move(nv);
  effect.Description.DescriptionValues = std::move(dv);
  effect.Extra1 = e1;
  effect.Extra2 = e2;
  return effect;
}

// The first effect has only name values and the second only description values, so swapped lists
// would show. 0x01020304 exposes the byte order, and the negative numbers expose lost signs.
ItemEffectDescription Two_Effects() {
  ItemEffectDescription list;
  list.Effects.push_back(Make_Effect("a", "N", "", {1.0f}, {}, 1, -2));
  list.Effects.push_back(Make_Effect("", "", "d", {}, {2.0f, -0.5f}, 0x01020304, 0));
  list.Duration = 300;
  list.ExtraFloat = 1.0f;
  list.ExtraInt1 = 7;
  list.ExtraInt2 = -1;
  return list;
}

TEST(EffectDescriptionWire, EmptyListAndTwoEffectsMatchTheGoldenBytesAndReadBack) {
  // An empty list is its count alone; the duration and the extra fields are not written.
  EXPECT_EQ(Wire(ItemEffectDescription{}), (Bytes{0, 0, 0, 0}));

  // One record mixes two byte orders: counts, floats and the list's own fields are big-endian,
  // while text lengths and each effect's extras are little-endian.
  const Bytes golden = {
      0, 0, 0, 2,                                   // two effects (BE)
      1, 0, 'a', 1, 0, 'N', 0, 0,                    // texts, lengths LE
      0, 0, 0, 1, 0x3F, 0x80, 0, 0,                  // one name value 1.0 (BE)
      0, 0, 0, 0,                                    // no description values
      1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,            // Extra1 1, Extra2 -2 (LE)
      0, 0, 0, 0, 1, 0, 'd',                         // texts of the second effect
      0, 0, 0, 0,                                    // no name values
      0, 0, 0, 2, 0x40, 0, 0, 0, 0xBF, 0, 0, 0,      // description values 2.0, -0.5
      4, 3, 2, 1, 0, 0, 0, 0,                        // Extra1 0x01020304, Extra2 0
      0, 0, 1, 0x2C,                                 // duration 300 (BE)
      0x3F, 0x80, 0, 0, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFF};
  const ItemEffectDescription list = Two_Effects();
  // The sizes add up to 79 bytes: 4 for the count, 28 and 31 for the effects, 16 for the tail.
  ASSERT_EQ(Wire(list), golden);

  ItemEffectDescription back;
  ASSERT_TRUE(Read_Back(back, golden));
  ASSERT_EQ(back.Effects.size(), 2u);
  EXPECT_EQ(back.Effects[0].Description.Identifier, "a");
  EXPECT_EQ(back.Effects[0].Description.NameValues, (std::vector<float>{1.0f}));
  EXPECT_EQ(back.Effects[0].Extra2, -2);
  EXPECT_EQ(back.Effects[1].Description.DescriptionValues, (std::vector<float>{2.0f, -0.5f}));
  EXPECT_EQ(back.Effects[1].Extra1, 0x01020304);
  EXPECT_EQ(back.Duration, 300);
  EXPECT_EQ(back.ExtraInt2, -1);
  EXPECT_EQ(Wire(back), golden);

  // A count of 0 leaves a list as it was.
  EXPECT_TRUE(Read_Back(back, Bytes{0, 0, 0, 0}));
  EXPECT_EQ(back.Effects.size(), 2u);
}

TEST(EffectDescriptionWire, DurationIsClampedTo32Bits) {
  ItemEffectDescription list = Two_Effects();
  struct Case {
    int64_t duration;
    int32_t written;
    bool reported;
  };
  // 2^40 does not fit in 32 bits and is written as INT32_MAX with a report; -2^40 becomes
  // INT32_MIN without one. A value that fits, such as -5, passes unchanged.
  for (const Case& c : {Case{int64_t(1) << 40, INT32_MAX, true}, Case{-(int64_t(1) << 40), INT32_MIN, false},
                        Case{-5, -5, false}}) {
    ReportCapture reports;
    list.Duration = c.duration;
    ItemEffectDescription back;
    ASSERT_TRUE(Read_Back(back, Wire(list)));
    EXPECT_EQ(back.Duration, c.written);
    EXPECT_EQ(reports.Has("Time > INT_MAX"), c.reported) << c.duration;
  }
}

TEST(EffectDescriptionWire, BadCountsAndCutRecordsAreRefusedWithoutChange) {
  const Bytes golden = Wire(Two_Effects());
  // The first effect ends at byte 32, so the cut at 30 falls inside its Extra2, after its texts
  // and values have been read. The cut by one byte fails only at the very last field.
  const std::vector<Bytes> bad = {
      Bytes{0xFF, 0xFF, 0xFF, 0xFF},                  // negative effect count
      Bytes{0x7F, 0xFF, 0xFF, 0xFF, 1, 2, 3},         // count far beyond the payload
      Bytes{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 4096 name values, no bytes
      Bytes{0, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF},      // text longer than the payload
      Bytes(golden.begin(), golden.end() - 1),         // cut in the tail
      Bytes(golden.begin(), golden.begin() + 30),      // cut inside an effect
  };
  for (const Bytes& bytes : bad) {
    ReportCapture reports;
    // The target starts filled, so a Read that stored fields before the whole record had been
    // checked would be seen here.
    ItemEffectDescription list = Two_Effects();
    EXPECT_FALSE(Read_Back(list, bytes));
    EXPECT_EQ(list.Effects.size(), 2u);
    EXPECT_EQ(list.Duration, 300);
    EXPECT_GT(reports.Count(), 0u);
  }
}

TEST(EffectDescriptionText, SubstitutesPlaceholders) {
  struct Case {
    std::string templ;
    std::vector<float> values;
    std::string expected;
    bool reported;
  };
  // A placeholder is "%value", a number format and a closing "%". In "%value0.0f%%" the first "%"
  // after the f closes it and the second stays as text, giving "12%". Values are used in order,
  // and a missing one prints as 0. A refused placeholder still uses up its value: in the "Bad" row
  // 1.0 is skipped and the next placeholder prints 2. The "Zero" row passes its length because the
  // text holds a zero byte. In the "Cut" row a 99 wide number is limited to 31 characters, all of
  // them padding.
  const std::vector<Case> cases = {
      {"Damage +%value0.0f%%", {12.0f}, "Damage +12%", false},
      {"%value0.1f% and %value0.2f%", {1.5f, 2.25f}, "1.5 and 2.25", false},
      {"Plain text", {}, "Plain text", false},
      {"Missing %value0.0f%", {}, "Missing 0", true},
      {"Surplus %value0.0f%", {1.0f, 2.0f}, "Surplus 1", true},
      {"%value+08.3e%", {-1.0f}, "-1.000e+00", false},
      // Outside data: only number conversions are printed, the rest is kept as text.
      {"Bad %value%s% then %value0.0f%", {1.0f, 2.0f}, "Bad %value%s% then 2", true},
      {"Wide %value%n% x", {1.0f}, "Wide %value%n% x", true},
      {"Huge %value999f%", {1.0f}, "Huge %value999f%", true},
      {"Unclosed %value0.0f", {3.0f}, "Unclosed %value0.0f", true},
      {std::string("Zero %value-6.\0%", 16), {1.0f}, std::string("Zero %value-6.\0%", 16), true},
      {"Cut %value99.0f%", {1.0f}, "Cut " + std::string(31, ' '), false},
  };
  for (const Case& c : cases) {
    ReportCapture reports;
    EXPECT_EQ(Substitute_Values(c.templ, c.values), c.expected) << c.templ;
    EXPECT_EQ(reports.Count() > 0, c.reported) << c.templ;
  }
  ReportCapture reports;
  // The pair is the placeholder as found in the text and the printf format made by leaving out
  // "value"; the second "%" belongs to neither.
  EXPECT_EQ(Find_Value_Placeholder("x %value0.0f%% y"), (std::pair<std::string, std::string>{"%value0.0f%", "%0.0f"}));
  EXPECT_EQ(Substitute_Values("Missing %value0.0f%", {}), "Missing 0");
  EXPECT_TRUE(reports.Has("value_iterator != values.end()"));
}

TEST(EffectDescriptionText, SummariesSetTheValuesThatFit) {
  struct Case {
    const char* summary;
    std::vector<float> name;
    std::vector<float> description;
    bool reported;
  };
  // "^" parts name values from description values, and commas part the values. In "1,2,3^x" the 3
  // has no slot and is dropped, and x reads as 0.
  const std::vector<Case> cases = {
      {"10,20^3.5", {10.0f, 20.0f}, {3.5f}, false},
      {"10,20", {7.0f, 7.0f}, {7.0f}, true},        // no "^"
      {"5^", {7.0f, 7.0f}, {7.0f}, true},           // one piece only
      {"^3.5", {7.0f, 7.0f}, {3.5f}, true},         // no name values
      {"1,2,3^x", {1.0f, 2.0f}, {0.0f}, true},      // surplus value, no number
  };
  for (const Case& c : cases) {
    ReportCapture reports;
    EffectDescription effect;
    // The sevens show which slots were left alone, and the list sizes set how many values can be
    // taken.
    effect.NameValues = {7.0f, 7.0f};
    effect.DescriptionValues = {7.0f};
    effect.Set_Values(c.summary);
    EXPECT_EQ(effect.NameValues, c.name) << c.summary;
    EXPECT_EQ(effect.DescriptionValues, c.description) << c.summary;
    EXPECT_EQ(reports.Count() > 0, c.reported) << c.summary;
  }

  ItemEffectDescription list = Two_Effects();
  list.Effects[0].Description.NameTemplate = "+%value0.0f% armour";
  list.Effects[0].Description.DescriptionValues = {0.0f};
  {
    ReportCapture reports;
    // "#" parts the effects: "4^1" goes to the first and "^8,9" to the second. The empty name part
    // is not reported here because the second effect has no name values to fill.
    list.Set_Summaries("4^1#^8,9");
    EXPECT_EQ(reports.Count(), 0u);
  }
  EXPECT_EQ(list.Effects[0].Description.Get_Name(), "+4 armour");
  EXPECT_EQ(list.Effects[1].Description.DescriptionValues, (std::vector<float>{8.0f, 9.0f}));
  ReportCapture reports;
  // One summary for two effects is reported, but the first effect still takes its 5.
  list.Set_Summaries("5^2");
  EXPECT_TRUE(reports.Has("summary_strings.size() == Effects.size()"));
  EXPECT_EQ(list.Effects[0].Description.NameValues, (std::vector<float>{5.0f}));
}

TEST(EffectDescriptionWire, ItemInfoCarriesTheListsThroughTheInstalledMaker) {
  // The maker is a global hook, installed before either item exists and cleared at the end so
  // other tests do not inherit it. The casts below are valid only because this maker creates
  // ItemEffectDescription bodies.
  Set_Item_Effect_List_Factory(&Create_Item_Effect_Description);
  ItemInfoClass info;
  info.Set_Int(2, 5);
  auto* activated = static_cast<ItemEffectDescription*>(info.ActivatedEffects.Get_Body());
  ASSERT_NE(activated, nullptr);
  *activated = Two_Effects();
  LinearBuffer out(0, 64);
  ASSERT_TRUE(info.Write(out));
  EXPECT_EQ(out.Get_Size(), info.Get_Packed_Size());
  ItemInfoClass back;
  Bytes bytes(out.Get_Buffer(), out.Get_Buffer() + out.Get_Size());
  EXPECT_TRUE(Read_Back(back, bytes));
  auto* read = static_cast<ItemEffectDescription*>(back.ActivatedEffects.Get_Body());
  ASSERT_NE(read, nullptr);
  // Comparing packed bytes covers every field that travels, including those inside each effect.
  EXPECT_EQ(Wire(*read), Wire(Two_Effects()));
  Set_Item_Effect_List_Factory(nullptr);
}

}  // namespace

// Declared outside the unnamed namespace, where it would get internal linkage and not reach the
// real definition. C linkage carries no parameter types, so the linker would not notice a changed
// signature.
extern "C" int Tess_Fuzz_Effect_List(const uint8_t* data, size_t size);

namespace {

TEST(EffectDescriptionWire, FuzzEntryRunsOverItsSeedsAndTheirCuts) {
  ReportCapture reports;
  for (const char* name : {"seed_0", "seed_1"}) {
    FILE* f = std::fopen((std::string(TESS_TEST_DATA) + "/../../fuzz/corpus/effect_list/" + name).c_str(), "rb");
    ASSERT_NE(f, nullptr) << name;
    Bytes b(4096);
    // Shrinks the buffer to what was read; a seed longer than 4096 bytes would be used only up to
    // there.
    b.resize(std::fread(b.data(), 1, b.size(), f));
    std::fclose(f);
    ASSERT_FALSE(b.empty());
    // The bound is inclusive, so both the empty input and the whole seed are run.
    for (size_t cut = 0; cut <= b.size(); ++cut) EXPECT_EQ(Tess_Fuzz_Effect_List(b.data(), cut), 0);
  }
}

}  // namespace
