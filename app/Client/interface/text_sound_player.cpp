/*
 * Starts sounds through a replaceable maker and keeps a record of those it must stop itself. Play
 * owns the reference the maker returns and either drops it at once or passes it to a record.
 * Update counts the records down and must be called regularly, or timed sounds overrun; the
 * destructor stops whatever is left.
 */
#include "app/Client/interface/text_sound_player.h"

#include "engine/audio/qfaudio.h"
#include "engine/audio/sound_effect.h"
#include "platform/kernel/kernel.h"

namespace {

SoundEffectClass* Make_With_Audio_Manager(const char* name) {
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  return audio ? audio->Create_Sound_Effect(name) : nullptr;
}

TextSoundPlayer::SoundMakerType Maker = &Make_With_Audio_Manager;
TextSoundPlayer* Instance = nullptr;

}  // namespace

TextSoundPlayer::~TextSoundPlayer() {
  while (!Records.empty()) {
    Record& record = Records.back();
    record.Sound->Stop(true);
    record.Sound->Release_Ref();
    Records.pop_back();
  }
}

void TextSoundPlayer::Play(const char* name, float volume, float duration_seconds) {
  if (name == nullptr || name[0] == '\0' || Maker == nullptr) return;
  SoundEffectClass* sound = Maker(name);
  if (sound == nullptr) return;
  sound->Set_Priority(0.5f);
  sound->Set_Loop_Count(1);
  sound->Set_Volume(volume);
  sound->Play(true);
  // Durations beyond what an int of milliseconds holds count as never ending.
  const float ms = duration_seconds * 1000.0f;
  const int remaining = ms >= 2.0e9f ? NEVER_ENDS_MS : static_cast<int>(ms);
  // The first test is needed as well: -0.0005 s truncates to 0 ms and would otherwise get a
  // record.
  if (duration_seconds < 0.0f || remaining < 0) {
    sound->Release_Ref();  // the audio manager keeps a playing sound alive to its end
    return;
  }
  Records.push_back({sound, remaining, plat::timeGetTime()});
}

void TextSoundPlayer::Update() {
  // Goes backwards so that erasing a record does not shift one still to be visited.
  for (size_t i = Records.size(); i-- > 0;) {
    Record& record = Records[i];
    const uint32_t now = plat::timeGetTime();
    // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps to zero.
    const int elapsed = static_cast<int>(now - record.LastUpdate);
    record.LastUpdate = now;
    if (record.Remaining < NEVER_ENDS_MS) record.Remaining -= elapsed;
    if (record.Remaining < 0) {
      record.Sound->Stop(true);
      record.Sound->Release_Ref();
      Records.erase(Records.begin() + static_cast<long>(i));
    }
  }
}

TextSoundPlayer* TextSoundPlayer::Get_Instance() { return Instance; }
void TextSoundPlayer::Set_Instance(TextSoundPlayer* player) { Instance = player; }

// A null maker silences Play. The returned maker lets the caller restore the previous one.
TextSoundPlayer::SoundMakerType TextSoundPlayer::Set_Sound_Maker(SoundMakerType maker) {
  SoundMakerType old = Maker;
  Maker = maker;
  return old;
}
