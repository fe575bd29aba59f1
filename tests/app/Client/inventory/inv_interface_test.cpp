// The inventory window: its kinds, button names and shortcut rules; using an item (message 89, byte for
// byte at the peer, not while incapacitated, on both the click and the shortcut path); loot releases take
// the stack; vendor buying and cargo selling; clicks that sell while the NPC trade shows; drops on another
// inventory and outside; the item count over both arrays.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/inventory/inv_interface.h"
#include "app/Client/inventory/inv_transaction.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/session/client_item.h"
#include "app/Packets/pkchatstream.h"
#include "app/packet_base/pk.h"
#include "app/input/input_event.h"
#include "tests/app/Client/inventory/slot_window_fixture.h"
#include "tests/support/report_capture.h"

namespace inv_window_test {

using namespace slottest;

// Drives real inventory windows with gadget events and direct commands, then checks the raw bytes
// collected in Client.Sent. InvWindows builds each window through Make, which attaches the view,
// adds buttons on request and empties the sent list. Item and slot data goes in through server
// updates or straight into the client's record, and an event or command then acts on it. Frame
// lets the windows' transactions finish, after which Decode_37 turns a message into a Request that
// is compared whole. TestInv only opens up Drop_Outside, so drops can be tested without dragging a
// mouse.
class TestInv : public InvInterface {
 public:
  using InvInterface::Drop_Outside;
  using InvInterface::InvInterface;
};

// The fields stand in the order of the message body, so the brace lists in the tests read like the
// wire. The defaulted comparison covers all six, so one wrong field fails the check.
struct Request {
  int32_t ID, FromInv, FromSlot, ToInv, ToSlot, Num;
  bool operator==(const Request&) const = default;
};

// Bytes are widened to unsigned before the shift, because a first byte of 0x80 or more would not
// fit a signed int. FF FF FF FF gives 0xFFFFFFFF, which converts to -1, the value used for an open
// slot or a whole stack.
int32_t Net_Long(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]); }

Request Decode_37(const std::vector<uint8_t>& bytes) {
  Request r{};
  EXPECT_EQ(bytes.size(), size_t(PACKET_HEADER_SIZE) + 24);
  // EXPECT_EQ records a failure but goes on, so this return keeps the reads below inside the
  // buffer. The zeroed result has ID 0 and cannot equal an expected request, whose ID is 77.
  if (bytes.size() != size_t(PACKET_HEADER_SIZE) + 24) return r;
  const uint8_t* b = bytes.data() + PACKET_HEADER_SIZE;
  return Request{Net_Long(b), Net_Long(b + 4), Net_Long(b + 8), Net_Long(b + 12), Net_Long(b + 16), Net_Long(b + 20)};
}

// Holds one reference to each window from Make, and the view they share, until TearDown.
class InvWindows : public SlotWindows {
 protected:
  void SetUp() override {
    SlotWindows::SetUp();
    // The hooks are global to the windows, so each test starts from an empty set and the earlier
    // one is kept to be put back.
    Previous = Set_Inv_Window_Hooks(InvWindowHooks{});
    View = std::make_unique<ClientViewClass>(nullptr);
  }
  void TearDown() override {
    for (TestInv* w : Windows) {
      // Each window lets go of the view and is released before View.reset(), so none is left
      // pointing at a destroyed view.
      w->Set_View(nullptr, false);
      w->Release_Ref();
    }
    View.reset();
    Set_Inv_Window_Hooks(Previous);
    SlotWindows::TearDown();
  }
  // With buttons at 0 the window gets no gadgets; that is enough for tests that work by slot
  // number or pass in another window's gadget.
  TestInv* Make(int32_t kind, int buttons = 0) {
    auto* w = new TestInv(&Client, kind);
    Windows.push_back(w);
    w->Init();
    w->Set_View(View.get(), false);
    if (buttons > 0) {
      EXPECT_TRUE(w->Add_Slot_Gadgets(Model, "slot_%02d", buttons));
    }
    w->Think();
    // Making a window also discards what earlier windows sent, so a test must check Client.Sent
    // before it calls Make again.
    Client.Sent.clear();
    return w;
  }
  // Only the properties the tests vary are parameters. max_stack matters for buying: a full
  // purchase takes that many, whatever the vendor's own count says.
  void Add_Item(int32_t id, int32_t item_type, int32_t effect_usage, int32_t max_stack = 1, const char* name = "Item") {
    Client.Add_Item(new ClientItemClass(id, -1, -1, nullptr, -1, -1, item_type, 1, 0, max_stack, effect_usage, 0, name, "", ""));
  }
  static InputEvent Event(uint16_t flags) {
    InputEvent e;
    e.Code = 1;
    e.Flags = flags;
    return e;
  }
  void Send_Incapacitated(bool on) {
    Server.IsIncapacitated->Value = on;
    // The value is set on the server's copy and reaches the ship as an update, the way real state
    // arrives. A failed ASSERT here leaves only this helper, not the calling test.
    ASSERT_TRUE(invtest::Send_Update({Server.IsIncapacitated}, Ship->Peek_Aux_Data()));
  }

  // Runs the windows' frame step: what their transactions decided goes out.
  void Frame() {
    for (TestInv* w : Windows) w->Think();
  }
  // ids[s] goes into equipped slot s with a stack of 1, and all changed fields travel in a single
  // update.
  void Send_Equipped(const std::vector<int32_t>& ids) {
    std::vector<DeltaClass*> nodes;
    for (size_t s = 0; s < ids.size(); ++s) {
      ItemRecord* item = Server.Inventory->Equipped->Get_Element(static_cast<int>(s));
      item->ItemTemplateID->Value = ids[s];
      item->StackCount->Value = 1;
      nodes.push_back(item->ItemTemplateID);
      nodes.push_back(item->StackCount);
    }
    ASSERT_TRUE(invtest::Send_Update(nodes, Ship->Peek_Aux_Data()));
  }

  std::unique_ptr<ClientViewClass> View;
  // Raw pointers, each carrying the reference that came from new; TearDown gives it back.
  std::vector<TestInv*> Windows;
  InvWindowHooks Previous;
};

// Kinds 0 and 10 both show INV_CARGO with the same mask but have flags 0x0C and 0x04, so flags
// follow the kind of window, not the inventory behind it.
TEST_F(InvWindows, KindsSetInventoryFlagsMaskAndName) {
  struct Case {
    int32_t Kind;
    const char* Name;
    int32_t Inventory;
    uint8_t Flags;
    // One bit per item type: 0x2000 is 1 << 13, so cargo takes type 13, while 0xFFFFFFFF lets
    // equipment take every type from 0 to 31.
    uint32_t Mask;
  };
  const Case cases[] = {
      {0, "SHIP_CARGO", INV_CARGO, 0x0C, 0x2000},         {1, "SHIP_EQUIP", INV_EQUIP, 0x0C, 0xFFFFFFFF},
      {2, "HULK_CARGO", INV_HULK_CARGO, 0x0A, 0},          {4, "HARVEST_CARGO", INV_HARVEST, 0x0A, 0},
      {7, "VENDOR_TRADE", INV_VENDOR, 0x0D, 0},            {10, "PDA_CARGO", INV_CARGO, 0x04, 0x2000},
      {11, "PDA_EQUIP", INV_EQUIP, 0x0C, 0xFFFFFFFF},      {12, "MANUFACTURE_DISPLAY", INV_MANUFACTURE_COMPONENTS, 0x08, 0},
      {13, "MANUFACTURE_SLOT", INV_MANUFACTURE_TARGET, 0x0C, 0}, {14, "PLAYER_TRADE_DISPLAY", INV_PLAYER_TRADE, 0x0C, 0},
      {15, "TARGET_TRADE_DISPLAY", INV_TARGET_TRADE, 0x08, 0}, {16, "PLAYER_VAULT", INV_VAULT, 0x0C, 0},
      {17, "REWARD_SLOT", INV_REWARD, 0x08, 0},
  };
  for (const Case& c : cases) {
    TestInv* w = Make(c.Kind);
    EXPECT_STREQ(w->Get_Window_Name(), c.Name) << c.Kind;
    EXPECT_EQ(w->Get_Inv_Type(), c.Inventory) << c.Kind;
    EXPECT_EQ(w->Get_Flags(), c.Flags) << c.Kind;
    EXPECT_EQ(w->Get_Shortcut_Mask(), c.Mask) << c.Kind;
    EXPECT_EQ(w->Peek_Shortcut_UI() != nullptr, c.Mask != 0) << c.Kind;  // a shortcut set only with a mask
    EXPECT_NE(w->Peek_Transaction(), nullptr);
  }
  std::string name;
  Make(10)->Get_Button_Name(name, 3, 0);
  EXPECT_EQ(name, "PDA_CARGO_3");
  // The index is printed as it is, without padding or a range check, so -1 appears in the name.
  Make(10)->Get_Button_Name(name, -1, 0);
  EXPECT_EQ(name, "PDA_CARGO_-1");

  // The capture must exist before Make, since the assertion is raised while the window is being
  // built.
  ReportCapture reports;
  // A kind with no inventory is reported, yet the window stays usable and its buttons fall back to
  // the name "Unknown".
  TestInv* odd = Make(18);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: InvType != INV_NONE"));
  odd->Get_Button_Name(name, 2, 0);
  EXPECT_EQ(name, "Unknown_2");
}

TEST_F(InvWindows, ShortcutRulesByItemTypeAndUse) {
  Add_Item(500, 13, 0);   // activatable type, in the cargo's mask
  Add_Item(501, 4, 0);    // resources
  Add_Item(502, -1, 0);   // no type
  Add_Item(503, -1, 0x4); // no type, used by activation
  Add_Item(504, 1, 0);    // a weapon: activatable
  // The id -1 with a count of 0 leaves slot 5 empty, for the case that expects a refusal.
  Send_Cargo({500, 501, 502, 503, 504, -1}, {1, 1, 1, 1, 1, 0});
  // Equipment holds the same items in the same slots, so differing answers for a slot come from
  // the window's mask.
  Send_Equipped({500, 501, 502, 503, 504});
  TestInv* cargo = Make(0);
  TestInv* equip = Make(11);
  struct Case {
    TestInv* Window;
    int32_t Slot;
    bool Only_Activatable;
    bool Expected;
  };
  // Type 4 in slot 1 fails cargo's mask (bit 4 is not in 0x2000) but passes the equipment's. An
  // item without a type passes the mask in slot 2, but with Only_Activatable it needs the usage
  // bit 0x4, which only slot 3 has.
  const Case cases[] = {
      {cargo, 0, false, true},  {cargo, 1, false, false}, {cargo, 2, false, true}, {cargo, 2, true, false},
      {cargo, 3, true, true},   {cargo, 5, false, false}, {equip, 1, false, true}, {equip, 1, true, false},
      {equip, 4, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.Window->Can_Make_Shortcut(c.Slot, c.Only_Activatable), c.Expected)
        << c.Window->Get_Window_Name() << " slot " << c.Slot << " activatable " << c.Only_Activatable;
}

TEST_F(InvWindows, UsingAnItemSendsSixBytesUnlessIncapacitated) {
  Add_Item(500, 13, 0);
  Send_Cargo({500, 500, 500, 500}, {1, 1, 1, 1});
  TestInv* cargo = Make(0, 4);
  // Slot 3 rather than 0, so that the slot byte in the message cannot be right by accident.
  SlotDataGadget* shortcut = cargo->Peek_Shortcut_UI()->Create_Gadget(3);
  ASSERT_NE(shortcut, nullptr);
  ASSERT_NE(shortcut->As_SlotDataShortcutGadget(), nullptr);
  InputEvent release = Event(INPUT_FLAG_RELEASE);
  EXPECT_TRUE(cargo->On_Slot_Gadget_Event(shortcut, &release, 0x1000));
  ASSERT_EQ(Client.Sent.size(), 1u);
  // What the peer reads: the game id little-endian, then the inventory and slot bytes.
  const std::vector<uint8_t>& bytes = Client.Sent[0];
  // Six bytes are four for the id, one for the inventory and one for the slot. The id is low byte
  // first here, unlike the type 37 fields, so Decode_37 does not fit this message.
  ASSERT_EQ(bytes.size(), size_t(PACKET_HEADER_SIZE) + 6);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + PACKET_HEADER_SIZE, bytes.end()),
            (std::vector<uint8_t>{77, 0, 0, 0, INV_CARGO, 3}));
  // Parsing the bytes back shows that the header leads the receiver to the right packet class,
  // which the body comparison cannot show.
  std::unique_ptr<PacketClass> packet = Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_NE(dynamic_cast<UseInventoryItemPacketClass*>(packet.get()), nullptr);

  // The activation path checks the player's state as the click path does.
  Send_Incapacitated(true);
  Client.Sent.clear();
  // The result says that the event was handled, not that something was sent: it stays true while
  // the player is incapacitated.
  EXPECT_TRUE(cargo->On_Slot_Gadget_Event(shortcut, &release, 0x1000));
  EXPECT_TRUE(Client.Sent.empty());
  // A press on the shortcut and its release without a drag: a click, nothing sent either.
  InputEvent press = Event(0);
  cargo->On_Slot_Gadget_Event(shortcut, &press, GADGET_LEFT_PRESS);
  cargo->On_Slot_Gadget_Event(shortcut, &release, GADGET_LEFT_RELEASE);
  EXPECT_TRUE(Client.Sent.empty());
  Send_Incapacitated(false);
  // The same press and release as before now sends, so the earlier silence came from the player's
  // state and not from the click.
  cargo->On_Slot_Gadget_Event(shortcut, &press, GADGET_LEFT_PRESS);
  cargo->On_Slot_Gadget_Event(shortcut, &release, GADGET_LEFT_RELEASE);
  ASSERT_EQ(Client.Sent.size(), 1u);
  EXPECT_EQ(Client.Sent[0].back(), 3);

  // Activation from a gadget that is no shortcut is refused.
  ReportCapture reports;
  EXPECT_FALSE(cargo->On_Slot_Gadget_Event(cargo->Get_Slot_Gadgets()[0], &release, 0x1000));
  EXPECT_TRUE(reports.Has("ERROR: !gadget->As_SlotDataShortcutGadget()"));
  // The shortcut leaves its set before the gadget is destroyed, so the set does not keep a dead
  // gadget.
  cargo->Peek_Shortcut_UI()->Remove_Shortcut(0);
  Destroy_Gadget(shortcut);
}

TEST_F(InvWindows, CountItemsCoversBothArrays) {
  Client.Add_Template(invtest::Template(500));
  std::vector<DeltaClass*> nodes;
  for (int s : {0, 2}) {
    ItemRecord* item = Server.Inventory->Equipped->Get_Element(s);
    item->ItemTemplateID->Value = 500;
    item->StackCount->Value = 1;
    nodes.push_back(item->ItemTemplateID);
    nodes.push_back(item->StackCount);
  }
  for (int s : {0, 5}) {
    ItemRecord* ammo = Server.Inventory->Ammo->Get_Element(s);
    ammo->ItemTemplateID->Value = 500;
    ammo->StackCount->Value = 40;
    nodes.push_back(ammo->ItemTemplateID);
    nodes.push_back(ammo->StackCount);
  }
  ASSERT_TRUE(invtest::Send_Update(nodes, Ship->Peek_Aux_Data()));
  TestInv* equip = Make(11);
  int32_t items = -1, slots = -1;
  equip->Count_Items(500, &items, &slots);
  // Two equipped items of 1 and two ammo stacks of 40 make 82 items in 4 slots. Slot 0 is filled
  // in both arrays and counts once for each.
  EXPECT_EQ(items, 82);
  EXPECT_EQ(slots, 4);
  ReportCapture reports;
  // Either output pointer may be missing without a crash; the call reports which one it was.
  equip->Count_Items(500, nullptr, &slots);
  EXPECT_TRUE(reports.Has("ERROR: !num_items"));
  equip->Count_Items(500, &items, nullptr);
  EXPECT_TRUE(reports.Has("ERROR: !num_slots"));
}

TEST_F(InvWindows, LootReleaseTakesTheStackAndStartsNoDrag) {
  Client.Add_Template(invtest::Template(500));
  Send_Cargo({500}, {7});
  // A loot window over the ship's cargo array stands in for the wreck's.
  TestInv* loot = Make(2);
  // All flags are cleared first, so the window behaves by the two set next and not by those its
  // kind brought along.
  loot->Set_Flags(0xFF, false);
  loot->Set_Flags(SlotDataInterface::SLOT_LOOT | SlotDataInterface::SLOT_HIDE_EMPTY, true);
  TestInv* cargo = Make(0, 1);
  // The loot window has no buttons of its own, so it is handed the cargo window's button for slot
  // 0. The source inventory in the request still comes from the loot window.
  SlotDataGadget* gadget = cargo->Get_Slot_Gadgets()[0];
  InputEvent press = Event(0), release = Event(INPUT_FLAG_RELEASE);
  EXPECT_TRUE(loot->On_Slot_Gadget_Event(gadget, &press, GADGET_LEFT_PRESS));
  EXPECT_EQ(loot->Peek_Drag()->Get_State(), DragMouseClass::STATE_INACTIVE);
  EXPECT_TRUE(Client.Sent.empty());
  EXPECT_TRUE(loot->On_Slot_Gadget_Event(gadget, &release, GADGET_LEFT_RELEASE));
  Frame();
  ASSERT_EQ(Client.Sent.size(), 1u);
  // The stack of 7 is not named: -1 as the count asks for the whole stack, and INV_NONE with slot
  // -1 leaves the destination open.
  EXPECT_EQ(Decode_37(Client.Sent[0]), (Request{77, INV_HULK_CARGO, 0, INV_NONE, -1, -1}));
}

TEST_F(InvWindows, VendorBuysAndCargoSells) {
  Add_Item(500, 14, 0, 20, "Ore");
  std::vector<DeltaClass*> nodes;
  ItemRecord* item = Client.Record()->VendorInventory->Get_Element(0);
  item->ItemTemplateID->Set(500);
  // 99 in stock against a MaxStack of 20 shows which of the two limits a purchase.
  item->StackCount->Set(99);
  TestInv* vendor = Make(7);
  ReportCapture reports;
  EXPECT_FALSE(vendor->Buy(false));
  EXPECT_TRUE(reports.Has("ERROR: slot == InvDataClass::NO_SLOT"));
  // Recognisable start values prove that the call leaves both outputs alone when no slot is
  // selected.
  int32_t count = -5;
  std::string name = "unchanged";
  vendor->Get_Vendor_Selection(count, name);
  EXPECT_EQ(count, -5);
  EXPECT_EQ(name, "unchanged");

  vendor->Set_Selected_Slot(0);
  vendor->Get_Vendor_Selection(count, name);
  EXPECT_EQ(count, 20);
  EXPECT_EQ(name, "Ore");
  EXPECT_TRUE(vendor->Buy(false));
  // A transaction refuses a new start while it is busy, so a frame runs between the two purchases.
  Frame();
  EXPECT_TRUE(vendor->Buy(true));
  Frame();
  ASSERT_EQ(Client.Sent.size(), 2u);
  EXPECT_EQ(Decode_37(Client.Sent[0]), (Request{77, INV_VENDOR, 0, INV_CARGO, -1, 1}));
  EXPECT_EQ(Decode_37(Client.Sent[1]), (Request{77, INV_VENDOR, 0, INV_CARGO, -1, 20}));

  Send_Cargo({500}, {6});
  TestInv* cargo = Make(10);
  cargo->Set_Selected_Slot(0);
  EXPECT_TRUE(cargo->Sell(false));
  Frame();
  EXPECT_TRUE(cargo->Sell(true));
  Frame();
  // Two again and not four, because making the cargo window emptied the list.
  ASSERT_EQ(Client.Sent.size(), 2u);
  EXPECT_EQ(Decode_37(Client.Sent[0]), (Request{77, INV_CARGO, 0, INV_VENDOR, -1, 1}));
  // Selling everything takes the 6 actually held, where buying everything took the MaxStack of 20.
  EXPECT_EQ(Decode_37(Client.Sent[1]), (Request{77, INV_CARGO, 0, INV_VENDOR, -1, 6}));
}

TEST_F(InvWindows, ClicksSellWhileTheTradeShowsAndBuyOnTheVendor) {
  Add_Item(500, 14, 0, 20, "Ore");
  Send_Cargo({500}, {6});
  ItemRecord* item = Client.Record()->VendorInventory->Get_Element(0);
  item->ItemTemplateID->Set(500);
  item->StackCount->Set(99);
  InvWindowHooks hooks;
  // Stands in for the trade window and answers that it is open whatever client is passed.
  hooks.Is_NPC_Trade_Showing = [](SpaceClientClass*) { return true; };
  Set_Inv_Window_Hooks(hooks);
  TestInv* cargo = Make(0, 1);
  SlotDataGadget* gadget = cargo->Get_Slot_Gadgets()[0];
  struct Case {
    uint16_t Flags;
    uint32_t Button;
    int32_t Num;  // 0: nothing sent
  };
  // With 6 in the slot, control sells one, shift or the right button sells the stack, and a plain
  // left click sells nothing.
  const Case cases[] = {
      {INPUT_FLAG_CONTROL, GADGET_LEFT_PRESS, 1},
      {INPUT_FLAG_SHIFT, GADGET_LEFT_PRESS, 6},
      {0, GADGET_RIGHT_PRESS, 6},
      {0, GADGET_LEFT_PRESS, 0},
  };
  for (const Case& c : cases) {
    Client.Sent.clear();
    // The release keeps the modifier keys of the press. The cast is needed because | turns the
    // flags into an int.
    InputEvent press = Event(c.Flags), release = Event(uint16_t(c.Flags | INPUT_FLAG_RELEASE));
    cargo->On_Slot_Gadget_Event(gadget, &press, c.Button);
    // The right release goes to the information window; a left release ends the click.
    cargo->On_Slot_Gadget_Event(gadget, &release, GADGET_LEFT_RELEASE);
    Frame();
    if (c.Num == 0) {
      EXPECT_TRUE(Client.Sent.empty()) << c.Flags;
    } else {
      ASSERT_EQ(Client.Sent.size(), 1u) << c.Flags;
      // A sale by click names slot 0 as its target, whereas Sell sends -1 there.
      EXPECT_EQ(Decode_37(Client.Sent[0]), (Request{77, INV_CARGO, 0, INV_VENDOR, 0, c.Num})) << c.Flags;
    }
    // A drag left running would carry over into the next row of the table.
    EXPECT_EQ(cargo->Peek_Drag()->Get_State(), DragMouseClass::STATE_INACTIVE);
  }
  // Without the trade window a click sells nothing.
  Set_Inv_Window_Hooks(InvWindowHooks{});
  Client.Sent.clear();
  InputEvent press = Event(INPUT_FLAG_CONTROL), release = Event(INPUT_FLAG_CONTROL | INPUT_FLAG_RELEASE);
  cargo->On_Slot_Gadget_Event(gadget, &press, GADGET_LEFT_PRESS);
  cargo->On_Slot_Gadget_Event(gadget, &release, GADGET_LEFT_RELEASE);
  Frame();
  EXPECT_TRUE(Client.Sent.empty());

  // On the vendor window ctrl buys one and shift MaxStack, unasked.
  TestInv* vendor = Make(7, 1);
  SlotDataGadget* row = vendor->Get_Slot_Gadgets()[0];
  // The requests below expect source slot 0, so the test stops here if the button shows another
  // slot.
  ASSERT_EQ(row->Get_Slot(), 0);
  for (uint16_t flags : {INPUT_FLAG_CONTROL, INPUT_FLAG_SHIFT}) {
    InputEvent p = Event(flags), r = Event(uint16_t(flags | INPUT_FLAG_RELEASE));
    vendor->On_Slot_Gadget_Event(row, &p, GADGET_LEFT_PRESS);
    vendor->On_Slot_Gadget_Event(row, &r, GADGET_LEFT_RELEASE);
    Frame();
  }
  // The loop does not clear the list, so the control and shift purchases stand in it in that
  // order.
  ASSERT_EQ(Client.Sent.size(), 2u);
  EXPECT_EQ(Decode_37(Client.Sent[0]), (Request{77, INV_VENDOR, 0, INV_CARGO, -1, 1}));
  EXPECT_EQ(Decode_37(Client.Sent[1]), (Request{77, INV_VENDOR, 0, INV_CARGO, -1, 20}));
  EXPECT_EQ(vendor->Get_Selected_Slot(), 0);  // the vendor's press also selected the row
}

TEST_F(InvWindows, DropsOutsideDumpAfterAskingOrReturnTheTradeOffer) {
  Client.Add_Template(invtest::Template(500));
  Send_Cargo({500}, {6});
  TestInv* cargo = Make(0);
  {
    // The destruction goes to "UI_TRANSACTION_DUMP_ITEM" (here without a dialog box: reported, kept).
    ReportCapture reports;
    // True only means that the drop was taken up: with no dialog box to ask the player, the
    // transaction ends unsent.
    EXPECT_TRUE(cargo->Drop_Outside(0, DragSlotData::DRAG_ALL));
    EXPECT_EQ(cargo->Peek_Transaction()->Get_To_Inv(), INV_DUMP);
    EXPECT_TRUE(reports.Has("ERROR: !DropQuery"));
    Frame();
    EXPECT_TRUE(Client.Sent.empty());
  }

  // The own trade offer goes back to the cargo at once.
  ItemRecord* offer = Server.Inventory->PlayerTrade->Get_Element(0);
  offer->ItemTemplateID->Value = 500;
  offer->StackCount->Value = 2;
  ASSERT_TRUE(invtest::Send_Update({offer->ItemTemplateID, offer->StackCount}, Ship->Peek_Aux_Data()));
  TestInv* trade = Make(14);
  trade->Drop_Outside(0, DragSlotData::DRAG_ALL);
  Frame();
  ASSERT_EQ(Client.Sent.size(), 1u);
  // The offer's real count of 2 is sent, not -1, and no question comes first.
  EXPECT_EQ(Decode_37(Client.Sent[0]), (Request{77, INV_PLAYER_TRADE, 0, INV_CARGO, -1, 2}));
  // Nothing leaves a vendor that way.
  EXPECT_FALSE(Make(7)->Drop_Outside(0, DragSlotData::DRAG_ONE));
  Frame();
  EXPECT_TRUE(Client.Sent.empty());
}

TEST_F(InvWindows, APanelTakesItsButtonsFromTheHostModel) {
  ReportCapture reports;
  // The panel does not come from Make, so TearDown does not know it and the test releases it
  // itself.
  auto* panel = new InvPanelInterface(&Client, Model, 3, "slot_%02d", InvInterface::MANUFACTURE_DISPLAY);
  // The constructor only collects the model's matching objects; Init then turns them into gadgets,
  // which brings the pending count to 0.
  EXPECT_EQ(panel->Get_Pending_Count(), 3u);
  panel->Init();
  EXPECT_EQ(panel->Get_Pending_Count(), 0u);
  EXPECT_EQ(panel->Get_Slot_Gadgets().size(), 3u);
  panel->Release_Ref();
  // Ten are asked for and eight found, so the missing ones are reported and the rest kept. Init is
  // left out on purpose, so the eight are still pending at the release.
  auto* short_panel = new InvPanelInterface(&Client, Model, 10, "slot_%02d", InvInterface::PLAYER_TRADE_DISPLAY);
  EXPECT_EQ(short_panel->Get_Pending_Count(), 8u);
  EXPECT_TRUE(reports.Has("ERROR: !robj"));
  short_panel->Release_Ref();  // the objects never turned into buttons are released
}

}  // namespace inv_window_test
