#pragma once
// The game session's ambient sound as this folder makes it: the sector ambience of a sector or starbase
// number, and the developer listing of a starbase's ambience.

#include "app/Client/session/session_areas.h"

SessionSoundArea& Game_Sound_Area();
