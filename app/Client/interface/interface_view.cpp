/*
 * Keeps the screens of a view: which are on it, when they are active and where their input goes.
 * An interface collects gadgets, render objects and keys; Set_View gives it the view's scene,
 * layer and a place in the sort order, and Activate puts the collected things into the scenes, the
 * gadget manager and the input dispatcher. Deactivate takes them out again and needs the old view
 * to be still set, which Set_View sees to. Events read by Process_View_Input come back to an
 * interface through its command receiver. The view's list holds a reference to each interface in
 * it.
 */
#include "app/Client/interface/interface_view.h"

#include <algorithm>
#include <atomic>

#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/signal_map.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"

namespace {

// The interface scene's own sort list; scenes of another kind keep no order of interfaces.
void List_Register(SceneClass* scene, InterfaceClass* ui) {
  if (InterfaceSceneClass* s = As_Interface_Scene(scene)) s->Get_Sort_List()->Register_Interface(ui);
}
void List_Unregister(SceneClass* scene, InterfaceClass* ui) {
  if (InterfaceSceneClass* s = As_Interface_Scene(scene)) s->Get_Sort_List()->Unregister_Interface(ui);
}
void List_Add(SceneClass* scene, InterfaceClass* ui) {
  if (InterfaceSceneClass* s = As_Interface_Scene(scene)) s->Get_Sort_List()->Add_Interface(ui);
}

// The entries start as the defaults, and a null given to the setter brings those back, so the
// interface code calls them without a null check.
InterfaceSortHooks& Sort_Hooks() {
  static InterfaceSortHooks hooks{&List_Register, &List_Unregister, &List_Add};
  return hooks;
}

// The control-keys manager of a key context (null when none) and the signal map of its "keys saved" event.
ControlKeysManager* Find_Keys(void* key_context) { return ControlKeysManager::Find_Instance(key_context); }

SignalMap* Keys_Map(ControlKeysManager* manager) {
  return manager != nullptr ? ControlKeysManager::Get_Signal_Map() : nullptr;
}

// A gadget's command travels as a key event made from its code. Registering and unregistering both
// build the key here, so the two match.
InputEvent Gadget_Key(const GadgetClass* gadget) {
  InputEvent key;
  key.Code = gadget->Get_Code();
  return key;
}

}  // namespace

void Set_Interface_Sort_Hooks(const InterfaceSortHooks& hooks) {
  Sort_Hooks().Register_Interface = hooks.Register_Interface != nullptr ? hooks.Register_Interface : &List_Register;
  Sort_Hooks().Unregister_Interface = hooks.Unregister_Interface != nullptr ? hooks.Unregister_Interface : &List_Unregister;
  Sort_Hooks().Add_Interface = hooks.Add_Interface != nullptr ? hooks.Add_Interface : &List_Add;
}
const InterfaceSortHooks& Get_Interface_Sort_Hooks() { return Sort_Hooks(); }

// ---- view ----

ViewClass::ViewClass() : Dispatcher(std::make_unique<InputDispatcherClass>()) {}

ViewClass::~ViewClass() {
  const bool empty = InterfaceObjects.empty();
  G_ASSERT(empty);
  // Interfaces still here leave, so that none keeps pointing at this view.
  while (!InterfaceObjects.empty()) InterfaceObjects.front()->Set_View(nullptr, false);
}

// The view's list takes one reference. The interface's own View is not set here; Set_View takes
// care of both sides.
void ViewClass::Add_Interface(InterfaceClass* ui) {
  if (REPORT_IF(!ui)) return;
  InterfaceObjects.push_back(ui);
  ui->Add_Ref();
}

bool ViewClass::Remove_Interface(InterfaceClass* ui) {
  if (REPORT_IF(!ui)) return false;
  auto found = std::find(InterfaceObjects.begin(), InterfaceObjects.end(), ui);
  if (found == InterfaceObjects.end()) return false;
  // Erased before the release, which may destroy the interface.
  InterfaceObjects.erase(found);
  ui->Release_Ref();
  return true;
}

namespace {

// The interfaces of a view, each held for the time of a walk that may change the view's list.
class Snapshot {
 public:
  explicit Snapshot(const std::list<InterfaceClass*>& list) : Items(list.begin(), list.end()) {
    for (InterfaceClass* ui : Items) ui->Add_Ref();
  }
  // An interface that left the view during the walk may be destroyed here, once the walk is over.
  ~Snapshot() {
    for (InterfaceClass* ui : Items) ui->Release_Ref();
  }
  std::vector<InterfaceClass*> Items;
};

}  // namespace

// Returns the last interface's answer, or 0 for an empty view. Interfaces added during the walk
// are not asked.
int ViewClass::Broadcast(int value) {
  int result = 0;
  Snapshot all(InterfaceObjects);
  for (InterfaceClass* ui : all.Items) result = ui->On_Broadcast(value);
  return result;
}

void ViewClass::Think() {
  Snapshot all(InterfaceObjects);
  for (InterfaceClass* ui : all.Items) {
    if (ui->Get_View() != this) continue;  // left the view during the walk
    if (ui->Is_Active()) {
      LocalInterfaceSort sort(ui);
      ui->Think();
    } else {
      ui->Think_Inactive();
    }
  }
}

void ViewClass::Shutdown() {
  Snapshot all(InterfaceObjects);
  for (InterfaceClass* ui : all.Items) {
    if (ui->Get_View() == this) ui->Set_View(nullptr, false);
    else Remove_Interface(ui);  // added without being given the view (the dialog box)
  }
  const bool node = !InterfaceObjects.empty();
  G_ASSERT(!node);
}

// The task's dispatcher comes first, and the view's gets just what that one did not handle. An
// event with code 0 is not dispatched. The event is returned whether or not it was handled.
InputEvent Process_View_Input(ViewClass* view, InputDispatcherClass* task_dispatcher) {
  GadgetListManager* manager = view != nullptr ? view->Get_Gadget_Manager() : nullptr;
  InputEvent event = Process_Interface_Input(manager);
  if (view == nullptr || event.Code == 0) return event;
  if (task_dispatcher != nullptr && task_dispatcher->Dispatch(event)) return event;
  view->Get_Input_Dispatcher()->Dispatch(event);
  return event;
}

// ---- interface ----

// What the input dispatcher holds: calls the interface's Handle_Command while the interface lives.
class InterfaceClass::Receiver : public CommandReceiverClass {
 public:
  explicit Receiver(InterfaceClass* ui) : Interface(ui) {}
  bool Execute(uint32_t value) override { return Interface != nullptr && Interface->Handle_Command(value); }
  InterfaceClass* Interface;
};

namespace {
std::atomic<int> LiveInterfaces{0};
}  // namespace

int InterfaceClass::Get_Live_Count() { return LiveInterfaces.load(); }

InterfaceClass::InterfaceClass(void* key_context) : KeyContext(key_context), CommandReceiver(new Receiver(this)) {
  ++LiveInterfaces;
  Get_Signal_Map().Connect<void>(this, this, &InterfaceClass::On_Group_To_Front);
}

// Enters the scene's sort order at once, while View stays null. Set_View with the same view then
// finds the scene unchanged in Enter_Sort and keeps the place; until that call Activate does
// nothing.
InterfaceClass::InterfaceClass(ViewClass* view) : InterfaceClass(view != nullptr ? view->Get_Key_Context() : nullptr) {
  if (view == nullptr) return;
  Set_Scene(view->Get_Interface_Scene());
  Enter_Sort(Scene);
}

InterfaceClass::~InterfaceClass() {
  --LiveInterfaces;
  REPORT_IF(View != nullptr);
  // Comes first because it works through View, Gadgets, Keys and RObjs, which are cleared below.
  if (Active) Deactivate();
  if (View != nullptr) {
    // Without the view's reference this cannot happen through the reference count; leave cleanly anyway.
    View = nullptr;
  }
  Leave_Sort();
  // A dispatcher may still hold the receiver; with no interface behind it, Execute returns false
  // instead of calling into a destroyed object.
  CommandReceiver->Interface = nullptr;
  CommandReceiver->Release_Ref();
  Get_Signal_Map().Disconnect<void>(this, this, &InterfaceClass::On_Group_To_Front);
  for (GadgetEntry& entry : Gadgets)
    if (!entry.NotOwned) Destroy_Gadget(entry.Gadget);
  Gadgets.clear();
  for (RObjEntry& entry : RObjs) {
    if (REPORT_IF(!entry.Object)) continue;
    entry.Object->Release_Ref();
    if (entry.Scene != nullptr) entry.Scene->Release_Ref();
  }
  RObjs.clear();
  Keys.clear();
  Set_Scene(nullptr);
}

// SortScene has a reference apart from Scene's, so Set_Scene can change Scene while the scene that
// holds the registration stays alive for Leave_Sort.
void InterfaceClass::Enter_Sort(SceneClass* scene) {
  if (scene == SortScene) return;  // entered when constructed with this view
  Leave_Sort();
  if (scene == nullptr) return;
  scene->Add_Ref();
  SortScene = scene;
  Sort_Hooks().Register_Interface(scene, this);
}

void InterfaceClass::Leave_Sort() {
  if (SortScene == nullptr) return;
  SceneClass* scene = SortScene;
  // Cleared before the hook runs, so a nested call finds nothing left to leave.
  SortScene = nullptr;
  Sort_Hooks().Unregister_Interface(scene, this);
  scene->Release_Ref();
}

void InterfaceClass::Set_Scene(SceneClass* scene) {
  // Added before the release, so setting the same scene again cannot free it.
  if (scene != nullptr) scene->Add_Ref();
  if (Scene != nullptr) Scene->Release_Ref();
  Scene = scene;
}

// Files the gadget without registering it: it reaches the manager and the dispatcher at the next
// Register_Gadgets. Command 0 means that no command is registered, and not_owned keeps the
// interface from destroying the gadget. New entries go to the front, so Peek_Gadget_Of finds the
// newest of several with the same command.
void InterfaceClass::Add_Gadget(GadgetClass* gadget, uint32_t command, bool add_to_manager, bool not_owned) {
  if (REPORT_IF(!gadget)) return;
  // A gadget added once the interface is on its view is drawn and picked in the view's layer, as the
  // ones that were there when it came.
  if (View != nullptr) gadget->Set_Layer(LayerClass(View->Get_Interface_Scene(), View->Get_Interface_Camera()));
  Gadgets.push_front(GadgetEntry{gadget, command, View, add_to_manager, not_owned});
}

GadgetClass* InterfaceClass::Peek_Gadget_Of(uint32_t command) const {
  for (const GadgetEntry& entry : Gadgets) {
    if (entry.Command == command) return entry.Gadget;
  }
  return nullptr;
}

void InterfaceClass::Remove_Gadget(GadgetClass* gadget) {
  auto found = std::find_if(Gadgets.begin(), Gadgets.end(), [gadget](const GadgetEntry& e) { return e.Gadget == gadget; });
  if (found == Gadgets.end()) return;
  // A copy, as the erase ends the list's entry. The gadget itself is destroyed last, since
  // Gadget_Key still reads its code.
  GadgetEntry entry = *found;
  Gadgets.erase(found);
  if (gadget->Get_State() & GADGET_STATE_IN_LIST) {
    if (entry.View != nullptr && entry.View->Get_Gadget_Manager() != nullptr) {
      gadget->Remove_From_Manager(entry.View->Get_Gadget_Manager());
      if (entry.Command != 0) entry.View->Get_Input_Dispatcher()->Unregister(Gadget_Key(gadget), Group());
    }
  }
  if (!entry.NotOwned) Destroy_Gadget(gadget);
}

// The object enters the scene at activation, not here. The entry holds its own references to both
// object and scene until it is removed.
void InterfaceClass::Add_Render_Object(RenderObjClass* object, SceneClass* scene) {
  if (REPORT_IF(!object)) return;
  if (scene == nullptr) scene = Scene;
  object->Add_Ref();
  if (scene != nullptr) scene->Add_Ref();
  RObjs.push_front(RObjEntry{object, scene});
}

void InterfaceClass::Remove_Render_Object(RenderObjClass* object) {
  auto found = std::find_if(RObjs.begin(), RObjs.end(), [object](const RObjEntry& e) { return e.Object == object; });
  if (found == RObjs.end()) return;
  RObjEntry entry = *found;
  RObjs.erase(found);
  // An object that has since moved to another scene is left there.
  if (entry.Scene != nullptr && object->Peek_Scene() == entry.Scene) entry.Scene->Remove_Render_Object(object);
  object->Release_Ref();
  if (entry.Scene != nullptr) entry.Scene->Release_Ref();
}

void InterfaceClass::Add_Key(const InputEvent& key, uint32_t command) { Keys.push_front(KeyEntry{key, command}); }

// Compares the code alone, so every entry with that code goes, whatever else its event holds.
void InterfaceClass::Remove_Key(const InputEvent& key) {
  const bool registered = Active;
  for (auto it = Keys.begin(); it != Keys.end();) {
    if (it->Key.Code != key.Code) {
      ++it;
      continue;
    }
    if (registered && View != nullptr) View->Get_Input_Dispatcher()->Unregister(it->Key, reinterpret_cast<uintptr_t>(this));
    it = Keys.erase(it);
  }
}

void InterfaceClass::Register_Gadgets() {
  for (GadgetEntry& entry : Gadgets) {
    if (REPORT_IF(!entry.View)) continue;
    if (!entry.AddToManager) continue;
    GadgetListManager* manager = entry.View->Get_Gadget_Manager();
    if (REPORT_IF(!manager)) continue;
    entry.Gadget->Add_To_Manager(manager, Group());
    if (entry.Command != 0)
      entry.View->Get_Input_Dispatcher()->Register(Gadget_Key(entry.Gadget), CommandReceiver, entry.Command, Group());
  }
}

void InterfaceClass::Unregister_Gadgets() {
  for (GadgetEntry& entry : Gadgets) {
    if (REPORT_IF(!entry.View)) continue;
    if (!entry.AddToManager) continue;
    GadgetListManager* manager = entry.View->Get_Gadget_Manager();
    // The state check skips a gadget that has already left the manager; its command is
    // unregistered all the same.
    if (manager != nullptr && (entry.Gadget->Get_State() & GADGET_STATE_IN_LIST)) entry.Gadget->Remove_From_Manager(manager);
    if (entry.Command != 0) entry.View->Get_Input_Dispatcher()->Unregister(Gadget_Key(entry.Gadget), Group());
  }
}

// Keys are registered under the interface's address, gadgets under Group(). Unregistering has to
// pass the same value.
void InterfaceClass::Register_Keys() {
  if (View == nullptr) return;
  for (KeyEntry& entry : Keys)
    View->Get_Input_Dispatcher()->Register(entry.Key, CommandReceiver, entry.Command, reinterpret_cast<uintptr_t>(this));
}

void InterfaceClass::Unregister_Keys() {
  if (View == nullptr) return;
  for (KeyEntry& entry : Keys) View->Get_Input_Dispatcher()->Unregister(entry.Key, reinterpret_cast<uintptr_t>(this));
}

void InterfaceClass::Add_Objects_To_Scenes() {
  for (RObjEntry& entry : RObjs) {
    if (REPORT_IF(!entry.Scene)) continue;
    if (entry.Object->Peek_Scene() != entry.Scene) entry.Scene->Add_Render_Object(entry.Object);
  }
}

// Takes each object out of whatever scene it is in now, which need not be the recorded one.
// Objects already out are skipped, so Deactivate can call this after Partial_Deactivate has.
void InterfaceClass::Remove_Objects_From_Scenes() {
  for (RObjEntry& entry : RObjs)
    if (entry.Object->Peek_Scene() != nullptr) entry.Object->Remove();
}

void InterfaceClass::Activate() {
  const bool PartialDeactivatedGadget = PartialGadget != nullptr;
  G_ASSERT(!PartialDeactivatedGadget);
  if (REPORT_IF(Active)) return;  // activating twice registers nothing twice
  if (View == nullptr || Scene == nullptr) return;
  LocalInterfaceSort sort(this);
  Sort_Hooks().Add_Interface(Scene, this);
  Add_Objects_To_Scenes();
  Register_Gadgets();
  ControlKeysManager* keys = Find_Keys(KeyContext);
  // Comes before Register_Keys, so that any keys it adds are registered with the rest.
  Add_Control_Keys(keys);
  if (SignalMap* map = Keys_Map(keys)) {
    map->Connect<ControlKeysManager>(keys, this, &InterfaceClass::On_Keys_Saved);
    // Remembered so that Deactivate disconnects from this manager even if Find_Keys gives another
    // by then.
    ConnectedKeys = keys;
  }
  Register_Keys();
  Active = true;
}

void InterfaceClass::Deactivate() {
  const bool PartialDeactivatedGadget = PartialGadget != nullptr;
  G_ASSERT(!PartialDeactivatedGadget);
  if (!Active) return;
  // Keys must leave the dispatcher while their entries are still in the list, so this comes before
  // Remove_Control_Keys.
  Unregister_Keys();
  ControlKeysManager* keys = Find_Keys(KeyContext);
  if (ConnectedKeys != nullptr) {
    if (SignalMap* map = Keys_Map(ConnectedKeys))
      map->Disconnect<ControlKeysManager>(ConnectedKeys, this, &InterfaceClass::On_Keys_Saved);
    ConnectedKeys = nullptr;
  }
  Remove_Control_Keys(keys);
  if (PartialGadget != nullptr) {
    // Deactivating a partly deactivated interface also ends the partial state.
    if (View != nullptr && View->Get_Gadget_Manager() != nullptr) PartialGadget->Remove_From_Manager(View->Get_Gadget_Manager());
    Destroy_Gadget(PartialGadget);
    PartialGadget = nullptr;
  } else {
    Unregister_Gadgets();
  }
  Remove_Objects_From_Scenes();
  Active = false;
}

void InterfaceClass::On_Keys_Saved(KeysSavedEvent*, ControlKeysManager* manager) {
  if (REPORT_IF(!manager)) return;
  Unregister_Keys();
  Remove_Control_Keys(manager);
  Add_Control_Keys(manager);
  Register_Keys();
}

// Moves the screen up in the sort order; its gadgets are not touched here.
void InterfaceClass::On_Group_To_Front(GadgetGroupToFrontEvent*, void* sender) {
  if (sender != this || Scene == nullptr) return;
  Sort_Hooks().Add_Interface(Scene, this);
}

// The interface stays Active and its keys stay registered; just the gadgets and render objects are
// withdrawn, until Partial_Reactivate or Deactivate ends the state.
void InterfaceClass::Partial_Deactivate() {
  if (REPORT_IF(PartialGadget != nullptr) || REPORT_IF(!Active)) return;
  GadgetListManager* manager = View != nullptr ? View->Get_Gadget_Manager() : nullptr;
  if (REPORT_IF(!manager)) return;
  PartialGadget = new RectGadgetClass(0, 0, 0, 0, 0);
  // Added before the real gadgets leave, so the group keeps a member in the manager throughout.
  // Partial_Reactivate likewise brings the real ones back before it removes this one.
  PartialGadget->Add_To_Manager(manager, Group());
  Unregister_Gadgets();
  Remove_Objects_From_Scenes();
}

void InterfaceClass::Partial_Reactivate() {
  if (REPORT_IF(!PartialGadget) || REPORT_IF(!Active)) return;
  LocalInterfaceSort sort(this);
  Add_Objects_To_Scenes();
  Register_Gadgets();
  if (View != nullptr && View->Get_Gadget_Manager() != nullptr) PartialGadget->Remove_From_Manager(View->Get_Gadget_Manager());
  Destroy_Gadget(PartialGadget);
  PartialGadget = nullptr;
}

void InterfaceClass::Set_View(ViewClass* view, bool activate) {
  if (view == View) {
    if (View != nullptr && activate && !Active) Activate();
    return;
  }
  // Done while View is still the old one, whose manager and dispatcher hold the registrations.
  if (Active) Deactivate();
  Add_Ref();  // the old view may hold the last reference
  if (View != nullptr) {
    Leave_Sort();
    ViewClass* old = View;
    View = nullptr;
    old->Remove_Interface(this);
  }
  View = view;
  if (view != nullptr) {
    SceneClass* scene = view->Get_Interface_Scene();
    Enter_Sort(scene);
    if (KeyContext == nullptr) KeyContext = view->Get_Key_Context();
    // Kept for comparing only. An object filed without a scene before the first view has a null
    // scene, equal to the interface's own null one, so it gets the view's scene below.
    SceneClass* old_scene = Scene;
    Set_Scene(scene);
    const LayerClass layer(view->Get_Interface_Scene(), view->Get_Interface_Camera());
    for (GadgetEntry& entry : Gadgets) {
      entry.View = view;
      entry.Gadget->Set_Layer(layer);
    }
    for (RObjEntry& entry : RObjs) {
      if (entry.Scene != old_scene) continue;  // an object given its own scene keeps it
      if (REPORT_IF(entry.Object->Peek_Scene() != nullptr)) entry.Object->Remove();
      if (scene != nullptr) scene->Add_Ref();
      if (entry.Scene != nullptr) entry.Scene->Release_Ref();
      entry.Scene = scene;
    }
    view->Add_Interface(this);
    if (activate) Activate();
  } else {
    Set_Scene(nullptr);
  }
  // May destroy the interface, when it has left its view and nothing else holds it, so no member
  // may be used after this.
  Release_Ref();
}
