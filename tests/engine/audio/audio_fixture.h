#pragma once
// A test of the audio library: files in a temporary folder behind the reading factory, a registry
// store of the test's own, the manual clock, and an audio manager on OpenAL Soft's null output.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Qflib/cmdline.h"
#include "Qflib/stopwatch.h"
#include "engine/audio/audio_hooks.h"
#include "engine/audio/qfaudio.h"
#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"
#include "tests/platform/audio/wave_bytes.h"
#include "tests/support/sound_device_threads.h"
#include "tests/support/temp_folder.h"

constexpr const char* SOUND_KEY = "Software\\Quillfen Studios\\Zeltrane\\Sound";

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Set_Registry_Store_Path(Folder.File("registry.ini"));
    Registry("");
    QFAudioClass::Reset_Disabled_Check_For_Test();
    plat::Set_Manual_Clock(true, 100000);
    Stopwatch_Start();
    Set_Audio_Frame_Step_Hook(nullptr);
  }
  void TearDown() override {
    Manager.reset();
    EXPECT_TRUE(soundtest::Wait_For_Device_Threads()) << "a thread opening or closing the sound device still runs";
    Set_Audio_Frame_Step_Hook(nullptr);
    plat::Set_Manual_Clock(false);
    plat::Set_Registry_Store_Path("");
    QFAudioClass::Reset_Disabled_Check_For_Test();
    Free_Command_Line();
  }

  // The registry store: the sound key with the given value lines ("\"name\"=dword:...").
  void Registry(const std::string& values) {
    Folder.Write_Text("registry.ini", "[" + std::string(SOUND_KEY) + "]\n" + values);
  }

  // A manager initialised from the sound key.
  QFAudioClass& Start_Manager() {
    Manager = std::make_unique<QFAudioClass>();
    Manager->Initialize(SOUND_KEY);
    return *Manager;
  }

  // A mono 16-bit WAVE file of the given length at 22050 Hz, written to the folder.
  std::string Tone_File(const std::string& name, int ms, int channels = 1) {
    const int frames = 22050 * ms / 1000;
    Folder.Write_Text(name, wavetest::Pcm16_Wave(channels, 22050, wavetest::Sine(frames, channels, 22050, 440.0)));
    return name;
  }

  void Advance(uint32_t ms) { plat::Advance_Manual_Clock(ms); }

  TempFolder Folder;
  std::unique_ptr<QFAudioClass> Manager;
};
