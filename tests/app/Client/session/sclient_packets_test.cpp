// The space client's handlers of object, aux-data, positional and clock messages, driven through the
// messages' own Process_Packet as the packet loop calls it: the clock exchange and drift filter, the
// time requests of the player's own updates, state replacement (also inside a wrapper state), invalid
// floats, the player-variable table, item objects without render objects, and removal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/client_item.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/shared/item_info.h"
#include "app/packet_base/pk.h"
#include "app/Packets/pk_sub_parts.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pkpositional.h"
#include "app/Packets/pkserverparams.h"
#include "app/Packets/pktime.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/linear_buffer.h"
#include "app/shared/motion/postate.h"
#include "session_test_connection.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/packet_wire.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_area_doubles.h"

namespace {

// Payload bytes, little-endian, field by field.
struct PacketBytes {
  std::vector<uint8_t> Bytes;
  PacketBytes& U8(uint8_t v) {
    Bytes.push_back(v);
    return *this;
  }
  // Casting to uint16_t first makes the shift work on the bit pattern, so -1 is written as FF FF.
  // The writers return *this, so a payload reads as one chain in wire order.
  PacketBytes& I16(int16_t v) { return U8(uint8_t(uint16_t(v))).U8(uint8_t(uint16_t(v) >> 8)); }
  PacketBytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(uint8_t(v >> (8 * i)));
    return *this;
  }
  PacketBytes& I32(int32_t v) { return U32(uint32_t(v)); }
  // Copies the bits unchanged, so NaN and infinity reach the message as given.
  PacketBytes& F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return U32(u);
  }
  PacketBytes& Vec(float x, float y, float z) { return F32(x).F32(y).F32(z); }
  PacketBytes& Raw(const std::vector<uint8_t>& b) {
    Bytes.insert(Bytes.end(), b.begin(), b.end());
    return *this;
  }
};

// The message the factory makes of a payload of that type (a test failure when none is made).
std::unique_ptr<PacketClass> Message(int16_t type, const PacketBytes& payload) {
  // Goes through wire bytes and the packet factory, so the tests exercise the messages' readers as
  // well as their handlers. EXPECT does not stop the test, so a null result is returned and the
  // caller must check for it.
  const std::vector<uint8_t> bytes = Message_Bytes(type, payload.Bytes);
  std::unique_ptr<PacketClass> packet = Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_NE(packet, nullptr) << "type " << type;
  return packet;
}

// Id, stamp, position, a quaternion with w = 1, which is no turn, and a velocity of zero. Tests
// vary x to recognise an update by its position.
PacketBytes Simple_Update(int32_t id, uint32_t stamp, float x = 1.0f) {
  return PacketBytes().I32(id).U32(stamp).Vec(x, 2, 3).Vec(0, 0, 0).F32(1).Vec(0, 0, 0);
}

// Advanced: Position, Orientation, Acceleration, DesiredY, DesiredZ, CurrentSpeed, SetSpeed, RotY, RotZ,
// ImpartedVelocity, ImpartedSpin, ImpartedRoll, ImpartedPitch, MovementID, UpdatePeriod.
PacketBytes Advanced_Update(int32_t id, uint32_t stamp, float speed = 0.0f, Vector3 imparted = Vector3(0, 0, 0)) {
  // The fields carry no markers, so they must be written in exactly the order listed above. The
  // speed fills both CurrentSpeed and SetSpeed.
  PacketBytes b;
  b.I32(id).U32(stamp).Vec(1, 2, 3).Vec(0, 0, 0).F32(1);
  b.F32(0).F32(0).F32(0).F32(speed).F32(speed).F32(0).F32(0).Vec(imparted.x, imparted.y, imparted.z);
  b.F32(0).F32(0).F32(0).U32(0).U32(100);
  return b;
}

class PacketsTestClient : public SpaceClientClass {
 public:
  using SpaceClientClass::CurrentView;
  using SpaceClientClass::StarbaseView;
  // Gives the client its player and ship records, each attached as the root of a tree, so that
  // aux-data messages for them have something to write into.
  PacketsTestClient() : SpaceClientClass(nullptr, Absent_Session_Areas()) {
    PlayerData = std::make_unique<PlayerRecordClass>();
    PlayerData->Attach_As_Root();
    ShipData = std::make_unique<ShipRecordClass>(101u);
    ShipData->Attach_As_Root();
  }
};

class SessionPackets : public ::testing::Test {
 protected:
  // Sets the player's own id to 100 and the clock to 100000, the numbers that ids and stamps below
  // are measured against. Sent is emptied last, so a message sent during this set-up is not
  // counted.
  void SetUp() override {
    Client = std::make_unique<PacketsTestClient>();
    Client->Install_Connection(std::make_unique<sessiontest::DescribingConnection>(&Sent));
    Client->Set_Player_ID(100);
    Client->Set_Current_Time(100000);
    Sent.clear();
  }
  // Processes the message as the packet loop does; every handler consumes its message.
  void Process(int16_t type, const PacketBytes& payload) {
    std::unique_ptr<PacketClass> packet = Message(type, payload);
    if (packet) {
      EXPECT_TRUE(packet->Process_Packet(Client.get())) << "type " << type;
    }
  }
  // The object is handed to the client and is not deleted here. The returned pointer is for
  // looking at it and must not be used once a removal message has taken the object out.
  ClientObjectClass* Add(int kind, int32_t id) {
    auto* object = new ClientObjectClass(Client->Get_Object_Session(), kind, id);
    Client->Add_Object(object);
    return object;
  }
  int Time_Requests() const {
    return static_cast<int>(std::count_if(Sent.begin(), Sent.end(), [](const std::string& s) { return s.rfind("Request_Time", 0) == 0; }));
  }

  std::unique_ptr<PacketsTestClient> Client;
  std::vector<std::string> Sent;
};

// The correction is half the sum of ServerReceived - ClientSent and ServerSent - ClientReceived;
// the round trip is the client's wait less the server's handling time. First row: (900 + 860) / 2
// = 880 and 40 - 0 = 40. Last row: (-4900 - 4920) / 2 = -4910 and 30 - 10 = 20.
TEST_F(SessionPackets, TheClockExchangeSetsRoundTripAndCorrection) {
  struct Case {
    uint32_t ClientSent, ServerReceived, ServerSent, ClientReceived;
    uint32_t RoundTrip;
    int64_t Correction;
  };
  const Case cases[] = {
      {100, 1000, 1000, 140, 40, 880},
      {0, 0, 0, 3, 3, -1},                       // d = -3 rounds toward zero
      {0, 0xF0000000u, 0xF0000000u, 0, 0, 4026531840},  // an offset beyond the signed 32-bit range
      {5000, 100, 110, 5030, 20, -4910},          // the server's clock behind the client's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ClientSent);
    // Puts a sample into the drift filter, so that the count of 0 below shows the exchange emptied
    // it. Ages measured under the old correction would mislead the filter after a new one.
    Client->Add_Drift_Sample(0);
    // ClientReceived is stamped by the reading side; the message is made by hand here.
    auto packet = Message(SetClientTimePacketClass::TYPE, PacketBytes().U32(c.ClientSent).U32(c.ServerReceived).U32(c.ServerSent));
    ASSERT_NE(packet, nullptr);
    static_cast<SetClientTimePacketClass&>(*packet).ClientReceived = c.ClientReceived;
    EXPECT_TRUE(packet->Process_Packet(Client.get()));
    EXPECT_EQ(Last_Round_Trip_Time, c.RoundTrip);
    EXPECT_EQ(Client->Get_Clock_Correction(), c.Correction);
    EXPECT_EQ(Client->Get_Drift_Sample_Count(), 0);
    EXPECT_EQ(Client->Get_Drift_Average(), 0.0f);
  }
}

TEST_F(SessionPackets, ATimeStampBeyondTheSignedRangeIsClampedAndReported) {
  ClientObjectClass* ship = Add(0, 7);
  ReportCapture reports;
  // 3000000000 is above 2147483647, so the stamp is cut to that value but the update still
  // applies. The age becomes 100000 - 2147483647 = -2147383647, and as the single sample it is
  // also the average.
  Process(SimplePositionalUpdatePacketClass::TYPE, Simple_Update(7, 3000000000u));
  EXPECT_TRUE(reports.Contains("Time > INT_MAX"));
  EXPECT_EQ(ship->Get_Positional_State().Get_Type(), PositionalStateClass::SIMPLE);
  // The age is taken from the clamped time.
  EXPECT_EQ(Client->Get_Drift_Average(), static_cast<float>(static_cast<int32_t>(100000u - 2147483647u)));
}

TEST_F(SessionPackets, AConstantAgeOf60CorrectsTheClockBy52AtThe65thUpdate) {
  Add(0, 7);
  // The first 64 samples are gathered without touching the clock. The 65th update moves it by 60 -
  // 8 = 52, and the filter starts again with no samples.
  for (int i = 1; i <= 64; ++i) Process(SimplePositionalUpdatePacketClass::TYPE, Simple_Update(7, 100000 - 60));
  EXPECT_EQ(Client->Get_Clock_Correction(), 0);
  EXPECT_EQ(Client->Get_Drift_Sample_Count(), 64);
  Process(SimplePositionalUpdatePacketClass::TYPE, Simple_Update(7, 100000 - 60));
  EXPECT_EQ(Client->Get_Clock_Correction(), -52);
  EXPECT_EQ(Client->Get_Drift_Sample_Count(), 0);
  // The same update now arrives 52 ms younger; updates for ids without an object count as well.
  Process(SimplePositionalUpdatePacketClass::TYPE, Simple_Update(999, 100000 - 60));
  // The corrected clock reads 100000 - 52 = 99948 and the stamp is 99940, so the new sample is 8.
  // Id 999 has no object, yet the sample counts.
  EXPECT_EQ(Client->Get_Drift_Sample_Count(), 1);
  EXPECT_EQ(Client->Get_Drift_Average(), 8.0f);
}

TEST_F(SessionPackets, EveryThirtyThirdOwnAdvancedUpdateAsksForTheTime) {
  ClientObjectClass* own = Add(1, 100);
  ClientObjectClass* other = Add(0, 7);
  // Seventy updates are more than twice 33, so a count that also took in other objects' updates
  // would have sent a request by now.
  for (int i = 0; i < 70; ++i) Process(AdvancedPositionalUpdatePacketClass::TYPE, Advanced_Update(7, 100000));
  EXPECT_EQ(Time_Requests(), 0);
  EXPECT_EQ(other->Get_Positional_State().Get_Type(), PositionalStateClass::ADVANCED);
  for (int i = 0; i < 32; ++i) Process(AdvancedPositionalUpdatePacketClass::TYPE, Advanced_Update(100, 100000));
  EXPECT_EQ(Time_Requests(), 0);
  // The 33rd own update sends the request and puts the count back to 0. The same message type
  // gives the player's object a PLAYER_CONTROLLED state where ship 7 got an ADVANCED one.
  Process(AdvancedPositionalUpdatePacketClass::TYPE, Advanced_Update(100, 100000));
  EXPECT_EQ(Time_Requests(), 1);
  EXPECT_EQ(Client->Get_Advanced_Time_Requests(), 0);
  EXPECT_EQ(own->Get_Positional_State().Get_Type(), PositionalStateClass::PLAYER_CONTROLLED);
  // Formation updates keep a count of their own.
  for (int i = 0; i < 33; ++i) Process(FormationPositionalUpdatePacketClass::TYPE, PacketBytes().I32(100).I32(7).Vec(10, 0, 0));
  EXPECT_EQ(Time_Requests(), 2);
  EXPECT_EQ(Client->Get_Formation_Time_Requests(), 0);
}

TEST_F(SessionPackets, AWrapperStateKeepsItselfAndOnlyItsInnerStateChanges) {
  ClientObjectClass* ship = Add(0, 7);
  // The ship takes the wrapper over; the raw pointer stays for comparing addresses. The simple
  // state must not be used after the first update, which puts another in its place.
  auto* simple = new SimplePositionalStateClass(SimpleMotionUpdate{});
  auto* wrapper = new LinearPathPositionalStateClass(0, 0, 0, 10, 0, 0, 1.0f, 100000, simple);
  ship->Set_Positional_State(std::unique_ptr<PositionalStateClass>(wrapper));
  Process(AdvancedPositionalUpdatePacketClass::TYPE, Advanced_Update(7, 100000, 0.5f));
  ASSERT_EQ(&ship->Get_Positional_State(), wrapper);
  PositionalStateClass* inner = wrapper->Get_Inner_State();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Get_Type(), PositionalStateClass::ADVANCED);
  // An inner state of the right type takes the next update in place.
  Process(AdvancedPositionalUpdatePacketClass::TYPE, Advanced_Update(7, 100010, 0.5f));
  EXPECT_EQ(wrapper->Get_Inner_State(), inner);
  // The inner state is taken out before it is deleted, so the wrapper holds no pointer to freed
  // memory when it is destroyed later.
  wrapper->Set_Inner_State(nullptr);
  delete inner;
}

TEST_F(SessionPackets, StatesAreReplacedByTypeAndComponentsOnlyMoveComponents) {
  ClientObjectClass* ship = Add(0, 7);
  ClientObjectClass* planet = Add(3, 8);
  ClientObjectClass* part = Add(4, 9);
  ClientObjectClass* station = Add(12, 10);
  Process(ConstantPositionalUpdatePacketClass::TYPE, PacketBytes().I32(7).Vec(1, 2, 3).Vec(0, 0, 0).F32(1));
  EXPECT_EQ(ship->Get_Positional_State().Get_Type(), PositionalStateClass::CONSTANT);
  // The address tells an update in place from a replacement: the second constant update keeps the
  // same state and moves x from 1 to 4, while the simple update brings in a state of another type.
  // The pointer is not used after that.
  PositionalStateClass* constant = &ship->Get_Positional_State();
  Process(ConstantPositionalUpdatePacketClass::TYPE, PacketBytes().I32(7).Vec(4, 5, 6).Vec(0, 0, 0).F32(1));
  EXPECT_EQ(&ship->Get_Positional_State(), constant);
  EXPECT_EQ(ship->Get_Positional_State().Get_Position(100000).x, 4.0f);
  Process(SimplePositionalUpdatePacketClass::TYPE, Simple_Update(7, 100000, 9.0f));
  EXPECT_EQ(ship->Get_Positional_State().Get_Type(), PositionalStateClass::SIMPLE);
  Process(PlanetPositionalUpdatePacketClass::TYPE,
          PacketBytes().I32(8).U32(100000).Vec(0, 0, 0).I32(-1).F32(100).F32(0).F32(0).F32(0).F32(0).F32(0));
  EXPECT_EQ(planet->Get_Positional_State().Get_Type(), PositionalStateClass::PLANET);
  // A component payload is a simple one with two floats and two integers behind it. The object of
  // kind 4 takes it; the one of kind 12 gets the same layout, is reported and keeps its NONE
  // state.
  const PacketBytes component = Simple_Update(9, 100000).F32(0).F32(0).I32(0).I32(0);
  Process(ComponentPositionalUpdatePacketClass::TYPE, component);
  EXPECT_EQ(part->Get_Positional_State().Get_Type(), PositionalStateClass::COMPONENT);
  ReportCapture reports;
  Process(ComponentPositionalUpdatePacketClass::TYPE, Simple_Update(10, 100000).F32(0).F32(0).I32(0).I32(0));
  EXPECT_TRUE(reports.Contains("obj->Is_Component()"));
  EXPECT_EQ(station->Get_Positional_State().Get_Type(), PositionalStateClass::NONE);
}

TEST_F(SessionPackets, InvalidFloatsAreDroppedBeforeAnyConversion) {
  ClientObjectClass* ship = Add(0, 7);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* Name;
    int16_t Type;
    PacketBytes Payload;
  };
  // The rows share the stamp 3000000000, which would raise "Time > INT_MAX" if it were converted.
  // That this report is missing shows the floats are checked first, so a dropped update changes
  // neither the state nor the drift filter.
  const Case cases[] = {
      {"simple position", SimplePositionalUpdatePacketClass::TYPE, Simple_Update(7, 3000000000u, nan)},
      {"simple velocity", SimplePositionalUpdatePacketClass::TYPE,
       PacketBytes().I32(7).U32(3000000000u).Vec(1, 2, 3).Vec(0, 0, 0).F32(1).Vec(inf, 0, 0)},
      {"advanced speed", AdvancedPositionalUpdatePacketClass::TYPE, Advanced_Update(7, 3000000000u, inf)},
      {"advanced imparted velocity", AdvancedPositionalUpdatePacketClass::TYPE,
       Advanced_Update(7, 3000000000u, 0.0f, Vector3(0, nan, 0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new capture for each row, so a report from one row can't satisfy the check of the next.
    ReportCapture reports;
    Process(c.Type, c.Payload);
    EXPECT_TRUE(reports.Contains("Is_Valid()"));
    EXPECT_FALSE(reports.Contains("Time > INT_MAX"));  // no conversion took place
    EXPECT_EQ(ship->Get_Positional_State().Get_Type(), PositionalStateClass::NONE);
    EXPECT_EQ(Client->Get_Drift_Sample_Count(), 0);
  }
}

// Three routes are tried: an object's id leads to that object's tree, id 0 to the player's record,
// and index 0 of the player-variable message to the ship record.
TEST_F(SessionPackets, AuxDataReachesThePlayersTreeTheObjectsTreeOrThePlayerVariable) {
  ClientObjectClass* ship = Add(0, 7);
  auto* data = dynamic_cast<ShipAuxData*>(ship->Peek_Aux_Data());
  ASSERT_NE(data, nullptr);
  // The server's copies of the trees.
  std::unique_ptr<AuxRecordNode> server_ship = Create_Aux_Data(0, 7u);
  dynamic_cast<ShipAuxData*>(server_ship.get())->Name->Set("Kestrel");
  AuxUpdateWriter object_update;
  object_update.Send(server_ship.get());
  const auto object_bytes = object_update.Tree(server_ship.get());
  PlayerRecordClass server_player;
  server_player.Attach_As_Root();
  server_player.SectorNum->Set(42);
  AuxUpdateWriter player_update;
  player_update.Send(server_player.SectorNum);
  const auto player_bytes = player_update.Indexed();
  ShipRecordClass server_hull(101u);
  server_hull.Attach_As_Root();
  server_hull.Name->Set("Hull One");
  AuxUpdateWriter hull_update;
  hull_update.Send(server_hull.Name);
  const auto hull_bytes = hull_update.Indexed();

  // The 16-bit number in front is the count of update bytes that follow.
  Process(AuxDataPacketClass::TYPE, PacketBytes().I32(7).I16(int16_t(object_bytes.size())).Raw(object_bytes));
  EXPECT_STREQ(data->Name->Get(), "Kestrel");
  Process(AuxDataPacketClass::TYPE, PacketBytes().I32(0).I16(int16_t(player_bytes.size())).Raw(player_bytes));
  EXPECT_EQ(Client->Peek_Player_Record()->SectorNum->Get(), 42);
  // An id without an object drops the update without a report.
  {
    ReportCapture reports;
    // These are the bytes that worked for id 7, so the id alone makes the difference.
    Process(AuxDataPacketClass::TYPE, PacketBytes().I32(55).I16(int16_t(object_bytes.size())).Raw(object_bytes));
    EXPECT_TRUE(reports.Texts().empty());
  }
  // The player-variable table has index 0 only.
  {
    ReportCapture reports;
    Process(AuxDataPlayerVarPacketClass::TYPE, PacketBytes().I32(1).I16(int16_t(hull_bytes.size())).Raw(hull_bytes));
    EXPECT_TRUE(reports.Contains("tree == nullptr"));
    // The name is still empty, so the refused index did not fall back to the tree at index 0.
    EXPECT_STREQ(Client->Peek_Ship_Record()->Name->Get(), "");
  }
  Process(AuxDataPlayerVarPacketClass::TYPE, PacketBytes().I32(0).I16(int16_t(hull_bytes.size())).Raw(hull_bytes));
  EXPECT_STREQ(Client->Peek_Ship_Record()->Name->Get(), "Hull One");
  EXPECT_EQ(Client->Peek_Player_Var_Tree(0), Client->Peek_Ship_Record());
  EXPECT_EQ(Client->Peek_Player_Var_Tree(1), nullptr);
}

// An Item_Base payload: the template id in network order, the record of properties, the numbers and
// three texts.
PacketBytes Item_Base(int32_t id, int32_t type, const std::string& name, const char* property) {
  PacketBytes b;
  // Writes the highest byte first, so 500 goes out as 00 00 01 F4. The three integers after it are
  // little-endian again.
  for (int shift = 24; shift >= 0; shift -= 8) b.U8(uint8_t(uint32_t(id) >> shift));
  b.I32(1).I32(2).I32(type);
  // The property record is written by ItemInfoClass itself, so the payload follows that class's
  // format without repeating it here.
  ItemInfoClass info;
  info.Set_From_Text(property);
  LinearBuffer record(0, 64);
  EXPECT_TRUE(info.Write(record));
  b.Raw(std::vector<uint8_t>(record.Get_Buffer(), record.Get_Buffer() + record.Get_Size()));
  b.U8(0).U8(10).U8(0xFF).U8(0xFF).U8(0).U8(2);  // GameBasset 10, no icon, TechLevel 2
  // High byte first as well: 00 00 03 E8 is 1000, then come 20 and 1. The closing zero reads the
  // same in either order.
  b.U8(0).U8(0).U8(0x03).U8(0xE8).U8(0).U8(0).U8(0).U8(20).U8(0).U8(0).U8(0).U8(1).U32(0);
  for (const std::string& text : {name, std::string("second"), std::string("third")}) {
    // Each text has a little-endian 16-bit length in front and no zero at its end.
    b.I16(int16_t(text.size()));
    for (char ch : text) b.U8(uint8_t(ch));
  }
  return b;
}

TEST_F(SessionPackets, ARepeatedItemTemplateKeepsTheFirstRecordAndReportsADifference) {
  Process(ItemBasePacketClass::TYPE, Item_Base(500, 3, "Beam", "1:Laser"));
  ClientItemClass* record = Client->Find_Item(500);
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->Get_Name(), "Beam");
  EXPECT_EQ(record->Get_Item_Type(), 3);
  struct Case {
    int32_t Type;
    const char* Name;
    bool TypeReported, NameReported;
  };
  // Each row sends template 500 again. The record's address, name and type must stay those of the
  // first message; the row decides just which difference is reported. In the last one, type 4 with
  // the old name, that is the type alone. The property text differs in all three and is not
  // checked.
  const Case cases[] = {{3, "Beam", false, false}, {3, "Beam II", false, true}, {4, "Beam", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ReportCapture reports;
    Process(ItemBasePacketClass::TYPE, Item_Base(500, c.Type, c.Name, "1:Other"));
    EXPECT_EQ(reports.Contains("ItemType =="), c.TypeReported);
    EXPECT_EQ(reports.Contains("Name =="), c.NameReported);
    EXPECT_EQ(Client->Find_Item(500), record);
    EXPECT_STREQ(record->Get_Name(), "Beam");
    EXPECT_EQ(record->Get_Item_Type(), 3);
  }
}

TEST_F(SessionPackets, ObjectsWithoutARenderObjectAreNotEnteredAndTheAvatarMayComeFirst) {
  ReportCapture reports;
  // No base asset of that number exists: nothing can be drawn, nothing is entered.
  Process(CreatePacketClass::TYPE, PacketBytes().I32(20).F32(1).I16(31999).U8(0).Vec(0, 0, 0));
  EXPECT_TRUE(reports.Contains("robj"));
  EXPECT_EQ(Client->Find_Object(20), nullptr);
  // A light is made by the client itself.
  Process(CreatePacketClass::TYPE, PacketBytes().I32(21).F32(1).I16(-1).U8(8).Vec(0, 0, 0));
  ClientObjectClass* light = Client->Find_Object(21);
  ASSERT_NE(light, nullptr);
  EXPECT_NE(light->Peek_Render_Obj(), nullptr);
  // The player's object is not there yet: the id is taken and the rest is skipped.
  Process(ClientAvatarPacketClass::TYPE, PacketBytes().I32(300));
  EXPECT_EQ(Client->Get_Player_ID(), 300);
  // The light is the player's object now; a light has no level of detail to bias.
  Process(ClientAvatarPacketClass::TYPE, PacketBytes().I32(21));
  EXPECT_EQ(Client->Get_Player_Object(), light);
  Process(RemovePacketClass::TYPE, PacketBytes().I32(21));
  EXPECT_EQ(Client->Find_Object(21), nullptr);
  Process(RemovePacketClass::TYPE, PacketBytes().I32(21));  // gone already: nothing happens
}

// Both ids get the same removal message, and the current view makes the difference: 5 loses its
// object but keeps its description, while 6, removed after the view is gone, loses both.
TEST_F(SessionPackets, RemovingInTheStarbaseViewKeepsTheCharacterModel) {
  Add(0, 5);
  Add(0, 6);
  Client->Set_Avatar_Description(5, AvatarDescClass());
  Client->Set_Avatar_Description(6, AvatarDescClass());
  sessiontest::NullStarbaseView starbase;
  Client->StarbaseView = &starbase;
  Client->CurrentView = &starbase;
  Process(RemovePacketClass::TYPE, PacketBytes().I32(5));
  EXPECT_EQ(Client->Find_Object(5), nullptr);
  EXPECT_NE(Client->Get_Avatar_Description(5), nullptr);
  // Clearing the views sets up the second removal and also keeps the client from holding the
  // address of a local.
  Client->StarbaseView = nullptr;
  Client->CurrentView = nullptr;
  Process(RemovePacketClass::TYPE, PacketBytes().I32(6));
  EXPECT_EQ(Client->Find_Object(6), nullptr);
  EXPECT_EQ(Client->Get_Avatar_Description(6), nullptr);
  // A model without an object goes as well.
  Process(RemovePacketClass::TYPE, PacketBytes().I32(5));
  EXPECT_EQ(Client->Get_Avatar_Description(5), nullptr);
}

TEST_F(SessionPackets, StartTakesTheRequestIdAndAsksForTheTime) {
  ReportCapture reports;
  Process(StartPacketClass::TYPE, PacketBytes().I32(4321));
  EXPECT_EQ(Client->Get_Request_Player_ID(), 4321);
  EXPECT_TRUE(Client->Is_Started());
  // SetUp left Sent empty, so this one request comes from the start message.
  EXPECT_EQ(Time_Requests(), 1);
}

}  // namespace

TEST_F(SessionPackets, SubPartsReachTheirObjectAndAnUnknownIdIsReported) {
  ClientObjectClass* ship = Add(0, 7);
  SubPartsPacket message;
  message.GameID = 7;
  // The message is filled by hand instead of from bytes, so its reader plays no part. The order of
  // the parts is kept: "GUN/TIP" is found at index 1.
  message.SubParts = {{"GUN", 700}, {"GUN/TIP", 701}};
  EXPECT_TRUE(message.Process_Packet(Client.get()));
  ASSERT_EQ(ship->Peek_Sub_Parts().size(), 2u);
  EXPECT_TRUE(ship->Peek_Sub_Parts()[1] == LegoIdentifier("GUN/TIP"));

  ReportCapture reports;
  // The same parts with an id that has no object: the message is still consumed, the miss is
  // reported, and ship 7 keeps its two parts.
  message.GameID = 8;
  EXPECT_TRUE(message.Process_Packet(Client.get()));
  EXPECT_TRUE(reports.Contains("!obj"));
  EXPECT_EQ(ship->Peek_Sub_Parts().size(), 2u);
}
