#pragma once
// Pieces the creator's screens add to the front end's shared screen parts: lighting a row of buttons with
// their texts, and the click sound.

#include <vector>

#include "app/Client/screens/ui_screen_parts.h"

class SubObjectButtonClass;

namespace creator_screen {

using ui_screen::ScreenTexts;

// Enables or disables the buttons and draws their texts lit (1.0) or dim (0.33).
void Light_Buttons(const std::vector<SubObjectButtonClass*>& buttons, const ScreenTexts& texts,
                   const std::vector<const char*>& text_names, bool on);

void Play_Click();

}  // namespace creator_screen
