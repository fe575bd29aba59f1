// AvatarClass: construction, building, the render-object operations and destruction.

#include "app/Client/figures/avatar.h"

#include <algorithm>

#include "Qflib/random.h"
#include "app/Client/figures/avatar_assets.h"
#include "app/Client/figures/nlp.h"
#include "base/report/debug_report.h"
#include "app/shared/personality.h"
#include "engine/models/hanim.h"
#include "engine/models/hmorph.h"

using namespace avatar_assets;

namespace {

// Builds, copies, draws and destroys a composite figure whose shown parts hang on one body object.
// Construction either builds at once or waits for Build; both run Build_Figure, which loads the
// personality, makes the model, applies the morph weights for a player, then picks an idle
// animation and clothing materials. After that the render-object calls mostly forward to the body,
// and a null body makes them do nothing or return a neutral value. MotionTransform is the figure's
// own record of where it stands, and Render applies it again on each draw. Parts are reference
// counted, so the copy constructor adds references and the destructor gives them up.
constexpr const char* GENDER_PREFIX[AVATAR_GENDER_COUNT] = {"AM", "AF"};
constexpr const char* RACE_LETTER[AVATAR_RACE_COUNT] = {"T", "O", "K"};
constexpr const char* DEFAULT_SKELETON[AVATAR_GENDER_COUNT] = {"AMDEFAULTSKEL", "AFDEFAULTSKEL"};
// Indexed by AttachmentType, so the order must follow that enum; a new slot needs its text here in
// the same position.
constexpr const char* ATTACHMENT_TEXT[AvatarClass::ATTACH_COUNT] = {"HAIR", "EAR", "GOGGLE", "BEARD"};

template <class T>
void Add_Ref_Of(T* object) {
  if (object != nullptr) object->Add_Ref();
}

// Takes the pointer by reference and clears it, so a second call on the same member does nothing.
template <class T>
void Release_Ref_Of(T*& object) {
  if (object != nullptr) object->Release_Ref();
  object = nullptr;
}

}  // namespace

const char* AvatarClass::Gender_Prefix(int gender) {
  return gender >= 0 && gender < AVATAR_GENDER_COUNT ? GENDER_PREFIX[gender] : nullptr;
}
const char* AvatarClass::Race_Letter(int race) { return race >= 0 && race < AVATAR_RACE_COUNT ? RACE_LETTER[race] : nullptr; }
const char* AvatarClass::Default_Skeleton(int gender) {
  return gender >= 0 && gender < AVATAR_GENDER_COUNT ? DEFAULT_SKELETON[gender] : nullptr;
}
// Yields an empty string outside the table, unlike the three lookups above, which yield null and
// need a check by the caller.
const char* AvatarClass::Attachment_Text(int type) { return type >= 0 && type < ATTACH_COUNT ? ATTACHMENT_TEXT[type] : ""; }

// Seeds the weights in effect from the description even when nothing is built yet, so they hold
// usable values before Build runs.
AvatarClass::AvatarClass(const AvatarDescClass& desc, bool build, bool keep_morph_sources, EnvironmentMapManagerClass* env_maps)
    : Desc(desc) {
  std::copy(Desc.body_weight, Desc.body_weight + MORPH_COUNT, CurrentBodyWeights);
  std::copy(Desc.head_weight, Desc.head_weight + MORPH_COUNT, CurrentHeadWeights);
  if (!build) return;
  Build_Figure(env_maps);
  // The sources survive only when the caller asks for them and the figure is the player's type; a
  // non-player figure has no morphs, so asking has no effect there.
  if (!(keep_morph_sources && Is_Player())) Release_Morph_Sources();
}

void AvatarClass::Build_Figure(EnvironmentMapManagerClass* env_maps) {
  if (PlayerNLP != 0) {
    FAIL_IF(PlayerNLP != 0);
  } else {
    PlayerNLP = std::make_unique<NLPClass>();
    PlayerNLP->Load(Desc.personality, Desc.nlp);
  }
  const int bored = Bored_Time();
  // Spreads out the bored moments of different figures: a delay of 30 seconds gives a random
  // offset between 0 and 15. The division is on integers, so 31 gives the same range.
  BoredOffset = ProgramRandom.Get_Range(0, bored / 2);
  Build_Model();
  // The model must exist before this point, because the morph calls reshape its meshes. Both
  // morphs go straight to their targets, so the figure never shows a gradual change on its first
  // frames.
  if (Is_Player()) {
    Set_Body_Weights(Desc.body_weight);
    Set_Head_Weights(Desc.head_weight);
    Update_Body_Morph(true, 0);
    Update_Head_Morph(true, 0);
  }
  Choose_Idle_Anim();
  Update_Clothing_Materials(env_maps);
  Built = true;
}

int AvatarClass::Bored_Time() const {
  PersonalityManagerClass* manager = PersonalityManagerClass::Get_Instance();
  const PersonalityClass* personality = manager != nullptr ? manager->Get_Personality(Desc.personality) : nullptr;
  // Clamped at 0 so that a negative delay can't hand the random range in Build_Figure an upper
  // bound below its lower one.
  return std::max(0, personality != nullptr ? personality->Get_Fidget_Delay() : PersonalityClass::DEFAULT_FIDGET_DELAY);
}

void AvatarClass::Build() {
  // A figure already built keeps its morph sources too, since the return comes before they are
  // released.
  if (Built) return;
  Build_Figure(nullptr);
  Release_Morph_Sources();
}

AvatarClass* AvatarClass::Build_And_Add_Ref() {
  Build();
  Add_Ref();
  return this;
}

// The copy shares the render objects and animations of the source instead of cloning them. The
// list copies plain pointers and the body then adds one reference for each, so a new counted
// pointer member needs both steps. SpeechSound is left out and starts null, so the copy holds no
// playing sound.
AvatarClass::AvatarClass(const AvatarClass& source)
    : CompositeRenderObjClass(source),
      Desc(source.Desc),
      HeadAnim(source.HeadAnim),
      AnimDone{source.AnimDone[0], source.AnimDone[1]},
      AnimFrame{source.AnimFrame[0], source.AnimFrame[1]},
      AnimStop{source.AnimStop[0], source.AnimStop[1]},
      AnimStopMode{source.AnimStopMode[0], source.AnimStopMode[1]},
      LastFrameId(source.LastFrameId),
      SpeechStream(source.SpeechStream),
      UpdateMode(source.UpdateMode),
      AnimKind(source.AnimKind),
      MoveState(source.MoveState),
      SitState(source.SitState),
      NewAnimPending(source.NewAnimPending),
      ForceReplace(source.ForceReplace),
      BlendTime(source.BlendTime),
      BlendLeft(source.BlendLeft),
      IdlePicked(source.IdlePicked),
      Built(source.Built),
      BoredOffset(source.BoredOffset),
      MorphClock(source.MorphClock),
      IdleTime(source.IdleTime),
      HeadMotionOn(source.HeadMotionOn),
      StandStill(source.StandStill),
      NeverBored(source.NeverBored),
      MorphSourcesHeld(source.MorphSourcesHeld),
      HeadHeight(source.HeadHeight),
      FootstepCount(source.FootstepCount),
      FootstepSurface(source.FootstepSurface),
      BoredCount(source.BoredCount),
      BrowPose(source.BrowPose),
      SpeechOverrun(source.SpeechOverrun),
      MouthEnd(source.MouthEnd),
      HeadYawOffset(source.HeadYawOffset),
      HeadYaw(source.HeadYaw),
      HeadPitchOffset(source.HeadPitchOffset),
      HeadPitch(source.HeadPitch),
      HeadMotionClock(source.HeadMotionClock),
      HeadYawTarget(source.HeadYawTarget),
      HeadPitchTarget(source.HeadPitchTarget),
      HeadMotionStep(source.HeadMotionStep),
      HeadMotionNextChange(source.HeadMotionNextChange),
      BodyMorphDirty(source.BodyMorphDirty),
      HeadMorphDirty(source.HeadMorphDirty),
      GestureQueue(source.GestureQueue),
      HeadSource(source.HeadSource),
      BodySource(source.BodySource),
      HeadObj(source.HeadObj),
      BodyObj(source.BodyObj),
      CollisionObj(source.CollisionObj),
      ShadowObj(source.ShadowObj),
      TutorialName(source.TutorialName),
      TutorialTimer(source.TutorialTimer),
      Running(source.Running),
      CameraOrbitEnabled(source.CameraOrbitEnabled),
      MoveFlags(source.MoveFlags),
      TurnRate(source.TurnRate),
      TiltRate(source.TiltRate),
      OrbitRate(source.OrbitRate),
      Speed(source.Speed),
      CameraTilt(source.CameraTilt),
      CameraOrbit(source.CameraOrbit),
      LastBreathe(source.LastBreathe),
      Waypoints(source.Waypoints),
      MotionTransform(source.MotionTransform),
      LastMove(source.LastMove),
      TransformLocked(source.TransformLocked),
      TeleportEffect(source.TeleportEffect),
      TeleportAnim(source.TeleportAnim),
      TeleportSwitchTime(source.TeleportSwitchTime),
      TeleportTimeLeft(source.TeleportTimeLeft),
      TeleportState(source.TeleportState),
      IdleAccumulation(source.IdleAccumulation),
      SelfDriven(source.SelfDriven) {
  std::copy(source.CurrentBodyWeights, source.CurrentBodyWeights + MORPH_COUNT, CurrentBodyWeights);
  std::copy(source.CurrentHeadWeights, source.CurrentHeadWeights + MORPH_COUNT, CurrentHeadWeights);
  for (int i = 0; i < 2; ++i) {
    Anim[i] = source.Anim[i];
    Add_Ref_Of(Anim[i]);
  }
  for (int i = 0; i < ATTACH_COUNT; ++i) {
    AttachmentSource[i] = source.AttachmentSource[i];
    Add_Ref_Of(AttachmentSource[i]);
  }
  for (int i = 0; i < WEAPON_COUNT; ++i) {
    Weapon[i] = source.Weapon[i];
    Add_Ref_Of(Weapon[i]);
  }
  for (RenderObjClass* object : {HeadSource, BodySource, HeadObj, BodyObj, CollisionObj, ShadowObj, TeleportEffect}) Add_Ref_Of(object);
  Add_Ref_Of(HeadAnim);
  Add_Ref_Of(TeleportAnim);
  // A unique_ptr can't be shared, so the copy loads its own from the copied description.
  PlayerNLP = std::make_unique<NLPClass>();
  PlayerNLP->Load(Desc.personality, Desc.nlp);
}

// Order matters: the attached pieces come off while the body still exists, then the body gives up
// control of its head bone and is removed, and only then are the references dropped.
AvatarClass::~AvatarClass() {
  GestureQueue.clear();
  PlayerNLP.reset();
  if (TeleportEffect != nullptr) TeleportEffect->Remove();
  Release(TeleportEffect);
  Release_Ref_Of(TeleportAnim);
  for (HAnimClass*& anim : Anim) Release_Ref_Of(anim);
  for (int type : {WEAPON_UNIQUE, WEAPON_HIP, WEAPON_BACK}) Detach_From_Body(Weapon[type]);
  Detach_From_Body(CollisionObj);
  Detach_From_Body(ShadowObj);
  Detach_From_Body(HeadObj);
  if (BodyObj != nullptr) {
    BodyObj->Release_Bone_Control(BodyObj->Get_Bone_Index("K_Head"));
    BodyObj->Remove();
  }
  for (RenderObjClass*& weapon : Weapon) Release(weapon);
  for (RenderObjClass*& source : AttachmentSource) Release(source);
  // The list holds the addresses of the members so that Release works on each member itself and
  // not on a copy of the pointer.
  for (RenderObjClass** object : {&CollisionObj, &ShadowObj, &HeadObj, &BodyObj, &HeadSource, &BodySource}) Release(*object);
  Release_Ref_Of(HeadAnim);
  Waypoints.clear();
}

// ---------------------------------------------------------------- render object

void AvatarClass::Render(RenderContextClass& context) {
  Set_Transform(MotionTransform);
  if (BodyObj != nullptr) BodyObj->Render(context);
}

// While TransformLocked is set, the body moves to the given transform but MotionTransform keeps
// the old one. Without a body nothing is stored at all.
void AvatarClass::Set_Transform(const Matrix3x4& m) {
  if (BodyObj == nullptr) return;
  BodyObj->Set_Transform(m);
  CompositeRenderObjClass::Set_Transform(m);
  if (!TransformLocked) MotionTransform = m;
}

// MotionTransform is not touched, so the next Render puts the figure back where that transform
// says.
void AvatarClass::Set_Position(const Vector3& position) {
  if (BodyObj == nullptr) return;
  BodyObj->Set_Position(position);
  CompositeRenderObjClass::Set_Position(position);
}

// The caller receives a counted reference and must release it. Index 0, the body, is the only
// valid one, in step with Get_Num_Sub_Objects.
RenderObjClass* AvatarClass::Get_Sub_Object(int index) const {
  if (index != 0 || BodyObj == nullptr) return nullptr;
  BodyObj->Add_Ref();
  return BodyObj;
}

void AvatarClass::Register_With_LOD_Optimizer(CameraClass* camera) {
  if (BodyObj != nullptr && !Is_Hidden()) BodyObj->Register_With_LOD_Optimizer(camera);
}

void AvatarClass::Set_LOD_Level(int level) {
  if (level < 0) return;
  for (RenderObjClass* object : {BodyObj, HeadObj}) {
    // Each object is clamped to its own range: level 5 becomes 2 on a head with three levels,
    // while a body with six levels takes 5. The outer max keeps the result at 0 should an object
    // report no levels.
    if (object != nullptr) object->Set_LOD_Level(std::max(0, std::min(level, object->Get_LOD_Count() - 1)));
  }
}

int AvatarClass::Get_LOD_Level() const { return BodyObj != nullptr ? BodyObj->Get_LOD_Level() : 0; }
int AvatarClass::Get_LOD_Count() const { return BodyObj != nullptr ? BodyObj->Get_LOD_Count() : 1; }

void AvatarClass::Set_Hidden(bool on) {
  if (BodyObj != nullptr) BodyObj->Set_Hidden(on);
  if (HeadObj != nullptr) HeadObj->Set_Hidden(on);
}

// Only the body is asked, so a figure without one counts as shown even after Set_Hidden(true).
bool AvatarClass::Is_Hidden() const { return BodyObj != nullptr && BodyObj->Is_Hidden(); }

RenderObjClass* AvatarClass::Peek_Attachment_Source(int type) const {
  return type >= 0 && type < ATTACH_COUNT ? AttachmentSource[type] : nullptr;
}

RenderObjClass* AvatarClass::Peek_Weapon(int type) const { return type >= 0 && type < WEAPON_COUNT ? Weapon[type] : nullptr; }
