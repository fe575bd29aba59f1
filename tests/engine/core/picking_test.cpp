// Screen-point picking: the ray through a layer's camera, and the order in which a tree is asked.

#include "engine/core/picking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "engine/core/camera.h"

namespace {

// Sends rays from screen points through a layer's camera and checks which objects were asked and
// with what ray. Each PickObj adds its name to this one shared list, keeps the ray of its latest
// query and answers with its fixed Hit flag. The fixture empties the list and places a camera at
// (1, 2, 3) with a view plane 1 wide and 0.75 high, from which the expected directions are worked
// out.
std::vector<std::string>& Asked() {
  static std::vector<std::string> asked;
  return asked;
}

class PickObj : public coretest::TestObj {
 public:
  explicit PickObj(const char* name, bool hit = false) : TestObj(name), Hit(hit) {}
  bool Intersect(const IntersectionQueryClass& query, IntersectionResultClass& result) override {
    Asked().push_back(Name);
    // Copies the values behind the query's pointers, so that the test can read them after the pick
    // has returned.
    Location = *query.RayLocation;
    Direction = *query.RayDirection;
    MaxDistance = query.MaxDistance;
    if (Hit) {
      result.Intersects = true;
      result.IntersectedRenderObject = this;
    }
    return Hit;
  }
  bool Hit;
  Vector3 Location, Direction;
  float MaxDistance = 0.0f;
};

// Callers pass a point on the ray and not a unit vector: (0, 0.5, -1) has length 1.118 and is
// divided by it before comparing. The engine's direction is thus expected to be normalised.
void Expect_Dir(const Vector3& d, float x, float y, float z) {
  const float n = std::sqrt(x * x + y * y + z * z);
  EXPECT_NEAR(d.x, x / n, 2e-3f);
  EXPECT_NEAR(d.y, y / n, 2e-3f);
  EXPECT_NEAR(d.z, z / n, 2e-3f);
}

class PickingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    coretest::Ensure_Math();
    Asked().clear();
    camera = new CameraClass;
    camera->Set_View_Plane(Vector2(-0.5f, -0.375f), Vector2(0.5f, 0.375f));
    camera->Set_Clip_Planes(0.5f, 250.0f);
    camera->Set_Position(Vector3(1, 2, 3));
    layer.Set_Camera(camera);
  }
  void TearDown() override {
    // The layer member outlives this function, so it lets go of the camera before the test's
    // reference is dropped.
    layer.Set_Camera(nullptr);
    camera->Release_Ref();
  }
  CameraClass* camera = nullptr;
  LayerClass layer;
};

}  // namespace

TEST_F(PickingTest, RayThroughCentreAndCorner) {
  PickObj obj("o", true);
  IntersectionClass pick;
  EXPECT_TRUE(pick.Intersect_Screen_Object(0.5f, 0.5f, layer, &obj));
  EXPECT_FLOAT_EQ(obj.Location.x, 1.0f);
  EXPECT_FLOAT_EQ(obj.Location.z, 3.0f);
  Expect_Dir(obj.Direction, 0, 0, -1);
  // The ray's reach is the camera's far clip distance.
  EXPECT_FLOAT_EQ(obj.MaxDistance, 250.0f);
  EXPECT_TRUE(pick.Result.Intersects);  // the query's own result without one given
  EXPECT_FLOAT_EQ(pick.ScreenX, 0.5f);

  IntersectionResultClass mine;
  // Screen Y runs downwards: Y = 0 maps to the view plane's upper edge, 0.375, while X = 0 maps to
  // its left edge, -0.5. This time the hit goes into the caller's own result.
  pick.Intersect_Screen_Object(0.0f, 0.0f, layer, &obj, &mine);
  Expect_Dir(obj.Direction, -0.5f, 0.375f, -1.0f);  // through the view plane's top-left corner
  EXPECT_TRUE(mine.Intersects);
}

TEST_F(PickingTest, TheRayFollowsTheCameraAndItsViewport) {
  // Turned a quarter round +Z: the camera's -Z still looks along world -Z, its +X is world +Y.
  Matrix3x4 m;
  // The rows give world X = -local Y and world Y = local X, so the right edge of the view plane,
  // local (0.5, 0, -1), becomes world (0, 0.5, -1).
  m[0] = Vector4(0, -1, 0, 0);
  m[1] = Vector4(1, 0, 0, 0);
  camera->Set_Transform(m);
  PickObj obj("o");
  IntersectionClass pick;
  pick.Intersect_Screen_Object(1.0f, 0.5f, layer, &obj);
  Expect_Dir(obj.Direction, 0, 0.5f, -1.0f);

  // A viewport on the right half of the screen: its own centre is the view axis, its right edge
  // the view plane's.
  camera->Set_Transform(Matrix3x4());
  camera->Set_Viewport(Vector2(0.5f, 0.0f), Vector2(1.0f, 1.0f));
  // Within the viewport this is (0.75 - 0.5) / 0.5 = 0.5, the middle.
  pick.Intersect_Screen_Object(0.75f, 0.5f, layer, &obj);
  Expect_Dir(obj.Direction, 0, 0, -1);
  pick.Intersect_Screen_Object(1.0f, 0.5f, layer, &obj);
  Expect_Dir(obj.Direction, 0.5f, 0, -1);
}

TEST_F(PickingTest, TreesAreSearchedChildrenFirst) {
  PickObj* parent = new PickObj("parent", true);
  PickObj* a = new PickObj("a");
  PickObj* b = new PickObj("b", true);
  PickObj* c = new PickObj("c", true);
  PickObj* a1 = new PickObj("a1");
  a->Add_Sub_Object(a1);
  parent->Add_Sub_Object(a);
  parent->Add_Sub_Object(b);
  parent->Add_Sub_Object(c);
  IntersectionClass pick;
  // The search stops at the first hit. a1 and a are asked and miss, b hits, and so neither c nor
  // the parent is asked, although both would have hit.
  EXPECT_EQ(pick.Intersect_Screen_Point(0.5f, 0.5f, layer, parent), b);
  const std::vector<std::string> order{"a1", "a", "b"};
  EXPECT_EQ(Asked(), order);

  PickObj lone("lone");
  Asked().clear();
  EXPECT_EQ(pick.Intersect_Screen_Point(0.5f, 0.5f, layer, &lone), nullptr);
  EXPECT_EQ(Asked().size(), 1u);
  // Adding a sub-object takes a reference of its own, so the test still has to drop the four it
  // got by creating them.
  for (PickObj* o : {a1, a, b, c}) o->Release_Ref();
  parent->Release_Ref();
}

TEST_F(PickingTest, NoCameraNoHit) {
  LayerClass empty;
  // This object would report a hit if it were asked, so the refusals below come from the layer
  // having no camera.
  PickObj obj("o", true);
  IntersectionClass pick;
  EXPECT_FALSE(pick.Intersect_Screen_Object(0.5f, 0.5f, empty, &obj));
  EXPECT_EQ(pick.Intersect_Screen_Point(0.5f, 0.5f, empty, &obj), nullptr);
}
