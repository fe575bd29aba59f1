// The avatar's per-frame life on the sample set's figures and animations: channels, stops and
// blends, the animation choice, walking and turning, waypoints and the cameras.

#include <gtest/gtest.h>

#include <cmath>

#include "app/Client/figures/avatar.h"
#include "avatar_test_util.h"
#include "engine/core/qf3d.h"
#include "engine/models/hanim.h"

namespace {

using avatartest::SampleWorld;

// A figure whose state the tests read and set, stepped frame by frame on the engine clock.
class SteppedAvatar : public AvatarClass {
 public:
  using AvatarClass::AvatarClass;
  void Step(uint32_t ms) {
    QF3D::Sync(QF3D::Get_Sync_Time() + ms);
    LastFrameId = -1;  // one update per engine frame: every step is a new frame here
    Update_Animation();
  }
  using AvatarClass::AnimDone;
  using AvatarClass::AnimFrame;
  using AvatarClass::AnimKind;
  using AvatarClass::BlendLeft;
  using AvatarClass::BlendTime;
  using AvatarClass::GestureQueue;
  using AvatarClass::MoveState;
  using AvatarClass::SitState;
};

class AvatarMotion : public SampleWorld {
 protected:
  void SetUp() override {
    SampleWorld::SetUp();
    if (!Ready) return;
    QF3D::Sync(100000);
    QF3D::Sync(100000);
    A = new SteppedAvatar(Player(0, 0, 0), true, false, nullptr);
    A->Enable_Update(AvatarClass::UPDATE_ON);
  }
  void TearDown() override {
    if (A) A->Release_Ref();
    SampleWorld::TearDown();
  }
  float Heading() const { return std::atan2(A->Get_Motion_Transform().Get_X_Vector().y, A->Get_Motion_Transform().Get_X_Vector().x); }

  SteppedAvatar* A = nullptr;
};

TEST_F(AvatarMotion, ALongFrameCountsAsOneSecondAndDoesNotTurn) {
  A->Turn_Left(1.0f);
  A->Step(3000);
  EXPECT_FLOAT_EQ(Heading(), 0.0f);
  A->Step(250);  // 2 radians a second
  EXPECT_NEAR(Heading(), 0.5f, 1e-5f);
  A->Turn_Right(0.125f);  // slow rates scale the turn by rate x 4
  A->Step(500);
  EXPECT_NEAR(Heading(), 0.5f - 0.5f, 1e-5f);
  A->Stop_Turning();
  A->Step(500);
  EXPECT_NEAR(Heading(), 0.0f, 1e-5f);
}

TEST_F(AvatarMotion, WalkingStartsWithTheWalkAnimationAndAcceleratesToItsSpeed) {
  A->Move_Forward(true);
  A->Step(100);  // the request: the walk animation is chosen, nothing moves yet
  EXPECT_EQ(A->MoveState, 1);
  EXPECT_EQ(A->Get_Speed(), 0.0f);
  EXPECT_FLOAT_EQ(A->Get_Motion_Transform().Get_Translation().x, 0.0f);
  float x = 0.0f;
  for (int i = 1; i <= 4; ++i) {
    A->Step(100);
    const float speed = std::min(3.0f * float(i), 10.0f);
    EXPECT_FLOAT_EQ(A->Get_Speed(), speed) << i;
    x += speed * 0.1f;
  }
  EXPECT_NEAR(A->Get_Motion_Transform().Get_Translation().x, x, 1e-4f);
  // Running restarts the walk in the new gait, then speeds up at 75 a second to 25.
  // The figure holds its speed until the walk blend in progress ends and the run is chosen.
  A->Set_Running(true);
  EXPECT_EQ(A->MoveState, 0);
  for (int i = 0; i < 20 && A->MoveState != 1; ++i) A->Step(100);
  EXPECT_EQ(A->MoveState, 1);
  EXPECT_FLOAT_EQ(A->Get_Speed(), 10.0f);
  A->Step(100);
  EXPECT_FLOAT_EQ(A->Get_Speed(), 10.0f + 7.5f);
  A->Step(100);
  EXPECT_FLOAT_EQ(A->Get_Speed(), 25.0f);
  // Released: a running figure slows down at 75 a second to 0 and goes back to idle.
  A->Stop_Moving();
  A->Step(100);
  EXPECT_EQ(A->MoveState, 2);
  EXPECT_FLOAT_EQ(A->Get_Speed(), 17.5f);
  for (int i = 0; i < 10; ++i) A->Step(100);
  EXPECT_EQ(A->Get_Speed(), 0.0f);
}

TEST_F(AvatarMotion, ForwardWhileSeatedDoesNotWalk) {
  A->SitState = 3;
  A->Move_Forward(true);
  for (int i = 0; i < 5; ++i) A->Step(100);
  EXPECT_EQ(A->MoveState, 2);
  EXPECT_EQ(A->Get_Speed(), 0.0f);
  EXPECT_EQ(A->Get_Motion_Transform().Get_Translation().x, 0.0f);
}

TEST_F(AvatarMotion, StopPointsEndTheChannelWithOrWithoutDone) {
  struct Case {
    int mode;
    bool done;
  };
  for (const Case& c : {Case{AvatarClass::STOP_AT_FRAME, true}, Case{AvatarClass::STOP_AT_FRAME | AvatarClass::STOP_KEEPS_GOING, false}}) {
    SCOPED_TRACE(c.mode);
    A->Set_Body_Anim("wave");  // 30 frames at 20 a second
    A->Step(600);              // the blend in from the idle animation ends
    ASSERT_EQ(A->Peek_Body_Anim(1), nullptr);
    ASSERT_EQ(A->Peek_Body_Anim(0)->Get_Frame_Count(), 30);
    A->Set_Anim_Stop(12.0f, c.mode);
    EXPECT_TRUE(A->Has_Anim_Stop());
    for (int i = 0; i < 20; ++i) {
      A->Step(50);
      if (A->AnimDone[0]) break;
    }
    EXPECT_FLOAT_EQ(A->AnimFrame[0], 12.0f);
    EXPECT_EQ(A->AnimDone[0], c.done);
  }
  // A stop given as a fraction of the last frame; a negative stop holds the current frame.
  A->Set_Anim_Stop(0.5f, 0);
  A->AnimDone[0] = false;
  A->Step(2000);
  EXPECT_FLOAT_EQ(A->AnimFrame[0], 0.5f * 29.0f);
}

TEST_F(AvatarMotion, ABlendLastsHalfASecondThenTheNewAnimationTakesChannelZero) {
  A->Step(10);
  HAnimClass* idle = A->Peek_Body_Anim(0);
  ASSERT_NE(idle, nullptr);
  A->Set_Body_Anim("nod");
  HAnimClass* nod = A->Peek_Body_Anim(1);
  ASSERT_NE(nod, nullptr);
  EXPECT_FLOAT_EQ(A->BlendTime, 0.5f);
  for (int i = 0; i < 5; ++i) A->Step(100);
  EXPECT_EQ(A->Peek_Body_Anim(1), nod);  // 0.5 s left 0: not below it yet
  A->Step(100);
  EXPECT_EQ(A->Peek_Body_Anim(0), nod);
  EXPECT_EQ(A->Peek_Body_Anim(1), nullptr);
  EXPECT_EQ(A->BlendTime, 0.0f);
}

TEST_F(AvatarMotion, QueuedGesturesPlayOneAfterAnotherThenIdle) {
  A->Step(10);
  A->GestureQueue.clear();
  A->GestureQueue.push_back({6, "", -1});
  A->GestureQueue.push_back({7, "", 2});
  A->Stop_Walking();
  A->AnimKind = 1;
  A->AnimDone[0] = true;  // the idle animation ends now
  A->Step(10);
  EXPECT_EQ(A->GestureQueue.size(), 1u);
  EXPECT_STREQ(A->Peek_Body_Anim(1)->Get_Name(), "AMDEFAULTSKEL.ABANIM00-06");
  int frames = 0;
  while (A->GestureQueue.size() == 1u && frames++ < 100) A->Step(50);
  EXPECT_TRUE(A->GestureQueue.empty());
  EXPECT_EQ(A->Desc.mood_type, 2);
  EXPECT_EQ(A->AnimKind, 0);  // the last one started: idle comes next
  EXPECT_GT(frames, 20);      // the wave (1.5 s) played first
}

TEST_F(AvatarMotion, WaypointsAreAtMostFourAndAReachedOneStopsTheFigure) {
  for (int i = 0; i < 5; ++i) {
    Matrix3x4 m = Matrix3x4::Identity;
    m.Set_Translation(Vector3(float(i), 0, 0));
    A->Add_Waypoint(m);
  }
  ASSERT_EQ(A->Get_Waypoint_Count(), 4);
  EXPECT_EQ(A->Peek_Waypoint(0).Get_Translation().x, 1.0f);
  // One waypoint 2 ahead, facing along it: dropped, no walking, no turning.
  Matrix3x4 near = Matrix3x4::Identity;
  near.Set_Translation(Vector3(2, 0, 0));
  A->Set_Waypoint(near);
  A->Move_Forward(true);
  A->Step(100);
  EXPECT_EQ(A->Get_Waypoint_Count(), 0);
  EXPECT_EQ(A->Get_Move_Flags() & (AvatarClass::MOVE_FORWARD | AvatarClass::TURN_LEFT | AvatarClass::TURN_RIGHT), 0);
  // A far waypoint to the left: walk forward while turning left.
  Matrix3x4 far = Matrix3x4::Identity;
  far.Set_Translation(Vector3(20, 4, 0));
  A->Set_Waypoint(far);
  A->Step(100);
  EXPECT_NE(A->Get_Move_Flags() & AvatarClass::MOVE_FORWARD, 0);
  EXPECT_NE(A->Get_Move_Flags() & AvatarClass::TURN_LEFT, 0);
  for (int i = 0; i < 200 && A->Get_Waypoint_Count() > 0; ++i) A->Step(50);
  EXPECT_EQ(A->Get_Waypoint_Count(), 0);
  const Vector3 at = A->Get_Motion_Transform().Get_Translation();
  EXPECT_LT(std::hypot(at.x - 20.0f, at.y - 4.0f), 3.5f);
}

TEST_F(AvatarMotion, CameraTiltIsHeldToItsLimitsAndTheCamerasFollowTheFigure) {
  A->Tilt_Camera_Down(1.0f);
  for (int i = 0; i < 10; ++i) A->Step(200);
  EXPECT_FLOAT_EQ(A->Get_Camera_Tilt(), -0.5f);
  A->Tilt_Camera_Up(1.0f);
  for (int i = 0; i < 10; ++i) A->Step(200);
  EXPECT_FLOAT_EQ(A->Get_Camera_Tilt(), 0.3f);
  A->Stop_Camera_Tilt();

  Matrix3x4 face;
  A->Get_Face_Camera(&face, true);
  // The camera's X, Y, Z axes are the figure's Y, Z, X axes; it stands 3.5 in front at face height.
  const Matrix3x4& fig = A->Get_Motion_Transform();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(face.Get_X_Vector()[i], fig.Get_Y_Vector()[i], 1e-5f);
    EXPECT_NEAR(face.Get_Y_Vector()[i], fig.Get_Z_Vector()[i], 1e-5f);
    EXPECT_NEAR(face.Get_Z_Vector()[i], fig.Get_X_Vector()[i], 1e-5f);
  }
  EXPECT_NEAR(face.Get_Translation().x, 3.5f, 1e-4f);
  EXPECT_NEAR(face.Get_Translation().z, A->Get_Head_Height(false) - 0.5f, 1e-3f);

  Matrix3x4 eye;
  A->Get_Eye_Transform(&eye);
  EXPECT_NEAR(eye.Get_Translation().x, 0.5f, 1e-4f);
  EXPECT_GT(eye.Get_Translation().z, A->Get_Head_Height(false));
  Matrix3x4 behind;
  A->Get_Camera_Transform(&behind);
  EXPECT_NEAR(behind.Get_Translation().x, -11.0f, 1e-3f);

  A->Get_Face_Camera(nullptr, false);
  EXPECT_TRUE(Reports.Has("!camera_m"));
}

TEST_F(AvatarMotion, AFigureWithoutItsPartsDoesNotUpdate) {
  AvatarDescClass desc = Player(0, 0, 0);
  desc.body_type = 42;
  SteppedAvatar* bodiless = new SteppedAvatar(desc, true, false, nullptr);
  bodiless->Enable_Update(AvatarClass::UPDATE_ON);
  Reports.Clear();
  bodiless->Move_Forward(true);
  bodiless->Step(100);
  EXPECT_TRUE(Reports.Contains("Invalid avatar objects"));
  EXPECT_EQ(bodiless->Get_Speed(), 0.0f);
  bodiless->Release_Ref();
}

}  // namespace

namespace {

TEST_F(AvatarMotion, AMoveIntoAnObstacleStopsAtItsFace) {
  A->Move_Forward(true);
  for (int i = 0; i < 6; ++i) A->Step(100);
  ASSERT_FLOAT_EQ(A->Get_Speed(), 10.0f);
  RenderObjClass* wall = Assets->Create_Render_Obj("avcollision");
  ASSERT_NE(wall, nullptr);
  AlignedBoxClass box;
  A->Peek_Collision()->Get_Local_Bounding_Box(box);
  const float front = A->Get_Motion_Transform().Get_Translation().x + box.Extent.x;
  Matrix3x4 at = Matrix3x4::Identity;
  at.Set_Translation(Vector3(front + box.Extent.x + 0.5f, 0, 0));  // 0.5 between the faces
  wall->Set_Transform(at);
  const float x = A->Get_Motion_Transform().Get_Translation().x;
  A->Step(100);  // a move of 1
  EXPECT_TRUE(A->Collide_Move(wall));
  EXPECT_NEAR(A->Get_Motion_Transform().Get_Translation().x - x, 0.5f, 0.01f);
  // Nothing in the way: the move stands.
  at.Set_Translation(Vector3(100, 0, 0));
  wall->Set_Transform(at);
  const float before = A->Get_Motion_Transform().Get_Translation().x;
  A->Step(100);
  EXPECT_FALSE(A->Collide_Move(wall));
  EXPECT_NEAR(A->Get_Motion_Transform().Get_Translation().x - before, 1.0f, 1e-4f);
  EXPECT_FALSE(A->Collide_Move(nullptr));
  wall->Release_Ref();
}

}  // namespace

namespace {

TEST_F(AvatarMotion, MissingAnimationsAreReportedAndTheFigureStillWalksAndTurns) {
  AvatarDescClass desc = Player(1, 1, 1);
  desc.personality = 9;  // no such personality: no animation numbers, no animation files
  Reports.Clear();
  SteppedAvatar* a = new SteppedAvatar(desc, true, false, nullptr);
  a->Enable_Update(AvatarClass::UPDATE_ON);
  EXPECT_TRUE(Reports.Contains("Cannot Find Gesture Animation file AFDEFAULTSKEL.ABANIM09-00 for gender 1, persoanlity 9"));
  EXPECT_EQ(a->Peek_Body_Anim(0), nullptr);
  a->Move_Forward(true);
  a->Turn_Left(1.0f);
  for (int i = 0; i < 20; ++i) a->Step(100);
  EXPECT_EQ(a->Peek_Body_Anim(0), nullptr);
  EXPECT_EQ(a->Get_Speed(), 10.0f);
  const Vector3 moved = a->Get_Motion_Transform().Get_Translation();
  EXPECT_GT(std::hypot(moved.x, moved.y), 5.0f);
  EXPECT_NE(a->Get_Motion_Transform().Get_X_Vector().y, 0.0f);
  a->Release_Ref();
}

}  // namespace
