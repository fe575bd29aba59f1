// Particle buffers: construction, the keyframed tracks and their random tables, the queue and ring,
// and the update cycle that admits, expires, moves and evaluates the particles.

#include "engine/models/particles/particle_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Qflib/random.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "engine/math/aabox.h"
#include "engine/math/sphere.h"
#include "engine/math/vector_array.h"
#include "engine/mesh/line_batch.h"
#include "engine/models/particles/particle_emitter.h"
#include "engine/models/particles/point_batch.h"
#include "engine/models/particles/segline_renderer.h"

namespace {

// Keeps a ring of live particles and derives what each one looks like from its age. New particles
// arrive as records in Queue; Update_Cycle moves them into the ring, drops those past MaxAge and
// moves the rest, at most once for a given sync time. The Set_*_Keys methods turn tracks into key
// tables with slopes and small random tables, which Evaluate_Properties combines into per-slot
// arrays for the older part of the ring. That part is current only after Update_Cycle, so the
// cycle has to run before the evaluation. Times are whole milliseconds and velocities are per
// millisecond.
constexpr float COLOR_RANDOM_NONE = 0.0038f;
constexpr float OPACITY_RANDOM_NONE = 0.0038f;
constexpr float SIZE_RANDOM_NONE = 1e-12f;
constexpr float FRAME_RANDOM_NONE = 0.1f;
constexpr float BLUR_TIME_RANDOM_NONE = 0.00001f;
// In turns, or turns per second for the speed: a tenth of a degree.
constexpr float ROTATION_RANDOM_NONE = 1.0f / 3600.0f;
// Dividing a signed 32-bit draw by this gives -1 to 1, so a random entry lies between minus and
// plus the part.
constexpr float TWO_POW_31 = 2147483648.0f;

// Seconds as whole milliseconds; negative and NaN times count as 0, huge ones as the largest.
uint32_t Ms(float seconds) {
  const double ms = double(seconds) * 1000.0;
  // The negated test also catches NaN, which fails every comparison. The conversion below
  // truncates: 0.7f is stored as 0.699999988 and gives 699, not 700.
  if (!(ms > 0.0)) return 0;
  return ms >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(ms);
}

// One draw of the shared particle generator as a signed value times the part, divided by 2^31.
float Random_Entry(float part) { return float(int32_t(ParticleTwister.Next())) * part / TWO_POW_31; }

// The size of a random table for a buffer of n slots: the next power of two, at most 32.
unsigned Random_Table_Size(unsigned n) {
  // A power of two lets a slot pick its entry with a mask instead of a division: with 8 entries,
  // slot 13 uses 13 & 7 = 5.
  return unsigned(std::min(Next_Power_Of_Two(int(n)), int(ParticleBufferClass::MAX_RANDOM_ENTRIES)));
}

// A per-particle array of n zeroed elements.
template <class T>
RefPtr<SharedArrayClass<T>> New_Array(unsigned n) {
  auto array = RefPtr<SharedArrayClass<T>>::Adopt(new SharedArrayClass<T>(int(n)));
  // Clearing raw bytes suits only element types for which all zero bits mean zero, as with the
  // floats, integers and vectors stored here.
  if (array->Array != nullptr) std::memset(static_cast<void*>(array->Array), 0, sizeof(T) * n);
  return array;
}

template <class T>
void Ensure_Array(RefPtr<SharedArrayClass<T>>& array, unsigned n) {
  // An existing array is kept, so setting a track again on a running buffer does not replace the
  // storage.
  if (!array) array = New_Array<T>(n);
}

float Abs_Max(const Vector3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// Random table entries: the colour's three values are drawn in the order y, x, z.
void Draw_Entry(float& out, float part) { out = Random_Entry(part); }
// Each component takes its own draw from the shared generator, so another order would change the
// values for the same generator state.
void Draw_Entry(Vector3& out, const Vector3& part) {
  out.y = Random_Entry(part.y);
  out.x = Random_Entry(part.x);
  out.z = Random_Entry(part.z);
}

// The slope between two keys; keys in the same millisecond give 0.
template <class T>
T Slope(const T& from, const T& to, double dt) {
  // An infinite difference can come from a dropped key, whose time is used without the cap in Ms;
  // a flat slope keeps infinities and NaN out of the tables.
  if (dt == 0.0 || !std::isfinite(dt)) return T{};
  return (to - from) / float(dt);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction.

ParticleBufferClass::ParticleBufferClass(ParticleEmitterClass* emitter, unsigned buffer_size,
                                         const ParticleVectorTrack& color, const ParticleScalarTrack& opacity,
                                         const ParticleScalarTrack& size, const ParticleScalarTrack& rotation,
                                         float start_angle_random, const ParticleScalarTrack& frame,
                                         const ParticleScalarTrack& blur_time, const Vector3& acceleration,
                                         float lifetime, TextureClass* texture, ShaderClass shader,
                                         uint32_t render_mode, uint32_t frame_grid,
                                         const Q3DLinePropertiesStruct& line_props) {
  LastUpdateTime = QF3D::Get_Sync_Time();
  RenderMode = render_mode;
  FrameGrid = frame_grid;
  if (buffer_size > MAX_BUFFER_SIZE) {
    DEBUG_WARN("Particles", "buffer of %u particles cut to %u", buffer_size, MAX_BUFFER_SIZE);
    buffer_size = MAX_BUFFER_SIZE;
  }
  // At least one slot, since every ring and queue index is taken modulo BufferSize.
  BufferSize = std::max(buffer_size, 1u);
  MaxAge = Ms(lifetime);
  Emitter = emitter;

  // The setters read MaxAge to drop late keys, BufferSize to size arrays and tables, and
  // RenderMode to choose the frame output, so all three are set before this point. The order of
  // the setters is also the order in which they draw from the generator.
  Set_Color_Keys(color);
  Set_Opacity_Keys(opacity);
  Set_Size_Keys(size);
  Set_Rotation_Keys(rotation, start_angle_random);
  Set_Frame_Keys(frame);
  Set_Blur_Time_Keys(blur_time);

  Queue.resize(BufferSize);
  Acceleration = acceleration;
  HasAccel = acceleration.x != 0.0f || acceleration.y != 0.0f || acceleration.z != 0.0f;

  shader.Enable_Fog("ParticleBufferClass");
  // Has to follow Set_Size_Keys, because render mode 2 takes its line width from the first size
  // key.
  Create_Renderer(texture, shader, &line_props);
  Allocate_Arrays();
  Fill_LOD_Tables(1.0f, Value, Cost);
}

// Copies the settings, key tables and random tables, so a slot gets the same random offsets as in
// the source. Queued records and live particles are not carried over: the queue, the ring arrays
// and the evaluated arrays are new. The segmented line renderer is copied whole, while the point
// and line batches are built anew and given the source's texture and shader.
ParticleBufferClass::ParticleBufferClass(const ParticleBufferClass& src)
    : RenderObjClass(src),
      RenderMode(src.RenderMode),
      FrameGrid(src.FrameGrid),
      Acceleration(src.Acceleration),
      HasAccel(src.HasAccel),
      MaxAge(src.MaxAge),
      MaxSize(src.MaxSize),
      BufferSize(src.BufferSize),
      ColorKeys(src.ColorKeys),
      AlphaKeys(src.AlphaKeys),
      SizeKeys(src.SizeKeys),
      FrameKeys(src.FrameKeys),
      BlurTimeKeys(src.BlurTimeKeys),
      RotationKeys(src.RotationKeys),
      ColorRandom(src.ColorRandom),
      AlphaRandom(src.AlphaRandom),
      SizeRandom(src.SizeRandom),
      RotationRandom(src.RotationRandom),
      StartAngleRandomTable(src.StartAngleRandomTable),
      FrameRandom(src.FrameRandom),
      BlurTimeRandom(src.BlurTimeRandom),
      ColorRandomPart(src.ColorRandomPart),
      OpacityRandomPart(src.OpacityRandomPart),
      SizeRandomPart(src.SizeRandomPart),
      RotationRandomPart(src.RotationRandomPart),
      FrameRandomPart(src.FrameRandomPart),
      BlurTimeRandomPart(src.BlurTimeRandomPart),
      StartAngleRandomPart(src.StartAngleRandomPart),
      Emitter(src.Emitter),
      DecimationThreshold(src.DecimationThreshold),
      LODCount(std::min(int(src.BufferSize), MAX_LOD_LEVELS)),
      LODBias(src.LODBias) {
  LastUpdateTime = QF3D::Get_Sync_Time();
  Queue.resize(BufferSize);
  if (src.PointGroup) {
    PointGroup = std::make_unique<PointBatchClass>();
    PointGroup->Set_Flag(PointBatchClass::TRANSFORM, true);
    PointGroup->Set_Point_Mode(RenderMode == 1 ? PointBatchClass::QUADS : PointBatchClass::TRIS);
    PointGroup->Set_Frame_Row_Column_Count_Log2(FrameGrid);
    PointGroup->Set_Texture(src.PointGroup->Peek_Texture());
    PointGroup->Set_Shader(src.PointGroup->Get_Shader());
  } else if (src.LineRenderer) {
    LineRenderer = std::make_unique<SegmentedLineRendererClass>(*src.LineRenderer);
  } else if (src.LineGroup) {
    LineGroup = std::make_unique<LineBatchClass>();
    LineGroup->Set_Flag(LineBatchClass::TRANSFORM, true);
    LineGroup->Set_Texture(src.LineGroup->Peek_Texture());
    LineGroup->Set_Shader(src.LineGroup->Get_Shader());
    LineGroup->Set_Line_Mode(src.LineGroup->Get_Line_Mode());
  }
  // Per-particle arrays of its own, for the tracks the source evaluates.
  if (src.Color) Color = New_Array<Vector3>(BufferSize);
  if (src.Alpha) Alpha = New_Array<float>(BufferSize);
  if (src.Size) Size = New_Array<float>(BufferSize);
  if (src.Frame) Frame = New_Array<uint8_t>(BufferSize);
  if (src.UCoord) UCoord = New_Array<float>(BufferSize);
  if (src.Orientation) Orientation = New_Array<uint8_t>(BufferSize);
  if (src.TailPosition) TailPosition = New_Array<Vector3>(BufferSize);
  Allocate_Arrays();
  Fill_LOD_Tables(1.0f, Value, Cost);
}

// Defined where the renderer headers are included, since unique_ptr needs the complete types to
// delete them.
ParticleBufferClass::~ParticleBufferClass() = default;

// Creates the arrays that every buffer needs whatever its tracks are. Anything they held before is
// lost.
void ParticleBufferClass::Allocate_Arrays() {
  Position = New_Array<Vector3>(BufferSize);
  APT = New_Array<uint32_t>(BufferSize);
  GroupID = New_Array<uint8_t>(BufferSize);
  Velocity.assign(BufferSize, Vector3(0, 0, 0));
  BirthTime.assign(BufferSize, 0);
}

// Modes 0 to 4 set exactly one of PointGroup, LineRenderer and LineGroup; any other mode leaves
// all three as they were. The copy constructor tells the kinds apart by which pointer is set.
void ParticleBufferClass::Create_Renderer(TextureClass* texture, ShaderClass shader,
                                          const Q3DLinePropertiesStruct* line_props) {
  switch (RenderMode) {
    case 0:
    case 1:
      PointGroup = std::make_unique<PointBatchClass>();
      PointGroup->Set_Flag(PointBatchClass::TRANSFORM, true);
      PointGroup->Set_Point_Mode(RenderMode == 1 ? PointBatchClass::QUADS : PointBatchClass::TRIS);
      PointGroup->Set_Frame_Row_Column_Count_Log2(FrameGrid);
      PointGroup->Set_Texture(texture);
      PointGroup->Set_Shader(shader.Get_Bits());
      break;
    case 2:
      LineRenderer = std::make_unique<SegmentedLineRendererClass>();
      if (line_props) LineRenderer->Init(*line_props);
      LineRenderer->Set_Texture(texture);
      LineRenderer->Shader = shader.Get_Bits();
      // One width serves the whole line: the start size, without the random part.
      LineRenderer->Width = SizeKeys.Values.empty() ? 0.0f : SizeKeys.Values[0];
      break;
    case 3:
    case 4:
      LineGroup = std::make_unique<LineBatchClass>();
      LineGroup->Set_Flag(LineBatchClass::TRANSFORM, true);
      LineGroup->Set_Texture(texture);
      LineGroup->Set_Shader(shader.Get_Bits());
      LineGroup->Set_Line_Mode(RenderMode == 4 ? LineBatchClass::PRISMS : LineBatchClass::TETRAHEDRA);
      // The second end point of each line, filled in by Evaluate_Properties; only modes 3 and 4
      // have it.
      TailPosition = New_Array<Vector3>(BufferSize);
      RenderObjClass::Set_Always_Visible(true);
      break;
    default:
      DEBUG_WARN("Particles", "render mode %u draws nothing", RenderMode);
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Tracks.

template <class T>
void ParticleBufferClass::Set_Keys(KeyTable<T>& table, std::vector<T>& random, T& random_part, const T& start,
                                   const T& random_in, const std::vector<float>& times,
                                   const std::vector<T>& values, bool random_none) {
  // Key 0 is the start value at time 0 and the given keys follow from index 1. Key times must
  // ascend, because the scan below stops at the first one past the lifetime and the lookup walks
  // the times in order. If the two lists differ in length, the surplus is ignored.
  random_part = random_in;
  const size_t k = std::min(times.size(), values.size());
  if (random_none && k == 0) {
    // C == 0 marks a constant track. Values still holds the start value and the random table one
    // zero, so both can be read without a check for empty.
    table.C = 0;
    table.Times.clear();
    table.Slopes.clear();
    table.Values.assign(1, start);
    random.assign(1, T{});
    return;
  }
  // Particles expire on reaching MaxAge, so keys at or after it are never reached and are dropped.
  size_t kept = 0;
  while (kept < k && Ms(times[kept]) < MaxAge) ++kept;
  // Example with start 1, keys 3 at 0.5 s and 0 at 2 s, and MaxAge 1000: the second key is
  // dropped, leaving times 0 and 500 and values 1 and 3. The slopes are 2 / 500 = 0.004 and,
  // towards the dropped key, -3 / 1500 = -0.002, so the value at age 1000 is 3 - 0.002 * 500 = 2.
  table.C = unsigned(kept + 1);
  table.Times.assign(table.C, 0);
  table.Values.assign(table.C, start);
  table.Slopes.assign(table.C, T{});
  for (unsigned j = 1; j < table.C; ++j) {
    table.Times[j] = Ms(times[j - 1]);
    table.Values[j] = values[j - 1];
  }
  for (unsigned j = 0; j + 1 < table.C; ++j)
    table.Slopes[j] = Slope(table.Values[j], table.Values[j + 1], double(table.Times[j + 1]) - double(table.Times[j]));
  if (kept < k)  // keeps heading for the first dropped key until the particle dies
    table.Slopes[table.C - 1] = Slope(table.Values[table.C - 1], values[kept],
                                      double(times[kept]) * 1000.0 - double(table.Times[table.C - 1]));
  if (random_none) {
    // A single zero gives a mask of 0, so every slot reads the same entry and the evaluation needs
    // no special case.
    random.assign(1, T{});
  } else {
    random.assign(Random_Table_Size(BufferSize), T{});
    for (T& entry : random) Draw_Entry(entry, random_in);
  }
}

// The random part counts as none only if all three components are below the limit. A null Color
// afterwards means one colour for all particles, held in ColorKeys.Values[0], and the evaluation
// skips it.
void ParticleBufferClass::Set_Color_Keys(const ParticleVectorTrack& track) {
  const bool none = Abs_Max(track.Random) < COLOR_RANDOM_NONE;
  Set_Keys(ColorKeys, ColorRandom, ColorRandomPart, track.Start, track.Random, track.KeyTimes, track.Values, none);
  if (ColorKeys.C == 0) Color = nullptr; else Ensure_Array(Color, BufferSize);
}

void ParticleBufferClass::Set_Opacity_Keys(const ParticleScalarTrack& track) {
  const bool none = std::fabs(track.Random) < OPACITY_RANDOM_NONE;
  Set_Keys(AlphaKeys, AlphaRandom, OpacityRandomPart, track.Start, track.Random, track.KeyTimes, track.Values, none);
  if (AlphaKeys.C == 0) Alpha = nullptr; else Ensure_Array(Alpha, BufferSize);
}

void ParticleBufferClass::Set_Size_Keys(const ParticleScalarTrack& track) {
  const bool none = std::fabs(track.Random) < SIZE_RANDOM_NONE;
  Set_Keys(SizeKeys, SizeRandom, SizeRandomPart, track.Start, track.Random, track.KeyTimes, track.Values, none);
  if (SizeKeys.C == 0) Size = nullptr; else Ensure_Array(Size, BufferSize);
  // The bounding box is padded by MaxSize, so it has to follow every change of the size track.
  Recompute_Max_Size();
}

// Size is linear between keys, so its peak is at a key or at the end of life. The last key is
// therefore extended to MaxAge: size 2 at 500 ms with slope 0.001 and MaxAge 1500 reaches 3. The
// random part is added in full, as the largest offset a slot can draw.
void ParticleBufferClass::Recompute_Max_Size() {
  if (SizeKeys.C == 0) {
    MaxSize = SizeKeys.Values[0];
    return;
  }
  float largest = SizeKeys.Values[0];
  for (unsigned j = 0; j < SizeKeys.C; ++j) largest = std::max(largest, SizeKeys.Values[j]);
  const unsigned last = SizeKeys.C - 1;
  largest = std::max(largest, SizeKeys.Values[last] +
                                  SizeKeys.Slopes[last] * float(double(MaxAge) - double(SizeKeys.Times[last])));
  MaxSize = largest + std::fabs(SizeRandomPart);
}

void ParticleBufferClass::Set_Frame_Keys(const ParticleScalarTrack& track) {
  const bool none = std::fabs(track.Random) < FRAME_RANDOM_NONE;
  Set_Keys(FrameKeys, FrameRandom, FrameRandomPart, track.Start, track.Random, track.KeyTimes, track.Values, none);
  // Line modes take the frame track as a float U coordinate and the others as a byte frame number,
  // so at most one of the two arrays exists.
  const bool line_group = RenderMode == 3 || RenderMode == 4;
  if (FrameKeys.C == 0) {
    Frame = nullptr;
    UCoord = nullptr;
  } else if (line_group) {
    Frame = nullptr;
    Ensure_Array(UCoord, BufferSize);
  } else {
    UCoord = nullptr;
    Ensure_Array(Frame, BufferSize);
  }
}

// Blur time has no per-particle array; it is used up at once when the tail positions are worked
// out.
void ParticleBufferClass::Set_Blur_Time_Keys(const ParticleScalarTrack& track) {
  const bool none = std::fabs(track.Random) < BLUR_TIME_RANDOM_NONE;
  Set_Keys(BlurTimeKeys, BlurTimeRandom, BlurTimeRandomPart, track.Start, track.Random, track.KeyTimes,
           track.Values, none);
}

// The track gives rotation speeds per second, stored here per millisecond. Orientation is the
// integral of speed, so each key also stores the turns made up to it, and the evaluation only adds
// the part since the last key.
void ParticleBufferClass::Set_Rotation_Keys(const ParticleScalarTrack& track, float start_angle_random) {
  RotationRandomPart = track.Random * 0.001f;
  StartAngleRandomPart = start_angle_random;
  RotationTable& t = RotationKeys;
  const size_t k = std::min(track.KeyTimes.size(), track.Values.size());
  const bool speed_none = std::fabs(track.Random) < ROTATION_RANDOM_NONE;
  const bool angle_none = std::fabs(start_angle_random) < ROTATION_RANDOM_NONE;
  // Unlike the other tracks, a constant start value is not enough to skip the work: a steady
  // non-zero speed still changes the orientation with age.
  if (speed_none && angle_none && k == 0 && std::fabs(track.Start) < ROTATION_RANDOM_NONE) {
    t = RotationTable{};
    RotationRandom.assign(1, 0.0f);
    StartAngleRandomTable.assign(1, 0.0f);
    Orientation = nullptr;
    return;
  }
  Ensure_Array(Orientation, BufferSize);
  size_t kept = 0;
  while (kept < k && Ms(track.KeyTimes[kept]) < MaxAge) ++kept;
  t.C = unsigned(kept + 1);
  t.Times.assign(t.C, 0);
  t.Speeds.assign(t.C, track.Start * 0.001f);
  t.HalfAccelerations.assign(t.C, 0.0f);
  t.Orientations.assign(t.C, 0.0f);
  for (unsigned j = 1; j < t.C; ++j) {
    t.Times[j] = Ms(track.KeyTimes[j - 1]);
    t.Speeds[j] = track.Values[j - 1] * 0.001f;
  }
  for (unsigned j = 0; j + 1 < t.C; ++j)
    t.HalfAccelerations[j] = Slope(t.Speeds[j], t.Speeds[j + 1], double(t.Times[j + 1]) - double(t.Times[j])) * 0.5f;
  if (kept < k)
    t.HalfAccelerations[t.C - 1] = Slope(t.Speeds[t.C - 1], track.Values[kept] * 0.001f,
                                         double(track.KeyTimes[kept]) * 1000.0 - double(t.Times[t.C - 1])) *
                                   0.5f;
  // Adds up the turns span by span as dt * (dt * half acceleration + speed). From 1 to 3 turns per
  // second over 1000 ms, the speeds are 0.001 and 0.003 and the half acceleration is 0.000001,
  // giving 1000 * (0.001 + 0.001) = 2 turns.
  for (unsigned l = 1; l < t.C; ++l) {
    const float dt = float(double(t.Times[l]) - double(t.Times[l - 1]));
    t.Orientations[l] = t.Orientations[l - 1] + dt * (dt * t.HalfAccelerations[l - 1] + t.Speeds[l - 1]);
  }
  const unsigned n = Random_Table_Size(BufferSize);
  if (speed_none) {
    RotationRandom.assign(1, 0.0f);
  } else {
    RotationRandom.resize(n);
    // Random speeds are per millisecond too, because the evaluation multiplies them by the age.
    for (float& e : RotationRandom) e = float(int32_t(ParticleTwister.Next())) * track.Random * 0.001f / TWO_POW_31;
  }
  if (angle_none) {
    StartAngleRandomTable.assign(1, 0.0f);
  } else {
    StartAngleRandomTable.resize(n);
    for (float& e : StartAngleRandomTable) e = Random_Entry(start_angle_random);
  }
}

namespace {

// Turns a key table back into a track in seconds, replacing what the lists held. A final slope
// towards a dropped key is reported as a key at the end of life, so the curve is the same but the
// key may not be: with MaxAge 1000, a key of 0 at 2 s after one of 3 at 0.5 s comes back as 2 at 1
// s.
template <class T, class Table>
void Report_Keys(const Table& table, uint32_t max_age, T& start, std::vector<float>& times, std::vector<T>& values) {
  start = table.Values[0];
  times.clear();
  values.clear();
  if (table.C == 0) return;
  for (unsigned j = 1; j < table.C; ++j) {
    times.push_back(float(table.Times[j]) / 1000.0f);
    values.push_back(table.Values[j]);
  }
  const unsigned last = table.C - 1;
  if (table.Slopes[last] != T{}) {
    times.push_back(float(max_age) / 1000.0f);
    values.push_back(table.Values[last] + table.Slopes[last] * float(double(max_age) - double(table.Times[last])));
  }
}

}  // namespace

void ParticleBufferClass::Get_Color_Keys(ParticleVectorTrack& out) const {
  Report_Keys(ColorKeys, MaxAge, out.Start, out.KeyTimes, out.Values);
  // The part as it was set, even if it was small enough to count as none.
  out.Random = ColorRandomPart;
}

void ParticleBufferClass::Get_Opacity_Keys(ParticleScalarTrack& out) const {
  Report_Keys(AlphaKeys, MaxAge, out.Start, out.KeyTimes, out.Values);
  out.Random = OpacityRandomPart;
}

void ParticleBufferClass::Get_Size_Keys(ParticleScalarTrack& out) const {
  Report_Keys(SizeKeys, MaxAge, out.Start, out.KeyTimes, out.Values);
  out.Random = SizeRandomPart;
}

// ---------------------------------------------------------------------------------------------
// Scene.

void ParticleBufferClass::On_Frame_Update() {
  // Particles move with time even when the object itself does not, so cached bounds cannot outlive
  // a frame.
  Invalidate_Cached_Bounding_Volumes();
  if (Emitter) Emitter->Emit();
  if (Is_Complete() && Scene) Scene->Register(this, SceneClass::RELEASE);
}

// Registers for frame updates after the base class has been told; Notify_Removed undoes the two
// steps in reverse order. With a null scene only the base class is called.
void ParticleBufferClass::Notify_Added(SceneClass* scene) {
  RenderObjClass::Notify_Added(scene);
  if (scene) scene->Register(this, SceneClass::ON_FRAME_UPDATE);
}

void ParticleBufferClass::Notify_Removed(SceneClass* scene) {
  if (scene) scene->Unregister(this, SceneClass::ON_FRAME_UPDATE);
  RenderObjClass::Notify_Removed(scene);
}

// Values, slopes and random offsets all take the factor, so every evaluated size scales evenly.
// Particles in flight keep their positions and velocities. HasAccel may stay true after scaling by
// 0, which costs some work but gives the same motion.
void ParticleBufferClass::Scale(float factor) {
  for (float& v : SizeKeys.Values) v *= factor;
  for (float& v : SizeKeys.Slopes) v *= factor;
  for (float& v : SizeRandom) v *= factor;
  MaxSize *= factor;
  SizeRandomPart *= factor;
  Acceleration *= factor;
  if (LineRenderer) LineRenderer->Scale(factor);
}

// ---------------------------------------------------------------------------------------------
// Queue, ring and update cycle.

NewParticleStruct& ParticleBufferClass::Next_Queue_Slot() {
  // The slot is already counted when it is returned and may still hold an old record, so the
  // caller has to fill in every field before the next update cycle.
  NewParticleStruct& record = Queue[QueueTail];
  QueueTail = (QueueTail + 1) % BufferSize;
  // In a full queue the tail meets the head, so the slot handed out holds the oldest record. The
  // head moves past it: with 4 slots and both at 1, slot 1 is reused and both become 2.
  if (QueueCount == BufferSize) {
    QueueHead = (QueueHead + 1) % BufferSize;
  } else {
    ++QueueCount;
  }
  return record;
}

// Empties the queue into the ring at End, each particle already advanced to the current time.
// Const because the bounding box queries run it; the queue members need the cast for that.
void ParticleBufferClass::Admit_New_Particles() const {
  const uint32_t now = QF3D::Get_Sync_Time();
  SharedArrayClass<Vector3>& position = *Position;
  SharedArrayClass<uint8_t>& group = *GroupID;
  auto& self = const_cast<ParticleBufferClass&>(*this);
  while (self.QueueCount > 0) {
    const NewParticleStruct record = self.Queue[self.QueueHead];
    self.QueueHead = (self.QueueHead + 1) % BufferSize;
    --self.QueueCount;
    // Unsigned subtraction stays right when the clock wraps: a stamp of 0xFFFFFFFB and a time of 5
    // give 10.
    const uint32_t age = now - record.TimeStamp;
    // Too old already: dropped without touching the ring (whose End slot may be the oldest particle).
    if (age >= MaxAge) continue;
    BirthTime[End] = record.TimeStamp;
    const float a = float(age);
    if (HasAccel) {
      // Constant acceleration from the emission time up to now, so Move_Particles must not move
      // this particle again in the same cycle. Counting it as new keeps it out of that loop.
      position[int(End)] = record.Position + (record.Velocity + Acceleration * (a / 2.0f)) * a;
      Velocity[End] = record.Velocity + Acceleration * a;
    } else {
      position[int(End)] = record.Position + record.Velocity * a;
      Velocity[End] = record.Velocity;
    }
    group[int(End)] = record.GroupID;
    End = (End + 1) % BufferSize;
    ++NewCount;
    // The ring was full, so the write landed on its oldest particle and Start has to move past it.
    // With 4 slots, 4 old particles and Start and End at 2, slot 2 is overwritten, Start becomes 3
    // and the counts become 3 old and 1 new.
    if (OldCount + NewCount > BufferSize) {
      Start = (Start + 1) % BufferSize;
      if (OldCount > 0) {
        --OldCount;
      } else {
        // No old particles are left, so the one overwritten was admitted earlier in this same
        // pass.
        NewStart = (NewStart + 1) % BufferSize;
        --NewCount;
      }
    }
  }
}

// Relies on the ring being in order of birth: it stops at the first particle that is young enough.
// New particles need no check, having passed the same age test on admission.
void ParticleBufferClass::Remove_Expired_Particles() const {
  const uint32_t now = QF3D::Get_Sync_Time();
  unsigned i = Start;
  while (OldCount > 0 && now - BirthTime[i] >= MaxAge) {
    --OldCount;
    i = (i + 1) % BufferSize;
  }
  Start = OldCount > 0 ? i : NewStart;
}

// Moves only the old particles, all of which were last brought up to LastUpdateTime.
void ParticleBufferClass::Move_Particles(uint32_t dt) const {
  SharedArrayClass<Vector3>& position = *Position;
  const float t = float(dt);
  unsigned i = Start;
  for (unsigned n = 0; n < OldCount; ++n, i = (i + 1) % BufferSize) {
    if (HasAccel) {
      // The position uses the velocity from before the step, so it has to be updated first. The
      // path then does not depend on the step length, rounding aside: from rest with acceleration
      // 2, a step of 3 gives 9 and speed 6, and one more of 1 gives 9 + 6 + 1 = 16, the same as a
      // single step of 4.
      position[int(i)] += Velocity[i] * t + Acceleration * (t * t / 2.0f);
      Velocity[i] += Acceleration * t;
    } else {
      position[int(i)] += Velocity[i] * t;
    }
  }
}

// Repeated calls at the same sync time return at once, so records queued after the first call wait
// until the time changes. New particles join the old ones only after the move, which would
// otherwise advance them twice.
void ParticleBufferClass::Update_Cycle() const {
  const uint32_t now = QF3D::Get_Sync_Time();
  if (now == LastUpdateTime) return;
  Admit_New_Particles();
  Remove_Expired_Particles();
  if (OldCount > 0) Move_Particles(now - LastUpdateTime);
  NewStart = End;
  OldCount += NewCount;
  NewCount = 0;
  LastUpdateTime = now;
  BoxOutOfDate = true;
}

// Slots from oldest to youngest. The loop runs on the counts because Start equals End both in an
// empty and in a full ring.
std::vector<unsigned> ParticleBufferClass::Live_Slots() const {
  std::vector<unsigned> slots;
  unsigned i = Start;
  for (unsigned n = 0; n < OldCount + NewCount; ++n, i = (i + 1) % BufferSize) slots.push_back(i);
  return slots;
}

// Runs the update cycle first, so asking for bounds can itself move particles. After the cycle
// NewCount is 0, and the old particles are all there are.
void ParticleBufferClass::Update_Bounding_Box() const {
  Update_Cycle();
  if (!BoxOutOfDate) return;
  if (OldCount > 0) {
    Vector3 lo = Position->Array[Start], hi = lo;
    unsigned i = Start;
    for (unsigned n = 0; n < OldCount; ++n, i = (i + 1) % BufferSize) {
      const Vector3& p = Position->Array[i];
      lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
      hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    // Positions are centres, so the box grows by the largest particle size on every side.
    BoxExtent = (hi - lo) / 2.0f + Vector3(MaxSize, MaxSize, MaxSize);
    BoxCenter = (lo + hi) / 2.0f;
  } else {
    // Without particles the box shrinks to a point at the origin.
    BoxCenter = BoxExtent = Vector3(0, 0, 0);
  }
  BoxOutOfDate = false;
}

void ParticleBufferClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  Update_Bounding_Box();
  sphere = SphereClass(BoxCenter, BoxExtent.Length());
}

void ParticleBufferClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  Update_Bounding_Box();
  box = AlignedBoxClass(BoxCenter, BoxExtent);
}

void ParticleBufferClass::Refresh_Cached_Bounds() const {
  Update_Bounding_Box();
  CachedBoundingSphere = SphereClass(BoxCenter, BoxExtent.Length());
  CachedBoundingBox = AlignedBoxClass(BoxCenter, BoxExtent);
  // Marks the cached pair as valid until the next frame update invalidates it.
  const_cast<ParticleBufferClass*>(this)->Bits |= BOUNDING_VOLUMES_VALID;
}

// ---------------------------------------------------------------------------------------------
// Evaluation.

namespace {

// trunc(x) as its low eight bits; NaN counts as 0 and values past the integers as the largest.
uint8_t Low_Byte(double x) {
  if (!(x == x)) return 0;
  // Converting a double outside the integer range is undefined, hence the clamp. Negative values
  // wrap as angles should: -64, a quarter turn back, becomes 192, three quarters forward.
  x = std::clamp(x, -2147483648.0, 2147483647.0);
  return uint8_t(uint32_t(int32_t(x)) & 0xFFu);
}

// The key whose span holds the age, moving down from k (ages only fall along a pass).
unsigned Key_For(const std::vector<uint32_t>& times, unsigned k, uint32_t age) {
  while (k > 0 && age < times[k]) --k;
  // The first key time is 0, so the walk ends there at the latest and age minus times[k] cannot
  // wrap below zero.
  return k;
}

}  // namespace

// Walks the old particles from oldest to youngest and sets each property to key value + slope *
// time since the key + random offset. It does not run the update cycle itself.
void ParticleBufferClass::Evaluate_Properties() {
  const bool line_group = RenderMode == 3 || RenderMode == 4;
  if (!Color && !Alpha && !Size && !Orientation && !Frame && !UCoord && !line_group) return;
  const uint32_t now = QF3D::Get_Sync_Time();
  // Each track has its own cursor, starting at the last key because the oldest particle comes
  // first. It only moves down, so a whole pass steps over each key at most once.
  unsigned kc = ColorKeys.C ? ColorKeys.C - 1 : 0, ka = AlphaKeys.C ? AlphaKeys.C - 1 : 0;
  unsigned ks = SizeKeys.C ? SizeKeys.C - 1 : 0, kr = RotationKeys.C ? RotationKeys.C - 1 : 0;
  unsigned kf = FrameKeys.C ? FrameKeys.C - 1 : 0, kb = BlurTimeKeys.C ? BlurTimeKeys.C - 1 : 0;
  const unsigned color_mask = unsigned(ColorRandom.size() - 1), alpha_mask = unsigned(AlphaRandom.size() - 1);
  const unsigned size_mask = unsigned(SizeRandom.size() - 1), frame_mask = unsigned(FrameRandom.size() - 1);
  const unsigned speed_mask = unsigned(RotationRandom.size() - 1);
  const unsigned angle_mask = unsigned(StartAngleRandomTable.size() - 1);
  const unsigned blur_mask = unsigned(BlurTimeRandom.size() - 1);
  const Vector3* positions = Position->Array;

  unsigned i = Start;
  for (unsigned n = 0; n < OldCount; ++n, i = (i + 1) % BufferSize) {
    const uint32_t age = now - BirthTime[i];
    if (Color) {
      kc = Key_For(ColorKeys.Times, kc, age);
      // With values 1 and 3 at 0 and 500 ms and a last slope of -0.002, age 750 gives 3 - 0.002 *
      // 250 = 2.5 before the offset. The offset depends on the slot alone, so it stays the same
      // for the particle's whole life.
      Color->Array[i] = ColorKeys.Values[kc] + ColorKeys.Slopes[kc] * float(age - ColorKeys.Times[kc]) +
                        ColorRandom[i & color_mask];
    }
    if (Alpha) {
      ka = Key_For(AlphaKeys.Times, ka, age);
      Alpha->Array[i] = AlphaKeys.Values[ka] + AlphaKeys.Slopes[ka] * float(age - AlphaKeys.Times[ka]) +
                        AlphaRandom[i & alpha_mask];
    }
    if (Size) {
      ks = Key_For(SizeKeys.Times, ks, age);
      const float s = SizeKeys.Values[ks] + SizeKeys.Slopes[ks] * float(age - SizeKeys.Times[ks]) +
                      SizeRandom[i & size_mask];
      // A negative offset or a falling slope can take the size below zero; such a particle gets
      // size 0.
      Size->Array[i] = std::max(s, 0.0f);
    }
    if (Orientation) {
      kr = Key_For(RotationKeys.Times, kr, age);
      const float dt = float(age - RotationKeys.Times[kr]);
      // The random speed is multiplied by the full age, not the time since the key, because it
      // lasts from birth.
      const float turns = RotationKeys.Orientations[kr] + dt * (dt * RotationKeys.HalfAccelerations[kr] +
                                                                RotationKeys.Speeds[kr]) +
                          float(age) * RotationRandom[i & speed_mask] + StartAngleRandomTable[i & angle_mask];
      // A full turn is 256 steps, so dropping the higher bits removes whole turns.
      Orientation->Array[i] = Low_Byte(double(256.0f * turns));
    }
    if (Frame || UCoord) {
      kf = Key_For(FrameKeys.Times, kf, age);
      const float f = FrameKeys.Values[kf] + FrameKeys.Slopes[kf] * float(age - FrameKeys.Times[kf]) +
                      FrameRandom[i & frame_mask];
      if (UCoord) {
        UCoord->Array[i] = f;
      } else {
        Frame->Array[i] = Low_Byte(double(f));
      }
    }
    if (line_group && TailPosition) {
      // A constant blur time is read from Values[0], with no random offset.
      float blur = BlurTimeKeys.Values[0];
      if (BlurTimeKeys.C > 0) {
        kb = Key_For(BlurTimeKeys.Times, kb, age);
        blur = BlurTimeKeys.Values[kb] + BlurTimeKeys.Slopes[kb] * float(age - BlurTimeKeys.Times[kb]) +
               BlurTimeRandom[i & blur_mask];
      }
      // The tail is where the particle would have been blur seconds ago at its present velocity.
      // The factor 1000 turns seconds into milliseconds: at 0.01 units per ms, a blur of 0.1 s
      // puts it 1 unit behind.
      TailPosition->Array[i] = positions[i] - Velocity[i] * (blur * 1000.0f);
    }
  }
}
