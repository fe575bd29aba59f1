// Frame statistics: per-frame counters, last-frame totals, N-patch polygon counting, texture uses.

#include <gtest/gtest.h>

#include "device_test_util.h"
#include "engine/device/dx8caps.h"
#include "engine/device/frame_statistics.h"

using namespace devtest;

namespace {

using Statistics = RecordingDevice;

}  // namespace

TEST_F(Statistics, FrameTotalsAreKeptAtTheEnd) {
  // Level 3 would turn the first draw into 100 * 3 * 3 = 900 polygons on a device with N-patch
  // support; the total of 110 below shows that it was counted plainly.
  FrameStatistics::Set_NPatches_Level(3);
  FrameStatistics::Begin_Statistics();
  FrameStatistics::Record_Draw_Statistics(100, 50, 0x20000);  // no device support: 100
  FrameStatistics::Record_Draw_Statistics(10, 5, 0);
  FrameStatistics::Record_Mesh_Statistics(7, 8);
  FrameStatistics::Record_Mesh_Statistics(1, 2);
  FrameStatistics::Record_Sorting_Statistics(4, 12);
  EXPECT_EQ(FrameStatistics::Get_Draw_Polygons(), 110u);
  EXPECT_EQ(FrameStatistics::Get_Draw_Vertices(), 55u);
  EXPECT_EQ(FrameStatistics::Get_Mesh_Polygons(), 8u);
  EXPECT_EQ(FrameStatistics::Get_Mesh_Count(), 2u);
  EXPECT_EQ(FrameStatistics::Get_Sorted_Vertices(), 12u);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_LIGHTING, 0);
  // End_Statistics is what hands the running counts to the wrapper's last-frame values.
  // Begin_Statistics then zeroes the running counts and leaves those values alone.
  FrameStatistics::End_Statistics();
  EXPECT_EQ(DX8Wrapper::Get_Last_Frame_Polygons(), 110u);
  EXPECT_EQ(DX8Wrapper::Get_Last_Frame_Vertices(), 55u);
  EXPECT_EQ(DX8Wrapper::Get_Last_Frame_Render_State_Changes(), 1u);
  FrameStatistics::Begin_Statistics();
  EXPECT_EQ(FrameStatistics::Get_Draw_Polygons(), 0u);
  EXPECT_EQ(DX8Wrapper::Get_Frame_Render_State_Changes(), 0u);
  EXPECT_EQ(DX8Wrapper::Get_Last_Frame_Polygons(), 110u);  // until the next frame ends
  // The level is static and outlives the test, so it goes back to 1, where squaring changes
  // nothing.
  FrameStatistics::Set_NPatches_Level(1);
}

// A change is counted against the texture used just before, and the first use counts as one. The
// sequence a, a, b, a gives 1, 1, 2, 3 changes: going back to a counts again, although only two
// textures are involved.
TEST_F(Statistics, TextureUsesCountBindingsAndChanges) {
  FrameStatistics::Begin_Statistics();
  TextureBaseClass a, b;
  FrameStatistics::Record_Texture_Use(&a);
  FrameStatistics::Record_Texture_Use(&a);
  EXPECT_EQ(FrameStatistics::Get_Texture_Bindings(), 2u);
  EXPECT_EQ(FrameStatistics::Get_Texture_Changes(), 1u);
  FrameStatistics::Record_Texture_Use(&b);
  FrameStatistics::Record_Texture_Use(&a);
  EXPECT_EQ(FrameStatistics::Get_Texture_Changes(), 3u);
}

// Device support is passed in as an argument, so this test needs no device fixture.
TEST(StatisticsNPatches, PolygonsCountLevelSquaredWithDeviceSupport) {
  FrameStatistics::Set_NPatches_Level(3);
  EXPECT_EQ(FrameStatistics::Counted_Polygons(100, 0x20000, true), 900u);
  EXPECT_EQ(FrameStatistics::Counted_Polygons(100, 0x20000, false), 100u);
  // The 0x20000 bit is clear in this value, so the count stays 100 even with support.
  EXPECT_EQ(FrameStatistics::Counted_Polygons(100, 0x0008441B, true), 100u);
  FrameStatistics::Set_NPatches_Level(1);
}
