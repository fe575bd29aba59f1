// The creator's versions of the selection and ship screens: the titles and the import note, "Previous"
// and "Quit" on the exit button, the companion model, and the ship kept when coming back from the poster.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Tools/Pelloran/ui_edit_avatar_selection.h"
#include "app/Client/interface/font_sys.h"
#include "tests/app/Client/screens/screens_util.h"

namespace {

using namespace screentest;

// Adapts the creator's two-argument screen builder to the factory shape that Open takes; the layer
// argument is dropped.
InterfaceClass* Creator_Factory(CharacterViewClass* view, int mode, const LayerClass&) {
  return Create_Creator_Creation_Screen(view, mode);
}

// Gives each text id a numbered section of its own, so fe12_Name_00 lands in STR-0 and the wrapped
// location title in STR-12. Each text starts as "x", so any other wording a test reads was put
// there by the screen.
std::string Selection_File() {
  std::string ini;
  int n = 0;
  for (const char* id : {"fe12_Name_00", "fe12_Name_01", "fe12_Name_02", "fe12_Name_03", "fe12_Name_04", "fe12_Delete",
                         "fe12_confirm", "fe12_exit", "fe12_Race_Title", "fe12_Prof_Title", "fe12_Level_Title",
                         "fe12_Server_Title", "WRAP_fe12_Location_Title"})
    ini += "[STR-" + std::to_string(n++) + "]\nStringID=" + id +
           "\nString0=x\nRenderObj=FE12B\nFontType=space6\nColor=WHITE\nAltColor=RED\nWidth=400\n";
  return ini;
}

class CreatorScreensTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Folder.Write_Text("FA_FE12B.ini", Selection_File().c_str());
    Add_Selection_Models();
    // Two differently named models let a test tell a companion the screen loaded from one the test
    // placed itself.
    Assets->Add_Model("Comp00A", [] { return new uitest::TestModel("Comp00A"); });
    Assets->Add_Model("Other", [] { return new uitest::TestModel("Other"); });
  }
  // A wrapped text (its name begins with W) is read line by line, the lines joined by a blank.
  std::string Shown(const char* text) {
    // A missing text reads as "(none)", so a comparison fails with a readable value and null is
    // not dereferenced. A wrapped text must also exist under its plain name to get past this
    // check.
    if (Text(text) == nullptr) return "(none)";
    if (text[0] != 'W') return Text(text)->Get_Text();
    std::string all;
    // Lines are looked up as name_0, name_1 and so on, and the first missing number ends the text.
    // Lines "a" and "b" give "a b".
    for (int i = 0;; ++i) {
      FontSys* line = Text((std::string(text) + "_" + std::to_string(i)).c_str());
      if (line == nullptr) break;
      if (!all.empty()) all += ' ';
      all += line->Get_Text();
    }
    return all;
  }
  // An emptied text object keeps a single space.
  bool Blank(const char* text) { return Text(text) != nullptr && Shown(text).find_first_not_of(' ') == std::string::npos; }
  // Runs frames until the condition holds or the budget is spent; a condition already true costs
  // no frame. The check after the loop makes a timeout fail the test without stopping it.
  template <typename F>
  void Until(F done, int budget = 300) {
    for (int i = 0; i < budget && !done(); ++i) Frame();
    EXPECT_TRUE(done());
  }
};

TEST_F(CreatorScreensTest, SelectionTitlesCarryTheImportNoteAndExitReadsPreviousOrQuit) {
  AvatarDescClass desc(1, 2, 0);
  std::snprintf(desc.avatar_first_name, sizeof(desc.avatar_first_name), "%s", "Ilo");
  // Slot 2 has to match the COMMAND_FIRST_NAME + 2 sent below.
  Task.Fill_Slot(2, desc);
  Open(&Creator_Factory, CHARACTER_SELECTION);
  auto* screen = dynamic_cast<EditAvatarSelectionInterface*>(View->Peek_Interface());
  ASSERT_NE(screen, nullptr);
  // The panel plays in at once.
  ASSERT_NE(View->Peek_Scene_Anim(0), nullptr);
  EXPECT_NE(View->Peek_Scene_Anim(0)->Anim, nullptr);
  EXPECT_TRUE(Blank("fe12_Race_Title"));
  EXPECT_TRUE(Blank("fe12_Prof_Title"));
  EXPECT_TRUE(Blank("fe12_Level_Title"));
  EXPECT_EQ(Shown("WRAP_fe12_Location_Title"), EditAvatarSelectionInterface::IMPORT_TEXT);
  // Nothing is selected yet: the exit button reads "Quit" whatever the screen's text file gives it.
  EXPECT_EQ(Shown("fe12_exit"), "Quit");
  // Both flags must be clear before the name is chosen, so the walk checked next is not mixed with
  // the opening flight.
  Until([&] { return !screen->Is_Flying_In() && !screen->Is_Blocked(); });

  ASSERT_TRUE(screen->Handle_Command(AvatarSelectionInterface::COMMAND_FIRST_NAME + 2));
  EXPECT_TRUE(screen->Is_Walking_In());
  // No frame runs between the command and these checks: button and titles must change when the
  // walk starts, not when it ends.
  EXPECT_EQ(Shown("fe12_exit"), "Previous");
  EXPECT_EQ(Shown("fe12_Race_Title"), "Race: Ossimar");
  Until([&] { return !screen->Is_Walking_In() && !screen->Is_Blocked(); });

  // With a character selected, cancel walks back to the list, and the empty titles and import note
  // must return at once.
  ASSERT_TRUE(screen->Handle_Command(AvatarSelectionInterface::COMMAND_CANCEL));
  EXPECT_TRUE(screen->Is_Walking_Back());
  EXPECT_EQ(Shown("fe12_exit"), "Quit");
  EXPECT_TRUE(Blank("fe12_Race_Title"));
  EXPECT_EQ(Shown("WRAP_fe12_Location_Title"), EditAvatarSelectionInterface::IMPORT_TEXT);
}

TEST_F(CreatorScreensTest, TheShipIsKeptFromThePosterOrForAUsedSlotAndTheCompanionIsShownOnce) {
  // The ship is kept if either reason holds; the last row has neither and must get a new record.
  struct Case {
    const char* what;
    int previous_mode;
    bool slot_used;
    bool kept;
  } cases[] = {{"from the poster", 13, false, true},
               {"used slot", CHARACTER_CREATION, true, true},
               {"new character", CHARACTER_CREATION, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Any id but 0 would do for a used slot here; 0 stands for a free one.
    Task.Get_Character_Info(0).avatar_id = c.slot_used ? 5 : 0;
    Task.Set_Current_Slot(0);
    Open(&Creator_Factory, c.previous_mode);
    // The edited records are filled before the mode change, because the ship screen takes them up
    // when it is entered.
    View->Get_Edit_Desc() = AvatarDescClass(2, 1, 0);
    View->Get_Ship_Desc().HullStyle = 2;
    View->Get_Ship_Desc().WingStyle = 2;
    std::snprintf(View->Get_Ship_Desc().ShipName, 26, "%s", "Kept");
    // Makes previous_mode the mode the view is leaving when the ship screen opens on the next
    // line.
    View->Set_Mode(c.previous_mode);
    View->Set_Mode(CHARACTER_SHIP_CUSTOMIZE);
    auto* screen = dynamic_cast<CreatorShipCustomizeInterface*>(View->Peek_Interface());
    ASSERT_NE(screen, nullptr);
    const ShipCustomizationClass& record = screen->Get_Editor().Record();
    if (c.kept) {
      EXPECT_EQ(std::string(record.ShipName), "Kept");
      EXPECT_EQ(record.HullStyle, 2);
    } else {
      // The expected hull is worked out from race 2 and profession 1, as in the edited
      // description, so the test holds if the default hulls change.
      ShipCustomizationClass fresh;
      fresh.Set_Race(2);
      fresh.Set_Profession(1);
      EXPECT_EQ(std::string(record.ShipName), "");
      EXPECT_EQ(record.HullStyle, fresh.HullStyle);
      EXPECT_EQ(record.Race, 2);
    }
    ASSERT_NE(View->Peek_View_RObj(3), nullptr);
    EXPECT_STREQ(View->Peek_View_RObj(3)->Get_Name(), "Comp00A");
    // Each row needs a view with no companion left in it; clearing the pointer keeps the fixture
    // from holding a deleted view.
    delete View;
    View = nullptr;
  }
  // A companion already there is not loaded again.
  Open(&Creator_Factory, CHARACTER_CREATION);
  // Had the screen loaded its companion regardless, place 3 would now read "Comp00A".
  View->Set_View_RObj(3, "Other");
  View->Set_Mode(CHARACTER_SHIP_CUSTOMIZE);
  ASSERT_NE(View->Peek_View_RObj(3), nullptr);
  EXPECT_STREQ(View->Peek_View_RObj(3)->Get_Name(), "Other");
}

TEST_F(CreatorScreensTest, TheAppearanceEditorShowsTheCompanionAndTheRaceBackdropAtOnce) {
  Open(&Creator_Factory, CHARACTER_CLASS_SELECT);
  View->Get_Edit_Desc() = AvatarDescClass(1, 0, 0);
  // Empties place 3, so the companion found below can only come from entering the editor. No frame
  // runs before the checks.
  View->Remove_View_RObj(3);
  View->Set_Mode(CHARACTER_CREATION);
  ASSERT_NE(dynamic_cast<CreatorAvatarCreationInterface*>(View->Peek_Interface()), nullptr);
  ASSERT_NE(View->Peek_View_RObj(3), nullptr);
  EXPECT_STREQ(View->Peek_View_RObj(3)->Get_Name(), "Comp00A");
  EXPECT_EQ(View->Get_Backdrop_Color(), CharacterViewClass::Backdrop_Table_Color(1));
}

}  // namespace
