// Fuzz entry for the files the game session reads at its start: the input is written to a file and
// loaded as "testeffects.ini", then read as the colour file and as the camera-mode file of a session
// (the "Color%02d" and "Mode%02d" sections), and the records are walked.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_session. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Session_Files.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Qflib/ini.h"
#include "app/Client/session/sclient.h"

extern "C" int Tess_Fuzz_Session_Files(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tess_session_files_fuzz_" + std::to_string(::getpid()) + ".ini"))
          .string();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);

  std::vector<TestEffectRecord>& effects = Get_Test_Effects();
  const size_t before = effects.size();
  Load_Test_Effects(path.c_str());
  for (size_t i = before; i < effects.size(); ++i) {
    if (effects[i].Duration < 0 || effects[i].ClusterDelay < 0 || effects[i].Advance < 0) __builtin_trap();
  }
  effects.resize(before);

  // The camera modes and colours of the same text, as a session reads them.
  INIClass ini;
  ini.Load_File(path.c_str());
  ClientSettingsClass settings;
  for (int i = 0; i < 100; ++i) {
    char section[16];
    std::snprintf(section, sizeof section, "Mode%02d", i);
    if (ini.Find_Section(section) == nullptr) break;
    settings.Add_Camera_Mode(ini, section);
  }
  for (unsigned mode = 0; mode <= settings.Get_Camera_Mode_Count(); ++mode) settings.Set_Camera_Mode(mode);
  settings.Next_Camera_Mode();
  settings.Previous_Camera_Mode();
  std::remove(path.c_str());
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Session_Files(data, size); }
#endif
