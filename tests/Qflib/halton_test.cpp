/*
 * Checks the points of a Halton sequence, whose coordinates mirror the digits of a running index
 * about the point, each dimension in its own prime base. Next writes one point and advances the
 * index, while Reset and Set_Index move it.
 */
#include "Qflib/halton.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/report_capture.h"

namespace {

TEST(HaltonSequenceClass, FirstPointsOfTwoDimensions) {
  HaltonSequenceClass halton(2);
  // Index 4 is 100 in base 2, mirrored to 0.125, and 11 in base 3, giving 1/3 + 1/9 = 4/9.
  const float expect[][2] = {{0.0f, 0.0f}, {0.5f, 1.0f / 3}, {0.25f, 2.0f / 3}, {0.75f, 1.0f / 9}, {0.125f, 4.0f / 9}};
  for (const auto& point : expect) {
    float out[2] = {-1, -1};
    halton.Next(out);
    EXPECT_FLOAT_EQ(out[0], point[0]);
    EXPECT_FLOAT_EQ(out[1], point[1]);
  }
  EXPECT_EQ(halton.Get_Index(), 5u);
  halton.Reset();
  float out[2] = {-1, -1};
  halton.Next(out);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.0f);
}

// The last dimension uses the 100th prime, 541: index 1 gives 1/541, index 541 gives 1/541^2.
TEST(HaltonSequenceClass, HundredDimensionsAndBeyond) {
  HaltonSequenceClass halton(HaltonSequenceClass::MAX_DIMENSIONS);
  std::vector<float> out(HaltonSequenceClass::MAX_DIMENSIONS + 1, -1.0f);
  halton.Next(out.data());
  // The first call gave index 0, all zeros; this one gives index 1.
  halton.Next(out.data());
  EXPECT_FLOAT_EQ(out[99], 1.0f / 541);
  EXPECT_FLOAT_EQ(out[4], 1.0f / 11);
  EXPECT_EQ(out[100], -1.0f);  // nothing past the dimensions

  ReportCapture reports;
  HaltonSequenceClass wide(150);
  EXPECT_EQ(wide.Get_Dimensions(), HaltonSequenceClass::MAX_DIMENSIONS);
  HaltonSequenceClass negative(-3);
  EXPECT_EQ(negative.Get_Dimensions(), 0);
  // One report for each count that had to be clamped.
  EXPECT_EQ(reports.Count(), 2u);
}

TEST(HaltonSequenceClass, PointsStayInTheUnitCube) {
  HaltonSequenceClass halton(3);
  float out[3];
  for (int i = 0; i < 5000; ++i) {
    halton.Next(out);
    for (float v : out) {
      ASSERT_GE(v, 0.0f);
      ASSERT_LT(v, 1.0f);
    }
  }
}

TEST(HaltonSequenceClass, TheIndexCanBeSetAnywhere) {
  // Starting at index 1000 gives the points the sequence gives after 1000 steps; 2^32 - 1 is a valid
  // index too, and the index wraps after it.
  HaltonSequenceClass walked(5), jumped(5);
  float a[5], b[5];
  for (int i = 0; i < 1000; ++i) walked.Next(a);
  jumped.Set_Index(1000);
  for (int i = 0; i < 10; ++i) {
    walked.Next(a);
    jumped.Next(b);
    // Compared exactly: jumping must give the same floats as walking, not just close ones.
    for (int d = 0; d < 5; ++d) EXPECT_EQ(a[d], b[d]);
  }
  jumped.Set_Index(0xFFFFFFFFu);
  jumped.Next(b);
  // All 32 binary digits are ones, so the mirrored value lies just below 1.
  EXPECT_GT(b[0], 0.99f);
  EXPECT_EQ(jumped.Get_Index(), 0u);
}

}  // namespace
