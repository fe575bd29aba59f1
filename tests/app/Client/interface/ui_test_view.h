#pragma once
// A user-interface view for interface tests: a gadget manager and an interface scene of its own.

#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/interface_view.h"
#include "engine/core/scene.h"

class UITestView : public ViewClass {
 public:
  UITestView() : Scene(new SceneClass) {}
  ~UITestView() override {
    Shutdown();
    Scene->Release_Ref();
  }
  GadgetListManager* Get_Gadget_Manager() override { return &Manager; }
  SceneClass* Get_Interface_Scene() override { return Scene; }
  GadgetListManager Manager;
  SceneClass* Scene;
};
