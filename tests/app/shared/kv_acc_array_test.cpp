/*
 * Checks an accessor that presents a caller's float array as one separated text, first alone and
 * then behind a KVPair. A separator ends each element, the last one included, and reading stores
 * an element only when it meets its separator, so printed text reads back unchanged. The accessor
 * and its clones write straight into the caller's array, which must therefore outlive them.
 */
#include "app/shared/kv_acc_array.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/report_capture.h"

namespace {

struct ArrayCase {
  const char* Text;
  float Expected[5];
  bool Reported;
};

TEST(KVArrayAccessor, SetTextFillsElementsBeforeEachSeparator) {
  const ArrayCase cases[] = {
      {"0.5,0.25,", {0.5f, 0.25f, 0, 0, 0}, false},
      {"0.75", {0, 0, 0, 0, 0}, false},            // no separator: all zero
      {"", {0, 0, 0, 0, 0}, false},
      {"1,2,3,4,5,6", {1, 2, 3, 4, 5}, false},     // text after the last separator is ignored
      {"1,2,3,4,5,6,", {1, 2, 3, 4, 5}, true},     // a sixth separator is one too many
      {"abc,2,", {0, 2, 0, 0, 0}, false},          // no number reads as 0
      {",,3,", {0, 0, 3, 0, 0}, false},
  };
  for (const ArrayCase& c : cases) {
    SCOPED_TRACE(c.Text);
    ReportCapture reports;
    // The nines show that elements the text does not reach are reset to zero.
    float values[5] = {9, 9, 9, 9, 9};
    KVArrayAccessor accessor(values, 5, ',');
    accessor.Set_Text(c.Text);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(values[i], c.Expected[i]) << i;
    EXPECT_EQ(reports.Has("ERROR: index >= Capacity"), c.Reported);
  }
}

TEST(KVArrayAccessor, GetTextEndsEveryElementWithTheSeparator) {
  float values[5] = {1, 0, 0, 0, 0.5f};
  KVArrayAccessor accessor(values, 5, ',');
  EXPECT_EQ(std::string(accessor.Get_Text()), "1.000000,0.000000,0.000000,0.000000,0.500000,");

  // What it prints reads back to the same values.
  float copy[5] = {};
  KVArrayAccessor back(copy, 5, ',');
  back.Set_Text(accessor.Get_Text());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(copy[i], values[i]);
}

TEST(KVArrayAccessor, SeparatorInsideANumberIsReported) {
  ReportCapture reports;
  float values[2] = {1.5f, 2};
  // With a dot as separator, 1.5 prints as 1.500000 and could not be split correctly again, hence
  // the report.
  KVArrayAccessor accessor(values, 2, '.');
  accessor.Get_Text();
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: strchr(buffer, Separator) == 0"));
}

TEST(KVArrayAccessor, ServesATextPairWithChangeTracking) {
  float values[5] = {1, 0, 0, 0, 0};
  KVList list;
  KVEncoderBase encoder(list);
  // The list takes over the accessor. The pair counts as a text pair, so its type name is char *
  // although the data are floats.
  encoder.Add_Pair(1023, "weights", std::make_unique<KVArrayAccessor>(values, 5, ','));
  KVPair* pair = list.Find("weights");
  ASSERT_NE(pair, nullptr);
  EXPECT_STREQ(pair->Type_Name(), "char *");
  EXPECT_FALSE(pair->Is_Changed());
  EXPECT_TRUE(pair->Set_Value_Text("0.25,0.75,"));
  EXPECT_EQ(values[0], 0.25f);
  EXPECT_EQ(values[1], 0.75f);
  EXPECT_TRUE(pair->Is_Changed());

  // A clone works on the same member.
  std::unique_ptr<KVPair> clone = pair->Clone();
  ASSERT_NE(clone, nullptr);
  // The text names all five elements, so the write through the clone also overwrites the 0.25 set
  // earlier.
  clone->Set_Value_Text("0,0,0,0,1,");
  EXPECT_EQ(values[4], 1.0f);
  EXPECT_EQ(values[0], 0.0f);
}

}  // namespace
