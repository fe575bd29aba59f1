/*
 * Draws a view's interfaces in a chosen stacking order and keeps the view's scenes, cameras,
 * tooltip and dialog box. Render objects entering an interface scene are also registered with its
 * sort list, and a scoped guard switches that list's current interface for as long as the guard
 * lives. The view's Render draws the interface scene first, in two steps, then the top scene. Init
 * builds these parts; Shutdown lets them go, except the interface camera, which the destructor
 * drops.
 */
#include "app/Client/interface/interface_scene.h"

#include "Qflib/profile.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/tooltip.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

// ---- scene ----

InterfaceSceneClass* As_Interface_Scene(SceneClass* scene) {
  // The cast rests on the scene id alone, so a class that does not derive from InterfaceSceneClass
  // must not return SCENE_ID_INTERFACE.
  return scene != nullptr && scene->Get_Scene_ID() == SCENE_ID_INTERFACE ? static_cast<InterfaceSceneClass*>(scene)
                                                                         : nullptr;
}

void InterfaceSceneClass::Add_Render_Object(RenderObjClass* obj) {
  SceneClass::Add_Render_Object(obj);
  if (obj != nullptr) SortList.Register_Render_Object(obj);
}

void InterfaceSceneClass::Remove_Render_Object(RenderObjClass* obj) {
  SceneClass::Remove_Render_Object(obj);
  if (obj != nullptr) SortList.Unregister_Render_Object(obj);
}

void InterfaceSceneClass::Customized_Render(RenderContextClass& context) {
  if (REPORT_IF(!InsideRenderWithPIPScenes)) return;
  // During the second step the sort list does the drawing, so a render of this scene that arrives
  // here must not submit its objects again.
  if (SecondPass) return;
  SceneClass::Customized_Render(context);
}

void InterfaceSceneClass::Render_With_PIP(CameraClass* camera) {
  InsideRenderWithPIPScenes = true;
  // The list has to be installed before the engine render and stay so until Render_Interfaces is
  // done, because both steps work with it.
  QF3D::Set_Static_Sort_List(&SortList);
  SecondPass = false;
  QF3D::Render(this, camera, false, false);
  SecondPass = true;
  // This reference keeps the scene, and the sort list inside it, alive through the second step. It
  // is released as the very last statement because that may delete the scene, after which no
  // member may be touched.
  Add_Ref();
  SortList.Render_Interfaces(this, camera);
  QF3D::Reset_Static_Sort_List();
  SecondPass = false;
  InsideRenderWithPIPScenes = false;
  Release_Ref();
}

// ---- the guard ----

LocalInterfaceSort::LocalInterfaceSort(InterfaceClass* ui) {
  InterfaceClass* owner = ui != nullptr ? ui->Get_Sort_Owner() : nullptr;
  if (REPORT_IF(!owner)) return;
  InterfaceSceneClass* scene = As_Interface_Scene(owner->Get_Scene());
  if (scene == nullptr) return;
  SortList = scene->Get_Sort_List();
  // Modes 1 and 2 pick the front and back lists; mode 0 files objects under the owner itself. An
  // unknown mode asserts and is then handled like mode 0.
  switch (owner->Get_Sort_Mode()) {
    case 1: Previous = SortList->Set_Current_To_Front(); break;
    case 2: Previous = SortList->Set_Current_To_Back(); break;
    default: {
      const bool known_mode = owner->Get_Sort_Mode() == 0;
      G_ASSERT(known_mode);
      Previous = SortList->Set_Current_Interface(owner);
    }
  }
  Changed = true;
}

void LocalInterfaceSort::From_Scene(InterfaceSceneClass* scene, bool front) {
  if (REPORT_IF(!scene)) return;
  SortList = scene->Get_Sort_List();
  Previous = front ? SortList->Set_Current_To_Front() : SortList->Set_Current_To_Back();
  Changed = true;
}

LocalInterfaceSort::LocalInterfaceSort(InterfaceSceneClass* scene, bool front) { From_Scene(scene, front); }

LocalInterfaceSort::LocalInterfaceSort(SceneClass* scene, bool front) {
  if (REPORT_IF(!scene)) return;
  if (REPORT_IF(scene->Get_Scene_ID() != SCENE_ID_INTERFACE)) return;
  From_Scene(static_cast<InterfaceSceneClass*>(scene), front);
}

LocalInterfaceSort::LocalInterfaceSort(ViewClass* view, bool front) {
  if (REPORT_IF(!view)) return;
  // A scene of another kind becomes null here, which From_Scene reports, leaving the guard without
  // effect.
  From_Scene(As_Interface_Scene(view->Get_Interface_Scene()), front);
}

LocalInterfaceSort::LocalInterfaceSort(RenderObjClass* object) {
  // Get_Scene adds a reference; the holder drops it when the guard ends.
  if (object != nullptr) ObjectScene = RefPtr<SceneClass>::Adopt(object->Get_Scene());
  SceneClass* scene = ObjectScene.Peek();
  if (REPORT_IF(!scene)) return;
  if (REPORT_IF(scene->Get_Scene_ID() != SCENE_ID_INTERFACE)) return;
  SortList = static_cast<InterfaceSceneClass*>(scene)->Get_Sort_List();
  Previous = SortList->Set_Current_Interface(SortList->Find_Interface_Of(object));
  Changed = true;
}

LocalInterfaceSort::~LocalInterfaceSort() {
  // Changed, not Previous, decides whether to restore, so a null Previous is put back too. Guards
  // on one list must end in reverse order: if A is current, guard one sets B and guard two sets C,
  // then ending two gives B and ending one gives A.
  if (Changed) SortList->Set_Current_Interface(Previous);
}

// ---- the user-interface view ----

UIViewClass::UIViewClass(void* owner, unsigned camera_mode) : Owner(owner), CameraMode(camera_mode) {}

UIViewClass::~UIViewClass() {
  // Inside a destructor this call reaches UIViewClass::Shutdown, not an override in a derived
  // class.
  if (InterfaceScene != nullptr || TopScene != nullptr) Shutdown();
  if (InterfaceCamera != nullptr) InterfaceCamera->Release_Ref();
}

bool UIViewClass::Init() {
  Manager = std::make_unique<GadgetListManager>();
  TopScene = new SceneClass;
  TopScene->Set_Fog_Enable(false);
  InterfaceScene = new InterfaceSceneClass;
  InterfaceScene->Set_Fog_Enable(false);
  TopCamera = new CameraClass;
  InterfaceCamera = new CameraClass;
  // Both cameras must exist by now, since the view extents are computed from the interface camera.
  Setup_Cameras();
  ToolTip = new ToolTipClass(this);
  // The layer takes the scene and camera pointers, so the dialog box can only be made after them.
  DialogBox = new DialogBoxClass(this, LayerClass(InterfaceScene, InterfaceCamera));
  DialogBox->Register_Self();
  // Skipped when the dialog box already names this view, so it is not added twice.
  if (DialogBox->Get_View() != this) Add_Interface(DialogBox);
  return true;
}

void UIViewClass::Think() {
  if (ToolTip != nullptr) ToolTip->Update();
  ViewClass::Think();
}

void UIViewClass::Setup_Cameras() {
  struct CameraSetup {
    float MinX, MinY, MaxX, MaxY, Z, Near, Far;
    // The part of the depth buffer the camera's pictures take.
    float DepthMin = 0.0f, DepthMax = 1.0f;
  };
  const CameraSetup top_default{-1, -1, 1, 1, 1, 0.1f, 10};
  const CameraSetup top_mode5{-1, -1, 1, 1, 1, 1, 3000};
  const CameraSetup ui_mode0{-1, -0.75f, 1, 0.75f, 320, 300, 1000};
  const CameraSetup ui_mode1{-1, -1, 1, 1, 1, 0.1f, 10};
  // The front end's: its screens lie in the front half of the depth buffer, before the figures of the
  // character view's front scene (0.25 to 0.5) and everything of its main scene (0.5 to 1), which are
  // drawn before the screens into the same depth buffer. A box or a panel is then never cut by a figure
  // standing behind it.
  const CameraSetup ui_mode2{-0.5f, -0.375f, 0.5f, 0.375f, 640, 100, 2000, 0.0f, 0.5f};
  const CameraSetup ui_mode3{-1, -0.75f, 1, 0.75f, 320, 1, 800};
  auto apply = [](CameraClass* camera, const CameraSetup& s) {
    camera->Set_View_Plane(Vector2(s.MinX, s.MinY), Vector2(s.MaxX, s.MaxY));
    camera->Set_Position(Vector3(0, 0, s.Z));
    camera->Set_Clip_Planes(s.Near, s.Far);
    camera->Set_Depth_Range(s.DepthMin, s.DepthMax);
  };
  // Modes above 6 leave the cameras' own settings alone, yet the extents below are still read from
  // them. Modes 3 to 6 share ui_mode3, and mode 5 differs only in its top camera.
  if (CameraMode <= 6 && TopCamera != nullptr && InterfaceCamera != nullptr) {
    apply(TopCamera, CameraMode == 5 ? top_mode5 : top_default);
    const CameraSetup* ui = &ui_mode3;
    if (CameraMode == 0) ui = &ui_mode0;
    else if (CameraMode == 1) ui = &ui_mode1;
    else if (CameraMode == 2) ui = &ui_mode2;
    apply(InterfaceCamera, *ui);
  }
  if (REPORT_IF(!InterfaceCamera)) {
    Extents[0] = Extents[1] = -1.0f;
    Extents[2] = Extents[3] = 1.0f;
    return;
  }
  // The view plane sits at unit distance; scaled by the camera's distance from the layout plane it spans
  // the interface units.
  Vector2 minimum, maximum;
  InterfaceCamera->Update_Frustum();
  InterfaceCamera->Get_View_Plane(minimum, maximum);
  const float scale = InterfaceCamera->Get_Position().z;
  // Mode 0 has x from -1 to 1, y from -0.75 to 0.75 and distance 320, giving -320..320 by
  // -240..240. Mode 2 halves the plane but doubles the distance, so it gives the same units.
  Extents[0] = minimum.x * scale;
  Extents[1] = minimum.y * scale;
  Extents[2] = maximum.x * scale;
  Extents[3] = maximum.y * scale;
}

void UIViewClass::Get_View_Extents(Vector2& minimum, Vector2& maximum) const {
  minimum = Vector2(Extents[0], Extents[1]);
  maximum = Vector2(Extents[2], Extents[3]);
}

void UIViewClass::Screen_To_View(const Vector2& screen, Vector2* view) const {
  if (REPORT_IF(!view)) return;
  view->x = (Extents[2] - Extents[0]) * screen.x + Extents[0];
  // The factor is negative because y turns over: with extents of 320 by 240, screen (0.25, 0.25)
  // becomes (-160, 120), and screen y 0 lands on the top edge, 240.
  view->y = (Extents[1] - Extents[3]) * screen.y + Extents[3];
}

bool UIViewClass::Add_PIP_Scene(SceneClass* scene, CameraClass* camera, float budget, int level) {
  // There is no sort list before Init or after Shutdown, so the call fails quietly.
  if (InterfaceScene == nullptr) return false;
  return InterfaceScene->Get_Sort_List()->Add_PIP_Scene(scene, camera, budget, level);
}

bool UIViewClass::Has_PIP_Scene(SceneClass* scene) const {
  return InterfaceScene != nullptr && InterfaceScene->Get_Sort_List()->Has_PIP_Scene(scene);
}

bool UIViewClass::Remove_PIP_Scene(SceneClass* scene) {
  if (InterfaceScene == nullptr) return false;
  return InterfaceScene->Get_Sort_List()->Remove_PIP_Scene(scene);
}

void UIViewClass::Render(bool clear) {
  ProfileScopeClass scope("UIViewClass::Render");
  QF3D::Begin_Render(clear, true, Vector3(0, 0, 0));
  if (InterfaceScene != nullptr && InterfaceCamera != nullptr) {
    InterfaceScene->Visibility_Check(InterfaceCamera);
    if (TopScene != nullptr && TopCamera != nullptr) TopScene->Visibility_Check(TopCamera);
    InterfaceScene->Render_With_PIP(InterfaceCamera);
  }
  // Drawn after the interface scene, within the same Begin_Render and End_Render pair.
  if (TopScene != nullptr && TopCamera != nullptr) QF3D::Render(TopScene, TopCamera);
  QF3D::End_Render(true);
}

void UIViewClass::Shutdown() {
  // The base class shuts down while the scenes, cameras and dialog box still exist. The dialog box
  // goes before the scene and camera its layer was built from.
  ViewClass::Shutdown();
  if (DialogBox != nullptr) {
    DialogBox->Deactivate();
    DialogBox->Release_Ref();
    DialogBox = nullptr;
  }
  delete ToolTip;
  ToolTip = nullptr;
  if (TopScene != nullptr) TopScene->Release_Ref();
  if (InterfaceScene != nullptr) InterfaceScene->Release_Ref();
  if (TopCamera != nullptr) TopCamera->Release_Ref();
  // Cleared pointers make a second Shutdown skip these releases and tell the destructor that the
  // work is done.
  TopScene = nullptr;
  InterfaceScene = nullptr;
  TopCamera = nullptr;
}
