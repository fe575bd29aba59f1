// Bone aimers: the aim toward a target in the bone's frame, targets behind left alone, detaching, and
// a host that goes away while the aimer is attached.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/world/bone_aimer.h"
#include "app/Client/world/client_object.h"
#include "engine/core/rendobj.h"
#include "session_test_connection.h"

namespace boneaimertest {

// Stands in for the host's model. Bone calls go into a text log in the order they arrive, so a
// test can check what the aimer did and also what it left undone.
class MountRObj : public RenderObjClass {
 public:
  void Render(RenderContextClass&) override {}
  const Matrix3x4& Get_Bone_Transform(int) override { return Bone; }
  void Take_Bone_Control(int index) override { Log.push_back("take " + std::to_string(index)); }
  void Release_Bone_Control(int index) override { Log.push_back("release " + std::to_string(index)); }
  // Storing the matrix closes the loop: the next Get_Bone_Transform returns the turned bone rather
  // than the rest frame.
  void Set_Controlled_Bone_Transform(int index, const Matrix3x4& m, bool) override {
    Log.push_back("set " + std::to_string(index));
    Bone = m;  // the bone shows the aim from its rest frame (identity here)
  }
  Matrix3x4 Bone = Matrix3x4::Identity;
  std::vector<std::string> Log;
};

class HostObject : public ClientObjectClass {
 public:
  HostObject(ClientObjectSessionInterface* client, int32_t id, MountRObj* robj) : ClientObjectClass(client, 12, id), RObj(robj) {}
  // Adds a reference on each call, so the caller receives one that it has to release. The
  // fixture's own reference is separate and lasts until TearDown.
  RenderObjClass* Get_Render_Obj() override {
    RObj->Add_Ref();
    return RObj;
  }
  MountRObj* RObj;
};

class StillObject : public ClientObjectClass {
 public:
  StillObject(ClientObjectSessionInterface* client, int32_t id) : ClientObjectClass(client, 0, id) {}
  Vector3 Get_Position() override { return Where; }
  Vector3 Where{0, 0, 0};
};

TEST(BoneAim, AimsInTheBonesFrameAndRefusesTargetsBehind) {
  Matrix3x4 aim;
  ASSERT_TRUE(Compute_Bone_Aim(Matrix3x4::Identity, Vector3(10, 0, 0), &aim));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(aim[r][c], Matrix3x4::Identity[r][c], 1e-4f);
  // Equal x and y put the target 45 degrees to the side, so the forward column becomes (0.7071,
  // 0.7071, 0). The minus sign in [0][1] pins the direction of the turn.
  ASSERT_TRUE(Compute_Bone_Aim(Matrix3x4::Identity, Vector3(5, 5, 0), &aim));
  EXPECT_NEAR(aim[0][0], 0.70710677f, 1e-3f);
  EXPECT_NEAR(aim[1][0], 0.70710677f, 1e-3f);
  EXPECT_NEAR(aim[0][1], -0.70710677f, 1e-3f);
  Matrix3x4 moved = Matrix3x4::Identity;
  // With the bone at x = 100, the target at x = 10 lies at -90 along the bone's forward axis, so
  // the point accepted above is now refused.
  moved.Set_Translation(Vector3(100, 0, 0));
  EXPECT_FALSE(Compute_Bone_Aim(moved, Vector3(10, 0, 0), &aim));  // behind the bone
  EXPECT_FALSE(Compute_Bone_Aim(Matrix3x4::Identity, Vector3(-10, 1, 0), &aim));
}

class BoneAimers : public ::testing::Test {
 protected:
  void SetUp() override {
    Client = std::make_unique<SpaceClientClass>(nullptr, Absent_Session_Areas());
    Client->Install_Connection(std::make_unique<sessiontest::DescribingConnection>(&Sent));
    RObj = new MountRObj;
    // The client's table takes over the three objects, which is why TearDown deletes none of them
    // itself.
    Host = new HostObject(Client->Get_Object_Session(), 40, RObj);
    Client->Add_Object(Host);
    Target = new StillObject(Client->Get_Object_Session(), 41);
    Client->Add_Object(Target);
    Aimer = new BoneAimerObject(Client->Get_Object_Session(), 42);
    Client->Add_Object(Aimer);
  }
  void TearDown() override {
    Client.reset();
    // The model is released after the client, because the host reaches it through a plain pointer
    // that holds no reference.
    RObj->Release_Ref();
  }
  std::unique_ptr<SpaceClientClass> Client;
  std::vector<std::string> Sent;
  MountRObj* RObj = nullptr;
  HostObject* Host = nullptr;
  StillObject* Target = nullptr;
  BoneAimerObject* Aimer = nullptr;
};

TEST_F(BoneAimers, FollowsAcceptedAimsAndStopsWhenDetachedOrTheHostGoes) {
  Aimer->Per_Frame_Update();  // neither host nor target: nothing
  Aimer->On_Attached(*Host, 3);
  Aimer->Set_Target(41);
  Target->Where = Vector3(5, 5, 0);
  Aimer->Per_Frame_Update();
  EXPECT_NEAR(Aimer->Get_Aim_Transform()[1][0], 0.70710677f, 1e-3f);
  const Matrix3x4 accepted = Aimer->Get_Aim_Transform();
  // This point is behind in either frame: -5 along the rest axis, and about -2.83 along the
  // 45-degree heading the bone now shows.
  Target->Where = Vector3(-5, 1, 0);  // behind: the last aim stays
  Aimer->Per_Frame_Update();
  EXPECT_EQ(Aimer->Get_Aim_Transform()[1][0], accepted[1][0]);
  // Two updates since attaching gave one "set", so a refused aim sends nothing to the model. The
  // exact list also proves that the update before attaching logged nothing.
  EXPECT_EQ(RObj->Log, (std::vector<std::string>{"take 3", "set 3"}));

  Aimer->On_Detached();
  Aimer->Set_Target(41);
  Target->Where = Vector3(5, -5, 0);
  Aimer->Per_Frame_Update();  // host id 0 finds nothing
  EXPECT_EQ(RObj->Log, (std::vector<std::string>{"take 3", "set 3", "release 3"}));

  Aimer->On_Attached(*Host, 2);
  // Remove_Object hands the object back, so the test has to delete it. The aimer is still attached
  // by id, but the lookup now fails and no "set 2" follows.
  delete Client->Remove_Object(40);  // the host goes while attached: the step skips
  Aimer->Per_Frame_Update();
  EXPECT_EQ(RObj->Log.back(), "take 2");
}

}  // namespace boneaimertest
