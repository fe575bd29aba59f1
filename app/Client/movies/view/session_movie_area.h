#pragma once
// The game session's movie views as this folder makes them: the movie viewer and a scripted movie, each
// with the session as its client.

#include "app/Client/session/session_areas.h"

SessionMovieArea& Game_Movie_Area();
