/*
 * Keeps a background object in the scene and moves it along with the camera. A backdrop is the
 * normal object and an override takes its place while set; each is held with a reference. Objects
 * enter the scene only while the interface is active.
 */
#include "app/Client/world/backint.h"

#include "app/Client/world/main_view_access.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/nullobj.h"
#include "engine/core/scene.h"

BackgroundInterface::BackgroundInterface(ViewClass* view, MainViewInterface* main_view, SceneClass* parent)
    : InterfaceClass(view), MainView(main_view), Parent(parent) {}

BackgroundInterface::~BackgroundInterface() {
  if (Is_Active()) Hide(Peek_Shown());
  if (Backdrop != nullptr) Backdrop->Release_Ref();
  if (Override != nullptr) Override->Release_Ref();
  Backdrop = Override = nullptr;
}

// An empty object serves as backdrop until a real one is set. Set_Backdrop takes its own
// reference, so the one from creation is released here.
void BackgroundInterface::Init() {
  auto* placeholder = new NullRenderObjClass;
  Set_Backdrop(placeholder);
  placeholder->Release_Ref();
}

void BackgroundInterface::Show(RenderObjClass* object) {
  if (object != nullptr && Parent != nullptr) object->Add(Parent);
}

void BackgroundInterface::Hide(RenderObjClass* object) {
  if (object != nullptr && object->Peek_Scene() != nullptr) object->Remove();
}

void BackgroundInterface::Activate() {
  InterfaceClass::Activate();
  // Asked again after the base call, so nothing is shown if activation did not take effect.
  if (Is_Active()) Show(Peek_Shown());
}

void BackgroundInterface::Deactivate() {
  Hide(Peek_Shown());
  InterfaceClass::Deactivate();
}

void BackgroundInterface::Update() {
  if (MainView == nullptr) {
    Fail_If_Reported("!Get_View()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  CameraClass* camera = MainView->Get_Camera();
  if (camera == nullptr) {
    Fail_If_Reported("!camera", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // Following the camera's position keeps the background at the same distance however far the
  // camera travels; its rotation is left alone.
  if (RenderObjClass* shown = Peek_Shown()) shown->Set_Position(camera->Get_Position());
}

void BackgroundInterface::Set_Backdrop(RenderObjClass* object) {
  if (object == nullptr) {
    G_Assert_Failed("robj", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  object->Add_Ref();  // first, in case the object is the backdrop already
  if (Backdrop != nullptr) {
    if (Is_Active() && Override == nullptr) Hide(Backdrop);
    Backdrop->Release_Ref();
  }
  Backdrop = object;
  // Under an override the new backdrop is only stored; it appears when the override is removed.
  if (Is_Active() && Override == nullptr) Show(Backdrop);
}

void BackgroundInterface::Set_Override(RenderObjClass* object) {
  if (object != nullptr) {
    // Taken before the old override is released, so setting the same object again cannot destroy
    // it.
    object->Add_Ref();
    if (Override != nullptr) {
      if (Is_Active()) Hide(Override);
      Override->Release_Ref();
    } else if (Is_Active()) {
      Hide(Backdrop);
    }
    Override = object;
    if (Is_Active()) Show(Override);
    return;
  }
  if (Override == nullptr) return;
  if (Is_Active()) {
    Hide(Override);
    Show(Backdrop);
  }
  Override->Release_Ref();
  Override = nullptr;
}
