#pragma once
// SoundEffectClass: the 2D sound, and the base of the 3D sounds. It keeps its own play state and
// clock (the program clock, in ms), so a sound that holds no sample still advances, loops, fades and
// ends; when the audio manager gives it a sample it binds a handle (sound_handle.h) and applies its
// state to it. Every operation that touches the handle or the state holds the sound system's lock.
//
// States: 0 stopped, 1 playing, 2 paused. Types: 0 music, 1 sound effect, 2 dialog, 3 cinematic.
// Volumes and pan are 0..1 here and 0..127 on the sample.

#include <cstdint>

#include "engine/audio/sound_scene_obj.h"

class LogicalSoundClass;
class SoundBufferClass;
class SoundHandleClass;
class SoundEffectDefinitionClass;

class SoundEffectClass : public SoundSceneObjClass {
 public:
  enum StateType { STATE_STOPPED = 0, STATE_PLAYING = 1, STATE_PAUSED = 2 };
  enum FadeType { FADE_NONE = 0, FADE_IN = 1, FADE_OUT = 2 };
  enum KindType { KIND_2D = 1, KIND_3D = 2, KIND_LISTENER = 3, KIND_PSEUDO_3D = 4 };
  static constexpr uint32_t BUFFER_RELEASE_DELAY_MS = 2000;

  SoundEffectClass();
  ~SoundEffectClass() override;

  // Saved form: chunk 0x101 (the base's two chunks) and chunk 0x100 with the sound's fields as
  // micro-chunks. A sound saved while playing or paused loads stopped at position 0, so that
  // whoever adds it to a scene starts it afresh.
  static constexpr uint32_t CHUNKID_PARENT = 0x101;
  static constexpr uint32_t CHUNKID_VARIABLES = 0x100;

  SoundEffectClass* As_SoundEffect() override { return this; }
  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& writer) override;
  bool Load(ChunkReaderClass& reader) override;
  bool On_Frame_Update(uint32_t milliseconds) override;
  void Set_Position(const Vector3& position) override;
  Vector3 Get_Position() const override { return Transform.Get_Translation(); }
  void Set_Listener_Transform(const Matrix3x4& transform) override { ListenerTransform = transform; }
  void Set_Transform(const Matrix3x4& transform) override;
  Matrix3x4 Get_Transform() const override { return Transform; }
  void Set_Culled(bool culled) override;
  bool Is_Culled() const override { return Culled; }
  void Add_To_Scene(bool start) override;
  void Remove_From_Scene() override;
  bool Is_In_Scene() const override { return Scene != nullptr; }
  void Set_DropOff_Radius(float radius) override;
  float Get_DropOff_Radius() const override { return DropOffRadius; }

  virtual int Get_Kind() const { return KIND_2D; }
  virtual int Get_Type() const { return Type; }
  virtual void Set_Type(int type) { Type = type; }
  virtual bool Play(bool allocate = true);
  virtual bool Pause();
  virtual bool Resume();
  virtual bool Stop(bool remove = true);
  virtual void Seek(int ms);
  virtual int Get_State() const { return State; }
  virtual void Fade_Out(int ms);
  virtual void Fade_In(int ms);
  virtual uint32_t Get_Start_Time() const { return StartTime; }
  virtual int Get_Exclusive_Channel() const { return ExclusiveChannel; }
  virtual void Set_Exclusive_Channel(int channel) { ExclusiveChannel = channel; }
  virtual const char* Get_Filename() const;
  virtual bool Is_Playing() const { return State == STATE_PLAYING; }
  virtual float Get_Pan();
  virtual void Set_Pan(float pan);
  virtual float Get_Volume();
  virtual void Set_Volume(float volume);
  virtual void Update_Volume();
  virtual int Get_Loop_Count() const { return LoopCount; }
  virtual int Get_Loops_Left() const { return LoopsLeft; }
  virtual void Set_Loop_Count(int count);
  virtual float Get_Effective_Priority() const { return Priority; }
  virtual float Get_Priority() const { return Priority; }
  virtual void Set_Priority(float priority);
  virtual float Get_Runtime_Priority() const { return RuntimePriority; }
  virtual void Set_Runtime_Priority(float priority) { RuntimePriority = priority; }
  virtual int Get_Playback_Rate();
  virtual void Set_Playback_Rate(int hz);
  virtual float Get_Pitch_Factor() const { return PitchFactor; }
  virtual void Set_Pitch_Factor(float factor);
  virtual int Get_Duration() const { return Duration; }
  virtual int Get_Play_Position() const { return Position; }
  virtual void Set_Play_Position(int ms) { Seek(ms); }
  virtual void Seek_Fraction(float fraction) { Seek(static_cast<int>(Duration * fraction)); }
  virtual void Set_Start_Offset(float fraction) { StartOffset = fraction; }
  virtual float Get_Start_Offset() const { return StartOffset; }
  virtual void Set_Dirty(bool dirty) { Dirty = dirty; }
  virtual bool Is_Dirty() const { return Dirty; }
  virtual void Set_Definition(SoundEffectDefinitionClass* definition) { Definition = definition; }
  virtual SoundEffectDefinitionClass* Get_Definition() const { return Definition; }
  virtual void Copy_State_From(const SoundEffectClass& sound);
  virtual void Release_Reverb_Twin();
  virtual SoundEffectClass* Create_Reverb_Twin();
  virtual SoundEffectClass* Get_Reverb_Twin();
  virtual float Get_Effective_Volume() const;
  virtual void Set_Runtime_Volume(float volume);
  virtual void Update_Fade();
  virtual int32_t Get_Sample_Handle() const;
  virtual void Attach_Sample_Handle(int32_t sample);
  virtual void Free_Sample_Handle();
  virtual void Initialize_Sample_Handle();
  virtual void Allocate_Sample_Handle();
  virtual SoundBufferClass* Get_Buffer() const;  // with a reference for the caller
  virtual SoundBufferClass* Peek_Buffer() const { return Buffer; }
  virtual void Set_Buffer(SoundBufferClass* buffer);
  virtual void On_Loop() {}
  virtual void Update_Play_Position();
  virtual void Handle_Loop_End();

  // Instances of one group compete for samples (the audio manager); -1 is no group.
  int Get_Group() const { return Group; }
  void Set_Group(int group) { Group = group; }
  int Get_Instance_Limit() const { return InstanceLimit; }
  void Set_Instance_Limit(int limit) { InstanceLimit = limit; }
  float Get_Runtime_Volume() const { return RuntimeVolume; }
  int Get_Fade_Mode() const { return FadeMode; }
  SoundHandleClass* Peek_Handle() const { return Handle; }
  LogicalSoundClass* Peek_Logical_Sound() const { return LogicalSound; }
  bool Has_Handle() const { return Handle != nullptr; }

 protected:
  SoundHandleClass* Handle = nullptr;  // owned
  uint32_t StartTime = 0;
  int State = STATE_STOPPED;
  int Type = 1;
  int FadeMode = FADE_NONE;
  int FadeRemaining = 0;
  int FadeLength = 0;
  int ExclusiveChannel = 0;
  SoundBufferClass* Buffer = nullptr;  // one reference
  float RuntimePriority = 0.0f;
  float Priority = 0.5f;
  float RuntimeVolume = 1.0f;
  float Volume = 1.0f;
  float Pan = 0.5f;
  int LoopCount = 1;
  int LoopsLeft = 0;
  int InstanceLimit = 4;
  int Group = -1;
  int Duration = 0;
  int Position = 0;
  float StartOffset = 0.0f;
  float PitchFactor = 1.0f;
  Matrix3x4 ListenerTransform;
  Matrix3x4 Transform;
  Matrix3x4 PreviousTransform;
  bool Culled = true;
  bool Dirty = true;
  float DropOffRadius = 1.0f;
  SoundEffectClass* ReverbTwin = nullptr;  // one reference
  SoundEffectDefinitionClass* Definition = nullptr;
  LogicalSoundClass* LogicalSound = nullptr;  // one reference
};
