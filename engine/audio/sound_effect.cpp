/*
 * Advances a sound by the program clock and binds a sample to it when one can be had. Play, Resume
 * and Seek set StartTime so that Now() minus StartTime is the place in the sound, and
 * On_Frame_Update turns that into loops, fades and the end. Binding runs from
 * Allocate_Sample_Handle through Attach_Sample_Handle to Initialize_Sample_Handle, which puts the
 * kept state on the new handle, so a handle can be replaced in mid-sound. A reverb twin holds the
 * sample in this sound's place. Methods call each other with the lock held, so the lock must allow
 * nesting on one thread.
 */
#include "engine/audio/sound_effect.h"

#include <algorithm>

#include "Qflib/stopwatch.h"
#include "engine/audio/audio_hooks.h"
#include "engine/audio/delayed_release.h"
#include "engine/audio/qfaudio.h"
#include "Qflib/chunkio.h"
#include "Qflib/saveload.h"
#include "engine/audio/audio_chunks.h"
#include "engine/audio/logical_sound.h"
#include "engine/audio/sound3d.h"
#include "engine/audio/sound_buffer.h"
#include "engine/audio/sound_definition.h"
#include "engine/audio/sound_handle.h"
#include "engine/audio/sound_persist.h"
#include "engine/audio/sound_scene.h"

namespace {

uint32_t Now() { return Stopwatch_Elapsed(); }

// Truncates rather than rounds: a pan of 0.5 gives 63.5 and is sent as 63, which Get_Pan reads
// back as 63 / 127, about 0.496.
int To_127(float x) { return static_cast<int>(x * 127.0f); }

}  // namespace

SoundEffectClass::SoundEffectClass() = default;

SoundEffectClass::~SoundEffectClass() {
  if (ReverbTwin != nullptr) {
    ReverbTwin->Stop(true);
    ReverbTwin->Release_Ref();
    ReverbTwin = nullptr;
  }
  if (LogicalSound != nullptr) {
    if (LogicalSound->Is_In_Scene() && !LogicalSound->Is_Single_Shot()) LogicalSound->Remove_From_Scene();
    LogicalSound->Release_Ref();
  }
  LogicalSound = nullptr;
  // The handle holds a buffer reference of its own, so the buffer can be let go here before the
  // handle is freed.
  if (Buffer != nullptr) Release_Later(Buffer, BUFFER_RELEASE_DELAY_MS);
  Buffer = nullptr;
  Free_Sample_Handle();
}

// ---- transforms and scene ----

void SoundEffectClass::Set_Transform(const Matrix3x4& transform) {
  PreviousTransform = Transform;
  Transform = transform;
  Dirty = true;
}

void SoundEffectClass::Set_Position(const Vector3& position) {
  Transform.Set_Translation(position);
  Dirty = true;
}

void SoundEffectClass::Set_DropOff_Radius(float radius) {
  DropOffRadius = radius;
  Dirty = true;
}

void SoundEffectClass::Add_To_Scene(bool start) {
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  if (audio == nullptr || audio->Get_Sound_Scene() == nullptr || Scene != nullptr) return;
  audio->Get_Sound_Scene()->Add_Static_Sound(this, start);
}

void SoundEffectClass::Remove_From_Scene() {
  if (Scene != nullptr) Scene->Remove_Static_Sound(this, true);
  Scene = nullptr;
  CullLink = nullptr;
}

// ---- play state ----

bool SoundEffectClass::Play(bool allocate) {
  SoundSystemLockClass lock;
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  // The channel is claimed before anything changes, so a refused claim returns false with the
  // state as it was.
  if (ExclusiveChannel != 0 && (audio == nullptr || !audio->Claim_Channel(this, ExclusiveChannel))) return false;
  // While new sounds are held back, anything but music is listed as paused at position 0 without a
  // sample, so a later Resume starts it from the beginning.
  if (audio != nullptr && audio->Are_New_Sounds_Paused() && Type != 0) {
    audio->Add_To_Playlist(this);
    State = STATE_PAUSED;
    StartTime = Now();
    LoopsLeft = LoopCount;
    Position = 0;
    return true;
  }
  // On a fresh start State is not yet PLAYING, so this binds the sample without starting it. If
  // the sound is already playing, a missing sample is bound and started at the current place.
  if (allocate && ReverbTwin == nullptr) Allocate_Sample_Handle();
  if (State != STATE_PLAYING) {
    if (audio != nullptr) audio->Add_To_Playlist(this);
    State = STATE_PLAYING;
    StartTime = Now();
    LoopsLeft = LoopCount;
    if (Handle != nullptr) Handle->Start();
    // StartOffset is a fraction of Duration: 0.25 of 4000 ms gives 1000, and Seek then moves
    // StartTime back by 1000 ms so that the clock agrees with the sample.
    Position = static_cast<int>(Duration * StartOffset);
    if (Position != 0) Seek(Position);
    On_Event(EVENT_STARTED);
    if (LogicalSound == nullptr && Definition != nullptr) LogicalSound = Definition->Create_Logical_Sound();
    if (LogicalSound != nullptr) {
      LogicalSound->Set_User_Data(UserObject, UserValue);
      LogicalSound->Set_Transform(Transform);
      LogicalSound->Add_To_Scene(true);
    }
    if (!Culled && audio != nullptr) {
      const char* text = Get_Sound_Display_Text(Definition);
      if (text != nullptr && text[0] != '\0') audio->Call_Play_Callbacks(this, text);
    }
  }
  return true;
}

bool SoundEffectClass::Pause() {
  SoundSystemLockClass lock;
  if (State != STATE_PLAYING) return false;
  // Resume rebuilds StartTime from this: paused at 1500 ms, the sound resumes with StartTime 1500
  // ms before the new Now().
  Position = static_cast<int>(Now() - StartTime);
  Free_Sample_Handle();
  State = STATE_PAUSED;
  return true;
}

bool SoundEffectClass::Resume() {
  SoundSystemLockClass lock;
  if (State != STATE_PAUSED) return false;
  StartTime = Now() - uint32_t(Position);
  // State is still PAUSED here, so binding the sample does not start it or advance the clock;
  // Start and Seek follow.
  Allocate_Sample_Handle();
  if (Handle != nullptr) Handle->Start();
  if (Position != 0) Seek(Position);
  State = STATE_PLAYING;
  return true;
}

bool SoundEffectClass::Stop(bool remove) {
  SoundSystemLockClass lock;
  if (State != STATE_PLAYING && State != STATE_PAUSED) return false;
  if (Handle != nullptr) Handle->Stop();
  Free_Sample_Handle();
  State = STATE_STOPPED;
  StartTime = 0;
  Position = 0;
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  if (audio != nullptr) {
    // Set_Buffer passes false, which keeps the sound listed for the Play that follows. The
    // exclusive channel is released in both cases.
    if (remove) audio->Remove_From_Playlist(this);
    if (ExclusiveChannel != 0) audio->Release_Channel(this, ExclusiveChannel);
  }
  if (LogicalSound != nullptr && !LogicalSound->Is_Single_Shot() && LogicalSound->Is_In_Scene())
    LogicalSound->Remove_From_Scene();
  return true;
}

void SoundEffectClass::Seek(int ms) {
  SoundSystemLockClass lock;
  // Out-of-range requests are ignored, not clamped. With a Duration of 0 this rejects every
  // position, 0 included.
  if (ms < 0 || ms >= Duration) return;
  Position = ms;
  if (State == STATE_PLAYING) StartTime = Now() - uint32_t(ms);
  if (Handle != nullptr) Handle->Set_Position(ms);
}

bool SoundEffectClass::On_Frame_Update(uint32_t) {
  SoundSystemLockClass lock;
  // An endless sound, LoopCount 0, has no end to look for, so its Position is not refreshed each
  // frame; Pause and Initialize_Sample_Handle work it out when it is needed.
  if (LoopCount != 0 && State == STATE_PLAYING && Duration != 0) Update_Play_Position();
  if (FadeMode != FADE_NONE) Update_Fade();
  // Comes after the clock and the fade so that the twin gets this frame's State and frees its
  // sample if the sound has just stopped.
  if (ReverbTwin != nullptr) ReverbTwin->Copy_State_From(*this);
  if (LogicalSound != nullptr) LogicalSound->Set_Transform(Transform);
  return true;
}

void SoundEffectClass::Update_Play_Position() {
  const uint32_t elapsed = Now() - StartTime;
  Position = static_cast<int>(elapsed);
  if (Duration <= 0 || elapsed <= uint32_t(Duration)) return;
  // More than one pass may have gone by since the last call. With Duration 1000 and 2300 ms
  // elapsed, Position becomes 300, StartTime moves to 300 ms ago and LoopsLeft drops by 2.
  Position = static_cast<int>(elapsed % uint32_t(Duration));
  StartTime = Now() - uint32_t(Position);
  if (LoopCount != 0) LoopsLeft -= static_cast<int>(elapsed / uint32_t(Duration));
  Handle_Loop_End();
}

void SoundEffectClass::Handle_Loop_End() {
  // LoopsLeft starts at LoopCount and finished passes are taken off it, so a LoopCount of 1 ends
  // after one pass.
  if (LoopCount == 0 || LoopsLeft > 0) {
    On_Loop();
    return;
  }
  Add_Ref();  // the events below may drop the last outside reference
  Stop(true);
  if (Is_In_Scene()) Remove_From_Scene();
  On_Event(EVENT_ENDED);
  Release_Ref();
}

// ---- fades ----

void SoundEffectClass::Fade_Out(int ms) {
  // Just arms the fade; Update_Fade lowers the volume frame by frame and then stops the sound. A
  // length of 0 or less stops it at the next update.
  FadeMode = FADE_OUT;
  FadeLength = FadeRemaining = ms;
}

void SoundEffectClass::Fade_In(int ms) {
  FadeLength = FadeRemaining = ms;
  FadeMode = FADE_IN;
  // Silenced before Play, so that a sample bound there starts at volume 0; Volume is left alone as
  // the level to climb to.
  Set_Runtime_Volume(0.0f);
  Play(true);
}

void SoundEffectClass::Update_Fade() {
  FadeRemaining = std::max(0, FadeRemaining - static_cast<int>(Get_Audio_Frame_Step()));
  // x is the share of the fade still to go. With 250 of 1000 ms left it is 0.25, so a Volume of
  // 0.8 gives 0.6 when fading in and 0.2 when fading out. A zero length gives 0, which finishes
  // the fade at once.
  const float x = FadeLength > 0 ? std::clamp(float(FadeRemaining) / float(FadeLength), 0.0f, 1.0f) : 0.0f;
  Set_Runtime_Volume(FadeMode == FADE_IN ? Volume * (1.0f - x) : Volume * x);
  if (FadeRemaining == 0) {
    const int mode = FadeMode;
    FadeMode = FADE_NONE;
    if (mode == FADE_OUT) Stop(true);
  }
}

// ---- volume, pan, priority, rate ----

float SoundEffectClass::Get_Effective_Volume() const {
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  return RuntimeVolume * (audio != nullptr ? audio->Get_Type_Volume(Type) : 1.0f);
}

void SoundEffectClass::Set_Runtime_Volume(float volume) {
  SoundSystemLockClass lock;
  RuntimeVolume = std::clamp(volume, 0.0f, 1.0f);
  if (Handle != nullptr) Handle->Set_Volume(To_127(Get_Effective_Volume()));
}

void SoundEffectClass::Set_Volume(float volume) {
  Volume = std::clamp(volume, 0.0f, 1.0f);
  Set_Runtime_Volume(Volume);
}

void SoundEffectClass::Update_Volume() { Set_Runtime_Volume(RuntimeVolume); }

float SoundEffectClass::Get_Volume() {
  SoundSystemLockClass lock;
  if (Handle != nullptr) RuntimeVolume = Handle->Get_Volume() / 127.0f;
  return RuntimeVolume;
}

void SoundEffectClass::Set_Pan(float pan) {
  SoundSystemLockClass lock;
  Pan = std::clamp(pan, 0.0f, 1.0f);
  if (Handle != nullptr) Handle->Set_Pan(To_127(Pan));
}

float SoundEffectClass::Get_Pan() {
  SoundSystemLockClass lock;
  if (Handle != nullptr) Pan = Handle->Get_Pan() / 127.0f;
  return Pan;
}

void SoundEffectClass::Set_Priority(float priority) { Priority = std::clamp(priority, 0.0f, 1.0f); }

void SoundEffectClass::Set_Loop_Count(int count) {
  SoundSystemLockClass lock;
  // Negative counts become 0, which is endless. LoopsLeft is not changed here; Play copies the new
  // count into it.
  LoopCount = std::max(count, 0);
  if (Handle != nullptr) Handle->Set_Loop_Count(LoopCount);
}

int SoundEffectClass::Get_Playback_Rate() {
  SoundSystemLockClass lock;
  return Handle != nullptr ? Handle->Get_Playback_Rate() : 0;
}

void SoundEffectClass::Set_Playback_Rate(int hz) {
  SoundSystemLockClass lock;
  if (Handle != nullptr) Handle->Set_Playback_Rate(hz);
}

void SoundEffectClass::Set_Pitch_Factor(float factor) {
  SoundSystemLockClass lock;
  // Kept even without a handle, as Initialize_Sample_Handle applies it to the next one. A 22050 Hz
  // buffer with factor 1.5 plays at 33075 Hz.
  PitchFactor = factor;
  // Files whose rate the buffer does not know (MPEG audio) keep their own rate.
  if (Handle != nullptr && Buffer != nullptr && Buffer->Get_Rate() > 0)
    Handle->Set_Playback_Rate(static_cast<int>(Buffer->Get_Rate() * factor));
}

const char* SoundEffectClass::Get_Filename() const { return Buffer != nullptr ? Buffer->Get_Filename() : nullptr; }

// ---- handles ----

int32_t SoundEffectClass::Get_Sample_Handle() const { return Handle != nullptr ? Handle->Get_Handle() : -1; }

// Asks for a sample when none is bound. If the answer is -1, Attach_Sample_Handle leaves the sound
// without a handle and it runs on by the clock.
void SoundEffectClass::Allocate_Sample_Handle() {
  SoundSystemLockClass lock;
  if (Handle != nullptr) return;
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  if (audio != nullptr) Attach_Sample_Handle(audio->Allocate_2D_Handle(this));
}

void SoundEffectClass::Attach_Sample_Handle(int32_t sample) {
  SoundSystemLockClass lock;
  Free_Sample_Handle();
  if (sample == -1 || Buffer == nullptr) return;
  if (Buffer->Is_Streaming())
    Handle = new SoundStreamHandleClass;
  else
    Handle = new Sound2DHandleClass;
  // The sample number must be in the handle before Initialize, which does no work on the sample
  // while it is -1.
  Handle->Set_Sample_Handle(sample);
  Initialize_Sample_Handle();
}

void SoundEffectClass::Initialize_Sample_Handle() {
  SoundSystemLockClass lock;
  // Brings Position up to now, so a sound that ran without a sample joins at the right place. This
  // can also end the sound, and Stop then frees the handle, hence the null test after it.
  if (State == STATE_PLAYING) Update_Play_Position();
  if (Handle == nullptr) return;
  Handle->Initialize(Buffer);
  int total = 0;
  int current = 0;
  Handle->Get_Position(total, current);
  Duration = total;
  // Kept silent until the position is set, so the start of the sound is not heard when joining in
  // the middle.
  Handle->Set_Volume(0);
  Handle->Set_Pan(To_127(Pan));
  Handle->Set_Loop_Count(LoopCount);
  if (PitchFactor != 1.0f) Set_Pitch_Factor(PitchFactor);
  if (State == STATE_PLAYING) {
    Handle->Start();
    // Passes already played must not be repeated, so a playing sound gives the sample what is left
    // instead of the full count.
    Handle->Set_Loop_Count(LoopsLeft);
  }
  Seek(Position);
  Handle->Set_Volume(To_127(Get_Effective_Volume()));
  Handle->Set_User_Data(0, reinterpret_cast<intptr_t>(this));
}

void SoundEffectClass::Free_Sample_Handle() {
  SoundSystemLockClass lock;
  if (Handle == nullptr) return;
  // Cleared before the sample is ended, so that it does not keep a pointer to a sound that has let
  // it go.
  Handle->Set_User_Data(0, 0);
  Handle->End();
  delete Handle;
  Handle = nullptr;
}

void SoundEffectClass::Set_Culled(bool culled) {
  SoundSystemLockClass lock;
  if (culled == Culled) return;
  Culled = culled;
  // A culled sound loses its sample while State and StartTime stay as they are, so it goes on
  // silently and can rejoin at the current place. A playing twin holds the sample itself, so none
  // is taken here.
  if (Culled || (ReverbTwin != nullptr && ReverbTwin->Is_Playing()))
    Free_Sample_Handle();
  else
    Allocate_Sample_Handle();
}

// ---- buffer ----

SoundBufferClass* SoundEffectClass::Get_Buffer() const {
  if (Buffer != nullptr) Buffer->Add_Ref();
  return Buffer;
}

void SoundEffectClass::Set_Buffer(SoundBufferClass* buffer) {
  SoundSystemLockClass lock;
  // Taking the new reference before dropping the old one keeps the buffer alive when both are the
  // same.
  if (buffer != nullptr) buffer->Add_Ref();
  if (Buffer != nullptr) Release_Later(Buffer, BUFFER_RELEASE_DELAY_MS);
  Buffer = buffer;
  const bool was_playing = State == STATE_PLAYING;
  // Stop also frees the handle, so the rebinding below concerns a sound that was not playing; Play
  // then starts over from the start offset.
  if (was_playing) Stop(false);
  if (Buffer != nullptr) Duration = Buffer->Get_Duration();
  // A held sample is bound again, as the kind of handle the new buffer needs.
  if (Handle != nullptr) Attach_Sample_Handle(Handle->Get_Handle());
  if (was_playing) Play(true);
}

// ---- reverb twin ----

void SoundEffectClass::Copy_State_From(const SoundEffectClass& s) {
  // Plain assignment, without Play or Stop, so it raises no events and makes no playlist or
  // channel calls. Handle, Buffer and the other object pointers are not copied.
  StartTime = s.StartTime;
  State = s.State;
  Type = s.Type;
  FadeMode = s.FadeMode;
  FadeRemaining = s.FadeRemaining;
  FadeLength = s.FadeLength;
  ExclusiveChannel = s.ExclusiveChannel;
  LoopCount = s.LoopCount;
  LoopsLeft = s.LoopsLeft;
  Duration = s.Duration;
  Position = s.Position;
  Dirty = s.Dirty;
  DropOffRadius = s.DropOffRadius;
  PreviousTransform = s.PreviousTransform;
  Culled = s.Culled;
  Volume = s.Volume;
  Pan = s.Pan;
  Priority = s.Priority;
  Transform = s.Transform;
  ListenerTransform = s.ListenerTransform;
  if (State != STATE_PLAYING) Free_Sample_Handle();
}

void SoundEffectClass::Release_Reverb_Twin() {
  SoundSystemLockClass lock;
  if (ReverbTwin == nullptr) return;
  ReverbTwin->Stop(true);
  ReverbTwin->Release_Ref();
  ReverbTwin = nullptr;
  // Takes a sample back in the middle of the sound; StartTime still marks the beginning, so
  // Initialize_Sample_Handle finds the place.
  if (State == STATE_PLAYING && !Culled) Allocate_Sample_Handle();
}

SoundEffectClass* SoundEffectClass::Create_Reverb_Twin() {
  SoundSystemLockClass lock;
  if (ReverbTwin != nullptr) return ReverbTwin;
  auto* twin = new FilteredSound3DClass;
  // Done while the twin is still stopped: once State is copied as PLAYING, Set_Buffer would stop
  // and restart it.
  twin->Set_Buffer(Buffer);
  twin->Type = Type;
  twin->FadeMode = FadeMode;
  twin->FadeRemaining = FadeRemaining;
  twin->FadeLength = FadeLength;
  twin->ExclusiveChannel = ExclusiveChannel;
  twin->LoopCount = LoopCount;
  twin->LoopsLeft = LoopsLeft;
  twin->InstanceLimit = InstanceLimit;
  twin->Group = Group;
  twin->Duration = Duration;
  twin->Position = Position;
  twin->StartTime = StartTime;
  twin->Dirty = Dirty;
  twin->DropOffRadius = DropOffRadius;
  twin->PreviousTransform = PreviousTransform;
  twin->State = State;
  twin->Culled = Culled;
  twin->Volume = Volume;
  twin->RuntimeVolume = RuntimeVolume;
  twin->Pan = Pan;
  twin->Priority = Priority;
  twin->Transform = Transform;
  twin->ListenerTransform = ListenerTransform;
  ReverbTwin = twin;
  // The twin plays instead of this sound.
  Free_Sample_Handle();
  // Comes last because Initialize_Sample_Handle reads the copied state, and PLAYING makes it start
  // the sample at the copied place.
  if (twin->State == STATE_PLAYING && !twin->Culled) twin->Allocate_Sample_Handle();
  return ReverbTwin;
}

SoundEffectClass* SoundEffectClass::Get_Reverb_Twin() { return ReverbTwin != nullptr ? ReverbTwin : Create_Reverb_Twin(); }

// ---- saved form ----

namespace {

// These numbers are the saved format. Changing one makes existing saves load wrongly, while Load
// skips a number it does not know.
enum : uint8_t {
  MC_STATE = 1,
  MC_TYPE = 2,
  MC_PRIORITY = 3,
  MC_RUNTIME_VOLUME = 4,
  MC_PAN = 5,
  MC_LOOP_COUNT = 6,
  MC_LOOPS_LEFT = 7,
  MC_DURATION = 8,
  MC_POSITION = 9,
  MC_TRANSFORM = 10,
  MC_PREVIOUS_TRANSFORM = 11,
  MC_CULLED = 12,
  MC_DIRTY = 13,
  MC_DROP_OFF_RADIUS = 14,
  MC_FILENAME = 15,
  MC_SELF = 16,
  MC_START_OFFSET = 17,
  MC_LISTENER_TRANSFORM = 18,
  MC_PITCH_FACTOR = 19,
  MC_EXCLUSIVE_CHANNEL = 22,
};

}  // namespace

const PersistFactoryClass* SoundEffectClass::Get_Factory() const { return &Sound_Effect_Factory(); }

bool SoundEffectClass::Save(ChunkWriterClass& writer) {
  using namespace audio_chunks;
  SoundSystemLockClass lock;
  bool ok = writer.Begin_Chunk(CHUNKID_PARENT) && SoundSceneObjClass::Save(writer);
  ok = writer.End_Chunk() && ok;
  if (!writer.Begin_Chunk(CHUNKID_VARIABLES)) return false;
  // The write stands to the left of ok here and below, so that one failure does not skip the
  // writes after it.
  ok = Write_I32(writer, MC_STATE, State) && ok;
  ok = Write_I32(writer, MC_TYPE, Type) && ok;
  ok = Write_Float(writer, MC_PRIORITY, Priority) && ok;
  ok = Write_Float(writer, MC_RUNTIME_VOLUME, RuntimeVolume) && ok;
  ok = Write_Float(writer, MC_PAN, Pan) && ok;
  ok = Write_I32(writer, MC_LOOP_COUNT, LoopCount) && ok;
  ok = Write_I32(writer, MC_LOOPS_LEFT, LoopsLeft) && ok;
  ok = Write_I32(writer, MC_DURATION, Duration) && ok;
  ok = Write_I32(writer, MC_POSITION, 0) && ok;
  ok = Write_Matrix(writer, MC_TRANSFORM, Transform) && ok;
  ok = Write_Matrix(writer, MC_PREVIOUS_TRANSFORM, PreviousTransform) && ok;
  ok = Write_Bool(writer, MC_CULLED, Culled) && ok;
  ok = Write_Bool(writer, MC_DIRTY, Dirty) && ok;
  ok = Write_Float(writer, MC_DROP_OFF_RADIUS, DropOffRadius) && ok;
  ok = Write_Float(writer, MC_START_OFFSET, StartOffset) && ok;
  ok = Write_Float(writer, MC_PITCH_FACTOR, PitchFactor) && ok;
  ok = Write_Matrix(writer, MC_LISTENER_TRANSFORM, ListenerTransform) && ok;
  ok = Write_I32(writer, MC_EXCLUSIVE_CHANNEL, ExclusiveChannel) && ok;
  if (Buffer != nullptr) ok = Write_Text(writer, MC_FILENAME, Buffer->Get_Filename()) && ok;
  ok = Write_U32(writer, MC_SELF, SaveLoadSystemClass::Get_Object_ID(static_cast<const void*>(this))) && ok;
  return writer.End_Chunk() && ok;
}

bool SoundEffectClass::Load(ChunkReaderClass& reader) {
  using namespace audio_chunks;
  SoundSystemLockClass lock;
  bool ok = true;
  StringClass filename;
  uint32_t self = 0;
  int32_t state = STATE_STOPPED;
  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == CHUNKID_PARENT) {
      ok = SoundSceneObjClass::Load(reader) && ok;
    } else if (reader.Cur_Chunk_ID() == CHUNKID_VARIABLES) {
      while (reader.Open_Micro_Chunk()) {
        switch (reader.Cur_Micro_Chunk_ID()) {
          // Read into a local and dropped, as the loaded sound is set to stopped below.
          case MC_STATE: Read_I32(reader, state); break;
          case MC_TYPE: Read_I32(reader, Type); break;
          case MC_PRIORITY: Read_Float(reader, Priority); break;
          case MC_RUNTIME_VOLUME: Read_Float(reader, RuntimeVolume); break;
          case MC_PAN: Read_Float(reader, Pan); break;
          case MC_LOOP_COUNT: Read_I32(reader, LoopCount); break;
          case MC_LOOPS_LEFT: Read_I32(reader, LoopsLeft); break;
          case MC_DURATION: Read_I32(reader, Duration); break;
          case MC_TRANSFORM: Read_Matrix(reader, Transform); break;
          case MC_PREVIOUS_TRANSFORM: Read_Matrix(reader, PreviousTransform); break;
          case MC_CULLED: Read_Bool(reader, Culled); break;
          case MC_DIRTY: Read_Bool(reader, Dirty); break;
          case MC_DROP_OFF_RADIUS: Read_Float(reader, DropOffRadius); break;
          case MC_START_OFFSET: Read_Float(reader, StartOffset); break;
          case MC_PITCH_FACTOR: Read_Float(reader, PitchFactor); break;
          case MC_LISTENER_TRANSFORM: Read_Matrix(reader, ListenerTransform); break;
          case MC_EXCLUSIVE_CHANNEL: Read_I32(reader, ExclusiveChannel); break;
          case MC_FILENAME: Read_Text(reader, filename); break;
          case MC_SELF: Read_U32(reader, self); break;
          default: break;
        }
        reader.Close_Micro_Chunk();
      }
    }
    reader.Close_Chunk();
  }
  // Values from outside are kept inside their ranges.
  Priority = std::clamp(Priority, 0.0f, 1.0f);
  RuntimeVolume = std::clamp(RuntimeVolume, 0.0f, 1.0f);
  Volume = RuntimeVolume;
  Pan = std::clamp(Pan, 0.0f, 1.0f);
  LoopCount = std::max(LoopCount, 0);
  Duration = std::max(Duration, 0);
  // A channel outside 0 to MAX_CHANNELS becomes 0, which Play and Stop take as no channel.
  if (ExclusiveChannel < 0 || ExclusiveChannel > QFAudioClass::MAX_CHANNELS) ExclusiveChannel = 0;
  State = STATE_STOPPED;
  Position = 0;
  StartTime = 0;
  if (self != 0) SaveLoadSystemClass::Register_Pointer(self, static_cast<void*>(this));
  if (!(filename.Get_Length() == 0)) {
    QFAudioClass* audio = QFAudioClass::Get_Instance();
    // If no buffer can be had, the sound keeps the buffer and duration it has, and the result is
    // not turned to false.
    SoundBufferClass* buffer = audio != nullptr ? audio->Get_Sound_Buffer(filename.Peek_Buffer(), As_Sound3D() != nullptr) : nullptr;
    if (buffer != nullptr) {
      if (Buffer != nullptr) Release_Later(Buffer, BUFFER_RELEASE_DELAY_MS);
      Buffer = buffer;  // the reference Get_Sound_Buffer gave
      if (Buffer->Get_Duration() > 0) Duration = Buffer->Get_Duration();
    }
  }
  return ok;
}
