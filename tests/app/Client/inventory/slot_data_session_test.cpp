// The change-state contract through the session's own message handling: a peer's messages are read by
// the space client's packet loop (aux-data updates of the player's ship and of a target, the target's
// removal), each frame first clearing the marks of the last one as the session's frame does, and the
// slot data polled after the packets. Each update gives exactly one event of its kind on the next poll,
// then none until the next update. The auto-fire switch's request reaches the peer byte for byte, from
// the property itself and from the examination window's check box; using a cargo item from its shortcut
// reaches the peer as message 89.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/interface/signal_map.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/inventory/inv_interface.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_info.h"
#include "app/Client/inventory/ui_item_examination.h"
#include "app/Client/inventory/ui_item_examination_panels.h"
#include "app/input/input_event.h"
#include "engine/core/assetmgr.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "app/Client/inventory/inv_item_source.h"
#include "app/Client/item/item_property_classes.h"
#include "tests/support/shown_target_view.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pklifecycle.h"
#include "app/shared/auxdata/object_trees.h"
#include "tests/support/inventory_fixtures.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_peer.h"

namespace {

// The peer's end: messages decoded from their wire bytes wait for the packet loop; what the client
// sends is kept as wire bytes.
class PeerConnection : public ConnectionClass {
 public:
  // The list is borrowed from the fixture, so a test can read what was sent although the client
  // owns the connection.
  explicit PeerConnection(std::vector<std::vector<uint8_t>>* sent) : Sent(sent) {}
  // Keeps the bytes and not the packet, so a test compares what would go over the wire and the
  // caller may drop the packet at once.
  bool Send_Packet(PacketClass* packet) override {
    Sent->push_back(Wire_Bytes(*packet));
    return true;
  }
  // Hands the messages out in the order they were sent; null means that none is waiting.
  std::unique_ptr<PacketClass> Get_Packet() override {
    if (Incoming.empty()) return nullptr;
    std::unique_ptr<PacketClass> p = std::move(Incoming.front());
    Incoming.pop_front();
    return p;
  }
  bool Is_Connected() override { return true; }
  bool Is_Finished() override { return false; }

  // Goes through wire bytes and the packet decoder instead of queueing a ready object, so the
  // decoding is tested too. A message that fails to decode is not queued, since a null entry would
  // look like an empty queue to the reader.
  void Send(const sessionpeer::ScriptMessage& m) {
    const std::vector<uint8_t> bytes = sessionpeer::Entry_Bytes(m);
    std::unique_ptr<PacketClass> packet = Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_NE(packet, nullptr) << m.What;
    Incoming.push_back(std::move(packet));
  }

 private:
  std::vector<std::vector<uint8_t>>* Sent;
  std::deque<std::unique_ptr<PacketClass>> Incoming;
};

// An aux-data message for the object with the nodes of the server's tree.
sessionpeer::ScriptMessage Aux_Message(int32_t game_id, const std::vector<DeltaClass*>& nodes) {
  AuxUpdateWriter writer;
  for (DeltaClass* node : nodes) writer.Send(node);
  const std::vector<uint8_t> update = writer.Indexed();
  // The bytes are captured by value because the message may be written out after this function's
  // locals are gone.
  return sessionpeer::Send("aux data", AuxDataPacketClass::TYPE, [game_id, update](RawPacketClass& raw) {
    raw.Write_Long(game_id);
    // The length goes before the bytes as a signed 16-bit number, so an update built here has to
    // stay within 32767 bytes.
    raw.Write_Short(static_cast<int16_t>(update.size()));
    raw.Write(update.data(), static_cast<int>(update.size()));
  });
}

sessionpeer::ScriptMessage Remove_Message(int32_t game_id) {
  return sessionpeer::Send("remove", RemovePacketClass::TYPE, [game_id](RawPacketClass& raw) { raw.Write_Long(game_id); });
}

// Collects the kinds of the change events of one slot data, connected for exactly its own
// lifetime. Declare it after the data it listens to, so that it disconnects first.
class Events {
 public:
  explicit Events(SlotDataClass* data) : Data(data) {
    Get_Slot_Data_Signal_Map().Connect<SlotDataClass, Events, SlotDataEventDataChange>(Data, this, &Events::On);
  }
  ~Events() { Get_Slot_Data_Signal_Map().Disconnect<SlotDataClass, Events, SlotDataEventDataChange>(Data, this, &Events::On); }
  void On(SlotDataEventDataChange* e, SlotDataClass*) { Kinds.push_back(e->Kind); }
  // Returns the kinds gathered since the last call and leaves the list empty, so each check sees
  // only the events of the frames just run.
  std::vector<int32_t> Take() { return std::exchange(Kinds, {}); }
  SlotDataClass* Data;
  std::vector<int32_t> Kinds;
};

// Client is the side under test, and Server is the peer's copy of the ship's data, whose nodes are
// set and then sent. Both stand for object 101, the player's ship.
class SlotDataSession : public ::testing::Test {
 protected:
  void SetUp() override {
    Main = std::make_unique<viewtest::ShownTargetView>(&Client);
    Client.Set_Main_View(Main->Get());
    auto peer = std::make_unique<PeerConnection>(&Sent);
    // The plain pointer is taken before ownership moves to the client; tests use it to queue
    // messages.
    Peer = peer.get();
    Client.Install_Connection(std::move(peer));
    Client.Add_Template(invtest::Template(500).Category(1));
    Client.Set_Second_Object_ID(101);
    // The ship must exist before its aux-data message is read, as that message names its object
    // only by id.
    Client.Add_Object(new ClientObjectClass(Client.Get_Object_Session(), 1, 101));
    Server.Attach_As_Root();
  }
  void TearDown() override {
    // The client lets go of the view before the view is destroyed, so it is not left with a
    // dangling pointer.
    Client.Set_Main_View(nullptr);
    Main.reset();
  }
  // One frame: the marks of the last frame cleared (as the session's frame begins), the packets read,
  // then the windows' poll of each slot data.
  void Frame(const std::vector<SlotDataClass*>& polled) {
    // Clearing has to come before the packets are read. Done between the packets and the poll, it
    // would wipe the new marks and the poll would see no change.
    Client.Record()->Clear_Changed();
    // The ship and the target used by the destruction test; an id with no object is passed over,
    // so the other tests need no target.
    for (int32_t id : {101, 300})
      if (ClientObjectClass* object = Client.Find_Object(id)) object->Clear_Aux_Changes();
    Client.Process_Packets();
    for (SlotDataClass* data : polled) data->Update();
  }
  // The position in the list is the cargo slot and the value its item template, with -1 for a slot
  // that has no item. Slots past the end of the list are not sent and keep their values.
  void Send_Cargo(const std::vector<int32_t>& ids) {
    std::vector<DeltaClass*> nodes;
    for (size_t s = 0; s < ids.size(); ++s) {
      IntLeaf* id = Server.Inventory->Cargo->Get_Element(static_cast<int>(s))->ItemTemplateID;
      id->Value = ids[s];
      nodes.push_back(id);
    }
    Peer->Send(Aux_Message(101, nodes));
  }

  invtest::TestClient Client;
  PeerConnection* Peer = nullptr;
  std::vector<std::vector<uint8_t>> Sent;
  // Built with the same id, 101, as the client's ship, to which its updates are addressed.
  ShipAuxData Server{101};
  std::unique_ptr<viewtest::ShownTargetView> Main;
};

constexpr int32_t NEW_CONTENTS = SlotDataEventDataChange::CHANGE_CONTENTS;
constexpr int32_t NEW_SLOTS = SlotDataEventDataChange::CHANGE_SLOTS;

// Sends three updates: the first list, a move within it and a slot more. Frames without a message
// follow each one to show that its event does not come again.
TEST_F(SlotDataSession, EachUpdateGivesOneEventOfItsKindThenNone) {
  RefPtr<InvDataClass> cargo = RefPtr<InvDataClass>::Adopt(new InvDataClass(INV_CARGO, &Client));
  Events events(cargo.Peek());
  Send_Cargo({500, -1, -1});
  Frame({cargo.Peek()});
  EXPECT_EQ(events.Take(), std::vector<int32_t>{NEW_SLOTS});  // bound: the first list
  // Slots sent with -1 count as well: one item and two empty slots make 3.
  EXPECT_EQ(cargo->Get_Slot_Count(), 3);
  for (int i = 0; i < 3; ++i) Frame({cargo.Peek()});
  EXPECT_TRUE(events.Take().empty());

  // An item moved from slot 0 to slot 2.
  Send_Cargo({-1, -1, 500});
  Frame({cargo.Peek()});
  // Two slots changed, 0 and 2, but the count stayed at 3, so one contents event covers both.
  EXPECT_EQ(events.Take(), std::vector<int32_t>{NEW_CONTENTS});
  Frame({cargo.Peek()});
  Frame({cargo.Peek()});
  EXPECT_TRUE(events.Take().empty());
  EXPECT_EQ(cargo->Get_Inventory_Peek().Get_Item_Template_ID(2), 500);

  // A slot added.
  Send_Cargo({-1, -1, 500, -1});
  Frame({cargo.Peek()});
  // The item did not move; the fourth slot alone changes the count from 3 to 4, and that makes it
  // a slots event instead of a contents event.
  EXPECT_EQ(events.Take(), std::vector<int32_t>{NEW_SLOTS});
  EXPECT_EQ(cargo->Get_Slot_Count(), 4);
  Frame({cargo.Peek()});
  EXPECT_TRUE(events.Take().empty());
}

// The loot data reads the inventory of whatever target the main view shows, so the object is added
// and shown before the first poll.
TEST_F(SlotDataSession, TheTargetsDestructionEmptiesItsInventoryOnce) {
  Client.Add_Object(new ClientObjectClass(Client.Get_Object_Session(), 25, 300));
  Main->Show_Target(Client.Find_Object(300));
  // The peer's copy of the target's data, separate from the ship's, with the object's own id 300.
  HulkAuxData hulk(300);
  hulk.Attach_As_Root();
  hulk.Cargo->Get_Element(0)->ItemTemplateID->Value = 500;
  Peer->Send(Aux_Message(300, {hulk.Cargo->Get_Element(0)->ItemTemplateID}));
  RefPtr<InvDataClass> loot = RefPtr<InvDataClass>::Adopt(new InvDataClass(INV_HULK_CARGO, &Client));
  Events events(loot.Peek());
  Frame({loot.Peek()});
  EXPECT_EQ(events.Take(), std::vector<int32_t>{NEW_SLOTS});
  EXPECT_EQ(loot->Get_Slot_Count(), 1);

  // The view drops the target first, so it does not still show object 300 when the removal is
  // read.
  Main->Show_Target(nullptr);
  Peer->Send(Remove_Message(300));
  Frame({loot.Peek()});
  // Losing the target is a change of slots, from 1 to 0; the frame after it finds nothing new and
  // stays silent.
  EXPECT_EQ(events.Take(), std::vector<int32_t>{NEW_SLOTS});
  EXPECT_EQ(loot->Get_Slot_Count(), 0);
  EXPECT_EQ(Client.Find_Object(300), nullptr);
  Frame({loot.Peek()});
  EXPECT_TRUE(events.Take().empty());
}

// Builds the properties of the item in equipment slot 5, picks out the on/off option and switches
// it off. The switch itself has to send the request, as the test makes no other call for it.
TEST_F(SlotDataSession, AutoFireOfAnEquippedItemAsksThePeer) {
  EquippedItemRecord* item = Server.Inventory->Equipped->Get_Element(5);
  item->ItemTemplateID->Value = 500;
  item->ItemState->Value = static_cast<ItemStateEnum>(0x2000);
  auto info = RefPtr<ItemInfoClass>::Adopt(new ItemInfoClass());
  info->Set_Int(2, 1);
  Client.Add_Template(invtest::Template(510).Info(info.Peek()));
  // Replaces the 500 set above before anything is sent, so the client only ever sees template 510,
  // the one with the item info.
  item->ItemTemplateID->Value = 510;
  // Sends the whole item record as one node, so template and state arrive in the same update.
  Peer->Send(Aux_Message(101, {item}));
  RefPtr<InvDataClass> equipment = RefPtr<InvDataClass>::Adopt(new InvDataClass(INV_EQUIP, &Client));
  Frame({equipment.Peek()});

  class OptionProbe : public ClientItemPropertyConsumer, public ClientItemPropertyVisitor {
   public:
    void Reset() override {}
    // Properties come as a general type; Accept calls the visit method of the actual kind, and
    // only the option's is overridden to keep something. Null entries are skipped.
    void Add_Property(RefPtr<ClientItemProperty> p) override {
      if (p) p->Accept(*this);
    }
    // Holds a reference of its own, so the option can still be used after the builder has
    // finished.
    void Visit_Option(ClientItemPropertyOption& o) override { Option = RefPtr<ClientItemPropertyOption>(&o); }
    RefPtr<ClientItemPropertyOption> Option;
  } probe;
  ASSERT_TRUE(Build_Slot_Item_Properties(equipment.Peek(), 5, probe));
  ASSERT_TRUE(probe.Option);
  EXPECT_TRUE(probe.Option->Get_State());
  probe.Option->Set_State(false);
  ASSERT_EQ(Sent.size(), 1u);
  // The first four bytes are the game id 77 and the next four the state 0x2000, both with the low
  // byte first, which gives 0x00, 0x20, 0, 0. The last byte equals the slot, 5.
  EXPECT_EQ(Sent[0], Message_Bytes(38, {77, 0, 0, 0, 0x00, 0x20, 0, 0, 0, 2, 5}));

  // The same item seen from the cargo has no switch.
  RefPtr<InvDataClass> cargo = RefPtr<InvDataClass>::Adopt(new InvDataClass(INV_CARGO, &Client));
  Server.Inventory->Cargo->Get_Element(0)->ItemTemplateID->Value = 510;
  Peer->Send(Aux_Message(101, {Server.Inventory->Cargo->Get_Element(0)->ItemTemplateID}));
  Frame({cargo.Peek()});
  // A fresh probe, because Reset does nothing and the first one still holds the equipment's
  // option.
  OptionProbe cargo_probe;
  ASSERT_TRUE(Build_Slot_Item_Properties(cargo.Peek(), 0, cargo_probe));
  EXPECT_FALSE(cargo_probe.Option);
}

}  // namespace

// Takes the whole way of a shortcut: the item arrives by message, the window's poll picks it up, a
// gadget is made for its slot, and a release event on that gadget sends the request.
TEST_F(SlotDataSession, UsingACargoItemFromItsShortcutReachesThePeer) {
  ReportCapture reports;  // the test models carry no fonts
  uitest::UIAssetScope assets;  // the models the shortcut's renderer asks for
  for (const char* name : {"item_noskill", "itemon", "item_noammo", "item_dark", "item_timer", "if_targ", "itemon01", "select01"})
    assets.Add_Model(name, [name] { return new uitest::TestModel(name); });
  assets.Add_Model("InvItem", [] {
    auto* model = new uitest::TestModel("InvItem");
    auto* icon = new uitest::TestModel("icon");
    model->Add_Sub_Object(icon);
    icon->Release_Ref();
    return model;
  });
  Client.Add_Item(new ClientItemClass(520, 1, -1, nullptr, -1, -1, 13, 1, 0, 5, 0, 0, "Flare", "", ""));
  auto* window = new InvInterface(&Client, InvInterface::SHIP_CARGO);
  window->Init();
  // The window gets its view before the frame, so it is set up when the first contents arrive.
  window->Set_View(Main->Get(), false);
  Server.Inventory->Cargo->Get_Element(3)->ItemTemplateID->Value = 520;
  Server.Inventory->Cargo->Get_Element(3)->StackCount->Value = 2;
  Peer->Send(Aux_Message(101, {Server.Inventory->Cargo->Get_Element(3)->ItemTemplateID,
                               Server.Inventory->Cargo->Get_Element(3)->StackCount}));
  // Polls the window's own slot data, so the checks below see what the window itself works with.
  Frame({window->Peek_Slot_Data()});
  EXPECT_EQ(window->Peek_Inv_Data()->Get_Inventory_Peek().Get_Item_Template_ID(3), 520);
  EXPECT_TRUE(window->Can_Make_Shortcut(3, false));
  SlotDataGadget* shortcut = window->Peek_Shortcut_UI()->Create_Gadget(3);
  ASSERT_NE(shortcut, nullptr);
  InputEvent release;
  release.Flags = INPUT_FLAG_RELEASE;
  // Calls the window's handler directly with the release event, so no bars and no mouse handling
  // are needed.
  EXPECT_TRUE(window->On_Slot_Gadget_Event(shortcut, &release, 0x1000));
  ASSERT_EQ(Sent.size(), 1u);
  // Game id little-endian, then the inventory and the slot as bytes.
  EXPECT_EQ(Sent[0], Message_Bytes(89, {77, 0, 0, 0, INV_CARGO, 3}));
  // The shortcut list forgets the gadget before it is destroyed, and the window leaves its view
  // before its reference is released.
  window->Peek_Shortcut_UI()->Remove_Shortcut(0);
  Destroy_Gadget(shortcut);
  window->Set_View(nullptr, false);
  window->Release_Ref();
}

// The request is the same as in the probe test, but it starts from the check box, so it also
// covers the way from window command to option row to property.
TEST_F(SlotDataSession, TheExaminationWindowsCheckBoxAsksThePeer) {
  uitest::UIAssetScope assets;
  DynaWinQuadHooks quads;
  // Stands a plain test model in for every quad the window asks for, so no textures are needed.
  quads.Make_Quad = [](TextureClass*, float, float) -> RenderObjClass* { return new uitest::TestModel("quad"); };
  Set_DynaWin_Quad_Hooks(quads);
  EquippedItemRecord* item = Server.Inventory->Equipped->Get_Element(5);
  auto info = RefPtr<ItemInfoClass>::Adopt(new ItemInfoClass());
  info->Set_Int(2, 1);
  Client.Add_Template(invtest::Template(510).Info(info.Peek()).Texts("Turret", "Fires by itself.", ""));
  item->ItemTemplateID->Value = 510;
  item->ItemState->Value = static_cast<ItemStateEnum>(0x2000);
  Peer->Send(Aux_Message(101, {item}));
  RefPtr<InvDataClass> equipment = RefPtr<InvDataClass>::Adopt(new InvDataClass(INV_EQUIP, &Client));
  Frame({equipment.Peek()});

  auto* exam = static_cast<ItemExaminationInterface*>(Create_Item_Examination_Window(&Client, equipment.Peek()));
  exam->Init();
  UITestView view;
  ASSERT_TRUE(exam->Show_Slot(&view, 5, true, true));
  ItemExaminationOptions* options = exam->Peek_Options();
  ASSERT_TRUE(options->Is_Frame_Shown());
  // The cast gives null when the first row is of another kind, so the check after it also proves
  // that this row is an option.
  auto* row = dynamic_cast<ItemOptionObject*>(options->Peek_List()->Peek_Child(0));
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->Peek_Toggle(), nullptr);
  // The box starts ticked: the item came with the state 0x2000, for which the option in the probe
  // test also reads as on.
  EXPECT_EQ(row->Peek_Toggle()->Get_State(), 1);
  // A click on the check box: the window's command of the toggle's gadget.
  exam->Handle_Command(static_cast<uint32_t>(row->Peek_Toggle()->Get_Gadget_Id()));
  ASSERT_EQ(Sent.size(), 1u);
  // Byte for byte the request the property sends when it is switched directly.
  EXPECT_EQ(Sent[0], Message_Bytes(38, {77, 0, 0, 0, 0x00, 0x20, 0, 0, 0, 2, 5}));
  exam->Handle_Command(ItemExaminationInterface::COMMAND_CLOSE);
  // The view is a local of this test and the window is counted by reference, so the window must
  // leave the view before either one goes.
  exam->Set_View(nullptr, false);
  exam->Release_Ref();
  // The quad hooks are shared by the process; default ones are set so that later tests do not get
  // this test's models.
  Set_DynaWin_Quad_Hooks(DynaWinQuadHooks{});
}
