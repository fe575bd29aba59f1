#pragma once
// The poster's picture on the user's desktop.
//
// The desktop folder is what `xdg-user-dir DESKTOP` prints (run with an argument vector, never through
// a shell), else "$HOME/Desktop"; it is made when missing. The picture is the engine's JPEG screen shot
// "PosterNN.jpg" (gamma 1.3) in that folder, at the first free number; the shot is written under a
// temporary name and renamed into place, so a failed write leaves no partial file.

#include <string>

// The desktop folder (without a trailing slash), made when missing; empty, with a report, when there
// is none and it cannot be made.
std::string Desktop_Folder();

// Takes the picture into the folder. Returns the file written, or empty with a report (no folder, a
// folder that cannot be written, or a shot that did not come out).
std::string Save_Poster_Picture(const std::string& folder);

// The program that names the desktop folder ("xdg-user-dir" unless a test gives another).
std::string& Desktop_Folder_Program();
