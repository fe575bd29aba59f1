#pragma once
// Decoders of the sound system: WAVE (PCM, IMA ADPCM) read here, MPEG audio through libmpg123.
// Output is interleaved signed 16-bit PCM of one or two channels. Every field of a file is read
// through bytes:: and every size is held against the bytes that remain; a bad file gives a report
// (category "sound") and no decoder, or a decoder that ends early, never a read past the data.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/sound_system.h"

namespace plat::audio {

// Where a decoder reads its file from.
class ByteInput {
 public:
  virtual ~ByteInput() = default;
  // Bytes read (0 at the end or on failure).
  virtual int Read(void* buffer, int bytes) = 0;
  // The new position, or -1 when it cannot be reached. Origin 0 start, 1 current, 2 end.
  virtual int Seek(int offset, int origin) = 0;
  // The length in bytes (-1 when unknown).
  virtual int Size() = 0;
};

// A file image in memory: a copy of its own, or (borrowed) the caller's bytes, which must then
// outlive the input.
class MemoryInput : public ByteInput {
 public:
  MemoryInput(const void* data, size_t size, bool borrow = false);
  int Read(void* buffer, int bytes) override;
  int Seek(int offset, int origin) override;
  int Size() override { return static_cast<int>(Length); }

 private:
  std::vector<uint8_t> Owned;
  const uint8_t* Data = nullptr;
  size_t Length = 0;
  size_t Position = 0;
};

class Decoder {
 public:
  virtual ~Decoder() = default;
  int Channels() const { return ChannelCount; }
  int Rate() const { return SampleRate; }
  // Frames of the whole file, -1 when unknown.
  int64_t Total_Frames() const { return TotalFrames; }
  // Reads up to `frames` frames into `out` (frames x channels values); 0 at the end.
  virtual int Read(int16_t* out, int frames) = 0;
  // Moves to a frame of the file; false when that cannot be done.
  virtual bool Seek_Frame(int64_t frame) = 0;

 protected:
  int ChannelCount = 0;
  int SampleRate = 0;
  int64_t TotalFrames = -1;
};

// Reads the RIFF WAVE header: true with the format and where the data lies (the data size cut to
// what the file holds). False, with the reason in *why, for anything else or a format not played here.
bool Parse_Wave_Header(ByteInput& input, SoundInfo& info, std::string* why);

// A decoder for the file (WAVE when it begins with "RIFF", else MPEG audio). Null, with a report
// naming `name`, when the file cannot be played.
std::unique_ptr<Decoder> Open_Decoder(std::unique_ptr<ByteInput> input, const char* name);

// Decodes a whole image. False (and nothing in pcm) when it cannot be played.
bool Decode_All(const void* data, size_t size, const char* name, std::vector<int16_t>& pcm, int& channels,
                int& rate);

}  // namespace plat::audio
