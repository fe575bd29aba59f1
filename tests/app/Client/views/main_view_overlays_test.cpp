// The profile table of the statistics overlay: its text for a node, the root without time, children
// without calls, long names kept whole, and a rebuild at most every 250 ms of the engine's frame clock.

#include <gtest/gtest.h>

#include <string>

#include "Qflib/profile.h"
#include "app/Client/views/main_view_overlays.h"
#include "engine/core/qf3d.h"

namespace {

// The tests compare the whole text, so the newlines, the name and the column spacing must match to
// the character.
const std::string HEADING = std::string(15, '\n') +
                            "PROFILE DATA for Frame\n\n"
                            "   Name                      %parent  %total  ms/f   ms/call   calls/f\n\n";

// A node with two children: Draw (0.5 s in 200 calls) and Idle (0.25 s, no calls).
struct FrameNodes {
  // Frame is built by its member initializer before this body runs, so the children can take its
  // address as parent. The order of the links set here gives the row numbers: Draw 0, Idle 1.
  FrameNodes(float seconds) {
    Frame.Seconds = seconds;
    auto* draw = new ProfileNodeClass("Draw", &Frame);
    draw->Seconds = 0.5f;
    draw->Calls = 200;
    auto* idle = new ProfileNodeClass("Idle", &Frame);
    idle->Seconds = 0.25f;
    Frame.FirstChild = draw;
    draw->NextSibling = idle;
  }
  ProfileNodeClass Frame{"Frame"};
};

// With 2 s elapsed over 100 frames, Draw's 0.5 s is 50% of the parent's 1 s, 25% of the total, 5
// ms a frame and 2.5 ms for each of 200 calls. The children add up to 0.75 s, so 0.25 s is
// missing.
TEST(ProfileTable, ListsTheChildrenWithTheirSharesAndTheMissingTime) {
  FrameNodes nodes(1.0f);
  std::string text;
  Build_Profile_Table(nodes.Frame, 2.0, 100, text);
  EXPECT_EQ(text, HEADING +
                      "0  Draw                      50.00    25.00   5.00   2.50      2    ( 200)\n"
                      "1  Idle                      25.00    12.50   2.50     --       -- \n"
                      "   MISSING TIME              25.00    12.50   2.50  \n");
}

// Only %parent depends on the node's own time and turns into dashes; %total still comes from the 2
// s elapsed.
TEST(ProfileTable, ANodeWithoutTimeHasNoParentShareAndNoMissingTime) {
  FrameNodes nodes(0.0f);
  std::string text;
  Build_Profile_Table(nodes.Frame, 2.0, 100, text);
  EXPECT_EQ(text, HEADING +
                      "0  Draw                        --     25.00   5.00   2.50      2    ( 200)\n"
                      "1  Idle                        --     12.50   2.50     --       -- \n");
}

TEST(ProfileTable, WithoutFramesOrElapsedTimeOnlyTheHeadingIsWritten) {
  FrameNodes nodes(1.0f);
  // The old contents show that the call replaces the text instead of appending to it.
  std::string text = "old text";
  Build_Profile_Table(nodes.Frame, 2.0, 0, text);
  EXPECT_EQ(text, HEADING);
  Build_Profile_Table(nodes.Frame, 0.0, 100, text);
  EXPECT_EQ(text, HEADING);
}

TEST(ProfileTable, LongNamesAndManyChildrenAreKeptWhole) {
  // Far more than a line or the whole table used to hold.
  const std::string long_name(600, 'n');
  ProfileNodeClass frame{long_name.c_str()};
  frame.Seconds = 1.0f;
  ProfileNodeClass* last = nullptr;
  for (int i = 0; i < 40; ++i) {
    auto* child = new ProfileNodeClass(long_name.c_str(), &frame);
    child->Seconds = 0.01f;
    child->Calls = 1;
    // Linking behind the last child keeps loop order, so the child made at i = 39 gets row 39.
    if (last == nullptr) frame.FirstChild = child; else last->NextSibling = child;
    last = child;
  }
  std::string text;
  Build_Profile_Table(frame, 1.0, 1, text);
  EXPECT_NE(text.find("PROFILE DATA for " + long_name + "\n"), std::string::npos);
  EXPECT_NE(text.find("39 " + long_name + " "), std::string::npos);
  // The 40 children take 0.4 s of the 1 s, which leaves 0.6 s for this closing row.
  EXPECT_NE(text.find("MISSING TIME"), std::string::npos);
  EXPECT_GT(text.size(), 40u * 600u);
}

TEST(ProfileTable, TheTableIsRebuiltAtMostFourTimesASecond) {
  Profile_Reset();
  // This pair gives the root a child for Enter_Child(0) to step into.
  Profile_Enter("Frame");
  Profile_Leave();
  // The table is static and outlives a view object, so text left by an earlier test would break
  // the empty check below.
  MainViewProfileClass::Reset_Table();
  MainViewProfileClass profile;
  profile.Init();
  ASSERT_NE(profile.Peek_Profile_Iterator(), nullptr);
  const std::string root = profile.Peek_Profile_Iterator()->Get_Parent()->Get_Name();

  QF3D::Sync(1000);
  profile.Draw_Profile(nullptr, 1);  // another mode draws and rebuilds nothing
  EXPECT_TRUE(MainViewProfileClass::Get_Table_Text().empty());
  profile.Draw_Profile(nullptr, 3);
  EXPECT_NE(MainViewProfileClass::Get_Table_Text().find("PROFILE DATA for " + root), std::string::npos);

  profile.Enter_Child(-1);  // nothing
  EXPECT_EQ(profile.Peek_Profile_Iterator()->Get_Parent()->Get_Name(), root);
  profile.Enter_Child(0);
  ASSERT_NE(profile.Peek_Profile_Iterator()->Get_Parent()->Get_Name(), root);
  const std::string child = profile.Peek_Profile_Iterator()->Get_Parent()->Get_Name();
  // At 249 ms after the build the text still names the root, although the iterator has moved on;
  // at 1250 the full 250 ms have passed.
  QF3D::Sync(1249);
  profile.Draw_Profile(nullptr, 3);
  EXPECT_NE(MainViewProfileClass::Get_Table_Text().find("PROFILE DATA for " + root), std::string::npos);
  QF3D::Sync(1250);
  profile.Draw_Profile(nullptr, 3);
  EXPECT_NE(MainViewProfileClass::Get_Table_Text().find("PROFILE DATA for " + child + "\n"), std::string::npos);

  profile.Enter_Parent();
  EXPECT_EQ(profile.Peek_Profile_Iterator()->Get_Parent()->Get_Name(), root);
  profile.Shutdown();
  EXPECT_EQ(profile.Peek_Profile_Iterator(), nullptr);
  MainViewProfileClass::Reset_Table();
}

}  // namespace
