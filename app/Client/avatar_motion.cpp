// AvatarClass: walking and turning on request or towards waypoints, sliding collision, and the
// cameras that follow a figure.

#include <cmath>
#include <numbers>

#include "app/Client/avatar.h"
#include "base/report/debug_report.h"
#include "engine/math/aabox.h"
#include "engine/math/castresult.h"
#include "engine/math/coltest.h"
#include "engine/math/matrix3.h"
#include "engine/math/obbox.h"

namespace {
constexpr float ACCELERATION = 30.0f;
// Applies once the figure already moves forward, so a run starts at the walking rate of 30 and
// then gains 75 per second.
constexpr float RUN_ACCELERATION_FACTOR = 2.5f;
constexpr float WALK_SPEED = 10.0f;
constexpr float RUN_SPEED = 25.0f;
constexpr float TILT_MIN = -0.5f;
constexpr float TILT_MAX = 0.3f;
constexpr float ARRIVAL_DISTANCE = 3.0f;
constexpr float BACK_UP_DISTANCE = 10.0f;
constexpr float ALIGNED = 0.0436193f;  // sin of 2.5 degrees
constexpr float QUARTER_TURN = std::numbers::pi_v<float> / 2.0f;
constexpr int WALK_BITS = AvatarClass::MOVE_FORWARD | AvatarClass::MOVE_BACKWARD;
constexpr int TURN_BITS = AvatarClass::TURN_LEFT | AvatarClass::TURN_RIGHT;

float Length(const Vector3& v) { return std::sqrt(Vector3::Dot_Product(v, v)); }
}  // namespace

// ---------------------------------------------------------------- requests

void AvatarClass::Halt_Walk() {
  if (MoveState == 2) return;
  AnimKind = 0;
  MoveState = 2;
  NewAnimPending = true;
}

// With keep_going the flag is simply added. Without it the walk is halted first, so that
// Apply_Motion starts the walk animation afresh.
void AvatarClass::Move_Forward(bool keep_going) {
  if (!keep_going) {
    Halt_Walk();
    MoveFlags &= ~WALK_BITS;
  }
  MoveFlags |= MOVE_FORWARD;
}

void AvatarClass::Move_Backward(bool keep_going) {
  if (!keep_going) {
    Halt_Walk();
    MoveFlags &= ~WALK_BITS;
  }
  MoveFlags |= MOVE_BACKWARD;
}

// Leaves Speed alone, so Apply_Motion brakes the figure to a stop over the next frames.
void AvatarClass::Stop_Moving() {
  Halt_Walk();
  MoveFlags &= ~WALK_BITS;
}

void AvatarClass::Turn_Left(float rate) {
  TurnRate = rate;
  // The opposite bit is cleared because Apply_Motion tests left first and would ignore a right
  // turn while both are set.
  MoveFlags = (MoveFlags & ~TURN_RIGHT) | TURN_LEFT;
}

void AvatarClass::Turn_Right(float rate) {
  TurnRate = rate;
  MoveFlags = (MoveFlags & ~TURN_LEFT) | TURN_RIGHT;
}

void AvatarClass::Stop_Turning() { MoveFlags &= ~TURN_BITS; }

void AvatarClass::Tilt_Camera_Down(float rate) {
  TiltRate = rate;
  MoveFlags = (MoveFlags & ~TILT_UP) | TILT_DOWN;
}

void AvatarClass::Tilt_Camera_Up(float rate) {
  TiltRate = rate;
  MoveFlags = (MoveFlags & ~TILT_DOWN) | TILT_UP;
}

void AvatarClass::Stop_Camera_Tilt() { MoveFlags &= ~(TILT_DOWN | TILT_UP); }

void AvatarClass::Orbit_Camera_Left(float rate) {
  if (!CameraOrbitEnabled) return;
  OrbitRate = rate;
  MoveFlags = (MoveFlags & ~ORBIT_RIGHT) | ORBIT_LEFT;
}

void AvatarClass::Orbit_Camera_Right(float rate) {
  if (!CameraOrbitEnabled) return;
  OrbitRate = rate;
  MoveFlags = (MoveFlags & ~ORBIT_LEFT) | ORBIT_RIGHT;
}

void AvatarClass::Stop_Camera_Orbit() { MoveFlags &= ~(ORBIT_LEFT | ORBIT_RIGHT); }

// Unlike Stop_Moving this also zeroes Speed, so the figure does not glide on. Waypoints stay
// queued.
void AvatarClass::Stop_All_Motion() {
  MoveFlags = 0;
  Speed = 0.0f;
  Halt_Walk();
}

// Keeps the walk flags, so a figure with one still set starts walking again at the next
// Apply_Motion.
void AvatarClass::Stop_Walking() { Halt_Walk(); }

// Changing pace during a forward walk restarts the walk animation.
void AvatarClass::Set_Running(bool on) {
  if (Running == on) return;
  Running = on;
  if (!(MoveFlags & MOVE_FORWARD)) return;
  Halt_Walk();
  if (SitState != 0) return;
  // Must come after Halt_Walk, which writes 2 and 0 into the two states set here.
  MoveState = 0;
  NewAnimPending = true;
  AnimKind = 2;
}

// ---------------------------------------------------------------- waypoints

void AvatarClass::Set_Waypoint(const Matrix3x4& transform) {
  Waypoints.clear();
  Add_Waypoint(transform);
}

void AvatarClass::Add_Waypoint(const Matrix3x4& transform) {
  Waypoints.push_back(transform);
  while (Waypoints.size() > size_t(MAX_WAYPOINTS)) Waypoints.pop_front();
}

// Sets only flags and the turn rate; Apply_Motion does the moving. The loop repeats when a passed
// waypoint makes way for the next.
void AvatarClass::Steer_To_Waypoints() {
  const auto turn = [&](bool right, float rate) {
    TurnRate = rate;
    MoveFlags = (MoveFlags & ~TURN_BITS) | (right ? TURN_RIGHT : TURN_LEFT);
  };
  while (!Waypoints.empty()) {
    const Matrix3x4& target = Waypoints.front();
    const Vector3 d = target.Get_Translation() - MotionTransform.Get_Translation();
    const float r = Length(d);
    const Vector3 fig_x = MotionTransform.Get_X_Vector();
    if (r < ARRIVAL_DISTANCE) {
      // A waypoint in between counts as reached by distance alone. The last one also asks for its
      // heading.
      if (Waypoints.size() > 1) {
        Waypoints.pop_front();
        continue;
      }
      Halt_Walk();
      MoveFlags &= ~WALK_BITS;
      // The sine of the heading error: a figure turned 30 degrees to the left of the target's
      // heading gives 0.5, and a positive value turns it right.
      const float a = Vector3::Dot_Product(target.Get_Y_Vector(), fig_x);
      if (std::fabs(a) < ALIGNED) {
        MoveFlags &= ~(WALK_BITS | TURN_BITS);
        Waypoints.pop_front();
      } else {
        turn(a >= 0.0f, std::fabs(a));
      }
      return;
    }
    const Vector3 u = d * (1.0f / r);
    // Positive side means the target lies to the left, positive ahead that it lies in front.
    const float side = Vector3::Dot_Product(u, MotionTransform.Get_Y_Vector());
    const float ahead = Vector3::Dot_Product(u, fig_x);
    const float same = Vector3::Dot_Product(target.Get_X_Vector(), fig_x);
    // Backs up when the target is near, behind the figure and facing much the same way, which
    // saves turning round twice.
    if (ahead <= 0.0f && same >= 0.0f && r <= BACK_UP_DISTANCE) {
      float rate = std::fabs(side);
      // Below 0.5 the target lies within 30 degrees of the figure's long axis, close enough to
      // start moving while still turning.
      if (std::fabs(side) < 0.5f) {
        if (MoveFlags & MOVE_FORWARD) {
          if (r < BACK_UP_DISTANCE) {
            Halt_Walk();
            MoveFlags = (MoveFlags & ~WALK_BITS) | MOVE_BACKWARD;
          } else {
            rate = 1.0f;
          }
        } else {
          MoveFlags |= MOVE_BACKWARD;
        }
      }
      // The turn is reversed for backing: with the target behind to the left, turning right swings
      // the figure's back towards it.
      turn(side >= 0.0f, rate);
    } else {
      if (std::fabs(side) < 0.5f) {
        if (MoveFlags & MOVE_BACKWARD) {
          Halt_Walk();
          MoveFlags &= ~WALK_BITS;
        }
        MoveFlags |= MOVE_FORWARD;
      }
      turn(side < 0.0f, std::fabs(side));
    }
    return;
  }
}

// ---------------------------------------------------------------- motion

void AvatarClass::Apply_Motion(float dt, bool long_frame) {
  // Cleared before the early returns below, so that Collide_Move and Get_Previous_Transform do not
  // use an old step.
  LastMove.Set(0.0f, 0.0f, 0.0f);
  float a = ACCELERATION * dt;
  if (Speed > 0.0f && Running) a *= RUN_ACCELERATION_FACTOR;

  // A long frame turns nothing, so the heading does not jump. Otherwise 0.05 s turns 0.1 radians,
  // or 0.3 when walking to waypoints.
  float t = long_frame ? 0.0f : 2.0f * dt;
  if (!Waypoints.empty() && MoveState != 2) t *= 3.0f;
  // Slow rates scale the turn down: 0.1 gives 0.4 of it, and 0.25 meets the full turn without a
  // jump.
  if (TurnRate < 0.25f) t *= TurnRate * 4.0f;
  if (MoveFlags & TURN_LEFT) {
    MotionTransform.Rotate_Z(t);
  } else if (MoveFlags & TURN_RIGHT) {
    MotionTransform.Rotate_Z(-t);
  }

  const float tilt = long_frame ? 0.0f : TiltRate * dt;
  if (MoveFlags & TILT_DOWN) {
    CameraTilt = std::max(CameraTilt - tilt, TILT_MIN);
  } else if (MoveFlags & TILT_UP) {
    CameraTilt = std::min(CameraTilt + tilt, TILT_MAX);
  }
  const float orbit = OrbitRate * 2.0f * dt;
  if (MoveFlags & ORBIT_LEFT) {
    CameraOrbit -= orbit;
  } else if (MoveFlags & ORBIT_RIGHT) {
    CameraOrbit += orbit;
  }

  // Asks for the walk animation if the figure stands, and tells whether the walk is under way.
  // While MoveState is still 0 the figure turns but does not move, so it does not slide ahead of
  // its animation.
  const auto start_walk = [&] {
    if (MoveState == 2 && SitState == 0) {
      MoveState = 0;
      NewAnimPending = true;
      AnimKind = 2;
    }
    return MoveState == 1;
  };
  if (MoveFlags & MOVE_FORWARD) {
    if (!start_walk()) return;
    // Leaving the run at speed 25 drops to 10 at once, because the limit is applied directly.
    Speed = std::min(Speed + a, Running ? RUN_SPEED : WALK_SPEED);
  } else if (MoveFlags & MOVE_BACKWARD) {
    if (!start_walk()) return;
    Speed = std::max(Speed - a, -WALK_SPEED);
  } else if (Speed == 0.0f) {
    return;
  } else if (Speed > 0.0f) {
    // Stopping at zero keeps the brake from pushing the figure into reverse.
    Speed = std::max(Speed - a, 0.0f);
  } else {
    Speed = std::min(Speed + a, 0.0f);
  }
  LastMove = MotionTransform.Get_X_Vector() * (Speed * dt);
  MotionTransform.Set_Translation(MotionTransform.Get_Translation() + LastMove);
}

// Takes the last step back, sweeps the collision box along it, and makes the step again, shortened
// where something was hit. LastMove then holds the corrected step, so further obstacles can be
// tested one after another.
bool AvatarClass::Collide_Move(RenderObjClass* obstacle) {
  if (obstacle == nullptr || CollisionObj == nullptr) return false;
  if (LastMove.x == 0.0f && LastMove.y == 0.0f && LastMove.z == 0.0f) return false;
  MotionTransform.Set_Translation(MotionTransform.Get_Translation() - LastMove);
  AlignedBoxClass local;
  CollisionObj->Get_Local_Bounding_Box(local);
  // Lifts the box a little so that the ground underfoot does not count as a hit.
  local.Center.z += 0.1f;
  OrientedBoxClass box;
  OrientedBoxClass::Transform(MotionTransform, OrientedBoxClass(local), box);
  CastResult result;
  OrientedBoxSweepTestClass sweep(box, LastMove, &result, 0xFFFFFFFFu);
  const bool hit = obstacle->Cast_OBBox(sweep) && result.Fraction < 1.0f;
  if (hit) {
    const Matrix3x4& frame = obstacle->Get_Transform();
    Vector3 n = frame.Inverse_Rotate_Vector(result.Normal);
    // Flattened in the obstacle's own frame, so the push goes sideways and does not lift the
    // figure.
    n.z = 0.0f;
    const float length = Length(n);
    if (length > 0.0f) {
      n = frame.Rotate_Vector(n * (1.0f / length));
      // Removes the blocked part of the step and keeps the part along the wall. A step of (2, 0,
      // 0) against the normal (-1, 0, 0) at fraction 0.25 becomes 0.499, which leaves a gap of
      // 0.001.
      LastMove += n * ((result.Fraction - 1.0f) * Vector3::Dot_Product(LastMove, n) + 0.001f);
    }
  }
  MotionTransform.Set_Translation(MotionTransform.Get_Translation() + LastMove);
  return hit;
}

// ---------------------------------------------------------------- cameras

void AvatarClass::Get_Eye_Transform(Matrix3x4* out) {
  if (out == nullptr) return;
  // Brings the model to the motion transform first, as the bones read below follow it.
  Set_Transform(MotionTransform);
  if (BodyObj == nullptr) {
    *out = MotionTransform;
    return;
  }
  Matrix3x4 m = BodyObj->Get_Bone_Transform("skel_reference");
  const Vector3 x = m.Get_X_Vector();
  Vector3 position = m.Get_Translation() + x * 0.5f;
  // Height comes from the head bone, so the eye follows sitting and bobbing, while the heading
  // comes from the reference bone.
  position.z = BodyObj->Get_Bone_Transform("K_HEAD").Get_Translation().z + 0.2f + x.z * 0.5f;
  m.Rotate_Y(CameraTilt);
  m.Set_Translation(position);
  *out = m;
}

void AvatarClass::Get_Camera_Transform(Matrix3x4* out) {
  if (out == nullptr) return;
  if (!CameraOrbitEnabled || BodyObj == nullptr) {
    Get_Eye_Transform(out);
    return;
  }
  Set_Transform(MotionTransform);
  Matrix3x4 m = BodyObj->Get_Bone_Transform("skel_reference");
  Vector3 position = m.Get_Translation();
  position.z += HeadHeight + 2.0f;
  m.Set_Translation(position);
  m.Rotate_Z(CameraOrbit);
  // Stepping back along the X axis after the orbit turn makes the camera circle the figure at
  // distance 11. The tilt comes later so that it changes the view and not the position.
  m.Set_Translation(position - m.Get_X_Vector() * 11.0f);
  m.Rotate_Y(CameraTilt + 0.3f);
  *out = m;
}

void AvatarClass::Get_Face_Camera(Matrix3x4* camera_m, bool close) {
  if (!camera_m) {
    FAIL_IF(!camera_m);
    return;
  }
  Set_Transform(MotionTransform);
  const Matrix3x4 figure = MotionTransform;
  float height = 0.0f;
  if (BodyObj != nullptr) {
    // The head's height above the reference bone, so it fits a figure of another size or a seated
    // one.
    height = BodyObj->Get_Bone_Transform("K_HEAD").Get_Translation().z - BodyObj->Get_Bone_Transform("skel_reference").Get_Translation().z;
  }
  height -= close ? 0.5f : 1.0f;
  Matrix3x4 m = figure;
  m.Rotate_X(QUARTER_TURN);
  // After both quarter turns the camera's Z axis lies along the figure's X axis and its Y axis
  // along the figure's Z axis.
  m.Rotate_Y(QUARTER_TURN);
  m.Set_Translation(figure.Get_Translation() + figure.Get_Z_Vector() * height + figure.Get_X_Vector() * (close ? 3.5f : 5.0f));
  *camera_m = m;
}

void AvatarClass::Get_Conversation_Camera(Matrix3x4* out, RenderObjClass* other) {
  if (out == nullptr || other == nullptr) return;
  Set_Transform(MotionTransform);
  const Vector3 a = BodyObj ? BodyObj->Get_Bone_Transform("skel_reference").Get_Translation() : MotionTransform.Get_Translation();
  const Vector3 b = other->Get_Bone_Transform("skel_reference").Get_Translation();
  const Vector3 mid = (a + b) * 0.5f;
  Vector3 u = mid - a;
  const float du = Length(u);
  // Two figures on the same spot have no direction between them; the X axis stands in.
  u = du > 0.0f ? u * (1.0f / du) : Vector3(1.0f, 0.0f, 0.0f);
  // Behind and to the right of this figure: for a at the origin and b at (10, 0, 0) the camera
  // stands at (-3.5, -3.5, 8.5) and looks at (5, 0, 7).
  const Vector3 c = a + Vector3(u.y, -u.x, 0.0f) * 3.5f - u * 3.5f + Vector3(0.0f, 0.0f, 8.5f);
  Vector3 l = Vector3(mid.x, mid.y, mid.z + 7.0f) - c;
  const float dl = Length(l);
  l = dl > 0.0f ? l * (1.0f / dl) : Vector3(1.0f, 0.0f, 0.0f);
  const Vector3 y(-l.y, l.x, 0.0f);
  // The cross product of l and y. Both side axes are shorter than 1 when the view slopes, which is
  // why the matrix is orthogonalised below.
  const Vector3 z(-l.x * l.z, -l.y * l.z, l.x * l.x + l.y * l.y);
  Matrix3x4 m(l.x, y.x, z.x, c.x, l.y, y.y, z.y, c.y, l.z, y.z, z.z, c.z);
  m.Re_Orthogonalize();
  *out = m;
}

void AvatarClass::Get_Previous_Transform(Matrix3x4* out) const {
  if (out == nullptr) return;
  *out = MotionTransform;
  // Only the position goes back; the heading is the present one.
  out->Set_Translation(MotionTransform.Get_Translation() - LastMove);
}
