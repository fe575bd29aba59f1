// Inventory slot data over small replicated trees: binding, the two kinds of change, masks and filters,
// the item fields by name, templates, mounts, and the unbinding when the watched object dies.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/interface/signal_map.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/object_trees.h"
#include "tests/support/inventory_fixtures.h"
#include "tests/support/shown_target_view.h"
#include "tests/support/report_capture.h"

namespace {

// Records the kinds of change a slot-data object emits.
class ChangeLog {
 public:
  // Connects for as long as the log lives. The signal map is given this object's address and the
  // destructor disconnects with the same types and pointers, so a log must not be copied or moved.
  // It keeps a plain pointer to the data, so declare it after the RefPtr that holds the data; it
  // is then destroyed first.
  explicit ChangeLog(SlotDataClass* data) : Data(data) {
    Get_Slot_Data_Signal_Map().Connect<SlotDataClass, ChangeLog, SlotDataEventDataChange>(Data, this, &ChangeLog::On_Change);
  }
  ~ChangeLog() {
    Get_Slot_Data_Signal_Map().Disconnect<SlotDataClass, ChangeLog, SlotDataEventDataChange>(Data, this, &ChangeLog::On_Change);
  }
  void On_Change(SlotDataEventDataChange* event, SlotDataClass* sender) {
    EXPECT_EQ(sender, Data);
    Kinds.push_back(event->Kind);
  }
  // Hands over the kinds gathered so far and leaves the list empty, so each expectation covers
  // only what came since the last call.
  std::vector<int32_t> Take() { return std::exchange(Kinds, {}); }

 private:
  SlotDataClass* Data;
  std::vector<int32_t> Kinds;
};

constexpr int32_t CONTENTS = SlotDataEventDataChange::CHANGE_CONTENTS;
constexpr int32_t SLOTS = SlotDataEventDataChange::CHANGE_SLOTS;

// A client with a main view and four templates whose categories cover the cases of the mask: 3 and
// 5 are ordinary, -1 passes every mask, and -7 is out of range. The tests change a server copy of
// a tree, send the changed nodes to the client's copy, and then ask the slot data what it noticed.
class InventoryData : public ::testing::Test {
 protected:
  void SetUp() override {
    Main = std::make_unique<viewtest::ShownTargetView>(&Client);
    Client.Set_Main_View(Main->Get());
    Client.Add_Template(invtest::Template(500).Category(3));
    Client.Add_Template(invtest::Template(501).Category(5));
    Client.Add_Template(invtest::Template(502).Category(-1));
    Client.Add_Template(invtest::Template(503).Category(-7));
  }
  void TearDown() override {
    Client.Set_Main_View(nullptr);
    Main.reset();
  }

  // The player's ship (game id 101) with the server's copy of its tree.
  ClientObjectClass* Add_Ship() {
    // Names the object that serves as the player's ship; the cargo and equipment inventories find
    // their tree through it.
    Client.Set_Second_Object_ID(101);
    auto* ship = new ClientObjectClass(Client.Get_Object_Session(), 1, 101);
    Client.Add_Object(ship);
    return ship;
  }
  // Cargo slot s of a ship tree.
  static ItemRecord* Cargo(AuxRecordNode* tree, int s) { return static_cast<ShipAuxData*>(tree)->Inventory->Cargo->Get_Element(s); }
  // Sets the template ids of the first slots of the server's cargo and sends them.
  void Send_Cargo(ShipAuxData& server, ClientObjectClass* ship, const std::vector<int32_t>& ids) {
    std::vector<DeltaClass*> nodes;
    // Writes ids[s] into slot s and sends just those nodes. An id of -1 is an empty slot and -2 is
    // no slot at all, so {500, -1, -1} makes an inventory of three slots. Slots past the end of
    // the list keep what they had.
    for (size_t s = 0; s < ids.size(); ++s) {
      ItemRecord* item = server.Inventory->Cargo->Get_Element(static_cast<int>(s));
      item->ItemTemplateID->Value = ids[s];
      nodes.push_back(item->ItemTemplateID);
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the expectations
    // after the call still run.
    ASSERT_TRUE(invtest::Send_Update(nodes, ship->Peek_Aux_Data()));
  }
  // The slots listed, in position order.
  static std::vector<int32_t> Listed(const SlotDataClass& data) {
    std::vector<int32_t> out;
    // Positions count what is listed, while the entries are slot numbers in the array. The two
    // differ as soon as a mask or filter drops a slot.
    for (int p = 0; p < data.Get_Slot_Count(); ++p) out.push_back(data.Get_Slot_Entry(p));
    return out;
  }

  invtest::TestClient Client;
  std::unique_ptr<viewtest::ShownTargetView> Main;
};

TEST_F(InventoryData, AMissingArrayBindsOnceWithNoSlots) {
  ReportCapture reports;
  // The manufacturing lab's object is a ship, which has no "ManufactureTarget".
  Client.Set_Manufacture_Lab_ID(55);
  Client.Add_Object(new ClientObjectClass(Client.Get_Object_Session(), 0, 55));
  // Adopt takes over the reference from creation instead of adding one, so the object goes when
  // the RefPtr does.
  RefPtr<InvDataClass> data = RefPtr<InvDataClass>::Adopt(new InvDataClass(INV_MANUFACTURE_TARGET, &Client));
  ChangeLog log(data.Peek());
  // The first Update counts as a change even though the array is missing. The calls after it must
  // stay quiet, or a window would rebuild itself in every frame.
  EXPECT_TRUE(data->Update());
  EXPECT_EQ(log.Take(), std::vector<int32_t>{CONTENTS});
  for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(data->Update());
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(data->Get_Slot_Count(), 0);
  EXPECT_EQ(data->Get_Slot_Entry(0), SlotDataClass::NO_SLOT);
}

TEST_F(InventoryData, MovesAreContentsAndNewSlotsRebuildTheList) {
  ClientObjectClass* ship = Add_Ship();
  ShipAuxData server(101);
  server.Attach_As_Root();
  Send_Cargo(server, ship, {500, -1, -1});
  // Clears the marks left by the first delivery, so the SLOTS change seen below comes from binding
  // to the tree and not from a pending update.
  ship->Clear_Aux_Changes();

  RefPtr<InvDataClass> data = RefPtr<InvDataClass>::Adopt(new InvDataClass(INV_CARGO, &Client));
  ChangeLog log(data.Peek());
  // Creating the slot data binds nothing yet; the tree is looked up by the first Update.
  EXPECT_FALSE(data->Peek_Aux_Data());
  EXPECT_TRUE(data->Update());
  EXPECT_EQ(log.Take(), std::vector<int32_t>{SLOTS});
  EXPECT_EQ(Listed(*data), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(data->Get_Slot_Position(2), 2);
  EXPECT_EQ(data->Get_Slot_Position(3), -1);  // not part of the inventory
  EXPECT_EQ(data->Get_Slot_Entry(-1), SlotDataClass::NO_SLOT);
  EXPECT_EQ(data->Get_Slot_Entry(3), SlotDataClass::NO_SLOT);
  EXPECT_FALSE(data->Update());

  // The item moves from slot 0 to slot 2: the same slots, new contents.
  Send_Cargo(server, ship, {-1, -1, 500});
  EXPECT_TRUE(data->Update());
  EXPECT_EQ(log.Take(), std::vector<int32_t>{CONTENTS});
  // Reading a change does not use it up. The marks stay on the tree until they are cleared, and
  // only then does Update fall silent again.
  ship->Clear_Aux_Changes();
  EXPECT_FALSE(data->Update());

  // Slot 3 turns from -2 to -1: a slot was added.
  Send_Cargo(server, ship, {-1, -1, 500, -1});
  EXPECT_TRUE(data->Update());
  EXPECT_EQ(log.Take(), std::vector<int32_t>{SLOTS});
  EXPECT_EQ(Listed(*data), (std::vector<int32_t>{0, 1, 2, 3}));
  // The peek is asked by slot number, not by list position, and the added slot has not disturbed
  // the item in slot 2.
  EXPECT_EQ(data->Get_Inventory_Peek().Get_Item_Template_ID(2), 500);
}

TEST_F(InventoryData, MasksAndFiltersDecideWhatIsListed) {
  ReportCapture reports;
  ClientObjectClass* ship = Add_Ship();
  ShipAuxData server(101);
  server.Attach_As_Root();
  // 500 category 3, 501 category 5, 502 category -1, 503 category -7, 777 no template, empty slot.
  Send_Cargo(server, ship, {500, 501, 502, 503, 777, -1});
  RefPtr<InvDataClass> data = RefPtr<InvDataClass>::Adopt(new InvDataClass(INV_CARGO, &Client));
  // WithFilter tells "no filter" from "a filter with nothing in it", which an empty Filter alone
  // could not express.
  struct Case {
    uint32_t Mask;
    std::vector<int32_t> Filter;  // empty: none
    bool WithFilter;
    std::vector<int32_t> Listed;
  };
  // An item is listed when its category's bit is in the mask and its template is in the filter, if
  // there is one. With only bit 3 set, slot 0 passes by its category and slot 2 by its -1, while
  // the empty slot drops out. With the full mask and the filter {501}, slot 1 passes by its
  // template and the empty slot 5 stays. The full mask without a filter lists even the slots with
  // category -7 and with no template.
  const Case cases[] = {
      {0xFFFFFFFFu, {}, false, {0, 1, 2, 3, 4, 5}},
      {1u << 3, {}, false, {0, 2}},               // category -1 passes every mask
      {(1u << 3) | (1u << 5), {}, false, {0, 1, 2}},
      {0xFFFFFFFFu, {501}, true, {1, 5}},          // the filtered template and the empty slot
      {0xFFFFFFFFu, {}, true, {5}},                // an empty set lets no item through
      {0u, {}, false, {2}},
  };
  for (const Case& c : cases) {
    std::unordered_set<int32_t> filter(c.Filter.begin(), c.Filter.end());
    data->Set_Filter(c.Mask, c.WithFilter ? &filter : nullptr);
    EXPECT_EQ(Listed(*data), c.Listed) << std::hex << c.Mask;
  }
  data->Set_Filter(0xFFFFFFFFu, nullptr);
  // Only categories 3 and 5 leave a bit, so the result is 8 + 32 = 40; the -1 and -7 items and the
  // unknown id add nothing.
  EXPECT_EQ(data->Get_Seen_Categories(), (1u << 3) | (1u << 5));
  // A negative category other than -1 names no bit; 777 has no template.
  EXPECT_TRUE(reports.Has("ERROR: category < -1"));
  EXPECT_TRUE(reports.Has("ERROR: false"));
  // An id without a template shows the template of id -1.
  EXPECT_EQ(data->Get_Inventory_Peek().Peek_Item_Template(4, false), Client.Find_Item(-1));
  EXPECT_EQ(data->Get_Inventory_Peek().Peek_Item_Template(5, false), nullptr);
  // The flag decides what an empty slot gives: null when it is false, the template of id -1 when
  // it is true.
  EXPECT_EQ(data->Get_Inventory_Peek().Peek_Item_Template(5, true), Client.Find_Item(-1));
}

TEST_F(InventoryData, TheTargetsInventoryEmptiesWhenTheTargetDies) {
  auto* hulk = new ClientObjectClass(Client.Get_Object_Session(), 25, 300);
  Client.Add_Object(hulk);
  Main->Show_Target(hulk);
  HulkAuxData server(300);
  server.Attach_As_Root();
  server.Cargo->Get_Element(0)->ItemTemplateID->Value = 500;
  server.Cargo->Get_Element(1)->ItemTemplateID->Value = -1;
  // Two ids arrive, 500 and -1, so two slots are expected: the empty one counts as well.
  ASSERT_TRUE(invtest::Send_Update({server.Cargo->Get_Element(0)->ItemTemplateID, server.Cargo->Get_Element(1)->ItemTemplateID},
                                   hulk->Peek_Aux_Data()));
  RefPtr<InvDataClass> data = RefPtr<InvDataClass>::Adopt(new InvDataClass(INV_HULK_CARGO, &Client));
  ChangeLog log(data.Peek());
  EXPECT_TRUE(data->Update());
  EXPECT_EQ(data->Get_Slot_Count(), 2);
  EXPECT_EQ(data->Peek_Object(), hulk);
  // Throws away the change from binding, so the next Take holds only what the object's death
  // causes.
  log.Take();

  Main->Show_Target(nullptr);
  // The deletion itself empties the slot data and emits the change. There is no Update in between,
  // so no pointer into the deleted tree is left for a later frame.
  delete Client.Remove_Object(300);
  EXPECT_EQ(log.Take(), std::vector<int32_t>{SLOTS});
  EXPECT_EQ(data->Get_Slot_Count(), 0);
  EXPECT_EQ(data->Peek_Aux_Data(), nullptr);
  EXPECT_EQ(data->Peek_Object(), nullptr);
  EXPECT_FALSE(data->Update());  // no target now
}

TEST_F(InventoryData, TheItemFieldsByName) {
  ReportCapture reports;
  ClientObjectClass* ship = Add_Ship();
  ShipAuxData server(101);
  server.Attach_As_Root();
  // Slot 1 is used rather than 0, so that a read which ignores its slot number would be noticed.
  EquippedItemRecord* item = server.Inventory->Equipped->Get_Element(1);
  item->ItemTemplateID->Value = 500;
  item->StackCount->Value = 3;
  item->Price->Value = 12.5f;
  item->AveCost->Value = 9;
  item->Structure->Value = 0.5f;
  item->Quality->Value = 1.25f;
  item->InstanceInfo->Set("5:30");
  item->InstanceActivatedEffectInfo->Set("1^2");
  item->InstanceEquipEffectInfo->Set("3");
  item->BuilderName->Set("Vessa");
  item->TargetRange->Value = 800.0f;
  item->ItemState->Value = static_cast<ItemStateEnum>(0x2001);
  item->Effects->Range->Value = 450.0f;
  item->Effects->Usage->Value = static_cast<EffectGeneratorUsageBF>(6);
  item->Effects->Targets->Value = static_cast<TargetGeneratorSummaryBF>(7);
  item->Effects->Validity->Value = static_cast<GameActionValidityBitFlag>(8);
  // The type expected below is the second value, 0x18; a read of the first would give 1.
  InvSlotStruct mount;
  mount.Values[0] = 1;
  mount.Values[1] = 0x18;
  server.Inventory->Mounts->Get_Element(1)->Value = mount;
  // Sends the whole item record and the whole mount array, where the other tests send single ids,
  // so the nested effect fields travel along.
  ASSERT_TRUE(invtest::Send_Update({item, server.Inventory->Mounts}, ship->Peek_Aux_Data()));

  RefPtr<InvDataClass> data = RefPtr<InvDataClass>::Adopt(new InvDataClass(INV_EQUIP, &Client));
  ASSERT_TRUE(data->Update());
  InvDataPeek& peek = data->Get_Inventory_Peek();
  // An equipped item's record has every field the peek knows by name, so no index may be negative
  // here.
  for (int f = 0; f < InvDataPeek::FIELD_COUNT; ++f) EXPECT_GE(peek.Get_Field_Index(f), 0) << InvDataPeek::FIELD_NAMES[f];
  EXPECT_EQ(peek.Get_Item_Template_ID(1), 500);
  // The status belongs to the latest read, so it has to be checked directly after the getter it is
  // meant for.
  EXPECT_EQ(peek.Get_Status(), InvDataPeek::PEEK_CHANGED);
  EXPECT_EQ(peek.Get_Stack_Count(1), 3);
  EXPECT_EQ(peek.Get_Price(1), 12.5f);
  EXPECT_EQ(peek.Get_Ave_Cost(1), 9);
  EXPECT_EQ(peek.Get_Structure(1), 0.5f);
  EXPECT_EQ(peek.Get_Quality(1), 1.25f);
  EXPECT_EQ(peek.Get_Target_Range(1), 800.0f);
  EXPECT_EQ(peek.Get_Item_State(1), 0x2001u);
  EXPECT_EQ(peek.Get_Instance_Info(1), "5:30");
  EXPECT_EQ(peek.Get_Activated_Effect_Info(1), "1^2");
  EXPECT_EQ(peek.Get_Equip_Effect_Info(1), "3");
  EXPECT_EQ(peek.Get_Builder_Name(1), "Vessa");
  EXPECT_EQ(peek.Get_Effect_Range(1), 450.0f);
  EXPECT_EQ(peek.Get_Effect_Usage(1), 6u);
  EXPECT_EQ(peek.Get_Effect_Targets(1), 7u);
  EXPECT_EQ(peek.Get_Effect_Validity(1), 8u);
  EXPECT_EQ(peek.Get_Mount_Type(1), 0x18);
  EXPECT_EQ(peek.Get_Status(), InvDataPeek::PEEK_CHANGED);
  // Changes are told apart by slot: only slot 1 was sent, so slot 2 must not be marked.
  EXPECT_TRUE(peek.Has_Slot_Changed(1));
  EXPECT_FALSE(peek.Has_Slot_Changed(2));

  ship->Clear_Aux_Changes();
  // The value stays the same when the marks are cleared; only the status goes from changed to
  // valid.
  EXPECT_EQ(peek.Get_Stack_Count(1), 3);
  EXPECT_EQ(peek.Get_Status(), InvDataPeek::PEEK_VALID);

  // A slot whose id has not arrived is no slot (its default would name template 0).
  EXPECT_EQ(peek.Get_Item_Template_ID(2), -2);
  EXPECT_EQ(peek.Get_Status(), InvDataPeek::PEEK_MISSING);
  // Past the array: the neutral values, missing.
  const int32_t past = peek.Get_Slot_Count();
  EXPECT_EQ(peek.Get_Item_Template_ID(past), -2);
  EXPECT_EQ(peek.Get_Effect_Validity(past), 256u);
  EXPECT_EQ(peek.Get_Status(), InvDataPeek::PEEK_MISSING);
  EXPECT_EQ(peek.Get_Builder_Name(past), "");
  EXPECT_TRUE(reports.Has("ERROR: !encoded_info_delta_string"));

  // Cargo records lack the equipped members: neutral values, missing.
  RefPtr<InvDataClass> cargo = RefPtr<InvDataClass>::Adopt(new InvDataClass(INV_CARGO, &Client));
  ASSERT_TRUE(cargo->Update());
  InvDataPeek& cargo_peek = cargo->Get_Inventory_Peek();
  // An index of -1 marks a field that this record type does not have; its getter then returns the
  // neutral value and does not fail.
  EXPECT_EQ(cargo_peek.Get_Field_Index(InvDataPeek::FIELD_READY_TIME), -1);
  EXPECT_EQ(cargo_peek.Get_Ready_Time(0), 0);
  EXPECT_EQ(cargo_peek.Get_Effect_Validity(0), 256u);
  EXPECT_EQ(cargo_peek.Get_Status(), InvDataPeek::PEEK_MISSING);
  // Without mounts the type follows the item: 0 for an unused slot.
  EXPECT_EQ(cargo_peek.Get_Mount_Type(0), 0);
}

TEST_F(InventoryData, TypesWithoutArraysAreReported) {
  ReportCapture reports;
  for (int32_t type : {7, 8, 9, 10, 11, 14}) {
    EXPECT_STREQ(InvDataClass::Get_Inventory_Name(type, 0), "") << type;
  }
  EXPECT_TRUE(reports.Has("ERROR: false"));
  // For the equipment inventory the second argument chooses between arrays, and 1 names the
  // ammunition.
  EXPECT_STREQ(InvDataClass::Get_Inventory_Name(INV_EQUIP, 1), "Inventory.Ammo");
  EXPECT_STREQ(InvDataClass::Get_Inventory_Name(INV_TARGET_TRADE, 0), "Inventory.PlayerTrade");
  RefPtr<InvDataClass> none = RefPtr<InvDataClass>::Adopt(new InvDataClass(INV_DUMP, &Client));
  EXPECT_FALSE(none->Update());
}

TEST_F(InventoryData, TheVaultLivesInThePlayersRecord) {
  PlayerRecordClass server;
  server.Attach_As_Root();
  server.SecureInventory->Get_Element(0)->ItemTemplateID->Value = 501;
  // The vault has no game object behind it: the update goes to the client's player record, which
  // is why Peek_Aux_Data gives that record and Peek_Object gives null.
  ASSERT_TRUE(invtest::Send_Update({server.SecureInventory->Get_Element(0)->ItemTemplateID}, Client.Record()));
  RefPtr<InvDataClass> vault = RefPtr<InvDataClass>::Adopt(new InvDataClass(INV_VAULT, &Client));
  ASSERT_TRUE(vault->Update());
  EXPECT_EQ(vault->Peek_Aux_Data(), Client.Record());
  EXPECT_EQ(vault->Peek_Object(), nullptr);
  // Only the id of element 0 was sent, and the elements without an id are not slots.
  EXPECT_EQ(Listed(*vault), std::vector<int32_t>{0});
}

}  // namespace

namespace {

// An item record of another layout: the id as a real, the stack as a text, no other known field.
class OddItemRecord : public DeltaRecordClass {
 public:
  // Uses two names the peek looks for but gives them other types, so a lookup by name succeeds
  // while the type does not fit. The pointers keep the members that Add returns, so the test can
  // set them directly.
  explicit OddItemRecord(const char* name) : DeltaRecordClass(name) {
    ItemTemplateID = Add<DeltaTemplateClass<float>>("ItemTemplateID");
    StackCount = Add<DeltaStringClass>("StackCount");
    Unnamed = Add<DeltaTemplateClass<int32_t>>("");
  }
  DeltaTemplateClass<float>* ItemTemplateID;
  DeltaStringClass* StackCount;
  DeltaTemplateClass<int32_t>* Unnamed;
};

TEST(InventoryPeek, MembersOfAnotherTypeCountAsMissing) {
  ReportCapture reports;
  invtest::TestClient client;
  AuxRecordRoot root(0, "Root");
  auto* items = root.Add<DeltaItemArrayClass<OddItemRecord>>("Items", 2);
  auto* empty = root.Add<DeltaItemArrayClass<OddItemRecord>>("None", 0);
  root.Attach_As_Root();
  // Both values would convert to whole numbers, 5 and 3. The peek must not do that: it gives the
  // neutral -2 and 0 and calls the fields missing.
  items->Get_Element(0)->ItemTemplateID->Set(5.0f);
  items->Get_Element(0)->StackCount->Set("3");
  InvDataPeek peek(&client, "Items", false);
  // The field names are gone through on attaching, so the report about a field name is expected
  // before the first read.
  peek.Attach(&root);
  EXPECT_TRUE(reports.Has("ERROR: !field_name"));
  EXPECT_EQ(peek.Get_Slot_Count(), 2);
  EXPECT_EQ(peek.Get_Item_Template_ID(0), -2);
  EXPECT_TRUE(reports.Has("ERROR: false"));
  EXPECT_EQ(peek.Get_Stack_Count(0), 0);
  EXPECT_EQ(peek.Get_Status(), InvDataPeek::PEEK_MISSING);
  EXPECT_EQ(peek.Get_Quality(0), 0.0f);  // no such member
  EXPECT_EQ(peek.Get_Instance_Info(0), "");
  EXPECT_TRUE(reports.Has("ERROR: !encoded_info_delta_string"));
  EXPECT_EQ(peek.Get_Activated_Effect_Info(0), "");
  EXPECT_TRUE(reports.Has("ERROR: !encoded_effect_values_string"));
  (void)empty;
  // Starts afresh, so the reports checked from here on come from the two peeks below and not from
  // the odd records.
  reports.Clear();
  InvDataPeek none(&client, "None", false);
  // The array is found but has no element to look at, which is reported; afterwards it reads as an
  // inventory with no slots.
  none.Attach(&root);
  EXPECT_TRUE(reports.Has("ERROR: !ditem"));
  EXPECT_EQ(none.Get_Slot_Count(), 0);
  EXPECT_EQ(none.Get_Item_Template_ID(0), -2);
  // Neither the named array nor any mounts exist under this root. The last argument asks for
  // mounts, so their absence is reported, and the peek must still answer: nothing changed, and
  // mount type 0.
  InvDataPeek nowhere(&client, "Nowhere", true);
  nowhere.Attach(&root);
  EXPECT_TRUE(reports.Has("ERROR: Mounts"));
  EXPECT_FALSE(nowhere.Has_Changed());
  EXPECT_EQ(nowhere.Get_Mount_Type(0), 0);
}

}  // namespace
