#pragma once
// QFAudioClass: the audio library's single manager. It owns the output driver and the 3D provider,
// the pools of 2D and 3D samples, the four volumes by sound type, the sound-buffer cache, the play
// lists, the exclusive channels and the background music; it creates sounds from file names, hands
// the limited samples to the sounds that deserve them most and drives the per-frame update.
//
// Start-up: the library is disabled for the whole process by "-NOAUDIO" on the command line (any
// letter case) or a DWORD "Disabled" = 1 under "SOFTWARE\Quillfen\QFAudio". Initialize reads the
// client's settings key (device, format, enable flags, volumes in percent with defaults from
// "QFAudio.ini", else "Data\QFAudio.ini", section "Default Volume"), opens the output, selects a 3D
// provider and installs the file callbacks (files come from the manager's factory, else the global
// reading factory). Without a device nothing plays, and sounds still keep their clocks.
//
// Sounds live in the current play list (one reference each) from their start until they have
// stopped and the next Release_Finished_Sounds. The manager owns one sound scene, which its frame
// update runs (with the logical listeners) while play list 0 is current.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Qflib/wwstring.h"
#include "platform/audio/sound_system.h"

class FileClass;
class FileFactoryClass;
class INIClass;
class SoundBufferClass;
class SoundEffectClass;
class SoundSceneClass;

class QFAudioClass {
 public:
  static constexpr int PLAYLIST_COUNT = 3;
  static constexpr int MAX_CHANNELS = 100;
  static constexpr int CACHE_BUCKETS = 256;
  static constexpr int MAX_WHOLE_2D_BUFFER = 20000;
  static constexpr int MAX_WHOLE_3D_BUFFER = 200000;
  static constexpr uint32_t RELEASE_STOP_TIMEOUT_MS = 20000;
  static constexpr const char* DISABLE_KEY = "SOFTWARE\\Quillfen\\QFAudio";

  using EndCallback = void (*)(SoundEffectClass* sound, void* user_data);
  using PlayCallback = void (*)(SoundEffectClass* sound, const char* display_text, void* user_data);

  // With sound_system_off the manager never starts the sound system.
  explicit QFAudioClass(bool sound_system_off = false);
  virtual ~QFAudioClass();
  QFAudioClass(const QFAudioClass&) = delete;
  QFAudioClass& operator=(const QFAudioClass&) = delete;

  static QFAudioClass* Get_Instance();

  // ---- start-up, settings and devices ----
  void Initialize(const char* registry_key);
  bool Is_Disabled() const;
  int Open_2D_Device(bool stereo, int bits, int hertz);
  int Open_2D_Device(const plat::audio::WaveFormat& format);
  bool Select_3D_Device(const char* name, plat::audio::HPROVIDER provider);
  int Find_3D_Device(int kind) const;
  int Get_2D_Sample_Count() const { return static_cast<int>(Samples2D.size()); }
  int Get_3D_Sample_Count() const { return static_cast<int>(Samples3D.size()); }
  plat::audio::HDRIVER Get_Driver() const { return Driver; }
  plat::audio::HPROVIDER Get_3D_Provider() const { return Provider; }
  const char* Get_3D_Provider_Name() const { return ProviderName.Peek_Buffer(); }
  int Get_Provider_Count() const { return static_cast<int>(Providers.size()); }
  int Get_Reverb_Filter() const { return ReverbFilter; }
  float Get_Effects_Level() const { return EffectsLevel; }
  int Get_Playback_Rate() const { return PlaybackRate; }
  int Get_Bits() const { return Bits; }
  bool Is_Stereo() const { return Stereo; }
  void Set_File_Factory(FileFactoryClass* factory) { FileFactory = factory; }
  FileFactoryClass* Get_File_Factory() const;
  SoundSceneClass* Get_Sound_Scene() const { return SoundScene; }
  bool Is_Type_Enabled(int type) const;

  // ---- sounds, cache, volumes, play lists ----
  SoundEffectClass* Create_Sound_Effect(const char* filename);
  // A 3D sound on the sound system's 3D samples for mono PCM held whole (kind other than 4), else an
  // emulated one on 2D samples (also without a buffer when the file is missing); null when disabled.
  SoundEffectClass* Create_3D_Sound(const char* filename, int kind = 2);
  SoundBufferClass* Get_Sound_Buffer(const char* filename, bool is_3d);
  SoundBufferClass* Find_Cached_Buffer(const char* filename);
  SoundBufferClass* Create_Sound_Buffer(FileClass& file, const char* filename, bool is_3d);
  void Flush_Cache();
  int Get_Cache_Count() const;

  void Set_Music_Volume(float volume);
  void Set_Sound_Effects_Volume(float volume);
  void Set_Dialog_Volume(float volume);
  float Get_Music_Volume() const { return MusicVolume; }
  float Get_Sound_Effects_Volume() const { return SoundVolume; }
  float Get_Dialog_Volume() const { return DialogVolume; }
  float Get_Cinematic_Volume() const { return CinematicVolume; }
  float Get_Saved_Music_Volume() const { return SavedMusicVolume; }
  float Get_Saved_Sound_Volume() const { return SavedSoundVolume; }
  // The volume of a type: 0 music, 1 sound, 2 dialog, 3 cinematic; 1.0 for any other.
  float Get_Type_Volume(int type) const;

  void Set_Background_Music(const char* filename);
  SoundEffectClass* Peek_Background_Music() const { return BackgroundMusic; }
  void Resume_All_Sounds();
  void Set_New_Sounds_Paused(bool paused) { NewSoundsPaused = paused; }
  bool Are_New_Sounds_Paused() const { return NewSoundsPaused; }

  // 0 takes the engine's frame step.
  void On_Frame_Update(uint32_t milliseconds = 0);
  void Release_Finished_Sounds();
  void Flush_Playlist();
  void Stop_Playlist(int index);
  int Get_Current_Playlist() const { return CurrentPlaylist; }
  int Get_Playlist_Count(int index) const;
  SoundEffectClass* Get_Playlist_Entry(int index, int entry) const;
  int Get_Finished_Count() const { return static_cast<int>(Finished.size()); }

  SoundEffectClass* Get_Sample_Owner(int index) const;
  SoundEffectClass* Get_3D_Sample_Owner(int index) const;

  // Used by the sounds.
  void Add_To_Playlist(SoundEffectClass* sound);
  void Remove_From_Playlist(SoundEffectClass* sound);
  int32_t Allocate_2D_Handle(SoundEffectClass* sound);
  int32_t Allocate_3D_Handle(SoundEffectClass* sound);
  bool Claim_Channel(SoundEffectClass* sound, int channel);
  void Release_Channel(SoundEffectClass* sound, int channel);
  SoundEffectClass* Peek_Channel(int channel) const;
  void Call_Play_Callbacks(SoundEffectClass* sound, const char* display_text);

  void Add_End_Callback(EndCallback callback, void* user_data);
  void Add_Play_Callback(PlayCallback callback, void* user_data);

  // For tests: consult the command line and the registry afresh on the next disabled check.
  static void Reset_Disabled_Check_For_Test();

 private:
  struct CacheEntry {
    std::string Name;
    SoundBufferClass* Buffer;  // one reference
  };
  struct ProviderEntry {
    plat::audio::HPROVIDER Provider;
    std::string Name;
  };
  template <class F>
  struct CallbackEntry {
    F Function;
    void* UserData;
  };

  static bool Check_Disabled();
  bool Read_Settings(const char* key, StringClass& device_name, int& speaker_type);
  void Load_Default_Volumes(int& music, int& sound, int& dialog, int& cinematic);
  void Close_Everything();
  void Free_2D_Samples();
  void Free_3D_Samples();
  void Enumerate_3D_Providers();
  int Try_Open(const plat::audio::WaveFormat& format);
  void Shut_Down();
  void Assign_Free_Handle();
  int Count_Group_Instances(SoundEffectClass* sound) const;
  int32_t Allocate_Handle(SoundEffectClass* sound, std::vector<int32_t>& pool, bool is_3d);
  SoundEffectClass* Owner_Of(int32_t sample, bool is_3d) const;
  void Update_Type_Volume(int type);
  void Cache_Buffer(const char* name, SoundBufferClass* buffer);
  bool Take_Off_Finished(SoundEffectClass* sound);

  int PlaybackRate = 44100;
  int Bits = 16;
  bool Stereo = true;
  float MusicVolume = 1.0f;
  float SoundVolume = 1.0f;
  float SavedMusicVolume = 1.0f;
  float SavedSoundVolume = 1.0f;
  float DialogVolume = 1.0f;
  float CinematicVolume = 1.0f;
  int Requested2DSamples = 16;
  int Requested3DSamples = 16;
  int MaxWhole2DBuffer = MAX_WHOLE_2D_BUFFER;
  int MaxWhole3DBuffer = MAX_WHOLE_3D_BUFFER;
  bool MusicEnabled = true;
  bool DialogEnabled = true;
  bool CinematicEnabled = true;
  bool SoundEnabled = true;
  bool SoundOn = true;
  FileFactoryClass* FileFactory = nullptr;
  SoundEffectClass* BackgroundMusic = nullptr;  // one reference
  StringClass BackgroundMusicName;
  std::vector<CallbackEntry<EndCallback>> EndCallbacks;
  std::vector<CallbackEntry<PlayCallback>> PlayCallbacks;
  SoundSceneClass* SoundScene = nullptr;
  int CurrentPlaylist = 0;
  plat::audio::HDRIVER Driver = nullptr;
  plat::audio::HPROVIDER Provider = 0;
  int ReverbFilter = -1;
  std::vector<ProviderEntry> Providers;
  StringClass ProviderName;
  std::vector<int32_t> Samples2D;
  std::vector<int32_t> Samples3D;
  std::vector<SoundEffectClass*> Playlists[PLAYLIST_COUNT];
  std::vector<SoundEffectClass*> Finished;
  std::array<SoundEffectClass*, MAX_CHANNELS> Channels{};
  std::vector<CacheEntry> Cache[CACHE_BUCKETS];
  float EffectsLevel = 0.0f;
  INIClass* Settings = nullptr;
  bool SoundSystemOff;
  bool NewSoundsPaused = false;
};
