#include "app/Client/views/camera_hooks.h"

#include <memory>
#include <unordered_map>

#include "app/Client/interface/signal_map.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/session_hooks.h"
#include "app/Client/session/session_packet_hooks.h"
#include "app/Client/views/camctrl_cinematic.h"
#include "app/Client/views/camera_manager.h"
#include "app/Client/views/cammod_chase.h"
#include "app/Client/views/loadingview.h"

namespace {

// The space client's answer to the chase module's activation: the bridge display is laid out again.
class ChaseSignalListener {
 public:
  explicit ChaseSignalListener(SpaceClientClass* client) : Client(client) {}
  void On_Signal(CameraModuleSignal* /*signal*/, CameraModuleClass* /*module*/) {
    if (ClientViewClass* view = Client->Peek_Main_View()) SESSION_HOOK(View, Main_View_Bridge_Layout, (void)0, view);
  }

 private:
  SpaceClientClass* Client;
};

LoadingView* As_Loading_View(ClientViewClass* view) { return dynamic_cast<LoadingView*>(view); }

void Connect_Module_Signal(CameraManagerClass* manager, SpaceClientClass* client, bool connect) {
  if (manager == nullptr || client == nullptr) return;
  // One listener per client, kept for the process (the map owns only the callback).
  static std::unordered_map<SpaceClientClass*, std::unique_ptr<ChaseSignalListener>> listeners;
  std::unique_ptr<ChaseSignalListener>& listener = listeners[client];
  if (!listener) listener = std::make_unique<ChaseSignalListener>(client);
  const CameraModuleClass* sender = manager->Peek_Chase_Module();
  SignalMap& map = Get_Camera_Module_Signal_Map();
  if (connect) {
    map.Connect<CameraModuleClass>(sender, listener.get(), &ChaseSignalListener::On_Signal);
  } else {
    map.Disconnect<CameraModuleClass>(sender, listener.get(), &ChaseSignalListener::On_Signal);
    listeners.erase(client);
  }
}

}  // namespace

void Install_Camera_View_Hooks() {
  CameraControllerFactoryHooks factory = Get_Camera_Controller_Factory_Hooks();
  factory.Create_Controller = &Create_Cinematic_Camera_Controller;
  Set_Camera_Controller_Factory_Hooks(factory);
  SessionViewHooks views = Get_Session_View_Hooks();
  views.Create_Loading_View = [](ClientTask* task) -> ClientViewClass* { return new LoadingView(task); };
  views.Is_Loading_View_Active = [](ClientViewClass* view) {
    LoadingView* loading = As_Loading_View(view);
    return loading != nullptr && loading->Is_Active();
  };
  views.Draw_Loading_View = [](ClientViewClass* view) {
    if (LoadingView* loading = As_Loading_View(view)) loading->Render(false);
  };
  views.Reset_Loading_View = [](ClientViewClass* view) {
    if (LoadingView* loading = As_Loading_View(view)) loading->Prepare_Plain();
  };
  views.Create_Camera_Manager = [](SpaceClientClass* client) { return new CameraManagerClass(client); };
  views.Delete_Camera_Manager = [](CameraManagerClass* manager) { delete manager; };
  views.Camera_Add_Request = [](CameraManagerClass* manager, int32_t request) {
    if (manager != nullptr) manager->Add_Request(request);
  };
  views.Camera_Update = [](CameraManagerClass* manager) {
    if (manager != nullptr) manager->Update();
  };
  views.Camera_Set_Chase = [](CameraManagerClass* manager, float heading, float distance, float tilt,
                              float elevation_offset, float fov, bool first_person) {
    if (manager == nullptr) return;
    manager->Set_Chase_Y_Angle(heading);
    manager->Set_Chase_Distance(distance);
    manager->Set_Chase_X_Angle(tilt);
    manager->Set_Chase_Elevation(elevation_offset);
    manager->FOV = fov;
    manager->Set_Chase_Hide_Object(first_person);
  };
  // No camera state asks for music of its own.
  views.Camera_Music_State = [](CameraManagerClass*) -> int32_t { return 0; };
  views.Camera_Connect_Module_Signal = &Connect_Module_Signal;
  views.Camera_Get_State = [](CameraManagerClass* manager) -> int32_t {
    return manager != nullptr ? manager->Get_State() : 0;
  };
  views.Camera_Is_Engine_Override = [](CameraManagerClass* manager) {
    return manager != nullptr && manager->Is_Engine_Override();
  };
  Set_Session_View_Hooks(views);

  SessionPacketHooks packets = Get_Session_Packet_Hooks();
  packets.Start_Loading_View = [](ClientViewClass* view, const char* source_sector, const char* source_system,
                                  const char* name, const char* system) {
    if (LoadingView* loading = As_Loading_View(view)) loading->Prepare(source_sector, source_system, name, system);
  };
  packets.Stop_Loading_View = [](ClientViewClass* view) {
    if (LoadingView* loading = As_Loading_View(view)) loading->Clear();
  };
  Set_Session_Packet_Hooks(packets);
}

void Remove_Camera_View_Hooks() {
  CameraControllerFactoryHooks factory = Get_Camera_Controller_Factory_Hooks();
  factory.Create_Controller = nullptr;
  Set_Camera_Controller_Factory_Hooks(factory);
  SessionViewHooks views = Get_Session_View_Hooks();
  views.Create_Loading_View = nullptr;
  views.Is_Loading_View_Active = nullptr;
  views.Draw_Loading_View = nullptr;
  views.Reset_Loading_View = nullptr;
  views.Create_Camera_Manager = nullptr;
  views.Delete_Camera_Manager = nullptr;
  views.Camera_Add_Request = nullptr;
  views.Camera_Update = nullptr;
  views.Camera_Set_Chase = nullptr;
  views.Camera_Music_State = nullptr;
  views.Camera_Connect_Module_Signal = nullptr;
  views.Camera_Get_State = nullptr;
  views.Camera_Is_Engine_Override = nullptr;
  Set_Session_View_Hooks(views);
  SessionPacketHooks packets = Get_Session_Packet_Hooks();
  packets.Start_Loading_View = nullptr;
  packets.Stop_Loading_View = nullptr;
  Set_Session_Packet_Hooks(packets);
}
