#pragma once
// The game session's views and camera manager as this folder makes them: the main view, the loading
// view, a starbase view and the camera manager.

#include "app/Client/session/session_areas.h"

SessionViewArea& Game_View_Area();
