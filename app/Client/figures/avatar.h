#pragma once
// AvatarClass: the 3D figure of a character, one composite render object built from an avatar
// description. It loads a body and a head chosen by race, gender and part numbers, merges the hair,
// ears, goggles and beard into the head, hangs the weapons, the collision box and the shadow on the
// body's bones, shapes body and head by morph weights, colours skin, eyes, hair and clothes, and
// animates the figure.
//
// Asset names (gender prefix "AM"/"AF", race letter "T"/"O"/"K"):
//   body        "<g><r>BODY<body><pants>" (two digits each); non-player "ANPCBODY<body, 3 digits>"
//   head        "<g><r>HEAD<nn>";                            non-player "ANPCHEAD<nn, 3 digits>"
//   attachment  "<g><r>HAIR<nn>", "...EAR<nn>", "...GOGGLE<nn>", "...BEARD<nn>": its meshes named
//               part text plus a digit (0..4) are merged into the head on the same bones
//   weapons     "<g><r>WEAPLEG<nn>" (gender 0) or "<g><r>WEAPARM<nn>" (gender 1), "<g><r>WEAPHIP<nn>",
//               "aWEAPBAK<nn>", on bones "WEAPON01"/"WEAPON04", "WEAPON02", "WEAPON03"
//   helpers     "avcollision" and "avatar_shadow" on "skel_reference"; the head on "K_HEAD"
//   face poses  "<g>HSKEL.<g>HANIM00" .. "02": the mouth, brows and lids, and eyes channels
//
// Non-player figures (any avatar type but the player's) use the numbered non-player body and head and
// get no weapons, attachments, morphs, eye colour, face texture or tattoo.
//
// Missing pieces never stop a build: each is reported (categories "Avatar Creation", "Avatar
// Morphing", "Avatar Animation") and the figure is made without it. Operations that need the body,
// the shown head or the head source do nothing without them.
//
// Morphs: the shown body and head are clones of the loaded sources. A morph copies the sources'
// vertex positions into the shown meshes and scales them, and gives the shown model a copy of the
// source tree with scaled pivot offsets. The sources are kept only while the figure may still be
// edited (see Release_Morph_Sources).

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/interface/chat_edit_stream.h"
#include "app/shared/avatar_desc.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"
#include "engine/models/animobj.h"

class EnvironmentMapManagerClass;
class HAnimClass;
class HMorphAnimClass;
class NLPClass;
class SoundEffectClass;

// One gesture waiting to be played: its number, the text spoken with it and the mood to take (-1 keeps
// the present one).
struct AvatarGestureRecord {
  int Gesture = 0;
  std::string Text;
  int Mood = -1;
};

class AvatarClass : public CompositeRenderObjClass {
 public:
  static constexpr int MORPH_COUNT = AVATAR_MORPH_COUNT;
  // Attachment slots, in the order they are merged into the head.
  enum AttachmentType { ATTACH_HAIR = 0, ATTACH_EAR, ATTACH_GOGGLE, ATTACH_BEARD, ATTACH_COUNT };
  // Weapon slots.
  enum WeaponType { WEAPON_UNIQUE = 0, WEAPON_HIP, WEAPON_BACK, WEAPON_COUNT };
  // Attachment meshes carry the part text plus one of these digits.
  static constexpr int PART_DIGITS = 5;
  // Update modes.
  enum { UPDATE_OFF = 0, UPDATE_ON = 1, UPDATE_UNTIL_IDLE = 2 };

  AvatarClass(const AvatarDescClass& desc, bool build, bool keep_morph_sources, EnvironmentMapManagerClass* env_maps);
  AvatarClass(const AvatarClass& source);
  AvatarClass& operator=(const AvatarClass&) = delete;
  ~AvatarClass() override;

  // ---- render object ----
  RenderObjClass* Clone() const override { return new AvatarClass(*this); }
  void Render(RenderContextClass& context) override;
  void Set_Transform(const Matrix3x4& m) override;
  void Set_Position(const Vector3& position) override;
  int Get_Num_Sub_Objects() const override { return BodyObj ? 1 : 0; }
  RenderObjClass* Get_Sub_Object(int index) const override;
  void Register_With_LOD_Optimizer(CameraClass* camera) override;
  void Set_LOD_Level(int level) override;
  int Get_LOD_Level() const override;
  int Get_LOD_Count() const override;
  // Hides or shows body and head; hidden means the body exists and is hidden.
  void Set_Hidden(bool on) override;
  bool Is_Hidden() const override;

  // ---- building (structure, assets, attachments) ----
  // Builds a figure made without building; nothing when built. The morph sources are released after.
  void Build();
  // Build, then one reference added for a caller that stores the figure; returns this.
  AvatarClass* Build_And_Add_Ref();
  bool Is_Built() const { return Built; }
  void Build_Body(int body_type, int pants_type, bool apply_morph);
  void Set_Head_Type(int head_type);
  void Set_Hair(int n, bool rebuild_head);
  void Set_Ears(int n, bool rebuild_head);
  void Set_Goggles(int n, bool rebuild_head);
  void Set_Beard(int n, bool rebuild_head);
  // Takes the merged attachment meshes out of the head source and drops every source; afterwards
  // morphs and part changes have nothing to work on, the shown body and head stay.
  void Release_Morph_Sources();
  bool Has_Morph_Sources() const { return MorphSourcesHeld; }
  void Show_Shadow(bool on);
  float Get_Head_Height(bool plus_one) const { return plus_one ? HeadHeight + 1.0f : HeadHeight; }
  void Enable_Update(int mode) { UpdateMode = mode; }
  // The motion flags the views set: standing still, a new animation pending, never bored.
  void Set_Motion_Flags(bool stand_still, bool new_anim_pending, bool never_bored) {
    StandStill = stand_still;
    NewAnimPending = new_anim_pending;
    NeverBored = never_bored;
  }
  // True once the figure has gone back to an idle animation.
  bool Has_Picked_Idle() const { return IdlePicked; }
  int Get_Update_Mode() const { return UpdateMode; }
  // Idle accumulation: while off, the figure's idle time stays 0 and it never turns bored (on by
  // default).
  void Set_Idle_Accumulation(bool on) { IdleAccumulation = on; }
  bool Get_Idle_Accumulation() const { return IdleAccumulation; }
  // Self-driven: while on, the figure's own motion (keys or waypoints) moves it each update; while off
  // its motion requests are kept but it stays where its holder put it (on by default).
  void Set_Self_Driven(bool on) { SelfDriven = on; }
  bool Is_Self_Driven() const { return SelfDriven; }
  // First-person view: the camera transform is the eye transform and the camera cannot orbit.
  void Set_First_Person(bool on) { CameraOrbitEnabled = !on; }
  bool Is_First_Person() const { return !CameraOrbitEnabled; }
  // The camera's tilt and orbit offsets back to 0.
  void Reset_Camera_Offsets() {
    CameraTilt = 0.0f;
    CameraOrbit = 0.0f;
  }
  // Where the figure stands (the transform its motion starts from), without touching the shown model.
  const Matrix3x4& Get_Stored_Transform() const { return MotionTransform; }
  void Set_Stored_Transform(const Matrix3x4& transform) { MotionTransform = transform; }
  // The floor's surface type under the figure (its footsteps' sound).
  void Set_Floor_Surface(int surface) { FootstepSurface = surface; }
  int Get_Floor_Surface() const { return FootstepSurface; }
  bool Is_Running() const { return Running; }
  // True when the figure has a body and the body is hidden.
  bool Is_Body_Hidden() const;

  // ---- appearance (morphs, colours, textures, clothing) ----
  // New target weights (each expected in 0..1; stored divided by their sum when the sum is above 0).
  void Set_Body_Weights(const float weights[MORPH_COUNT]);
  void Set_Head_Weights(const float weights[MORPH_COUNT]);
  // Moves the weights in effect towards the targets (25 % of the distance a step, or at once) and
  // reshapes.
  void Update_Body_Morph(bool immediate, int steps);
  void Update_Head_Morph(bool immediate, int steps);
  bool Is_Body_Morph_Dirty() const { return BodyMorphDirty; }
  bool Is_Head_Morph_Dirty() const { return HeadMorphDirty; }
  const float* Get_Current_Body_Weights() const { return CurrentBodyWeights; }
  const float* Get_Current_Head_Weights() const { return CurrentHeadWeights; }
  // Adds the frame time and runs the whole 0.05-second morph steps it holds for each dirty morph
  // (only while the morph sources are held).
  void Advance_Morphs(float seconds);
  void Set_Hair_Color(const Vector3& color, bool rebuild_head);
  void Set_Beard_Color(const Vector3& color, bool rebuild_head);
  void Set_Eye_Color(const Vector3& color);
  // Part 0 skin, 1 shirt primary, 2 shirt secondary, 3 pants primary, 4 pants secondary; stores only.
  void Set_Color(int part, const Vector3& color);
  // Part 1..4 as for colours; a metal of the environment-map manager or -1; stores only.
  void Set_Metal(int part, int metal);
  void Update_Clothing_Materials(EnvironmentMapManagerClass* env_maps);
  void Set_Head_Texture(int n);
  void Set_Tattoo(int n);
  void Set_Tattoo_Offset(const Vector3& offset);

  // ---- parts, for the holders and the tests (no reference added) ----
  RenderObjClass* Peek_Body() const { return BodyObj; }
  RenderObjClass* Peek_Head() const { return HeadObj; }
  RenderObjClass* Peek_Body_Source() const { return BodySource; }
  RenderObjClass* Peek_Head_Source() const { return HeadSource; }
  RenderObjClass* Peek_Collision() const { return CollisionObj; }
  RenderObjClass* Peek_Shadow() const { return ShadowObj; }
  RenderObjClass* Peek_Attachment_Source(int type) const;
  RenderObjClass* Peek_Weapon(int type) const;
  HMorphAnimClass* Peek_Head_Anim() const { return HeadAnim; }
  NLPClass* Get_NLP() const { return PlayerNLP.get(); }
  bool Is_Player() const { return Desc.avatar_type == AVATAR_TYPE_PLAYER; }

  // ---- the asset-name tables ----
  // The gender prefix ("AM", "AF"), race letter ("T", "O", "K") and default skeleton of a number;
  // null outside the table.
  static const char* Gender_Prefix(int gender);
  static const char* Race_Letter(int race);
  static const char* Default_Skeleton(int gender);
  // The part text of an attachment slot ("HAIR", "EAR", "GOGGLE", "BEARD").
  static const char* Attachment_Text(int type);

  // The description the figure is built from; the setters write into it.
  AvatarDescClass Desc;

  // ---- animation, motion and cameras ----
  // Motion request bits.
  enum : int {
    MOVE_FORWARD = 0x01,
    MOVE_BACKWARD = 0x02,
    TURN_LEFT = 0x04,
    TURN_RIGHT = 0x08,
    TILT_DOWN = 0x10,
    TILT_UP = 0x20,
    ORBIT_LEFT = 0x40,
    ORBIT_RIGHT = 0x80,
  };
  // Stop-mode bits (a stop mode of -1 plays to the last frame).
  enum : int { STOP_AT_FRAME = 0x01, STOP_KEEPS_GOING = 0x02, STOP_AT_ONCE = 0x04 };
  static constexpr int MAX_WAYPOINTS = 4;

  // The per-frame update: steering, motion, idle time, morph blending, the two body channels with
  // their blend, footsteps, head motion and the choice of the next animation. Once per engine frame.
  void Update_Animation();
  // Plays a body animation of the personality by tag, on the free channel (blending) or replacing
  // channel 0.
  void Set_Body_Anim(const char* name);
  void Play_Personality_Anim(int index, float stop, int stop_mode);
  void Set_Anim_Stop(float stop, int stop_mode);
  bool Has_Anim_Stop() const;
  void Move_Forward(bool keep_going);
  void Move_Backward(bool keep_going);
  void Stop_Moving();
  void Turn_Left(float rate);
  void Turn_Right(float rate);
  void Stop_Turning();
  void Tilt_Camera_Down(float rate);
  void Tilt_Camera_Up(float rate);
  void Stop_Camera_Tilt();
  void Orbit_Camera_Left(float rate);
  void Orbit_Camera_Right(float rate);
  void Stop_Camera_Orbit();
  void Stop_All_Motion();
  void Stop_Walking();
  void Set_Running(bool on);
  void Set_Waypoint(const Matrix3x4& transform);
  void Add_Waypoint(const Matrix3x4& transform);
  void Clear_Waypoints() { Waypoints.clear(); }
  // One sliding step of the last move against the obstacle; true when the move hit it.
  bool Collide_Move(RenderObjClass* obstacle);
  void Get_Eye_Transform(Matrix3x4* out);
  void Get_Camera_Transform(Matrix3x4* out);
  void Get_Face_Camera(Matrix3x4* out, bool close);
  void Get_Conversation_Camera(Matrix3x4* out, RenderObjClass* other);
  void Get_Previous_Transform(Matrix3x4* out) const;
  // Queues gestures 1 to 60 with empty texts and mood 0 (the appearance editor's preview).
  void Queue_All_Gestures();
  // A named gesture of the personality (the animation "%s.ABANIM%02d-%02d" of the number the gesture
  // mapper gives the name), played to `value` (0..1) of its length: mode 2 holds it there and follows
  // Set_Gesture_Value, any other mode plays there once and ends it. False when the figure has no such
  // animation.
  bool Play_Gesture(const char* name, float value, int mode);
  // A new value (and mode) for the gesture being played; a negative value ends it, and the figure goes
  // back to its idle animations.
  void Set_Gesture_Value(float value, int mode);
  // True while a gesture of Play_Gesture is held or still playing.
  bool Has_Gesture() const { return GestureActive && AnimKind == ANIM_KIND_GESTURE; }
  const Matrix3x4& Get_Motion_Transform() const { return MotionTransform; }
  int Get_Move_Flags() const { return MoveFlags; }
  float Get_Speed() const { return Speed; }
  float Get_Camera_Tilt() const { return CameraTilt; }
  float Get_Camera_Orbit() const { return CameraOrbit; }
  int Get_Waypoint_Count() const { return int(Waypoints.size()); }
  const Matrix3x4& Peek_Waypoint(int index) const { return Waypoints[size_t(index)]; }
  HAnimClass* Peek_Body_Anim(int channel) const { return channel == 0 || channel == 1 ? Anim[channel] : nullptr; }

  // ---- speech, gestures, facial keys, tutorials and teleport effects ----
  // Speaks a text: the phrase parser turns it into speech records, which become queued gestures.
  // Nothing while the figure moves or turns.
  void Say_Text(const char* text, bool interrupt, bool replace);
  // Plays speech records received from elsewhere (only whole records are read).
  void Play_Speech_Stream(const void* records, int size, bool interrupt);
  // Fills the speech stream from a text without playing it.
  void Parse_Speech(const char* text);
  const ChatEditStreamClass& Get_Speech_Stream() const { return SpeechStream; }
  void Queue_Gesture(int gesture, const char* text, int mood);
  const std::vector<AvatarGestureRecord>& Get_Gesture_Queue() const { return GestureQueue; }
  // The narrator's lines: a tutorial restarts every minute while the figure is shown.
  void Start_Tutorial(const char* name);
  void Stop_Tutorial();
  bool Is_Tutorial_Finished(const char* name);
  void Play_Line_Sound(const char* sound);
  // Teleport states: 1 and 3 vanish, 2 and 4 appear; 0 none.
  void Set_Teleport_State(int state);
  void Start_Teleport_Effect(int state);
  void Remove_Teleport_Effect();
  void Update_Teleport_Effect();
  int Get_Teleport_State() const { return TeleportState; }
  RenderObjClass* Peek_Teleport_Effect() const { return TeleportEffect; }
  int Get_Mouth_End() const { return MouthEnd; }
  int Get_Brow_Pose() const { return BrowPose; }

 protected:
  // Chooses the next idle animation.
  void Choose_Idle_Anim();
  // The walk (or run) animation, and the sit-down or stand-up animation.
  void Choose_Walk_Anim();
  void Choose_Sit_Anim();
  // Starts walking no more: idle next.
  void Halt_Walk();
  void Steer_To_Waypoints();
  void Apply_Motion(float dt, bool long_frame);
  void Advance_Channels(float dt);
  void Update_Head_Motion(float dt);
  void Choose_Next_Anim();
  // Plays the first queued gesture (idle again once the queue is empty).
  void Play_Next_Gesture();
  // Facial keys: the mouth for a text, blinks and glances, brows and eyes from the gesture's key
  // file (false when it has none), and playing them on the head.
  void Key_Mouth(const char* text);
  void Key_Blinks();
  bool Key_Brows_From_File(int anim_number);
  void Play_Face();
  // Clears the face keys and keys a closed mouth and blinks, then plays them (idle and walking).
  void Key_Resting_Face();
  // The frame count of the body animation being played (the blend channel's while blending).
  int Current_Anim_Frames() const;
  void Process_Speech_Stream();
  // The next tutorial line, spoken with its sound; false when there is none.
  bool Speak_Next_Tutorial_Line();
  void Remind_Tutorial(float dt);
  void Stop_Speech_Sound();
  void Update_Teleport_Effect(float frame_seconds);
  // Plays the personality's body animation of that number.
  void Play_Body_Anim_Number(int number);
  // The personality's bored time in seconds (its default without a personality).
  int Bored_Time() const;

 private:
  // The build steps shared by the constructor and Build.
  void Build_Figure(EnvironmentMapManagerClass* env_maps);
  void Build_Model();
  void Build_Weapons();
  void Set_Weapon(int type, int number);
  // Stores the number and exchanges the attachment of a slot.
  void Set_Attachment(int type, int n, bool rebuild_head);
  void Merge_Attachment(int type);
  void Unmerge_Attachment(int type);
  void Rebuild_Head();
  void Load_Head_Anim();
  void Detach_From_Body(RenderObjClass* object);
  void Attach_To_Body(RenderObjClass* object, const char* bone);
  // The bone a weapon slot hangs on.
  const char* Weapon_Bone(int type) const;
  void Color_Part_Meshes(RenderObjClass* model, const char* text, int material, const Vector3& color);
  void Reshape_Body();
  void Reshape_Head();
  void Apply_Player_Head_Looks();
  void Refresh_Head_Height();

 protected:
  HMorphAnimClass* HeadAnim = nullptr;
  HAnimClass* Anim[2] = {nullptr, nullptr};
  bool AnimDone[2] = {false, false};
  float AnimFrame[2] = {0.0f, 0.0f};
  float AnimStop[2] = {0.0f, 0.0f};
  int AnimStopMode[2] = {-1, -1};
  int LastFrameId = -1;
  ChatEditStreamClass SpeechStream;
  std::unique_ptr<NLPClass> PlayerNLP;
  int UpdateMode = UPDATE_OFF;
  int AnimKind = 0;
  int MoveState = 2;
  int SitState = 0;
  bool NewAnimPending = false;
  bool ForceReplace = false;
  float BlendTime = 0.0f;
  float BlendLeft = 0.0f;
  bool IdlePicked = false;
  bool Built = false;
  int BoredOffset = 0;
  float MorphClock = 0.0f;
  float IdleTime = 0.0f;
  bool HeadMotionOn = true;
  bool StandStill = false;
  bool NeverBored = false;
  bool MorphSourcesHeld = true;
  float HeadHeight = 0.0f;
  int FootstepCount = 0;
  int FootstepSurface = 0;
  int BoredCount = 0;
  int BrowPose = 0;
  int SpeechOverrun = 0;
  int MouthEnd = -1;
  float HeadYawOffset = 0.0f;
  float HeadYaw = 0.0f;
  float HeadPitchOffset = 0.0f;
  float HeadPitch = 0.0f;
  float HeadMotionClock = 0.0f;
  float HeadYawTarget = 0.0f;
  float HeadPitchTarget = 0.0f;
  int HeadMotionStep = 0;
  int HeadMotionNextChange = 0;
  float CurrentBodyWeights[MORPH_COUNT] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  float CurrentHeadWeights[MORPH_COUNT] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  bool BodyMorphDirty = false;
  bool HeadMorphDirty = false;
  std::vector<AvatarGestureRecord> GestureQueue;
  // The kind of animation chosen next: 0 idle, 1 queued gestures, 2 walking, 3 sitting, 4 a named gesture.
  static constexpr int ANIM_KIND_GESTURE = 4;
  bool GestureActive = false;

  RenderObjClass* HeadSource = nullptr;
  RenderObjClass* BodySource = nullptr;
  RenderObjClass* HeadObj = nullptr;
  RenderObjClass* BodyObj = nullptr;
  RenderObjClass* CollisionObj = nullptr;
  RenderObjClass* ShadowObj = nullptr;
  RenderObjClass* AttachmentSource[ATTACH_COUNT] = {nullptr, nullptr, nullptr, nullptr};
  RenderObjClass* Weapon[WEAPON_COUNT] = {nullptr, nullptr, nullptr};
  SoundEffectClass* SpeechSound = nullptr;
  std::string TutorialName;
  float TutorialTimer = 0.0f;
  bool Running = false;
  bool CameraOrbitEnabled = true;
  int MoveFlags = 0;
  float TurnRate = 1.0f;
  float TiltRate = 1.0f;
  float OrbitRate = 1.0f;
  float Speed = 0.0f;
  float CameraTilt = 0.0f;
  float CameraOrbit = 0.0f;
  int LastBreathe = 0;
  std::deque<Matrix3x4> Waypoints;
  Matrix3x4 MotionTransform = Matrix3x4::Identity;
  Vector3 LastMove{0.0f, 0.0f, 0.0f};
  bool TransformLocked = false;
  RenderObjClass* TeleportEffect = nullptr;
  HAnimClass* TeleportAnim = nullptr;
  float TeleportSwitchTime = -100.0f;
  float TeleportTimeLeft = 0.0f;
  int TeleportState = 0;
  bool IdleAccumulation = true;
  bool SelfDriven = true;
};
