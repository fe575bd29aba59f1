/*
 * Runs the life of an effect: Process, called over and over, takes it from waiting through running
 * to finished, and calls On_Start, On_Update and On_Stop, which subclasses override. An effect can
 * start a second one beside itself and another after its end; it owns both, processes them and
 * destroys them. The unary and binary classes add one or two followed objects, held by plain
 * pointers that observer links clear when the object goes. A scene and a camera must be set before
 * Process can do its work, and effects are ended through Destroy.
 */
#include "app/Client/world/eff_o.h"

#include <cmath>

#include "Qflib/random.h"
#include "app/Audio/sound_library.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/world_client.h"
#include "base/report/debug_report.h"
#include "engine/audio/sound_effect.h"
#include "engine/core/camera.h"
#include "engine/core/scene.h"

#define EFFECT_ERROR(...) Debug_Error("A/V Effects", "error", TESS_SOURCE_NAME, __LINE__, __VA_ARGS__)

// Rounds up to whole cycles, so that an effect does not end in the middle of one: 2500 with a
// cycle of 1000 gives 3000. Zero gives one full cycle, and an endless duration stays endless.
uint32_t Round_To_Cycle(uint32_t t, uint32_t cycle) {
  if (cycle == 0 || t == INFINITE_DURATION) return t;
  if (t == 0) return cycle;
  // Counted in 64 bits, because rounding up a duration near the top of the range would overflow
  // 32.
  uint64_t cycles = t / cycle;
  if (cycles * cycle < t) ++cycles;
  constexpr uint64_t LIMIT = INFINITE_DURATION - 1u;
  // Falls back to the largest multiple below INFINITE_DURATION, so that a finite time does not
  // turn into the endless mark.
  if (cycles * cycle > LIMIT) cycles = LIMIT / cycle;
  return static_cast<uint32_t>(cycles * cycle);
}

namespace {

// Stop's cut of the duration: at the start or before it one cycle, otherwise the elapsed time rounded
// up to whole cycles.
uint32_t Cut_Duration(uint32_t now, uint32_t start, uint32_t cycle) {
  // Without a cycle this returns 0, which ends the effect at the first check after it starts.
  if (!Effect_Time_Has_Come(now, start)) return cycle;
  const uint32_t elapsed = now - start;
  if (cycle == 0 || elapsed == INFINITE_DURATION) return elapsed;
  return Round_To_Cycle(elapsed, cycle);
}

// Where an effect sits on its source: the object's world transform, or with an emitter the transform
// of the "EMITTER" bone of the ship part the emitter names.
Matrix3x4 Source_Transform(ClientObjectInterface* source, const LegoIdentifier& emitter) {
  if (emitter.Is_Invalid()) return source->Get_Transform();
  auto* object = dynamic_cast<ClientObjectClass*>(source);
  if (object == nullptr || object->Peek_Render_Obj() == nullptr) return source->Get_Transform();
  // The bone name is added to a copy, leaving the effect's own emitter as it was for later updates
  // and links.
  LegoIdentifier part = emitter;
  part.Push_Back("EMITTER");
  return object->Get_Attach_Transform(part);
}

}  // namespace

// ---------------------------------------------------------------- EffectObjectClass

EffectObjectClass::EffectObjectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                                     uint32_t duration, uint32_t cycle_time)
    : Client(client),
      StartTime(start_time),
      Duration(Round_To_Cycle(duration, cycle_time)),
      CycleTime(cycle_time),
      InstanceID(instance_id) {}

// The links go first: a linked effect lowers the count in Root from its own destructor, so the
// root must still exist then. The root does not count itself.
EffectObjectClass::~EffectObjectClass() {
  if (StartLinkedEffect != nullptr) StartLinkedEffect->Destroy();
  if (NextLinkedEffect != nullptr) NextLinkedEffect->Destroy();
  StartLinkedEffect = nullptr;
  NextLinkedEffect = nullptr;
  Sound = nullptr;
  if (Root != this && Root->LiveLinks > 0) --Root->LiveLinks;
}

uint32_t EffectObjectClass::Now() const { return Client != nullptr ? Client->Get_Client_Time() : 0u; }

// On_Stop is called here and not in the destructor, because by the time the base destructor runs,
// a subclass's override can no longer be reached.
void EffectObjectClass::Destroy() {
  if (Get_State() == STATE_RUNNING) {
    Stop_Sound();
    On_Stop();
  }
  delete this;
}

void EffectObjectClass::Get_Position(Vector3& out, const Vector3& /*camera_position*/) { out = Vector3(0, 0, 0); }

void EffectObjectClass::Set_Duration(uint32_t ms) {
  Duration = Round_To_Cycle(ms, CycleTime);
  // The link gets the unrounded time and rounds it to its own cycle.
  if (StartLinkedEffect != nullptr && Get_Flag(FLAG_PASS_DURATION_TO_START_LINK)) StartLinkedEffect->Set_Duration(ms);
}

void EffectObjectClass::Set_Scene(SceneClass* scene) {
  if (scene == Scene.Peek()) return;
  const bool running = Get_State() == STATE_RUNNING;
  // On_Stop has to run while Scene is still the old one and On_Start after the change, so that a
  // running effect moves what it shows from one scene to the other.
  if (running) On_Stop();
  Scene = RefPtr<SceneClass>(scene);
  if (running) On_Start();
}

void EffectObjectClass::Set_Camera(CameraClass* camera) { Camera = RefPtr<CameraClass>(camera); }

void EffectObjectClass::Set_Sound(const char* name, bool is_2d, float radius, uint32_t min_interval_ms,
                                  uint32_t max_interval_ms) {
  Stop_Sound();
  SoundName = name != nullptr ? name : "";
  // A radius of 0 or more selects the triggered sound, which Process plays again and again while
  // the camera is near. A negative one selects the sound that Process starts once, with the
  // effect.
  if (radius >= 0.0f) {
    Flags |= FLAG_TRIGGER_SFX;
    TriggerRadiusSquared = radius * radius;
    TriggerMinInterval = min_interval_ms;
    TriggerMaxInterval = max_interval_ms;
    // The first trigger is due at once; the intervals count from there.
    NextTriggerTime = Now();
  } else {
    Flags &= ~FLAG_TRIGGER_SFX;
  }
  Set_Flag(FLAG_SFX_2D, is_2d);
}

void EffectObjectClass::Start_Sound() {
  // Comes before Stop_Sound, so while sounds are suppressed one already held is left as it is.
  if (Client != nullptr && Client->Is_Sound_Suppressed()) return;
  Stop_Sound();
  if (SoundName.empty()) return;
  if (Get_Flag(FLAG_SFX_2D)) {
    Sound = RefPtr<SoundEffectClass>::Adopt(SoundLibraryClass::Play_Sound(SoundName.c_str(), 0));
    if (Sound.Peek() != nullptr) Sound.Peek()->Play();
    return;
  }
  Sound = RefPtr<SoundEffectClass>::Adopt(SoundLibraryClass::Play_3D_Sound(SoundName.c_str(), Matrix3x4(), 0, 1.0f));
  if (Sound.Peek() == nullptr) return;
  Vector3 position(0, 0, 0);
  const Vector3 camera_position = Camera.Peek() != nullptr ? Camera.Peek()->Get_Position() : Vector3(0, 0, 0);
  // The sound is created with the identity transform and gets its real position before it joins
  // the scene, so it is not heard from the origin first.
  Get_Position(position, camera_position);
  Sound.Peek()->Set_Position(position);
  Sound.Peek()->Add_To_Scene(true);
}

void EffectObjectClass::Stop_Sound() {
  SoundEffectClass* sound = Sound.Peek();
  if (sound == nullptr) return;
  // Just a sound with a loop count of 0 is ended here. Others lose the effect's reference without
  // being told to stop.
  if (sound->Get_Loop_Count() == 0) {
    if (sound->Get_Kind() != SoundEffectClass::KIND_2D) {
      if (Camera.Peek() != nullptr) {
        Vector3 position(0, 0, 0);
        Get_Position(position, Camera.Peek()->Get_Position());
        sound->Set_Position(position);
      }
      sound->Remove_From_Scene();
    } else {
      sound->Stop();
    }
  }
  Sound = nullptr;
}

// Ends the effect outside the normal course, as when its object is not found. The next link is not
// created, since Process does that just on its own way from running to finished. On_Stop may thus
// run on an effect that was not started.
void EffectObjectClass::Finish_Now() {
  Set_State(STATE_FINISHED);
  On_Stop();
  Stop_Sound();
}

// With 2300 ms elapsed and a cycle of 1000, the duration becomes 3000 and the running cycle is
// played out.
void EffectObjectClass::Cut_At_Cycle() { Duration = Cut_Duration(Now(), StartTime, CycleTime); }

// Shortens the durations and leaves the ending to Process. The loop follows the next links and the
// recursion the start links. FLAG_STOPPING stays set, so that Link also stops an effect created
// after this call.
void EffectObjectClass::Stop() {
  for (EffectObjectClass* effect = this; effect != nullptr; effect = effect->NextLinkedEffect) {
    effect->Cut_At_Cycle();
    effect->Flags |= FLAG_STOPPING;
    if (effect->StartLinkedEffect != nullptr) effect->StartLinkedEffect->Stop();
  }
}

// 0 stands for the start link, other values for the next link. The scene and camera are handed
// over here because Create_Effect does not set them, and Process does nothing without a camera.
void EffectObjectClass::Link(int which) {
  EffectObjectClass* linked = which == 0 ? StartLinkedEffect : NextLinkedEffect;
  if (linked == nullptr) return;
  linked->Set_Scene(Scene.Peek());
  linked->Set_Camera(Camera.Peek());
  if (Get_Flag(FLAG_STOPPING)) linked->Stop();
}

// Two limits keep effects that link to themselves in the file from growing without end: the depth
// bounds a chain, and the count kept in Root bounds the live links of the whole tree. The new
// effect belongs to the caller, which stores it as one of its links.
EffectObjectClass* EffectObjectClass::Create_Linked(int32_t effect_number, uint32_t duration, uint32_t start_time) {
  if (LinkDepth >= MAX_LINK_DEPTH) {
    EFFECT_ERROR("Links below effect %d go deeper than %u effects", InstanceID, MAX_LINK_DEPTH);
    return nullptr;
  }
  if (Root->LiveLinks >= MAX_LINKED_EFFECTS) {
    EFFECT_ERROR("Effect %d already runs %u linked effects", Root->InstanceID, MAX_LINKED_EFFECTS);
    return nullptr;
  }
  EffectObjectClass* linked =
      Create_Effect(effect_number, 0, duration, start_time, Client, Scale, HSVShift, SpeedUp, -1, false);
  if (linked != nullptr) {
    linked->LinkDepth = LinkDepth + 1;
    linked->Root = Root;
    ++Root->LiveLinks;
  }
  return linked;
}

// Returns false once this effect and both of its links are done, which tells the owner to call
// Destroy. A finished effect goes on returning true while a link is alive, because the links are
// processed from here.
bool EffectObjectClass::Process() {
  if (Camera.Peek() == nullptr) {
    FAIL_IF(!Camera.Peek());
    return true;
  }
  const uint32_t now = Now();
  bool finished = false;
  bool running_checks = false;
  switch (Get_State()) {
    case STATE_WAITING:
      if (!Effect_Time_Has_Come(now, StartTime)) break;
      // The duration counts from the frame in which the effect really starts, so a late frame does
      // not shorten it.
      StartTime = now;
      Set_State(STATE_RUNNING);
      if (!Get_Flag(FLAG_TRIGGER_SFX)) Start_Sound();
      On_Start();
      if (StartLinkID >= 0) {
        uint32_t link_duration = 0;
        // Passes on what is left after the delay: 5000 with a delay of 1000 gives 4000. If nothing
        // is left, 0 makes Create_Effect use the duration in the file.
        if (Get_Flag(FLAG_PASS_DURATION_TO_START_LINK))
          link_duration = Duration > StartLinkDelay ? Duration - StartLinkDelay : 0u;
        StartLinkedEffect = Create_Linked(StartLinkID, link_duration, now + StartLinkDelay);
        Link(0);
      }
      // The checks run in the starting frame too, so the effect is updated at once instead of a
      // frame later.
      running_checks = true;
      break;
    case STATE_RUNNING:
      running_checks = true;
      break;
    default:
      finished = true;
      break;
  }
  if (running_checks) {
    // The elapsed time against the duration: the same moment as "start + duration has come" for
    // every duration below 2^31 ms, and a longer one does not end at once.
    if (Duration != INFINITE_DURATION && now - StartTime >= Duration) {
      finished = true;
      Set_State(STATE_FINISHED);
      On_Stop();
      if (NextLinkID >= 0) {
        // A duration of 0 makes the following effect take its own from the file.
        NextLinkedEffect = Create_Linked(NextLinkID, 0, now);
        Link(1);
      }
      Stop_Sound();
    } else {
      On_Update();
      const Vector3 camera = Camera.Peek()->Get_Position();
      if (Get_Flag(FLAG_TRIGGER_SFX)) {
        Vector3 position(0, 0, 0);
        Get_Position(position, camera);
        if ((position - camera).Length2() <= TriggerRadiusSquared && Effect_Time_Has_Come(now, NextTriggerTime)) {
          Start_Sound();
          // Get_Range works on ints, so the intervals are capped at the largest int; min and max
          // below allow for limits given in the wrong order.
          const int low = static_cast<int>(std::min<uint32_t>(TriggerMinInterval, 0x7FFFFFFFu));
          const int high = static_cast<int>(std::min<uint32_t>(TriggerMaxInterval, 0x7FFFFFFFu));
          NextTriggerTime = now + static_cast<uint32_t>(ProgramRandom.Get_Range(std::min(low, high), std::max(low, high)));
        }
      }
      if (Sound.Peek() != nullptr && Sound.Peek()->Get_Kind() != SoundEffectClass::KIND_2D) {
        Vector3 position(0, 0, 0);
        Get_Position(position, camera);
        Sound.Peek()->Set_Position(position);
      }
    }
  }
  // Also reached in the frame that created the next effect, so it starts without a gap.
  if (finished && NextLinkedEffect != nullptr && !NextLinkedEffect->Process()) {
    NextLinkedEffect->Destroy();
    NextLinkedEffect = nullptr;
  }
  if (StartLinkedEffect != nullptr && !StartLinkedEffect->Process()) {
    StartLinkedEffect->Destroy();
    StartLinkedEffect = nullptr;
  }
  return !(finished && StartLinkedEffect == nullptr && NextLinkedEffect == nullptr);
}

// ---------------------------------------------------------------- UnaryEffectClass

void UnaryEffectClass::Set_Source_Object_ID(int32_t id) {
  // The object is held by a plain pointer; the observer link reports its destruction to
  // Client_Object_Destroyed, which clears it. If the ID is unknown, the link is detached and the
  // effect ends at once.
  SourceObject = Client != nullptr ? Client->Find_Object(id) : nullptr;
  if (SourceObject != nullptr) {
    Attach_Observer_Link(this, &SourceLink, SourceObject);
    Update_From_Source();
    return;
  }
  Attach_Observer_Link(this, &SourceLink, nullptr);
  EFFECT_ERROR("Set_Source_Object_ID couldn't find the object!");
  Finish_Now();
}

void UnaryEffectClass::Update_From_Source() {
  if (SourceObject == nullptr) {
    FAIL_IF(!SourceObject);
    return;
  }
  Transform = Source_Transform(SourceObject, EmitterID);
}

// The source is read once here even without tracking, so an untracked effect stays where its
// source was at the start.
void UnaryEffectClass::On_Start() {
  if (SourceObject != nullptr) Update_From_Source();
}

void UnaryEffectClass::On_Update() {
  if (SourceObject != nullptr && Get_Flag(FLAG_TRACK_SOURCE)) Update_From_Source();
}

void UnaryEffectClass::Client_Object_Destroyed(ObjectObserverLinkClass* link) {
  if (link != &SourceLink) return;
  // Cleared before Stop, since the effect may run on to the end of its cycle and must not touch
  // the object; it keeps its last transform.
  SourceObject = nullptr;
  if (Get_Flag(FLAG_GO_AWAY_WHEN_SOURCE_DOES)) Stop();
}

void UnaryEffectClass::Link(int which) {
  EffectObjectClass::Link(which);
  EffectObjectClass* linked = which == 0 ? StartLinkedEffect : NextLinkedEffect;
  if (linked == nullptr) return;
  if (UnaryEffectClass* unary = linked->As_Unary()) {
    if (SourceObject != nullptr) {
      // The emitter must be set first, because Set_Source_Object_ID already works out the
      // transform with it.
      if (!EmitterID.Is_Invalid()) unary->Set_Emitter_ID(EmitterID);
      unary->Set_Source_Object_ID(SourceObject->Get_Game_ID());
    } else {
      unary->Set_Transform(Transform);
    }
    return;
  }
  G_ASSERT(0);
  EFFECT_ERROR("Unary effect linked to non-unary effect %d", which == 0 ? StartLinkID : NextLinkID);
}

SFXEffectClass::SFXEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                               uint32_t duration, uint32_t cycle_time)
    : UnaryEffectClass(client, instance_id, start_time, duration, cycle_time) {
  Flags |= FLAG_TRACK_SOURCE;
}

void SFXEffectClass::Get_Position(Vector3& out, const Vector3& /*camera_position*/) { out = Transform.Get_Translation(); }

// ---------------------------------------------------------------- BinaryEffectClass

void BinaryEffectClass::Set_Source_Object_ID(int32_t id) {
  SourceObject = Client != nullptr ? Client->Find_Object(id) : nullptr;
  if (SourceObject != nullptr) {
    Attach_Observer_Link(this, &SourceLink, SourceObject);
    Update_From_Source();
    return;
  }
  Attach_Observer_Link(this, &SourceLink, nullptr);
  EFFECT_ERROR("Set_Source_Object_ID couldn't find the object!");
  Finish_Now();
}

void BinaryEffectClass::Set_Source_Object_ID(int32_t id, const LegoIdentifier& emitter) {
  // Set before the call below, which reads the emitter to find the source point.
  EmitterID = emitter;
  Set_Source_Object_ID(id);
}

void BinaryEffectClass::Update_From_Source() {
  if (SourceObject == nullptr) {
    FAIL_IF(!SourceObject);
    return;
  }
  SourcePoint = Source_Transform(SourceObject, EmitterID).Get_Translation();
}

void BinaryEffectClass::Update_Target_Point() {
  // The offset is in world axes and does not turn with the target.
  if (TargetObject != nullptr) TargetPoint = TargetObject->Get_Transform().Get_Translation() + TargetOffset;
}

void BinaryEffectClass::Set_Target_Object_ID(int32_t id) {
  TargetObject = Client != nullptr ? Client->Find_Object(id) : nullptr;
  // Serves both outcomes: a null target detaches the link.
  Attach_Observer_Link(this, &TargetLink, TargetObject);
  if (TargetObject != nullptr) {
    Update_Target_Point();
    return;
  }
  EFFECT_ERROR("Set_Target_Object_ID couldn't find the object!");
  Finish_Now();
}

void BinaryEffectClass::Clear_Target_Object() {
  TargetObject = nullptr;
  Attach_Observer_Link(this, &TargetLink, nullptr);
}

void BinaryEffectClass::On_Start() {
  if (SourceObject != nullptr) Update_From_Source();
  Update_Target_Point();
}

void BinaryEffectClass::On_Update() {
  if (Get_Flag(FLAG_TRACK_SOURCE) && SourceObject != nullptr) Update_From_Source();
  if (Get_Flag(FLAG_TRACK_TARGET)) Update_Target_Point();
  if (!Get_Flag(FLAG_CLIP_TO_TARGET) || TargetObject == nullptr) return;
  // The segment from source to target against the target's sphere: the point stops where it enters.
  const Vector3 center = TargetObject->Get_Transform().Get_Translation();
  const float radius = TargetObject->Get_Scale();
  const Vector3 d = TargetPoint - SourcePoint;
  // Solves |m + d*t| = radius for t; the smaller root is where the beam enters. With the centre 10
  // units away, radius 2 and the target point at the centre, a = 100, b = -100, c = 96, the root
  // of disc is 20 and t = 0.8, so the beam stops at 8.
  const Vector3 m = SourcePoint - center;
  const float a = Vector3::Dot_Product(d, d);
  if (a <= 0.0f) return;
  const float b = Vector3::Dot_Product(m, d);
  const float c = Vector3::Dot_Product(m, m) - radius * radius;
  const float disc = b * b - a * c;
  // The line misses the sphere, so the target point stays.
  if (disc < 0.0f) return;
  const float t = (-b - std::sqrt(disc)) / a;
  // A source inside the sphere gives a negative t and leaves the point alone.
  if (t >= 0.0f && t <= 1.0f) TargetPoint = SourcePoint + d * t;
}

void BinaryEffectClass::Client_Object_Destroyed(ObjectObserverLinkClass* link) {
  if (link == &SourceLink) {
    SourceObject = nullptr;
    if (Get_Flag(FLAG_GO_AWAY_WHEN_SOURCE_DOES)) Stop();
  } else if (link == &TargetLink) {
    TargetObject = nullptr;
    if (Get_Flag(FLAG_GO_AWAY_WHEN_TARGET_DOES)) Stop();
  }
}

void BinaryEffectClass::Link(int which) {
  EffectObjectClass::Link(which);
  EffectObjectClass* linked = which == 0 ? StartLinkedEffect : NextLinkedEffect;
  if (linked == nullptr) return;
  if (BinaryEffectClass* binary = linked->As_Binary()) {
    if (SourceObject != nullptr) {
      if (!EmitterID.Is_Invalid()) binary->Set_Source_Object_ID(SourceObject->Get_Game_ID(), EmitterID);
      else binary->Set_Source_Object_ID(SourceObject->Get_Game_ID());
    } else {
      binary->Set_Source_Point(SourcePoint);
    }
    if (TargetObject != nullptr) binary->Set_Target_Object_ID(TargetObject->Get_Game_ID());
    else binary->Set_Target_Point(TargetPoint);
    // Set in time for BinaryEffectClass::On_Start, which works out the target point again with the
    // offset.
    binary->TargetOffset = TargetOffset;
    return;
  }
  if (UnaryEffectClass* unary = linked->As_Unary()) {
    Link_Unary(unary, which);
    return;
  }
  G_ASSERT(0);
  EFFECT_ERROR("Invalid effect %d (neither unary nor binary!)", which == 0 ? StartLinkID : NextLinkID);
}

void BinaryEffectClass::Link_Unary(UnaryEffectClass* unary, int which) {
  const bool to_target =
      Get_Flag(which == 1 ? FLAG_UNARY_NEXT_LINK_TO_TARGET : FLAG_UNARY_START_LINK_TO_TARGET);
  if (to_target) {
    // Without an object the linked effect is placed at the target point, facing back to the
    // source.
    if (TargetObject != nullptr) unary->Set_Source_Object_ID(TargetObject->Get_Game_ID());
    else unary->Set_Transform(Build_Matrix_From_Direction(SourcePoint - TargetPoint, TargetPoint));
    return;
  }
  if (SourceObject != nullptr) {
    if (!EmitterID.Is_Invalid()) unary->Set_Emitter_ID(EmitterID);
    unary->Set_Source_Object_ID(SourceObject->Get_Game_ID());
  } else {
    unary->Set_Transform(Build_Matrix_From_Direction(TargetPoint - SourcePoint, SourcePoint));
  }
}

// Sets where the beam ends relative to the target's centre. Distance 0 picks a spot on the target
// itself from local_offset; other distances aim past it and ignore local_offset.
void BinaryEffectClass::Set_Target_Offset(int16_t angle, int16_t distance, const Vector3& local_offset) {
  if (TargetObject == nullptr) return;
  const Matrix3x4 target_transform = TargetObject->Get_Transform();
  const Vector3 target = target_transform.Get_Translation();
  if (distance == 0) {
    TargetOffset = target_transform.Rotate_Vector(local_offset);
    return;
  }
  const Vector3 source = SourceObject != nullptr ? SourceObject->Get_Transform().Get_Translation() : SourcePoint;
  const Vector3 d = target - source;
  Vector3 n = d;
  if (n.Length2() > 0.0f) n.Normalize();
  // u and w stand at right angles to the beam and span the plane in which the angle turns. For a
  // beam along the z axis both are zero, so there is no sideways part.
  const Vector3 u(-n.y, n.x, 0.0f);
  const Vector3 w = Vector3::Cross_Product(n, u);
  const float radians = static_cast<float>(angle) * 0.017453293f;
  const Vector3 r = w * std::cos(radians) - u * std::sin(radians);
  // A negative distance is a plain length: -40 gives 40 units. A positive one grows with the
  // range: 10 at a range of 200 and target scale 30 gives 20.1 + 10 = 30.1.
  const float magnitude = distance < 0 ? -static_cast<float>(distance)
                                       : TargetObject->Get_Scale() * 0.67f + distance * (d.Length() * 0.005f);
  // Extends the aim a quarter beyond the target, so the beam passes beside it, magnitude units
  // from its centre, and does not end level with it.
  const Vector3 aim = source + (d + r * magnitude) * 1.25f;
  TargetOffset = aim - target;
}
