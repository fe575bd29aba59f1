/*
 * Turns a camera module's activation and deactivation into a signal emitted on one shared map.
 */
#include "app/Client/views/camera_module.h"

#include "app/Client/interface/signal_map.h"

void CameraModuleClass::Activate() { Emit_Signal(true); }

void CameraModuleClass::Deactivate() { Emit_Signal(false); }

void CameraModuleClass::Emit_Signal(bool active) {
  // The signal lives on the stack, so a listener must not keep its pointer.
  CameraModuleSignal signal;
  signal.Active = active;
  Get_Camera_Module_Signal_Map().Emit<CameraModuleClass, CameraModuleSignal>(static_cast<CameraModuleClass*>(this),
                                                                             &signal);
}

SignalMap& Get_Camera_Module_Signal_Map() {
  static SignalMap map;
  return map;
}
