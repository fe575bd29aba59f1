// Particle emitters: construction from settings or a definition, start and stop, and the emission
// step that queues particles into the buffer.

#include "engine/models/particles/particle_emitter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Qflib/profile.h"
#include "Qflib/wwstring.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "engine/device/texture.h"
#include "engine/math/aabox.h"
#include "engine/math/sphere.h"
#include "engine/models/particles/particle_buffer.h"

namespace {

// The longest emission period: a burst a day.
constexpr float MAX_EMISSION_PERIOD_MS = 86400000.0f;

// q applied to v (q v q^-1) for a unit quaternion.
Vector3 Rotate(const Quaternion& q, const Vector3& v) {
  const Vector3 u(q.x, q.y, q.z);
  // Expanded form of the product, valid only for unit length. A quarter turn about z applied to
  // (1, 0, 0) gives t = (0, 1.414, 0), and the sum comes to (0, 1, 0).
  const Vector3 t = Vector3::Cross_Product(u, v) * 2.0f;
  return v + t * q.w + Vector3::Cross_Product(u, t);
}

}  // namespace

// Provides slots for all particles emitted during one lifetime plus a second. Rate 10, burst 3 and
// lifetime 2 give 90 slots; a limit of 20 emissions cuts that to 20, since further slots would
// never be filled. The result is at least 2, even for rate 0.
unsigned ParticleEmitterClass::Buffer_Size_For(float emission_rate, int burst_size, float lifetime,
                                               int max_emissions) {
  // The negated comparisons also catch NaN, which fails every comparison.
  if (!(lifetime > 0.0f)) lifetime = 1.0f;
  if (!(emission_rate > 0.0f)) emission_rate = 0.0f;
  const double wanted = (double(lifetime) + 1.0) * double(burst_size) * double(emission_rate);
  // Limited while still a double, because converting a value too large for unsigned is undefined.
  double size = std::min(wanted, double(ParticleBufferClass::MAX_BUFFER_SIZE));
  if (!(size >= 0.0)) size = 0.0;  // NaN
  unsigned n = unsigned(size);
  if (max_emissions > 0 && n >= unsigned(max_emissions)) n = unsigned(max_emissions);
  if (wanted > double(ParticleBufferClass::MAX_BUFFER_SIZE) && !(max_emissions > 0 && n == unsigned(max_emissions)))
    DEBUG_WARN("Particles", "an emitter asks for %g particles; its buffer holds %u", wanted, n);
  return std::max(n, 2u);
}

ParticleEmitterClass::ParticleEmitterClass(float emission_rate, uint32_t burst_size,
                                           std::unique_ptr<RandomVectorClass> creation_volume, const Vector3& velocity,
                                           std::unique_ptr<RandomVectorClass> velocity_random, float outward_velocity,
                                           float velocity_inheritance, const ParticleVectorTrack& color,
                                           const ParticleScalarTrack& opacity, const ParticleScalarTrack& size,
                                           const ParticleScalarTrack& rotation, float start_angle_random,
                                           const ParticleScalarTrack& frame, const ParticleScalarTrack& blur_time,
                                           const Vector3& acceleration, float lifetime, TextureClass* texture,
                                           ShaderClass shader, int max_emissions, uint32_t render_mode,
                                           uint32_t frame_mode, const Q3DLinePropertiesStruct& line_props)
    : PosRand(std::move(creation_volume)), VelRand(std::move(velocity_random)) {
  if (emission_rate > 0.0f) {
    // At least a millisecond between bursts, so that a huge rate cannot stall the emission loop.
    const float period = std::min(1000.0f / emission_rate, MAX_EMISSION_PERIOD_MS);
    // Despite its name, EmitRate holds the period between bursts in whole milliseconds. A rate of
    // 300 gives 3.33, truncated to 3; a rate of 5000 gives 0.2, raised to 1.
    EmitRate = std::max(uint32_t(period), 1u);
  }
  if (burst_size > uint32_t(MAX_BURST_SIZE)) {
    DEBUG_WARN("Particles", "burst of %u particles cut to %d", burst_size, MAX_BURST_SIZE);
    burst_size = MAX_BURST_SIZE;
  }
  BurstSize = burst_size == 0 ? 1 : int(burst_size);
  // Settings are per second and the simulation runs per millisecond, hence 0.001 for the
  // velocities and a millionth for the acceleration further down.
  BaseVel = velocity * 0.001f;
  OutwardVel = outward_velocity * 0.001f;
  VelInheritFactor = velocity_inheritance;
  if (VelRand) VelRand->Scale(0.001f);
  // Counts particles, not bursts. Zero or less means no limit, since Emission_Step counts down
  // only from a positive value.
  EmitRemain = MaxEmissions = max_emissions;
  // The same correction as in Buffer_Size_For, repeated because the buffer is also given the
  // lifetime itself.
  if (!(lifetime > 0.0f)) lifetime = 1.0f;
  const unsigned buffer_size = Buffer_Size_For(emission_rate, BurstSize, lifetime, max_emissions);
  Buffer = new ParticleBufferClass(this, buffer_size, color, opacity, size, rotation, start_angle_random, frame,
                                   blur_time, acceleration / 1000000.0f, lifetime, texture, shader, render_mode,
                                   frame_mode, line_props);
}

// The copy owns clones of the random generators and of the buffer. Its start flags are set afresh,
// so its first frame update puts the new buffer in the scene and takes the transform anew.
ParticleEmitterClass::ParticleEmitterClass(const ParticleEmitterClass& src)
    : RenderObjClass(src),
      EmitRate(src.EmitRate),
      BurstSize(src.BurstSize),
      PosRand(src.PosRand ? src.PosRand->Clone() : nullptr),
      BaseVel(src.BaseVel),
      VelRand(src.VelRand ? src.VelRand->Clone() : nullptr),
      OutwardVel(src.OutwardVel),
      VelInheritFactor(src.VelInheritFactor),
      EmitRemainder(src.EmitRemainder),
      PrevQ(src.PrevQ),
      PrevPos(src.PrevPos),
      Active(true),
      FirstTime(true),
      BufferSceneNeeded(true),
      EmitRemain(src.EmitRemain),
      MaxEmissions(src.MaxEmissions),
      IsComplete(false),
      Name(src.Name),
      IsInScene(false),
      GroupID(0) {
  if (src.Buffer) {
    Buffer = static_cast<ParticleBufferClass*>(src.Buffer->Clone());
    // Binds the cloned buffer to this emitter, whose position and idle state the ribbon mode
    // reads.
    Buffer->Attach_Emitter(this);
  }
}

ParticleEmitterClass::~ParticleEmitterClass() {
  if (Buffer) {
    // The scene may keep the buffer alive after this release while its particles die out, so its
    // pointer to the emitter must be cleared first.
    Buffer->Detach_Emitter();
    Buffer->Release_Ref();
    Buffer = nullptr;
  }
}

ParticleEmitterClass* ParticleEmitterClass::Create_From_Definition(const ParticleEmitterDefClass& def) {
  TextureClass* texture = nullptr;
  const std::string texture_name = def.Get_Texture_Name();
  if (!texture_name.empty())
    if (QF3DAssetManager* manager = QF3DAssetManager::Get_Instance())
      texture = manager->Get_Texture(texture_name.c_str(), 0, TF_UNKNOWN, true);
  const ShaderClass shader = def.Get_Shader();

  ParticleVectorTrack color;
  ParticleScalarTrack opacity, size, rotation, frame, blur_time;
  def.Get_Color_Track(color);
  def.Get_Opacity_Track(opacity);
  def.Get_Size_Track(size);
  def.Get_Rotation_Track(rotation);
  def.Get_Frame_Track(frame);
  def.Get_Blur_Time_Track(blur_time);
  // The limit as an integer; NaN and values past the integers count as none.
  const float limit = def.Get_Max_Emissions();
  // A limit between 0 and 1 truncates to 0 and so also means no limit.
  const int max_emissions = (limit > 0.0f && limit < 2147483520.0f) ? int(limit) : 0;
  auto* emitter = new ParticleEmitterClass(
      def.Get_Emission_Rate(), def.Get_Burst_Size(), def.Get_Creation_Volume(), def.Get_Velocity(),
      def.Get_Velocity_Random(), def.Get_Outward_Vel(), def.Get_Vel_Inherit(), color, opacity, size, rotation,
      def.Get_Start_Angle_Random(), frame, blur_time, def.Get_Acceleration(), def.Get_Lifetime(), texture, shader,
      max_emissions, def.Get_Render_Mode(), def.Get_Frame_Mode(), def.Get_Line_Properties());
  emitter->Set_Name(def.Get_Name());
  // Gives back the reference obtained from the manager, after the constructor has finished with
  // the pointer.
  if (texture) texture->Release_Ref();
  return emitter;
}

// ---------------------------------------------------------------------------------------------
// Scene and visibility.

void ParticleEmitterClass::Notify_Added(SceneClass* scene) {
  RenderObjClass::Notify_Added(scene);
  if (scene) scene->Register(this, SceneClass::ON_FRAME_UPDATE);
  IsInScene = true;
  // Resumes an emitter that is put back into a scene after it has already run.
  if (!FirstTime) Active = true;
}

void ParticleEmitterClass::Notify_Removed(SceneClass* scene) {
  if (scene) scene->Unregister(this, SceneClass::ON_FRAME_UPDATE);
  RenderObjClass::Notify_Removed(scene);
  // Stops only the emission. The buffer is not taken out of the scene here, so particles already
  // emitted live on.
  Active = false;
  IsInScene = false;
}

void ParticleEmitterClass::Start() {
  Active = true;
  const Matrix3x4& tm = Get_Transform();
  // Takes the present transform as the previous one, so that the first step does not spread
  // particles along the way moved while stopped.
  PrevQ = Build_Quaternion_From_Matrix3x4(tm);
  PrevPos = tm.Get_Translation();
  if (IsComplete) {
    IsComplete = false;
    EmitRemain = MaxEmissions;
  }
  // A new group keeps the ribbon mode from joining this run to the last. The buffer must learn the
  // number too, as it compares it with that of the newest particle. Both store eight bits, so
  // numbers repeat after 256 starts.
  ++GroupID;
  if (Buffer) Buffer->Set_Current_Group_ID(GroupID);
}

// Acts only on a change: Start runs when a stopped emitter in a scene becomes shown, so repeated
// calls open no new group. The setters below must change the base flags first, because Is_Shown is
// read here.
void ParticleEmitterClass::Check_Visibility() {
  const bool shown = Is_Shown();
  if (shown && IsInScene && !Active) {
    Start();
  } else if (!shown && Active) {
    Active = false;
  }
}

void ParticleEmitterClass::Set_Visible(bool on) {
  RenderObjClass::Set_Visible(on);
  Check_Visibility();
}

void ParticleEmitterClass::Set_Hidden(bool on) {
  RenderObjClass::Set_Hidden(on);
  Check_Visibility();
}

void ParticleEmitterClass::Set_Hidden_By_Animation(bool on) {
  RenderObjClass::Set_Hidden_By_Animation(on);
  Check_Visibility();
}

void ParticleEmitterClass::Set_Always_Visible(bool on) {
  RenderObjClass::Set_Always_Visible(on);
  Check_Visibility();
}

void ParticleEmitterClass::On_Frame_Update() {
  // One-time setup, put off until the emitter is in a scene: the buffer joins that scene and the
  // starting transform is recorded. Until then FirstTime stays set and the next update tries
  // again.
  if (Active && !IsComplete && FirstTime) {
    bool ready = true;
    if (BufferSceneNeeded) {
      if (!IsInScene || Scene == nullptr) {
        ready = false;
      } else {
        if (Buffer) Scene->Add_Render_Object(Buffer);
        BufferSceneNeeded = false;
      }
    }
    if (ready) {
      const Matrix3x4& tm = Get_Transform();
      PrevQ = Build_Quaternion_From_Matrix3x4(tm);
      PrevPos = tm.Get_Translation();
      FirstTime = false;
    }
  }
  // A finished emitter asks the scene to release it. Its buffer is a scene object of its own and
  // remains until its particles are gone.
  if (IsComplete && IsInScene && Scene) Scene->Register(this, SceneClass::RELEASE);
}

// ---------------------------------------------------------------------------------------------
// Bounds, scaling, dependencies.

void ParticleEmitterClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  // The emitter counts as a point; the box around the particles belongs to the buffer.
  sphere = SphereClass(Vector3(0, 0, 0), 0.0f);
}

void ParticleEmitterClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  box = AlignedBoxClass(Vector3(0, 0, 0), Vector3(0, 0, 0));
}

void ParticleEmitterClass::Refresh_Cached_Bounds() const {
  const Vector3 at = Get_Transform().Get_Translation();
  CachedBoundingSphere = SphereClass(at, 0.0f);
  CachedBoundingBox = AlignedBoxClass(at, Vector3(0, 0, 0));
  const_cast<ParticleEmitterClass*>(this)->Bits |= BOUNDING_VOLUMES_VALID;
}

void ParticleEmitterClass::Set_LOD_Bias(float bias) {
  if (Buffer) Buffer->Set_LOD_Bias(bias);
}

// Scales lengths and speeds but no times, so the emission period stays the same. Repeated calls
// multiply.
void ParticleEmitterClass::Scale(float factor) {
  if (PosRand) PosRand->Scale(factor);
  BaseVel *= factor;
  if (VelRand) VelRand->Scale(factor);
  OutwardVel *= factor;
  if (Buffer) Buffer->Scale(factor);
}

void ParticleEmitterClass::Collect_Dependencies(GrowableVectorClass<StringClass>& list, bool textures_only) {
  if (Buffer) {
    if (TextureClass* texture = Buffer->Get_Texture()) {
      const StringClass& path = texture->Get_Full_Path();
      list.Add(path.Is_Empty() ? texture->Get_Texture_Name() : path);
      // Released only after the name has been added, because path refers to a string of the
      // texture.
      texture->Release_Ref();
    }
  }
  RenderObjClass::Collect_Dependencies(list, textures_only);
}

// ---------------------------------------------------------------------------------------------
// Emission.

void ParticleEmitterClass::Emit() {
  ProfileScopeClass scope("PartlicleEmitter::Emit");  // the label profiles have always carried
  const Matrix3x4& tm = Get_Transform();
  const Quaternion q = Build_Quaternion_From_Matrix3x4(tm);
  const Vector3 p = tm.Get_Translation();
  if (Active && !IsComplete && !Suspended) Emission_Step(q, p);
  // Recorded even when nothing is emitted, so that emission resumed after a suspension starts from
  // the last position and not from where it paused.
  PrevQ = q;
  PrevPos = p;
}

void ParticleEmitterClass::Emission_Step(const Quaternion& q, const Vector3& p) {
  if (Buffer == nullptr) return;
  // The elapsed time comes from the engine clock and not from the last call, so a second Emit in
  // the same frame would emit that frame's time again. The 32-bit difference stays right when the
  // clock wraps.
  uint64_t frame = uint32_t(QF3D::Get_Sync_Time() - QF3D::Get_Previous_Sync_Time());
  // 64 bits, because 100 periods of a day each exceed 32 bits.
  const uint64_t period = EmitRate;
  if (frame > 100 * period) {
    // After a long stall only the remainder of one full cycle of the buffer's slots is emitted.
    const uint64_t n = Buffer->Get_Buffer_Size();
    const uint64_t g = std::gcd(n, uint64_t(BurstSize));
    // The time in which whole bursts fill every slot a whole number of times. With 90 slots,
    // bursts of 3 and a period of 10 this is 300 ms, so a stall of 1250 ms is cut to 50.
    const uint64_t cycle = period * (n / g);
    frame = cycle <= 1 ? 1 : frame % cycle;
  }
  // Two steps in the same millisecond: nothing has passed, nothing to emit.
  if (frame == 0) return;
  EmitRemainder += uint32_t(frame);
  // Within the loop t is the burst's place between the previous transform (0) and the present one
  // (1). With 4 ms carried over, a frame of 16 and a period of 10, the remainder is 20 and t
  // starts at -0.25; the first burst falls at 0.375, which is 6 ms into the frame and stamped 10
  // ms ago.
  float t = 1.0f - float(EmitRemainder) / float(frame);
  const float dt = float(period) / float(frame);
  SlerpPrepStruct slerp;
  Prepare_Slerp(PrevQ, q, slerp);
  const Vector3 motion = p - PrevPos;
  // The emitter's own velocity in world units per millisecond, times the inheritance factor.
  const Vector3 inherited = VelInheritFactor != 0.0f ? motion * VelInheritFactor / float(frame) : Vector3(0, 0, 0);
  const uint32_t now = QF3D::Get_Sync_Time();

  // The comparison is strict, so a remainder of exactly one period is carried to the next step.
  while (EmitRemainder > EmitRate) {
    EmitRemainder -= EmitRate;
    t += dt;
    const Quaternion orientation = Slerp_Prepared(PrevQ, q, t, slerp);
    const Vector3 position = PrevPos + motion * t;
    const uint32_t stamp = now - EmitRemainder;
    int count = BurstSize;
    // The last burst is cut to what is left: with 5 particles remaining and bursts of 3, the loop
    // emits 3 and then 2. That burst is still queued before IsComplete ends the loop.
    if (EmitRemain > 0) {
      if (count > EmitRemain) {
        count = EmitRemain;
        EmitRemain = 0;
      } else {
        EmitRemain -= count;
      }
      if (EmitRemain <= 0) IsComplete = true;
    }
    for (int i = 0; i < count; ++i) Fill_Particle(stamp, orientation, position, inherited);
    if (IsComplete) break;
  }
}

void ParticleEmitterClass::Fill_Particle(uint32_t time_stamp, const Quaternion& orientation, const Vector3& position,
                                         const Vector3& inherited) {
  // The record is a reused queue entry, so every field has to be written here.
  NewParticleStruct& rec = Buffer->Next_Queue_Slot();
  rec.TimeStamp = time_stamp;
  Vector3 r(0, 0, 0);
  if (PosRand) PosRand->Get_Vector(r);
  rec.Position = Rotate(orientation, r) + position;
  Vector3 v(0, 0, 0);
  if (VelRand) VelRand->Get_Vector(v);
  // Pushes the particle away from the centre of the creation volume. An offset of (0, 2, 0) has
  // squared length 4, so it is scaled by about a half to unit length. An offset of zero has no
  // direction, and the emitter's x axis stands in.
  if (OutwardVel != 0.0f) {
    const float len2 = r.Length2();
    if (len2 != 0.0f) {
      v += r * (OutwardVel * Fast_Inv_Sqrt(len2));
    } else {
      v.x += OutwardVel;
    }
  }
  // The base, random and outward parts are in the emitter's axes and turn with it. The inherited
  // part is already in world axes and is added after the rotation.
  rec.Velocity = Rotate(orientation, v + BaseVel) + inherited;
  rec.GroupID = GroupID;
}
