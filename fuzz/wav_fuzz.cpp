// Fuzz entry for the sound decoders: the input is taken as a whole sound file image (WAVE with PCM
// or IMA ADPCM, or MPEG audio), decoded whole as a sample would be and block by block with seeks as
// a stream would be, and read by the header reader of the file statistics.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library platform_audio (which brings dbgreport,
// platform_kernel, OpenAL Soft and libmpg123) and the program's allocator when it is on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/decoders.h"
#include "platform/audio/sound_system.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plat::audio;

  // The header reader: whatever it accepts lies inside the image.
  SoundInfo info;
  if (Wav_Info(data, size, &info) != 0) {
    if (info.Channels < 1 || info.Channels > 2 || info.Rate <= 0) Broken();
    if (uint64_t(info.DataOffset) + info.DataSize > size) Broken();
  }

  // Whole decoding, as a sample: whole frames of one or two channels.
  std::vector<int16_t> pcm;
  int channels = 0;
  int rate = 0;
  if (Decode_All(data, size, "fuzz", pcm, channels, rate)) {
    if (channels < 1 || channels > 2 || rate <= 0 || pcm.empty() || pcm.size() % size_t(channels) != 0) Broken();
  }

  // Block decoding with seeks, as a stream: never more frames than asked for.
  std::unique_ptr<Decoder> decoder = Open_Decoder(std::make_unique<MemoryInput>(data, size), "fuzz");
  if (decoder != nullptr) {
    std::vector<int16_t> block(2 * 1000);
    int64_t frames = 0;
    for (int i = 0; i < 64; ++i) {
      const int n = decoder->Read(block.data(), 1000);
      if (n < 0 || n > 1000) Broken();
      if (n == 0) break;
      frames += n;
      if (i == 2) decoder->Seek_Frame(frames / 3);
    }
    decoder->Seek_Frame(0);
    if (decoder->Read(block.data(), 1) > 1) Broken();
  }
  return 0;
}
