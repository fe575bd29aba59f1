#include "Tools/Pelloran/user_message.h"

#include "base/report/debug_report.h"
#include "platform/window/window.h"

void Tell_User(const std::string& text, SourcePlace where) {
  Debug_Warn("Creator", "warning", where.File, where.Line, "%s", text.c_str());
  // The cursor is shown while the box is up, and its count put back afterwards.
  int shown = 0;
  while (ShowCursor(TRUE) < 0) ++shown;
  ++shown;
  MessageBoxA(plat::window::Get_Main_Window(), text.c_str(), "Tessival", MB_OK);
  while (shown-- > 0) ShowCursor(FALSE);
}
