#pragma once
// BackgroundInterface: the sector's backdrop (a sky sphere or box around the camera) in the main
// view's backdrop scene, centred on the camera every frame. The main view gives it the sector's
// backdrop and, for special moments, an override shown instead until it is cleared. Only the shown
// object (the override when set, else the backdrop) is in the scene while the interface is active.

#include "app/Client/interface/interface_view.h"

class MainViewInterface;
class RenderObjClass;
class SceneClass;

class BackgroundInterface : public InterfaceClass {
 public:
  // view: the view the interface belongs to; main_view: where the camera comes from; parent: the
  // backdrop scene.
  BackgroundInterface(ViewClass* view, MainViewInterface* main_view, SceneClass* parent);

  // The backdrop becomes an empty placeholder object named "NULL".
  virtual void Init();
  void Activate() override;
  void Deactivate() override;
  // Each frame while active: the shown object to the camera's position.
  virtual void Update();
  void Think() override { Update(); }
  virtual void Set_Backdrop(RenderObjClass* object);
  virtual void Set_Override(RenderObjClass* object);

  RenderObjClass* Peek_Backdrop() const { return Backdrop; }
  RenderObjClass* Peek_Override() const { return Override; }
  RenderObjClass* Peek_Shown() const { return Override != nullptr ? Override : Backdrop; }

 protected:
  ~BackgroundInterface() override;

 private:
  void Show(RenderObjClass* object);
  static void Hide(RenderObjClass* object);

  MainViewInterface* MainView;
  SceneClass* Parent;
  RenderObjClass* Backdrop = nullptr;
  RenderObjClass* Override = nullptr;
};
