#pragma once
// Sound states: a positional sound played at the object a track shows, following it as it moves.
// Sounds are played by the sound library's definition name (key SOUND), once (RS_DONT_LOOP_SOUND or
// RS_ACTIVATE_NEXT) or looped. A state with RS_ACTIVATE_NEXT stays active until its sound has ended
// and then hands on to its linked state; without it, a finished sound takes the state out of the active
// states, and activating it again replays the same sound from the start. RS_DONT_STOP_SOUND lets a
// released sound play to its end.
//
// Sound states read from the file carry RS_SOUND_SILENT and never start a sound: only the copies in
// the tracks' instance lists play.

#include <cstdint>
#include <string>

#include "app/Client/world/rs_robj.h"

class SoundEffectClass;

class RenderStateSoundClass : public RenderStateMessageClass {
 public:
  RenderStateSoundClass(RenderStateListClass* list, int id, int link_id, uint32_t flags, int message,
                        const char* sound_name);
  ~RenderStateSoundClass() override;

  RenderStateClass* Clone(RenderStateListClass* list) override;
  int Activate(RenderStateTrackClass* track) override;
  void Deactivate(RenderStateTrackClass* track) override;
  void Free_Data() override;
  bool Load_Data() override;
  void Update(RenderStateTrackClass* track, float seconds) override;

  const char* Get_Sound_Name() const { return HasSoundName ? SoundName.c_str() : nullptr; }
  SoundEffectClass* Peek_Sound() const { return Sound; }
  bool Is_Started() const { return Started; }

 private:
  RenderStateSoundClass(RenderStateListClass* list, const RenderStateSoundClass& prototype);
  void Start_Sound();
  void Release_Sound();

  std::string SoundName;
  bool HasSoundName = false;
  SoundEffectClass* Sound = nullptr;
  bool Started = false;
};
