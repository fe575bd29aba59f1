// The vault and the PDA's cargo and equipment pages: credits in groups of three (also past 2^31), the
// vault button hidden outside a starbase, page commands to the PDA, equipment on buttons by mount type
// with the extra mounts reported, future mounts as blank buttons, a missing model reported and inert.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/inventory/ship_equip_pip.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/ui_pda_inventory.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/app/Client/inventory/slot_window_fixture.h"
#include "tests/support/report_capture.h"

namespace pda_inventory_test {

using namespace slottest;

class RecordingPDA : public PDAPageHost {
 public:
  void Open_PDA_Page(int page) override { Calls.push_back("open " + std::to_string(page)); }
  void Close_PDA_Page(int page) override { Calls.push_back("close " + std::to_string(page)); }
  void Toggle_PDA_Page(int page) override { Calls.push_back("toggle " + std::to_string(page)); }
  bool Is_PDA_Page_Open(int) override { return true; }
  bool Is_Any_PDA_Page_Open() override { return true; }
  PDACargoInterface* Get_Cargo_Page() override { return nullptr; }
  std::vector<std::string> Calls;
};

RenderObjClass* Model_With(const char* name, const std::vector<std::string>& parts) {
  auto* model = new WindowModel(name);
  for (const std::string& part : parts) {
    auto* sub = new uitest::TestModel(part);
    model->Add_Sub_Object(sub);
    sub->Release_Ref();
  }
  return model;
}

std::vector<std::string> Named(const char* pattern, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, i);
    names.push_back(name);
  }
  return names;
}

class PDAWindows : public SlotWindows {
 protected:
  void SetUp() override {
    SlotWindows::SetUp();
    View = std::make_unique<ClientViewClass>(nullptr);
    Add_Model("TSI04A", [] {
      std::vector<std::string> parts = Named("TSI04A.C%02d", 12);
      for (const char* p : {"BUTTON00", "BUTTON01", "EXIT", "Credits"}) parts.push_back(p);
      return Model_With("TSI04A", parts);
    });
    Add_Model("tsi07a", [] {
      std::vector<std::string> parts;
      for (const char* pattern : {"w%02d", "w%02df", "s%02d", "s%02df", "ud%02d"})
        for (const std::string& n : Named(pattern, pattern[0] == 'u' ? 15 : 6)) parts.push_back(n);
      for (const std::string& n : Named("c%02d", 3)) parts.push_back(n);
      for (const std::string& n : Named("c%02df", 3)) parts.push_back(n);
      for (const char* p : {"skills01", "exit", "ship"}) parts.push_back(p);
      return Model_With("tsi07a", parts);
    });
    Add_Model("VAULT00", [] {
      std::vector<std::string> parts = Named("VAULT00.C%02d", 36);
      parts.push_back("EXIT");
      return Model_With("VAULT00", parts);
    });
  }
  void TearDown() override {
    for (InvInterface* w : Windows) {
      w->Set_View(nullptr, false);
      w->Release_Ref();
    }
    View.reset();
    SlotWindows::TearDown();
  }
  template <class T, class... A>
  T* Make(A... args) {
    T* w = new T(&Client, args...);
    Windows.push_back(w);
    w->Init();
    w->Set_View(View.get(), false);
    return w;
  }
  void Send_Mounts(const std::vector<int32_t>& types, int32_t future_weapons, int32_t future_devices) {
    std::vector<DeltaClass*> nodes;
    for (size_t i = 0; i < types.size(); ++i) {
      auto* entry = Server.Inventory->Mounts->Get_Element(static_cast<int>(i));
      entry->Value.Values[0] = 0;
      entry->Value.Values[1] = types[i];
      nodes.push_back(entry);
    }
    Server.Inventory->FutureWeapons->Value = future_weapons;
    Server.Inventory->FutureDevices->Value = future_devices;
    nodes.push_back(Server.Inventory->FutureWeapons);
    nodes.push_back(Server.Inventory->FutureDevices);
    ASSERT_TRUE(invtest::Send_Update(nodes, Ship->Peek_Aux_Data()));
  }

  std::unique_ptr<ClientViewClass> View;
  std::vector<InvInterface*> Windows;
  RecordingPDA PDA;
};

TEST(PDACredits, GroupsOfThree) {
  EXPECT_EQ(Credits_Text(1000), "Credits: 1,000");
  EXPECT_EQ(Credits_Text(999), "Credits: 999");
  EXPECT_EQ(Credits_Text(0), "Credits: 0");
  EXPECT_EQ(Credits_Text(1234567), "Credits: 1,234,567");
  // Past 2^31 the amount stays positive.
  EXPECT_EQ(Credits_Text(3000000000u), "Credits: 3,000,000,000");
}

TEST_F(PDAWindows, TheCargoPageShowsCreditsHidesTheVaultButtonAndAsksThePDA) {
  Client.Record()->Money->Set(1000);
  PDACargoInterface* cargo = Make<PDACargoInterface>(&PDA);
  ASSERT_NE(cargo->Peek_Model(), nullptr);
  EXPECT_EQ(cargo->Get_Slot_Gadgets().size(), 12u);
  std::string name;
  cargo->Get_Button_Name(name, 3, 0);
  EXPECT_EQ(name, "PDA_CARGO_3");
  cargo->Activate();
  EXPECT_EQ(cargo->Get_Credits_Text(), "Credits: 1,000");
  // Not in a starbase: the vault button is hidden and off.
  ASSERT_NE(cargo->Peek_Vault_Button(), nullptr);
  EXPECT_FALSE(cargo->Peek_Vault_Button()->Is_Enabled());
  EXPECT_TRUE(cargo->Peek_Vault_Button()->Get_Render_Object()->Is_Hidden());
  EXPECT_TRUE(cargo->Peek_Exit_Button()->Is_Enabled());

  // Money that changes shows at the next frame; unchanged money is not written again.
  Client.Record()->Money->Set(999);
  cargo->Think();
  EXPECT_EQ(cargo->Get_Credits_Text(), "Credits: 999");

  Sounds.clear();
  for (uint32_t command : {PDACargoInterface::COMMAND_EQUIPMENT, PDACargoInterface::COMMAND_VAULT, PDACargoInterface::COMMAND_EXIT})
    EXPECT_TRUE(cargo->Handle_Command(command));
  EXPECT_EQ(PDA.Calls, (std::vector<std::string>{"toggle 1", "toggle 3", "close 0"}));
  EXPECT_EQ(Sounds, (std::vector<std::string>(3, "Roll_Select02b.wav")));
  cargo->Deactivate();
}

TEST_F(PDAWindows, EquipmentGoesOnButtonsByMountType) {
  ReportCapture reports;
  // Two weapons, a shield, an engine and eight systems (all twelve mounts); four weapon mounts to come.
  Send_Mounts({2, 2, 4, 128, 8, 8, 8, 8, 8, 8, 8, 8}, 4, 0);
  PDAEquipInterface* equip = Make<PDAEquipInterface>(&PDA);
  ASSERT_NE(equip->Peek_Model(), nullptr);
  ASSERT_EQ(equip->Get_Slot_Gadgets().size(), 15u);
  equip->Think();  // binds the equipment; the rebuild places the mounts
  reports.Clear();
  equip->Refresh_Slot_Gadgets();
  const auto& gadgets = equip->Get_Slot_Gadgets();
  EXPECT_EQ(equip->Get_Mounts().size(), 12u);  // the ship's twelve mount entries
  EXPECT_EQ(gadgets[0]->Get_Slot(), 0);
  EXPECT_EQ(gadgets[1]->Get_Slot(), 1);
  EXPECT_EQ(gadgets[PDAEquipInterface::SHIELD_BUTTON]->Get_Slot(), 2);
  EXPECT_EQ(gadgets[PDAEquipInterface::POWER_BUTTON]->Get_Slot(), -1);
  EXPECT_FALSE(equip->Is_Frame_Shown(PDAEquipInterface::POWER_BUTTON));
  EXPECT_EQ(gadgets[PDAEquipInterface::ENGINE_BUTTON]->Get_Slot(), 3);
  // Systems on buttons 6..11; the seventh and eighth are reported, once each.
  for (int b = 6; b <= 11; ++b) EXPECT_EQ(gadgets[size_t(b)]->Get_Slot(), b - 2) << b;
  int extra = 0;
  for (const std::string& text : ReportCapture::Texts()) extra += text.find("device_idx > LAST_SYSTEM_SLOT") != std::string::npos;
  EXPECT_EQ(extra, 2);
  // Buttons 2 and 3 stand for the weapon mounts to come; 4 and 5 stay empty and unframed.
  for (int b : {2, 3}) {
    EXPECT_TRUE(equip->Is_Future_Button(b)) << b;
    EXPECT_TRUE(equip->Is_Frame_Shown(b)) << b;
    EXPECT_EQ(gadgets[size_t(b)]->Get_Slot(), -1);
  }
  for (int b : {4, 5}) {
    EXPECT_FALSE(equip->Is_Future_Button(b)) << b;
    EXPECT_FALSE(equip->Is_Frame_Shown(b)) << b;
  }
  EXPECT_TRUE(equip->Is_Frame_Shown(0));
  EXPECT_TRUE(equip->Is_Frame_Shown(PDAEquipInterface::ENGINE_BUTTON));

  std::string name;
  struct Case {
    int Position;
    int32_t Slot;
    const char* Name;
  };
  for (const Case& c : {Case{0, 0, "WEAPON_SLOT_0"}, Case{7, 6, "SYSTEM_SLOT_6"}, Case{12, 2, "SHIELD_SLOT"},
                        Case{13, 3, "POWER_SLOT"}, Case{14, 4, "ENGINE_SLOT"}}) {
    equip->Get_Button_Name(name, c.Slot, c.Position);
    EXPECT_EQ(name, c.Name);
  }
  equip->Get_Button_Name(name, 9, 20);
  EXPECT_EQ(name, "SYSTEM_SLOT_9");
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: (bttn_idx >= FIRST_SYSTEM_SLOT) && (bttn_idx <= LAST_SYSTEM_SLOT)"));

  // The statistics command resets the panel's arrows; the exit closes page 1.
  EXPECT_TRUE(equip->Handle_Command(PDAEquipInterface::COMMAND_EXIT));
  EXPECT_EQ(PDA.Calls, (std::vector<std::string>{"close 1"}));
  EXPECT_TRUE(equip->Handle_Command(PDAEquipInterface::COMMAND_STATS));
}

// The player's ship comes a frame or more before its first update (over reliable UDP it often does):
// until then its mounts keep their default type -1, every kind. The page shows no mount until the
// update is in, then the ship's own; once the ship is gone (a hand-off empties the sector) the page is
// empty again. None of it is a fault to report.
TEST_F(PDAWindows, TheEquipmentWaitsForTheShipsFirstUpdateAndEmptiesWhenTheShipGoes) {
  ReportCapture reports;
  PDAEquipInterface* equip = Make<PDAEquipInterface>(&PDA);
  ASSERT_NE(equip->Peek_Model(), nullptr);
  const auto shown = [equip] {
    std::vector<int> buttons;
    for (int b = 0; b < PDAEquipInterface::NUM_BUTTONS; ++b)
      if (equip->Is_Frame_Shown(b)) buttons.push_back(b);
    return buttons;
  };
  // The reports of the inventory and its pages (the test models' fonts and frames make others).
  const auto faults = [] {
    std::vector<std::string> out;
    for (const std::string& text : ReportCapture::Texts())
      if (text.find(" inv_data.cpp ") != std::string::npos || text.find(" ui_pda_inventory.cpp ") != std::string::npos)
        out.push_back(text);
    return out;
  };
  for (int frame = 0; frame < 3; ++frame) equip->Think();
  equip->Refresh_Slot_Gadgets();  // as on a rebuild from elsewhere
  EXPECT_EQ(shown(), std::vector<int>{});
  EXPECT_TRUE(equip->Get_Mounts().empty());

  // The first update: two weapons, a shield and nine empty mounts, one weapon mount to come.
  Send_Mounts({2, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3, 0);
  equip->Think();
  EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, PDAEquipInterface::SHIELD_BUTTON}));
  EXPECT_TRUE(equip->Is_Future_Button(2));
  EXPECT_EQ(equip->Get_Slot_Gadgets()[0]->Get_Slot(), 0);
  EXPECT_EQ(equip->Get_Slot_Gadgets()[PDAEquipInterface::SHIELD_BUTTON]->Get_Slot(), 2);

  delete Client.Remove_Object(101);
  Ship = nullptr;
  equip->Think();
  EXPECT_EQ(shown(), std::vector<int>{});
  EXPECT_TRUE(equip->Get_Mounts().empty());
  EXPECT_EQ(faults(), std::vector<std::string>{});
}

TEST_F(PDAWindows, TheVaultPagesThirtySixSlotsAndAMissingModelIsInert) {
  VaultInterface* vault = Make<VaultInterface>();
  ASSERT_NE(vault->Peek_Model(), nullptr);
  EXPECT_EQ(vault->Get_Slot_Gadgets().size(), 36u);
  EXPECT_EQ(vault->Get_Inv_Type(), INV_VAULT);
  UITestView shown;  // a view with an interface scene
  vault->Set_View(&shown, false);
  vault->Activate();
  EXPECT_TRUE(vault->Is_Active());
  EXPECT_TRUE(vault->Handle_Command(VaultInterface::COMMAND_EXIT));
  EXPECT_FALSE(vault->Is_Active());
  vault->Set_View(nullptr, false);

  Add_Model("TSI04A", []() -> RenderObjClass* { return nullptr; });
  ReportCapture reports;
  PDACargoInterface* cargo = Make<PDACargoInterface>(&PDA);
  EXPECT_TRUE(reports.Has("ERROR: !InterfaceMesh"));
  EXPECT_EQ(cargo->Peek_Model(), nullptr);
  cargo->Activate();
  EXPECT_FALSE(cargo->Is_Active());
  EXPECT_FALSE(cargo->Handle_Command(PDACargoInterface::COMMAND_EXIT));
  EXPECT_TRUE(PDA.Calls.empty());
}

}  // namespace pda_inventory_test
