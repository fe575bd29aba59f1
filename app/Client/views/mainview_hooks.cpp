/*
 * Connects the session's two hook tables, view and packet, to the main view. Installing copies
 * each table, fills in the main view's entries and stores the copy back, so entries it does not
 * name keep their values; removing does the same with nulls. Apart from creation and deletion, a
 * callback receives the view by its base class, casts it down and forwards the call, and for a
 * null view or another kind of view it does nothing or returns null, 0 or false. Some cockpit and
 * bridge callbacks go on to the window hooks, which are looked up at the time of the call.
 */
#include "app/Client/views/mainview_hooks.h"

#include "app/Client/session/sclient.h"
#include "app/Client/session/session_hooks.h"
#include "app/Client/session/session_packet_hooks.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/mainview_windows.h"
#include "app/Client/world/land.h"
#include "app/Client/world/zltscene.h"
#include "Qflib/cmdline.h"

namespace {

// Null for any other view: the seam names the main view by the base class.
MainView* Main(ClientViewClass* view) { return dynamic_cast<MainView*>(view); }

// Hiding is decided before the command line is read, so with "-UITEST" a hide still goes to
// Hide_HUD and only a show is diverted to the interface test.
void Show_Cockpit_Windows(ClientViewClass* view, bool show) {
  MainView* main = Main(view);
  if (main == nullptr) return;
  if (!show)
    main->Hide_HUD();
  else if (CommandLineClass().Find("-UITEST") != nullptr)
    main->Show_UI_Test();
  else
    main->Show_HUD();
}

// The result is 0 whether or not the view is a main view, so a caller learns nothing from it about
// the load.
uint32_t Set_Planet_Sector(ClientViewClass* view, uint32_t sector) {
  MainView* main = Main(view);
  if (main == nullptr) return 0;
  main->Load_Land(int(sector));
  return 0;
}

}  // namespace

void Install_Main_View_Hooks() {
  // A local copy: the assignments below reach the session only when Set_Session_View_Hooks stores
  // it.
  SessionViewHooks views = Get_Session_View_Hooks();
  // This only constructs the view; Init is left to the caller, who also owns the object and gives
  // it back through Delete_View.
  views.Create_Main_View = [](ClientTask* task) -> ClientViewClass* { return new MainView(task); };
  // Every view of the session (main, loading, starbase) is deleted alike, through its virtual destructor.
  views.Delete_View = [](ClientViewClass* view) { delete view; };
  views.Main_View_Add_Object = [](ClientViewClass* view, ClientObjectClass* object) {
    if (MainView* main = Main(view)) main->Add_Object(object);
  };
  views.Main_View_Remove_Object = [](ClientViewClass* view, ClientObjectClass* object) {
    if (MainView* main = Main(view)) main->Remove_Object(object);
  };
  views.Main_View_Get_Target = [](ClientViewClass* view) -> ClientObjectClass* {
    MainView* main = Main(view);
    return main != nullptr ? main->Get_Target() : nullptr;
  };
  // The pointer is borrowed: Get_Camera adds no reference.
  views.Main_View_Peek_Camera = [](ClientViewClass* view) -> CameraClass* {
    MainView* main = Main(view);
    return main != nullptr ? main->Get_Camera() : nullptr;
  };
  views.Main_View_Set_Camera = [](ClientViewClass* view, CameraClass* camera) {
    if (MainView* main = Main(view)) main->Set_Camera(camera);
  };
  views.Main_View_Peek_Scene = [](ClientViewClass* view) -> SceneClass* {
    MainView* main = Main(view);
    return main != nullptr ? main->Get_World_Scene() : nullptr;
  };
  views.Main_View_Show_Cockpit_Windows = &Show_Cockpit_Windows;
  // Two independent steps: the view's own windows are activated first, then the window hook lays
  // out the bridge. "-UITEST" skips only the first step.
  views.Main_View_Bridge_Layout = [](ClientViewClass* view) {
    MainView* main = Main(view);
    // The bridge view keeps the heads-up windows of the view's set: the buffs and the group window (the
    // cockpit comes with space itself). The interface test shows none of them.
    if (main != nullptr && CommandLineClass().Find("-UITEST") == nullptr) {
      // Either window may be null, since a view without window hooks has none. The Is_Active test
      // keeps a repeated call from activating a window twice.
      for (InterfaceClass* window : {main->Peek_Windows().BuffDisplay, main->Peek_Windows().GroupWindow})
        if (window != nullptr && !window->Is_Active()) window->Activate();
    }
    const MainViewWindowHooks& windows = Get_Main_View_Window_Hooks();
    if (main != nullptr && windows.Bridge_Layout != nullptr) windows.Bridge_Layout(main->Peek_Client());
  };
  views.Main_View_Set_Debris_Mode = [](ClientViewClass* view, int32_t mode) {
    if (MainView* main = Main(view)) main->Set_Debris_Mode(mode);
  };
  views.Main_View_Set_Debris_Scale = [](ClientViewClass* view, float opacity) {
    if (MainView* main = Main(view)) main->Set_Debris_Opacity(opacity);
  };
  // Each frame before the nebula volumes: the stars on again, the backdrop override cleared.
  views.Main_View_Reset_Frame_Flags = [](ClientViewClass* view) {
    if (MainView* main = Main(view)) main->ShowStars = true;
  };
  // Null removes the sky object that Main_View_Show_Nebula set. The stars are not touched here, so
  // undoing a nebula takes this call and Main_View_Reset_Frame_Flags.
  views.Main_View_Refresh_Layer = [](ClientViewClass* view) {
    if (MainView* main = Main(view)) main->Set_Backdrop_Override(nullptr);
  };
  views.Main_View_Client_Type_Changed = [](ClientViewClass* view, int32_t old_type, int32_t new_type) {
    if (MainView* main = Main(view)) main->Change_Mode(old_type, new_type);
  };
  views.Main_View_Update_Cockpit = [](ClientViewClass* view) {
    MainView* main = Main(view);
    const MainViewWindowHooks& windows = Get_Main_View_Window_Hooks();
    // The order matters: the view is tested before its cockpit is asked for.
    if (main != nullptr && main->Get_Cockpit() != nullptr && windows.Update_Cockpit != nullptr)
      windows.Update_Cockpit(main->Get_Cockpit());
  };
  // False can also mean that there was no main view, cockpit or hook to ask; otherwise the answer
  // is the hook's own.
  views.Main_View_Clear_Cockpit_Waiting = [](ClientViewClass* view) {
    MainView* main = Main(view);
    const MainViewWindowHooks& windows = Get_Main_View_Window_Hooks();
    if (main == nullptr || main->Get_Cockpit() == nullptr || windows.Clear_Cockpit_Waiting == nullptr) return false;
    return windows.Clear_Cockpit_Waiting(main->Get_Cockpit());
  };
  views.Main_View_Set_Backdrop = [](ClientViewClass* view, int32_t base_asset) {
    if (MainView* main = Main(view)) main->Set_Backdrop(base_asset);
  };
  Set_Session_View_Hooks(views);

  SessionPacketHooks packets = Get_Session_Packet_Hooks();
  packets.Main_View_Peek_Top_Scene = [](ClientViewClass* view) -> SceneClass* {
    MainView* main = Main(view);
    return main != nullptr ? main->Get_Top_Scene() : nullptr;
  };
  // A hand-off: the terrain goes with the old sector.
  packets.Main_View_Release_Backdrop = [](ClientViewClass* view) {
    if (MainView* main = Main(view)) main->Remove_Land();
  };
  // The session's sector is unsigned and the view's is signed: numbers up to 2147483647 pass
  // unchanged, while 4294967295 would arrive as -1.
  packets.Main_View_Set_Sector = [](ClientViewClass* view, uint32_t sector) {
    if (MainView* main = Main(view)) main->Load_Sector(int(sector));
  };
  packets.Main_View_Set_Planet_Sector = &Set_Planet_Sector;
  packets.Main_View_Set_Gas_Giant_Sector = [](ClientViewClass* view, uint32_t sector) {
    if (MainView* main = Main(view)) main->Load_Gas_Giant(int(sector));
  };
  // Inside a nebula the view shows the nebula's sky object instead of its backdrop, without stars (the
  // frame's reset puts both back before the nebulae update). The view has one backdrop, so the room's
  // backdrop number (1 in a room, 2 between rooms) selects nothing further.
  packets.Main_View_Show_Nebula = [](ClientViewClass* view, RenderObjClass* sky, int32_t /*backdrop*/) {
    MainView* main = Main(view);
    // A null sky must stop here: passed on, it would clear the override, as
    // Main_View_Refresh_Layer does, and the stars would still go out.
    if (main == nullptr || sky == nullptr) return;
    main->Set_Backdrop_Override(sky);
    main->ShowStars = false;
  };
  Set_Session_Packet_Hooks(packets);
}

// Mirrors the installation entry by entry, so a hook added there needs its null here. Entries
// become null rather than returning to what they held before. Views are not deleted, so one that
// relies on Delete_View has to go first.
void Remove_Main_View_Hooks() {
  SessionViewHooks views = Get_Session_View_Hooks();
  views.Create_Main_View = nullptr;
  // This entry serves the loading and starbase views too, so they lose it along with the main
  // view.
  views.Delete_View = nullptr;
  views.Main_View_Add_Object = nullptr;
  views.Main_View_Remove_Object = nullptr;
  views.Main_View_Get_Target = nullptr;
  views.Main_View_Peek_Camera = nullptr;
  views.Main_View_Set_Camera = nullptr;
  views.Main_View_Peek_Scene = nullptr;
  views.Main_View_Show_Cockpit_Windows = nullptr;
  views.Main_View_Bridge_Layout = nullptr;
  views.Main_View_Set_Debris_Mode = nullptr;
  views.Main_View_Set_Debris_Scale = nullptr;
  views.Main_View_Reset_Frame_Flags = nullptr;
  views.Main_View_Refresh_Layer = nullptr;
  views.Main_View_Client_Type_Changed = nullptr;
  views.Main_View_Update_Cockpit = nullptr;
  views.Main_View_Clear_Cockpit_Waiting = nullptr;
  views.Main_View_Set_Backdrop = nullptr;
  Set_Session_View_Hooks(views);
  SessionPacketHooks packets = Get_Session_Packet_Hooks();
  packets.Main_View_Peek_Top_Scene = nullptr;
  packets.Main_View_Release_Backdrop = nullptr;
  packets.Main_View_Set_Sector = nullptr;
  packets.Main_View_Set_Planet_Sector = nullptr;
  packets.Main_View_Set_Gas_Giant_Sector = nullptr;
  packets.Main_View_Show_Nebula = nullptr;
  Set_Session_Packet_Hooks(packets);
}
