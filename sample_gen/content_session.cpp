// The game session's data, written as the second archive beside the creator's: one sector (debris,
// star layers, an orbital file with one sun and the colour curves it names, a planet surface with its
// height and colour maps), the base-asset tables with the three backdrops, a ship, a station, a sun,
// the thrusters and one effect model; the stand-in for a model that cannot be made; one effect, two
// projected damage marks and one render-state list; the star map model; a starbase hangar, main deck and bar room; the
// skill, ability, action and faction tables; item icons and the item templates a test server hands
// out.
//
// Every model a table names by bone is listed in Session_Models(), and every bone index written into
// "cbasset.ini" is the index of that bone in its model's tree, taken from the tree itself.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "sample_gen/ini_text.h"
#include "sample_gen/q3d_builder.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"
#include "sample_gen/targa_writer.h"

namespace {

constexpr float PI = std::numbers::pi_v<float>;

std::string Numbered(const char* format, int n) {
  char text[48];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// ---- models ----

constexpr const char* SKY_TEXTURE = "sky_space.tga";

// A backdrop dome seen from inside: drawn from both sides, unlit colour.
Q3DModel Backdrop(const std::string& name, Q3DColor colour) {
  Q3DModel model;
  model.Name = name;
  model.Tree = Q3DTree(name);
  Q3DMesh dome = Coloured(Make_Ellipsoid({0, 0, 0}, {5000, 5000, 5000}, 8, 16), "dome", colour, "sky");
  dome.Attributes |= Q3D_TWO_SIDED;
  dome.Materials[0].Emissive = colour;
  dome.Textures = {SKY_TEXTURE};
  model.Add_Part(dome);
  return model;
}

Q3DModel Sun() {
  Q3DModel model;
  model.Name = SESSION_SUN_MODEL;
  model.Tree = Q3DTree(model.Name);
  Q3DMesh ball = Coloured(Make_Ellipsoid({0, 0, 0}, {60, 60, 60}, 8, 16), "sun", {255, 230, 160}, "sun");
  ball.Materials[0].Emissive = {255, 230, 160};
  model.Add_Part(ball);
  return model;
}

// The ship's nose: four faces from the hull's front edges (x = base_x, the hull's cross-section of
// half width w and half height h about the axis) to a point on the axis at tip_x.
Q3DMesh Ship_Nose(float base_x, float tip_x, float w, float h) {
  Q3DMesh m;
  const Vec3 tip{tip_x, 0, 0};
  const Vec3 corners[4] = {{base_x, -w, -h}, {base_x, w, -h}, {base_x, w, h}, {base_x, -w, h}};
  for (int i = 0; i < 4; ++i) {
    const Vec3 a = corners[i], b = corners[(i + 1) % 4];
    const Vec3 n = Normalized(Cross(b - a, tip - a));
    const auto first = static_cast<uint32_t>(m.Positions.size());
    for (const Vec3& p : {a, b, tip}) {
      m.Positions.push_back(p);
      m.Normals.push_back(n);
    }
    m.UVs.insert(m.UVs.end(), {Vec2{0, 1}, Vec2{1, 1}, Vec2{0.5f, 0}});
    m.Triangles.push_back({first, first + 1, first + 2, 0});
  }
  return m;
}

// The ship: nose along +X, about 60 long, the hull ending in a pointed nose whose upper and side faces
// catch a light from above or beside (as the speaker picture's light falls on a ship seen nose on);
// "Mount00" on its back carries modules, the four thruster bones sit at the corners of its tail.
Q3DModel Ship() {
  Q3DModel model;
  model.Name = SESSION_SHIP_MODEL;
  model.Tree = Q3DTree(model.Name);
  Q3DMesh hull = Make_Box({-4, 0, 0}, {52, 14, 8});
  hull.Append(Ship_Nose(22, 30, 7, 4));
  // The hull's paint has to read under a dim light and under a bright one. In the chat panel's
  // picture the ship is seen nose on, lit by an ambient of 0.5 and one light from above and beside, so
  // half its nose lies in shadow; in the sample movie the sun light's own ambient (a light's is white
  // unless it is set) adds to the scene's, about 1.4 in all, and the sun falls nearly straight on the
  // ship's back. Ambient paint thus counts almost three times as much in the movie as in the picture:
  // paint that answered the ambient light fully washed the movie's hull out to white. So the hull
  // answers the ambient light with a third of its colour, and a faint glow of its own lifts its shaded
  // faces alike under both: in the picture the nose's faces toward the light stand out from the frame
  // by more than 4:1 and those away from it still show; in the movie the sunlit back stays short of
  // white and the shaded side darker than the tail.
  Q3DMesh hull_part = Coloured(hull, "hull", {130, 140, 150});
  hull_part.Materials[0].Ambient = {44, 48, 52};
  hull_part.Materials[0].Emissive = {50, 54, 58};
  model.Add_Part(hull_part);
  // The cockpit's dark glass answers the ambient light fully: even in the movie it stays far from white.
  Q3DMesh cockpit = Coloured(Make_Box({18, 0, 5}, {12, 8, 3}), "cockpit", {60, 70, 90});
  cockpit.Materials[0].Ambient = cockpit.Materials[0].Diffuse;
  model.Add_Part(cockpit);
  model.Tree.Add("Mount00", 0, {0, 0, 4.5f});
  model.Tree.Add("~FL", 0, {-30, 6, 3});
  model.Tree.Add("~FR", 0, {-30, -6, 3});
  model.Tree.Add("~BL", 0, {-30, 6, -3});
  model.Tree.Add("~BR", 0, {-30, -6, -3});
  // The bounds the ship's pictures frame: past the hull's ends, above and below it, as wide as the hull.
  // The equipment page's picture stands 1.1 bounding radii off along every axis and shows the whole
  // ship, its nose nearest, inside its view.
  model.HasBounds = true;
  model.Bounds = {{0, 0, 1}, {40, 8, 18}};
  return model;
}

// The station: a ring round a hub, two docking mounts.
Q3DModel Station() {
  Q3DModel model;
  model.Name = SESSION_STATION_MODEL;
  model.Tree = Q3DTree(model.Name);
  model.Add_Part(Coloured(Make_Cylinder({0, 0, -40}, 40, 80, 16), "hub", {120, 120, 130}));
  model.Add_Part(Coloured(Make_Ellipsoid({0, 0, 0}, {160, 160, 20}, 6, 24), "ring", {90, 95, 110}));
  model.Tree.Add("Mount00", 0, {0, 0, 45});
  model.Tree.Add("Mount01", 0, {0, 0, -45});
  return model;
}

Q3DModel Glow(const std::string& name, Q3DColor colour, float size) {
  Q3DModel model;
  model.Name = name;
  model.Tree = Q3DTree(name);
  Q3DMesh m = Coloured(Make_Ellipsoid({0, 0, 0}, {size, size, size}, 4, 8), "glow", colour, "glow");
  m.Materials[0].Emissive = colour;
  model.Add_Part(m);
  return model;
}

// The star systems of the star map's loading picture, each a bone of "map_load00".
const std::vector<std::string>& Map_Systems() {
  static const std::vector<std::string> systems = {"Sol", "Vega", "Altair", "Tarsis", "Kelvar"};
  return systems;
}

Q3DModel Map_Load() {
  Q3DModel model;
  model.Name = "map_load00";
  model.Tree = Q3DTree(model.Name);
  model.Add_Part(Coloured(Make_Quad(0, 0, 600, 440, -1), "backplate", {10, 12, 30}));
  // The two text bars of the source and destination lines (hidden on the plain screen).
  model.Add_Part(Coloured(Make_Quad(0, -180, 400, 24, 0), "text00", {30, 34, 70}));
  model.Add_Part(Coloured(Make_Quad(0, -206, 400, 24, 0), "text01", {30, 34, 70}));
  const std::vector<std::string>& systems = Map_Systems();
  for (size_t i = 0; i < systems.size(); ++i) {
    const float a = 2 * PI * float(i) / float(systems.size());
    model.Tree.Add(systems[i], 0, {200 * std::cos(a), 150 * std::sin(a), 0});
  }
  return model;
}

constexpr int ROOM_AVATARS = 4;
constexpr int ROOM_TERMINALS = 2;
constexpr int ROOM_LIGHTS = 2;

// A part of a room whose light is baked into it (it glows with its colour whatever lights the scene has),
// colliding as `collision`: 0x20 a floor, 0x10 a wall.
void Add_Glowing_Part(Q3DModel& model, Q3DMesh box, const std::string& name, Q3DColor colour, uint32_t collision) {
  Q3DMesh part = Coloured(std::move(box), name, colour);
  part.Materials[0].Emissive = colour;
  part.Attributes |= collision;
  model.Add_Part(part);
}

// The Terran bar: a floor and walls; places for four characters, two terminals with their cameras,
// the forward and right doors with their entry and exit cameras, five spawn points, the arrival and
// leaving cameras, the safe spot where the player stands, the bar (in front of the arrival camera, to its
// right), a table and two lights.
Q3DModel Room() {
  Q3DModel model;
  model.Name = SESSION_ROOM_MODEL;
  model.Tree = Q3DTree(model.Name);
  // The room's light is baked into its surfaces: they glow with it whatever lights the scene has.
  // The floor collides as floor (collision type 4), the wall as a wall (type 2).
  Add_Glowing_Part(model, Make_Box({0, 0, -0.5f}, {60, 40, 1}), "floor", {70, 60, 50}, 0x20);
  // A pale wall: the name tags over the figures float in front of it, blue for players.
  Add_Glowing_Part(model, Make_Box({30, 0, 6}, {1, 40, 12}), "wall_fd", {150, 148, 140}, 0x10);
  model.Tree.Add("root", 0);
  for (int i = 0; i < ROOM_AVATARS; ++i) model.Tree.Add(Numbered("avatar%02d", i), 0, {-20.0f + 10.0f * float(i), 12, 0});
  for (int i = 0; i < ROOM_TERMINALS; ++i) {
    model.Tree.Add(Numbered("terminal%02d", i), 0, {-10.0f + 20.0f * float(i), -18, 0});
    model.Tree.Add(Numbered("cam_terminal%02d", i), 0, {-10.0f + 20.0f * float(i), -8, 6});
  }
  model.Tree.Add("door_forward", 0, {29, 0, 0});
  model.Tree.Add("cam_door_fd_in", 0, {24, 0, 6});
  model.Tree.Add("cam_door_fd_out", 0, {20, 0, 6});
  model.Tree.Add("camera_3rd", 0, {-25, 0, 8});
  model.Tree.Add("camera_leave", 0, {25, 0, 8});
  model.Tree.Add("safe_spot", 0, {0, 0, 0});
  // The right door to the main deck, with its exit and entry cameras, and the five spawn points.
  model.Tree.Add("door_right", 0, {-20, -19, 0});
  model.Tree.Add("cam_door_rt_out", 0, {-20, -14, 6});
  model.Tree.Add("cam_door_rt_in", 0, {-20, -8, 6});
  for (int i = 0; i < 5; ++i) model.Tree.Add(Numbered("Spawn%02d", i), 0, {-12.0f + 4.0f * float(i), 0, 0});
  model.Tree.Add("bar", 0, {5, -14, 0});
  model.Tree.Add("table00", 0, {0, 8, 0});
  for (int i = 0; i < ROOM_LIGHTS; ++i) model.Tree.Add(Numbered("D_LIGHT%02d", i), 0, {-15.0f + 30.0f * float(i), 0, 11});
  return model;
}

// The Terran main deck: a square hall with a floor and a wall behind its forward door, and a door in
// each wall: forward (to the player hall, closed), left to the lounge, back to the hangar and right (to
// the bazaar, closed), each where the room it leads to lies (the lounge's right door opens to -Y, the
// hangar's forward door to +X). Each door has its exit camera 5 and its entry camera 17 into the hall:
// an avatar that comes in keeps its offset from the exit it left by (at most 4.5 back towards the door)
// and still stands more than 5 from this room's exit, so it does not leave again at once. The arrival and
// leaving cameras, the safe spot, five spawn points in the middle and two lights.
const char* const MAIN_DECK_DOORS[4][3] = {{"door_forward", "cam_door_fd_out", "cam_door_fd_in"},
                                           {"door_left", "cam_door_lf_out", "cam_door_lf_in"},
                                           {"door_back", "cam_door_bk_out", "cam_door_bk_in"},
                                           {"door_right", "cam_door_rt_out", "cam_door_rt_in"}};

Q3DModel Main_Deck() {
  Q3DModel model;
  model.Name = SESSION_MAIN_DECK_MODEL;
  model.Tree = Q3DTree(model.Name);
  Add_Glowing_Part(model, Make_Box({0, 0, -0.5f}, {80, 80, 1}), "floor", {66, 66, 72}, 0x20);
  Add_Glowing_Part(model, Make_Box({40, 0, 6}, {1, 80, 12}), "wall_fd", {140, 146, 150}, 0x10);
  model.Tree.Add("root", 0);
  // Forward (+X), left (+Y), back (-X), right (-Y).
  const Vec3 outward[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
  for (int d = 0; d < 4; ++d) {
    const Vec3 at = outward[d] * 38.0f;
    model.Tree.Add(MAIN_DECK_DOORS[d][0], 0, at);
    model.Tree.Add(MAIN_DECK_DOORS[d][1], 0, outward[d] * 33.0f + Vec3{0, 0, 6});
    model.Tree.Add(MAIN_DECK_DOORS[d][2], 0, outward[d] * 21.0f + Vec3{0, 0, 6});
  }
  model.Tree.Add("camera_3rd", 0, {-30, 10, 8});
  model.Tree.Add("camera_leave", 0, {-30, -10, 8});
  model.Tree.Add("safe_spot", 0, {0, 0, 0});
  for (int i = 0; i < 5; ++i) model.Tree.Add(Numbered("Spawn%02d", i), 0, {-8.0f + 4.0f * float(i), 0, 0});
  for (int i = 0; i < ROOM_LIGHTS; ++i) model.Tree.Add(Numbered("D_LIGHT%02d", i), 0, {-15.0f + 30.0f * float(i), 0, 11});
  return model;
}

// The Terran hangar: a floor and a back wall; the ship's place, where the player's own ship (60 long,
// 14 wide) stands ahead and to the left of the five spawn points; the arrival and leaving cameras; the
// safe spot; and the forward door to the main deck with its exit and entry cameras, far from the spawn
// points.
Q3DModel Hangar(int* ship_pivot) {
  Q3DModel model;
  model.Name = SESSION_HANGAR_MODEL;
  model.Tree = Q3DTree(model.Name);
  Add_Glowing_Part(model, Make_Box({0, 0, -0.5f}, {150, 110, 1}), "floor", {60, 64, 70}, 0x20);
  Add_Glowing_Part(model, Make_Box({75, 0, 15}, {1, 110, 30}), "wall_bk", {80, 84, 96}, 0x10);
  model.Tree.Add("root", 0);
  *ship_pivot = model.Tree.Add("ship", 0, {30, 14, 4.5f});
  model.Tree.Add("camera_3rd", 0, {-50, 0, 15});
  model.Tree.Add("camera_leave", 0, {-40, 30, 18});
  model.Tree.Add("safe_spot", 0, {-20, -20, 0});
  for (int i = 0; i < 5; ++i) model.Tree.Add(Numbered("Spawn%02d", i), 0, {-20.0f + 4.0f * float(i), 0, 0});
  model.Tree.Add("door_forward", 0, {73, -45, 0});
  model.Tree.Add("cam_door_fd_out", 0, {68, -45, 6});
  model.Tree.Add("cam_door_fd_in", 0, {63, -45, 6});
  // The hangar's lights (starbase_lights.ini): one high over the hall beside the ship, on the cameras'
  // side, which lights the flank they see, and one over the spawn points.
  model.Tree.Add("D_LIGHT00", 0, {30, -40, 25});
  model.Tree.Add("D_LIGHT01", 0, {-20, -15, 25});
  return model;
}

// The hangar's animations move the ship's place: it idles, lands from above, rises to leave, and stands
// still while a teleport brings it in.
std::vector<Q3DRawAnim> Hangar_Anims(int ship_pivot) {
  auto anim = [](const char* name, float seconds) {
    Q3DRawAnim a;
    a.Name = name;
    a.TreeName = SESSION_HANGAR_MODEL;
    a.FrameRate = 30;
    a.NumFrames = uint32_t(std::lround(seconds * 30.0f)) + 1;
    return a;
  };
  auto line = [](float from, float to, uint32_t frames) {
    std::vector<float> v;
    for (uint32_t f = 0; f < frames; ++f) v.push_back(from + (to - from) * float(f) / float(frames - 1));
    return v;
  };
  Q3DRawAnim idle = anim(SESSION_HANGAR_ANIMS[0], 2.0f);
  idle.Add_Translation(ship_pivot, 2, line(0, 0, idle.NumFrames));
  Q3DRawAnim in = anim(SESSION_HANGAR_ANIMS[1], SESSION_HANGAR_LANDING_SECONDS);
  in.Add_Translation(ship_pivot, 2, line(SESSION_HANGAR_SHIP_DROP, 0, in.NumFrames));
  Q3DRawAnim out = anim(SESSION_HANGAR_ANIMS[2], SESSION_HANGAR_LEAVING_SECONDS);
  out.Add_Translation(ship_pivot, 2, line(0, SESSION_HANGAR_SHIP_DROP, out.NumFrames));
  Q3DRawAnim tele = anim(SESSION_HANGAR_ANIMS[3], SESSION_HANGAR_LANDING_SECONDS);
  tele.Add_Translation(ship_pivot, 2, line(0, 0, tele.NumFrames));
  return {idle, in, out, tele};
}

// A piece of the bar's furniture: one glowing box standing on its bone (the box's foot at the bone).
Q3DModel Room_Prop(const std::string& name, Vec3 size, Q3DColor colour) {
  Q3DModel model;
  model.Name = name;
  model.Tree = Q3DTree(name);
  Q3DMesh box = Coloured(Make_Box({0, 0, size.z / 2}, size), "body", colour);
  box.Materials[0].Emissive = colour;
  model.Add_Part(box);
  return model;
}

// The bar counter, a table and the plug of a closed door of the Terran bar ("tbar05", "tbar07",
// "tbar08"); the plug is a pale panel in the wall, as the tags over the figures before it must read.
std::vector<Q3DModel> Room_Props() {
  return {Room_Prop(SESSION_ROOM_BAR, {4, 10, 4}, {160, 90, 40}), Room_Prop(SESSION_ROOM_TABLE, {6, 6, 3}, {50, 110, 170}),
          Room_Prop(SESSION_ROOM_PLUG, {0.5f, 8, 10}, {170, 150, 110}), Room_Prop(SESSION_MAIN_DECK_PLUG, {0.5f, 8, 10}, {150, 150, 160})};
}

// ---- pictures ----

ImageRGBA Gradient(int size, RGBA from, RGBA to) {
  ImageRGBA image(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int t = (x + y) * 255 / (2 * size - 2);
      auto mix = [t](uint8_t a, uint8_t b) { return uint8_t((a * (255 - t) + b * t) / 255); };
      image.At(x, y) = {mix(from.R, to.R), mix(from.G, to.G), mix(from.B, to.B), 255};
    }
  return image;
}

// Star dots on black, the same on every run.
ImageRGBA Star_Field(int size) {
  ImageRGBA image(size, size, {0, 0, 0, 255});
  uint32_t seed = 0x5EED1u;
  for (int i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int x = int((seed >> 8) % uint32_t(size));
    seed = seed * 1664525u + 1013904223u;
    const int y = int((seed >> 8) % uint32_t(size));
    image.At(x, y) = {255, 255, 240, 255};
  }
  return image;
}

// A glow for sprites drawn with additive blending (stars, debris motes), which add the texture's colour
// and never read its alpha: the colour itself falls from white at the centre to black at `radius`
// (a share of the picture's width), steeply, so that the bright core is small and the edge melts into
// the sky; the alpha follows the colour. Outside the radius the picture is black, so neither the
// square of a quad nor the triangle of a point shows: a radius up to 0.22 lies inside the triangle that
// a point's corners take from the picture.
ImageRGBA Glow_Dot(int size, float radius) {
  ImageRGBA image(size, size, {0, 0, 0, 0});
  const float c = float(size) / 2;
  const float r = radius * float(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float d = std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c) / r;
      const float t = d >= 1 ? 0.0f : (1 - d) * (1 - d) * (1 - d);
      const auto v = uint8_t(std::lround(255 * t));
      image.At(x, y) = {v, v, v, v};
    }
  return image;
}

// A round soft dot with alpha, for decals drawn with alpha blending.
ImageRGBA Soft_Dot(int size) {
  ImageRGBA image(size, size);
  const float r = float(size) / 2;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float d = std::hypot(float(x) + 0.5f - r, float(y) + 0.5f - r) / r;
      const int a = d >= 1 ? 0 : int(std::lround(255 * (1 - d)));
      image.At(x, y) = {255, 255, 255, uint8_t(a)};
    }
  return image;
}

// The land's heights as a plain-text grey map ("P2"): a gentle hill, 0..255.
ByteVector Height_Map() {
  std::string text = "P2\n# land0001 heights\n" + std::to_string(SESSION_LAND_SIZE) + " " + std::to_string(SESSION_LAND_SIZE) + "\n255\n";
  const float c = float(SESSION_LAND_SIZE - 1) / 2;
  for (int y = 0; y < SESSION_LAND_SIZE; ++y) {
    for (int x = 0; x < SESSION_LAND_SIZE; ++x) {
      const float d = std::hypot(float(x) - c, float(y) - c) / c;
      const int h = std::max(0, int(std::lround(200 * (1 - d * d)))) + 20;
      text += std::to_string(std::min(h, 255)) + (x + 1 < SESSION_LAND_SIZE ? " " : "\n");
    }
  }
  return ByteVector(text.begin(), text.end());
}

// An item icon: a framed square of the item's colour.
ImageRGBA Item_Icon(RGBA colour) {
  ImageRGBA image(32, 32, {20, 20, 24, 255});
  image.Fill_Rect(3, 3, 29, 29, colour);
  return image;
}

// An item's icon in a slot: its lower half a shade of the colour, dark, where the slot writes the stack's
// count in white.
ImageRGBA Stack_Icon(RGBA colour) {
  ImageRGBA image = Item_Icon(colour);
  const auto shade = [](uint8_t v) { return uint8_t(v * 35 / 100); };
  image.Fill_Rect(3, 16, 29, 29, {shade(colour.R), shade(colour.G), shade(colour.B), 255});
  return image;
}

// ---- the colour curves ----

void Le32(ByteVector& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Chunk(ByteVector& b, uint32_t id, const ByteVector& payload) {
  Le32(b, id);
  Le32(b, uint32_t(payload.size()));
  b.insert(b.end(), payload.begin(), payload.end());
}

// One linear curve (kind 3) over time 0..1 with its keys {value, time}.
ByteVector Linear_Spline(const std::string& name, const std::vector<std::pair<float, float>>& keys) {
  ByteWriter p;
  p.U32(3);
  p.U32(uint32_t(name.size() + 1));
  p.Zeros(4 * 7);  // flag, four words, two reserved
  p.Z_String(name);
  p.U8(0);  // not looping
  p.U32(uint32_t(keys.size()));
  for (const auto& [value, time] : keys) {
    p.F32(value);
    p.F32(time);
    p.U32(0);
  }
  ByteVector b;
  Chunk(b, 0x810, p.Data);
  return b;
}

// splines.wsd: each colour set as its three curves "<name>_R", "_G", "_B", the value rising from the
// night (time 0) to noon (time 0.5) and falling again.
ByteVector Spline_File() {
  struct Set {
    const char* Name;
    float Night[3], Noon[3];
  };
  const Set sets[] = {
      {"LightColor.Earth", {0.05f, 0.05f, 0.10f}, {1.0f, 0.95f, 0.85f}},
      {"SkyColor.Earth", {0.0f, 0.0f, 0.05f}, {0.35f, 0.55f, 0.90f}},
      {"SkyEmissive.Default", {0.05f, 0.05f, 0.05f}, {0.30f, 0.30f, 0.30f}},
      {SESSION_SUN_LIGHT_CURVE, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
      {SESSION_SUN_SKY_CURVE, {0.0f, 0.0f, 0.0f}, {0.8f, 0.8f, 0.8f}},
  };
  ByteVector splines;
  uint32_t count = 0;
  for (const Set& s : sets) {
    const char* suffix[3] = {"_R", "_G", "_B"};
    for (int c = 0; c < 3; ++c) {
      const ByteVector one = Linear_Spline(std::string(s.Name) + suffix[c], {{s.Night[c], 0.0f}, {s.Noon[c], 0.5f}, {s.Night[c], 1.0f}});
      splines.insert(splines.end(), one.begin(), one.end());
      ++count;
    }
  }
  ByteWriter header;
  header.U32(0x100);
  header.U32(count);
  header.Zeros(8);
  ByteWriter strings;
  strings.U32(0);
  ByteVector file;
  Chunk(file, 0x800, header.Data);
  Chunk(file, 0x808, strings.Data);
  file.insert(file.end(), splines.begin(), splines.end());
  return file;
}

// ---- files ----

void Add_Sector(SampleSet& set) {
  IniText settings;
  const char* debris = "Debris00";
  // Faint motes: the colour is a brightness 0..1 (the fade scales it, as the field is additive); the
  // fades are shares of the MinDist..MaxDist range: full at 20 % of it, gone again at its far end.
  settings.Put(debris, "Spacing", 40).Put_Float(debris, "Size", 0.5f).Put(debris, "MinDist", 20).Put(debris, "MaxDist", 400);
  settings.Put_Float(debris, "R", 0.45f).Put_Float(debris, "G", 0.45f).Put_Float(debris, "B", 0.5f).Put_Float(debris, "A", 1.0f);
  settings.Put(debris, "Additive", 1).Put_Float(debris, "FadeIn", 0.6f).Put_Float(debris, "FadeOut", 0.2f).Put(debris, "Primitive", 0);
  settings.Put(debris, "RowsColumnsLog2", 0).Put(debris, "Texture", "debris01.tga").Put(debris, "BlurTime", 0);
  settings.Put("Lights", "GlobalZ", 1);
  Add_Ini_File(set, "settings.ini", settings);
  set.Add("debris01.tga", Encode_Targa(Glow_Dot(16, 0.22f), true));

  IniText stars;
  const char* layer = "Default\\0";
  stars.Put(layer, "Texture", "stars01.tga").Put(layer, "TextureLog2Width", 0).Put(layer, "Quads", 1).Put(layer, "NumStars", 400);
  stars.Put_Float(layer, "MinSize", 1.0f).Put_Float(layer, "MaxSize", 3.0f).Put(layer, "QMCOffset", 0);
  stars.Put(layer, "PickRandomly", 0).Put(layer, "Hemisphere", 0);
  Add_Ini_File(set, "stars.ini", stars);
  set.Add("stars01.tga", Encode_Targa(Glow_Dot(16, 0.5f), true));

  IniText orbital;
  orbital.Put("ORBITALS", "LIGHTCOLOR", "LightColor.Earth").Put("ORBITALS", "SKYCOLOR", "SkyColor.Earth");
  orbital.Put("ORBITALS", "SKYEMISSIVE", "SkyEmissive.Default").Put("ORBITALS", "NUM_ORBITALS", 1);
  const char* sun = "ORBITAL000";
  orbital.Put(sun, "OBJECT", SESSION_ASSET_SUN).Put_Float(sun, "SCALE", 1.0f).Put_Float(sun, "STARTANGLE", 0.25f);
  orbital.Put_Float(sun, "RX", 0.1f).Put_Float(sun, "RZ", 0.0f).Put_Float(sun, "DISTANCE", 4000.0f);
  orbital.Put_Float(sun, "ORBITSPERHOUR", 0.01f).Put_Float(sun, "PHASEPERHOUR", 0.0f).Put(sun, "EMITS_LIGHT", 1);
  orbital.Put(sun, "LIGHTINTENSITY", SESSION_SUN_LIGHT_CURVE).Put(sun, "SKYINTENSITY", SESSION_SUN_SKY_CURVE);
  orbital.Put(sun, "FORCE_VISIBLE", 1);
  // The sector's light rig: the sun's key light, a cool fill from the side away from the sun, a light
  // from the camera that shows what the player looks at, and an ambient floor, so that a ship reads
  // from every side and at every distance the radar shows it, not only where the sun falls on it.
  const struct {
    const char* Prefix;
    float R, G, B, I;
  } rig[] = {{"KEY", 1.0f, 0.95f, 0.85f, 1.0f},
             {"RKEY", 0.30f, 0.35f, 0.45f, 1.0f},
             {"CAMERA", 0.45f, 0.45f, 0.50f, 1.0f},
             {"AMBIENT", 0.20f, 0.20f, 0.24f, 1.0f}};
  for (const auto& l : rig) {
    const std::string p = l.Prefix;
    orbital.Put_Float("LIGHTS", p + "R", l.R).Put_Float("LIGHTS", p + "G", l.G).Put_Float("LIGHTS", p + "B", l.B);
    orbital.Put_Float("LIGHTS", p + "I", l.I);
  }
  Add_Ini_File(set, "orbital0001.ini", orbital);
  set.Add("splines.wsd", Spline_File());

  IniText land;
  land.Put("GENERAL", "HASSEA", 0);
  land.Put("LAND", "COLOR_MAP", "land0001.tga").Put("LAND", "DETAIL_MAP", "land_detail.tga").Put_Float("LAND", "DETAIL_SCALE", 8.0f);
  land.Put("LAND", "FLIP_TGA", 0).Put("LAND", "Patch_Grid_Width", 8).Put("LAND", "LIGHTMAP_CHUNK", 16);
  // A hill 1200 high in the middle of a square 16,000 across (250 a cell), large beside the ships.
  land.Put("HEIGHTMAP", "HEIGHT_MAP", "land0001.pgm").Put_Float("HEIGHTMAP", "HSCALE", 16000.0f).Put_Float("HEIGHTMAP", "VSCALE", 1200.0f);
  land.Put("HEIGHTMAP", "WRAPPING", 0).Put("HEIGHTMAP", "FLIP_PGM", 0);
  Add_Ini_File(set, "land0001.ini", land);
  set.Add("land0001.pgm", Height_Map());
  set.Add("land0001.tga", Encode_Targa(Gradient(SESSION_LAND_SIZE, {40, 90, 40, 255}, {150, 130, 90, 255}), false));
  set.Add("land_detail.tga", Encode_Targa(Gradient(32, {110, 110, 110, 255}, {150, 150, 150, 255}), false));

  // The gas giant of sector 1: its cloud layer drifts by this wind (units per second).
  IniText gas;
  gas.Put_Float("GENERAL", "WINDX", 0.02f).Put_Float("GENERAL", "WINDY", 0.01f).Put_Float("GENERAL", "WINDZ", 0.0f);
  Add_Ini_File(set, "gas0001.ini", gas);
}

void Add_Asset_Tables(SampleSet& set) {
  std::vector<Q3DModel> models;
  models.push_back(Backdrop(SESSION_SKY_SPACE, {20, 20, 45}));
  models.push_back(Backdrop(SESSION_SKY_PLANET, {90, 130, 190}));
  models.push_back(Backdrop(SESSION_SKY_GAS, {160, 110, 70}));
  models.push_back(Sun());
  models.push_back(Ship());
  models.push_back(Station());
  models.push_back(Glow(SESSION_THRUSTER_MODEL, {120, 170, 255}, 1.5f));
  models.push_back(Glow(SESSION_EFFECT_MODEL, {255, 200, 90}, 8.0f));
  // The creature damage look of "blood.ini" (every damage step's default model), sized by the object.
  models.push_back(Glow(SESSION_DAMAGE_MODEL, {255, 70, 30}, 1.0f));
  set.Add(SKY_TEXTURE, Encode_Targa(Star_Field(128), false));

  IniText basset, cbasset, sbasset;
  for (const SessionAsset& a : Session_Assets()) {
    const std::string section = Numbered("BASE-%d", a.Id);
    basset.Put(section, "FILE", a.Model + ".q3d").Put(section, "NAME", a.Model);
    cbasset.Put_Float(section, "Radius", a.Radius).Put_Float(section, "RadiusAdjust", 0.0f);
    sbasset.Put(section, "CollisionRep", a.Model);
    const Q3DModel* model = nullptr;
    for (const Q3DModel& m : models)
      if (m.Name == a.Model) model = &m;
    if (model == nullptr) return set.Fail("base asset " + std::to_string(a.Id) + " names no session model " + a.Model);
    // Both mount forms: the lego table's named sections and the carried parts' numbered keys, each
    // with the bone's index in the model's own tree.
    for (size_t m = 0; m < a.Mounts.size(); ++m) {
      const int bone = model->Tree.Find(a.Mounts[m]);
      if (bone < 1) return set.Fail("base asset " + std::to_string(a.Id) + ": its model has no bone " + a.Mounts[m]);
      const std::string mount = section + "/" + Numbered("Mount%02d", int(m));
      cbasset.Put(mount, "BoneName", a.Mounts[m]).Put(mount, "BoneIndex", bone);
      const Vec3 t = model->Tree.Pivots[size_t(bone)].Translation;
      char value[160];
      std::snprintf(value, sizeof value, "%d 1,0,0,%g,0,1,0,%g,0,0,1,%g 1 0", bone, double(t.x), double(t.y), double(t.z));
      cbasset.Put(section, Numbered("Mount%d", int(m)), value);
    }
  }
  basset.Put(Numbered("BASE-%d", SESSION_ASSET_BEAM), "Width", "0.5");
  basset.Put_Floats(Numbered("BASE-%d", SESSION_ASSET_BEAM), "Color", {0.4f, 0.8f, 1.0f});
  // The ship's render-state track starts with its model's state on (state 0 of list 0).
  basset.Put(Numbered("BASE-%d", SESSION_ASSET_SHIP_TRACK), "RSLID", 0).Put(Numbered("BASE-%d", SESSION_ASSET_SHIP_TRACK), "RSID", 0);
  // Each sample item's icon is a base asset of the item's own number (a template names its icon so).
  for (const SessionItem& item : Session_Items()) basset.Put(Numbered("BASE-%d", item.Id), "Icon", item.Icon);
  Add_Ini_File(set, "basset.ini", basset);
  Add_Ini_File(set, "cbasset.ini", cbasset);
  Add_Ini_File(set, "sbasset.ini", sbasset);
  for (const Q3DModel& m : models) Add_Model_File(set, m);

  // One effect: the glow shown on an object for a second.
  IniText effect;
  const std::string e = Numbered("EFFECT-%d", SESSION_EFFECT_ID);
  effect.Put(e, "EffectClass", "RObjEffect").Put_Float(e, "Duration", 1.0f).Put(e, "BaseAssetID", SESSION_ASSET_EFFECT);
  const std::string endless = Numbered("EFFECT-%d", SESSION_EFFECT_ENDLESS_ID);
  effect.Put(endless, "EffectClass", "RObjEffect").Put(endless, "Duration", "INFINITE");
  effect.Put_Float(endless, "CycleTime", 0.5f).Put(endless, "BaseAssetID", SESSION_ASSET_EFFECT);
  const std::string beam = Numbered("EFFECT-%d", SESSION_EFFECT_BEAM_ID);
  effect.Put(beam, "EffectClass", "LineEffect").Put_Float(beam, "Duration", 2.0f);
  effect.Put_Float(beam, "GrowTime", 0.25f).Put(beam, "BaseAssetID", SESSION_ASSET_BEAM);
  const std::string chain = Numbered("EFFECT-%d", SESSION_EFFECT_CHAIN_ID);
  effect.Put(chain, "EffectClass", "RObjEffect").Put_Float(chain, "Duration", 0.5f);
  effect.Put(chain, "BaseAssetID", SESSION_ASSET_EFFECT).Put(chain, "NextLinkID", SESSION_EFFECT_ID);
  // The takeoff camera's glow (368) on the ship for the length of the sequence; the landing camera's
  // (362) is the glow above.
  const std::string takeoff = Numbered("EFFECT-%d", 368);
  effect.Put(takeoff, "EffectClass", "RObjEffect").Put_Float(takeoff, "Duration", 4.0f);
  effect.Put(takeoff, "BaseAssetID", SESSION_ASSET_EFFECT);
  // The teleport of a rescue arrival: the glow on the ship standing in the hangar.
  const std::string teleport = Numbered("EFFECT-%d", SESSION_TELEPORT_EFFECT_ID);
  effect.Put(teleport, "EffectClass", "RObjEffect").Put_Float(teleport, "Duration", 1.0f);
  effect.Put(teleport, "BaseAssetID", SESSION_ASSET_EFFECT);
  // A ship's warp: the glow of the drive starting (443) and of the ship in warp (710), each until the
  // ship's next warp state stops it.
  for (int warp : {443, 710}) {
    const std::string w = Numbered("EFFECT-%d", warp);
    effect.Put(w, "EffectClass", "RObjEffect").Put(w, "Duration", "INFINITE");
    effect.Put_Float(w, "CycleTime", 0.5f).Put(w, "BaseAssetID", SESSION_ASSET_EFFECT);
  }
  Add_Ini_File(set, "effect.ini", effect);

  // Damage of ships without a blood type of their own: a hurt hull crackles while it is damaged and
  // shows sparks of its damage model, a tenth of the object's size.
  IniText blood;
  for (const char* section : {"Blood0", "Blood1"}) {
    blood.Put_Float(section, "Scale", 0.1f).Put(section, "LoopingSound", SESSION_DAMAGE_LOOP_SOUND);
  }
  Add_Ini_File(set, "blood.ini", blood);

  // The session's music: one wandering theme (the music pad) for every race and level, which fades in
  // over a second and out over five (a docking fades it out faster).
  IniText music;
  music.Put_Float("Global", "WanderFadeIn", 1.0f).Put_Float("Global", "WanderFadeOut", 5.0f);
  music.Put_Float("Global", "SilenceMin", 5.0f).Put_Float("Global", "SilenceMax", 10.0f);
  music.Put("MusicTheme-001", "Type", "Wander").Put("MusicTheme-001", "Race", "Other");
  music.Put("MusicTheme-001", "ComponentCount", 1).Put("MusicTheme-001", "Component-00", SESSION_MUSIC_FILE);
  music.Put_Float("MusicTheme-001", "FadeIn-00", 1.0f);
  Add_Ini_File(set, "music.ini", music);

  // Two kinds of projected damage mark.
  IniText decals;
  decals.Put_Float("Decal000", "BaseSize", 4.0f).Put("Decal000", "Texture", "dmg_scorch.tga").Put("Decal000", "Lighting", 1);
  decals.Put_Float("Decal001", "BaseSize", 2.0f).Put("Decal001", "Texture", "dmg_hole.tga").Put("Decal001", "Lighting", 0);
  Add_Ini_File(set, "proj_dec.ini", decals);
  set.Add("dmg_scorch.tga", Encode_Targa(Soft_Dot(32), true));
  set.Add("dmg_hole.tga", Encode_Targa(Soft_Dot(16), true));

  // One render-state list: the ship's model as its first state.
  IniText rs;
  rs.Put("0\\STATE0", "TYPE", "object").Put("0\\STATE0", "ID", 0);
  rs.Put("0\\STATE0", "OBJECT", SESSION_SHIP_MODEL).Put("0\\STATE0", "FILE", std::string(SESSION_SHIP_MODEL) + ".q3d");
  Add_Ini_File(set, "rs.ini", rs);
}

// "missing": what the client shows for a base asset it cannot make, a magenta box that cannot be
// overlooked.
Q3DModel Missing() {
  Q3DModel model;
  model.Name = "missing";
  model.Tree = Q3DTree(model.Name);
  Q3DMesh box = Coloured(Make_Box({0, 0, 0}, {4, 4, 4}), "box", {255, 0, 255}, "missing");
  box.Materials[0].Emissive = {255, 0, 255};
  model.Add_Part(box);
  return model;
}

// The loading screen's texts on the galaxy model, its two markers and its route line.
void Add_Loading_Screen(SampleSet& set) {
  Add_Model_File(set, Glow("map_select", {60, 255, 90}, 14));
  Add_Model_File(set, Glow("map_from", {80, 140, 255}, 10));
  IniText fc;
  const char* texts[][2] = {{"Source_Text_map_load00", "text00"},
                            {"Dest_Text_map_load00", "text01"},
                            {"Loading_Text_map_load00", ""}};
  for (int i = 0; i < 3; ++i) {
    const std::string s = "STR-" + std::to_string(i);
    fc.Put(s, "StringID", texts[i][0]).Put(s, "String0", "-").Put(s, "FontType", "space8").Put(s, "Color", "WHITE");
    fc.Put(s, "RenderObj", "map_load00");
    if (texts[i][1][0] != '\0') fc.Put(s, "Attach", texts[i][1]);
  }
  Add_Ini_File(set, "fc_map_load00.ini", fc);
  IniText line;
  line.Put("SectorLoadLine", "Width", "3.0").Put("SectorLoadLine", "Texture", "glow.tga");
  line.Put("SectorLoadLine", "Opacity", "1.0").Put("SectorLoadLine", "SubDivs", "0");
  Put_Galaxy_Map_Settings(line);
  Add_Ini_File(set, "galaxy_map_c.ini", line);
}

// The screen-edge radar: the icon (a quad that takes each kind's picture and the radar colour), the
// reticle's four corner pieces on bones of their names, each kind's picture (a white mark, its shape by
// kind group) and the radar's texts.
ImageRGBA Radar_Mark(int shape) {
  constexpr int SIZE = 16;
  ImageRGBA image(SIZE, SIZE, {0, 0, 0, 0});
  for (int y = 0; y < SIZE; ++y)
    for (int x = 0; x < SIZE; ++x) {
      const float dx = std::fabs(float(x) + 0.5f - SIZE / 2.0f), dy = std::fabs(float(y) + 0.5f - SIZE / 2.0f);
      bool on = false;
      if (shape == 0) on = dx + dy <= 7.0f && dx + dy >= 4.0f;                         // ships: a diamond
      else if (shape == 1) on = std::hypot(dx, dy) <= 7.0f && std::hypot(dx, dy) >= 4.5f;  // places: a ring
      else on = dx <= 6.5f && dy <= 6.5f && (dx >= 4.0f || dy >= 4.0f);                  // things: a square
      if (on) image.At(x, y) = {255, 255, 255, 255};
    }
  return image;
}

Q3DModel Gutter_Icon() {
  Q3DModel model;
  model.Name = "gutter_icon";
  model.Tree = Q3DTree(model.Name);
  Q3DMesh quad = Coloured(Make_Quad(0, 0, 12, 12), "icon", {0, 0, 0}, "icon");
  quad.Materials[0].Ambient = {0, 0, 0};
  quad.Materials[0].Emissive = {255, 255, 255};
  quad.Textures = {"g_dead.tga"};
  quad.Shaders = {Q3DShader::Alpha_Blend(true)};
  model.Add_Part(quad);
  return model;
}

Q3DModel Reticle() {
  Q3DModel model;
  model.Name = "hud01a";
  model.Tree = Q3DTree(model.Name);
  // Each corner an L of two bars meeting at the bone, opening towards the object. The reticle marks
  // space under the windows: flat in the screen's plane like them and writing no depth, so that a
  // window drawn after it covers it (a solid mark in front of the plane would show through every window).
  const char* names[4] = {"UL", "UR", "BR", "BL"};
  const float sx[4] = {-1, 1, 1, -1}, sy[4] = {1, 1, -1, -1};
  Q3DShader mark = Q3DShader::Opaque(false);
  mark.DepthMask = 0;
  for (int i = 0; i < 4; ++i) {
    Q3DMesh across = Make_Quad(-sx[i] * 3.0f, 0, 8, 2);
    across.Append(Make_Quad(0, -sy[i] * 3.0f, 2, 8));
    Q3DMesh corner = Coloured(across, names[i], {0, 0, 0}, "corner");
    corner.Materials[0].Ambient = {0, 0, 0};
    corner.Materials[0].Emissive = {255, 255, 255};
    corner.Shaders = {mark};
    model.Add_Part(corner);
  }
  return model;
}

void Add_Radar(SampleSet& set) {
  Add_Model_File(set, Gutter_Icon());
  Add_Model_File(set, Reticle());
  const struct {
    const char* File;
    int Shape;
  } marks[] = {{"g_npc.tga", 0},    {"g_pc.tga", 0},    {"g_cap.tga", 0},     {"g_planet.tga", 1}, {"g_item.tga", 2},
               {"g_misile.tga", 0}, {"g_nebula.tga", 1}, {"g_gate.tga", 1},   {"g_sbase.tga", 1},  {"g_build.tga", 1},
               {"g_dead.tga", 2},   {"g_mine.tga", 2},   {"g_resrce.tga", 2}, {"g_drone.tga", 0},  {"g_deco.tga", 2}};
  for (const auto& mark : marks) set.Add(mark.File, Encode_Targa(Radar_Mark(mark.Shape), true));
  IniText fc;
  const char* texts[] = {"RADAR_NAME",    "RADAR_DIST",    "RADAR_GROUP",   "RADAR_PLAYER",
                         "RADAR_OBJECT",  "RADAR_JUMPSTART", "STARMAP_X_POS", "STARMAP_Y_POS",
                         "STARMAP_Z_POS", "GALAXY_MAP_SYSTEM_NAME", "GALAXY_MAP_SECTOR_NAME"};
  for (int i = 0; i < 11; ++i) {
    const std::string s = "STR-" + std::to_string(i);
    // A system's name on the galaxy map in the large font: its scale in "galaxy_map_c.ini" draws it at
    // the font's own size when the map shows a system's view.
    const char* font = std::string(texts[i]) == "GALAXY_MAP_SYSTEM_NAME" ? "space12" : "space6";
    fc.Put(s, "StringID", texts[i]).Put(s, "String0", "-").Put(s, "FontType", font).Put(s, "Color", "WHITE");
  }
  Add_Ini_File(set, "fc_radar.ini", fc);
}

void Add_Places(SampleSet& set) {
  Add_Model_File(set, Missing());
  Add_Radar(set);
  Add_Model_File(set, Map_Load());
  Add_Loading_Screen(set);
  Add_Model_File(set, Room());
  Add_Model_File(set, Main_Deck());
  for (const Q3DModel& prop : Room_Props()) Add_Model_File(set, prop);
  int ship_pivot = 0;
  Add_Model_File(set, Hangar(&ship_pivot));
  for (const Q3DRawAnim& anim : Hangar_Anims(ship_pivot)) {
    ByteVector bytes;
    std::string error;
    const bool ok = Encode_Anim(anim, bytes, &error);
    Add_Chunk_File(set, anim.Name + ".q3d", ok, std::move(bytes), error);
  }
  // The starbase's screen texts: the pointer's text and the name tags over players and characters. They
  // float over the room's walls and figures, whatever their colour: a black shadow keeps their letters
  // apart from it.
  IniText sbase;
  const char* sbase_texts[] = {"MouseText_SBASE", "NameText_SBASE", "NPCText_SBASE"};
  for (int i = 0; i < 3; ++i) {
    const std::string s = "STR-" + std::to_string(i);
    sbase.Put(s, "StringID", sbase_texts[i]).Put(s, "String0", "-").Put(s, "FontType", "space8").Put(s, "Color", "WHITE");
    sbase.Put(s, "AltColor", "BLACK").Put(s, "EffectOn", "SHADOW").Put(s, "EffectConst", "SHADOW");
  }
  Add_Ini_File(set, "fa_sbase.ini", sbase);
}

// The cinematic cameras' paths: the station's docking point (its upper mount, approached from 400 units
// above) and the descent onto a planet.
void Add_Camera_Paths(SampleSet& set) {
  IniText dock;
  std::string station = SESSION_STATION_MODEL;
  for (char& c : station) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  dock.Put(station, "Bone", "Mount00").Put_Float(station, "SX", 0.0f).Put_Float(station, "SY", 0.0f);
  dock.Put_Float(station, "SZ", 400.0f).Put_Float(station, "Angle", 90.0f).Put_Float(station, "Radius", 1.5f);
  dock.Put_Float(station, "Speed", 0.1f).Put_Float(station, "Duration", 4.0f);
  dock.Put_Float(station, "EnterLead", 300.0f).Put_Float(station, "ExitLead", 300.0f);
  Add_Ini_File(set, "dock.ini", dock);

  IniText landing;
  for (const char* section : {"Default", "-1"}) {
    landing.Put_Float(section, "SX", -1000.0f).Put_Float(section, "SY", -1000.0f).Put_Float(section, "SZ", 5000.0f);
    landing.Put_Float(section, "UX", 0.0f).Put_Float(section, "UY", 0.0f).Put_Float(section, "UZ", 1.0f);
    landing.Put_Float(section, "SpeedForward", 100.0f).Put_Float(section, "SpeedDown", 100.0f);
  }
  Add_Ini_File(set, "landingpattern.ini", landing);
}

void Add_Tables(SampleSet& set) {
  // Skills: three, one per category, each with its levels, ranges and the templates' highest levels.
  IniText skills;
  const char* names[] = {"Beam Weapons", "Negotiate", "Navigation"};
  const char* categories[] = {"Combat", "Trade", "Explore"};
  const char* templates[] = {"Enforcer", "Tradesman", "Scout", "Defender", "Seeker", "Explorer", "Warrior", "Privateer", "Sentinel"};
  for (int i = 0; i < 3; ++i) {
    skills.Put("All Skills", std::to_string(i), names[i]);
    skills.Put(names[i], "Icon", "skill_.tga").Put(names[i], "Category", categories[i]);
    skills.Put(names[i], "Description", std::string("The art of ") + names[i] + ".").Put(names[i], "Selectable", 1);
    for (int d = 1; d <= 3; ++d) skills.Put(names[i], Numbered("Desc_%d", d), "Level " + std::to_string(d) + " of " + names[i] + ".");
    skills.Put(names[i], "Range", "1000, 1500, 2000");
    for (int t = 0; t < 9; ++t) skills.Put(names[i], templates[t], 1 + (t + i) % 9);
  }
  Add_Ini_File(set, "cskill_t.ini", skills);
  IniText skills_ex;
  skills_ex.Put("Navigation", "Description", "Finding the way between the stars.");
  Add_Ini_File(set, "cskill_ex_t.ini", skills_ex);
  set.Add("skill_.tga", Encode_Targa(Item_Icon({180, 180, 60, 255}), false));

  IniText abilities;
  abilities.Put("Activated Abilities", "0", "Focused Beam").Put("Passive Abilities", "1", "Haggle");
  abilities.Put("Focused Beam", "Skill", "Beam Weapons").Put("Focused Beam", "MinLevel", 1).Put_Floats("Focused Beam", "Color", {1.0f, 0.4f, 0.2f});
  abilities.Put_Float("Focused Beam", "Cost", 10.0f).Put("Focused Beam", "Desc", "A narrow beam of more power.");
  abilities.Put("Haggle", "Skill", "Negotiate").Put("Haggle", "MinLevel", 2).Put_Float("Haggle", "Cost", 0.0f);
  abilities.Put("Haggle", "Desc", "Better prices.");
  for (int l = 1; l <= 3; ++l) abilities.Put_Floats("AbilityColors", Numbered("Level_%d", l), {0.3f * float(l), 0.8f, 1.0f - 0.2f * float(l)});
  Add_Ini_File(set, "cskill_ability_t.ini", abilities);
  IniText abilities_ex;
  abilities_ex.Put("Haggle", "Desc", "Better prices at every vendor.");
  Add_Ini_File(set, "cskill_ability_ex_t.ini", abilities_ex);

  IniText actions;
  const char* action_names[] = {"Attack", "Dock", "Trade"};
  for (int i = 0; i < 3; ++i) {
    const std::string section = Numbered("Action%04d", i);
    const std::string texture = Numbered("act_%02d.tga", i);
    actions.Put(section, "Texture", texture).Put(section, "ToolTip", action_names[i]).Put(section, "UserData", i + 1).Put(section, "Group", i);
    set.Add(texture, Encode_Targa(Item_Icon({uint8_t(80 + 60 * i), 120, uint8_t(200 - 60 * i), 255}), false));
  }
  Add_Ini_File(set, "action.ini", actions);

  IniText factions;
  factions.Put("FACTION_TERRAN", "Name", "Terran Alliance").Put("FACTION_TERRAN", "Description", "The settled worlds of Sol.");
  factions.Put("FACTION_TRADERS", "Name", "Free Traders").Put("FACTION_TRADERS", "Description", "Merchants of every race.");
  Add_Ini_File(set, "cfaction_t.ini", factions);

  // The radar's colours of each standing: the target pulses towards white, the rest blink softly.
  IniText gutter;
  struct Standing {
    const char* Name;
    const char* Color;
    const char* Dim;
  };
  const Standing standings[] = {
      {"Neutral", "0.7,0.7,0.7", "0.5,0.5,0.5"}, {"Attacking", "1,0.1,0.1", "0.7,0,0"},
      {"Group", "0.2,0.4,1", "0.1,0.3,0.8"},      {"Player", "0.2,0.9,0.9", "0.1,0.7,0.7"},
      {"KOS", "1,0.3,0", "0.8,0.2,0"},            {"Shun", "0.9,0.8,0.1", "0.7,0.6,0.1"},
      {"Friendly", "0.2,1,0.2", "0.1,0.8,0.1"},   {"Adore", "0.8,0.3,1", "0.6,0.2,0.8"},
  };
  for (const Standing& s : standings) {
    gutter.Put(s.Name, "Target1", s.Color).Put(s.Name, "Target2", "1,1,1");
    gutter.Put(s.Name, "Mouse1", s.Color).Put(s.Name, "Mouse2", "1,1,0.6");
    gutter.Put(s.Name, "NotTarget1", s.Color).Put(s.Name, "NotTarget2", s.Dim);
    gutter.Put(s.Name, "JumpStart1", s.Color).Put(s.Name, "JumpStart2", "1,0.6,0");
  }
  Add_Ini_File(set, "gutter_color.ini", gutter);

  // The lights of the sample bar (race 0, lounge, variant 1): a warm light over the bar and a cool one
  // over the tables, on the room model's two light bones.
  IniText starbase_lights;
  // One light of a room: its colour, its ambient share, its strength and the distances it fades between.
  const auto light = [&](const char* room, int i, const char* rgb, const char* ambient, const char* intensity,
                         const char* near_distance, const char* far_distance) {
    const std::string n = std::to_string(i);
    starbase_lights.Put(room, "LightRGB" + n, rgb).Put(room, "AmbientRGB" + n, ambient);
    starbase_lights.Put(room, "Intensity" + n, intensity).Put(room, "Near" + n, near_distance).Put(room, "Far" + n, far_distance);
  };
  const char* lounge = "STARBASE-0-3-1";
  light(lounge, 0, "1.000000,0.850000,0.600000", "0.100000,0.080000,0.050000", "1.200000", "10.000000", "60.000000");
  light(lounge, 1, "0.600000,0.700000,1.000000", "0.050000,0.050000,0.080000", "1.000000", "10.000000", "60.000000");
  starbase_lights.Put(lounge, "Ambient", "0.250000,0.230000,0.220000").Put(lounge, "Fill", "0.600000");
  // The hangar (room 0): two warm work lights that reach across it, the ship's near side lit as brightly
  // as the floor it stands on.
  const char* hangar = "STARBASE-0-0-1";
  light(hangar, 0, "1.000000,0.880000,0.700000", "0.100000,0.090000,0.080000", "1.400000", "20.000000", "140.000000");
  light(hangar, 1, "1.000000,0.900000,0.750000", "0.050000,0.050000,0.050000", "1.000000", "10.000000", "100.000000");
  starbase_lights.Put(hangar, "Ambient", "0.300000,0.290000,0.280000").Put(hangar, "Fill", "0.600000");
  // The main deck (room 1): two even white lights over the hall.
  const char* main_deck = "STARBASE-0-1-1";
  light(main_deck, 0, "1.000000,0.950000,0.900000", "0.080000,0.080000,0.080000", "1.000000", "10.000000", "80.000000");
  light(main_deck, 1, "0.900000,0.950000,1.000000", "0.080000,0.080000,0.080000", "1.000000", "10.000000", "80.000000");
  starbase_lights.Put(main_deck, "Ambient", "0.280000,0.280000,0.280000").Put(main_deck, "Fill", "0.600000");
  Add_Ini_File(set, "starbase_lights.ini", starbase_lights);
}

void Add_Items(SampleSet& set) {
  IniText items;
  for (const SessionItem& item : Session_Items()) {
    const std::string section = Numbered("ITEM-%d", item.Id);
    items.Put(section, "Info", item.Info).Put(section, "Icon", item.Icon);
    set.Add(item.Icon, Encode_Targa(Stack_Icon({item.Colour[0], item.Colour[1], item.Colour[2], 255}), false));
  }
  Add_Ini_File(set, SESSION_ITEMS_FILE, items);
}

}  // namespace

const std::vector<SessionAsset>& Session_Assets() {
  static const std::vector<SessionAsset> assets = {
      {SESSION_ASSET_SKY_SPACE, SESSION_SKY_SPACE, 5000.0f, {}},
      {SESSION_ASSET_SKY_PLANET, SESSION_SKY_PLANET, 5000.0f, {}},
      {SESSION_ASSET_SKY_GAS, SESSION_SKY_GAS, 5000.0f, {}},
      {SESSION_ASSET_SUN, SESSION_SUN_MODEL, 60.0f, {}},
      {SESSION_ASSET_SHIP, SESSION_SHIP_MODEL, 32.0f, {"Mount00", "~FL", "~FR", "~BL", "~BR"}},
      {SESSION_ASSET_STATION, SESSION_STATION_MODEL, 160.0f, {"Mount00", "Mount01"}},
      {1559, SESSION_THRUSTER_MODEL, 1.5f, {}},
      {1560, SESSION_THRUSTER_MODEL, 1.5f, {}},
      {1855, SESSION_THRUSTER_MODEL, 1.5f, {}},
      {SESSION_ASSET_EFFECT, SESSION_EFFECT_MODEL, 8.0f, {}},
  };
  return assets;
}

const std::vector<SessionItem>& Session_Items() {
  // Field 1 is the item's name (text), 0 its mass (float), 2 its level (integer).
  static const std::vector<SessionItem> items = {
      {1001, "1:Pulse Laser^0:2.5^2:1", "im_laser.tga", {230, 80, 60}},
      {1002, "1:Light Shield^0:4.0^2:1", "im_shield.tga", {80, 160, 230}},
      {1003, "1:Iron Ore^0:1.0^2:0", "im_ore.tga", {150, 120, 90}},
  };
  return items;
}

const std::vector<RequiredModel>& Session_Models() {
  static const std::vector<RequiredModel> models = [] {
    std::vector<RequiredModel> list;
    for (const SessionAsset& a : Session_Assets()) {
      bool seen = false;
      for (const RequiredModel& m : list) seen = seen || m.File == a.Model + ".q3d";
      if (!seen) list.push_back({a.Model + ".q3d", a.Mounts});
    }
    list.push_back({"missing.q3d", {}});
    list.push_back({"gutter_icon.q3d", {}});
    list.push_back({"hud01a.q3d", {"UL", "UR", "BR", "BL"}});
    list.push_back({"map_load00.q3d", Map_Systems()});
    std::vector<std::string> room = {"root", "door_forward", "cam_door_fd_in", "cam_door_fd_out", "camera_3rd", "camera_leave", "safe_spot", "bar", "table00"};
    for (const char* bone : {"door_right", "cam_door_rt_out", "cam_door_rt_in"}) room.push_back(bone);
    for (int i = 0; i < 5; ++i) room.push_back(Numbered("Spawn%02d", i));
    for (int i = 0; i < ROOM_AVATARS; ++i) room.push_back(Numbered("avatar%02d", i));
    for (int i = 0; i < ROOM_TERMINALS; ++i) {
      room.push_back(Numbered("terminal%02d", i));
      room.push_back(Numbered("cam_terminal%02d", i));
    }
    for (int i = 0; i < ROOM_LIGHTS; ++i) room.push_back(Numbered("D_LIGHT%02d", i));
    list.push_back({std::string(SESSION_ROOM_MODEL) + ".q3d", room});
    std::vector<std::string> hangar = {"root",         "ship",         "camera_3rd",      "camera_leave", "safe_spot",
                                       "door_forward", "cam_door_fd_out", "cam_door_fd_in", "D_LIGHT00",    "D_LIGHT01"};
    for (int i = 0; i < 5; ++i) hangar.push_back(Numbered("Spawn%02d", i));
    list.push_back({std::string(SESSION_HANGAR_MODEL) + ".q3d", hangar});
    list.push_back({std::string(SESSION_MOVIE_RIG_MODEL) + ".q3d", {"camera", "Ship"}});
    std::vector<std::string> main_deck = {"root", "camera_3rd", "camera_leave", "safe_spot"};
    for (const auto& door : MAIN_DECK_DOORS) main_deck.insert(main_deck.end(), door, door + 3);
    for (int i = 0; i < 5; ++i) main_deck.push_back(Numbered("Spawn%02d", i));
    for (int i = 0; i < ROOM_LIGHTS; ++i) main_deck.push_back(Numbered("D_LIGHT%02d", i));
    list.push_back({std::string(SESSION_MAIN_DECK_MODEL) + ".q3d", main_deck});
    for (const char* prop : {SESSION_ROOM_BAR, SESSION_ROOM_TABLE, SESSION_ROOM_PLUG, SESSION_MAIN_DECK_PLUG})
      list.push_back({std::string(prop) + ".q3d", {}});
    list.push_back({"tsi26a.q3d", {"tl", "br", "back_tl", "back_br"}});
    list.push_back({"TSI14A.q3d", {}});
    list.push_back({"TSI05C.q3d", {"value"}});
    list.push_back({"m_pc.q3d", {}});
    for (const char* slider : {"slider_vert.q3d", "slider_up.q3d", "slider_dn.q3d"}) list.push_back({slider, {}});
    for (const std::string& bridge : Bridge_Models()) list.push_back({bridge + ".q3d", Bridge_Bones()});
    return list;
  }();
  return models;
}

bool Build_Session_Set(const SampleOptions& options, SampleSet& set) {
  Add_Sector(set);
  if (set.Ok()) Add_Asset_Tables(set);
  if (set.Ok()) Add_Places(set);
  if (set.Ok()) Add_Tables(set);
  if (set.Ok()) Add_Camera_Paths(set);
  if (set.Ok()) Add_Items(set);
  if (set.Ok()) Add_Chat_Content(set);
  if (set.Ok()) Add_Movie_Content(set);
  if (set.Ok()) Add_Option_Content(set);
  if (set.Ok()) Add_Galaxy_Map_Content(set);
  if (set.Ok()) Add_Inventory_Content(options, set);
  if (set.Ok()) Add_Social_Content(set);
  if (set.Ok()) Add_Group_Content(set);
  if (set.Ok()) Add_Starmap_Content(set);
  if (set.Ok()) Add_Cockpit_Content(set);
  if (set.Ok()) Add_Hud_Bar_Content(set);
  if (set.Ok()) Add_Terminal_Content(set);
  if (set.Ok()) Add_Character_Content(set);
  if (set.Ok()) Add_Slider_Models(set);
  if (set.Ok()) Add_Control_Keys_Content(set);
  if (set.Ok()) Add_Bridge_Content(set);
  if (set.Ok()) Add_Sector_Ambience(set);
  return set.Ok();
}
