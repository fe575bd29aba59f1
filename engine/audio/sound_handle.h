#pragma once
// Sample and stream handles: one object wraps the sound system's sample that a sound was given and
// the buffer it plays, so that the sound classes drive a 2D sample, a 3D sample or a stream opened on
// a 2D sample with the same operations. The base answers 0 and does nothing; every operation that
// reaches the sound system does nothing (or answers 0) while its sample or stream is -1.
//
// 3D samples count bytes: a position in ms becomes the byte offset ms x (bits x rate / 8) / 1000,
// raised to the next even number; positions read back the other way.
//
// The destructor does not release the buffer at once: its release is queued 2000 ms late, so the
// sound system never meets freed data after a sample ended.

#include <cstdint>

class SoundBufferClass;
class Sound2DHandleClass;
class Sound3DHandleClass;
class SoundStreamHandleClass;

class SoundHandleClass {
 public:
  static constexpr uint32_t BUFFER_RELEASE_DELAY_MS = 2000;

  SoundHandleClass() = default;
  virtual ~SoundHandleClass();
  SoundHandleClass(const SoundHandleClass&) = delete;
  SoundHandleClass& operator=(const SoundHandleClass&) = delete;

  virtual Sound3DHandleClass* As_Sound3DHandle() { return nullptr; }
  virtual Sound2DHandleClass* As_Sound2DHandle() { return nullptr; }
  virtual SoundStreamHandleClass* As_SoundStreamHandle() { return nullptr; }
  virtual int32_t Get_3D_Sample() const { return 0; }
  virtual int32_t Get_2D_Sample() const { return 0; }
  virtual int32_t Get_Stream() const { return 0; }
  virtual void Set_Sample_Handle(int32_t handle) { Handle = handle; }
  // Takes the buffer (replacing the one held) and prepares the sample to play it.
  virtual void Initialize(SoundBufferClass* buffer);
  virtual void Start() {}
  virtual void Stop() {}
  virtual void Resume() {}
  virtual void End() {}
  virtual void Set_Pan(int) {}
  virtual int Get_Pan() { return 0; }
  virtual void Set_Volume(int) {}
  virtual int Get_Volume() { return 0; }
  virtual void Set_Loop_Count(int) {}
  virtual int Get_Loop_Count() { return 0; }
  virtual void Set_Position(int) {}
  virtual void Get_Position(int& total_ms, int& current_ms) { total_ms = current_ms = 0; }
  virtual void Set_User_Data(int, intptr_t) {}
  virtual intptr_t Get_User_Data(int) { return 0; }
  virtual int Get_Playback_Rate() { return 0; }
  virtual void Set_Playback_Rate(int) {}

  SoundBufferClass* Peek_Buffer() const { return Buffer; }
  int32_t Get_Handle() const { return Handle; }

 protected:
  void Take_Buffer(SoundBufferClass* buffer);

  SoundBufferClass* Buffer = nullptr;  // one reference
  int32_t Handle = -1;
};

class Sound2DHandleClass : public SoundHandleClass {
 public:
  Sound2DHandleClass* As_Sound2DHandle() override { return this; }
  int32_t Get_2D_Sample() const override { return Handle; }
  void Initialize(SoundBufferClass* buffer) override;
  void Start() override;
  void Stop() override;
  void Resume() override;
  void End() override;
  void Set_Pan(int pan) override;
  int Get_Pan() override;
  void Set_Volume(int volume) override;
  int Get_Volume() override;
  void Set_Loop_Count(int count) override;
  int Get_Loop_Count() override;
  void Set_Position(int ms) override;
  void Get_Position(int& total_ms, int& current_ms) override;
  void Set_User_Data(int index, intptr_t value) override;
  intptr_t Get_User_Data(int index) override;
  int Get_Playback_Rate() override;
  void Set_Playback_Rate(int hz) override;
};

class Sound3DHandleClass : public SoundHandleClass {
 public:
  Sound3DHandleClass* As_Sound3DHandle() override { return this; }
  int32_t Get_3D_Sample() const override { return Handle; }
  void Initialize(SoundBufferClass* buffer) override;
  void Start() override;
  void Stop() override;
  void Resume() override;
  void End() override;
  int Get_Pan() override { return 64; }
  void Set_Volume(int volume) override;
  int Get_Volume() override;
  void Set_Loop_Count(int count) override;
  int Get_Loop_Count() override;
  void Set_Position(int ms) override;
  void Get_Position(int& total_ms, int& current_ms) override;
  void Set_User_Data(int index, intptr_t value) override;
  intptr_t Get_User_Data(int index) override;
  int Get_Playback_Rate() override;
  void Set_Playback_Rate(int hz) override;
};

class SoundStreamHandleClass : public SoundHandleClass {
 public:
  SoundStreamHandleClass* As_SoundStreamHandle() override { return this; }
  int32_t Get_2D_Sample() const override { return Handle; }
  int32_t Get_Stream() const override { return Stream; }
  void Initialize(SoundBufferClass* buffer) override;
  void Start() override;
  void Stop() override;
  void Resume() override;
  // Pauses the stream, closes it and leaves -1; a second End does nothing.
  void End() override;
  void Set_Pan(int pan) override;
  int Get_Pan() override;
  void Set_Volume(int volume) override;
  int Get_Volume() override;
  void Set_Loop_Count(int count) override;
  int Get_Loop_Count() override;
  void Set_Position(int ms) override;
  void Get_Position(int& total_ms, int& current_ms) override;
  void Set_User_Data(int index, intptr_t value) override;
  intptr_t Get_User_Data(int index) override;
  int Get_Playback_Rate() override;
  void Set_Playback_Rate(int hz) override;

 private:
  int32_t Stream = -1;
};
