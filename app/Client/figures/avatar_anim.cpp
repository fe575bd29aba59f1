// AvatarClass: the per-frame update, the two body channels and their blend, the choice of the next
// animation, footsteps and head motion.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "Qflib/random.h"
#include "app/Audio/footsteps.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/figures/avatar_assets.h"
#include "app/Client/figures/nlp.h"
#include "base/report/debug_report.h"
#include "app/shared/personality.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/math/qfmath.h"
#include "engine/models/hanim.h"

using namespace avatar_assets;

namespace {
// This is the longest blend between two animations. Play_Body_Anim_Number shortens it for a brief
// animation, and Advance_Channels falls back on it when a blend has no length.
constexpr float BLEND_SECONDS = 0.5f;
constexpr int BORED_KINDS = 4;
constexpr int ALL_GESTURES = 60;
// The head moves in fixed steps of this length, twenty a second, so its easing does not depend on
// the frame rate.
constexpr float HEAD_STEP_SECONDS = 0.05f;
constexpr float DEGREES = std::numbers::pi_v<float> / 180.0f;

// (1 - cos(pi x)) / 2 between 0 and 1.
float Ease_In_Out(float x) {
  if (x <= 0.0f) return 0.0f;
  if (x >= 1.0f) return 1.0f;
  return (1.0f - std::cos(std::numbers::pi_v<float> * x)) * 0.5f;
}

unsigned Low_Bits(const void* p) { return unsigned(reinterpret_cast<uintptr_t>(p)); }
}  // namespace

// ---------------------------------------------------------------- starting animations

void AvatarClass::Set_Body_Anim(const char* name) { Play_Body_Anim_Number(PlayerNLP ? PlayerNLP->Get_Body_Anim(name) : 0); }

// Channel 0 holds the animation that plays, channel 1 the one being blended in. With channel 0
// empty or ForceReplace set, the new animation starts in channel 0 at once. Otherwise it goes into
// channel 1, and Advance_Channels moves it down to channel 0 when the blend ends. ForceReplace
// counts for one call and is cleared at the end.
void AvatarClass::Play_Body_Anim_Number(int number) {
  const int target = (Anim[0] == nullptr || ForceReplace) ? 0 : 1;
  // A direct start also drops a blend under way, or the old channel 1 would blend over the new
  // animation.
  if (target == 0 && Anim[1] != nullptr) {
    Anim[1]->Release_Ref();
    Anim[1] = nullptr;
  }
  if (Anim[target] != nullptr) Anim[target]->Release_Ref();
  Anim[target] = nullptr;
  AnimDone[target] = false;
  AnimFrame[target] = 0.0f;
  AnimStop[target] = 0.0f;
  // A mode of -1 means no stop is set, and the channel runs to its last frame.
  AnimStopMode[target] = -1;
  const char* skeleton = Default_Skeleton(Desc.gender);
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  // Personality 3 and number 7 give "<skeleton>.ABANIM03-07".
  const std::string name = skeleton ? Format("%s.ABANIM%02d-%02d", skeleton, int(Desc.personality), number) : std::string();
  if (assets != nullptr && !name.empty()) Anim[target] = assets->Get_HAnim(name.c_str());
  if (Anim[target] == nullptr) {
    DEBUG_WARN(ANIMATION, "Cannot Find Gesture Animation file %s for gender %d, persoanlity %d", name.c_str(), int(Desc.gender),
               int(Desc.personality));
    // Nothing to play: an empty first channel counts as finished, so the next choice still comes.
    if (target == 0) AnimDone[0] = true;
  }
  if (target == 1) {
    BlendTime = BLEND_SECONDS;
    // The blend may not outlast the new animation: 10 frames at 30 a second give 0.33 seconds
    // instead of 0.5. A frame rate near zero skips the division and keeps the full time.
    if (Anim[1] != nullptr && Anim[1]->Get_Frame_Rate() > QFMATH_EPSILON) {
      BlendTime = std::min(BlendTime, float(Anim[1]->Get_Frame_Count()) / Anim[1]->Get_Frame_Rate());
    }
    BlendLeft = BlendTime;
  } else {
    BlendTime = 0.0f;
    BlendLeft = 0.0f;
  }
  ForceReplace = false;
}

// The index is a place in the personality's own list, and the entry there gives the animation
// number. The stop is set after the start, because starting an animation clears the stop of its
// channel.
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
  const PersonalityAnim* anim = index >= 0 && index < personality->Get_Anim_Count() ? &personality->Get_Anims()[size_t(index)] : nullptr;
  if (!anim) {
    FAIL_IF(!anim);
    return;
  }
  Play_Body_Anim_Number(anim->AnimNumber);
  Set_Anim_Stop(stop, stop_mode);
}

// The stop goes to the newest animation, which is channel 1 during a blend and channel 0
// otherwise. A stop of zero or more is a fraction of the last frame, unless the mode holds
// STOP_AT_FRAME, which makes it a frame number.
void AvatarClass::Set_Anim_Stop(float stop, int stop_mode) {
  const int channel = Anim[1] != nullptr ? 1 : 0;
  if (Anim[channel] == nullptr) {
    G_ASSERT(false);
    return;
  }
  if (stop >= 0.0f) {
    AnimStop[channel] = stop;
  } else {
    // A negative stop holds the animation where it is now. What is stored is a frame number, so
    // the flag has to go with it, or Advance_Channels would multiply it by the last frame.
    AnimStop[channel] = AnimFrame[channel];
    stop_mode |= STOP_AT_FRAME;
  }
  AnimStopMode[channel] = stop_mode;
}

bool AvatarClass::Has_Anim_Stop() const { return AnimStopMode[Anim[1] != nullptr ? 1 : 0] != -1; }

// ---------------------------------------------------------------- choosing

void AvatarClass::Choose_Idle_Anim() {
  const int bored = Bored_Time();
  IdlePicked = true;
  Stop_Speech_Sound();
  std::string name;
  if (SitState != 0) {
    name = "sit_breathe";
  } else if (IdleTime > float(bored + BoredOffset)) {
    // Four numbered picks come first, then one plain "bored", which starts the count again.
    // Choose_Walk_Anim also sets the count back to zero.
    if (BoredCount < BORED_KINDS) {
      name = Format("bored%d", ProgramRandom.Get_Range(1, BORED_KINDS));
      ++BoredCount;
    } else {
      name = "bored";
      BoredCount = 0;
    }
    IdleTime = 0.0f;
    // A new random delay keeps the bored animations from coming at even intervals. With a
    // Bored_Time of 20, the next one needs more than 20 seconds of idling plus a draw from 0 to
    // 10.
    BoredOffset = ProgramRandom.Get_Range(0, bored / 2);
    HeadYawTarget = HeadPitchTarget = HeadYawOffset = HeadPitchOffset = 0.0f;
  } else if (StandStill) {
    name = "stand_still";
  } else if (LastBreathe == 1) {
    int n = 1;
    while (ProgramRandom.Get_Range(0, 1000) * 0.001f >= 0.7f) {
      if (++n > 3) {
        n = 4;
        break;
      }
    }
    name = Format("breathe%d", n);
    LastBreathe = n;
  } else {
    name = "breathe1";
    LastBreathe = 1;
  }
  Set_Body_Anim(name.c_str());
  Key_Resting_Face();
}

// Clearing FootstepCount lets Advance_Channels sound both steps of the new walk cycle. Clearing
// the idle time and bored count makes boredom start over after the walk.
void AvatarClass::Choose_Walk_Anim() {
  IdlePicked = false;
  IdleTime = 0.0f;
  BoredCount = 0;
  FootstepCount = 0;
  // The first cycle blends in from whatever played before. Later cycles set ForceReplace, so the
  // walk starts again in channel 0 without a blend, and footsteps, which are silent during a
  // blend, are not held up.
  if (MoveState == 0) {
    MoveState = 1;
  } else if (MoveState == 1) {
    ForceReplace = true;
  }
  Set_Body_Anim((MoveFlags & MOVE_BACKWARD) ? "walk_backward" : Running ? "run_forward" : "walk_forward");
  Key_Resting_Face();
}

// SitState 1 asks to sit and becomes 3, the seated state; 2 asks to stand and becomes 0. AnimKind
// goes back to 0, so the choice after this animation is an idle one, which is "sit_breathe" as
// long as SitState is not 0.
void AvatarClass::Choose_Sit_Anim() {
  IdlePicked = false;
  if (SitState == 1) {
    Set_Body_Anim("sit_down");
    Key_Resting_Face();
    SitState = 3;
  } else if (SitState == 2) {
    Set_Body_Anim("stand_up");
    Key_Resting_Face();
    SitState = 0;
  }
  AnimKind = 0;
}

// With AnimKind 1, Choose_Next_Anim takes its animations from Play_Next_Gesture, which works with
// this queue.
void AvatarClass::Queue_All_Gestures() {
  for (int g = 1; g <= ALL_GESTURES; ++g) GestureQueue.push_back({g, std::string(), 0});
  AnimKind = 1;
}

bool AvatarClass::Play_Gesture(const char* name, float value, int mode) {
  if (name == nullptr || !PlayerNLP) {
    FAIL_IF(!PlayerNLP);
    return false;
  }
  // Animation numbers start at 1: 0 is the mapper's answer (with its report) for a name it lacks.
  const int number = PlayerNLP->Get_Body_Anim(name);
  if (number <= 0) return false;
  Play_Body_Anim_Number(number);
  if (Anim[Anim[1] != nullptr ? 1 : 0] == nullptr) {
    GestureActive = false;
    return false;
  }
  // GestureActive has to be set before the value, since Set_Gesture_Value ignores calls while no
  // gesture is active.
  GestureActive = true;
  AnimKind = ANIM_KIND_GESTURE;
  Set_Gesture_Value(value, mode);
  return true;
}

// A value from 0 to 1 is the point of the gesture to move to, and a negative one ends it. In mode
// 2 the channel does not count as done on arrival, so the pose is held until another value or
// animation comes. In other modes arrival finishes the gesture.
void AvatarClass::Set_Gesture_Value(float value, int mode) {
  if (!GestureActive) return;
  if (value < 0.0f) {
    // Back to the idle animations on the next update.
    GestureActive = false;
    // AnimKind is only reset while it still means a gesture, so a walk or sit asked for in the
    // meantime is kept.
    if (AnimKind == ANIM_KIND_GESTURE) AnimKind = 0;
    NewAnimPending = true;
    return;
  }
  const int channel = Anim[1] != nullptr ? 1 : 0;
  if (Anim[channel] == nullptr) return;
  AnimStop[channel] = std::clamp(value, 0.0f, 1.0f);
  AnimStopMode[channel] = mode == 2 ? STOP_KEEPS_GOING : 0;
  // Clearing the done mark lets a channel that had stopped move again, forwards or backwards, to
  // the new value.
  AnimDone[channel] = false;
}

// No choice is made during a blend, and a pending request stays set until the blend is over. After
// that a request acts at once, while without one the animation in channel 0 must have finished.
void AvatarClass::Choose_Next_Anim() {
  if (Anim[1] != nullptr) return;
  if (NewAnimPending) {
    NewAnimPending = false;
    SpeechOverrun = 0;
  } else if (!AnimDone[0] || (Anim[0] == nullptr && AnimKind == 0)) {
    return;
  }
  switch (AnimKind) {
    case 0:
      // In this mode the figure stops updating when its next choice would be an idle one.
      // Update_Animation then returns at its first check until the mode is changed.
      if (UpdateMode == UPDATE_UNTIL_IDLE) {
        UpdateMode = UPDATE_OFF;
        return;
      }
      if (!Speak_Next_Tutorial_Line()) Choose_Idle_Anim();
      break;
    case 1: Play_Next_Gesture(); break;
    case 2: Choose_Walk_Anim(); break;
    case 3: Choose_Sit_Anim(); break;
    case ANIM_KIND_GESTURE:
      // A gesture played once has ended.
      GestureActive = false;
      AnimKind = 0;
      Choose_Idle_Anim();
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- the update

void AvatarClass::Update_Animation() {
  if (UpdateMode == UPDATE_OFF) return;
  const int frame_id = int(QF3D::Get_Frame_Count());
  // The work is done once per rendered frame however often this is called, or the same frame time
  // would be added twice.
  if (LastFrameId == frame_id) return;
  LastFrameId = frame_id;
  if (!BodyObj || !HeadObj || !PlayerNLP) {
    DEBUG_WARN(ANIMATION, "Invalid avatar objects (%x %x %x)", Low_Bits(BodyObj), Low_Bits(HeadObj), Low_Bits(PlayerNLP.get()));
    return;
  }
  Steer_To_Waypoints();
  const float frame_seconds = float(QF3D::Get_Frame_Time()) * 0.001f;
  Update_Teleport_Effect(frame_seconds);
  const bool long_frame = frame_seconds > 1.0f;
  // After a long stall the animation moves on by one second at most. A frame of 2500 ms gives the
  // teleport effect 2.5 seconds and the rest 1.0, and long_frame tells Apply_Motion that time was
  // cut.
  const float dt = std::min(frame_seconds, 1.0f);
  if (SelfDriven && (MoveFlags != 0 || Speed != 0.0f)) Apply_Motion(dt, long_frame);
  if (!TransformLocked) Set_Transform(MotionTransform);
  // Idle time grows only for a standing figure with head motion on and AnimKind 0. These three
  // flags clear it outright, so Choose_Idle_Anim does not reach its bored case.
  if (StandStill || NeverBored || !IdleAccumulation) {
    IdleTime = 0.0f;
  } else if (AnimKind == 0 && SitState == 0 && HeadMotionOn) {
    IdleTime += dt;
  }
  // Release_Morph_Sources clears this flag, and morphs stop advancing from then on.
  if (MorphSourcesHeld) Advance_Morphs(dt);
  Remind_Tutorial(dt);
  Advance_Channels(dt);
  Update_Head_Motion(dt);
  Choose_Next_Anim();
}

// Each channel moves toward its end frame, footsteps are sounded from channel 0, and the body gets
// either both channels with a weight or channel 0 alone. When a blend runs out, channel 1 becomes
// channel 0.
void AvatarClass::Advance_Channels(float dt) {
  float end0 = 0.0f;
  for (int ch = 0; ch < 2; ++ch) {
    HAnimClass* anim = Anim[ch];
    if (anim == nullptr) continue;
    const float last = float(std::max(anim->Get_Frame_Count() - 1, 0));
    float end = last;
    bool sets_done = true;
    const int mode = AnimStopMode[ch];
    if (mode != -1) {
      // With 31 frames the last is 30, so a stop of 0.5 means frame 15, while with STOP_AT_FRAME
      // the number is taken as it is. Both are held between 0 and the last frame.
      const float target = (mode & STOP_AT_FRAME) ? AnimStop[ch] : AnimStop[ch] * last;
      end = target > last ? last : std::max(target, 0.0f);
      if (mode & STOP_KEEPS_GOING) sets_done = false;
      if (mode & STOP_AT_ONCE) AnimFrame[ch] = end;
    }
    // The end is kept even when the channel is already done, because the footstep test below
    // divides by it.
    if (ch == 0) end0 = end;
    if (AnimDone[ch]) continue;
    const float step = anim->Get_Frame_Rate() * dt;
    float& frame = AnimFrame[ch];
    bool reached = false;
    // The frame may run either way. From frame 20 to an end of 15 with a step of 3 it goes to 17,
    // then to 14, and is set to 15.
    if (frame < end) {
      frame += step;
      reached = frame >= end;
    } else if (frame > end) {
      frame -= step;
      reached = frame <= end;
    } else {
      reached = true;
    }
    if (reached) {
      frame = end;
      if (sets_done) AnimDone[ch] = true;
    }
  }

  if (Anim[1] == nullptr && MoveState != 2 && Anim[0] != nullptr && end0 > 0.0f) {
    const float x = AnimFrame[0] / end0;
    // The feet land at 10% and 60% of the cycle. If a slow frame jumps straight to 70%, one step
    // sounds and the count goes to 2, so the second is not played right behind it.
    if ((FootstepCount == 0 && x > 0.1f) || (FootstepCount == 1 && x > 0.6f)) {
      if (Running) {
        Play_Running_Footstep(FootstepSurface, MotionTransform);
      } else {
        Play_Walking_Footstep(FootstepSurface, MotionTransform);
      }
      FootstepCount = (FootstepCount == 0 && x <= 0.6f) ? 1 : 2;
    }
  }

  if (BodyObj == nullptr) return;
  if (Anim[0] != nullptr && Anim[1] != nullptr) {
    BlendLeft -= dt;
    if (BlendTime < QFMATH_EPSILON) {
      FAIL_IF(BlendTime < QFMATH_EPSILON);
      BlendTime = BLEND_SECONDS;
    }
    // s falls from 1 to 0 as the blend runs out, and the eased rest is the weight of channel 1.
    // With 0.125 of 0.5 seconds left, s is 0.25 and the weight is about 0.85.
    const float s = std::clamp(BlendLeft / BlendTime, 0.0f, 1.0f);
    BodyObj->Set_Animation(Anim[0], AnimFrame[0], Anim[1], AnimFrame[1], Ease_In_Out(1.0f - s));
    if (BlendLeft < 0.0f) {
      // Only the old animation is released. The reference held by channel 1 passes to channel 0,
      // so Anim[1] is cleared without a release.
      Anim[0]->Release_Ref();
      Anim[0] = Anim[1];
      AnimFrame[0] = AnimFrame[1];
      AnimStop[0] = AnimStop[1];
      AnimStopMode[0] = AnimStopMode[1];
      AnimDone[0] = false;
      Anim[1] = nullptr;
      AnimDone[1] = false;
      AnimFrame[1] = 0.0f;
      AnimStop[1] = 0.0f;
      AnimStopMode[1] = -1;
      BlendTime = BlendLeft = 0.0f;
    }
  } else if (Anim[0] != nullptr) {
    BodyObj->Set_Animation(Anim[0], AnimFrame[0], 0);
    // While gestures wait in the queue, passing MouthEnd asks for the next one without waiting for
    // the animation to end. A MouthEnd below 1 turns this off.
    if (MouthEnd >= 1 && !GestureQueue.empty() && AnimFrame[0] > float(MouthEnd)) NewAnimPending = true;
  }
}

void AvatarClass::Update_Head_Motion(float dt) {
  if (!HeadMotionOn) return;
  HeadMotionClock += dt;
  // Only whole steps are taken, and the rest stays on the clock: 0.12 seconds give two steps and
  // leave 0.02.
  const int n = int(HeadMotionClock / HEAD_STEP_SECONDS);
  if (n <= 0) return;
  HeadMotionClock -= float(n) * HEAD_STEP_SECONDS;
  // HeadMotionStep rises once per update that takes a step, not once per step, so the wait of 5 to
  // 30 is counted in such updates.
  if (HeadMotionStep >= HeadMotionNextChange) {
    HeadMotionNextChange = HeadMotionStep + ProgramRandom.Get_Range(5, 30);
    HeadYawTarget = float(ProgramRandom.Get_Range(-10, 10));
    HeadPitchTarget = float(ProgramRandom.Get_Range(-5, 5));
  }
  ++HeadMotionStep;
  for (int i = 0; i < n; ++i) {
    // Each step goes 5% of the way to the target plus its offset. From 0 toward 10 the yaw becomes
    // 0.5, then 0.975, and so slows as it gets near.
    HeadPitch = (HeadPitchTarget + HeadPitchOffset) * 0.05f + HeadPitch * 0.95f;
    HeadYaw = (HeadYawTarget + HeadYawOffset) * 0.05f + HeadYaw * 0.95f;
  }
  if (BodyObj == nullptr) return;
  // The lookup answers the root for a missing bone; a body without a head bone keeps its root still.
  const int bone = BodyObj->Get_Bone_Index("K_Head");
  if (bone <= 0) return;
  // The bone has to be under control before its transform is set. Build_Body gives the control
  // back before it drops the body.
  BodyObj->Take_Bone_Control(bone);
  Matrix3x4 m = Matrix3x4::Identity;
  m.Rotate_Z(HeadYaw * DEGREES);
  m.Rotate_Y(HeadPitch * DEGREES);
  BodyObj->Set_Controlled_Bone_Transform(bone, m, false);
}
