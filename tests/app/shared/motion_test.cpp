/*
 * Checks how object motion is extrapolated between network updates. A stepper advances a ship in
 * fixed 100 ms steps, state nodes answer for a given time from a stepper, a line, an orbit or a
 * blend of two nodes, and positional states swap their node when an update or steering input
 * arrives. Times are unsigned milliseconds that may wrap. Updates carry rates per millisecond,
 * while the stepper holds them per step, so the expected numbers often differ by a factor of 100.
 * Global switches choose the blending, and tests that change them restore them at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "app/shared/motion/extrap.h"
#include "app/shared/motion/postate.h"
#include "tests/support/report_capture.h"

namespace motion_test {

// Large enough that times before it, such as T0 - 450, do not wrap below zero.
const uint32_t T0 = 10000;

// Current and set speed are equal, so the ship starts in steady motion along X. The speed is in
// units per millisecond: 0.1 becomes 10 per step.
AdvancedMotionUpdate Ship(float speed = 0.0f) {
  AdvancedMotionUpdate u;
  u.TimeStamp = T0;
  u.CurrentSpeed = speed;
  u.SetSpeed = speed;
  return u;
}

// The session as the motion code sees it: states by game id and a clock.
struct Session : MotionObjectSource {
  // An unknown id gives null. Tests add and clear entries between queries to make a centre or
  // leader appear and vanish.
  PositionalStateClass* Find_Object_State(uint32_t id) override {
    auto it = States.find(id);
    return it == States.end() ? nullptr : it->second;
  }
  uint32_t Get_Current_Time() override { return Now; }
  // The pointers are not owned; the states must outlive their use through the session.
  std::map<uint32_t, PositionalStateClass*> States;
  uint32_t Now = T0;
};

// Restores the global switches after each test.
class Switches {
 public:
  Switches() = default;
  // Runs even when an ASSERT leaves the test early. It sets fixed values and does not bring back
  // those found at construction.
  ~Switches() {
    Hermite_Interpolation = Packet_Delivery = Delayed_Playback = Waggle_Suppression = Waggle_Static_Lerp = true;
    Last_Round_Trip_Time = 0;
  }
};

// ---------------------------------------------------------------------------------------------
// Stepper

TEST(AdvancedMotionStepper, StepTable) {
  struct Case {
    const char* what;
    AdvancedMotionUpdate update;
    int steps;
    std::function<void(const AdvancedMotionStepper&)> check;
  };
  // Applies a row's change to a ship at rest, so a row names only what differs.
  auto with = [](auto change) {
    AdvancedMotionUpdate u = Ship();
    change(u);
    return u;
  };
  // The decay factor for one step: multiplied ten times it gives 0.5.
  const float half_life = std::pow(0.5f, 0.1f);
  // A step moves the ship by the speed it had before the step, then accelerates. With 0.001 * 100
  // * 100 = 10 per step the four moves are 0, 10, 20 and 25, because 30 is cut to the set speed.
  // The turn goes 0.1, 0.2, 0.25, its last part shortened to hit the heading. A desired heading of
  // 10 takes the sign of the negative rate, so 60 steps of -0.1 reach -6 and go on.
  const Case cases[] = {
      {"equal speeds never accelerate", with([](auto& u) { u.CurrentSpeed = 0.5f; u.SetSpeed = 0.5f + 5e-7f; u.Acceleration = 1; }),
       3, [](const auto& s) { EXPECT_FALSE(s.Accelerating); EXPECT_EQ(s.Acceleration, 0.0f); EXPECT_FLOAT_EQ(s.Speed, 50.0f); }},
      {"speeds up to the set speed and stops there", with([](auto& u) { u.CurrentSpeed = 0.0f; u.SetSpeed = 0.25f; u.Acceleration = 0.001f; }),
       4, [](const auto& s) { EXPECT_EQ(s.Speed, 25.0f); EXPECT_EQ(s.Transform.Get_Translation().x, 10.0f + 20.0f + 25.0f); }},
      {"a turn stops exactly on its heading", with([](auto& u) { u.RotZ = 0.001f; u.DesiredZ = 0.25f; }),
       5, [](const auto& s) { EXPECT_FLOAT_EQ(s.Heading, 0.25f); EXPECT_FALSE(s.Turning); EXPECT_NEAR(s.Transform.Get_Z_Rotation(), 0.25f, 1e-5f); }},
      {"a desired heading beyond 3 pi turns for ever the way of the rate", with([](auto& u) { u.RotZ = -0.001f; u.DesiredZ = 10.0f; }),
       60, [](const auto& s) { EXPECT_EQ(s.DesiredHeading, -10.0f); EXPECT_TRUE(s.Turning); EXPECT_NEAR(s.Heading, -6.0f, 1e-4f); }},
      {"a tilt up stops at 70 degrees", with([](auto& u) { u.RotY = 0.005f; u.DesiredY = 5.0f; }),
       10, [](const auto& s) { EXPECT_EQ(s.DesiredTilt, 3.1415927f); EXPECT_FLOAT_EQ(s.Tilt, 1.2217305f); }},
      {"a tilt down stops at -70 degrees", with([](auto& u) { u.RotY = -0.005f; u.DesiredY = -1.5f; }),
       10, [](const auto& s) { EXPECT_FLOAT_EQ(s.Tilt, -1.2217305f); }},
      {"imparted velocity halves every ten steps", with([](auto& u) { u.ImpartedVelocity = {1.0f, 0.0f, 0.0f}; }),
       10, [=](const auto& s) { EXPECT_EQ(s.Decay, half_life); EXPECT_NEAR(s.ImpartedVelocity.x, 50.0f, 1e-3f); EXPECT_TRUE(s.Imparting); }},
      {"imparted velocity is dropped below 1e-6 a step", with([](auto& u) { u.ImpartedVelocity = {1.0f, 0.0f, 0.0f}; }),
       1000, [](const auto& s) { EXPECT_FALSE(s.Imparting); EXPECT_LT(std::fabs(s.ImpartedVelocity.x), 1e-6f); }},
  };
  // The tilt rows ask for more than the limit: 0.5 a step for ten steps would give 5, yet the tilt
  // stops at 1.2217305, which is 70 degrees. In the last row 100 per step falls below 1e-6 after
  // about 266 steps, so 1000 are ample.
  for (const Case& c : cases) {
    AdvancedMotionStepper s(c.update);
    for (int i = 0; i < c.steps; ++i) s.Step();
    // The clock moves on by 100 ms a step even when nothing else changes.
    EXPECT_EQ(s.Time, T0 + 100u * uint32_t(c.steps)) << c.what;
    SCOPED_TRACE(c.what);
    c.check(s);
  }
}

TEST(AdvancedMotionStepper, TheRightingTermTurnsARollBackPastLevel) {
  AdvancedMotionUpdate u = Ship();
  u.ImpartedVelocity = {0.001f, 0.0f, 0.0f};  // gives the roll a decay
  u.ImpartedRoll = 0.002f;
  AdvancedMotionStepper s(u);
  // The roll decays by the square of the velocity factor, so the decay alone halves it in five
  // steps.
  EXPECT_FLOAT_EQ(s.RollDecay, std::pow(0.5f, 0.1f) * std::pow(0.5f, 0.1f));
  bool went_negative = false;
  // The limit of 400 ends the loop should the roll not settle.
  for (int i = 0; i < 400 && s.Rolling; ++i) {
    s.Step();
    went_negative = went_negative || s.Roll < 0.0f;
  }
  EXPECT_TRUE(went_negative);
}

TEST(AdvancedMotionStepper, StepsBackOnlyInSteadyMotion) {
  struct Case {
    const char* what;
    AdvancedMotionUpdate update;
    bool steps_back;
  };
  // The base ship moves at 0.1, so a row shows just what makes the motion unsteady.
  auto with = [](auto change) {
    AdvancedMotionUpdate u = Ship(0.1f);
    change(u);
    return u;
  };
  const Case cases[] = {
      {"steady", with([](auto&) {}), true},
      {"accelerating", with([](auto& u) { u.SetSpeed = 0.2f; u.Acceleration = 0.0001f; }), false},
      {"imparted velocity", with([](auto& u) { u.ImpartedVelocity = {0.1f, 0, 0}; }), false},
      {"stopped", with([](auto& u) { u.CurrentSpeed = u.SetSpeed = 0; }), false},
      {"spin with a zero decay", with([](auto& u) { u.ImpartedSpin = 0.01f; }), false},
      {"roll with a zero decay", with([](auto& u) { u.ImpartedRoll = 0.01f; }), false},
  };
  for (const Case& c : cases) {
    AdvancedMotionStepper s(c.update);
    // T0 - 250 lies between grid times, so three whole steps go back to T0 - 300, where x is 0.1 *
    // -300 = -30. Where stepping back is not possible, the stepper stays at the time stamp.
    s.Advance_To(T0 - 250);
    EXPECT_EQ(s.Time, c.steps_back ? T0 - 300 : T0) << c.what;
    EXPECT_TRUE(s.Get_Transform().Is_Valid()) << c.what;
    if (c.steps_back) {
      EXPECT_FLOAT_EQ(s.Transform.Get_Translation().x, -30.0f) << c.what;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Stepped nodes

TEST(AdvancedStateNode, GridTimesAreExactAndBetweenThemInterpolated) {
  AdvancedMotionUpdate u = Ship(0.0f);
  u.SetSpeed = 0.3f;
  u.Acceleration = 0.001f;  // 10 per step per step
  AdvancedStateNode node(u);
  // A second stepper fed the same update gives the values the node must match bit for bit at grid
  // times.
  AdvancedMotionStepper reference(u);
  for (int i = 0; i < 3; ++i) reference.Step();
  EXPECT_EQ(node.Get_Position(T0 + 300).x, reference.Transform.Get_Translation().x);
  // Turns the speed per step back into a speed per millisecond.
  EXPECT_EQ(node.Get_Speed(T0 + 300), reference.Speed * 0.01f);
  const float p3 = reference.Transform.Get_Translation().x;
  reference.Step();
  const float p4 = reference.Transform.Get_Translation().x;
  Vector3 p;
  // 325 lies a quarter of the way from step 3 to step 4. Null outputs are skipped, and the final
  // true makes this a peek.
  node.Get_State(T0 + 325, &p, nullptr, nullptr, nullptr, nullptr, true);
  EXPECT_FLOAT_EQ(p.x, p3 + 0.25f * (p4 - p3));
  // Before the time stamp while accelerating: the state at the time stamp.
  AdvancedStateNode early(u);
  EXPECT_EQ(early.Get_Position(T0 - 450).x, 0.0f);
  EXPECT_EQ(early.Current->Time, T0);
}

TEST(AdvancedStateNode, TimesStepAcrossTheClocksWrap) {
  AdvancedMotionUpdate u = Ship(0.1f);
  u.TimeStamp = 0xFFFFFF9Cu;  // 100 ms before the wrap
  AdvancedStateNode node(u);
  // 100 is 200 ms after the time stamp, since the clock wraps in between. Comparing the raw values
  // would place it long before the stamp; only the wrapped difference gives 0.1 * 200 = 20.
  EXPECT_FLOAT_EQ(node.Get_Position(100).x, 20.0f);
  EXPECT_EQ(node.Current->Time, 100u);
}

TEST(AdvancedStateNode, SetMotionNeedsBothSpeedAndAcceleration) {
  AdvancedStateNode node(Ship(0.1f));
  const float speed = 0.5f, acceleration = 0.001f, turn = 0.002f;
  // Speed without acceleration is ignored, so SetSpeed keeps 10, yet the node still moves on to
  // the last grid time before T0 + 250.
  node.Set_Motion(T0 + 250, &speed, nullptr, nullptr, nullptr);
  auto* s = static_cast<AdvancedMotionStepper*>(node.Current);
  EXPECT_EQ(s->Time, T0 + 200);
  EXPECT_FLOAT_EQ(s->SetSpeed, 10.0f);
  node.Set_Motion(T0 + 250, &speed, &acceleration, &turn, nullptr);
  EXPECT_FLOAT_EQ(s->SetSpeed, 50.0f);
  EXPECT_FLOAT_EQ(s->Acceleration, 10.0f);
  // A heading this far off is out of reach, so a turn without a stated end keeps going.
  EXPECT_EQ(s->DesiredHeading, 1000.0f);
  node.End_Tilt(T0 + 300, 0.001f);
  EXPECT_EQ(s->DesiredTilt, 0.0f);
  EXPECT_FLOAT_EQ(s->TiltRate, -0.1f);
}

// ---------------------------------------------------------------------------------------------
// Leaf and blend nodes

SimpleMotionUpdate Simple(uint32_t t, Vector3 p, Vector3 v) {
  SimpleMotionUpdate u;
  u.TimeStamp = t;
  u.Position = p;
  u.Velocity = v;
  return u;
}

// Counts its deletions.
struct Tracked : LinearStateNode {
  // The counter belongs to the test and must outlive the node, whose destructor writes to it.
  Tracked(const SimpleMotionUpdate& u, int* deaths) : LinearStateNode(u), Deaths(deaths) {}
  ~Tracked() override { ++*Deaths; }
  int* Deaths;
};

TEST(StateNodes, LinearAndBlendKinds) {
  LinearStateNode line(Simple(T0, {0, 0, 0}, {1, 0, 0}));
  // A line extends backward as well as forward from its time stamp.
  EXPECT_EQ(line.Get_Position(T0 - 100).x, -100.0f);
  EXPECT_EQ(line.Get_Speed(T0), 1.0f);

  int deaths = 0;
  auto* a = new Tracked(Simple(T0, {0, 0, 0}, {0, 0, 0}), &deaths);
  auto* b = new Tracked(Simple(T0, {100, 0, 0}, {0, 0, 0}), &deaths);
  b->Orientation = Quaternion(0.00005f, 0, 0, 1);
  // The blend takes over both nodes; the test must not delete them while it lives.
  StateNode* blend = new BlendStateNode(a, b, T0, T0 + 1000);
  EXPECT_EQ(blend->Get_Position(T0).x, 0.0f);
  EXPECT_EQ(blend->Get_Position(T0 + 1000).x, 100.0f);
  EXPECT_EQ(blend->Get_Position(T0 + 250).x, 25.0f);
  // Orientations nearer than 0.0001 in every component blend to the start exactly.
  EXPECT_EQ(blend->Get_Orientation(T0 + 500), a->Orientation);
  // Advance returns the node to use from now on, so the result has to replace the old pointer.
  // Before the end both nodes are kept. At the end time the start node is deleted and the end node
  // handed back, leaving the caller to delete it.
  blend = blend->Advance(T0 + 999);
  EXPECT_EQ(deaths, 0);
  blend = blend->Advance(T0 + 1000);
  EXPECT_EQ(blend, b);
  EXPECT_EQ(deaths, 1);
  delete blend;
}

TEST(StateNodes, CachedBlendRunsOnTheLineBetweenItsSamples) {
  auto* a = new LinearStateNode(Simple(T0, {0, 0, 0}, {0, 1, 0}));
  auto* b = new LinearStateNode(Simple(T0, {100, 0, 0}, {0, 0, 0}));
  // The samples are (0, 0, 0) at the start and (100, 0, 0) at the end. A plain blend would ask the
  // moving start again at T0 + 50, get y = 50, and answer y = 25.
  CachedBlendStateNode blend(a, b, T0, T0 + 100);
  // The start moves along Y, but the cached blend keeps to the sampled line.
  const Vector3 p = blend.Get_Position(T0 + 50);
  EXPECT_EQ(p.x, 50.0f);
  EXPECT_EQ(p.y, 0.0f);
}

TEST(StateNodes, OrbitAndFormationWithoutTheirCentreOrLeader) {
  Session session;
  PlanetMotionUpdate planet;
  planet.TimeStamp = T0;
  planet.Position = {7, 8, 9};
  planet.OrbitID = 5;
  planet.OrbitDist = 10;
  planet.OrbitRate = 0.001f;
  ConstantMotionUpdate sun;
  sun.Position = {100, 0, 0};
  ConstantPositionalStateClass sun_state(sun);
  OrbitStateNode orbit(&session, planet);
  // The centre is looked up by id on a query, so an orbit may be built before its centre exists.
  EXPECT_EQ(orbit.Get_Position(T0).x, 7.0f);  // no centre yet: the update's position
  session.States[5] = &sun_state;
  Vector3 p;
  // The answer is the centre at 100 plus the distance 10.
  orbit.Get_State(T0, &p, nullptr, nullptr, nullptr, nullptr, true);
  EXPECT_EQ(p.x, 110.0f);
  EXPECT_EQ(orbit.Fallback.x, 7.0f);  // a peek keeps the fallback
  // The speed along the orbit is distance times rate, 10 * 0.001 = 0.01, and points along Y at the
  // starting angle.
  EXPECT_NEAR(orbit.Get_Velocity(T0).y, 0.01f, 1e-6f);
  // 1571 ms at 0.001 is 1.571 radians, about a quarter turn, so the offset points along Y. Unlike
  // a peek, this query also stores its result as the fallback, which answers once the centre is
  // gone.
  const Vector3 quarter = orbit.Get_Position(T0 + 1571);
  EXPECT_NEAR(quarter.x, 100.0f, 0.01f);
  EXPECT_NEAR(quarter.y, 10.0f, 0.01f);
  session.States.clear();
  EXPECT_NEAR(orbit.Get_Position(T0 + 5000).y, 10.0f, 0.01f);  // the centre is gone: the last position

  FormationMotionUpdate slot;
  slot.LeaderID = 9;
  slot.Offset = {0, 5, 0};
  FormationStateNode formation(&session, slot);
  // Without a leader the slot has nothing to be measured from and gives the origin with no
  // rotation.
  EXPECT_EQ(formation.Get_Position(T0), Vector3(0, 0, 0));
  EXPECT_EQ(formation.Get_Orientation(T0), Quaternion());
  session.States[9] = &sun_state;
  // The leader's position (100, 0, 0) plus the slot's offset (0, 5, 0).
  EXPECT_EQ(formation.Get_Position(T0), Vector3(100, 5, 0));
}

TEST(StateNodes, HermiteBetweenForwardAndBackwardIsReportedButBuilt) {
  ReportCapture reports;
  AdvancedMotionUpdate back = Ship(-0.1f);
  back.Position = {1000, 0, 0};
  // The product of the speeds, 0.1 and -0.1, is negative, which trips the assertion. Construction
  // still finishes, and the node marks itself as reversing and reports negative speed.
  HermiteStateNode h(new AdvancedStateNode(Ship(0.1f)), new AdvancedStateNode(back), T0, T0 + 1000);
  EXPECT_TRUE(reports.Has("end_speed * start_speed >= 0.0f"));
  EXPECT_TRUE(h.Reversing);
  EXPECT_TRUE(h.Get_Position(T0 + 500).Is_Valid());
  EXPECT_LT(h.Get_Speed(T0 + 500), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Positional states

template <class T>
bool Is(StateNode* n) {
  // Derived classes match too, so a cached blend also counts as a BlendStateNode.
  return dynamic_cast<T*>(n) != nullptr;
}

TEST(AdvancedPositionalState, BlendChoice) {
  Switches restore;
  struct Case {
    const char* what;
    bool delayed, hermite;
    Vector3 to;
    float speed;
    uint32_t duration;  // 0: a jump
    bool is_hermite;
  };
  // A duration of 0xFFFFFFFF stands for the current playback delay, filled in as 100 further down.
  // The last three rows move at the same speed: the distance decides between a plain blend and a
  // curve, and the switch can still forbid the curve.
  const Case cases[] = {
      {"a jump beyond 2500 units", true, true, {2600, 0, 0}, 0.0f, 0, false},
      {"delayed playback: the current delay", true, true, {10, 0, 0}, 0.0f, 0xFFFFFFFF, false},
      {"stopped ship without delay: 500 ms", false, true, {10, 0, 0}, 0.0f, 500, false},
      {"moving ship without delay: 5000 ms", false, true, {10, 0, 0}, 0.05f, 5000, false},
      {"far and moving alike: a hermite curve", false, true, {1200, 0, 0}, 0.05f, 5000, true},
      {"the same with hermite blends off", false, false, {1200, 0, 0}, 0.05f, 5000, false},
  };
  for (const Case& c : cases) {
    Delayed_Playback = c.delayed;
    Hermite_Interpolation = c.hermite;
    AdvancedMotionUpdate first = Ship(c.speed);
    first.UpdatePeriod = 200;
    AdvancedPositionalStateClass state(T0, first);
    AdvancedMotionUpdate next = Ship(c.speed);
    next.TimeStamp = T0 + 100;
    next.Position = c.to;
    // Adds the way travelled between the two time stamps, 0.05 * 100 = 5, so the error to be
    // blended away is exactly the row's vector.
    next.Position.x += c.speed * 100.0f;
    next.UpdatePeriod = 200;
    const uint32_t now = T0 + 200;  // the ramp is at 100 ms of its 200
    state.Receive_Advanced_Update(now, next);
    SCOPED_TRACE(c.what);
    if (c.duration == 0) {
      // A jump installs the new motion directly, so there is no blend whose duration could be
      // checked.
      EXPECT_TRUE(Is<AdvancedStateNode>(state.Node));
      continue;
    }
    EXPECT_EQ(Is<HermiteStateNode>(state.Node), c.is_hermite);
    const uint32_t expected = c.duration == 0xFFFFFFFF ? 100 : c.duration;
    if (auto* blend = dynamic_cast<BlendStateNode*>(state.Node)) {
      EXPECT_EQ(blend->EndTime - blend->StartTime, expected);
    } else if (auto* h = dynamic_cast<HermiteStateNode*>(state.Node)) {
      EXPECT_EQ(h->EndTime - h->StartTime, expected);
    }
  }
}

TEST(AdvancedPositionalState, PlaybackDelayFollowsTheUpdatePeriod) {
  Switches restore;
  AdvancedMotionUpdate u = Ship();
  u.UpdatePeriod = 200;
  AdvancedPositionalStateClass state(T0, u);
  // The delay starts at 0 and moves toward the update period by 1 ms for every 2 ms: 100 after 200
  // ms, 200 after 400 ms. Playback time, the current time less the delay, therefore keeps running
  // forward while the delay grows.
  EXPECT_EQ(state.Get_Playback_Delay(T0), 0u);
  EXPECT_EQ(state.Get_Playback_Delay(T0 + 200), 100u);
  EXPECT_EQ(state.Get_Playback_Delay(T0 + 400), 200u);
  u.UpdatePeriod = 400;
  u.TimeStamp = T0 + 1000;
  state.Receive_Advanced_Update(T0 + 1000, u);
  // The ramp starts again from the 200 already reached: 200 + 200 / 2 = 300.
  EXPECT_EQ(state.Get_Playback_Delay(T0 + 1200), 300u);
  EXPECT_EQ(state.Get_Playback_Delay(T0 + 1400), 400u);
  // Switching delayed playback off takes effect on the next query, without a ramp.
  Delayed_Playback = false;
  EXPECT_EQ(state.Get_Playback_Delay(T0 + 1400), 0u);
  // Packet delivery off: updates are ignored.
  Packet_Delivery = false;
  StateNode* before = state.Node;
  u.Position = {5000, 0, 0};
  state.Receive_Advanced_Update(T0 + 2000, u);
  // An unchanged pointer shows that no new node was built, although a move of 5000 units would
  // otherwise be a jump.
  EXPECT_EQ(state.Node, before);
}

TEST(PlayerPositionalState, PredictionAgainstTheServersAnswers) {
  Switches restore;
  AdvancedMotionUpdate u = Ship();
  u.MovementID = 5;
  PlayerPositionalStateClass state(T0, u);
  // The player's own ship is shown without delay, even after a time at which other ships would
  // have built one up.
  EXPECT_EQ(state.Get_Playback_Delay(T0 + 1000), 0u);
  EXPECT_EQ(state.MovementCount, 5u);
  state.InputsPending = true;
  // Stands for two inputs made since movement 5, which the server has not yet answered.
  state.MovementCount = 7;
  struct Case {
    const char* what;
    uint32_t id;
    float speed;
    bool accepted;
  };
  const Case cases[] = {
      {"older movement while inputs are pending", 6, 0.1f, false},
      {"same movement, at rest", 7, 0.0f, false},
      {"same movement, moving", 7, 0.1f, true},
  };
  // The rows share one state and their order matters: the accepted answer comes last, as it clears
  // InputsPending.
  for (const Case& c : cases) {
    StateNode* before = state.Node;
    AdvancedMotionUpdate answer = Ship(c.speed);
    answer.MovementID = c.id;
    answer.TimeStamp = T0 + 100;
    // The update comes first and the time second, the reverse of the call on
    // AdvancedPositionalStateClass.
    state.Receive_Advanced_Update(answer, T0 + 100);
    // The old pointer is only compared, not followed, since an accepted update may have deleted
    // its node.
    EXPECT_EQ(state.Node != before, c.accepted) << c.what;
  }
  EXPECT_FALSE(state.InputsPending);
  // The prediction is the end state of the new blend, the same node and not a copy.
  EXPECT_EQ(state.Predicted, dynamic_cast<BlendStateNode*>(state.Node)->EndState);
}

struct Aux : SteeringValueSource {
  // A missing name returns false and leaves the output untouched; this is how a test withholds a
  // ship value.
  bool Get_Float(const char* name, float* v) override {
    auto it = Floats.find(name);
    if (it == Floats.end()) return false;
    *v = it->second;
    return true;
  }
  bool Get_Bool(const char* name, bool* v) override {
    auto it = Bools.find(name);
    if (it == Bools.end()) return false;
    *v = it->second;
    return true;
  }
  std::map<std::string, float> Floats;
  std::map<std::string, bool> Bools;
};

TEST(PlayerPositionalState, SteeringCountsWhatItApplied) {
  Switches restore;
  ReportCapture reports;
  // With suppression on, steering would put a blend into Node and the cast to AdvancedStateNode
  // below would be wrong.
  Waggle_Suppression = false;
  PlayerPositionalStateClass state(T0, Ship(0.1f));
  Aux aux;
  // These are rates per second: a turn rate of 1.0 becomes 0.1 per 100 ms step, and a speed of 200
  // becomes 20.
  aux.Floats = {{"MaxTurnRate", 1.0f}, {"MaxTiltRate", 0.5f}, {"MaxSpeed", 200.0f}, {"MinSpeed", -50.0f}};
  const float turn = 1.0f, tilt = -1.0f;
  const int forward = 1, odd = 3;
  // Without "Acceleration": turn and tilt apply, the speed does not.
  EXPECT_EQ(state.Set_Steering(&aux, T0, &turn, &tilt, &forward, false), 2u);
  auto* s = static_cast<AdvancedMotionStepper*>(static_cast<AdvancedStateNode*>(state.Node)->Current);
  // The sign is turned round: input 1 gives a negative turn rate, input -1 a positive tilt rate.
  EXPECT_FLOAT_EQ(s->TurnRate, -0.1f);
  EXPECT_FLOAT_EQ(s->TiltRate, 0.05f);
  EXPECT_FLOAT_EQ(s->SetSpeed, 10.0f);
  aux.Floats["Acceleration"] = 100.0f;
  // The result is the running movement count, not the number applied by this call: 2 from before
  // plus 1.
  EXPECT_EQ(state.Set_Steering(&aux, T0, nullptr, nullptr, &forward, false), 3u);
  EXPECT_FLOAT_EQ(s->SetSpeed, 20.0f);
  // A move of 3 is reported and then handled as a stop, which still counts as a movement.
  EXPECT_EQ(state.Set_Steering(&aux, T0, nullptr, nullptr, &odd, false), 4u);
  EXPECT_TRUE(reports.Has("*move == 0"));
  EXPECT_EQ(s->SetSpeed, 0.0f);
  // With no input given nothing is counted, and the result is 0 instead of the running count.
  EXPECT_EQ(state.Set_Steering(&aux, T0, nullptr, nullptr, nullptr, false), 0u);
  // Stopping the tilt without "AutoLevel" holds it; with it the ship levels at MaxTiltRate.
  state.Stop_Steering(&aux, T0 + 100, false, true);
  EXPECT_EQ(s->TiltRate, 0.0f);
  aux.Bools["AutoLevel"] = true;
  state.Stop_Steering(&aux, T0 + 100, true, true);
  EXPECT_FLOAT_EQ(std::fabs(s->TiltRate), 0.05f);
  EXPECT_EQ(s->TurnRate, 0.0f);
  // Four from steering, one for stopping the tilt alone, and two for stopping turn and tilt
  // together.
  EXPECT_EQ(state.MovementCount, 4u + 1u + 2u);
  EXPECT_TRUE(state.InputsPending);
}

TEST(PlayerPositionalState, WaggleSuppressionBlendsToAPrediction) {
  Switches restore;
  Last_Round_Trip_Time = 300;
  Aux aux;
  aux.Floats = {{"MaxTurnRate", 1.0f}};
  const float turn = 1.0f;
  for (bool static_lerp : {true, false}) {
    Waggle_Static_Lerp = static_lerp;
    PlayerPositionalStateClass state(T0, Ship(0.1f));
    StateNode* old_prediction = state.Predicted;
    state.Set_Steering(&aux, T0, &turn, nullptr, nullptr, false);
    auto* blend = dynamic_cast<BlendStateNode*>(state.Node);
    // Holds for both settings because the cached blend derives from BlendStateNode; the next check
    // tells them apart.
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(Is<CachedBlendStateNode>(state.Node), static_lerp);
    EXPECT_EQ(blend->EndTime, T0 + 300);
    EXPECT_EQ(blend->EndState, state.Predicted);
    // The prediction is a new node, so the old path stays unturned as the start of the blend.
    EXPECT_NE(state.Predicted, old_prediction);
    // The prediction turns from half the round trip on.
    auto* s = static_cast<AdvancedMotionStepper*>(state.Predicted->Current);
    // Half of 300 ms is 150, and the stepper stands on the grid time before it, T0 + 100.
    EXPECT_EQ(s->Time, T0 + 100);
    EXPECT_FLOAT_EQ(s->TurnRate, -0.1f);
  }
}

TEST(PositionalStates, InvalidMotionIsReportedAndKeptOutOfTransforms) {
  ReportCapture reports;
  SimpleMotionUpdate u = Simple(T0, {1, 2, 3}, {0, 0, 0});
  SimplePositionalStateClass state(u);
  EXPECT_EQ(state.Get_Transform(T0).Get_Translation(), Vector3(1, 2, 3));
  // A single infinite coordinate is enough to make the motion invalid. The transform must still be
  // usable, so the last good position is returned and the fault reported.
  u.Position.x = std::numeric_limits<float>::infinity();
  u.TimeStamp = T0 + 10;
  state.Receive_Simple_Update(u);
  const Matrix3x4 m = state.Get_Transform(T0 + 5000);
  EXPECT_TRUE(m.Is_Valid());
  EXPECT_EQ(m.Get_Translation(), Vector3(1, 2, 3));
  EXPECT_TRUE(reports.Has("!valid"));
}

TEST(ClientSideStates, PathCurveAndProcedural) {
  // The end point gives only the direction: at 0.01 per millisecond, 2000 ms lead to 20, twice as
  // far as the end.
  LinearPathPositionalStateClass path(0, 0, 0, 10, 0, 0, 0.01f, T0, nullptr);
  EXPECT_FLOAT_EQ(path.Get_Position(T0 + 2000).x, 20.0f);  // on past the end point
  EXPECT_FLOAT_EQ(path.Get_Position(T0 - 100).x, -1.0f);    // before the start: behind it, not 2^32 ms on
  EXPECT_TRUE(path.Has_Inner_State());

  // Equal start and end times would mean dividing by zero, so the scale is 1 instead.
  EXPECT_EQ(CurvePositionalStateClass(T0, T0, 0, 0, 1, 0, 0, 1, nullptr).TimeScale, 1.0f);
  CurvePositionalStateClass curve(T0, T0 + 1000, 0, 0, 1, 0, 0, 1, nullptr);
  EXPECT_EQ(curve.TimeScale, 0.001f);
  curve.Get_Curve()->Add_Key({0, 0, 0}, 0.0f);
  curve.Get_Curve()->Add_Key({10, 0, 0}, 1.0f);
  // Curve time is the elapsed time multiplied by the scale, 500 * 0.001 = 0.5, halfway between the
  // two keys.
  EXPECT_FLOAT_EQ(curve.Get_Position(T0 + 500).x, 5.0f);
  const Matrix3x4 m = curve.Get_Transform(T0 + 500);
  // The X axis points along the direction of travel, and the Z axis stays upright.
  EXPECT_NEAR(m.Get_X_Vector().x, 1.0f, 1e-5f);
  EXPECT_NEAR(m.Get_Z_Vector().z, 1.0f, 1e-5f);

  Matrix3x4 a;
  ProceduralPositionalStateClass proc(T0, a, nullptr);
  Matrix3x4 b;
  b.Rotate_Z(0.5f);
  b.Set_Translation({4, 0, 0});
  proc.Set_Procedural_Transform(T0 + 200, b);
  // Rates come from the last two transforms: 4 units in 200 ms give 0.02 per millisecond. The time
  // passed to the query plays no part.
  EXPECT_FLOAT_EQ(proc.Get_Velocity(0).x, 0.02f);
  EXPECT_FLOAT_EQ(proc.Get_Rotation_Rate(0).z, 0.5f / 200.0f);
  // No time has passed since the last transform, so there is nothing to divide by: the velocity
  // becomes zero, and the rotation keeps the plain difference of 0 - 0.5.
  proc.Set_Procedural_Transform(T0 + 200, a);
  EXPECT_EQ(proc.Get_Velocity(0), Vector3(0, 0, 0));
  EXPECT_FLOAT_EQ(proc.Get_Rotation_Rate(0).z, -0.5f);  // same time: the undivided difference
  // The position is that of the last transform set, whatever time is asked for.
  EXPECT_EQ(proc.Get_Position(12345), Vector3(0, 0, 0));
}

}  // namespace motion_test
