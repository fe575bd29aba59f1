#pragma once
// What the session's developer keys do to the views: the main view's digit keys walk into the frame
// profiler's table and its second debug key walks back out (both only while the table is shown, the
// session's debug display mode 3), and the sound debug keys list what an ambience plays.

#include <cstdint>
#include <string>
#include <vector>

class AmbientSoundManagerClass;
class MainView;

// The session's debug display mode that shows the profile table over the main view.
constexpr int32_t PROFILE_TABLE_DISPLAY_MODE = 3;

// Whether the main view's session shows the profile table now.
bool Main_View_Shows_Profile_Table(const MainView& view);
// The render mode 0 to 9: while the profile table is shown, the table's cursor enters the child of that
// number (a number without a child leaves it where it is). Otherwise nothing changes.
void Main_View_Set_Render_Mode(MainView& view, int32_t mode);
// The second debug key: while the profile table is shown, its cursor returns to the parent.
void Main_View_Toggle_Second_Debug(MainView& view);

// The lines that tell what an ambience plays: its current channel and the file of each sound playing.
std::vector<std::string> Ambient_Sound_Listing(const AmbientSoundManagerClass& sound);
