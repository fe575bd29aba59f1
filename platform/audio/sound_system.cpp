// The sound system on OpenAL Soft: drivers, samples, streams, 3D samples and the service thread.
//
// Every sample is an OpenAL source with a short queue of buffers. The service thread (and Start,
// which primes the queue at once) decodes the next blocks into the buffers that the source has
// played, so loops are counted here, positions are exact to the frame and streams never hold more
// than a few blocks. All state sits behind one recursive lock, which callers also reach through
// Lock/Unlock and Lock_Mutex/Unlock_Mutex.

#include "platform/audio/sound_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/report/debug_report.h"
#include "platform/audio/decoders.h"
#include "platform/kernel/kernel.h"

namespace plat::audio {

namespace {

constexpr int BLOCK_FRAMES = 2048;
constexpr int QUEUE_BUFFERS = 4;
constexpr int USER_SLOTS = 8;
constexpr int PROCESSOR_STAGES = 4;
constexpr int SERVICE_PERIOD_MS = 20;  // four blocks hold at least 170 ms at 48000 Hz
constexpr HPROVIDER THE_PROVIDER = 1;
constexpr HFILTER THE_FILTER = 1;
constexpr float PI = 3.14159265358979f;
constexpr int DEVICE_WAIT_MS = 3000;  // the longest the device may take to open or to close, unless set

// ---- files through the callbacks ----

void* Stdio_Open(const char* name) { return std::fopen(name, "rb"); }
void Stdio_Close(void* f) { std::fclose(static_cast<FILE*>(f)); }
int Stdio_Seek(void* f, int offset, int origin) {
  auto* file = static_cast<FILE*>(f);
  std::fseek(file, offset, origin == 0 ? SEEK_SET : origin == 2 ? SEEK_END : SEEK_CUR);
  return static_cast<int>(std::ftell(file));
}
int Stdio_Read(void* f, void* buffer, int bytes) {
  return bytes <= 0 ? 0 : static_cast<int>(std::fread(buffer, 1, size_t(bytes), static_cast<FILE*>(f)));
}

struct FileCallbacks {
  FileOpenCallback Open = Stdio_Open;
  FileCloseCallback Close = Stdio_Close;
  FileSeekCallback Seek = Stdio_Seek;
  FileReadCallback Read = Stdio_Read;
};

// A file opened through the callbacks, closed with the input.
class CallbackInput : public ByteInput {
 public:
  CallbackInput(const FileCallbacks& callbacks, void* file) : Calls(callbacks), File(file) {}
  ~CallbackInput() override { Calls.Close(File); }
  int Read(void* buffer, int bytes) override { return std::max(0, Calls.Read(File, buffer, bytes)); }
  int Seek(int offset, int origin) override {
    if (origin == 0 && offset < 0) return -1;
    return Calls.Seek(File, offset, origin);
  }
  int Size() override {
    if (Length < 0) {
      const int here = Calls.Seek(File, 0, 1);
      Length = Calls.Seek(File, 0, 2);
      Calls.Seek(File, here, 0);
    }
    return Length;
  }

 private:
  FileCallbacks Calls;
  void* File;
  int Length = -1;
};

// ---- voices ----

enum VoiceState { VOICE_DONE = 0, VOICE_PLAYING = 1, VOICE_STOPPED = 2 };

struct QueuedBlock {
  ALuint Buffer;
  int64_t StartFrame;  // of the block within the pass
  int Frames;
};

struct Voice {
  bool InUse = false;
  bool Is3D = false;
  bool StreamOpen = false;
  ALuint Source = 0;
  ALuint Buffers[QUEUE_BUFFERS] = {};
  std::vector<ALuint> FreeBuffers;
  std::deque<QueuedBlock> Queued;

  std::shared_ptr<const std::vector<int16_t>> Pcm;  // a whole sample
  std::unique_ptr<Decoder> Stream;                  // an open stream
  int Channels = 0;
  int Rate = 0;
  int64_t TotalFrames = 0;  // -1 unknown
  uint32_t FileFrameBytes = 2;

  int PlaybackRate = 0;
  int Volume = 127;
  int Pan = 64;
  int LoopCount = 1;
  int LoopsDone = 0;
  int64_t FeedFrame = 0;  // the next frame to queue
  bool FeedingDone = false;
  int State = VOICE_DONE;
  float MaxDistance = 200.0f;
  float MinDistance = 1.0f;
  float EffectsLevel = 0.0f;
  intptr_t User[USER_SLOTS] = {};
  HFILTER Processor[PROCESSOR_STAGES] = {};

  bool Has_Data() const { return Pcm != nullptr || Stream != nullptr; }
};

struct SystemState {
  std::recursive_mutex Mutex;
  int Started = 0;
  std::string LastError;
  int Preferences[64] = {};
  FileCallbacks Files;

  ALCdevice* Device = nullptr;
  ALCcontext* Context = nullptr;
  DriverRecord* Driver = nullptr;
  bool StereoAngles = false;
  bool ProviderOpen = false;
  int SpeakerType = 0;
  std::vector<std::unique_ptr<Voice>> Voices;

  std::thread Service;
  std::condition_variable_any Wake;
  bool ServiceStop = false;
};

SystemState& S() {
  static SystemState* state = new SystemState;  // lives to the end of the process
  return *state;
}

thread_local bool OnServiceThread = false;

using Guard = std::lock_guard<std::recursive_mutex>;

// Kept as the last error and reported from the caller's place.
void Fail(const char* text, SourcePlace where = SourcePlace::Current()) {
  S().LastError = text;
  Debug_Warn("sound", "warning", where.File, where.Line, "%s", text);
}

// One opening or closing of the output device, done on a thread of its own: a sound server that does not
// answer (stopped, still starting, or starved on a busy machine) would otherwise hold the caller, the
// program's start or end, for as long as it stays silent. The caller waits Device_Wait_Ms() at most; a
// thread that finishes after the caller gave up finds the task abandoned and closes what it opened.
struct DeviceTask {
  std::mutex Lock;
  std::condition_variable Finished;
  bool Done = false;
  bool Abandoned = false;
  ALCdevice* Device = nullptr;
  ALCcontext* Context = nullptr;
};

// Device threads the callers stopped waiting for and that have not finished yet.
std::atomic<int> g_device_threads_waiting{0};

void Close_Device_Now(ALCdevice* device, ALCcontext* context) {
  if (context != nullptr) alcDestroyContext(context);
  if (device != nullptr) alcCloseDevice(device);
}

// Runs the work (which fills the task's device and context) on its own thread and waits for it at most
// Device_Wait_Ms(). True when it finished in time; otherwise the task is abandoned: the thread closes
// whatever it opens when it finishes at last.
template <class Work>
bool Run_Device_Task(const std::shared_ptr<DeviceTask>& task, Work work) {
  std::thread([task, work] {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    work(device, context);
    std::lock_guard<std::mutex> lock(task->Lock);
    if (task->Abandoned) {
      Close_Device_Now(device, context);
      g_device_threads_waiting.fetch_sub(1);
      return;
    }
    task->Device = device;
    task->Context = context;
    task->Done = true;
    task->Finished.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(task->Lock);
  if (task->Finished.wait_for(lock, std::chrono::milliseconds(Device_Wait_Ms()), [&] { return task->Done; }))
    return true;
  task->Abandoned = true;
  g_device_threads_waiting.fetch_add(1);
  return false;
}

// OpenAL and the ALSA library write each failed attempt to open a device to standard error, several
// lines a try; the program says it once itself. Unless OpenAL's own log was asked for
// (ALSOFT_LOGLEVEL), those lines are kept off the terminal while the device is opened. Opens the device
// and makes a context at the rate asked for; false when the device did not answer in time (both stay
// null then).
bool Open_Device_Quietly(ALCint rate, ALCdevice*& device, ALCcontext*& context) {
  device = nullptr;
  context = nullptr;
  Device_Wait_Ms();  // read before standard error is set aside, so that a bad setting is seen
  int saved = -1;
  if (std::getenv("ALSOFT_LOGLEVEL") == nullptr) {
    std::fflush(stderr);
    saved = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
  }
  auto task = std::make_shared<DeviceTask>();
  const bool answered = Run_Device_Task(task, [rate](ALCdevice*& d, ALCcontext*& c) {
    d = alcOpenDevice(nullptr);
    const ALCint attributes[] = {ALC_FREQUENCY, rate, 0};
    if (d != nullptr) c = alcCreateContext(d, attributes);
  });
  if (saved >= 0) {
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
  }
  if (!answered) return false;
  device = task->Device;
  context = task->Context;
  return true;
}

// Destroys the context and closes the device, waiting Device_Wait_Ms() at most; false when the device did
// not answer in time (its thread closes it when it does).
bool Close_Device_Bounded(ALCdevice* device, ALCcontext* context) {
  auto task = std::make_shared<DeviceTask>();
  return Run_Device_Task(task, [device, context](ALCdevice*&, ALCcontext*&) { Close_Device_Now(device, context); });
}

Voice* Find(int32_t handle, bool is3d) {
  SystemState& s = S();
  if (handle < 0 || size_t(handle) >= s.Voices.size()) return nullptr;
  Voice* v = s.Voices[size_t(handle)].get();
  if (v == nullptr || !v->InUse || v->Is3D != is3d) return nullptr;
  return v;
}

// Takes every block off the source; the voice keeps its place in FeedFrame only when told so.
void Clear_Queue(Voice& v) {
  alSourceStop(v.Source);
  alSourcei(v.Source, AL_BUFFER, 0);
  v.Queued.clear();
  v.FreeBuffers.assign(std::begin(v.Buffers), std::end(v.Buffers));
}

// Gives back the blocks the source has played.
void Reclaim(Voice& v) {
  ALint processed = 0;
  alGetSourcei(v.Source, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0 && !v.Queued.empty()) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(v.Source, 1, &buffer);
    v.Queued.pop_front();
    v.FreeBuffers.push_back(buffer);
  }
}

int Read_Frames(Voice& v, int16_t* out, int frames) {
  if (v.Pcm != nullptr) {
    const int64_t total = int64_t(v.Pcm->size()) / v.Channels;
    const int n = static_cast<int>(std::clamp<int64_t>(total - v.FeedFrame, 0, frames));
    std::memcpy(out, v.Pcm->data() + v.FeedFrame * v.Channels, size_t(n) * v.Channels * sizeof(int16_t));
    return n;
  }
  return v.Stream != nullptr ? v.Stream->Read(out, frames) : 0;
}

bool Rewind(Voice& v, int64_t frame) {
  v.FeedFrame = frame;
  return v.Stream == nullptr || v.Stream->Seek_Frame(frame);
}

// Queues blocks while buffers are free and data remains, counting the passes.
void Fill(Voice& v) {
  static thread_local std::vector<int16_t> block(size_t(BLOCK_FRAMES) * 2);
  bool empty_pass = false;
  while (!v.FeedingDone && !v.FreeBuffers.empty()) {
    const int n = Read_Frames(v, block.data(), BLOCK_FRAMES);
    if (n <= 0) {
      // The end of a pass: go round again while loops remain (a pass that gave nothing ends it all).
      ++v.LoopsDone;
      const bool again = (v.LoopCount == 0 || v.LoopsDone < v.LoopCount) && !empty_pass && v.FeedFrame > 0;
      if (!again || !Rewind(v, 0)) {
        v.FeedingDone = true;
        break;
      }
      empty_pass = true;
      continue;
    }
    empty_pass = false;
    const ALuint buffer = v.FreeBuffers.back();
    v.FreeBuffers.pop_back();
    alBufferData(buffer, v.Channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, block.data(),
                 n * v.Channels * int(sizeof(int16_t)), v.Rate);
    alSourceQueueBuffers(v.Source, 1, &buffer);
    v.Queued.push_back({buffer, v.FeedFrame, n});
    v.FeedFrame += n;
  }
}

void Apply_Settings(Voice& v) {
  SystemState& s = S();
  alSourcef(v.Source, AL_GAIN, std::clamp(v.Volume, 0, 127) / 127.0f);
  if (v.Rate > 0 && v.PlaybackRate > 0)
    alSourcef(v.Source, AL_PITCH, std::clamp(float(v.PlaybackRate) / float(v.Rate), 0.01f, 10.0f));
  if (v.Is3D) {
    alSourcei(v.Source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(v.Source, AL_ROLLOFF_FACTOR, 1.0f);
    alSourcef(v.Source, AL_REFERENCE_DISTANCE, std::max(v.MinDistance, 0.001f));
    alSourcef(v.Source, AL_MAX_DISTANCE, std::max(v.MaxDistance, v.MinDistance));
    return;
  }
  // 2D: a source beside the listener; -1 full left .. +1 full right.
  const float p = std::clamp(v.Pan, 0, 127) / 127.0f * 2.0f - 1.0f;
  alSourcei(v.Source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcef(v.Source, AL_ROLLOFF_FACTOR, 0.0f);
  const float angle = p * PI / 2.0f;
  alSource3f(v.Source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
  if (v.Channels == 2 && s.StereoAngles) {
    // The two channels turn together towards the side, each stopping at it.
    const ALfloat angles[2] = {std::clamp(PI / 6.0f - p * 2.0f * PI / 3.0f, -PI / 2.0f, PI / 2.0f),
                               std::clamp(-PI / 6.0f - p * 2.0f * PI / 3.0f, -PI / 2.0f, PI / 2.0f)};
    alSourcefv(v.Source, AL_STEREO_ANGLES, angles);
  }
}

// Where the source is within its pass, in frames.
int64_t Current_Frame(Voice& v) {
  if (v.Queued.empty()) return std::min<int64_t>(v.FeedFrame, v.TotalFrames >= 0 ? v.TotalFrames : v.FeedFrame);
  Reclaim(v);
  if (v.Queued.empty()) return v.FeedFrame;
  ALint offset = 0;
  alGetSourcei(v.Source, AL_SAMPLE_OFFSET, &offset);
  for (const QueuedBlock& b : v.Queued) {
    if (offset < b.Frames) return b.StartFrame + offset;
    offset -= b.Frames;
  }
  return v.FeedFrame;
}

void Start(Voice& v) {
  if (!v.Has_Data()) return;
  Clear_Queue(v);
  v.LoopsDone = 0;
  v.FeedingDone = false;
  if (!Rewind(v, 0)) return;
  Fill(v);
  Apply_Settings(v);
  alSourcePlay(v.Source);
  v.State = VOICE_PLAYING;
}

void Stop(Voice& v) {
  if (v.State != VOICE_PLAYING) return;
  alSourcePause(v.Source);
  v.State = VOICE_STOPPED;
}

void Resume(Voice& v) {
  if (v.State != VOICE_STOPPED) return;
  Fill(v);
  alSourcePlay(v.Source);
  v.State = VOICE_PLAYING;
}

void End(Voice& v) {
  Clear_Queue(v);
  v.State = VOICE_DONE;
  v.FeedFrame = 0;
  v.LoopsDone = 0;
  if (v.Stream != nullptr) v.Stream->Seek_Frame(0);
}

void Set_Position_Frames(Voice& v, int64_t frame) {
  if (!v.Has_Data()) return;
  if (v.TotalFrames >= 0) frame = std::clamp<int64_t>(frame, 0, v.TotalFrames);
  const int state = v.State;
  Clear_Queue(v);
  v.FeedingDone = false;
  if (!Rewind(v, frame)) {
    v.FeedingDone = true;
    return;
  }
  if (state == VOICE_PLAYING) {
    Fill(v);
    alSourcePlay(v.Source);
  }
}

int Ms_Of(const Voice& v, int64_t frames) {
  return v.Rate > 0 ? static_cast<int>(std::min<int64_t>(frames * 1000 / v.Rate, INT32_MAX)) : 0;
}

void Service_Voice(Voice& v) {
  if (v.State != VOICE_PLAYING) return;
  Reclaim(v);
  Fill(v);
  ALint state = 0;
  alGetSourcei(v.Source, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) {
    if (v.Queued.empty() && v.FeedingDone) {
      End(v);  // every pass has been heard
    } else {
      alSourcePlay(v.Source);  // the queue ran dry for a moment
    }
  }
}

void Service_Loop() {
  OnServiceThread = true;
  SystemState& s = S();
  std::unique_lock<std::recursive_mutex> lock(s.Mutex);
  while (!s.ServiceStop) {
    for (auto& v : s.Voices)
      if (v != nullptr && v->InUse) Service_Voice(*v);
    s.Wake.wait_for(lock, std::chrono::milliseconds(SERVICE_PERIOD_MS));
  }
}

void Start_Service() {
  SystemState& s = S();
  if (s.Service.joinable()) return;
  s.ServiceStop = false;
  s.Service = std::thread(Service_Loop);
}

// The caller holds the lock once (through `lock`) and no more, so the service thread can finish.
void Stop_Service(std::unique_lock<std::recursive_mutex>& lock) {
  SystemState& s = S();
  if (!s.Service.joinable()) return;
  s.ServiceStop = true;
  s.Wake.notify_all();
  std::thread service = std::move(s.Service);
  lock.unlock();
  service.join();
  lock.lock();
}

void Free_Voice(Voice& v) {
  if (!v.InUse) return;
  Clear_Queue(v);
  alDeleteSources(1, &v.Source);
  alDeleteBuffers(QUEUE_BUFFERS, v.Buffers);
  v = Voice{};
}

int32_t New_Voice(bool is3d) {
  SystemState& s = S();
  if (s.Context == nullptr) return -1;
  auto v = std::make_unique<Voice>();
  alGetError();
  alGenSources(1, &v->Source);
  if (alGetError() != AL_NO_ERROR) {
    S().LastError = "no sample handle is left";
    return -1;
  }
  alGenBuffers(QUEUE_BUFFERS, v->Buffers);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(1, &v->Source);
    S().LastError = "no sample buffer is left";
    return -1;
  }
  v->InUse = true;
  v->Is3D = is3d;
  v->FreeBuffers.assign(std::begin(v->Buffers), std::end(v->Buffers));
  size_t slot = 0;
  while (slot < s.Voices.size() && s.Voices[slot] != nullptr && s.Voices[slot]->InUse) ++slot;
  if (slot == s.Voices.size()) s.Voices.emplace_back();
  s.Voices[slot] = std::move(v);
  Apply_Settings(*s.Voices[slot]);
  return static_cast<int32_t>(slot);
}

void Reset_Settings(Voice& v) {
  End(v);
  v.Pcm.reset();
  v.Stream.reset();
  v.StreamOpen = false;
  v.Channels = 0;
  v.Rate = 0;
  v.TotalFrames = 0;
  v.PlaybackRate = 0;
  v.Volume = 127;
  v.Pan = 64;
  v.LoopCount = 1;
  for (HFILTER& f : v.Processor) f = 0;
  Apply_Settings(v);
}

bool Load_Image(Voice& v, const char* name, const void* data, size_t size) {
  Reset_Settings(v);
  auto pcm = std::make_shared<std::vector<int16_t>>();
  int channels = 0;
  int rate = 0;
  if (!Decode_All(data, size, name, *pcm, channels, rate)) {
    S().LastError = "the sound file could not be decoded";
    return false;
  }
  SoundInfo info;
  v.FileFrameBytes = uint32_t(channels) * 2;
  if (Wav_Info(data, size, &info) && info.Format == 1) v.FileFrameBytes = uint32_t(info.Channels * info.Bits / 8);
  v.Pcm = std::move(pcm);
  v.Channels = channels;
  v.Rate = rate;
  v.PlaybackRate = rate;
  v.TotalFrames = int64_t(v.Pcm->size()) / channels;
  Apply_Settings(v);
  return true;
}

void Close_All_Voices() {
  for (auto& v : S().Voices)
    if (v != nullptr) Free_Voice(*v);
  S().Voices.clear();
}

}  // namespace

// ---- library ----

void Startup() {
  Guard g(S().Mutex);
  ++S().Started;
}

void Shutdown() {
  SystemState& s = S();
  std::unique_lock<std::recursive_mutex> lock(s.Mutex);
  if (s.Driver != nullptr) Wave_Out_Close(s.Driver);
  Stop_Service(lock);
  s.Started = 0;
}

void Set_Preference(int number, int value) {
  Guard g(S().Mutex);
  if (number >= 0 && number < 64) S().Preferences[number] = value;
}

int Get_Preference(int number) {
  Guard g(S().Mutex);
  return number >= 0 && number < 64 ? S().Preferences[number] : 0;
}

void Set_File_Callbacks(FileOpenCallback open, FileCloseCallback close, FileSeekCallback seek, FileReadCallback read) {
  Guard g(S().Mutex);
  FileCallbacks c;
  if (open != nullptr && close != nullptr && seek != nullptr && read != nullptr) c = {open, close, seek, read};
  S().Files = c;
}

const char* Last_Error() {
  Guard g(S().Mutex);
  static thread_local std::string copy;
  copy = S().LastError;
  return copy.c_str();
}

int Device_Threads_Waiting() { return g_device_threads_waiting.load(); }

int Device_Wait_Ms_From(const char* setting, bool* valid) { return Wait_Ms_From(setting, DEVICE_WAIT_MS, valid); }

int Device_Wait_Ms() {
  static const int ms = [] {
    const char* setting = std::getenv("TESS_SOUND_DEVICE_WAIT_MS");
    bool valid = true;
    const int value = Device_Wait_Ms_From(setting, &valid);
    if (!valid)
      DEBUG_WARN("sound", "TESS_SOUND_DEVICE_WAIT_MS=\"%s\" is not a number of milliseconds from 1 to %d; the "
                 "sound output device is given %d ms", setting, WAIT_SETTING_MAX_MS, DEVICE_WAIT_MS);
    return value;
  }();
  return ms;
}

namespace {

// The wait as a report says it: "3 seconds", "1 second" or "1500 ms".
std::string Device_Wait_Text() {
  const int ms = Device_Wait_Ms();
  if (ms % 1000 != 0) return std::to_string(ms) + " ms";
  return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
}

}  // namespace

void Lock() { S().Mutex.lock(); }
void Unlock() { S().Mutex.unlock(); }
void Lock_Mutex() { S().Mutex.lock(); }
void Unlock_Mutex() { S().Mutex.unlock(); }
int Background() { return OnServiceThread ? 1 : 0; }

// ---- driver ----

int Wave_Out_Open(HDRIVER* driver, void*, int, const WaveFormat* format) {
  SystemState& s = S();
  Guard g(s.Mutex);
  if (driver == nullptr) return 1;
  *driver = nullptr;
  if (format == nullptr || format->FormatTag != 1 || format->Channels < 1 || format->Channels > 2 ||
      format->SamplesPerSec < 4000 || format->SamplesPerSec > 192000) {
    Fail("the output format is not a PCM format a device can take");
    return 1;
  }
  if (s.Device != nullptr) {
    Fail("an output device is open already");
    return 1;
  }
  // A machine without a sound device is said once: later attempts (other formats) fail at once.
  static bool no_device = false;
  if (no_device) {
    s.LastError = "no sound output device";
    return 1;
  }
  if (!Open_Device_Quietly(ALCint(format->SamplesPerSec), s.Device, s.Context)) {
    no_device = true;
    Fail(("the sound output device did not answer within " + Device_Wait_Text() + "; everything stays silent").c_str());
    return 1;
  }
  if (s.Device == nullptr) {
    no_device = true;
    Fail("no sound output device; everything stays silent");
    return 1;
  }
  if (s.Context == nullptr || alcMakeContextCurrent(s.Context) != ALC_TRUE) {
    if (!Close_Device_Bounded(s.Device, s.Context))
      DEBUG_WARN("sound", "the sound output device did not answer within %s while closing", Device_Wait_Text().c_str());
    s.Context = nullptr;
    s.Device = nullptr;
    Fail("the sound output device refused the format");
    return 1;
  }
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  s.StereoAngles = alIsExtensionPresent("AL_EXT_STEREO_ANGLES") == AL_TRUE;
  ALCint rate = ALCint(format->SamplesPerSec);
  alcGetIntegerv(s.Device, ALC_FREQUENCY, 1, &rate);
  s.Driver = new DriverRecord{0, rate, 16, format->Channels};
  *driver = s.Driver;
  Start_Service();
  return 0;
}

void Wave_Out_Close(HDRIVER driver) {
  SystemState& s = S();
  Guard g(s.Mutex);
  if (driver == nullptr || driver != s.Driver) return;
  Close_All_Voices();
  s.ProviderOpen = false;
  alcMakeContextCurrent(nullptr);
  if (!Close_Device_Bounded(s.Device, s.Context))
    DEBUG_WARN("sound", "the sound output device did not answer within %s while closing; it is left to close by itself",
               Device_Wait_Text().c_str());
  s.Context = nullptr;
  s.Device = nullptr;
  delete s.Driver;
  s.Driver = nullptr;
}

// ---- operations on one sample, 3D sample or stream ----

namespace {

enum class Kind { SAMPLE, SAMPLE_3D, STREAM };

Voice* Lookup(int32_t handle, Kind kind) {
  Voice* v = Find(handle, kind == Kind::SAMPLE_3D);
  return v != nullptr && (kind != Kind::STREAM || v->StreamOpen) ? v : nullptr;
}

// Runs f on the voice under the lock; nothing for a handle that names none.
template <class F>
void Do(int32_t handle, Kind kind, F f) {
  Guard g(S().Mutex);
  if (Voice* v = Lookup(handle, kind)) f(*v);
}

// f's answer for the voice, under the lock; `none` for a handle that names none.
template <class R, class F>
R Ask(int32_t handle, Kind kind, R none, F f) {
  Guard g(S().Mutex);
  Voice* v = Lookup(handle, kind);
  return v != nullptr ? f(*v) : none;
}

void Set_Pan_Of(Voice& v, int pan) {
  v.Pan = std::clamp(pan, 0, 127);
  Apply_Settings(v);
}

void Set_Volume_Of(Voice& v, int volume) {
  v.Volume = std::clamp(volume, 0, 127);
  Apply_Settings(v);
}

void Set_Rate_Of(Voice& v, int hz) {
  if (hz <= 0) {
    Fail("a playback rate must be above 0 Hz");
    return;
  }
  v.PlaybackRate = hz;
  Apply_Settings(v);
}

void Positions_Of(int32_t handle, Kind kind, int* total_ms, int* current_ms) {
  Guard g(S().Mutex);
  Voice* v = Lookup(handle, kind);
  if (total_ms != nullptr) *total_ms = v != nullptr ? Ms_Of(*v, std::max<int64_t>(v->TotalFrames, 0)) : 0;
  if (current_ms != nullptr) *current_ms = v != nullptr ? Ms_Of(*v, Current_Frame(*v)) : 0;
}

void Set_User_Of(int32_t handle, Kind kind, int index, intptr_t value) {
  Do(handle, kind, [&](Voice& v) {
    if (index >= 0 && index < USER_SLOTS) v.User[index] = value;
  });
}

intptr_t User_Of(int32_t handle, Kind kind, int index) {
  return Ask(handle, kind, intptr_t(0), [&](Voice& v) { return index >= 0 && index < USER_SLOTS ? v.User[index] : 0; });
}

constexpr Kind K2 = Kind::SAMPLE;
constexpr Kind K3 = Kind::SAMPLE_3D;
constexpr Kind KS = Kind::STREAM;

}  // namespace

// ---- 2D samples ----

HSAMPLE Allocate_Sample_Handle(HDRIVER driver) {
  Guard g(S().Mutex);
  if (driver == nullptr || driver != S().Driver) return NO_SAMPLE;
  return New_Voice(false);
}

void Release_Sample_Handle(HSAMPLE s) { Do(s, K2, Free_Voice); }
void Init_Sample(HSAMPLE s) { Do(s, K2, Reset_Settings); }
int Set_Named_Sample_File(HSAMPLE s, const char* name, const void* data, size_t size, int) {
  return Ask(s, K2, 0, [&](Voice& v) { return Load_Image(v, name, data, size) ? 1 : 0; });
}
void Start_Sample(HSAMPLE s) { Do(s, K2, Start); }
void Stop_Sample(HSAMPLE s) { Do(s, K2, Stop); }
void Resume_Sample(HSAMPLE s) { Do(s, K2, Resume); }
void End_Sample(HSAMPLE s) { Do(s, K2, End); }
int Sample_Status(HSAMPLE s) { return Ask(s, K2, 0, [](Voice& v) { return v.State; }); }
void Set_Sample_Pan(HSAMPLE s, int pan) { Do(s, K2, [&](Voice& v) { Set_Pan_Of(v, pan); }); }
int Sample_Pan(HSAMPLE s) { return Ask(s, K2, 0, [](Voice& v) { return v.Pan; }); }
void Set_Sample_Volume(HSAMPLE s, int volume) { Do(s, K2, [&](Voice& v) { Set_Volume_Of(v, volume); }); }
int Sample_Volume(HSAMPLE s) { return Ask(s, K2, 0, [](Voice& v) { return v.Volume; }); }
void Set_Sample_Loop_Count(HSAMPLE s, int count) { Do(s, K2, [&](Voice& v) { v.LoopCount = std::max(count, 0); }); }
int Sample_Loop_Count(HSAMPLE s) { return Ask(s, K2, 0, [](Voice& v) { return v.LoopCount; }); }
void Set_Sample_Ms_Position(HSAMPLE s, int ms) {
  Do(s, K2, [&](Voice& v) { Set_Position_Frames(v, int64_t(std::max(ms, 0)) * v.Rate / 1000); });
}
void Sample_Ms_Position(HSAMPLE s, int* total_ms, int* current_ms) { Positions_Of(s, K2, total_ms, current_ms); }
void Set_Sample_Playback_Rate(HSAMPLE s, int hz) { Do(s, K2, [&](Voice& v) { Set_Rate_Of(v, hz); }); }
int Sample_Playback_Rate(HSAMPLE s) { return Ask(s, K2, 0, [](Voice& v) { return v.PlaybackRate; }); }
void Set_Sample_User_Data(HSAMPLE s, int index, intptr_t value) { Set_User_Of(s, K2, index, value); }
intptr_t Sample_User_Data(HSAMPLE s, int index) { return User_Of(s, K2, index); }
void Set_Sample_Processor(HSAMPLE s, int stage, HFILTER filter) {
  Do(s, K2, [&](Voice& v) {
    if (stage >= 0 && stage < PROCESSOR_STAGES) v.Processor[stage] = filter;
  });
}
void Set_Filter_Sample_Preference(HSAMPLE, const char*, const float*) {}
HFILTER Sample_Processor(HSAMPLE s, int stage) {
  return Ask(s, K2, HFILTER(0), [&](Voice& v) { return stage >= 0 && stage < PROCESSOR_STAGES ? v.Processor[stage] : 0; });
}

// ---- streams ----

HSTREAM Open_Stream_By_Sample(HDRIVER driver, HSAMPLE s, const char* filename, int) {
  SystemState& st = S();
  Guard g(st.Mutex);
  Voice* v = Find(s, false);
  if (driver == nullptr || driver != st.Driver || v == nullptr) return NO_STREAM;
  if (filename == nullptr || filename[0] == '\0') {
    Fail("a stream needs a file name");
    return NO_STREAM;
  }
  void* file = st.Files.Open(filename);
  if (file == nullptr) {
    st.LastError = "the stream's file does not open";
    DEBUG_WARN("sound", "%s: the stream's file does not open", filename);
    return NO_STREAM;
  }
  std::unique_ptr<Decoder> decoder = Open_Decoder(std::make_unique<CallbackInput>(st.Files, file), filename);
  if (decoder == nullptr) {
    st.LastError = "the stream's file could not be decoded";
    return NO_STREAM;
  }
  Reset_Settings(*v);
  v->Channels = decoder->Channels();
  v->Rate = decoder->Rate();
  v->PlaybackRate = v->Rate;
  v->TotalFrames = decoder->Total_Frames();
  v->Stream = std::move(decoder);
  v->StreamOpen = true;
  Apply_Settings(*v);
  return s;
}

void Start_Stream(HSTREAM st) { Do(st, KS, Start); }
void Pause_Stream(HSTREAM st, int onoff) { Do(st, KS, onoff != 0 ? Stop : Resume); }
void Close_Stream(HSTREAM st) {
  Do(st, KS, [](Voice& v) {
    End(v);
    v.Stream.reset();
    v.StreamOpen = false;
    v.TotalFrames = 0;
  });
}
void Set_Stream_Pan(HSTREAM st, int pan) { Do(st, KS, [&](Voice& v) { Set_Pan_Of(v, pan); }); }
int Stream_Pan(HSTREAM st) { return Ask(st, KS, 0, [](Voice& v) { return v.Pan; }); }
void Set_Stream_Volume(HSTREAM st, int volume) { Do(st, KS, [&](Voice& v) { Set_Volume_Of(v, volume); }); }
int Stream_Volume(HSTREAM st) { return Ask(st, KS, 0, [](Voice& v) { return v.Volume; }); }
void Set_Stream_Loop_Block(HSTREAM st, int start, int end) {
  Do(st, KS, [&](Voice&) {
    if (start != 0 || end != -1) Fail("a stream loops over its whole file only");
  });
}
void Set_Stream_Loop_Count(HSTREAM st, int count) { Do(st, KS, [&](Voice& v) { v.LoopCount = std::max(count, 0); }); }
int Stream_Loop_Count(HSTREAM st) { return Ask(st, KS, 0, [](Voice& v) { return v.LoopCount; }); }
void Set_Stream_Ms_Position(HSTREAM st, int ms) {
  Do(st, KS, [&](Voice& v) { Set_Position_Frames(v, int64_t(std::max(ms, 0)) * v.Rate / 1000); });
}
void Stream_Ms_Position(HSTREAM st, int* total_ms, int* current_ms) { Positions_Of(st, KS, total_ms, current_ms); }
void Set_Stream_Playback_Rate(HSTREAM st, int hz) { Do(st, KS, [&](Voice& v) { Set_Rate_Of(v, hz); }); }
int Stream_Playback_Rate(HSTREAM st) { return Ask(st, KS, 0, [](Voice& v) { return v.PlaybackRate; }); }
HSAMPLE Stream_Sample(HSTREAM st) { return Ask(st, KS, NO_SAMPLE, [&](Voice&) { return st; }); }
int Stream_Status(HSTREAM st) { return Ask(st, KS, 0, [](Voice& v) { return v.State; }); }

// ---- 3D ----

int Enumerate_3D_Providers(int* cursor, HPROVIDER* provider, const char** name) {
  if (cursor == nullptr || *cursor != 0) return 0;
  *cursor = 1;
  if (provider != nullptr) *provider = THE_PROVIDER;
  if (name != nullptr) *name = "OpenAL Soft";
  return 1;
}

int Open_3D_Provider(HPROVIDER provider) {
  Guard g(S().Mutex);
  if (provider != THE_PROVIDER) {
    Fail("no such 3D provider");
    return 1;
  }
  if (S().Context == nullptr) {
    S().LastError = "the 3D provider needs an open output device";
    return 1;
  }
  S().ProviderOpen = true;
  return 0;
}

void Close_3D_Provider(HPROVIDER provider) {
  Guard g(S().Mutex);
  if (provider != THE_PROVIDER || !S().ProviderOpen) return;
  for (auto& v : S().Voices)
    if (v != nullptr && v->InUse && v->Is3D) Free_Voice(*v);
  S().ProviderOpen = false;
}

void Set_3D_Speaker_Type(HPROVIDER provider, int type) {
  Guard g(S().Mutex);
  if (provider == THE_PROVIDER) S().SpeakerType = type;
}

H3DSAMPLE Allocate_3D_Sample_Handle(HPROVIDER provider) {
  Guard g(S().Mutex);
  if (provider != THE_PROVIDER || !S().ProviderOpen) return -1;
  return New_Voice(true);
}

void Release_3D_Sample_Handle(H3DSAMPLE s) { Do(s, K3, Free_Voice); }
void Set_3D_User_Data(H3DSAMPLE s, int index, intptr_t value) { Set_User_Of(s, K3, index, value); }
intptr_t Get_3D_User_Data(H3DSAMPLE s, int index) { return User_Of(s, K3, index); }

int Set_3D_Sample_File(H3DSAMPLE s, const void* data, size_t size) {
  return Ask(s, K3, 0, [&](Voice& v) {
    if (!Load_Image(v, "3D sample", data, size)) return 0;
    if (v.Channels != 1) {
      Reset_Settings(v);
      Fail("a 3D sample must be mono");
      return 0;
    }
    return 1;
  });
}

void Start_3D_Sample(H3DSAMPLE s) { Do(s, K3, Start); }
void Stop_3D_Sample(H3DSAMPLE s) { Do(s, K3, Stop); }
void Resume_3D_Sample(H3DSAMPLE s) { Do(s, K3, Resume); }
void End_3D_Sample(H3DSAMPLE s) { Do(s, K3, End); }
void Set_3D_Sample_Volume(H3DSAMPLE s, int volume) { Do(s, K3, [&](Voice& v) { Set_Volume_Of(v, volume); }); }
int Get_3D_Sample_Volume(H3DSAMPLE s) { return Ask(s, K3, 0, [](Voice& v) { return v.Volume; }); }
void Set_3D_Sample_Loop_Count(H3DSAMPLE s, int count) { Do(s, K3, [&](Voice& v) { v.LoopCount = std::max(count, 0); }); }
int Get_3D_Sample_Loop_Count(H3DSAMPLE s) { return Ask(s, K3, 0, [](Voice& v) { return v.LoopCount; }); }
void Set_3D_Sample_Offset(H3DSAMPLE s, uint32_t bytes) {
  Do(s, K3, [&](Voice& v) { Set_Position_Frames(v, bytes / std::max<uint32_t>(v.FileFrameBytes, 1)); });
}
uint32_t Get_3D_Sample_Offset(H3DSAMPLE s) {
  return Ask(s, K3, 0u, [](Voice& v) { return static_cast<uint32_t>(Current_Frame(v) * v.FileFrameBytes); });
}
uint32_t Get_3D_Sample_Length(H3DSAMPLE s) {
  return Ask(s, K3, 0u, [](Voice& v) { return static_cast<uint32_t>(std::max<int64_t>(v.TotalFrames, 0) * v.FileFrameBytes); });
}
void Set_3D_Sample_Playback_Rate(H3DSAMPLE s, int hz) { Do(s, K3, [&](Voice& v) { Set_Rate_Of(v, hz); }); }
int Get_3D_Sample_Playback_Rate(H3DSAMPLE s) { return Ask(s, K3, 0, [](Voice& v) { return v.PlaybackRate; }); }
void Set_3D_Sample_Distances(H3DSAMPLE s, float maximum, float minimum) {
  Do(s, K3, [&](Voice& v) {
    if (!(minimum > 0.0f) || !(maximum >= minimum)) {
      Fail("3D distances need 0 < minimum <= maximum");
      return;
    }
    v.MaxDistance = maximum;
    v.MinDistance = minimum;
    Apply_Settings(v);
  });
}
void Set_3D_Sample_Effects_Level(H3DSAMPLE s, float level) { Do(s, K3, [&](Voice& v) { v.EffectsLevel = level; }); }
// The sound system's axes have z ahead; OpenAL looks down -z.
void Set_3D_Position(H3DSAMPLE s, float x, float y, float z) {
  Do(s, K3, [&](Voice& v) { alSource3f(v.Source, AL_POSITION, x, y, -z); });
}
void Set_3D_Orientation(H3DSAMPLE s, float fx, float fy, float fz, float, float, float) {
  Do(s, K3, [&](Voice& v) { alSource3f(v.Source, AL_DIRECTION, fx, fy, -fz); });
}

// ---- filters ----

int Enumerate_Filters(int* cursor, HFILTER* filter, const char** name) {
  if (cursor == nullptr || *cursor != 0) return 0;
  *cursor = 1;
  if (filter != nullptr) *filter = THE_FILTER;
  if (name != nullptr) *name = "Reverb";
  return 1;
}

}  // namespace plat::audio
