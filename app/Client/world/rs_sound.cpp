/*
 * Plays a looped or one-shot 3D sound while a render state is active. Activation obtains the sound
 * or rewinds the one already held, but the sound enters the scene only in the first Update that
 * has a track, because that is where its transform comes from. Later updates move it with the
 * track. Once it stops, the state either ends toward its linked state or just leaves the active
 * states. The state owns one reference to the sound, which Release_Sound drops.
 */
#include "app/Client/world/rs_sound.h"

#include "app/Audio/sound_library.h"
#include "app/Client/world/rs_track.h"
#include "engine/audio/sound_effect.h"
#include "engine/math/matrix3x4.h"

RenderStateSoundClass::RenderStateSoundClass(RenderStateListClass* list, int id, int link_id, uint32_t flags,
                                             int message, const char* sound_name)
    : RenderStateMessageClass(list, id, link_id, flags, message),
      SoundName(sound_name != nullptr ? sound_name : ""),
      HasSoundName(sound_name != nullptr) {
  Set_Flags_Raw(RS_SOUND_SILENT);
}

RenderStateSoundClass::RenderStateSoundClass(RenderStateListClass* list, const RenderStateSoundClass& prototype)
    : RenderStateMessageClass(list, prototype), SoundName(prototype.SoundName), HasSoundName(prototype.HasSoundName) {}

RenderStateSoundClass::~RenderStateSoundClass() { Release_Sound(); }

RenderStateClass* RenderStateSoundClass::Clone(RenderStateListClass* list) {
  return new RenderStateSoundClass(list, *this);
}

void RenderStateSoundClass::Start_Sound() {
  if (Sound != nullptr) {
    Sound->Seek(0);
  } else if (!Test_Flag(RS_SOUND_SILENT) && HasSoundName) {
    Sound = SoundLibraryClass::Play_3D_Sound(SoundName.c_str(), Matrix3x4::Identity, 0, 1.0f);
    // Count 1 plays once and 0 loops. A state that hands on needs a sound that ends, since Update
    // waits for that moment.
    if (Sound != nullptr) Sound->Set_Loop_Count(Test_Flag(RS_DONT_LOOP_SOUND | RS_ACTIVATE_NEXT) ? 1 : 0);
  }
  Started = false;
}

void RenderStateSoundClass::Release_Sound() {
  if (Sound == nullptr) return;
  if (!Test_Flag(RS_DONT_STOP_SOUND)) {
    Sound->Stop(true);
    Sound->Remove_From_Scene();
  }
  Sound->Release_Ref();
  Sound = nullptr;
}

int RenderStateSoundClass::Activate(RenderStateTrackClass* track) {
  Link_Active();
  Start_Sound();
  if (track != nullptr) track->Sound_Started(this, Message, Sound);
  return 1;
}

void RenderStateSoundClass::Deactivate(RenderStateTrackClass* /*track*/) {
  // A state that hands on stays until its sound has ended.
  if (Test_Flag(RS_ACTIVATE_NEXT)) return;
  Release_Sound();
  Unlink_Active();
}

void RenderStateSoundClass::Free_Data() { Release_Sound(); }

// Fails for a silent state that holds no sound, because Start_Sound then creates nothing.
bool RenderStateSoundClass::Load_Data() {
  Start_Sound();
  return Sound != nullptr;
}

void RenderStateSoundClass::Update(RenderStateTrackClass* track, float /*seconds*/) {
  if (Sound == nullptr || track == nullptr) return;
  if (!Started) {
    Sound->Set_Transform(track->Get_Transform());
    Sound->Add_To_Scene(true);
    Started = true;
  }
  if (Sound->Is_Playing()) {
    Sound->Set_Transform(track->Get_Transform());
    return;
  }
  if (Test_Flag(RS_ACTIVATE_NEXT)) {
    End(track, 0.0f, Peek_Link());
    Release_Sound();
  } else {
    // The finished sound is kept, so the next activation only has to rewind it.
    Unlink_Active();
  }
}
