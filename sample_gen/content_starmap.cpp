// The star map's and the PDA's data in the session archive: the star-map icons (one flat mark a kind,
// "m_unknown" for unvisited points), the star map screen "tsi26a" with its map frame, seven buttons
// with their symbols, resize markers, the corner bones of the map and of its background and the
// animation between the small and the large window, its texts "fa_tsi26a.ini"; the PDA "TSI14A" with
// its three buttons; the connection window "TSI05C" with its glowing button and the bone of its
// figure, and its texts "fc_ping.ini"; the star map's texts in "fc_radar.ini" come with the radar's.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"
#include "sample_gen/symbol_painter.h"

namespace {

// A flat part glowing in its colour whatever the light, centred on its pivot at (x, y).
Q3DMesh Glow(const std::string& name, float w, float h, Q3DColor colour) {
  Q3DMesh mesh = Make_Quad(0, 0, w, h);
  mesh.Name = name;
  Q3DVertexMaterial glow;
  glow.Name = "glow";
  glow.Ambient = {0, 0, 0};
  glow.Diffuse = {0, 0, 0};
  glow.Emissive = colour;
  mesh.Materials.push_back(glow);
  return mesh;
}

void Add_Part(Q3DModel& model, const std::string& name, float x, float y, float w, float h, Q3DColor colour, int8_t sort = 0) {
  Q3DMesh mesh = Glow(name, w, h, colour);
  mesh.SortLevel = sort;
  model.Add_Part(mesh, 0, {x, y, 0});
}

// Icons: a white mark (the radar colour tints it), its shape by kind group, 8 units across.
void Add_Icons(SampleSet& set) {
  const struct {
    const char* Name;
    int Shape;  // 0 ship (a diamond), 1 place (a square ring), 2 thing (a small square)
  } icons[] = {{"m_npc", 0},     {"m_pc", 0},   {"m_cap", 0},    {"m_planet", 1}, {"m_item", 2},  {"m_misile", 0},
               {"m_nebula", 1},  {"m_gate", 1}, {"m_sbase", 1},  {"m_build", 1},  {"m_dead", 2},  {"m_mine", 2},
               {"m_resrce", 2},  {"m_drone", 0}, {"m_deco", 2},  {"m_unknown", 1}};
  for (const auto& icon : icons) {
    Q3DModel model;
    model.Name = icon.Name;
    model.Tree = Q3DTree(icon.Name);
    const Q3DColor white{255, 255, 255};
    if (icon.Shape == 0) {
      Q3DMesh diamond = Transformed(Glow("ICON", 6, 6, white), Axis_Angle({0, 0, 1}, 0.7853982f), {0, 0, 0});
      model.Add_Part(diamond);
    } else if (icon.Shape == 1) {
      Q3DMesh ring = Glow("ICON", 8, 2, white);
      ring.Append(Transformed(Make_Quad(0, 0, 8, 2), {}, {0, -6, 0}));
      ring.Append(Transformed(Make_Quad(0, 0, 2, 8), {}, {-3, -3, 0}));
      ring.Append(Transformed(Make_Quad(0, 0, 2, 8), {}, {3, -3, 0}));
      model.Add_Part(ring, 0, {0, 3, 0});
    } else {
      model.Add_Part(Glow("ICON", 5, 5, white));
    }
    Add_Model_File(set, model);
  }
}

// A part showing a picture (UVs 0..1): opaque, or blended by the picture's alpha.
void Add_Picture(Q3DModel& model, const std::string& name, float x, float y, float w, float h, const char* texture, int8_t sort, bool blended) {
  Q3DMesh mesh = Glow(name, w, h, {255, 255, 255});
  mesh.SortLevel = sort;
  mesh.Textures = {texture};
  mesh.Shaders = {blended ? Q3DShader::Alpha_Blend(true) : Q3DShader::Opaque(true)};
  model.Add_Part(mesh, 0, {x, y, 0});
}

// The toolbar's symbols, each on a square button face, drawn in the frame of a 32-pixel square (x right,
// y down, centre (16, 16)).
bool Close_Symbol(float x, float y) {
  return x >= 8 && x <= 24 && y >= 8 && y <= 24 && (std::fabs(x - y) <= 2.0f || std::fabs(x + y - 32.0f) <= 2.0f);
}
// The maps' switch: a star, a tilted orbit round it and a planet on the orbit.
bool Orbit_Symbol(float x, float y) {
  const float dx = x - 16, dy = y - 16;
  // The orbit turned 30 degrees: its axes along (0.87, -0.5) and (0.5, 0.87).
  const float u = 0.87f * dx - 0.5f * dy, v = 0.5f * dx + 0.87f * dy;
  const float e = (u / 12.0f) * (u / 12.0f) + (v / 5.0f) * (v / 5.0f);
  const bool star = dx * dx + dy * dy <= 9.0f;
  const bool orbit = e >= 0.8f && e <= 1.0f;
  const bool planet = (x - 26.0f) * (x - 26.0f) + (y - 9.5f) * (y - 9.5f) <= 7.0f;
  return star || orbit || planet;
}
bool Question_Symbol(float x, float y) {
  const float dx = x - 16, dy = y - 11, r = std::sqrt(dx * dx + dy * dy);
  const bool hook = r >= 4.0f && r <= 7.0f && !(dx < 0 && dy > 0);
  const bool stem = std::fabs(x - 16) <= 1.6f && y >= 15 && y <= 20;
  const bool dot = (x - 16) * (x - 16) + (y - 24.5f) * (y - 24.5f) <= 4.0f;
  return hook || stem || dot;
}
// Centring: cross hairs through a ring.
bool Centre_Symbol(float x, float y) {
  const float dx = x - 16, dy = y - 16, r = std::sqrt(dx * dx + dy * dy);
  const bool ring = r >= 6.0f && r <= 8.0f;
  const bool hairs = (std::fabs(dx) <= 1.0f && std::fabs(dy) >= 3.0f && std::fabs(dy) <= 12.0f) ||
                     (std::fabs(dy) <= 1.0f && std::fabs(dx) >= 3.0f && std::fabs(dx) <= 12.0f);
  return ring || hairs;
}
// The coordinate axes: right, up and towards the viewer from one corner.
bool Axes_Symbol(float x, float y) {
  const bool across = y >= 20 && y <= 22.5f && x >= 11 && x <= 26;
  const bool up = x >= 10 && x <= 12.5f && y >= 6 && y <= 22;
  const bool toward = std::fabs((x - 11.0f) + (y - 21.0f)) <= 1.6f && x >= 5 && x <= 11.5f;
  return across || up || toward;
}
// Labels: three lines of text.
bool Lines_Symbol(float x, float y) {
  return x >= 7 && ((y >= 8 && y <= 10.5f && x <= 25) || (y >= 14.5f && y <= 17 && x <= 20) || (y >= 21 && y <= 23.5f && x <= 23));
}
bool Up_Symbol(float x, float y) { return Inside_Triangle(x, y, 16, 6, 27, 24, 5, 24); }
bool Down_Symbol(float x, float y) { return Inside_Triangle(x, y, 16, 26, 27, 8, 5, 8); }

// The toolbar: the seven buttons (EXIT first), each with its picture, and the resize markers, which lie
// on the resize button: the arrow of the way the window changes when it is pressed.
struct ToolbarButton {
  const char* Node;
  const char* Picture;
  bool (*Symbol)(float, float);
};
const ToolbarButton TOOLBAR[] = {{"EXIT", "sm_tb_exit.tga", &Close_Symbol},       {"SECTOR_BTTN", "sm_tb_maps.tga", &Orbit_Symbol},
                                 {"RESIZE_BTTN", "sm_tb_resize.tga", nullptr},    {"QUESTION_BTTN", "sm_tb_help.tga", &Question_Symbol},
                                 {"CENTER_BTTN", "sm_tb_centre.tga", &Centre_Symbol}, {"XYZ_BTTN", "sm_tb_axes.tga", &Axes_Symbol},
                                 {"LABEL_BTTN", "sm_tb_labels.tga", &Lines_Symbol}};
constexpr const char* RESIZE_UP_PICTURE = "sm_tb_grow.tga";
constexpr const char* RESIZE_DOWN_PICTURE = "sm_tb_shrink.tga";

void Add_Toolbar_Pictures(SampleSet& set) {
  for (const ToolbarButton& b : TOOLBAR) {
    ImageRGBA face = Symbol_Face();
    if (b.Symbol != nullptr) Paint_Symbol(face, 0, b.Symbol);
    set.Add(b.Picture, Encode_Targa(face, false));
  }
  for (const auto& [file, symbol] : {std::pair<const char*, bool (*)(float, float)>{RESIZE_UP_PICTURE, &Up_Symbol}, {RESIZE_DOWN_PICTURE, &Down_Symbol}}) {
    ImageRGBA arrow(32, 32, {0, 0, 0, 0});
    Paint_Symbol(arrow, 0, symbol);
    set.Add(file, Encode_Targa(arrow, true));
  }
}

// The star map screen: the map frame between "tl" and "br" (the large window; the animation's frames
// 0 to 29 pull the corners in to the small one), the toolbar above it, the background's corners.
void Add_Starmap_Screen(SampleSet& set) {
  constexpr float LEFT = STARMAP_LEFT, RIGHT = STARMAP_RIGHT, TOP = STARMAP_TOP, BOTTOM = STARMAP_BOTTOM;
  constexpr float BACK_TOP = TOP + 35, BACK_BOTTOM = BOTTOM - 22, ROW = TOP + 17.5f;
  Q3DModel model;
  model.Name = "tsi26a";
  model.Tree = Q3DTree("tsi26a");
  const int tl = model.Tree.Add("tl", 0, {LEFT, TOP, 0});
  const int br = model.Tree.Add("br", 0, {RIGHT, BOTTOM, 0});
  model.Tree.Add("back_tl", 0, {LEFT - 10, BACK_TOP, 0});
  model.Tree.Add("back_br", 0, {RIGHT + 10, BACK_BOTTOM, 0});
  // The map's picture draws one sort level in front of the window's first part, the frame: behind the
  // buttons and markers, in front of the frame and the background.
  Add_Part(model, "frame", 0, (TOP + BOTTOM) / 2, RIGHT - LEFT, TOP - BOTTOM, {0, 0, 60}, SORT_PANEL);
  Add_Part(model, "back", 0, (BACK_TOP + BACK_BOTTOM) / 2, RIGHT - LEFT + 20, BACK_TOP - BACK_BOTTOM, {20, 24, 34}, SORT_PANEL + 1);
  constexpr float BUTTON = 22;
  for (int i = 0; i < 7; ++i) {
    // The close button at the right end, the others from the left.
    const float x = i == 0 ? RIGHT - BUTTON / 2 - 2 : LEFT + BUTTON / 2 + 2 + (BUTTON + 4) * float(i - 1);
    Add_Picture(model, TOOLBAR[i].Node, x, ROW, BUTTON, BUTTON, TOOLBAR[i].Picture, SORT_BUTTON, false);
    if (i == 2) {
      Add_Picture(model, "RESIZE_UP", x, ROW, 16, 16, RESIZE_UP_PICTURE, SORT_MARKER, true);
      Add_Picture(model, "RESIZE_DOWN", x, ROW, 16, 16, RESIZE_DOWN_PICTURE, SORT_MARKER, true);
    }
  }
  // The destination strip lies inside the background, between the map and its bottom edge.
  Add_Part(model, "DEST", 0, BOTTOM - 11, 300, 14, {20, 24, 34}, SORT_BUTTON);
  // The sector's name on a strip of its own in the top row, between the buttons and the close button,
  // as high as a line of its font.
  Add_Part(model, "SECTOR", 66, ROW, 210, 18, {12, 16, 24}, SORT_BUTTON);
  ByteVector bytes;
  std::string error;
  bool ok = Encode_Model(model, bytes, &error);
  // The window's size: the map corners from the small window (frames 0 to 29) to the large (59).
  Q3DRawAnim anim;
  anim.Name = "tsi26a-1";
  anim.TreeName = "tsi26a";
  anim.NumFrames = 60;
  anim.FrameRate = 30;
  std::vector<float> lx, ty, rx, by;
  for (uint32_t f = 0; f < anim.NumFrames; ++f) {
    const float t = f <= 29 ? 0.0f : float(f - 29) / 30.0f;
    // The channels move the corners from their rest place (the large window).
    const float shrink = -0.4f * (1.0f - t);
    lx.push_back(LEFT * shrink);
    rx.push_back(RIGHT * shrink);
    ty.push_back(TOP * shrink);
    by.push_back(BOTTOM * shrink);
  }
  anim.Add_Translation(tl, 0, lx);
  anim.Add_Translation(tl, 1, ty);
  anim.Add_Translation(br, 0, rx);
  anim.Add_Translation(br, 1, by);
  ByteVector more;
  if (ok) ok = Encode_Anim(anim, more, &error);
  bytes.insert(bytes.end(), more.begin(), more.end());
  Add_Chunk_File(set, "tsi26a.q3d", ok, std::move(bytes), error);

  IniText texts;
  const char* ids[] = {"DESTINATION_TSI26A", "SYSTEM_TSI26A"};
  // The destination on its strip under the map, the sector's name on its strip in the top row.
  const char* attach[] = {"DEST", "SECTOR"};
  for (int i = 0; i < 2; ++i) {
    // Blank until the window writes the sector's name and the route's destination.
    const std::string s = "STR-" + std::to_string(i);
    texts.Put(s, "StringID", ids[i]).Put(s, "FontType", "space8").Put(s, "Color", "WHITE");
    texts.Put(s, "RenderObj", "tsi26a").Put(s, "Attach", attach[i]);
    // Centred on its strip both ways: the strip's box clips the text.
    texts.Put(s, "Justify", "MIDDLE,CENTRE");
  }
  texts.Put("STR-2", "StringID", "STARMAP_HOW_TO").Put("STR-2", "String0", "-").Put("STR-2", "FontType", "space8");
  texts.Put("STR-2", "Color", "WHITE");
  Add_Ini_File(set, "fa_tsi26a.ini", texts);
}

void Add_PDA(SampleSet& set) {
  Q3DModel model;
  model.Name = "TSI14A";
  model.Tree = Q3DTree("TSI14A");
  // Between the chat's "Message" button and the cockpit's target display, over the shortcut bar.
  Add_Part(model, "PDA", 130, -118, 96, 44, {30, 34, 44}, SORT_PANEL);
  const char* buttons[] = {"MAP_BUT", "CHARACTER_BUT", "SHIP_BUT"};
  for (int i = 0; i < 3; ++i) Add_Part(model, buttons[i], 100.0f + 30.0f * float(i), -110, 26, 20, {90, 140, 220}, SORT_BUTTON);
  // The experience bars under the buttons (combat, trade, exploration): faces the bars slide along.
  const char* bars[] = {"combat_bar", "trade_bar", "explore_bar"};
  for (int i = 0; i < 3; ++i) {
    Q3DMesh bar = Glow(bars[i], 90, 3, {60, 140, 80});
    bar.SortLevel = SORT_BUTTON;
    bar.Materials[0].Mappers[0] = Q3DMapper::Linear_Offset(0, 0);
    model.Add_Part(bar, 0, {130, -126.0f - 4.0f * float(i), 0});
  }
  Add_Model_File(set, model);
}

void Add_Ping(SampleSet& set) {
  Q3DModel model;
  model.Name = "TSI05C";
  model.Tree = Q3DTree("TSI05C");
  // The figure hangs down from its bone, inside the panel, which is wide enough for "100".
  model.Tree.Add("value", 0, {-262, 218, 0});
  Add_Part(model, "PING", -258, 210, 64, 24, {30, 34, 44}, SORT_PANEL);
  Add_Part(model, "color", -305, 210, 14, 14, {255, 255, 255}, SORT_BUTTON);
  Add_Model_File(set, model);

  IniText texts;
  const char* ids[] = {"PING_EFFICIENCY", "HEADER_INFO", "PING_INFO_0", "PING_INFO_1", "PING_INFO_2"};
  const char* strings[] = {"100", "Connection", "Latency : 000", "Data Vol : 000", "Efficiency : 000"};
  for (int i = 0; i < 5; ++i) {
    const std::string s = "STR-" + std::to_string(i);
    texts.Put(s, "StringID", ids[i]).Put(s, "String0", strings[i]).Put(s, "FontType", "space8").Put(s, "Color", "WHITE");
  }
  Add_Ini_File(set, "fc_ping.ini", texts);
}

}  // namespace

void Add_Starmap_Content(SampleSet& set) {
  Add_Icons(set);
  if (set.Ok()) Add_Toolbar_Pictures(set);
  if (set.Ok()) Add_Starmap_Screen(set);
  if (set.Ok()) Add_PDA(set);
  if (set.Ok()) Add_Ping(set);
}
