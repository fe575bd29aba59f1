/*
 * Turns motion updates and steering input into position, transform and velocity at a client time
 * in milliseconds. An update usually wraps the current node chain and a new end node in a blend
 * that becomes the new head, while the Get methods first advance the chain and store the head it
 * returns. The Peek methods read the chain without advancing it. For remote ships the chain runs
 * in playback time, so their updates and reads both subtract the same ramped delay. For the
 * player, steering raises a movement count, and server updates are checked against it before they
 * may replace the prediction. The client-side kinds compute their motion from their own fields and
 * only hold the inner state.
 */
#include "app/shared/motion/postate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/report/debug_report.h"
#include "engine/math/qfmath.h"

bool Hermite_Interpolation = true;
// While this is off, advanced and formation updates are dropped before they touch the chain, the
// ramp or the movement count. The other kinds of update do not look at it.
bool Packet_Delivery = true;
// Turning this off makes remote ships read at the client time itself, and Blend_To_Update then
// picks fixed blend lengths. The ramp is still kept up to date meanwhile.
bool Delayed_Playback = true;
// Chooses whether steering blends to a changed copy of the predicted node or changes the head node
// in place.
bool Waggle_Suppression = true;
bool Waggle_Static_Lerp = true;
// In milliseconds. Half of it is added to the time at which a predicted steering change takes
// effect.
uint32_t Last_Round_Trip_Time = 0;

namespace {

// Reads a node without advancing it. A null node leaves the outputs untouched, so callers set them
// to zero first.
void Peek(StateNode* node, uint32_t time, Vector3* position, float* speed) {
  if (node != nullptr) node->Get_State(time, position, nullptr, nullptr, speed, nullptr, true);
}

// The later of two times on the wrapping clock.
uint32_t Later(uint32_t a, uint32_t b) { return Time_Before(a, b) ? b : a; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Constant

ConstantPositionalStateClass::ConstantPositionalStateClass(const ConstantMotionUpdate& update) {
  Receive_Constant_Update(update);
}

void ConstantPositionalStateClass::Receive_Constant_Update(const ConstantMotionUpdate& update) {
  // Get_Transform and Get_Position answer from separate fields, so both must be written on each
  // update to agree.
  Transform = Matrix3x4(update.Orientation, update.Position);
  Position = update.Position;
}

// ---------------------------------------------------------------------------------------------
// Node chains

Matrix3x4 ExtrapolatedPositionalStateClass::Valid_Transform(const Vector3& position, const Quaternion& orientation) {
  // Position and orientation are accepted or refused together: one bad value keeps the whole
  // previous transform, never a mix of new and old. Until a first valid pair arrives the result is
  // the default-built LastTransform.
  const bool valid = position.Is_Valid() && orientation.Is_Valid();
  FAIL_IF(!valid);
  if (valid) LastTransform = Matrix3x4(orientation, position);
  return LastTransform;
}

// Keeps its own last value, apart from LastTransform, so a bad position falls back to the last one
// that passed through here.
Vector3 ExtrapolatedPositionalStateClass::Valid_Position(const Vector3& position) {
  const bool valid = position.Is_Valid();
  FAIL_IF(!valid);
  if (valid) LastPosition = position;
  return LastPosition;
}

Matrix3x4 ExtrapolatedPositionalStateClass::Get_Transform(uint32_t time) {
  // Advance may hand back a different head, so the chain must be advanced before Node is tested
  // and read. Pointers to the old head must not be kept across this call.
  Advance_Node(time);
  if (Node == nullptr) return Matrix3x4();
  Vector3 p(0.0f, 0.0f, 0.0f);
  Quaternion q;
  Node->Get_State(time, &p, &q, nullptr, nullptr, nullptr, false);
  return Valid_Transform(p, q);
}

Vector3 ExtrapolatedPositionalStateClass::Get_Position(uint32_t time) {
  Advance_Node(time);
  return Node ? Valid_Position(Node->Get_Position(time)) : Vector3(0.0f, 0.0f, 0.0f);
}

Vector3 ExtrapolatedPositionalStateClass::Get_Velocity(uint32_t time) {
  Advance_Node(time);
  return Node ? Node->Get_Velocity(time) : Vector3(0.0f, 0.0f, 0.0f);
}

Vector3 ExtrapolatedPositionalStateClass::Get_Rotation_Rate(uint32_t time) {
  Advance_Node(time);
  return Node ? Node->Get_Rotation_Rate(time) : Vector3(0.0f, 0.0f, 0.0f);
}

// Takes the value from the head node as it stands, with no advance, so the time is ignored.
Vector3 ExtrapolatedPositionalStateClass::Get_Desired_Rotation(uint32_t) {
  return Node ? Node->Get_Desired_Rotation() : Vector3(0.0f, 0.0f, 0.0f);
}

// Leaves the chain where it is, which lets a caller look at another time without moving playback.
// A valid result is still stored as LastPosition.
Vector3 ExtrapolatedPositionalStateClass::Peek_Position(uint32_t time) {
  if (Node == nullptr) return {0.0f, 0.0f, 0.0f};
  Vector3 p(0.0f, 0.0f, 0.0f);
  Node->Get_State(time, &p, nullptr, nullptr, nullptr, nullptr, true);
  return Valid_Position(p);
}

Matrix3x4 ExtrapolatedPositionalStateClass::Peek_Transform(uint32_t time) {
  if (Node == nullptr) return Matrix3x4();
  Vector3 p(0.0f, 0.0f, 0.0f);
  Quaternion q;
  Node->Get_State(time, &p, &q, nullptr, nullptr, nullptr, true);
  return Valid_Transform(p, q);
}

SimplePositionalStateClass::SimplePositionalStateClass(const SimpleMotionUpdate& update)
    : ExtrapolatedPositionalStateClass(new LinearStateNode(update)) {}

// The old chain becomes the start side of the blend and is owned through it from here on, as this
// class deletes only the head. The blend covers the 2000 ms from the update's own time stamp.
void SimplePositionalStateClass::Receive_Simple_Update(const SimpleMotionUpdate& update) {
  Node = new BlendStateNode(Node, new LinearStateNode(update), update.TimeStamp, update.TimeStamp + 2000);
}

PlanetPositionalStateClass::PlanetPositionalStateClass(const PlanetMotionUpdate& update, MotionObjectSource* source)
    : ExtrapolatedPositionalStateClass(new OrbitStateNode(source, update)), Source(source) {}

// An orbit is rebuilt from the update alone with no blend, so the old node can be deleted first.
// Source is kept because each new orbit node needs it.
void PlanetPositionalStateClass::Receive_Planet_Update(const PlanetMotionUpdate& update) {
  delete Node;
  Node = new OrbitStateNode(Source, update);
}

ComponentPositionalStateClass::ComponentPositionalStateClass(const ComponentMotionUpdate& update,
                                                             MotionObjectSource* source)
    : ExtrapolatedPositionalStateClass(new ComponentStateNode(source, update)),
      Source(source),
      TractorID(update.TractorID),
      TractorEffectID(update.TractorEffectID) {}

void ComponentPositionalStateClass::Receive_Component_Update(const ComponentMotionUpdate& update) {
  // Same hand-over as for simple updates, but over 250 ms.
  Node = new BlendStateNode(Node, new ComponentStateNode(Source, update), update.TimeStamp, update.TimeStamp + 250);
  TractorID = update.TractorID;
  TractorEffectID = update.TractorEffectID;
}

// ---------------------------------------------------------------------------------------------
// Remote ships

AdvancedPositionalStateClass::AdvancedPositionalStateClass(uint32_t time, const AdvancedMotionUpdate& update)
    : ExtrapolatedPositionalStateClass(new AdvancedStateNode(update)),
      RampStartTime(time),
      RampStartDelay(0),
      RampEndTime(time + 2 * update.UpdatePeriod),
      RampEndDelay(update.UpdatePeriod) {}

// The ramp fields keep their zero defaults, so the playback delay is 0 at any time until an
// advanced update sets a ramp.
AdvancedPositionalStateClass::AdvancedPositionalStateClass(MotionObjectSource* source,
                                                           const FormationMotionUpdate& update)
    : ExtrapolatedPositionalStateClass(new FormationStateNode(source, update)) {}

// Interpolates linearly between two delays. A new ship ramps from 0 to its update period over
// twice that period: created at 1000 with period 500, the ramp ends at 2000, and at 1500 the delay
// is 250, so playback stands at 1250. Playback time thus runs at half speed during the ramp
// instead of jumping back.
uint32_t AdvancedPositionalStateClass::Ramp_Delay(uint32_t time) const {
  // These two tests also guard the division below: when the ramp has no length, one of them holds
  // for any time.
  if (Time_Diff(time, RampStartTime) <= 0) return RampStartDelay;
  if (Time_Diff(time, RampEndTime) >= 0) return RampEndDelay;
  const float f = static_cast<float>(Time_Diff(time, RampStartTime)) /
                  static_cast<float>(Time_Diff(RampEndTime, RampStartTime));
  // The delays are converted before subtracting because a falling ramp would wrap in unsigned
  // arithmetic.
  const float d = static_cast<float>(RampStartDelay) +
                  f * (static_cast<float>(RampEndDelay) - static_cast<float>(RampStartDelay));
  return static_cast<uint32_t>(d);
}

// Virtual so that the player's override of 0 makes the inherited getters read at the client time.
uint32_t AdvancedPositionalStateClass::Get_Playback_Delay(uint32_t time) {
  return Delayed_Playback ? Ramp_Delay(time) : 0;
}

Matrix3x4 AdvancedPositionalStateClass::Get_Transform(uint32_t time) {
  // The base method advances the chain to this delayed time, so blend times put into the chain
  // must be in playback time too.
  return ExtrapolatedPositionalStateClass::Get_Transform(time - Get_Playback_Delay(time));
}
Vector3 AdvancedPositionalStateClass::Get_Position(uint32_t time) {
  return ExtrapolatedPositionalStateClass::Get_Position(time - Get_Playback_Delay(time));
}
Vector3 AdvancedPositionalStateClass::Get_Velocity(uint32_t time) {
  return ExtrapolatedPositionalStateClass::Get_Velocity(time - Get_Playback_Delay(time));
}
Vector3 AdvancedPositionalStateClass::Get_Rotation_Rate(uint32_t time) {
  return ExtrapolatedPositionalStateClass::Get_Rotation_Rate(time - Get_Playback_Delay(time));
}
Vector3 AdvancedPositionalStateClass::Peek_Position(uint32_t time) {
  return ExtrapolatedPositionalStateClass::Peek_Position(time - Get_Playback_Delay(time));
}
Matrix3x4 AdvancedPositionalStateClass::Peek_Transform(uint32_t time) {
  return ExtrapolatedPositionalStateClass::Peek_Transform(time - Get_Playback_Delay(time));
}

int AdvancedPositionalStateClass::Receive_Advanced_Update(uint32_t time, const AdvancedMotionUpdate& update) {
  if (!Packet_Delivery) return 0;
  // Must come before the ramp changes, since the blend is placed with the delay in force now.
  Blend_To_Update(time, update);
  // An unchanged period leaves a running ramp alone; restarting it with each update would keep
  // putting off its end.
  if (update.UpdatePeriod == RampEndDelay) return 0;
  // The new ramp starts from the delay reached so far, so playback time does not jump. Ramp_Delay
  // is used rather than Get_Playback_Delay so that the value holds with delayed playback switched
  // off.
  const uint32_t d = Ramp_Delay(time);
  RampStartTime = time;
  RampStartDelay = d;
  RampEndDelay = update.UpdatePeriod;
  // The subtraction is signed because the period may shrink. Twice the gap bounds the change of
  // pace: from a settled 500 to a period of 200 the gap is 300, so the delay falls by 300 over 600
  // ms and playback runs at 1.5 times normal speed.
  const int64_t gap = std::llabs(static_cast<int64_t>(update.UpdatePeriod) - static_cast<int64_t>(d));
  RampEndTime = time + static_cast<uint32_t>(2 * gap);
  return 0;
}

void AdvancedPositionalStateClass::Blend_To_Update(uint32_t time, const AdvancedMotionUpdate& update) {
  Vector3 p(0.0f, 0.0f, 0.0f);
  float s = 0.0f;
  // Samples the current chain at the update's own time, so the distance measures disagreement and
  // not the travel since the update was sent.
  Peek(Node, update.TimeStamp, &p, &s);
  const float dd = (p - update.Position).Length2();
  uint32_t duration;
  // Squared distance: more than 2500 units apart, the ship is put on the new motion at once, as a
  // duration of 0 replaces the chain.
  if (dd > 6250000.0f) {
    duration = 0;
  } else if (Delayed_Playback) {
    // A blend as long as the delay starts at the playback time and ends at the client time: at
    // 10000 with a delay of 500 it covers 9500 to 10000. A delay still at 0 gives duration 0 and
    // replaces the chain.
    duration = Get_Playback_Delay(time);
  } else if (update.Is_Moving()) {
    duration = 5000;
  } else {
    // The short blend is for a ship that is still both in the chain and in the update.
    duration = std::fabs(s) == 0.0f ? 500 : 5000;
  }
  Blend_To_Update_Over(time, update, duration);
}

// Decides whether a curve may join the two motions. It needs end points at least 150 units apart
// (22500 squared), speeds that do not oppose each other, and both or neither above 1e-6. From 1000
// units on that is enough; between 150 and 1000 NearHermite must also be set.
bool AdvancedPositionalStateClass::Hermite_Test(StateNode* node, StateNode* end, uint32_t start,
                                                uint32_t end_time) const {
  if (!Hermite_Interpolation) return false;
  Vector3 p0(0.0f, 0.0f, 0.0f), p1(0.0f, 0.0f, 0.0f);
  float s0 = 0.0f, s1 = 0.0f;
  Peek(node, start, &p0, &s0);
  Peek(end, end_time, &p1, &s1);
  const float dd = (p0 - p1).Length2();
  if (dd < 22500.0f || s0 * s1 < 0.0f || (s0 > 1e-6f) != (s1 > 1e-6f)) return false;
  return NearHermite || dd >= 1000000.0f;
}

StateNode* AdvancedPositionalStateClass::Blend_To_Update_Over(uint32_t time, const AdvancedMotionUpdate& update,
                                                              uint32_t duration) {
  // The new node does not refer to the old chain, so the chain can be deleted before the
  // replacement is built.
  if (duration == 0 || Node == nullptr) {
    delete Node;
    Node = new AdvancedStateNode(update);
    return Node;
  }
  auto* end = new AdvancedStateNode(update);
  const uint32_t f = Get_Playback_Delay(time);
  // Moves the start into playback time. With time 10000, stamp 10100 and delay 500 the blend
  // starts at 9600.
  const uint32_t start = Later(time, update.TimeStamp) - f;
  const uint32_t end_time = start + duration;
  // An update with imparted velocity skips the curve and takes one of the blends below.
  if (update.ImpartedVelocity.Length2() <= 1e-6f && Hermite_Test(Node, end, start, end_time)) {
    Node = new HermiteStateNode(Node, end, start, end_time);
    return Node;
  }
  float s0 = 0.0f, s1 = 0.0f;
  Peek(Node, start, nullptr, &s0);
  Peek(end, end_time, nullptr, &s1);
  // The cached blend is taken when the blend would begin before the end node's own time stamp, or
  // when just one side is moving.
  if (Time_Before(start, update.TimeStamp) || (s0 > 1e-6f) != (s1 > 1e-6f)) {
    Node = new CachedBlendStateNode(Node, end, start, end_time);
  } else {
    Node = new BlendStateNode(Node, end, start, end_time);
  }
  return Node;
}

void AdvancedPositionalStateClass::Receive_Formation_Update(MotionObjectSource* source,
                                                            const FormationMotionUpdate& update) {
  if (!Packet_Delivery) return;
  // Without a source the blend and the ramp are both placed at time 0.
  const uint32_t a = source != nullptr ? source->Get_Current_Time() : 0;
  auto* leader = new FormationStateNode(source, update);
  // The cast gives both branches a common pointer type, which the conditional operator needs.
  Node = Node != nullptr ? static_cast<StateNode*>(new BlendStateNode(Node, leader, a, a + 5000)) : leader;
  const uint32_t d = Ramp_Delay(a);
  RampStartTime = a;
  RampStartDelay = d;
  // The delay runs out over as many milliseconds as it is long, so playback catches up at double
  // speed. With a delay of 500 at 10000, the delay at 10250 is 250 and playback reaches 10000, the
  // blend's start; at 10500 it has caught up.
  RampEndTime = a + d;
  RampEndDelay = 0;
}

// ---------------------------------------------------------------------------------------------
// The player's ship

PlayerPositionalStateClass::PlayerPositionalStateClass(uint32_t time, const AdvancedMotionUpdate& update)
    : AdvancedPositionalStateClass(time, update), MovementCount(update.MovementID) {
  // The cast holds because the base constructor has just made Node an AdvancedStateNode.
  Predicted = static_cast<AdvancedStateNode*>(Node);
  NearHermite = true;
}

// Predicted stays null here, so steering acts on the head node directly until an advanced update
// supplies a node to predict from.
PlayerPositionalStateClass::PlayerPositionalStateClass(MotionObjectSource* source,
                                                       const FormationMotionUpdate& update)
    : AdvancedPositionalStateClass(source, update) {
  NearHermite = true;
}

// Hides the base method, which is not virtual and takes its arguments in the other order. The ramp
// is left alone because the player's playback delay is 0.
void PlayerPositionalStateClass::Receive_Advanced_Update(const AdvancedMotionUpdate& update, uint32_t time) {
  if (!Packet_Delivery) return;
  Vector3 p(0.0f, 0.0f, 0.0f);
  float s = 0.0f;
  Peek(Node, update.TimeStamp, &p, &s);
  const float dd = (p - update.Position).Length2();
  const bool moving = update.Is_Moving();
  uint32_t duration = 0;
  if (!(dd > 6250000.0f)) {
    const bool at_rest = s < 0.0001f && !moving && dd < 10.0f;
    // While inputs are unanswered, an update with a lower count predates them and is dropped. With
    // the count at 7, an update carrying 6 is ignored; one carrying 7 is taken unless both sides
    // are at rest within about 3.2 units, where there is nothing to correct. A gap above 2500
    // units skips this test and replaces the chain.
    if (InputsPending && (update.MovementID < MovementCount || (update.MovementID == MovementCount && at_rest))) {
      return;
    }
    duration = moving ? 2000 : 500;
  }
  // The server's count is adopted, so later steering counts on from it.
  MovementCount = update.MovementID;
  InputsPending = false;
  Blend_To_Update_Over(time, update, duration);
}

StateNode* PlayerPositionalStateClass::Blend_To_Update_Over(uint32_t time, const AdvancedMotionUpdate& update,
                                                            uint32_t duration) {
  if (duration == 0 || Node == nullptr) {
    // Predicted may point into the chain deleted here, so it must be set again before anything
    // reads it.
    delete Node;
    Predicted = new AdvancedStateNode(update);
    Node = Predicted;
    return Node;
  }
  const uint32_t c = Later(time, update.TimeStamp);
  auto* end = new AdvancedStateNode(update);
  // Later steering copies the server's newest motion and not the blend leading to it.
  Predicted = end;
  float s0 = 0.0f, s1 = 0.0f;
  Peek(Node, c, nullptr, &s0);
  Peek(end, c + duration, nullptr, &s1);
  if ((s0 > 1e-6f) == (s1 > 1e-6f)) {
    Node = new BlendStateNode(Node, end, c, c + duration);
  } else {
    Node = new CachedBlendStateNode(Node, end, c, c + duration);
  }
  return Node;
}

void PlayerPositionalStateClass::Receive_Formation_Update(MotionObjectSource* source,
                                                          const FormationMotionUpdate& update) {
  if (!Packet_Delivery) return;
  AdvancedPositionalStateClass::Receive_Formation_Update(source, update);
  // The newest motion now follows a leader, and the old predicted node is only the fading side of
  // the blend. Clearing the pointer sends later steering to the head node.
  Predicted = nullptr;
}

// The blend takes over the prediction, and Predicted is only a view of it. The caller must
// therefore pass a fresh copy, as the former predicted node is still part of the old chain.
void PlayerPositionalStateClass::Blend_To_Prediction(uint32_t time, AdvancedStateNode* prediction) {
  const uint32_t end = time + Last_Round_Trip_Time;
  if (Waggle_Static_Lerp) {
    Node = new CachedBlendStateNode(Node, prediction, time, end);
  } else {
    Node = new BlendStateNode(Node, prediction, time, end);
  }
  Predicted = prediction;
}

// Converts inputs to rates per millisecond and applies those whose ship values can be read; an
// unreadable one is left out and not counted. Turn, tilt and move each add one to the movement
// count, so a count of 4 becomes 7 when all three apply.
uint32_t PlayerPositionalStateClass::Set_Steering(SteeringValueSource* aux, uint32_t time, const float* turn,
                                                  const float* tilt, const int* move, bool full_speed) {
  uint32_t count = 0;
  float value = 0.0f;
  float turn_rate = 0.0f, tilt_rate = 0.0f, set_speed = 0.0f, acceleration = 0.0f;
  bool has_turn = false, has_tilt = false, has_speed = false, has_acceleration = false;
  if (turn && aux && aux->Get_Float("MaxTurnRate", &value)) {
    // The sign is reversed and the rate scaled from seconds to milliseconds: a MaxTurnRate of 2
    // with a turn of 0.5 gives -0.001.
    turn_rate = -value * *turn * 0.001f;
    has_turn = true;
    ++count;
  }
  if (tilt && aux && aux->Get_Float("MaxTiltRate", &value)) {
    tilt_rate = -value * *tilt * 0.001f;
    has_tilt = true;
    ++count;
  }
  if (move) {
    int direction = *move;
    // Any other value than 1, -1 or 0 trips the assert and is then treated as 0, a stop.
    if (direction != 1 && direction != -1) {
      G_ASSERT(*move == 0);
      direction = 0;
    }
    if (direction == 1) {
      if (full_speed) {
        // Full speed is a fixed 10 units per millisecond and does not read MaxSpeed.
        set_speed = 10.0f;
        has_speed = true;
      } else if (aux && aux->Get_Float("MaxSpeed", &value)) {
        set_speed = value * 0.001f;
        has_speed = true;
      }
    } else if (direction == -1) {
      if (full_speed) {
        set_speed = -10.0f;
        has_speed = true;
      } else if (aux && aux->Get_Float("MinSpeed", &value)) {
        // MinSpeed keeps its own sign; the direction does not negate it.
        set_speed = value * 0.001f;
        has_speed = true;
      }
    } else {
      set_speed = 0.0f;
      has_speed = true;
    }
    // A speed change needs an acceleration to be applied, so speed counts only once this is read,
    // and the pair counts as one input. The factor is 1e-6 because acceleration is per second
    // squared.
    if (has_speed && aux && aux->Get_Float("Acceleration", &value)) {
      acceleration = value * 1e-6f;
      has_acceleration = true;
      ++count;
    }
  }
  if (count == 0) return 0;
  const float* speed_arg = has_speed && has_acceleration ? &set_speed : nullptr;
  const float* accel_arg = has_speed && has_acceleration ? &acceleration : nullptr;
  const float* turn_arg = has_turn ? &turn_rate : nullptr;
  const float* tilt_arg = has_tilt ? &tilt_rate : nullptr;
  if (Waggle_Suppression && Predicted != nullptr) {
    // A copy is changed because the old predicted node is still being blended from. At time 5000
    // with a round trip of 200, the change takes effect at 5100 and the blend runs from 5000 to
    // 5200.
    AdvancedStateNode* e = Predicted->Copy();
    e->Set_Motion(time + Last_Round_Trip_Time / 2, speed_arg, accel_arg, turn_arg, tilt_arg);
    Blend_To_Prediction(time, e);
  } else if (Node != nullptr) {
    Node->Set_Motion(time, speed_arg, accel_arg, turn_arg, tilt_arg);
  }
  MovementCount += count;
  InputsPending = true;
  return MovementCount;
}

// Ends turning by setting a zero turn rate and ends tilting through End_Tilt, with a levelling
// rate only if AutoLevel is on and MaxTiltRate can be read, else 0. Each stop asked for counts as
// one movement, as in Set_Steering.
void PlayerPositionalStateClass::Stop_Steering(SteeringValueSource* aux, uint32_t time, bool stop_turn,
                                               bool stop_tilt) {
  float level_rate = 0.0f;
  bool auto_level = false;
  if (stop_tilt && aux && aux->Get_Bool("AutoLevel", &auto_level) && auto_level) {
    float max_tilt = 0.0f;
    if (aux->Get_Float("MaxTiltRate", &max_tilt)) level_rate = max_tilt * 0.001f;
  }
  // Set_Motion takes pointers where null means unchanged, so a stop needs the address of a real
  // zero.
  const float zero = 0.0f;
  if (Waggle_Suppression && Predicted != nullptr) {
    AdvancedStateNode* e = Predicted->Copy();
    const uint32_t at = time + Last_Round_Trip_Time / 2;
    if (stop_turn) e->Set_Motion(at, nullptr, nullptr, &zero, nullptr);
    if (stop_tilt) e->End_Tilt(at, level_rate);
    Blend_To_Prediction(time, e);
  } else if (Node != nullptr) {
    if (stop_turn) Node->Set_Motion(time, nullptr, nullptr, &zero, nullptr);
    if (stop_tilt) Node->End_Tilt(time, level_rate);
  }
  MovementCount += (stop_turn ? 1 : 0) + (stop_tilt ? 1 : 0);
  InputsPending = true;
}

// ---------------------------------------------------------------------------------------------
// Client-side kinds

LinearPathPositionalStateClass::LinearPathPositionalStateClass(float sx, float sy, float sz, float ex, float ey,
                                                               float ez, float speed, uint32_t start_time,
                                                               PositionalStateClass* inner)
    : Start(sx, sy, sz), End(ex, ey, ez), Speed(speed), StartTime(start_time), Inner(inner), Direction(End - Start) {
  // Direction was built from Start and End, which works because they are declared before it. A
  // path of no length keeps a zero direction, so the object stays at Start.
  const float len2 = Direction.Length2();
  if (len2 != 0.0f) Direction *= Fast_Inv_Sqrt(len2);
}

// Speed is in units per millisecond and nothing clamps the result at End: from 0 towards 100 at
// 0.5, the position after 300 ms is 150.
Vector3 LinearPathPositionalStateClass::Get_Position(uint32_t time) {
  // A time before the start lies before the start point, not 2^32 ms beyond it.
  return Start + Get_Velocity(time) * static_cast<float>(Time_Diff(time, StartTime));
}

Matrix3x4 LinearPathPositionalStateClass::Get_Transform(uint32_t time) {
  Matrix3x4 m;
  m.Object_Look_At(Get_Position(time), End, 0.0f);
  return m;
}

// Makes and owns Path but adds no points to it; Get_Curve hands it out. Equal start and end times
// give a scale of 1 to avoid dividing by zero.
CurvePositionalStateClass::CurvePositionalStateClass(uint32_t start_time, uint32_t end_time, float sux, float suy,
                                                     float suz, float eux, float euy, float euz,
                                                     PositionalStateClass* inner)
    : Path(new HermiteCurve3DClass()),
      StartTime(start_time),
      EndTime(end_time),
      StartUp(sux, suy, suz),
      EndUp(eux, euy, euz),
      Inner(inner),
      TimeScale(end_time == start_time ? 1.0f : 1.0f / static_cast<float>(Time_Diff(end_time, start_time))) {}

// Maps StartTime to 0 and EndTime to 1 without clamping: for 1000 to 3000, time 2000 gives 0.5 and
// 4000 gives 1.5.
float CurvePositionalStateClass::Curve_Time(uint32_t time) const {
  return static_cast<float>(Time_Diff(time, StartTime)) * TimeScale;
}

Vector3 CurvePositionalStateClass::Get_Position(uint32_t time) {
  Vector3 p(0.0f, 0.0f, 0.0f);
  Path->Evaluate(Curve_Time(time), &p);
  return p;
}

Vector3 CurvePositionalStateClass::Get_Velocity(uint32_t time) {
  Vector3 v(0.0f, 0.0f, 0.0f);
  Path->Evaluate_Derivative(Curve_Time(time), &v);
  return v;
}

// Builds a frame with x along the curve's tangent, y across it and z completing the set. A zero
// vector is left as it is, so a curve point without a tangent yields zero axes and not a division
// by zero.
Matrix3x4 CurvePositionalStateClass::Get_Transform(uint32_t time) {
  auto normalized = [](Vector3 v) {
    const float len2 = v.Length2();
    if (len2 != 0.0f) v *= Fast_Inv_Sqrt(len2);
    return v;
  };
  const Vector3 x = normalized(Get_Velocity(time));
  // Holds the up direction at EndUp once the curve time passes 1.
  const float s = std::min(Curve_Time(time), 1.0f);
  // The up vectors travel in the x, y and z parts of quaternions so that Slerp can turn one into
  // the other. The result need not have unit length, because the cross products are normalised.
  const Quaternion up_q = Slerp(Quaternion(StartUp.x, StartUp.y, StartUp.z, 1.0f),
                                Quaternion(EndUp.x, EndUp.y, EndUp.z, 1.0f), s);
  const Vector3 up(up_q.x, up_q.y, up_q.z);
  const Vector3 y = normalized(Vector3::Cross_Product(up, x));
  const Vector3 z = normalized(Vector3::Cross_Product(x, y));
  const Vector3 p = Get_Position(time);
  // The arguments run row by row, so each axis fills a column and the position the last one.
  return Matrix3x4(x.x, y.x, z.x, p.x, x.y, y.y, z.y, p.y, x.z, y.z, z.z, p.z);
}

// Both samples start out equal, so velocity and rotation rate are zero until a transform is set.
ProceduralPositionalStateClass::ProceduralPositionalStateClass(uint32_t time, const Matrix3x4& transform,
                                                               PositionalStateClass* inner)
    : Inner(inner), CurrentTime(time), PreviousTime(time), CurrentTransform(transform), PreviousTransform(transform) {}

void ProceduralPositionalStateClass::Set_Procedural_Transform(uint32_t time, const Matrix3x4& transform) {
  // The current sample must be moved to the previous one before it is overwritten, or every
  // difference would be zero.
  PreviousTime = CurrentTime;
  PreviousTransform = CurrentTransform;
  CurrentTime = time;
  CurrentTransform = transform;
}

// Gives the mean velocity between the last two samples, whatever time is asked for: x going from
// 10 to 16 in 20 ms gives 0.3 per millisecond. Samples at the same time give zero.
Vector3 ProceduralPositionalStateClass::Get_Velocity(uint32_t) {
  if (CurrentTime == PreviousTime) return {0.0f, 0.0f, 0.0f};
  const float dt = static_cast<float>(Time_Diff(CurrentTime, PreviousTime));
  return (CurrentTransform.Get_Translation() - PreviousTransform.Get_Translation()) * (1.0f / dt);
}

Vector3 ProceduralPositionalStateClass::Get_Rotation_Rate(uint32_t) {
  Vector3 d(CurrentTransform.Get_X_Rotation() - PreviousTransform.Get_X_Rotation(),
            CurrentTransform.Get_Y_Rotation() - PreviousTransform.Get_Y_Rotation(),
            CurrentTransform.Get_Z_Rotation() - PreviousTransform.Get_Z_Rotation());
  if (CurrentTime == PreviousTime) return d;
  return d * (1.0f / static_cast<float>(Time_Diff(CurrentTime, PreviousTime)));
}
