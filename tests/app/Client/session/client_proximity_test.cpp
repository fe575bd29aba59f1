// The kinds the create message makes, the ground clearance of ground-following objects, the frame
// transforms the physics side reads, and the attach, target and remove messages reaching a bone aimer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/world/bone_aimer.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/client_proximity.h"
#include "app/Client/world/heightmap.h"
#include "app/packet_base/pk.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pkstarbase.h"
#include "app/shared/motion/postate.h"
#include "app/shared/physics/px_objects.h"
#include "engine/core/rendobj.h"
#include "session_test_connection.h"
#include "tests/support/report_capture.h"

namespace proximitytest {

class BoneRObj : public RenderObjClass {
 public:
  void Render(RenderContextClass&) override {}
  void Take_Bone_Control(int index) override { Log.push_back("take " + std::to_string(index)); }
  void Release_Bone_Control(int index) override { Log.push_back("release " + std::to_string(index)); }
  std::vector<std::string> Log;
};

template <typename Packet>
std::unique_ptr<Packet> Make() {
  RawPacketClass raw(Packet::TYPE, 0);
  return std::make_unique<Packet>(raw);
}

class Proximity : public ::testing::Test {
 protected:
  void SetUp() override {
    Client = std::make_unique<SpaceClientClass>(nullptr, Absent_Session_Areas());
    Client->Install_Connection(std::make_unique<sessiontest::DescribingConnection>(&Sent));
  }
  void TearDown() override { Client.reset(); }
  std::unique_ptr<SpaceClientClass> Client;
  std::vector<std::string> Sent;
};

TEST_F(Proximity, TheCreateMessageMakesTheClassOfEachKind) {
  ClientObjectSessionInterface* session = Client->Get_Object_Session();
  auto ground = Make_Client_Object(session, 24, 1);
  auto aimer = Make_Client_Object(session, 28, 2);
  auto ship = Make_Client_Object(session, 0, 3);
  EXPECT_NE(dynamic_cast<GroundProximityObject*>(ground.get()), nullptr);
  EXPECT_NE(dynamic_cast<BoneAimerObject*>(aimer.get()), nullptr);
  EXPECT_EQ(aimer->Get_Object_Kind(), 28);
  EXPECT_EQ(dynamic_cast<ClientProximityObject*>(ship.get()), nullptr);
  EXPECT_EQ(dynamic_cast<BoneAimerObject*>(ship.get()), nullptr);
  auto* proximity = static_cast<GroundProximityObject*>(ground.get());
  EXPECT_STREQ(proximity->Get_Proximity_Part().Get_Name(), "Unnamed ClientProximityObject");
  EXPECT_EQ(proximity->Get_Proximity_Part().Get_Object_Kind(), 24);
  proximity->Set_Radius(7.5f);
  EXPECT_EQ(proximity->Get_Proximity_Part().CollisionRadius, 7.5f);
}

TEST_F(Proximity, GroundClearanceFollowsTheHeightMapAndWaitsWithoutOne) {
  GroundProximityObject object(Client->Get_Object_Session(), 24, 5);
  // No terrain in this sector: the clearance stays.
  EXPECT_FALSE(object.Update_Ground_Clearance(Vector3(0, 0, 10)));
  EXPECT_EQ(object.Get_Ground_Clearance(), 0.0f);

  // A flat ground at height 4.
  const char image[] = "P2\n2 2\n4\n4 4 4 4\n";
  HeightMapClass ground;
  ASSERT_TRUE(ground.Load_PGM_From_Memory(reinterpret_cast<const uint8_t*>(image), std::strlen(image), false, 0));
  ground.Set_Scales(100.0f, 4.0f);
  ASSERT_FLOAT_EQ(ground.Get_Height(3, 3), 4.0f);
  Client->Set_Height_Map(&ground);
  EXPECT_TRUE(object.Update_Ground_Clearance(Vector3(3, 3, 10)));
  EXPECT_FLOAT_EQ(object.Get_Ground_Clearance(), 6.0f);
  // The physics side moving it follows the ground too.
  object.Get_Proximity_Part().Set_Position(Vector3(1, 1, 5));
  EXPECT_FLOAT_EQ(object.Get_Ground_Clearance(), 1.0f);
  Client->Set_Height_Map(nullptr);
}

TEST_F(Proximity, ThePhysicsSideReadsThePreviousFramesTransform) {
  GroundProximityObject object(Client->Get_Object_Session(), 24, 6);
  object.Per_Frame_Update();  // parity 0: the identity stored
  const uint32_t parity = Client->Get_Frame_Parity();
  EXPECT_EQ(&object.Peek_Previous_Transform(), &object.Peek_Frame_Transform(parity + 1));
  EXPECT_EQ(object.Get_Proximity_Part().Get_Previous_Forward_Length(), 1.0f);
}

TEST_F(Proximity, AttachTargetAndRemoveReachTheBoneAimer) {
  auto* robj = new BoneRObj;
  auto* host = new ClientObjectClass(Client->Get_Object_Session(), 12, 40);
  host->Set_Render_Obj(robj, -1, 1.0f);
  host->Setup_Mount_Points(99999);  // no such base asset: one default point on bone 0
  Client->Add_Object(host);
  auto* aimer = new BoneAimerObject(Client->Get_Object_Session(), 42);
  aimer->Setup_Mount_Points(99999);
  Client->Add_Object(aimer);

  auto attach_message = Make<CreateAttachmentPacketClass>();
  CreateAttachmentPacketClass& attach = *attach_message;
  attach.Parent_ID = 40;
  attach.Child_ID = 42;
  attach.MountSlot = 0;
  EXPECT_TRUE(attach.Process_Packet(Client.get()));
  EXPECT_EQ(aimer->Get_Host_ID(), 40);
  EXPECT_EQ(robj->Log, std::vector<std::string>{"take 0"});
  attach.Child_ID = 77;  // no such child: nothing
  EXPECT_TRUE(attach.Process_Packet(Client.get()));

  auto target_message = Make<SetTargetPacketClass>();
  SetTargetPacketClass& target = *target_message;
  target.GameID = 42;
  target.TargetID = 40;
  EXPECT_TRUE(target.Process_Packet(Client.get()));
  EXPECT_EQ(aimer->Get_Target_ID(), 40);

  // The host goes: what is mounted on it goes with it, and the bone is given back first.
  auto remove_message = Make<RemovePacketClass>();
  RemovePacketClass& remove = *remove_message;
  remove.GameID = 40;
  EXPECT_TRUE(remove.Process_Packet(Client.get()));
  EXPECT_EQ(Client->Find_Object(40), nullptr);
  EXPECT_EQ(Client->Find_Object(42), nullptr);
  EXPECT_EQ(robj->Log, (std::vector<std::string>{"take 0", "release 0"}));
  robj->Release_Ref();
}

}  // namespace proximitytest

namespace proximitytest {

// A server-driven state standing still at a place the test moves.
class PlacedState : public PositionalStateClass {
 public:
  explicit PlacedState(const Vector3& p) { Transform.Set_Translation(p); }
  int Get_Type() override { return CONSTANT; }
  Matrix3x4 Get_Transform(uint32_t) override { return Transform; }
  Vector3 Get_Position(uint32_t) override { return Transform.Get_Translation(); }
  Vector3 Get_Velocity(uint32_t) override { return {0, 0, 0}; }
  Vector3 Get_Rotation_Rate(uint32_t) override { return {0, 0, 0}; }
  Matrix3x4 Transform = Matrix3x4::Identity;
};

// Proximity objects take part in the session's physics while they stand in its table: two near each
// other see each other in their owner lists, the boxes follow a moving object every frame, and removal
// (or the session ending) takes them out of the list without a report. Plain objects stay out.
TEST_F(Proximity, TheTableEntersProximityObjectsIntoThePhysicsList) {
  ReportCapture reports;
  ClientObjectSessionInterface* session = Client->Get_Object_Session();
  PlacedState* moving = nullptr;
  auto place = [&](int kind, int32_t id, const Vector3& at) {
    ClientObjectClass* object = Make_Client_Object(session, kind, id).release();
    auto state = std::make_unique<PlacedState>(at);
    if (id == 2) moving = state.get();
    object->Set_Positional_State(std::move(state));
    if (auto* proximity = dynamic_cast<ClientProximityObject*>(object))
      proximity->Get_Proximity_Part().BoundsExtent = Vector3(5, 5, 5);
    Client->Add_Object(object);
    return object;
  };
  auto* a = static_cast<ClientProximityObject*>(place(24, 1, Vector3(0, 0, 0)));
  auto* b = static_cast<ClientProximityObject*>(place(24, 2, Vector3(3, 0, 0)));
  ClientObjectClass* plain = place(0, 3, Vector3(1, 0, 0));
  ASSERT_NE(plain, nullptr);
  PxWrapper* wa = a->Get_Proximity_Part().Wrapper;
  PxWrapper* wb = b->Get_Proximity_Part().Wrapper;
  EXPECT_EQ(wa->List, Client->Peek_Px_List());
  EXPECT_EQ(wb->List, Client->Peek_Px_List());
  auto sees = [&](PxWrapper* w, ClientProximityObject* other) {
    const std::vector<ProximityObject*>& owners = w->OwnerList->Owners;
    return std::find(owners.begin(), owners.end(), &other->Get_Proximity_Part()) != owners.end();
  };
  EXPECT_TRUE(sees(wa, b));
  EXPECT_TRUE(sees(wb, a));

  // b flies off: after its frame its boxes are elsewhere and a no longer sees it.
  moving->Transform.Set_Translation(Vector3(500, 0, 0));
  b->Per_Frame_Update();
  EXPECT_FALSE(sees(wa, b));
  moving->Transform.Set_Translation(Vector3(2, 0, 0));
  b->Per_Frame_Update();
  EXPECT_TRUE(sees(wa, b));

  // Removed from the table, b leaves the list (a forgets it); deleting it reports nothing.
  ClientObjectClass* removed = Client->Remove_Object(2);
  ASSERT_EQ(removed, b);
  EXPECT_FALSE(wb->Is_In_List());
  EXPECT_FALSE(sees(wa, b));
  delete removed;
  // The session ends with a still in its table: taken out before it goes.
  Client.reset();
  EXPECT_FALSE(reports.Contains("in_list"));
  EXPECT_FALSE(reports.Contains("List"));
}

}  // namespace proximitytest
