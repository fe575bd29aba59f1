// The interface scene drawn by the engine on the recording device: screens back to front by sort level,
// picture-in-picture scenes between their levels, the top scene last.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/interface/interface_scene.h"
#include "engine/core/camera.h"
#include "engine/core/scene.h"
#include "tests/engine/core/core_test_util.h"
#include "tests/support/report_capture.h"

namespace {

std::vector<std::string> Order;

// Parks itself in the static sort list at its level while the scene renders, and is drawn from there.
class Piece : public coretest::TestObj {
 public:
  Piece(const char* name, int level) : TestObj(name), Level(level) {}
  void Render(RenderContextClass&) override {
    if (QF3D::Are_Static_Sort_Lists_Enabled() && Level > 0) {
      QF3D::Add_To_Static_Sort_List(this, static_cast<unsigned>(Level));
      return;
    }
    Order.push_back(Name);
  }
  int Get_Sort_Level() const override { return Level; }
  int Level;
};

class Panel : public InterfaceClass {
 public:
  explicit Panel(ViewClass* view) : InterfaceClass(view) {}
};

class InterfaceSceneRender : public coretest::RecordingEngine {};

TEST_F(InterfaceSceneRender, ScreensThenPictureInPictureThenTopScene) {
  QF3D::Enable_Static_Sort_Lists(true);
  Order.clear();
  ReportCapture reports;
  {
    UIViewClass view;
    ASSERT_TRUE(view.Init());
    reports.Clear();  // the view's dialog box and tooltip find no window file or fonts here
    auto* back = new Panel(&view);
    auto* front = new Panel(&view);
    Piece* parts[] = {new Piece("back-low", 2), new Piece("back-high", 9), new Piece("front-12", 12),
                      new Piece("front-7", 7), new Piece("front-5", 5)};
    back->Add_Render_Object(parts[0]);
    back->Add_Render_Object(parts[1]);
    for (int i = 2; i < 5; ++i) front->Add_Render_Object(parts[i]);
    back->Set_View(&view, true);
    front->Set_View(&view, true);

    // A preview scene of the front screen between its levels 12 and 7.
    SceneClass* preview = new SceneClass;
    CameraClass* preview_camera = new CameraClass;
    Piece* previewed = new Piece("preview", 0);
    preview->Add_Render_Object(previewed);
    {
      LocalInterfaceSort sort(front);
      ASSERT_TRUE(view.Add_PIP_Scene(preview, preview_camera, 500.0f, 10));
    }
    Piece* top = new Piece("top", 0);
    view.Get_Top_Scene()->Add_Render_Object(top);

    coretest::Log()->Clear();
    view.Render(true);
    EXPECT_EQ(Order, (std::vector<std::string>{"back-high", "back-low", "front-12", "preview", "front-7", "front-5",
                                               "top"}));
    EXPECT_EQ(coretest::Calls("Present").size(), 1u);

    EXPECT_TRUE(view.Remove_PIP_Scene(preview));
    view.Get_Top_Scene()->Remove_Render_Object(top);
    preview->Remove_Render_Object(previewed);
    for (RenderObjClass* o : {static_cast<RenderObjClass*>(top), static_cast<RenderObjClass*>(previewed)}) o->Release_Ref();
    for (Piece* p : parts) p->Release_Ref();
    preview->Release_Ref();
    preview_camera->Release_Ref();
    back->Release_Ref();
    front->Release_Ref();
    view.Shutdown();
  }
  EXPECT_EQ(reports.Count(), 0u) << (reports.Count() ? ReportCapture::Texts()[0] : "");
  QF3D::Enable_Static_Sort_Lists(false);
}

}  // namespace
