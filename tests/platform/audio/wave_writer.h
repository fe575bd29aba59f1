#pragma once
// Points OpenAL Soft at its wave writer for the whole test program: what the program mixes is
// written to a WAV file, which the tests read back. Include it in exactly one source of a test
// program; the set-up runs before main, so before the sound library reads its configuration.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace wavetest {

inline std::string& Recording_Path() {
  static std::string path;
  return path;
}

struct WaveWriterSetup {
  WaveWriterSetup() {
    const std::string folder = (std::filesystem::temp_directory_path() / ("tess_wave_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    Recording_Path() = folder + "/mix.wav";
    const std::string conf = folder + "/alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers = wave\nsample-type = int16\nchannels = stereo\nhrtf = false\n"
                           "stereo-mode = speakers\n[wave]\nfile = "
                        << Recording_Path() << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    // A child started with TESS_NO_SOUND_DEVICE set finds no output device at all.
    setenv("ALSOFT_DRIVERS", std::getenv("TESS_NO_SOUND_DEVICE") != nullptr ? "no-such-driver" : "wave", 1);
  }
  ~WaveWriterSetup() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(Recording_Path()).parent_path(), ignored);
  }
};

}  // namespace wavetest
