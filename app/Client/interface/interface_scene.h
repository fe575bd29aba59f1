#pragma once
// The interface scene of a user-interface view, the scoped guard that says which interface the render objects
// created meanwhile belong to, and the user-interface view itself.

#include <memory>

#include "Qflib/ref_ptr.h"
#include "app/Client/interface/interface_sort_list.h"
#include "app/Client/interface/interface_view.h"
#include "engine/core/scene.h"

class CameraClass;
class ToolTipClass;
struct Vector2;

constexpr int SCENE_ID_INTERFACE = 0x10000;

// Draws the interfaces' render objects in the order of its sort list. Rendered only through
// Render_With_PIP: a direct engine render of it is refused.
class InterfaceSceneClass : public SceneClass {
 public:
  InterfaceSceneClass() = default;
  int Get_Scene_ID() const override { return SCENE_ID_INTERFACE; }
  void Add_Render_Object(RenderObjClass* obj) override;
  void Remove_Render_Object(RenderObjClass* obj) override;
  void Render_With_PIP(CameraClass* camera);
  InterfaceStaticSortList* Get_Sort_List() { return &SortList; }

 protected:
  void Customized_Render(RenderContextClass& context) override;

 private:
  bool InsideRenderWithPIPScenes = false;
  bool SecondPass = false;
  InterfaceStaticSortList SortList;
};

// The interface scene behind a scene pointer, when it is one.
InterfaceSceneClass* As_Interface_Scene(SceneClass* scene);

class LocalInterfaceSort {
 public:
  explicit LocalInterfaceSort(InterfaceClass* ui);
  LocalInterfaceSort(InterfaceSceneClass* scene, bool front);
  LocalInterfaceSort(SceneClass* scene, bool front);
  LocalInterfaceSort(ViewClass* view, bool front);
  explicit LocalInterfaceSort(RenderObjClass* object);
  ~LocalInterfaceSort();
  LocalInterfaceSort(const LocalInterfaceSort&) = delete;
  LocalInterfaceSort& operator=(const LocalInterfaceSort&) = delete;

 private:
  void From_Scene(InterfaceSceneClass* scene, bool front);
  // The scene of a render object, held while the guard uses its sort list.
  RefPtr<SceneClass> ObjectScene;
  InterfaceStaticSortList* SortList = nullptr;
  InterfaceClass* Previous = nullptr;
  bool Changed = false;
};

class UIViewClass : public ViewClass {
 public:
  explicit UIViewClass(void* owner = nullptr, unsigned camera_mode = 0);
  ~UIViewClass() override;

  bool Init() override;
  void Render(bool clear) override;
  void Shutdown() override;
  void Think() override;
  virtual void Setup_Cameras();

  GadgetListManager* Get_Gadget_Manager() override { return Manager.get(); }
  SceneClass* Get_Interface_Scene() override { return InterfaceScene; }
  CameraClass* Get_Interface_Camera() override { return InterfaceCamera; }
  SceneClass* Get_Top_Scene() { return TopScene; }
  CameraClass* Get_Top_Camera() { return TopCamera; }
  void* Get_Owner() const { return Owner; }
  // The view's tooltip window and dialog box, made by Init and released by Shutdown.
  ToolTipClass* Get_Tool_Tip() const { return ToolTip; }
  InterfaceClass* Get_Dialog_Box() const { return DialogBox; }

  void Get_View_Extents(Vector2& minimum, Vector2& maximum) const;
  // Screen fractions (y down) to interface units (y up).
  void Screen_To_View(const Vector2& screen, Vector2* view) const;
  bool Add_PIP_Scene(SceneClass* scene, CameraClass* camera, float budget, int level);
  bool Remove_PIP_Scene(SceneClass* scene);
  bool Has_PIP_Scene(SceneClass* scene) const;

 private:
  void* Owner;
  unsigned CameraMode;
  InterfaceSceneClass* InterfaceScene = nullptr;
  CameraClass* InterfaceCamera = nullptr;
  SceneClass* TopScene = nullptr;
  CameraClass* TopCamera = nullptr;
  std::unique_ptr<GadgetListManager> Manager;
  ToolTipClass* ToolTip = nullptr;
  InterfaceClass* DialogBox = nullptr;
  float Extents[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
};
