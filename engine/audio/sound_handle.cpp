/*
 * Gives plain samples, 3D samples and streams a common set of calls over the sound system. The
 * owner sets the sample number, calls Initialize with a buffer, then applies volume, loops and
 * position, and calls End before deleting the handle. Handle, or Stream for most stream calls, is
 * -1 when nothing is bound; setters then do nothing and getters return 0. Take_Buffer keeps one
 * buffer reference in the handle until another buffer replaces it or the handle is destroyed.
 */
#include "engine/audio/sound_handle.h"

#include "Qflib/profile.h"
#include "engine/audio/delayed_release.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound_buffer.h"
#include "platform/audio/sound_system.h"

namespace snd = plat::audio;

SoundHandleClass::~SoundHandleClass() {
  // The buffer's raw data may have been handed to the sound system, so the reference is dropped
  // after a delay and not at once. The sample itself is not ended here.
  if (Buffer != nullptr) Release_Later(Buffer, BUFFER_RELEASE_DELAY_MS);
  Buffer = nullptr;
}

void SoundHandleClass::Take_Buffer(SoundBufferClass* buffer) {
  // Initializing again with the same buffer must not change the reference count. For a different
  // one the new reference is taken before the old one is released.
  if (buffer == Buffer) return;
  if (buffer != nullptr) buffer->Add_Ref();
  if (Buffer != nullptr) Buffer->Release_Ref();
  Buffer = buffer;
}

void SoundHandleClass::Initialize(SoundBufferClass* buffer) { Take_Buffer(buffer); }

// ---- 2D samples ----

void Sound2DHandleClass::Initialize(SoundBufferClass* buffer) {
  ProfileScopeClass scope("Sound2DHandleClass::Initialize");
  Take_Buffer(buffer);
  // The buffer is held even when no sample is set. With a sample but no buffer, the sample is
  // initialised and gets no file.
  if (Handle == -1) return;
  snd::Init_Sample(Handle);
  if (Buffer != nullptr)
    snd::Set_Named_Sample_File(Handle, Buffer->Get_Filename(), Buffer->Get_Raw_Buffer(), size_t(Buffer->Get_Raw_Length()), 0);
}

void Sound2DHandleClass::Start() {
  if (Handle != -1) snd::Start_Sample(Handle);
}
void Sound2DHandleClass::Stop() {
  if (Handle != -1) snd::Stop_Sample(Handle);
}
void Sound2DHandleClass::Resume() {
  if (Handle != -1) snd::Resume_Sample(Handle);
}
void Sound2DHandleClass::End() {
  if (Handle != -1) snd::End_Sample(Handle);
}
void Sound2DHandleClass::Set_Pan(int pan) {
  if (Handle != -1) snd::Set_Sample_Pan(Handle, pan);
}
int Sound2DHandleClass::Get_Pan() { return Handle != -1 ? snd::Sample_Pan(Handle) : 0; }
void Sound2DHandleClass::Set_Volume(int volume) {
  if (Handle != -1) snd::Set_Sample_Volume(Handle, volume);
}
int Sound2DHandleClass::Get_Volume() { return Handle != -1 ? snd::Sample_Volume(Handle) : 0; }
void Sound2DHandleClass::Set_Loop_Count(int count) {
  if (Handle != -1) snd::Set_Sample_Loop_Count(Handle, count);
}
int Sound2DHandleClass::Get_Loop_Count() { return Handle != -1 ? snd::Sample_Loop_Count(Handle) : 0; }
void Sound2DHandleClass::Set_Position(int ms) {
  if (Handle != -1) snd::Set_Sample_Ms_Position(Handle, ms);
}
void Sound2DHandleClass::Get_Position(int& total_ms, int& current_ms) {
  // Zeroed first so that an unbound handle reports 0 for both.
  total_ms = current_ms = 0;
  if (Handle != -1) snd::Sample_Ms_Position(Handle, &total_ms, &current_ms);
}
void Sound2DHandleClass::Set_User_Data(int index, intptr_t value) {
  if (Handle != -1) snd::Set_Sample_User_Data(Handle, index, value);
}
intptr_t Sound2DHandleClass::Get_User_Data(int index) { return Handle != -1 ? snd::Sample_User_Data(Handle, index) : 0; }
int Sound2DHandleClass::Get_Playback_Rate() { return Handle != -1 ? snd::Sample_Playback_Rate(Handle) : 0; }
void Sound2DHandleClass::Set_Playback_Rate(int hz) {
  if (Handle != -1) snd::Set_Sample_Playback_Rate(Handle, hz);
}

// ---- 3D samples ----

void Sound3DHandleClass::Initialize(SoundBufferClass* buffer) {
  ProfileScopeClass scope("Sound3DHandleClass::Initialize");
  Take_Buffer(buffer);
  if (Handle != -1 && Buffer != nullptr)
    snd::Set_3D_Sample_File(Handle, Buffer->Get_Raw_Buffer(), size_t(Buffer->Get_Raw_Length()));
}

void Sound3DHandleClass::Start() {
  if (Handle != -1) snd::Start_3D_Sample(Handle);
}
void Sound3DHandleClass::Stop() {
  if (Handle != -1) snd::Stop_3D_Sample(Handle);
}
void Sound3DHandleClass::Resume() {
  if (Handle != -1) snd::Resume_3D_Sample(Handle);
}
void Sound3DHandleClass::End() {
  if (Handle != -1) snd::End_3D_Sample(Handle);
}
void Sound3DHandleClass::Set_Volume(int volume) {
  if (Handle != -1) snd::Set_3D_Sample_Volume(Handle, volume);
}
int Sound3DHandleClass::Get_Volume() { return Handle != -1 ? snd::Get_3D_Sample_Volume(Handle) : 0; }
void Sound3DHandleClass::Set_Loop_Count(int count) {
  if (Handle != -1) snd::Set_3D_Sample_Loop_Count(Handle, count);
}
int Sound3DHandleClass::Get_Loop_Count() { return Handle != -1 ? snd::Get_3D_Sample_Loop_Count(Handle) : 0; }

void Sound3DHandleClass::Set_Position(int ms) {
  if (Handle == -1 || Buffer == nullptr) return;
  // Bytes per second come from bits and rate alone, so the sum holds for one channel: 16 bits at
  // 22050 Hz make 44100. The 64-bit arithmetic matters, as 60000 ms times 44100 is past the signed
  // 32-bit range.
  const int64_t bytes_per_second = int64_t(Buffer->Get_Bits()) * Buffer->Get_Rate() / 8;
  int64_t offset = int64_t(ms) * bytes_per_second / 1000;
  // Moves an odd offset up so that it does not split a 16-bit value: 250 ms at 44100 bytes per
  // second gives 11025, which becomes 11026.
  if (offset & 1) ++offset;
  // An offset that does not fit the unsigned 32-bit argument is ignored, and the sample stays
  // where it is.
  if (offset < 0 || offset > UINT32_MAX) return;
  snd::Set_3D_Sample_Offset(Handle, static_cast<uint32_t>(offset));
}

void Sound3DHandleClass::Get_Position(int& total_ms, int& current_ms) {
  total_ms = current_ms = 0;
  if (Handle == -1 || Buffer == nullptr) return;
  const int64_t bytes_per_second = int64_t(Buffer->Get_Rate()) * Buffer->Get_Bits() / 8;
  // A rate or bit depth of 0 would divide by zero below; both results stay 0 instead.
  if (bytes_per_second <= 0) return;
  // The reverse of Set_Position: offset 11026 at 44100 bytes per second gives 250 ms, the fraction
  // dropped.
  current_ms = static_cast<int>(int64_t(snd::Get_3D_Sample_Offset(Handle)) * 1000 / bytes_per_second);
  total_ms = static_cast<int>(int64_t(snd::Get_3D_Sample_Length(Handle)) * 1000 / bytes_per_second);
}

void Sound3DHandleClass::Set_User_Data(int index, intptr_t value) {
  if (Handle != -1) snd::Set_3D_User_Data(Handle, index, value);
}
intptr_t Sound3DHandleClass::Get_User_Data(int index) { return Handle != -1 ? snd::Get_3D_User_Data(Handle, index) : 0; }
int Sound3DHandleClass::Get_Playback_Rate() { return Handle != -1 ? snd::Get_3D_Sample_Playback_Rate(Handle) : 0; }
void Sound3DHandleClass::Set_Playback_Rate(int hz) {
  if (Handle != -1) snd::Set_3D_Sample_Playback_Rate(Handle, hz);
}

// ---- streams ----

void SoundStreamHandleClass::Initialize(SoundBufferClass* buffer) {
  Take_Buffer(buffer);
  if (Buffer == nullptr || Handle == -1) return;
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  // Opens by file name on the held sample, not from the raw buffer. Another Initialize would
  // overwrite Stream, so End has to come before it.
  Stream = snd::Open_Stream_By_Sample(audio != nullptr ? audio->Get_Driver() : nullptr, Handle, Buffer->Get_Filename(), 0);
}

void SoundStreamHandleClass::Start() {
  if (Stream != -1) snd::Start_Stream(Stream);
}
void SoundStreamHandleClass::Stop() {
  // Pauses the stream and leaves it open, so Resume can undo it; End is what closes it.
  if (Stream != -1) snd::Pause_Stream(Stream, 1);
}
void SoundStreamHandleClass::Resume() {
  if (Stream != -1) snd::Pause_Stream(Stream, 0);
}
void SoundStreamHandleClass::End() {
  if (Stream == -1) return;
  Stop();
  snd::Close_Stream(Stream);
  // Marks the stream as gone, so a second End or a late Set_Volume does nothing.
  Stream = -1;
}
void SoundStreamHandleClass::Set_Pan(int pan) {
  if (Stream != -1) snd::Set_Stream_Pan(Stream, pan);
}
int SoundStreamHandleClass::Get_Pan() { return Stream != -1 ? snd::Stream_Pan(Stream) : 0; }
void SoundStreamHandleClass::Set_Volume(int volume) {
  if (Stream != -1) snd::Set_Stream_Volume(Stream, volume);
}
int SoundStreamHandleClass::Get_Volume() { return Stream != -1 ? snd::Stream_Volume(Stream) : 0; }
void SoundStreamHandleClass::Set_Loop_Count(int count) {
  if (Stream == -1) return;
  snd::Set_Stream_Loop_Block(Stream, 0, -1);
  snd::Set_Stream_Loop_Count(Stream, count);
}
int SoundStreamHandleClass::Get_Loop_Count() { return Stream != -1 ? snd::Stream_Loop_Count(Stream) : 0; }
void SoundStreamHandleClass::Set_Position(int ms) {
  if (Stream != -1) snd::Set_Stream_Ms_Position(Stream, ms);
}
void SoundStreamHandleClass::Get_Position(int& total_ms, int& current_ms) {
  total_ms = current_ms = 0;
  if (Stream != -1) snd::Stream_Ms_Position(Stream, &total_ms, &current_ms);
}
void SoundStreamHandleClass::Set_User_Data(int index, intptr_t value) {
  // Kept on the sample, not the stream, so the owner is found the same way as for a plain sample
  // and no open stream is needed.
  if (Handle != -1) snd::Set_Sample_User_Data(Handle, index, value);
}
intptr_t SoundStreamHandleClass::Get_User_Data(int index) { return Handle != -1 ? snd::Sample_User_Data(Handle, index) : 0; }
int SoundStreamHandleClass::Get_Playback_Rate() { return Stream != -1 ? snd::Stream_Playback_Rate(Stream) : 0; }
void SoundStreamHandleClass::Set_Playback_Rate(int hz) {
  if (Stream != -1) snd::Set_Stream_Playback_Rate(Stream, hz);
}
