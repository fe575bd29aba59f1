#pragma once
// Puts the character screens behind the seams of the areas that open them: the slot windows' skill
// information window, the cockpit's rescue dialog (the talk dialog), the PDA's character page and
// experience bars, and the starbase room's refresh of the character summary. Removing puts back empty
// entries.

void Install_Character_Screen_Hooks();
void Remove_Character_Screen_Hooks();
