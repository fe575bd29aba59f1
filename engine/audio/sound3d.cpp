/*
 * Places sounds relative to a listener, either on the sound library's 3D samples or emulated on 2D
 * samples through volume and pan, optionally with a reverb filter. Setters store transforms and
 * radii in the sound; the frame update then refreshes the scene's cull link, derives a velocity
 * from the movement and passes volume, pitch and position to the sample. A sound can lose its
 * sample and get another, so the sound holds the state and Initialize_Sample_Handle replays it
 * onto each new sample. Doppler work needs both the process-wide switch and the sound's own flag,
 * and velocities are in units per millisecond.
 */
#include "engine/audio/sound3d.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Qflib/chunkio.h"
#include "Qflib/stopwatch.h"
#include "engine/audio/audio_chunks.h"
#include "engine/audio/audio_hooks.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound_buffer.h"
#include "engine/audio/sound_handle.h"
#include "engine/audio/sound_persist.h"
#include "engine/audio/sound_scene.h"
#include "engine/math/qfmath.h"
#include "platform/audio/sound_system.h"

namespace snd = plat::audio;

namespace {

// Atomic because Set_Listener_Transform reads it without taking the sound system lock.
std::atomic<bool> DopplerSwitch{false};

uint32_t Now() { return Stopwatch_Elapsed(); }
// Maps a volume of 0 to 1 onto 0 to 127 and cuts the fraction off: 0.5 gives 63, and only a full
// 1.0 gives 127.
int To_127(float x) { return static_cast<int>(x * 127.0f); }

// The per-call limit of the Doppler pitch step, per elapsed ms.
constexpr float PITCH_STEP_PER_MS = 0.05f * 0.03003003f;
constexpr float DOPPLER_LIMIT = 3.4f;

// These ids are written into saved data, so a renumbered one would make Load pass over or misread
// the value in existing saves.
enum : uint8_t { MC_DOPPLER = 1, MC_VELOCITY = 2, MC_MAX_VOL_RADIUS = 5, MC_STATIC = 6 };

// The comparison is exact, without tolerance, so even the smallest movement counts as a change.
bool Same(const Matrix3x4& a, const Matrix3x4& b) {
  for (int r = 0; r < 3; ++r)
    if (a[r].x != b[r].x || a[r].y != b[r].y || a[r].z != b[r].z || a[r].w != b[r].w) return false;
  return true;
}

bool Same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// A zero vector stays zero instead of causing a division by zero, as happens when the listener
// stands exactly at the sound.
Vector3 Unit(const Vector3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0.0f ? Vector3(v.x / length, v.y / length, v.z / length) : Vector3(0, 0, 0);
}

float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

SoundSceneClass* Manager_Scene() {
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  return audio != nullptr ? audio->Get_Sound_Scene() : nullptr;
}

// The sine of the 1024-step table between its entries, for any index (also negative ones).
float Table_Sine(float a) {
  const float base = std::floor(a);
  const float fraction = a - base;
  const int size = QFMath::FAST_TABLE_SIZE;
  // The remainder of a negative number is negative in C++, so the size is added and the remainder
  // taken again: -1 becomes 1023 with 1024 entries.
  const int i0 = ((static_cast<int>(base) % size) + size) % size;
  const int i1 = (i0 + 1) % size;
  // Until the tables are filled, the same two points are computed directly, so callers do not
  // depend on the math start-up.
  if (!QFMath::Is_Initialized()) {
    const float step = QFMath::FAST_SIN_STEP;
    return std::sin(i0 * step) + (std::sin(i1 * step) - std::sin(i0 * step)) * fraction;
  }
  return QFMath::FastSinTable[i0] + (QFMath::FastSinTable[i1] - QFMath::FastSinTable[i0]) * fraction;
}

}  // namespace

// Estimates the length without a square root, weighting the axis differences by size. For
// differences of 3, 4 and 0 it gives 4 + 0.34375 * 3 = 5.03 where the exact distance is 5.
float Approximate_Distance(const Vector3& a, const Vector3& b) {
  float d[3] = {std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)};
  std::sort(d, d + 3);
  return d[2] + 0.34375f * d[1] + 0.25f * d[0];
}

// ---- Sound3DClass ----

void Sound3DClass::Set_Doppler_Switch(bool on) { DopplerSwitch = on; }
bool Sound3DClass::Get_Doppler_Switch() { return DopplerSwitch; }

const PersistFactoryClass* Sound3DClass::Get_Factory() const { return &Sound3D_Factory(); }

void Sound3DClass::Set_Transform(const Matrix3x4& transform) {
  // The first transform always passes, even if it equals the initial value, because it must still
  // set TransformSet.
  if (TransformSet && Same(transform, Transform)) return;
  Transform = transform;
  Dirty = true;
  // The first placement is no movement: with both transforms equal, the next frame derives no
  // velocity from the jump to the starting point.
  if (!TransformSet) PreviousTransform = transform;
  TransformSet = true;
}

void Sound3DClass::Set_Position(const Vector3& position) {
  if (TransformSet && Same(position, Transform.Get_Translation())) return;
  PreviousTransform = Transform;
  Transform.Set_Translation(position);
  Dirty = true;
  // Replaces the value stored above on the first placement, so that the jump to the starting point
  // does not count as movement.
  if (!TransformSet) PreviousTransform = Transform;
  TransformSet = true;
}

void Sound3DClass::Set_Listener_Transform(const Matrix3x4& transform) {
  if (Same(transform, ListenerTransform)) return;
  const uint32_t now = Now();
  if (DopplerSwitch && DopplerEnabled) {
    if (ListenerTime == 0) ListenerTime = now;
    // At least 1 ms, so two moves within the same clock tick do not divide by zero. A step of 6
    // units in 20 ms gives 0.3 units per ms.
    const float dt = static_cast<float>(std::max<uint32_t>(now - ListenerTime, 1));
    const Vector3 step = transform.Get_Translation() - ListenerTransform.Get_Translation();
    ListenerVelocity = Vector3(step.x / dt, step.y / dt, step.z / dt);
  }
  ListenerTime = now;
  ListenerTransform = transform;
}

// The passed time is ignored; the elapsed time comes from the sound's own LastUpdateTime.
bool Sound3DClass::On_Frame_Update(uint32_t) {
  SoundSystemLockClass lock;
  // Dirty is cleared only while the sound is in a scene, so a change made outside one still
  // reaches the cull link after the sound is added.
  if (Dirty && Scene != nullptr) {
    Scene->Update_Cull_Link(this);
    Dirty = false;
  }
  Apply_Attached_Transform();
  const uint32_t now = Now();
  if (DopplerSwitch && DopplerEnabled && Get_Kind() != KIND_LISTENER &&
      !Same(Transform.Get_Translation(), PreviousTransform.Get_Translation())) {
    const uint32_t dt = now - LastUpdateTime;
    // The velocity stays zero when no time has passed since the last update, which avoids dividing
    // by zero.
    Vector3 velocity(0, 0, 0);
    if (dt > 0) {
      const Vector3 step = Transform.Get_Translation() - PreviousTransform.Get_Translation();
      velocity = Vector3(step.x / float(dt), step.y / float(dt), step.z / float(dt));
    }
    Set_Velocity(velocity, dt);
  }
  LastUpdateTime = now;
  // Saved only after the velocity has been computed; any earlier and the two positions would
  // always match.
  PreviousTransform = Transform;
  if (Handle != nullptr) Update_Distance_Volume();
  Update_3D_Position();
  return SoundEffectClass::On_Frame_Update(0);
}

// Keeps full volume up to 85 percent of the drop-off radius, then fades in a straight line. With a
// radius of 100, a distance of 50 plays at full Volume and 92.5 at half of it, since (92.5 - 85) /
// 15 = 0.5. A radius of 0 switches the fade off.
void Sound3DClass::Update_Distance_Volume() {
  if (Get_Kind() == KIND_PSEUDO_3D || DropOffRadius == 0.0f) return;
  const float d = Approximate_Distance(ListenerTransform.Get_Translation(), Transform.Get_Translation());
  const float r = DropOffRadius;
  const float w = 0.85f * r;
  if (d < w) {
    Set_Runtime_Volume(Volume);
  } else if (d <= r) {
    Set_Runtime_Volume(Volume * std::clamp(1.0f - (d - w) / (r - w), 0.0f, 1.0f));
  }
}

void Sound3DClass::Update_3D_Position() {
  // Emulated sounds come through here too from the shared frame update; without a 3D handle there
  // is nothing to place.
  if (Handle == nullptr || Handle->As_Sound3DHandle() == nullptr) return;
  const int32_t sample = Handle->Get_3D_Sample();
  if (sample == -1) return;
  Matrix3x4 inverse;
  // The orthogonal inverse is correct only for a listener transform made of rotation and
  // translation, without scale.
  ListenerTransform.Get_Orthogonal_Inverse(inverse);
  const Matrix3x4 m = inverse * Transform;
  const Vector3 t = m.Get_Translation();
  const Vector3 face = m.Get_X_Vector();
  const Vector3 up = m.Get_Z_Vector();
  // Converts the engine's axes to the library's by passing (-y, z, x): a sound 5 units along the
  // listener's Y axis is passed as (-5, 0, 0). The orientation vectors need the same exchange, or
  // the sound would face the wrong way.
  snd::Set_3D_Position(sample, -t.y, t.z, t.x);
  snd::Set_3D_Orientation(sample, -face.y, face.z, face.x, -up.y, up.z, up.x);
}

void Sound3DClass::Allocate_Sample_Handle() {
  SoundSystemLockClass lock;
  // A sound that has a sample keeps it; asking again could take a second one from another sound.
  if (Handle != nullptr) return;
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  if (audio != nullptr) Attach_Sample_Handle(audio->Allocate_3D_Handle(this));
}

void Sound3DClass::Attach_Sample_Handle(int32_t sample) {
  SoundSystemLockClass lock;
  // The old handle goes even when the new sample is -1, so a failed allocation leaves the sound
  // without a handle.
  Free_Sample_Handle();
  // Without a buffer the sample stays free for others, because its owner is recorded only in
  // Initialize_Sample_Handle.
  if (sample == -1 || Buffer == nullptr) return;
  Handle = new Sound3DHandleClass;
  Handle->Set_Sample_Handle(sample);
  Initialize_Sample_Handle();
}

void Sound3DClass::Pass_Distances() {
  if (Handle == nullptr || Handle->As_Sound3DHandle() == nullptr || Handle->Get_3D_Sample() == -1) return;
  // The full-volume radius is raised to at least 1.0 for the library, so 0.25 is passed as 1.0,
  // while the member keeps the value that was set.
  snd::Set_3D_Sample_Distances(Handle->Get_3D_Sample(), DropOffRadius, MaxVolRadius > 1.0f ? MaxVolRadius : 1.0f);
}

void Sound3DClass::Initialize_Sample_Handle() {
  SoundSystemLockClass lock;
  // Brings Position up to the present first, since the Seek below uses it to join a sound that has
  // been playing without a sample.
  if (State == STATE_PLAYING) Update_Play_Position();
  if (Handle == nullptr) return;
  Handle->Initialize(Buffer);
  int total = 0;
  int current = 0;
  Handle->Get_Position(total, current);
  Duration = total;
  Handle->Set_Volume(To_127(Get_Effective_Volume()));
  Handle->Set_Loop_Count(LoopCount);
  Pass_Distances();
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  if (Handle->Get_3D_Sample() != -1)
    snd::Set_3D_Sample_Effects_Level(Handle->Get_3D_Sample(), audio != nullptr ? audio->Get_Effects_Level() : 0.0f);
  Update_3D_Position();
  if (PitchFactor != 1.0f) Set_Pitch_Factor(PitchFactor);
  if (State == STATE_PLAYING) {
    Handle->Start();
    // Replaces the full count set above with what remains, so regaining a sample does not begin
    // the loops again: a sound set to 5 loops with 2 left gets 2.
    Handle->Set_Loop_Count(LoopsLeft);
  }
  Seek(Position);
  // Records the owner that the manager reads from the sample. Until this line the pool still sees
  // the sample as free, so it has to happen before the lock is released.
  Handle->Set_User_Data(0, reinterpret_cast<intptr_t>(this));
}

void Sound3DClass::Set_DropOff_Radius(float radius) {
  SoundSystemLockClass lock;
  DropOffRadius = radius;
  Dirty = true;
  Pass_Distances();
}

void Sound3DClass::Set_Max_Vol_Radius(float radius) {
  SoundSystemLockClass lock;
  MaxVolRadius = radius;
  Dirty = true;
  Pass_Distances();
}

bool Sound3DClass::Play(bool) {
  // Restarts the clock only when the sound was not playing, so that time spent stopped does not
  // enter the first velocity.
  if (State != STATE_PLAYING) LastUpdateTime = Now();
  // The argument is ignored; the base receives true only for a sound that is not culled.
  return SoundEffectClass::Play(!Culled);
}

void Sound3DClass::Add_To_Scene(bool start) {
  SoundSceneClass* scene = Manager_Scene();
  // A sound already in a scene is left alone, so a repeated call cannot add it twice.
  if (scene == nullptr || Scene != nullptr) return;
  if (Static)
    scene->Add_Static_Sound(this, start);
  else
    scene->Add_Sound(this, start);
}

// The static flag selects the scene list here just as it does in Add_To_Scene, so it must not
// change while the sound is in a scene.
void Sound3DClass::Remove_From_Scene() {
  if (Scene != nullptr) {
    if (Static)
      Scene->Remove_Static_Sound(this, true);
    else
      Scene->Remove_Sound(this, true);
  }
  Scene = nullptr;
  CullLink = nullptr;
}

// Turns motion relative to the listener into a pitch factor and moves the current pitch towards it
// in limited steps. Without a handle the velocity is only stored.
void Sound3DClass::Set_Velocity(const Vector3& velocity, uint32_t elapsed_ms) {
  const Vector3 old = Velocity;
  Velocity = velocity;
  Dirty = true;
  if (Handle == nullptr) return;
  const Vector3 to_listener = Unit(ListenerTransform.Get_Translation() - Transform.Get_Translation());
  const Vector3 relative = velocity - ListenerVelocity;
  // This is the cosine between the direction to the listener and the relative motion: 1 straight
  // towards the listener, -1 straight away, 0 across.
  const float dot = Dot(to_listener, Unit(relative));
  const Vector3 u = relative * dot;
  // Blends in 15 percent of the old velocity, so one jerky frame does not swing the pitch fully.
  Velocity = u * 0.85f + old * 0.15f;
  const float s = std::min(std::sqrt(Dot(Velocity, Velocity)) * VelocityScale, DOPPLER_LIMIT);
  // Approaching raises the pitch and receding lowers it. For s = 0.4 the target is 3.4 / 3.0 =
  // 1.13 when approaching and 3.4 / 3.8 = 0.89 when receding.
  float q = dot > 0.0f ? DOPPLER_LIMIT - s : DOPPLER_LIMIT + s;
  // Approaching at the capped speed makes the divisor zero; using 1 instead bounds the target at
  // 3.4.
  if (q == 0.0f) q = 1.0f;
  const float target = DOPPLER_LIMIT / q;
  // The step grows with elapsed time: 33 ms allow a change of about 0.05, so going from 1.0 to
  // 1.13 takes three such frames. Zero elapsed time leaves the pitch where it is, apart from the
  // bounds below.
  const float step = float(elapsed_ms) * PITCH_STEP_PER_MS;
  float pitch = PitchFactor + std::clamp(target - PitchFactor, -step, step);
  // Bounds the owner never set do not clamp: a pitch of 0 would stop the sound.
  if (MaxPitchFactor > 0.0f) pitch = std::min(pitch, MaxPitchFactor);
  if (MinPitchFactor > 0.0f) pitch = std::max(pitch, MinPitchFactor);
  Set_Pitch_Factor(pitch);
}



bool Sound3DClass::Save(ChunkWriterClass& writer) {
  using namespace audio_chunks;
  bool ok = writer.Begin_Chunk(CHUNKID_PARENT) && SoundEffectClass::Save(writer);
  // The call stands before the && so that the chunk is closed even after a failed write; the
  // writes below follow the same pattern.
  ok = writer.End_Chunk() && ok;
  if (!writer.Begin_Chunk(CHUNKID_VARIABLES)) return false;
  ok = Write_Bool(writer, MC_DOPPLER, DopplerEnabled) && ok;
  ok = Write_Vector(writer, MC_VELOCITY, Velocity) && ok;
  ok = Write_Float(writer, MC_MAX_VOL_RADIUS, MaxVolRadius) && ok;
  ok = Write_Bool(writer, MC_STATIC, Static) && ok;
  return writer.End_Chunk() && ok;
}

bool Sound3DClass::Load(ChunkReaderClass& reader) {
  using namespace audio_chunks;
  bool ok = true;
  // Chunks are matched by id, so their order does not matter, and unknown chunks and micro chunks
  // are closed unread.
  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == CHUNKID_PARENT) {
      ok = SoundEffectClass::Load(reader) && ok;
    } else if (reader.Cur_Chunk_ID() == CHUNKID_VARIABLES) {
      while (reader.Open_Micro_Chunk()) {
        switch (reader.Cur_Micro_Chunk_ID()) {
          case MC_DOPPLER:
            Read_Bool(reader, DopplerEnabled);
            break;
          case MC_VELOCITY:
            Read_Vector(reader, Velocity);
            break;
          case MC_MAX_VOL_RADIUS:
            Read_Float(reader, MaxVolRadius);
            break;
          case MC_STATIC:
            Read_Bool(reader, Static);
            break;
          default:
            break;
        }
        reader.Close_Micro_Chunk();
      }
    }
    reader.Close_Chunk();
  }
  // A loaded sound counts as placed, so Set_Transform with an equal transform returns early.
  TransformSet = true;
  return ok;
}

// ---- PseudoSound3DClass ----

const PersistFactoryClass* PseudoSound3DClass::Get_Factory() const { return &Pseudo_Sound3D_Factory(); }

// These overrides go past Sound3DClass straight to SoundEffectClass, so its comparison with the
// old transform and its TransformSet handling do not run for emulated sounds.
void PseudoSound3DClass::Set_Position(const Vector3& position) { SoundEffectClass::Set_Position(position); }
void PseudoSound3DClass::Set_Transform(const Matrix3x4& transform) { SoundEffectClass::Set_Transform(transform); }
void PseudoSound3DClass::Set_DropOff_Radius(float radius) { SoundEffectClass::Set_DropOff_Radius(radius); }

// Nothing is passed to the library here; the radius takes effect when Apply_Distance next runs.
void PseudoSound3DClass::Set_Max_Vol_Radius(float radius) {
  MaxVolRadius = radius;
  Dirty = true;
}

// Sets distance volume and pan itself, then runs the shared update, whose own distance fade skips
// the KIND_PSEUDO_3D kind.
bool PseudoSound3DClass::On_Frame_Update(uint32_t milliseconds) {
  SoundSystemLockClass lock;
  if (Handle != nullptr) {
    Update_Volume_From_Distance();
    Update_Pan();
  }
  return Sound3DClass::On_Frame_Update(milliseconds);
}

void PseudoSound3DClass::Update_Volume() {
  SoundEffectClass::Update_Volume();
  // Comes after the base call, so that the volume including distance is the last one written to
  // the handle.
  Update_Volume_From_Distance();
}

void PseudoSound3DClass::Initialize_Sample_Handle() {
  SoundEffectClass::Initialize_Sample_Handle();
  Update_Volume_From_Distance();
}

void PseudoSound3DClass::Update_Volume_From_Distance() {
  Apply_Distance(Approximate_Distance(ListenerTransform.Get_Translation(), Transform.Get_Translation()));
}

void PseudoSound3DClass::Apply_Distance(float d) {
  SoundSystemLockClass lock;
  if (Handle == nullptr) return;
  const float m = MaxVolRadius;
  const float r = DropOffRadius;
  float factor = 1.0f;
  // Full volume inside the inner radius, then a straight fade to the drop-off radius: with radii
  // 10 and 50, a distance of 20 gives 1 - 10 / 40 = 0.75, which is 95 of 127 at full volume. If
  // the outer radius is not larger, the sound is silent beyond the inner one, and the division is
  // avoided.
  if (d > m) factor = r > m ? std::clamp(1.0f - (d - m) / (r - m), 0.0f, 1.0f) : 0.0f;
  Handle->Set_Volume(To_127(factor * Get_Effective_Volume()));
}

void PseudoSound3DClass::Update_Pan() {
  SoundSystemLockClass lock;
  if (Handle == nullptr) return;
  const Vector3 v = Transform.Get_Translation() - ListenerTransform.Get_Translation();
  // The angle is measured from the listener's X axis towards its Y axis. A sound at the listener's
  // own position gives 0 and so lands in the centre.
  const float angle = std::atan2(Dot(v, ListenerTransform.Get_Y_Vector()), Dot(v, ListenerTransform.Get_X_Vector()));
  const float sine = Table_Sine(angle * QFMath::FAST_SIN_SCALE);
  // A sound along +Y gets pan 0, one along -Y gets 127, and one straight ahead or behind gets 63,
  // so front and back sound alike.
  Handle->Set_Pan(static_cast<int>((0.5f - 0.5f * sine) * 127.0f));
}

// ---- FilteredSound3DClass ----

const PersistFactoryClass* FilteredSound3DClass::Get_Factory() const { return &Filtered_Sound3D_Factory(); }

void FilteredSound3DClass::Initialize_Sample_Handle() {
  SoundSystemLockClass lock;
  PseudoSound3DClass::Initialize_Sample_Handle();
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  Filter = audio != nullptr ? audio->Get_Reverb_Filter() : -1;
  // Without a usable filter the sound simply plays as an unfiltered emulated one. The preferences
  // below are set after the processor is attached because they belong to that filter on this
  // sample.
  if (Handle != nullptr && Handle->Get_2D_Sample() != -1 && Filter > 0) {
    const int32_t sample = Handle->Get_2D_Sample();
    snd::Set_Sample_Processor(sample, 1, Filter);
    const float level = 0.3f;
    const float reflect = 0.01f;
    const float decay = 0.535f;
    snd::Set_Filter_Sample_Preference(sample, "Reverb level", &level);
    snd::Set_Filter_Sample_Preference(sample, "Reverb reflect time", &reflect);
    snd::Set_Filter_Sample_Preference(sample, "Reverb decay time", &decay);
  }
  Update_Volume();
}

// Measures from the scene's secondary listener, where the parent class uses ListenerTransform.
// Without a scene or a secondary listener, the handle keeps the volume it has.
void FilteredSound3DClass::Update_Volume_From_Distance() {
  SoundSceneClass* scene = Manager_Scene();
  SoundListenerClass* secondary = scene != nullptr ? scene->Get_Secondary_Listener() : nullptr;
  if (secondary == nullptr) return;
  Apply_Distance(Approximate_Distance(secondary->Get_Transform().Get_Translation(), Transform.Get_Translation()));
}
