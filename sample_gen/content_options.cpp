// The option, help and petition dialogs' data in the session archive: the main options screen
// "opt01a", the quit screen "opt02a", the check screen "opt03a" (chat messages and camera), the slider
// screen "opt04a" (graphics, sound and interface), the account screen "opt05a", the channel screen
// "opt06a", the slash command list "tsi29a", the control keys screen "tsi31a" and the browser frame
// "JWEB01", each with its screen texts, and the help list of the chat commands "slash_commands.ini"; the
// petition windows: the categories "hsi01a" and the complaint about a player "hsi04a" with the support
// avatar's frame, the petition's text "hsi02a" and the players' names "hsi03a"; the light editors of the
// debug mode, "light01a" (a space sector's five lights) and "light02a" (a starbase room's lights), each
// with the colour palette and its marker; and the tooltips of these dialogs' buttons.

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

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

// Names and texts the tables point at, kept for the whole run.
const char* Option_Kept(const std::string& text) {
  static std::deque<std::string> kept;
  kept.push_back(text);
  return kept.back().c_str();
}
const char* Option_Numbered(const char* format, int n) {
  char name[48];
  std::snprintf(name, sizeof name, format, n);
  return Option_Kept(name);
}
UiText Option_Title(const char* id, const char* text) { return {id, text, "space6", "GOLD", "title_bar", 0, 0, nullptr}; }
UiText Option_Caption(const char* id, const char* text, const char* node) { return {id, text, "space6", "WHITE", node, 0, 0, nullptr}; }
// A hidden box a caption is centred on.
UiNode Caption_Box(const char* name, float x, float y, float w) {
  UiNode box = Ui_Panel(name, x, y, w, 14, INSET);
  box.Hidden = true;
  return box;
}
// A field a line of text is typed into; its text, outside the model's set, belongs to the field's gadget.
UiNode Entry_Field(const char* name, float x, float y, float w, float h) {
  UiNode field = Ui_Button(name, x, y, w, h);
  field.Texture = FIELD_TEXTURE;
  return field;
}
UiText Field_Text(const char* id, const char* node) { return {id, "", "space6", "WHITE", node, 0, 0, nullptr, "Set=none"}; }
// A bone another window hangs on (its top left corner there).
UiNode Hanging_Point(float x, float y) {
  UiNode bone = Ui_Panel("TRANS_BONE", x, y, 2, 2, FRAME);
  bone.Hidden = true;
  return bone;
}
// Moves a window laid out about its centre so that its top left corner is the model's origin (a window
// that hangs on another's bone).
void Hang_From_Top_Left(std::vector<UiNode>& nodes, float w, float h) { Move_Nodes(nodes, w / 2, -h / 2); }

// The windows opened from the chat panel's menus sit in the row of windows left of the cargo page:
// (WINDOW_ROW_LEFT + w / 2, WINDOW_ROW_Y) for a window w wide.
constexpr float WINDOW_ROW_LEFT = BESIDE_CARGO_X;

// The check screen's rows: the caption of each bound box, by variant (none for a box not bound).
void Add_Check_Screens(SampleSet& set) {
  const float w = 260, h = 264;
  std::vector<UiNode> check = {Frame_Body(w, h), Title_Bar(w, h), Ui_Button("exit", w / 2 - 14, h / 2 - 11, 18, 18),
                               Ui_Button("ok", -60, -110, 90, 22, "ok_opt03a", "OK"),
                               Ui_Button("cancel", 60, -110, 90, 22, "cancel_opt03a", "Cancel")};
  for (int i = 0; i < 12; ++i) {
    check.push_back(Ui_Button(Option_Numbered("check%02d", i), -100, 94 - 16.0f * i, 14, 14));
    check.push_back(Caption_Box(Option_Numbered("row%02d", i), 10, 94 - 16.0f * i, 180));
  }
  Move_Nodes(check, WINDOW_ROW_LEFT + w / 2, WINDOW_ROW_Y);
  const char* const chat[] = {"Private messages", "Non-player characters", "Tips", "Status", "Warnings", "Errors",
                              "System errors", "Attention"};
  const char* const camera[] = {"Own ship", "Warp", "Loot", "Jump gates", "Landing", "Docking"};
  std::vector<UiText> chat_texts = {Option_Title("title_opt03a", "Chat messages")};
  for (int i = 0; i < 8; ++i) chat_texts.push_back(Option_Caption(Option_Numbered("row%02d_opt03a", i), chat[i], Option_Numbered("row%02d", i)));
  Add_Screen(set, "opt03a", "fa_opt03a-chat.ini", check, chat_texts);
  std::vector<UiText> camera_texts = {Option_Title("title_opt03a", "Camera")};
  for (int i = 0; i < 6; ++i)
    camera_texts.push_back(Option_Caption(Option_Numbered("row%02d_opt03a", i), camera[i], Option_Numbered("row%02d", i)));
  Add_Screen_Texts(set, "opt03a", "fa_opt03a-camera.ini", check, camera_texts);
}

// The slider screen: five level sliders with a caption each ("text01_opt04a" to "text05_opt04a"), a
// check box under them, and OK, Cancel and Resolution along the bottom; three looks of one model.
void Add_Slider_Screens(SampleSet& set) {
  const float w = 360, h = 230;
  std::vector<UiNode> nodes = {Frame_Body(w, h), Title_Bar(w, h), Ui_Button("exit", w / 2 - 14, h / 2 - 11, 18, 18)};
  for (int i = 0; i < 5; ++i) {
    const float y = 72 - 28.0f * i;
    nodes.push_back(Caption_Box(Option_Numbered("text%02d", i + 1), -110, y, 120));
    UiNode track = Ui_Panel(Option_Numbered("track%02d", i), 60, y, 180, 8, INSET);
    track.Sort = SORT_PANEL - 1;
    nodes.push_back(track);
    UiNode low = Ui_Panel(Option_Numbered("slider_%02d_min", i), -30, y, 2, 2, INSET);
    UiNode high = Ui_Panel(Option_Numbered("slider_%02d_max", i), 150, y, 2, 2, INSET);
    low.Hidden = high.Hidden = true;
    nodes.push_back(low);
    nodes.push_back(high);
  }
  nodes.push_back(Ui_Button("check00", -160, -66, 14, 14));
  nodes.push_back(Caption_Box("check_text", -60, -66, 180));
  nodes.push_back(Ui_Button("ok", -120, -95, 90, 22, "ok_opt04a", "OK"));
  nodes.push_back(Ui_Button("cancel", -20, -95, 90, 22, "cancel_opt04a", "Cancel"));
  const size_t resolution = nodes.size();
  nodes.push_back(Ui_Button("resolution", 100, -95, 110, 22, "resolution_opt04a", "Resolution"));
  Move_Nodes(nodes, WINDOW_ROW_LEFT + w / 2, WINDOW_ROW_Y);

  struct Look {
    const char* Ini;
    const char* Title;
    const char* Captions[5];
    const char* Check;
  };
  const Look looks[] = {
      {"fa_opt04a-graphics.ini", "Graphics", {"Gamma", "Land polygons", "Land detail", "Space polygons", "Texture size"},
       "Use the default settings"},
      {"fa_opt04a-sound.ini", "Sound", {"Music", "Effects", "Speech", nullptr, nullptr}, "Doppler effect"},
      {"fa_opt04a-interface.ini", "Interface", {"Tooltip delay", nullptr, nullptr, nullptr, nullptr}, nullptr},
  };
  for (const Look& look : looks) {
    std::vector<UiText> texts = {Option_Title("title_opt04a", look.Title)};
    for (int i = 0; i < 5; ++i)
      if (look.Captions[i] != nullptr)
        texts.push_back(Option_Caption(Option_Numbered("text%02d_opt04a", i + 1), look.Captions[i], Option_Numbered("text%02d", i + 1)));
    if (look.Check != nullptr) texts.push_back(Option_Caption("check_opt04a", look.Check, "check_text"));
    // The resolution button has a label only where it shows (graphics).
    std::vector<UiNode> look_nodes = nodes;
    if (&look != &looks[0]) look_nodes[resolution].Label = nullptr;
    if (&look == &looks[0]) Add_Screen(set, "opt04a", look.Ini, look_nodes, texts);
    else Add_Screen_Texts(set, "opt04a", look.Ini, look_nodes, texts);
  }
}

// The channel screen: 21 check boxes in two columns, each with its channel's name (none for the three
// rows without a channel), OK and Cancel under them.
void Add_Channel_Screen(SampleSet& set) {
  const float w = 420, h = 262;
  std::vector<UiNode> nodes = {Frame_Body(w, h), Title_Bar(w, h), Ui_Button("exit", w / 2 - 14, h / 2 - 11, 18, 18),
                               Ui_Button("ok", -60, -112, 90, 22, "OK_opt06a", "OK"),
                               Ui_Button("cancel", 60, -112, 90, 22, "CANCEL_opt06a", "Cancel")};
  const char* const names[21] = {"Broadcast", "General",  "Explorers", "Private", "Out of Context", "Warriors",  "Group",
                                 "Market",    "Tradesmen", "Guild",    "New Players", "Sentinels", "Local", "Ossimar",
                                 "Defenders", nullptr,    "Terran",   "Enforcers", nullptr,          "Kaldri",    nullptr};
  std::vector<UiText> texts = {Option_Title("title_opt06a", "Chat channels")};
  for (int i = 0; i < 21; ++i) {
    const bool left = i < 11;
    const float x = left ? -190.0f : 20.0f, y = 92 - 18.0f * float(left ? i : i - 11);
    nodes.push_back(Ui_Button(Option_Numbered("check%02d", i), x, y, 14, 14));
    nodes.push_back(Caption_Box(Option_Numbered("row%02d", i), x + 80, y, 140));
    if (names[i] != nullptr) texts.push_back(Option_Caption(Option_Numbered("row%02d_opt06a", i), names[i], Option_Numbered("row%02d", i)));
  }
  Move_Nodes(nodes, WINDOW_ROW_LEFT + w / 2, WINDOW_ROW_Y);
  Add_Screen(set, "opt06a", "fa_opt06a.ini", nodes, texts);
}

// The petition windows. The category windows sit at the left of the row of windows, the support
// avatar's picture frame ("Avatar") at their top right; the window of the petition's text hangs on the
// category window's "TRANS_BONE" beside it. A complaint about a player takes the category window's
// place; its names window hangs beside it and the petition's text under the names window.
constexpr float PETITION_W = 230, PETITION_H = 264;
constexpr float ENTRY_W = 200, ENTRY_H = 184, NAMES_H = 72;

std::vector<UiNode> Category_Window(const char* exit, const char* const (*buttons)[3], int count) {
  std::vector<UiNode> nodes = {Frame_Body(PETITION_W, PETITION_H), Title_Bar(PETITION_W, PETITION_H),
                               Ui_Button(exit, PETITION_W / 2 - 14, PETITION_H / 2 - 11, 18, 18),
                               Ui_Panel("frame04", 0, 0, 4, 4, FRAME), Ui_Panel("Avatar", 65, 55, 80, 110, INSET)};
  nodes.back().Sort = SORT_PANEL - 1;  // over the window's body
  for (int i = 0; i < count; ++i) nodes.push_back(Ui_Button(buttons[i][0], -45, 92 - 36.0f * i, 120, 24, buttons[i][1], buttons[i][2]));
  nodes.push_back(Hanging_Point(PETITION_W / 2 + 4, PETITION_H / 2));
  Move_Nodes(nodes, WINDOW_ROW_LEFT + PETITION_W / 2, WINDOW_ROW_Y);
  return nodes;
}

void Add_Petition_Windows(SampleSet& set) {
  const char* const categories[][3] = {{"KNOWLEDGE", "KNOWLEDGE_hsi01a", "Knowledge"},
                                       {"BUG", "BUG_hsi01a", "Bugs"},
                                       {"BILLING", "BILLING_hsi01a", "Billing"},
                                       {"GAMEPLAY", "GAMEPLAY_hsi01a", "Gameplay"},
                                       {"STUCK", "STUCK_hsi01a", "Stuck"},
                                       {"PLAYER", "PLAYER_hsi01a", "A player"}};
  Add_Screen(set, "hsi01a", "fa_hsi01a.ini", Category_Window("EXIT2", categories, 6), {Option_Title("title_hsi01a", "Petition")});

  const char* const complaints[][3] = {{"button_01", "BAD_NAME_hsi04a", "Bad name"},
                                       {"button_02", "CHAT_HARASS_hsi04a", "Chat harassment"},
                                       {"button_03", "GAME_HARASS_hsi04a", "Game harassment"},
                                       {"button_04", "SPAM_hsi04a", "Spam"},
                                       {"button_05", "CHEATING_hsi04a", "Cheating"}};
  Add_Screen(set, "hsi04a", "fa_hsi04a.ini", Category_Window("exit2", complaints, 5),
             {Option_Title("title_hsi04a", "Report a player")});

  // The names window: the names field and the button that adds the targeted player's name; the
  // petition's text hangs under it.
  std::vector<UiNode> names = {Frame_Body(ENTRY_W, NAMES_H), Title_Bar(ENTRY_W, NAMES_H),
                               Ui_Button("exit_Import", 40, -1, 110, 20, "IMPORT_hsi03a", "Import name"),
                               Entry_Field("Entry_Field01", 0, -24, 180, 18), Hanging_Point(-ENTRY_W / 2, -NAMES_H / 2 - 4)};
  Hang_From_Top_Left(names, ENTRY_W, NAMES_H);
  Add_Screen(set, "hsi03a", "fa_hsi03a.ini", names,
             {Option_Title("title_hsi03a", "Players"), Field_Text("PLAYER_NAME_hsi03a", "Entry_Field01")});

  // The petition's text: the subject line, the description with its scroll bar, Back and Submit.
  std::vector<UiNode> entry = {Frame_Body(ENTRY_W, ENTRY_H), Title_Bar(ENTRY_W, ENTRY_H),
                               Ui_Button("EXIT_BUTTON", ENTRY_W / 2 - 12, ENTRY_H / 2 - 11, 16, 16),
                               Entry_Field("Entry_Field00", 0, 56, 180, 20)};
  // The description's editor lights its area as a control (full emissive), so the area carries the entry
  // fields' dark face rather than a plain colour, which would turn white under the white text.
  UiNode message = Ui_Panel("message", -8, -4, 164, 92, INSET);
  message.Texture = FIELD_TEXTURE;
  message.Sort = SORT_PANEL - 1;
  entry.push_back(message);
  Add_List_Slider_Track(entry, 84, 42, -50, INSET);
  entry.push_back(Ui_Button("BACK", -50, -70, 80, 20, "BACK_hsi02a", "Back"));
  entry.push_back(Ui_Button("SUBMIT", 50, -70, 80, 20, "SUBMIT_hsi02a", "Submit"));
  Hang_From_Top_Left(entry, ENTRY_W, ENTRY_H);
  Add_Screen(set, "hsi02a", "fa_hsi02a.ini", entry,
             {Option_Title("title_hsi02a", "Your petition"), Field_Text("SUBJECT_EDIT_hsi02a", "Entry_Field00"),
              Field_Text("UI_PETITION_STUCK_EDIT_FONT", "message")});
}

}  // namespace

void Put_Option_Tooltips(IniText& tooltips) {
  // Each button's tooltip, keyed by its part's name (the petition's complaint and names windows by
  // their own keys), in words a player reads at a glance.
  const char* const tips[][3] = {
      {"UI_OPTION_MAIN", "exit", "Close the options and save them"},
      {"UI_OPTION_MAIN", "bttn00", "When the camera follows what happens"},
      {"UI_OPTION_MAIN", "bttn01", "Change the keys of each action"},
      {"UI_OPTION_MAIN", "bttn02", "How soon tooltips appear"},
      {"UI_OPTION_MAIN", "bttn03", "Brightness and detail of the picture"},
      {"UI_OPTION_MAIN", "bttn04", "Volume of music, effects and speech"},
      {"UI_OPTION_MAIN", "bttn05", "Who made the game"},
      {"UI_OPTION_QUIT", "exit", "Close and keep playing"},
      {"UI_OPTION_QUIT", "bttn00", "Quit the game to the desktop (Alt+Q)"},
      {"UI_OPTION_QUIT", "bttn01", "Choose another character (Alt+C)"},
      {"UI_OPTION_QUIT", "bttn02", "Log out to the login screen (Alt+L)"},
      {"UI_OPTION_QUIT", "bttn03", "Keep playing"},
      {"UI_OPTION_ACCOUNT", "exit", "Close"},
      {"UI_OPTION_ACCOUNT", "ok", "Close this note"},
      {"UI_OPTION_CHECK", "exit", "Close without changes"},
      {"UI_OPTION_CHECK", "ok", "Keep the ticked settings"},
      {"UI_OPTION_CHECK", "cancel", "Forget the changes"},
      {"UI_OPTION_CHANNEL", "exit", "Close without changes"},
      {"UI_OPTION_CHANNEL", "ok", "Join the ticked channels and leave the others"},
      {"UI_OPTION_CHANNEL", "cancel", "Forget the changes"},
      {"UI_OPTION_SLIDER", "exit", "Close and undo what you tried"},
      {"UI_OPTION_SLIDER", "ok", "Keep these settings"},
      {"UI_OPTION_SLIDER", "cancel", "Undo the changes"},
      {"UI_OPTION_SLIDER", "resolution", "How to change the screen resolution"},
      {"UI_OPTION_CONTROL_KEYS", "exit", "Close and undo unsaved changes"},
      {"UI_OPTION_CONTROL_KEYS", "BUTTON00", "Save your keys and close"},
      {"UI_OPTION_CONTROL_KEYS", "BUTTON01", "Use the first set of default keys"},
      {"UI_OPTION_CONTROL_KEYS", "BUTTON02", "Use the second set of default keys (the arrows tilt)"},
      {"UI_OPTION_CONTROL_KEYS", "BUTTON03", "Undo unsaved changes and close"},
      {"UI_OPTION_CONTROL_KEYS", "TOP_BUTTON00", "Keys for choosing targets"},
      {"UI_OPTION_CONTROL_KEYS", "TOP_BUTTON01", "Keys for weapons and devices"},
      {"UI_OPTION_CONTROL_KEYS", "TOP_BUTTON02", "Keys for chat"},
      {"UI_OPTION_CONTROL_KEYS", "TOP_BUTTON03", "Keys for flying"},
      {"UI_OPTION_CONTROL_KEYS", "TOP_BUTTON04", "Keys for windows and maps"},
      {"UI_OPTION_CONTROL_KEYS", "TOP_BUTTON05", "Keys for the camera"},
      {"UI_COMMANDS", "exit", "Close the list of commands"},
      {"UI_COMMANDS", "add", "Done: close the list"},
      {"UI_PETITION", "EXIT2", "Close"},
      {"UI_PETITION", "KNOWLEDGE", "Look for answers in the knowledge base"},
      {"UI_PETITION", "BUG", "Report a fault in the game"},
      {"UI_PETITION", "BILLING", "Questions about your account and payments"},
      {"UI_PETITION", "GAMEPLAY", "Ask the support staff about playing"},
      {"UI_PETITION", "GAMEPLAY2", "Write your question in the window beside"},
      {"UI_PETITION", "STUCK", "Your ship is stuck and cannot move"},
      {"UI_PETITION", "PLAYER", "Complain about another player"},
      {"UI_PETITION_PLAYER", "EXIT", "Close"},
      {"UI_PETITION_PLAYER", "NAME", "The player's name is offensive"},
      {"UI_PETITION_PLAYER", "HARASS", "The player harasses you in chat"},
      {"UI_PETITION_PLAYER", "GAME", "The player harasses you in space"},
      {"UI_PETITION_PLAYER", "SPAM", "The player floods the chat"},
      {"UI_PETITION_PLAYER", "CHEATING", "The player cheats"},
      {"UI_PETITION_ENTRY", "EXIT_BUTTON", "Cancel the petition and close"},
      {"UI_PETITION_ENTRY", "BACK", "Back to the categories"},
      {"UI_PETITION_ENTRY", "SUBMIT", "Send the petition to the support staff"},
      {"UI_PETITION_ENTRY", "Entry_Field00", "Type a short subject"},
      {"UI_PETITION_ENTRY", "DETAILS", "Describe the problem here"},
      {"UI_PETITION_PLAYER_ENTRY", "IMPORT", "Add the name of the player you target"},
      {"UI_PETITION_PLAYER_ENTRY", "EDIT", "Type the players' names"},
  };
  for (const auto& tip : tips) tooltips.Put(tip[0], tip[1], tip[2]);
}

void Add_Option_Content(SampleSet& set) {
  // The main options screen: a column of six buttons under the title, the close box at the top right.
  std::vector<UiNode> main = {Frame_Body(220, 250), Title_Bar(220, 250),
                              Ui_Button("exit", 96, 112, 18, 18)};
  const char* const labels[][2] = {{"Camera_opt01a", "Camera"},       {"Control_opt01a", "Controls"},
                                   {"Interface_opt01a", "Interface"}, {"Graphics_opt01a", "Graphics"},
                                   {"Sound_opt01a", "Sound"},         {"Credits_opt01a", "Credits"}};
  for (int i = 0; i < 6; ++i)
    main.push_back(Ui_Button("bttn0" + std::to_string(i), 0, 70 - 34.0f * i, 160, 26, labels[i][0], labels[i][1]));
  Move_Nodes(main, WINDOW_ROW_LEFT + 110, WINDOW_ROW_Y);
  Add_Screen(set, "opt01a", "fa_opt01a.ini", main,
             {{"title_opt01a", "Options", "space6", "GOLD", "title_bar", 0, 0, nullptr}});

  std::vector<UiNode> quit = {Frame_Body(240, 200), Title_Bar(240, 200), Ui_Button("exit", 106, 89, 18, 18),
                              Ui_Panel("note", 0, 50, 200, 30, INSET), Ui_Button("bttn00", 0, 10, 200, 26, "Quit_opt02a", "Quit to desktop"),
                              Ui_Button("bttn01", 0, -22, 200, 26, "Login_opt02a", "Character selection"),
                              Ui_Button("bttn02", 0, -54, 200, 26, "Logout_opt02a", "Login screen"),
                              Ui_Button("bttn03", 0, -86, 200, 20, "cancel_opt02a", "Cancel")};
  Move_Nodes(quit, WINDOW_ROW_LEFT + 120, WINDOW_ROW_Y);
  Add_Screen(set, "opt02a", "fa_opt02a.ini", quit,
             {{"title_opt02a", "Quit", "space6", "GOLD", "title_bar", 0, 0, nullptr},
              {"Note_opt02a", "Leaving space takes a moment.", "space6", "WHITE", "note", 0, 0, nullptr}});

  Add_Check_Screens(set);
  Add_Slider_Screens(set);
  Add_Channel_Screen(set);

  std::vector<UiNode> account = {Frame_Body(260, 160), Title_Bar(260, 160), Ui_Button("exit", 116, 69, 18, 18),
                                 Ui_Panel("message", 0, 10, 230, 70, INSET), Ui_Button("ok", 0, -56, 90, 22, "ok_opt05a", "OK")};
  Move_Nodes(account, WINDOW_ROW_LEFT + 130, WINDOW_ROW_Y);
  Add_Screen(set, "opt05a", "fa_opt05a.ini", account,
             {{"title_opt05a", "Account", "space6", "GOLD", "title_bar", 0, 0, nullptr},
              {"WRAP_message_opt05a", "Your account is in good standing.", "space6", "WHITE", "message", 0, 0, nullptr}});

  // The command list: seven lines, the description of the chosen command under them, and "add".
  std::vector<UiNode> slash = {Frame_Body(300, 264), Title_Bar(300, 264),
                               Ui_Button("exit", 136, 121, 18, 18), Ui_Button("add", 0, -114, 90, 20),
                               Ui_Panel("desc", 0, -72, 270, 44, INSET)};
  for (int i = 0; i < 7; ++i) slash.push_back(Ui_Button("name0" + std::to_string(i), -6, 96 - 22.0f * i, 248, 20));
  Add_List_Slider_Track(slash, 127, 106, -46, INSET);
  Move_Nodes(slash, WINDOW_ROW_LEFT + 150, WINDOW_ROW_Y);
  // "add" closes the list as the close box does: it reads "Done".
  std::vector<UiText> slash_texts = {{"title_tsi29a", "Commands", "space6", "GOLD", "title_bar", 0, 0, nullptr},
                                     {"WRAP_DESC_TSI29A", "Choose a command to read what it does.", "space6", "WHITE", "desc", 0, 0, nullptr},
                                     {"add_tsi29a", "Done", "space8", "WHITE", "add", 0, 0, nullptr}};
  static const char* const line_ids[] = {"name00_tsi29a", "name01_tsi29a", "name02_tsi29a", "name03_tsi29a",
                                         "name04_tsi29a", "name05_tsi29a", "name06_tsi29a"};
  static const char* const line_nodes[] = {"name00", "name01", "name02", "name03", "name04", "name05", "name06"};
  for (int i = 0; i < 7; ++i) slash_texts.push_back({line_ids[i], "-", "space6", "WHITE", line_nodes[i], 0, 0, nullptr});
  Add_Screen(set, "tsi29a", "fa_tsi29a.ini", slash, slash_texts);

  Add_Screen(set, "JWEB01", "fc_jweb01.ini",
             {Frame_Body(520, 400), Title_Bar(520, 400), Ui_Button("exit_button", 250, 189, 18, 18),
              Ui_Panel("BROWSER", 0, -10, 500, 360, INSET)},
             {{"TITLE_JWEB01", "Browser", "space6", "GOLD", "title_bar", 0, 0, nullptr}});

  // The control keys screen, a page that fills the screen while it is open: the six context tabs along
  // the top, eleven lines of a name and two key buttons, and the four buttons along the bottom.
  std::vector<UiNode> keys = {Frame_Body(640, 480), Title_Bar(640, 480), Ui_Button("exit", 306, 229, 18, 18)};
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
  Add_List_Slider_Track(keys, 296, 155, -115, INSET);
  const char* const bottom[][2] = {{"BUTTON00", "Save"}, {"BUTTON01", "Defaults A"}, {"BUTTON02", "Defaults B"}, {"BUTTON03", "Cancel"}};
  static std::string bottom_labels[4];
  for (int i = 0; i < 4; ++i) {
    bottom_labels[i] = std::string(bottom[i][0]) + "_tsi31a";
    keys.push_back(Ui_Button(bottom[i][0], -225 + 150.0f * i, -185, 140, 24, bottom_labels[i].c_str(), bottom[i][1]));
  }
  Add_Screen(set, "tsi31a", "tsi31a.ini", keys, key_texts);

  Add_Petition_Windows(set);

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
