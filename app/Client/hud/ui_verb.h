#pragma once
// The verb menu: a row of at most five buttons that the scanner shows for its target, one per verb that
// the server offers for the object. Each button is a small model ("vb_<verb>", else "vb_def") hung on
// the scanner's model at the bone "button%02d"; pressing one carries the verb out (a request to the
// server and a sound). The menu learns the verbs through the session's verb manager.

#include <cstdint>
#include <set>
#include <vector>

#include "app/Client/hud/client_object_observer.h"
#include "app/Client/hud/verbmanager.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/interface/render_obj_gadget.h"

class ClientObjectClass;
class SpaceClientClass;
class UIMeshClass;
class VerbManagerClass;

class VerbButtonClass : public MeshButtonGadgetClass {
 public:
  VerbButtonClass(RenderObjClass* object, const LayerClass& layer, int32_t code);
  // A reason disables the button and stops its flashing; an available Loot flashes the first time.
  void Set_Code(int32_t code);
  // Flashes the button the first time only.
  void Flash_Once();
  int32_t Get_Code() const { return Code; }
  bool Has_Flashed() const { return FlashedOnce; }

 private:
  int32_t Code = 0;
  bool FlashedOnce = false;
};

class VerbInterface : public InterfaceClass, public VerbSubscriberClass {
 public:
  static constexpr int MAX_BUTTONS = 5;
  VerbInterface(ViewClass* view, UIMeshClass* scan_mesh, const LayerClass& layer, SpaceClientClass* client);

  void Load_Layout() {}
  void Activate() override;
  void Deactivate() override;
  bool Handle_Command(uint32_t verb_type) override;
  void Set_Object(ClientObjectClass* object);
  void Set_Verbs(const std::set<int32_t>& verbs) override;
  void Update_Verbs(const std::set<int32_t>& adds, const std::set<int32_t>& drops) override;

  ClientObjectClass* Peek_Object() const;
  int Button_Count() const { return int(Buttons.size()); }
  VerbButtonClass* Find_Button(int32_t type) const;
  VerbButtonClass* Peek_Button(int i) const { return Buttons[size_t(i)]; }

 protected:
  ~VerbInterface() override;

 private:
  void Add_Or_Update_Verb(int32_t code);
  void Name_Button(VerbButtonClass* button, int32_t code);
  void Drop_Buttons();
  VerbManagerClass* Manager() const;

  // Lets the menu drop a dying object as Set_Object(null) does: buttons gone, the server told.
  class Watcher : public ClientObjectObserverClass {
   public:
    explicit Watcher(VerbInterface* owner) : Owner(owner) {}
   protected:
    int On_Client_Object_Destroyed() override;
   private:
    VerbInterface* Owner;
  };
  Watcher ObjectWatcher{this};
  UIMeshClass* ScanMesh;
  LayerClass Layer;
  SpaceClientClass* Client;
  std::vector<VerbButtonClass*> Buttons;
  int32_t SubscribedID = 0;
};
