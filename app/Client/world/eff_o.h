#pragma once
// Effects: short-lived audio-visual events of the game session's space scene (an explosion on a ship, a
// beam between two ships, a sound at a point). EffectObjectClass owns the timing of every effect (start
// delay, duration rounded to whole cycles, endless effects, stopping at a cycle boundary), the chaining
// of effects (a start-linked effect begun when an effect starts, a next-linked one begun when it ends),
// the optional sound, and the rules by which an effect follows its client objects and goes away with
// them. UnaryEffectClass sits on one object or at one point, BinaryEffectClass runs between a source and
// a target; SFXEffectClass is a unary effect that only sounds.
//
// Effects come only from Create_Effect (numbered sections "EFFECT-%d" of "effect.ini"). Times are
// unsigned 32-bit milliseconds of the session clock; a moment has come when now minus it, as unsigned,
// is below 2^31. Everything runs on the main thread.

#include <cstdint>
#include <string>

#include "Qflib/ref_ptr.h"
#include "app/Client/world/observer.h"
#include "app/shared/lego_identifier.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class CameraClass;
class ClientObjectInterface;
class ClientObjectSessionInterface;
class DataSourceClass;
class INIClass;
class SceneClass;
class SoundEffectClass;
class UnaryEffectClass;
class BinaryEffectClass;

constexpr uint32_t INFINITE_DURATION = 0xFFFFFFFFu;

// Whether the moment t has come at now (wrap-safe).
constexpr bool Effect_Time_Has_Come(uint32_t now, uint32_t t) { return (now - t) < 0x80000000u; }

// t rounded up to whole cycles: t itself without a cycle or when endless, one cycle for 0. A value
// whose rounding would pass 2^32 - 2 keeps the largest whole number of cycles below that, so a long
// finite duration never turns endless or wraps to a short one.
uint32_t Round_To_Cycle(uint32_t t, uint32_t cycle);

class EffectObjectClass : public ObserverRootClass {
 public:
  // Flag bits of the effect (the branches and kinds use the bits above).
  static constexpr uint32_t STATE_MASK = 0x3u;
  static constexpr uint32_t FLAG_STOPPING = 1u << 2;
  static constexpr uint32_t FLAG_TRIGGER_SFX = 1u << 3;
  static constexpr uint32_t FLAG_SFX_2D = 1u << 4;
  static constexpr uint32_t FLAG_PASS_DURATION_TO_START_LINK = 1u << 5;
  enum StateType : uint32_t { STATE_WAITING = 0, STATE_RUNNING = 1, STATE_FINISHED = 2 };
  // Linked effects below an effect of the table: a chain that names itself ends here instead of
  // growing without end (a start link of no delay would start all in one frame).
  static constexpr uint32_t MAX_LINK_DEPTH = 32;
  // Linked effects alive at once below one effect of the table: a definition that links to itself
  // both at its start and at its end would otherwise double its chains at every level.
  static constexpr uint32_t MAX_LINKED_EFFECTS = 256;

  EffectObjectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                    uint32_t duration, uint32_t cycle_time);
  // Releases scene, camera and sound and destroys both linked effects.
  ~EffectObjectClass() override;
  EffectObjectClass(const EffectObjectClass&) = delete;
  EffectObjectClass& operator=(const EffectObjectClass&) = delete;

  // One frame; false once the effect and all its linked effects are finished.
  bool Process();
  // Stops the sound and ends a running effect, then deletes it.
  void Destroy();
  // Ends the effect and its links at their next cycle boundary.
  void Stop();

  virtual void Get_Position(Vector3& out, const Vector3& camera_position);
  virtual void Set_Duration(uint32_t ms);
  virtual UnaryEffectClass* As_Unary() { return nullptr; }
  virtual BinaryEffectClass* As_Binary() { return nullptr; }

  void Set_Scene(SceneClass* scene);
  void Set_Camera(CameraClass* camera);
  // A radius of 0 or more repeats the sound while the camera is that near, after random pauses.
  void Set_Sound(const char* name, bool is_2d, float radius, uint32_t min_interval_ms, uint32_t max_interval_ms);

  ClientObjectSessionInterface* Peek_Client() const { return Client; }
  SceneClass* Peek_Scene() const { return Scene.Peek(); }
  CameraClass* Peek_Camera() const { return Camera.Peek(); }
  SoundEffectClass* Peek_Sound() const { return Sound.Peek(); }
  const char* Get_Sound_Name() const { return SoundName.c_str(); }
  uint32_t Get_State() const { return Flags & STATE_MASK; }
  uint32_t Get_Flags() const { return Flags; }
  void Set_Flag(uint32_t bit, bool on) { Flags = on ? (Flags | bit) : (Flags & ~bit); }
  bool Get_Flag(uint32_t bit) const { return (Flags & bit) != 0; }
  uint32_t Get_Start_Time() const { return StartTime; }
  uint32_t Get_Duration() const { return Duration; }
  uint32_t Get_Cycle_Time() const { return CycleTime; }
  int32_t Get_Instance_ID() const { return InstanceID; }
  int32_t Get_Start_Link_ID() const { return StartLinkID; }
  int32_t Get_Next_Link_ID() const { return NextLinkID; }
  void Set_Start_Link_ID(int32_t id) { StartLinkID = id; }
  void Set_Next_Link_ID(int32_t id) { NextLinkID = id; }
  uint32_t Get_Start_Link_Delay() const { return StartLinkDelay; }
  void Set_Start_Link_Delay(uint32_t ms) { StartLinkDelay = ms; }
  EffectObjectClass* Peek_Start_Linked_Effect() const { return StartLinkedEffect; }
  EffectObjectClass* Peek_Next_Linked_Effect() const { return NextLinkedEffect; }
  float Get_Scale() const { return Scale; }
  void Set_Scale(float scale) { Scale = scale; }
  const Vector3& Get_HSV_Shift() const { return HSVShift; }
  void Set_HSV_Shift(const Vector3& shift) { HSVShift = shift; }
  float Get_Speed_Up() const { return SpeedUp; }
  void Set_Speed_Up(float speed_up) { SpeedUp = speed_up; }
  uint32_t Get_Trigger_Min_Interval() const { return TriggerMinInterval; }
  uint32_t Get_Trigger_Max_Interval() const { return TriggerMaxInterval; }
  float Get_Trigger_Radius_Squared() const { return TriggerRadiusSquared; }
  uint32_t Get_Next_Trigger_Time() const { return NextTriggerTime; }

 protected:
  virtual void On_Start() {}
  virtual void On_Update() {}
  virtual void On_Stop() {}
  // Hands this effect's objects to the linked effect just created (0 start link, 1 next link).
  virtual void Link(int which);

  uint32_t Now() const;
  void Set_State(uint32_t state) { Flags = (Flags & ~STATE_MASK) | state; }
  // Finishes at once (a failed object lookup): no next link.
  void Finish_Now();
  void Start_Sound();
  void Stop_Sound();
  // Cuts the duration at the next cycle boundary (Stop's first steps) without the chain.
  void Cut_At_Cycle();
  // The linked effect of the number starting at the time (null when none, or the chain is too deep).
  EffectObjectClass* Create_Linked(int32_t effect_number, uint32_t duration, uint32_t start_time);

  ClientObjectSessionInterface* Client;
  uint32_t StartTime;
  uint32_t Duration;
  uint32_t CycleTime;
  int32_t InstanceID;
  std::string SoundName;
  RefPtr<SoundEffectClass> Sound;
  float TriggerRadiusSquared = 0.0f;
  uint32_t TriggerMinInterval = 0;
  uint32_t TriggerMaxInterval = 0;
  uint32_t NextTriggerTime = 0;
  RefPtr<SceneClass> Scene;
  RefPtr<CameraClass> Camera;
  int32_t StartLinkID = -1;
  int32_t NextLinkID = -1;
  EffectObjectClass* StartLinkedEffect = nullptr;
  EffectObjectClass* NextLinkedEffect = nullptr;
  uint32_t StartLinkDelay = 0;
  float Scale = 1.0f;
  Vector3 HSVShift{0.0f, 0.0f, 0.0f};
  float SpeedUp = 1.0f;
  uint32_t Flags = 0;
  uint32_t LinkDepth = 0;  // 0 for an effect of the table, one more for each link below it
  EffectObjectClass* Root = this;  // the effect of the table this one is linked below (itself at the top)
  uint32_t LiveLinks = 0;          // at the top: the linked effects alive below it
};

class UnaryEffectClass : public EffectObjectClass {
 public:
  static constexpr uint32_t FLAG_TRACK_SOURCE = 1u << 6;
  static constexpr uint32_t FLAG_GO_AWAY_WHEN_SOURCE_DOES = 1u << 7;

  using EffectObjectClass::EffectObjectClass;
  ~UnaryEffectClass() override = default;

  void Client_Object_Destroyed(ObjectObserverLinkClass* link) override;
  UnaryEffectClass* As_Unary() override { return this; }
  // Sits on the object with that game id; an object not found finishes the effect at once.
  virtual void Set_Source_Object_ID(int32_t id);
  virtual void Set_Transform(const Matrix3x4& transform) { Transform = transform; }
  void Set_Emitter_ID(const LegoIdentifier& emitter) { EmitterID = emitter; }

  ClientObjectInterface* Peek_Source_Object() const { return SourceObject; }
  const Matrix3x4& Get_Transform() const { return Transform; }

 protected:
  void On_Start() override;
  void On_Update() override;
  void Link(int which) override;
  void Update_From_Source();

  ClientObjectInterface* SourceObject = nullptr;
  ObjectObserverLinkClass SourceLink;
  Matrix3x4 Transform;
  LegoIdentifier EmitterID;
};

class BinaryEffectClass : public EffectObjectClass {
 public:
  static constexpr uint32_t FLAG_TRACK_SOURCE = 1u << 6;
  static constexpr uint32_t FLAG_TRACK_TARGET = 1u << 7;
  static constexpr uint32_t FLAG_GO_AWAY_WHEN_SOURCE_DOES = 1u << 8;
  static constexpr uint32_t FLAG_GO_AWAY_WHEN_TARGET_DOES = 1u << 9;
  static constexpr uint32_t FLAG_UNARY_START_LINK_TO_TARGET = 1u << 10;
  static constexpr uint32_t FLAG_UNARY_NEXT_LINK_TO_TARGET = 1u << 11;
  static constexpr uint32_t FLAG_CLIP_TO_TARGET = 1u << 12;

  using EffectObjectClass::EffectObjectClass;
  ~BinaryEffectClass() override = default;

  void Client_Object_Destroyed(ObjectObserverLinkClass* link) override;
  BinaryEffectClass* As_Binary() override { return this; }
  virtual void Set_Source_Object_ID(int32_t id);
  virtual void Set_Source_Object_ID(int32_t id, const LegoIdentifier& emitter);
  virtual void Set_Source_Point(const Vector3& point) { SourcePoint = point; }
  virtual void Set_Target_Object_ID(int32_t id);
  virtual void Set_Target_Point(const Vector3& point) { TargetPoint = point; }
  // No target object: the effect aims at its target point alone.
  void Clear_Target_Object();
  // Where a beam meets its target: distance 0 a point fixed to the target (local_offset), otherwise
  // beside it by angle (degrees) and distance, a quarter of the way past it.
  void Set_Target_Offset(int16_t angle, int16_t distance, const Vector3& local_offset);

  ClientObjectInterface* Peek_Source_Object() const { return SourceObject; }
  ClientObjectInterface* Peek_Target_Object() const { return TargetObject; }
  const Vector3& Get_Source_Point() const { return SourcePoint; }
  const Vector3& Get_Target_Point() const { return TargetPoint; }
  const Vector3& Get_Target_Offset() const { return TargetOffset; }

 protected:
  void On_Start() override;
  void On_Update() override;
  void Link(int which) override;
  virtual void Link_Unary(UnaryEffectClass* unary, int which);
  void Update_From_Source();
  void Update_Target_Point();

  ClientObjectInterface* SourceObject = nullptr;
  ClientObjectInterface* TargetObject = nullptr;
  ObjectObserverLinkClass SourceLink;
  ObjectObserverLinkClass TargetLink;
  Vector3 SourcePoint{0.0f, 0.0f, 0.0f};
  Vector3 TargetPoint{0.0f, 0.0f, 0.0f};
  Vector3 TargetOffset{0.0f, 0.0f, 0.0f};
  LegoIdentifier EmitterID;
};

// A unary effect that only sounds, at the translation of its transform.
class SFXEffectClass : public UnaryEffectClass {
 public:
  SFXEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time, uint32_t duration,
                 uint32_t cycle_time);
  void Get_Position(Vector3& out, const Vector3& camera_position) override;
};

// The running effects of a session by instance id, as the ship helpers reach them (the session's
// effect table answers it).
class EffectListClass {
 public:
  virtual EffectObjectClass* Find_Effect(int32_t effect_id) = 0;

 protected:
  ~EffectListClass() = default;
};

// ---- effect definitions ("effect.ini") ----

enum EffectClassType : int {
  EFFECT_CLASS_ROBJ_LOOK_AT = 0,
  EFFECT_CLASS_ROBJ = 1,
  EFFECT_CLASS_WARP = 2,
  EFFECT_CLASS_LINE = 3,
  EFFECT_CLASS_STRAIGHT_SEEK = 4,
  EFFECT_CLASS_SPIRAL_SEEK = 5,
  EFFECT_CLASS_SPLINE_RANDOM_SEEK = 6,
  EFFECT_CLASS_LINEAR_RANDOM_SEEK = 7,
  EFFECT_CLASS_SOUND = 8,
  EFFECT_CLASS_PASS = 9,
  EFFECT_CLASS_ATTACH = 10,
  EFFECT_CLASS_RENDER_STATE = 11,
  EFFECT_CLASS_COUNT = 12,
};
// The class names of the key EffectClass, by class number, ending in null.
extern const char* const EFFECT_CLASS_NAMES[EFFECT_CLASS_COUNT + 1];

// The definitions read by Create_Effect: loaded from "effect.ini" whenever found empty.
INIClass& Get_Effect_Definitions();
// Drops what was read, so that the next Create_Effect reads the file again.
void Reset_Effect_Definitions();
// Takes the definitions from a source in place of the file (what was read before is dropped).
void Load_Effect_Definitions(DataSourceClass& source);

// Parses "h,s,v"; a text that does not hold three numbers gives zero (a partly read text is not used).
Vector3 Parse_Effect_HSV(const char* text);

// A new effect of the section "EFFECT-<effect_number>" in state 0 for the caller, or null (reported on
// "A/V Effects"). duration 0 takes the file's; INFINITE_DURATION is endless; duration_link (or -1)
// names an effect whose chain decides the duration; force_file_duration lets the file's "INFINITE" win.
EffectObjectClass* Create_Effect(int32_t effect_number, int32_t instance_id, uint32_t duration, uint32_t start_time,
                                 ClientObjectSessionInterface* client, float scale, const Vector3& hsv_shift,
                                 float speed_up, int32_t duration_link, bool force_file_duration);
