// Render contexts: the material-pass stack and the override-flag stack, both guarded at their ends.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/device/matpass.h"
#include "tests/support/report_capture.h"

// Exercises the two fixed-size stacks of a render context, plus the start values of the special
// context. Pushes past the limit are counted, not stored, and must be popped before the stored
// entries come off, so balanced push and pop pairs stay balanced even after an overflow. Reference
// counts show which material passes the stack really holds, and a ReportCapture shows that popping
// an empty stack is reported.
TEST(RenderContext, MaterialPassStackCountsPushesBeyondItsSize) {
  CameraClass camera;
  MaterialPassClass* pass = new MaterialPassClass;
  MaterialPassClass* first = new MaterialPassClass;
  {
    RenderContextClass context(camera);
    EXPECT_EQ(&context.Camera, &camera);
    context.Push_Material_Pass(first);
    // With first already pushed, this makes 33 pushes: 31 are stored and 2 rejected. pass fills 30
    // stored slots, so its count is 30 plus the creation reference, 31.
    for (int i = 1; i < 33; ++i) context.Push_Material_Pass(pass);
    EXPECT_EQ(context.Material_Pass_Count(), 31);
    EXPECT_EQ(context.Rejected_Pass_Count(), 2);
    EXPECT_EQ(context.Peek_Material_Pass(0), first);
    EXPECT_EQ(pass->Num_Refs(), 31);
    for (int i = 0; i < 33; ++i) context.Pop_Material_Pass();
    EXPECT_EQ(context.Material_Pass_Count(), 0);
    EXPECT_EQ(context.Rejected_Pass_Count(), 0);
    EXPECT_EQ(pass->Num_Refs(), 1);
    EXPECT_EQ(first->Num_Refs(), 1);
    ReportCapture reports;
    context.Pop_Material_Pass();  // nothing pushed: refused
    EXPECT_EQ(reports.Count(), 1u);
    // A pass left pushed is released with the context.
    context.Push_Material_Pass(pass);
  }
  EXPECT_EQ(pass->Num_Refs(), 1);
  pass->Release_Ref();
  first->Release_Ref();
}

TEST(RenderContext, OverrideFlagStack) {
  CameraClass camera;
  RenderContextClass context(camera);
  EXPECT_EQ(context.Current_Override_Flags(), 0u);
  EXPECT_EQ(context.Push_Override_Flags(4), 1);
  EXPECT_EQ(context.Current_Override_Flags(), 4u);
  // The accessor returns a reference, so this edits the top word in place: 4 | 8 gives 12.
  context.Current_Override_Flags() |= 8;
  EXPECT_EQ(context.Current_Override_Flags(), 12u);
  context.Pop_Override_Flags();
  EXPECT_EQ(context.Current_Override_Flags(), 0u);
}

TEST(RenderContext, OverrideFlagStackIsGuardedAtBothEnds) {
  CameraClass camera;
  RenderContextClass context(camera);
  ReportCapture reports;
  // The base word cannot be popped.
  context.Pop_Override_Flags();
  EXPECT_EQ(context.Override_Flags_Level(), 0);
  // Marks the base word so that the final check can tell it from a fresh 0.
  context.Current_Override_Flags() = 1;
  // 31 words fit above the base; the rest are counted and ignored, the top word stays current.
  for (uint32_t i = 1; i <= 40; ++i) context.Push_Override_Flags(i << 8);
  EXPECT_EQ(context.Override_Flags_Level(), 31);
  EXPECT_EQ(context.Current_Override_Flags(), 31u << 8);
  // Of the 40 pushes, 9 were ignored, so these 9 pops leave the stored words alone.
  for (int i = 0; i < 9; ++i) context.Pop_Override_Flags();
  EXPECT_EQ(context.Current_Override_Flags(), 31u << 8);  // the ignored pushes popped first
  for (int i = 0; i < 31; ++i) context.Pop_Override_Flags();
  EXPECT_EQ(context.Override_Flags_Level(), 0);
  EXPECT_EQ(context.Current_Override_Flags(), 1u);
  EXPECT_GE(reports.Count(), 2u);
}

TEST(SpecialRenderContext, CarriesKindAndServers) {
  CameraClass camera;
  SpecialRenderContextClass context(camera, SpecialRenderContextClass::VIS_RENDER);
  EXPECT_EQ(context.Kind, 0u);
  EXPECT_EQ(context.Server, nullptr);
  EXPECT_EQ(context.Server2, nullptr);
  EXPECT_EQ(context.Material_Pass_Count(), 0);
}
