// The kinds the create message makes, the ground clearance of ground-following objects, the frame
// transforms the physics side reads, and the attach, target and remove messages reaching a bone aimer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/world/bone_aimer.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/client_proximity.h"
#include "app/Client/world/heightmap.h"
#include "app/Packets/pk.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pkstarbase.h"
#include "engine/core/rendobj.h"
#include "session_test_connection.h"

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
    Client = std::make_unique<SpaceClientClass>(nullptr);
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
