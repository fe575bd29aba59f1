// The character screens end to end in the game session run headless against its scripted sector server
// (tests/support/session_run.h): the player's skills arrive in the player's record, the attributes page
// lists them, a click on a row and UPGRADE send the skill request (83) and a released skill shortcut the
// ability request (84), each checked byte for byte at the server; the cockpit's rescue dialog is the
// talk dialog, whose first answer sends the rescue request (129).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/character/skill_gadget.h"
#include "app/Client/character/ui_avatar_dialog.h"
#include "app/Client/character/ui_skill_upgrade.h"
#include "app/Client/character/ui_skills.h"
#include "app/Client/hud/ui_cpit.h"
#include "app/Client/inventory/skill_render.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_info.h"
#include "app/Client/views/mainview.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pksound_skill.h"
#include "app/input/input_event.h"
#include "app/shared/auxdata/delta_values.h"
#include <cstdlib>
#include <filesystem>

#include "engine/core/qf3d.h"
#include "tests/support/packet_wire.h"
#include "tests/support/png_image.h"
#include "tests/support/session_run.h"

namespace {

class CharacterSessionRun : public sessiontest::SessionRun {
 protected:
  void Open_Sector() {
    ASSERT_TRUE(Start_Session(false));
    ASSERT_TRUE(Enter_Game());
    sessionpeer::OpeningOptions o;
    o.WithLogin = false;
    o.WithLogoff = false;
    o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(10, 20, 30)));
    sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(1000);
    ASSERT_NE(Space_Client(), nullptr);
  }
  void Run() { ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text(); }
  // The screen as a picture (kept as a PNG in TESS_PICTURES_DIR when that is set).
  void Take_Picture(const std::string& name) {
    const char* keep = std::getenv("TESS_PICTURES_DIR");
    const std::string base = "shot_" + name + "_";
    QF3D::Make_Screen_Shot(base.c_str(), 1.0f, 0);
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Get_Path())) {
      const std::string file = entry.path().filename().string();
      if (file.rfind(base, 0) != 0) continue;
      if (png::Read_Targa(entry.path().string(), Picture) && keep != nullptr) png::Write(std::string(keep) + "/" + name + ".png", Picture);
    }
  }
  // The picture's colour at a layout point (640 by 480, origin at the centre, y up).
  std::vector<int> Colour_At(float lx, float ly) const {
    const int x = int((lx + 320.0f) / 640.0f * float(Picture.Width)), y = int((240.0f - ly) / 480.0f * float(Picture.Height));
    const uint8_t* p = Picture.At(x, y);
    return {p[0], p[1], p[2]};
  }
  // How many pixels of the layout rectangle (centre, half sizes) pass the test.
  template <class F>
  int Count_In(float cx, float cy, float hw, float hh, F test) const {
    int n = 0;
    for (float y = cy - hh; y <= cy + hh; y += 1.0f)
      for (float x = cx - hw; x <= cx + hw; x += 1.0f) {
        const std::vector<int> c = Colour_At(x, y);
        if (test(c[0], c[1], c[2])) ++n;
      }
    return n;
  }
  png::Image Picture;
};

TEST_F(CharacterSessionRun, UpgradeAndAbilityRequestsReachTheServerByteForByte) {
  Open_Sector();
  // "Beam Weapons" (skill 0 of the sample tables) trainable at level 2 with five skill points.
  sessionpeer::Add_To_Peer(*Sector, {sessionpeer::Player_Record_Update("skills", [](PlayerRecordClass& record) {
                             SkillLevelAvailabilityStruct a;
                             a.Levels[0] = 4;
                             a.Levels[3] = 3;
                             SkillRecord* skill = record.RPGInfo->Skills->Get_Element(0);
                             skill->Availability->Set(a);
                             skill->Level->Set(2);
                             skill->QuestOnlyLevels->Set(9);
                             skill->MaxSkillLevels->Set(11);
                             record.RPGInfo->SkillPoints->Set(5);
                           })});
  Run();
  Simulate_Ms(200);
  SpaceClientClass* client = Space_Client();
  const int32_t id = client->Get_Player_ID();
  auto* page = new AttribSkillsInterface(client);
  page->Init();
  page->Set_View(client->Peek_Main_View(), false);
  page->Think_Inactive();
  page->Activate();
  ASSERT_EQ(page->Get_Skill_Gadgets().size(), 1u);
  EXPECT_EQ(page->Get_Skill_Points(), 5);
  EXPECT_EQ(page->Get_Skill_Gadgets()[0]->Get_Skill(), 0);

  EXPECT_TRUE(page->Handle_Command(AttribSkillsInterface::COMMAND_FIRST_SKILL));
  ASSERT_TRUE(page->Peek_Upgrade_Panel()->Is_Active());
  Simulate_Ms(100);
  Take_Picture("character_skills");
  ASSERT_FALSE(Picture.Empty());
  // What the picture shows: the upgrade panel beside the page, its title in the combat skills' light
  // green, its UPGRADE button; the clicked row in the selected rows' light blue.
  EXPECT_GT(Count_In(165, 130, 70, 6, [](int r, int g, int b) { return g > 150 && r < g - 40 && b < g - 40; }), 20) << "green title";
  const std::vector<int> button = Colour_At(100, -132);
  EXPECT_GT(button[2], 90) << "the UPGRADE button";
  const std::vector<int> row = Colour_At(-280, -40);
  EXPECT_GT(row[2], 120) << "the selected row";
  EXPECT_GT(row[0], 40);
  const std::vector<int> panel = Colour_At(165, 40);
  EXPECT_LT(panel[0], 60) << "the panel's dark frame";
  Sector->Expect_Passing_Others(SkillPacketClass::TYPE, Same_As(SkillPacketClass(id, 1, 0)));
  EXPECT_TRUE(page->Peek_Upgrade_Panel()->Handle_Command(SkillUpgradeInterface::COMMAND_UPGRADE));
  Simulate_Ms(50);
  Run();

  // A skill shortcut of "Focused Beam" (ability 0), released.
  SlotDataGadget* shortcut = page->Peek_Shortcut_UI()->Create_Gadget(0);
  ASSERT_NE(shortcut, nullptr);
  Get_Skill_Render(shortcut)->Set_Ability(0, false);
  InputEvent release;
  release.Flags = INPUT_FLAG_RELEASE;
  Sector->Expect_Passing_Others(AbilityPacketClass::TYPE, Same_As(AbilityPacketClass(id, 0, 0)));
  page->On_Slot_Gadget_Event(shortcut, &release, GADGET_LEFT_RELEASE);
  Simulate_Ms(50);
  Run();
  Destroy_Gadget(shortcut);
  page->Deactivate();
  page->Set_View(nullptr, false);
  page->Release_Ref();
}

TEST_F(CharacterSessionRun, TheRescueDialogIsTheTalkDialogAndItsFirstAnswerAsksForRescue) {
  Open_Sector();
  SpaceClientClass* client = Space_Client();
  const int32_t id = client->Get_Player_ID();
  auto* view = dynamic_cast<MainView*>(client->Peek_Main_View());
  ASSERT_NE(view, nullptr);
  auto* cockpit = dynamic_cast<CockpitInterface*>(view->Get_Cockpit());
  ASSERT_NE(cockpit, nullptr);
  auto* dialog = dynamic_cast<AvatarDialogInterface*>(cockpit->Peek_Rescue_Dialog());
  ASSERT_NE(dialog, nullptr);
  RawPacketClass empty(IncapacitanceDetailsPacket::TYPE, 0);
  IncapacitanceDetailsPacket details(empty);
  details.Caption = "Your ship is disabled. What now?";
  details.Lines[0] = "Request rescue";
  details.Lines[1] = "Switch the beacon on";
  details.Lines[3] = "";
  details.Lines[4] = "Beacon on.";
  cockpit->Show_Incapacitance_Details(details);
  ASSERT_TRUE(dialog->Is_Active());
  Simulate_Ms(100);
  Take_Picture("talk_dialog");
  ASSERT_FALSE(Picture.Empty());
  // What the picture shows: the two answers on their buttons, the other three hidden, the spoken text
  // in white on the first line.
  EXPECT_GT(Colour_At(-150, -40)[2], 90) << "the first answer's button";
  EXPECT_GT(Colour_At(-150, -61)[2], 90) << "the second answer's button";
  EXPECT_LT(Colour_At(-150, -82)[2], 80) << "no third answer";
  EXPECT_GT(Count_In(40, 105, 120, 6, [](int r, int g, int b) { return r > 180 && g > 180 && b > 180; }), 10) << "the spoken text";
  EXPECT_EQ(dialog->Get_Talk_Text(), "Your ship is disabled. What now?");
  EXPECT_EQ(dialog->Get_Answer_Text(1), "Switch the beacon on");
  EXPECT_TRUE(dialog->Peek_Button(AvatarDialogInterface::BTTN_ANSWER0 + 1)->Is_Enabled());
  EXPECT_FALSE(dialog->Peek_Button(AvatarDialogInterface::BTTN_ANSWER0 + 2)->Is_Enabled());
  Sector->Expect_Passing_Others(RequestRescuePacket::TYPE, Same_As(RequestRescuePacket(id)));
  EXPECT_TRUE(dialog->Handle_Command(AvatarDialogInterface::BTTN_ANSWER0));
  EXPECT_FALSE(dialog->Is_Active());
  Simulate_Ms(100);
  Run();
}

}  // namespace
