#pragma once
// ParticleBufferClass: the render object that holds the particles of one emitter. It takes the
// particles the emitter queues, ages and moves them on the engine clock, kills them at the maximum
// age, evaluates their colour, opacity, size, orientation, texture frame and tail from keyframed
// tracks with per-particle random offsets, keeps a box around them, and draws them as points
// (PointBatchClass), as one ribbon per emission run (SegmentedLineRendererClass) or as thick lines
// (LineBatchClass). It stands in the same scene as its emitter, outlives a destroyed emitter until
// its last particle has died, and then has its scene release it.
//
// Particles live in a ring of N slots ordered by emission time; every per-particle array is indexed
// by ring slot. Times are engine milliseconds, positions world units, velocities units per
// millisecond. N is at most MAX_BUFFER_SIZE.
//
// Level of detail: of 17 levels, level L draws the particles of the slots whose entry in a 16-step
// decimation order is at least 16 - L, so each level draws a sixteenth more of them; a visible
// buffer registers with the predictive level-of-detail optimizer (engine/models/predlod.h).
//
// Main thread only: the tracks' random tables draw from the shared particle generator
// (ParticleTwister), and drawing uses module-wide scratch arrays.

#include <cstdint>
#include <memory>
#include <vector>

#include "Qflib/ref_ptr.h"
#include "Qflib/vector.h"
#include "engine/core/rendobj.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"
#include "engine/mesh/shader.h"
#include "engine/models/particles/emitter_def.h"

class LineBatchClass;
class ParticleEmitterClass;
class PointBatchClass;
class SegmentedLineRendererClass;
class TextureClass;

// A particle queued by the emitter and not yet in the ring.
struct NewParticleStruct {
  Vector3 Position{0.0f, 0.0f, 0.0f};
  Vector3 Velocity{0.0f, 0.0f, 0.0f};  // units per millisecond
  uint32_t TimeStamp = 0;
  uint8_t GroupID = 0;
};

class ParticleBufferClass : public RenderObjClass {
 public:
  // The most particles one buffer holds; larger sizes (from a file's rate, burst and lifetime) are cut.
  static constexpr unsigned MAX_BUFFER_SIZE = 65536;
  static constexpr unsigned MAX_RANDOM_ENTRIES = 32;
  static constexpr int MAX_LOD_LEVELS = 17;
  // Which slots each level of detail skips: slot i is drawn while ORDER[i & 15] >= threshold.
  static constexpr uint8_t PARTICLE_DECIMATION_ORDER[16] = {11, 3, 7, 14, 0, 13, 1, 2, 5, 12, 15, 6, 9, 8, 4, 10};

  ParticleBufferClass(ParticleEmitterClass* emitter, unsigned buffer_size, const ParticleVectorTrack& color,
                      const ParticleScalarTrack& opacity, const ParticleScalarTrack& size,
                      const ParticleScalarTrack& rotation, float start_angle_random, const ParticleScalarTrack& frame,
                      const ParticleScalarTrack& blur_time, const Vector3& acceleration, float lifetime,
                      TextureClass* texture, ShaderClass shader, uint32_t render_mode, uint32_t frame_grid,
                      const Q3DLinePropertiesStruct& line_props);
  ParticleBufferClass(const ParticleBufferClass& src);
  ParticleBufferClass& operator=(const ParticleBufferClass&) = delete;
  ~ParticleBufferClass() override;

  // ---- render object ----
  RenderObjClass* Clone() const override { return new ParticleBufferClass(*this); }
  int Class_ID() const override { return CLASSID_PARTICLEBUFFER; }
  int Get_Num_Polys() const override { return int(Get_Cost()); }
  void Render(RenderContextClass& context) override;
  void On_Frame_Update() override;
  void Notify_Added(SceneClass* scene) override;
  void Notify_Removed(SceneClass* scene) override;
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;
  void Refresh_Cached_Bounds() const override;
  bool Is_Complete() override { return EmitterGone && OldCount == 0 && NewCount == 0; }
  void Scale(float factor) override;

  // ---- level of detail ----
  void Register_With_LOD_Optimizer(CameraClass* camera) override;
  int Fill_LOD_Tables(float screen_area, float* values, float* costs) override;
  void Increment_LOD() override;
  void Decrement_LOD() override;
  float Get_Cost() const override;
  float Get_Value() const override;
  float Get_Value_If_Finer() const override;
  void Set_LOD_Level(int level) override;
  int Get_LOD_Level() const override { return LODCount - 1 - int(DecimationThreshold); }
  int Get_LOD_Count() const override { return LODCount; }
  void Set_LOD_Bias(float bias) override { LODBias = bias > 0.0f ? bias : 0.0f; }

  // ---- feeding ----
  // The queue's next record for the caller to fill; when the queue is full the oldest is dropped.
  NewParticleStruct& Next_Queue_Slot();
  void Attach_Emitter(ParticleEmitterClass* emitter) { Emitter = emitter; }
  void Detach_Emitter() {
    EmitterGone = true;
    Emitter = nullptr;
  }
  void Set_Current_Group_ID(uint8_t id) { CurrentGroupID = id; }
  uint8_t Get_Current_Group_ID() const { return CurrentGroupID; }

  // ---- tracks (times of the records in seconds) ----
  void Set_Color_Keys(const ParticleVectorTrack& track);
  void Set_Opacity_Keys(const ParticleScalarTrack& track);
  void Set_Size_Keys(const ParticleScalarTrack& track);
  void Set_Rotation_Keys(const ParticleScalarTrack& track, float start_angle_random);
  void Set_Frame_Keys(const ParticleScalarTrack& track);
  void Set_Blur_Time_Keys(const ParticleScalarTrack& track);
  void Get_Color_Keys(ParticleVectorTrack& out) const;
  void Get_Opacity_Keys(ParticleScalarTrack& out) const;
  void Get_Size_Keys(ParticleScalarTrack& out) const;

  // The texture of the renderer, with a reference added; null without renderer.
  TextureClass* Get_Texture() const;
  // The same without a reference.
  TextureClass* Peek_Texture() const;
  void Set_Texture(TextureClass* texture);

  // ---- state, for owners and tests ----
  // The update cycle (admission, expiry, motion) followed by the box.
  void Update_Bounding_Box() const;
  unsigned Get_Buffer_Size() const { return BufferSize; }
  uint32_t Get_Render_Mode() const { return RenderMode; }
  uint32_t Get_Max_Age() const { return MaxAge; }
  float Get_Max_Particle_Size() const { return MaxSize; }
  unsigned Get_Particle_Count() const { return OldCount + NewCount; }
  unsigned Get_Start() const { return Start; }
  unsigned Get_End() const { return End; }
  unsigned Get_Decimation_Threshold() const { return DecimationThreshold; }
  // The live particles' ring slots from the oldest to the newest.
  std::vector<unsigned> Live_Slots() const;
  const Vector3& Peek_Position(unsigned slot) const { return Position->Array[slot]; }
  const Vector3& Peek_Velocity(unsigned slot) const { return Velocity[slot]; }
  uint32_t Peek_Birth_Time(unsigned slot) const { return BirthTime[slot]; }
  uint8_t Peek_Group_ID(unsigned slot) const { return GroupID->Array[slot]; }
  // Per-particle arrays while they exist (null otherwise).
  SharedArrayClass<Vector3>* Peek_Color_Array() const { return Color.Peek(); }
  SharedArrayClass<float>* Peek_Opacity_Array() const { return Alpha.Peek(); }
  SharedArrayClass<float>* Peek_Size_Array() const { return Size.Peek(); }
  SharedArrayClass<uint8_t>* Peek_Orientation_Array() const { return Orientation.Peek(); }
  SharedArrayClass<Vector3>* Peek_Tail_Position_Array() const { return TailPosition.Peek(); }
  SharedArrayClass<Vector4>* Peek_Diffuse_Array() const { return Diffuse.Peek(); }
  SharedArrayClass<Vector4>* Peek_Tail_Diffuse_Array() const { return TailDiffuse.Peek(); }
  unsigned Get_Color_Random_Entries() const { return unsigned(ColorRandom.size()); }
  PointBatchClass* Peek_Point_Group() const { return PointGroup.get(); }
  LineBatchClass* Peek_Line_Group() const { return LineGroup.get(); }
  SegmentedLineRendererClass* Peek_Line_Renderer() const { return LineRenderer.get(); }
  // Which tail colour the line modes use for this shader and texture (0 black, 1 white, 2 the head's
  // colour, 3 the head's colour with alpha 0).
  int Choose_Tail_Color_Mode() const;
  // Evaluates the tracks for every live particle (done by Render below the coarsest level).
  void Evaluate_Properties();
  // The particles the current level draws: all N slots at once (`all`, no index list) when the
  // ring is full at the finest level, else the count of slots listed in the visible indices.
  unsigned Build_Visible_List(bool& all);
  const uint32_t* Peek_Visible_Indices() const { return APT->Array; }

 private:
  template <class T>
  struct KeyTable {
    unsigned C = 0;  // keys including the start key; 0 for a constant track
    std::vector<uint32_t> Times;
    std::vector<T> Values;
    std::vector<T> Slopes;
  };
  struct RotationTable {
    unsigned C = 0;
    std::vector<uint32_t> Times;
    std::vector<float> Speeds;  // turns per ms
    std::vector<float> HalfAccelerations;
    std::vector<float> Orientations;  // turns at the key times
  };

  void Update_Cycle() const;
  void Admit_New_Particles() const;
  void Remove_Expired_Particles() const;
  void Move_Particles(uint32_t dt) const;

  template <class T>
  void Set_Keys(KeyTable<T>& table, std::vector<T>& random, T& random_part, const T& start, const T& random_in,
                const std::vector<float>& times, const std::vector<T>& values, bool random_none);
  void Recompute_Max_Size();
  void Create_Renderer(TextureClass* texture, ShaderClass shader, const Q3DLinePropertiesStruct* line_props);
  void Allocate_Arrays();
  void Combine_Diffuse();
  void Render_Point_Group(RenderContextClass& context);
  void Render_Line_Group(RenderContextClass& context);
  void Render_Segmented_Lines(RenderContextClass& context);
  ShaderClass Renderer_Shader() const;
  bool Is_Live_Ring_Empty() const { return OldCount == 0 && Start == NewStart; }

  // Queue.
  std::vector<NewParticleStruct> Queue;
  unsigned QueueHead = 0, QueueTail = 0, QueueCount = 0;

  uint32_t RenderMode = 0;
  uint32_t FrameGrid = 0;
  Vector3 Acceleration{0.0f, 0.0f, 0.0f};
  bool HasAccel = false;
  uint32_t MaxAge = 0;
  mutable uint32_t LastUpdateTime = 0;
  bool EmitterGone = false;
  float MaxSize = 0.0f;
  unsigned BufferSize = 0;
  mutable unsigned Start = 0, NewStart = 0, End = 0;
  mutable unsigned OldCount = 0, NewCount = 0;
  mutable Vector3 BoxCenter{0.0f, 0.0f, 0.0f}, BoxExtent{0.0f, 0.0f, 0.0f};
  mutable bool BoxOutOfDate = true;

  KeyTable<Vector3> ColorKeys;
  KeyTable<float> AlphaKeys, SizeKeys, FrameKeys, BlurTimeKeys;
  RotationTable RotationKeys;
  std::vector<Vector3> ColorRandom;
  std::vector<float> AlphaRandom, SizeRandom, RotationRandom, StartAngleRandomTable, FrameRandom, BlurTimeRandom;
  Vector3 ColorRandomPart{0.0f, 0.0f, 0.0f};
  float OpacityRandomPart = 0.0f, SizeRandomPart = 0.0f, RotationRandomPart = 0.0f, FrameRandomPart = 0.0f,
        BlurTimeRandomPart = 0.0f, StartAngleRandomPart = 0.0f;

  std::unique_ptr<PointBatchClass> PointGroup;
  std::unique_ptr<SegmentedLineRendererClass> LineRenderer;
  std::unique_ptr<LineBatchClass> LineGroup;

  RefPtr<SharedArrayClass<Vector3>> Position;
  RefPtr<SharedArrayClass<Vector4>> Diffuse;
  RefPtr<SharedArrayClass<Vector3>> Color;
  RefPtr<SharedArrayClass<float>> Alpha;
  RefPtr<SharedArrayClass<float>> Size;
  RefPtr<SharedArrayClass<uint8_t>> Frame;
  RefPtr<SharedArrayClass<float>> UCoord;
  RefPtr<SharedArrayClass<Vector3>> TailPosition;
  RefPtr<SharedArrayClass<Vector4>> TailDiffuse;
  RefPtr<SharedArrayClass<uint8_t>> Orientation;
  RefPtr<SharedArrayClass<uint32_t>> APT;
  RefPtr<SharedArrayClass<uint8_t>> GroupID;
  mutable std::vector<Vector3> Velocity;
  mutable std::vector<uint32_t> BirthTime;

  ParticleEmitterClass* Emitter = nullptr;

  unsigned DecimationThreshold = 0;
  int LODCount = MAX_LOD_LEVELS;
  float Cost[MAX_LOD_LEVELS] = {};
  float Value[MAX_LOD_LEVELS + 1] = {};
  float LODBias = 1.0f;
  float ProjectedArea = 0.0f;
  uint8_t CurrentGroupID = 0;
};
