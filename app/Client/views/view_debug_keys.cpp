/*
 * Carries out the developer keys on the main view and describes an ambience as text. The two key
 * functions act only while the session's debug display mode shows the profile table, which they
 * ask anew at each key press.
 */
#include "app/Client/views/view_debug_keys.h"

#include <cstdio>

#include "app/Audio/ambient_sound.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/mainview.h"
#include "engine/audio/sound_effect.h"

// A view without a client counts as not showing the table.
bool Main_View_Shows_Profile_Table(const MainView& view) {
  const SpaceClientClass* client = view.Peek_Client();
  return client != nullptr && client->Get_Debug_Display_Mode() == PROFILE_TABLE_DISPLAY_MODE;
}

void Main_View_Set_Render_Mode(MainView& view, int32_t mode) {
  if (mode < 0 || mode > 9 || !Main_View_Shows_Profile_Table(view)) return;
  view.Profile_Enter_Child(mode);
}

void Main_View_Toggle_Second_Debug(MainView& view) {
  if (Main_View_Shows_Profile_Table(view)) view.Profile_Enter_Parent();
}

std::vector<std::string> Ambient_Sound_Listing(const AmbientSoundManagerClass& sound) {
  std::vector<std::string> lines;
  // Longer text is cut to fit by snprintf, so a very long file name loses its end.
  char line[320];
  std::snprintf(line, sizeof(line), "Ambient channel %d of %d.", sound.Get_Current_Channel(), sound.Get_Num_Channels());
  lines.emplace_back(line);
  for (int i = 0; i < sound.Get_Active_Count(); ++i) {
    SoundEffectClass* effect = sound.Peek_Active(i);
    const char* name = effect != nullptr ? effect->Get_Filename() : nullptr;
    // Sounds without a file name are skipped, so there can be fewer lines than active sounds; the
    // channel line is present even when nothing plays.
    if (name == nullptr) continue;
    std::snprintf(line, sizeof(line), "Ambient sound: %s", name);
    lines.emplace_back(line);
  }
  return lines;
}
