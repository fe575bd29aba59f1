// AvatarClass: the per-frame update (body channels and blending, the choice of the next animation,
// footsteps, head motion), walking and turning under key or waypoint control, sliding collision and
// the cameras that follow a figure.

#include <algorithm>
#include <cmath>

#include "Qflib/random.h"
#include "app/Audio/footsteps.h"
#include "app/Client/avatar.h"
#include "app/Client/avatar_assets.h"
#include "app/Client/nlp.h"
#include "app/Client/tutorial_manager.h"
#include "app/dbgmgr/debug_report.h"
#include "app/shared/personality.h"
#include "engine/core/qf3d.h"
#include "engine/math/castresult.h"
#include "engine/math/coltest.h"
#include "engine/models/hanim.h"

using namespace avatar_assets;

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float DEG_TO_RAD = PI / 180.0f;
constexpr float EPSILON = 0.0001f;
constexpr float HEAD_STEP_SECONDS = 0.05f;
constexpr int MAX_WAYPOINTS = 4;
constexpr float WAYPOINT_REACHED = 3.0f;
constexpr float WAYPOINT_NEAR = 10.0f;
constexpr float ALIGNED = 0.0436193f;  // sine of 2.5 degrees
constexpr float WALK_TOP_SPEED = 10.0f;
constexpr float RUN_TOP_SPEED = 25.0f;
constexpr float TILT_LOW = -0.5f;
constexpr float TILT_HIGH = 0.3f;
constexpr int GESTURE_PREVIEW_COUNT = 60;
constexpr float TUTORIAL_REPEAT_SECONDS = 60.0f;

enum : int {
  MOVE_FORWARD = 0x01,
  MOVE_BACKWARD = 0x02,
  TURN_POSITIVE = 0x04,
  TURN_NEGATIVE = 0x08,
  TILT_DOWN = 0x10,
  TILT_UP = 0x20,
  ORBIT_DOWN = 0x40,
  ORBIT_UP = 0x80,
  WALK_BITS = MOVE_FORWARD | MOVE_BACKWARD,
  TURN_BITS = TURN_POSITIVE | TURN_NEGATIVE,
};

enum : int { STOP_AT_FRAME = 0x01, STOP_KEEPS_GOING = 0x02, STOP_AT_ONCE = 0x04 };

float Ease_In_Out(float x) {
  if (x <= 0.0f) return 0.0f;
  if (x >= 1.0f) return 1.0f;
  return (1.0f - std::cos(PI * x)) * 0.5f;
}

// The bone's transform when the object has a bone of that name (any case), else the object's own.
Matrix3x4 Bone_Or_Object(RenderObjClass* object, const char* bone) {
  const int index = object->Get_Bone_Index(bone);
  const char* found = object->Get_Bone_Name(index);
  if (found != nullptr && strcasecmp(found, bone) == 0) return object->Get_Bone_Transform(index);
  return object->Get_Transform();
}

}  // namespace

// ---------------------------------------------------------------- the update

void AvatarClass::Update_Animation() { Update_Animation(QF3D::Get_Frame_Count(), QF3D::Get_Frame_Time()); }

void AvatarClass::Update_Animation(uint32_t frame_id, uint32_t frame_ms) {
  if (UpdateMode == UPDATE_OFF) return;
  if (LastFrameId == int(frame_id)) return;
  LastFrameId = int(frame_id);
  if (BodyObj == nullptr || HeadObj == nullptr || PlayerNLP == nullptr) {
    DEBUG_WARN(ANIMATION, "Invalid avatar objects (%p %p %p)", static_cast<void*>(BodyObj), static_cast<void*>(HeadObj),
               static_cast<void*>(PlayerNLP.get()));
    return;
  }
  Steer_To_Waypoints();
  Update_Teleport_Effect(float(frame_ms) * 0.001f);

  const bool long_frame = frame_ms > 1000;
  const float dt = std::min(float(frame_ms) * 0.001f, 1.0f);
  if (MoveFlags != 0 || Speed != 0.0f) Move(dt, long_frame);
  if (!TransformLocked) Set_Transform(MotionTransform);

  if (StandStill || NeverBored) {
    IdleTime = 0.0f;
  } else if (AnimKind == 0 && SitState == 0 && HeadMotionOn) {
    IdleTime += dt;
  }
  if (MorphSourcesHeld) Advance_Morphs(dt);

  if (!TutorialName.empty() && !Is_Hidden()) {
    TutorialTimer -= dt;
    if (TutorialTimer < 0.0f) {
      const std::string name = TutorialName;
      Start_Tutorial(name.c_str());
      TutorialTimer = TUTORIAL_REPEAT_SECONDS;
    }
  }

  Advance_Channels(dt);
  Advance_Head_Motion(dt);

  if (Anim[1] != nullptr) return;
  if (NewAnimPending) {
    NewAnimPending = false;
    SpeechOverrun = 0;
    Choose_Next_Anim();
  } else if (AnimDone[0] && (Anim[0] != nullptr || AnimKind != 0)) {
    // An empty first channel (its animation missing) only moves on when something is asked for,
    // so a figure without idle animations does not retry the load every frame.
    Choose_Next_Anim();
  }
}

void AvatarClass::Choose_Next_Anim() {
  switch (AnimKind) {
    case 0: {
      if (UpdateMode == UPDATE_UNTIL_IDLE) {
        UpdateMode = UPDATE_OFF;
        return;
      }
      TutorialManagerClass* tutorials = TutorialManagerClass::Get_Instance();
      const TutorialManagerClass::LineClass* line = (Is_Player() || tutorials == nullptr) ? nullptr : tutorials->Next_Line();
      if (line == nullptr) {
        Choose_Idle_Anim();
        return;
      }
      const std::string sound = line->SpeechFile;
      const std::string text = line->Text;
      const bool replace = line->SkipBlend;
      Say_Text(text.c_str(), false, replace);
      Play_Line_Sound(sound.c_str());
      ForceReplace = replace;
      MouthEnd = -1;
      Play_Next_Gesture();
      return;
    }
    case 1: Play_Next_Gesture(); return;
    case 2: Choose_Walk_Anim(); return;
    case 3: Choose_Sit_Anim(); return;
    default:
      DEBUG_WARN(ANIMATION, "Unknown animation kind %d", AnimKind);
      AnimKind = 0;
      Choose_Idle_Anim();
      return;
  }
}

void AvatarClass::Choose_Walk_Anim() {
  IdlePicked = false;
  IdleTime = 0.0f;
  BoredCount = 0;
  FootstepCount = 0;
  if (MoveState == 0) {
    MoveState = 1;
  } else if (MoveState == 1) {
    ForceReplace = true;
  }
  const char* name = (MoveFlags & MOVE_BACKWARD) ? "walk_backward" : Running ? "run_forward" : "walk_forward";
  Set_Body_Anim(name);
  Key_Resting_Face();
}

void AvatarClass::Choose_Sit_Anim() {
  IdlePicked = false;
  if (SitState == 1) {
    Set_Body_Anim("sit_down");
    SitState = 3;
    Key_Resting_Face();
  } else if (SitState == 2) {
    Set_Body_Anim("stand_up");
    SitState = 0;
    Key_Resting_Face();
  }
  AnimKind = 0;
}

void AvatarClass::Advance_Channels(float dt) {
  for (int c = 0; c < 2; ++c) {
    HAnimClass* anim = Anim[c];
    if (anim == nullptr || AnimDone[c]) continue;
    const float rate = anim->Get_Frame_Rate();
    const float last = float(std::max(anim->Get_Frame_Count() - 1, 0));
    float end = last;
    bool finishes = true;
    const int mode = AnimStopMode[c];
    if (mode != -1) {
      const float target = (mode & STOP_AT_FRAME) ? AnimStop[c] : AnimStop[c] * last;
      end = target > last ? last : std::max(target, 0.0f);
      if (mode & STOP_KEEPS_GOING) finishes = false;
      if (mode & STOP_AT_ONCE) AnimFrame[c] = end;
    }
    const float step = rate * dt;
    if (AnimFrame[c] <= end) {
      AnimFrame[c] += step;
      if (AnimFrame[c] >= end) AnimFrame[c] = end;
    } else {
      AnimFrame[c] -= step;
      if (AnimFrame[c] <= end) AnimFrame[c] = end;
    }
    if (AnimFrame[c] == end && finishes) AnimDone[c] = true;

    if (c == 0 && Anim[1] == nullptr && MoveState != 2 && end > 0.0f) {
      const float x = AnimFrame[0] / end;
      if ((FootstepCount == 0 && x > 0.1f) || (FootstepCount == 1 && x > 0.6f)) {
        if (Running)
          Play_Running_Footstep(FootstepSurface, MotionTransform);
        else
          Play_Walking_Footstep(FootstepSurface, MotionTransform);
        FootstepCount = (FootstepCount == 0 && x > 0.6f) ? 2 : FootstepCount + 1;
      }
    }
  }

  if (Anim[0] != nullptr && Anim[1] != nullptr) {
    BlendLeft -= dt;
    if (BlendTime < EPSILON) {
      FAIL_IF(BlendTime < EPSILON);
      BlendTime = 0.5f;
    }
    const float s = std::clamp(BlendLeft / BlendTime, 0.0f, 1.0f);
    const float weight = Ease_In_Out(1.0f - s);
    BodyObj->Set_Animation(Anim[0], AnimFrame[0], Anim[1], AnimFrame[1], weight);
    if (BlendLeft < 0.0f) {
      Anim[0]->Release_Ref();
      Anim[0] = Anim[1];
      AnimFrame[0] = AnimFrame[1];
      AnimStop[0] = AnimStop[1];
      AnimStopMode[0] = AnimStopMode[1];
      AnimDone[0] = false;
      Anim[1] = nullptr;
      AnimFrame[1] = 0.0f;
      AnimStop[1] = 0.0f;
      AnimStopMode[1] = -1;
      AnimDone[1] = false;
      BlendTime = BlendLeft = 0.0f;
    }
  } else if (Anim[0] != nullptr) {
    BodyObj->Set_Animation(Anim[0], AnimFrame[0], RenderObjClass::ANIM_MODE_MANUAL);
    if (MouthEnd >= 1 && !GestureQueue.empty() && AnimFrame[0] > float(MouthEnd)) NewAnimPending = true;
  }
}

void AvatarClass::Advance_Head_Motion(float dt) {
  if (!HeadMotionOn) return;
  HeadMotionClock += dt;
  const int n = int(HeadMotionClock / HEAD_STEP_SECONDS);
  if (n <= 0) return;
  HeadMotionClock -= float(n) * HEAD_STEP_SECONDS;
  if (HeadMotionStep >= HeadMotionNextChange) {
    HeadMotionNextChange = HeadMotionStep + ProgramRandom.Get_Range(5, 30);
    HeadYawTarget = float(ProgramRandom.Get_Range(-10, 10));
    HeadPitchTarget = float(ProgramRandom.Get_Range(-5, 5));
  }
  ++HeadMotionStep;
  for (int i = 0; i < n; ++i) {
    HeadPitch = (HeadPitchTarget + HeadPitchOffset) * 0.05f + HeadPitch * 0.95f;
    HeadYaw = (HeadYawTarget + HeadYawOffset) * 0.05f + HeadYaw * 0.95f;
  }
  const int bone = BodyObj->Get_Bone_Index("K_Head");
  const char* found = BodyObj->Get_Bone_Name(bone);
  if (found == nullptr || strcasecmp(found, "K_Head") != 0) return;
  Matrix3x4 m = Matrix3x4::Identity;
  m.Rotate_Z(HeadYaw * DEG_TO_RAD);
  m.Rotate_Y(HeadPitch * DEG_TO_RAD);
  BodyObj->Take_Bone_Control(bone);
  BodyObj->Set_Controlled_Bone_Transform(bone, m, false);
}

// ---------------------------------------------------------------- moving

void AvatarClass::Move(float dt, bool long_frame) {
  LastMove = Vector3(0.0f, 0.0f, 0.0f);
  float accel = 30.0f * dt;
  if (Speed > 0.0f && Running) accel *= 2.5f;

  float turn = long_frame ? 0.0f : 2.0f * dt;
  if (!Waypoints.empty() && MoveState != 2) turn *= 3.0f;
  if (TurnRate < 0.25f) turn *= TurnRate * 4.0f;
  if (MoveFlags & TURN_POSITIVE)
    MotionTransform.Rotate_Z(turn);
  else if (MoveFlags & TURN_NEGATIVE)
    MotionTransform.Rotate_Z(-turn);

  const float tilt = long_frame ? 0.0f : TiltRate * dt;
  if (MoveFlags & TILT_DOWN)
    CameraTilt = std::max(CameraTilt - tilt, TILT_LOW);
  else if (MoveFlags & TILT_UP)
    CameraTilt = std::min(CameraTilt + tilt, TILT_HIGH);

  const float orbit = OrbitRate * 2.0f * dt;
  if (MoveFlags & ORBIT_DOWN)
    CameraOrbit -= orbit;
  else if (MoveFlags & ORBIT_UP)
    CameraOrbit += orbit;

  auto start_walk = [this]() {
    if (MoveState == 2 && SitState == 0) {
      MoveState = 0;
      NewAnimPending = true;
      AnimKind = 2;
    }
    return MoveState == 1;
  };
  if (MoveFlags & MOVE_FORWARD) {
    if (!start_walk()) return;
    Speed = std::min(Speed + accel, Running ? RUN_TOP_SPEED : WALK_TOP_SPEED);
  } else if (MoveFlags & MOVE_BACKWARD) {
    if (!start_walk()) return;
    Speed = std::max(Speed - accel, -WALK_TOP_SPEED);
  } else {
    if (Speed == 0.0f) return;
    Speed = Speed > 0.0f ? std::max(Speed - accel, 0.0f) : std::min(Speed + accel, 0.0f);
  }
  LastMove = MotionTransform.Get_X_Vector() * (Speed * dt);
  MotionTransform.Set_Translation(MotionTransform.Get_Translation() + LastMove);
}

void AvatarClass::Begin_Stop_Walking() {
  if (MoveState == 2) return;
  AnimKind = 0;
  MoveState = 2;
  NewAnimPending = true;
}

void AvatarClass::Move_Forward(bool keep_going) {
  if (!keep_going) {
    Begin_Stop_Walking();
    MoveFlags &= ~WALK_BITS;
  }
  MoveFlags |= MOVE_FORWARD;
}

void AvatarClass::Move_Backward(bool keep_going) {
  if (!keep_going) {
    Begin_Stop_Walking();
    MoveFlags &= ~WALK_BITS;
  }
  MoveFlags |= MOVE_BACKWARD;
}

void AvatarClass::Stop_Moving() {
  Begin_Stop_Walking();
  MoveFlags &= ~WALK_BITS;
}

void AvatarClass::Turn_Left(float rate) {
  TurnRate = rate;
  MoveFlags = (MoveFlags & ~TURN_NEGATIVE) | TURN_POSITIVE;
}

void AvatarClass::Turn_Right(float rate) {
  TurnRate = rate;
  MoveFlags = (MoveFlags & ~TURN_POSITIVE) | TURN_NEGATIVE;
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
  MoveFlags = (MoveFlags & ~ORBIT_UP) | ORBIT_DOWN;
}

void AvatarClass::Orbit_Camera_Right(float rate) {
  if (!CameraOrbitEnabled) return;
  OrbitRate = rate;
  MoveFlags = (MoveFlags & ~ORBIT_DOWN) | ORBIT_UP;
}

void AvatarClass::Stop_Camera_Orbit() { MoveFlags &= ~(ORBIT_DOWN | ORBIT_UP); }

void AvatarClass::Stop_All_Motion() {
  MoveFlags = 0;
  Speed = 0.0f;
  Begin_Stop_Walking();
}

void AvatarClass::Stop_Walking() { Begin_Stop_Walking(); }

void AvatarClass::Set_Running(bool on) {
  if (Running == on) return;
  Running = on;
  if (!(MoveFlags & MOVE_FORWARD)) return;
  Begin_Stop_Walking();
  if (SitState != 0) return;
  MoveState = 0;
  NewAnimPending = true;
  AnimKind = 2;
}

// ---------------------------------------------------------------- waypoints

void AvatarClass::Add_Waypoint(const Matrix3x4& m) {
  Waypoints.push_back(m);
  while (int(Waypoints.size()) > MAX_WAYPOINTS) Waypoints.pop_front();
}

void AvatarClass::Set_Waypoint(const Matrix3x4& m) {
  Waypoints.clear();
  Add_Waypoint(m);
}

void AvatarClass::Clear_Waypoints() { Waypoints.clear(); }

void AvatarClass::Steer_To_Waypoints() {
  const Vector3 figure_x = MotionTransform.Get_X_Vector();
  const Vector3 figure_y = MotionTransform.Get_Y_Vector();
  while (!Waypoints.empty()) {
    const Matrix3x4& point = Waypoints.front();
    const Vector3 d = point.Get_Translation() - MotionTransform.Get_Translation();
    const float r = d.Length();
    if (!std::isfinite(r)) {
      DEBUG_WARN(ANIMATION, "Dropped a waypoint that cannot be reached");
      Waypoints.pop_front();
      continue;
    }
    if (r < WAYPOINT_REACHED) {
      if (Waypoints.size() > 1) {
        Waypoints.pop_front();
        continue;
      }
      Begin_Stop_Walking();
      MoveFlags &= ~WALK_BITS;
      const float a = Vector3::Dot_Product(point.Get_Y_Vector(), figure_x);
      if (std::fabs(a) < ALIGNED) {
        MoveFlags &= ~(WALK_BITS | TURN_BITS);
        Waypoints.pop_front();
      } else {
        TurnRate = std::fabs(a);
        MoveFlags = (MoveFlags & ~(WALK_BITS | TURN_BITS)) | (a >= 0.0f ? TURN_NEGATIVE : TURN_POSITIVE);
      }
      return;
    }
    const Vector3 u = d * (1.0f / r);
    const float side = Vector3::Dot_Product(u, figure_y);
    const float ahead = Vector3::Dot_Product(u, figure_x);
    const float same = Vector3::Dot_Product(point.Get_X_Vector(), figure_x);
    float rate = std::fabs(side);
    if (ahead <= 0.0f && same >= 0.0f && r <= WAYPOINT_NEAR) {
      // The target lies close behind, facing the same way: back up to it.
      if (std::fabs(side) < 0.5f) {
        if (MoveFlags & MOVE_FORWARD) {
          if (r < WAYPOINT_NEAR) {
            Stop_Moving();
            MoveFlags |= MOVE_BACKWARD;
          } else {
            rate = 1.0f;
          }
        } else {
          MoveFlags |= MOVE_BACKWARD;
        }
      }
      TurnRate = rate;
      MoveFlags = (MoveFlags & ~TURN_BITS) | (side >= 0.0f ? TURN_NEGATIVE : TURN_POSITIVE);
    } else {
      if (std::fabs(side) < 0.5f) {
        if (MoveFlags & MOVE_BACKWARD) Stop_Moving();
        MoveFlags |= MOVE_FORWARD;
      }
      TurnRate = rate;
      MoveFlags = (MoveFlags & ~TURN_BITS) | (side >= 0.0f ? TURN_POSITIVE : TURN_NEGATIVE);
    }
    return;
  }
}

// ---------------------------------------------------------------- collision

bool AvatarClass::Collide_Move(RenderObjClass* obstacle) {
  if (obstacle == nullptr || LastMove.Length2() == 0.0f) return false;
  MotionTransform.Set_Translation(MotionTransform.Get_Translation() - LastMove);
  AlignedBoxClass local({0, 0, 0}, {0.5f, 0.5f, 1.0f});
  if (CollisionObj != nullptr) CollisionObj->Get_Local_Bounding_Box(local);
  local.Center.z += 0.1f;
  AlignedBoxClass box;
  MotionTransform.Transform_AABox(local.Center, local.Extent, &box.Center, &box.Extent);
  CastResult result;
  AlignedBoxSweepTestClass test(box, LastMove, &result, 0xFFFFFFFFu);
  const bool hit = obstacle->Cast_AABox(test) && result.Fraction < 1.0f;
  if (hit) {
    Vector3 n = obstacle->Get_Transform().Inverse_Rotate_Vector(result.Normal);
    n.z = 0.0f;
    if (n.Length2() > 0.0f) {
      n.Normalize();
      const float f = result.Fraction;
      LastMove += n * ((f - 1.0f) * Vector3::Dot_Product(LastMove, n) + 0.001f);
    }
  }
  MotionTransform.Set_Translation(MotionTransform.Get_Translation() + LastMove);
  return hit;
}

// ---------------------------------------------------------------- cameras

void AvatarClass::Get_Eye_Transform(Matrix3x4* out) {
  if (out == nullptr || BodyObj == nullptr) return;
  Set_Transform(MotionTransform);
  const Matrix3x4 root = Bone_Or_Object(BodyObj, "skel_reference");
  const Vector3 head = Bone_Or_Object(BodyObj, "K_HEAD").Get_Translation();
  const Vector3 x = root.Get_X_Vector();
  *out = root;
  out->Rotate_Y(CameraTilt);
  Vector3 position = root.Get_Translation() + x * 0.5f;
  position.z = head.z + 0.2f + x.z * 0.5f;
  out->Set_Translation(position);
}

void AvatarClass::Get_Camera_Transform(Matrix3x4* out) {
  if (out == nullptr || BodyObj == nullptr) return;
  if (!CameraOrbitEnabled) {
    Get_Eye_Transform(out);
    return;
  }
  Set_Transform(MotionTransform);
  Matrix3x4 m = Bone_Or_Object(BodyObj, "skel_reference");
  Vector3 position = m.Get_Translation();
  position.z += HeadHeight + 2.0f;
  m.Set_Translation(position);
  m.Rotate_Z(CameraOrbit);
  m.Set_Translation(m.Get_Translation() - m.Get_X_Vector() * 11.0f);
  m.Rotate_Y(CameraTilt + 0.3f);
  *out = m;
}

void AvatarClass::Get_Face_Camera(Matrix3x4* out, bool close) {
  if (out == nullptr) {
    FAIL_IF(out == nullptr);
    return;
  }
  if (BodyObj == nullptr) return;
  Set_Transform(MotionTransform);
  const Matrix3x4 figure = Get_Transform();
  const float rise = Bone_Or_Object(BodyObj, "K_HEAD").Get_Translation().z - Bone_Or_Object(BodyObj, "skel_reference").Get_Translation().z -
                     (close ? 0.5f : 1.0f);
  Matrix3x4 m = figure;
  m.Rotate_X(PI * 0.5f);
  m.Rotate_Y(PI * 0.5f);
  m.Set_Translation(figure.Get_Translation() + figure.Get_Z_Vector() * rise + figure.Get_X_Vector() * (close ? 3.5f : 5.0f));
  *out = m;
}

void AvatarClass::Get_Conversation_Camera(Matrix3x4* out, RenderObjClass* other) {
  if (out == nullptr || other == nullptr || BodyObj == nullptr) return;
  Set_Transform(MotionTransform);
  const Vector3 a = Bone_Or_Object(BodyObj, "skel_reference").Get_Translation();
  AvatarClass* other_figure = dynamic_cast<AvatarClass*>(other);
  if (other_figure != nullptr) other_figure->Set_Transform(other_figure->MotionTransform);
  RenderObjClass* other_body = other_figure != nullptr && other_figure->Peek_Body() != nullptr ? other_figure->Peek_Body() : other;
  const Vector3 b = Bone_Or_Object(other_body, "skel_reference").Get_Translation();
  const Vector3 mid = (a + b) * 0.5f;
  Vector3 u = mid - a;
  if (u.Length2() > 0.0f) u.Normalize();
  const Vector3 c = a + Vector3(u.y, -u.x, 0.0f) * 3.5f - u * 3.5f + Vector3(0.0f, 0.0f, 8.5f);
  Vector3 l = Vector3(mid.x, mid.y, mid.z + 7.0f) - c;
  if (l.Length2() > 0.0f) l.Normalize();
  const Vector3 y(-l.y, l.x, 0.0f);
  const Vector3 z(-l.x * l.z, -l.y * l.z, l.x * l.x + l.y * l.y);
  Matrix3x4 m(l.x, y.x, z.x, c.x, l.y, y.y, z.y, c.y, l.z, y.z, z.z, c.z);
  m.Re_Orthogonalize();
  m.Set_Translation(c);
  *out = m;
}

void AvatarClass::Get_Previous_Transform(Matrix3x4* out) const {
  if (out == nullptr) return;
  *out = MotionTransform;
  out->Set_Translation(MotionTransform.Get_Translation() - LastMove);
}

// ---------------------------------------------------------------- stops and personality animations

void AvatarClass::Play_Personality_Anim(int index, float stop, int stop_mode) {
  if (!Get_NLP()) {
    FAIL_IF(!Get_NLP());
    return;
  }
  PersonalityManagerClass* manager = PersonalityManagerClass::Get_Instance();
  const PersonalityClass* personality = manager != nullptr ? manager->Get_Personality(Desc.personality) : nullptr;
  if (!personality) {
    FAIL_IF(!personality);
    return;
  }
  const std::vector<PersonalityAnim>& anims = personality->Get_Anims();
  const PersonalityAnim* anim = index >= 0 && index < int(anims.size()) ? &anims[size_t(index)] : nullptr;
  if (!anim) {
    FAIL_IF(!anim);
    return;
  }
  Play_Body_Anim_Number(anim->AnimNumber);
  Set_Anim_Stop(stop, stop_mode);
}

void AvatarClass::Set_Anim_Stop(float stop, int stop_mode) {
  const int c = Anim[1] != nullptr ? 1 : 0;
  if (Anim[c] == nullptr) {
    G_ASSERT(false);
    return;
  }
  if (!std::isfinite(stop)) {
    DEBUG_WARN(ANIMATION, "Ignored a stop point that is not a number");
    return;
  }
  if (stop >= 0.0f) {
    AnimStop[c] = stop;
  } else {
    AnimStop[c] = AnimFrame[c];
    stop_mode |= STOP_AT_FRAME;
  }
  AnimStopMode[c] = stop_mode;
}

bool AvatarClass::Has_Anim_Stop() const { return AnimStopMode[Anim[1] != nullptr ? 1 : 0] != -1; }

void AvatarClass::Queue_All_Gestures() {
  for (int gesture = 1; gesture <= GESTURE_PREVIEW_COUNT; ++gesture) Queue_Gesture(gesture, "", 0);
  AnimKind = 1;
}
