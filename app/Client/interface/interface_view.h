#pragma once
// Views and interfaces.
//
// A view is what a task shows: the interfaces on display and the input dispatcher for their commands. A
// user-interface view adds the gadget list manager, the interface scene and camera. An interface is one
// screen or panel: it owns its gadgets (each with the command id it sends), its render objects (each with the
// scene it goes into) and its key bindings, and switches them on and off together, so that a click on one of
// its gadgets or one of its keys ends in its Handle_Command.
//
// Higher libraries plug in through hooks, each doing nothing until it is set:
// - the control-keys manager of a key context (Set_Control_Keys_Finder).

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "Qflib/refcount.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/targeting_subject.h"
#include "app/input/input_dispatcher.h"

class CameraClass;
class InterfaceClass;
class RenderObjClass;
class SceneClass;
class SignalMap;
class ControlKeysManager;

// What the interface scene's sort list does for interfaces (replaceable for tests; null entries restore the
// interface scene's own list).
struct InterfaceSortHooks {
  void (*Register_Interface)(SceneClass* scene, InterfaceClass* ui) = nullptr;
  void (*Unregister_Interface)(SceneClass* scene, InterfaceClass* ui) = nullptr;
  void (*Add_Interface)(SceneClass* scene, InterfaceClass* ui) = nullptr;  // puts it on top
};
void Set_Interface_Sort_Hooks(const InterfaceSortHooks& hooks);
const InterfaceSortHooks& Get_Interface_Sort_Hooks();

struct KeysSavedEvent {
  ControlKeysManager* Manager;
};

class ViewClass {
 public:
  ViewClass();
  virtual ~ViewClass();
  ViewClass(const ViewClass&) = delete;
  ViewClass& operator=(const ViewClass&) = delete;

  virtual bool Init() { return false; }
  virtual void Render(bool /*clear*/) {}
  virtual void Shutdown();
  virtual void Think();

  // User-interface parts; null for a plain view.
  virtual GadgetListManager* Get_Gadget_Manager() { return nullptr; }
  virtual SceneClass* Get_Interface_Scene() { return nullptr; }
  virtual CameraClass* Get_Interface_Camera() { return nullptr; }
  // The object whose context id selects the control keys of new interfaces.
  virtual void* Get_Key_Context() { return nullptr; }

  InputDispatcherClass* Get_Input_Dispatcher() { return Dispatcher.get(); }
  void Add_Interface(InterfaceClass* ui);
  bool Remove_Interface(InterfaceClass* ui);
  int Broadcast(int value);
  const std::list<InterfaceClass*>& Get_Interfaces() const { return InterfaceObjects; }

 private:
  std::unique_ptr<InputDispatcherClass> Dispatcher;
  std::list<InterfaceClass*> InterfaceObjects;
};

// The view's input step: one input pass over its gadgets, then the event to the task's dispatcher (when
// given) and, when that does not take it, to the view's. Returns the event.
InputEvent Process_View_Input(ViewClass* view, InputDispatcherClass* task_dispatcher = nullptr);

class InterfaceClass : public GClass, public RefCountedClass {
 public:
  explicit InterfaceClass(ViewClass* view);
  explicit InterfaceClass(void* key_context = nullptr);
  // The interfaces (screens and windows) alive in the process: made and not yet destroyed.
  static int Get_Live_Count();

  virtual void Register_Self() { Register(); }
  virtual void* Get_Key_Context() const { return KeyContext; }
  virtual void Activate();
  virtual void Deactivate();
  virtual void Think() {}
  virtual void Think_Inactive() {}
  virtual bool Handle_Command(uint32_t /*command*/) { return false; }
  // True while the screen changes by itself in ways its objects and texts do not tell (the engine
  // notes moving textures, text effects and objects shown, moved, added or removed): a screen whose
  // Think steps something on a timer that no object shows yet answers true meanwhile.
  virtual bool Is_Animating() const { return false; }
  // True while the screen ignores its buttons for a moment of its own that ends by itself (a figure
  // walking, a platform turning, a timer after a deletion): a click made meanwhile waits for its end
  // instead of being lost. A moment that ends by leaving the screen answers false: its clicks were
  // not meant for the next one.
  virtual bool Is_Input_Deferred() const { return false; }
  virtual int On_Broadcast(int /*value*/) { return 0; }
  virtual void Add_Control_Keys(ControlKeysManager* /*manager*/) {}
  virtual void Remove_Control_Keys(ControlKeysManager* /*manager*/) {}
  virtual bool Query(int /*what*/) { return false; }
  // A global-server error reply (its first field and its error code) offered to the current screen
  // before the login task handles it; true when the screen takes it.
  virtual bool Handle_Server_Error(int /*kind*/, int /*code*/) { return false; }
  virtual void Set_View(ViewClass* view, bool activate);
  virtual void Partial_Deactivate();
  virtual void Partial_Reactivate();

  // The gadget joins the view's gadget manager on activation when add_to_manager is set, and sends command
  // when it is not 0. The interface destroys the gadget when it goes, unless not_owned.
  void Add_Gadget(GadgetClass* gadget, uint32_t command, bool add_to_manager = true, bool not_owned = false);
  void Remove_Gadget(GadgetClass* gadget);
  // The gadget that sends command (the one added last), or null: read-only, for probes.
  GadgetClass* Peek_Gadget_Of(uint32_t command) const;
  void Add_Render_Object(RenderObjClass* object, SceneClass* scene = nullptr);
  void Remove_Render_Object(RenderObjClass* object);
  void Add_Key(const InputEvent& key, uint32_t command);
  void Remove_Key(const InputEvent& key);

  void Set_Sort_Parent(InterfaceClass* parent) { SortOwner = parent != nullptr ? parent->SortOwner : this; }
  InterfaceClass* Get_Sort_Owner() const { return SortOwner; }
  int Get_Sort_Mode() const { return SortMode; }
  void Set_Sort_Mode(int mode) { SortMode = mode; }
  bool Is_Active() const { return Active; }
  bool Is_Partially_Deactivated() const { return PartialGadget != nullptr; }
  ViewClass* Get_View() const { return View; }
  SceneClass* Get_Scene() const { return Scene; }

  // Signal receivers.
  void On_Group_To_Front(GadgetGroupToFrontEvent* event, void* sender);
  void On_Keys_Saved(KeysSavedEvent* event, ControlKeysManager* manager);

 protected:
  ~InterfaceClass() override;

 private:
  struct GadgetEntry {
    GadgetClass* Gadget;
    uint32_t Command;
    ViewClass* View;
    bool AddToManager;
    bool NotOwned;
  };
  struct RObjEntry {
    RenderObjClass* Object;
    SceneClass* Scene;
  };
  struct KeyEntry {
    InputEvent Key;
    uint32_t Command;
  };
  using InterfaceKeyList = std::list<KeyEntry>;
  using InterfaceRObjList = std::list<RObjEntry>;
  using InterfaceGadgetList = std::list<GadgetEntry>;
  class Receiver;

  GadgetGroup Group() const { return reinterpret_cast<GadgetGroup>(SortOwner); }
  void Register_Gadgets();
  void Unregister_Gadgets();
  void Register_Keys();
  void Unregister_Keys();
  void Add_Objects_To_Scenes();
  void Remove_Objects_From_Scenes();
  void Set_Scene(SceneClass* scene);
  void Enter_Sort(SceneClass* scene);
  void Leave_Sort();

  void* KeyContext = nullptr;
  SceneClass* Scene = nullptr;
  ViewClass* View = nullptr;
  InterfaceKeyList Keys;
  InterfaceRObjList RObjs;
  InterfaceGadgetList Gadgets;
  Receiver* CommandReceiver = nullptr;
  int SortMode = 0;
  InterfaceClass* SortOwner = this;
  bool Active = false;
  GadgetClass* PartialGadget = nullptr;
  ControlKeysManager* ConnectedKeys = nullptr;
  SceneClass* SortScene = nullptr;  // the scene whose sort list holds this interface
};
