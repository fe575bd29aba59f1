// AvatarClass: choosing and starting body animations.

#include <algorithm>

#include "Qflib/random.h"
#include "app/Client/avatar.h"
#include "app/Client/avatar_assets.h"
#include "app/Client/nlp.h"
#include "app/dbgmgr/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/audio/sound_effect.h"
#include "engine/models/hanim.h"

using namespace avatar_assets;

namespace {
// Longest cross-fade between two body animations; a shorter clip cuts it down.
constexpr float BLEND_SECONDS = 0.5f;
constexpr float RATE_EPSILON = 0.0001f;
constexpr int BORED_KINDS = 4;
}  // namespace

void AvatarClass::Set_Body_Anim(const char* name) { Play_Body_Anim_Number(PlayerNLP ? PlayerNLP->Get_Body_Anim(name) : 0); }

// Channel 0 holds the running animation and channel 1 the one being blended in. An empty channel 0
// or ForceReplace puts the new clip straight into channel 0, without a blend.
void AvatarClass::Play_Body_Anim_Number(int number) {
  const int target = (Anim[0] == nullptr || ForceReplace) ? 0 : 1;
  if (target == 0 && Anim[1] != nullptr) {
    Anim[1]->Release_Ref();
    Anim[1] = nullptr;
  }
  if (Anim[target] != nullptr) Anim[target]->Release_Ref();
  Anim[target] = nullptr;
  AnimDone[target] = false;
  AnimFrame[target] = 0.0f;
  AnimStop[target] = 0.0f;
  AnimStopMode[target] = -1;
  const char* skeleton = Default_Skeleton(Desc.gender);
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  // Personality 2 and number 7 give the ending ".ABANIM02-07". Without a skeleton the name stays
  // empty and nothing is looked up.
  const std::string anim_name = skeleton ? Format("%s.ABANIM%02d-%02d", skeleton, int(Desc.personality), number) : std::string();
  if (assets != nullptr && !anim_name.empty()) Anim[target] = assets->Get_HAnim(anim_name.c_str());
  if (Anim[target] == nullptr) {
    DEBUG_WARN(ANIMATION, "Cannot Find Gesture Animation file %s for gender %d, persoanlity %d", anim_name.c_str(), int(Desc.gender),
               int(Desc.personality));
    // Nothing to play: an empty first channel counts as finished, so that the next choice comes.
    if (target == 0) AnimDone[0] = true;
  }
  if (target == 1 && Anim[1] != nullptr) {
    BlendTime = BLEND_SECONDS;
    // Guards the division, then keeps the blend within the clip: 10 frames at 30 per second give
    // 0.33 s, not 0.5.
    if (Anim[1]->Get_Frame_Rate() > RATE_EPSILON) {
      BlendTime = std::min(BlendTime, float(Anim[1]->Get_Frame_Count()) / Anim[1]->Get_Frame_Rate());
    }
    BlendLeft = BlendTime;
  } else if (target == 0) {
    BlendTime = 0.0f;
    BlendLeft = 0.0f;
  }
  // The request to replace holds for one call; the next one blends again.
  ForceReplace = false;
}

void AvatarClass::Choose_Idle_Anim() {
  const int bored = Bored_Time();
  IdlePicked = true;
  if (SpeechSound != nullptr) {
    SpeechSound->Stop(true);
    SpeechSound->Release_Ref();
    SpeechSound = nullptr;
  }
  std::string name;
  if (SitState != 0) {
    name = "sit_breathe";
  } else if (IdleTime > float(bored + BoredOffset)) {
    // Four numbered picks are followed by one plain "bored", which restarts the count.
    if (BoredCount < BORED_KINDS) {
      name = Format("bored%d", ProgramRandom.Get_Range(1, BORED_KINDS));
      ++BoredCount;
    } else {
      name = "bored";
      BoredCount = 0;
    }
    IdleTime = 0.0f;
    // With a Bored_Time of 20, the next threshold falls between 20 and 30.
    BoredOffset = ProgramRandom.Get_Range(0, bored / 2);
    HeadYawTarget = HeadPitchTarget = HeadYawOffset = HeadPitchOffset = 0.0f;
  } else if (StandStill) {
    name = "stand_still";
  } else if (LastBreathe == 1) {
    int n = 1;
    // About three draws in ten go on, so the odds are roughly 70% breathe1, 21% breathe2, 6%
    // breathe3 and 3% breathe4.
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
  // Must follow the body animation, whose length sets where the face keys go.
  Key_Resting_Face();
}
