// The ship customisation screen on stand-in models: the tabs switch one frame after the click, the edits
// reach the view's ship record only on confirm (and exactly), exit drops them, the insignia page keeps
// inside a short decal list, a kept secret decal survives a confirm, the quit box blocks and frees the
// buttons, and the name entry feeds the ship's name.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/text_gadget.h"
#include "app/Client/screens/ui_shipcust.h"
#include "app/shared/linear_buffer.h"
#include "tests/app/Client/screens/screens_util.h"

namespace {

using namespace screentest;
using Screen_t = ShipCustomizeInterface;

// The factory is passed as a plain function with a fixed signature, so these two choices reach it
// as globals. They are read when a screen is constructed, so a test must set them before
// Open_Screen or Reopen.
bool KeepShip = false;
bool CharacterExists = true;

InterfaceClass* Ship_Factory(CharacterViewClass* view, int mode, const LayerClass& layer) {
  return mode == CHARACTER_SHIP_CUSTOMIZE ? new ShipCustomizeInterface(view, layer, KeepShip, CharacterExists) : nullptr;
}

// Records are compared by the bytes that Write produces. This also lets a test take a snapshot of
// the view's record and later show that nothing in it has changed.
std::vector<uint8_t> Wire(const ShipCustomizationClass& record) {
  ShipCustomizationClass copy = record;
  LinearBuffer buffer(0, 256);
  EXPECT_TRUE(copy.Write(buffer));
  return std::vector<uint8_t>(buffer.Get_Buffer(), buffer.Get_Buffer() + buffer.Get_Size());
}

// Writes one section per id, numbered from STR-0, all tied to the given model. The ids are taken
// by value, so adding the four tab labels does not touch the caller's list.
std::string Text_File(const char* model, std::vector<std::string> ids) {
  for (const char* tab : {"hull_tab_fa_ship", "insignia_tab_fa_ship", "name_tab_fa_ship", "paint_tab_fa_ship"})
    ids.push_back(tab);
  std::string ini;
  int n = 0;
  for (const std::string& id : ids)
    ini += "[STR-" + std::to_string(n++) + "]\nStringID=" + id + "\nString0=x\nRenderObj=" + model +
           "\nFontType=space6\nColor=WHITE\nWidth=200\n";
  return ini;
}

class ShipScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Globals outlive a single test, so both are put back here; otherwise a test that changed them
    // would affect the next one.
    KeepShip = false;
    CharacterExists = true;
    const std::vector<std::string> common = {"HULL_TAB", "INSIGNIA_TAB", "NAME_TAB", "PAINT_TAB", "CONFIRM", "EXIT",
                                             "RANDOM", "TURN_UP", "TURN_DOWN", "TURN_LEFT", "TURN_RIGHT", "PAN_LEFT",
                                             "PAN_RIGHT", "PAN_UP", "PAN_DOWN", "ZOOM_IN", "ZOOM_OUT", "PAN", "TURN"};
    auto add = [&](const char* name, std::vector<std::string> extra) {
      std::vector<std::string> parts = common;
      parts.insert(parts.end(), extra.begin(), extra.end());
      // The name and the parts are captured by value because the builder is stored and runs after
      // this call has returned. A reference to the local list would dangle by then.
      Assets->Add_Model(name, [name, parts] { return Parts_Model(name, parts, {}); });
    };
    add("FA_SHIP01", {"HULL_LEFT", "HULL_RIGHT", "WING_LEFT", "WING_RIGHT"});
    add("FA_SHIP02", {"FLAT", "GLOSSY", "METAL00", "METAL01", "METAL02", "PRIMARY", "SECONDARY", "HULL", "WING",
                      "PROFESSION", "ENGINE", "COLOR_PALETTE", "PULL_COLOR"});
    add("FA_SHIP03", {"D00", "D01", "D02", "D03", "D04", "D05", "D06", "D07", "D08", "D09", "LEFT", "RIGHT"});
    add("FA_SHIP04", {"NAME", "COLOR_PALETTE", "PULL_COLOR"});
    Folder.Write_Text("fa_ship01.ini", Text_File("FA_SHIP01", {"confirm_fa_ship01", "exit_fa_ship01", "RANDOM_fa_ship01",
                                                               "HULL00_fa_ship01", "HULL01_fa_ship01", "HULL02_fa_ship01",
                                                               "WING00_fa_ship01", "WING01_fa_ship01", "WING02_fa_ship01"})
                                          .c_str());
    Folder.Write_Text("fa_ship02.ini", Text_File("FA_SHIP02", {"confirm_fa_ship02", "exit_fa_ship02", "flat_fa_ship02",
                                                               "glossy_fa_ship02", "primary_fa_ship02"})
                                          .c_str());
    Folder.Write_Text("fa_ship03.ini", Text_File("FA_SHIP03", {"confirm_fa_ship03", "NONE_fa_ship03"}).c_str());
    Folder.Write_Text("fa_ship04.ini", Text_File("FA_SHIP04", {"confirm_fa_ship04", "NAME_fa_ship04"}).c_str());
    // Twelve decals are the default. A test that wants another count calls Decals again before it
    // opens the screen. Beside them stands a single secret decal.
    Decals(12);
    Folder.Write_Text("secret_decal_textures.ini", "[Decal0000]\nFile=secret00.tga\n");
  }
  // Writes a complete list with sections numbered from 0, so the decal numbers run from 0 to count
  // - 1.
  void Decals(int count) {
    std::string ini;
    char section[64];
    for (int i = 0; i < count; ++i) {
      std::snprintf(section, sizeof(section), "[Decal%04d]\nFile=decal%02d.tga\n", i, i);
      ini += section;
    }
    Folder.Write_Text("decal_textures.ini", ini.c_str());
  }
  Screen_t* Screen() { return dynamic_cast<Screen_t*>(View->Peek_Interface()); }
  // The view's records can be reached only once the view exists. Tests that need their own ship
  // therefore open the screen, change the records and then call Reopen, which builds the screen
  // again from them.
  void Open_Screen() {
    Open(&Ship_Factory, CHARACTER_SHIP_CUSTOMIZE);
    ASSERT_NE(Screen(), nullptr);
  }
  // The screen built again over the view's records as they are now.
  void Reopen() {
    View->Set_Mode(CHARACTER_SHIP_CUSTOMIZE);
    ASSERT_NE(Screen(), nullptr);
  }
  // A click: the command, then the frame in which the screen acts on it.
  void Click(uint32_t command) {
    Screen()->Handle_Command(command);
    Frame();
  }
};

TEST_F(ShipScreenTest, EditsReachTheViewOnlyOnConfirmAndExactly) {
  ShipCustomizationClass start;
  start.Set_Race(1);
  start.Set_Profession(2);
  std::strcpy(start.ShipName, "Old Hull");
  Open_Screen();
  // The first screen was built from the old record, so this change counts only after Reopen. As
  // CharacterExists is true, the new screen starts from this ship and not from a fresh one.
  View->Get_Ship_Desc() = start;
  Reopen();
  // Taken after Reopen and before the first click, to show later that none of the edits leaked
  // into the view.
  const std::vector<uint8_t> before = Wire(View->Get_Ship_Desc());
  ShipCustomizationClass expect = start;

  ASSERT_EQ(Screen()->Get_Mode(), Screen_t::MODE_HULL);
  Click(Screen_t::COMMAND_HULL_RIGHT);
  expect.HullStyle = (start.HullStyle + 1) % 3;
  Click(Screen_t::COMMAND_WING_LEFT);
  // Left is one step back, written as +2 modulo 3: style 0 becomes 2.
  expect.WingStyle = (start.WingStyle + 2) % 3;

  Click(Screen_t::COMMAND_PAINT_TAB);  // the mode changes on the update after the click
  ASSERT_EQ(Screen()->Get_Mode(), Screen_t::MODE_PAINT);
  EXPECT_TRUE(Screen()->Is_Selected(Screen_t::COMMAND_PAINT_TAB));
  EXPECT_TRUE(Screen()->Is_Selected(Screen_t::COMMAND_HULL));
  EXPECT_TRUE(Screen()->Is_Selected(Screen_t::COMMAND_PRIMARY));
  // WING and SECONDARY stand for part 2 and setting 1 in the record, as ENGINE and PRIMARY below
  // stand for part 3 and setting 0. The part and setting must be chosen before the metal, which
  // goes to the current pair only.
  Click(Screen_t::COMMAND_WING);
  Click(Screen_t::COMMAND_SECONDARY);
  Click(Screen_t::COMMAND_METAL0 + 1);
  expect.PartAttributes[2].Settings[1].Metal = 1;
  // A metal hides the marker and disables the finish buttons.
  EXPECT_TRUE(Screen()->Peek_Marker() == nullptr || Screen()->Peek_Marker()->Is_Hidden());
  EXPECT_FALSE(Screen()->Peek_Button(Screen_t::COMMAND_FLAT)->Is_Enabled());
  // The command itself is refused as well, so a disabled finish cannot be set by going round the
  // button.
  EXPECT_FALSE(Screen()->Handle_Command(Screen_t::COMMAND_FLAT));
  Click(Screen_t::COMMAND_ENGINE);
  Click(Screen_t::COMMAND_PRIMARY);
  // This works again because the engine's primary setting has no metal; the block belongs to the
  // selected setting, not to the whole page.
  Click(Screen_t::COMMAND_FLAT);
  expect.PartAttributes[3].Settings[0].IsMatte = true;

  Click(Screen_t::COMMAND_INSIGNIA_TAB);
  ASSERT_EQ(Screen()->Get_Mode(), Screen_t::MODE_INSIGNIA);
  // Twelve decals and "none" make 13 positions, and ten buttons leave three steps. The last two of
  // the five clicks must change nothing.
  for (int i = 0; i < 5; ++i) Click(Screen_t::COMMAND_RIGHT);  // stops at page 3 of 12 decals
  EXPECT_EQ(Screen()->Get_Editor().Page(), 3);
  Click(Screen_t::COMMAND_DECAL0 + 9);  // position 12: the last decal, 11
  expect.SelectedDecal = 11;
  EXPECT_TRUE(Screen()->Is_Selected(Screen_t::COMMAND_DECAL0 + 9));
  EXPECT_FALSE(Screen()->Peek_Button(Screen_t::COMMAND_RIGHT)->Is_Enabled());

  Click(Screen_t::COMMAND_NAME_TAB);
  ASSERT_EQ(Screen()->Get_Mode(), Screen_t::MODE_NAME);
  ASSERT_NE(Screen()->Peek_Name_Entry(), nullptr);
  Screen()->Peek_Name_Entry()->Set_Text("Quiet Vireo");
  // The screen takes the text over from the entry during a frame, so one is run before the
  // confirm.
  Frame();
  std::memset(expect.ShipName, 0, sizeof(expect.ShipName));
  std::strcpy(expect.ShipName, "Quiet Vireo");

  EXPECT_EQ(Wire(View->Get_Ship_Desc()), before);  // nothing reached the view yet
  Press(13);                                      // Enter confirms
  EXPECT_EQ(Task.Steps, (std::vector<std::string>{"next"}));
  EXPECT_EQ(Wire(View->Get_Ship_Desc()), Wire(expect));
  EXPECT_EQ(std::string(View->Get_Ship_Desc().ShipName), "Quiet Vireo");
}

TEST_F(ShipScreenTest, ExitDropsTheEditsAndAFreshShipFollowsTheCharacter) {
  // With KeepShip false as well, this is the one combination that starts a fresh ship.
  CharacterExists = false;
  Open_Screen();
  // The fresh ship takes its race and profession from the character being edited. The view's ship
  // record is left alone and is saved here for the comparison at the end.
  View->Get_Edit_Desc().race = 2;
  View->Get_Edit_Desc().profession = 1;
  const std::vector<uint8_t> kept = Wire(View->Get_Ship_Desc());
  Reopen();
  ShipCustomizationClass fresh;
  fresh.Set_Race(2);
  fresh.Set_Profession(1);
  EXPECT_EQ(Wire(Screen()->Get_Editor().Record()), Wire(fresh));
  // An edit is made first so that the exit has something to drop.
  Click(Screen_t::COMMAND_HULL_LEFT);
  Click(Screen_t::COMMAND_EXIT);
  EXPECT_EQ(Task.Steps.back(), "back");
  EXPECT_EQ(Wire(View->Get_Ship_Desc()), kept);
}

TEST_F(ShipScreenTest, AShortDecalListLeavesTheButtonsPastItEmptyAndUnchoosable) {
  // Must come before the screen is opened, which is when the shorter list is to be in place.
  Decals(5);
  Open_Screen();
  Click(Screen_t::COMMAND_INSIGNIA_TAB);
  ASSERT_EQ(Screen()->Get_Mode(), Screen_t::MODE_INSIGNIA);
  for (uint32_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    // On page 0 button i stands for position i: 0 is "none" and 1 to 5 are the five decals, so
    // buttons 6 to 9 have nothing behind them.
    const bool usable = i <= 5;
    EXPECT_EQ(Screen()->Peek_Button(Screen_t::COMMAND_DECAL0 + i)->Is_Enabled(), usable);
    if (!usable) {
      EXPECT_FALSE(Screen()->Handle_Command(Screen_t::COMMAND_DECAL0 + i));
    }
  }
  EXPECT_FALSE(Screen()->Peek_Button(Screen_t::COMMAND_RIGHT)->Is_Enabled());
  // All six positions fit on the first page, so the click on the disabled arrow must leave the
  // page at 0.
  Click(Screen_t::COMMAND_RIGHT);
  EXPECT_EQ(Screen()->Get_Editor().Page(), 0);
  // Many draws give a value past the short list a chance to turn up. The result must be a real
  // decal, position 1 to 5, which confirms as a number from 0 to 4.
  for (int i = 0; i < 30; ++i) Click(Screen_t::COMMAND_RANDOM);
  EXPECT_GE(Screen()->Get_Editor().Selection(), 1);
  EXPECT_LE(Screen()->Get_Editor().Selection(), 5);
  Click(Screen_t::COMMAND_CONFIRM);
  EXPECT_LT(View->Get_Ship_Desc().SelectedDecal, 5);
}

TEST_F(ShipScreenTest, AKeptSecretDecalSurvivesAConfirmAndComingBackKeepsTheShip) {
  KeepShip = true;
  Open_Screen();
  View->Get_Ship_Desc().SelectedDecal = 1000;  // the secret decal
  // A style other than the default 0 shows that the ship was really carried over and not built
  // new.
  View->Get_Ship_Desc().HullStyle = 2;
  Reopen();
  Click(Screen_t::COMMAND_INSIGNIA_TAB);
  // The secret decal has no position in the texture list, so the selection is -1 and no button is
  // lit. Opening the insignia page must not replace it with a choice of its own.
  EXPECT_EQ(Screen()->Get_Editor().Selection(), -1);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_FALSE(Screen()->Is_Selected(Screen_t::COMMAND_DECAL0 + i));
  Click(Screen_t::COMMAND_CONFIRM);
  EXPECT_EQ(View->Get_Ship_Desc().SelectedDecal, 1000);
  EXPECT_EQ(View->Get_Ship_Desc().HullStyle, 2);
}

TEST_F(ShipScreenTest, TheQuitBoxBlocksEveryButtonAndNoGivesThemBack) {
  Open_Screen();
  Frame();
  // 27 is the Escape key, which brings up the quit box instead of leaving the screen at once.
  Press(27);
  ASSERT_NE(Box, nullptr);
  EXPECT_TRUE(Box->Is_Active());
  EXPECT_TRUE(Screen()->Is_Disabled());
  EXPECT_FALSE(Screen()->Peek_Button(Screen_t::COMMAND_HULL_RIGHT)->Is_Enabled());
  // Remembered so that the refused hull command can be shown to have changed nothing.
  const int hull = Screen()->Get_Editor().Record().HullStyle;
  EXPECT_FALSE(Screen()->Handle_Command(Screen_t::COMMAND_HULL_RIGHT));
  Screen()->Handle_Command(Screen_t::COMMAND_PAINT_TAB);
  // A tab switches only on the frame after its command, so the mode is checked after one has run;
  // looking sooner would pass even if the tab had been accepted.
  Frame();
  EXPECT_EQ(Screen()->Get_Mode(), Screen_t::MODE_HULL);
  EXPECT_EQ(Screen()->Get_Editor().Record().HullStyle, hull);
  Box->Handle_Command(2);  // "No"
  Frames(3);
  EXPECT_FALSE(Screen()->Is_Disabled());
  EXPECT_TRUE(Screen()->Peek_Button(Screen_t::COMMAND_HULL_RIGHT)->Is_Enabled());
  // Answering "No" sends nothing to the task, neither "back" nor "next".
  EXPECT_TRUE(Task.Steps.empty());
}

TEST_F(ShipScreenTest, OnlyTheBadShipNameErrorIsTaken) {
  Open_Screen();
  // Kind and code must both match: 6 with another code and 17 with another kind are left for
  // others to handle.
  EXPECT_TRUE(Screen()->Handle_Server_Error(6, 17));
  EXPECT_FALSE(Screen()->Handle_Server_Error(6, 3));
  EXPECT_FALSE(Screen()->Handle_Server_Error(2, 17));
}

}  // namespace
