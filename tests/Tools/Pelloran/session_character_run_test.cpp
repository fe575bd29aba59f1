// The character screens end to end in the game session run headless against its scripted sector server
// (tests/support/session_run.h): the player's skills arrive in the player's record, the attributes page
// lists them, a click on a row and UPGRADE send the skill request (83) and a released skill shortcut the
// ability request (84), each checked byte for byte at the server; the cockpit's rescue dialog is the
// talk dialog, whose first answer sends the rescue request (129). The character window is pictured
// page by page: the summary above the skill rows, the missions and the factions with their panels,
// each text inside its field and each window on the screen; the player's own figure on the summary is
// lit in the colours its description names.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/character/faction_db.h"
#include "app/Client/character/skill_gadget.h"
#include "app/Client/character/ui_attrb.h"
#include "app/Client/character/ui_cinfo.h"
#include "app/Client/character/ui_experience.h"
#include "app/Client/character/ui_faction.h"
#include "app/Client/character/ui_missn.h"
#include "app/Client/character/ui_avatar_dialog.h"
#include "app/Client/character/ui_skill_upgrade.h"
#include "app/Client/character/ui_skills.h"
#include "app/Client/hud/pdaint.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/hud/ui_cpit.h"
#include "app/Client/inventory/skill_render.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_info.h"
#include "app/Client/options/ui_option_menus.h"
#include "app/Client/options/ui_option_settings.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/views/mainview.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pkmanufacture.h"
#include "app/Packets/pksound_skill.h"
#include "app/input/input_event.h"
#include "app/shared/auxdata/delta_values.h"
#include <cstdlib>
#include <filesystem>

#include "engine/core/qf3d.h"
#include "tests/support/packet_wire.h"
#include "tests/support/png_image.h"
#include "tests/support/session_run.h"
#include "tests/support/session_scripts.h"
#include "tests/support/text_ink.h"
#include "tests/Tools/Pelloran/screen_probe.h"

namespace {

class CharacterSessionRun : public sessiontest::SessionRun {
 protected:
  // With the player's own object (kind 2, the figure the experience bars watch) when asked.
  void Open_Sector(bool with_player_object = false) {
    ASSERT_TRUE(Start_Session(false));
    ASSERT_TRUE(Enter_Game());
    sessionpeer::OpeningOptions o;
    o.WithLogin = false;
    o.WithLogoff = false;
    o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(10, 20, 30)));
    if (with_player_object) {
      sessionpeer::SessionObject player;
      player.GameID = o.PlayerID;
      player.Kind = 2;
      o.Objects.push_back(player);
    }
    // The player's figure, as the server describes it on entry: its name heads the character window.
    sessionpeer::Script opening = sessionpeer::Opening_Script(o);
    opening.push_back(sessionscripts::Figure(o.PlayerID, "Ilsa", "Marr"));
    sessionpeer::Add_To_Peer(*Sector, opening);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(1000);
    ASSERT_NE(Space_Client(), nullptr);
  }
  void Run() { ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text(); }
  // The screen as a picture (kept as a PNG in TESS_PICTURES_DIR when that is set).
  void Take_Picture(const std::string& name) {
    Picture = Settled_Shot(name, name);
    Check_Screen(name, Picture);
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
  probe::FrameProbe Probe;
};

// The parts of the player's figure that the summary's picture shows: it ends at the waist.
const std::vector<std::string> SUMMARY_FIGURE_PARTS = {"skin", "shirt", "sleeves"};

// The layout screen.
const probe::Box SCREEN{-320, 240, 320, -240};

// Every mesh of the model projected through the camera lies on the screen.
void Expect_On_Screen(RenderObjClass* model, CameraClass* camera, const char* what) {
  ASSERT_NE(model, nullptr) << what;
  ASSERT_NE(camera, nullptr) << what;
  probe::Box box{1e9f, -1e9f, -1e9f, 1e9f};
  ASSERT_TRUE(probe::Project_Leaves(model, camera, box)) << what;
  EXPECT_TRUE(box.Inside(SCREEN, 1.0f)) << what << " spans " << box.Text();
}

// The texts of the last frame drawn with that id (wrapped texts: each of their lines).
std::vector<probe::DrawnText> Drawn(const probe::FrameProbe& probe, const std::string& id) {
  std::vector<probe::DrawnText> out;
  for (const probe::DrawnText& d : probe.Last_Frame())
    if (d.Id == id || d.Id.rfind(id + "_", 0) == 0) out.push_back(d);
  return out;
}

// The text was drawn with that content, whole inside its box (layout rectangle: centre, size).
// A text that scrolls: its lines reaching below the box are cut there, and only the first is compared.
void Expect_Text_In(const probe::FrameProbe& probe, const std::string& id, const std::string& text, float cx, float cy, float w, float h,
                    bool scrolls = false) {
  const std::vector<probe::DrawnText> drawn = Drawn(probe, id);
  ASSERT_FALSE(drawn.empty()) << id << " was not drawn";
  std::string all;
  const probe::Box box{cx - w / 2, cy + h / 2, cx + w / 2, cy - h / 2};
  for (const probe::DrawnText& d : drawn) {
    if (scrolls && d.Extent.Bottom < box.Bottom - 1.5f) continue;  // cut by the clip at the bottom
    if (!scrolls || all.empty()) all += (all.empty() ? "" : " ") + d.Text;
    EXPECT_TRUE(d.Extent.Inside(box, 1.5f)) << id << " \"" << d.Text << "\" at " << d.Extent.Text() << " outside " << box.Text();
  }
  if (!text.empty()) {
    EXPECT_EQ(all, text) << id;
  }
}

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
  // The attributes page in the character window, as the game shows it.
  auto* info = new CharacterInfoMenuInterface(client);
  info->Init();
  info->Set_View(client->Peek_Main_View(), false);
  info->Activate();
  AttribSkillsInterface* page = info->Peek_Attributes_Page();
  ASSERT_TRUE(page->Is_Active());
  Simulate_Ms(100);
  ASSERT_EQ(page->Get_Skill_Gadgets().size(), 1u);
  EXPECT_EQ(page->Get_Skill_Points(), 5);
  EXPECT_EQ(page->Get_Skill_Gadgets()[0]->Get_Skill(), 0);

  EXPECT_TRUE(page->Handle_Command(AttribSkillsInterface::COMMAND_FIRST_SKILL));
  ASSERT_TRUE(page->Peek_Upgrade_Panel()->Is_Active());
  Simulate_Ms(100);
  Take_Picture("character_skills");
  ASSERT_FALSE(Picture.Empty());
  Expect_Own_Figure_Lit("character_skills", SUMMARY_FIGURE_PARTS);
  // What the picture shows: the upgrade panel beside the page, its title in the combat skills' light
  // green, its UPGRADE button; the clicked row in the selected rows' light blue.
  EXPECT_GT(Count_In(165, 130, 70, 6, [](int r, int g, int b) { return g > 150 && r < g - 40 && b < g - 40; }), 20) << "green title";
  const std::vector<int> button = Colour_At(100, -132);
  EXPECT_GT(button[2], 90) << "the UPGRADE button";
  const std::vector<int> row = Colour_At(-150, -45);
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
  info->Deactivate();
  info->Set_View(nullptr, false);
  info->Release_Ref();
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
  // What the picture shows (the dialog in the row of windows above the chat): the two answers on their
  // buttons, the other three hidden, the spoken text in white on the first line, and the speaker's
  // figure in the picture left of the lines (x -300..-200, y 152..40), lit against its dark back.
  EXPECT_GT(Colour_At(-150, 6)[2], 90) << "the first answer's button";
  EXPECT_GT(Colour_At(-150, -14)[2], 90) << "the second answer's button";
  EXPECT_LT(Colour_At(-150, -34)[2], 80) << "no third answer";
  EXPECT_GT(Count_In(-15, 140, 120, 6, [](int r, int g, int b) { return r > 180 && g > 180 && b > 180; }), 10) << "the spoken text";
  EXPECT_GT(Count_In(-250, 96, 48, 54, [](int r, int g, int b) { return r + g + b > 180; }), 300) << "the speaker's figure";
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

// The character window over the player's values: the attributes page with the summary above the skill
// rows, then the missions and the factions pages with their panels. Each page is pictured; every text is
// checked whole inside the box it belongs in, the bars and dots by their colours, and every window's
// meshes inside the screen.
TEST_F(CharacterSessionRun, TheCharacterWindowShowsTheSummaryMissionsAndFactionsInsideTheirBoxes) {
  Open_Sector(true);
  sessionpeer::Add_To_Peer(*Sector, {sessionpeer::Player_Record_Update("character", [](PlayerRecordClass& record) {
                             record.RPGInfo->CombatLevel->Set(12);
                             record.RPGInfo->TradeLevel->Set(7);
                             record.RPGInfo->ExploreLevel->Set(3);
                             record.RPGInfo->CombatExp->Set(0.5f);
                             record.RPGInfo->TradeExp->Set(1.0f);
                             record.RPGInfo->ExploreExp->Set(0.0f);
                             record.XPDebt->Set(150);
                             record.Money->Set(2500u);
                             // "Beam Weapons" at level 3 of 7, levels from 5 on by quest only.
                             SkillLevelAvailabilityStruct a;
                             a.Levels[0] = 4;
                             SkillRecord* skill = record.RPGInfo->Skills->Get_Element(0);
                             skill->Availability->Set(a);
                             skill->Level->Set(3);
                             skill->QuestOnlyLevels->Set(5);
                             skill->MaxSkillLevels->Set(7);
                             MissionRecord* cargo = record.Missions->Get_Element(0);
                             cargo->ID->Set(7);
                             cargo->Name->Set("Cargo Run");
                             cargo->StartTime->Set(100);
                             cargo->StageCount->Set(2);
                             cargo->Stage->Set(2);
                             cargo->Stages->Get_Element(0)->Text->Set("Load the crates");
                             cargo->Stages->Get_Element(1)->Text->Set("Fly to Hesper");
                             cargo->Reward->Set("500 credits");
                             cargo->Summary->Set("Bring the crates.");
                             cargo->IsForfeitable->Set(true);
                             MissionRecord* escort = record.Missions->Get_Element(1);
                             escort->ID->Set(8);
                             escort->Name->Set("Escort");
                             escort->StartTime->Set(50);
                             escort->StageCount->Set(1);
                             escort->Stage->Set(1);
                             escort->Stages->Get_Element(0)->Text->Set("Meet the convoy");
                             escort->IsComplete->Set(true);
                             const struct {
                               const char* Key;
                               float Reaction;
                               int32_t Order;
                             } factions[] = {{"FACTION_TERRAN", 5000, 0}, {"FACTION_TRADERS", -2500, 1}};
                             for (int i = 0; i < 2; ++i) {
                               FactionRecord* f = record.Reputation->Faction->Get_Element(i);
                               f->Name->Set(factions[i].Key);
                               f->Reaction->Set(factions[i].Reaction);
                               f->Order->Set(factions[i].Order);
                             }
                             record.Reputation->Affiliation->Set("FACTION_TERRAN");
                           })});
  Run();
  Simulate_Ms(200);
  SpaceClientClass* client = Space_Client();
  Probe.Install();
  Driver.Every_Frame = [this] { Probe.Next_Frame(); };
  auto* info = new CharacterInfoMenuInterface(client);
  info->Init();
  info->Set_View(client->Peek_Main_View(), false);
  info->Activate();
  AttribSkillsInterface* page = info->Peek_Attributes_Page();
  ASSERT_TRUE(page->Is_Active());
  ASSERT_TRUE(page->Peek_Summary()->Is_Active());
  Simulate_Ms(100);
  Take_Picture("character_attributes");
  ASSERT_FALSE(Picture.Empty());
  Expect_Own_Figure_Lit("character_attributes", SUMMARY_FIGURE_PARTS);
  CameraClass* camera = info->Get_Layer().Peek_Camera();
  Expect_On_Screen(info->Peek_Model(), camera, "the character window");
  Expect_On_Screen(page->Peek_Model(), camera, "the attributes page with its summary and rows");
  // The window is the whole screen: its own dark blue reaches both edges, no strip of the HUD beside it.
  const auto not_frame = [](int r, int g, int b) { return std::abs(r - 26) + std::abs(g - 34) + std::abs(b - 52) > 12; };
  EXPECT_EQ(Count_In(-315, -20, 4, 200, not_frame), 0) << "the screen's left edge";
  EXPECT_EQ(Count_In(315, -20, 4, 200, not_frame), 0) << "the screen's right edge";
  // The summary hangs on the page at (-152, 100); its texts in their fields, each level beside its
  // caption over its bar.
  Expect_Text_In(Probe, "CHARACTER_LEVEL_ATT", "Level: 22", -156, 110, 100, 16);
  Expect_Text_In(Probe, "CHARACTER_CREDITS_ATT", "Credits: 2500", -156, 72, 100, 16);
  Expect_Text_In(Probe, "EXP_DEBT_ATT", "XP Debt: 150", -156, 53, 100, 16);
  Expect_Text_In(Probe, "CHARACTER_NAME_ATT", "Ilsa Marr", -156, 148, 100, 16);
  Expect_Text_In(Probe, "CHARACTER_CLASS_NAME_ATT", "Terran Enforcer", -156, 129, 100, 16);
  Expect_Text_In(Probe, "Combat_val", "12", -30, 153, 40, 12);
  Expect_Text_In(Probe, "Trade_val", "7", -30, 119, 40, 12);
  Expect_Text_In(Probe, "Exploration_val", "3", -30, 85, 40, 12);
  const struct {
    const char* Id;
    const char* Text;
    float Y;
  } captions[] = {{"LevelCaption00_ATT", "Combat", 153}, {"LevelCaption01_ATT", "Trade", 119}, {"LevelCaption02_ATT", "Explore", 85}};
  for (const auto& c : captions) Expect_Text_In(Probe, c.Id, c.Text, -76, c.Y, 48, 14);
  // The rank's field says what it holds, empty as the rank is here.
  Expect_Text_In(Probe, "LevelCaption03_ATT", "Rank", -186, 91, 36, 14);
  Expect_Text_In(Probe, "PointsCaption_ATT", "Skill Points", -200, 176, 90, 14);
  // The player's figure in the picture left of the fields (x -292..-212, y 150..50): lit against the
  // picture's dark back (its channels add up to about 56), the face's warm skin in its upper half.
  EXPECT_GT(Count_In(-252, 100, 38, 48, [](int r, int g, int b) { return r + g + b > 90; }), 300) << "the player's figure";
  EXPECT_GT(Count_In(-252, 125, 38, 23, [](int r, int g, int b) { return r > 70 && r > b + 30 && g > b; }), 40) << "the player's face";
  ExperienceBarsClass* bars = page->Peek_Summary()->Peek_Experience_Bars();
  ASSERT_NE(bars->Peek_Gauge(0), nullptr);
  EXPECT_FLOAT_EQ(bars->Peek_Gauge(0)->Get_Offset().y, 0.23f);
  EXPECT_FLOAT_EQ(bars->Peek_Gauge(1)->Get_Offset().y, 0.46f);
  auto lit = [](int r, int g, int b) { return g > 120 && g > r + 40 && g > b + 30; };
  // The bars (90 wide about x -55): combat at 0.5 lit over its left half, trade at 1 over all of it,
  // exploration at 0 dark.
  EXPECT_GT(Count_In(-77, 140, 18, 3, lit), 90) << "combat's left half";
  EXPECT_EQ(Count_In(-33, 140, 18, 3, lit), 0) << "combat's right half";
  EXPECT_GT(Count_In(-55, 106, 40, 3, lit), 200) << "trade, full";
  EXPECT_EQ(Count_In(-55, 72, 40, 3, lit), 0) << "exploration, empty";
  // The row on bone 5 (-153, -15): its dots over its face, gained ones green, quest-only ones red.
  ASSERT_EQ(page->Get_Skill_Gadgets().size(), 1u);
  auto green = [](int r, int g, int b) { return g > 170 && r < 150 && b < 160; };
  auto red = [](int r, int g, int b) { return r > 80 && r > b + 20 && r > g + 15; };
  for (int dot = 0; dot < 11; ++dot) {
    const float x = -168.0f + 13.0f * float(dot);
    if (dot < 3) {
      EXPECT_GT(Count_In(x, -15, 2, 2, green), 15) << "gained dot " << dot;
    } else if (dot >= 5 && dot < 7) {
      EXPECT_GT(Count_In(x, -15, 2, 2, red), 15) << "quest-only dot " << dot;
    } else {
      EXPECT_EQ(Count_In(x, -15, 2, 2, green) + Count_In(x, -15, 2, 2, red), 0) << "dot " << dot;
    }
  }
  // Under the row, the icon of its ability (the skill's picture in the ability's orange) lies in its
  // box (x -286..-260, y -62..-36), not hidden by it.
  auto orange = [](int r, int g, int b) { return r > 140 && r > g + 60 && g > b; };
  EXPECT_GT(Count_In(-273, -49, 10, 10, orange), 300) << "the ability's icon";

  // The missions page: the newest first, three rows.
  EXPECT_TRUE(info->Handle_Command(2));
  MissionsInterface* missions = info->Peek_Missions_Page();
  ASSERT_TRUE(missions->Is_Active());
  Simulate_Ms(100);
  Take_Picture("character_missions");
  Expect_On_Screen(missions->Peek_Model(), camera, "the missions");
  Expect_Text_In(Probe, "WRAP_Title00_TSI22A", "Cargo Run", -40, 170, 250, 16);
  Expect_Text_In(Probe, "WRAP_DESC00_TSI22A", "(2/2) Fly to Hesper", -10, 142, 360, 36);
  Expect_Text_In(Probe, "WRAP_Title01_TSI22A", "Escort", -40, 100, 250, 16);
  Expect_Text_In(Probe, "WRAP_DESC01_TSI22A", "Mission Complete!", -10, 72, 360, 36);
  EXPECT_TRUE(Drawn(Probe, "WRAP_Title02_TSI22A").empty()) << "no third mission";
  // A row clicked: its description in the panel under the list.
  EXPECT_TRUE(missions->Handle_Command(1));
  ASSERT_EQ(missions->Get_Current_Mission(), 0);
  Simulate_Ms(100);
  Take_Picture("character_mission_detail");
  Expect_On_Screen(missions->Peek_Panel(), camera, "the mission's description");
  Expect_Text_In(Probe, "WRAP_Title_Detail_TSI22A", "Cargo Run", 0, -58, 380, 18);
  Expect_Text_In(Probe, "WRAP_DESC_DETAIL_TSI22A", "", 0, -122, 380, 100);
  {
    // The whole description, down to the last step, inside its field.
    const std::vector<probe::DrawnText> lines = Drawn(Probe, "WRAP_DESC_DETAIL_TSI22A");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().Text, "Reward: 500 credits");
    EXPECT_EQ(lines.back().Text, "2. Fly to Hesper");
  }
  Expect_Text_In(Probe, "Forfeit_TSI22A", "", 130, -206, 110, 20);
  {
    // The forfeit button asks first, in the window's own dialog box; "Yes" clicked sends the forfeit
    // request (message 120) with the player's id and the mission's.
    DialogBoxClass* question = missions->Peek_Dialog();
    ASSERT_NE(question, nullptr);
    probe::Box at;
    ASSERT_TRUE(probe::Control_Box(missions->Peek_Forfeit_Button(), at));
    Click_Layout((at.Left + at.Right) / 2, (at.Top + at.Bottom) / 2);
    Simulate_Ms(100);
    ASSERT_TRUE(question->Is_Active()) << "the question shows";
    EXPECT_STREQ(question->Get_Type_Name(), "UI_MISSN");
    EXPECT_EQ(Shown_Dialog().Text, "Forfeit this mission? Its progress is lost.");
    EXPECT_EQ(Shown_Dialog().Options, (std::vector<std::string>{"Yes", "No"}));
    Take_Picture("character_mission_forfeit");
    Sector->Expect_Passing_Others(MissionForfeitPacketClass::TYPE,
                                  Same_As(MissionForfeitPacketClass(client->Get_Player_ID(), 7)));
    ASSERT_TRUE(Click_Dialog_Option(0, question));
    Run();
    EXPECT_FALSE(question->Is_Active());
  }

  // The factions page: the rows by their order under the affiliation, the liking bar of the first at
  // 0.5, the hatred bar of the second at 0.25.
  EXPECT_TRUE(info->Handle_Command(3));
  FactionInterface* factions = info->Peek_Faction_Page();
  ASSERT_TRUE(factions->Is_Active());
  Simulate_Ms(100);
  Take_Picture("character_factions");
  Expect_On_Screen(factions->Peek_Model(), camera, "the factions");
  Expect_Text_In(Probe, "AFFILIATED_TSI30A", "Terran Alliance", 20, 187, 300, 18);
  Expect_Text_In(Probe, "NAME00_TSI30A", "Terran Alliance", -90, 146, 200, 30);
  Expect_Text_In(Probe, "NAME01_TSI30A", "Free Traders", -90, 108, 200, 30);
  EXPECT_TRUE(Drawn(Probe, "NAME02_TSI30A").empty()) << "two factions, two rows";
  // The affiliation's caption beside it, and the bars' words over their columns in the bars' colours.
  Expect_Text_In(Probe, "AffiliationCaption_TSI30A", "Affiliation", -164, 187, 60, 14);
  Expect_Text_In(Probe, "LoveCaption_TSI30A", "Liking", 44, 170, 48, 14);
  Expect_Text_In(Probe, "HateCaption_TSI30A", "Hatred", 132, 170, 48, 14);
  auto liking = [](int r, int g, int b) { return g > 120 && g > r + 40 && g > b + 30; };
  auto hatred = [](int r, int g, int b) { return r > 120 && r > g + 40 && r > b + 40; };
  // The bars' boxes on the screen, from their meshes.
  auto bar_box = [&](const char* name) {
    probe::Box box{1e9f, -1e9f, -1e9f, 1e9f};
    RenderObjClass* bar = factions->Peek_Model()->Get_Sub_Object_By_Name(name);
    EXPECT_NE(bar, nullptr) << name;
    if (bar == nullptr) return box;
    EXPECT_TRUE(probe::Project_Leaves(bar, camera, box)) << name;
    bar->Release_Ref();
    EXPECT_FALSE(box.Empty()) << name;
    return box;
  };
  const probe::Box love = bar_box("LOVE_BAR00"), hate = bar_box("HATE_BAR01");
  {
    const float w = love.Right - love.Left, cy = (love.Top + love.Bottom) / 2;
    EXPECT_GT(Count_In(love.Left + w / 4, cy, w / 4 - 3, 3, liking), 80) << "the first row's liking, left half of " << love.Text();
    EXPECT_EQ(Count_In(love.Right - w / 4, cy, w / 4 - 3, 3, liking), 0) << "the first row's liking, right half of " << love.Text();
  }
  {
    const float w = hate.Right - hate.Left, cy = (hate.Top + hate.Bottom) / 2;
    EXPECT_GT(Count_In(hate.Left + w / 8, cy, w / 8 - 2, 3, hatred), 30) << "the second row's hatred, first quarter of " << hate.Text();
    EXPECT_EQ(Count_In(hate.Left + w * 5 / 8, cy, w * 3 / 8 - 4, 3, hatred), 0) << "the second row's hatred, beyond its quarter of " << hate.Text();
  }
  // Each bar's word names its own bar: in the picture, the green ink of "Liking" in the captions' line
  // (across the whole window) lies over the liking bars' column and clear of the hatred bars', the red
  // ink of "Hatred" over the hatred bars' column and clear of the liking bars'; and each word stands over
  // the lit part of its bar below it, which begins at its column's left (a quarter's hatred is short).
  {
    const probe::Box lit_love = textink::Span_Of(Picture, love, [&](const uint8_t* p) { return liking(p[0], p[1], p[2]); });
    const probe::Box lit_hate = textink::Span_Of(Picture, hate, [&](const uint8_t* p) { return hatred(p[0], p[1], p[2]); });
    const std::vector<probe::DrawnText> heads = Drawn(Probe, "LoveCaption_TSI30A");
    ASSERT_FALSE(heads.empty());
    const probe::Box line{-210, heads.front().Extent.Top, 210, heads.front().Extent.Bottom};
    const probe::Box green = textink::Span_Of(Picture, line, [&](const uint8_t* p) { return liking(p[0], p[1], p[2]); });
    const probe::Box red = textink::Span_Of(Picture, line, [&](const uint8_t* p) { return hatred(p[0], p[1], p[2]); });
    const struct {
      const char* Word;
      probe::Box Ink, Own, Other, Lit;
    } words[] = {{"Liking", green, love, hate, lit_love}, {"Hatred", red, hate, love, lit_hate}};
    for (const auto& w : words) {
      ASSERT_LT(w.Ink.Left, w.Ink.Right) << w.Word << ": no ink of its colour in the captions' line " << line.Text();
      const float middle = (w.Ink.Left + w.Ink.Right) / 2;
      EXPECT_TRUE(middle > w.Own.Left && middle < w.Own.Right)
          << w.Word << "'s ink " << w.Ink.Text() << " is not over its bar " << w.Own.Text();
      EXPECT_TRUE(w.Ink.Right <= w.Other.Left || w.Ink.Left >= w.Other.Right)
          << w.Word << "'s ink " << w.Ink.Text() << " lies over the other bar " << w.Other.Text();
      EXPECT_TRUE(w.Lit.Left < w.Lit.Right && w.Ink.Left < w.Lit.Right && w.Ink.Right > w.Lit.Left)
          << w.Word << "'s ink " << w.Ink.Text() << " stands over none of its bar's lit part " << w.Lit.Text();
    }
  }
  EXPECT_TRUE(factions->Handle_Command(1));
  ASSERT_TRUE(factions->Peek_Panel()->Is_Active());
  Simulate_Ms(100);
  Take_Picture("character_faction_detail");
  Expect_On_Screen(factions->Peek_Panel()->Peek_Model(), camera, "the faction's detail");
  Expect_Text_In(Probe, "WRAP_NAME_TSI30B", "Terran Alliance", 0, -88, 360, 18);
  Expect_Text_In(Probe, "WRAP_DESC_TSI30B", "The settled worlds of Sol.", 0, -150, 380, 80);

  Driver.Every_Frame = nullptr;
  Probe.Remove();
  info->Deactivate();
  info->Set_View(nullptr, false);
  info->Release_Ref();
}

}  // namespace

namespace {

class InvalidatedFigureRun : public CharacterSessionRun {
 protected:
  // One frame of the program with the clock standing.
  void Frame() {
    FrameMotionClass::Note();
    Run_Cycle();
  }
  // A click on the middle of the control as the screen shows it, the steps a frame apart, then the
  // mouse moved off the windows.
  void Click_Standing(GadgetClass* gadget) {
    probe::Box box;
    ASSERT_NE(gadget, nullptr);
    ASSERT_TRUE(probe::Control_Box(gadget, box)) << "the control is not on the screen";
    const int x = int(((box.Left + box.Right) / 2 + 320.0f) / 640.0f * 800.0f);
    const int y = int((240.0f - (box.Top + box.Bottom) / 2) / 480.0f * 600.0f);
    plat::window::Post_Mouse_Move(x, y);
    Frame();
    plat::window::Post_Mouse_Button(1, true, x, y);
    Frame();
    plat::window::Post_Mouse_Button(1, false, x, y);
    Frame();
    plat::window::Post_Mouse_Move(400, 598);
    Frame();
  }
  // Frames until the state holds, at most a thousand; false when it never did.
  bool Frames_Until(const std::function<bool()>& state) {
    for (int n = 0; n < 1000 && !state(); ++n) Frame();
    return state();
  }
  // The texture detail set in the graphics options, opened from the main options that the PDA's options
  // button opens: the default settings unticked, the texture slider moved to the value, the settings
  // kept, and the main options they return to closed.
  void Set_Texture_Detail(int value) {
    ChatPanelInterface* panel = As_Chat_Panel(Space_Client()->Peek_Chat_Panel());
    PDAInterface* pda = As_PDA(Space_Client()->Peek_PDA());
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(pda, nullptr);
    pda->Handle_Command(PDAInterface::COMMAND_OPTIONS);
    ASSERT_TRUE(Frames_Until([panel] { return dynamic_cast<OptionMainInterface*>(panel->Peek_Option_Window()); }));
    Click_Standing(panel->Peek_Option_Window()->Peek_Gadget_Of(5));
    OptionSliderInterface* graphics = nullptr;
    ASSERT_TRUE(Frames_Until([&] {
      graphics = dynamic_cast<OptionSliderInterface*>(panel->Peek_Option_Window());
      return graphics != nullptr;
    }));
    if (graphics->Is_Checked()) Click_Standing(graphics->Peek_Gadget_Of(12));
    ASSERT_FALSE(graphics->Is_Checked()) << "the default settings are unticked";
    graphics->Set_Value(4, value);
    Click_Standing(graphics->Peek_Gadget_Of(2));
    ASSERT_TRUE(Frames_Until([panel] { return dynamic_cast<OptionMainInterface*>(panel->Peek_Option_Window()); }));
    Click_Standing(panel->Peek_Option_Window()->Peek_Gadget_Of(1));
    ASSERT_TRUE(Frames_Until([panel] { return panel->Peek_Option_Window() == nullptr; }));
  }
  // The screen drawn again with the clock standing, once every texture it asks for is in; kept in
  // TESS_PICTURES_DIR as <name>.png.
  png::Image Standing_Shot(const std::string& name) {
    Frame();
    Settle_Textures();
    return Take_Screen_Shot(name, name);
  }
};

// The player's figure on the character window's summary looks the same after the game invalidated its
// textures as before: after a change of the texture detail in the graphics options (lowered and raised
// again, so that every texture read from its file comes back as it was) and after the texture flush
// command. The clothes' reflection map is composed in memory for the sector's backdrop; read again
// from its file it would be the bare grid: dark clothes with thin white lines.
// The clock stands from the first picture to the last; the figure's own animation (its blinks and
// glances go on by frames) moves a few pixels at the parts' edges, none of them to white.
TEST_F(InvalidatedFigureRun, TheSummarysFigureLooksTheSameAfterTheGameInvalidatedItsTextures) {
  Open_Sector();
  SpaceClientClass* client = Space_Client();
  PDAInterface* pda = As_PDA(client->Peek_PDA());
  ASSERT_NE(pda, nullptr);
  probe::Box button;
  ASSERT_TRUE(probe::Control_Box(pda->Peek_Gadget_Of(PDAInterface::COMMAND_CHARACTER), button));
  Click_Layout((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2);
  ASSERT_TRUE(Wait_Until([&] {
    return pda->Is_Page_Open(PDAInterface::PAGE_CHARACTER) && client->Find_Avatar(client->Get_Player_ID()) != nullptr;
  }));
  // The figure's clothes: the parts that carry a composed map.
  std::vector<RenderObjClass*> clothes;
  figurecolours::Find_Meshes_With_Texture(client->Find_Avatar(client->Get_Player_ID()),
                                          figurecolours::Env_Map_Names(client->Peek_Env_Map_Manager()), clothes);
  ASSERT_FALSE(clothes.empty()) << "the figure wears clothes with a composed map";
  Mouse_Away();

  Driver.StepMs = 0;
  for (RenderObjClass* m : clothes) m->Set_Hidden(true);
  const png::Image hidden = Standing_Shot("invalidated_figure_hidden");
  for (RenderObjClass* m : clothes) m->Set_Hidden(false);
  const png::Image before = Standing_Shot("invalidated_figure_before");
  ASSERT_GT(figurecolours::Parts_Change(before, hidden, before).Pixels, 1000) << "the clothes show on the summary";

  struct Way {
    const char* What;
    std::function<void()> Invalidate;
  };
  const Way ways[] = {
      {"texture_detail",
       [&] {
         const int detail = QF3D::Get_Texture_Reduction();
         Set_Texture_Detail(50);
         EXPECT_NE(QF3D::Get_Texture_Reduction(), detail) << "the lowered detail was applied";
         Set_Texture_Detail(99);
         EXPECT_EQ(QF3D::Get_Texture_Reduction(), detail) << "the raised detail was applied";
       }},
      // The line a player types in the chat, as the chat entry hands it on.
      {"texture_flush_command", [&] { EXPECT_TRUE(client->Handle_Command("/texture_flush")); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.What);
    way.Invalidate();
    if (HasFatalFailure()) break;
    const png::Image after = Standing_Shot(std::string("invalidated_figure_after_") + way.What);
    const figurecolours::PartsChange change = figurecolours::Parts_Change(before, hidden, after);
    EXPECT_EQ(change.WhiteAfter, change.WhiteBefore) << change.Text();
    EXPECT_LE(change.Far * 100, change.Pixels) << change.Text();
    std::fprintf(stderr, "%s: %s\n", way.What, change.Text().c_str());
  }
  Driver.StepMs = 20;
}

}  // namespace
