// The main view's side of the game session: the session's operations on its main view (session_areas.h)
// that are not part of the view's own drawing and updating.

#include "Qflib/cmdline.h"
#include "Qflib/ini.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/mainview_windows.h"
#include "app/Client/views/view_debug_keys.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/debrsint.h"
#include "app/Client/world/land.h"
#include "app/Client/world/zltscene.h"
#include "engine/core/scene.h"

void MainView::Show_Cockpit_Windows(bool show) {
  if (!show)
    Hide_HUD();
  else if (CommandLineClass().Find("-UITEST") != nullptr)
    Show_UI_Test();
  else
    Show_HUD();
}

void MainView::Bridge_Layout() {
  // The bridge view keeps the heads-up windows of the view's set: the buffs and the group window (the
  // cockpit comes with space itself). The interface test shows none of them.
  if (CommandLineClass().Find("-UITEST") == nullptr) {
    for (InterfaceClass* window : {Peek_Windows().BuffDisplay, Peek_Windows().GroupWindow})
      if (window != nullptr && !window->Is_Active()) window->Activate();
  }
  const MainViewWindowHooks& windows = Get_Main_View_Window_Hooks();
  if (windows.Bridge_Layout != nullptr) windows.Bridge_Layout(Peek_Client());
}

void MainView::Update_Cockpit() {
  const MainViewWindowHooks& windows = Get_Main_View_Window_Hooks();
  if (Get_Cockpit() != nullptr && windows.Update_Cockpit != nullptr) windows.Update_Cockpit(Get_Cockpit());
}

bool MainView::Clear_Cockpit_Waiting() {
  const MainViewWindowHooks& windows = Get_Main_View_Window_Hooks();
  if (Get_Cockpit() == nullptr || windows.Clear_Cockpit_Waiting == nullptr) return false;
  return windows.Clear_Cockpit_Waiting(Get_Cockpit());
}

uint32_t MainView::Set_Planet_Sector(uint32_t sector) {
  Load_Land(int(sector));
  return 0;
}

// Inside a nebula the view shows the nebula's sky object instead of its backdrop, without stars (the
// frame's reset puts both back before the nebulae update). The view has one backdrop, so the room's
// backdrop number (1 in a room, 2 between rooms) selects nothing further.
void MainView::Show_Nebula(RenderObjClass* sky, int32_t /*backdrop*/) {
  if (sky == nullptr) return;
  Set_Backdrop_Override(sky);
  ShowStars = false;
}

// ---- the developer commands ----

bool MainView::Toggle_Decorations() {
  LandClass* land = Peek_Land();
  if (land == nullptr) return false;
  land->ShowDecorations = !land->ShowDecorations;
  return land->ShowDecorations;
}

bool MainView::Show_Collision_Mesh(ClientObjectClass* object) {
  SceneClass* scene = Get_World_Scene();
  if (scene == nullptr || object == nullptr) return false;
  RenderObjClass* mesh = object->Create_Collision_Mesh();
  if (mesh == nullptr) return false;
  scene->Add_Render_Object(mesh);
  mesh->Release_Ref();
  return true;
}

bool MainView::Capture_Shore(const char* file_name) {
  LandClass* land = Peek_Land();
  return land != nullptr && file_name != nullptr && land->Save_Shore_Map(file_name);
}

// The digit keys and the second debug key walk the profile table.
void MainView::Set_Render_Mode(int32_t mode) { Main_View_Set_Render_Mode(*this, mode); }
void MainView::Toggle_Second_Debug() { Main_View_Toggle_Second_Debug(*this); }

bool MainView::Toggle_Time_Of_Day() {
  TimeOfDayPaused = !TimeOfDayPaused;
  return TimeOfDayPaused;
}

bool MainView::Toggle_Resource_Info() {
  ResourceDisplay = !ResourceDisplay;
  return ResourceDisplay;
}

// The debris fields' tuned values.
void MainView::Save_Settings(INIClass& settings) {
  if (DebrisFieldInterface* debris = Peek_Debris_Interface()) debris->Save_Settings(settings);
}
