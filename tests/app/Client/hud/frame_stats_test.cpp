// The frame statistics and the interface test loader: rates from the frame clock (a 0 ms step counts
// as 1 ms, so 1000 a second), T resets the extremes, the page only in debug display mode 1 while the
// rate is reported every frame; the loader shows the models of its test section and takes them all
// away again.

#include <gtest/gtest.h>

#include <string>

#include "app/Client/hud/frameint.h"
#include "app/Client/hud/mesh_interface.h"
#include "engine/core/qf3d.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// Works through pointers to the fixture's members, so a test can change the mode between frames
// and read the drawn pages without holding the link. All three pointers must be set before the
// first call, since they start as null.
class FakeFrameLink : public FrameStatsLink {
 public:
  int32_t Get_Debug_Display_Mode() override { return *Mode; }
  void Draw_Text(const char* text, uint32_t color) override {
    Pages->push_back(text);
    *Color = color;
  }
  int32_t* Mode = nullptr;
  std::vector<std::string>* Pages = nullptr;
  uint32_t* Color = nullptr;
};

class FrameStats : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* link = new FakeFrameLink;
    link->Mode = &Mode;
    link->Pages = &Pages;
    link->Color = &Color;
    Stats = new FrameInterface(&View, link);
    // Gives the shared engine clock a known start. Without it the first frame's length would
    // depend on the time an earlier test left behind.
    QF3D::Sync(Now);
  }
  void TearDown() override { Stats->Release_Ref(); }
  void Frame(uint32_t ms) {
    // The clock moves first, so that Think sees this frame's length and not the previous one's.
    QF3D::Sync(Now += ms);
    Stats->Think();
  }
  UITestView View;
  FrameInterface* Stats = nullptr;
  int32_t Mode = 0;
  std::vector<std::string> Pages;
  uint32_t Color = 0;
  uint32_t Now = 5000;
};

TEST_F(FrameStats, RatesFollowTheFrameClockAndTResetsTheExtremes) {
  Frame(0);  // the same time stamp twice: 1000 frames a second
  // The average starts at 0 and takes a tenth of each new rate: 0 * 0.9 + 1000 * 0.1 = 100. That
  // is not below the lowest rate's starting value of 99.4, so only the highest moves.
  EXPECT_FLOAT_EQ(Stats->Get_Average(), 100.0f);
  EXPECT_FLOAT_EQ(Stats->Get_Lowest(), 99.4f);
  EXPECT_FLOAT_EQ(Stats->Get_Highest(), 100.0f);
  Frame(40);
  // 40 ms is 25 frames a second, giving 90 + 2.5 = 92.5. The extremes follow this smoothed
  // average; the instant 25 never becomes the lowest.
  EXPECT_FLOAT_EQ(Stats->Get_Average(), 100.0f * 0.9f + 25.0f * 0.1f);
  EXPECT_FLOAT_EQ(Stats->Get_Lowest(), 92.5f);
  EXPECT_TRUE(Stats->Handle_Command(0));
  EXPECT_FLOAT_EQ(Stats->Get_Lowest(), 99.4f);
  EXPECT_FLOAT_EQ(Stats->Get_Highest(), 0.0f);
  Frame(40);
  // After the reset the lowest is 99.4 and the highest 0, so an average between them becomes both
  // at once.
  EXPECT_FLOAT_EQ(Stats->Get_Lowest(), Stats->Get_Average());
  EXPECT_FLOAT_EQ(Stats->Get_Highest(), Stats->Get_Average());
  ReportCapture reports;
  EXPECT_FALSE(Stats->Handle_Command(1));
  EXPECT_TRUE(reports.Contains("0"));
}

TEST_F(FrameStats, ThePageDrawsOnlyInModeOneButTheRateIsReportedEveryFrame) {
  ReportCapture reports;
  for (int32_t mode : {0, 2}) {
    Mode = mode;
    Frame(16);
  }
  EXPECT_TRUE(Pages.empty());
  // A lower bound, since other reports may be captured along with the two frames' rates.
  EXPECT_GE(reports.Count(), 2u);
  EXPECT_TRUE(reports.Contains("Frame Rate = "));
  Mode = 1;
  Frame(16);
  ASSERT_EQ(Pages.size(), 1u);
  EXPECT_EQ(Color, 0xFF0000FFu);
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // page's prefix.
  EXPECT_EQ(Pages[0].rfind("\n\n\n\n\n\n\n\n\n\n\n\n\n\n------------------------------------------------------\nFrame Rate = ", 0), 0u);
}

TEST(FramePage, ListsTheDeviceCountsWithRatesFromTheInstantRate) {
  FrameDeviceCounts counts;
  counts.Polygons = 150000;
  counts.Vertices = 90000;
  counts.Calls = 12;
  counts.FreeTextureBytes = 4096;
  // The last rate, 25, drives the per-second figures: 150000 * 25 = 3750k and 90000 * 25 = 2250k.
  // The 30 shown on the first line would give 4500k, so a mix-up of the two would fail here.
  const std::string page = FrameInterface::Build_Page(20.0f, 60.0f, 30.0f, 25.0f, counts);
  EXPECT_NE(page.find("Frame Rate =   20 /   60 /   30\n"), std::string::npos);
  EXPECT_NE(page.find("150000 Polys/frame (3750k pps)\n"), std::string::npos);
  EXPECT_NE(page.find("90000 Verts/frame (2250k vps)\n"), std::string::npos);
  EXPECT_NE(page.find("12 DX8 calls\n"), std::string::npos);
  EXPECT_NE(page.find("0 Mtx changes\n4096 bytes free (AGP + Vid)\n"), std::string::npos);
}

class UITestLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    Loader = new UITestInterface(&View, LayerClass(View.Get_Interface_Scene(), nullptr, false, false));
    Loader->Set_View(&View, false);
  }
  void TearDown() override {
    // The loader leaves the view before its reference is dropped; the view is a fixture member and
    // is still alive at this point.
    Loader->Set_View(nullptr, false);
    Loader->Release_Ref();
  }
  TempFolder Folder;
  UITestView View;
  UITestInterface* Loader = nullptr;
};

TEST_F(UITestLoader, ShowsTheModelsUpToTheFirstGapAndTakesThemAllAway) {
  // Section names the part to read, here UITEST\cockpit. With mesh3 absent the reading stops after
  // mesh2, so mesh4 gets no window.
  Folder.Write_Text("fontart.ini",
                    "[UITEST]\nSection=cockpit\n[UITEST\\cockpit]\nload0=fa_one.ini\nload1=fa_two.ini\n"
                    "mesh0=TSI01A\nmesh1=TSI02A\nmesh2=tsi03a\nmesh4=ignored\n");
  Loader->Activate();
  ASSERT_EQ(Loader->Get_Windows().size(), 3u);
  EXPECT_EQ(Loader->Get_Loaded_Texts(), (std::vector<std::string>{"fa_one.ini", "fa_two.ini"}));
  for (MeshInterfaceClass* window : Loader->Get_Windows()) EXPECT_EQ(window->Get_View(), &View);
  // Counted while the windows are up; exactly three fewer afterwards means that nothing else was
  // taken off the view.
  const size_t listed = View.Get_Interfaces().size();
  Loader->Deactivate();
  EXPECT_TRUE(Loader->Get_Windows().empty());
  EXPECT_TRUE(Loader->Get_Loaded_Texts().empty());
  EXPECT_EQ(View.Get_Interfaces().size(), listed - 3);
  EXPECT_FALSE(Loader->Get_Description().Is_Loaded());
}

TEST_F(UITestLoader, AMissingSectionShowsNothing) {
  Folder.Write_Text("fontart.ini", "[UITEST]\nSection=\n");
  Loader->Activate();
  EXPECT_TRUE(Loader->Get_Windows().empty());
  Loader->Deactivate();
  Loader->Deactivate();  // on an empty loader only the description is cleared
  EXPECT_TRUE(Loader->Get_Windows().empty());
}

TEST_F(UITestLoader, AGapInTheModelKeysEndsTheList) {
  // mesh1 is absent, so mesh2 is not reached and one window remains.
  Folder.Write_Text("fontart.ini", "[UITEST]\nSection=x\n[UITEST\\x]\nmesh0=TSI01A\nmesh2=TSI02A\n");
  Loader->Activate();
  EXPECT_EQ(Loader->Get_Windows().size(), 1u);
  // TearDown only detaches and releases the loader, so the test takes its window away itself.
  Loader->Deactivate();
}

}  // namespace
