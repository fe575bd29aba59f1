#pragma once
// The movie views behind the game session's seams: the movie key's scripted movie view and movie
// viewer, their end, their activation and their deletion. The program's start-up installs them.

void Install_Movie_View_Hooks();
void Remove_Movie_View_Hooks();
