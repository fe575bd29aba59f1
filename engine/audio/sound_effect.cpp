#include "engine/audio/sound_effect.h"

#include <algorithm>

#include "Qflib/stopwatch.h"
#include "engine/audio/audio_hooks.h"
#include "engine/audio/delayed_release.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound_buffer.h"
#include "engine/audio/sound_handle.h"

namespace {

uint32_t Now() { return Stopwatch_Elapsed(); }

int To_127(float x) { return static_cast<int>(x * 127.0f); }

}  // namespace

SoundEffectClass::SoundEffectClass() = default;

SoundEffectClass::~SoundEffectClass() {
  if (ReverbTwin != nullptr) {
    ReverbTwin->Stop(true);
    ReverbTwin->Release_Ref();
    ReverbTwin = nullptr;
  }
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

void SoundEffectClass::Add_To_Scene(bool) {
  // The sound scene comes with the 3D sounds; until then the manager has none and nothing enters it.
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  if (audio == nullptr || audio->Get_Sound_Scene() == nullptr || Scene != nullptr) return;
}

void SoundEffectClass::Remove_From_Scene() {
  Scene = nullptr;
  CullLink = nullptr;
}

// ---- play state ----

bool SoundEffectClass::Play(bool allocate) {
  SoundSystemLockClass lock;
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  if (ExclusiveChannel != 0 && (audio == nullptr || !audio->Claim_Channel(this, ExclusiveChannel))) return false;
  if (audio != nullptr && audio->Are_New_Sounds_Paused() && Type != 0) {
    audio->Add_To_Playlist(this);
    State = STATE_PAUSED;
    StartTime = Now();
    LoopsLeft = LoopCount;
    Position = 0;
    return true;
  }
  if (allocate && ReverbTwin == nullptr) Allocate_Sample_Handle();
  if (State != STATE_PLAYING) {
    if (audio != nullptr) audio->Add_To_Playlist(this);
    State = STATE_PLAYING;
    StartTime = Now();
    LoopsLeft = LoopCount;
    if (Handle != nullptr) Handle->Start();
    Position = static_cast<int>(Duration * StartOffset);
    if (Position != 0) Seek(Position);
    On_Event(EVENT_STARTED);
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
  Position = static_cast<int>(Now() - StartTime);
  Free_Sample_Handle();
  State = STATE_PAUSED;
  return true;
}

bool SoundEffectClass::Resume() {
  SoundSystemLockClass lock;
  if (State != STATE_PAUSED) return false;
  StartTime = Now() - uint32_t(Position);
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
    if (remove) audio->Remove_From_Playlist(this);
    if (ExclusiveChannel != 0) audio->Release_Channel(this, ExclusiveChannel);
  }
  return true;
}

void SoundEffectClass::Seek(int ms) {
  SoundSystemLockClass lock;
  if (ms < 0 || ms >= Duration) return;
  Position = ms;
  if (State == STATE_PLAYING) StartTime = Now() - uint32_t(ms);
  if (Handle != nullptr) Handle->Set_Position(ms);
}

bool SoundEffectClass::On_Frame_Update(uint32_t) {
  SoundSystemLockClass lock;
  if (LoopCount != 0 && State == STATE_PLAYING && Duration != 0) Update_Play_Position();
  if (FadeMode != FADE_NONE) Update_Fade();
  if (ReverbTwin != nullptr) ReverbTwin->Copy_State_From(*this);
  return true;
}

void SoundEffectClass::Update_Play_Position() {
  const uint32_t elapsed = Now() - StartTime;
  Position = static_cast<int>(elapsed);
  if (Duration <= 0 || elapsed <= uint32_t(Duration)) return;
  Position = static_cast<int>(elapsed % uint32_t(Duration));
  StartTime = Now() - uint32_t(Position);
  if (LoopCount != 0) LoopsLeft -= static_cast<int>(elapsed / uint32_t(Duration));
  Handle_Loop_End();
}

void SoundEffectClass::Handle_Loop_End() {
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
  FadeMode = FADE_OUT;
  FadeLength = FadeRemaining = ms;
}

void SoundEffectClass::Fade_In(int ms) {
  FadeLength = FadeRemaining = ms;
  FadeMode = FADE_IN;
  Set_Runtime_Volume(0.0f);
  Play(true);
}

void SoundEffectClass::Update_Fade() {
  FadeRemaining = std::max(0, FadeRemaining - static_cast<int>(Get_Audio_Frame_Step()));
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
  PitchFactor = factor;
  // Files whose rate the buffer does not know (MPEG audio) keep their own rate.
  if (Handle != nullptr && Buffer != nullptr && Buffer->Get_Rate() > 0)
    Handle->Set_Playback_Rate(static_cast<int>(Buffer->Get_Rate() * factor));
}

const char* SoundEffectClass::Get_Filename() const { return Buffer != nullptr ? Buffer->Get_Filename() : nullptr; }

// ---- handles ----

int32_t SoundEffectClass::Get_Sample_Handle() const { return Handle != nullptr ? Handle->Get_Handle() : -1; }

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
  Handle->Set_Sample_Handle(sample);
  Initialize_Sample_Handle();
}

void SoundEffectClass::Initialize_Sample_Handle() {
  SoundSystemLockClass lock;
  if (State == STATE_PLAYING) Update_Play_Position();
  if (Handle == nullptr) return;
  Handle->Initialize(Buffer);
  int total = 0;
  int current = 0;
  Handle->Get_Position(total, current);
  Duration = total;
  Handle->Set_Volume(0);
  Handle->Set_Pan(To_127(Pan));
  Handle->Set_Loop_Count(LoopCount);
  if (PitchFactor != 1.0f) Set_Pitch_Factor(PitchFactor);
  if (State == STATE_PLAYING) {
    Handle->Start();
    Handle->Set_Loop_Count(LoopsLeft);
  }
  Seek(Position);
  Handle->Set_Volume(To_127(Get_Effective_Volume()));
  Handle->Set_User_Data(0, reinterpret_cast<intptr_t>(this));
}

void SoundEffectClass::Free_Sample_Handle() {
  SoundSystemLockClass lock;
  if (Handle == nullptr) return;
  Handle->Set_User_Data(0, 0);
  Handle->End();
  delete Handle;
  Handle = nullptr;
}

void SoundEffectClass::Set_Culled(bool culled) {
  SoundSystemLockClass lock;
  if (culled == Culled) return;
  Culled = culled;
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
  if (buffer != nullptr) buffer->Add_Ref();
  if (Buffer != nullptr) Release_Later(Buffer, BUFFER_RELEASE_DELAY_MS);
  Buffer = buffer;
  const bool was_playing = State == STATE_PLAYING;
  if (was_playing) Stop(false);
  if (Buffer != nullptr) Duration = Buffer->Get_Duration();
  // A held sample is bound again, as the kind of handle the new buffer needs.
  if (Handle != nullptr) Attach_Sample_Handle(Handle->Get_Handle());
  if (was_playing) Play(true);
}

// ---- reverb twin ----

void SoundEffectClass::Copy_State_From(const SoundEffectClass& s) {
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
  if (State == STATE_PLAYING && !Culled) Allocate_Sample_Handle();
}

// The twin is a filtered 3D sound, which comes with the 3D sounds; until then a sound has none.
SoundEffectClass* SoundEffectClass::Create_Reverb_Twin() { return ReverbTwin; }

SoundEffectClass* SoundEffectClass::Get_Reverb_Twin() { return ReverbTwin != nullptr ? ReverbTwin : Create_Reverb_Twin(); }
