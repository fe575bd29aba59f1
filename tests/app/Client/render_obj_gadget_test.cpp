/*
 * Drives the gadgets that stand for 3D objects on the screen, with plain functions hooked in where
 * mesh work would be done. The colour hook stores a value in the mesh it is given and the pick
 * hook looks only at x, so a test sets a gadget's state or queues input and then reads the mesh.
 * The hooks and the sticky gadgets are global, so the fixture resets both after a test. The tests
 * hold their own references to their meshes, to look at them after the gadget has let go.
 */
#include "app/Client/render_obj_gadget.h"

#include <gtest/gtest.h>

#include "app/Client/gadget_list_manager.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/mesh/matinfo.h"
#include "tests/app/input/input_fixture.h"
#include "tests/support/report_capture.h"

namespace {

// A mesh whose emissive colour the test hooks record.
class Mesh : public RenderObjClass {
 public:
  void Render(RenderContextClass&) override {}
  ~Mesh() override { Info->Release_Ref(); }
  // Hands out a counted reference, so the caller has to release it; the mesh keeps its own until
  // the destructor.
  MaterialInfoClass* Get_Material_Info() override {
    Info->Add_Ref();
    return Info;
  }
  MaterialInfoClass* Info = new MaterialInfoClass();
  float Emissive = 1.0f;
};

// Keeps red alone, which is enough to tell a dimmed 0.35 from the full 1.0. The cast holds only
// for Mesh, so no other kind of object may reach this hook.
bool Record_Emissive(RenderObjClass* mesh, float r, float, float) {
  static_cast<Mesh*>(mesh)->Emissive = r;
  return true;
}
// The left half of the screen shows the object.
bool Pick_Left_Half(RenderObjClass*, float x, float, SceneClass*, CameraClass*) { return x < 0.5f; }

class RenderObjGadgetTest : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    RenderObjMeshHooks hooks;
    hooks.Set_Emissive = &Record_Emissive;
    hooks.Pick = &Pick_Left_Half;
    Set_Render_Obj_Mesh_Hooks(hooks);
  }
  void TearDown() override {
    Set_Render_Obj_Mesh_Hooks(RenderObjMeshHooks{});
    Scene->Release_Ref();
    Camera->Release_Ref();
    // The sticky pointers outlive the test, and one left set would point the next test at a
    // destroyed gadget.
    GadgetClass::Left_Sticky() = GadgetClass::Right_Sticky() = nullptr;
    InputFixture::TearDown();
  }
  SceneClass* Scene = new SceneClass;
  CameraClass* Camera = new CameraClass;
};

// Lets a unique_ptr end a gadget through Destroy_Gadget instead of a plain delete.
struct Deleter {
  void operator()(GadgetClass* g) const { Destroy_Gadget(g); }
};

TEST_F(RenderObjGadgetTest, ReplacedObjectTakesOverTheLookAndTheOldOneIsRestored) {
  Mesh* old_mesh = new Mesh;
  Mesh* new_mesh = new Mesh;
  {
    std::unique_ptr<RenderObjGadgetClass, Deleter> g(new RenderObjGadgetClass(old_mesh, LayerClass(Scene, Camera), 0xFFFF));
    g->Add_To_Scene();
    g->Highlight();
    g->Set_Hidden(true);
    EXPECT_FLOAT_EQ(old_mesh->Emissive, 0.35f);
    // The gadget is highlighted, hidden and in the scene at this point, so the swap has three
    // things to undo on the old mesh and to apply to the new one.
    g->Set_Render_Object(new_mesh);
    EXPECT_FLOAT_EQ(old_mesh->Emissive, 1.0f);
    EXPECT_FALSE(old_mesh->Is_Hidden());
    EXPECT_EQ(old_mesh->Peek_Scene(), nullptr);
    EXPECT_FLOAT_EQ(new_mesh->Emissive, 0.35f);
    EXPECT_TRUE(new_mesh->Is_Hidden());
    EXPECT_EQ(new_mesh->Peek_Scene(), Scene);
  }
  EXPECT_EQ(new_mesh->Peek_Scene(), nullptr) << "destruction takes the object out";
  EXPECT_FLOAT_EQ(new_mesh->Emissive, 1.0f);
  old_mesh->Release_Ref();
  new_mesh->Release_Ref();
}

TEST_F(RenderObjGadgetTest, NoFlashKeepsColoursButNotVisibility) {
  Mesh* mesh = new Mesh;
  std::unique_ptr<RenderObjGadgetClass, Deleter> g(new RenderObjGadgetClass(mesh, 0xFFFF));
  // With this bit set, neither the highlight nor the colour reaches the hook, so Emissive keeps
  // its initial 1.0.
  g->Set_State_Bits(GADGET_STATE_NO_FLASH, true);
  g->Highlight();
  g->Set_Color(0.2f, 0.2f, 0.2f);
  EXPECT_FLOAT_EQ(mesh->Emissive, 1.0f);
  g->Set_Hidden(true);
  EXPECT_TRUE(mesh->Is_Hidden());
  // The gadget only withholds the object here: switching the reporting on again returns the same
  // mesh.
  g->Set_Reports_Position(false);
  EXPECT_EQ(g->Get_Render_Object(), nullptr);
  g->Set_Reports_Position(true);
  EXPECT_EQ(g->Get_Render_Object(), mesh);
  mesh->Release_Ref();
}

TEST_F(RenderObjGadgetTest, ButtonKeepsTheCaptureUntilTheReleaseComesBack) {
  GadgetListManager manager;
  Mesh* mesh = new Mesh;
  auto* button = new MeshButtonGadgetClass(mesh, LayerClass(Scene, Camera), GADGET_LEFT_PRESS | GADGET_LEFT_RELEASE,
                                           MeshButtonGadgetClass::PRESSED_LOOK);
  button->Add_To_Manager(&manager, 1);
  EXPECT_EQ(mesh->Peek_Scene(), Scene) << "joining a manager puts the object into the layer's scene";
  // Flags of 0 make a press. Only x decides a hit: 0.25 lies on the object and 0.9 beside it.
  auto queue = [](uint16_t flags, float x) {
    InputEvent e;
    e.Code = 1;
    e.Flags = flags;
    e.X = x;
    e.Y = 0.5f;
    Input_Get_Queue()->Add_Event(e);
  };
  queue(0, 0.25f);
  EXPECT_EQ(Process_Interface_Input(&manager).Code, button->Get_Code());
  EXPECT_EQ(GadgetClass::Left_Sticky(), button);
  EXPECT_FLOAT_EQ(mesh->Emissive, 0.35f) << "pressed look";
  // The pick fails at 0.9, so the release can reach the button only through the capture taken by
  // the press.
  queue(INPUT_FLAG_RELEASE, 0.9f);  // released outside
  EXPECT_EQ(Process_Interface_Input(&manager).Code, button->Get_Code()) << "fires once more";
  EXPECT_EQ(GadgetClass::Left_Sticky(), nullptr);
  EXPECT_FLOAT_EQ(mesh->Emissive, 1.0f);
  // With nothing hit, the event's own code 1 comes back in place of the button's code.
  queue(0, 0.9f);
  EXPECT_EQ(Process_Interface_Input(&manager).Code, 1) << "outside the object nothing is hit";
  button->Set_Enabled(false);
  queue(0, 0.25f);
  EXPECT_EQ(Process_Interface_Input(&manager).Code, 1) << "a disabled button takes nothing";
  button->Remove_From_Manager(&manager);
  EXPECT_EQ(mesh->Peek_Scene(), nullptr);
  Destroy_Gadget(button);
  mesh->Release_Ref();
}

TEST_F(RenderObjGadgetTest, DisabledLookAndHiding) {
  Mesh* mesh = new Mesh;
  std::unique_ptr<MeshButtonGadgetClass, Deleter> b(new MeshButtonGadgetClass(
      mesh, 0xFFFF, MeshButtonGadgetClass::DISABLED_LOOK | MeshButtonGadgetClass::HIDE_WHEN_DISABLED));
  b->Set_Enabled(false);
  EXPECT_FLOAT_EQ(mesh->Emissive, 0.35f);
  EXPECT_TRUE(mesh->Is_Hidden());
  b->Set_Enabled(true);
  EXPECT_FLOAT_EQ(mesh->Emissive, 1.0f);
  EXPECT_FALSE(mesh->Is_Hidden());
  ReportCapture reports;
  std::unique_ptr<RenderObjGadgetClass, Deleter> empty(new RenderObjGadgetClass(nullptr, 0xFFFF));
  float c[3], e[3];
  empty->Get_Bounding_Box(c, e);
  EXPECT_TRUE(reports.Contains("RObj"));
  // The pick hook ignores its object and would accept x = 0.1, so the refusal has to come from the
  // gadget having no object.
  EXPECT_FALSE(empty->Hit_Test(0.1f, 0.1f));
  mesh->Release_Ref();
}

TEST_F(RenderObjGadgetTest, ButtonRowHidesAndDestroysItsButtons) {
  ButtonRow row(7);
  Mesh* model = new Mesh;
  row.Gadgets[2] = new MeshButtonGadgetClass(nullptr, 0xFFFF, 0);
  row.Models[2] = model;
  row.Hide(true);
  EXPECT_FALSE(row.Gadgets[2]->Is_Enabled());
  EXPECT_TRUE(model->Is_Hidden());
  row.Hide(false);
  EXPECT_EQ(row.Current, -1);
  // Destroy gives up the row's reference; this second one keeps the model alive until the test's
  // own release.
  model->Add_Ref();
  row.Destroy();
  EXPECT_EQ(row.Gadgets[2], nullptr);
  EXPECT_EQ(row.Models[2], nullptr);
  model->Release_Ref();
}

TEST_F(RenderObjGadgetTest, SubObjectGadgetsLeaveTheModelWhereItIs) {
  GadgetListManager manager;
  Mesh* part = new Mesh;
  // The test puts the part into the scene itself, so neither leaving the manager nor destroying
  // the gadget may take it out.
  Scene->Add_Render_Object(part);
  auto* g = new SubObjectGadgetClass(part, LayerClass(Scene, Camera), 0xFFFF);
  g->Add_To_Manager(&manager, 1);
  g->Remove_From_Manager(&manager);
  EXPECT_EQ(part->Peek_Scene(), Scene);
  Destroy_Gadget(g);
  EXPECT_EQ(part->Peek_Scene(), Scene);
  part->Remove();
  part->Release_Ref();
  ReportCapture reports;
  Mesh model;
  // The model is on the stack, so the extra reference keeps a release by the button from bringing
  // the count to zero and deleting it.
  model.Add_Ref();
  // The model has no sub-objects, so the lookup fails: the button is still built, without an
  // object, and the report carries the name.
  auto* missing = new SubObjectButtonClass(&model, "B_OK", 0xFFFF, 0);
  EXPECT_EQ(missing->Peek_Render_Object(), nullptr);
  EXPECT_TRUE(reports.Contains("B_OK"));
  Destroy_Gadget(missing);
}

}  // namespace
