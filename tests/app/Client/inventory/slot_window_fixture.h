#pragma once
// A slot window over a small window model for the tests of the slot renderers, gadgets and windows: a
// cargo (or equipment) window of eight buttons "slot_00".."slot_07" whose models know the overlays that
// hang on their bones, the indicator models the renderers ask for, the player's ship with its inventory
// sent as the server sends it, and hooks that note the information windows built and the sounds played.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_info.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/inventory/slot_render.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/object_trees.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/support/inventory_fixtures.h"

namespace slottest {

// ---- a cargo window over a small model ----

// A window model whose attached overlays know their container, as the engine's models do.
class WindowModel : public uitest::TestModel {
 public:
  using TestModel::TestModel;
  using RenderObjClass::Attach_To_Bone;
  bool Attach_To_Bone(RenderObjClass* object, int bone) override {
    TestModel::Attach_To_Bone(object, bone);
    object->Set_Container(this);
    return true;
  }
  bool Remove_Sub_Object(RenderObjClass* object) override {
    object->Add_Ref();
    const bool removed = TestModel::Remove_Sub_Object(object);
    if (removed) object->Set_Container(nullptr);
    object->Release_Ref();
    return removed;
  }
  // Whether the object hangs on a bone of this model.
  bool Holds(RenderObjClass* object) const {
    for (const auto& [bone, objects] : Attached)
      for (RenderObjClass* o : objects)
        if (o == object) return true;
    return false;
  }
};

class CargoWindow : public SlotDataInterface {
 public:
  CargoWindow(SpaceClientClass* client, int32_t kind, int32_t inventory = INV_CARGO)
      : SlotDataInterface(client), Kind(kind), Inventory(inventory) {}
  SlotDataClass* Create_Slot_Data() override { return new InvDataClass(Inventory, Get_Client()); }
  int32_t Get_Window_Kind() const override { return Kind; }
  bool Can_Show_Info(SlotDataGadget*) override { return ShowInfo; }
  bool Can_Make_Shortcut(int32_t slot, bool) override { return slot >= 0 && Shortcuts; }
  const char* Get_Shortcut_Name() override { return "SHIP_CARGO"; }
  int32_t Kind;
  int32_t Inventory;
  bool ShowInfo = true;
  bool Shortcuts = false;
};

inline std::vector<int32_t> InfoCalls;
inline std::vector<std::string> Sounds;
inline std::vector<std::string> HeldSounds;  // "+name" started, "-name" stopped

// An information window that has something to show for every slot and notes which.
class NotingInfoWindow : public SlotInfoInterface {
 public:
  explicit NotingInfoWindow(SpaceClientClass* client) : SlotInfoInterface(client, "ITEM_EXAMINATION_MAIN") {}
  bool Build_Content() override {
    InfoCalls.push_back(Current_Slot);
    return true;
  }
};

class SlotWindows : public uitest::UIModelFixture {
 protected:
  void SetUp() override {
    UIModelFixture::SetUp();
    InfoCalls.clear();
    Sounds.clear();
    HeldSounds.clear();
    SlotWindowHooks hooks;
    hooks.Create_Item_Info_Window = [](SpaceClientClass* client, InvDataClass*) -> SlotInfoInterface* {
      return new NotingInfoWindow(client);
    };
    hooks.Play_Sound = [](const char* name) { Sounds.emplace_back(name); };
    hooks.Play_Held_Sound = [](const char* name) -> void* {
      HeldSounds.push_back(std::string("+") + name);
      return &HeldSounds;
    };
    hooks.Stop_Held_Sound = [](void*) { HeldSounds.push_back("-"); };
    PreviousWindowHooks = Set_Slot_Window_Hooks(hooks);
    for (const char* name : {"item_noskill", "itemon", "item_noammo", "item_dark", "item_timer", "if_targ", "itemon01"})
      Add_Model(name, [name] { return new uitest::TestModel(name); });
    Add_Model("select01", [] { return new uitest::TestModel("select01"); });
    // The drag picture's own model: one icon mesh in a container.
    Add_Model("InvItem", [] {
      auto* model = new WindowModel("InvItem");
      auto* icon = new uitest::TestModel("icon");
      model->Add_Sub_Object(icon);
      icon->Release_Ref();
      return model;
    });
    Model = new WindowModel("win");
    for (int i = 0; i < 8; ++i) {
      auto* button = new uitest::TestModel("slot_0" + std::to_string(i));
      Model->Add_Sub_Object(button);
      button->Release_Ref();
    }
    Client.Set_Second_Object_ID(101);
    Ship = new ClientObjectClass(Client.Get_Object_Session(), 1, 101);
    Client.Add_Object(Ship);
    Server.Attach_As_Root();
  }
  void TearDown() override {
    if (Window != nullptr) Window->Release_Ref();
    Model->Release_Ref();
    Set_Slot_Window_Hooks(PreviousWindowHooks);
    UIModelFixture::TearDown();
  }
  // Template ids and stack counts of the first cargo slots, sent as the server sends them.
  void Send_Cargo(const std::vector<int32_t>& ids, const std::vector<int32_t>& stacks = {}) {
    std::vector<DeltaClass*> nodes;
    for (size_t s = 0; s < ids.size(); ++s) {
      ItemRecord* item = Server.Inventory->Cargo->Get_Element(static_cast<int>(s));
      item->ItemTemplateID->Value = ids[s];
      nodes.push_back(item->ItemTemplateID);
      if (s < stacks.size()) {
        item->StackCount->Value = stacks[s];
        nodes.push_back(item->StackCount);
      }
    }
    ASSERT_TRUE(invtest::Send_Update(nodes, Ship->Peek_Aux_Data()));
  }
  CargoWindow* Open(int buttons, int32_t kind = 0, int32_t inventory = INV_CARGO) {
    Window = new CargoWindow(&Client, kind, inventory);
    Window->Init();
    EXPECT_TRUE(Window->Add_Slot_Gadgets(Model, "slot_%02d", buttons));
    Window->Think();  // the first poll binds the cargo
    return Window;
  }
  InvRender* Render_At(int position) const {
    return Window->Get_Slot_Gadgets()[size_t(position)]->Peek_Slot_Render()->As_Inv_Render();
  }

  invtest::TestClient Client;
  ClientObjectClass* Ship = nullptr;
  ShipAuxData Server{101};
  WindowModel* Model = nullptr;
  CargoWindow* Window = nullptr;
  SlotWindowHooks PreviousWindowHooks;
};

}  // namespace slottest
