#pragma once
// The game session's developer tools as this program has them: the QA automation brain and scripts (only
// with the developer switch, see QA_Tools_Allowed) and a second login task of the same program.

#include "app/Client/session/session_areas.h"

SessionToolsArea& Game_Tools_Area();
