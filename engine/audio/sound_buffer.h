#pragma once
// Sound buffers: what a sound plays. SoundBufferClass holds a whole sound file in memory;
// StreamSoundBufferClass, for files played streamed, holds only the name and the statistics read
// from the first 4096 bytes. Created with one reference; sounds and handles hold references.
//
// Statistics come from the file's WAVE header: format (17 until understood, 1 PCM, 0x11 IMA ADPCM),
// rate, bits, channels and the duration, size / (bits x channels x rate / 8) x 1000 ms with the
// whole file's size. Other files (MPEG audio) keep 0 and format 17; their handle knows the length.
// Loads and statistics run under the sound system's lock.

#include <cstdint>
#include <string>
#include <vector>

#include "Qflib/refcount.h"

class FileClass;

class SoundBufferClass : public RefCountedClass {
 public:
  static constexpr int UNKNOWN_FORMAT = 17;
  static constexpr int STREAM_HEADER_BYTES = 4096;

  SoundBufferClass() = default;
  ~SoundBufferClass() override = default;

  // The whole file: false for an empty or unreadable one (then nothing is held).
  virtual bool Load_From_File(FileClass& file);
  // The file of that name from the global reading factory; false without a name.
  virtual bool Load_From_File(const char* filename);
  // A copy of the bytes, named "unknown.wav"; false without data.
  virtual bool Load_From_Memory(const uint8_t* data, int size);
  virtual const uint8_t* Get_Raw_Buffer() const { return Data.empty() ? nullptr : Data.data(); }
  virtual int Get_Raw_Length() const { return Size; }
  // The file name, null when none was set.
  virtual const char* Get_Filename() const { return HasName ? Filename.c_str() : nullptr; }
  virtual void Set_Filename(const char* name);
  virtual int Get_Duration() const { return Duration; }
  virtual int Get_Rate() const { return Rate; }
  virtual int Get_Bits() const { return Bits; }
  virtual int Get_Channels() const { return Channels; }
  virtual int Get_Type() const { return Format; }
  virtual bool Is_Streaming() const { return false; }
  virtual void Free_Buffer();
  // Statistics of the image (its first `available` bytes); the duration uses Size.
  virtual void Determine_Stats(const uint8_t* data, int available);

 protected:
  bool Read_File(FileClass& file, int max_bytes, std::vector<uint8_t>& into);

  std::vector<uint8_t> Data;
  int Size = 0;
  std::string Filename;
  bool HasName = false;
  int Duration = 0;
  int Rate = 0;
  int Bits = 0;
  int Channels = 0;
  int Format = UNKNOWN_FORMAT;
};

class StreamSoundBufferClass : public SoundBufferClass {
 public:
  // The name, the size and the statistics of the first 4096 bytes; true.
  bool Load_From_File(FileClass& file) override;
  bool Load_From_File(const char*) override { return true; }
  bool Load_From_Memory(const uint8_t*, int) override { return false; }
  bool Is_Streaming() const override { return true; }
  void Free_Buffer() override {}
  virtual bool Load_From_File(const char*, const char*, FileClass*) { return true; }

  // The first bytes as read (zeros past the end of a short file).
  const uint8_t* Get_Header() const { return Header; }

 private:
  uint8_t Header[STREAM_HEADER_BYTES] = {};
};
