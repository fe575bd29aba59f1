// Mouse steering: the right button held steers toward the mouse with Turn and Tilt sent once a cell,
// thrust follows the mouse near the centre with the option on, the release sends Turn 0 and Tilt 0 once
// (and Move 4 only when the thrust was engaged); shift and the ship's locks keep their parts still; a
// left click targets the object under the mouse, never the player's own ship. The starbase view button
// still hears a release that ends outside it.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/Client/hud/target_find.h"
#include "app/Client/hud/viewbttn.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pkcommand.h"
#include "hud_link_fake.h"
#include "tests/support/report_capture.h"

namespace {

using hudtest::FakeHudLink;

// Stands in for the client around the steering: it answers each question from a public field that
// a test changes between events, and logs every cursor request in order, so back() is the cursor
// last asked for.
class FakeContext : public MouseSteeringContext {
 public:
  bool Is_Shift_Down() override { return Shift; }
  // The two locks are independent: speed holds back the Move packets, orient the Turn and Tilt
  // ones.
  void Get_Ship_Locks(bool& speed, bool& orient) override {
    speed = LockSpeed;
    orient = LockOrient;
  }
  int Get_Throttle_Mode() override { return ThrottleMode; }
  ClientObjectClass* Get_Mouse_Over() override { return Over; }
  bool Mouse_Has_Drag_Picture() override { return Dragging; }
  void Set_Cursor(int cursor) override { Cursors.push_back(cursor); }
  bool Shift = false, LockSpeed = false, LockOrient = false, Dragging = false;
  int ThrottleMode = 0;
  ClientObjectClass* Over = nullptr;
  std::vector<int> Cursors;
};

class MouseGadget : public GadgetClass {
 public:
  MouseGadget() : GadgetClass(0x77) {}
};

// A finder that records its choices.
class RecordingFinder : public TargetFindClass {
 public:
  RecordingFinder() : TargetFindClass(nullptr) {}
  // Only records the choice and hands the object back, without running the base class's targeting.
  ClientObjectClass* Target_Chosen(ClientObjectClass* object) override {
    Chosen.push_back(object);
    return object;
  }
  std::vector<ClientObjectClass*> Chosen;
};

// Copies with memcpy because a packet field need not be aligned for a float. There is no bounds
// check, so at + 4 must not pass the end of the bytes.
float Float_At(const std::vector<uint8_t>& bytes, size_t at) {
  float f = 0.0f;
  std::memcpy(&f, bytes.data() + at, sizeof f);
  return f;
}

class MouseSteering : public ::testing::Test {
 protected:
  // The sticky pointers are static and outlive the fixture, while Gadget dies with it; left set,
  // they would carry a dead gadget into the next test.
  void TearDown() override {
    GadgetClass::Left_Sticky() = nullptr;
    GadgetClass::Right_Sticky() = nullptr;
  }
  // The position goes in twice, in the event and as arguments, and both must agree.
  bool Fire(uint32_t flags, float x, float y) {
    InputEvent event;
    event.X = x;
    event.Y = y;
    return Steering.Fire_Event(&Gadget, event, x, y, flags);
  }
  FakeHudLink Link;
  FakeContext Context;
  MouseGadget Gadget;
  // Declared last because it takes pointers to Link and Context: they are built before it and
  // destroyed after it.
  CockpitMouseSteeringClass Steering{&Link, &Context, true};
};

TEST_F(MouseSteering, HoldingTheRightButtonSteersOncePerCellAndTheReleaseStopsOnce) {
  Fire(GADGET_RIGHT_PRESS, 0.75f, 0.25f);
  ASSERT_EQ(Link.Types(), (std::vector<int16_t>{TurnPacketClass::TYPE, TiltPacketClass::TYPE}));
  // The value starts at byte 4 of each packet. The mouse is halfway from the centre to the right
  // and upper edges: 2 * 0.75 - 1 = 0.5 and 1 - 2 * 0.25 = 0.5.
  EXPECT_FLOAT_EQ(Float_At(Link.Sent[0].Bytes, 4), 0.5f);
  EXPECT_FLOAT_EQ(Float_At(Link.Sent[1].Bytes, 4), 0.5f);
  ASSERT_EQ(Link.Steers.size(), 1u);
  // Within the same cell nothing more is sent.
  Fire(GADGET_RIGHT_DOWN, 0.751f, 0.251f);
  EXPECT_EQ(Link.Sent.size(), 2u);
  Fire(GADGET_RIGHT_DOWN, 0.9f, 0.25f);
  EXPECT_EQ(Link.Sent.size(), 4u);
  EXPECT_TRUE(Steering.Is_Steering());
  EXPECT_FALSE(Steering.Is_Throttle_Engaged());  // outside the central box
  // Emptied so that the indexes below count only what the release sends.
  Link.Sent.clear();
  Fire(GADGET_RIGHT_RELEASE, 0.9f, 0.25f);
  ASSERT_EQ(Link.Types(), (std::vector<int16_t>{TurnPacketClass::TYPE, TiltPacketClass::TYPE}));
  EXPECT_FLOAT_EQ(Float_At(Link.Sent[0].Bytes, 4), 0.0f);
  EXPECT_EQ(Link.SteerStops, 1);
  // Steering has already ended, so this further release must add nothing to the two stop packets.
  Fire(GADGET_LEFT_RELEASE, 0.9f, 0.25f);
  EXPECT_EQ(Link.Sent.size(), 2u);
}

TEST_F(MouseSteering, ThrustFollowsTheCentreAndStopsOnlyWhenEngaged) {
  Fire(GADGET_RIGHT_PRESS, 0.5f, 0.5f);
  EXPECT_TRUE(Steering.Is_Throttle_Engaged());
  EXPECT_EQ(Link.Moves, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
  EXPECT_EQ(Context.Cursors.back(), CockpitMouseSteeringClass::Arrow_Cursor(0.5f, true));
  // Leaving the central box while the button is still down must stop the thrust at once, with a
  // (0, 0) move.
  Fire(GADGET_RIGHT_DOWN, 0.1f, 0.5f);
  EXPECT_FALSE(Steering.Is_Throttle_Engaged());
  EXPECT_EQ(Link.Moves.back(), (std::pair<int32_t, int32_t>{0, 0}));
  // Engages the thrust again; without this the release would send no Move.
  Fire(GADGET_RIGHT_DOWN, 0.5f, 0.5f);
  Link.Sent.clear();
  Fire(GADGET_RIGHT_RELEASE, 0.5f, 0.5f);
  EXPECT_EQ(Link.Types(), (std::vector<int16_t>{TurnPacketClass::TYPE, TiltPacketClass::TYPE, MovePacketClass::TYPE}));
  EXPECT_EQ(Link.Sent[2].Bytes.back(), 4);
}

TEST_F(MouseSteering, ShiftAndLocksKeepTheirPartsStill) {
  Context.Shift = true;
  Fire(GADGET_RIGHT_PRESS, 0.5f, 0.5f);
  Fire(GADGET_RIGHT_DOWN, 0.8f, 0.5f);
  EXPECT_TRUE(Link.Sent.empty());
  EXPECT_EQ(Context.Cursors.back(), CockpitMouseSteeringClass::CURSOR_POINTER);
  Context.Shift = false;
  Context.LockSpeed = Context.LockOrient = true;
  // With both parts locked the event sends nothing, and the cursor falls back to the pointer as it
  // does under shift.
  Fire(GADGET_RIGHT_DOWN, 0.5f, 0.5f);
  EXPECT_TRUE(Link.Sent.empty());
  EXPECT_EQ(Context.Cursors.back(), CockpitMouseSteeringClass::CURSOR_POINTER);
  Context.LockSpeed = false;  // orientation locked: only the thrust
  // The mouse has not moved since the fully locked event, so a position seen under the locks must
  // not hold back this Move.
  Fire(GADGET_RIGHT_DOWN, 0.5f, 0.5f);
  EXPECT_EQ(Link.Types(), std::vector<int16_t>{MovePacketClass::TYPE});
  // Ends the thrust and clears its packets before the locks swap. The held event that follows
  // steers without a new press.
  Fire(GADGET_RIGHT_RELEASE, 0.5f, 0.5f);
  Link.Sent.clear();
  Context.LockSpeed = true;
  Context.LockOrient = false;  // speed locked: only Turn and Tilt
  Fire(GADGET_RIGHT_DOWN, 0.5f, 0.5f);
  EXPECT_EQ(Link.Types(), (std::vector<int16_t>{TurnPacketClass::TYPE, TiltPacketClass::TYPE}));
}

// Seven arrows run from left to right, starting at 8, and thrust shifts the set by 7: the middle
// is 8 + 3 = 11, the right edge 8 + 6 = 14, or 21 with thrust. At x = 1 the plain set must not
// spill into 15, the first thrust arrow.
TEST_F(MouseSteering, TheCursorArrowFollowsTheMouseAcrossTheScreen) {
  const struct {
    float X;
    bool Thrust;
    int Cursor;
  } cases[] = {{0.0f, false, 8}, {1.0f, false, 14}, {0.0f, true, 15}, {1.0f, true, 21}, {0.5f, false, 11}};
  for (const auto& c : cases) EXPECT_EQ(CockpitMouseSteeringClass::Arrow_Cursor(c.X, c.Thrust), c.Cursor) << c.X;
}

TEST_F(MouseSteering, ARightPressOnAnObjectDoesNotSteerAndALeftClickTargetsIt) {
  auto* other_object = new ClientObjectClass(nullptr, 0, 7);
  // Built with the link's player id, which is what marks it as the player's own ship; the other
  // object's 7 stands for anyone else.
  auto* own_object = new ClientObjectClass(nullptr, 0, Link.PlayerID);
  ClientObjectClass& other = *other_object;
  ClientObjectClass& own = *own_object;
  RecordingFinder finder;
  Link.Finder = &finder;
  Context.Over = &other;
  Fire(GADGET_RIGHT_PRESS, 0.3f, 0.3f);
  EXPECT_TRUE(Link.Sent.empty());
  Fire(GADGET_RIGHT_RELEASE, 0.3f, 0.3f);
  Fire(GADGET_LEFT_PRESS, 0.3f, 0.3f);
  EXPECT_EQ(finder.Chosen, std::vector<ClientObjectClass*>{&other});
  EXPECT_EQ(Link.Sounds, std::vector<std::string>{"TextClick01.wav"});
  Fire(GADGET_LEFT_RELEASE, 0.3f, 0.3f);
  Context.Over = &own;
  Fire(GADGET_LEFT_PRESS, 0.3f, 0.3f);
  // The count stays at 1 from the earlier click: clicking the own ship resets the chase view
  // instead of choosing a target.
  EXPECT_EQ(finder.Chosen.size(), 1u);
  EXPECT_EQ(Link.ChaseResets, 1);
  // Context.Over and Link.Finder still point at this test's objects, so no event may be fired from
  // here on.
  delete other_object;
  delete own_object;
}

TEST(MouseCell, TheCellChangesOnlyAcrossItsEdges) {
  MouseCellClass cell;
  // The first update counts as a change even in the corner cell, since no cell is remembered yet.
  EXPECT_TRUE(cell.Update(0, 0.0f, 0.0f));
  EXPECT_FALSE(cell.Update(0, 0.03f, 0.03f));
  // The edge lies between 0.03 and 0.032, and crossing it on one axis is enough.
  EXPECT_TRUE(cell.Update(0, 0.032f, 0.0f));
  cell.Reset();
  // The same position as before, reported as new only because Reset forgot the cell.
  EXPECT_TRUE(cell.Update(0, 0.032f, 0.0f));
  ReportCapture reports;
  cell.Update(0, 1.5f, 0.0f);
  EXPECT_TRUE(reports.Contains("x >= 0.0f && x <= 1.0f"));
}

TEST(ViewButton, AReleaseOutsideStillReachesTheButton) {
  ViewButtonGadgetClass button(0, 0, 10, 10, 42);
  InputEvent event;
  // Far outside the rectangle: a press is not taken, a release arrives with only its release bit.
  EXPECT_FALSE(button.Process_Input(event, 0.99f, 0.99f, GADGET_LEFT_PRESS));
  EXPECT_EQ(button.Get_Last_Flags(), 0u);
  // The button notes the release but returns false, so it does not claim an event outside its
  // rectangle; the UP bit is stripped.
  EXPECT_FALSE(button.Process_Input(event, 0.99f, 0.99f, GADGET_LEFT_RELEASE | GADGET_LEFT_UP));
  EXPECT_EQ(button.Get_Last_Flags(), uint32_t(GADGET_LEFT_RELEASE));
  // Inside it takes the event whole.
  EXPECT_TRUE(button.Process_Input(event, 0.001f, 0.001f, GADGET_RIGHT_PRESS));
  EXPECT_EQ(button.Get_Last_Flags(), uint32_t(GADGET_RIGHT_PRESS));
  EXPECT_TRUE(button.Fire_Event(event, 0, 0, GADGET_RIGHT_PRESS));
  // Mouse presses are accepted when fired, key events are refused.
  EXPECT_FALSE(button.Fire_Event(event, 0, 0, GADGET_KEY));
  EXPECT_EQ(button.Get_Owner(), 42u);
}

}  // namespace
