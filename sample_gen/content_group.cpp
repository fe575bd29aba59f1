// The group, trade and job windows in the session archive: the group window "TSI03A" with its formation
// shapes "tsi03a_form0" to "tsi03a_form3" and the ship marks "tsi03a_ShipLrg" and "tsi03a_ShipSml", the
// group options "tsi24a" and the list of players looking for a group "tsi25a", the player trade window
// "TRADE00A" with its credit popup "TRADE01A" and the job board "JNEWS00", each with its screen texts; the
// group rows' frame "tsi03a_frame", the symbols' icons and the pictures of the group's buttons.

#include <cmath>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"
#include "sample_gen/symbol_painter.h"
#include "sample_gen/targa_writer.h"

namespace {

const Q3DColor FRAME{26, 40, 52};
const Q3DColor INSET{10, 18, 26};
const Q3DColor TITLE{40, 70, 90};

const char* Keep(const std::string& text) {
  static std::list<std::string>* kept = new std::list<std::string>;
  kept->push_back(text);
  return kept->back().c_str();
}
std::string Numbered(const char* format, int n) {
  char name[48];
  std::snprintf(name, sizeof name, format, n);
  return name;
}
UiText Text_On(const char* id, const char* text, const char* node, const char* color = "WHITE") {
  return {id, text, "space6", color, node, 0, 0, nullptr};
}

// Sort levels of the group window: each row's frame far back (its bars in front of its "main" part while
// the member's object is known, behind it otherwise), the names at 15, the row buttons and the symbol's
// icon in front of all.
constexpr int8_t GROUP_SORT_ROW_STRIP = 28;
constexpr int8_t ROW_SORT_MAIN = 20;
constexpr int8_t ROW_SORT_NAME_STRIP = 17;
constexpr int8_t ROW_SORT_BUTTON = 14;
constexpr int8_t ROW_SORT_ICON = 13;
// The bars' picture of the cockpit's bars (the same archive).
constexpr const char* ROW_BAR_TEXTURE = "cpit_bar.tga";

UiNode Sorted(UiNode node, int8_t sort) {
  node.Sort = sort;
  return node;
}

// The symbols of the group's buttons that carry no label, each on a square button's face: a call for
// help (an exclamation mark), taking the member's target (cross hairs), removing the member (a cross),
// leaving the group (an arrow out of a bracket).
constexpr const char* GROUP_HELP_PICTURE = "grp_help.tga";
constexpr const char* GROUP_ASSIST_PICTURE = "grp_assist.tga";
constexpr const char* GROUP_BOOT_PICTURE = "grp_boot.tga";
constexpr const char* GROUP_LEAVE_PICTURE = "grp_leave.tga";
// The formation plate of no formation: three ship marks flying in a V, dim.
constexpr const char* GROUP_NO_FORMATION_PICTURE = "grp_form_none.tga";

bool Group_Help_Symbol(float x, float y) { return (std::abs(x - 16) <= 3 && y >= 5 && y <= 19) || (x - 16) * (x - 16) + (y - 24.5f) * (y - 24.5f) <= 9; }
bool Group_Assist_Symbol(float x, float y) {
  const float dx = x - 16, dy = y - 16, r = std::sqrt(dx * dx + dy * dy);
  const bool ring = r >= 7.5f && r <= 10.5f;
  const bool ticks = (std::abs(dx) <= 1.6f && std::abs(dy) >= 4 && std::abs(dy) <= 13) || (std::abs(dy) <= 1.6f && std::abs(dx) >= 4 && std::abs(dx) <= 13);
  return ring || ticks;
}
bool Group_Boot_Symbol(float x, float y) {
  const bool inside = x >= 7 && x <= 25 && y >= 7 && y <= 25;
  return inside && (std::abs(x - y) <= 3.0f || std::abs(x + y - 32) <= 3.0f);
}
bool Group_Leave_Symbol(float x, float y) {
  const bool bracket = (x >= 5 && x <= 8 && y >= 7 && y <= 25) || (x >= 5 && x <= 12 && ((y >= 7 && y <= 10) || (y >= 22 && y <= 25)));
  return bracket || (x >= 11 && x <= 21 && std::abs(y - 16) <= 2) || Inside_Triangle(x, y, 20, 9, 28, 16, 20, 23);
}

void Add_Group_Pictures(SampleSet& set) {
  const struct {
    const char* File;
    bool (*Symbol)(float, float);
  } symbols[] = {{GROUP_HELP_PICTURE, &Group_Help_Symbol},
                 {GROUP_ASSIST_PICTURE, &Group_Assist_Symbol},
                 {GROUP_BOOT_PICTURE, &Group_Boot_Symbol},
                 {GROUP_LEAVE_PICTURE, &Group_Leave_Symbol}};
  for (const auto& symbol : symbols) {
    ImageRGBA face = Symbol_Face();
    Paint_Symbol(face, 0, symbol.Symbol);
    set.Add(symbol.File, Encode_Targa(face, false));
  }
  ImageRGBA plate(32, 32, {20, 30, 44, 255});
  for (const auto& [cx, cy] : {std::pair<float, float>{16, 9}, {9, 21}, {23, 21}})
    Paint_Symbol(plate, 0, [cx, cy](float x, float y) { return Inside_Triangle(x, y, cx, cy - 4, cx + 4, cy + 4, cx - 4, cy + 4); }, false,
                 {110, 130, 170, 255});
  set.Add(GROUP_NO_FORMATION_PICTURE, Encode_Targa(plate, false));
}

// A square button showing a symbol.
UiNode Symbol_Button(const char* node, float x, float y, float side, const char* picture) {
  UiNode button = Ui_Button(node, x, y, side, side);
  button.Texture = picture;
  return button;
}

void Add_Group_Window(SampleSet& set) {
  // The window sits at the left of the screen between the cockpit and the chat panel and draws nothing
  // of its own until the player has a group: each member's row frame hangs on its bone "group%02d" (the
  // name's place), 34 apart downwards; the group buttons and the formation sit below them.
  const float x = -245, top = 176;
  std::vector<UiNode> nodes;
  std::vector<UiText> texts;
  for (int r = 0; r < 5; ++r) {
    const char* row = Keep(Numbered("group%02d", r));
    UiNode strip = Sorted(Ui_Panel(row, x - 16, top - 32 - 34.0f * float(r), 96, 12, INSET), GROUP_SORT_ROW_STRIP);
    strip.Hidden = true;
    nodes.push_back(strip);
    texts.push_back(Text_On(Keep(Numbered("NAME%02d_TSI03A", r)), "", row));
  }
  const float plate_x = x - 48, plate_y = -52;
  UiNode bone = Ui_Panel("formation_bone", plate_x, plate_y, 4, 4, FRAME);
  bone.Hidden = true;
  nodes.push_back(bone);
  // The formation button's frame, behind the formation's plate.
  UiNode button_model = Sorted(Ui_Button("formation_butto", plate_x, plate_y, 42, 42), SORT_PANEL + 1);
  button_model.Hidden = true;
  nodes.push_back(button_model);
  // The buttons' labels in the small font; the three formation buttons carry none. Help and leave carry
  // no label either: their symbols (and their tooltips) name them.
  nodes.push_back(Symbol_Button("target", x + 10, -26, 18, GROUP_HELP_PICTURE));
  nodes.push_back(Symbol_Button("disband_icon", x + 50, -26, 18, GROUP_LEAVE_PICTURE));
  const struct {
    const char* Node;
    float X, Y;
    const char* Label;
    const char* Text;
  } buttons[] = {{"form_up", x - 13, -64, "FORM_UP_TSI03A", "Form"}, {"leave", x + 19, -64, "LEAVE_TSI03A", "Leave"},
                 {"disband", x + 51, -64, "DISBAND_TSI03A", "Break"}};
  for (const auto& b : buttons) {
    nodes.push_back(Ui_Button(b.Node, b.X, b.Y, 30, 14));
    texts.push_back(Text_On(b.Label, b.Text, b.Node));
  }
  nodes.push_back(Ui_Button("formation01", x - 13, -46, 30, 12));
  nodes.push_back(Ui_Button("formation02", x + 19, -46, 30, 12));
  nodes.push_back(Ui_Button("formation03", x + 51, -46, 30, 12));
  Add_Screen(set, "TSI03A", "FA_TSI03A.INI", nodes, texts);

  // A member's row frame, hung by its centre on the name strip: the frame's body "main" under the strip,
  // the clickable strip "group", the shield and hull bars with their trails, the buttons to assist the
  // member, call for help on them and remove them (each with its symbol), and the bone "icon" of the
  // symbol's icon.
  auto bar = [](const char* name, float y, Q3DColor colour, int8_t sort) {
    UiNode node = Ui_Panel(name, -4, y, 88, 5, colour);
    node.Texture = ROW_BAR_TEXTURE;
    node.Mapper = Q3DMapper::Linear_Offset(0, 0, 0, 0, 1, 0.01f);
    node.Sort = sort;
    return node;
  };
  UiNode icon = Ui_Panel("icon", 55, -14, 2, 2, FRAME);
  icon.Hidden = true;
  const std::vector<UiNode> frame = {
      Sorted(Ui_Panel("main", 20, -9, 142, 30, {34, 52, 68}), ROW_SORT_MAIN),
      Sorted(Ui_Button("group", 0, 0, 96, 12), ROW_SORT_NAME_STRIP),
      bar("shield_bar1", -10, {200, 60, 50}, ROW_SORT_MAIN - 1),
      bar("shield_bar0", -10, {0, 200, 230}, ROW_SORT_MAIN - 2),
      bar("hull_bar1", -18, {200, 60, 50}, ROW_SORT_MAIN - 1),
      bar("hull_bar0", -18, {0, 210, 60}, ROW_SORT_MAIN - 2),
      Sorted(Symbol_Button("p_intarget01", 58, 0, 12, GROUP_ASSIST_PICTURE), ROW_SORT_BUTTON),
      Sorted(Symbol_Button("p_outtarget01", 71, 0, 12, GROUP_HELP_PICTURE), ROW_SORT_BUTTON),
      Sorted(Symbol_Button("p_boot01", 84, 0, 12, GROUP_BOOT_PICTURE), ROW_SORT_BUTTON),
      icon};
  Add_Screen(set, "tsi03a_frame", "", frame, {});

  // The symbols' icons, one by symbol-chat asset: a small picture of a coloured plate with a mark of its
  // own (a picture, so that the icon's button tints it as it tints every button).
  const struct {
    const char* Asset;
    const char* Picture;
    Q3DColor Plate, Mark;
  } symbols[] = {{"G_ATTACK", "sym_attack.tga", {200, 40, 30}, {255, 220, 200}},
                 {"G_HOLD", "sym_hold.tga", {220, 180, 20}, {60, 40, 0}},
                 {"G_FOLLOW", "sym_follow.tga", {40, 170, 60}, {220, 255, 220}},
                 {"T_REGROUP", "sym_regroup.tga", {60, 110, 220}, {230, 240, 255}},
                 {"T_REPAIR", "sym_repair.tga", {150, 150, 160}, {30, 30, 40}},
                 {"G_TARGET", "sym_target.tga", {230, 110, 20}, {255, 255, 255}}};
  for (const auto& symbol : symbols) {
    ImageRGBA image(16, 16);
    for (int py = 0; py < 16; ++py)
      for (int px = 0; px < 16; ++px) {
        const bool mark = px >= 5 && px < 11 && py >= 5 && py < 11;
        const Q3DColor c = mark ? symbol.Mark : symbol.Plate;
        image.At(px, py) = {c.R, c.G, c.B, 255};
      }
    set.Add(symbol.Picture, Encode_Targa(image, true));
    UiNode plate = Sorted(Ui_Panel("plate", 0, 0, 14, 14, {255, 255, 255}), ROW_SORT_ICON);
    plate.Texture = symbol.Picture;
    Add_Screen(set, symbol.Asset, "", {plate}, {});
  }

  // The formation shapes: a plate with the six ship bones laid out by the shape.
  const float slots[4][6][2] = {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
                                {{0, 12}, {-10, 2}, {10, 2}, {-10, -10}, {10, -10}, {0, -14}},
                                {{-8, 10}, {8, 10}, {-8, 0}, {8, 0}, {-8, -10}, {8, -10}},
                                {{0, 15}, {0, 9}, {0, 3}, {0, -3}, {0, -9}, {0, -15}}};
  for (int kind = 0; kind < 4; ++kind) {
    std::vector<UiNode> shape = {Ui_Panel("plate", 0, 0, 36, 36, {20, 30, 44})};
    // Without a formation the plate shows what its button is for.
    if (kind == 0) shape[0].Texture = GROUP_NO_FORMATION_PICTURE;
    for (int s = 0; s < 6 && kind > 0; ++s) {
      UiNode slot = Ui_Panel(Numbered("ship_bone%02d", s), slots[kind][s][0], slots[kind][s][1], 2, 2, {20, 30, 44});
      slot.Hidden = true;
      shape.push_back(slot);
    }
    Add_Screen(set, Numbered("tsi03a_form%d", kind), "", shape, {});
  }
  Add_Screen(set, "tsi03a_ShipLrg", "", {Ui_Panel("ship", 0, 0, 8, 8, {255, 255, 255})}, {});
  Add_Screen(set, "tsi03a_ShipSml", "", {Ui_Panel("ship", 0, 0, 5, 5, {255, 255, 255})}, {});
}

void Add_Group_Options(SampleSet& set) {
  const float w = 220, h = 200;
  std::vector<UiNode> nodes = {Ui_Panel("frame", 0, 0, w, h, FRAME), Ui_Panel("title_bar", 0, h / 2 - 10, w, 20, TITLE),
                               Ui_Button("exit", w / 2 - 12, h / 2 - 10, 16, 16),
                               Ui_Button("looking", -50, 50, 100, 20, "LOOKING_opt00", "Look for new Group"),
                               Ui_Button("find", 55, 50, 100, 20, "FIND_opt00", "Available Recruits"),
                               Ui_Button("leave", -50, 22, 100, 20, "LEAVE_opt00", "Leave Group"),
                               Ui_Button("disband", 55, 22, 100, 20, "DISBAND_opt00", "Disband Group")};
  std::vector<UiText> texts = {Text_On("TITLE_opt00", "Find / Leave", "title_bar", "GOLD")};
  const char* boxes[][2] = {{"invites_check", "INVITES_opt00"}, {"non combat_chec", "AUTO_SPLIT_opt00"}, {"question mark_c", "LOOTING_opt00"}};
  const char* labels[] = {"Accept invitations", "Split loot automatically", "Sequential looting"};
  for (int i = 0; i < 3; ++i) {
    nodes.push_back(Ui_Button(boxes[i][0], -90, -10 - 24.0f * float(i), 14, 14));
    const char* label = Keep(Numbered("box_label%d", i));
    nodes.push_back(Ui_Panel(label, 10, -10 - 24.0f * float(i), 170, 18, FRAME));
    texts.push_back(Text_On(boxes[i][1], labels[i], label));
  }
  nodes.push_back(Ui_Button("auto split_chec", -90, -82, 14, 14));
  nodes.push_back(Ui_Button("looting_check", -60, -82, 14, 14));
  Add_Screen(set, "tsi24a", "fa_tsi24a.ini", nodes, texts);
}

void Add_Group_Finder(SampleSet& set) {
  const float w = 308, h = 270;
  std::vector<UiNode> nodes = {Ui_Panel("frame", 0, 0, w, h, FRAME), Ui_Panel("title_bar", 0, h / 2 - 10, w, 20, TITLE),
                               Ui_Button("exit", w / 2 - 12, h / 2 - 10, 16, 16),
                               Ui_Button("name", -70, 100, 130, 16, "NAME_HEAD_opt01", "Name"),
                               Ui_Button("rc", 45, 100, 80, 16, "RC_HEAD_opt01", "Race/Prof"),
                               Ui_Button("level", 115, 100, 50, 16, "LEVEL_HEAD_opt01", "Level")};
  std::vector<UiText> texts = {Text_On("TITLE_opt01", "Looking for a group", "title_bar", "GOLD")};
  for (int i = 1; i <= 8; ++i) {
    const float row = 100 - 24.0f * float(i);
    const char* name = Keep(Numbered("name%02d", i));
    const char* rc = Keep(Numbered("rc_box%02d", i));
    const char* level = Keep(Numbered("level_box%02d", i));
    nodes.push_back(Ui_Button(name, -70, row, 130, 20));
    nodes.push_back(Ui_Panel(rc, 45, row, 80, 20, INSET));
    nodes.push_back(Ui_Panel(level, 115, row, 50, 20, INSET));
    texts.push_back(Text_On(Keep(Numbered("name%02d_opt01", i)), "", name));
    texts.push_back(Text_On(Keep(Numbered("rc%02d_opt01", i)), "", rc));
    texts.push_back(Text_On(Keep(Numbered("level%02d_opt01", i)), "", level));
  }
  // The list's scroll bar right of the level column, from the first line's top to the last line's foot.
  Add_List_Slider_Track(nodes, 147, 86, -102, INSET);
  Add_Screen(set, "tsi25a", "fa_tsi25a.ini", nodes, texts);
}

void Add_Trade_Window(SampleSet& set) {
  // Left of the cargo page, which the trade opens with it.
  const float w = 380, h = 264;
  // The traders' pictures are drawn just behind their viewports "AVATAR_YOU" and "AVATAR_THEM" (hidden
  // rectangles), in front of their dark backs and the window's body.
  UiNode you = Sorted(Ui_Panel("AVATAR_YOU", -130, 80, 90, 70, INSET), SORT_BUTTON + 1);
  UiNode them = Sorted(Ui_Panel("AVATAR_THEM", 130, 80, 90, 70, INSET), SORT_BUTTON + 1);
  you.Hidden = them.Hidden = true;
  std::vector<UiNode> nodes = {Sorted(Ui_Panel("frame", 0, 0, w, h, FRAME), SORT_PANEL + 4), Ui_Panel("title_bar", 0, h / 2 - 10, w, 20, TITLE),
                               Ui_Button("exit", w / 2 - 12, h / 2 - 10, 16, 16),
                               Sorted(Ui_Panel("you_back", -130, 80, 90, 70, INSET), SORT_PANEL + 3),
                               Sorted(Ui_Panel("them_back", 130, 80, 90, 70, INSET), SORT_PANEL + 3), you, them,
                               Ui_Panel("you_name", -130, 34, 110, 16, INSET), Ui_Panel("them_name", 130, 34, 110, 16, INSET),
                               Ui_Panel("credits_box", 0, 80, 110, 18, INSET), Ui_Panel("cred1_box", -101, -60, 52, 18, INSET),
                               Ui_Panel("cred2_box", 159, -60, 52, 18, INSET), Ui_Panel("confirm_line", 0, -90, 340, 18, INSET),
                               Ui_Button("cancel", -110, -118, 90, 20, "CANCEL_TRADE00", "Cancel"),
                               Ui_Button("confirm", 0, -118, 90, 20, "CONFIRM_TRADE00", "Confirm"),
                               Ui_Button("money", 110, -118, 90, 20, "MONEY_TRADE00", "Credits")};
  // The credits' captions: above the player's credits, left of each offer.
  const struct {
    const char* Node;
    float X, Y, W;
  } captions[] = {{"credits_caption", 0, 100, 110}, {"cred1_caption", -157, -60, 56}, {"cred2_caption", 103, -60, 56}};
  for (const auto& c : captions) {
    nodes.push_back(Ui_Panel(c.Node, c.X, c.Y, c.W, 14, INSET));
    nodes.back().Hidden = true;
  }
  for (int i = 0; i < 6; ++i) {
    nodes.push_back(Ui_Button(Numbered("C%02d", i), -160 + 32.0f * float(i % 3) + 16, 0 - 34.0f * float(i / 3) + 8, 30, 30));
    nodes.push_back(Ui_Button(Numbered("X%02d", i), 70 + 32.0f * float(i % 3) + 16, 0 - 34.0f * float(i / 3) + 8, 30, 30));
  }
  std::vector<UiText> texts = {Text_On("TITLE_TRADE00", "Trade", "title_bar", "GOLD"),
                               Text_On("PLAYER_NAME_TRADE00", "", "you_name"),
                               Text_On("RECIPIENT_NAME_TRADE00", "", "them_name"),
                               Text_On("CREDITS_TRADE00", "", "credits_box", "GOLD"),
                               Text_On("CRED1_TRADE00", "", "cred1_box"),
                               Text_On("CRED2_TRADE00", "", "cred2_box"),
                               Text_On("CreditsCaption_TRADE00", "Your credits", "credits_caption", "GREY"),
                               Text_On("Cred1Caption_TRADE00", "Your offer", "cred1_caption", "GREY"),
                               Text_On("Cred2Caption_TRADE00", "Their offer", "cred2_caption", "GREY"),
                               Text_On("REC_CONFIRM_TRADE00", "", "confirm_line", "GOLD")};
  Move_Nodes(nodes, BESIDE_CARGO_X + w / 2, WINDOW_ROW_Y);
  Add_Screen(set, "TRADE00A", "fa_trade00a.ini", nodes, texts);
}

// The one-line popup of the slot windows (the trade window's credit offer, the chat's names): its
// title, the field "VALUE_BUTTON" with its text "VALUE_BUTTON01", and the buttons cancel, confirm and
// the close box.
void Add_Text_Entry_Popup(SampleSet& set) {
  const float w = 200, h = 96, y = -20;
  std::vector<UiNode> nodes = {Ui_Panel("frame", 0, y, w, h, FRAME), Ui_Panel("title_bar", 0, y + h / 2 - 10, w, 20, TITLE),
                               Ui_Button("EXIT", w / 2 - 12, y + h / 2 - 10, 16, 16),
                               {"VALUE_BUTTON", 0, y + 4, 150, 22, {}, true, nullptr, nullptr, FIELD_TEXTURE},
                               Ui_Button("CANCEL", -48, y - 32, 84, 20, "CANCEL_TRADE01", "Cancel"),
                               Ui_Button("CONFIRM", 48, y - 32, 84, 20, "CONFIRM_TRADE01", "OK")};
  std::vector<UiText> texts = {Text_On("TITLE01", "", "title_bar", "GOLD"),
                               {"VALUE_BUTTON01", "", "space6", "WHITE", "VALUE_BUTTON", 0, 0, nullptr, "Set=none"}};
  Add_Screen(set, "TRADE01A", "FA_TRADE01A.INI", nodes, texts);
}

// The job board opens at a starbase where the terminals do: from the screen's left edge and top down to
// the chat (y -78), left of the chat's speaker picture in the top right corner (x 231).
constexpr float JOB_BOARD_X = -58, JOB_BOARD_Y = 78;

void Add_Job_Board(SampleSet& set) {
  const float w = 520, h = 312;
  std::vector<UiNode> nodes = {Ui_Panel("frame", 0, 0, w, h, FRAME), Ui_Panel("title_bar", 0, h / 2 - 12, w, 24, TITLE),
                               Ui_Button("exit_button", w / 2 - 14, h / 2 - 12, 18, 18),
                               Ui_Button("button00", -180, 118, 100, 20, "COMBAT_JNEWS00", "Combat"),
                               Ui_Button("button01", -75, 118, 100, 20, "TRADE_JNEWS00", "Trade"),
                               Ui_Button("button02", 30, 118, 100, 20, "EXPLORE_JNEWS00", "Explore"),
                               Ui_Button("name", -175, 96, 150, 16, "NAME_HEAD_JNEWS00", "Job"),
                               Ui_Button("Level", -70, 96, 50, 16, "LEVEL_HEAD_JNEWS00", "Level"),
                               Ui_Button("Sponsor", 10, 96, 100, 16, "SPONSOR_HEAD_JNEWS00", "Sponsor"),
                               Ui_Button("Time", 100, 96, 70, 16, "TIME_HEAD_JNEWS00", "Time"),
                               Ui_Button("Reward", 192, 96, 104, 16, "REWARD_HEAD_JNEWS00", "Reward"),
                               Ui_Panel("details", -60, -122, 380, 60, INSET), Ui_Panel("job_title", -60, -82, 380, 16, INSET),
                               Ui_Panel("item_name", 195, -82, 110, 16, INSET), Ui_Button("C00", 195, -115, 34, 34),
                               Ui_Button("accept", 195, -143, 100, 18, "Accept_JNEWS00", "Accept")};
  std::vector<UiText> texts = {Text_On("TITLE_JNEWS00", "", "title_bar", "GOLD"), Text_On("JOB_TITLE_JNEWS00", "", "job_title", "GOLD"),
                               Text_On("ITEM_NAME_JNEWS00", "", "item_name"),
                               {"WRAP_DETAIL_JNEWS00", "Choose a job.", "space6", "WHITE", "details", 0, 0, nullptr, "Lines=4;Spacing=-1"}};
  const char* columns[5][2] = {{"Type", "type_box"}, {"Level", "level_box"}, {"Sponsor", "sponsor_box"}, {"Time", "time_box"}, {"Reward", "reward_box"}};
  const float xs[5] = {-175, -70, 10, 100, 192}, ws[5] = {150, 50, 100, 70, 104};
  for (int i = 1; i <= 10; ++i) {
    const float row = 96 - 16.0f * float(i);
    nodes.push_back(Ui_Button(Numbered("name%02d", i), -175, row, 150, 15));
    for (int c = 0; c < 5; ++c) {
      const char* box = c == 0 ? Keep(Numbered("name%02d", i)) : Keep(std::string(columns[c][1]) + Numbered("%02d", i));
      if (c > 0) nodes.push_back(Ui_Panel(box, xs[c], row, ws[c], 15, INSET));
      texts.push_back(Text_On(Keep(std::string(columns[c][0]) + Numbered("%02d_JNEWS00", i)), "", box));
    }
  }
  // The jobs' scroll bar right of the reward column, along the ten lines.
  Add_List_Slider_Track(nodes, 252, 88, -72, INSET);
  Move_Nodes(nodes, JOB_BOARD_X, JOB_BOARD_Y);
  Add_Screen(set, "JNEWS00", "FA_JNEWS00.INI", nodes, texts);
}

}  // namespace

void Add_Group_Content(SampleSet& set) {
  Add_Group_Pictures(set);
  Add_Group_Window(set);
  if (set.Ok()) Add_Group_Options(set);
  if (set.Ok()) Add_Group_Finder(set);
  if (set.Ok()) Add_Trade_Window(set);
  if (set.Ok()) Add_Text_Entry_Popup(set);
  if (set.Ok()) Add_Job_Board(set);
}

void Put_Group_Tooltips(IniText& tooltips) {
  const char* const tips[][3] = {
      {"UI_FORMATION", "FORMATION", "Formations"},
      {"UI_FORMATION", "GROUP_HELP", "Call your group for help"},
      {"UI_FORMATION", "GRP_LEAVE", "Leave the group"},
      {"UI_FORMATION", "GRP_DISBAND", "Disband the group"},
      {"UI_FORMATION", "FORM", "Take your place in the formation"},
      {"UI_FORMATION", "LEAVE", "Leave the formation"},
      {"UI_FORMATION", "BREAK", "Break up the formation"},
      {"UI_FORMATION", "SLOT", "Fly in a slot-back formation"},
      {"UI_FORMATION", "PIPE", "Fly in a line, one behind the other"},
      {"UI_FORMATION", "BLOCK", "Fly in a block"},
      {"UI_FORMATION", "HELP", "Call for help for this member"},
      {"UI_FORMATION", "BOOT", "Remove this member from the group"},
      {"UI_FORMATION", "ASSIST", "Take this member's target"},
      {"UI_GROUP", "INFO", "Target this member (right click: signals)"},
      {"UI_GROUP", "CONTEXT", "Answer this member's signal"},
      {"UI_STRINGENTRY", "CANCEL", "Cancel"},
      {"UI_STRINGENTRY", "EXIT", "Close"},
      {"UI_STRINGENTRY", "CONFIRM", "Accept"},
      {"UI_STRINGENTRY", "VALUE_BUTTON", "Click and type"},
  };
  for (const auto& tip : tips) tooltips.Put(tip[0], tip[1], tip[2]);
}
