// The main view's world: objects in and out of the world scene by kind, the default backdrops of the
// modes, a mode change that empties the world scene, the land loaded once, and the shut-down's release.

#include <gtest/gtest.h>

#include "app/Client/views/mainview_windows.h"
#include "app/Client/world/backint.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/debrsint.h"
#include "app/Client/world/zltscene.h"
#include "engine/core/nullobj.h"
#include "engine/core/scene.h"
#include "mainview_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using mainviewtest::MainViewTest;

bool In_Scene(const RenderObjClass* object, const SceneClass* scene) { return object->Peek_Scene() == scene; }

TEST_F(MainViewTest, ObjectsOfKinds28And29StayOutOfTheWorldScene) {
  Start(false);
  struct Case {
    int Kind;
    bool InWorld;
  };
  for (const Case c : {Case{0, true}, Case{2, true}, Case{28, false}, Case{29, false}}) {
    ClientObjectClass object(Session->Get_Object_Session(), c.Kind, 100 + c.Kind);
    auto* robj = new NullRenderObjClass;
    object.Set_Render_Obj(robj, 0, 1.0f);
    Matrix3x4 moved = Matrix3x4::Identity;
    moved[0][3] = 5.0f;
    robj->Set_Transform(moved);
    View->Add_Object(&object);
    EXPECT_EQ(In_Scene(robj, View->Get_World_Scene()), c.InWorld) << "kind " << c.Kind;
    EXPECT_EQ(robj->Get_User_Data(), &object) << "kind " << c.Kind;
    EXPECT_EQ(robj->Get_Transform().Get_Translation().x, 0.0f) << "kind " << c.Kind;
    View->Remove_Object(&object);
    EXPECT_EQ(robj->Peek_Scene(), nullptr) << "kind " << c.Kind;
    robj->Release_Ref();
  }
  ReportCapture reports;
  View->Add_Object(nullptr);
  View->Remove_Object(nullptr);
  EXPECT_TRUE(reports.Has("object"));
}

TEST_F(MainViewTest, ChangingModeEmptiesTheWorldSceneAndKeepsTheWindowsOfEqualModes) {
  Start(false);
  auto* robj = new NullRenderObjClass;
  View->Get_World_Scene()->Add_Render_Object(robj);
  Session->Set_Mode(MainView::MODE_SPACE);
  View->Change_Mode(0, 0);
  EXPECT_EQ(robj->Peek_Scene(), nullptr);
  EXPECT_TRUE(View->Peek_Debris_Interface()->Is_Active()) << "the debris field comes back after the emptying";
  // Into a planet: the debris field goes; back to space it returns.
  Session->Set_Mode(MainView::MODE_PLANET);
  View->Change_Mode(0, 1);
  EXPECT_FALSE(View->Peek_Debris_Interface()->Is_Active());
  Session->Set_Mode(MainView::MODE_SPACE);
  View->Change_Mode(1, 0);
  EXPECT_TRUE(View->Peek_Debris_Interface()->Is_Active());
  // A session whose mode disagrees is reported and the change goes on.
  ReportCapture reports;
  View->Change_Mode(0, 5);
  EXPECT_TRUE(reports.Has("Get_Client()->Get_Mode() == newmode"));
  robj->Release_Ref();
}

TEST_F(MainViewTest, MissingLandOrSettingsAreReportedAndTheViewGoesOn) {
  ReportCapture reports;
  Start(false);
  EXPECT_TRUE(reports.Has("settings_ini.Is_Loaded()"));
  EXPECT_EQ(View->Peek_Debris_Interface()->Get_Field_Count(), 0);
  View->Load_Land(42);
  EXPECT_TRUE(reports.Has("NULL==Land"));
  EXPECT_EQ(View->Peek_Land(), nullptr);
  View->Remove_Land();
  Session->Set_Mode(MainView::MODE_PLANET);
  EXPECT_EQ(View->Render_Frame(), 0) << "a planet frame without terrain still draws";
}

TEST_F(MainViewTest, TheUITestSetLeavesEveryWindowOffWithoutItsSwitch) {
  Start(false);
  View->Show_UI_Test();
  // The start-up gives the view its interface test loader; without "-UITEST" it stays off.
  ASSERT_NE(View->Peek_Windows().UITest, nullptr);
  EXPECT_FALSE(View->Peek_Windows().UITest->Is_Active());
  // The backdrop and debris layers are the view's own and stay on.
  EXPECT_TRUE(View->Peek_Background()->Is_Active());
}

TEST_F(MainViewTest, ADeletedViewWithoutShutDownLetsGoOfItsScenes) {
  Start(false);
  SceneClass* world = View->Get_World_Scene();
  world->Add_Ref();
  delete View;
  View = nullptr;
  EXPECT_EQ(world->Num_Refs(), 1) << "only the test's reference is left";
  world->Release_Ref();
}

}  // namespace
