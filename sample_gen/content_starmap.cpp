// The star map's and the PDA's data in the session archive: the star-map icons (one flat mark a kind,
// "m_unknown" for unvisited points), the star map screen "tsi26a" with its map frame, seven buttons,
// resize markers, the corner bones of the map and of its background and the animation between the
// small and the large window, its texts "fa_tsi26a.ini"; the PDA "TSI14A" with its three buttons; the
// connection window "TSI05C" with its glowing button and the bone of its figure, and its texts
// "fc_ping.ini"; the star map's texts in "fc_radar.ini" come with the radar's.

#include <string>
#include <vector>

#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"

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

// The star map screen: the map frame between "tl" and "br" (the large window; the animation's frames
// 0 to 29 pull the corners in to the small one), the buttons above it, the background's corners.
void Add_Starmap_Screen(SampleSet& set) {
  constexpr float LEFT = -200, RIGHT = 200, TOP = 140, BOTTOM = -160;
  Q3DModel model;
  model.Name = "tsi26a";
  model.Tree = Q3DTree("tsi26a");
  const int tl = model.Tree.Add("tl", 0, {LEFT, TOP, 0});
  const int br = model.Tree.Add("br", 0, {RIGHT, BOTTOM, 0});
  model.Tree.Add("back_tl", 0, {LEFT - 10, TOP + 35, 0});
  model.Tree.Add("back_br", 0, {RIGHT + 10, BOTTOM - 22, 0});
  // The map's picture draws one sort level in front of the window's first part, the frame: behind the
  // buttons and markers, in front of the frame and the background.
  Add_Part(model, "frame", 0, (TOP + BOTTOM) / 2, RIGHT - LEFT, TOP - BOTTOM, {0, 0, 60}, SORT_PANEL);
  Add_Part(model, "back", 0, -4, 420, 356, {20, 24, 34}, SORT_PANEL + 1);
  const char* buttons[] = {"EXIT", "SECTOR_BTTN", "RESIZE_BTTN", "QUESTION_BTTN", "CENTER_BTTN", "XYZ_BTTN", "LABEL_BTTN"};
  const Q3DColor colours[] = {{200, 60, 60}, {90, 140, 220}, {90, 140, 220}, {220, 200, 90}, {90, 200, 120}, {90, 200, 120}, {90, 200, 120}};
  for (int i = 0; i < 7; ++i) Add_Part(model, buttons[i], LEFT + 12 + 26.0f * float(i), TOP + 18, 20, 12, colours[i], SORT_MARKER);
  // The destination strip lies inside the background, between the map and its bottom edge.
  Add_Part(model, "DEST", 0, BOTTOM - 11, 300, 14, {20, 24, 34}, SORT_BUTTON);
  // The sector's name on a strip of its own in the top row, between the buttons and the resize markers,
  // as high as a line of its font.
  Add_Part(model, "SECTOR", 71, TOP + 18, 170, 18, {20, 24, 34}, SORT_BUTTON);
  Add_Part(model, "RESIZE_UP", RIGHT - 30, TOP + 18, 10, 10, {80, 220, 80}, SORT_MARKER);
  Add_Part(model, "RESIZE_DOWN", RIGHT - 16, TOP + 18, 10, 10, {220, 80, 80}, SORT_MARKER);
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
    const std::string s = "STR-" + std::to_string(i);
    texts.Put(s, "StringID", ids[i]).Put(s, "String0", "-").Put(s, "FontType", "space8").Put(s, "Color", "WHITE");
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
  if (set.Ok()) Add_Starmap_Screen(set);
  if (set.Ok()) Add_PDA(set);
  if (set.Ok()) Add_Ping(set);
}
