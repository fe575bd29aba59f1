#pragma once
// The interface scene's sort list: render objects are parked per screen by sort level while the interface
// scene renders, then drawn screen by screen, back to front, each from its highest level to its lowest, with
// the screen's picture-in-picture scenes drawn between its levels.
//
// Drawing goes through two replaceable steps (InterfacePassHooks): a pass that draws a list's level range
// through the engine, and the drawing of a picture-in-picture scene. The level-of-detail budget of those
// scenes is summed here; distributing it is the engine's, once its optimizer exists.

#include <unordered_map>
#include <vector>

#include "Qflib/refcount.h"
#include "engine/core/sortlist.h"

class CameraClass;
class InterfaceClass;
class RenderObjClass;
class SceneClass;
class InterfaceRenderListClass;

struct PIPSceneEntry {
  InterfaceRenderListClass* List;
  SceneClass* Scene;
  CameraClass* Camera;
  float Budget;
  int Level;
};

// The parked objects of one screen (or of the front or back list, which have no interface).
class InterfaceRenderListClass : public StaticSortListClass, public RefCountedClass {
 public:
  static constexpr unsigned MAX_SORT_LEVEL = 32;
  explicit InterfaceRenderListClass(InterfaceClass* owner) : Interface(owner) {}
  ~InterfaceRenderListClass() override;

  void Add_To_List(RenderObjClass* obj, unsigned level) override;
  // Draws and empties the levels of the current range, highest first.
  void Render_And_Clear(RenderContextClass& context) override;
  void Set_Level_Range(unsigned low, unsigned high) {
    RangeLow = low;
    RangeHigh = high;
  }

  InterfaceClass* Interface;
  std::vector<PIPSceneEntry*> PIPs;  // descending level, newest first among equals
  int Position = 0;
  unsigned MinLevel = MAX_SORT_LEVEL;
  unsigned MaxLevel = 0;

 private:
  std::vector<RenderObjClass*> Levels[MAX_SORT_LEVEL + 1];
  unsigned RangeLow = 1;
  unsigned RangeHigh = MAX_SORT_LEVEL;
};

struct InterfacePassHooks {
  // Draws the list's current level range with the camera: an engine pass with the list as the static sort
  // list, clearing nothing.
  void (*Run_Pass)(InterfaceRenderListClass* list, SceneClass* scene, CameraClass* camera) = nullptr;
  // Draws a picture-in-picture scene with its camera, clearing depth only.
  void (*Draw_PIP)(SceneClass* scene, CameraClass* camera, float budget) = nullptr;
};
// Null entries restore the engine's own steps.
void Set_Interface_Pass_Hooks(const InterfacePassHooks& hooks);
const InterfacePassHooks& Get_Interface_Pass_Hooks();

class InterfaceStaticSortList : public StaticSortListClass {
 public:
  InterfaceStaticSortList();
  ~InterfaceStaticSortList() override;
  InterfaceStaticSortList(const InterfaceStaticSortList&) = delete;
  InterfaceStaticSortList& operator=(const InterfaceStaticSortList&) = delete;

  void Register_Interface(InterfaceClass* ui);
  void Unregister_Interface(InterfaceClass* ui);
  void Add_Interface(InterfaceClass* ui);
  InterfaceClass* Set_Current_Interface(InterfaceClass* ui);
  InterfaceClass* Set_Current_To_Front();
  InterfaceClass* Set_Current_To_Back();
  InterfaceRenderListClass* Register_Render_Object(RenderObjClass* robj);
  void Unregister_Render_Object(RenderObjClass* robj);
  InterfaceClass* Find_Interface_Of(RenderObjClass* robj);
  bool Add_PIP_Scene(SceneClass* scene, CameraClass* camera, float budget, int level);
  bool Remove_PIP_Scene(SceneClass* scene);
  // False also once the screen the scene was added under has left the list (its scenes go with it).
  bool Has_PIP_Scene(SceneClass* scene) const { return PIPScenes.count(scene) != 0; }

  void Add_To_List(RenderObjClass* robj, unsigned level) override;
  void Render_And_Clear(RenderContextClass&) override {}
  void Render_Interfaces(SceneClass* scene, CameraClass* camera);

  // Drawing order, back to front: the owners of the lists (null for the fixed back and front lists).
  std::vector<InterfaceClass*> Order() const;
  float Get_PIP_Poly_Budget() const { return PIPPolyBudget; }

 private:
  void Set_Current(InterfaceRenderListClass* list);
  void Set_Last(InterfaceRenderListClass* list);
  void Sum_PIP_Budgets();
  InterfaceClass* Current_Owner() const { return CurrentInterface != nullptr ? CurrentInterface->Interface : nullptr; }
  void Render_List(InterfaceRenderListClass* list, SceneClass* scene, CameraClass* camera);

  InterfaceRenderListClass* CurrentInterface = nullptr;
  InterfaceRenderListClass* FrontInterface;
  InterfaceRenderListClass* BackInterface;
  std::vector<InterfaceRenderListClass*> InterfaceVector;
  std::unordered_map<InterfaceClass*, InterfaceRenderListClass*> InterfaceMap;
  std::unordered_map<RenderObjClass*, InterfaceRenderListClass*> RenderObjMap;
  RenderObjClass* LastObject = nullptr;
  InterfaceRenderListClass* LastInterface = nullptr;
  std::unordered_map<SceneClass*, PIPSceneEntry*> PIPScenes;
  float PIPPolyBudget = 0.0f;
};
