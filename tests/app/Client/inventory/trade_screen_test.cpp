// The starbase trade screen: tabs for the six lowest item types, no category leaves the filter alone,
// sorting by price (truncated, stable) and by name, the purchase and loss texts, the stack purchase
// confirmed by the dialog's first option, sales with and without the loss warning, no action while a
// dialog shows, no highlight for a selection that is not listed, credits past 2^31, the sort toggle,
// and the screen closing with the last PDA page.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/figures/charview.h"
#include "app/Client/hud/hud_bars_hooks.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/hud/ui_line_display.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/ui_pda_inventory.h"
#include "app/Client/inventory/ui_trade.h"
#include "app/Client/session/client_item.h"
#include "app/packet_base/pk.h"
#include "app/input/input.h"
#include "app/kernel/options.h"
#include "engine/core/scene.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/app/Client/inventory/slot_window_fixture.h"
#include "tests/app/input/input_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace trade_screen_test {

using namespace slottest;

// One decoded inventory request. The fields stand in the order they are read from the payload, and
// the defaulted equality lets a test check all six at once.
struct Request {
  int32_t ID, FromInv, FromSlot, ToInv, ToSlot, Num;
  bool operator==(const Request&) const = default;
};

// Reads a big-endian 32-bit value. Each byte is widened to unsigned before shifting, so a top byte
// of 0x80 or more never shifts into a signed int's sign bit; FF FF FF FF comes back as -1, the
// destination slot the tests expect.
int32_t Net_Long(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]); }

// Skips the packet header and reads six 4-byte fields, 24 bytes in all. EXPECT does not stop the
// function, and ASSERT cannot be used where a value is returned, so the size is tested again
// before any byte is read. A wrong size yields an all-zero Request, which matches none of the
// expected ones.
Request Decode_37(const std::vector<uint8_t>& bytes) {
  EXPECT_EQ(bytes.size(), size_t(PACKET_HEADER_SIZE) + 24);
  if (bytes.size() != size_t(PACKET_HEADER_SIZE) + 24) return {};
  const uint8_t* b = bytes.data() + PACKET_HEADER_SIZE;
  return Request{Net_Long(b), Net_Long(b + 4), Net_Long(b + 8), Net_Long(b + 12), Net_Long(b + 16), Net_Long(b + 20)};
}

// A client view whose interface scene lets windows activate.
class SceneView : public ClientViewClass {
 public:
  // The view holds the scene's creation reference until its destructor releases it.
  // Get_Interface_Scene hands out the bare pointer without adding a reference.
  SceneView() : ClientViewClass(nullptr), Scene(new SceneClass) {}
  ~SceneView() override { Scene->Release_Ref(); }
  SceneClass* Get_Interface_Scene() override { return Scene; }
  SceneClass* Scene;
};

// A page host that only flips flags: it runs no window code and notifies nobody, so a screen
// learns of a closed page only by asking. Page numbers index Open directly and must be 0 to 3.
// Cargo is borrowed; the fixture creates and releases it.
class TestPDA : public PDAPageHost {
 public:
  void Open_PDA_Page(int page) override { Open[page] = true; }
  void Close_PDA_Page(int page) override {
    Open[page] = false;
    // Closing the cargo page takes the equipment and vault pages with it, so this single call can
    // leave the host with no page open.
    if (page == PAGE_CARGO) Open[PAGE_EQUIPMENT] = Open[PAGE_VAULT] = false;
  }
  void Toggle_PDA_Page(int page) override { Open[page] = !Open[page]; }
  bool Is_PDA_Page_Open(int page) override { return Open[page]; }
  // Index 2 is not counted, so that page alone does not make the PDA count as open.
  bool Is_Any_PDA_Page_Open() override { return Open[0] || Open[1] || Open[3]; }
  PDACargoInterface* Get_Cargo_Page() override { return Cargo; }
  bool Open[4] = {false, false, false, false};
  PDACargoInterface* Cargo = nullptr;
};

// Builds a model with one sub-object per part name. The local reference to each part is dropped
// once the model has it; the model itself is returned with its creation reference, which passes to
// the caller.
RenderObjClass* Model_With(const char* name, const std::vector<std::string>& parts) {
  auto* model = new WindowModel(name);
  for (const std::string& part : parts) {
    auto* sub = new uitest::TestModel(part);
    model->Add_Sub_Object(sub);
    sub->Release_Ref();
  }
  return model;
}

// Numbers run from 0, so "HIGHLIGHT%02d" with 5 gives HIGHLIGHT00 to HIGHLIGHT04. The pattern must
// take exactly one int, and a name longer than 31 characters is cut.
std::vector<std::string> Named(const char* pattern, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, i);
    names.push_back(name);
  }
  return names;
}

// Options are numbered from 0 here, but the tests answer with commands numbered from 1: command 1
// picks Option0 "Yes" and command 2 picks Option1 "No".
constexpr const char* DIALOGS =
    "[BUY_CONFIRMATION]\nHeader0=Trade\nOption0=Yes\nKey0=Return\nOption1=No\nKey1=Esc\n"
    "[OK]\nHeader0=Notice\nOption0=OK\nKey0=Return\n";

// Supplies the models, dialog, input and page host for the screen. A test adds its items and
// vendor goods first and then calls Open, which builds the two windows; SetUp leaves them null.
class TradeScreen : public SlotWindows {
 protected:
  void SetUp() override {
    SlotWindows::SetUp();
    // The options object is a process-wide singleton. It is made only when absent, and MadeOptions
    // makes TearDown destroy only what this fixture created.
    if (OptionsClass::Get_Instance() == nullptr) {
      OptionsClass::Create_Instance();
      MadeOptions = true;
    }
    Add_Model("ce02a", [] {
      std::vector<std::string> parts = Named("ce02a.W%02d", 5);
      for (const std::string& n : Named("HIGHLIGHT%02d", 5)) parts.push_back(n);
      for (const char* p : {"category00", "category01", "category02", "category03", "category04", "category05", "buy",
                            "buy_stack", "sell", "sellall", "compare", "sort", "exit", "tutorial"})
        parts.push_back(p);
      return Model_With("ce02a", parts);
    });
    Add_Model("TSI04A", [] {
      std::vector<std::string> parts = Named("TSI04A.C%02d", 12);
      for (const char* p : {"BUTTON00", "BUTTON01", "EXIT"}) parts.push_back(p);
      return Model_With("TSI04A", parts);
    });
    Folder.Write_Text("dialogbox.ini", DIALOGS);
    // The dialog file is static state that outlives a single test, so it is reset here and again
    // in TearDown.
    DialogBoxClass::Set_Dialog_File(nullptr);
    Hwnd = Start_Input_On_Hidden_Window();
    ASSERT_NE(Hwnd, nullptr);
    Dialog = new DialogBoxClass(&DialogView, LayerClass(DialogView.Get_Interface_Scene(), nullptr));
  }
  void TearDown() override {
    // Both windows are still null when a test never called Open. Each is detached from the view
    // before its reference goes, and the trade screen, which was handed both the dialog and the
    // page host, goes before the cargo page and the dialog.
    if (Trade != nullptr) {
      Trade->Set_View(nullptr, false);
      Trade->Release_Ref();
    }
    if (PDA.Cargo != nullptr) {
      PDA.Cargo->Set_View(nullptr, false);
      PDA.Cargo->Release_Ref();
    }
    Dialog->Deactivate();
    Dialog->Release_Ref();
    DialogBoxClass::Set_Dialog_File(nullptr);
    Input_Shutdown();
    plat::window::Close_Main_Window();
    if (MadeOptions) OptionsClass::Destroy_Instance();
    SlotWindows::TearDown();
  }
  // max_stack is also the quantity a stack purchase asks for: Ore with 20 is bought as 20,
  // although the vendor's record shows 100.
  void Add_Item(int32_t id, int32_t item_type, const char* name, int32_t max_stack = 1) {
    // The vendor lists by category; the trade tabs name them by item type, which is the same number here.
    Client.Add_Item(new ClientItemClass(id, item_type, -1, nullptr, -1, -1, item_type, 1, 0, max_stack, 0, 0, name, "", ""));
  }
  // The vendor's goods: template, price.
  void Vendor(const std::vector<std::pair<int32_t, float>>& goods) {
    // The position in the list becomes the vendor slot, so the tests' slot numbers follow from the
    // order of the goods: the eighth entry is slot 7. The values go straight into the client's
    // record, with no update packet.
    for (size_t s = 0; s < goods.size(); ++s) {
      ItemRecord* item = Client.Record()->VendorInventory->Get_Element(static_cast<int>(s));
      item->ItemTemplateID->Set(goods[s].first);
      item->StackCount->Set(100);
      item->Price->Set(goods[s].second);
    }
  }
  // Unlike Vendor, this writes the server's record and carries the four changed fields to the
  // client's ship as an update. A failed ASSERT here ends only this helper, not the calling test.
  void Cargo_Item(int32_t slot, int32_t id, int32_t stack, float price, int32_t ave_cost) {
    ItemRecord* item = Server.Inventory->Cargo->Get_Element(slot);
    item->ItemTemplateID->Value = id;
    item->StackCount->Value = stack;
    item->Price->Value = price;
    item->AveCost->Value = ave_cost;
    ASSERT_TRUE(invtest::Send_Update({item->ItemTemplateID, item->StackCount, item->Price, item->AveCost}, Ship->Peek_Aux_Data()));
  }
  // Call at most once per test, since a second call would overwrite the pointers TearDown
  // releases. The cargo page is created and stored in the host first, so that Get_Cargo_Page
  // already answers when the trade screen is built and activated.
  VendorTradeInterface* Open() {
    PDA.Cargo = new PDACargoInterface(&Client, &PDA);
    PDA.Cargo->Init();
    PDA.Cargo->Set_View(&View, false);
    Trade = new VendorTradeInterface(&Client, &PDA);
    Trade->Init();
    Trade->Set_View(&View, false);
    Trade->Set_Dialog(Dialog);
    Trade->Think_Inactive();  // the first poll binds the vendor's goods
    PDA.Cargo->Think_Inactive();
    Trade->Activate();
    Trade->Think();
    // Drops whatever opening the screen sent, so a test counts only its own requests.
    Client.Sent.clear();
    return Trade;
  }
  // One poll of both windows, the cargo page before the trade screen. A test that changes the
  // selection runs a frame before it issues a sell command.
  void Frame() {
    PDA.Cargo->Think();
    Trade->Think();
  }
  // The type name is compared as well, so an open dialog of another type does not count as the
  // trade question.
  bool Asking() const { return Dialog->Is_Active() && std::string(Dialog->Get_Type_Name()) == VendorTradeInterface::DIALOG; }

  TempFolder Folder;
  HWND Hwnd = nullptr;
  UITestView DialogView;
  DialogBoxClass* Dialog = nullptr;
  SceneView View;
  TestPDA PDA;
  VendorTradeInterface* Trade = nullptr;
  bool MadeOptions = false;
};

TEST(TradeTexts, ConfirmationsAndLossWarnings) {
  // The unit price is truncated before multiplying: 99.7 becomes 99, and 99 x 20 = 1,980.
  // Multiplying first would give 1,994.
  EXPECT_EQ(Purchase_Confirmation_Text(20, "Ore", 99.7f), "Confirm purchase of 20 Ore for 1,980 credits?");
  // A total past 2^31 stays positive.
  EXPECT_EQ(Purchase_Confirmation_Text(1000, "Hull", 3000000.0f), "Confirm purchase of 1000 Hull for 3,000,000,000 credits?");
  // Here the unit price keeps its fraction: 3 x 10.5 = 31.5, shown as 32. Truncating the price
  // first, as for purchases, would give 30.
  EXPECT_EQ(Sell_All_Confirmation_Text(3, 10.5f), "Are you sure you want to sell the whole stack for 32 credits?");
  struct Case {
    int32_t Type;
    float Price;
    int32_t AveCost;
    const char* Text;
  };
  // With an average cost of 100, a price of 60 is a plain loss and 49 a significant one. Exactly
  // half, 50, still counts as plain, and 100.9 is no loss. Type 4 gets no warning even at a tenth
  // of its cost.
  const Case cases[] = {
      {14, 60.0f, 100, "You will take a loss on this sale. Do you wish to proceed?"},
      {14, 49.0f, 100, "You will take significant losses on this sale. Do you wish to proceed?"},
      {14, 50.0f, 100, "You will take a loss on this sale. Do you wish to proceed?"},
      {14, 100.9f, 100, ""},
      {4, 10.0f, 100, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Loss_Warning_Text(c.Type, c.Price, c.AveCost), c.Text) << c.Type << " " << c.Price;
  EXPECT_STREQ(Item_Type_Name(14), "Goods");
  EXPECT_STREQ(Item_Type_Name(18), "Counter");
  // A number past the named types gives an empty string, not null, which EXPECT_STREQ would tell
  // apart.
  EXPECT_STREQ(Item_Type_Name(19), "");
}

TEST_F(TradeScreen, TabsForTheSixLowestTypesAndSorting) {
  // Seven item types: the eighteenth stays reachable through compare only.
  const int32_t types[] = {18, 14, 1, 3, 4, 6, 7};
  // Type 18 is listed first, at slot 0, so the expected tabs show that types are ordered by number
  // and not by listing, and that the highest one is dropped.
  for (int i = 0; i < 7; ++i) Add_Item(600 + i, types[i], ("Item" + std::to_string(i)).c_str());
  Add_Item(700, 14, "Apple");
  Vendor({{600, 5.0f}, {601, 10.9f}, {602, 3.0f}, {603, 1.0f}, {604, 1.0f}, {605, 1.0f}, {606, 1.0f}, {700, 10.1f}});
  VendorTradeInterface* trade = Open();
  ASSERT_NE(trade->Peek_Model(), nullptr);
  ASSERT_TRUE(trade->Is_Active());
  EXPECT_TRUE(PDA.Open[0]);  // the cargo page opened beside it, in trade mode
  EXPECT_NE(PDA.Cargo->Get_Flags() & SlotDataInterface::SLOT_SELECTABLE, 0);
  ASSERT_EQ(trade->Get_Category_Count(), 6);
  const int32_t expected[] = {1, 3, 4, 6, 7, 14};
  for (int tab = 0; tab < 6; ++tab) EXPECT_EQ(trade->Get_Category_Type(tab), expected[tab]) << tab;
  EXPECT_EQ(trade->Get_Current_Category(), 0);

  // The Goods tab by price: 10.9 and 10.1 count as 10 and keep their listing order.
  trade->Handle_Command(VendorTradeInterface::COMMAND_CATEGORY0 + 5);
  EXPECT_EQ(trade->Get_Current_Category(), 5);
  // Slots 1 and 7 hold the two type 14 items. Ascending order on the full prices would put 7
  // (10.1) before 1 (10.9); truncated, they tie.
  EXPECT_EQ(trade->Get_Sorted_Slots(), (std::vector<int32_t>{1, 7}));
  EXPECT_EQ(trade->Get_Slot_Gadgets()[0]->Get_Slot(), 1);
  // Two goods fill the first two gadgets; the third has nothing to show and holds slot -1.
  EXPECT_EQ(trade->Get_Slot_Gadgets()[2]->Get_Slot(), -1);
  // By name: "Apple" before "Item1"; the sort button flips the option.
  trade->Handle_Command(VendorTradeInterface::COMMAND_SORT);
  EXPECT_TRUE(OptionsClass::Get_Instance()->Get_Bool(VendorTradeInterface::SORT_OPTION));
  EXPECT_EQ(trade->Get_Sorted_Slots(), (std::vector<int32_t>{7, 1}));
  // The second press also puts the option back to price order, which matters because the options
  // object may outlive this test.
  trade->Handle_Command(VendorTradeInterface::COMMAND_SORT);
  EXPECT_FALSE(OptionsClass::Get_Instance()->Get_Bool(VendorTradeInterface::SORT_OPTION));

  // A tab past the categories clamps to the last.
  trade->Select_Category(9);
  EXPECT_EQ(trade->Get_Current_Category(), 5);

  // Compare: only what the player owns, from every category.
  Cargo_Item(0, 600, 1, 1.0f, 1);
  // The owned item, 600, is the type 18 one without a tab, so finding slot 0 proves that compare
  // reaches beyond the six tabs.
  trade->Handle_Command(VendorTradeInterface::COMMAND_COMPARE);
  EXPECT_EQ(trade->Get_Current_Category(), VendorTradeInterface::COMPARE_CATEGORY);
  EXPECT_EQ(trade->Get_Sorted_Slots(), (std::vector<int32_t>{0}));
}

TEST_F(TradeScreen, NoCategoriesLeaveTheFilterAlone) {
  VendorTradeInterface* trade = Open();
  EXPECT_EQ(trade->Get_Category_Count(), 0);
  EXPECT_EQ(trade->Get_Current_Category(), VendorTradeInterface::NO_CATEGORY);
  auto* vendor = trade->Peek_Inv_Data();
  // The mask is a marker set by hand. With no tabs there is no last one to clamp to, so selecting
  // tab 0 must return without touching the filter.
  vendor->Set_Filter(0x40, nullptr);
  trade->Select_Category(0);
  EXPECT_EQ(trade->Get_Current_Category(), VendorTradeInterface::NO_CATEGORY);
  EXPECT_EQ(vendor->Get_Category_Mask(), 0x40u);
}

TEST_F(TradeScreen, AStackPurchaseIsConfirmedFirst) {
  Add_Item(600, 14, "Ore", 20);
  Vendor({{600, 99.7f}});
  VendorTradeInterface* trade = Open();
  trade->Set_Selected_Slot(0);
  trade->Update_Highlight();
  EXPECT_EQ(trade->Get_Selected_Row(), 0);
  // Textures are compared by pointer: the highlighted row carries the screen's own selected
  // texture, not a copy.
  EXPECT_EQ(trade->Peek_Row_Texture(0), trade->Peek_Selected_Texture());
  Frame();  // enables buy and buy_stack
  ASSERT_TRUE(trade->Peek_Button(VendorTradeInterface::BUTTON_BUY_STACK)->Is_Enabled());
  trade->Handle_Command(VendorTradeInterface::COMMAND_BUY_STACK);
  ASSERT_TRUE(Asking());
  EXPECT_EQ(trade->Get_Last_Dialog_Text(), "Confirm purchase of 20 Ore for 1,980 credits?");
  EXPECT_EQ(trade->Get_Pending_Action(), VendorTradeInterface::PENDING_BUY_STACK);
  // While the dialog shows, the screen's commands do nothing.
  EXPECT_TRUE(trade->Handle_Command(VendorTradeInterface::COMMAND_BUY));
  // The buy command above is reported as handled, yet neither it nor this frame may send anything
  // while the question is unanswered.
  Frame();
  EXPECT_TRUE(Client.Sent.empty());
  Dialog->Handle_Command(1);  // the first option
  Frame();
  Frame();
  ASSERT_EQ(Client.Sent.size(), 1u);
  // Destination slot -1 names no particular cargo slot, and the quantity is the item's full stack
  // of 20.
  EXPECT_EQ(Decode_37(Client.Sent[0]), (Request{77, INV_VENDOR, 0, INV_CARGO, -1, 20}));
  EXPECT_FALSE(Asking());
  EXPECT_EQ(trade->Get_Pending_Action(), VendorTradeInterface::PENDING_NONE);

  // A selection that is not listed highlights no row.
  trade->Set_Selected_Slot(30);
  trade->Update_Highlight();
  // Row 0 must also return to the standard texture, otherwise the old highlight would stay beside
  // a selection that has no row.
  EXPECT_EQ(trade->Get_Selected_Row(), -1);
  EXPECT_EQ(trade->Peek_Row_Texture(0), trade->Peek_Standard_Texture());
}

TEST_F(TradeScreen, GoodsSoldAtALossAskFirstOtherItemsSellAtOnce) {
  Add_Item(600, 14, "Ore");
  Add_Item(601, 4, "Plate");
  Cargo_Item(0, 600, 5, 60.0f, 100);
  Cargo_Item(1, 601, 5, 1.0f, 100);
  VendorTradeInterface* trade = Open();
  // Plate is type 4 and priced at 1 against a cost of 100, far below half, but only Goods ask
  // first. A plain sell moves one piece of the five.
  PDA.Cargo->Set_Selected_Slot(1);
  Frame();
  trade->Handle_Command(VendorTradeInterface::COMMAND_SELL);
  Frame();
  ASSERT_EQ(Client.Sent.size(), 1u);
  EXPECT_EQ(Decode_37(Client.Sent[0]), (Request{77, INV_CARGO, 1, INV_VENDOR, -1, 1}));
  EXPECT_FALSE(Asking());

  // The Plate sale must be cleared, or the later check that refusing sends nothing would fail.
  Client.Sent.clear();
  PDA.Cargo->Set_Selected_Slot(0);
  Frame();
  trade->Handle_Command(VendorTradeInterface::COMMAND_SELL);
  ASSERT_TRUE(Asking());
  EXPECT_EQ(trade->Get_Last_Dialog_Text(), "You will take a loss on this sale. Do you wish to proceed?");
  Dialog->Handle_Command(2);  // "No"
  // After "No" the pending sale is dropped: no request goes out and the dialog does not come back.
  Frame();
  Frame();
  EXPECT_TRUE(Client.Sent.empty());
  EXPECT_FALSE(Asking());

  // Sell all asks, then the loss warning as a second question, then sells the stack.
  trade->Handle_Command(VendorTradeInterface::COMMAND_SELL_ALL);
  ASSERT_TRUE(Asking());
  // 5 pieces x 60.0 = 300.
  EXPECT_EQ(trade->Get_Last_Dialog_Text(), "Are you sure you want to sell the whole stack for 300 credits?");
  Dialog->Handle_Command(1);
  Frame();
  ASSERT_TRUE(Asking());
  // The first "Yes" sends nothing yet. It moves the pending action on to the stack sale and opens
  // the loss question, since 60 is below the cost of 100; only the second "Yes" sends all 5.
  EXPECT_EQ(trade->Get_Pending_Action(), VendorTradeInterface::PENDING_SELL_STACK);
  Dialog->Handle_Command(1);
  Frame();
  Frame();
  ASSERT_EQ(Client.Sent.size(), 1u);
  EXPECT_EQ(Decode_37(Client.Sent[0]), (Request{77, INV_CARGO, 0, INV_VENDOR, -1, 5}));
}

TEST_F(TradeScreen, CreditsAndClosingWithTheLastPDAPage) {
  // This amount fits an unsigned 32-bit field, but read as signed it would be -1,294,967,296, so
  // both the text and the shown number have to stay wider.
  Client.Record()->Money->Set(3000000000u);
  VendorTradeInterface* trade = Open();
  EXPECT_EQ(trade->Get_Credits_Text(), "3,000,000,000");
  EXPECT_EQ(trade->Get_Shown_Money(), 3000000000LL);
  PDA.Close_PDA_Page(PDAPageHost::PAGE_CARGO);
  // The host only cleared its flags, so the screen notices on this poll that no page is open and
  // closes itself. It also takes the selectable flag back from the cargo page.
  Frame();
  EXPECT_FALSE(trade->Is_Active());
  EXPECT_EQ(trade->Get_Current_Category(), VendorTradeInterface::NO_CATEGORY);
  EXPECT_EQ(PDA.Cargo->Get_Flags() & SlotDataInterface::SLOT_SELECTABLE, 0);
}

// The screen's end clears the message lines of the session's line display (the HUD's): the waiting lines
// go to the history and none shows. A session without a line display is left alone.
TEST_F(TradeScreen, ItsEndClearsTheSessionsMessageLines) {
  ReportCapture reports;  // the line display's layout model is not in this folder
  Folder.Write_Text("fc_line_display.ini", "[STR-1]\nStringID=MessageLine\n");
  // The hooks must be in place before the line display is created through the HUD area, and are
  // removed only after that window is released.
  Install_Hud_Bar_Hooks();
  // The using declaration makes the client's LineDisplay member public here, so the test can set
  // and clear it directly.
  struct LineClient : invtest::TestClient {
    using SpaceClientClass::LineDisplay;
  } client;
  client.LineDisplay = Game_Hud_Area().Create_Line_Display(&client);
  LineDisplayClass* lines = As_Line_Display(client.LineDisplay);
  ASSERT_NE(lines, nullptr);
  lines->Queue_Line("Sold 3 Ore", 5000, "MessageLine");
  lines->Queue_Line("Bought 1 Laser", 5000, "MessageLine");
  ASSERT_EQ(lines->Peek_Queue().size(), 2u);

  // A local screen that is never initialised or opened. Its only reference is released at once, so
  // the checks below see the effect of its destructor alone, and TearDown has nothing to release.
  auto* trade = new VendorTradeInterface(&client, &PDA);
  trade->Release_Ref();
  EXPECT_TRUE(lines->Peek_Queue().empty());
  EXPECT_EQ(lines->Peek_Current(), nullptr);
  ASSERT_EQ(lines->Peek_History().size(), 2u);
  // The lines reach the history in the order they were queued, oldest first.
  EXPECT_EQ(lines->Peek_History()[0]->Text, "Sold 3 Ore");

  // Without a line display the screen simply goes.
  SessionLineDisplay* window = client.LineDisplay;
  // The pointer was saved just above because the client forgets the window here, and the test
  // still has to release it itself at the end.
  client.LineDisplay = nullptr;
  trade = new VendorTradeInterface(&client, &PDA);
  trade->Release_Ref();
  window->Release_From_Session();
  Remove_Hud_Bar_Hooks();
}

}  // namespace trade_screen_test
