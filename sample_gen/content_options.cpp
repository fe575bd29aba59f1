// The option, help and petition dialogs' data in the session archive: the main options screen
// "opt01a", the quit screen "opt02a", the check screen "opt03a", the account screen "opt05a", the
// slash command list "tsi29a", the control keys screen "tsi31a" and the browser frame "JWEB01", each with its screen texts, and the help
// list of the chat commands "slash_commands.ini"; the petition window "hsi01a" with the support avatar's
// frame, and the light editors of the debug mode, "light01a" (a space sector's five lights) and
// "light02a" (a starbase room's lights), each with the colour palette and its marker.

#include <cstdio>

#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"

namespace {

const Q3DColor FRAME{28, 36, 58};
const Q3DColor INSET{12, 16, 28};

constexpr float TITLE_HEIGHT = 22.0f;

// The window's body and, above it, a lighter title bar: side by side, since flat panels that overlap
// fight over the same depth.
UiNode Frame_Body(float w, float h) { return Ui_Panel("frame", 0, -TITLE_HEIGHT / 2, w, h - TITLE_HEIGHT, FRAME); }
UiNode Title_Bar(float w, float h) { return Ui_Panel("title_bar", 0, h / 2 - TITLE_HEIGHT / 2, w, TITLE_HEIGHT, {48, 64, 100}); }

}  // namespace

void Add_Option_Content(SampleSet& set) {
  // The main options screen: a column of six buttons under the title, the close box at the top right.
  std::vector<UiNode> main = {Frame_Body(220, 250), Title_Bar(220, 250),
                              Ui_Button("exit", 96, 112, 18, 18)};
  const char* const labels[][2] = {{"Camera_opt01a", "Camera"},       {"Control_opt01a", "Controls"},
                                   {"Interface_opt01a", "Interface"}, {"Graphics_opt01a", "Graphics"},
                                   {"Sound_opt01a", "Sound"},         {"Credits_opt01a", "Credits"}};
  for (int i = 0; i < 6; ++i)
    main.push_back(Ui_Button("bttn0" + std::to_string(i), 0, 70 - 34.0f * i, 160, 26, labels[i][0], labels[i][1]));
  Add_Screen(set, "opt01a", "fa_opt01a.ini", main,
             {{"title_opt01a", "Options", "space6", "GOLD", "title_bar", 0, 0, nullptr}});

  Add_Screen(set, "opt02a", "fa_opt02a.ini",
             {Frame_Body(240, 200), Title_Bar(240, 200), Ui_Button("exit", 106, 89, 18, 18),
              Ui_Panel("note", 0, 50, 200, 30, INSET), Ui_Button("bttn00", 0, 10, 180, 26, "Quit_opt02a", "Quit to desktop"),
              Ui_Button("bttn01", 0, -22, 180, 26, "Login_opt02a", "Character selection"),
              Ui_Button("bttn02", 0, -54, 180, 26, "Logout_opt02a", "Login screen"),
              Ui_Button("bttn03", 0, -86, 180, 20, "cancel_opt02a", "Cancel")},
             {{"title_opt02a", "Quit", "space6", "GOLD", "title_bar", 0, 0, nullptr},
              {"Note_opt02a", "Leaving space takes a moment.", "space6", "WHITE", "note", 0, 0, nullptr}});

  std::vector<UiNode> check = {Frame_Body(260, 300), Title_Bar(260, 300),
                               Ui_Button("exit", 116, 139, 18, 18), Ui_Button("ok", -60, -130, 90, 22, "ok_opt03a", "OK"),
                               Ui_Button("cancel", 60, -130, 90, 22, "cancel_opt03a", "Cancel")};
  for (int i = 0; i < 12; ++i) check.push_back(Ui_Button(i < 10 ? "check0" + std::to_string(i) : "check" + std::to_string(i), -100, 110 - 19.0f * i, 14, 14));
  Add_Screen(set, "opt03a", "fa_opt03a-chat.ini", check, {{"title_opt03a", "Chat messages", "space6", "GOLD", "title_bar", 0, 0, nullptr}});

  Add_Screen(set, "opt05a", "fa_opt05a.ini",
             {Frame_Body(260, 160), Title_Bar(260, 160), Ui_Button("exit", 116, 69, 18, 18),
              Ui_Panel("message", 0, 10, 230, 70, INSET), Ui_Button("ok", 0, -56, 90, 22, "ok_opt05a", "OK")},
             {{"title_opt05a", "Account", "space6", "GOLD", "title_bar", 0, 0, nullptr},
              {"WRAP_message_opt05a", "Your account is in good standing.", "space6", "WHITE", "message", 0, 0, nullptr}});

  std::vector<UiNode> slash = {Frame_Body(300, 320), Title_Bar(300, 320),
                               Ui_Button("exit", 136, 149, 18, 18), Ui_Button("add", 0, -140, 90, 22),
                               Ui_Panel("desc", 0, -95, 270, 50, INSET)};
  for (int i = 0; i < 7; ++i) slash.push_back(Ui_Button("name0" + std::to_string(i), 0, 120 - 26.0f * i, 260, 22));
  std::vector<UiText> slash_texts = {{"title_tsi29a", "Commands", "space6", "GOLD", "title_bar", 0, 0, nullptr},
                                     {"WRAP_DESC_TSI29A", "Choose a command to read what it does.", "space6", "WHITE", "desc", 0, 0, nullptr}};
  static const char* const line_ids[] = {"name00_tsi29a", "name01_tsi29a", "name02_tsi29a", "name03_tsi29a",
                                         "name04_tsi29a", "name05_tsi29a", "name06_tsi29a"};
  static const char* const line_nodes[] = {"name00", "name01", "name02", "name03", "name04", "name05", "name06"};
  for (int i = 0; i < 7; ++i) slash_texts.push_back({line_ids[i], "-", "space6", "WHITE", line_nodes[i], 0, 0, nullptr});
  Add_Screen(set, "tsi29a", "fa_tsi29a.ini", slash, slash_texts);

  Add_Screen(set, "JWEB01", "fc_jweb01.ini",
             {Frame_Body(520, 400), Title_Bar(520, 400), Ui_Button("exit_button", 250, 189, 18, 18),
              Ui_Panel("BROWSER", 0, -10, 500, 360, INSET)},
             {{"TITLE_JWEB01", "Browser", "space6", "GOLD", "title_bar", 0, 0, nullptr}});

  // The control keys screen: the six context tabs along the top, eleven lines of a name and two key
  // buttons, and the four buttons along the bottom.
  std::vector<UiNode> keys = {Frame_Body(620, 440), Title_Bar(620, 440), Ui_Button("exit", 296, 209, 18, 18)};
  const char* const tabs[][2] = {{"TOP_BUTTON00", "Target"}, {"TOP_BUTTON01", "Action"}, {"TOP_BUTTON02", "Chat"},
                                 {"TOP_BUTTON03", "Travel"}, {"TOP_BUTTON04", "General"}, {"TOP_BUTTON05", "Camera"}};
  static std::string tab_labels[6];
  for (int i = 0; i < 6; ++i) {
    tab_labels[i] = std::string(tabs[i][0]) + "_tsi31a";
    keys.push_back(Ui_Button(tabs[i][0], -250.0f + 100.0f * i, 178, 96, 24, tab_labels[i].c_str(), tabs[i][1]));
  }
  static std::string line_names[11][3], line_labels[11][3];
  std::vector<UiText> key_texts = {{"title_tsi31a", "Control keys", "space6", "GOLD", "title_bar", 0, 0, nullptr}};
  for (int j = 0; j < 11; ++j) {
    char n[32];
    const float y = 145 - 25.0f * j;
    std::snprintf(n, sizeof n, "LABEL%02d", j);
    line_names[j][0] = n;
    std::snprintf(n, sizeof n, "LABEL_TEXT%02d_tsi31a", j);
    line_labels[j][0] = n;
    keys.push_back(Ui_Panel(line_names[j][0], -170, y, 230, 21, INSET));
    key_texts.push_back({line_labels[j][0].c_str(), "", "space6", "WHITE", line_names[j][0].c_str(), 0, 0, nullptr});
    std::snprintf(n, sizeof n, "Prime_Key%02d", j);
    line_names[j][1] = n;
    std::snprintf(n, sizeof n, "PRIME_KEY%02d_tsi31a", j);
    line_labels[j][1] = n;
    keys.push_back(Ui_Button(line_names[j][1], 40, y, 150, 21, line_labels[j][1].c_str(), "-"));
    std::snprintf(n, sizeof n, "Alt_Key%02d", j);
    line_names[j][2] = n;
    std::snprintf(n, sizeof n, "ALT_KEY%02d_tsi31a", j);
    line_labels[j][2] = n;
    keys.push_back(Ui_Button(line_names[j][2], 205, y, 150, 21, line_labels[j][2].c_str(), "-"));
  }
  const char* const bottom[][2] = {{"BUTTON00", "Save"}, {"BUTTON01", "Defaults A"}, {"BUTTON02", "Defaults B"}, {"BUTTON03", "Cancel"}};
  static std::string bottom_labels[4];
  for (int i = 0; i < 4; ++i) {
    bottom_labels[i] = std::string(bottom[i][0]) + "_tsi31a";
    keys.push_back(Ui_Button(bottom[i][0], -225 + 150.0f * i, -185, 140, 24, bottom_labels[i].c_str(), bottom[i][1]));
  }
  Add_Screen(set, "tsi31a", "tsi31a.ini", keys, key_texts);

  // The petition window: the seven buttons beside the support avatar's picture frame ("Avatar").
  std::vector<UiNode> petition = {Frame_Body(360, 300), Title_Bar(360, 300), Ui_Button("EXIT2", 166, 139, 18, 18),
                                  Ui_Panel("frame04", 0, 0, 4, 4, FRAME), Ui_Panel("Avatar", 90, 0, 150, 200, INSET)};
  petition.back().Sort = SORT_PANEL - 1;  // over the window's body
  const char* const petition_buttons[][3] = {{"KNOWLEDGE", "KNOWLEDGE_hsi01a", "Knowledge"},
                                             {"BUG", "BUG_hsi01a", "Bugs"},
                                             {"BILLING", "BILLING_hsi01a", "Billing"},
                                             {"GAMEPLAY", "GAMEPLAY_hsi01a", "Gameplay"},
                                             {"STUCK", "STUCK_hsi01a", "Stuck"},
                                             {"PLAYER", "PLAYER_hsi01a", "A player"}};
  for (int i = 0; i < 6; ++i)
    petition.push_back(Ui_Button(petition_buttons[i][0], -85, 95 - 34.0f * i, 160, 26, petition_buttons[i][1],
                                 petition_buttons[i][2]));
  Add_Screen(set, "hsi01a", "fa_hsi01a.ini", petition, {{"title_hsi01a", "Petition", "space6", "GOLD", "title_bar", 0, 0, nullptr}});

  // The light editors: the light buttons down the left, the palette (a gradient, red across and green
  // down) with its marker on the right, and the four slider tracks under them.
  constexpr float PALETTE_X = 80, PALETTE_Y = 40, PALETTE_SIDE = 128;
  // Boxes over the window's body are drawn after it (a lower sort level), as the buttons are.
  constexpr int8_t INSET_SORT = SORT_PANEL - 1;
  auto palette_nodes = [&](std::vector<UiNode>& nodes) {
    UiNode frame = Ui_Panel("FRAME_COLOR", PALETTE_X, PALETTE_Y, PALETTE_SIDE + 8, PALETTE_SIDE + 8, {90, 100, 140});
    frame.Sort = INSET_SORT;
    nodes.push_back(frame);
    UiNode palette = Ui_Panel("COLOR_PALETTE", PALETTE_X, PALETTE_Y, PALETTE_SIDE, PALETTE_SIDE, {});
    palette.Texture = LIGHT_PALETTE_FILE;
    palette.Sort = SORT_BUTTON;
    nodes.push_back(palette);
    UiNode pull = Ui_Panel("PULL_COLOR", PALETTE_X, PALETTE_Y, 8, 8, {255, 255, 255});
    pull.Sort = SORT_MARKER;
    nodes.push_back(pull);
    for (int i = 0; i < 4; ++i) {
      nodes.push_back(Ui_Panel("track0" + std::to_string(i), 0, -50 - 20.0f * i, 300, 8, INSET));
      nodes.back().Sort = INSET_SORT;
    }
  };
  std::vector<UiNode> sector = {Frame_Body(340, 300), Title_Bar(340, 300), Ui_Button("exit", 156, 139, 18, 18),
                                Ui_Button("save", 110, -132, 90, 24, "save_light01a", "Save")};
  const char* const sector_lights[][2] = {{"key_light01a", "Key"},
                                          {"rev_key_light01a", "Rev. key"},
                                          {"camera_light01a", "Camera"},
                                          {"rev_camera_light01a", "Rev. camera"},
                                          {"ambient_light01a", "Ambient"}};
  for (int i = 0; i < 5; ++i)
    sector.push_back(Ui_Button("light0" + std::to_string(i), -85, 100 - 30.0f * i, 150, 26, sector_lights[i][0], sector_lights[i][1]));
  palette_nodes(sector);
  Add_Screen(set, "light01a", "fa_light01a.ini", sector,
             {{"title_light01a", "Sector lights", "space6", "GOLD", "title_bar", 0, 0, nullptr}});

  std::vector<UiNode> room = {Frame_Body(340, 300), Title_Bar(340, 300), Ui_Button("exit", 156, 139, 18, 18),
                              Ui_Button("save", 110, -132, 90, 24, "save_light02a", "Save"),
                              Ui_Panel("light_title", -85, 100, 150, 20, INSET)};
  room.back().Sort = INSET_SORT;
  const char* const room_buttons[][2] = {{"previous_light02a", "Previous"},
                                         {"next_light02a", "Next"},
                                         {"diffuse_light02a", "Light"},
                                         {"ambient_light02a", "Ambient"}};
  for (int i = 0; i < 4; ++i)
    room.push_back(Ui_Button("light0" + std::to_string(i), -85, 70 - 30.0f * i, 150, 26, room_buttons[i][0], room_buttons[i][1]));
  palette_nodes(room);
  std::vector<UiText> room_texts = {{"title_light02a", "Room lights", "space6", "GOLD", "title_bar", 0, 0, nullptr},
                                    {"GO_light02a", "Light 00", "space6", "WHITE", "light_title", 0, 0, nullptr}};
  static const char* const value_ids[] = {"near_light02a", "far_light02a", "Int_light02a", "Fill_light02a"};
  static const char* const value_texts[] = {"Near 0", "Far 50", "Int 1.00", "Fill 0.75"};
  static std::string value_nodes[4];
  for (int i = 0; i < 4; ++i) {
    value_nodes[i] = "value0" + std::to_string(i);
    room.push_back(Ui_Panel(value_nodes[i], -125, -50 - 20.0f * i, 70, 16, INSET));
    room.back().Sort = INSET_SORT;
    room_texts.push_back({value_ids[i], value_texts[i], "space6", "WHITE", value_nodes[i].c_str(), 0, 0, nullptr});
  }
  // The slider tracks sit to the right of the value texts.
  for (UiNode& node : room)
    if (node.Node.rfind("track0", 0) == 0) {
      node.X = 45;
      node.W = 230;
    }
  Add_Screen(set, "light02a", "fa_light02a.ini", room, room_texts);

  // The chat commands, one section a command from SLASH-000 on.
  IniText commands;
  const char* const table[][2] = {
      {"/tell <name> <text>", "Sends a private message to one player."},
      {"/reply <text>", "Answers the last player who sent you a private message."},
      {"/who", "Lists the players in your sector."},
      {"/group invite <name>", "Asks a player to join your group."},
      {"/guild <text>", "Talks to every member of your guild."},
      {"/join <channel>", "Enters a public chat channel."},
      {"/leave <channel>", "Leaves a public chat channel."},
      {"/ignore <name>", "Hides the messages of a player."},
      {"/emote <text>", "Shows an action of your character to the players around you."},
  };
  for (int n = 0; n < 9; ++n) {
    char section[32];
    std::snprintf(section, sizeof(section), "SLASH-%03d", n);
    commands.Put(section, "Command", table[n][0]).Put(section, "Desc", table[n][1]);
  }
  Add_Ini_File(set, "slash_commands.ini", commands);
}
