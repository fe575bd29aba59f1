// The character screens in the session archive: the character information window "TSI15A" with
// "fa_cinfo.ini"; the attributes page "TSI12B" (ten row bones, sliders, the summary's bone) and the
// summary "TSI12A", both with "fa_att.ini"; the skill row "TSI12D" with its dots, boxes and icons; the
// upgrade panel "TSI12C" with "fa_tsi12c.ini"; the skill information rows "tsi01a_right" and
// "tsi01a_circle" with "fc_skillinfo.ini"; the missions "TSI22A" and their panel "tsi23a" with
// "fa_TSI22A.ini"; the faction window "tsi30a" and panel "TSI30B" with "fa_tsi30a.ini"; the bio "TSI10A"
// with "fa_bio.ini"; the talk dialog "TLI01A" with "fc_TLI01A.ini"; and the dots' and rows' pictures (the
// faction table "cfaction_t.ini" is the session's tables').

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"

namespace {

const Q3DColor FRAME{26, 34, 52};
const Q3DColor INSET{12, 16, 28};
const Q3DColor BONE{26, 34, 52};

std::vector<std::string>& Kept() {
  static std::vector<std::string> kept;
  return kept;
}
const char* Keep(const std::string& text) {
  Kept().reserve(1024);
  Kept().push_back(text);
  return Kept().back().c_str();
}
std::string Numbered(const char* format, int n) {
  char name[48];
  std::snprintf(name, sizeof name, format, n);
  return name;
}
UiText Text(const std::string& id, const char* text, const char* attach, const char* color = "WHITE", const char* font = "space6") {
  return {Keep(id), text, font, color, attach, 0, 0, nullptr};
}
// A vertical slider's two end bones (numbered n) beside x.
void Add_Slider_Bones(std::vector<UiNode>& nodes, int n, float x, float top, float bottom) {
  for (const auto& [end, y] : {std::pair<const char*, float>{"slider_%02d_min", top}, {"slider_%02d_max", bottom}}) {
    UiNode bone = Ui_Panel(Numbered(end, n), x, y, 4, 4, INSET);
    bone.Hidden = true;
    nodes.push_back(bone);
  }
}
// Parts laid over a window's frame are drawn after it (a lower sort level is drawn later).
constexpr int8_t SORT_INSET = SORT_PANEL - 1;
UiNode Inset(const std::string& name, float x, float y, float w, float h, Q3DColor colour = INSET) {
  UiNode node = Ui_Panel(name, x, y, w, h, colour);
  node.Sort = SORT_INSET;
  return node;
}
// The box a text hangs on inside a button: drawn before the button's face, which covers it (a hidden
// box has no extent, and a wrapped text takes its width from its box).
UiNode Anchor(const std::string& name, float x, float y, float w, float h) {
  UiNode node = Ui_Panel(name, x, y, w, h, INSET);
  node.Sort = SORT_INSET;
  return node;
}
// The first free "STR-%d" (or "WRAP-%d") number of a text file after the screen's own texts: the
// texts are read in number order and the reader stops at a gap.
int Next_Section(const IniText& ini, const char* prefix) {
  int n = 0;
  while (ini.Has_Section(prefix + std::to_string(n))) ++n;
  return n;
}
// A row's darkening: a dark veil, blended by its picture's alpha, so the row shows dimmed under it.
constexpr const char* DARKEN_TEXTURE = "char_darken.tga";
UiNode Darken(const std::string& name, float x, float y, float w, float h) {
  UiNode node = Ui_Panel(name, x, y, w, h, {255, 255, 255});
  node.Texture = DARKEN_TEXTURE;
  node.Mapper = Q3DMapper::Linear_Offset(0, 0);
  return node;
}
ByteVector Dot_Picture(RGBA colour) {
  ImageRGBA img(8, 8, {0, 0, 0, 0});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if ((x - 3.5f) * (x - 3.5f) + (y - 3.5f) * (y - 3.5f) <= 12.5f) img.At(x, y) = colour;
  return Encode_Targa(img, true);
}

// The summary's texts go into the attributes page's text file: one file for both models.
void Put_Summary_Texts(IniText& ini) {
  const struct {
    const char* Id;
    const char* Node;
    const char* Color;
  } texts[] = {{"CHARACTER_NAME_ATT", "name_panel", "GOLD"},   {"CHARACTER_CLASS_NAME_ATT", "class_panel", "WHITE"},
               {"CHARACTER_LEVEL_ATT", "level_panel", "WHITE"}, {"CHARACTER_RANK_ATT", "rank_value", "WHITE"},
               {"CHARACTER_CREDITS_ATT", "credits_panel", "GOLD"}, {"EXP_DEBT_ATT", "debt_panel", "WHITE"},
               {"Combat_val", "combat_val", "WHITE"},           {"Trade_val", "trade_val", "WHITE"},
               {"Exploration_val", "explore_val", "WHITE"}};
  int n = Next_Section(ini, "STR-");
  for (const auto& t : texts) {
    const std::string s = "STR-" + std::to_string(n++);
    ini.Put(s, "StringID", t.Id).Put(s, "FontType", "space6").Put(s, "Color", t.Color);
    ini.Put(s, "RenderObj", "TSI12A").Put(s, "Attach", t.Node).Put(s, "Justify", "MIDDLE,CENTRE");
  }
  // The levels' and the rank's captions, our own words.
  const char* captions[] = {"Combat", "Trade", "Explore", "Rank"};
  for (int i = 0; i < 4; ++i) {
    const std::string s = "STR-" + std::to_string(n++);
    ini.Put(s, "StringID", Numbered("LevelCaption%02d_ATT", i)).Put(s, "String0", captions[i]).Put(s, "FontType", "space6");
    ini.Put(s, "Color", "GREY").Put(s, "RenderObj", "TSI12A").Put(s, "Attach", Numbered("caption%02d", i)).Put(s, "Justify", "MIDDLE,CENTRE");
  }
  // The row's name: a text each row gadget makes for itself.
  const std::string row = "STR-" + std::to_string(n);
  ini.Put(row, "StringID", "SKILL_NAME_ATT").Put(row, "FontType", "space6").Put(row, "Color", "WHITE");
  ini.Put(row, "Justify", "MIDDLE,CENTRE");
}

// A bar: a face whose picture the gauge slides along it (the offset is the gauge's own), over a dark
// track. The picture is the cockpit bars' one: lit left of an edge that moves right as the picture
// slides down by the value x 0.46, so a bar at 0.5 is lit over its left half.
UiNode Bar(const std::string& name, float x, float y, float w, float h, Q3DColor colour) {
  UiNode node = Ui_Panel(name, x, y, w, h, colour);
  node.Texture = "cpit_bar.tga";
  node.Mapper = Q3DMapper::Linear_Offset(0, 0, 0, 0, 1, 0.01f);
  node.Sort = SORT_BUTTON;
  return node;
}

UiNode Sorted_Panel(UiNode node, int8_t sort) {
  node.Sort = sort;
  return node;
}
// The rectangle a picture of a figure is drawn in: hidden, one level in front of the picture, which the
// view draws after the window's levels behind it (its dark back and its frame, SORT_PANEL + 1 and more)
// and before those in front of it (the insets, the buttons).
UiNode Picture_Viewport(const std::string& name, float x, float y, float w, float h) {
  UiNode node = Ui_Panel(name, x, y, w, h, INSET);
  node.Sort = SORT_PANEL;
  node.Hidden = true;
  return node;
}

// A caption: grey words on a hidden box of their own, left of the value they name.
UiNode Caption_Box(const std::string& name, float x, float y, float w) {
  UiNode node = Ui_Panel(name, x, y, w, 14, INSET);
  node.Hidden = true;
  return node;
}

void Add_Attributes(SampleSet& set) {
  // The summary panel: picture, name, class, level, rank, credits, debt, and the three levels, each
  // with its caption, over its bar.
  // The summary hangs on the page, whose list draws both models: the page's frame, then the summary's,
  // the picture's back, the picture (one level in front of them) and the rest.
  std::vector<UiNode> summary = {Sorted_Panel(Ui_Panel("frame", 0, 0, 290, 120, FRAME), SORT_PANEL + 2),
                                 Sorted_Panel(Ui_Panel("picture_back", -100, 0, 80, 100, INSET), SORT_PANEL + 1),
                                 Picture_Viewport("PICTURE", -100, 0, 80, 100)};
  // Each value on its field; the rank's field carries its caption left of the value, and the debt, which
  // names itself and is blank without a debt, stands on the frame.
  const char* panels[] = {"name_panel", "class_panel", "level_panel", "rank_panel", "credits_panel"};
  for (int i = 0; i < 5; ++i) summary.push_back(Inset(panels[i], -4, 48 - 19.0f * float(i), 100, 16));
  summary.push_back(Caption_Box("caption03", -34, 48 - 19.0f * 3, 36));
  summary.push_back(Caption_Box("rank_value", 16, 48 - 19.0f * 3, 58));
  summary.push_back(Caption_Box("debt_panel", -4, 48 - 19.0f * 5, 100));
  const char* bars[] = {"combat_bar", "trade_bar", "explore_bar"};
  const char* vals[] = {"combat_val", "trade_val", "explore_val"};
  for (int i = 0; i < 3; ++i) {
    summary.push_back(Inset(Numbered("track%02d", i), 97, 40 - 34.0f * float(i), 90, 10));
    summary.push_back(Bar(bars[i], 97, 40 - 34.0f * float(i), 90, 10, {60, 170, 90}));
    summary.push_back(Caption_Box(Numbered("caption%02d", i), 76, 53 - 34.0f * float(i), 48));
    summary.push_back(Inset(vals[i], 122, 53 - 34.0f * float(i), 40, 12));
  }
  // The summary's texts, the captions among them, are in the page's file (Put_Summary_Texts).
  Add_Screen(set, "TSI12A", "", summary, {});

  // The page on the left half, the upgrade panel beside it on the right.
  // Under the character window's menu (its buttons reach down to 200), inside the window's left edge
  // (-300): the page reaches to -298, the summary (290 wide) and the skill rows (290 wide) to -297.
  std::vector<UiNode> page = {Sorted_Panel(Ui_Panel("new_frame", -148, -10, 300, 400, FRAME), SORT_PANEL + 3),
                              Caption_Box("points_caption", -200, 176, 90),
                              Inset("skill_points", -80, 176, 100, 18),
                              Ui_Panel("CHAR_ATTRIB", -152, 100, 4, 4, FRAME), Ui_Button("PLUS_00", -20, 176, 18, 18),
                              Ui_Button("MINUS", -40, 176, 18, 18)};
  for (int i = 0; i < 10; ++i) page.push_back(Ui_Panel(Numbered("FILL_BONE%02d", i), -153, 165 - 36.0f * float(i), 4, 4, BONE));
  Add_Slider_Bones(page, 0, -10, -10, -180);
  Add_Slider_Bones(page, 1, -10, 170, -180);
  Add_Screen(set, "TSI12B", "fa_att.ini", page,
             {Text("SKILL_VAL_ATT", "0", "skill_points", "GOLD"), Text("PointsCaption_ATT", "Skill Points", "points_caption", "GREY")},
             &Put_Summary_Texts);

  // A skill row: name, eleven dots, the arrow, two forms with their overlays, seven ability boxes.
  // Drawn back to front: the highlight (the row's face), then the dots, arrow and boxes on it, the name,
  // and the darkening (which the row puts just under its name) over the face of an unlearned skill.
  const auto on_face = [](UiNode node) {
    node.Sort = SORT_BUTTON - 1;
    return node;
  };
  std::vector<UiNode> row = {Ui_Button("HIGHLIGHT00", 0, 0, 290, 32), Ui_Button("HIGHLIGHT01", 0, -16, 290, 66),
                             Darken("DARKEN00", 0, 0, 290, 32), Darken("DARKEN01", 0, -16, 290, 66),
                             Anchor("DESC00", -85, 0, 4, 4), on_face(Ui_Panel("UP00", 135, 0, 14, 14, {80, 200, 90}))};
  for (int i = 0; i < 11; ++i) {
    // A round dot: its picture, blended by its alpha (the dots' pictures are put on by the row).
    UiNode dot = on_face(Ui_Panel(Numbered("DOT00_%02d", i), -15 + 13.0f * float(i), 0, 10, 10, {255, 255, 255}));
    dot.Texture = "IF_DOT00.tga";
    dot.Mapper = Q3DMapper::Linear_Offset(0, 0);
    row.push_back(dot);
  }
  // Each ability's icon lies in its box, one level in front of it. The row puts the ability's picture in
  // place of the icon's own (its first texture), so the icon carries one: the empty-slot picture.
  for (int i = 0; i < 7; ++i) {
    row.push_back(on_face(Ui_Panel(Numbered("SKILL_BOX%02d", i), -120 + 36.0f * float(i), -34, 32, 32, INSET)));
    UiNode icon = Sorted_Panel(Ui_Panel(Numbered("ICON_BOX%02d", i), -120 + 36.0f * float(i), -34, 26, 26, {40, 44, 60}), SORT_BUTTON - 2);
    icon.Texture = "I_blank.tga";
    row.push_back(icon);
  }
  Add_Screen(set, "TSI12D", "", row, {});

  // The upgrade panel.
  // Inside the character window's right edge (300).
  const float ux = 155;
  std::vector<UiNode> upgrade = {Ui_Panel("frame", ux, 0, 290, 300, FRAME), Inset("title", ux, 130, 260, 18),
                                 Inset("desc", ux, 85, 260, 60),                     Inset("level", ux, 25, 260, 44),
                                 Inset("next", ux, -30, 260, 44),                    Inset("requires", ux, -70, 260, 16),
                                 Inset("costs", ux, -90, 260, 16),                   Inset("points", ux, -110, 260, 16),
                                 Ui_Button("UPGRADE", ux - 50, -132, 110, 20),      Ui_Button("EXIT", ux + 130, 135, 18, 18)};
  Add_Screen(set, "TSI12C", "fa_tsi12c.ini", upgrade,
             {Text("TITLE_ATT", "", "title", "WHITE", "space8"), Text("WRAP_SKILL_DESC_ATT", "", "desc"),
              Text("WRAP_LEVEL_DETAIL_ATT", "", "level"), Text("WRAP_NEXT_LEVEL_DETAIL_ATT", "", "next"),
              Text("UPGRADE_REQUIRES_ATT", "", "requires", "GOLD"), Text("UPGRADE_COSTS_ATT", "", "costs"),
              Text("POINTS_AVAILABLE_ATT", "", "points"), Text("UPGRADE_BUTTON_ATT", "Upgrade", "UPGRADE")});

  // The skill information rows.
  Add_Screen(set, "tsi01a_right", "fc_skillinfo.ini", {Ui_Panel("frame", 0, 0, 180, 30, FRAME), Ui_Button("SKILL", -70, 0, 26, 26)},
             {Text("WRAP_SKILL_INFO_NAME_RIGHT", "", "frame")});
  // The ability's picture takes the place of the circle's own (its first texture).
  UiNode circle_icon = Ui_Panel("ICON", 0, 0, 22, 22, {200, 200, 200});
  circle_icon.Texture = "I_blank.tga";
  Add_Screen(set, "tsi01a_circle", "", {circle_icon}, {});

  set.Add("IF_DOT00.tga", Dot_Picture({70, 80, 110, 255}));
  set.Add("IF_DOT01.tga", Dot_Picture({90, 220, 120, 255}));
  set.Add("IF_DOT02.tga", Dot_Picture({110, 70, 60, 255}));
  set.Add("IF_DOT03.tga", Dot_Picture({240, 190, 70, 255}));
  set.Add(DARKEN_TEXTURE, Encode_Targa(ImageRGBA(8, 8, {4, 4, 8, 170}), true));
  set.Add("co0101.tga", Encode_Targa(ImageRGBA(8, 8, {34, 44, 66, 255}), false));
}

void Add_Character_Window(SampleSet& set) {
  // The whole screen: the HUD waits behind it.
  std::vector<UiNode> nodes = {Ui_Panel("frame", 0, 0, 640, 480, FRAME),
                               Ui_Button("BUTTON00", -200, 210, 120, 20, "ATTRIBUTES_MENU", "Attributes"),
                               Ui_Button("BUTTON01", -70, 210, 120, 20, "MISSIONS_MENU", "Missions"),
                               Ui_Button("BUTTON02", 60, 210, 120, 20, "FACTION_MENU", "Factions"), Ui_Button("EXIT", 280, 210, 18, 18)};
  Add_Screen(set, "TSI15A", "fa_cinfo.ini", nodes, {});
}

void Put_Mission_Panel_Texts(IniText& ini) {
  const struct {
    const char* Id;
    const char* Node;
  } texts[] = {{"WRAP_Title_Detail_TSI22A", "detail_title"}, {"WRAP_DESC_DETAIL_TSI22A", "detail"}, {"Forfeit_TSI22A", "FORFEIT"}};
  int str = Next_Section(ini, "STR-"), wrap = Next_Section(ini, "WRAP-");
  for (const auto& t : texts) {
    const bool wrapped = std::string(t.Id).rfind("WRAP", 0) == 0;
    const std::string s = wrapped ? "WRAP-" + std::to_string(wrap++) : "STR-" + std::to_string(str++);
    ini.Put(s, "StringID", t.Id).Put(s, "FontType", "space6").Put(s, "Color", "WHITE");
    ini.Put(s, "RenderObj", "tsi23a").Put(s, "Attach", t.Node);
    // Lines follow one another downwards; the description starts at the top of its field (50 above
    // its centre).
    if (wrapped) ini.Put(s, "Spacing", -1);
    if (std::string(t.Node) == "detail")
      ini.Put(s, "Justify", "TOP,CENTRE").Put_Floats(s, "Offset", {0.0f, 47.0f / 480.0f});
    else
      ini.Put(s, "Justify", "MIDDLE,CENTRE");
  }
}

void Add_Missions(SampleSet& set) {
  // The list in the upper part of the character window, the description panel under it: both inside
  // the window (which spans 230 up and down) and clear of its menu along the top. The panel's field
  // holds eight lines: a reward, a summary and a few steps with the blank lines between them.
  std::vector<UiNode> nodes = {Ui_Panel("frame", 0, 80, 420, 240, FRAME)};
  std::vector<UiText> texts;
  for (int r = 0; r < 3; ++r) {
    const float y = 150 - 70.0f * float(r);
    // The row's button is the face of its texts.
    nodes.push_back(Ui_Button(Numbered("HIGHLIGHT%02d", r), -10, y, 380, 64));
    nodes.push_back(Anchor(Numbered("num%02d", r), -180, y + 20, 20, 16));
    nodes.push_back(Anchor(Numbered("title%02d", r), -40, y + 20, 250, 16));
    nodes.push_back(Anchor(Numbered("time%02d", r), 130, y + 20, 80, 16));
    nodes.push_back(Anchor(Numbered("desc%02d", r), -10, y - 8, 360, 36));
    texts.push_back(Text(Numbered("%d_TSI22A", r + 1), "", Keep(Numbered("num%02d", r)), "GOLD"));
    texts.push_back(Text(Numbered("WRAP_Title%02d_TSI22A", r), "", Keep(Numbered("title%02d", r)), "GOLD"));
    texts.push_back(Text(Numbered("Time%02d_TSI22A", r), "", Keep(Numbered("time%02d", r))));
    texts.push_back(Text(Numbered("WRAP_DESC%02d_TSI22A", r), "", Keep(Numbered("desc%02d", r))));
  }
  Add_Slider_Bones(nodes, 0, 196, 190, -30);
  Add_Screen(set, "TSI22A", "fa_TSI22A.ini", nodes, texts, &Put_Mission_Panel_Texts);
  // The description panel's texts live in the same file: the panel is built second and adds them.
  std::vector<UiNode> panel = {Ui_Panel("frame", 0, -135, 420, 184, FRAME), Inset("detail_title", 0, -58, 380, 18),
                               Inset("detail", 0, -122, 380, 100), Ui_Button("FORFEIT", 130, -206, 110, 20)};
  Add_Screen(set, "tsi23a", "", panel, {});
}

void Add_Factions(SampleSet& set) {
  // The list in the upper part of the character window, the detail panel under it (both inside the
  // window and clear of its menu along the top).
  // The affiliation with its caption on the top line. Right of the rows, the two bars side by side in
  // two columns, each under its word in its colour: liking left, hatred right (clear of the slider).
  // A bar is lit from its left end, so each word stands at the left of its column, over where its bar
  // begins, and a short bar still lies under its word.
  constexpr float LOVE_X = 59, HATE_X = 147, BAR_W = 78, WORD_W = 48;
  constexpr float LOVE_WORD_X = LOVE_X - BAR_W / 2 + WORD_W / 2, HATE_WORD_X = HATE_X - BAR_W / 2 + WORD_W / 2;
  std::vector<UiNode> nodes = {Ui_Panel("new_frame", 0, 65, 420, 270, FRAME), Caption_Box("affil_caption", -164, 187, 60),
                               Inset("affiliation", 20, 187, 300, 18), Caption_Box("love_caption", LOVE_WORD_X, 170, WORD_W),
                               Caption_Box("hate_caption", HATE_WORD_X, 170, WORD_W)};
  std::vector<UiText> texts = {Text("AFFILIATED_TSI30A", "", "affiliation", "GOLD"), Text("AffiliationCaption_TSI30A", "Affiliation", "affil_caption", "GREY"),
                               Text("LoveCaption_TSI30A", "Liking", "love_caption", "GREEN"), Text("HateCaption_TSI30A", "Hatred", "hate_caption", "RED")};
  for (int r = 0; r < 6; ++r) {
    const float y = 146 - 38.0f * float(r);
    nodes.push_back(Ui_Button(Numbered("HIGHLIGHT%02d", r), -90, y, 200, 30));
    // No tracks under the bars: a row without a faction hides its bars and leaves nothing behind.
    nodes.push_back(Bar(Numbered("LOVE_BAR%02d", r), LOVE_X, y, BAR_W, 10, {60, 170, 90}));
    nodes.push_back(Bar(Numbered("HATE_BAR%02d", r), HATE_X, y, BAR_W, 10, {170, 60, 60}));
    texts.push_back(Text(Numbered("NAME%02d_TSI30A", r), "", Keep(Numbered("HIGHLIGHT%02d", r))));
  }
  Add_Slider_Bones(nodes, 0, 196, 170, -50);
  // The detail panel's texts share the file.
  Add_Screen(set, "tsi30a", "fa_tsi30a.ini", nodes, texts, [](IniText& ini) {
    const char* ids[] = {"WRAP_NAME_TSI30B", "WRAP_DESC_TSI30B"};
    const char* at[] = {"panel_name", "panel_desc"};
    const int first = Next_Section(ini, "WRAP-");
    for (int i = 0; i < 2; ++i) {
      const std::string s = "WRAP-" + std::to_string(first + i);
      ini.Put(s, "StringID", ids[i]).Put(s, "FontType", "space6").Put(s, "Color", i == 0 ? "GOLD" : "WHITE");
      ini.Put(s, "RenderObj", "TSI30B").Put(s, "Attach", at[i]).Put(s, "Justify", "MIDDLE,CENTRE").Put(s, "Spacing", -1);
    }
  });
  Add_Screen(set, "TSI30B", "",
             {Ui_Panel("frame", 0, -145, 420, 150, FRAME), Inset("panel_name", 0, -88, 360, 18), Inset("panel_desc", 0, -150, 380, 80),
              Ui_Button("EXIT01", 195, -85, 18, 18)},
             {});


  std::vector<UiNode> bio = {Ui_Panel("frame", 0, 0, 420, 320, FRAME), Inset("text", 0, 0, 380, 280)};
  Add_Slider_Bones(bio, 0, 196, 140, -140);
  Add_Screen(set, "TSI10A", "fa_bio.ini", bio, {Text("WRAP_BIO_TSI10A", "A pilot of the frontier.", "text")});
}

// The talk dialog opens in the row of windows between the cockpit's top bar and the chat, left of the
// chat's speaker picture in the top right corner: the speaker's name over the six lines, the picture left
// of them, the answers under them and the MORE, SKILL and TRADE buttons beside the answers.
constexpr float TALK_DIALOG_X = -70;

void Add_Talk_Dialog(SampleSet& set) {
  std::vector<UiNode> nodes = {Sorted_Panel(Ui_Panel("frame01", 0, 0, 480, 264, FRAME), SORT_PANEL + 2), Inset("NAME", 40, 114, 300, 20),
                               Sorted_Panel(Ui_Panel("picture_back", -180, 46, 100, 112, {6, 10, 14}), SORT_PANEL + 1),
                               Picture_Viewport("PICTURE", -180, 46, 100, 112), Inset("reply", -190, -24, 80, 16, FRAME)};
  std::vector<UiText> texts = {Text("NAME_TLI01A_AV", "", "NAME", "GOLD"), Text("Reply_TLI01A_AV", "Reply:", "reply", "GOLD")};
  for (int i = 0; i < 6; ++i) {
    // Beside the picture.
    nodes.push_back(Inset(Numbered("TALK%02d", i), 55, 90 - 19.0f * float(i), 345, 17));
    texts.push_back(Text(Numbered("Talk%02d_TLI01A_AV", i), "", Keep(Numbered("TALK%02d", i))));
  }
  for (int i = 0; i < 5; ++i) {
    nodes.push_back(Ui_Button(Numbered("ANSWER%02d", i), -40, -44 - 20.0f * float(i), 320, 18));
    // A wrapped text needs a first line to exist: the answers start as a dash.
    texts.push_back(Text(Numbered("WRAP_Answer%02d_TLI01A_AV", i), "-", Keep(Numbered("ANSWER%02d", i))));
  }
  nodes.push_back(Ui_Button("MORE", 180, -44, 90, 22, "More_TLI01A_AV", "More"));
  nodes.push_back(Ui_Button("SKILL", 180, -70, 90, 22, "Skill_TLI01A_AV", "Skill"));
  nodes.push_back(Ui_Button("TRADE", 180, -96, 90, 22, "Trade_TLI01A_AV", "Trade"));
  nodes.push_back(Ui_Button("EXIT", 220, 114, 18, 18));
  Move_Nodes(nodes, TALK_DIALOG_X, WINDOW_ROW_Y);
  Add_Screen(set, "TLI01A", "fc_TLI01A.ini", nodes, texts);
}

}  // namespace

void Add_Character_Content(SampleSet& set) {
  Add_Attributes(set);
  if (set.Ok()) Add_Character_Window(set);
  if (set.Ok()) Add_Missions(set);
  if (set.Ok()) Add_Factions(set);
  if (set.Ok()) Add_Talk_Dialog(set);
}
