// The inventory windows' screens in the session archive: the vault "VAULT00" (six rows of six slots),
// the PDA's cargo page "TSI04A" (four rows of three slots, the credits, the equipment and vault
// buttons), the PDA's equipment page "tsi07a" (six weapon, six system and three core mounts with their
// frames, the ship's picture frame, the fifteen statistics with their arrows) and the vendor trade
// screen "ce02a" (five rows with their highlights, six tabs, the trade buttons and the credits), each
// with its screen texts; the slot pictures' item square, state marks and selection frame, and the marks
// written on them (the item's level and the stack count, "fc_inv.ini"); and the item
// pictures the windows draw (the empty slot, the trade row and its selected look, a mount still to
// come, the default item icon, the close cross and the statistics' arrows); and the cockpit's loot and
// harvest frame "PSI09A" (its title bar, four rows of two slots, a slider, the close button
// "X_SPECIALS") with its opening animation "PSI09A-1", which slides the frame in from the screen's right
// edge.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>

#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"
#include "sample_gen/targa_writer.h"

namespace inventory_screens {

const Q3DColor FRAME{30, 34, 48};
const Q3DColor INSET{14, 16, 26};
const Q3DColor MOUNT_FRAME{70, 60, 30};

std::string Numbered(const char* pattern, int i) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, i);
  return name;
}

UiNode Body(float w, float h, float y = 0) { return Ui_Panel("frame", 0, y, w, h, FRAME); }

// Names that the text rows point into: they must outlive the rows.
const char* Keep(const std::string& text) {
  static std::list<std::string>* kept = new std::list<std::string>;
  kept->push_back(text);
  return kept->back().c_str();
}

// A square picture: the fill with a rim of one pixel.
ImageRGBA Framed(int size, RGBA fill, RGBA rim) {
  ImageRGBA img(size, size, fill);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (x == 0 || y == 0 || x == size - 1 || y == size - 1) img.At(x, y) = rim;
  return img;
}

// The close cross: two light strokes corner to corner in a framed box.
ImageRGBA Close_Cross() {
  ImageRGBA img = Framed(16, {60, 20, 24, 255}, {120, 150, 220, 255});
  const RGBA stroke{235, 235, 240, 255};
  for (int i = 3; i < 13; ++i) {
    img.At(i, i) = img.At(i - 1, i) = stroke;
    img.At(15 - i, i) = img.At(16 - i, i) = stroke;
  }
  return img;
}

// A mount still to come: grey hatching across a dark square.
ImageRGBA Hatched() {
  ImageRGBA img = Framed(32, {16, 18, 26, 255}, {70, 74, 90, 255});
  for (int y = 1; y < 31; ++y)
    for (int x = 1; x < 31; ++x)
      if ((x + y) % 6 == 0) img.At(x, y) = {70, 74, 90, 255};
  return img;
}

// A statistics arrow: a triangle pointing up or down.
ImageRGBA Arrow(bool up, RGBA colour) {
  ImageRGBA img(16, 16, {0, 0, 0, 0});
  for (int y = 3; y < 13; ++y) {
    const int row = up ? y - 3 : 12 - y;  // 0 at the tip
    for (int x = 8 - row / 2 - 1; x <= 8 + row / 2; ++x) img.At(x, y) = colour;
  }
  return img;
}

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

// The cockpit's loot and harvest frame, right of the screen's middle: every part hangs on the body
// "frame" (pivot 1, the first row), which the opening animation moves from PSI09A_SLIDE units right of
// its place (off the screen) to its place, eased at both ends.
constexpr float PSI09A_X = 250, PSI09A_Y = 40, PSI09A_SLIDE = 200;
constexpr uint32_t PSI09A_FRAMES = 10;

// The frame's title bar: "Cargo" (what the loot and the harvest windows both show) in gold, left of the
// close button, drawn into the bar's picture (the frame has no texts of its own).
constexpr const char* PSI09A_TITLE_PICTURE = "psi09a_title.tga";

void Add_Cockpit_Cargo_Title(const SampleOptions& options, SampleSet& set) {
  const std::string file = options.FontFile.empty() ? SAMPLE_DEFAULT_FONT : options.FontFile;
  FreeTypeFace face(file);
  ImageRGBA title(128, 32, {INSET.R, INSET.G, INSET.B, 255});
  std::string error;
  if (face.Get() == nullptr || !Draw_Text_Line(face.Get(), 17, "Cargo", {255, 204, 64, 255}, 56, 22, title, error)) {
    set.Fail("the loot window's title: " + (face.Get() == nullptr ? "cannot open the font " + file : error));
    return;
  }
  set.Add(PSI09A_TITLE_PICTURE, Encode_Targa(title, false));
}

void Add_Cockpit_Cargo_Frame(SampleSet& set) {
  const float x = PSI09A_X, y = PSI09A_Y;
  // The title bar, four units across for one up like its picture.
  UiNode header = Ui_Panel("header", x, y + 86, 116, 28, INSET);
  header.Texture = PSI09A_TITLE_PICTURE;
  std::vector<UiNode> nodes = {Ui_Panel("frame", x, y, 120, 200, FRAME), header};
  UiNode close = Ui_Button("X_SPECIALS", x + 46, y + 88, 14, 14);
  close.Texture = "if_x.tga";
  nodes.push_back(close);
  // The slots show the empty-slot picture under an item without a picture of its own.
  for (int i = 0; i < 8; ++i) {
    nodes.push_back(Ui_Button(Numbered("s%02d", i), x - 32 + 40.0f * float(i % 2), y + 54 - 40.0f * float(i / 2), 34, 34));
    nodes.back().Texture = "I_blank.tga";
  }
  Add_Slider_Track(nodes, 0, x + 44, y + 70, y - 82);
  for (size_t i = 1; i < nodes.size(); ++i) {
    nodes[i].Parent = "frame";
    // Over the body: the panels hanging on it would otherwise share its level and fall behind it.
    if (!nodes[i].Button && nodes[i].Sort == 0) nodes[i].Sort = SORT_PANEL - 1;
  }
  Add_Screen(set, "PSI09A", "", nodes, {});
  if (!set.Ok()) return;
  Q3DRawAnim open;
  open.Name = "PSI09A-1";
  open.TreeName = "PSI09A";
  open.NumFrames = PSI09A_FRAMES;
  std::vector<float> offsets;
  for (uint32_t f = 0; f < PSI09A_FRAMES; ++f) {
    const float t = float(f) / float(PSI09A_FRAMES - 1);
    offsets.push_back(PSI09A_SLIDE * (1.0f + std::cos(3.14159265f * t)) * 0.5f);
  }
  open.Add_Translation(1, 0, offsets);
  ByteVector bytes;
  std::string error;
  const bool ok = Encode_Anim(open, bytes, &error);
  Add_Chunk_File(set, open.Name + ".q3d", ok, std::move(bytes), error);
}

}  // namespace inventory_screens

using namespace inventory_screens;

void Add_Inventory_Content(const SampleOptions& options, SampleSet& set) {
  Add_Cockpit_Cargo_Title(options, set);
  if (!set.Ok()) return;
  // The slot pictures' models: the item square each slot draws and its state marks (cannot use, active,
  // no ammunition, dark, timer, targeted, on) and the selection frame.
  const struct {
    const char* Name;
    Q3DColor Colour;
  } marks[] = {{"InvItem", {40, 44, 60}},     {"item_noskill", {150, 30, 30}}, {"itemon", {60, 150, 60}},
               {"item_noammo", {150, 110, 30}}, {"item_dark", {10, 10, 14}},    {"item_timer", {60, 60, 150}},
               {"if_targ", {150, 150, 40}},   {"itemon01", {60, 170, 90}},     {"select01", {40, 200, 40}}};
  for (const auto& mark : marks) {
    UiNode face = Ui_Panel("face", 0, 0, 32, 32, mark.Colour);
    // The item square is what a drag carries under the mouse: a textured face that shows the item's icon
    // (an untextured one would only show its flat colour, as dark as an empty slot). It and the marks it
    // carries are drawn over the windows and the scene it is carried across, whatever the depth, and
    // under what is drawn after them (the question box that asks whether to destroy the item).
    face.OverAll = true;
    if (std::string(mark.Name) == "InvItem") face.Texture = "item_dark.TGA";
    if (std::string(mark.Name) != "if_targ") Add_Screen(set, mark.Name, "", {face}, {});
  }
  // The range mark is one face rather than a screen: the gauge steps through its picture's frames as
  // the target nears.
  {
    Q3DMesh face = Make_Quad(0, 0, 32, 32);
    face.Name = "if_targ";
    Q3DVertexMaterial mat;
    mat.Name = "range";
    mat.Ambient = {0, 0, 0};
    mat.Diffuse = {0, 0, 0};
    mat.Emissive = {150, 150, 40};
    mat.Mappers[0] = Q3DMapper::Grid(1, 0.0f);
    face.Materials.push_back(mat);
    face.Textures.push_back("I_blank.tga");
    face.Shaders.push_back(Q3DShader::Alpha_Blend(true));
    face.Shaders.back().DepthCompare = 7;  // drawn whatever the depth, as the other marks
    ByteVector bytes;
    std::string error;
    const bool ok = Encode_Mesh(face, bytes, &error);
    Add_Chunk_File(set, "if_targ.q3d", ok, std::move(bytes), error);
  }

  // The item pictures: an empty slot, the trade row and its selected look (also the selected skill and
  // mission rows'), a mount still to come, the examination's close cross and the statistics' arrows. The
  // category icons the examination's title shows are the terminals' (content_terminals.cpp).
  set.Add("item_dark.TGA", Encode_Targa(Framed(32, {18, 20, 30, 255}, {54, 60, 82, 255}), false));
  set.Add("I_blank.tga", Encode_Targa(Framed(32, {24, 28, 42, 255}, {44, 50, 70, 255}), false));
  set.Add("I_blank_SEL.tga", Encode_Targa(Framed(32, {70, 90, 150, 255}, {120, 170, 255, 255}), false));
  set.Add("im_blank.tga", Encode_Targa(Hatched(), false));
  set.Add("if_x.tga", Encode_Targa(Close_Cross(), false));
  set.Add("if_check_up.tga", Encode_Targa(Arrow(true, {60, 220, 90, 255}), true));
  set.Add("if_check_dn.tga", Encode_Targa(Arrow(false, {220, 60, 50, 255}), true));

  // The vault: 36 slots, 36 units apart; it opens with the cargo page, left of it.
  std::vector<UiNode> vault = {Body(280, 264), Ui_Panel("title_panel", -40, 118, 180, 18, INSET), Ui_Button("EXIT", 120, 118, 18, 18)};
  for (int i = 0; i < 36; ++i) vault.push_back(Ui_Button(Numbered("C%02d", i), -100 + 36.0f * float(i % 6), 88 - 36.0f * float(i / 6), 32, 32));
  Add_Slider_Track(vault, 0, 118, 100, -104);
  Move_Nodes(vault, BESIDE_CARGO_X + 150, WINDOW_ROW_Y);
  Add_Screen(set, "VAULT00", "fa_vault00a.ini", vault, {{"title_vault00a", "Vault", "space6", "GOLD", "title_panel", 0, 0, nullptr}});

  // The PDA's cargo page, on the screen's right (see CARGO_PAGE_X).
  // The two buttons' labels sit inside them in the button font.
  std::vector<UiNode> cargo = {Body(186, 212), Ui_Panel("credits_panel", -12, -94, 150, 18, INSET),
                               Ui_Button("BUTTON00", -45, 92, 86, 20), Ui_Button("BUTTON01", 45, 92, 86, 20),
                               Ui_Button("EXIT", 76, -94, 18, 18)};
  for (int i = 0; i < 12; ++i) cargo.push_back(Ui_Button(Numbered("C%02d", i), -52 + 41.0f * float(i % 3), 60 - 41.0f * float(i / 3), 36, 36));
  Add_Slider_Track(cargo, 1, 76, 78, -80);
  Move_Nodes(cargo, CARGO_PAGE_X, CARGO_PAGE_Y);
  Add_Screen(set, "TSI04A", "fa_pdainv.ini", cargo,
             {{"Credits", "Credits: 0", "space6", "GOLD", "credits_panel", 0, 0, nullptr},
              {"Equip_inv", "Equipment", "space8", "WHITE", "BUTTON00", 0, 0, nullptr},
              {"Vault_inv", "Vault", "space8", "WHITE", "BUTTON01", 0, 0, nullptr}});

  // The PDA's equipment page, left of the cargo page, which opens with it, in the row of windows
  // between the cockpit's top bar and the chat (WINDOW_ROW_Y): the weapons down its left edge, the
  // ship's picture right of them over the shield, power and engine mounts, the systems right of
  // those, and the fifteen statistics down its right half, each beside its name. The ship's picture is
  // drawn between the bones "tl" and "br" of its frame "ship", four units across for three up: the
  // picture's view spans 53 degrees across and 41 up, which hold the whole ship that the camera frames
  // by its bounds.
  UiNode ship = Ui_Panel("ship", -112, 60, 128, 96, INSET);
  ship.Corners = true;
  // The ship's name stands over its picture as a title, on no field of its own: a ship without a name
  // leaves no empty strip.
  UiNode name_box = Ui_Panel("name_panel", -112, 118, 150, 16, INSET);
  name_box.Hidden = true;
  std::vector<UiNode> equip = {Body(436, 264), ship, name_box,
                               Ui_Button("skills01", -112, -70, 110, 18, "stats_tsi07a", "Statistics"), Ui_Button("exit", 205, 118, 18, 18)};
  for (int i = 0; i < 6; ++i) {
    equip.push_back(Ui_Panel(Numbered("w%02df", i), -198, 90 - 36.0f * float(i), 36, 36, MOUNT_FRAME));
    equip.push_back(Ui_Button(Numbered("w%02d", i), -198, 90 - 36.0f * float(i), 32, 32));
    equip.push_back(Ui_Panel(Numbered("s%02df", i), -26, 90 - 36.0f * float(i), 36, 36, MOUNT_FRAME));
    equip.push_back(Ui_Button(Numbered("s%02d", i), -26, 90 - 36.0f * float(i), 32, 32));
  }
  for (int i = 0; i < 3; ++i) {
    equip.push_back(Ui_Panel(Numbered("c%02df", i), -152 + 40.0f * float(i), -16, 38, 38, MOUNT_FRAME));
    equip.push_back(Ui_Button(Numbered("c%02d", i), -152 + 40.0f * float(i), -16, 32, 32));
  }
  static const char* const STATS[15] = {"HullStrength", "Defense",        "MissileDefense", "Speed",        "WarpSpeed",
                                        "TurnRate",     "ScanRange",      "Visibility",     "ResistImpact", "ResistExplosive",
                                        "ResistPlasma", "ResistEnergy",   "ResistEMP",      "ResistChemical", "ResistPsionic"};
  static const char* const STAT_NAMES[15] = {"Hull",        "Defense",   "Missile Def.", "Speed",  "Warp Speed",
                                             "Turn Rate",   "Scan Range", "Visibility",  "Impact", "Explosive",
                                             "Plasma",      "Energy",    "EMP",          "Chemical", "Psionic"};
  std::vector<UiText> equip_texts = {{"Ship_Name", "-", "space6", "GOLD", "name_panel", 0, 0, nullptr}};
  for (int i = 0; i < 15; ++i) {
    const float x = 136, y = 100 - 15.5f * float(i);
    const std::string caption = Numbered("name%02d", i);
    equip.push_back(Ui_Panel(STATS[i], x, y, 60, 14, INSET));
    equip.push_back(Ui_Button(Numbered("ud%02d", i), x + 40, y, 12, 12));
    UiNode name = Ui_Panel(caption, x - 72, y, 74, 14, INSET);
    name.Hidden = true;
    equip.push_back(name);
    equip_texts.push_back({STATS[i], "0", "space6", "WHITE", STATS[i], 0, 0, nullptr});
    equip_texts.push_back({Keep(STATS[i] + std::string("_NAME_tsi07a")), STAT_NAMES[i], "space6", "GREY", Keep(caption), 0, 0, nullptr});
  }
  Move_Nodes(equip, BESIDE_CARGO_X + 218, WINDOW_ROW_Y);
  Add_Screen(set, "tsi07a", "fa_tsi07a.ini", equip, equip_texts);

  // The vendor trade screen. The cargo page it sells from opens with it on the screen's right, so it
  // lies where the terminals do, left of the page (x -318..112) and above the chat (y 234..-78). The
  // category tabs stand in two rows of three along its top, the five rows under them, the credits and
  // the trade buttons (wide enough for their labels in the button font) along its bottom. The tabs label
  // in the small font, the chosen one in the larger; each row shows the item's name and price left, the
  // stack size and what the player owns right of its picture.
  const float trade_x = BESIDE_CARGO_X + 215, trade_y = 78;
  // The player's credits with their caption left of them.
  UiNode credits_caption = Ui_Panel("credits_caption", -186, -135, 38, 20, INSET);
  credits_caption.Hidden = true;
  std::vector<UiNode> trade = {Body(430, 312), credits_caption, Ui_Panel("credits_panel", -136, -135, 58, 20, INSET),
                               Ui_Panel("tutorial", 0, 0, 200, 80, INSET)};
  trade.back().Hidden = true;
  std::vector<UiText> trade_texts = {{"credits00_ce02a", "0", "space6", "GOLD", "credits_panel", 0, 0, nullptr},
                                     {"credits_caption_ce02a", "Credits", "space6", "GREY", "credits_caption", 0, 0, nullptr}};
  for (int i = 0; i < 6; ++i) {
    const std::string tab = Numbered("category%02d", i);
    trade.push_back(Ui_Button(tab, -140 + 128.0f * float(i % 3), 138 - 22.0f * float(i / 3), 124, 20));
    trade_texts.push_back({Keep(tab + "_ce02a"), "-", "space6", "WHITE", Keep(tab), 0, 0, nullptr, "AltFontType=space8"});
  }
  for (int r = 0; r < 5; ++r) {
    const float y = 78 - 42.0f * float(r);
    trade.push_back(Ui_Panel(Numbered("HIGHLIGHT%02d", r), -8, y, 398, 40, INSET));
    trade.back().Texture = "I_blank.tga";  // the selected row shows "I_blank_SEL.tga" instead
    trade.push_back(Ui_Button(Numbered("W%02d", r), -185, y, 36, 36));
    // Placed texts: left edge and top as fractions of the screen, where the screen opens.
    const auto at = [&](float left, float top) {
      return std::pair<float, float>((left + trade_x + 320.0f) / 640.0f, (240.0f - top - trade_y) / 480.0f);
    };
    const struct {
      const char* Pattern;
      const char* Font;
      const char* Colour;
      float Left, Top, Width;
    } row_texts[] = {{"WRAP_text%02d_ce02a", "space8", "GOLD", -160, y + 19, 190},
                     {"cost%02d_ce02a", "space6", "WHITE", -160, y - 1, 190},
                     {"stack%02d_ce02a", "space6", "WHITE", 40, y + 17, 145},
                     {"owned_title%02d_ce02a", "space6", "WHITE", 40, y - 1, 10},
                     {"owned%02d_ce02a", "space6", "WHITE", 52, y - 1, 133}};
    for (const auto& t : row_texts) {
      const auto [ox, oy] = at(t.Left, t.Top);
      // A wrapped text is made of the lines of its first string: it needs one to exist at all.
      const bool wrapped = t.Pattern[0] == 'W';
      trade_texts.push_back({Keep(Numbered(t.Pattern, r)), wrapped ? "-" : "", t.Font, t.Colour, nullptr, ox, oy, nullptr,
                             Keep("Width=" + std::to_string(int(t.Width)))});
    }
  }
  Add_Slider_Track(trade, 0, 203, 98, -110);
  const char* const buttons[][3] = {{"buy", "buy_ce02a", "Buy"},          {"buy_stack", "buy_stack_ce02a", "Buy stack"},
                                    {"sell", "sell_ce02a", "Sell"},        {"sellall", "sellall_ce02a", "Sell all"},
                                    {"compare", "compare_ce02a", "Compare"}, {"sort", "sort_ce02a", "Name sort"}};
  for (int i = 0; i < 6; ++i) {
    trade.push_back(Ui_Button(buttons[i][0], -51 + 104.0f * float(i % 3), -124 - 22.0f * float(i / 3), 100, 20));
    trade_texts.push_back({buttons[i][1], buttons[i][2], "space8", "WHITE", buttons[i][0], 0, 0, nullptr});
  }
  trade.push_back(Ui_Button("exit", 203, 144, 18, 18));
  Move_Nodes(trade, trade_x, trade_y);
  Add_Screen(set, "ce02a", "fa_ce02a.ini", trade, trade_texts);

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

  // The marks every slot writes on its item's picture: the item's level in the top left corner and the
  // stack count in the bottom right one, inside the picture's frame (3 of its 32 texels) and apart on
  // the smallest slot (30 units).
  IniText marks_ini;
  const struct {
    const char* Id;
    const char* Justify;
    float Sign;  // the corner: -1 the top left, 1 the bottom right
  } slot_marks[] = {{"INVENTORY_LEVEL", "TOP,LEFT", -1.0f}, {"INVENTORY_COUNT", "BOTTOM,RIGHT", 1.0f}};
  for (int i = 0; i < 2; ++i) {
    const std::string s = "STR-" + std::to_string(i);
    marks_ini.Put(s, "StringID", slot_marks[i].Id).Put(s, "FontType", "space6").Put(s, "Color", "WHITE").Put(s, "Justify", slot_marks[i].Justify);
    marks_ini.Put_Floats(s, "Offset", {slot_marks[i].Sign * 11.0f / 640.0f, -slot_marks[i].Sign * 11.5f / 480.0f});
  }
  Add_Ini_File(set, "fc_inv.ini", marks_ini);

  if (set.Ok()) Add_Cockpit_Cargo_Frame(set);
  // The slots' tooltips: the text the slot makes (the item's name and figures, or the kind of empty
  // slot) shown as it stands.
  IniText tooltips;
  tooltips.Put("GD_SLOT_DATA", "NORMAL_SLOT", "%s").Put("GD_SLOT_DATA", "WEAPON_ON", "%s");
  // The cockpit's and its windows' buttons, keyed by their parts' names (the warp button's key follows
  // the drive's state), the power gauges with their figures, the scanner's and the chat panel's
  // buttons and the chat menus, keyed by their captions.
  const char* const tips[][3] = {
      {"UI_CPIT", "THROTTLE", "Forward (click again to hold the throttle)"},
      {"UI_CPIT", "REVERSE", "Reverse (click again to hold)"},
      {"UI_CPIT", "LEFT", "Turn left"},
      {"UI_CPIT", "RIGHT", "Turn right"},
      {"UI_CPIT", "WARP", "Warp to the chosen destination"},
      {"UI_CPIT", "WARP_DONE", "Warp drive recharging"},
      {"UI_CPIT", "NO_WARP", "No warp destination chosen"},
      {"UI_CPIT", "CANNOT_WARP", "Warp is not possible here"},
      {"UI_CPIT", "WARP_LOCKED", "Warp drive locked"},
      {"UI_CPIT", "WARP_ENGINE_NOT_INSTALLED", "No warp drive installed"},
      {"UI_CPIT", "WARP_LOW", "Not enough energy to warp"},
      {"UI_CPIT", "WARP_WAIT", "Warp drive charging"},
      {"UI_CPIT", "RESCUE", "Call for rescue"},
      {"UI_CPIT", "ON_PLANET", "No warp on a planet"},
      {"UI_CPIT", "GAS_GIANT", "No warp inside a gas giant"},
      {"UI_CPIT", "MAP_BUT", "Star map"},
      {"UI_CPIT", "NO_MAP_BUT", "No star map in a starbase"},
      {"UI_CPIT", "CHARACTER_BUT", "Character"},
      {"UI_CPIT", "SHIP_BUT", "Ship and cargo"},
      {"UI_CPIT", "X_SPECIALS", "Close"},
      {"UI_POWER", "ENERGY", "Energy %d / %d"},
      {"UI_POWER", "SHIELDS", "Shields %d / %d"},
      {"UI_POWER", "HULL", "Hull %d / %d"},
      {"UI_POWER", "NO_ENERGY", "No reactor"},
      {"UI_POWER", "NO_SHIELDS", "No shields"},
      {"UI_POWER", "NO_HULL", "No hull"},
      {"UI_SCAN", "PREV_TARGET", "Previous target"},
      {"UI_SCAN", "NEXT_TARGET", "Next target"},
      {"UI_MFD", "SCANNER_CLICK", "Target"},
      {"UI_MFD", "INFO00_CLICK", "Target details"},
      {"UI_MFD", "INFO01_CLICK", "Target details"},
      {"UI_CHAT_PANEL", "RESIZE_MAX", "Larger speaker picture"},
      {"UI_CHAT_PANEL", "RESIZE_MIN", "Smaller speaker picture"},
      {"UI_CHAT_PANEL", "AVATAR_THEM", "Talk to the target"},
      {"UI_COMBO_BOX", "Chat", "Chat channels"},
      {"UI_COMBO_BOX", "Group", "Group"},
      {"UI_COMBO_BOX", "Options", "Options"},
      {"UI_COMBO_BOX", "Help", "Help"},
      {"UI_COMBO_BOX", "Emote", "Emotes"},
      {"UI_SCUT", "SHORTCUTS", "Shortcuts"},
  };
  for (const auto& tip : tips) tooltips.Put(tip[0], tip[1], tip[2]);
  Put_Option_Tooltips(tooltips);
  Put_Group_Tooltips(tooltips);
  Put_Window_Tooltips(tooltips);
  Add_Ini_File(set, "tooltip.ini", tooltips);
}
