#pragma once
// Recording stand-ins for the game session's hooks toward the areas built above it (views, HUD,
// chat and social windows), for the session's runs until each area installs its own: an entry that
// the program's start-up left empty records its name when the session calls it and gives the neutral
// result (no view, no window, nothing loaded), without the report an empty entry makes. Entries an area
// has filled are kept. The tables are put back when the object goes.

#include <string>
#include <vector>

#include "app/Client/session/session_hooks.h"

namespace sessiontest {

class SessionHookFakes {
 public:
  SessionHookFakes() {
    Calls().clear();
    SessionViewHooks views = PreviousViews = Get_Session_View_Hooks();
    SessionHudHooks hud = PreviousHud = Get_Session_Hud_Hooks();
    SessionSocialHooks social = PreviousSocial = Get_Session_Social_Hooks();
#define TESS_FAKE_ENTRY(table, entry, result) \
  if ((table).entry == nullptr) (table).entry = [](auto...) -> result { return Record(#entry), nullptr; }
    TESS_FAKE_ENTRY(views, Create_Main_View, ClientViewClass*);
    TESS_FAKE_ENTRY(views, Create_Loading_View, ClientViewClass*);
    TESS_FAKE_ENTRY(views, Create_Camera_Manager, CameraManagerClass*);
    TESS_FAKE_ENTRY(hud, Create_Line_Display, SessionWindowClass*);
    TESS_FAKE_ENTRY(hud, Create_Galaxy_Map_Client, SessionWindowClass*);
    TESS_FAKE_ENTRY(hud, Create_Cockpit_Object, SessionWindowClass*);
    TESS_FAKE_ENTRY(hud, Create_Cockpit_Window, SessionWindowClass*);
    TESS_FAKE_ENTRY(hud, Create_Bridge_Window, SessionWindowClass*);
    TESS_FAKE_ENTRY(hud, Create_Hot_Keys_Window, SessionWindowClass*);
    TESS_FAKE_ENTRY(hud, Create_Talk_Window, SessionWindowClass*);
    TESS_FAKE_ENTRY(social, Create_Chat_Panel, SessionWindowClass*);
    TESS_FAKE_ENTRY(social, Create_Verb_Manager, VerbManagerClass*);
#undef TESS_FAKE_ENTRY
    if (hud.Load_Gutter_Colors == nullptr) hud.Load_Gutter_Colors = [](const char*) { Record("Load_Gutter_Colors"); };
    Set_Session_View_Hooks(views);
    Set_Session_Hud_Hooks(hud);
    Set_Session_Social_Hooks(social);
  }
  ~SessionHookFakes() {
    Set_Session_View_Hooks(PreviousViews);
    Set_Session_Hud_Hooks(PreviousHud);
    Set_Session_Social_Hooks(PreviousSocial);
  }
  SessionHookFakes(const SessionHookFakes&) = delete;
  SessionHookFakes& operator=(const SessionHookFakes&) = delete;

  // The entries called, in order.
  static std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
  }

 private:
  static void Record(const char* entry) { Calls().push_back(entry); }

  SessionViewHooks PreviousViews;
  SessionHudHooks PreviousHud;
  SessionSocialHooks PreviousSocial;
};

}  // namespace sessiontest
