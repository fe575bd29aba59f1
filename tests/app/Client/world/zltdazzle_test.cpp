// The sun-glare visibility of the game session: the orbital share, the sixteen samples on the dazzle's
// sphere against the view and against the candidate occluders of the world scene.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/world/basset.h"
#include "app/Client/world/main_view_access.h"
#include "app/Client/world/orbitalmanager.h"
#include "app/Client/world/zltdazzle.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/core/scene.h"
#include "engine/math/coltest.h"
#include "rs_fixtures.h"

using rstest::WorldTest;

namespace {

// An occluder: a sphere of the given radius, or the land; it hides the rays its rule picks.
class Occluder : public RenderObjClass {
 public:
  Occluder(const Vector3& at, float radius, int class_id = -1) : Radius(radius), Id(class_id) {
    Set_Position(at);
    Set_Visible(true);
  }
  int Class_ID() const override { return Id; }
  void Render(RenderContextClass& /*context*/) override {}
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override { sphere = SphereClass(Vector3(), Radius); }
  bool Cast_Ray(RayCastTestClass& test) override {
    Order.push_back(this);
    ++Casts;
    EXPECT_EQ(test.CollisionType, 16u);
    if (Hides && Hides(test.Ray.End)) {
      test.Result->Fraction = 0.5f;
      return true;
    }
    return false;
  }
  float Radius;
  int Id;
  int Casts = 0;
  std::function<bool(const Vector3&)> Hides;
  static inline std::vector<Occluder*> Order;
};

class GlareView : public MainViewInterface {
 public:
  SceneClass* Get_World_Scene() override { return Scene; }
  CameraClass* Get_Camera() override { return Camera; }
  SceneClass* Get_Backdrop_Scene() override { return nullptr; }
  OrbitalManager* Get_Orbital_Manager() override { return Orbitals; }
  SceneClass* Scene = nullptr;
  CameraClass* Camera = nullptr;
  OrbitalManager* Orbitals = nullptr;
};

class NoOrbitalView : public ViewInterface {
 public:
  explicit NoOrbitalView(SceneClass* scene) : Scene(scene) {}
  SceneClass* Get_Orbital_Scene() override { return Scene; }
  int Get_Sector() override { return 1; }
  SceneClass* Scene;
};

class Glare : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    DazzleInitClass init;
    init.radius = 2.0f;
    DazzleRenderObjClass::Init_Type(init);
    View.Scene = new SceneClass;
    View.Camera = new CameraClass;
    View.Camera->Set_View_Plane(1.5f, 1.5f);
    View.Camera->Set_Clip_Planes(1.0f, 5000.0f);
    Dazzle = new DazzleRenderObjClass(0u);
    Dazzle->Set_Position(Vector3(0, 0, -100));
    Handler = std::make_unique<ZLTDazzleClass>(&View);
    Occluder::Order.clear();
  }
  void TearDown() override {
    Handler.reset();
    for (Occluder* o : Occluders) o->Release_Ref();
    Dazzle->Release_Ref();
    View.Camera->Release_Ref();
    View.Scene->Release_Ref();
    DazzleRenderObjClass::Deinit();
    WorldTest::TearDown();
  }
  Occluder* Add(const Vector3& at, float radius, int class_id = -1) {
    auto* o = new Occluder(at, radius, class_id);
    View.Scene->Add_Render_Object(o);
    Occluders.push_back(o);
    return o;
  }
  float Visibility() {
    RenderContextClass context(*View.Camera);
    return Handler->Compute_Dazzle_Visibility(context, Dazzle, Dazzle->Get_Position());
  }

  GlareView View;
  DazzleRenderObjClass* Dazzle = nullptr;
  std::unique_ptr<ZLTDazzleClass> Handler;
  std::vector<Occluder*> Occluders;
};

}  // namespace

TEST_F(Glare, TheSamplesAreSharedUnitVectorsFromTheHaltonPoints) {
  const auto* samples = ZLTDazzleClass::Peek_Samples();
  ASSERT_NE(samples, nullptr);
  EXPECT_EQ((*samples)[0], Vector3(0, 0, 1));
  for (const Vector3& s : *samples) EXPECT_NEAR(s.Length(), 1.0f, 1e-5f);
  {
    ZLTDazzleClass second(&View);
    EXPECT_EQ(ZLTDazzleClass::Get_Instances(), 2);
    EXPECT_EQ(ZLTDazzleClass::Peek_Samples(), samples);
  }
  Handler.reset();
  EXPECT_EQ(ZLTDazzleClass::Peek_Samples(), nullptr);
  EXPECT_EQ(ZLTDazzleClass::Get_Instances(), 0);
}

TEST_F(Glare, AFreeDazzleInFullViewIsFullyVisible) {
  // An object beside and behind the camera is no candidate: it is never cast against.
  Occluder* aside = Add(Vector3(500, 0, 100), 5.0f);
  aside->Hides = [](const Vector3&) { return true; };
  EXPECT_EQ(Visibility(), 1.0f);
  EXPECT_EQ(aside->Casts, 0);
}

TEST_F(Glare, HiddenSamplesTakeASixteenthEach) {
  // An occluder in the line of sight that hides only the top sample (0, 0, 1), then all of them.
  Occluder* front = Add(Vector3(0, 0, -50), 10.0f);
  front->Hides = [](const Vector3& end) { return end.z > -98.05f; };
  EXPECT_FLOAT_EQ(Visibility(), 0.9375f);
  EXPECT_EQ(front->Casts, 16);
  front->Hides = [](const Vector3&) { return true; };
  EXPECT_EQ(Visibility(), 0.0f);
}

TEST_F(Glare, SamplesOutsideTheViewAreHidden) {
  Dazzle->Set_Position(Vector3(0, 0, 100));  // behind the camera
  EXPECT_EQ(Visibility(), 0.0f);
  Dazzle->Set_Position(Vector3(0, 0, 0));  // at the camera
  EXPECT_EQ(Visibility(), 0.0f);
}

TEST_F(Glare, TheLandIsAlwaysTestedFirstAndTheRestByDistance) {
  Occluder* far_one = Add(Vector3(0, 0, -80), 1.0f);
  Occluder* land = Add(Vector3(0, 0, 10000), 0.0f, 35);
  land->Set_Visible(false);
  Occluder* near_one = Add(Vector3(0, 0, -20), 1.0f);
  Occluder* hidden_one = Add(Vector3(0, 0, -40), 1.0f);
  hidden_one->Set_Visible(false);
  EXPECT_EQ(Visibility(), 1.0f);
  ASSERT_EQ(Occluder::Order.size(), 48u);
  EXPECT_EQ(Occluder::Order[0], land);
  EXPECT_EQ(Occluder::Order[1], near_one);
  EXPECT_EQ(Occluder::Order[2], far_one);
  EXPECT_EQ(hidden_one->Casts, 0);
}

TEST_F(Glare, TheCameraInsideTheDazzleSphereGivesAFiniteResult) {
  // The dazzle's sphere (radius 200) holds the camera: the angular radius is clamped, not NaN, and a
  // nearby object is still a candidate.
  Dazzle->Scale(100.0f);
  Dazzle->Set_Position(Vector3(0, 0, -100));
  Occluder* o = Add(Vector3(0, 0, -30), 1.0f);
  const float v = Visibility();
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_GE(v, 0.0f);
  EXPECT_LE(v, 1.0f);
  EXPECT_GT(o->Casts, 0);
}

TEST_F(Glare, AZeroRadiusTestsOnePointSixteenTimes) {
  Dazzle->Scale(0.0f);
  Dazzle->Set_Position(Vector3(0, 0, -100));
  Occluder* front = Add(Vector3(0, 0, -50), 10.0f);
  EXPECT_EQ(Visibility(), 1.0f);
  front->Hides = [](const Vector3&) { return true; };
  EXPECT_EQ(Visibility(), 0.0f);
  EXPECT_EQ(front->Casts, 32);
}

TEST_F(Glare, TheOrbitalShareScalesOrEndsTheTest) {
  Folder.Write_Text("basset.ini", "[BASE-2]\nNULLOBJECT=1\n");
  Forget_Base_Asset_Files();
  SceneClass* orbital_scene = new SceneClass;
  {
    OrbitalManager orbitals(nullptr, new NoOrbitalView(orbital_scene));
    Folder.Write_Text("orbital0001.ini", "[ORBITALS]\nNUM_ORBITALS=1\n[ORBITAL000]\nOBJECT=2\nEMITS_LIGHT=1\n");
    INIClass ini("orbital0001.ini");
    orbitals.Load_Sector(ini);
    ASSERT_EQ(orbitals.Get_Orbital_Count(), 1);
    View.Orbitals = &orbitals;
    Dazzle->Set_Container(orbitals.Peek_Orbital(0)->Object);
    Occluder* front = Add(Vector3(0, 0, -50), 10.0f);
    front->Hides = [](const Vector3& end) { return end.z > -98.05f; };

    // A sun below the horizon on a planet is wholly hidden: no ray is cast.
    orbitals.Update(*View.Camera, 0.0f, true);
    EXPECT_EQ(Visibility(), 0.0f);
    EXPECT_EQ(front->Casts, 0);
    // Half shown by the bodies and one sample hidden here: 0.5 x 0.9375.
    orbitals.Peek_Orbital(0)->Visibility = 0.5f;
    EXPECT_FLOAT_EQ(Visibility(), 0.5f * 0.9375f);
    Dazzle->Set_Container(nullptr);
    View.Orbitals = nullptr;
  }
  Forget_Base_Asset_Files();
  orbital_scene->Release_Ref();
}
