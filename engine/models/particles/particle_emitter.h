#pragma once
// ParticleEmitterClass: the render object a model or effect places in a scene to produce particles.
// It draws nothing itself: it owns one ParticleBufferClass, adds that buffer to its own scene, and
// on each frame update of the buffer emits new particles into it at a fixed period, in bursts, with
// positions and velocities from its creation volume, velocity settings and random vector sources,
// swept along its own motion over the frame. Times are engine milliseconds (QF3D::Sync).
//
// Emitters are made by the prototype of an emitter definition (emitter_def.h) or by cloning.
// Created emitters wait for Restart or a visibility setter before they emit; clones emit as soon as
// they are in a scene. An emitter with a particle limit that reaches it is complete and has its
// scene release it.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/rendobj.h"
#include "engine/math/quaternion.h"
#include "engine/math/random_vectors.h"
#include "engine/math/vector3.h"
#include "engine/mesh/shader.h"
#include "engine/models/particles/emitter_def.h"

class ParticleBufferClass;
class TextureClass;

class ParticleEmitterClass : public RenderObjClass {
 public:
  // The largest burst taken from a file (more particles than a buffer holds are pointless).
  static constexpr int MAX_BURST_SIZE = 65536;

  // Rates per second, lengths and velocities in units (per second), the lifetime in seconds. The
  // emitter takes ownership of the two sources and does not keep the tracks.
  ParticleEmitterClass(float emission_rate, uint32_t burst_size, std::unique_ptr<RandomVectorClass> creation_volume,
                       const Vector3& velocity, std::unique_ptr<RandomVectorClass> velocity_random,
                       float outward_velocity, float velocity_inheritance, const ParticleVectorTrack& color,
                       const ParticleScalarTrack& opacity, const ParticleScalarTrack& size,
                       const ParticleScalarTrack& rotation, float start_angle_random,
                       const ParticleScalarTrack& frame, const ParticleScalarTrack& blur_time,
                       const Vector3& acceleration, float lifetime, TextureClass* texture, ShaderClass shader,
                       int max_emissions, uint32_t render_mode, uint32_t frame_mode,
                       const Q3DLinePropertiesStruct& line_props);
  ParticleEmitterClass(const ParticleEmitterClass& src);
  ParticleEmitterClass& operator=(const ParticleEmitterClass&) = delete;
  ~ParticleEmitterClass() override;

  // A new emitter (one reference) built from a definition: its texture, shader, tracks and settings.
  static ParticleEmitterClass* Create_From_Definition(const ParticleEmitterDefClass& def);

  // The buffer size the constructor picks for these settings (at most the buffer's maximum).
  static unsigned Buffer_Size_For(float emission_rate, int burst_size, float lifetime, int max_emissions);

  RenderObjClass* Clone() const override { return new ParticleEmitterClass(*this); }
  int Class_ID() const override { return CLASSID_PARTICLEEMITTER; }
  const char* Get_Name() const override { return Name.c_str(); }
  void Set_Name(const char* name) override { Name = name ? name : ""; }
  void Render(RenderContextClass& /*context*/) override {}
  void On_Frame_Update() override;
  void Restart() override { Start(); }
  void Notify_Added(SceneClass* scene) override;
  void Notify_Removed(SceneClass* scene) override;
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;
  void Set_LOD_Bias(float bias) override;
  void Scale(float factor) override;
  void Set_Visible(bool on) override;
  void Set_Hidden(bool on) override;
  void Set_Hidden_By_Animation(bool on) override;
  void Set_Always_Visible(bool on) override;
  bool Is_Complete() override { return IsComplete; }
  void Collect_Dependencies(GrowableVectorClass<StringClass>& list, bool textures_only) override;
  void Refresh_Cached_Bounds() const override;

  // One emission step, called by the buffer's frame update.
  void Emit();
  // Starts or stops emitting after a visibility change.
  void Check_Visibility();

  // A suspended emitter makes no new particles (those alive run out); clearing it resumes emission.
  void Set_Suspended(bool on) { Suspended = on; }
  bool Is_Suspended() const { return Suspended; }

  bool Is_Idle() const { return !Active; }
  bool Is_Active() const { return Active; }
  // The buffer, no reference added (null when none could be made).
  ParticleBufferClass* Peek_Particle_Buffer() const { return Buffer; }
  uint32_t Get_Emission_Period() const { return EmitRate; }
  int Get_Burst_Size() const { return BurstSize; }
  int Get_Remaining_Emissions() const { return EmitRemain; }
  uint8_t Get_Group_ID() const { return GroupID; }

 private:
  void Start();
  void Emission_Step(const Quaternion& q, const Vector3& p);
  void Fill_Particle(uint32_t time_stamp, const Quaternion& orientation, const Vector3& position,
                     const Vector3& inherited);

  uint32_t EmitRate = 1000;  // milliseconds between bursts
  int BurstSize = 1;
  std::unique_ptr<RandomVectorClass> PosRand;
  Vector3 BaseVel{0.0f, 0.0f, 0.0f};  // units per ms
  std::unique_ptr<RandomVectorClass> VelRand;
  float OutwardVel = 0.0f;
  float VelInheritFactor = 0.0f;
  uint32_t EmitRemainder = 0;
  Quaternion PrevQ{0.0f, 0.0f, 0.0f, 1.0f};
  Vector3 PrevPos{0.0f, 0.0f, 0.0f};
  bool Active = false;
  bool Suspended = false;
  bool FirstTime = true;
  bool BufferSceneNeeded = true;
  int EmitRemain = 0;
  int MaxEmissions = 0;
  bool IsComplete = false;
  std::string Name = "ParticleEmitter";
  bool IsInScene = false;
  uint8_t GroupID = 0;
  ParticleBufferClass* Buffer = nullptr;  // one reference held
};
