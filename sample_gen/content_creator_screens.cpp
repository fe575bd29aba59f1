// The creator's character selection, class selection and appearance screens: their flat screen
// models and texts (from tables, see screen_table.h), the scenes behind them (Z up, X forward, the
// cameras on bones "CAMERA" looking along their X), their animations, and the holder of the
// picture-in-picture views.

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "sample_gen/ini_text.h"
#include "sample_gen/q3d_builder.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"
#include "sample_gen/targa_writer.h"

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr uint32_t SCENE_RATE = 20;
const Q3DColor PANEL{24, 32, 64}, BAND{32, 48, 96};

std::string Number_Name(const char* format, int n) {
  char text[32];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// A model whose tree is written with it even when it has no meshes, so that it can be created (the
// hierarchy model then names no parts).
void Add_Scene(SampleSet& set, const Q3DModel& model) {
  if (!model.Meshes.empty()) return Add_Model_File(set, model);
  ByteVector bytes;
  std::string error;
  const bool ok = Encode_Tree(model.Tree, bytes, &error) && Encode_HModel(model.Name, model.Tree, {}, bytes, &error);
  Add_Chunk_File(set, model.Name + ".q3d", ok, std::move(bytes), error);
}

// Values from `from` to `to` over the frames, eased at both ends.
std::vector<float> Ease(float from, float to, uint32_t frames) {
  std::vector<float> v;
  for (uint32_t f = 0; f < frames; ++f) {
    const float t = frames > 1 ? float(f) / float(frames - 1) : 1.0f;
    v.push_back(from + (to - from) * (1.0f - std::cos(PI * t)) * 0.5f);
  }
  return v;
}

// Lit by the scene's lights, and glowing with `glow` where they do not reach: the main scene has no
// ambient light, so a surface turned from its lights would otherwise be black.
Q3DMesh Lit(Q3DMesh mesh, const std::string& name, Q3DColor diffuse, Q3DColor glow) {
  mesh = Coloured(std::move(mesh), name, diffuse);
  mesh.Materials[0].Emissive = glow;
  return mesh;
}

Q3DRawAnim Scene_Anim(const std::string& name, const std::string& tree, float seconds) {
  Q3DRawAnim a;
  a.Name = name;
  a.TreeName = tree;
  a.FrameRate = SCENE_RATE;
  a.NumFrames = static_cast<uint32_t>(std::lround(seconds * float(SCENE_RATE)));
  return a;
}

// ---- Character selection ------------------------------------------------------------------------

constexpr Vec3 SELECT_CAMERA{0, 0, 5.0f};        // where the fly-in ends
constexpr Vec3 SELECT_CAMERA_START{-30, 0, 14};  // where it starts
// The five places in a row 50 ahead of the camera, 2.8 apart and a little left of the middle: inside
// the camera's view (tan 22.5 of the distance to each side) between the name buttons at the left and
// the details panel at the right. A chosen figure steps 4 towards the camera.
constexpr float SLOT_X = 50.0f, SLOT_STEP = 2.8f, SLOT_Y = 0.8f, SLOT_FORWARD = 4.0f;
float Slot_Y(int n) { return SLOT_Y - (float(n) - 2.0f) * SLOT_STEP; }  // slot 0 at the left

// FE01C: the camera, looking along -X, and the five slots facing it (+X), no meshes: the appearance
// editor keeps it for its camera, and anything drawn here would stand behind the editor's figure. The
// slot pads belong to the room. The selection's key light shines along -X and its red lamp the other
// way, so the camera sees the figures' fronts in white light and the lamp lights their backs: the
// clothes show the colours picked (seen against the lamp, they turned red).
// FE01C-1 flies the camera in, FE01C-5..-9 step slot 0..4 forward, FE01C-10 is the idle sway.
void Add_Selection_Scene(SampleSet& set) {
  Q3DModel model;
  model.Name = "FE01C";
  model.Tree = Q3DTree("FE01C");
  const int camera = model.Tree.Add("CAMERA", 0, SELECT_CAMERA, Axis_Angle({0, 0, 1}, PI));
  std::vector<int> slots;
  for (int n = 0; n < 5; ++n) {
    const std::string dude = Number_Name("DUDE%02d", n);
    slots.push_back(model.Tree.Add(dude, 0, {-SLOT_X, -Slot_Y(n), 0}));
  }
  Add_Scene(set, model);
  // Channels move a pivot from its place in the tree, along the pivot's own axes (the camera's X
  // points at the slots).
  Q3DRawAnim fly = Scene_Anim("FE01C-1", "FE01C", 2.0f);
  fly.Add_Translation(camera, 0, Ease(SELECT_CAMERA_START.x - SELECT_CAMERA.x, 0, fly.NumFrames));
  fly.Add_Translation(camera, 2, Ease(SELECT_CAMERA_START.z - SELECT_CAMERA.z, 0, fly.NumFrames));
  Add_Anim_File(set, fly);
  for (int n = 0; n < 5; ++n) {
    Q3DRawAnim step = Scene_Anim(Number_Name("FE01C-%d", 5 + n), "FE01C", 1.0f);
    // The slot is turned to face the camera: its own +X points at it.
    step.Add_Translation(slots[size_t(n)], 0, Ease(0, SLOT_FORWARD, step.NumFrames));
    Add_Anim_File(set, step);
  }
  Q3DRawAnim idle = Scene_Anim("FE01C-10", "FE01C", 4.0f);
  std::vector<float> sway;
  for (uint32_t f = 0; f < idle.NumFrames; ++f) sway.push_back(0.3f * std::sin(2.0f * PI * float(f) / float(idle.NumFrames)));
  idle.Add_Translation(camera, 1, sway);
  Add_Anim_File(set, idle);
}

// FE_ROOM: floor, ceiling and three walls around the slots, 110 x 40 x 15, and the slots' pads. The
// camera looks along -X, towards the back wall. The fly-in moves it along its own X, which points along
// -X, so it starts 30 behind where it ends; the open end lies 15 behind that start, and the camera,
// flying in or out, never sees out of the room.
constexpr float FLY_IN_START_X = SELECT_CAMERA.x - (SELECT_CAMERA_START.x - SELECT_CAMERA.x);
constexpr float ROOM_BACK = -65.0f, ROOM_OPEN_END = FLY_IN_START_X + 15.0f;
void Add_Room(SampleSet& set) {
  Q3DModel model;
  model.Name = "FE_ROOM";
  model.Tree = Q3DTree("FE_ROOM");
  constexpr float LENGTH = ROOM_OPEN_END - ROOM_BACK;
  const Vec3 centre{0.5f * (ROOM_BACK + ROOM_OPEN_END), 0, 0};
  constexpr float HEIGHT = 15.0f;
  model.Add_Part(Lit(Make_Quad(0, 0, LENGTH, 40, 0), "floor", {60, 60, 70}, {26, 28, 36}), 0, centre);
  // The ceiling faces down; no light falls on it, so it glows as the walls do in their shade.
  const Quat down = From_Columns({1, 0, 0}, {0, -1, 0}, {0, 0, -1});
  model.Add_Part(Lit(Transformed(Make_Quad(0, 0, LENGTH, 40), down, {}), "ceiling", {45, 55, 80}, {34, 40, 62}), 0,
                 {centre.x, centre.y, HEIGHT});
  // The slot pads under the five places, glowing a little.
  for (int n = 0; n < 5; ++n) {
    model.Add_Part(Lit(Make_Disc({0, 0, 0.02f}, 1.2f, 24), Number_Name("pad%02d", n), {70, 80, 110}, {40, 52, 90}), 0,
                   {-SLOT_X, -Slot_Y(n), 0});
  }
  // Walls: quads stood up (their +Z turned to face into the room).
  const Quat back = From_Columns({0, 1, 0}, {0, 0, 1}, {1, 0, 0});
  const Quat left = From_Columns({-1, 0, 0}, {0, 0, 1}, {0, 1, 0});
  const Quat right = From_Columns({1, 0, 0}, {0, 0, 1}, {0, -1, 0});
  model.Add_Part(Lit(Transformed(Make_Quad(0, 0, 40, HEIGHT), back, {0, 0, HEIGHT / 2}), "wall_back", {50, 60, 90}, {30, 36, 56}), 0, {ROOM_BACK, 0, 0});
  model.Add_Part(Lit(Transformed(Make_Quad(0, 0, LENGTH, HEIGHT), left, {0, 0, HEIGHT / 2}), "wall_left", {45, 55, 80}, {24, 30, 46}), 0, {centre.x, -20, 0});
  model.Add_Part(Lit(Transformed(Make_Quad(0, 0, LENGTH, HEIGHT), right, {0, 0, HEIGHT / 2}), "wall_right", {45, 55, 80}, {24, 30, 46}), 0, {centre.x, 20, 0});
  Add_Model_File(set, model);
}

void Add_Selection_Screen(SampleSet& set) {
  // INFO_PANEL backs the chosen character's details, at the right.
  std::vector<UiNode> nodes = {Ui_Panel("BANNER", 0, 205, 640, 50, BAND), Ui_Panel("INFO_PANEL", 200, 15, 220, 290, PANEL)};
  const char* name_nodes[5] = {"name00", "name01", "name02", "name03", "name04"};
  for (int n = 0; n < 5; ++n) nodes.push_back(Ui_Button(name_nodes[n], -220, 140 - 48 * float(n), 180, 36));
  nodes.push_back(Ui_Button("delete", -220, -140, 140, 32));
  nodes.push_back(Ui_Button("cancel", -220, -200, 140, 32));
  nodes.push_back(Ui_Button("continue", 220, -200, 140, 32));
  std::vector<UiText> texts;
  const char* name_ids[5] = {"fe12_Name_00", "fe12_Name_01", "fe12_Name_02", "fe12_Name_03", "fe12_Name_04"};
  for (int n = 0; n < 5; ++n) texts.push_back({name_ids[n], "Empty", "space12", "WHITE", name_nodes[n], 0, 0, nullptr, "AltColor=GOLD"});
  texts.push_back({"fe12_Delete", "Delete", "space12", "WHITE", "delete", 0, 0, nullptr});
  texts.push_back({"fe12_confirm", "Continue", "space12", "WHITE", "continue", 0, 0, nullptr});
  texts.push_back({"fe12_exit", "Back", "space12", "WHITE", "cancel", 0, 0, nullptr});
  // The details, one line each down the panel's left side, on the panel: they slide in and out
  // with it. Before a pick the three titles read as the screen names them once a character is picked.
  texts.push_back({"fe12_Race_Title", "Race", "space8", "WHITE", nullptr, 0.66f, 0.20f, nullptr, "Parent=INFO_PANEL"});
  texts.push_back({"fe12_Prof_Title", "Class", "space8", "WHITE", nullptr, 0.66f, 0.25f, nullptr, "Parent=INFO_PANEL"});
  texts.push_back({"fe12_Level_Title", "Level", "space8", "WHITE", nullptr, 0.66f, 0.30f, nullptr, "Parent=INFO_PANEL"});
  texts.push_back({"fe12_Server_Title", "", "space8", "WHITE", nullptr, 0.66f, 0.35f, nullptr, "Parent=INFO_PANEL"});
  // Wrapped: lines of 200 units stacked downwards, room for eight.
  texts.push_back({"WRAP_fe12_Location_Title", "Location: not yet travelled", "space8", "WHITE", nullptr, 0.66f, 0.41f, nullptr,
                   "Width=200;Spacing=-1;Lines=8;Parent=INFO_PANEL"});
  texts.push_back({"fe12_Title", "Choose your character", "title", "GOLD", "BANNER", 0, 0, "FADE_IN"});
  Add_Screen(set, "FE12B", "FA_FE12B.ini", nodes, texts);
  // FE12B-1, played as a character walks forward and reversed as it walks back: the details panel
  // slides in from the right (from 320 to the right of its place). It moves no button, so the buttons stay where the layout puts them.
  Q3DTree tree("FE12B");
  for (const UiNode& n : nodes) tree.Add(n.Node, 0, {n.X, n.Y, 0});
  Q3DRawAnim slide = Scene_Anim("FE12B-1", "FE12B", 1.0f);
  slide.Add_Translation(tree.Find("INFO_PANEL"), 0, Ease(320, 0, slide.NumFrames));
  Add_Anim_File(set, slide);
}

// ---- Class selection ----------------------------------------------------------------------------

struct ClassRow {
  const char* Template;  // the emblem bone
  const char* Node;      // its button on the screen model (null for the three held back)
  int Race, Profession;
  float Angle;  // the planet's angle that brings the emblem before the camera
};
constexpr ClassRow CLASSES[9] = {{"Enforcer", "enforcer", 0, 0, 20},  {"Scout", nullptr, 0, 2, 0},          {"Tradesman", "tradesman", 0, 1, 340},
                                 {"Sentinel", "sentinel", 2, 2, 260}, {"Privateer", nullptr, 2, 1, 240},     {"Warrior", "warrior", 2, 0, 220},
                                 {"Defender", "defender", 1, 0, 140}, {"Seeker", nullptr, 1, 1, 120},        {"Explorer", "explorer", 1, 2, 100}};
constexpr float PLANET_DISTANCE = 80.0f, PLANET_RADIUS = 30.0f;
constexpr float PLANET_SHIFT = 22.0f;
constexpr const char* PLANET_TEXTURE = "fe_planet.tga";

// The planet's picture: bands of sea and land with a little noise, brighter at the equator.
ByteVector Planet_Picture() {
  ImageRGBA img(128, 64);
  uint32_t seed = 7;
  for (int y = 0; y < 64; ++y) {
    const float lat = std::fabs(float(y) - 31.5f) / 32.0f;
    for (int x = 0; x < 128; ++x) {
      seed = seed * 1103515245u + 12345u;
      const float noise = float((seed >> 16) & 255) / 255.0f;
      const float band = 0.5f + 0.5f * std::sin(float(x) * 0.15f + float(y) * 0.35f + 3.0f * std::sin(float(y) * 0.2f));
      const bool land = band + 0.3f * noise > 0.95f;
      const float light = 1.0f - 0.45f * lat;
      const float r = land ? 150 : 40, g = land ? 130 : 90, b = land ? 80 : 170;
      img.At(x, y) = {static_cast<uint8_t>(r * light), static_cast<uint8_t>(g * light), static_cast<uint8_t>(b * light), 255};
    }
  }
  return Encode_Targa(img, false);
}

// fe_class01: the camera at the root looking along +X at the planet; each emblem bone sits on the
// planet's equator where the planet's angle for its class turns it toward the camera, its Z pointing
// out of the planet. The screen spins the emblem bones about their Z, so each disc, lying in its
// bone's XY plane a little above the ground on the "<name>03" child, turns like a wheel and keeps
// facing out (about the planet's upright it turned edge-on and sank half into the planet).
void Add_Planet(SampleSet& set) {
  set.Add(PLANET_TEXTURE, Planet_Picture());
  Q3DModel model;
  model.Name = "fe_class01";
  model.Tree = Q3DTree("fe_class01");
  model.Tree.Add("CAMERA", 0);
  // Left of the screen's centre (the camera's +Y), clear of the details panel at the right.
  const int planet = model.Tree.Add("planet", 0, {PLANET_DISTANCE, PLANET_SHIFT, 0});
  // The planet wears its banded picture, lit by the scene and glowing enough to show its dark side.
  Q3DMesh globe = Lit(Make_Ellipsoid({0, 0, 0}, {PLANET_RADIUS, PLANET_RADIUS, PLANET_RADIUS}, 24, 36), "planet", {200, 200, 200}, {110, 110, 110});
  globe.Textures.push_back(PLANET_TEXTURE);
  globe.Shaders.push_back(Q3DShader::Opaque(true));
  model.Add_Part(globe, 0);
  int index = 0;
  // The planet's side that faces the camera, which sees the planet a little to its left: the
  // direction from the planet's centre back to the root.
  const float facing = PI + std::atan2(PLANET_SHIFT, PLANET_DISTANCE);
  for (const ClassRow& c : CLASSES) {
    const float phi = facing - c.Angle * PI / 180.0f;
    const Vec3 out{std::cos(phi), std::sin(phi), 0};
    const Quat turn = From_Columns({0, 0, 1}, {out.y, -out.x, 0}, out);
    const int bone = model.Tree.Add(c.Template, planet, out * PLANET_RADIUS, turn);
    model.Tree.Add(std::string(c.Template) + "03", bone, {0, 0, 0.5f});
    Q3DMesh emblem = Make_Disc({0, 0, 0}, 5.0f, 6 + index % 3);
    emblem.Append(Make_Box({0, 3.0f, 0.3f}, {1.0f, 2.0f, 0.6f}));
    const uint8_t tint = static_cast<uint8_t>(120 + 15 * index++);
    model.Add_Part(Lit(emblem, std::string(c.Template) + "03", {tint, 200, static_cast<uint8_t>(255 - tint)},
                       {static_cast<uint8_t>(tint / 2), 90, static_cast<uint8_t>((255 - tint) / 2)}));
  }
  Add_Model_File(set, model);
}

// FE_NAR_AGG: the narrator's turning platform and the places of the male and female sample figures,
// each turned to face the camera of the front scene.
void Add_Narrator_Group(SampleSet& set) {
  Q3DModel model;
  model.Name = "FE_NAR_AGG";
  model.Tree = Q3DTree("FE_NAR_AGG");
  const Quat facing = From_Columns({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
  // The narrator between the two figures, all three left of the details panel.
  // The narrator stands at the turning platform's place, not on its bone, so he keeps facing the
  // camera.
  const int platform = model.Tree.Add("platform", 0, {-6.0f, -6.0f, 600.0f}, facing);
  model.Tree.Add("NARRATOR", 0, {-6.0f, -6.0f, 600.0f}, facing);
  model.Tree.Add("male", 0, {-14.0f, -6.0f, 600.0f}, facing);
  model.Tree.Add("female", 0, {2.0f, -6.0f, 600.0f}, facing);
  model.Add_Part(Lit(Make_Disc({0, 0, 0}, 2.2f, 24), "platform", {90, 110, 150}, {40, 50, 80}), platform);
  Add_Model_File(set, model);
}

void Add_Class_Screen(SampleSet& set) {
  // The details panel at the right (x 90..310, y -120..180): subtitle, seven bars, four lines.
  std::vector<UiNode> nodes = {Ui_Panel("TITLE_BAND", 0, 205, 640, 50, BAND), Ui_Panel("INFO_PANEL", 200, 30, 220, 300, PANEL)};
  // The rows the statistic bars are attached to, drawn after the panel.
  for (int i = 1; i <= 7; ++i) {
    nodes.push_back(Ui_Panel(Number_Name("stats%02d", i), 200, 162 - 22 * float(i), 200, 16, {16, 20, 40}));
    nodes.back().Sort = 7;
  }
  nodes.push_back(Ui_Button("confirm", 220, -210, 130, 32, "confirm_fe_class00", "Confirm"));
  nodes.push_back(Ui_Button("exit", -220, -210, 130, 32, "back_fe_class00", "Back"));
  nodes.push_back(Ui_Button("detail", 0, -210, 130, 32, "skill_fe_class00", "Details"));
  // The previous and next class.
  nodes.push_back(Ui_Button("shirt_style_lef", -295, -150, 40, 30));
  nodes.back().Texture = ARROW_LEFT_PLAIN_TEXTURE;
  nodes.push_back(Ui_Button("shirt_style_rig", 295, -150, 40, 30));
  nodes.back().Texture = ARROW_RIGHT_PLAIN_TEXTURE;
  float x = -225;
  for (const ClassRow& c : CLASSES) {
    if (c.Node == nullptr) continue;
    nodes.push_back(Ui_Button(c.Node, x, -150, 84, 30));
    x += 90;
  }
  // The classes held back have no button: their names stand on dim plates of their own, in a row
  // under the buttons' row.
  for (const auto& [plate, plate_x] : {std::pair<const char*, float>{"held_scout", -95}, {"held_privateer", 0}, {"held_seeker", 95}})
    nodes.push_back(Ui_Panel(plate, plate_x, -182, 84, 22, {22, 28, 50}));
  std::vector<UiText> texts = {
      {"title_fe_class00", "Enforcer", "title", "GOLD", "TITLE_BAND", 0, 0, "FADE_IN"},
      {"subtitle_fe_class00", "Terran Warrior", "space12", "GOLD", nullptr, 0.655f, 0.14f, nullptr},
      {"enforcer_fe_class00", "Enforcer", "space8", "WHITE", "enforcer", 0, 0, nullptr},
      {"tradesman_fe_class00", "Tradesman", "space8", "WHITE", "tradesman", 0, 0, nullptr},
      {"sentinel_fe_class00", "Sentinel", "space8", "WHITE", "sentinel", 0, 0, nullptr},
      {"warrior_fe_class00", "Warrior", "space8", "WHITE", "warrior", 0, 0, nullptr},
      {"defender_fe_class00", "Defender", "space8", "WHITE", "defender", 0, 0, nullptr},
      {"explorer_fe_class00", "Explorer", "space8", "WHITE", "explorer", 0, 0, nullptr},
      {"scout_fe_class00", "Scout", "space8", "GREY", "held_scout", 0, 0, nullptr},
      {"privateer_fe_class00", "Privateer", "space8", "GREY", "held_privateer", 0, 0, nullptr},
      {"seeker_fe_class00", "Seeker", "space8", "GREY", "held_seeker", 0, 0, nullptr},
  };
  const char* skill_ids[4] = {"skill01_fe_class00", "skill02_fe_class00", "skill03_fe_class00", "skill04_fe_class00"};
  for (int n = 0; n < 4; ++n) texts.push_back({skill_ids[n], "-", "space8", "WHITE", nullptr, 0.655f, 0.52f + 0.045f * float(n), nullptr});
  // The screen keeps its settings in its text file: per race and profession four lines and seven bars.
  Add_Screen(set, "fe_class00", "fa_fe_class00.ini", nodes, texts, [](IniText& ini) {
    const char* race_names[3] = {"Terran", "Ossimar", "Kaldri"};
    const char* profession_names[3] = {"warrior", "tradesman", "explorer"};
    for (const ClassRow& c : CLASSES) {
      const std::string s = "CLASS-" + std::to_string(c.Race) + std::to_string(c.Profession);
      ini.Put(s, "Info0", std::string(race_names[c.Race]) + " " + profession_names[c.Profession]);
      ini.Put(s, "Info1", std::string(race_names[c.Race]) + " home world");
      ini.Put(s, "Info2", "A light ship to start");
      ini.Put(s, "Info3", "Skills grow with use");
      for (int i = 0; i < 7; ++i) ini.Put(s, "Stat" + std::to_string(i), 1 + (c.Race * 3 + c.Profession * 2 + i * 3) % 10);
    }
  });
  // The bars: fe_stats01..10, a bar of v x 20 units growing right from the left end of its row.
  for (int v = 1; v <= 10; ++v) {
    Q3DModel bar;
    bar.Name = Number_Name("fe_stats%02d", v);
    bar.Tree = Q3DTree(bar.Name);
    Q3DMesh m = Make_Quad(-100 + 10.0f * float(v), 0, 20.0f * float(v), 10);
    m = Coloured(m, "bar", {0, 0, 0});
    m.Materials[0].Emissive = {static_cast<uint8_t>(255 - 15 * v), static_cast<uint8_t>(100 + 15 * v), 60};
    m.Materials[0].Ambient = {0, 0, 0};
    m.SortLevel = SORT_MARKER;
    bar.Add_Part(m);
    Add_Model_File(set, bar);
  }
}

// ---- Appearance editor --------------------------------------------------------------------------

// The editor's figure stands in a view of the whole screen: head to feet in the middle of its lower
// half, and in the head tab's close-up its head and shoulders across the middle (x -150..150, below
// y 110). The controls keep clear of both: tabs along the top, palette, pads and view controls in a
// left column, the part and colour buttons in a right column (x 166..314), back and confirm at the
// bottom corners.
constexpr float PALETTE_X = -240, PALETTE_Y = 90, PALETTE_SIDE = 128;
constexpr float PAD_X = -240, PAD_Y = -20;
constexpr float RIGHT_A = 203, RIGHT_B = 277, RIGHT_W = 72, ROW_H = 24;
// The narrow arrow buttons of a row whose two buttons share a label, at the column's two ends.
constexpr float ARROW_A = 184, ARROW_B = 296, ARROW_W = 36;

float Row_Y(int row) { return 165.0f - 28.0f * float(row); }
// The metal swatches' row, under their heading in row 7.
const float METAL_Y = Row_Y(8);

// One button of the right column: a texture (arrow or plain) and a label of the small font.
struct EditorButton {
  const char* Node;
  float X, Y, W;
  const char* Texture;
  const char* Label;
  const char* Text;
};

void Add_Appearance_Screen(SampleSet& set) {
  // Arrows beside a label of their own (the body tab's) keep their chevrons at their ends; the head
  // tab's arrows carry none and show theirs in the middle.
  const char* L = ARROW_LEFT_TEXTURE;
  const char* R = ARROW_RIGHT_TEXTURE;
  const char* PL = ARROW_LEFT_PLAIN_TEXTURE;
  const char* PR = ARROW_RIGHT_PLAIN_TEXTURE;
  const char* P = BUTTON_TEXTURE;
  const EditorButton buttons[] = {
      // The head tab: part steppers (two arrow buttons at the ends of a row, the part's name between
      // them on a hidden box of its own, added below; the right arrow's label is blank), then the
      // colour targets and the tattoo's size.
      {"hair_left", ARROW_A, Row_Y(0), ARROW_W, PL, nullptr, nullptr},
      {"hair_right", ARROW_B, Row_Y(0), ARROW_W, PR, "hair_title_fe_avatar00", ""},
      {"beard_left", ARROW_A, Row_Y(1), ARROW_W, PL, nullptr, nullptr},
      {"beard_right", ARROW_B, Row_Y(1), ARROW_W, PR, "face_title_fe_avatar00", ""},
      {"head_type_left", ARROW_A, Row_Y(2), ARROW_W, PL, nullptr, nullptr},
      {"head_type_right", ARROW_B, Row_Y(2), ARROW_W, PR, "acc_title_fe_avatar00", ""},
      {"face_left", ARROW_A, Row_Y(3), ARROW_W, PL, nullptr, nullptr},
      {"face_right", ARROW_B, Row_Y(3), ARROW_W, PR, nullptr, nullptr},
      {"tattoo_left", ARROW_A, Row_Y(4), ARROW_W, PL, nullptr, nullptr},
      {"tattoo_right", ARROW_B, Row_Y(4), ARROW_W, PR, nullptr, nullptr},
      {"eye_left", ARROW_A, Row_Y(5), ARROW_W, PL, nullptr, nullptr},
      {"eye_right", ARROW_B, Row_Y(5), ARROW_W, PR, nullptr, nullptr},
      {"ear_left", ARROW_A, Row_Y(6), ARROW_W, PL, nullptr, nullptr},
      {"ear_right", ARROW_B, Row_Y(6), ARROW_W, PR, nullptr, nullptr},
      {"hair_color", 190, Row_Y(7), 47, P, "hair_color_fe_avatar00", "Hair"},
      {"eye_color", 240, Row_Y(7), 47, P, "eye_color_fe_avatar00", "Eyes"},
      {"skin_color", 290, Row_Y(7), 47, P, "skin_color_fe_avatar00", "Skin"},
      // The tattoo's size steps show only for a tattoo that scales; their label between them hides
      // with them.
      {"scale_in", ARROW_A, Row_Y(8), ARROW_W, PL, nullptr, nullptr},
      {"scale_out", ARROW_B, Row_Y(8), ARROW_W, PR, nullptr, nullptr},
      // The body tab: styles, colour targets, height and weight, metals.
      {"shirt_style_lef", RIGHT_A, Row_Y(0), RIGHT_W, L, "shirt_style_fe_avatar00", "Shirt"},
      {"shirt_style_rig", RIGHT_B, Row_Y(0), RIGHT_W, R, "body_title_fe_avatar00", "Shirt"},
      {"pant_style_left", RIGHT_A, Row_Y(1), RIGHT_W, L, "pant_style_fe_avatar00", "Pants"},
      {"pant_style_righ", RIGHT_B, Row_Y(1), RIGHT_W, R, "cloth_title_fe_avatar00", "Pants"},
      {"p_shirt_color", RIGHT_A, Row_Y(2), RIGHT_W, P, "p_shirt_color_fe_avatar00", "Shirt 1"},
      {"s_shirt_color", RIGHT_B, Row_Y(2), RIGHT_W, P, "s_shirt_color_fe_avatar00", "Shirt 2"},
      {"p_pant_color", RIGHT_A, Row_Y(3), RIGHT_W, P, "p_pant_color_fe_avatar00", "Pants 1"},
      {"s_pant_color", RIGHT_B, Row_Y(3), RIGHT_W, P, "s_pant_color_fe_avatar00", "Pants 2"},
      // Height and weight: the buttons move the body pad's marker up (taller), down (shorter), left
      // (lighter) and right (heavier), and each carries its direction's arrow; the values stand on the
      // buttons that make the figure shorter and heavier.
      {"move_up", 240, Row_Y(4), 146, ARROW_UP_WIDE_TEXTURE, "height_text_fe_avatar00", "Taller"},
      {"move_down", 240, Row_Y(5), 146, ARROW_DOWN_WIDE_TEXTURE, "height_var_fe_avatar00", "6 ft, 0 inch"},
      {"move_left", RIGHT_A, Row_Y(6), RIGHT_W, L, "weight_text_fe_avatar00", "Lighter"},
      {"move_right", RIGHT_B, Row_Y(6), RIGHT_W, R, "weight_var_fe_avatar00", "180 lbs"},
      // The metals: their swatches each carry the metal's name, under the row's heading; the buttons'
      // labels (the third has none) are the heading and a line under the swatches, each on a hidden box
      // of its own, added below.
      {"metal00", 189, METAL_Y, 48, CLOTH_METAL_SWATCH[0], nullptr, nullptr},
      {"metal01", 240, METAL_Y, 48, CLOTH_METAL_SWATCH[1], nullptr, nullptr},
      {"metal02", 291, METAL_Y, 48, CLOTH_METAL_SWATCH[2], nullptr, nullptr},
  };
  std::vector<UiNode> nodes = {
      Ui_Button("gender_tab", -230, 210, 170, 30, "male_fe_avatar00", "Gender: Male"),
      Ui_Button("head_tab", -70, 210, 120, 30, "head_fe_avatar00", "Head"),
      Ui_Button("body_tab", 70, 210, 120, 30, "physique_fe_avatar00", "Body"),
      Ui_Button("random", 230, 210, 140, 30, "random_fe_avatar00", "Random"),
      Ui_Button("confirm", 250, -210, 110, 30, "confirm_fe_avatar00", "Confirm"),
      Ui_Button("exit", -250, -210, 110, 30, "exit_fe_avatar00", "Back"),
  };
  std::vector<UiText> texts;
  for (const EditorButton& b : buttons) {
    nodes.push_back(Ui_Button(b.Node, b.X, b.Y, b.W, ROW_H));
    nodes.back().Texture = b.Texture;
    // The screen spins the metal buttons about their uprights: each shows its swatch, and its name,
    // from behind too.
    nodes.back().Coin = std::string_view(b.Node).starts_with("metal");
    if (b.Label != nullptr) texts.push_back({b.Label, b.Text, "space8", "WHITE", b.Node, 0, 0, nullptr});
  }
  // The shared labels, each on a hidden box between its row's arrows; the editor shows and hides a
  // label by its name with its buttons.
  const struct {
    const char* Box;
    int Row;
    const char* Label;
    const char* Text;
  } shared[] = {{"hair_label", 0, "style_fe_avatar00", "Hair"},
                {"beard_label", 1, "beard_fe_avatar00", "Beard"},
                {"head_label", 2, "head_type_fe_avatar00", "Head"},
                {"face_label", 3, "face_type_fe_avatar00", "Face"},
                {"tattoo_label", 4, "details_fe_avatar00", "Tattoo"},
                {"eye_label", 5, "glasses_fe_avatar00", "Visor"},
                {"ear_label", 6, "ear_fe_avatar00", "Ears"},
                {"size_label", 8, "head_text_fe_avatar00", "Tattoo size"}};
  for (const auto& l : shared) {
    UiNode box = Ui_Panel(l.Box, (ARROW_A + ARROW_B) / 2, Row_Y(l.Row), ARROW_B - ARROW_A - ARROW_W - 4, ROW_H, {0, 0, 0});
    box.Hidden = true;
    nodes.push_back(box);
    texts.push_back({l.Label, l.Text, "space8", "WHITE", l.Box, 0, 0, nullptr});
  }
  // The metals' heading over their swatches, and what a metal does under them: each as wide as the
  // column, shown and hidden with the metal buttons whose labels they are.
  const struct {
    const char* Box;
    float Y;
    const char* Label;
    const char* Text;
    const char* Font;
  } metal_lines[] = {{"metals_label", Row_Y(7), "metals_fe_avatar00", "Metals", "space8"},
                     {"metals_note", METAL_Y - 24, "body_text_fe_avatar00", "for the chosen colour", "space6"}};
  for (const auto& l : metal_lines) {
    UiNode box = Ui_Panel(l.Box, 240, l.Y, 150, 20, {0, 0, 0});
    box.Hidden = true;
    nodes.push_back(box);
    texts.push_back({l.Label, l.Text, l.Font, "WHITE", l.Box, 0, 0, nullptr});
  }
  // The view controls in two crosses at the bottom left, zoom under them; turn_up and turn_down are
  // kept hidden by the editor.
  const struct {
    const char* Centre;
    const char* Up;
    const char* Down;
    const char* Left;
    const char* Right;
    float X;
  } crosses[2] = {{"turn", "turn_up", "turn_down", "turn_left", "turn_right", -282}, {"pan", "pan_up", "pan_down", "pan_left", "pan_right", -198}};
  // Curved arrows turn the figure, straight ones move it; the middle buttons put it back.
  for (const auto& c : crosses) {
    const bool turn = std::string(c.Centre) == "turn";
    const char* const* icons = turn ? ICON_TURN : ICON_MOVE;
    nodes.push_back(Ui_Button(c.Centre, c.X, -125, 22, 22));
    nodes.back().Texture = turn ? ICON_TURN_BACK : ICON_PAN_BACK;
    nodes.push_back(Ui_Button(c.Up, c.X, -101, 22, 22));
    nodes.back().Texture = icons[0];
    nodes.push_back(Ui_Button(c.Down, c.X, -149, 22, 22));
    nodes.back().Texture = icons[1];
    nodes.push_back(Ui_Button(c.Left, c.X - 24, -125, 22, 22));
    nodes.back().Texture = icons[2];
    nodes.push_back(Ui_Button(c.Right, c.X + 24, -125, 22, 22));
    nodes.back().Texture = icons[3];
  }
  nodes.push_back(Ui_Button("zoom_in", -272, -176, 58, 20));
  nodes.push_back(Ui_Button("zoom_out", -208, -176, 58, 20));
  texts.push_back({"zoom_in_fe_avatar00", "Zoom +", "space8", "WHITE", "zoom_in", 0, 0, nullptr});
  texts.push_back({"zoom_out_fe_avatar00", "Zoom -", "space8", "WHITE", "zoom_out", 0, 0, nullptr});
  // The palette with its frame behind it, and the marker, which the editor places at absolute layout
  // coordinates, so it hangs under the root.
  UiNode frame = Ui_Panel("FRAME_COLOR", PALETTE_X, PALETTE_Y, PALETTE_SIDE + 12, PALETTE_SIDE + 12, {90, 100, 140});
  frame.Sort = 9;
  nodes.push_back(frame);
  UiNode palette = Ui_Panel("COLOR_PALETTE", PALETTE_X, PALETTE_Y, PALETTE_SIDE, PALETTE_SIDE, {});
  palette.Texture = "fa_avatar_color.tga";
  palette.Doubled = true;
  nodes.push_back(palette);
  UiNode pull = Ui_Panel("PULL_COLOR", PALETTE_X, PALETTE_Y, 8, 8, {255, 255, 255});
  pull.Sort = SORT_MARKER;
  nodes.push_back(pull);
  // The two pads in one place (each shows on its own tab), each with its marker under it.
  for (const auto& [area, marker] : {std::pair<const char*, const char*>{"BODY_AREA", "BODY_PULL"}, {"HEAD_AREA", "HEAD_PULL"}}) {
    nodes.push_back(Ui_Panel(area, PAD_X, PAD_Y, 120, 64, {40, 50, 80}));
    UiNode m = Ui_Panel(marker, PAD_X, PAD_Y, 8, 8, {255, 220, 120});
    m.Parent = area;
    m.Sort = SORT_MARKER;
    nodes.push_back(m);
  }
  Add_Screen(set, "fe_avatar00", "fa_fe_avatar00.ini", nodes, texts);
}

// BONE_HOV01A: no meshes, only the bone the picture-in-picture views hang their model on.
void Add_Holder(SampleSet& set) {
  Q3DModel model;
  model.Name = "BONE_HOV01A";
  model.Tree = Q3DTree("BONE_HOV01A");
  model.Tree.Add("NewShipScale", 0);
  Add_Scene(set, model);
}

}  // namespace

void Add_Creator_Screens(SampleSet& set) {
  Add_Selection_Scene(set);
  Add_Room(set);
  Add_Selection_Screen(set);
  Add_Planet(set);
  Add_Narrator_Group(set);
  Add_Class_Screen(set);
  Add_Appearance_Screen(set);
  Add_Holder(set);
}
