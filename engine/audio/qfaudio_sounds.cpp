// The audio manager's sounds: creation from files, the buffer cache, the sample pools with their
// stealing rules, the play lists, the exclusive channels, the volumes by type and the frame update.

#include <algorithm>
#include <strings.h>

#include "Qflib/crc.h"
#include "Qflib/ffactory.h"
#include "Qflib/profile.h"
#include "Qflib/wwfile.h"
#include "base/report/debug_report.h"
#include "engine/audio/audio_hooks.h"
#include "engine/audio/delayed_release.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound_buffer.h"
#include "engine/audio/sound3d.h"
#include "engine/audio/sound_effect.h"
#include "engine/audio/sound_scene.h"

namespace snd = plat::audio;

namespace {

// Requesters other than sound effects always outrank sound effects in the 2D pool.
constexpr float OUTRANKING_PRIORITY = 99999.9f;

// The hash ignores letter case because Find_Cached_Buffer compares names that way; a
// case-sensitive hash would send "Boom.wav" and "boom.wav" to different buckets and load the file
// twice. The mask keeps the low eight bits, 0 to 255, so it has to change together with
// CACHE_BUCKETS.
int Bucket_Of(const char* name) { return static_cast<int>(CRC_String_No_Case(name, 0) & 0xFF); }

template <class T>
bool Contains(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// ---- creation and the buffer cache ----

SoundEffectClass* QFAudioClass::Create_Sound_Effect(const char* filename) {
  // The profiler keeps scope names by address, so the scope has a fixed name, not the file's.
  ProfileScopeClass scope("Create_Sound_Effect");
  if (Is_Disabled() || filename == nullptr || filename[0] == '\0') return nullptr;
  FileFactoryClass* factory = Get_File_Factory();
  if (factory == nullptr) return nullptr;
  FileClass* file = factory->Get_File(filename);
  if (file == nullptr) return nullptr;
  SoundEffectClass* sound = nullptr;
  // A missing file gives null, even when its buffer is still cached, since the cache is asked only
  // after this test. A file that is there but fails to load still gives a sound, with a null
  // buffer.
  if (file->Is_Available()) {
    sound = new SoundEffectClass;
    SoundBufferClass* buffer = Find_Cached_Buffer(filename);
    if (buffer == nullptr) buffer = Create_Sound_Buffer(*file, filename, false);
    sound->Set_Buffer(buffer);
    // Both ways of getting the buffer hand this method one reference. It has to be dropped here,
    // or the buffer would outlive Flush_Cache and its last sound.
    if (buffer != nullptr) buffer->Release_Ref();
  }
  factory->Return_File(file);
  return sound;
}

SoundEffectClass* QFAudioClass::Create_3D_Sound(const char* filename, int kind) {
  ProfileScopeClass scope("Create_3D_Sound (filename)");
  if (Is_Disabled()) return nullptr;
  SoundBufferClass* buffer = filename != nullptr && filename[0] != '\0' ? Get_Sound_Buffer(filename, true) : nullptr;
  constexpr int PCM = 1;
  SoundEffectClass* sound = nullptr;
  // A file over the whole-buffer limit streams and so ends up emulated: with the default limit of
  // 200000 bytes, a mono PCM file of 300000 bytes gets a PseudoSound3DClass. The null test must
  // stay ahead of the calls on the buffer.
  if (kind != SoundEffectClass::KIND_PSEUDO_3D && buffer != nullptr && buffer->Get_Channels() == 1 &&
      buffer->Get_Type() == PCM && !buffer->Is_Streaming())
    sound = new Sound3DClass;
  else
    sound = new PseudoSound3DClass;
  sound->Set_Buffer(buffer);
  if (buffer != nullptr) buffer->Release_Ref();
  return sound;
}

SoundBufferClass* QFAudioClass::Get_Sound_Buffer(const char* filename, bool is_3d) {
  if (filename == nullptr) return nullptr;
  // The is_3d flag counts only on a cache miss. With the default limits, a 50000-byte file first
  // loaded for a 2D sound is cached as a stream, and a later 3D request gets that same stream
  // until Flush_Cache.
  SoundBufferClass* buffer = Find_Cached_Buffer(filename);
  if (buffer != nullptr) return buffer;
  FileFactoryClass* factory = Get_File_Factory();
  if (factory == nullptr) return nullptr;
  FileClass* file = factory->Get_File(filename);
  if (file == nullptr) return nullptr;
  if (file->Is_Available()) buffer = Create_Sound_Buffer(*file, filename, is_3d);
  factory->Return_File(file);
  return buffer;
}

SoundBufferClass* QFAudioClass::Find_Cached_Buffer(const char* filename) {
  if (filename == nullptr) return nullptr;
  for (const CacheEntry& entry : Cache[Bucket_Of(filename)]) {
    if (strcasecmp(entry.Name.c_str(), filename) == 0) {
      // The caller gets its own reference and must release it; the cache keeps the one it took in
      // Cache_Buffer.
      entry.Buffer->Add_Ref();
      return entry.Buffer;
    }
  }
  return nullptr;
}

// Chooses between a whole and a streaming buffer by file size and returns one reference for the
// caller. When a name is given, the cache holds a second one.
SoundBufferClass* QFAudioClass::Create_Sound_Buffer(FileClass& file, const char* filename, bool is_3d) {
  const int limit = is_3d ? MaxWhole3DBuffer : MaxWhole2DBuffer;
  // The size is read from an open file. Only a file that was closed on entry is closed again, so
  // Load_From_File receives it in the state the caller left it.
  const bool opened_here = !file.Is_Open();
  if (opened_here && !file.Open(FileClass::READ)) return nullptr;
  const int size = file.Size();
  if (opened_here) file.Close();
  // The limit itself still counts as whole: at 20000, a file of 20000 bytes is held whole and one
  // of 20001 is streamed.
  SoundBufferClass* buffer = size > limit ? new StreamSoundBufferClass : new SoundBufferClass;
  // A failed load drops the only reference and never reaches the cache, so the next request for
  // the name tries the file again.
  if (!buffer->Load_From_File(file)) {
    buffer->Release_Ref();
    return nullptr;
  }
  buffer->Set_Filename(filename != nullptr ? filename : file.Get_Name());
  // Without a name the buffer takes the file's own name but stays out of the cache.
  if (filename != nullptr) Cache_Buffer(filename, buffer);
  return buffer;
}

// Appends without looking for an entry of the same name, so callers ask Find_Cached_Buffer first.
// With two equal names the lookup would return the older one.
void QFAudioClass::Cache_Buffer(const char* name, SoundBufferClass* buffer) {
  buffer->Add_Ref();
  Cache[Bucket_Of(name)].push_back({name, buffer});
}

// Gives up the cache's references only. A buffer that is still referenced elsewhere lives on, but
// the next request for its name loads the file anew.
void QFAudioClass::Flush_Cache() {
  for (auto& bucket : Cache) {
    for (CacheEntry& entry : bucket) entry.Buffer->Release_Ref();
    bucket.clear();
  }
}

int QFAudioClass::Get_Cache_Count() const {
  int count = 0;
  for (const auto& bucket : Cache) count += static_cast<int>(bucket.size());
  return count;
}

// ---- volumes ----

float QFAudioClass::Get_Type_Volume(int type) const {
  switch (type) {
    case 0:
      return MusicVolume;
    case 1:
      return SoundVolume;
    case 2:
      return DialogVolume;
    case 3:
      return CinematicVolume;
    default:
      return 1.0f;
  }
}

// Only sounds in the current play list are told. The loop runs over a copy, so it stays valid if
// an update changes the list.
void QFAudioClass::Update_Type_Volume(int type) {
  const std::vector<SoundEffectClass*> sounds = Playlists[CurrentPlaylist];
  for (SoundEffectClass* sound : sounds)
    if (sound->Get_Type() == type) sound->Update_Volume();
}

void QFAudioClass::Set_Music_Volume(float volume) {
  // Out-of-range values are clamped, so 1.5 becomes 1.0, and the saved volume always follows the
  // one set here.
  MusicVolume = SavedMusicVolume = std::clamp(volume, 0.0f, 1.0f);
  Update_Type_Volume(0);
}

void QFAudioClass::Set_Sound_Effects_Volume(float volume) {
  SoundVolume = SavedSoundVolume = std::clamp(volume, 0.0f, 1.0f);
  Update_Type_Volume(1);
}

void QFAudioClass::Set_Dialog_Volume(float volume) {
  DialogVolume = std::clamp(volume, 0.0f, 1.0f);
  Update_Type_Volume(2);
}

// ---- play lists ----

int QFAudioClass::Get_Playlist_Count(int index) const {
  return index >= 0 && index < PLAYLIST_COUNT ? static_cast<int>(Playlists[index].size()) : 0;
}

SoundEffectClass* QFAudioClass::Get_Playlist_Entry(int index, int entry) const {
  if (index < 0 || index >= PLAYLIST_COUNT || entry < 0 || entry >= Get_Playlist_Count(index)) return nullptr;
  return Playlists[index][size_t(entry)];
}

// Finished holds plain pointers without references; the reference that keeps a queued sound alive
// is the play list's. An entry therefore has to leave this queue before that reference is dropped.
bool QFAudioClass::Take_Off_Finished(SoundEffectClass* sound) {
  auto it = std::find(Finished.begin(), Finished.end(), sound);
  if (it == Finished.end()) return false;
  Finished.erase(it);
  return true;
}

void QFAudioClass::Add_To_Playlist(SoundEffectClass* sound) {
  SoundSystemLockClass lock;
  std::vector<SoundEffectClass*>& list = Playlists[CurrentPlaylist];
  // A sound already in the list gets no second reference, which matches the single release when it
  // leaves.
  if (!Contains(list, sound)) {
    sound->Add_Ref();
    list.push_back(sound);
  } else {
    // The sound was started again before its release, so it must leave the queue or it could be
    // dropped from the list later.
    Take_Off_Finished(sound);
  }
}

// Only queues the sound. Its list entry and reference stay until Release_Finished_Sounds, so a
// sound may call this while it is stopping without being destroyed in the middle of its own
// method.
void QFAudioClass::Remove_From_Playlist(SoundEffectClass* sound) {
  SoundSystemLockClass lock;
  for (const auto& list : Playlists) {
    if (Contains(list, sound)) {
      if (!Contains(Finished, sound)) Finished.push_back(sound);
      break;
    }
  }
  // A sound with loop count 0, as Set_Background_Music sets it, ends without end callbacks.
  if (sound->Get_Loop_Count() != 0) {
    // The copy lets a callback register further callbacks; those are first called for the next
    // sound that ends.
    const auto callbacks = EndCallbacks;
    for (const auto& c : callbacks) c.Function(sound, c.UserData);
  }
}

void QFAudioClass::Release_Finished_Sounds() {
  std::vector<SoundEffectClass*> released;
  {
    SoundSystemLockClass lock;
    // The queue is taken whole and left empty, so sounds that finish during the releases below are
    // queued for the next call.
    const std::vector<SoundEffectClass*> finished = std::move(Finished);
    Finished.clear();
    for (SoundEffectClass* sound : finished) {
      // A sound that is playing again keeps its list entry and reference but loses its place in
      // the queue. It needs another Remove_From_Playlist to be queued again.
      if (sound->Get_State() != SoundEffectClass::STATE_STOPPED) continue;
      for (auto& list : Playlists) {
        auto it = std::find(list.begin(), list.end(), sound);
        if (it != list.end()) {
          // The list's reference passes to the released vector instead of being dropped here,
          // where the lock is held.
          list.erase(it);
          released.push_back(sound);
          break;
        }
      }
    }
  }
  // Last releases destroy sounds, which may call back into the manager.
  for (SoundEffectClass* sound : released) sound->Release_Ref();
  // Samples given up by finished sounds can now serve a waiting one. Each call tries a single
  // sound, so several waiting sounds are served over several frames.
  Assign_Free_Handle();
}

void QFAudioClass::Stop_Playlist(int index) {
  if (index < 0 || index >= PLAYLIST_COUNT) return;
  // Stopping can run end callbacks that start new sounds in this list, so the loop needs a copy.
  const std::vector<SoundEffectClass*> sounds = Playlists[index];
  for (SoundEffectClass* sound : sounds) {
    sound->Stop(true);
    sound->Remove_From_Scene();
  }
  Release_Finished_Sounds();
  // What could not be stopped leaves the list too, with its reference.
  std::vector<SoundEffectClass*> rest = std::move(Playlists[index]);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly before new sounds
  // can be added.
  Playlists[index].clear();
  for (SoundEffectClass* sound : rest) {
    Take_Off_Finished(sound);
    sound->Release_Ref();
  }
}

// Clears lists 0 and 1 only; list 2 is left playing.
void QFAudioClass::Flush_Playlist() {
  Stop_Playlist(0);
  Stop_Playlist(1);
}

void QFAudioClass::Resume_All_Sounds() {
  NewSoundsPaused = false;
  const std::vector<SoundEffectClass*> sounds = Playlists[CurrentPlaylist];
  for (SoundEffectClass* sound : sounds) sound->Resume();
}

// Finished sounds go first, so they are not updated again and their samples are free before the
// scene and the remaining sounds run.
void QFAudioClass::On_Frame_Update(uint32_t milliseconds) {
  Release_Due_Objects();
  Release_Finished_Sounds();
  const uint32_t step = milliseconds != 0 ? milliseconds : Get_Audio_Frame_Step();
  if (CurrentPlaylist == 0 && SoundScene != nullptr) {
    SoundScene->On_Frame_Update(milliseconds);
    SoundScene->Collect_Logical_Sounds(SoundSceneClass::DEFAULT_LOGICAL_LISTENERS);
  }
  const std::vector<SoundEffectClass*> sounds = Playlists[CurrentPlaylist];
  for (SoundEffectClass* sound : sounds) {
    // The extra reference keeps the sound alive until its update returns, even if that update
    // makes others let go of it.
    sound->Add_Ref();
    sound->On_Frame_Update(step);
    sound->Release_Ref();
  }
}

// ---- samples ----

SoundEffectClass* QFAudioClass::Owner_Of(int32_t sample, bool is_3d) const {
  // The owner is the pointer that the sound's Initialize_Sample_Handle stored in user data slot 0.
  // The pools hold bare sample handles, so a zero there is what marks a sample as free.
  const intptr_t owner = is_3d ? snd::Get_3D_User_Data(sample, 0) : snd::Sample_User_Data(sample, 0);
  return reinterpret_cast<SoundEffectClass*>(owner);
}

SoundEffectClass* QFAudioClass::Get_Sample_Owner(int index) const {
  SoundSystemLockClass lock;
  if (index < 0 || index >= Get_2D_Sample_Count()) return nullptr;
  return Owner_Of(Samples2D[size_t(index)], false);
}

SoundEffectClass* QFAudioClass::Get_3D_Sample_Owner(int index) const {
  SoundSystemLockClass lock;
  if (index < 0 || index >= Get_3D_Sample_Count()) return nullptr;
  return Owner_Of(Samples3D[size_t(index)], true);
}

int QFAudioClass::Count_Group_Instances(SoundEffectClass* sound) const {
  // Group -1 means no group: the count is 0, so any positive instance limit lets the sound
  // through.
  if (sound->Get_Group() == -1) return 0;
  const bool is_3d = sound->Get_Kind() == SoundEffectClass::KIND_3D;
  const std::vector<int32_t>& pool = is_3d ? Samples3D : Samples2D;
  int count = 0;
  for (int32_t s : pool) {
    SoundEffectClass* owner = Owner_Of(s, is_3d);
    if (owner != nullptr && owner->Get_Group() == sound->Get_Group()) ++count;
  }
  return count;
}

void QFAudioClass::Assign_Free_Handle() {
  SoundSystemLockClass lock;
  SoundEffectClass* best = nullptr;
  float best_priority = 0.0f;
  for (SoundEffectClass* sound : Playlists[CurrentPlaylist]) {
    if (sound->Has_Handle() || sound->Is_Culled()) continue;
    const float priority = sound->Get_Effective_Priority();
    // Sounds whose group is already full are passed over, since Allocate_Handle could refuse them
    // and waste the only attempt of this call.
    if (priority > best_priority && Count_Group_Instances(sound) < sound->Get_Instance_Limit()) {
      best = sound;
      best_priority = priority;
    }
  }
  if (best != nullptr) best->Allocate_Sample_Handle();
}

// Returns a sample for the sound, or -1. It scans the whole pool once, noting a free sample, the
// group's weakest member and the weakest owner overall, then decides which of them to use.
int32_t QFAudioClass::Allocate_Handle(SoundEffectClass* sound, std::vector<int32_t>& pool, bool is_3d) {
  if (!SoundOn) return -1;
  const int type = sound->Get_Type();
  if (type < 0 || type > 3 || !Is_Type_Enabled(type)) return -1;
  SoundSystemLockClass lock;
  float p = sound->Get_Effective_Priority();
  float r = sound->Get_Runtime_Priority();
  if (!is_3d && type != 1) p = r = OUTRANKING_PRIORITY;
  int32_t free_sample = -1;
  int group_count = 0;
  SoundEffectClass* group_victim = nullptr;
  SoundEffectClass* steal_victim = nullptr;
  for (int32_t s : pool) {
    SoundEffectClass* owner = Owner_Of(s, is_3d);
    if (owner == nullptr) {
      // The scan goes on after a free sample is found, because the group count needs the entire
      // pool.
      if (free_sample == -1) free_sample = s;
      continue;
    }
    // In the 2D pool, samples held by music, dialog or cinematics are never stolen.
    if (!is_3d && owner->Get_Type() != 1) continue;
    const float op = owner->Get_Effective_Priority();
    const float orr = owner->Get_Runtime_Priority();
    if (sound->Get_Group() != -1 && owner->Get_Group() == sound->Get_Group()) {
      ++group_count;
      // The group victim must have a strictly lower runtime priority. With a limit of 2 and
      // members at 0.3 and 0.5, a request at 0.4 replaces the 0.3 one, while a request at 0.3 gets
      // nothing.
      if (orr < r && (group_victim == nullptr || orr < group_victim->Get_Runtime_Priority())) group_victim = owner;
    }
    // Effective priority decides first and runtime priority breaks ties, with equality favouring
    // the newcomer. If owners have 0.5/0.2 and 0.5/0.1, a request with 0.5/0.1 can take only the
    // second.
    if (op < p || (op == p && orr <= r)) {
      if (steal_victim == nullptr || op < steal_victim->Get_Effective_Priority() ||
          (op == steal_victim->Get_Effective_Priority() && orr <= steal_victim->Get_Runtime_Priority()))
        steal_victim = owner;
    }
  }
  SoundEffectClass* victim = nullptr;
  // A full group must replace one of its own members even when a sample is free; otherwise it
  // would exceed its instance limit.
  if (group_count < sound->Get_Instance_Limit()) {
    if (free_sample != -1) return free_sample;
    victim = steal_victim;
  } else {
    victim = group_victim;
  }
  if (victim == nullptr) return -1;
  // The handle is read before the victim gives it up. The victim stays in its play list and can
  // win a sample back through Assign_Free_Handle.
  const int32_t sample = victim->Get_Sample_Handle();
  victim->Free_Sample_Handle();
  return sample;
}

int32_t QFAudioClass::Allocate_2D_Handle(SoundEffectClass* sound) { return Allocate_Handle(sound, Samples2D, false); }

int32_t QFAudioClass::Allocate_3D_Handle(SoundEffectClass* sound) { return Allocate_Handle(sound, Samples3D, true); }

// ---- exclusive channels ----

bool QFAudioClass::Claim_Channel(SoundEffectClass* sound, int channel) {
  // Channels are numbered from 1 while slots start at 0, so channel 100 uses slot 99.
  if (channel < 1 || channel > MAX_CHANNELS || sound == nullptr) return false;
  SoundEffectClass*& slot = Channels[size_t(channel - 1)];
  SoundEffectClass* holder = slot;
  if (holder != nullptr) {
    // Only a strictly higher priority keeps the channel; on a tie the newcomer takes it.
    if (holder->Get_Effective_Priority() > sound->Get_Effective_Priority()) return false;
    // Stopping the holder gives its channel back (Release_Channel), which drops the channel's
    // reference: it is dropped here only when the channel still holds the sound after that.
    holder->Add_Ref();
    holder->Stop(true);
    if (slot == holder) {
      slot = nullptr;
      holder->Release_Ref();
    }
    holder->Release_Ref();
  }
  sound->Add_Ref();
  // Stopping the holder can run callbacks that claim this channel again. That occupant's reference
  // is dropped here, after the new one is taken, so the sound survives even if both are the same.
  if (slot != nullptr) slot->Release_Ref();
  slot = sound;
  return true;
}

void QFAudioClass::Release_Channel(SoundEffectClass* sound, int channel) {
  if (channel < 1 || channel > MAX_CHANNELS) return;
  SoundEffectClass*& slot = Channels[size_t(channel - 1)];
  // Only the current holder can empty the slot, so a late or repeated call from a displaced sound
  // changes nothing.
  if (slot != sound || sound == nullptr) return;
  slot = nullptr;
  sound->Release_Ref();
}

SoundEffectClass* QFAudioClass::Peek_Channel(int channel) const {
  return channel >= 1 && channel <= MAX_CHANNELS ? Channels[size_t(channel - 1)] : nullptr;
}

// ---- callbacks and background music ----

void QFAudioClass::Add_End_Callback(EndCallback callback, void* user_data) {
  if (callback != nullptr) EndCallbacks.push_back({callback, user_data});
}

void QFAudioClass::Add_Play_Callback(PlayCallback callback, void* user_data) {
  if (callback != nullptr) PlayCallbacks.push_back({callback, user_data});
}

void QFAudioClass::Call_Play_Callbacks(SoundEffectClass* sound, const char* display_text) {
  const auto callbacks = PlayCallbacks;
  for (const auto& c : callbacks) c.Function(sound, display_text, c.UserData);
}

void QFAudioClass::Set_Background_Music(const char* filename) {
  if (BackgroundMusic != nullptr) {
    SoundEffectClass* old = BackgroundMusic;
    // Cleared before the stop, so a callback that runs during it finds no background music.
    BackgroundMusic = nullptr;
    old->Stop(true);
    old->Release_Ref();
  }
  if (filename == nullptr) return;
  // The name is remembered even if audio is disabled or the file cannot be found. A null name
  // returns earlier and leaves the old one in place.
  BackgroundMusicName = filename;
  if (Is_Disabled()) return;
  SoundEffectClass* music = Create_Sound_Effect(filename);
  if (music == nullptr) return;
  music->Set_Priority(1.0f);
  music->Set_Runtime_Priority(1.0f);
  music->Set_Loop_Count(0);
  music->Set_Type(0);
  music->Set_Culled(false);
  // The creation reference becomes the manager's own. It is stored before Play, so that code run
  // by the start can already find the music through Peek_Background_Music.
  BackgroundMusic = music;
  music->Play(true);
}
