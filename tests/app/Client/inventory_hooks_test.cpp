// The inventory windows' entries as the program's start-up installs them: the PDA counts an item template
// over its equipment, cargo and vault pages and puts its cargo page in and out of trade mode; a drop
// outside every window is one on a gadget of the session's cockpit.
#include <gtest/gtest.h>

#include <memory>

#include "app/Client/client_hooks.h"
#include "app/Client/figures/charview.h"
#include "app/Client/hud/pdaint.h"
#include "app/Client/hud/ui_cpit.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/inventory/inv_interface.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/inventory/ui_pda_inventory.h"
#include "app/Client/views/mainview.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/object_trees.h"
#include "tests/support/inventory_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

invtest::TestClient* HookClient = nullptr;

class InventoryHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    Install_Client_Engine_Hooks();
    OldViewHooks = Get_Client_View_Hooks();
    ClientViewHooks view_hooks = OldViewHooks;
    view_hooks.Get_Client = [](void*) -> void* { return HookClient; };
    Set_Client_View_Hooks(view_hooks);
    HookClient = &Client;
    Client.Set_Second_Object_ID(101);
    Ship = new ClientObjectClass(Client.Get_Object_Session(), 1, 101);
    Client.Add_Object(Ship);
    Server.Attach_As_Root();
  }
  void TearDown() override {
    HookClient = nullptr;
    Set_Client_View_Hooks(OldViewHooks);
    Remove_Client_Engine_Hooks();
  }
  // Template ids and stack counts of cargo slots from the first, as the server sends them.
  void Send_Cargo(const std::vector<std::pair<int32_t, int32_t>>& slots) {
    std::vector<DeltaClass*> nodes;
    for (size_t s = 0; s < slots.size(); ++s) {
      ItemRecord* item = Server.Inventory->Cargo->Get_Element(static_cast<int>(s));
      item->ItemTemplateID->Value = slots[s].first;
      item->StackCount->Value = slots[s].second;
      nodes.push_back(item->ItemTemplateID);
      nodes.push_back(item->StackCount);
    }
    ASSERT_TRUE(invtest::Send_Update(nodes, Ship->Peek_Aux_Data()));
  }

  ReportCapture Reports;  // the pages' and the cockpit's models are not loaded here
  ClientViewHooks OldViewHooks;
  invtest::TestClient Client;
  ClientObjectClass* Ship = nullptr;
  ShipAuxData Server{101};
};

TEST_F(InventoryHooks, ThePDACountsItemsOverItsPagesAndSetsTheCargoTradeMode) {
  ASSERT_NE(Get_PDA_Hooks().Count_Items, nullptr);
  ASSERT_NE(Get_PDA_Hooks().Set_Cargo_Mode, nullptr);
  Client.Add_Template(invtest::Template(500).Max_Stack(10));
  Client.Add_Template(invtest::Template(600));
  Send_Cargo({{500, 3}, {600, 1}, {500, 4}});
  auto* pda = new PDAInterface(&Client);
  pda->Load();
  auto* cargo = dynamic_cast<PDACargoInterface*>(pda->Get_Page_Window(PDAInterface::PAGE_CARGO));
  ASSERT_NE(cargo, nullptr);
  cargo->Think_Inactive();  // the first poll binds the cargo

  struct Count {
    int32_t Template, Items, Slots;
  };
  for (const Count& c : {Count{500, 7, 2}, Count{600, 1, 1}, Count{999, 0, 0}}) {
    int32_t items = -1, slots = -1;
    pda->Count_Items(c.Template, &items, &slots);
    EXPECT_EQ(items, c.Items) << c.Template;
    EXPECT_EQ(slots, c.Slots) << c.Template;
  }

  // Trade mode makes the cargo's slots selectable; leaving it drops the selection as well.
  EXPECT_EQ(cargo->Get_Flags() & SlotDataInterface::SLOT_SELECTABLE, 0);
  pda->Set_Cargo_Mode(true);
  EXPECT_NE(cargo->Get_Flags() & SlotDataInterface::SLOT_SELECTABLE, 0);
  cargo->Set_Selected_Slot(2);
  pda->Set_Cargo_Mode(false);
  EXPECT_EQ(cargo->Get_Flags() & SlotDataInterface::SLOT_SELECTABLE, 0);
  EXPECT_EQ(cargo->Get_Selected_Slot(), -1);

  // Windows that are no inventory page count nothing and take no mode.
  int32_t items = -1, slots = -1;
  Get_PDA_Hooks().Count_Items(pda, 500, &items, &slots);
  EXPECT_EQ(items, 0);
  EXPECT_EQ(slots, 0);
  Get_PDA_Hooks().Count_Items(nullptr, 500, &items, &slots);
  Get_PDA_Hooks().Set_Cargo_Mode(nullptr, true);
  Get_PDA_Hooks().Set_Cargo_Mode(pda, true);
  pda->Release_Ref();
}

// With the session's cockpit up, its full-screen mouse gadget (the space view) takes a drop outside every
// window; a gadget of another window does not.
TEST_F(InventoryHooks, ADropOnTheCockpitsGadgetsIsOutsideEveryWindow) {
  const InvWindowHooks& hooks = Get_Inv_Window_Hooks();
  ASSERT_NE(hooks.Is_Outside_Drop_Gadget, nullptr);
  int task = 0;
  auto view = std::make_unique<MainView>(&task);
  Client.Set_Main_View(view.get());
  view->Init();  // its scenes, then its windows
  CockpitInterface* cockpit = Find_Cockpit(&Client);
  ASSERT_NE(cockpit, nullptr) << "the start-up's cockpit step builds the main view's cockpit";
  GadgetClass* space = cockpit->Peek_Mouse_Gadget();
  ASSERT_NE(space, nullptr);
  // Put away, its gadgets belong to no group: nothing is dropped on them.
  EXPECT_FALSE(hooks.Is_Outside_Drop_Gadget(&Client, space));
  cockpit->Activate();
  ASSERT_TRUE(cockpit->Is_Active());
  EXPECT_TRUE(hooks.Is_Outside_Drop_Gadget(&Client, space));
  EXPECT_TRUE(hooks.Is_Outside_Drop_Gadget(&Client, cockpit->Peek_Camera_Gadget()));

  // A window of its own shown on the same view: its gadget is in its own group.
  auto* other = new InterfaceClass(static_cast<ViewClass*>(view.get()));
  auto* gadget = new GadgetClass(0x55);
  other->Add_Gadget(gadget, 1);
  other->Set_View(view.get(), true);
  ASSERT_TRUE(other->Is_Active());
  EXPECT_NE(gadget->Get_Group(), GadgetGroup(0));
  EXPECT_FALSE(hooks.Is_Outside_Drop_Gadget(&Client, gadget));
  other->Set_View(nullptr, false);
  EXPECT_FALSE(hooks.Is_Outside_Drop_Gadget(&Client, nullptr));
  EXPECT_FALSE(hooks.Is_Outside_Drop_Gadget(nullptr, space));
  other->Release_Ref();
  cockpit->Deactivate();
  Client.Set_Main_View(nullptr);
}

}  // namespace
