// The starbase room's walls against the own avatar and the first-person camera, on a small room: one
// wall, a slab standing at WallX across the whole room. A figure of the sample set walks into it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/Client/figures/avatar.h"
#include "app/Client/hud/ui_starbase.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/math/coltest.h"
#include "tests/app/Client/figures/avatar_test_util.h"

namespace {

// A room of one wall: everything at x >= WallX is solid, of collision type 2 (walls). Sweeps report the
// earliest touch of the box's leading face; a box that already reaches into the wall (beyond touching
// it) is stuck there.
class WallRoom : public RenderObjClass {
 public:
  explicit WallRoom(float wall_x) : WallX(wall_x) {}
  void Render(RenderContextClass&) override {}
  bool Cast_AABox(AlignedBoxSweepTestClass& test) override {
    return Hit(test.CollisionType, test.Box.Center.x + test.Box.Extent.x, test.Move.x, *test.Result);
  }
  bool Cast_OBBox(OrientedBoxSweepTestClass& test) override {
    // The box's reach along x: its extent projected onto the room's x axis.
    float reach = 0.0f;
    for (int axis = 0; axis < 3; ++axis) reach += std::fabs(test.Box.Get_Axis(axis).x) * test.Box.Extent[axis];
    return Hit(test.CollisionType, test.Box.Center.x + reach, test.Move.x, *test.Result);
  }
  static constexpr float TOUCH = 1e-4f;
  float WallX;
  int Sweeps = 0;

 private:
  bool Hit(uint32_t type, float front, float move_x, CastResult& result) {
    ++Sweeps;
    if ((type & 2u) == 0) return false;
    float fraction = 0.0f;
    if (front > WallX + TOUCH) {
      result.StartInside = true;
    } else if (move_x > 0.0f && front + move_x > WallX) {
      fraction = (WallX - front) / move_x;
    } else {
      return false;
    }
    if (fraction >= result.Fraction) return false;
    result.Fraction = fraction;
    result.Normal = Vector3(-1.0f, 0.0f, 0.0f);
    return true;
  }
};

// A figure stepped frame by frame on the engine clock.
class WalkingFigure : public AvatarClass {
 public:
  using AvatarClass::AvatarClass;
  void Step(uint32_t ms) {
    QF3D::Sync(QF3D::Get_Sync_Time() + ms);
    LastFrameId = -1;  // every step is a new frame
    Update_Animation();
  }
};

class StarbaseRoomWalls : public avatartest::SampleWorld {
 protected:
  void SetUp() override {
    SampleWorld::SetUp();
    if (!Ready) return;
    QF3D::Sync(100000);
    QF3D::Sync(100000);
    Figure = new WalkingFigure(Player(0, 0, 0), true, false, nullptr);
    Figure->Enable_Update(AvatarClass::UPDATE_ON);
    ASSERT_NE(Figure->Peek_Collision(), nullptr);
  }
  void TearDown() override {
    if (Figure != nullptr) Figure->Release_Ref();
    SampleWorld::TearDown();
  }
  void Put_At(const Vector3& at) {
    Matrix3x4 m = Figure->Get_Stored_Transform();
    m.Set_Translation(at);
    Figure->Set_Stored_Transform(m);
  }
  // One frame of walking, then the room's collision; true when the avatar was put back.
  bool Walk_Frame(WallRoom& room) {
    Figure->Step(100);
    return StarbaseRoomInterface::Keep_In_Room(Figure, &room, SafeSpot);
  }
  Vector3 Position() const { return Figure->Get_Stored_Transform().Get_Translation(); }

  WalkingFigure* Figure = nullptr;
  Vector3 SafeSpot{0.0f, 0.0f, 0.0f};
};

TEST_F(StarbaseRoomWalls, AWalkIsStoppedAtTheWallAndTheSafeSpotFollowsTheOpenWalk) {
  WallRoom room(30.0f);
  Figure->Move_Forward(true);
  // Across the open room: no frame is put back, and the safe spot follows once a frame starts more
  // than one unit from it.
  for (int frame = 0; frame < 10; ++frame) ASSERT_FALSE(Walk_Frame(room)) << frame;
  const float walked = Position().x;
  ASSERT_GT(walked, 3.0f);
  EXPECT_GT(SafeSpot.x, 1.0f);
  EXPECT_LT(SafeSpot.x, walked);
  EXPECT_LE(walked - SafeSpot.x, 1.0f + 1.0f) << "at most a frame's walk and a unit behind";

  // Up to the wall: the avatar stops at its face and is not put back.
  room.WallX = walked + 3.5f;
  for (int frame = 0; frame < 10; ++frame) ASSERT_FALSE(Walk_Frame(room)) << frame;
  AlignedBoxClass box;
  Figure->Peek_Collision()->Get_Local_Bounding_Box(box);
  const float front = Position().x + box.Extent.x;
  EXPECT_LE(front, room.WallX + 0.01f);
  EXPECT_GT(front, room.WallX - 0.1f);
}

TEST_F(StarbaseRoomWalls, AnAvatarStuckInTheWallForTenStepsGoesBackToTheSafeSpot) {
  WallRoom room(30.0f);
  Figure->Move_Forward(true);
  for (int frame = 0; frame < 6; ++frame) ASSERT_FALSE(Walk_Frame(room));
  const Vector3 safe = SafeSpot;
  ASSERT_GT(safe.x, 1.0f);

  // Pushed into the wall: every collision step still hits, the ten steps run out, and the avatar is
  // back at the safe spot with its heading kept.
  Put_At(Vector3(30.2f, 4.0f, 0.0f));
  const Vector3 heading = Figure->Get_Stored_Transform().Get_X_Vector();
  room.Sweeps = 0;
  EXPECT_TRUE(Walk_Frame(room));
  EXPECT_EQ(room.Sweeps, StarbaseRoomInterface::ROOM_COLLISION_STEPS);
  EXPECT_FLOAT_EQ(Position().x, safe.x);
  EXPECT_FLOAT_EQ(Position().y, safe.y);
  EXPECT_FLOAT_EQ(Figure->Get_Stored_Transform().Get_X_Vector().x, heading.x);
  EXPECT_FLOAT_EQ(SafeSpot.x, safe.x) << "a stuck frame leaves the safe spot alone";

  // Out of the wall again the walk goes on from there.
  EXPECT_FALSE(Walk_Frame(room));
  EXPECT_GT(Position().x, safe.x);
}

TEST_F(StarbaseRoomWalls, TheFirstPersonCameraStaysOutOfTheWall) {
  WallRoom room(6.0f);
  Put_At(Vector3(0.0f, 0.0f, 0.0f));
  const float eye = Figure->Get_Head_Height(true) + 1.0f;
  Matrix3x4 cache;
  cache.Set_Translation(Vector3(1.0f, 0.0f, eye));

  // Beyond the wall: the sweep from above the head stops where the box touches the wall (6 - 0.5), and
  // the camera goes halfway from its last place to there; the cache takes the result.
  Matrix3x4 camera;
  camera.Set_Translation(Vector3(8.0f, 0.0f, eye));
  Matrix3x4 result = StarbaseRoomInterface::Keep_Camera_In_Room(Figure, &room, camera, cache);
  EXPECT_NEAR(result.Get_Translation().x, (1.0f + 5.5f) * 0.5f, 1e-4f);
  EXPECT_NEAR(result.Get_Translation().z, eye, 1e-4f);
  EXPECT_NEAR(cache.Get_Translation().x, result.Get_Translation().x, 1e-6f);
  // Again: halfway from there, closing in on the wall without passing it.
  result = StarbaseRoomInterface::Keep_Camera_In_Room(Figure, &room, camera, cache);
  EXPECT_NEAR(result.Get_Translation().x, (3.25f + 5.5f) * 0.5f, 1e-4f);
  // In the open (nothing between the head and the camera) the camera keeps its last place.
  camera.Set_Translation(Vector3(2.0f, 1.0f, eye));
  const Vector3 last = cache.Get_Translation();
  result = StarbaseRoomInterface::Keep_Camera_In_Room(Figure, &room, camera, cache);
  EXPECT_NEAR((result.Get_Translation() - last).Length(), 0.0f, 1e-6f);

  // The camera's turn is its own: only the position is kept in the room.
  Matrix3x4 turned = Matrix3x4::Identity;
  turned.Rotate_Z(0.5f);
  turned.Set_Translation(Vector3(9.0f, 0.0f, eye));
  result = StarbaseRoomInterface::Keep_Camera_In_Room(Figure, &room, turned, cache);
  EXPECT_NEAR(result.Get_X_Vector().y, turned.Get_X_Vector().y, 1e-6f);
  EXPECT_LT(result.Get_Translation().x, 5.5f);
}

}  // namespace
