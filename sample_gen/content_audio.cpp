// Sounds of the sample set: synthesised effects (WAV, 16-bit mono, 22050 Hz), a looping music pad
// and the narration lines. The music and narration are MP3 when lame is installed (narration spoken
// by espeak-ng); without the tools, babble tones in WAV form stand in under the same names and the
// manifest says so.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "sample_gen/byte_writer.h"
#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"

extern char** environ;

namespace {

constexpr int SAMPLE_RATE = 22050;
constexpr float PI = std::numbers::pi_v<float>;

// A fixed-seed generator, so that noise is the same on every run.
class Noise {
 public:
  float Next() {
    State = State * 1664525u + 1013904223u;
    return float(State >> 8) / float(1u << 24) * 2.0f - 1.0f;
  }

 private:
  uint32_t State = 0x2545F491u;
};

ByteVector Wav(const std::vector<float>& samples) {
  ByteWriter w;
  const auto data_size = static_cast<uint32_t>(samples.size() * 2);
  w.Raw("RIFF", 4);
  w.U32(36 + data_size);
  w.Raw("WAVEfmt ", 8);
  w.U32(16);
  w.U16(1);  // PCM
  w.U16(1);  // mono
  w.U32(SAMPLE_RATE);
  w.U32(SAMPLE_RATE * 2);
  w.U16(2);
  w.U16(16);
  w.Raw("data", 4);
  w.U32(data_size);
  for (float s : samples) {
    const float c = std::max(-1.0f, std::min(1.0f, s));
    w.U16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32000.0f))));
  }
  return std::move(w.Data);
}

// A tone gliding from f0 to f1 Hz with an attack and an exponential decay; noise mixes in white noise.
std::vector<float> Tone(float seconds, float f0, float f1, float decay, float noise = 0.0f, float level = 0.6f) {
  const int n = static_cast<int>(seconds * SAMPLE_RATE);
  std::vector<float> out(static_cast<size_t>(n));
  Noise rng;
  float phase = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float t = float(i) / SAMPLE_RATE;
    const float f = f0 + (f1 - f0) * (float(i) / float(n));
    phase += 2.0f * PI * f / SAMPLE_RATE;
    const float env = std::min(1.0f, t * 400.0f) * std::exp(-t * decay) * std::min(1.0f, float(n - i) / 200.0f);
    out[static_cast<size_t>(i)] = level * env * ((1.0f - noise) * std::sin(phase) + noise * rng.Next());
  }
  return out;
}

std::vector<float> Concat(std::initializer_list<std::vector<float>> parts) {
  std::vector<float> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A slow pad of three voices over a four-chord loop; ends where it starts so that it loops cleanly.
std::vector<float> Music(float seconds) {
  const int n = static_cast<int>(seconds * SAMPLE_RATE);
  const float chords[4][3] = {{220.0f, 277.18f, 329.63f}, {196.0f, 246.94f, 293.66f}, {174.61f, 220.0f, 261.63f}, {196.0f, 246.94f, 311.13f}};
  std::vector<float> out(static_cast<size_t>(n));
  const float chord_len = seconds / 4.0f;
  for (int i = 0; i < n; ++i) {
    const float t = float(i) / SAMPLE_RATE;
    const int c = std::min(3, static_cast<int>(t / chord_len));
    const float local = t - float(c) * chord_len;
    const float env = std::min(1.0f, local * 2.0f) * std::min(1.0f, (chord_len - local) * 2.0f);
    float s = 0.0f;
    for (float f : chords[c]) s += std::sin(2.0f * PI * f * t) + 0.3f * std::sin(4.0f * PI * f * t);
    out[static_cast<size_t>(i)] = 0.12f * env * s;
  }
  return out;
}

// A drone of a few voices under a slow swell, `seconds` long. Every voice and the swell complete whole
// cycles over the length (the frequencies are multiples of 1 / seconds), so the sound loops without a
// seam.
std::vector<float> Drone(float seconds, std::initializer_list<float> voices, float swell, float level) {
  const int n = static_cast<int>(seconds * SAMPLE_RATE);
  std::vector<float> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float t = float(i) / SAMPLE_RATE;
    float s = 0.0f, weight = 1.0f;
    for (float f : voices) {
      s += weight * std::sin(2.0f * PI * f * t);
      weight *= 0.6f;
    }
    out[static_cast<size_t>(i)] = level * (0.75f + 0.25f * std::sin(2.0f * PI * swell * t)) * s;
  }
  return out;
}

// Syllable-like bursts standing in for a spoken line.
std::vector<float> Babble(const std::string& text) {
  std::vector<float> out;
  uint32_t h = 2166136261u;
  for (char ch : text) h = (h ^ static_cast<uint8_t>(ch)) * 16777619u;
  const size_t syllables = std::max<size_t>(3, text.size() / 4);
  for (size_t i = 0; i < syllables; ++i) {
    h = h * 1664525u + 1013904223u;
    const float f = 140.0f + float((h >> 16) % 80);
    const auto s = Tone(0.12f, f, f * 0.9f, 8.0f, 0.15f, 0.5f);
    out.insert(out.end(), s.begin(), s.end());
    out.insert(out.end(), static_cast<size_t>(SAMPLE_RATE / 25), 0.0f);
  }
  return out;
}

struct Line {
  int Number;
  const char* Suffix;  // "se", or "Se" for the poster's lines
  const char* Text;
};

// The narration: the tutorial greeting and the lines the screens queue by file name.
constexpr Line LINES[] = {
    {320, "se", "Welcome, traveller. I will help you make your character."},
    {321, "se", "Press Next when you are ready to begin."},
    {300, "se", "This is your ship."}, {301, "se", "Every captain shapes a ship of their own."},
    {302, "se", "Choose a hull."}, {303, "se", "The hull sets the shape of your ship."},
    {306, "se", "Now pick your colours."}, {307, "se", "A glossy finish catches the light."},
    {308, "se", "Metals give the hull a bright sheen."}, {311, "se", "Choose an insignia."},
    {312, "se", "Give your ship a name."}, {328, "se", "Choose your race and your calling."},
    {329, "se", "The scout sees far."}, {330, "se", "Scouts travel light."}, {331, "se", "A scout finds the way."},
    {332, "se", "The privateer takes what is offered."}, {333, "se", "Privateers know every port."},
    {334, "se", "A privateer fears no one."}, {335, "se", "The tradesman builds and sells."},
    {336, "se", "Tradesmen keep the stars in business."}, {337, "se", "A tradesman knows the price of all things."},
    {338, "se", "The warrior stands firm."}, {339, "se", "Warriors guard the weak."},
    {340, "se", "A warrior never yields."}, {341, "se", "The seeker looks for answers."},
    {342, "se", "Seekers read the old signs."}, {343, "se", "A seeker listens to the stars."},
    {344, "se", "The enforcer keeps the peace."}, {345, "se", "Enforcers uphold the law."},
    {346, "se", "An enforcer answers every call."}, {347, "se", "Now shape how you look."},
    {349, "se", "A man it is."}, {350, "se", "A woman it is."}, {351, "se", "Choose a head."},
    {352, "se", "Pick a face, hair and eyes."}, {355, "se", "Choose your clothes."},
    {356, "se", "Pick the colours you wear."}, {853, "Se", "Here is your poster."},
    {854, "Se", "Save a picture if you like."}, {855, "Se", "You may give your poster a heading."},
    {856, "Se", "Press Next to finish."},
};

std::string Line_File(const Line& l) { return "1492_00_" + std::to_string(l.Number) + l.Suffix + ".mp3"; }

// The program's full path along PATH, or empty.
std::string Find_Program(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string all = path;
  size_t start = 0;
  while (start <= all.size()) {
    const size_t end = all.find(':', start);
    const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

// Runs the program with the arguments (no shell); its output goes nowhere. True on exit status 0.
bool Run(const std::string& program, const std::vector<std::string>& args, std::string& error) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = program + " could not be started";
    return false;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = program + " could not be waited for";
      return false;
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = program + " failed (" + (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status)) : std::string("killed")) + ")";
    return false;
  }
  return true;
}

ByteVector Read_All(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), {});
}

bool Write_All(const std::string& path, const ByteVector& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

// A folder of its own below the temporary folder, removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tess_sample_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) Path = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!Path.empty()) std::filesystem::remove_all(Path, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string Path;
};

// Encodes a WAV file to MP3 (MPEG-2 layer III, mono, 22050 Hz, 32 kbit/s).
bool Encode_Mp3(const std::string& lame, const std::string& wav, const std::string& mp3, ByteVector& out, std::string& error) {
  if (!Run(lame, {"--quiet", "-m", "m", "-b", "32", "--resample", "22.05", "--noreplaygain", wav, mp3}, error)) return false;
  out = Read_All(mp3);
  if (out.empty()) {
    error = "lame wrote no data for " + wav;
    return false;
  }
  return true;
}

}  // namespace

void Add_Sounds(const SampleOptions& options, SampleSet& set) {
  set.Add("click01.wav", Wav(Tone(0.05f, 2200.0f, 1800.0f, 60.0f, 0.2f)));
  set.Add("hover01.wav", Wav(Tone(0.08f, 880.0f, 990.0f, 30.0f, 0.0f, 0.35f)));
  set.Add("ButtonClick02.wav", Wav(Concat({Tone(0.04f, 1400.0f, 1400.0f, 50.0f), Tone(0.06f, 1050.0f, 1050.0f, 40.0f)})));
  set.Add("planet_spin.wav", Wav(Tone(1.2f, 120.0f, 480.0f, 1.5f, 0.6f, 0.5f)));
  set.Add("avatar_delete.wav", Wav(Tone(0.6f, 660.0f, 110.0f, 3.0f, 0.3f)));
  set.Add("avatar_highlight.wav", Wav(Concat({Tone(0.1f, 660.0f, 660.0f, 12.0f), Tone(0.15f, 990.0f, 990.0f, 10.0f)})));
  set.Add("Roll_Select02b.wav", Wav(Concat({Tone(0.05f, 523.25f, 523.25f, 20.0f), Tone(0.05f, 659.25f, 659.25f, 20.0f),
                                            Tone(0.08f, 783.99f, 783.99f, 15.0f)})));
  set.Add("fontclick.wav", Wav(Tone(0.02f, 3000.0f, 2500.0f, 150.0f, 0.5f, 0.3f)));
  // Footsteps: a ringing knock on hard floors, a dull thud on soft ones, a scuff on loose ground; a
  // running step is shorter and louder.
  set.Add("step_hard_walk.wav", Wav(Tone(0.09f, 420.0f, 300.0f, 45.0f, 0.45f, 0.45f)));
  set.Add("step_hard_run.wav", Wav(Tone(0.06f, 460.0f, 320.0f, 60.0f, 0.5f, 0.6f)));
  set.Add("step_soft_walk.wav", Wav(Tone(0.12f, 110.0f, 80.0f, 35.0f, 0.3f, 0.4f)));
  set.Add("step_soft_run.wav", Wav(Tone(0.08f, 130.0f, 90.0f, 45.0f, 0.35f, 0.55f)));
  set.Add("step_loose_walk.wav", Wav(Tone(0.15f, 200.0f, 150.0f, 25.0f, 0.9f, 0.35f)));
  set.Add("step_loose_run.wav", Wav(Tone(0.1f, 220.0f, 160.0f, 35.0f, 0.9f, 0.5f)));
  // The game's interface and cockpit: short clicks and chirps, a rising pair for a success, a falling
  // buzz for a failure, an alarm for a critical hit, a hum for the docking clamps, a rising roar for leaving a planet.
  set.Add("text_click_1.wav", Wav(Tone(0.03f, 2600.0f, 2200.0f, 120.0f, 0.2f, 0.4f)));
  set.Add("text_click_3.wav", Wav(Tone(0.03f, 1900.0f, 1700.0f, 120.0f, 0.2f, 0.4f)));
  set.Add("general_click.wav", Wav(Tone(0.04f, 1200.0f, 900.0f, 90.0f, 0.3f, 0.45f)));
  set.Add("target_chirp.wav", Wav(Concat({Tone(0.04f, 1800.0f, 2400.0f, 30.0f), Tone(0.05f, 2400.0f, 2400.0f, 40.0f)})));
  set.Add("message_chime.wav", Wav(Concat({Tone(0.08f, 880.0f, 880.0f, 15.0f), Tone(0.12f, 1320.0f, 1320.0f, 12.0f)})));
  set.Add("chat_symbol.wav", Wav(Tone(0.07f, 1500.0f, 1700.0f, 25.0f, 0.0f, 0.4f)));
  set.Add("success_chime.wav", Wav(Concat({Tone(0.1f, 784.0f, 784.0f, 10.0f), Tone(0.16f, 1046.5f, 1046.5f, 8.0f)})));
  set.Add("failure_buzz.wav", Wav(Concat({Tone(0.12f, 220.0f, 200.0f, 6.0f, 0.2f), Tone(0.18f, 165.0f, 140.0f, 6.0f, 0.2f)})));
  set.Add("slider_tick.wav", Wav(Tone(0.02f, 3200.0f, 3000.0f, 160.0f, 0.4f, 0.3f)));
  set.Add("zip_rollover.wav", Wav(Tone(0.09f, 600.0f, 2400.0f, 20.0f, 0.3f, 0.35f)));
  set.Add("menu_slide.wav", Wav(Tone(0.25f, 900.0f, 300.0f, 8.0f, 0.6f, 0.4f)));
  set.Add("screen_on.wav", Wav(Tone(0.3f, 60.0f, 180.0f, 6.0f, 0.3f, 0.45f)));
  set.Add("electronic_sweep.wav", Wav(Tone(0.35f, 300.0f, 1500.0f, 5.0f, 0.1f, 0.4f)));
  set.Add("critical_alarm.wav", Wav(Concat({Tone(0.15f, 1100.0f, 700.0f, 3.0f, 0.1f), Tone(0.15f, 1100.0f, 700.0f, 3.0f, 0.1f)})));
  set.Add("docking_clamps.wav", Wav(Tone(1.5f, 70.0f, 55.0f, 1.0f, 0.4f, 0.5f)));
  // Loops hold their level to the end (no decay), so that they join without a gap.
  set.Add("warp_drive_loop.wav", Wav(Tone(2.0f, 95.0f, 95.0f, 0.0f, 0.2f, 0.45f)));
  set.Add("warp_shimmer_loop.wav", Wav(Tone(1.0f, 1250.0f, 1250.0f, 0.0f, 0.5f, 0.2f)));
  set.Add("warp_start.wav", Wav(Tone(0.8f, 140.0f, 620.0f, 2.0f, 0.2f, 0.5f)));
  set.Add("warp_enter.wav", Wav(Tone(0.6f, 620.0f, 1800.0f, 3.0f, 0.3f, 0.5f)));
  set.Add("warp_exit.wav", Wav(Tone(0.7f, 1500.0f, 180.0f, 3.0f, 0.3f, 0.5f)));
  set.Add("hull_breach_loop.wav", Wav(Tone(1.0f, 180.0f, 180.0f, 0.0f, 0.8f, 0.35f)));
  set.Add("lost_connection.wav", Wav(Tone(0.8f, 440.0f, 110.0f, 2.5f, 0.1f, 0.5f)));
  set.Add("lift_off.wav", Wav(Tone(1.0f, 80.0f, 260.0f, 2.0f, 0.5f, 0.5f)));
  // The sample sector's ambience: a deep drone near the sector's plane, a thinner one high above it,
  // and a distant ping up there.
  set.Add(SESSION_AMBIENCE_LOW_DRONE, Wav(Drone(4.0f, {41.0f, 61.5f, 82.0f}, 0.5f, 0.3f)));
  set.Add(SESSION_AMBIENCE_HIGH_DRONE, Wav(Drone(4.0f, {110.0f, 165.0f, 220.5f}, 0.75f, 0.2f)));
  set.Add(SESSION_AMBIENCE_PING, Wav(Tone(0.7f, 1760.0f, 1700.0f, 6.0f, 0.05f, 0.35f)));

  const std::string lame = options.UseSpeechTools ? Find_Program("lame") : std::string();
  const std::string espeak = options.UseSpeechTools ? Find_Program("espeak-ng") : std::string();
  const ByteVector music = Wav(Music(24.0f));
  if (lame.empty()) {
    set.Note("music and narration: WAV tones under the .mp3 names (lame not found)");
    set.Add("fe_music.mp3", music);
    for (const Line& l : LINES) set.Add(Line_File(l), Wav(Babble(l.Text)));
    return;
  }
  ScratchDir scratch;
  if (scratch.Path.empty()) {
    set.Fail("cannot make a temporary folder for the sound tools");
    return;
  }
  std::string error;
  ByteVector mp3;
  const std::string wav = scratch.Path + "/in.wav", out = scratch.Path + "/out.mp3";
  if (!Write_All(wav, music) || !Encode_Mp3(lame, wav, out, mp3, error)) {
    set.Fail("fe_music.mp3: " + (error.empty() ? "cannot write " + wav : error));
    return;
  }
  set.Add("fe_music.mp3", std::move(mp3));
  if (espeak.empty()) set.Note("narration: babble tones encoded as MP3 (espeak-ng not found)");
  for (const Line& l : LINES) {
    if (espeak.empty()) {
      if (!Write_All(wav, Wav(Babble(l.Text)))) {
        set.Fail("cannot write " + wav);
        return;
      }
    } else if (!Run(espeak, {"-v", "en-us", "-s", "150", "-w", wav, l.Text}, error)) {
      set.Fail(Line_File(l) + ": " + error);
      return;
    }
    if (!Encode_Mp3(lame, wav, out, mp3, error)) {
      set.Fail(Line_File(l) + ": " + error);
      return;
    }
    set.Add(Line_File(l), std::move(mp3));
  }
}

std::vector<std::string> Narration_Files() {
  std::vector<std::string> v;
  for (const Line& l : LINES) v.push_back(Line_File(l));
  return v;
}

std::string Narration_Text(const std::string& file) {
  for (const Line& l : LINES) {
    if (Line_File(l) == file) return l.Text;
  }
  return {};
}

void Add_Sector_Ambience(SampleSet& set) {
  IniText ini;
  ini.Put_Float("General", "FadeOut", 1.0f).Put_Float("General", "DefaultMinDelay", 8.0f).Put_Float("General", "DefaultMaxDelay", 16.0f);
  ini.Put_Float("General", "DefaultMinPan", 0.2f).Put_Float("General", "DefaultMaxPan", 0.8f);
  ini.Put_Float("Low", "MaxElevation", SESSION_AMBIENCE_LOW_TOP).Put("Low", "LoopingAmbient1", SESSION_AMBIENCE_LOW_DRONE);
  ini.Put_Float("High", "MaxElevation", SESSION_AMBIENCE_HIGH_TOP).Put("High", "LoopingAmbient1", SESSION_AMBIENCE_HIGH_DRONE);
  ini.Put("High", "NonLoopingAmbient1", SESSION_AMBIENCE_PING).Put_Float("High", "MinDelay1", 6.0f).Put_Float("High", "MaxDelay1", 12.0f);
  Add_Ini_File(set, "sectorsounds" + std::to_string(SESSION_AMBIENCE_SECTOR) + ".ini", ini);
}
