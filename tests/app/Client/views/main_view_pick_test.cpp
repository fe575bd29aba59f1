// Picking under a point of the main view: the exact test of the player's ship, the 5-degree cone, the
// smallest size seen, occluders hiding what their disc covers, the camera inside a body, the player's
// ship left out, and the 64-entry table.

#include <gtest/gtest.h>

#include <cmath>

#include "app/Client/views/main_view_pick.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "view_test_client.h"

namespace {

using viewtest::ViewTestClient;

constexpr float DEGREE = 0.017453292f;

// A point at the distance from the origin, the angle off the +X axis toward +Y.
Vector3 At(float distance, float degrees) {
  return Vector3(distance * std::cos(degrees * DEGREE), distance * std::sin(degrees * DEGREE), 0.0f);
}

// A model that the exact test hits by its bounding sphere.
class PickBall : public RenderObjClass {
 public:
  explicit PickBall(float radius) : Radius(radius) {}
  void Render(RenderContextClass&) override {}
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override { sphere = SphereClass({0, 0, 0}, Radius); }
  bool Intersect(const IntersectionQueryClass& query, IntersectionResultClass& result) override {
    return Intersect_Sphere(query, result);
  }

 private:
  float Radius;
};

class MainViewPick : public ::testing::Test {
 protected:
  void SetUp() override {
    // At the origin looking along world +X, up +Z; a 90-degree view over the whole viewport.
    Camera = new CameraClass();
    Camera->Set_Transform(Matrix3x4(0.0f, 0.0f, -1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f));
    Camera->Set_View_Plane(Vector2(-1.0f, -1.0f), Vector2(1.0f, 1.0f));
    Camera->Set_Viewport(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    Camera->Set_Clip_Planes(1.0f, 100000.0f);
    Scene = new SceneClass();
    Client.Set_Player_ID(7);
  }
  void TearDown() override {
    Camera->Release_Ref();
    Scene->Release_Ref();
  }
  ClientObjectClass* Pick(float x = 0.5f, float y = 0.5f, bool skip_exact = true) {
    return Main_View_Pick_Object(x, y, skip_exact, Camera, Scene, &Client);
  }

  CameraClass* Camera = nullptr;
  SceneClass* Scene = nullptr;
  ViewTestClient Client;
};

TEST_F(MainViewPick, TheRayFollowsThePointAcrossTheViewPlane) {
  const Vector3 centre = Main_View_Pick_Ray(*Camera, 0.5f, 0.5f);
  EXPECT_NEAR(centre.x, 1.0f, 1e-6f);
  EXPECT_NEAR(centre.y, 0.0f, 1e-6f);
  EXPECT_NEAR(centre.z, 0.0f, 1e-6f);
  // The right edge lies 45 degrees to the right (world -Y); the top edge 45 degrees up.
  const Vector3 right = Main_View_Pick_Ray(*Camera, 1.0f, 0.5f);
  EXPECT_NEAR(right.x, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(right.y, -std::sqrt(0.5f), 1e-6f);
  const Vector3 top = Main_View_Pick_Ray(*Camera, 0.5f, 0.0f);
  EXPECT_NEAR(top.z, std::sqrt(0.5f), 1e-6f);
}

TEST_F(MainViewPick, OrdinaryObjectsCountInsideTheConeWhenLargeEnoughAndKindsDecide) {
  struct Case {
    int Kind;
    float Degrees;
    float Radius;
    bool Picked;
  };
  const Case cases[] = {
      {0, 4.0f, 10.0f, true},   {0, 6.0f, 10.0f, false},  {11, 4.0f, 10.0f, true}, {1, 0.0f, 10.0f, true},
      {4, 2.0f, 10.0f, true},   {40, 1.0f, 10.0f, true},  {5, 0.0f, 10.0f, false}, {6, 0.0f, 10.0f, false},
      {7, 0.0f, 10.0f, false},  {8, 0.0f, 10.0f, false},  {9, 0.0f, 10.0f, false},
      // radius / distance below 0.004887 (0.28 degrees): too small to pick
      {0, 0.0f, 4.8f, false},   {0, 0.0f, 4.95f, true},
  };
  int32_t id = 100;
  for (const Case& c : cases) {
    ViewTestClient client;
    client.Set_Player_ID(7);
    ClientObjectClass* object = client.Enter(c.Kind, ++id, At(1000.0f, c.Degrees), c.Radius);
    EXPECT_EQ(Main_View_Pick_Object(0.5f, 0.5f, true, Camera, Scene, &client), c.Picked ? object : nullptr)
        << "kind " << c.Kind << " at " << c.Degrees << " degrees, radius " << c.Radius;
  }
}

TEST_F(MainViewPick, TheBestAlignedOfSeveralIsTaken) {
  Client.Enter(0, 20, At(500.0f, 3.0f), 10.0f);
  ClientObjectClass* best = Client.Enter(0, 21, At(5000.0f, 1.0f), 100.0f);
  Client.Enter(0, 22, At(100.0f, -2.0f), 10.0f);
  EXPECT_EQ(Pick(), best);
  EXPECT_EQ(Main_View_Pick_Candidate_Count(), 3);
}

TEST_F(MainViewPick, APlanetHidesTheShipsItsDiscCoversButNotThoseInFront) {
  // The planet 2 degrees off the ray; the ship right on it.
  ClientObjectClass* planet = Client.Enter(3, 30, At(5000.0f, 2.0f), 2000.0f);
  ClientObjectClass* far_ship = Client.Enter(0, 31, At(10000.0f, 0.0f), 100.0f);
  EXPECT_EQ(Pick(), planet);
  ClientObjectClass* near_ship = Client.Enter(0, 32, At(1000.0f, 0.5f), 20.0f);
  EXPECT_EQ(Pick(), near_ship);
  (void)far_ship;
}

TEST_F(MainViewPick, ASmallerNearerOccluderDoesNotHideALargerFartherOne) {
  ClientObjectClass* large = Client.Enter(2, 40, At(20000.0f, 0.0f), 8000.0f);
  Client.Enter(10, 41, At(3000.0f, 1.0f), 200.0f);
  EXPECT_EQ(Pick(), large);
  // A larger nearer one does.
  ClientObjectClass* nearer = Client.Enter(3, 42, At(2000.0f, 3.0f), 1500.0f);
  EXPECT_EQ(Pick(), nearer);
}

TEST_F(MainViewPick, TheCameraInsideABodyLeavesThatBodyOut) {
  Client.Enter(3, 50, At(1000.0f, 0.0f), 5000.0f);  // the camera stands inside it
  ClientObjectClass* ship = Client.Enter(0, 51, At(800.0f, 1.0f), 20.0f);
  EXPECT_EQ(Pick(), ship);
  ASSERT_EQ(Main_View_Pick_Candidate_Count(), 1);
  EXPECT_EQ(Main_View_Pick_Candidate(0).Object, ship);
}

TEST_F(MainViewPick, ThePlayersOwnShipIsLeftOutOfTheConeWhateverItsKind) {
  for (int kind : {0, 1, 3}) {
    ViewTestClient client;
    client.Set_Player_ID(7);
    client.Enter(kind, 7, At(1000.0f, 0.0f), 50.0f);
    ClientObjectClass* other = client.Enter(0, 8, At(1000.0f, 3.0f), 50.0f);
    EXPECT_EQ(Main_View_Pick_Object(0.5f, 0.5f, true, Camera, Scene, &client), other) << kind;
  }
}

TEST_F(MainViewPick, APointOnThePlayersShipReturnsItBeforeBetterAlignedObjects) {
  ClientObjectClass* player = Client.Enter(1, 7, At(100.0f, -20.0f), 10.0f);
  RenderObjClass* ball = new PickBall(10.0f);
  player->Set_Render_Obj(ball, -1, 1.0f);
  ball->Release_Ref();
  Matrix3x4 at = Matrix3x4::Identity;
  at.Set_Translation(At(100.0f, -20.0f));
  ball->Set_Transform(at);
  ClientObjectClass* aligned = Client.Enter(0, 60, At(1000.0f, -20.0f), 50.0f);
  // The point where the ship stands: 20 degrees to the right of the centre.
  const float x = 0.5f + 0.5f * std::tan(20.0f * DEGREE);
  EXPECT_EQ(Pick(x, 0.5f, false), player);
  // Skipping the exact test finds the object behind it instead; a point off the ship does too.
  EXPECT_EQ(Pick(x, 0.5f, true), aligned);
  EXPECT_EQ(Pick(0.5f, 0.5f, false), nullptr);
}

TEST_F(MainViewPick, TheTableHoldsSixtyFourEntries) {
  // Ids 1..65 fall into buckets of their own, so the list holds them in order of entry; the player's
  // id lies outside them.
  Client.Set_Player_ID(1000);
  for (int32_t id = 1; id <= 64; ++id) Client.Enter(0, id, At(1000.0f + float(id), 2.0f + 0.01f * float(id)), 50.0f);
  ClientObjectClass* last = Client.Enter(0, 65, At(1000.0f, 0.0f), 50.0f);
  ClientObjectClass* picked = Pick();
  EXPECT_EQ(Main_View_Pick_Candidate_Count(), MAX_PICK_CANDIDATES);
  ASSERT_NE(picked, nullptr);
  EXPECT_NE(picked, last);
  EXPECT_EQ(picked->Get_Game_ID(), 1);
}

TEST_F(MainViewPick, NothingToPickGivesNull) {
  EXPECT_EQ(Pick(), nullptr);
  EXPECT_EQ(Main_View_Pick_Object(0.5f, 0.5f, true, nullptr, Scene, &Client), nullptr);
  Client.Enter(0, 70, At(200000.0f, 0.0f), 5000.0f);  // beyond the far clip
  EXPECT_EQ(Pick(), nullptr);
}

}  // namespace
