#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/interface_scene.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/core/rinfo.h"
#include "engine/core/scene.h"
#include "engine/math/vector2.h"
#include "tests/app/Client/interface/drawn_objects.h"
#include "tests/support/report_capture.h"

namespace {


class Panel : public InterfaceClass {
 public:
  explicit Panel(ViewClass* view) : InterfaceClass(view) {}
};

TEST(UIView, ScreenToViewByCameraMode) {
  struct Case {
    unsigned Mode;
    float MinX, MaxY;
  };
  for (const Case& c : {Case{0, -320, 240}, Case{2, -320, 240}, Case{3, -320, 240}, Case{1, -1, 1}}) {
    UIViewClass view(nullptr, c.Mode);
    ASSERT_TRUE(view.Init());
    Vector2 out;
    view.Screen_To_View(Vector2(0, 0), &out);
    EXPECT_NEAR(out.x, c.MinX, 1e-3) << c.Mode;
    EXPECT_NEAR(out.y, c.MaxY, 1e-3) << c.Mode;
    view.Screen_To_View(Vector2(1, 1), &out);
    EXPECT_NEAR(out.x, -c.MinX, 1e-3) << c.Mode;
    EXPECT_NEAR(out.y, -c.MaxY, 1e-3) << c.Mode;
    ReportCapture reports;
    view.Screen_To_View(Vector2(0, 0), nullptr);
    EXPECT_EQ(reports.Count(), 1u);
  }
}

TEST(UIView, ScreensDrawInActivationOrderAndGuardsRestore) {
  Set_Interface_Pass_Hooks(InterfacePassHooks{&Test_Pass, nullptr});
  Drawn().clear();
  {
    UIViewClass view;
    ASSERT_TRUE(view.Init());
    auto* first = new Panel(&view);
    auto* second = new Panel(&view);
    auto* a = new Named("a");
    auto* b = new Named("b");
    first->Add_Render_Object(a);
    second->Add_Render_Object(b);
    first->Set_View(&view, true);
    second->Set_View(&view, true);
    InterfaceStaticSortList* list = static_cast<InterfaceSceneClass*>(view.Get_Interface_Scene())->Get_Sort_List();
    auto frame = [&] {
      list->Add_To_List(b, 5);
      list->Add_To_List(a, 5);
      list->Render_Interfaces(view.Get_Interface_Scene(), view.Get_Interface_Camera());
    };
    frame();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"a", "b"}));
    Drawn().clear();
    first->Deactivate();
    first->Activate();  // activated again: on top
    frame();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"b", "a"}));

    // Objects added while a guard is up belong to its interface; the guard restores the one before.
    list->Set_Current_Interface(second);
    auto* made = new Named("made");
    {
      LocalInterfaceSort sort(first);
      view.Get_Interface_Scene()->Add_Render_Object(made);
    }
    EXPECT_EQ(list->Find_Interface_Of(made), first);
    EXPECT_EQ(list->Set_Current_Interface(nullptr), second);

    // A guard from a render object makes the object's interface current and leaves the scene's
    // reference count as it found it.
    list->Set_Current_Interface(second);
    const int scene_refs = view.Get_Interface_Scene()->Num_Refs();
    {
      LocalInterfaceSort sort(made);
      EXPECT_EQ(list->Set_Current_Interface(first), first);
    }
    EXPECT_EQ(view.Get_Interface_Scene()->Num_Refs(), scene_refs);
    EXPECT_EQ(list->Set_Current_Interface(nullptr), second);
    view.Get_Interface_Scene()->Remove_Render_Object(made);
    made->Release_Ref();

    a->Release_Ref();
    b->Release_Ref();
    ReportCapture reports;
    first->Release_Ref();  // the view holds them until it shuts down
    second->Release_Ref();
    view.Shutdown();
    EXPECT_EQ(reports.Count(), 0u);
  }
  Set_Interface_Pass_Hooks(InterfacePassHooks{});
}

// A full-screen gadget that shows a model.
class ModelGadget : public RectGadgetClass {
 public:
  explicit ModelGadget(RenderObjClass* model) : RectGadgetClass(0, 0, 640, 480, 0xFFFFFFFF), Object(model) {}
  RenderObjClass* Get_Render_Object() override { return Object; }
  RenderObjClass* Object;
};

TEST(UIView, HighlightsOnAScreenCloneUnderItsInterfaceAndGiveTheSceneBack) {
  UIViewClass view;
  ASSERT_TRUE(view.Init());
  auto* first = new Panel(&view);
  auto* second = new Panel(&view);
  first->Set_View(&view, true);
  second->Set_View(&view, true);
  SceneClass* scene = view.Get_Interface_Scene();
  InterfaceStaticSortList* list = static_cast<InterfaceSceneClass*>(scene)->Get_Sort_List();
  auto* model = new MeshLikeModel;
  {
    LocalInterfaceSort sort(first);
    scene->Add_Render_Object(model);
  }
  list->Set_Current_Interface(second);
  const int scene_refs = scene->Num_Refs();
  ModelGadget* gadget = new ModelGadget(model);
  gadget->Set_State_Bits(GADGET_STATE_KEEP_FLASHING, true);
  for (int highlight = 0; highlight < 3; ++highlight) {
    gadget->Start_Flashing();
    ASSERT_TRUE(gadget->Has_Flash());
    int clones_of_first = 0;
    for (SceneIterator it(scene->Peek_Render_List()); !it.Is_Done(); it.Next()) {
      RenderObjClass* object = it.Current_Item();
      if (object != model && list->Find_Interface_Of(object) == first) ++clones_of_first;
    }
    EXPECT_EQ(clones_of_first, 1) << "the clone sorts with the screen of its model";
    EXPECT_EQ(scene->Num_Refs(), scene_refs) << "highlight " << highlight;
    gadget->Stop_Flashing();
    EXPECT_EQ(scene->Num_Refs(), scene_refs) << "highlight " << highlight;
  }
  EXPECT_EQ(list->Set_Current_Interface(nullptr), second) << "the screen current before is current again";
  Destroy_Gadget(gadget);
  scene->Remove_Render_Object(model);
  model->Release_Ref();
  first->Release_Ref();
  second->Release_Ref();
  view.Shutdown();
}

TEST(UIView, DirectRenderOfTheInterfaceSceneIsRefused) {
  auto* scene = new InterfaceSceneClass;
  auto* camera = new CameraClass;
  auto* obj = new Named("x");
  {
    LocalInterfaceSort sort(static_cast<SceneClass*>(scene), true);
    scene->Add_Render_Object(obj);
  }
  ReportCapture reports;
  Drawn().clear();
  RenderContextClass context(*camera);
  scene->Render(context);
  EXPECT_TRUE(reports.Contains("!InsideRenderWithPIPScenes"));
  EXPECT_TRUE(Drawn().empty());
  scene->Remove_Render_Object(obj);
  obj->Release_Ref();
  camera->Release_Ref();
  scene->Release_Ref();
}

// Init makes the view's own tooltip and dialog box; the dialog box is one of the view's interfaces and
// both go at shut-down. (The dialog and tooltip tests run them with their window file and fonts.)
TEST(UIView, InitMakesTheToolTipAndDialogBoxAndShutdownReleasesThem) {
  // The window file is read afresh, whatever an earlier test of this process left loaded.
  Set_Dynamic_Window_File(nullptr);
  ReportCapture reports;
  {
    UIViewClass view;
    ASSERT_TRUE(view.Init());
    ASSERT_NE(view.Get_Tool_Tip(), nullptr);
    InterfaceClass* dialog = view.Get_Dialog_Box();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dynamic_cast<DialogBoxClass*>(dialog), nullptr);
    EXPECT_EQ(view.Get_Interfaces().size(), 1u);
    EXPECT_EQ(view.Get_Interfaces().front(), dialog);
    view.Think();  // the tooltip's step runs with nothing under the mouse
    view.Shutdown();
    EXPECT_EQ(view.Get_Tool_Tip(), nullptr);
    EXPECT_EQ(view.Get_Dialog_Box(), nullptr);
  }
  // With no window file and no fonts here the parts are plain, and say why.
  EXPECT_TRUE(reports.Contains("\"dynawin.ini\" is missing or empty"));
}

}  // namespace
