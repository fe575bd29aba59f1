// The tables that every space client shares: loaded by the first session, released by the last.

#include "app/Client/interface/software_mouse.h"
#include "app/Client/interface/web_pages.h"
#include "app/Client/session/ability_names.h"
#include "app/Client/session/action_icons.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/skill_names.h"
#include "app/Client/world/lego_bone_map.h"
#include "engine/device/embedded_browser.h"

namespace {

// The sessions that use the shared tables.
int& Shared_Users() {
  static int users = 0;
  return users;
}

}  // namespace

// ---- shared tables ----

int SpaceClientClass::Get_Shared_Table_Users() { return Shared_Users(); }

int SpaceClientClass::Load_Ini_Tables() {
  if (Shared_Users() == 0) {
    Init_Mouse_Cursor_Table();
    Load_Action_Icons("action.ini");
    SkillNamesDatabase::Load("cskill_t.ini", "cskill_ex_t.ini");
    SkillAbilityNamesDatabase::Load("cskill_ability_t.ini", "cskill_ability_ex_t.ini");
    Load_Test_Effects("testeffects.ini");
    Areas.Hud->Load_Gutter_Colors("gutter_color.ini");
    Init_Lego_Bone_Maps("cbasset.ini");
    WebBrowserPagesClass::Get_Instance();
    EmbeddedBrowserClass::Init();
  }
  return ++Shared_Users();
}

int SpaceClientClass::Release_Shared_Managers() {
  if (Shared_Users() <= 0) return 0;
  if (--Shared_Users() == 0) {
    Release_Mouse_Cursor_Table();
    Free_Action_Icons();
    SkillNamesDatabase::Clear();
    SkillAbilityNamesDatabase::Clear();
    Areas.Hud->Release_Gutter_Colors();
    Shutdown_Lego_Bone_Maps();
    // The browser page host lives as long as the program.
    EmbeddedBrowserClass::Shutdown();
  }
  return Shared_Users();
}

