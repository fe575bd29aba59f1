// The inventory windows' screens in the session archive: the vault "VAULT00" (six rows of six slots),
// the PDA's cargo page "TSI04A" (four rows of three slots, the credits, the equipment and vault
// buttons), the PDA's equipment page "tsi07a" (six weapon, six system and three core mounts with their
// frames, the ship's picture frame, the fifteen statistics with their arrows) and the vendor trade
// screen "ce02a" (five rows with their highlights, six tabs, the trade buttons and the credits), each
// with its screen texts; and the slot pictures' item square, state marks and selection frame.

#include <cstdio>
#include <string>

#include "tools/ini_text.h"
#include "tools/sample_content.h"
#include "tools/screen_table.h"

namespace inventory_screens {

const Q3DColor FRAME{30, 34, 48};
const Q3DColor INSET{14, 16, 26};
const Q3DColor MOUNT_FRAME{70, 60, 30};

std::string Numbered(const char* pattern, int i) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, i);
  return name;
}

UiNode Body(float w, float h) { return Ui_Panel("frame", 0, 0, w, h, FRAME); }

// A scroll bar's track at x from `top` down to `bottom`: the ends are the bones the slider hangs
// between ("slider_NN_min" at the top, "slider_NN_max" at the bottom), the track a dark strip.
void Add_Slider_Track(std::vector<UiNode>& nodes, int number, float x, float top, float bottom) {
  nodes.push_back(Ui_Panel(Numbered("slider_%02d_track", number), x, (top + bottom) / 2, 12, top - bottom, INSET));
  for (const auto& [pattern, y] : {std::pair<const char*, float>{"slider_%02d_min", top}, {"slider_%02d_max", bottom}}) {
    UiNode end = Ui_Panel(Numbered(pattern, number), x, y, 2, 2, INSET);
    end.Hidden = true;
    nodes.push_back(end);
  }
}

}  // namespace inventory_screens

using namespace inventory_screens;

void Add_Inventory_Content(SampleSet& set) {
  // The slot pictures' models: the item square each slot draws and its state marks (cannot use, active,
  // no ammunition, dark, timer, targeted, on) and the selection frame.
  const struct {
    const char* Name;
    Q3DColor Colour;
  } marks[] = {{"InvItem", {40, 44, 60}},     {"item_noskill", {150, 30, 30}}, {"itemon", {60, 150, 60}},
               {"item_noammo", {150, 110, 30}}, {"item_dark", {10, 10, 14}},    {"item_timer", {60, 60, 150}},
               {"if_targ", {150, 150, 40}},   {"itemon01", {60, 170, 90}},     {"select01", {40, 200, 40}}};
  for (const auto& mark : marks) Add_Screen(set, mark.Name, "", {Ui_Panel("face", 0, 0, 32, 32, mark.Colour)}, {});

  // The vault: 36 slots, 40 units apart.
  std::vector<UiNode> vault = {Body(300, 300), Ui_Panel("title_panel", -40, 130, 180, 18, INSET), Ui_Button("EXIT", 130, 130, 18, 18)};
  for (int i = 0; i < 36; ++i) vault.push_back(Ui_Button(Numbered("C%02d", i), -100 + 40.0f * float(i % 6), 100 - 40.0f * float(i / 6), 34, 34));
  Add_Slider_Track(vault, 0, 130, 117, -117);
  Add_Screen(set, "VAULT00", "fa_vault00a.ini", vault, {{"title_vault00a", "Vault", "space6", "GOLD", "title_panel", 0, 0, nullptr}});

  // The PDA's cargo page.
  // The two buttons are wide enough for their labels in the button font.
  std::vector<UiNode> cargo = {Body(260, 300), Ui_Panel("credits_panel", 0, -120, 180, 20, INSET),
                               Ui_Button("BUTTON00", -62, 125, 120, 20, "Equip_inv", "Equipment"),
                               Ui_Button("BUTTON01", 62, 125, 120, 20, "Vault_inv", "Vault"),
                               Ui_Button("EXIT", 115, -135, 18, 18)};
  for (int i = 0; i < 12; ++i) cargo.push_back(Ui_Button(Numbered("C%02d", i), -50 + 50.0f * float(i % 3), 80 - 50.0f * float(i / 3), 44, 44));
  Add_Slider_Track(cargo, 1, 95, 102, -92);
  Add_Screen(set, "TSI04A", "fa_pdainv.ini", cargo,
             {{"Credits", "Credits: 0", "space6", "GOLD", "credits_panel", 0, 0, nullptr}});

  // The PDA's equipment page: weapons down the left, systems down the right, shield, power and engine
  // under the ship's picture, the statistics below.
  std::vector<UiNode> equip = {Body(420, 420), Ui_Panel("ship", 0, 90, 200, 140, INSET), Ui_Panel("name_panel", 0, 175, 200, 18, INSET),
                               Ui_Button("skills01", 0, -40, 120, 18, "stats_tsi07a", "Statistics"), Ui_Button("exit", 195, 195, 18, 18)};
  for (int i = 0; i < 6; ++i) {
    equip.push_back(Ui_Panel(Numbered("w%02df", i), -170, 150 - 42.0f * float(i), 40, 40, MOUNT_FRAME));
    equip.push_back(Ui_Button(Numbered("w%02d", i), -170, 150 - 42.0f * float(i), 34, 34));
    equip.push_back(Ui_Panel(Numbered("s%02df", i), 170, 150 - 42.0f * float(i), 40, 40, MOUNT_FRAME));
    equip.push_back(Ui_Button(Numbered("s%02d", i), 170, 150 - 42.0f * float(i), 34, 34));
  }
  for (int i = 0; i < 3; ++i) {
    equip.push_back(Ui_Panel(Numbered("c%02df", i), -42 + 42.0f * float(i), 0, 40, 40, MOUNT_FRAME));
    equip.push_back(Ui_Button(Numbered("c%02d", i), -42 + 42.0f * float(i), 0, 34, 34));
  }
  static const char* const STATS[15] = {"HullStrength", "Defense",        "MissileDefense", "Speed",        "WarpSpeed",
                                        "TurnRate",     "ScanRange",      "Visibility",     "ResistImpact", "ResistExplosive",
                                        "ResistPlasma", "ResistEnergy",   "ResistEMP",      "ResistChemical", "ResistPsionic"};
  std::vector<UiText> equip_texts = {{"Ship_Name", "-", "space6", "GOLD", "name_panel", 0, 0, nullptr}};
  for (int i = 0; i < 15; ++i) {
    const float x = i < 8 ? -60.0f : 100.0f, y = -70 - 18.0f * float(i % 8);
    equip.push_back(Ui_Panel(STATS[i], x, y, 70, 16, INSET));
    equip.push_back(Ui_Button(Numbered("ud%02d", i), x + 45, y, 12, 12));
    equip_texts.push_back({STATS[i], "0", "space6", "WHITE", STATS[i], 0, 0, nullptr});
  }
  Add_Screen(set, "tsi07a", "fa_tsi07a.ini", equip, equip_texts);

  // The vendor trade screen.
  // The trade buttons are wide enough for their labels in the button font, clear of the credits.
  std::vector<UiNode> trade = {Body(560, 360), Ui_Panel("credits_panel", -190, -160, 140, 20, INSET),
                               Ui_Panel("tutorial", 0, 0, 200, 80, INSET)};
  trade.back().Hidden = true;
  static const char* const TABS[6][2] = {{"category00_ce02a", "-"}, {"category01_ce02a", "-"}, {"category02_ce02a", "-"},
                                         {"category03_ce02a", "-"}, {"category04_ce02a", "-"}, {"category05_ce02a", "-"}};
  for (int i = 0; i < 6; ++i) trade.push_back(Ui_Button(Numbered("category%02d", i), -190 + 76.0f * float(i), 160, 72, 20, TABS[i][0], TABS[i][1]));
  for (int r = 0; r < 5; ++r) {
    trade.push_back(Ui_Panel(Numbered("HIGHLIGHT%02d", r), 0, 110 - 50.0f * float(r), 400, 46, INSET));
    trade.push_back(Ui_Button(Numbered("W%02d", r), -170, 110 - 50.0f * float(r), 40, 40));
  }
  Add_Slider_Track(trade, 0, 215, 133, -113);
  const char* const buttons[][3] = {{"buy", "buy_ce02a", "Buy"},          {"buy_stack", "buy_stack_ce02a", "Buy stack"},
                                    {"sell", "sell_ce02a", "Sell"},        {"sellall", "sellall_ce02a", "Sell all"},
                                    {"compare", "compare_ce02a", "Compare"}, {"sort", "sort_ce02a", "Name sort"}};
  for (int i = 0; i < 6; ++i) trade.push_back(Ui_Button(buttons[i][0], -50 + 124.0f * float(i % 3), -140 - 26.0f * float(i / 3), 120, 22, buttons[i][1], buttons[i][2]));
  trade.push_back(Ui_Button("exit", 265, 165, 18, 18));
  Add_Screen(set, "ce02a", "fa_ce02a.ini", trade,
             {{"credits00_ce02a", "0", "space6", "GOLD", "credits_panel", 0, 0, nullptr}});

  // The item examination window's texts: the name in gold, headings and bold specials in the larger
  // font, what cannot be used in grey.
  IniText exam;
  const char* const exam_texts[][3] = {{"TITLE_IEI00", "space8", "GOLD"},
                                       {"SUBTITLE_TECH_LEVEL_IEI00", "space6", "WHITE"},
                                       {"SUBTITLE_DAMAGE_TYPE_IEI00", "space6", "WHITE"},
                                       {"SUBTITLE_TYPE_IEI00", "space6", "WHITE"},
                                       {"ATTRIBUTES_IEI00", "space8", "WHITE"},
                                       {"SPECIALS_IEI00", "space8", "WHITE"},
                                       {"OPTIONS_IEI00", "space8", "WHITE"},
                                       {"DETAILS00_IEI00", "space6", "WHITE"},
                                       {"ATTRIBUTE00_IEI00", "space6", "WHITE"},
                                       {"ATTRIBUTE00_VAR_IEI00", "space6", "WHITE"},
                                       {"ATT00_UNIT_IEI00", "space6", "WHITE"},
                                       {"OPTION00_IEI00", "space6", "WHITE"},
                                       {"SPECIALS00_IEI00", "space6", "WHITE"},
                                       {"SPECIALS00_IEI00_BOLD", "space8", "WHITE"},
                                       {"SPECIALS00_IEI00_UNUSABLE", "space6", "GREY"},
                                       {"SPECIALS00_IEI00_BOLD_UNUSABLE", "space8", "GREY"}};
  int n = 0;
  for (const auto& t : exam_texts) {
    const std::string s = "STR-" + std::to_string(n++);
    exam.Put(s, "StringID", t[0]).Put(s, "String0", "-").Put(s, "FontType", t[1]).Put(s, "Color", t[2]);
  }
  Add_Ini_File(set, "FA_IEI00.INI", exam);
}
