// The dialog panel base: one model and one use of its screen-text file per window, a gadget per call,
// hanging on another model's bone, and closing through PendingClose with one release by the owner.

#include <gtest/gtest.h>

#include "app/Client/hud/gd_toggle.h"
#include "app/Client/hud/mesh_interface.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/social/ui_chat_panel_base.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

using uitest::TestModel;

// A host that records its container link the way hierarchy models do.
class HostModel : public TestModel {
 public:
  // Later checks rely on "hang" being bone index 1 and on its x of 5.
  HostModel() : TestModel("host") { Add_Bone("hang", Vector3(5, 6, 0)); }
  using TestModel::Attach_To_Bone;
  // The container link is what Detach_From_Bone compares with the host it is given, so it has to
  // be set here and cleared in Remove_Sub_Object.
  bool Attach_To_Bone(RenderObjClass* object, int bone) override {
    object->Set_Container(this);
    return TestModel::Attach_To_Bone(object, bone);
  }
  bool Remove_Sub_Object(RenderObjClass* object) override {
    object->Set_Container(nullptr);
    return TestModel::Remove_Sub_Object(object);
  }
};

class Dialog : public ChatPanelBaseClass {
 public:
  explicit Dialog(bool* gone = nullptr) : ChatPanelBaseClass(nullptr), Gone(gone) {}
  void Close() { Close_Self(); }
  // The flag lives outside the object, so a test can learn of the destruction without touching
  // freed memory. It must outlive the dialog.
  ~Dialog() override {
    if (Gone != nullptr) *Gone = true;
  }
  bool* Gone;
};

class DialogPanel : public uitest::UIModelFixture {
 protected:
  // The order matters: the loader is built on the database. Each object is also installed as its
  // class's global instance, which is how the panel under test reaches them without being handed
  // any.
  void SetUp() override {
    UIModelFixture::SetUp();
    Folder.Write_Text("cht01.ini", "[STR-1]\nStringID=LABEL_EXIT\nString=Exit\n");
    Database = new FontDatabaseClass;
    FontDatabaseClass::Set_Instance(Database);
    Loader = new FontIniLoaderClass(*Database);
    FontIniLoaderClass::Set_Instance(Loader);
    Fonts = new FontManagerClass;
    FontManagerClass::Set_Instance(Fonts);
    Add_Model("cht01", [this] {
      // Each part's creating reference is released once the model has taken the part, so the parts
      // live and die with the model.
      auto* model = new TestModel("cht01");
      for (const char* part : {"exit", "check"}) {
        auto* sub = new TestModel(part);
        model->Add_Sub_Object(sub);
        sub->Release_Ref();
      }
      ++Made;
      return model;
    });
    Reports.Clear();
  }
  // Runs in the reverse order of SetUp. Each global instance is cleared before its object is
  // deleted, so no lookup can reach a dead object, and the loader goes before the database it
  // refers to.
  void TearDown() override {
    FontManagerClass::Set_Instance(nullptr);
    delete Fonts;
    FontIniLoaderClass::Set_Instance(nullptr);
    delete Loader;
    FontDatabaseClass::Set_Instance(nullptr);
    delete Database;
    UIModelFixture::TearDown();
  }
  TempFolder Folder;
  FontDatabaseClass* Database = nullptr;
  FontIniLoaderClass* Loader = nullptr;
  FontManagerClass* Fonts = nullptr;
  ReportCapture Reports;
  int Made = 0;
};

}  // namespace

TEST_F(DialogPanel, OneModelAndOneUseOfItsTextsPerWindow) {
  auto* dialog = new Dialog;
  ASSERT_TRUE(dialog->Load_Mesh("cht01", "cht01.ini"));
  RenderObjClass* first = dialog->Peek_Mesh();
  // The extra reference keeps the first model alive after the dialog drops it, so its count and
  // text set can still be queried. It also keeps the address from being reused, which makes the
  // later comparison of pointers a real proof of a new model.
  first->Add_Ref();
  EXPECT_EQ(Loader->Get_User_Count("cht01.ini"), 1);
  EXPECT_NE(Fonts->Find_Text_Set(first), nullptr);
  // A second load replaces and releases the first model and keeps one use.
  ASSERT_TRUE(dialog->Load_Mesh("cht01", "cht01.ini"));
  EXPECT_NE(dialog->Peek_Mesh(), first);
  EXPECT_EQ(first->Num_Refs(), 1);  // only the test's reference is left
  EXPECT_EQ(Fonts->Find_Text_Set(first), nullptr);
  EXPECT_EQ(Loader->Get_User_Count("cht01.ini"), 1);
  first->Release_Ref();
  RenderObjClass* mesh = dialog->Peek_Mesh();
  // Same method as above: holding the mesh past the dialog's end shows that the dialog gave back
  // its model reference, its text set and its use of the ini file.
  mesh->Add_Ref();
  dialog->Release_Ref();
  EXPECT_EQ(Loader->Get_User_Count("cht01.ini"), 0);
  EXPECT_EQ(Fonts->Find_Text_Set(mesh), nullptr);
  EXPECT_EQ(mesh->Num_Refs(), 1);
  mesh->Release_Ref();

  auto* missing = new Dialog;
  // A failed load must not leave a use of the ini file behind, even though the file itself exists.
  EXPECT_FALSE(missing->Load_Mesh("nothing", "cht01.ini"));
  EXPECT_TRUE(Reports.Contains("!InterfaceMesh"));
  EXPECT_EQ(Loader->Get_User_Count("cht01.ini"), 0);
  EXPECT_EQ(missing->Add_Button(1, "exit", nullptr), nullptr);  // no model, no gadgets
  missing->Release_Ref();
}

TEST_F(DialogPanel, GadgetHelpersBuildOnTheNamedPartsOrReport) {
  UITestView view;
  auto* dialog = new Dialog;
  // A null ini name is allowed: the model loads and the layout name stays empty.
  ASSERT_TRUE(dialog->Load_Mesh("cht01", nullptr));
  EXPECT_TRUE(dialog->Get_Layout_Ini_Name().empty());
  SubObjectButtonClass* exit = dialog->Add_Button(1, "exit", nullptr);
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->Get_Event_Mask(), 85u);
  EXPECT_EQ(dialog->Peek_Gadget_Of(1), exit);
  EXPECT_STREQ(exit->Peek_Render_Object()->Get_Name(), "exit");

  struct Bad {
    const char* name;
    const char* report;
  } bad[] = {{"nope", "!robj"}, {"", "!bttn_name || !*bttn_name"}, {nullptr, "!bttn_name || !*bttn_name"}};
  for (const Bad& b : bad) {
    // Cleared on each pass, because the empty and the null name share one report text and the
    // earlier one would otherwise satisfy the later check.
    Reports.Clear();
    EXPECT_EQ(dialog->Add_Button(2, b.name, nullptr), nullptr);
    EXPECT_EQ(dialog->Add_Toggle(3, b.name, nullptr), nullptr);
    EXPECT_TRUE(Reports.Contains(b.report)) << b.report;
  }
  // A refused helper call registers nothing under its id, so the lookup finds no half-made gadget.
  EXPECT_EQ(dialog->Peek_Gadget_Of(2), nullptr);
  EXPECT_EQ(dialog->Peek_Gadget_Of(3), nullptr);

  ToggleButtonClass* check = dialog->Add_Toggle(4, "check", nullptr);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->Get_Sort_Order(), -1);
  GadgetSlider* slider = dialog->Add_Slider(5);
  EXPECT_EQ(dialog->Peek_Gadget_Of(5), slider);
  GadgetClass* back = dialog->Add_Background(false, Vector3(0, 0, 0));
  EXPECT_EQ(back->Get_Sort_Order(), 1000);
  // The first argument picks the kind of background: false gives a gadget that is not a
  // UIBackRectGadgetClass, true gives one that keeps the vector as its offset.
  EXPECT_EQ(dynamic_cast<UIBackRectGadgetClass*>(back), nullptr);
  auto* drag = dynamic_cast<UIBackRectGadgetClass*>(dialog->Add_Background(true, Vector3(4, 2, 0)));
  ASSERT_NE(drag, nullptr);
  EXPECT_FLOAT_EQ(drag->Get_Offset().x, 4);

  // Activated, the model goes into the interface scene with the window.
  dialog->Set_View(&view, true);
  EXPECT_EQ(dialog->Peek_Mesh()->Peek_Scene(), view.Scene);
  dialog->Set_View(nullptr, false);
  dialog->Release_Ref();
}

TEST_F(DialogPanel, HangsOnAHostsBoneAndComesBackOnlyFromThatHost) {
  UITestView view;
  auto* host = new HostModel;
  auto* other = new HostModel;
  auto* dialog = new Dialog;
  ASSERT_TRUE(dialog->Load_Mesh("cht01", nullptr));
  RenderObjClass* mesh = dialog->Peek_Mesh();

  // Three refused attachments in a row: no host, an empty bone name and an unknown bone. Each is
  // reported, and the mesh must stay without a container so that the window can still show it by
  // itself.
  dialog->Attach_To_Bone(nullptr, "hang");
  EXPECT_TRUE(Reports.Contains("!robj"));
  dialog->Attach_To_Bone(host, "");
  EXPECT_TRUE(Reports.Contains("!bone_name || !*bone_name"));
  dialog->Attach_To_Bone(host, "no_such_bone");
  EXPECT_TRUE(Reports.Contains("bone_idx"));
  EXPECT_EQ(mesh->Get_Container(), nullptr);
  dialog->Set_View(&view, true);
  EXPECT_EQ(mesh->Peek_Scene(), view.Scene);  // still the window's own
  dialog->Set_View(nullptr, false);

  dialog->Attach_To_Bone(host, "hang");
  EXPECT_EQ(mesh->Get_Container(), host);
  // The mesh has taken the bone's position, whose x is 5.
  EXPECT_FLOAT_EQ(mesh->Get_Transform().Get_Translation().x, 5);
  Reports.Clear();
  // Naming the wrong host is reported and changes nothing, so the mesh stays on the host that
  // really holds it.
  dialog->Detach_From_Bone(other);
  EXPECT_TRUE(Reports.Contains("robj.Peek() != InterfaceMesh->Get_Container()"));
  EXPECT_EQ(mesh->Get_Container(), host);
  dialog->Detach_From_Bone(host);
  EXPECT_EQ(mesh->Get_Container(), nullptr);
  // Once detached, the mesh is the window's own again and enters the view's scene on activation.
  dialog->Set_View(&view, true);
  EXPECT_EQ(mesh->Peek_Scene(), view.Scene);
  dialog->Set_View(nullptr, false);

  // A window destroyed while it hangs leaves its host.
  dialog->Attach_To_Bone(host, "hang");
  EXPECT_EQ(host->Get_Num_Sub_Objects_On_Bone(1), 1);
  // The host outlives the dialog here, so its bone can be asked whether the dialog's end took the
  // mesh off it.
  dialog->Release_Ref();
  EXPECT_EQ(host->Get_Num_Sub_Objects_On_Bone(1), 0);
  host->Release_Ref();
  other->Release_Ref();
}

TEST_F(DialogPanel, ClosingTwiceInAFrameIsReleasedOnceAndShowingAgainStartsOpen) {
  UITestView view;
  bool gone = false;
  auto* dialog = new Dialog(&gone);
  ASSERT_TRUE(dialog->Load_Mesh("cht01", nullptr));
  dialog->Set_View(&view, true);
  dialog->Close();
  EXPECT_FALSE(dialog->Is_Active());
  // Closing only deactivates the window and marks it; the object stays valid until its owner calls
  // Release_If_Closed.
  EXPECT_EQ(dialog->Get_Pending_Close(), 1);
  dialog->Activate();  // shown again: open
  EXPECT_EQ(dialog->Get_Pending_Close(), 0);
  dialog->Close();
  dialog->Close();
  // The second Close leaves the mark at 1 and does not count up to 2, so the owner has one release
  // to make.
  EXPECT_EQ(dialog->Get_Pending_Close(), 1);

  // The owner's next update.
  ChatPanelBaseClass* owned = dialog;
  // The pointer is passed by reference and comes back null, which makes the repeated call below
  // harmless: it finds no window and returns false.
  EXPECT_TRUE(Release_If_Closed(owned));
  EXPECT_EQ(owned, nullptr);
  EXPECT_TRUE(gone);
  EXPECT_FALSE(Release_If_Closed(owned));
  EXPECT_EQ(view.Get_Interfaces().size(), 0u);
}
