// The chat service's windows in the session archive: the friends list "tsi28a", the ignore list
// "tsi27a", the guild window "tsi35a" and its guild list "tsi36a", the private channel dialogs "cht01"
// (status), "cht03" (channel number), "cht04" (passwords) and the channel member list "cht05", each with
// its screen texts.

#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"

namespace {

// Builds eight windows as plain tables and adds them to one SampleSet, together with two check box
// pictures. A window is a list of nodes, which are rectangles placed round the window's middle
// with y growing upward, and a list of texts, where a row names the node it belongs to. The small
// helpers append to both lists in step, the window functions choose the numbers, and Add_Screen
// receives the finished pair. Names made at run time go through Keep, because the rows hold bare
// pointers. Add_Social_Content runs the window functions in order and stops calling them once the
// set reports a failure.
const Q3DColor FRAME{28, 36, 58};
const Q3DColor INSET{12, 16, 28};
constexpr float TITLE_HEIGHT = 22.0f;
// The guild window's middle across: its right edge (x 168) clear of the chat's speaker picture.
constexpr float GUILD_WINDOW_X = -72;

// The body fills what the title bar leaves. With h = 264 it is 242 high and centred at -11, so it
// runs from 110 down to -132, and the title bar takes 110 to 132. Both use TITLE_HEIGHT, so
// changing it keeps them touching.
UiNode Body(float w, float h) { return Ui_Panel("frame", 0, -TITLE_HEIGHT / 2, w, h - TITLE_HEIGHT, FRAME); }
UiNode Title(float w, float h) { return Ui_Panel("title_bar", 0, h / 2 - TITLE_HEIGHT / 2, w, TITLE_HEIGHT, {48, 64, 100}); }
// Centred on the title bar's height, 11 being half of TITLE_HEIGHT, with its right edge 5 units
// inside the window. A different title height needs a different number here.
UiNode Close_Box(const char* name, float w, float h) { return Ui_Button(name, w / 2 - 14, h / 2 - 11, 18, 18); }

// Names that the tables below point into: they must outlive the rows.
const char* Keep(const std::string& text) {
  // A list, because adding to it never moves the strings already stored, so pointers handed out
  // earlier stay valid; a growing vector would move them. The list is never freed or trimmed, and
  // equal texts are stored again on each call.
  static std::list<std::string>* kept = new std::list<std::string>;
  kept->push_back(text);
  return kept->back().c_str();
}
// The format must hold exactly one int conversion: "name%02d" with 3 gives "name03". A result
// longer than 47 characters is cut short by snprintf, which could make two names equal.
std::string Numbered(const char* format, int n) {
  char name[48];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

// A button with its label in the small font (the buttons' own labels are too large for these windows).
void Add_Labelled(std::vector<UiNode>& nodes, std::vector<UiText>& texts, const char* node, float x, float y, float w,
                  float h, const std::string& label_id, const char* text) {
  // The text row repeats the node's name, and that ties the label to the button. Only label_id is
  // kept, since callers may build it as a temporary; node and text are string literals at the
  // calls here.
  nodes.push_back(Ui_Button(node, x, y, w, h));
  texts.push_back({Keep(label_id), text, "space6", "WHITE", node, 0, 0, nullptr});
}

// The check box pictures: a framed box, with a tick when on.
ByteVector Check_Picture(bool on) {
  ImageRGBA img(16, 16, {12, 16, 34, 255});
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The frame is the outermost ring of pixels and is tested first. The mark is a solid 8 by 8
      // square over pixels 4 to 11, which leaves three dark pixels between it and the frame on all
      // sides.
      if (x < 1 || y < 1 || x >= 15 || y >= 15) img.At(x, y) = {120, 150, 220, 255};
      else if (on && x >= 4 && x < 12 && y >= 4 && y < 12) img.At(x, y) = {240, 200, 60, 255};
    }
  return Encode_Targa(img, false);
}

// A column of list lines: a line button (or panel) per line with its text, and for two-column lists a
// second panel with the second text.
void Add_Lines(std::vector<UiNode>& nodes, std::vector<UiText>& texts, int count, const char* button, const char* text,
               float x, float top, float w, float step, const char* second_node = nullptr,
               const char* second_text = nullptr, float second_x = 0, float second_w = 0) {
  // Lines are numbered from 00 and go downward from top, which is the middle of the first line and
  // not its upper edge. The height is step - 4, leaving a gap of 4: with top 112 and step 24,
  // seven lines cover 122 down to -42. The callers' slider tracks are set from these edges, so
  // change them together.
  for (int i = 0; i < count; ++i) {
    const float y = top - step * float(i);
    const char* node = Keep(Numbered(button, i));
    nodes.push_back(Ui_Button(node, x, y, w, step - 4));
    texts.push_back({Keep(Numbered(text, i)), "", "space6", "WHITE", node, 0, 0, nullptr});
    // One-column lists end here. A caller that names a second node must also give second_text,
    // which is used as a format, and second_x and second_w, whose defaults of 0 would give a panel
    // without width.
    if (second_node == nullptr) continue;
    const char* other = Keep(Numbered(second_node, i));
    nodes.push_back(Ui_Panel(other, second_x, y, second_w, step - 4, INSET));
    texts.push_back({Keep(Numbered(second_text, i)), "", "space6", "WHITE", other, 0, 0, nullptr});
  }
}

void Add_Friends(SampleSet& set) {
  // In the row of windows above the chat and the shortcut bar (WINDOW_ROW_Y), clear of them.
  const float w = 320, h = 264;
  std::vector<UiNode> nodes = {Body(w, h), Title(w, h), Close_Box("exit", w, h)};
  std::vector<UiText> texts = {{"title_tsi28a", "Friends", "space6", "GOLD", "title_bar", 0, 0, nullptr}};
  Add_Labelled(nodes, texts, "name", -70, 100, 136, 16, "NameHead_tsi28a", "Name");
  Add_Labelled(nodes, texts, "status", 75, 100, 136, 16, "StatusHead_tsi28a", "Location");
  Add_Lines(nodes, texts, 7, "name%02d", "name%02d_TSI28A", -70, 78, 136, 20, "location%02d", "LOCATION%02d_TSI28A", 75, 136);
  // The lines reach from 86 down to -50, so this track runs 2 units past them at both ends.
  Add_List_Slider_Track(nodes, 152, 88, -52, INSET);
  const char* const buttons[][3] = {{"add", "Add_tsi28a", "Add"},
                                    {"remove", "Remove_tsi28a", "Remove"},
                                    {"send_message", "Chat_tsi28a", "Chat"},
                                    {"add_target", "Target_tsi28a", "Add target"},
                                    {"add_group", "Group_tsi28a", "Add group"}};
  // Three buttons in the upper row and two centred below, 96 apart and 88 wide. For i = 4 the
  // position is -48 + 96 = 48, at height -84.
  for (int i = 0; i < 5; ++i)
    Add_Labelled(nodes, texts, buttons[i][0], i < 3 ? -96 + 96.0f * i : -48 + 96.0f * (i - 3), i < 3 ? -62 : -84, 88, 20,
                 buttons[i][1], buttons[i][2]);
  nodes.push_back(Ui_Button("check00", -130, -104, 14, 14));
  nodes.push_back(Ui_Panel("everybody", -60, -104, 120, 16, FRAME));
  nodes.push_back(Ui_Button("check01", -130, -122, 14, 14));
  nodes.push_back(Ui_Panel("only_friends", -60, -122, 120, 16, FRAME));
  texts.push_back({"Everybody_tsi28a", "Everybody sees me", "space6", "WHITE", "everybody", 0, 0, nullptr});
  texts.push_back({"Friends_tsi28a", "Only friends see me", "space6", "WHITE", "only_friends", 0, 0, nullptr});
  // Must come after the last node is added, because it shifts only what is in the list by then.
  // The texts need no shift, as they refer to nodes by name.
  Move_Nodes(nodes, 0, WINDOW_ROW_Y);
  Add_Screen(set, "tsi28a", "fa_tsi28a.ini", nodes, texts);
}

void Add_Ignore(SampleSet& set) {
  const float w = 260, h = 300;
  std::vector<UiNode> nodes = {Body(w, h), Title(w, h), Close_Box("exit", w, h)};
  std::vector<UiText> texts = {{"title_tsi27a", "Ignore list", "space6", "GOLD", "title_bar", 0, 0, nullptr}};
  Add_Lines(nodes, texts, 7, "name%02d", "name%02d_tsi27a", 0, 112, 220, 24);
  // The track's ends are the outer edges of the seven lines, 112 + 10 and -32 - 10.
  Add_List_Slider_Track(nodes, 120, 122, -42, INSET);
  Add_Labelled(nodes, texts, "button01", -80, -90, 70, 20, "Add_tsi27a", "Add");
  Add_Labelled(nodes, texts, "button02", 0, -90, 70, 20, "Remove_tsi27a", "Remove");
  Add_Labelled(nodes, texts, "button03", 80, -90, 70, 20, "Target_tsi27a", "Target");
  Add_Screen(set, "tsi27a", "fa_tsi27a.ini", nodes, texts);
}

void Add_Guild(SampleSet& set) {
  // In the row of windows above the chat (WINDOW_ROW_Y), left of the chat's speaker picture in the top
  // right corner: the members' lines on the left, the leader's twelve buttons in two columns beside them.
  const float w = 480, h = 264;
  std::vector<UiNode> nodes = {Body(w, h), Title(w, h), Close_Box("EXIT", w, h)};
  std::vector<UiText> texts = {{"title_tsi35a", "Guild", "space6", "GOLD", "title_bar", 0, 0, nullptr}};
  Add_Lines(nodes, texts, 7, "NAME%02d", "name%02d_TSI35a", -165, 90, 140, 24, "LOC%02d", "LOCATION%02d_TSI35a", -27, 100);
  Add_List_Slider_Track(nodes, 32, 100, -64, INSET);
  const char* const buttons[][2] = {{"Recruit", "Recruit"}, {"Remove", "Remove"},   {"Promote", "Promote"},
                                    {"Demote", "Demote"},   {"Disband", "Disband"}, {"Tag", "Tag"},
                                    {"Message", "Message"}, {"Public", "Public"},   {"Private", "Private"},
                                    {"Leave", "Leave"},     {"Contributions", "Contributions"}, {"ShowStats", "Stats"}};
  // The first six buttons fill the left column, the rest the right one. "Public" is i = 7, so it
  // lands at x 188 and height 90 - 24 = 66, level with the second member line. Text ids come from
  // the node name and not from the label: "ShowStats_tsi35a" shows "Stats".
  for (int i = 0; i < 12; ++i)
    Add_Labelled(nodes, texts, buttons[i][0], i < 6 ? 88.0f : 188.0f, 90 - 24.0f * float(i % 6), 96, 20,
                 std::string(buttons[i][0]) + "_tsi35a", buttons[i][1]);
  // Only the guild window moves; the guild list built below keeps its place round the origin.
  Move_Nodes(nodes, GUILD_WINDOW_X, WINDOW_ROW_Y);
  Add_Screen(set, "tsi35a", "fa_tsi35a.ini", nodes, texts);

  const float lw = 220, lh = 270;
  std::vector<UiNode> list = {Body(lw, lh), Title(lw, lh), Close_Box("exit", lw, lh),
                              Ui_Button("button01", 0, -112, 80, 20, "Close_tsi36a", "Close")};
  std::vector<UiText> list_texts = {{"title_tsi36a", "Guild list", "space6", "GOLD", "title_bar", 0, 0, nullptr}};
  for (int i = 0; i < 9; ++i) {
    const char* node = Keep(Numbered("line%02d", i));
    list.push_back(Ui_Panel(node, 0, 100 - 22.0f * float(i), 190, 18, INSET));
    list_texts.push_back({Keep(Numbered("name%02d_TSI36a", i)), "", "space6", "WHITE", node, 0, 0, nullptr});
  }
  Add_List_Slider_Track(list, 102, 109, -85, INSET);
  Add_Screen(set, "tsi36a", "fa_tsi36a.ini", list, list_texts);
}

void Add_Channels(SampleSet& set) {
  const float w = 300, h = 180;
  // The buttons are made without labels of their own and get theirs from the text rows in the
  // small font, so a button's name must match in both tables.
  Add_Screen(set, "cht01", "cht01.ini",
             {Body(w, h), Title(w, h), Close_Box("EXIT", w, h), Ui_Panel("message", 0, 20, 270, 70, INSET),
              Ui_Button("BUTTON01", -95, -55, 84, 22),
              Ui_Button("BUTTON02", 0, -55, 84, 22),
              Ui_Button("BUTTON03", 95, -55, 84, 22)},
             {{"title_Cht01", "Channel", "space6", "GOLD", "title_bar", 0, 0, nullptr},
              {"WRAP_MESSAGE_Cht01", "You are not monitoring a Channel.", "space6", "WHITE", "message", 0, 0, nullptr},
              {"BUTTON01_CHT01", "Leave", "space6", "WHITE", "BUTTON01", 0, 0, nullptr},
              {"BUTTON02_CHT01", "Members", "space6", "WHITE", "BUTTON02", 0, 0, nullptr},
              {"BUTTON03_CHT01", "Change", "space6", "WHITE", "BUTTON03", 0, 0, nullptr}});

  // Here the two buttons carry their own id and label, so they have no text rows. The entry field
  // does have one, which starts empty.
  Add_Screen(set, "cht03", "cht03.ini",
             {Body(w, h), Title(w, h), Close_Box("EXIT", w, h), Ui_Panel("message", 0, 35, 270, 40, INSET),
              {"TEXT_FIELD", 0, -8, 80, 22, {}, true, nullptr, nullptr, FIELD_TEXTURE},
              Ui_Button("BUTTON01", -60, -55, 84, 22, "BUTTON01_CHT03", "Back"),
              Ui_Button("BUTTON03", 60, -55, 84, 22, "BUTTON03_CHT03", "Join")},
             {{"TITLE01_Cht03", "Join Private Channel", "space6", "GOLD", "title_bar", 0, 0, nullptr},
              {"WRAP_TITLE01_Cht03", "Enter the channel number you wish to join.", "space6", "WHITE", "message", 0, 0, nullptr},
              {"TEXTFIELD_Cht03", "", "space6", "WHITE", "TEXT_FIELD", 0, 0, nullptr, "Set=none"}});

  // Taller than the two dialogs above to make room for two rows, at heights 14 and -16. A label
  // panel and its field share a height, so move them as a pair.
  const float ph = 220;
  Add_Screen(set, "cht04", "cht04.ini",
             {Body(w, ph), Title(w, ph), Close_Box("EXIT", w, ph), Ui_Panel("message", 0, 55, 270, 36, INSET),
              Ui_Panel("first_label", -70, 14, 120, 20, FRAME), Ui_Panel("second_label", -70, -16, 120, 20, FRAME),
              {"TEXT_FIELD00", 60, 14, 110, 22, {}, true, nullptr, nullptr, FIELD_TEXTURE},
              {"TEXT_FIELD01", 60, -16, 110, 22, {}, true, nullptr, nullptr, FIELD_TEXTURE},
              Ui_Button("BUTTON02", -60, -70, 84, 22, "BUTTON02_CHT04", "Back"),
              Ui_Button("BUTTON03", 60, -70, 84, 22, "BUTTON03_CHT04", "OK")},
             {{"TITLE01_Cht04", "Enter Password", "space6", "GOLD", "title_bar", 0, 0, nullptr},
              {"WRAP_MAIN_Cht04", "This Channel Requires a password.", "space6", "WHITE", "message", 0, 0, nullptr},
              {"PASSWORD_Cht04", "Password", "space6", "WHITE", "first_label", 0, 0, nullptr},
              {"VARIFY_Cht04", "Verify", "space6", "WHITE", "second_label", 0, 0, nullptr},
              {"TEXTFIELD00_Cht04", "", "space6", "WHITE", "TEXT_FIELD00", 0, 0, nullptr, "Set=none"},
              {"TEXTFIELD01_Cht04", "", "space6", "WHITE", "TEXT_FIELD01", 0, 0, nullptr, "Set=none"}});

  const float mw = 300, mh = 300;
  std::vector<UiNode> members = {Body(mw, mh), Title(mw, mh), Close_Box("EXIT", mw, mh)};
  std::vector<UiText> member_texts = {{"title_Cht05", "Channel members", "space6", "GOLD", "title_bar", 0, 0, nullptr}};
  // The lines end at x 35, the track stands at 45 and the buttons begin at 55, so widening one
  // column means shifting the others.
  Add_Lines(members, member_texts, 7, "NAME%02d", "name%02d_Cht05", -50, 112, 170, 24);
  Add_List_Slider_Track(members, 45, 122, -42, INSET);
  const char* const admin[][2] = {{"BUTTON01", "Gag"}, {"BUTTON02", "Ungag"}, {"BUTTON03", "Ban"},
                                  {"BUTTON04", "Kick"}, {"BUTTON05", "Owner"}, {"BUTTON06", "Close"}};
  for (int i = 0; i < 6; ++i)
    Add_Labelled(members, member_texts, admin[i][0], 95, 112 - 28.0f * float(i), 80, 22, std::string(admin[i][0]) + "_CHT05", admin[i][1]);
  Add_Screen(set, "cht05", "cht05.ini", members, member_texts);
}

}  // namespace

void Add_Social_Content(SampleSet& set) {
  // Both pictures share size and frame, differing only in the mark, so swapping one for the other
  // does not move the box.
  set.Add("if_check_on.tga", Check_Picture(true));
  set.Add("if_check_off.tga", Check_Picture(false));
  Add_Friends(set);
  if (set.Ok()) Add_Ignore(set);
  if (set.Ok()) Add_Guild(set);
  if (set.Ok()) Add_Channels(set);
}
