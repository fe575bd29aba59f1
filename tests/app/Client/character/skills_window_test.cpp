// The attributes page, its skill rows, the upgrade panel and the skill information window over small
// models: rows on the bones by layout, the maximised layout growing a row per update, the ability icons,
// a row's dots, the upgrade request (message 83) and the use of an ability from a shortcut (message 84),
// byte for byte as they leave the client.

#include <gtest/gtest.h>

#include "app/Client/character/skill_gadget.h"
#include "app/Client/character/ui_attrb.h"
#include "app/Client/character/ui_skill_info.h"
#include "app/Client/character/ui_skill_upgrade.h"
#include "app/Client/character/ui_skills.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/inventory/skill_render.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/world/client_object.h"
#include "app/input/input_event.h"
#include "app/shared/auxdata/object_trees.h"
#include "character_fixture.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/support/report_capture.h"

namespace {

using chartest::Le;

std::string Twelve_Skills() {
  std::string text = "[All Skills]\n";
  for (int i = 0; i < 12; ++i) text += std::to_string(i) + "=S" + std::to_string(i) + "\n";
  text += "[S0]\nCategory=Combat\nEnforcer=9\n";
  return text;
}
// S0 has two activated abilities (levels 1 and 3) and a passive one, S1 a passive one only.
constexpr const char* ABILITIES =
    "[Activated Abilities]\n0=Snap Shot\n1=Barrage\n2=Overload\n[Passive Abilities]\n3=Steady Hand\n4=Haggle\n"
    "[Snap Shot]\nSkill=S0\nMinLevel=1\nDesc=A quick shot\n"
    "[Barrage]\nSkill=S0\nMinLevel=3\nDesc=Many shots\n"
    "[Overload]\nSkill=S0\nMinLevel=5\nDesc=Too much\n"
    "[Steady Hand]\nSkill=S0\nMinLevel=2\nDesc=Steadier\n"
    "[Haggle]\nSkill=S1\nMinLevel=1\nDesc=Cheaper\n";

class AttributesPage : public chartest::CharacterScreens {
 protected:
  AttribSkillsInterface* Open(bool activate = true) {
    Page = new AttribSkillsInterface(&Client);
    Page->Init();
    Page->Set_View(&View, false);
    Page->Think_Inactive();  // the first poll lists the skills and builds the rows
    if (activate) Page->Activate();
    return Page;
  }
  void TearDown() override {
    if (Page != nullptr) {
      Page->Set_View(nullptr, false);
      Page->Release_Ref();
    }
    CharacterScreens::TearDown();
  }
  AttribSkillsInterface* Page = nullptr;
  UITestView View;
};

TEST_F(AttributesPage, TwelvePlainSkillsFillTheLastFiveBonesAndMaximiseOverFiveUpdates) {
  Load_Tables(Twelve_Skills(), "[Activated Abilities]\n");
  for (int s = 0; s < 12; ++s) Send_Skill(s, 1);
  AttribSkillsInterface* page = Open();
  ASSERT_EQ(page->Get_Skill_Gadgets().size(), 12u);
  EXPECT_EQ(page->Get_Rows(), 5);
  std::vector<int> bones = page->Get_Placed_Bones();
  EXPECT_EQ(bones, (std::vector<int>{5, 6, 7, 8, 9, -1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(page->Peek_Normal_Slider()->Get_Range(), 12.0f);
  EXPECT_EQ(page->Peek_Normal_Slider()->Get_Page(), 5.0f);
  ASSERT_NE(page->Peek_Summary(), nullptr);
  EXPECT_TRUE(page->Peek_Summary()->Is_Active());

  EXPECT_TRUE(page->Handle_Command(AttribSkillsInterface::COMMAND_MAXIMIZE));
  std::vector<int> rows;
  for (int i = 0; i < 5; ++i) {
    page->Think();
    rows.push_back(page->Get_Rows());
    if (i < 4) {
      EXPECT_FALSE(page->Peek_Maximize_Button()->Is_Enabled()) << i;
      EXPECT_FALSE(page->Peek_Minimize_Button()->Is_Enabled()) << i;
    }
  }
  EXPECT_EQ(rows, (std::vector<int>{6, 7, 8, 9, 10}));
  EXPECT_FALSE(page->Peek_Summary()->Is_Active());
  EXPECT_TRUE(page->Peek_Minimize_Button()->Is_Enabled());
  EXPECT_TRUE(page->Peek_Max_Slider()->Is_Enabled());
  EXPECT_FALSE(page->Peek_Maximize_Button()->Is_Enabled());
  bones = page->Get_Placed_Bones();
  EXPECT_EQ(std::vector<int>(bones.begin(), bones.begin() + 10), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // And back: the summary returns on the first step.
  page->Handle_Command(AttribSkillsInterface::COMMAND_MINIMIZE);
  page->Think();
  EXPECT_EQ(page->Get_Rows(), 9);
  EXPECT_TRUE(page->Peek_Summary()->Is_Active());
  for (int i = 0; i < 4; ++i) page->Think();
  EXPECT_EQ(page->Get_Rows(), 5);
  EXPECT_TRUE(page->Peek_Maximize_Button()->Is_Enabled());
}

TEST_F(AttributesPage, AbilityIconsTakeASecondRowAndTheLastBoneShowsTheSmallForm) {
  Load_Tables(Twelve_Skills(), ABILITIES);
  Send_Skill(0, 4);
  Send_Skill(1, 1);
  Send_Skill(2, 0);
  AttribSkillsInterface* page = Open();
  ASSERT_EQ(page->Get_Skill_Gadgets().size(), 3u);
  SkillGadgetClass* gunnery = page->Get_Skill_Gadgets()[0];
  // Three activated abilities within the template's reach; the passive one uses a box without an icon.
  EXPECT_EQ(gunnery->Get_Ability_Count(), 3);
  EXPECT_EQ(page->Get_Skill_Gadgets()[1]->Get_Ability_Count(), 0);
  EXPECT_EQ(page->Get_Extra_Rows(), 1);
  EXPECT_EQ(page->Get_Placed_Bones(), (std::vector<int>{5, 7, 8}));
  EXPECT_TRUE(gunnery->Is_Large());
  // Icons above the skill's level do not reach the window.
  const auto& icons = gunnery->Get_Ability_Gadgets();
  ASSERT_EQ(icons.size(), 3u);
  EXPECT_TRUE(icons[0]->Get_Notify_Owner());
  EXPECT_TRUE(icons[1]->Get_Notify_Owner());
  EXPECT_FALSE(icons[2]->Get_Notify_Owner());
  // The unlearned skill is dimmed; none can be raised (state 2 is automatic).
  EXPECT_FALSE(page->Get_Skill_Gadgets()[2]->Peek_Darken(false)->Is_Hidden());
  EXPECT_TRUE(gunnery->Peek_Darken(true)->Is_Hidden());
  EXPECT_TRUE(gunnery->Peek_Upgrade_Arrow()->Is_Hidden());

  // On the last bone the row with icons keeps its small form.
  gunnery->Hide_Abilities();
  gunnery->Place(9, false);
  EXPECT_FALSE(gunnery->Is_Large());
}

TEST_F(AttributesPage, RowDotsAndUpgradeArrowFollowTheSkillsData) {
  Load_Tables(Twelve_Skills(), "[Activated Abilities]\n");
  Send_Skill(0, 3, 4, 0, 5, 7);
  AttribSkillsInterface* page = Open();
  SkillGadgetClass* row = page->Get_Skill_Gadgets()[0];
  std::vector<std::string> dots;
  for (int i = 0; i < SkillGadgetClass::MAX_SKILLS; ++i) dots.push_back(row->Peek_Dot(i)->Is_Hidden() ? "-" : row->Get_Dot_Texture(i));
  EXPECT_EQ(dots, (std::vector<std::string>{"IF_DOT01.tga", "IF_DOT01.tga", "IF_DOT01.tga", "IF_DOT00.tga", "IF_DOT00.tga", "IF_DOT02.tga",
                                            "IF_DOT02.tga", "-", "-", "-", "-"}));
  EXPECT_TRUE(row->Can_Upgrade());
  EXPECT_FALSE(row->Peek_Upgrade_Arrow()->Is_Hidden());
  EXPECT_EQ(std::string(row->Get_Tool_Tip()).rfind("Level 3 Passive Skill\n\n", 0), 0u);
}

TEST_F(AttributesPage, ClickingARowOpensTheUpgradePanelAndUpgradeSendsMessage83) {
  Load_Tables(Twelve_Skills(), "[Activated Abilities]\n");
  Send_Skill(0, 1);
  Send_Skill(3, 2, 4);
  AttribSkillsInterface* page = Open();
  slottest::Sounds.clear();
  EXPECT_TRUE(page->Handle_Command(AttribSkillsInterface::COMMAND_FIRST_SKILL + 1));
  EXPECT_EQ(slottest::Sounds, std::vector<std::string>{"fontclick.wav"});
  EXPECT_EQ(page->Get_Selected(), 1);
  SkillUpgradeInterface* panel = page->Peek_Upgrade_Panel();
  ASSERT_TRUE(panel->Is_Active());
  EXPECT_EQ(panel->Get_Skill(), 3);
  EXPECT_TRUE(page->Peek_Upgrade_Panel()->Peek_Upgrade_Button()->Is_Enabled());

  Client.Sent.clear();
  EXPECT_TRUE(panel->Handle_Command(SkillUpgradeInterface::COMMAND_UPGRADE));
  ASSERT_EQ(Client.Sent.size(), 1u);
  EXPECT_EQ(Client.Sent[0], Message_Bytes(83, Le({77, 1, 3})));
  EXPECT_EQ(slottest::Sounds.back(), "skill_train_1.wav");
  EXPECT_EQ(panel->Get_Skill(), 3);  // the panel waits for new data

  // New skill points show the selected skill again; EXIT closes the panel.
  Players.RPGInfo->SkillPoints->Value = 4;
  Send({Players.RPGInfo->SkillPoints});
  page->Think();
  EXPECT_EQ(page->Get_Skill_Points(), 4);
  EXPECT_TRUE(panel->Handle_Command(SkillUpgradeInterface::COMMAND_EXIT));
  EXPECT_FALSE(panel->Is_Active());
  EXPECT_EQ(slottest::Sounds.back(), "Roll_Select02b.wav");
}

TEST_F(AttributesPage, ASkillShortcutUsesItsAbilityUnlessIncapacitated) {
  Load_Tables(Twelve_Skills(), ABILITIES);
  Send_Skill(0, 4);
  AttribSkillsInterface* page = Open();
  EXPECT_TRUE(page->Can_Make_Shortcut(0, true));
  EXPECT_FALSE(page->Can_Make_Shortcut(1, true));  // only a passive ability
  SlotDataGadget* shortcut = page->Peek_Shortcut_UI()->Create_Gadget(0);
  ASSERT_NE(shortcut, nullptr);
  SkillRender* render = Get_Skill_Render(shortcut);
  ASSERT_NE(render, nullptr);
  InputEvent release;
  release.Flags = INPUT_FLAG_RELEASE;

  render->Set_Ability(1, false);
  Client.Sent.clear();
  page->On_Slot_Gadget_Event(shortcut, &release, GADGET_LEFT_RELEASE);
  ASSERT_EQ(Client.Sent.size(), 1u);
  EXPECT_EQ(Client.Sent[0], Message_Bytes(84, Le({77, 0, 1})));

  // No ability: nothing.
  render->Set_Ability(-1, false);
  Client.Sent.clear();
  page->On_Slot_Gadget_Event(shortcut, &release, GADGET_LEFT_RELEASE);
  EXPECT_TRUE(Client.Sent.empty());

  // The player's ship incapacitated: a chat line instead of the message.
  auto* ship = new ClientObjectClass(Client.Get_Object_Session(), 1, 77);
  Client.Add_Object(ship);
  ShipAuxData server(77);
  server.Attach_As_Root();
  server.IsIncapacitated->Value = true;
  ASSERT_TRUE(invtest::Send_Update({server.IsIncapacitated}, ship->Peek_Aux_Data()));
  render->Set_Ability(1, false);
  Client.Sent.clear();
  page->On_Slot_Gadget_Event(shortcut, &release, GADGET_LEFT_RELEASE);
  EXPECT_TRUE(Client.Sent.empty());
  Destroy_Gadget(shortcut);
}

TEST_F(AttributesPage, SkillInformationListsTheAbilitiesOfTheLevelAndARowGivesTheShortcutThatAbility) {
  Load_Tables(Twelve_Skills(), ABILITIES);
  Send_Skill(0, 3);
  AttribSkillsInterface* page = Open();
  SlotDataGadget* shortcut = page->Peek_Shortcut_UI()->Create_Gadget(0);
  ASSERT_NE(shortcut, nullptr);
  auto* info = static_cast<SkillInfoInterface*>(page->Peek_Info_Window()->As_Skill_Info());
  ASSERT_NE(info, nullptr);
  // The page's own icons are never offered.
  EXPECT_FALSE(info->Attach_Render(page->Get_Skill_Gadgets()[0]->Get_Ability_Gadgets()[0]));
  ASSERT_TRUE(info->Attach_Render(shortcut));
  EXPECT_EQ(Get_Skill_Render(shortcut)->Get_Location(), SkillRender::LOC_SHORTCUT_OPEN);
  // Taken: a second right click offers nothing.
  EXPECT_FALSE(info->Attach_Render(shortcut));
  ASSERT_TRUE(info->Build_Content());
  // Levels 1, 2 (passive) and 3 of Snap Shot, Steady Hand and Barrage; Overload (5) is above.
  ASSERT_EQ(info->Get_Entry_Count(), 3);
  EXPECT_EQ(info->Get_Entry_Ability(0), 0);
  EXPECT_EQ(info->Get_Entry_Ability(2), 1);
  EXPECT_TRUE(info->Handle_Command(3));
  EXPECT_EQ(Get_Skill_Render(shortcut)->Get_Ability(), 1);
  EXPECT_EQ(Get_Skill_Render(shortcut)->Get_Location(), SkillRender::LOC_SHORTCUT);
  EXPECT_EQ(info->Peek_Source_Gadget(), nullptr);
  Destroy_Gadget(shortcut);
}

}  // namespace
