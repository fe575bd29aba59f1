#pragma once
// Sounds with a place in the world.
//
//   Sound3DClass         plays on a 3D sample of the sound system, placed relative to the scene's
//                        listener (the sound system's own listener never moves); its volume also falls
//                        from 0.85 x the drop-off radius to nothing at the radius.
//   PseudoSound3DClass   the emulated form, for anything that is not mono PCM held whole: a 2D sample
//                        whose volume (full inside the max-volume radius, falling to 0 at the drop-off
//                        radius) and pan (from the direction to the listener) it computes itself.
//   FilteredSound3DClass an emulated sound with the manager's reverb filter, measured from the
//                        scene's secondary listener; the reverb twin of a 2D sound.
//   SoundListenerClass   the ear of the sound scene: it follows its transform or attachment and never
//                        plays.
//
// Axes: the engine's x forward, y left, z up are given to the sound system as (-y, z, x). A sound
// faces along its own x axis with its z axis up. Distances use the cheap approximation
// largest + 0.34375 x middle + 0.25 x smallest of |dx|, |dy|, |dz|.
//
// Doppler: a process-wide switch (off at start) and a per-sound switch. The pitch moves toward the
// Doppler target by a bounded step per call and is clamped to the sound's minimum and maximum pitch
// factors; bounds left at 0 (not set by the owner) do not clamp, so the rate never drops to 0.

#include <cstdint>

#include "engine/audio/sound_effect.h"

float Approximate_Distance(const Vector3& a, const Vector3& b);

class Sound3DClass : public SoundEffectClass {
 public:
  static constexpr uint32_t CHUNKID_PARENT = 0x11090956;
  static constexpr uint32_t CHUNKID_VARIABLES = 0x11090955;

  Sound3DClass() = default;

  Sound3DClass* As_Sound3D() override { return this; }
  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& writer) override;
  bool Load(ChunkReaderClass& reader) override;

  bool On_Frame_Update(uint32_t milliseconds) override;
  void Set_Position(const Vector3& position) override;
  void Set_Listener_Transform(const Matrix3x4& transform) override;
  void Set_Transform(const Matrix3x4& transform) override;
  void Add_To_Scene(bool start) override;
  void Remove_From_Scene() override;
  void Set_DropOff_Radius(float radius) override;
  int Get_Kind() const override { return KIND_3D; }
  bool Play(bool allocate = true) override;
  float Get_Effective_Priority() const override { return Culled ? 0.0f : Priority; }
  void Attach_Sample_Handle(int32_t sample) override;
  void Initialize_Sample_Handle() override;
  void Allocate_Sample_Handle() override;

  virtual void Set_Static(bool is_static) { Static = is_static; }
  virtual bool Is_Static() const { return Static; }
  // The Doppler step: velocity per ms, and the ms since the last step.
  virtual void Set_Velocity(const Vector3& velocity, uint32_t elapsed_ms);
  virtual Vector3 Get_Velocity() const { return Velocity; }
  virtual void Set_Doppler_Enabled(bool enabled) { DopplerEnabled = enabled; }
  virtual bool Is_Doppler_Enabled() const { return DopplerEnabled; }
  virtual void Set_Max_Vol_Radius(float radius);
  virtual float Get_Max_Vol_Radius() const { return MaxVolRadius; }
  virtual void Update_Distance_Volume();
  virtual void Update_3D_Position();

  Matrix3x4 Get_Listener_Transform() const { return ListenerTransform; }
  static void Set_Doppler_Switch(bool on);
  static bool Get_Doppler_Switch();

  float MinPitchFactor = 0.0f;
  float MaxPitchFactor = 0.0f;
  float VelocityScale = 0.0f;

 protected:
  void Pass_Distances();

  bool TransformSet = false;
  bool DopplerEnabled = true;
  Vector3 Velocity{0, 0, 0};
  Vector3 ListenerVelocity{0, 0, 0};
  float MaxVolRadius = 0.0f;
  bool Static = false;
  uint32_t LastUpdateTime = 0;
  uint32_t ListenerTime = 0;
};

class PseudoSound3DClass : public Sound3DClass {
 public:
  PseudoSound3DClass() = default;

  PseudoSound3DClass* As_PseudoSound3D() override { return this; }
  const PersistFactoryClass* Get_Factory() const override;
  bool On_Frame_Update(uint32_t milliseconds) override;
  void Set_Position(const Vector3& position) override;
  void Set_Listener_Transform(const Matrix3x4& transform) override { ListenerTransform = transform; }
  void Set_Transform(const Matrix3x4& transform) override;
  void Set_DropOff_Radius(float radius) override;
  int Get_Kind() const override { return KIND_PSEUDO_3D; }
  void Update_Volume() override;
  void Attach_Sample_Handle(int32_t sample) override { SoundEffectClass::Attach_Sample_Handle(sample); }
  void Initialize_Sample_Handle() override;
  void Allocate_Sample_Handle() override { SoundEffectClass::Allocate_Sample_Handle(); }
  void Set_Max_Vol_Radius(float radius) override;

  virtual void Apply_Distance(float distance);
  virtual void Update_Volume_From_Distance();
  virtual void Update_Pan();
};

class FilteredSound3DClass : public PseudoSound3DClass {
 public:
  FilteredSound3DClass() = default;

  FilteredSound3DClass* As_FilteredSound3D() override { return this; }
  const PersistFactoryClass* Get_Factory() const override;
  void Initialize_Sample_Handle() override;
  void Update_Volume_From_Distance() override;
  int Get_Filter() const { return Filter; }

 private:
  int Filter = -1;
};

class SoundListenerClass : public Sound3DClass {
 public:
  SoundListenerClass() = default;

  SoundListenerClass* As_Listener() override { return this; }
  void Set_DropOff_Radius(float) override {}
  float Get_DropOff_Radius() const override { return 0.0f; }
  int Get_Kind() const override { return KIND_LISTENER; }
  bool Play(bool = true) override { return false; }
  bool Pause() override { return false; }
  bool Resume() override { return false; }
  bool Stop(bool = true) override { return false; }
  void Seek(int) override {}
  void Attach_Sample_Handle(int32_t) override {}
  void Initialize_Sample_Handle() override {}
  void Allocate_Sample_Handle() override {}
  void Set_Max_Vol_Radius(float) override {}
  float Get_Max_Vol_Radius() const override { return 0.0f; }
};
