// The picture-in-picture gadget headless: zoom limits from the model's size, panning limits, held turn
// buttons, the spin a drag leaves, an avatar view that never tilts, replacing the model, mouse zoom and
// pan through the captures, the hit rectangle, and a missing view or holder model.

#include <gtest/gtest.h>

#include <cmath>

#include "app/Client/interface/interface_scene.h"
#include "app/Client/figures/ship_pip.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/scene.h"
#include "engine/math/qfmath.h"
#include "engine/math/vector2.h"
#include "tests/app/Client/figures/charview_util.h"
#include "tests/support/report_capture.h"

namespace {

using charviewtest::CharViewAssets;
using charviewtest::StageModel;
using uitest::TestModel;

// A model of a given bounding sphere.
class Ball : public TestModel {
 public:
  // The sphere is kept as given, so a test chooses the centre and radius from which the gadget
  // works out its zoom limits and the shift of the holder's bone.
  Ball(const Vector3& centre, float radius) : TestModel("ball"), Sphere(centre, radius) {}
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override { sphere = Sphere; }
  SphereClass Sphere;
};

// Frame time in seconds, handed out by Test_Seconds. A test sets it before an Update or a drag to
// choose how much time passes; SetUp puts it back to 0.1, so no value carries over to the next
// test.
float g_dt = 0.1f;
float Test_Seconds() { return g_dt; }

// The frame clock and the two sticky pointers are static to the gadget classes and would outlive a
// test, so they are set on the way in and cleared on the way out.
class ShipPIPTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    Assets = std::make_unique<CharViewAssets>();
    Assets->Add_Model("BONE_HOV01A", [] {
      // The gadget looks the bone up by this exact name: it hangs the shown object there and moves
      // the bone to centre it.
      auto* holder = new StageModel;
      holder->Add_Bone("NewShipScale", Vector3(0, 0, 0));
      return holder;
    });
    View = new UIViewClass(nullptr, 2);
    View->Init();
    g_dt = 0.1f;
    ShipPIPGadget::Set_Frame_Seconds_Source(&Test_Seconds);
    GadgetClass::Left_Sticky() = GadgetClass::Right_Sticky() = nullptr;
  }
  // Gadgets are destroyed first, while the views they were set on still exist. FigureView stays
  // null except in the avatar test, and deleting null does nothing.
  void TearDown() override {
    for (ShipPIPGadget* g : Gadgets) Destroy_Gadget(g);
    delete FigureView;
    GadgetClass::Left_Sticky() = GadgetClass::Right_Sticky() = nullptr;
    ShipPIPGadget::Set_Frame_Seconds_Source(nullptr);
    View->Shutdown();
    delete View;
    Assets.reset();
  }
  // Gives a gadget that already shows a ball. The creation reference is released after Set_Object,
  // so from then on the gadget's own reference keeps the ball alive. The 200 x 150 rectangle lies
  // centred on a 640 x 480 screen: left (640 - 200) / 2 = 220, top (480 - 150) / 2 = 165.
  ShipPIPGadget* Make(int kind, float radius = 10.0f, const Vector3& centre = Vector3(0, 0, 0),
                      UIViewClass* view = nullptr) {
    auto* g = new ShipPIPGadget(kind);
    Gadgets.push_back(g);
    EXPECT_TRUE(g->Set_View(view != nullptr ? view : View));
    g->Set_Rect(Vector2(200, 150), Vector2(0, 0), 3);
    g->Setup_Lights(0);
    auto* ball = new Ball(centre, radius);
    g->Set_Object(ball);
    ball->Release_Ref();
    return g;
  }
  // The position before panning is added. Peek_Camera returns the panned camera, so turning and
  // zooming are measured here without the pan mixed in.
  static Vector3 Eye(ShipPIPGadget* g) { return g->Get_Camera_Transform().Get_Translation(); }
  // Takes pixels relative to the gadget's corner and passes screen fractions. The point (100, 75)
  // becomes (100 + 220) / 640 = 0.5 and (75 + 165) / 480 = 0.5, the middle of both the gadget and
  // the screen.
  static bool Fire(ShipPIPGadget* g, uint32_t flags, float px, float py) {
    InputEvent event{};
    return g->Fire_Event(event, (px + g->Get_Left()) / 640.0f, (py + g->Get_Top()) / 480.0f, flags);
  }

  std::unique_ptr<CharViewAssets> Assets;
  UIViewClass* View = nullptr;
  CharacterViewClass* FigureView = nullptr;  // a character view with the stand-in figures
  // TearDown destroys what is listed here, so a test that creates a gadget without Make must add
  // it itself.
  std::vector<ShipPIPGadget*> Gadgets;
  ReportCapture Reports;
};

TEST_F(ShipPIPTest, AShipOfRadiusTenStartsTwentyOneAwayAndZoomsBetweenFiveAndTwentyOne) {
  ShipPIPGadget* g = Make(ShipPIPGadget::KIND_SHIP, 10.0f, Vector3(1, 2, 3));
  // For a ship the limits follow the radius: 10 x 2.1 = 21 at the far end and 10 x 0.5 = 5 at the
  // near end, and viewing starts at the far end.
  EXPECT_FLOAT_EQ(g->Get_Max_Distance(), 21.0f);
  EXPECT_FLOAT_EQ(g->Get_Min_Distance(), 5.0f);
  EXPECT_FLOAT_EQ(g->Get_Distance(), 21.0f);
  EXPECT_FLOAT_EQ(g->Get_Left(), 220.0f);
  EXPECT_FLOAT_EQ(g->Get_Top(), 165.0f);
  // The camera looks at the origin from (128, -100, 21); the sphere's centre sits on the bone.
  EXPECT_NEAR((Eye(g) - Vector3(128, -100, 21)).Length(), 0.0f, 1e-3f);
  auto* holder = dynamic_cast<StageModel*>(g->Peek_Holder());
  ASSERT_NE(holder, nullptr);
  // The bone moves by the negated centre, (1, 2, 3) giving (-1, -2, -3), so that the sphere's
  // centre lands on the origin, about which the camera turns.
  EXPECT_EQ(holder->Get_Bone_Transform("NewShipScale").Get_Translation(), Vector3(-1, -2, -3));
  EXPECT_EQ(holder->Get_Num_Sub_Objects_On_Bone(holder->Get_Bone_Index("NewShipScale")), 1);
  EXPECT_EQ(g->Peek_Light(0)->Peek_Scene(), g->Peek_Scene());
  EXPECT_FLOAT_EQ(g->Peek_Light(0)->Get_Intensity(), 3.0f);
  // Pan offsets the camera along its own axes: -3 along its up axis to start with.
  const Matrix3x4& cam = g->Peek_Camera()->Get_Transform();
  EXPECT_NEAR((cam.Get_Translation() - (Eye(g) - g->Get_Camera_Transform().Get_Y_Vector() * 3.0f)).Length(), 0.0f, 1e-3f);

  // The fifth rate is the zoom, and negative means nearer: 0.1 s x 60 = 6 units, so 21 becomes 15.
  g->Set_Rates(0, 0, 0, 0, -1);
  g->Update();
  EXPECT_FLOAT_EQ(g->Get_Distance(), 15.0f);  // 60 units a second for a ship
  // Ten seconds would move the camera 600 units, so the next two updates run into the near limit
  // and then the far one.
  g_dt = 10.0f;
  g->Update();
  EXPECT_FLOAT_EQ(g->Get_Distance(), 5.0f);
  g->Set_Rates(0, 0, 0, 0, 1);
  g->Update();
  EXPECT_FLOAT_EQ(g->Get_Distance(), 21.0f);
  // The camera moved along its own axis by the changes: back where it started.
  EXPECT_NEAR((Eye(g) - Vector3(128, -100, 21)).Length(), 0.0f, 1e-2f);
  g->Remove_Object();
  EXPECT_EQ(g->Peek_Object(), nullptr);
  EXPECT_EQ(g->Peek_Light(0)->Peek_Scene(), nullptr);
  EXPECT_FALSE(View->Remove_PIP_Scene(g->Peek_Scene())) << "the scene left the view with the model";
}

TEST_F(ShipPIPTest, APictureAddedInItsScreensScopeLeavesWithTheScreenAndIsNotTakenOutTwice) {
  InterfaceClass* screen = new InterfaceClass(static_cast<ViewClass*>(View));
  auto* g = new ShipPIPGadget(ShipPIPGadget::KIND_SHIP);
  Gadgets.push_back(g);
  ASSERT_TRUE(g->Set_View(View));
  g->Set_Rect(Vector2(200, 150), Vector2(0, 0), 3);
  g->Setup_Lights(0);
  auto* ball = new Ball(Vector3(0, 0, 0), 10.0f);
  {
    // While this object lives, screen is the current interface, so the scene that Set_Object adds
    // belongs to the screen. The block ends its life before the screen is released.
    LocalInterfaceSort sort(screen);
    g->Set_Object(ball);
  }
  ball->Release_Ref();
  EXPECT_TRUE(View->Has_PIP_Scene(g->Peek_Scene()));
  screen->Release_Ref();  // the screen leaves the sort list and its picture scenes go with it
  EXPECT_FALSE(View->Has_PIP_Scene(g->Peek_Scene()));
  // The scene has already left with the screen. Removing the object must still drop the model and
  // take the light out, but must not ask the view to remove the scene a second time, which would
  // show up as a report.
  g->Remove_Object();
  EXPECT_EQ(g->Peek_Object(), nullptr);
  EXPECT_EQ(g->Peek_Light(0)->Peek_Scene(), nullptr);
  for (const char* fault : {"PIPScenes", "CurrentInterface"}) EXPECT_FALSE(Reports.Contains(fault)) << fault;
}

TEST_F(ShipPIPTest, PanningStopsAtItsLimits) {
  struct Case {
    int kind;
    float x, y;
  };
  for (const Case& c : {Case{ShipPIPGadget::KIND_SHIP, 70.0f, 50.0f}, Case{ShipPIPGadget::KIND_AVATAR, 2.0f, 4.75f}}) {
    ShipPIPGadget* g = Make(c.kind);
    // Both moves far exceed the range, so the pan is cut to the limit on each side: for a ship,
    // (70, -50).
    g->Pan(1000.0f, -1000.0f);
    EXPECT_FLOAT_EQ(g->Get_Pan_X(), c.x);
    EXPECT_FLOAT_EQ(g->Get_Pan_Y(), -c.y);
    // The third and fourth rates pan. With 100 s in one update they overshoot from one limit to
    // the opposite one, which checks the other two ends of the range.
    g->Set_Rates(0, 0, -1, 1, 0);
    g_dt = 100.0f;
    g->Update();
    EXPECT_FLOAT_EQ(g->Get_Pan_X(), -c.x);
    EXPECT_FLOAT_EQ(g->Get_Pan_Y(), c.y);
  }
}

TEST_F(ShipPIPTest, AHeldTurnButtonTurnsSteadilyAboutTheCentreAndStopsDead) {
  ShipPIPGadget* g = Make(ShipPIPGadget::KIND_SHIP);
  g->Set_Rates(1, 0, 0, 0, 0);
  const float radius = Eye(g).Length();
  Vector3 before = Eye(g);
  // An angle from acos is never negative, so -1 marks that no step has been measured yet.
  float first_angle = -1.0f;
  for (int i = 0; i < 5; ++i) {
    g->Update();
    const Vector3 now = Eye(g);
    EXPECT_NEAR(now.Length(), radius, 1e-2f) << "turns about the centre";
    // The angle between two successive eye positions, from their dot product. Rounding can push
    // the quotient just past 1, where acos would give NaN, hence the clamp.
    const float angle = std::acos(std::clamp(Vector3::Dot_Product(before, now) / (radius * radius), -1.0f, 1.0f));
    if (first_angle < 0.0f) first_angle = angle;
    EXPECT_GT(angle, 0.0f);
    EXPECT_NEAR(angle, first_angle, 1e-3f) << "a steady rate";
    before = now;
  }
  // A button leaves no spin behind, unlike a drag: with the rates at zero the very next update
  // must not move the camera.
  g->Set_Rates(0, 0, 0, 0, 0);
  g->Update();
  EXPECT_NEAR((Eye(g) - before).Length(), 0.0f, 1e-5f) << "stops dead";
}

TEST_F(ShipPIPTest, ADragLeavesASpinThatDecaysByOnePercentAFrame) {
  ShipPIPGadget* g = Make(ShipPIPGadget::KIND_SHIP);
  g_dt = 0.02f;
  EXPECT_TRUE(Fire(g, GADGET_LEFT_PRESS, 100, 75));
  EXPECT_EQ(GadgetClass::Left_Sticky(), g);
  const Vector3 before = Eye(g);
  EXPECT_TRUE(Fire(g, GADGET_LEFT_DOWN, 120, 75));
  EXPECT_FALSE(g->Is_Idle());
  EXPECT_GT((Eye(g) - before).Length(), 0.1f) << "the drag turned the camera";
  const float spin = g->Get_Yaw_Spin();
  EXPECT_NEAR(spin, 0.2f / 0.02f, 1e-3f);  // 20 pixels of a 100-pixel half width in 0.02 s
  EXPECT_FLOAT_EQ(g->Get_Pitch_Spin(), 0.0f);
  g->Update();  // not idle while dragging: nothing
  EXPECT_FLOAT_EQ(g->Get_Yaw_Spin(), spin);
  EXPECT_TRUE(Fire(g, GADGET_LEFT_RELEASE, 120, 75));
  EXPECT_EQ(GadgetClass::Left_Sticky(), nullptr);
  EXPECT_TRUE(g->Is_Idle());
  Vector3 last = Eye(g);
  // The decay counts updates, not seconds: a spin of 10 falls to 9.9, 9.801 and then about 9.703,
  // whatever the frame time.
  for (int i = 1; i <= 3; ++i) {
    g->Update();
    EXPECT_NEAR(g->Get_Yaw_Spin(), spin * std::pow(0.99f, float(i)), 1e-3f);
    EXPECT_GT((Eye(g) - last).Length(), 0.0f) << "still spinning";
    last = Eye(g);
  }
  // A slow drag leaves no spin.
  Fire(g, GADGET_LEFT_PRESS, 100, 75);
  // One pixel of 100 over a whole second is a rate of only 0.01, which counts as holding still, so
  // the spin is zero rather than tiny.
  g_dt = 1.0f;
  Fire(g, GADGET_LEFT_DOWN, 101, 75);
  EXPECT_FLOAT_EQ(g->Get_Yaw_Spin(), 0.0f);
  Fire(g, GADGET_LEFT_RELEASE, 101, 75);
}

TEST_F(ShipPIPTest, AnAvatarViewNeverTilts) {
  ShipPIPGadget* g = Make(ShipPIPGadget::KIND_AVATAR, 2.0f);
  // An avatar has its own range: for radius 2 it runs from 1.5 to 6, where a ship of that size
  // would have 1 to 4.2.
  EXPECT_FLOAT_EQ(g->Get_Max_Distance(), 6.0f);
  EXPECT_FLOAT_EQ(g->Get_Min_Distance(), 1.5f);
  EXPECT_NEAR((Eye(g) - Vector3(6, 0, 0)).Length(), 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(g->Get_Pan_Y(), 2.5f);
  const float height = Eye(g).z;
  // The second rate would tilt the view. An avatar ignores it, so the eye keeps its height through
  // all five updates.
  g->Set_Rates(0, 1, 0, 0, 0);
  for (int i = 0; i < 5; ++i) g->Update();
  EXPECT_NEAR(Eye(g).z, height, 1e-4f);
  g->Set_Rates(0, 0, 0, 0, 0);
  Fire(g, GADGET_LEFT_PRESS, 100, 75);
  Fire(g, GADGET_LEFT_DOWN, 100, 20);  // straight up
  Fire(g, GADGET_LEFT_RELEASE, 100, 20);
  EXPECT_NEAR(Eye(g).z, height, 1e-4f);
  EXPECT_NEAR(Eye(g).Length(), 6.0f, 1e-3f);
  Fire(g, GADGET_LEFT_PRESS, 100, 75);
  Fire(g, GADGET_LEFT_DOWN, 140, 20);  // sideways turns it about the vertical only
  Fire(g, GADGET_LEFT_RELEASE, 140, 20);
  EXPECT_NEAR(Eye(g).z, height, 1e-4f);
  // Close-up framing: from the nearest distance, panned to the height that the view's figure services
  // give the figure (outside a character view the avatars answer, and an object that is no avatar has
  // no height).
  g->Set_Close_Up(true);
  g->Reset_Pan();
  g->Reset_View();
  // The ball is no avatar, so its height counts as 0 and the pan becomes 0 - 3.3.
  EXPECT_FLOAT_EQ(g->Get_Pan_Y(), -3.3f);
  EXPECT_FLOAT_EQ(g->Get_Distance(), 1.5f);
  EXPECT_FLOAT_EQ(g->Peek_Light(0)->Get_Intensity(), 1.0f);
  // In this view the figure services answer with a height of 6, so the same call to Reset_Pan
  // gives 6 - 3.3 = 2.7.
  FigureView = new CharacterViewClass(nullptr, 14, Assets->Figures);
  ShipPIPGadget* close = Make(ShipPIPGadget::KIND_AVATAR, 2.0f, Vector3(0, 0, 0), FigureView);
  close->Set_Close_Up(true);
  close->Reset_Pan();
  EXPECT_FLOAT_EQ(close->Get_Pan_Y(), 6.0f - 3.3f);
}

TEST_F(ShipPIPTest, ReplacingWithASmallerShipPullsTheCameraIn) {
  ShipPIPGadget* g = Make(ShipPIPGadget::KIND_SHIP, 10.0f);
  // Taken before the replacement, because the expected position is the old eye moved along the old
  // axis.
  const Vector3 axis = g->Get_Camera_Transform().Get_Z_Vector();
  const Vector3 eye = Eye(g);
  auto* small = new Ball(Vector3(0, 0, 0), 5.0f);
  g->Replace_Object(small);
  small->Release_Ref();
  EXPECT_EQ(g->Peek_Object(), small);
  // 5 x 2.1 = 10.5 is now the farthest allowed. The camera stood at 21, so it is drawn in by the
  // 10.5 units of difference.
  EXPECT_FLOAT_EQ(g->Get_Max_Distance(), 10.5f);
  EXPECT_FLOAT_EQ(g->Get_Distance(), 10.5f);
  EXPECT_NEAR((Eye(g) - (eye - axis * 10.5f)).Length(), 0.0f, 1e-3f);
  // A bigger one inside the range keeps the distance.
  auto* big = new Ball(Vector3(0, 0, 0), 20.0f);
  g->Replace_Object(big);
  big->Release_Ref();
  // Radius 20 allows 10 to 42, and 10.5 lies just inside, so only the limits change.
  EXPECT_FLOAT_EQ(g->Get_Distance(), 10.5f);
  EXPECT_FLOAT_EQ(g->Get_Max_Distance(), 42.0f);
}

TEST_F(ShipPIPTest, MouseZoomAndPanWorkThroughTheCaptures) {
  ShipPIPGadget* g = Make(ShipPIPGadget::KIND_SHIP, 10.0f);
  EXPECT_TRUE(Fire(g, GADGET_RIGHT_PRESS, 100, 50));
  EXPECT_EQ(GadgetClass::Right_Sticky(), g);
  EXPECT_TRUE(Fire(g, GADGET_RIGHT_DOWN, 100, 75));  // down 25 of 150: 21 x 3 / 6 nearer
  EXPECT_NEAR(g->Get_Distance(), 21.0f - 10.5f, 1e-4f);
  EXPECT_TRUE(Fire(g, GADGET_RIGHT_RELEASE, 100, 75));
  EXPECT_EQ(GadgetClass::Right_Sticky(), nullptr);
  // Both buttons: pan by the moves, 60 units across the whole width.
  Fire(g, GADGET_LEFT_PRESS, 100, 75);
  Fire(g, GADGET_RIGHT_PRESS, 100, 75);
  const float pan_y = g->Get_Pan_Y();
  // The pointer goes 50 pixels left, a quarter of the 200-pixel width, so the pan changes by 60 /
  // 4 = 15. Its sign is opposite to the move, and with no vertical move the other pan stays put.
  EXPECT_TRUE(Fire(g, GADGET_LEFT_DOWN | GADGET_RIGHT_DOWN, 50, 75));
  EXPECT_NEAR(g->Get_Pan_X(), 15.0f, 1e-4f);
  EXPECT_NEAR(g->Get_Pan_Y(), pan_y, 1e-4f);
  Fire(g, GADGET_LEFT_RELEASE, 50, 75);
  Fire(g, GADGET_RIGHT_RELEASE, 50, 75);
  EXPECT_EQ(GadgetClass::Left_Sticky(), nullptr);
  EXPECT_EQ(GadgetClass::Right_Sticky(), nullptr);
  // A move with no button is not taken; a disabled gadget takes nothing.
  EXPECT_FALSE(Fire(g, 0, 10, 10));
  g->Set_Enabled(false);
  EXPECT_FALSE(Fire(g, GADGET_LEFT_PRESS, 10, 10));
}

TEST_F(ShipPIPTest, HitRectangle) {
  ShipPIPGadget* g = Make(ShipPIPGadget::KIND_SHIP);
  struct Case {
    float px, py;
    bool inside;
  };
  // The edges count as inside: 0 and 200 across, 0 and 150 down. The value 1e12 does not fit in an
  // int, so it has to be rejected before any conversion to whole pixels.
  for (const Case& c : {Case{0, 0, true}, Case{200, 150, true}, Case{100, 75, true}, Case{-1, 10, false},
                        Case{201, 10, false}, Case{10, 151, false}, Case{1e12f, 10, false}}) {
    EXPECT_EQ(g->Hit_Test((c.px + 220.0f) / 640.0f, (c.py + 165.0f) / 480.0f), c.inside) << c.px << "," << c.py;
  }
  // The 10 comes from the case (10, 151): a near miss still records the mouse position, while the
  // huge value after it leaves the record alone.
  EXPECT_EQ(g->Get_Mouse_X(), 10);
  g->Set_Enabled(false);
  // This is the centre of the rectangle, so only the disabled state can make the test fail.
  EXPECT_FALSE(g->Hit_Test(320.0f / 640.0f, 240.0f / 480.0f));
}

TEST_F(ShipPIPTest, WithoutAViewOrAHolderNothingIsShown) {
  auto* g = new ShipPIPGadget(ShipPIPGadget::KIND_SHIP);
  Gadgets.push_back(g);
  // A plain view cannot hold picture scenes, so Set_View refuses it and the gadget stays without a
  // view.
  ViewClass plain;
  EXPECT_FALSE(g->Set_View(&plain));
  EXPECT_TRUE(Reports.Has("!PIPView"));
  auto* ball = new Ball(Vector3(0, 0, 0), 1.0f);
  // Without a view the object is not taken. The test keeps its own reference until both attempts
  // are over, so the ball can be offered again below.
  g->Set_Object(ball);
  EXPECT_EQ(g->Peek_Object(), nullptr);
  g->Update();
  // With the prototype gone the holder cannot be created. Set_View still accepts the view and only
  // reports the missing holder; it is Set_Object that then shows nothing.
  Assets->Assets->Remove_Prototype("BONE_HOV01A");
  Reports.Clear();
  EXPECT_TRUE(g->Set_View(View));
  EXPECT_TRUE(Reports.Has("FloatParent"));
  g->Set_Object(ball);
  EXPECT_EQ(g->Peek_Object(), nullptr);
  g->Update();
  ball->Release_Ref();
  // The constructor itself reports a kind that is neither ship nor avatar.
  auto* odd = new ShipPIPGadget(7);
  Gadgets.push_back(odd);
  EXPECT_TRUE(Reports.Has("kind == KIND_SHIP || kind == KIND_AVATAR"));
}

}  // namespace
