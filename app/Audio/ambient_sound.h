#pragma once
// The ambient sound manager: the atmosphere of a place in numbered channels, one of them current.
// Each channel holds looping sounds (playing while the channel is current), random one-shot sounds
// that recur after random delays with a random pan or at a given position, and sounds tracked on a
// bone of a render object. Switching channels fades the old atmosphere out and starts the new one.
// Sounds are played by name through the sound library; times are ms of the caller's clock. Channel
// numbers outside the allocated range are reported and change nothing; a minimum delay above the
// maximum is reported and the two are exchanged. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/math/matrix3x4.h"

class RenderObjClass;
class SoundEffectClass;

struct AmbientRandomSound {
  std::string Name;
  int MinDelay = 0;
  int MaxDelay = 0;
  int NextTime = 0;
  float MinPan = 0.5f;
  float MaxPan = 0.5f;
  bool FixedPosition = false;
};

struct TrackedLoopingSound {
  std::string Name;
  SoundEffectClass* Sound = nullptr;  // one reference
  RenderObjClass* RenderObj = nullptr;  // one reference, through the render-object hooks
  int Bone = 0;
};

struct TrackedRandomSound {
  RenderObjClass* RenderObj = nullptr;  // one reference
  int Bone = 0;
  std::string Name;
  int MinDelay = 0;
  int MaxDelay = 0;
  int NextTime = 0;
};

class AmbientSoundManagerClass {
 public:
  explicit AmbientSoundManagerClass(int channels = 0);
  virtual ~AmbientSoundManagerClass();
  AmbientSoundManagerClass(const AmbientSoundManagerClass&) = delete;
  AmbientSoundManagerClass& operator=(const AmbientSoundManagerClass&) = delete;

  void Allocate_Channels(int channels);
  void Add_Looping_Sound(int channel, const char* name);
  void Add_Random_Sound(int channel, const char* name, int min_delay, int max_delay, float min_pan, float max_pan,
                        bool fixed_position);
  void Add_Tracked_Looping_Sound(int channel, const char* name, RenderObjClass* object, const char* bone_name);
  void Add_Tracked_Random_Sound(int channel, const char* name, int min_delay, int max_delay, RenderObjClass* object,
                                const char* bone_name);
  void Set_Channel(int channel, int fade_ms, int now);
  void Update(int now);
  void Update_At(int now, const Matrix3x4& transform);
  void Stop_Active(int fade_ms);
  void Stop_All();

  int Get_Num_Channels() const { return NumChannels; }
  int Get_Current_Channel() const { return CurrentChannel; }
  int Get_Active_Count() const { return static_cast<int>(Active.size()); }
  SoundEffectClass* Peek_Active(int index) const { return Active[size_t(index)]; }
  const AmbientRandomSound* Peek_Random_Sound(int channel, int index) const;
  int Get_Tracked_Count(int channel) const;

 private:
  bool Valid_Channel(int channel) const;
  void Step(int now, const Matrix3x4* transform);

  std::vector<SoundEffectClass*> Active;  // one reference each; null entries allowed
  std::vector<std::vector<std::string>> LoopingSounds;
  std::vector<std::vector<std::unique_ptr<AmbientRandomSound>>> RandomSounds;
  std::vector<std::vector<std::unique_ptr<TrackedLoopingSound>>> TrackedLoopingSounds;
  std::vector<std::vector<std::unique_ptr<TrackedRandomSound>>> TrackedRandomSounds;
  int NumChannels = 0;
  int CurrentChannel = -1;
};
