#pragma once
// The camera module: a placement step that a camera controller drives. Activation and deactivation are
// announced as a CameraModuleSignal through the camera modules' own signal map, with the module (as a
// CameraModuleClass) for sender.

#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

class SignalMap;
class SpaceClientClass;

struct CameraModuleSignal {
  bool Active = false;
};

class CameraModuleClass {
 public:
  explicit CameraModuleClass(SpaceClientClass* client) : Client(client) {}
  virtual ~CameraModuleClass() = default;
  CameraModuleClass(const CameraModuleClass&) = delete;
  CameraModuleClass& operator=(const CameraModuleClass&) = delete;

  // Emits the signal with Active true.
  virtual void Activate();
  // Writes the wanted camera into the outputs; the base leaves both as they are.
  virtual void Update(Vector3& /*position*/, Quaternion& /*orientation*/) {}
  // Emits the signal with Active false.
  virtual void Deactivate();

  SpaceClientClass* Peek_Client() const { return Client; }

 protected:
  void Emit_Signal(bool active);

  SpaceClientClass* Client;
};

// The camera modules' own map, built on first use and destroyed at exit.
SignalMap& Get_Camera_Module_Signal_Map();
