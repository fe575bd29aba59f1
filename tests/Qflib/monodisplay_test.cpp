#include "Qflib/monodisplay.h"

#include <gtest/gtest.h>

#include "tests/support/report_capture.h"

namespace {

// The static display is the current one; a later display does not replace it, and its end leaves
// the current one alone.
TEST(MonoDisplayClass, StaticDisplayIsCurrentAndAbsent) {
  MonoDisplayClass* current = MonoDisplayClass::Current;
  ASSERT_NE(current, nullptr);
  EXPECT_FALSE(current->Is_Present());
  {
    MonoDisplayClass second;
    EXPECT_EQ(MonoDisplayClass::Current, current);
  }
  EXPECT_EQ(MonoDisplayClass::Current, current);
}

TEST(MonoDisplayClass, WithoutTheDeviceEveryOperationDoesNothing) {
  ReportCapture reports;
  for (bool enabled : {false, true}) {
    MonoEnabled = enabled;
    MonoDisplayClass::Current->Set_Cursor(3, 4);
    MonoDisplayClass::Current->Printf("%s %d", "frame", 12);
    MonoDisplayClass::Current->Print_At("text", 1, 2, 0x70);
  }
  MonoEnabled = false;
  EXPECT_EQ(reports.Count(), 0u);
}

}  // namespace
