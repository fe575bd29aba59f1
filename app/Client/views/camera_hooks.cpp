#include "app/Client/views/camera_hooks.h"

#include <memory>
#include <unordered_map>

#include "app/Client/interface/signal_map.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/camctrl_cinematic.h"
#include "app/Client/views/camera_manager.h"
#include "app/Client/views/cammod_chase.h"

namespace {

// The space client's answer to the chase module's activation: the bridge display is laid out again.
class ChaseSignalListener {
 public:
  explicit ChaseSignalListener(SpaceClientClass* client) : Client(client) {}
  void On_Signal(CameraModuleSignal* /*signal*/, CameraModuleClass* /*module*/) {
    if (SessionMainView* view = Client->Peek_Main_View()) view->Bridge_Layout();
  }

 private:
  SpaceClientClass* Client;
};

}  // namespace

void Install_Camera_View_Hooks() {
  CameraControllerFactoryHooks factory = Get_Camera_Controller_Factory_Hooks();
  factory.Create_Controller = &Create_Cinematic_Camera_Controller;
  Set_Camera_Controller_Factory_Hooks(factory);
}

void Remove_Camera_View_Hooks() {
  CameraControllerFactoryHooks factory = Get_Camera_Controller_Factory_Hooks();
  factory.Create_Controller = nullptr;
  Set_Camera_Controller_Factory_Hooks(factory);
}

// ---- the session's operations on the camera manager ----

void CameraManagerClass::Set_Chase(float heading, float distance, float tilt, float elevation_offset, float fov,
                                   bool first_person) {
  Set_Chase_Y_Angle(heading);
  Set_Chase_Distance(distance);
  Set_Chase_X_Angle(tilt);
  Set_Chase_Elevation(elevation_offset);
  FOV = fov;
  Set_Chase_Hide_Object(first_person);
}

// Docking runs in silence (the docking message has faded the theme out); a passage through a stargate
// has the stargate music.
int32_t CameraManagerClass::Music_State() {
  if (State == STATE_DOCK) return 1;
  if (State == STATE_STARGATE) return 2;
  return 0;
}

void CameraManagerClass::Connect_Module_Signal(SpaceClientClass* client, bool connect) {
  if (client == nullptr) return;
  // One listener per client, kept while connected (the map owns only the callback).
  static std::unordered_map<SpaceClientClass*, std::unique_ptr<ChaseSignalListener>> listeners;
  std::unique_ptr<ChaseSignalListener>& listener = listeners[client];
  if (!listener) listener = std::make_unique<ChaseSignalListener>(client);
  const CameraModuleClass* sender = Peek_Chase_Module();
  SignalMap& map = Get_Camera_Module_Signal_Map();
  if (connect) {
    map.Connect<CameraModuleClass>(sender, listener.get(), &ChaseSignalListener::On_Signal);
  } else {
    map.Disconnect<CameraModuleClass>(sender, listener.get(), &ChaseSignalListener::On_Signal);
    listeners.erase(client);
  }
}

bool CameraManagerClass::Toggle_Follow_Tilt() {
  Set_Chase_Follow_Tilt(!Get_Chase_Follow_Tilt());
  return Get_Chase_Follow_Tilt();
}
