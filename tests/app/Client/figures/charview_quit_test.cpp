// The character view's quit question through the view's dialog box: answered "no" it closes and says so
// once; answered "yes" it ends the front end through the task; unanswered it waits.

#include <gtest/gtest.h>

#include "Qflib/ini.h"
#include "app/Client/figures/charview.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/tooltip.h"
#include "engine/math/qfmath.h"
#include "tests/app/Client/figures/charview_util.h"
#include "tests/app/Client/interface/text_object_util.h"
#include "tests/app/input/input_fixture.h"

namespace {

// Drives the view's dialog box with Handle_Command and reads the outcome through Update_Quit_Box,
// which returns true for a "no" and hands that answer out once. A "yes" shows up instead as a call
// of the reset hook, counted in g_resets. The fixture sets up input, fonts and the hook before it
// creates the view, and deletes the view before it takes them down.
int g_resets = 0;
void Count_Reset(void*) { ++g_resets; }

class CharViewQuitTest : public textobj::TextObjectTest {
 protected:
  void SetUp() override {
    TextObjectTest::SetUp();
    Window = Start_Input_On_Hidden_Window();
    ASSERT_NE(Window, nullptr);
    charviewtest::Write_Quit_Box_Files(Folder);
    Set_Dynamic_Window_File(nullptr);
    Loader = new FontIniLoaderClass(*Database);
    FontIniLoaderClass::Set_Instance(Loader);
    Loader->Load_Ini("fc_default.ini");
    Assets = std::make_unique<charviewtest::CharViewAssets>();
    Set_Character_View_Task_Hooks({&Count_Reset, nullptr});
    // The counter is a global that outlives a test, so it starts from zero here.
    g_resets = 0;
    View = new CharacterViewClass(nullptr, 14, Assets->Figures);
    Dialog = dynamic_cast<DialogBoxClass*>(View->Get_Dialog_Box());
    ASSERT_NE(Dialog, nullptr);
  }
  void TearDown() override {
    // The view was built on Assets->Figures, so it goes before the assets.
    delete View;
    Assets.reset();
    Set_Character_View_Task_Hooks(CharacterViewTaskHooks{});
    Loader->Release_Ini("fc_default.ini");
    // The shared instance pointer is cleared before the loader is deleted, so it does not dangle.
    FontIniLoaderClass::Set_Instance(nullptr);
    delete Loader;
    Set_Dynamic_Window_File(nullptr);
    // These pointers are static and would carry controls of this test into the next one.
    GadgetClass::Left_Sticky() = GadgetClass::Right_Sticky() = nullptr;
    GadgetClass::Topmost() = nullptr;
    Input_Shutdown();
    plat::window::Close_Main_Window();
    TextObjectTest::TearDown();
  }

  HWND Window = nullptr;
  FontIniLoaderClass* Loader = nullptr;
  std::unique_ptr<charviewtest::CharViewAssets> Assets;
  CharacterViewClass* View = nullptr;
  DialogBoxClass* Dialog = nullptr;
};

TEST_F(CharViewQuitTest, NoIsAnsweredOnceAndClosesTheBox) {
  EXPECT_FALSE(View->Update_Quit_Box()) << "no question asked";
  View->Ask_Quit();
  EXPECT_TRUE(View->Is_Quit_Box_Open());
  ASSERT_TRUE(Dialog->Is_Active());
  EXPECT_STREQ(Dialog->Get_Type_Name(), "YES_NO");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(View->Update_Quit_Box()) << "waits for an answer";
  Dialog->Handle_Command(2);  // the second option
  EXPECT_TRUE(View->Update_Quit_Box());
  // The first poll consumed the answer, so the second returns false.
  EXPECT_FALSE(View->Update_Quit_Box());
  EXPECT_FALSE(View->Is_Quit_Box_Open());
  EXPECT_FALSE(Dialog->Is_Active());
  EXPECT_EQ(g_resets, 0);
}

TEST_F(CharViewQuitTest, YesEndsTheFrontEndThroughTheTask) {
  View->Ask_Quit();
  Dialog->Handle_Command(1);
  // False although the question was answered: the reset count shows the "yes".
  EXPECT_FALSE(View->Update_Quit_Box());
  EXPECT_EQ(g_resets, 1);
  EXPECT_FALSE(Dialog->Is_Active());
  EXPECT_FALSE(View->Update_Quit_Box());
  EXPECT_EQ(g_resets, 1) << "answered once";
}

}  // namespace
