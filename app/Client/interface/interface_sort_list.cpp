/*
 * Groups the interface scene's render objects by screen and draws the screens back to front, each
 * from its highest sort level down. Register_Render_Object ties a top-level object to the list
 * that is current at that moment; Add_To_List later finds that list and parks the object in it;
 * Render_Interfaces turns each list into passes over level ranges, with picture-in-picture scenes
 * between them, and Render_And_Clear empties the levels as it draws them. The lists are reference
 * counted, and the order, the maps, and the current and last pointers hold references of their
 * own. A screen has to be registered before it can be made current.
 */
#include "app/Client/interface/interface_sort_list.h"

#include <algorithm>

#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/device/dx8wrapper.h"

namespace {

// The list is installed for this one render. The reset matters because Render_Interfaces holds a
// list just while it draws, so the engine must not keep pointing at it afterwards.
void Engine_Pass(InterfaceRenderListClass* list, SceneClass* scene, CameraClass* camera) {
  QF3D::Set_Static_Sort_List(list);
  QF3D::Render(scene, camera, false, false);
  QF3D::Reset_Static_Sort_List();
}

// A picture's models sort among themselves, not with the screens': the picture draws with the engine's
// own list, and the screens' list is put back for the passes after it. The picture's depth is cleared
// again after it: the screens' lower levels draw over the picture, as over a panel, wherever its
// models come close to its camera.
void Engine_Draw_PIP(SceneClass* scene, CameraClass* camera, float) {
  StaticSortListClass* screens = QF3D::Get_Static_Sort_List();
  QF3D::Reset_Static_Sort_List();
  QF3D::Render(scene, camera, false, true);
  DX8Wrapper::Clear(false, true, Vector3(0, 0, 0), 1.0f, 0);
  QF3D::Set_Static_Sort_List(screens);
}

// Both entries start as the engine's steps, and a null given to the setter brings those back, so
// Render_List calls them without a null check.
InterfacePassHooks& Pass_Hooks() {
  static InterfacePassHooks hooks{&Engine_Pass, &Engine_Draw_PIP};
  return hooks;
}

void Hold(InterfaceRenderListClass* list) {
  if (list != nullptr) list->Add_Ref();
}
void Drop(InterfaceRenderListClass* list) {
  if (list != nullptr) list->Release_Ref();
}

}  // namespace

void Set_Interface_Pass_Hooks(const InterfacePassHooks& hooks) {
  Pass_Hooks().Run_Pass = hooks.Run_Pass != nullptr ? hooks.Run_Pass : &Engine_Pass;
  Pass_Hooks().Draw_PIP = hooks.Draw_PIP != nullptr ? hooks.Draw_PIP : &Engine_Draw_PIP;
}

const InterfacePassHooks& Get_Interface_Pass_Hooks() { return Pass_Hooks(); }

// ---- one screen's list ----

InterfaceRenderListClass::~InterfaceRenderListClass() {
  for (auto& level : Levels)
    for (RenderObjClass* obj : level) obj->Release_Ref();
}

void InterfaceRenderListClass::Add_To_List(RenderObjClass* obj, unsigned level) {
  MinLevel = std::min(MinLevel, level);
  MaxLevel = std::max(MaxLevel, level);
  if (obj == nullptr || level < 1 || level > MAX_SORT_LEVEL) return;
  // One reference for each time the object is parked, given back by Render_And_Clear after drawing
  // or by the destructor if it was not drawn.
  obj->Add_Ref();
  Levels[level].push_back(obj);
}

void InterfaceRenderListClass::Render_And_Clear(RenderContextClass& context) {
  const unsigned high = std::min(RangeHigh, MAX_SORT_LEVEL);
  // A range of 0 to 3 draws 3, 2, 1, and one of 0 to 0 draws nothing, because the lower end is
  // raised to 1.
  for (unsigned level = high; level >= std::max(RangeLow, 1u) && level >= 1; --level) {
    std::vector<RenderObjClass*> drawn;
    // The level is emptied before anything is drawn, so an object parked at this level by a Render
    // call goes into the fresh vector and does not disturb the loop. It waits there for a later
    // pass over the level.
    drawn.swap(Levels[level]);
    for (RenderObjClass* obj : drawn) {
      if (RenderHookClass* hook = obj->Get_Render_Hook()) {
        // A false from Pre_Render skips the drawing but not Post_Render.
        if (hook->Pre_Render(obj, context)) obj->Render(context);
        hook->Post_Render(obj, context);
      } else {
        obj->Render(context);
      }
      obj->Release_Ref();
    }
    // Flushed level by level, so that meshes queued by this level are drawn before the next lower
    // one starts.
    if (!drawn.empty() && QF3DHooks.Mesh_Renderer_Flush) QF3DHooks.Mesh_Renderer_Flush();
    if (level == 1) break;
  }
}

// ---- the scene's list ----

InterfaceStaticSortList::InterfaceStaticSortList()
    : FrontInterface(new InterfaceRenderListClass(nullptr)), BackInterface(new InterfaceRenderListClass(nullptr)) {
  BackInterface->Position = 0;
  FrontInterface->Position = 1;
  InterfaceVector = {BackInterface, FrontInterface};
  // The creation's references belong to the BackInterface and FrontInterface members; these two
  // are the vector's. The destructor drops both kinds.
  Hold(BackInterface);
  Hold(FrontInterface);
}

InterfaceStaticSortList::~InterfaceStaticSortList() {
  G_ASSERT(InterfaceVector.size() == 2);
  G_ASSERT(InterfaceMap.empty());
  G_ASSERT(RenderObjMap.empty());
  G_ASSERT(PIPScenes.empty());
  G_ASSERT(PIPPolyBudget <= 0.0001f);
  for (auto& [scene, entry] : PIPScenes) {
    entry->Scene->Release_Ref();
    entry->Camera->Release_Ref();
    Drop(entry->List);
    delete entry;
  }
  for (auto& [obj, list] : RenderObjMap) Drop(list);
  for (auto& [ui, list] : InterfaceMap) Drop(list);
  for (InterfaceRenderListClass* list : InterfaceVector) Drop(list);
  Drop(CurrentInterface);
  Drop(LastInterface);
  Drop(FrontInterface);
  Drop(BackInterface);
}

std::vector<InterfaceClass*> InterfaceStaticSortList::Order() const {
  std::vector<InterfaceClass*> order;
  for (InterfaceRenderListClass* list : InterfaceVector) order.push_back(list->Interface);
  return order;
}

void InterfaceStaticSortList::Set_Current(InterfaceRenderListClass* list) {
  // Held before the old one is dropped: setting the list that is already current could otherwise
  // free it in between.
  Hold(list);
  Drop(CurrentInterface);
  CurrentInterface = list;
}

void InterfaceStaticSortList::Set_Last(InterfaceRenderListClass* list) {
  Hold(list);
  Drop(LastInterface);
  LastInterface = list;
}

void InterfaceStaticSortList::Register_Interface(InterfaceClass* ui) {
  if (REPORT_IF(!ui)) return;
  G_ASSERT((*InterfaceVector.rbegin()) == FrontInterface);
  if (REPORT_IF(InterfaceMap.find(ui) != InterfaceMap.end())) return;
  // The front list is lifted off and put back so that it stays last, and its vector reference is
  // left as it was. For the first screen, back 0, front 1 becomes back 0, screen 1, front 2.
  InterfaceVector.pop_back();
  auto* list = new InterfaceRenderListClass(ui);
  list->Position = static_cast<int>(InterfaceVector.size());
  InterfaceVector.push_back(list);
  Hold(list);
  FrontInterface->Position = static_cast<int>(InterfaceVector.size());
  InterfaceVector.push_back(FrontInterface);
  InterfaceMap[ui] = list;  // the creation's reference
}

void InterfaceStaticSortList::Unregister_Interface(InterfaceClass* ui) {
  if (REPORT_IF(!ui)) return;
  // The cached lookup goes first, or Find_Interface_Of would go on returning the leaving interface
  // for LastObject.
  if (LastInterface != nullptr && LastInterface->Interface == ui) {
    Set_Last(nullptr);
    LastObject = nullptr;
  }
  auto imt_it = InterfaceMap.find(ui);
  if (REPORT_IF(imt_it == InterfaceMap.end())) return;
  InterfaceRenderListClass* ui_render = imt_it->second;
  if (REPORT_IF(!ui_render)) return;
  if (CurrentInterface == ui_render) Set_Current(nullptr);
  // Objects still mapped to the leaving screen are drawn with the front list from now on.
  for (auto& [obj, list] : RenderObjMap)
    if (list == ui_render) {
      Hold(FrontInterface);
      Drop(list);
      list = FrontInterface;
    }
  // Picture-in-picture scenes of the screen go with it.
  std::vector<SceneClass*> pips;
  // Collected first, because Remove_PIP_Scene erases from ui_render->PIPs and would break a loop
  // running over it.
  for (PIPSceneEntry* entry : ui_render->PIPs) pips.push_back(entry->Scene);
  for (SceneClass* scene : pips) Remove_PIP_Scene(scene);
  auto pos = std::find(InterfaceVector.begin(), InterfaceVector.end(), ui_render);
  if (pos != InterfaceVector.end()) {
    // The lists above close the gap: with back 0, A 1, B 2, front 3, removing A leaves B at 1 and
    // front at 2.
    pos = InterfaceVector.erase(pos);
    for (; pos != InterfaceVector.end(); ++pos) (*pos)->Position -= 1;
    Drop(ui_render);
  }
  InterfaceMap.erase(imt_it);
  Drop(ui_render);
}

// Nothing is created here: a registered screen is moved to just below the front list, so it draws
// over the other screens. Back, A, B, front becomes back, B, A, front when A is added. The
// vector's reference travels with the pointer.
void InterfaceStaticSortList::Add_Interface(InterfaceClass* ui) {
  if (REPORT_IF(!ui)) return;
  auto imt_it = InterfaceMap.find(ui);
  if (REPORT_IF(imt_it == InterfaceMap.end())) return;
  InterfaceRenderListClass* ui_render = imt_it->second;
  if (REPORT_IF(!ui_render)) return;
  G_ASSERT((*InterfaceVector.rbegin()) == FrontInterface);
  auto pos = std::find(InterfaceVector.begin(), InterfaceVector.end(), ui_render);
  if (pos == InterfaceVector.end()) return;
  InterfaceVector.erase(pos);
  InterfaceVector.insert(InterfaceVector.end() - 1, ui_render);
  for (size_t i = 0; i < InterfaceVector.size(); ++i) InterfaceVector[i]->Position = static_cast<int>(i);
}

InterfaceClass* InterfaceStaticSortList::Set_Current_Interface(InterfaceClass* ui) {
  InterfaceClass* previous = Current_Owner();
  if (CurrentInterface != nullptr && CurrentInterface->Interface == ui && ui != nullptr) return previous;
  // Cleared before the lookup, so an unregistered interface leaves nothing current and later
  // objects do not land in the previous screen.
  Set_Current(nullptr);
  if (ui == nullptr) return previous;
  auto imt_it = InterfaceMap.find(ui);
  if (REPORT_IF(imt_it == InterfaceMap.end())) return previous;
  Set_Current(imt_it->second);
  return previous;
}

InterfaceClass* InterfaceStaticSortList::Set_Current_To_Front() {
  InterfaceClass* previous = Current_Owner();
  Set_Current(FrontInterface);
  return previous;
}

InterfaceClass* InterfaceStaticSortList::Set_Current_To_Back() {
  InterfaceClass* previous = Current_Owner();
  Set_Current(BackInterface);
  return previous;
}

// Parts inside a container are not mapped; they are found later by walking up to the top object.
// The map takes no reference to the object, so it must be unregistered before it is freed.
// Registering it again moves it to the current list.
InterfaceRenderListClass* InterfaceStaticSortList::Register_Render_Object(RenderObjClass* robj) {
  G_ASSERT(CurrentInterface);
  if (REPORT_IF(!robj) || REPORT_IF(robj->Get_Container())) return nullptr;
  InterfaceRenderListClass* list = CurrentInterface != nullptr ? CurrentInterface : FrontInterface;
  Hold(list);
  auto [it, added] = RenderObjMap.emplace(robj, list);
  if (!added) {
    Drop(it->second);
    it->second = list;
  }
  if (LastObject == robj) LastObject = nullptr;
  return list;
}

void InterfaceStaticSortList::Unregister_Render_Object(RenderObjClass* robj) {
  if (REPORT_IF(!robj) || REPORT_IF(robj->Get_Container())) return;
  auto robj_it = RenderObjMap.find(robj);
  if (REPORT_IF(robj_it == RenderObjMap.end())) return;
  Drop(robj_it->second);
  RenderObjMap.erase(robj_it);
  // The cache never names an object that may be freed and its address reused.
  if (LastObject == robj) LastObject = nullptr;
}

// Besides returning the owner, this leaves the object's list in LastInterface, and Add_To_List
// depends on that. The owner is null for objects on the front or back list.
InterfaceClass* InterfaceStaticSortList::Find_Interface_Of(RenderObjClass* robj) {
  if (REPORT_IF(!robj)) return LastInterface != nullptr ? LastInterface->Interface : nullptr;
  RenderObjClass* top = robj;
  while (top->Get_Container() != nullptr) top = top->Get_Container();
  if (top == LastObject && LastInterface != nullptr) return LastInterface->Interface;
  auto found = RenderObjMap.find(top);
  if (found == RenderObjMap.end()) {
    G_ASSERT(false);
    // An unknown object goes to the front list. LastObject stays empty so that the next call
    // searches the map again.
    Set_Last(FrontInterface);
    LastObject = nullptr;
    return nullptr;
  }
  Set_Last(found->second);
  LastObject = top;
  return LastInterface->Interface;
}

void InterfaceStaticSortList::Add_To_List(RenderObjClass* robj, unsigned level) {
  Find_Interface_Of(robj);
  if (REPORT_IF(!LastInterface)) return;
  LastInterface->Add_To_List(robj, level);
}

bool InterfaceStaticSortList::Add_PIP_Scene(SceneClass* scene, CameraClass* camera, float budget, int level) {
  if (REPORT_IF(!CurrentInterface)) return false;
  if (REPORT_IF(!scene) || REPORT_IF(!camera)) return false;
  // A scene added again replaces its first entry.
  if (PIPScenes.count(scene) != 0) Remove_PIP_Scene(scene);
  auto* entry = new PIPSceneEntry{CurrentInterface, scene, camera, budget, level};
  Hold(CurrentInterface);
  scene->Add_Ref();
  camera->Add_Ref();
  PIPScenes[scene] = entry;
  auto& pips = CurrentInterface->PIPs;
  // Inserting before the first entry of equal or lower level keeps the order: levels 9, 5, 2 with
  // a new 5 become 9, new 5, old 5, 2.
  auto pos = std::find_if(pips.begin(), pips.end(), [level](const PIPSceneEntry* e) { return e->Level <= level; });
  pips.insert(pos, entry);
  Sum_PIP_Budgets();
  return true;
}

// The sum of the filed scenes' budgets, added up anew each time: a float running total would not come
// back to nothing once a budget as large as the maps' (2041954940) and small ones had been added and
// taken away again (the float keeps the large one's magnitude only to 128).
void InterfaceStaticSortList::Sum_PIP_Budgets() {
  double sum = 0.0;
  for (const auto& [filed_scene, entry] : PIPScenes)
    if (entry != nullptr) sum += double(entry->Budget);
  PIPPolyBudget = float(sum);
}

bool InterfaceStaticSortList::Remove_PIP_Scene(SceneClass* scene) {
  auto pip_it = PIPScenes.find(scene);
  if (REPORT_IF(pip_it == PIPScenes.end())) return false;
  PIPSceneEntry* pip_scene = pip_it->second;
  PIPScenes.erase(pip_it);
  if (REPORT_IF(!pip_scene)) return false;
  Sum_PIP_Budgets();
  if (REPORT_IF(!pip_scene->List)) return false;
  auto& pips = pip_scene->List->PIPs;
  auto find = std::find(pips.begin(), pips.end(), pip_scene);
  if (!REPORT_IF(find == pips.end())) pips.erase(find);
  pip_scene->Scene->Release_Ref();
  pip_scene->Camera->Release_Ref();
  Drop(pip_scene->List);
  delete pip_scene;
  return true;
}

// The pictures cut the level range into passes. With objects from level 2 to 10 and a picture at
// 6, levels 10 to 6 are drawn, then the picture, then 5 to 2. A second picture at 6 follows the
// first directly, as top is already 5.
void InterfaceStaticSortList::Render_List(InterfaceRenderListClass* list, SceneClass* scene, CameraClass* camera) {
  const InterfacePassHooks& hooks = Pass_Hooks();
  auto draw_range = [&](unsigned low, unsigned high) {
    list->Set_Level_Range(std::min(low, 32u), std::min(high, 32u));
    hooks.Run_Pass(list, scene, camera);
  };
  if (!list->PIPs.empty()) {
    int top = static_cast<int>(list->MaxLevel);
    const std::vector<PIPSceneEntry*> pips = list->PIPs;
    for (PIPSceneEntry* entry : pips) {
      if (top >= entry->Level) draw_range(static_cast<unsigned>(std::max(entry->Level, 0)), static_cast<unsigned>(top));
      top = entry->Level - 1;
      hooks.Draw_PIP(entry->Scene, entry->Camera, entry->Budget);
    }
    if (top >= static_cast<int>(list->MinLevel)) draw_range(list->MinLevel, static_cast<unsigned>(top));
  } else if (list->MinLevel <= list->MaxLevel) {
    draw_range(list->MinLevel, list->MaxLevel);
  }
  // A minimum above the maximum means that nothing is parked, so the next frame's bounds come from
  // its own objects.
  list->MinLevel = InterfaceRenderListClass::MAX_SORT_LEVEL;
  list->MaxLevel = 0;
}

void InterfaceStaticSortList::Render_Interfaces(SceneClass* scene, CameraClass* camera) {
  const std::vector<InterfaceRenderListClass*> lists = InterfaceVector;
  for (InterfaceRenderListClass* list : lists) {
    // Unregistering a screen from inside its own pass must not free the list while Render_List
    // still uses it.
    Hold(list);
    Render_List(list, scene, camera);
    Drop(list);
  }
}
