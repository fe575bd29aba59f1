/*
 * Drives a combo box through a hidden window and a test model, from the mouse message to the
 * commands its owner receives. Make builds the combo on the screen model's bone, Click and Pump
 * carry mouse messages through the window into the view, and Run_Until_Resting plays the frames in
 * which the list opens or closes. Some steps call Handle_Command directly instead: 1 to open the
 * list, 2 for the slider, 5 for a row. The tests then read the combo's state, its texts and the
 * owner's recorded commands.
 */
#include "app/Client/interface/combo_box.h"

#include <gtest/gtest.h>

#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/gd_slider.h"
#include "engine/core/scene.h"
#include "tests/app/Client/interface/text_object_util.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/app/input/input_fixture.h"

using namespace uitest;

namespace {

using TestView = UITestView;

// The screen that owns the combo box: it notes the commands it is sent.
class OwnerScreen : public InterfaceClass {
 public:
  explicit OwnerScreen(ViewClass* view) : InterfaceClass(view) {}
  bool Handle_Command(uint32_t command) override {
    Commands.push_back(command);
    return true;
  }
  // Kept in order of arrival, so that tests can check the sequence and that no command came twice.
  std::vector<uint32_t> Commands;
};

constexpr uint32_t SELECT = 700;
constexpr uint32_t OPEN_CLOSE = 701;

// A combo model: the text field from x -100 to 100 at y 100, rows 20 units apart below it starting
// at y 80, a vertical slider track at x 110 beside the rows.
RenderObjClass* Make_Combo_Model(int rows) {
  auto* model = new TestModel("Combo00");
  model->Add_Bone("TEXTFIELD00", Vector3(-100, 100, 0));
  model->Add_Bone("TEXTFIELD01", Vector3(100, 100, 0));
  for (int n = 1; n <= rows; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "TBONE%02d", n);
    // Row n is at 100 - 20n: 80, 60 and 40 for three rows. The bones count from TBONE01, while
    // Peek_Row counts from 0.
    model->Add_Bone(name, Vector3(-100, 100.0f - 20.0f * float(n), 0));
  }
  model->Add_Bone("slider_00_min", Vector3(110, 90, 0));
  model->Add_Bone("slider_00_max", Vector3(110, 90.0f - 20.0f * float(rows), 0));
  for (const char* part : {"DROP_DOWN00", "ARROWBOX00"}) {
    auto* sub = new TestModel(part);
    model->Add_Sub_Object(sub);
    // Gives up the creating reference only; the model holds the part from here on.
    sub->Release_Ref();
  }
  return model;
}

class ComboBoxTest : public textobj::TextObjectTest {
 protected:
  void SetUp() override {
    TextObjectTest::SetUp();
    Folder.Write_Text("fc_combobox.ini", "[STR-0]\nStringID=Combobox_Default\nFontType=space6\nColor=WHITE\nAltColor=RED\n");
    Loader = std::make_unique<FontIniLoaderClass>(*Database);
    FontIniLoaderClass::Set_Instance(Loader.get());
    Models = std::make_unique<UIAssetScope>();
    Models->Add_Anim("Combo00.Combo00-1", 10, 30.0f);
    Models->Add_Anim("Combo00.Combo00-2", 10, 30.0f);
    Models->Add_Anim("slider_vert.slider_vert-1", 200, 30.0f);
    for (const char* name : {"slider_vert", "slider_up", "slider_dn"}) {
      Models->Add_Model(name, [name] {
        auto* part = new TestModel(name);
        part->Extent = Vector3(4, 4, 1);
        return part;
      });
    }
    // The factory reads RowBones when the model is made, not here, so a test can change it before
    // calling Make.
    Models->Add_Model("Combo00", [this] { return Make_Combo_Model(RowBones); });
    Window = Start_Input_On_Hidden_Window();
    ASSERT_NE(Window, nullptr);
    plat::window::Set_Client_Size(640, 480);
    View = std::make_unique<TestView>();
    Owner = new OwnerScreen(View.get());
    Owner->Set_View(View.get(), true);
    Screen = new TestModel("SCREEN");
    // At the origin, so that the combo model's coordinates are also the layout positions given to
    // Click.
    Screen->Add_Bone("COMBO", Vector3(0, 0, 0));
    View->Scene->Add_Render_Object(Screen);
  }
  void TearDown() override {
    // The combo goes before the owner and the screen model it was built with, and the view is
    // destroyed after all three have left it.
    if (Combo != nullptr) {
      Combo->Set_View(nullptr, false);
      Combo->Release_Ref();
    }
    Owner->Set_View(nullptr, false);
    Owner->Release_Ref();
    Screen->Remove();
    Screen->Release_Ref();
    View.reset();
    // The topmost gadget is shared between tests; cleared, it cannot point at a gadget of this
    // one.
    GadgetClass::Topmost() = nullptr;
    Input_Shutdown();
    plat::window::Close_Main_Window();
    Models.reset();
    // The instance was set from a plain pointer to Loader, so it is cleared before Loader is
    // destroyed.
    FontIniLoaderClass::Set_Instance(nullptr);
    Loader.reset();
    TextObjectTest::TearDown();
  }

  ComboBoxClass* Make(int max_rows) {
    Combo = new ComboBoxClass(Owner, nullptr, Screen, "COMBO", SELECT, OPEN_CLOSE, 0, max_rows, "");
    return Combo;
  }
  // A click at a layout position, through the window and the view's input step.
  void Click(float x, float y) {
    // Layout positions have their origin in the middle of the 640 x 480 client area with y
    // upwards; pixels start at the top left with y downwards. (-90, 100) becomes pixel (230, 140).
    const int px = int(x + 320.0f), py = int(240.0f - y);
    plat::window::Post_Mouse_Button(1, true, px, py);
    plat::window::Post_Mouse_Button(1, false, px, py);
    Pump();
  }
  void Pump() {
    // Works in two stages: dispatching the window messages produces the input events, then the
    // view handles events until none is left. Without a call to this, a posted mouse button does
    // not reach the combo.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    InputEvent e;
    while (Input_Peek_Event(e)) Process_View_Input(View.get());
  }
  // Frames of ms milliseconds until the list rests (or a limit of frames).
  int Run_Until_Resting(uint32_t ms) {
    // The state is looked at after Update, so at least one frame is played. The limit keeps a list
    // that does not come to rest from hanging the test.
    int frames = 0;
    do {
      UIAssetScope::Frame(ms);
      Combo->Update();
      ++frames;
    } while ((Combo->Get_State() == ComboBoxClass::OPENING || Combo->Get_State() == ComboBoxClass::CLOSING) &&
             frames < 100);
    return frames;
  }

  std::unique_ptr<FontIniLoaderClass> Loader;
  std::unique_ptr<UIAssetScope> Models;
  HWND Window = nullptr;
  std::unique_ptr<TestView> View;
  OwnerScreen* Owner = nullptr;
  TestModel* Screen = nullptr;
  ComboBoxClass* Combo = nullptr;
  int RowBones = 3;
};

TEST_F(ComboBoxTest, ClickOpensTheListAndAClickOnARowSelectsIt) {
  ComboBoxClass* combo = Make(3);
  const char* items[] = {"Alpha", "Beta", "Gamma", "Delta", nullptr};
  combo->Add_Items(items);
  EXPECT_EQ(combo->Get_Rows_In_Use(), 3);
  EXPECT_STREQ(combo->Get_Field_Text(), "Alpha");

  Click(-90, 100);  // the text field
  EXPECT_EQ(combo->Get_State(), ComboBoxClass::OPENING);
  // Three rows at 50 rows a second: 60 ms.
  EXPECT_EQ(Run_Until_Resting(20), 3);
  EXPECT_EQ(combo->Get_State(), ComboBoxClass::OPEN);
  EXPECT_EQ(ComboBoxClass::Get_Open_Combo(), combo);
  EXPECT_EQ(Owner->Commands, (std::vector<uint32_t>{OPEN_CLOSE}));
  // Four items in three rows: the slider scrolls the first visible item from 0 to 1.
  GadgetSlider* slider = combo->Peek_Slider();
  ASSERT_TRUE(slider->Has_Parts());
  // The range is the number of possible first items, 4 - 3 + 1 = 2, and the highest value is the
  // range less the page, 2 - 1 = 1.
  EXPECT_FLOAT_EQ(slider->Get_Range(), 2.0f);
  EXPECT_FLOAT_EQ(slider->Get_Page(), 1.0f);
  EXPECT_FLOAT_EQ(slider->Get_Max_Value(), 1.0f);
  EXPECT_STREQ(combo->Peek_Row(2)->Get_Text(), "Gamma");

  // Command 2 carries no position, so the slider's value has to be set before it is sent.
  slider->Set_Value(1.0f, false);
  combo->Handle_Command(2);  // what the slider's gadget sends
  EXPECT_EQ(combo->Get_First_Visible(), 1);
  EXPECT_STREQ(combo->Peek_Row(2)->Get_Text(), "Delta");

  Click(-90, 60);  // the second row: item 1 + 1
  EXPECT_EQ(combo->Get_Selected(), 2);
  EXPECT_STREQ(combo->Get_Field_Text(), "Gamma");
  EXPECT_EQ(combo->Get_State(), ComboBoxClass::CLOSING);
  Run_Until_Resting(20);
  EXPECT_EQ(combo->Get_State(), ComboBoxClass::CLOSED);
  EXPECT_EQ(ComboBoxClass::Get_Open_Combo(), nullptr);
  EXPECT_EQ(Owner->Commands, (std::vector<uint32_t>{OPEN_CLOSE, SELECT, OPEN_CLOSE}));
  EXPECT_FALSE(combo->Peek_Row(0)->Is_Enabled());
}

TEST_F(ComboBoxTest, ItemOperationsCaptionAndClosingAtOnce) {
  ComboBoxClass* combo = Make(3);
  // Cobalt stands before Co so that a match by beginning and an exact match give different
  // answers.
  for (const char* item : {"Crane", "Cobalt", "Co"}) combo->Add_Item(item);
  combo->Find_Item("Co");
  EXPECT_EQ(combo->Get_Selected(), 1);  // the first that begins with it, not the exact one
  // Finding an item changes the selection without telling the owner; Select below does send
  // SELECT.
  EXPECT_TRUE(Owner->Commands.empty());
  // No item begins with this, so the selection falls back to the first.
  combo->Find_Item("Zz");
  EXPECT_EQ(combo->Get_Selected(), 0);
  EXPECT_STREQ(combo->Get_Field_Text(), "Crane");
  combo->Select(40);
  // 40 lies beyond the last item and is held to index 2.
  EXPECT_EQ(combo->Get_Selected(), 2);
  EXPECT_EQ(Owner->Commands, (std::vector<uint32_t>{SELECT}));

  combo->Set_Caption("Pick one");
  combo->Select(0);
  // With a caption set, the field shows it in place of the selected item, "Crane".
  EXPECT_STREQ(combo->Get_Field_Text(), "Pick one");

  combo->Handle_Command(1);
  Run_Until_Resting(10);
  ASSERT_EQ(combo->Get_State(), ComboBoxClass::OPEN);
  // Unlike a click on a row, this passes over CLOSING and its frames: the list is shut on return.
  combo->Close_List();
  EXPECT_EQ(combo->Get_State(), ComboBoxClass::CLOSED);
  EXPECT_FLOAT_EQ(combo->Get_Open_Amount(), 0.0f);

  // Both ends lie outside the rows and are held to 0 and 2.
  combo->Mark_Rows(-5, 99);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(combo->Peek_Row(i)->Marked);
}

TEST_F(ComboBoxTest, EmptyListOpensNothingAndSelectsNothing) {
  ComboBoxClass* combo = Make(3);
  combo->Handle_Command(1);
  EXPECT_EQ(combo->Get_State(), ComboBoxClass::CLOSED);
  // Without items there is no index to fall back to: the call is reported and the owner gets no
  // SELECT.
  combo->Select(3);
  EXPECT_TRUE(Reports.Contains("Items.empty()"));
  EXPECT_STREQ(combo->Get_Field_Text(), " ");  // blank
  EXPECT_TRUE(Owner->Commands.empty());
  combo->Handle_Command(5);  // a row command with nothing in the list
  EXPECT_TRUE(Owner->Commands.empty());
  combo->Add_Item("One");
  combo->Clear_Items();
  EXPECT_EQ(combo->Get_Rows_In_Use(), 0);
  combo->Find_Item("O");
  EXPECT_STREQ(combo->Get_Field_Text(), " ");
}

TEST_F(ComboBoxTest, MenuModeClosesOnAClickOutside) {
  ComboBoxClass* combo = Make(3);
  for (const char* item : {"A", "B"}) combo->Add_Item(item);
  combo->Set_Menu_Mode(true);
  EXPECT_FALSE(combo->Peek_Arrow()->Is_Enabled());
  combo->Handle_Command(1);
  Run_Until_Resting(10);
  ASSERT_EQ(combo->Get_State(), ComboBoxClass::OPEN);
  // Only the press is posted, as the list has to close without waiting for the release. Pixel
  // (600, 20) is layout position (280, 220), to the right of the combo and above it.
  plat::window::Post_Mouse_Button(1, true, 600, 20);  // far from the list, held down
  Pump();
  // Two rows at 50 rows a second take 40 ms, so one frame of 10 ms leaves the list still CLOSING.
  UIAssetScope::Frame(10);
  combo->Update();
  EXPECT_EQ(combo->Get_State(), ComboBoxClass::CLOSING);
  // Lets the button go, so that it is not left held when the test ends.
  plat::window::Post_Mouse_Button(1, false, 600, 20);
  Pump();
}

TEST_F(ComboBoxTest, ModelWithFewerRowBonesKeepsToThem) {
  RowBones = 2;
  // Five rows are asked for, but the model has only TBONE01 and TBONE02. The first absent bone is
  // reported and the combo stays at two rows, though the four items would fill more.
  ComboBoxClass* combo = Make(5);
  EXPECT_TRUE(Reports.Contains("TBONE03"));
  for (const char* item : {"A", "B", "C", "D"}) combo->Add_Item(item);
  EXPECT_EQ(combo->Get_Rows_In_Use(), 2);
  EXPECT_EQ(combo->Peek_Row(2), nullptr);
  combo->Handle_Command(1);
  Run_Until_Resting(10);
  EXPECT_EQ(combo->Get_State(), ComboBoxClass::OPEN);
}

}  // namespace
