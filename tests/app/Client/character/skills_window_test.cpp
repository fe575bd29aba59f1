// The attributes page, its skill rows, the upgrade panel and the skill information window over small
// models: rows on the bones by layout, the maximised layout growing a row per update, the ability icons,
// a row's dots, the upgrade request (message 83) and the use of an ability from a shortcut (message 84),
// byte for byte as they leave the client.

#include <gtest/gtest.h>

#include "app/Client/character/character_common.h"
#include "app/Client/character/skill_gadget.h"
#include "app/Client/character/ui_attrb.h"
#include "app/Client/character/ui_skill_info.h"
#include "app/Client/character/ui_skill_upgrade.h"
#include "app/Client/character/ui_experience.h"
#include "app/Client/character/ui_skills.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_sys.h"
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

// The summary panel over the page, with its texts filed as the attributes page's text file files them,
// and the player's own object (game id 77), which the experience bars watch.
class SummaryPanel : public AttributesPage {
 protected:
  void SetUp() override {
    AttributesPage::SetUp();
    Previous = FontDatabaseClass::Get_Instance();
    Database = std::make_unique<FontDatabaseClass>();
    FontDatabaseClass::Set_Instance(Database.get());
    std::string ini;
    const char* ids[] = {"CHARACTER_LEVEL_ATT", "EXP_DEBT_ATT", "Combat_val", "Trade_val", "Exploration_val", "CHARACTER_CREDITS_ATT"};
    for (int i = 0; i < 6; ++i)
      ini += "[STR-" + std::to_string(i) + "]\nStringID=" + ids[i] + "\nRenderObj=TSI12A\nAttach=PICTURE\n";
    Database->Parse_Screen_Ini(Write("fa_att.ini", ini).c_str());
    Load_Tables(Twelve_Skills(), "[Activated Abilities]\n");
    Player = new ClientObjectClass(Client.Get_Object_Session(), 2, 77);
    Client.Add_Object(Player);
  }
  void TearDown() override {
    AttributesPage::TearDown();
    FontDatabaseClass::Set_Instance(Previous);
    Database.reset();
  }
  AttribSummaryInterface* Summary() { return Page->Peek_Summary(); }
  // Summary()->Think() is the per-frame update the view runs on every active window.
  std::string Text(const char* name) {
    FontSys* text = charscreens::Find_Text(Summary()->Peek_Model(), name);
    return text != nullptr ? text->Get_Text() : "(none)";
  }
  void Levels(int32_t combat, int32_t trade, int32_t explore) {
    RPGInfoRecord* rpg = Players.RPGInfo;
    rpg->CombatLevel->Value = combat;
    rpg->TradeLevel->Value = trade;
    rpg->ExploreLevel->Value = explore;
    Send({rpg->CombatLevel, rpg->TradeLevel, rpg->ExploreLevel});
  }
  std::unique_ptr<FontDatabaseClass> Database;
  FontDatabaseClass* Previous = nullptr;
  ClientObjectClass* Player = nullptr;
};

TEST_F(SummaryPanel, TotalLevelIsTheSumOfTheThreeAndAMissingLevelShowsMinusOne) {
  // No trade level yet: the forced write on activation shows -1 for it; the total counts it as 0.
  Players.RPGInfo->CombatLevel->Value = 12;
  Players.RPGInfo->ExploreLevel->Value = 3;
  Send({Players.RPGInfo->CombatLevel, Players.RPGInfo->ExploreLevel});
  Open();
  ASSERT_TRUE(Summary()->Is_Active());
  EXPECT_EQ(Text("Combat_val"), "12");
  EXPECT_EQ(Text("Trade_val"), "-1");
  EXPECT_EQ(Text("Exploration_val"), "3");
  EXPECT_EQ(Text("CHARACTER_LEVEL_ATT"), "Level: 15");

  // The trade level arrives: the per-frame update writes what changed and the new total.
  Players.RPGInfo->TradeLevel->Value = 7;
  Send({Players.RPGInfo->TradeLevel});
  Summary()->Think();
  EXPECT_EQ(Text("Trade_val"), "7");
  EXPECT_EQ(Text("CHARACTER_LEVEL_ATT"), "Level: 22");
  Levels(13, 7, 3);
  Summary()->Think();
  EXPECT_EQ(Text("Combat_val"), "13");
  EXPECT_EQ(Text("CHARACTER_LEVEL_ATT"), "Level: 23");
}

TEST_F(SummaryPanel, DebtShowsASingleSpaceBelowOne) {
  Open();
  // Forced without a debt member value: one space.
  EXPECT_EQ(Text("EXP_DEBT_ATT"), " ");
  const struct {
    int32_t Debt;
    const char* Shown;
  } cases[] = {{150, "XP Debt: 150"}, {0, " "}, {1, "XP Debt: 1"}, {-20, " "}, {2147483647, "XP Debt: 2147483647"}};
  for (const auto& c : cases) {
    Players.XPDebt->Value = c.Debt;
    Send({Players.XPDebt});
    Summary()->Think();
    EXPECT_EQ(Text("EXP_DEBT_ATT"), c.Shown) << c.Debt;
  }
}

TEST_F(SummaryPanel, BarsSlideTheirPicture046PerUnitOfExperience) {
  Open();
  ExperienceBarsClass* bars = Summary()->Peek_Experience_Bars();
  ASSERT_EQ(bars->Peek_Object(), Player);
  const struct {
    float Combat, Trade;
    float CombatOffset, TradeOffset;
  } cases[] = {{0.5f, 0.0f, 0.23f, 0.0f}, {1.0f, 0.25f, 0.46f, 0.115f}, {0.0f, 2.0f, 0.0f, 0.92f}};
  for (const auto& c : cases) {
    Players.RPGInfo->CombatExp->Value = c.Combat;
    Players.RPGInfo->TradeExp->Value = c.Trade;
    Send({Players.RPGInfo->CombatExp, Players.RPGInfo->TradeExp});
    Summary()->Think();
    EXPECT_FLOAT_EQ(bars->Peek_Gauge(0)->Get_Offset().y, c.CombatOffset) << c.Combat;
    EXPECT_FLOAT_EQ(bars->Peek_Gauge(1)->Get_Offset().y, c.TradeOffset) << c.Trade;
    EXPECT_FLOAT_EQ(bars->Peek_Gauge(0)->Get_Offset().x, 0.0f);
    EXPECT_FLOAT_EQ(bars->Peek_Gauge(2)->Get_Offset().y, 0.0f) << "no exploration experience";
  }
  // Watching another object resets the bars; the next update shows the player's values again.
  bars->Observe(nullptr);
  EXPECT_FLOAT_EQ(bars->Peek_Gauge(1)->Get_Offset().y, 0.0f);
  Summary()->Think();
  EXPECT_EQ(bars->Peek_Object(), Player);
  EXPECT_FLOAT_EQ(bars->Peek_Gauge(1)->Get_Offset().y, 0.92f);
}

}  // namespace
