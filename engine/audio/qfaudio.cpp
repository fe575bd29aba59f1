// The audio manager's start-up, settings, output devices and shut-down.

#include "engine/audio/qfaudio.h"

#include <algorithm>
#include <strings.h>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Qflib/cmdline.h"
#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "Qflib/registry.h"
#include "Qflib/wwfile.h"
#include "base/report/debug_report.h"
#include "engine/audio/audio_hooks.h"
#include "engine/audio/delayed_release.h"
#include "engine/audio/sound_buffer.h"
#include "engine/audio/sound_definition.h"
#include "engine/audio/sound_effect.h"
#include "engine/audio/sound_persist.h"
#include "engine/audio/sound_scene.h"

namespace snd = plat::audio;

namespace {

// Not owning: the newest manager registers itself here, and whoever created it deletes it.
QFAudioClass* Instance = nullptr;
// Guards the two flags below, which cache the answer of Check_Disabled.
std::mutex DisabledLock;
bool DisabledChecked = false;
bool Disabled = false;

// Preference numbers of the sound system that the device opening sets (kept for their order; this
// sound system has no emulated output).
constexpr int PREFERENCE_USE_WAVEOUT = 15;
constexpr int PREFERENCE_USE_DIRECTSOUND_BUFFER = 18;

bool Contains_Case(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Lowercases copies of both strings; a null text counts as empty.
bool Contains_No_Case(const char* text, const char* part) {
  std::string a = text != nullptr ? text : "";
  std::string b = part;
  for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a.find(b) != std::string::npos;
}

// ---- file callbacks: the sound system opens files by name through the file factories ----

struct OpenFile {
  FileClass* File;
  FileFactoryClass* Factory;
};

// Null tells the sound system that the open failed. A file that the factory gave but that cannot
// be opened goes back to it first, so nothing leaks on that path.
void* File_Open(const char* name) {
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  if (audio == nullptr || name == nullptr) return nullptr;
  FileFactoryClass* factory = audio->Get_File_Factory();
  if (factory == nullptr) return nullptr;
  FileClass* file = factory->Get_File(name);
  if (file == nullptr) return nullptr;
  if (!file->Is_Available() || !file->Open(FileClass::READ)) {
    factory->Return_File(file);
    return nullptr;
  }
  // The factory is remembered with the file because the manager's factory may be another one by
  // the time of closing. File_Close deletes this record.
  return new OpenFile{file, factory};
}

// The file goes back to the factory that gave it, even when the manager has gone meanwhile.
void File_Close(void* handle) {
  auto* open = static_cast<OpenFile*>(handle);
  if (open == nullptr) return;
  open->File->Close();
  open->Factory->Return_File(open->File);
  delete open;
}

int File_Seek(void* handle, int offset, int origin) {
  auto* open = static_cast<OpenFile*>(handle);
  if (open == nullptr) return 0;
  // Origins follow the C convention (0 start, 1 current, 2 end); values other than 0 and 2 count
  // as current.
  const int from = origin == 0 ? FileClass::SEEK_FROM_START : origin == 2 ? FileClass::SEEK_FROM_END : FileClass::SEEK_FROM_CURRENT;
  return open->File->Seek(offset, from);
}

int File_Read(void* handle, void* buffer, int bytes) {
  auto* open = static_cast<OpenFile*>(handle);
  if (open == nullptr) return 0;
  return open->File->Read(buffer, bytes);
}

}  // namespace

QFAudioClass::QFAudioClass(bool sound_system_off) : SoundSystemOff(sound_system_off) {
  if (!SoundSystemOff) {
    // Registered once per process, however many managers are made, so the sound system is also
    // shut down when a manager is never destroyed.
    static std::once_flag at_exit;
    std::call_once(at_exit, [] { std::atexit(snd::Shutdown); });
    snd::Startup();
  }
  if (Instance != nullptr) DEBUG_WARN("sound", "a second audio manager replaces the first as the instance");
  Instance = this;
  Set_Sound_Effects_Volume(1.0f);
  Set_Music_Volume(1.0f);
  Register_Sound_Definition_Factory();
  SoundScene = new SoundSceneClass;
  Set_Sound_Display_Text_Hook(Sound_Definition_Display_Text);
}

// The order matters. The delayed release worker is stopped before Shut_Down, so buffers given up
// there are released at once instead of being queued. The scene is deleted only after Shut_Down,
// which still takes sounds out of it, and Instance stays valid until then.
QFAudioClass::~QFAudioClass() {
  Set_Background_Music(nullptr);
  SoundScene->Flush();
  Stop_Delayed_Release(RELEASE_STOP_TIMEOUT_MS);
  Shut_Down();
  delete SoundScene;
  SoundScene = nullptr;
  // A newer manager may have taken the place; its registration must survive this one's end.
  if (Instance == this) Instance = nullptr;
  delete Settings;
  Settings = nullptr;
}

QFAudioClass* QFAudioClass::Get_Instance() { return Instance; }

FileFactoryClass* QFAudioClass::Get_File_Factory() const { return FileFactory != nullptr ? FileFactory : TheFileFactory; }

// ---- disabled state ----

bool QFAudioClass::Check_Disabled() {
  std::lock_guard<std::mutex> lock(DisabledLock);
  if (!DisabledChecked) {
    DisabledChecked = true;
    Disabled = false;
    CommandLineClass command_line(false, false);
    if (command_line.Find("-NOAUDIO") != nullptr) Disabled = true;
    RegistryClass key(DISABLE_KEY, true);
    if (key.Is_Open() && key.Get_Int("Disabled", 0) == 1) Disabled = true;
  }
  return Disabled;
}

void QFAudioClass::Reset_Disabled_Check_For_Test() {
  std::lock_guard<std::mutex> lock(DisabledLock);
  DisabledChecked = false;
}

// A manager built with the sound system off answers without consulting the command line or
// registry.
bool QFAudioClass::Is_Disabled() const { return SoundSystemOff || Check_Disabled(); }

bool QFAudioClass::Is_Type_Enabled(int type) const {
  switch (type) {
    case 0:
      return MusicEnabled;
    case 1:
      return SoundEnabled;
    case 2:
      return DialogEnabled;
    case 3:
      return CinematicEnabled;
    default:
      return false;
  }
}

// ---- settings ----

void QFAudioClass::Load_Default_Volumes(int& music, int& sound, int& dialog, int& cinematic) {
  // The file is read once per manager and kept. The second path is tried only if the first fails;
  // when neither loads, the defaults passed below are meant to apply.
  if (Settings == nullptr) {
    Settings = new INIClass;
    if (!Settings->Load_File("QFAudio.ini")) Settings->Load_File("Data\\QFAudio.ini");
  }
  music = std::clamp(Settings->Get_Int("Default Volume", "MUSIC_VOLUME", 31), 0, 100);
  sound = std::clamp(Settings->Get_Int("Default Volume", "SOUND_VOLUME", 43), 0, 100);
  dialog = std::clamp(Settings->Get_Int("Default Volume", "DIALOG_VOLUME", 50), 0, 100);
  cinematic = std::clamp(Settings->Get_Int("Default Volume", "CINEMATIC_VOLUME", 100), 0, 100);
}

// Returns false, with the output settings and volumes untouched, when there is no key path or the
// key does not open. The ini volumes serve only as fallbacks for values missing from the registry.
bool QFAudioClass::Read_Settings(const char* key_path, StringClass& device_name, int& speaker_type) {
  int music = 0;
  int sound = 0;
  int dialog = 0;
  int cinematic = 0;
  Load_Default_Volumes(music, sound, dialog, cinematic);
  RegistryClass key(key_path != nullptr ? key_path : "", true);
  if (key_path == nullptr || !key.Is_Open()) return false;
  key.Get_String(device_name, "device name", "");
  if (device_name.Get_Length() > 255) {
    DEBUG_WARN("sound", "the \"device name\" setting is longer than 255 characters and is ignored");
    device_name = "";
  }
  Stereo = key.Get_Int("stereo", 1) == 1;
  Bits = key.Get_Int("bits", 16);
  PlaybackRate = key.Get_Int("hertz", 44100);
  MusicEnabled = key.Get_Int("music enabled", 1) == 1;
  SoundEnabled = key.Get_Int("sound enabled", 1) == 1;
  DialogEnabled = key.Get_Int("dialog enabled", 1) == 1;
  CinematicEnabled = key.Get_Int("cinematic enabled", 1) == 1;
  // Percent to a factor from 0 to 1: 43 gives 0.43, 150 gives 1.0 and -5 gives 0.
  auto percent = [](int value) { return std::clamp(float(value) * 0.01f, 0.0f, 1.0f); };
  MusicVolume = percent(key.Get_Int("music volume", music));
  SoundVolume = percent(key.Get_Int("sound volume", sound));
  DialogVolume = percent(key.Get_Int("dialog volume", dialog));
  CinematicVolume = percent(key.Get_Int("cinematic volume", cinematic));
  speaker_type = key.Get_Int("speaker type", 0);
  return true;
}

void QFAudioClass::Initialize(const char* registry_key) {
  if (!Is_Disabled()) {
    StringClass device_name;
    int speaker_type = 0;
    if (Read_Settings(registry_key, device_name, speaker_type)) {
      Close_Everything();
      // Has to come before the 3D enumeration, because opening the 2D device closes everything,
      // including the provider list and the selected provider.
      Open_2D_Device(Stereo, Bits, PlaybackRate);
      Enumerate_3D_Providers();
      // The enumeration has already picked a provider by preference. A saved name overrides that
      // pick when it matches without regard to case; otherwise the pick stays.
      for (const ProviderEntry& p : Providers) {
        if (!device_name.Is_Empty() && strcasecmp(p.Name.c_str(), device_name.Peek_Buffer()) == 0) {
          Select_3D_Device(p.Name.c_str(), p.Provider);
          break;
        }
      }
      // Applied after the selection, since Select_3D_Device resets the speaker type to 0.
      if (Provider != 0) snd::Set_3D_Speaker_Type(Provider, speaker_type);
      SavedMusicVolume = MusicVolume;
      SavedSoundVolume = SoundVolume;
      int cursor = 0;
      snd::HFILTER filter = 0;
      const char* name = nullptr;
      // Takes the first filter offered; -1 stands for none.
      ReverbFilter = snd::Enumerate_Filters(&cursor, &filter, &name) > 0 ? filter : -1;
    }
  }
  // Installed even when audio is disabled or the settings could not be read.
  snd::Set_File_Callbacks(File_Open, File_Close, File_Seek, File_Read);
}

// ---- devices ----

int QFAudioClass::Open_2D_Device(bool stereo, int bits, int hertz) {
  if (hertz <= 0 || (bits != 8 && bits != 16)) {
    DEBUG_WARN("sound", "output settings out of range (%d bits, %d Hz): 16 bits at 44100 Hz instead", bits, hertz);
    bits = 16;
    hertz = 44100;
  }
  // Halves the rate after each failure. From 44100 it tries 22050, 11025 and finally 5512, because
  // the loop ends only after a try below 11025.
  for (int rate = hertz;; rate /= 2) {
    snd::WaveFormat format;
    format.FormatTag = 1;
    format.Channels = stereo ? 2 : 1;
    format.SamplesPerSec = uint32_t(rate);
    // For 16-bit stereo at 44100 Hz this gives 4 bytes per frame and 176400 bytes per second. The
    // format carries no bit depth of its own here; the other overload works it out from these
    // numbers.
    format.BlockAlign = uint16_t(format.Channels * bits / 8);
    format.AvgBytesPerSec = format.SamplesPerSec * format.BlockAlign;
    const int result = Open_2D_Device(format);
    if (result != 0 || rate < 11025) return result;
  }
}

// Turns the platform's 0-for-success into 1 for success. Driver changes only on success.
int QFAudioClass::Try_Open(const snd::WaveFormat& format) {
  snd::HDRIVER driver = nullptr;
  if (snd::Wave_Out_Open(&driver, nullptr, 0, &format) != 0) return 0;
  Driver = driver;
  return 1;
}

// Returns 1 for a normal output, 2 for one opened with the wave-out preference set, and 0 if
// neither opens. The rate, bits and stereo members are set before the attempt, so after a failure
// they describe the last format tried.
int QFAudioClass::Open_2D_Device(const snd::WaveFormat& format) {
  SoundSystemLockClass lock;
  PlaybackRate = int(format.SamplesPerSec);
  // Recovers the bit depth: 176400 * 8 / (2 * 44100) = 16. The test avoids a division by zero, and
  // 64-bit arithmetic keeps the products from overflowing.
  Bits = format.Channels > 0 && format.SamplesPerSec > 0
             ? int(uint64_t(format.AvgBytesPerSec) * 8 / (uint64_t(format.Channels) * format.SamplesPerSec))
             : 0;
  Stereo = format.Channels >= 2;
  Close_Everything();
  int result = 0;
  snd::Set_Preference(PREFERENCE_USE_DIRECTSOUND_BUFFER, 0);
  snd::Set_Preference(PREFERENCE_USE_WAVEOUT, 0);
  if (Try_Open(format) != 0 && Driver->Emulated == 0) {
    result = 1;
  } else {
    // Driver is set here only if the first open succeeded but gave an emulated output, which is
    // dropped before the second try.
    if (Driver != nullptr) snd::Wave_Out_Close(Driver);
    Driver = nullptr;
    snd::Set_Preference(PREFERENCE_USE_WAVEOUT, 1);
    if (Try_Open(format) == 0) {
      Close_Everything();
      return 0;
    }
    result = 2;
  }
  Free_2D_Samples();
  for (int i = 0; i < Requested2DSamples; ++i) {
    const snd::HSAMPLE s = snd::Allocate_Sample_Handle(Driver);
    // Fewer samples than requested are accepted; the pool is simply smaller.
    if (s == snd::NO_SAMPLE) break;
    snd::Set_Sample_User_Data(s, 0, 0);
    Samples2D.push_back(s);
  }
  // Sounds of the current play list that play on 2D samples take new ones.
  const std::vector<SoundEffectClass*> sounds = Playlists[CurrentPlaylist];
  // Walks a copy, so a change to the play list during the calls cannot invalidate the loop.
  for (SoundEffectClass* sound : sounds) {
    const int kind = sound->Get_Kind();
    if (kind == SoundEffectClass::KIND_2D || kind == SoundEffectClass::KIND_PSEUDO_3D || kind == 5) {
      sound->Free_Sample_Handle();
      sound->Allocate_Sample_Handle();
    }
  }
  return result;
}

void QFAudioClass::Enumerate_3D_Providers() {
  SoundSystemLockClass lock;
  Providers.clear();
  int cursor = 0;
  snd::HPROVIDER provider = 0;
  const char* name = nullptr;
  while (snd::Enumerate_3D_Providers(&cursor, &provider, &name) > 0) {
    // Each provider is opened as a trial, and only those that open are listed. It is closed again
    // because the real opening happens in Select_3D_Device.
    if (snd::Open_3D_Provider(provider) != 0) {
      snd::Last_Error();
      continue;
    }
    Providers.push_back({provider, name != nullptr ? name : ""});
    snd::Close_3D_Provider(provider);
  }
  int index = -1;
  // Order of preference: DirectSound, EAX, Fast, A3D, Dolby. If no name matches, the first listed
  // provider is taken.
  for (int kind : {1, 2, 5, 3, 6}) {
    index = Find_3D_Device(kind);
    if (index != -1) break;
  }
  if (index == -1 && !Providers.empty()) index = 0;
  if (index != -1) Select_3D_Device(Providers[size_t(index)].Name.c_str(), Providers[size_t(index)].Provider);
}

int QFAudioClass::Find_3D_Device(int kind) const {
  // The text looked for when the kind is none of those below. The match is a case-sensitive
  // substring, and the first provider in the list wins.
  const char* text = "RSX";
  switch (kind) {
    case 1: text = "DirectSound"; break;
    case 2: text = "EAX"; break;
    case 3: text = "A3D"; break;
    case 5: text = "Fast"; break;
    case 6: text = "Dolby"; break;
    default: break;
  }
  for (size_t i = 0; i < Providers.size(); ++i)
    if (Contains_Case(Providers[i].Name, text)) return static_cast<int>(i);
  return -1;
}

// False means there was nothing to do: no provider given, or it is already selected. True means a
// switch was attempted, even if the open failed and Provider is left at 0.
bool QFAudioClass::Select_3D_Device(const char* name, snd::HPROVIDER provider) {
  SoundSystemLockClass lock;
  if (provider == 0 || provider == Provider) return false;
  // The samples belong to the old provider, so they go before it is closed.
  Free_3D_Samples();
  if (Provider != 0) snd::Close_3D_Provider(Provider);
  Provider = 0;
  if (snd::Open_3D_Provider(provider) != 0) {
    DEBUG_WARN("sound", "the 3D provider \"%s\" does not open: 3D sounds stay silent", name != nullptr ? name : "");
    return true;
  }
  Provider = provider;
  for (int i = 0; i < Requested3DSamples; ++i) {
    const snd::H3DSAMPLE s = snd::Allocate_3D_Sample_Handle(Provider);
    if (s == -1) break;
    snd::Set_3D_User_Data(s, 0, 0);
    Samples3D.push_back(s);
  }
  snd::Set_3D_Speaker_Type(Provider, 0);
  EffectsLevel = Contains_No_Case(name, "eax") ? 1.0f : 0.0f;
  ProviderName = name != nullptr ? name : "";
  return true;
}

void QFAudioClass::Free_2D_Samples() {
  SoundSystemLockClass lock;
  for (snd::HSAMPLE s : Samples2D) {
    // The owning sound lets go first, so that it is not left holding a handle that has been
    // released.
    if (SoundEffectClass* owner = Owner_Of(s, false)) owner->Free_Sample_Handle();
    snd::Release_Sample_Handle(s);
  }
  Samples2D.clear();
}

void QFAudioClass::Free_3D_Samples() {
  SoundSystemLockClass lock;
  for (snd::H3DSAMPLE s : Samples3D) {
    if (SoundEffectClass* owner = Owner_Of(s, true)) owner->Free_Sample_Handle();
    snd::Release_3D_Sample_Handle(s);
  }
  Samples3D.clear();
}

// Samples are freed before the provider and driver they came from. Every handle is zeroed
// afterwards, so a repeated call finds nothing left to close. The nested calls take the lock
// again, which it allows.
void QFAudioClass::Close_Everything() {
  SoundSystemLockClass lock;
  Providers.clear();
  Free_2D_Samples();
  Free_3D_Samples();
  if (Provider != 0) snd::Close_3D_Provider(Provider);
  Provider = 0;
  ProviderName = "";
  if (Driver != nullptr) snd::Wave_Out_Close(Driver);
  Driver = nullptr;
}

void QFAudioClass::Shut_Down() {
  Set_Background_Music(nullptr);
  for (int list = 0; list < 2; ++list) {
    // A copy again, as stopping a sound or taking it out of the scene may alter the play list.
    const std::vector<SoundEffectClass*> sounds = Playlists[list];
    for (SoundEffectClass* sound : sounds) {
      sound->Stop(true);
      sound->Remove_From_Scene();
    }
  }
  Release_Finished_Sounds();
  Finished.clear();
  for (auto& list : Playlists) {
    // The list is emptied before its references are dropped, so code run by a last release does
    // not find dying sounds in it. The clear is needed because a moved-from vector has no
    // guaranteed content.
    const std::vector<SoundEffectClass*> sounds = std::move(list);
    list.clear();
    for (SoundEffectClass* sound : sounds) sound->Release_Ref();
  }
  // Each channel holds a reference of its own, separate from the play lists'.
  for (SoundEffectClass*& holder : Channels) {
    if (holder != nullptr) holder->Release_Ref();
    holder = nullptr;
  }
  Flush_Cache();
  Close_Everything();
  // Buffers that the sounds above queued for release are released now.
  while (Release_Due_Objects() > 0) {
  }
  // Comes last because the steps above still call the sound system; skipped when this manager
  // never started it.
  if (!SoundSystemOff) snd::Shutdown();
}
