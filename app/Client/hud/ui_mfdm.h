#pragma once
// The monitors of the multi-function display, the exchangeable views in its monitor area: the empty
// monitor (entry 0), the target's picture, and the extended context of the target (its panels are in
// ui_mfd_extended_context.h).

#include "app/Client/hud/ui_mfd_extended_context.h"
#include "engine/math/matrix3x4.h"

class CameraClass;
class ClientObjectClass;
class LightClass;
class MFDInterface;
class ProxyRObj;
class RenderObjClass;
class SceneClass;

class MFDPIPMonitorClass;
class MFDTargetMonitorClass;
class MFDContextMonitorClass;

class MFDMonitorClass {
 public:
  explicit MFDMonitorClass(MFDInterface* owner) : Owner(owner) {}
  virtual ~MFDMonitorClass() = default;
  virtual void Set_Target(ClientObjectClass* /*object*/) {}
  virtual void Activate() {}
  virtual void Deactivate() {}
  virtual void Update() {}
  virtual bool Is_Available() { return false; }
  // The monitor as one of its kinds, or null when it is not of that kind.
  virtual MFDPIPMonitorClass* As_PIP_Monitor() { return nullptr; }
  virtual MFDTargetMonitorClass* As_Target_Monitor() { return nullptr; }
  virtual MFDContextMonitorClass* As_Context_Monitor() { return nullptr; }
  MFDInterface* Peek_Owner() const { return Owner; }

 private:
  MFDInterface* Owner;
};

// A picture of one render object in a viewport over the display's "scanner_click" part, framed from the
// eye's side and lit by a light of its own (the sector's first light when the view has one). What it
// shows is its kind's Get_Object; the base shows nothing.
class MFDPIPMonitorClass : public MFDMonitorClass {
 public:
  explicit MFDPIPMonitorClass(MFDInterface* owner);
  ~MFDPIPMonitorClass() override;
  void Activate() override;
  void Deactivate() override;
  void Update() override;
  MFDPIPMonitorClass* As_PIP_Monitor() override { return this; }
  virtual RenderObjClass* Get_Object() const { return nullptr; }

  CameraClass* Peek_Camera() const { return Camera; }
  SceneClass* Peek_Scene() const { return Scene; }
  LightClass* Peek_Light() const { return Light; }
  RenderObjClass* Peek_Viewport_Object() const { return ViewportObj; }
  bool Is_Shown() const { return InView; }
  const Matrix3x4& Get_Eye() const { return Eye; }
  void Set_Eye(const Matrix3x4& eye) { Eye = eye; }

 private:
  CameraClass* Camera = nullptr;
  SceneClass* Scene = nullptr;
  Matrix3x4 Eye = Matrix3x4::Identity;
  RenderObjClass* ViewportObj = nullptr;
  float ViewportWidth = 0.0f;
  float ViewportHeight = 0.0f;
  LightClass* Light = nullptr;
  bool InView = false;
};

// The target's model in the picture, seen from the player's side.
class MFDTargetMonitorClass : public MFDPIPMonitorClass {
 public:
  explicit MFDTargetMonitorClass(MFDInterface* owner);
  ~MFDTargetMonitorClass() override;
  void Set_Target(ClientObjectClass* object) override;
  void Activate() override;
  void Update() override;
  bool Is_Available() override { return Get_Object() != nullptr; }
  MFDTargetMonitorClass* As_Target_Monitor() override { return this; }
  // The proxy that draws the target's model, or null while it shows none.
  RenderObjClass* Get_Object() const override;

 private:
  ProxyRObj* Proxy = nullptr;
};

class MFDContextMonitorClass : public MFDMonitorClass {
 public:
  using MFDMonitorClass::MFDMonitorClass;
  ~MFDContextMonitorClass() override;
  void Set_Target(ClientObjectClass* object) override;
  void Activate() override;
  void Deactivate() override;
  void Update() override;
  bool Is_Available() override { return Context != nullptr; }
  MFDContextMonitorClass* As_Context_Monitor() override { return this; }
  MFDExtendedContextClass* Peek_Context() const { return Context; }

 private:
  MFDExtendedContextClass* Context = nullptr;
};

