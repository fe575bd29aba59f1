// The sound system on OpenAL Soft, checked on what its wave writer recorded: pan, volume, loops,
// positions, streams read through the file callbacks, and the silent state without a device.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/sound_system.h"
#include "tests/platform/audio/wave_bytes.h"
#include "tests/support/sound_device_threads.h"
#include "tests/platform/audio/wave_writer.h"
#include "tests/support/report_capture.h"
#include "tests/support/report_places.h"
#include "tests/support/state_wait.h"

using namespace plat::audio;
using namespace wavetest;

namespace {

// Plays sounds through the public calls and then measures the recording that the output leaves
// behind. A test opens an Output, loads a handle, sets it up, starts it and waits for its status
// to fall to 0; only after that does it close the output and read the recording. Positions,
// statuses and refusals are asked for while the output is still open. The stream test also puts
// counting file callbacks in place, and the last test uses a process of its own. This object is
// constructed before the tests below it are registered.
WaveWriterSetup TheWaveWriter;

// Gives a path and not the contents, since streams are opened by name.
std::string Fixture(const char* name) { return std::string(TESS_TEST_DATA) + "/audio/" + name; }

// An open output for one test; the recording is read once it is closed.
class Output {
 public:
  // A constructor cannot use the ASSERT macros, so failure is kept in Opened and each test asserts
  // it before going on.
  Output() {
    Startup();
    WaveFormat format;
    Opened = Wave_Out_Open(&Driver, nullptr, 0, &format) == 0;
  }
  ~Output() { Close(); }
  // Runs twice when a test calls Read: once there and once from the destructor. Clearing Driver
  // keeps the second run from closing the output again, while Shutdown is called both times and
  // has to bear it.
  void Close() {
    if (Driver != nullptr) Wave_Out_Close(Driver);
    Driver = nullptr;
    Shutdown();
    // The next test starts the sound system anew and must not meet device threads left over from
    // this one.
    EXPECT_TRUE(soundtest::Wait_For_Device_Threads()) << "a thread opening or closing the sound device still runs";
  }
  // Closes the output first, so anything asked of the driver or its handles has to come before
  // this call.
  Recording Read() {
    Close();
    Recording r;
    EXPECT_TRUE(Read_Recording(Recording_Path(), r));
    return r;
  }
  HDRIVER Driver = nullptr;
  bool Opened = false;
};

// The frame count is 22050 * ms / 1000 in whole numbers: 200 ms gives 4410 frames and 150 ms gives
// 3307. The image is gone when this returns, so the tests rely on the sample not pointing into it.
HSAMPLE Tone_Sample(Output& out, int ms, int channels = 1, double amplitude = 0.5) {
  const std::string image = Pcm16_Wave(channels, 22050, Sine(22050 * ms / 1000, channels, 22050, 440.0, amplitude));
  HSAMPLE s = Allocate_Sample_Handle(out.Driver);
  EXPECT_NE(s, NO_SAMPLE);
  EXPECT_EQ(Set_Named_Sample_File(s, "tone.wav", image.data(), image.size(), 0), 1);
  return s;
}

// Sound plays in real time beside the test, so the end is found by polling. It needs a finite loop
// count: a sample that loops forever never reaches status 0.
void Play_To_End(HSAMPLE s) {
  Start_Sample(s);
  ASSERT_TRUE(statewait::Wait_Until([&] { return Sample_Status(s) == 0; }));
}

}  // namespace

TEST(SoundSystem, PanPlacesAMonoSound) {
  // The limits are for left over right loudness. 1e9 means no upper limit, and is also the ratio
  // used when the right side is silent.
  struct Case {
    int Pan;
    double MinLeftOverRight;
    double MaxLeftOverRight;
  } cases[] = {{0, 4.0, 1e9}, {64, 0.8, 1.25}, {127, 0.0, 0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Pan);
    Output out;
    ASSERT_TRUE(out.Opened);
    HSAMPLE s = Tone_Sample(out, 200);
    Set_Sample_Pan(s, c.Pan);
    EXPECT_EQ(Sample_Pan(s), c.Pan);
    Play_To_End(s);
    const Recording r = out.Read();
    // Ten seconds is far more than the 200 ms tone, so the window takes in the whole recording.
    const double left = r.Rms(0, 0.0, 10.0);
    const double right = r.Rms(1, 0.0, 10.0);
    // Without this, a recording with no sound at all would get the ratio 1e9 and pass the pan 0
    // case.
    ASSERT_GT(left + right, 0.01);
    const double ratio = right > 0 ? left / right : 1e9;
    EXPECT_GE(ratio, c.MinLeftOverRight);
    EXPECT_LE(ratio, c.MaxLeftOverRight);
  }
}

TEST(SoundSystem, VolumeScalesTheMix) {
  double level[2] = {};
  const int volumes[2] = {127, 32};
  for (int i = 0; i < 2; ++i) {
    Output out;
    ASSERT_TRUE(out.Opened);
    HSAMPLE s = Tone_Sample(out, 200);
    Set_Sample_Volume(s, volumes[i]);
    Play_To_End(s);
    const Recording r = out.Read();
    const double start = r.First_Sound(0.01);
    ASSERT_GE(start, 0.0);
    // From 50 to 150 ms after the first sound lies well inside the 200 ms tone, clear of its start
    // and end.
    level[i] = r.Rms(0, start + 0.05, start + 0.15) + r.Rms(1, start + 0.05, start + 0.15);
  }
  // Volume acts linearly on the amplitude: 32 / 127 is about 0.25.
  EXPECT_NEAR(level[1] / level[0], 32.0 / 127.0, 0.03);
}

TEST(SoundSystem, FiniteLoopsPlayThatManyPasses) {
  for (int loops : {1, 3}) {
    SCOPED_TRACE(loops);
    Output out;
    ASSERT_TRUE(out.Opened);
    HSAMPLE s = Tone_Sample(out, 150);
    Set_Sample_Loop_Count(s, loops);
    Play_To_End(s);
    const Recording r = out.Read();
    const double heard = r.Last_Sound(0.01) - r.First_Sound(0.01);
    // The count is the number of passes in all, not of repeats: 1 gives 0.15 s and 3 gives 0.45 s.
    EXPECT_NEAR(heard, 0.15 * loops, 0.03);
  }
}

TEST(SoundSystem, PositionsStopResumeAndEnd) {
  Output out;
  ASSERT_TRUE(out.Opened);
  HSAMPLE s = Tone_Sample(out, 1000);
  int total = 0;
  // Starts at -1 so that the 0 expected below must have been written by the call.
  int current = -1;
  Sample_Ms_Position(s, &total, &current);
  EXPECT_EQ(total, 1000);
  EXPECT_EQ(current, 0);

  Set_Sample_Loop_Count(s, 0);  // forever
  Start_Sample(s);
  EXPECT_EQ(Sample_Status(s), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  Stop_Sample(s);
  // The status is 1 while playing, 2 when stopped with the place kept, and 0 when ended.
  EXPECT_EQ(Sample_Status(s), 2);
  Sample_Ms_Position(s, nullptr, &current);
  const int paused_at = current;
  // Wide limits around the 150 ms of sleep, because the device may start late and the sleep may
  // run long.
  EXPECT_GT(paused_at, 50);
  EXPECT_LT(paused_at, 600);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Sample_Ms_Position(s, nullptr, &current);
  EXPECT_EQ(current, paused_at);  // a stopped sample keeps its place

  // A stopped sample can be moved. From 900 of 1000 ms it wraps soon after it resumes, and a
  // position under 500 can only come from that wrap.
  Set_Sample_Ms_Position(s, 900);
  Sample_Ms_Position(s, nullptr, &current);
  EXPECT_EQ(current, 900);
  Resume_Sample(s);
  // Forever: the pass wraps round and the position starts again near 0.
  ASSERT_TRUE(statewait::Wait_Until([&] {
    Sample_Ms_Position(s, nullptr, &current);
    return current < 500;
  }));
  EXPECT_EQ(Sample_Status(s), 1);
  // Unlike Stop_Sample, ending gives up the place: the status goes to 0 and the position back to
  // 0.
  End_Sample(s);
  EXPECT_EQ(Sample_Status(s), 0);
  Sample_Ms_Position(s, nullptr, &current);
  EXPECT_EQ(current, 0);
}

TEST(SoundSystem, SampleSettingsAndHandles) {
  Output out;
  ASSERT_TRUE(out.Opened);
  HSAMPLE s = Tone_Sample(out, 100);
  EXPECT_EQ(Sample_Playback_Rate(s), 22050);
  Set_Sample_Playback_Rate(s, 44100);
  EXPECT_EQ(Sample_Playback_Rate(s), 44100);
  {
    ReportCapture reports;
    // A rate of 0 is refused with a report, and the rate set before stays in force.
    Set_Sample_Playback_Rate(s, 0);
    EXPECT_EQ(Sample_Playback_Rate(s), 44100);
    EXPECT_TRUE(reports.Contains("playback rate"));
  }
  // Values above the range are held at its top, 127.
  Set_Sample_Volume(s, 300);
  EXPECT_EQ(Sample_Volume(s), 127);
  Set_Sample_User_Data(s, 0, 1234);
  EXPECT_EQ(Sample_User_Data(s, 0), 1234);
  // An index with no slot behind it answers 0.
  EXPECT_EQ(Sample_User_Data(s, 99), 0);
  Init_Sample(s);  // back to the defaults, user data kept
  EXPECT_EQ(Sample_Volume(s), 127);
  EXPECT_EQ(Sample_Pan(s), 64);
  EXPECT_EQ(Sample_Loop_Count(s), 1);
  EXPECT_EQ(Sample_User_Data(s, 0), 1234);
  Start_Sample(s);  // no data after Init_Sample: nothing plays
  EXPECT_EQ(Sample_Status(s), 0);

  // Bad data leaves the sample silent, with a report.
  {
    ReportCapture reports;
    const std::string bad = Wave(1, 0, 22050, 16, 2, "abcd");
    EXPECT_EQ(Set_Named_Sample_File(s, "bad.wav", bad.data(), bad.size(), 0), 0);
    EXPECT_TRUE(reports.Contains("zero channels"));
    Start_Sample(s);
    EXPECT_EQ(Sample_Status(s), 0);
  }
  Release_Sample_Handle(s);
  EXPECT_EQ(Sample_Volume(s), 0);  // a released handle answers nothing
  EXPECT_EQ(Allocate_Sample_Handle(nullptr), NO_SAMPLE);

  HFILTER filter = 0;
  const char* name = nullptr;
  // The cursor carries the place between calls. The second call returns 0, so the list holds a
  // single filter.
  int cursor = 0;
  ASSERT_GT(Enumerate_Filters(&cursor, &filter, &name), 0);
  EXPECT_STREQ(name, "Reverb");
  EXPECT_EQ(Enumerate_Filters(&cursor, &filter, &name), 0);
}

namespace {
// Atomic because the callbacks run on the service thread as well as on the test's own.
std::atomic<int> CallbackReads{0};
std::atomic<int> BackgroundReads{0};
std::atomic<int> OpenFiles{0};
void* Counting_Open(const char* name) {
  // Only files that really opened are counted, so the count comes back to 0 when each one is
  // closed once.
  FILE* f = std::fopen(name, "rb");
  if (f != nullptr) ++OpenFiles;
  return f;
}
void Counting_Close(void* f) {
  --OpenFiles;
  std::fclose(static_cast<FILE*>(f));
}
// Origin 0 is the start, 2 the end and any other value the current place. The result is the new
// position, not fseek's own success code.
int Counting_Seek(void* f, int offset, int origin) {
  std::fseek(static_cast<FILE*>(f), offset, origin == 0 ? SEEK_SET : origin == 2 ? SEEK_END : SEEK_CUR);
  return static_cast<int>(std::ftell(static_cast<FILE*>(f)));
}
int Counting_Read(void* f, void* buffer, int bytes) {
  ++CallbackReads;
  // Background is nonzero when the caller is the service thread, so this counts only the reads
  // made there.
  if (Background() != 0) ++BackgroundReads;
  return static_cast<int>(std::fread(buffer, 1, size_t(bytes), static_cast<FILE*>(f)));
}
}  // namespace

TEST(SoundSystemThread, Mp3StreamReadsThroughTheCallbacksOnTheServiceThread) {
  Output out;
  ASSERT_TRUE(out.Opened);
  // Set before the stream is opened, so that opening it already goes through the counters.
  Set_File_Callbacks(Counting_Open, Counting_Close, Counting_Seek, Counting_Read);
  HSAMPLE s = Allocate_Sample_Handle(out.Driver);
  HSTREAM st = Open_Stream_By_Sample(out.Driver, s, Fixture("tone_1s_stereo.mp3").c_str(), 0);
  ASSERT_NE(st, NO_STREAM);
  EXPECT_EQ(Stream_Sample(st), s);
  int total = 0;
  Stream_Ms_Position(st, &total, nullptr);
  EXPECT_NEAR(total, 1000, 60);  // the decoded length of the MPEG file
  Set_Stream_Loop_Block(st, 0, -1);
  Set_Stream_Loop_Count(st, 1);
  Set_Stream_Pan(st, 0);
  Start_Stream(st);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Pausing gives status 2, as stopping does for a sample. It is lifted at once, so the span heard
  // below stays close to one second.
  Pause_Stream(st, 1);
  EXPECT_EQ(Stream_Status(st), 2);
  Pause_Stream(st, 0);
  ASSERT_TRUE(statewait::Wait_Until([&] { return Stream_Status(st) == 0; }));
  EXPECT_GT(BackgroundReads.load(), 0);  // the stream was fed by the service thread
  Close_Stream(st);
  // Closing the stream must also have closed its file through the callback.
  EXPECT_EQ(OpenFiles.load(), 0);
  EXPECT_EQ(Stream_Status(st), 0);
  // The callbacks outlive this test's output, so they are taken out before later tests open files.
  Set_File_Callbacks(nullptr, nullptr, nullptr, nullptr);
  const Recording r = out.Read();
  const double heard = r.Last_Sound(0.01) - r.First_Sound(0.01);
  EXPECT_NEAR(heard, 1.0, 0.08);
  EXPECT_GT(r.Rms(0, 0.0, 10.0), 4.0 * r.Rms(1, 0.0, 10.0));  // panned left
}

TEST(SoundSystem, BadStreamsAreRefused) {
  Output out;
  ASSERT_TRUE(out.Opened);
  HSAMPLE s = Allocate_Sample_Handle(out.Driver);
  ReportCapture reports;
  // A file that is not there, a null name and an impossible sample handle each give NO_STREAM.
  EXPECT_EQ(Open_Stream_By_Sample(out.Driver, s, "/nonexistent/file.mp3", 0), NO_STREAM);
  EXPECT_TRUE(reports.Contains("does not open"));
  EXPECT_EQ(Open_Stream_By_Sample(out.Driver, s, nullptr, 0), NO_STREAM);
  EXPECT_EQ(Open_Stream_By_Sample(out.Driver, -5, Fixture("tone_250ms.mp3").c_str(), 0), NO_STREAM);
  Start_Stream(s);  // not a stream: nothing happens
  EXPECT_EQ(Stream_Status(s), 0);
}

// Each refusal is reported from the place that refused, so that one kind of fault repeated does not
// take the report layer's bound of every other.
TEST(SoundSystem, EachRefusalIsReportedFromItsOwnPlace) {
  Output out;
  ASSERT_TRUE(out.Opened);
  HSAMPLE s = Tone_Sample(out, 50);
  ReportCapture reports;
  HDRIVER second = nullptr;
  // The first of three refusals: a second output while one is open. The rate of 0 and the null
  // stream name follow.
  EXPECT_NE(Wave_Out_Open(&second, nullptr, 0, nullptr), 0);
  Set_Sample_Playback_Rate(s, 0);
  EXPECT_EQ(Open_Stream_By_Sample(out.Driver, s, nullptr, 0), NO_STREAM);
  std::set<std::string> places;
  for (const std::string& text : reports.Texts()) {
    // A search that may match only at position 0 is a test for a prefix.
    EXPECT_EQ(text.rfind("sound warning sound_system.cpp ", 0), 0u) << text;
    places.insert(reportplaces::Place_Of(text));
  }
  EXPECT_EQ(reports.Count(), 3u);
  // The set drops repeats, so two refusals reported from one place would leave fewer than three.
  EXPECT_EQ(places.size(), 3u) << "three places";
  Release_Sample_Handle(s);
}

TEST(SoundSystem, ThreeDProviderAndSamples) {
  HPROVIDER provider = 0;
  const char* name = nullptr;
  int cursor = 0;
  ASSERT_GT(Enumerate_3D_Providers(&cursor, &provider, &name), 0);
  EXPECT_STREQ(name, "OpenAL Soft");
  EXPECT_EQ(Enumerate_3D_Providers(&cursor, &provider, &name), 0);
  EXPECT_NE(Open_3D_Provider(provider), 0);  // no device yet

  Output out;
  ASSERT_TRUE(out.Opened);
  ASSERT_EQ(Open_3D_Provider(provider), 0);
  H3DSAMPLE s = Allocate_3D_Sample_Handle(provider);
  ASSERT_NE(s, -1);
  const std::string mono = Pcm16_Wave(1, 22050, Sine(22050, 1, 22050, 440.0));
  ASSERT_EQ(Set_3D_Sample_File(s, mono.data(), mono.size()), 1);
  // Lengths and offsets are in bytes: 22050 mono frames of 2 bytes. The offset 20002 is even, so
  // it falls on a sample boundary, frame 10001.
  EXPECT_EQ(Get_3D_Sample_Length(s), 44100u);
  Set_3D_Sample_Offset(s, 20002);
  EXPECT_EQ(Get_3D_Sample_Offset(s), 20002u);
  ReportCapture reports;
  const std::string stereo = Pcm16_Wave(2, 22050, Sine(100, 2, 22050, 440.0));
  EXPECT_EQ(Set_3D_Sample_File(s, stereo.data(), stereo.size()), 0);
  EXPECT_TRUE(reports.Contains("mono"));
  Close_3D_Provider(provider);
  EXPECT_EQ(Get_3D_Sample_Length(s), 0u);  // freed with the provider
}

// The device's wait from its setting: a whole number of milliseconds from 1 to 600,000, else the three
// seconds, and a setting that is no such number is said to be bad.
TEST(SoundSystem, DeviceWaitFromItsSetting) {
  // No setting and an empty one count as valid and give the default. The cases touch both limits,
  // 1 and 600000, and the values just outside them. Signs, spaces, units and fractions are
  // refused, as are twenty digits, which no 64-bit number holds, while leading zeros are allowed.
  const struct {
    const char* Setting;
    int Ms;
    bool Valid;
  } cases[] = {{nullptr, 3000, true},  {"", 3000, true},        {"60000", 60000, true},   {"1", 1, true},
               {"600000", 600000, true}, {"0", 3000, false},    {"600001", 3000, false},  {"-5", 3000, false},
               {"+5", 3000, false},    {"5 ", 3000, false},     {"12ms", 3000, false},    {"1.5", 3000, false},
               {"abc", 3000, false},   {"99999999999999999999", 3000, false}, {"0000060", 60, true}};
  for (const auto& c : cases) {
    // Starts as the opposite of what is expected, so a call that leaves it unset fails the check.
    bool valid = !c.Valid;
    EXPECT_EQ(Device_Wait_Ms_From(c.Setting, &valid), c.Ms) << (c.Setting ? c.Setting : "(not set)");
    EXPECT_EQ(valid, c.Valid) << (c.Setting ? c.Setting : "(not set)");
  }
}

TEST(SoundSystem, NoDeviceIsSilenceAndAReport) {
  // A fresh process that finds no output device at all.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Set before the child starts, because it inherits the environment.
  setenv("TESS_NO_SOUND_DEVICE", "1", 1);
  // The parent sees only how the child ended, so the three findings are joined into its exit code:
  // 0 if all hold, else 1.
  EXPECT_EXIT(
      {
        ReportCapture reports;
        Startup();
        HDRIVER driver = nullptr;
        WaveFormat format;
        const bool refused = Wave_Out_Open(&driver, nullptr, 0, &format) != 0 && driver == nullptr;
        const bool silent = Allocate_Sample_Handle(driver) == NO_SAMPLE && Open_3D_Provider(1) != 0;
        const bool reported = reports.Contains("no sound output device");
        Shutdown();
        std::exit(refused && silent && reported ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Removed again so that tests run later in this process can open a device.
  unsetenv("TESS_NO_SOUND_DEVICE");
}
