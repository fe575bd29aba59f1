// The cockpit's place in the program: the main view builds it and updates it, the target display and the
// target requests follow the server's target.

#include "app/Client/hud/ui_cpit.h"

#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/ui_scan.h"
#include "app/Client/hud/verbmanager.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/main_view_target.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/mainview_windows.h"

namespace {

// The chain stops at the first null or foreign type: a null view, a view that is no MainView, or a
// main view whose cockpit is missing or of another class all give null. The hooks below that start
// from a view or a client depend on this and test only the final pointer.
CockpitInterface* Cockpit_Of(ClientViewClass* view) {
  auto* main = dynamic_cast<MainView*>(view);
  return main != nullptr ? dynamic_cast<CockpitInterface*>(main->Get_Cockpit()) : nullptr;
}

CockpitInterface* Cockpit_Of_Client(SpaceClientClass* client) {
  return client != nullptr ? Cockpit_Of(client->Peek_Main_View()) : nullptr;
}

}  // namespace

CockpitInterface* Find_Cockpit(SpaceClientClass* client) { return Cockpit_Of_Client(client); }

void Install_Cockpit_Hooks() {
  // Each hook table is fetched, changed in its cockpit entries and stored again, so entries set by
  // other modules keep their values. Building a fresh table here would wipe them.
  MainViewWindowHooks windows = Get_Main_View_Window_Hooks();
  windows.Create_Cockpit = [](MainView* view, const LayerClass& layer) -> InterfaceClass* {
    auto* cockpit = new CockpitInterface(view, layer);
    // The layout is loaded before the pointer is handed out, so the main view receives a cockpit
    // that has already been through Load_Layout.
    cockpit->Load_Layout();
    return cockpit;
  };
  windows.Update_Cockpit = [](InterfaceClass* cockpit) {
    if (auto* c = dynamic_cast<CockpitInterface*>(cockpit)) c->Update();
  };
  windows.Clear_Cockpit_Waiting = [](InterfaceClass* cockpit) {
    auto* c = dynamic_cast<CockpitInterface*>(cockpit);
    // False covers two cases, no cockpit at all and a cockpit whose Clear_Waiting returned false;
    // the caller cannot tell them apart.
    return c != nullptr && c->Clear_Waiting();
  };
  windows.Peek_Cockpit_Shortcut_Bar = [](InterfaceClass* cockpit) -> InterfaceClass* {
    auto* c = dynamic_cast<CockpitInterface*>(cockpit);
    return c != nullptr ? c->Peek_Shortcut_Bar() : nullptr;
  };
  Set_Main_View_Window_Hooks(windows);

  MainViewTargetHooks target = Get_Main_View_Target_Hooks();
  target.Get_Shown_Target = [](ClientViewClass* view, ClientObjectClass** shown) {
    CockpitInterface* cockpit = Cockpit_Of(view);
    // On false *shown is left untouched, so the caller must read it only after true.
    if (cockpit == nullptr || cockpit->Peek_Scanner() == nullptr) return false;
    *shown = cockpit->Get_Current_Target();
    return true;
  };
  target.Show_Target = [](ClientViewClass* view, ClientObjectClass* object, const char* threat, const char* sound,
                          int32_t level) {
    CockpitInterface* cockpit = Cockpit_Of(view);
    // Without a cockpit or a scanner the call is dropped; nothing is kept for a later cockpit.
    if (cockpit != nullptr && cockpit->Peek_Scanner() != nullptr) cockpit->Peek_Scanner()->Show_Target(object, threat, sound, level);
  };
  target.Clear_Targeting_Pending = [](SpaceClientClass* client) {
    CockpitInterface* cockpit = Cockpit_Of_Client(client);
    if (cockpit == nullptr || cockpit->Peek_Target_Finder() == nullptr) return false;
    cockpit->Peek_Target_Finder()->Clear_Request_Sent();
    return true;
  };
  Set_Main_View_Target_Hooks(target);

  RadarConsumerHooks radar = Get_Radar_Consumer_Hooks();
  radar.Target_Request_Pending = [](SpaceClientClass* client, bool* pending) {
    CockpitInterface* cockpit = Cockpit_Of_Client(client);
    // The result says whether there was a target finder to ask, and the answer itself goes to
    // *pending. False therefore does not mean that no request is pending.
    if (cockpit == nullptr || cockpit->Peek_Target_Finder() == nullptr) return false;
    *pending = cockpit->Peek_Target_Finder()->Is_Request_Sent();
    return true;
  };
  Set_Radar_Consumer_Hooks(radar);
}

// Clears exactly the entries that Install_Cockpit_Hooks sets. Keep the two functions in step: an
// entry added there and forgotten here would go on being called after removal.
void Remove_Cockpit_Hooks() {
  MainViewWindowHooks windows = Get_Main_View_Window_Hooks();
  windows.Create_Cockpit = nullptr;
  windows.Update_Cockpit = nullptr;
  windows.Clear_Cockpit_Waiting = nullptr;
  windows.Peek_Cockpit_Shortcut_Bar = nullptr;
  Set_Main_View_Window_Hooks(windows);

  MainViewTargetHooks target = Get_Main_View_Target_Hooks();
  target.Get_Shown_Target = nullptr;
  target.Show_Target = nullptr;
  target.Clear_Targeting_Pending = nullptr;
  Set_Main_View_Target_Hooks(target);

  RadarConsumerHooks radar = Get_Radar_Consumer_Hooks();
  radar.Target_Request_Pending = nullptr;
  Set_Radar_Consumer_Hooks(radar);
}
