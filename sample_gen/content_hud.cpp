// The HUD windows around the cockpit in the session archive: the talk windows "TLI00A" (space, with its
// speaker picture) and "TLI02A" (starbase), the buff bar "TSI02A" with its fifteen places and two buff
// icons, the shortcut window "tsi01a_short" with its two bars of three buttons, bank buttons and bank
// marks, each with its screen texts; the five-option menu "mu01"; the message line's styles
// "fc_line_display.ini" and its flavour lines "ephemeral.ini". The buff table has no file: the session
// fills it.

#include <cstdio>
#include <string>
#include <vector>

#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"

namespace {

const Q3DColor FRAME{24, 40, 48};
const Q3DColor LINE{14, 22, 30};
const Q3DColor PICTURE{6, 10, 14};

// The menu's animations ("mu01a.mu01-idl" while shown, "mu01a.mu01-on" and "mu01a.mu01-o1" to "-o5" for
// a clicked option) move the tree "mu01a": a tree of its own file with the pivots of the menu's model,
// and animations that hold every part where the model puts it (the sample menu does not move).
void Add_Menu_Anims(SampleSet& set, const std::vector<UiNode>& menu) {
  Q3DTree tree("mu01a");
  for (const UiNode& node : menu) tree.Add(node.Node, 0, {node.X, node.Y, 0});
  ByteVector tree_bytes;
  std::string error;
  const bool tree_ok = Encode_Tree(tree, tree_bytes, &error);
  Add_Chunk_File(set, "mu01a.q3d", tree_ok, std::move(tree_bytes), error);
  std::vector<std::string> names = {"mu01-idl", "mu01-on"};
  for (int n = 1; n <= 5; ++n) names.push_back("mu01-o" + std::to_string(n));
  for (const std::string& name : names) {
    if (!set.Ok()) return;
    Q3DRawAnim anim;
    anim.Name = name;
    anim.TreeName = tree.Name;
    anim.NumFrames = name == "mu01-idl" ? 30 : 8;
    Add_Anim_File(set, anim);
  }
}

// The conversation window: the speaker's six lines and name, five answers, the MORE, SKILL, TRADE and
// EXIT buttons and (in space) the speaker's picture.
void Add_Talk_Window(SampleSet& set, const std::string& layout, bool picture) {
  static std::vector<std::string> ids;  // the texts' names live as long as the set is built
  auto id = [](const std::string& text) -> const char* {
    ids.push_back(text);
    return ids.back().c_str();
  };
  ids.reserve(64);
  const float left = picture ? 40.0f : 0.0f;
  std::vector<UiNode> nodes = {Ui_Panel("frame01", 0, 0, 480, 300, FRAME), Ui_Panel("NAME", left, 130, 300, 20, LINE)};
  if (picture) nodes.push_back(Ui_Panel("PICTURE", -170, 60, 120, 120, PICTURE));
  std::vector<UiText> texts = {{id("NAME_" + layout), "", "space6", "GOLD", "NAME", 0, 0, nullptr},
                               {id("Reply_" + layout), "Reply:", "space6", "GOLD", "reply", 0, 0, nullptr}};
  for (int i = 0; i < 6; ++i) {
    char node[16];
    std::snprintf(node, sizeof node, "TALK%02d", i);
    nodes.push_back(Ui_Panel(node, left, 105 - 19.0f * i, 380, 17, LINE));
    char text[24];
    std::snprintf(text, sizeof text, "Talk%02d_", i);
    texts.push_back({id(text + layout), "", "space6", "WHITE", id(node), 0, 0, nullptr});
  }
  nodes.push_back(Ui_Panel("reply", -190, -20, 80, 16, FRAME));
  for (int i = 0; i < 5; ++i) {
    char node[32];
    std::snprintf(node, sizeof node, "ANSWER%02d", i);
    nodes.push_back(Ui_Button(node, 20, -40 - 21.0f * i, 420, 19));
    char text[24];
    std::snprintf(text, sizeof text, "Answer%02d_", i);
    texts.push_back({id(text + layout), "", "space6", "WHITE", id(node), 0, 0, nullptr});
  }
  nodes.push_back(Ui_Button("MORE", -170, -130, 90, 22, id("More_" + layout), "More"));
  nodes.push_back(Ui_Button("SKILL", -60, -130, 90, 22, id("Skill_" + layout), "Skill"));
  nodes.push_back(Ui_Button("TRADE", 50, -130, 90, 22, id("Trade_" + layout), "Trade"));
  nodes.push_back(Ui_Button("EXIT", 220, 130, 18, 18));
  // The popup's rows: a free text (no model) that the window makes per line of a long answer.
  Add_Screen(set, layout, "fa_" + layout + ".ini", nodes, texts, [layout](IniText& ini) {
    const std::string s = "STR-FULL";
    ini.Put(s, "StringID", "FULL_ANSWER__" + layout).Put(s, "FontType", "space6").Put(s, "Color", "WHITE");
  });
}

}  // namespace

void Add_Hud_Bar_Content(SampleSet& set) {
  Add_Talk_Window(set, "TLI00A", true);
  if (set.Ok()) Add_Talk_Window(set, "TLI02A", false);

  // The buff bar: fifteen places in a row under a frame strip.
  std::vector<UiNode> buffs = {Ui_Panel("frame", 0, 200, 330, 26, FRAME)};
  for (int i = 0; i < 15; ++i) {
    char node[16];
    std::snprintf(node, sizeof node, "buff%02d", i);
    buffs.push_back(Ui_Panel(node, -154 + 22.0f * i, 200, 2, 2, FRAME));
  }
  if (set.Ok()) Add_Screen(set, "TSI02A", "", buffs, {});
  // Two buff icons: a square in a kind colour, drawn over the strip.
  UiNode shield = Ui_Panel("icon", 0, 0, 18, 18, {60, 200, 90});
  UiNode slow = Ui_Panel("icon", 0, 0, 18, 18, {210, 70, 50});
  shield.Sort = slow.Sort = SORT_MARKER;
  if (set.Ok()) Add_Screen(set, "bf_shield", "", {shield}, {});
  if (set.Ok()) Add_Screen(set, "bf_slow", "", {slow}, {});

  // The shortcut window: two bars of three buttons, each with its bank button and two bank marks. The
  // bars sit at the bottom between the chat panel (right edge x 20) and the scanner (left edge x 180).
  std::vector<UiNode> bars;
  constexpr float BARS_X = 100;
  for (int bar = 0; bar < 2; ++bar) {
    const float y = -160 - 40.0f * bar;
    bars.push_back(Ui_Panel("bar_" + std::to_string(bar), BARS_X, y, 150, 38, FRAME));
    for (int i = 0; i < 3; ++i) {
      char node[32];
      std::snprintf(node, sizeof node, "bttn_%d_%02d", bar, i);
      bars.push_back(Ui_Button(node, BARS_X - 48 + 36.0f * i, y, 34, 34));
    }
    bars.push_back(Ui_Button("bank_" + std::to_string(bar), BARS_X + 54, y, 24, 34));
    for (int bank = 0; bank < 2; ++bank) {
      UiNode mark = Ui_Panel("bank_" + std::to_string(bar) + "_" + std::to_string(bank), BARS_X + 70, y + 8 - 16.0f * bank, 8, 8,
                             bank == 0 ? Q3DColor{240, 200, 60} : Q3DColor{60, 200, 240});
      mark.Hidden = true;
      bars.push_back(mark);
    }
  }
  if (set.Ok()) Add_Screen(set, "tsi01a_short", "", bars, {});

  // The five-option menu "mu01": a panel with five option buttons one under the other.
  std::vector<UiNode> menu = {Ui_Panel("MU01A.FRAME", 0, 0, 160, 150, FRAME)};
  for (int n = 1; n <= 5; ++n) menu.push_back(Ui_Button("MU01A.OPTION" + std::to_string(n), 0, 56 - 28.0f * (n - 1), 140, 24));
  if (set.Ok()) Add_Screen(set, "mu01", "", menu, {});
  if (set.Ok()) Add_Menu_Anims(set, menu);

  // The message line's styles: the file is both the font entries and the list of styles.
  IniText styles;
  const char* const rows[][3] = {{"MessageLine", "space12", "WHITE"}, {"QuickLine", "space12", "GOLD"}, {"ChatEvent", "space6", "WHITE"}};
  for (int i = 0; i < 3; ++i) {
    const std::string s = "STR-" + std::to_string(i + 1);
    styles.Put(s, "StringID", rows[i][0]).Put(s, "FontType", rows[i][1]).Put(s, "Color", rows[i][2]);
    styles.Put(s, "AltFontType", "space6").Put(s, "Justify", "MIDDLE,CENTRE");
  }
  if (set.Ok()) Add_Ini_File(set, "fc_line_display.ini", styles);

  IniText ephemeral;
  ephemeral.Put("Ephemeral-00", "Type", "calm").Put("Ephemeral-00", "Text", "The stars are quiet tonight.");
  ephemeral.Put("Ephemeral-00", "FontType00", "QuickLine").Put("Ephemeral-00", "FontChance00", "3");
  ephemeral.Put("Ephemeral-00", "FontType01", "MessageLine").Put("Ephemeral-00", "FontChance01", "1");
  ephemeral.Put("Ephemeral-01", "Type", "static").Put("Ephemeral-01", "Text", "Static crackles over the comm.");
  ephemeral.Put("Ephemeral-01", "FontType00", "ChatEvent").Put("Ephemeral-01", "FontChance00", "1");
  if (set.Ok()) Add_Ini_File(set, "ephemeral.ini", ephemeral);
}
