// Sound benchmarks. Times are process CPU seconds (the mixer and the service threads included).
//
// Mixing: the same sources (one second of a mono 16-bit tone at 22050 Hz, looping) play for 250 ms
// of real time; what is timed is the CPU the whole process spends meanwhile, on OpenAL Soft's null
// output. Peers: OpenAL sources with static buffers, driven directly. The audio library hands out 16
// samples, so its 32 sounds are set against 16 direct sources (the same audible work); the sound
// system plays all 32 and is set against 32 direct sources.
//
// Decoding: a whole MPEG file decoded to 16-bit PCM by the stream decoder and by libmpg123 alone,
// both reading from memory.

#include <AL/al.h>
#include <AL/alc.h>
#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/qfaudio.h"
#include "engine/audio/sound_buffer.h"
#include "engine/audio/sound_effect.h"
#include "platform/audio/decoders.h"
#include "platform/audio/sound_system.h"
#include "platform/kernel/byte_order.h"
#include "platform/registry/registry.h"

namespace {

// Both the sample rate in Hz and the length of each tone in samples, so a tone lasts exactly one
// second.
constexpr int RATE = 22050;
constexpr auto WINDOW = std::chrono::milliseconds(250);

double Process_Cpu_Seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The pitch is a whole number of Hz (200 for index 0, 820 for index 31), so one second holds whole
// cycles and the end joins the start without a click when looped. A peak of 8000 stays well inside
// the 16-bit range.
std::vector<int16_t> Tone(int index) {
  std::vector<int16_t> v(RATE);
  for (int i = 0; i < RATE; ++i) v[size_t(i)] = int16_t(8000.0 * std::sin(2.0 * M_PI * (200.0 + 20.0 * index) * i / RATE));
  return v;
}

// Builds a WAV file in memory: a 44-byte header, then the samples. For one tone the data is 22050
// * 2 = 44100 bytes, the string 44144, and the RIFF size field 44136, because it leaves out its
// own 8 leading bytes.
std::string Wave_Image(const std::vector<int16_t>& pcm) {
  std::string s(44 + pcm.size() * 2, '\0');
  auto* p = reinterpret_cast<uint8_t*>(s.data());
  std::memcpy(p, "RIFF", 4);
  bytes::Put_LE32(p + 4, uint32_t(s.size() - 8));
  std::memcpy(p + 8, "WAVEfmt ", 8);
  bytes::Put_LE32(p + 16, 16);
  // Format 1 is plain PCM; the next field is the channel count, also 1. The byte rate and block
  // size below follow from 2 bytes per mono sample, so a change of channels or width must change
  // them too.
  bytes::Put_LE16(p + 20, 1);
  bytes::Put_LE16(p + 22, 1);
  bytes::Put_LE32(p + 24, RATE);
  bytes::Put_LE32(p + 28, RATE * 2);
  bytes::Put_LE16(p + 32, 2);
  bytes::Put_LE16(p + 34, 16);
  std::memcpy(p + 36, "data", 4);
  bytes::Put_LE32(p + 40, uint32_t(pcm.size() * 2));
  for (size_t i = 0; i < pcm.size(); ++i) bytes::Put_LE16(p + 44 + i * 2, uint16_t(pcm[i]));
  return s;
}

// Runs the window, calling `frame` every 16 ms, and reports the CPU seconds it cost.
template <class F>
void Timed_Windows(benchmark::State& state, F frame) {
  for (auto _ : state) {
    const double cpu = Process_Cpu_Seconds();
    const auto end = std::chrono::steady_clock::now() + WINDOW;
    // Sleeping costs almost no CPU, so what is measured is the mixing threads plus `frame`. At 16
    // ms a step, a 250 ms window makes at most 16 calls, and the last sleep may run a little past
    // the end.
    while (std::chrono::steady_clock::now() < end) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    // Hands CPU time over as the iteration's time, which works only for benchmarks registered with
    // UseManualTime.
    state.SetIterationTime(Process_Cpu_Seconds() - cpu);
  }
}

void Mix_Direct_OpenAL(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  ALCdevice* device = alcOpenDevice(nullptr);
  const ALCint attributes[] = {ALC_FREQUENCY, 44100, 0};
  ALCcontext* context = alcCreateContext(device, attributes);
  // The al* calls below act on the current context, so this has to come before any source or
  // buffer is made.
  alcMakeContextCurrent(context);
  std::vector<ALuint> sources(static_cast<size_t>(count));
  std::vector<ALuint> buffers(static_cast<size_t>(count));
  alGenSources(count, sources.data());
  alGenBuffers(count, buffers.data());
  for (int i = 0; i < count; ++i) {
    const std::vector<int16_t> tone = Tone(i);
    // OpenAL copies the samples here, so `tone` may go away at the end of each pass.
    alBufferData(buffers[size_t(i)], AL_FORMAT_MONO16, tone.data(), ALsizei(tone.size() * 2), RATE);
    alSourcei(sources[size_t(i)], AL_BUFFER, ALint(buffers[size_t(i)]));
    alSourcei(sources[size_t(i)], AL_LOOPING, AL_TRUE);
    // With a position relative to the listener, one unit ahead, every source is equally near and
    // none is weakened by distance.
    alSourcei(sources[size_t(i)], AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(sources[size_t(i)], AL_POSITION, 0.0f, 0.0f, -1.0f);
    alSourcePlay(sources[size_t(i)]);
  }
  Timed_Windows(state, [] {});
  // Sources go first, since OpenAL refuses to delete a buffer still attached to a source. The
  // context likewise has to stop being current before it is destroyed.
  alDeleteSources(count, sources.data());
  alDeleteBuffers(count, buffers.data());
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);
}

void Mix_Sound_System(benchmark::State& state) {
  using namespace plat::audio;
  const int count = static_cast<int>(state.range(0));
  Startup();
  HDRIVER driver = nullptr;
  WaveFormat format;
  Wave_Out_Open(&driver, nullptr, 0, &format);
  std::vector<HSAMPLE> samples;
  for (int i = 0; i < count; ++i) {
    const std::string image = Wave_Image(Tone(i));
    HSAMPLE s = Allocate_Sample_Handle(driver);
    Set_Named_Sample_File(s, "tone.wav", image.data(), image.size(), 0);
    // The eight windows last about two seconds together, longer than the one-second tone, so the
    // samples must loop to stay audible throughout.
    Set_Sample_Loop_Count(s, 0);
    Start_Sample(s);
    samples.push_back(s);
  }
  Timed_Windows(state, [] {});
  Shutdown();
}

void Mix_Audio_Library(benchmark::State& state) {
  const std::string folder = (std::filesystem::temp_directory_path() / "tess_audio_bench").string();
  std::filesystem::create_directories(folder);
  // Set before Initialize, so that the library's settings live in the scratch folder. The inner
  // block ends the library's life before the path is reset and the folder deleted.
  plat::Set_Registry_Store_Path(folder + "/registry.ini");
  std::vector<SoundEffectClass*> sounds;
  {
    QFAudioClass audio;
    audio.Initialize("Software\\Bench\\Sound");
    audio.Set_Sound_Effects_Volume(1.0f);
    for (int i = 0; i < 32; ++i) {
      const std::string image = Wave_Image(Tone(i));
      auto* buffer = new SoundBufferClass;
      buffer->Load_From_Memory(reinterpret_cast<const uint8_t*>(image.data()), int(image.size()));
      auto* sound = new SoundEffectClass;
      sound->Set_Buffer(buffer);
      // Gives up the reference held since `new`; the buffer is not used through this pointer
      // again.
      buffer->Release_Ref();
      sound->Set_Loop_Count(0);
      sound->Set_Culled(false);
      sound->Set_Priority(0.5f);
      // All sounds share one priority, so this value, from 0 to 31/32 in steps of 1/32, gives each
      // a distinct rank.
      sound->Set_Runtime_Priority(float(i) / 32.0f);
      sound->Play();
      sounds.push_back(sound);
    }
    Timed_Windows(state, [&] { audio.On_Frame_Update(16); });
    for (SoundEffectClass* s : sounds) {
      s->Stop();
      s->Release_Ref();
    }
  }
  plat::Set_Registry_Store_Path("");
  std::filesystem::remove_all(folder);
}

std::string Mp3() {
  std::ifstream in(std::string(TESS_TEST_DATA) + "/audio/tone_1s_stereo.mp3", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Decode_Stream_Decoder(benchmark::State& state) {
  const std::string mp3 = Mp3();
  std::vector<int16_t> block(4096 * 2);
  int64_t frames = 0;  // counted as stereo frames of 4 bytes, as for libmpg123 below
  for (auto _ : state) {
    // Opened anew in every iteration, so set-up is timed here as it is for libmpg123; reading the
    // file from disk is not.
    auto decoder = plat::audio::Open_Decoder(std::make_unique<plat::audio::MemoryInput>(mp3.data(), mp3.size(), true), "bench");
    int n = 0;
    while ((n = decoder->Read(block.data(), 4096)) > 0) frames += int64_t(n) * decoder->Channels() / 2;
  }
  state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

// Borrows the string, which must outlive the reader. Position never exceeds the string's size,
// which keeps the subtraction in Mem_Read from wrapping.
struct MemoryReader {
  const std::string* Data;
  size_t Position;
};
// Gives what is left when less than `bytes` remains, and 0 at the end, which libmpg123 takes as
// end of file.
ssize_t Mem_Read(void* h, void* buffer, size_t bytes) {
  auto* m = static_cast<MemoryReader*>(h);
  const size_t n = std::min(bytes, m->Data->size() - m->Position);
  std::memcpy(buffer, m->Data->data() + m->Position, n);
  m->Position += n;
  return ssize_t(n);
}
// Seeking exactly to the end is allowed; beyond either end it returns -1 and leaves Position
// alone. With 1000 bytes, SEEK_END and -128 lead to 872.
off_t Mem_Seek(void* h, off_t offset, int whence) {
  auto* m = static_cast<MemoryReader*>(h);
  const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off_t(m->Position) : off_t(m->Data->size());
  if (base + offset < 0 || size_t(base + offset) > m->Data->size()) return -1;
  m->Position = size_t(base + offset);
  return off_t(m->Position);
}

// libmpg123 alone, set up as the stream decoder sets it up (16-bit output, quiet, exact length).
void Decode_Mpg123(benchmark::State& state) {
  const std::string mp3 = Mp3();
  std::vector<unsigned char> block(4096 * 4);
  int64_t frames = 0;
  for (auto _ : state) {
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clears the accepted formats, so that the loop below leaves 16-bit output as the only
    // encoding at each rate.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    MemoryReader reader{&mp3, 0};
    // Must precede the open call. There is no cleanup callback because `reader` is a local that
    // outlives mpg123_close.
    mpg123_replace_reader_handle(h, Mem_Read, Mem_Seek, nullptr);
    mpg123_open_handle(h, &reader);
    // Walks the whole stream to find its exact length, which is why the reader needs a working
    // seek.
    mpg123_scan(h);
    for (;;) {
      size_t done = 0;
      const int r = mpg123_read(h, block.data(), block.size(), &done);
      frames += int64_t(done / 4);
      // Announces the output format, normally with no data yet, so it must not end the loop. Bytes
      // that come with the final status are already counted above.
      if (r == MPG123_NEW_FORMAT) continue;
      if (r != MPG123_OK || done == 0) break;
    }
    mpg123_close(h);
    mpg123_delete(h);
  }
  state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

}  // namespace

// The iteration count is fixed because manual time is only the CPU used: a window costing 5 ms of
// CPU still takes 250 ms to run, and filling a minimum time would take very long.
BENCHMARK(Mix_Direct_OpenAL)->Arg(16)->Arg(32)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(Mix_Sound_System)->Arg(32)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(Mix_Audio_Library)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode_Stream_Decoder)->Unit(benchmark::kMicrosecond);
BENCHMARK(Decode_Mpg123)->Unit(benchmark::kMicrosecond);
