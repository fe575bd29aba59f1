// Pictures inside windows: the rectangle from a frame's bones or box, the camera's viewport and view plane,
// the registration with the user-interface view, the mouse in the picture's own fractions; the avatar
// picture's viewport, polygon budget and choice of what to show.

#include <gtest/gtest.h>

#include <cmath>

#include "app/Client/hud/avatar_pip.h"
#include "app/Client/hud/gd_pip_scene.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/views/mainview.h"
#include "app/Client/world/proxy_robj.h"
#include "app/kernel/options.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/scene.h"
#include "engine/math/vector2.h"
#include "hud_client_fake.h"
#include "hud_fixtures.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/app/Client/world/world_fakes.h"
#include "tests/engine/core/core_test_util.h"
#include "tests/support/report_capture.h"

namespace {

using hudtest::BoxObj;
using hudtest::FakeHudClient;

// Checks a viewport given in screen fractions: lo is the upper left corner, hi the lower right,
// and y grows downwards. The frames are laid out in units of a 640 by 480 screen with the origin
// in the middle and y growing upwards, so an expected x is (x + 320) / 640 and an expected y is
// (240 - y) / 480.
void Expect_Viewport(CameraClass* camera, float x0, float y0, float x1, float y1) {
  Vector2 lo, hi;
  camera->Get_Viewport(lo, hi);
  EXPECT_FLOAT_EQ(lo.x, x0);
  EXPECT_FLOAT_EQ(lo.y, y0);
  EXPECT_FLOAT_EQ(hi.x, x1);
  EXPECT_FLOAT_EQ(hi.y, y1);
}

// The view plane lies around the camera's own axis, so the expected corners mirror each other
// about 0. Its width and height must keep the proportions of the picture in layout units, or the
// scene would look stretched.
void Expect_View_Plane(CameraClass* camera, float x0, float y0, float x1, float y1) {
  Vector2 lo, hi;
  camera->Get_View_Plane(lo, hi);
  EXPECT_FLOAT_EQ(lo.x, x0);
  EXPECT_FLOAT_EQ(lo.y, y0);
  EXPECT_FLOAT_EQ(hi.x, x1);
  EXPECT_FLOAT_EQ(hi.y, y1);
}

// Gives the picture area by two bones, "tl" at the upper left and "br" at the lower right. As
// layout y grows upwards, ty is the larger of the two heights. The caller owns the returned
// reference and releases it.
uitest::TestModel* Frame_With_Bones(float lx, float ty, float rx, float by) {
  auto* frame = new uitest::TestModel("frame");
  frame->Add_Bone("tl", Vector3(lx, ty, 0));
  frame->Add_Bone("br", Vector3(rx, by, 0));
  return frame;
}

// Gives the picture area by the model's box instead. ex and ey are half sizes measured from the
// centre, so an ex of 100 makes a picture 200 units wide. The caller releases the frame here too.
uitest::TestModel* Frame_With_Box(float cx, float cy, float ex, float ey) {
  auto* frame = new uitest::TestModel("frame");
  frame->Center = Vector3(cx, cy, 0);
  frame->Extent = Vector3(ex, ey, 1);
  return frame;
}

// The views need the engine's device for their scenes and cameras.
class PictureTest : public coretest::RecordingEngine {
 protected:
  // Client is given View alone; Other stays a second, unrelated view for moving a picture to.
  // Clearing the reports last keeps anything reported during the set-up out of the tests' checks.
  void SetUp() override {
    RecordingEngine::SetUp();
    ASSERT_TRUE(View.Init());
    ASSERT_TRUE(Other.Init());
    Client.View = &View;
    Reports.Clear();
  }
  // The views are shut down by hand because gtest destroys the fixture's members only after
  // TearDown, when the engine would already be gone. Pictures local to a test body have been
  // destroyed by then and could still reach their view.
  void TearDown() override {
    View.Shutdown();
    Other.Shutdown();
    RecordingEngine::TearDown();
  }
  UIViewClass View;
  UIViewClass Other;
  FakeHudClient Client;
  ReportCapture Reports;
};

}  // namespace

TEST_F(PictureTest, ViewportFromTheFramesBonesAtTheTopLeftCorner) {
  PIPSceneClass picture(&Client);
  auto* frame = Frame_With_Bones(-320, 240, -160, 120);
  ASSERT_TRUE(picture.Set_Viewport(frame, true));
  Expect_Viewport(picture.Peek_Camera(), 0, 0, 0.25f, 0.25f);
  // Wider than high: x spans -0.5..0.5.
  Expect_View_Plane(picture.Peek_Camera(), -0.5f, -0.375f, 0.5f, 0.375f);
  // The centre stays in layout units, not screen fractions: halfway between -320 and -160, and
  // between 240 and 120.
  EXPECT_FLOAT_EQ(picture.Get_Centre_X(), -240);
  EXPECT_FLOAT_EQ(picture.Get_Centre_Y(), 180);

  // Bones that coincide in x, or a model without them: reported, the camera as it was.
  auto* flat = Frame_With_Bones(10, 50, 10, -50);
  // Both bones stand at x = 10, so the width is 0 and no proportions can be formed from it. The
  // viewport check that follows shows that a refused frame does not leave the camera half changed.
  EXPECT_FALSE(picture.Set_Viewport(flat, true));
  EXPECT_TRUE(Reports.Contains("!ViewportSize.X"));
  Expect_Viewport(picture.Peek_Camera(), 0, 0, 0.25f, 0.25f);
  auto* bare = new uitest::TestModel("bare");
  Reports.Clear();
  EXPECT_FALSE(picture.Set_Viewport(bare, true));
  EXPECT_TRUE(Reports.Contains("!ViewportSize.X"));
  Reports.Clear();
  EXPECT_FALSE(picture.Set_Viewport(nullptr, false));
  EXPECT_TRUE(Reports.Contains("!vp"));
  for (auto* m : {frame, flat, bare}) m->Release_Ref();
}

TEST_F(PictureTest, ViewPlaneKeepsTheBoxesProportionsWithTheLongerSideAtHalf) {
  struct Case {
    float ex, ey;
    float px, py;  // the view plane's positive corner
  } cases[] = {{50, 50, 0.5f, 0.5f}, {100, 50, 0.5f, 0.25f}, {40, 80, 0.25f, 0.5f}};
  PIPSceneClass picture(&Client);
  for (const Case& c : cases) {
    // For the 100 by 50 case the left edge is 20 - 100 = -80 and the top -10 + 50 = 40, giving a
    // viewport from (0.375, 0.4167) with a size of 0.3125 by 0.2083. The factors in the expected
    // values are 1/640 and 1/480. The view plane becomes 0.5 by 0.25, since the height is half the
    // width.
    auto* frame = Frame_With_Box(20, -10, c.ex, c.ey);
    ASSERT_TRUE(picture.Set_Viewport(frame, false));
    Expect_View_Plane(picture.Peek_Camera(), -c.px, -c.py, c.px, c.py);
    Expect_Viewport(picture.Peek_Camera(), (20 - c.ex + 320) * 0.0015625f, (240 - (-10 + c.ey)) * 0.0020833334f,
                    (20 - c.ex + 320) * 0.0015625f + 2 * c.ex * 0.0015625f,
                    (240 - (-10 + c.ey)) * 0.0020833334f + 2 * c.ey * 0.0020833334f);
    frame->Release_Ref();
  }
  // Here the width is good and the height alone is 0, so the report must name Y.
  auto* zero = Frame_With_Box(0, 0, 30, 0);
  EXPECT_FALSE(picture.Set_Viewport(zero, false));
  EXPECT_TRUE(Reports.Contains("!ViewportSize.Y"));
  zero->Release_Ref();
}

TEST_F(PictureTest, AddingToAnotherViewMovesTheRegistration) {
  // As the windows do, under the guard of the interface being sorted.
  LocalInterfaceSort in_view(&View, true);
  LocalInterfaceSort in_other(&Other, true);
  auto* picture = new PIPSceneClass(&Client);
  EXPECT_FALSE(picture->Remove_From_View());
  ASSERT_TRUE(picture->Add_To_View(&View, 300, 3));
  EXPECT_TRUE(View.Has_PIP_Scene(picture->Peek_Scene()));
  // No Remove_From_View comes in between: adding to Other must itself take the scene out of View,
  // so that the picture is never registered with two views.
  ASSERT_TRUE(picture->Add_To_View(&Other, 300, 3));
  EXPECT_FALSE(View.Has_PIP_Scene(picture->Peek_Scene()));
  EXPECT_TRUE(Other.Has_PIP_Scene(picture->Peek_Scene()));
  // A null view is refused and reported, yet the old registration is given up all the same. A
  // failed call therefore leaves the picture in no view, not in the previous one.
  EXPECT_FALSE(picture->Add_To_View(nullptr, 1, 1));
  EXPECT_TRUE(Reports.Contains("!view"));
  EXPECT_FALSE(Other.Has_PIP_Scene(picture->Peek_Scene()));
  ASSERT_TRUE(picture->Add_To_View(&View, 300, 3));
  // Fetched before the delete because the picture cannot be asked for its scene afterwards.
  SceneClass* scene = picture->Peek_Scene();
  delete picture;  // leaves the view as it goes
  EXPECT_FALSE(View.Has_PIP_Scene(scene));
}

TEST_F(PictureTest, TheGadgetGivesTheMouseInPictureFractionsAndKeepsFollowingADrag) {
  PIPSceneClass picture(&Client);
  auto* frame = Frame_With_Bones(-320, 240, -160, 120);
  ASSERT_TRUE(picture.Set_Viewport(frame, true));
  // The gadget works from the picture it is given, whose viewport must be set first for the
  // fractions to mean anything.
  auto* gadget = new PIPSceneGadgetClass(&picture);
  EXPECT_EQ(gadget->Get_Event_Mask(), 4215u);
  EXPECT_TRUE(gadget->Hit_Test(0.125f, 0.0625f));  // layout (-240, 210)
  // The picture runs from -320 to -160 and from 240 down to 120, so the layout point (-240, 210)
  // lies 80 of 160 units across and 30 of 120 down.
  EXPECT_FLOAT_EQ(gadget->Get_Mouse_X(), 0.5f);
  EXPECT_FLOAT_EQ(gadget->Get_Mouse_Y(), 0.25f);
  EXPECT_FALSE(gadget->Hit_Test(0.5f, 0.5f));
  EXPECT_FLOAT_EQ(gadget->Get_Mouse_X(), 0.5f);  // outside without a drag: unchanged
  gadget->Set_Dragging(true);
  EXPECT_FALSE(gadget->Hit_Test(0.5f, 0.5f));  // layout (0, 0)
  EXPECT_FALSE(gadget->Is_Mouse_Inside());
  // While dragging, the fractions are followed past the edges and are not held to 0..1: (0 + 320)
  // / 160 = 2 and (240 - 0) / 120 = 2. The hit test still answers false, so a caller must not take
  // false to mean that the mouse values are old.
  EXPECT_FLOAT_EQ(gadget->Get_Mouse_X(), 2.0f);
  EXPECT_FLOAT_EQ(gadget->Get_Mouse_Y(), 2.0f);
  // The point that hit before now misses, although the drag is still on.
  gadget->Set_Enabled(false);
  EXPECT_FALSE(gadget->Hit_Test(0.125f, 0.0625f));
  gadget->Set_Cursor(3);
  EXPECT_TRUE(Reports.Contains("!mouse"));
  // The gadget refers to the picture, so it is destroyed while the picture is still alive.
  Destroy_Gadget(gadget);
  frame->Release_Ref();
}

namespace {

class AvatarPictureTest : public PictureTest {
 protected:
  // A new options instance for each test keeps the values one test writes from reaching the next.
  // It is made after the engine is up and destroyed before the engine goes down.
  void SetUp() override {
    PictureTest::SetUp();
    OptionsClass::Create_Instance();
  }
  void TearDown() override {
    OptionsClass::Destroy_Instance();
    PictureTest::TearDown();
  }
};

}  // namespace

TEST_F(AvatarPictureTest, InitNeedsEveryLink) {
  AvatarPIPClass pip;
  auto* host = Frame_With_Box(0, 0, 100, 50);
  FakeHudClient no_view;
  no_view.CurrentView = false;
  // Unlike Client, this one was never given a View, so it lacks the view to register the picture
  // with.
  FakeHudClient no_pip;
  struct Case {
    HudClientInterface* client;
    RenderObjClass* host;
    const char* report;
  } cases[] = {{&Client, nullptr, "!vp"},
               {nullptr, host, "!sclient"},
               {&no_view, host, "!Client->CurrentView"},
               {&no_pip, host, "!PIPView"}};
  for (const Case& c : cases) {
    Reports.Clear();
    EXPECT_FALSE(pip.Init(c.client, c.host, false)) << c.report;
    EXPECT_TRUE(Reports.Contains(c.report)) << c.report;
    // After a failed Init, showing an avatar must fail quietly. The same object goes through all
    // the cases, so one failure must not make the next call pass.
    EXPECT_FALSE(pip.Show_Avatar(nullptr, 5, nullptr));
  }
  host->Release_Ref();
}

TEST_F(AvatarPictureTest, ViewportOfA200By100HostAtTheCentre) {
  AvatarPIPClass pip;
  auto* host = Frame_With_Box(0, 0, 100, 50);
  ASSERT_TRUE(pip.Init(&Client, host, false));
  Expect_Viewport(pip.Peek_Camera(), 220.0f / 640.0f, 190.0f / 480.0f, 420.0f / 640.0f, 290.0f / 480.0f);
  // The longer side reaches 1 here, where the plain picture scene puts it at 0.5; the proportions
  // of 200 by 100 are kept in both.
  Expect_View_Plane(pip.Peek_Camera(), -1.0f, -0.5f, 1.0f, 0.5f);
  // Moved: the next update follows; a host without size keeps the last viewport.
  host->Set_Position(Vector3(-100, 50, 0));
  // The host now spans x -200..0 and y 0..100, hence 120 to 320 across and 140 to 240 down.
  pip.Update_Viewport(false);
  Expect_Viewport(pip.Peek_Camera(), 120.0f / 640.0f, 140.0f / 480.0f, 320.0f / 640.0f, 240.0f / 480.0f);
  host->Extent = Vector3(0, 0, 0);
  pip.Update_Viewport(false);
  EXPECT_TRUE(Reports.Contains("!ViewportSize"));
  Expect_Viewport(pip.Peek_Camera(), 120.0f / 640.0f, 140.0f / 480.0f, 320.0f / 640.0f, 240.0f / 480.0f);
  host->Release_Ref();
}

TEST_F(AvatarPictureTest, BudgetIsATenthOfTheSpaceBudget) {
  AvatarPIPClass pip;
  auto* host = Frame_With_Box(0, 0, 100, 50);
  ASSERT_TRUE(pip.Init(&Client, host, false));
  OptionsClass* options = OptionsClass::Get_Instance();
  options->Find_Bool("Graphics_Default")->Value = true;
  EXPECT_FLOAT_EQ(pip.Get_Poly_Budget(), 500.0f);  // the session's 5000
  // Without the default, the space budget the main view takes from the detail option, a tenth of it
  // truncated: 50 gives 23999 (23999.9996, as the main view truncates it), 100 gives 39999.
  options->Find_Bool("Graphics_Default")->Value = false;
  // The expected value goes through the main view's own Compute_Graphics_Settings, so the two
  // budgets cannot drift apart unnoticed.
  for (float detail : {0.0f, 50.0f, 62.5f, 100.0f}) {
    options->Find_Float("Graphics_Space_Poly")->Value = detail;
    GraphicsOptionValues values;
    values.SpacePoly = detail;
    EXPECT_FLOAT_EQ(pip.Get_Poly_Budget(), float(int(float(Compute_Graphics_Settings(values).PolyBudget) * 0.1f))) << detail;
  }
  // The loop leaves the option at 100, whose budget of 39999 gives 3999.9. Truncation makes that
  // 3999; rounding would give 4000.
  EXPECT_FLOAT_EQ(pip.Get_Poly_Budget(), 3999.0f);
  host->Release_Ref();
}

TEST_F(AvatarPictureTest, IdZeroWithoutTheRecordsAvatarIdShowsNothing) {
  AvatarPIPClass pip;
  auto* host = Frame_With_Box(0, 0, 100, 50);
  ASSERT_TRUE(pip.Init(&Client, host, false));
  // Id 0 asks for the avatar id in the client's record, and none has been received here. Nothing
  // may then be left in the view or as a model.
  EXPECT_FALSE(pip.Show_Avatar("hello", 0, nullptr));
  EXPECT_TRUE(Reports.Contains("!npc_id"));
  EXPECT_EQ(pip.Peek_Model(), nullptr);
  EXPECT_FALSE(View.Has_PIP_Scene(pip.Peek_Scene()));
  Client.AuxData = false;
  Reports.Clear();
  EXPECT_FALSE(pip.Show_Avatar(nullptr, 0, nullptr));
  EXPECT_TRUE(Reports.Contains("!aux"));
  // An id that names nothing at all shows nothing either.
  EXPECT_FALSE(pip.Show_Avatar(nullptr, 42, nullptr));
  EXPECT_EQ(pip.Peek_Model(), nullptr);
  host->Release_Ref();
}

TEST_F(AvatarPictureTest, AnObjectThatIsNoCharacterIsFramedByItsBoundingSphere) {
  worldtest::FakeClient world;
  auto* ship = new BoxObj(10, 4, 2);  // sphere radius 10
  worldtest::FakeObject* object = world.Add(77, 0, ship);
  Client.Objects[77] = object;
  Client.PIPAvatarReceived = true;
  Client.PIPAvatarID = 77;
  auto* host = Frame_With_Box(0, 0, 100, 50);
  host->Set_Sort_Level(6);
  AvatarPIPClass pip;
  ASSERT_TRUE(pip.Init(&Client, host, false));
  LocalInterfaceSort sort(&View, true);
  // The result tells whether a character was found, not whether something is shown: it is false
  // here although the ship becomes the model and the scene is registered.
  EXPECT_FALSE(pip.Show_Avatar(nullptr, 0, nullptr));  // found, but not as a character
  EXPECT_EQ(pip.Peek_Model(), ship);
  EXPECT_EQ(pip.Peek_Proxy()->Peek_Render_Obj(), ship);
  EXPECT_EQ(pip.Peek_Proxy()->Peek_Scene(), pip.Peek_Scene());
  EXPECT_EQ(pip.Peek_Light()->Peek_Scene(), pip.Peek_Scene());
  EXPECT_TRUE(View.Has_PIP_Scene(pip.Peek_Scene()));
  // The camera 18 units out along x, looking back along -x with z up; the light above and beside.
  const Matrix3x4& cam = pip.Peek_Camera()->Get_Transform();
  // With a sphere radius of 10 the camera stands 1.8 radii away. The far plane at 36 is twice that
  // distance, which leaves the whole sphere between the planes, and the light's 27 is one and a
  // half times it.
  EXPECT_FLOAT_EQ(cam.Get_Translation().x, 18.0f);
  EXPECT_FLOAT_EQ(cam.Row[2].z, 0.0f);
  EXPECT_FLOAT_EQ(cam.Row[0].z, 1.0f);  // camera z is world x
  EXPECT_FLOAT_EQ(cam.Row[2].y, 1.0f);  // camera y is world z
  float znear = 0, zfar = 0;
  pip.Peek_Camera()->Get_Clip_Planes(znear, zfar);
  EXPECT_FLOAT_EQ(znear, 0.1f);
  EXPECT_FLOAT_EQ(zfar, 36.0f);
  EXPECT_FLOAT_EQ(pip.Peek_Light()->Get_Transform().Get_Translation().y, 27.0f);
  EXPECT_FLOAT_EQ(pip.Peek_Light()->Get_Transform().Get_Translation().z, 27.0f);

  // Clearing empties the proxy and takes it out of the scene but keeps the proxy itself, which is
  // why it can still be asked below.
  pip.Clear_Avatar();
  EXPECT_EQ(pip.Peek_Model(), nullptr);
  EXPECT_EQ(pip.Peek_Proxy()->Peek_Render_Obj(), nullptr);
  EXPECT_EQ(pip.Peek_Proxy()->Peek_Scene(), nullptr);
  EXPECT_FALSE(View.Has_PIP_Scene(pip.Peek_Scene()));
  host->Release_Ref();
  ship->Release_Ref();
}
