/*
 * Applies one on/off state to a row of buttons and to their named texts; the two lists are walked
 * separately, so null buttons are skipped and the lengths may differ.
 */
#include "Tools/Pelloran/screen_parts.h"

#include "app/Client/interface/render_obj_gadget.h"

namespace creator_screen {

void Light_Buttons(const std::vector<SubObjectButtonClass*>& buttons, const ScreenTexts& texts,
                   const std::vector<const char*>& text_names, bool on) {
  for (SubObjectButtonClass* button : buttons)
    if (button != nullptr) button->Set_Enabled(on);
  for (const char* name : text_names) texts.Set_Alpha(name, on ? 1.0f : ui_screen::DIM_ALPHA);
}

void Play_Click() { ui_screen::Play(ui_screen::CLICK_SOUND); }

}  // namespace creator_screen
