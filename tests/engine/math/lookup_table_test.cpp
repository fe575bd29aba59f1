/*
 * Tests how lookup tables enter and leave the manager's list as the math library starts and shuts
 * down, and how a table takes its samples and input range from a curve. The list outlives a single
 * test, so the start-up test empties it before counting. The other tests build tables directly,
 * call Init with a curve and give them up with Release_Ref.
 */
#include "engine/math/lookup_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/math/qfmath.h"
#include "engine/math/tangent_curves.h"
#include "tests/support/report_capture.h"

namespace {

// The cast is unchecked and relies on the list holding lookup tables. The caller asserts a count
// of 1 first, because an empty list isn't handled here.
LookupTableClass* First_Table() {
  MultiListIteratorClass it(LookupTableManagerClass::Get_Table_List());
  return static_cast<LookupTableClass*>(it.Get_Obj());
}

}  // namespace

TEST(LookupTable, StartUpEntersTheDefaultTable) {
  LookupTableManagerClass::Shutdown();
  ASSERT_EQ(LookupTableManagerClass::Get_Table_Count(), 0);
  // The math library's start-up runs the manager's Init.
  QFMath::Init();
  ASSERT_EQ(LookupTableManagerClass::Get_Table_Count(), 1);
  LookupTableClass* table = First_Table();
  ASSERT_NE(table, nullptr);
  EXPECT_STREQ(table->Get_Name(), "DefaultTable");
  EXPECT_EQ(table->Get_Min_Input(), 0.0f);
  EXPECT_EQ(table->Get_Max_Input(), 1.0f);
  EXPECT_EQ(table->Get_Inverse_Range(), 1.0f);
  ASSERT_EQ(table->Get_Sample_Count(), 2);
  EXPECT_EQ(table->Get_Sample(0), 0.5f);
  EXPECT_EQ(table->Get_Sample(1), 0.5f);
  // The list holds the only reference.
  EXPECT_EQ(table->Num_Refs(), 1);

  // Shut-down empties the list and releases its reference.
  table->Add_Ref();
  QFMath::Shutdown();
  EXPECT_EQ(LookupTableManagerClass::Get_Table_Count(), 0);
  // The reference taken before shut-down keeps the table readable here: the count fell from 2 to 1
  // when the list let go.
  EXPECT_EQ(table->Num_Refs(), 1);
  table->Release_Ref();  // the last reference: the table goes
  LookupTableManagerClass::Shutdown();
  EXPECT_EQ(LookupTableManagerClass::Get_Table_Count(), 0);
}

TEST(LookupTable, SamplesACurveOverItsKeys) {
  // A key is a value followed by its time. In the first case the value runs from 0 at time 2 to 10
  // at time 4, so the inverse range is 1 / (4 - 2) = 0.5.
  struct Case {
    float v0, t0, v1, t1;
    float min, max, inverse;
    float first, last;
  } cases[] = {
      {0.0f, 2.0f, 10.0f, 4.0f, 2.0f, 4.0f, 0.5f, 0.0f, 10.0f},
      {-1.0f, -1.0f, 3.0f, 0.0f, -1.0f, 0.0f, 1.0f, -1.0f, 3.0f},
      {5.0f, 0.0f, 5.0f, 8.0f, 0.0f, 8.0f, 1.0f / 8.0f, 5.0f, 5.0f},
  };
  for (const Case& c : cases) {
    LinearCurve1DClass curve;
    curve.Add_Key(c.v0, c.t0);
    curve.Add_Key(c.v1, c.t1);
    LookupTableClass* table = new LookupTableClass;
    EXPECT_STREQ(table->Get_Name(), "");
    table->Init("Ramp", &curve);
    EXPECT_STREQ(table->Get_Name(), "Ramp");
    EXPECT_EQ(table->Get_Min_Input(), c.min);
    EXPECT_EQ(table->Get_Max_Input(), c.max);
    EXPECT_EQ(table->Get_Inverse_Range(), c.inverse);
    EXPECT_EQ(table->Get_Sample(0), c.first);
    EXPECT_EQ(table->Get_Sample(1), c.last);
    table->Init(nullptr, &curve);  // a null name keeps the old one
    EXPECT_STREQ(table->Get_Name(), "Ramp");
    table->Release_Ref();
  }
}

TEST(LookupTable, CurvesOverNoTimeGiveRangeZero) {
  ReportCapture catcher;
  CatmullRomCurve1DClass same_time;
  same_time.Add_Key(1.0f, 3.0f);
  same_time.Add_Key(2.0f, 3.0f);
  LinearCurve1DClass no_keys;
  // The casts give both elements one type; a braced list of two different pointer types would not
  // compile here.
  for (Curve1DClass* curve : {static_cast<Curve1DClass*>(&same_time), static_cast<Curve1DClass*>(&no_keys)}) {
    LookupTableClass* table = new LookupTableClass;
    table->Init("Flat", curve);
    // Maximum minus minimum is 0 for both curves, so there is no reciprocal to take and 0 stands
    // in for it.
    EXPECT_EQ(table->Get_Inverse_Range(), 0.0f);
    EXPECT_EQ(table->Get_Min_Input(), table->Get_Max_Input());
    EXPECT_TRUE(std::isfinite(table->Get_Sample(0)));
    EXPECT_TRUE(std::isfinite(table->Get_Sample(1)));
    table->Release_Ref();
  }
  EXPECT_FALSE(catcher.Texts().empty());
  // A table given no curve keeps its samples.
  LookupTableClass* table = new LookupTableClass;
  table->Init("None", nullptr);
  EXPECT_EQ(table->Get_Sample(0), 0.0f);
  EXPECT_EQ(table->Get_Sample(5), 0.0f);
  table->Release_Ref();
}
