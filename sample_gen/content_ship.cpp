// The ship: hull, wing, profession-part and engine models of every race and style ("S<race><kind>
// <style><level>", Z up, X forward, about 60 long), the weapon PU43, the decal pictures and lists, the
// paint and name palettes' companions (BLACK.TGA, default.tga, the metal colours), the four ship
// screens and the poster screen.
//
// Regions: the hull's own meshes are region 0, the profession part hangs on "~01" (region 1), the wing
// on "~02" (region 2) and the engines on "~03_01", "~03_02" (region 3). Coloured meshes carry one
// material, "~s1" (primary) or "~s2" (secondary); "decal01" and "decal02" receive the decal and
// "namedecal" the name plate.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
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
constexpr char RACE_LETTER[3] = {'T', 'O', 'K'};
constexpr int DECAL_COUNT = 12;
const Q3DColor PRIMARY{150, 160, 180}, SECONDARY{60, 70, 90};

// "S<race><kind><style digit><level digit>" at the first level.
std::string Part_Name(int race, char kind, int style_digit) {
  char name[16];
  std::snprintf(name, sizeof name, "S%c%c%d1", RACE_LETTER[race], kind, style_digit);
  return name;
}

std::string Numbered(const char* format, int n) {
  char text[32];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

const Quat ALONG_X = Axis_Angle({0, 1, 0}, PI / 2);

// The parts are drawn nose along +X, about 40 long, then made half as large again and turned together
// so that the nose points along -Y: the ship screen and the poster both look at the ship from the side
// of (0.8, -0.6), the nose toward the viewer, and see its left flank (the name's and the first
// insignia's, now toward +X). The upper half of that flank is turned both to the ship screen's key
// light (from above and the nose's side) and to the poster's (from above and the camera's right).
// The ship screen's camera starts far off (about 200 units), so a ship of this size shows its name
// and insignia at a size that reads.
constexpr float SHIP_SCALE = 1.5f;
const Quat NOSE_TURN = Axis_Angle({0, 0, 1}, -0.5f * PI);
Q3DModel Placed(Q3DModel model) {
  for (Q3DMesh& m : model.Meshes) {
    for (Vec3& p : m.Positions) p = p * SHIP_SCALE;
    m = Transformed(std::move(m), NOSE_TURN, {});
  }
  for (size_t i = 1; i < model.Tree.Pivots.size(); ++i)
    model.Tree.Pivots[i].Translation = Rotate(NOSE_TURN, model.Tree.Pivots[i].Translation * SHIP_SCALE);
  model.Bounds.Centre = Rotate(NOSE_TURN, model.Bounds.Centre * SHIP_SCALE);
  model.Bounds.Extent = model.Bounds.Extent * SHIP_SCALE;
  return model;
}
constexpr const char* PLATE_TEXTURE = "hull_plate.tga";

// A coloured ship mesh: one "~s1" or "~s2" material, the plating on stage 0 and the hull reflection
// base on stage 1 with coordinates of its own.
Q3DMesh Painted(Q3DMesh mesh, const std::string& name, bool primary) {
  mesh = Coloured(std::move(mesh), name, primary ? PRIMARY : SECONDARY, primary ? "~s1" : "~s2");
  mesh.Textures = {PLATE_TEXTURE};
  mesh.Shaders = {Q3DShader::Opaque(true)};
  mesh.Stage1Texture = "env_hull.tga";
  mesh.Stage1UVs = mesh.UVs;
  return mesh;
}

// The block hull: a box along X whose two upper edges are bevelled by `bevel`, so that it has an
// upper flank at 45 degrees on each side, as the rounded hulls do, for the name.
Q3DMesh Bevelled_Box(float length, float width, float height, float bevel) {
  const float hx = length / 2, hy = width / 2, hz = height / 2;
  // The section, counter-clockwise seen from the nose (+X): y to the right, z up.
  const Vec2 section[6] = {{-hy, -hz}, {hy, -hz}, {hy, hz - bevel}, {hy - bevel, hz}, {-hy + bevel, hz}, {-hy, hz - bevel}};
  Q3DMesh m;
  auto vertex = [&m](Vec3 p, Vec3 n, Vec2 uv) {
    m.Positions.push_back(p);
    m.Normals.push_back(n);
    m.UVs.push_back(uv);
    return uint32_t(m.Positions.size() - 1);
  };
  for (int i = 0; i < 6; ++i) {
    const Vec2 a = section[i], b = section[(i + 1) % 6];
    const Vec3 n = Normalized({0, b.y - a.y, -(b.x - a.x)});
    const uint32_t first = vertex({-hx, a.x, a.y}, n, {0, 1});
    vertex({-hx, b.x, b.y}, n, {1, 1});
    vertex({hx, b.x, b.y}, n, {1, 0});
    vertex({hx, a.x, a.y}, n, {0, 0});
    m.Triangles.push_back({first, first + 1, first + 2, 0});
    m.Triangles.push_back({first, first + 2, first + 3, 0});
  }
  for (const float end : {hx, -hx}) {
    const Vec3 n{end > 0 ? 1.0f : -1.0f, 0, 0};
    const auto first = uint32_t(m.Positions.size());
    for (const Vec2& p : section) vertex({end, p.x, p.y}, n, {p.x / width + 0.5f, 0.5f - p.y / height});
    for (uint32_t i = 1; i + 1 < 6; ++i) {
      if (end > 0)
        m.Triangles.push_back({first, first + i, first + i + 1, 0});
      else
        m.Triangles.push_back({first, first + i + 1, first + i, 0});
    }
  }
  return m;
}

constexpr float HULL_HEIGHT = 7.0f, BLOCK_BEVEL = 2.4f, ROUNDED_HALF_HEIGHT = 4.0f;

// A place on the hull's left (+Y) side at x: the point and the way the hull faces there.
struct HullPoint {
  Vec3 At, Normal;
};

// The hull's left side at x where it faces `out` (a direction in the YZ plane, away from the long
// axis): the flank (out +Y) or the upper flank (out between +Y and +Z), for a hull of the style,
// length and width. On the box the upper flank is its bevel.
HullPoint Hull_Side(int style, float length, float width, float x, Vec3 out) {
  const float b = width / 2;
  if (style == 0) {
    if (out.z <= 0.0f) return {{x, b, -BLOCK_BEVEL / 2}, {0, 1, 0}};  // the middle of the upright flank
    const float bevel = BLOCK_BEVEL, h = HULL_HEIGHT / 2;
    return {{x, b - bevel / 2, h - bevel / 2}, Normalized({0, 1, 1})};
  }
  if (style == 1) {
    // The section of the ellipsoid at x, and the point on it whose section normal is `out`.
    const float a = length / 2, c = ROUNDED_HALF_HEIGHT, k = std::sqrt(std::max(0.0f, 1 - (x / a) * (x / a)));
    const float d = std::sqrt(b * b * out.y * out.y + c * c * out.z * out.z);
    const Vec3 at{x, k * b * b * out.y / d, k * c * c * out.z / d};
    return {at, Normalized({x / (a * a), at.y / (b * b), at.z / (c * c)})};
  }
  return {{x, b * out.y, b * out.z}, out};
}

// A textured quad standing just off the hull at a place of its left side, or the same place of its
// right side, facing as the hull does there, its u running to the right of a viewer who faces that
// side (from the nose back on the left side, from the tail forward on the right).
Q3DMesh Hull_Plate(Q3DMesh quad, HullPoint place, bool left) {
  if (!left) {
    place.At.y = -place.At.y;
    place.Normal.y = -place.Normal.y;
  }
  const Vec3 n = place.Normal, along{left ? -1.0f : 1.0f, 0, 0};
  const Vec3 u = Normalized(along - n * (along.x * n.x + along.y * n.y + along.z * n.z));
  return Transformed(std::move(quad), From_Columns(u, Cross(n, u), n), place.At + n * 0.05f);
}

// A decal plate on the flank.
Q3DMesh Decal_Plate(const std::string& name, const HullPoint& place, float side, bool left) {
  Q3DMesh m = Hull_Plate(Make_Quad(0, 0, side, side), place, left);
  m.Name = name;
  Q3DVertexMaterial mat;
  mat.Name = "plate";
  m.Materials.push_back(mat);
  m.Textures.push_back("default.tga");
  m.Shaders.push_back(Q3DShader::Alpha_Blend(true));
  return m;
}

// The name plate on the left side's upper flank, behind the cockpit: the name's texture holds the
// name as one line cut into four pieces stacked from the top (64 x 16 pixels each), so the plate is
// four quads one after the other from the front back, each showing its piece, four times as long as
// high. Each piece stands just off the hull where it lies and faces as the hull there does, so that
// the letters follow a rounded hull and take its light. The upper flank, 40 degrees up, faces the
// ship screen's camera (from above) and the poster's (level with the ship) and both their key lights.
constexpr float NAME_HEIGHT = 2.2f, NAME_RISE = 40.0f * PI / 180.0f;
Q3DMesh Name_Plate(int style, float length, float width, float front) {
  Q3DMesh plate;
  const float piece = 4 * NAME_HEIGHT;
  const Vec3 upper{0, std::cos(NAME_RISE), std::sin(NAME_RISE)};
  for (int i = 0; i < 4; ++i) {
    // The last piece of a long name reaches past a short hull's rounded tail: it stands in line
    // with the tail's flank, where that still faces out.
    const float x = front - piece * (float(i) + 0.5f);
    HullPoint place = Hull_Side(style, length, width, std::max(x, -0.8f * length / 2), upper);
    place.At.x = x;
    Q3DMesh quad = Make_Quad(0, 0, piece, NAME_HEIGHT);
    for (Vec2& uv : quad.UVs) uv.y = (float(i) + uv.y) / 4.0f;
    plate.Append(Hull_Plate(quad, place, true));
  }
  plate.Name = "namedecal";
  Q3DVertexMaterial mat;
  mat.Name = "plate";
  plate.Materials.push_back(mat);
  plate.Textures.push_back("BLACK.TGA");
  plate.Shaders.push_back(Q3DShader::Opaque(true));
  return plate;
}

// A hull: the body and its trim by style (0 box, 1 rounded, 2 tube), the mounts, two decal plates and
// the name plate.
Q3DModel Hull(int race, int style) {
  Q3DModel model;
  model.Name = Part_Name(race, 'H', style + 1);
  model.Tree = Q3DTree(model.Name);
  const float length = 40.0f + 4.0f * float(race), width = 10.0f + 2.0f * float(style);
  Q3DMesh body = style == 0   ? Bevelled_Box(length, width, HULL_HEIGHT, BLOCK_BEVEL)
                 : style == 1 ? Make_Ellipsoid({0, 0, 0}, {length / 2, width / 2, ROUNDED_HALF_HEIGHT}, 8, 16)
                              : Transformed(Make_Cylinder({0, 0, -length / 2}, width / 2, length, 12), ALONG_X, {});
  model.Add_Part(Painted(body, "hull", true));
  // The cockpit on top of the nose, narrow enough to leave the upper flanks free for the name.
  const float cockpit_length = 8.0f, cockpit_back = length / 2 - 3 - cockpit_length / 2;
  model.Add_Part(Painted(Make_Box({length / 2 - 3, 0, 2.5f}, {cockpit_length, width * 0.4f, 3}), "cockpit", false));
  // The insignia on the flanks' front, ahead of the wings' roots, as large as the flank allows; the
  // name on the left upper flank from the cockpit back.
  const float decal_x = length / 4 + 2.5f, decal_side = 5.0f;
  model.Add_Part(Decal_Plate("decal01", Hull_Side(style, length, width, decal_x, {0, 1, 0}), decal_side, true));
  model.Add_Part(Decal_Plate("decal02", Hull_Side(style, length, width, decal_x, {0, 1, 0}), decal_side, false));
  model.Add_Part(Name_Plate(style, length, width, cockpit_back));
  model.Tree.Add("~01", 0, {0, 0, 4.0f});
  model.Tree.Add("~02", 0, {-2.0f, 0, 0});
  model.Tree.Add("~03_01", 0, {-length / 2, width / 4, 0});
  model.Tree.Add("~03_02", 0, {-length / 2, -width / 4, 0});
  // The bounds the ship views frame, a little past the ship with its wings, engines and module: the
  // poster's view stands 2.8 bounding radii off and shows the whole ship beside the figure.
  model.HasBounds = true;
  model.Bounds = {{0, 0, 1}, {28, 28, 10}};
  return model;
}

// Wings by style: straight, swept, forward-swept. They droop from their roots toward their tips, so
// that the poster, whose camera stands level with the ship's middle, sees the top of the near wing
// (level wings showed it only their edges).
constexpr float WING_DROOP = 20.0f * PI / 180.0f;
constexpr float WING_ROOT = 4.0f;  // from the long axis

// A piece of the left (+Y) wing, or its mirror image on the right, turned down about the root.
Q3DMesh Drooped(Q3DMesh piece, bool left) {
  piece = Transformed(std::move(piece), Axis_Angle({1, 0, 0}, 0.0f), {0, -WING_ROOT, 0});
  piece = Transformed(std::move(piece), Axis_Angle({1, 0, 0}, -WING_DROOP), {0, WING_ROOT, 0});
  if (!left) piece = Transformed(std::move(piece), Axis_Angle({0, 0, 1}, PI), {});
  return piece;
}

Q3DModel Wing(int race, int style) {
  Q3DModel model;
  model.Name = Part_Name(race, 'W', style + 1);
  model.Tree = Q3DTree(model.Name);
  const float sweep = style == 0 ? 0.0f : style == 1 ? -6.0f : 6.0f, span = 14.0f + 2.0f * float(race);
  Q3DMesh wings, tips;
  for (const bool left : {true, false}) {
    // The right wing is the left one turned half round about the vertical: its sweep is mirrored too.
    const float x = left ? sweep : -sweep;
    wings.Append(Drooped(Make_Box({x, span / 2 + WING_ROOT, 0}, {10, span, 1}), left));
    tips.Append(Drooped(Make_Box({x, span + WING_ROOT, 0}, {10, 1, 2}), left));
  }
  model.Add_Part(Painted(wings, "wing", true));
  model.Add_Part(Painted(tips, "wingtip", false));
  return model;
}

// The profession part on top of the hull; the Kaldri warrior's carries two weapon mounts.
Q3DModel Profession_Part(int race, int digit) {
  Q3DModel model;
  model.Name = Part_Name(race, 'P', digit);
  model.Tree = Q3DTree(model.Name);
  Q3DMesh m = digit == 1 ? Make_Box({0, 0, 1.5f}, {12, 6, 3}) : digit == 2 ? Make_Cylinder({0, 0, 0}, 3, 4, 10) : Make_Ellipsoid({0, 0, 1.5f}, {6, 4, 2}, 6, 12);
  model.Add_Part(Painted(m, "module", false));
  model.Add_Part(Painted(Make_Box({0, 0, 3.5f + float(digit)}, {2, 2, 2}), "antenna", true));
  if (race == 2 && digit == 2) {
    model.Tree.Add("~weap_01", 0, {2, 3.5f, 2});
    model.Tree.Add("~weap_02", 0, {2, -3.5f, 2});
  }
  return model;
}

Q3DModel Engine(int race) {
  Q3DModel model;
  model.Name = Part_Name(race, 'E', 0);
  model.Tree = Q3DTree(model.Name);
  model.Add_Part(Painted(Transformed(Make_Cylinder({0, 0, -6}, 1.6f + 0.2f * float(race), 8, 10), ALONG_X, {}), "engine", true));
  model.Add_Part(Painted(Transformed(Make_Cylinder({0, 0, -7}, 1.2f, 1, 10), ALONG_X, {}), "nozzle", false));
  return model;
}

Q3DModel Weapon() {
  Q3DModel model;
  model.Name = "PU43";
  model.Tree = Q3DTree("PU43");
  model.Add_Part(Coloured(Transformed(Make_Cylinder({0, 0, 0}, 0.4f, 5, 8), ALONG_X, {}), "barrel", {120, 120, 130}, "~s1"));
  return model;
}

// Decal n (64 x 64 with alpha): a ring of n + 3 points, so every decal differs.
ByteVector Decal_Picture(int n, bool secret) {
  ImageRGBA img(64, 64, {0, 0, 0, 0});
  const int points = n + 3;
  const RGBA ink = secret ? RGBA{220, 40, 40, 255} : RGBA{static_cast<uint8_t>(60 + 15 * n), 200, static_cast<uint8_t>(240 - 15 * n), 255};
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const float dx = float(x) - 31.5f, dy = float(y) - 31.5f;
      const float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
      const float edge = 18.0f + 9.0f * std::cos(float(points) * a);
      if (r < edge) img.At(x, y) = ink;
      if (r < 6.0f) img.At(x, y) = {255, 255, 255, 255};
    }
  }
  return Encode_Targa(img, true);
}

void Add_Decals(SampleSet& set) {
  IniText list;
  for (int n = 0; n < DECAL_COUNT; ++n) {
    const std::string file = Numbered("decal%02d.tga", n), s = Numbered("Decal%04d", n);
    set.Add(file, Decal_Picture(n, false));
    list.Put(s, "File", file).Put(s, "TextureWrap", "false");
  }
  Add_Ini_File(set, "decal_textures.ini", list);
  IniText secret;
  secret.Put("Decal0000", "File", "secret00.tga").Put("Decal0000", "TextureWrap", "false");
  set.Add("secret00.tga", Decal_Picture(5, true));
  Add_Ini_File(set, "secret_decal_textures.ini", secret);
  // A swatch decal takes its material whole from a mesh: a file holding only the mesh "swatch00".
  IniText swatches;
  swatches.Put("Decal00", "Swatch", "swatch00");
  Add_Ini_File(set, "decal_swatches.ini", swatches);
  Q3DMesh swatch = Make_Quad(0, 0, 1, 1);
  swatch.Name = "swatch00";
  Q3DVertexMaterial mat;
  mat.Name = "swatch";
  mat.Diffuse = {200, 170, 60};
  mat.Specular = {255, 255, 255};
  mat.Shininess = 20.0f;
  swatch.Materials.push_back(mat);
  ByteVector bytes;
  std::string error;
  const bool ok = Encode_Mesh(swatch, bytes, &error);
  Add_Chunk_File(set, "swatch00.q3d", ok, std::move(bytes), error);

  ImageRGBA plain(64, 64, {128, 128, 128, 0});
  set.Add("default.tga", Encode_Targa(plain, true));
  // The plating is near white, so that a lit face shows its paint as the palette's swatch does; the
  // seams between the plates are a shade darker.
  ImageRGBA plates(64, 64, {248, 248, 250, 255});
  for (int i = 0; i < 64; ++i) {
    plates.At(i, 31) = plates.At(31, i) = plates.At(i, 0) = plates.At(0, i) = {185, 185, 195, 255};
  }
  set.Add(PLATE_TEXTURE, Encode_Targa(plates, false));
  set.Add("BLACK.TGA", Encode_Targa(ImageRGBA(8, 8, {0, 0, 0, 255}), false));
  IniText metals;
  const float rgb[3][3] = {{0.85f, 0.87f, 0.9f}, {0.8f, 0.5f, 0.2f}, {0.72f, 0.45f, 0.3f}};  // chrome, bronze, copper
  for (int m = 0; m < 3; ++m) metals.Put_Float(Numbered("Metal-%02d", m), "R", rgb[m][0]).Put_Float(Numbered("Metal-%02d", m), "G", rgb[m][1]).Put_Float(Numbered("Metal-%02d", m), "B", rgb[m][2]);
  Add_Ini_File(set, "metal_equivalent_rgbs.ini", metals);
}

// ---- Screens ------------------------------------------------------------------------------------

// The ship turns in the middle of the screen (its view fills the screen): the controls keep to a
// column at the right (x 175..315), the rows at the top and bottom and the view controls at the
// bottom left, clear of x -165..165, y -100..100.
constexpr float SHIP_PALETTE_X = 245, SHIP_PALETTE_Y = 0, SHIP_PALETTE_SIDE = 128;
constexpr float COLUMN_LEFT = 210, COLUMN_RIGHT = 280;  // the centres of a two-button row

// The rows every ship screen has: tabs, confirm, exit, random and the view controls.
std::vector<UiNode> Ship_Common(int mode) {
  static const char* confirm[4] = {"confirm_fa_ship01", "confirm_fa_ship02", "confirm_fa_ship03", "confirm_fa_ship04"};
  static const char* exit[4] = {"exit_fa_ship01", "exit_fa_ship02", "exit_fa_ship03", "exit_fa_ship04"};
  static const char* random[4] = {"RANDOM_fa_ship01", "RANDOM_fa_ship02", "RANDOM_fa_ship03", "RANDOM_fa_ship04"};
  std::vector<UiNode> v = {
      Ui_Button("HULL_TAB", -240, 210, 110, 30, "hull_tab_fa_ship", "Hull"),
      Ui_Button("INSIGNIA_TAB", -120, 210, 110, 30, "insignia_tab_fa_ship", "Insignia"),
      Ui_Button("NAME_TAB", 0, 210, 110, 30, "name_tab_fa_ship", "Name"),
      Ui_Button("PAINT_TAB", 120, 210, 110, 30, "paint_tab_fa_ship", "Paint"),
      Ui_Button("CONFIRM", 240, -210, 110, 30, confirm[mode], "Confirm"),
      Ui_Button("EXIT", -240, -210, 110, 30, exit[mode], "Back"),
      Ui_Button("RANDOM", 0, -210, 110, 30, random[mode], "Random"),
  };
  // Two crosses of 26-unit buttons: turning around TURN, panning around PAN; zoom beside them.
  const struct {
    const char* Centre;
    const char* Up;
    const char* Down;
    const char* Left;
    const char* Right;
    float X;
  } crosses[2] = {{"TURN", "TURN_UP", "TURN_DOWN", "TURN_LEFT", "TURN_RIGHT", -270}, {"PAN", "PAN_UP", "PAN_DOWN", "PAN_LEFT", "PAN_RIGHT", -180}};
  // Curved arrows turn the ship, straight ones move it, the middle buttons put it back; magnifiers.
  for (const auto& c : crosses) {
    const bool turn = std::string(c.Centre) == "TURN";
    const char* const* icons = turn ? ICON_TURN : ICON_MOVE;
    v.push_back(Ui_Button(c.Centre, c.X, -140, 26, 26));
    v.back().Texture = turn ? ICON_TURN_BACK : ICON_PAN_BACK;
    v.push_back(Ui_Button(c.Up, c.X, -112, 26, 26));
    v.back().Texture = icons[0];
    v.push_back(Ui_Button(c.Down, c.X, -168, 26, 26));
    v.back().Texture = icons[1];
    v.push_back(Ui_Button(c.Left, c.X - 28, -140, 26, 26));
    v.back().Texture = icons[2];
    v.push_back(Ui_Button(c.Right, c.X + 28, -140, 26, 26));
    v.back().Texture = icons[3];
  }
  v.push_back(Ui_Button("ZOOM_IN", -110, -126, 26, 26));
  v.back().Texture = ICON_ZOOM_IN;
  v.push_back(Ui_Button("ZOOM_OUT", -110, -154, 26, 26));
  v.back().Texture = ICON_ZOOM_OUT;
  return v;
}

// The palette and its marker, which the ship screen places relative to the palette's centre.
void Add_Palette_Rows(std::vector<UiNode>& v, const char* texture) {
  UiNode frame = Ui_Panel("PALETTE_FRAME", SHIP_PALETTE_X, SHIP_PALETTE_Y, SHIP_PALETTE_SIDE + 8, SHIP_PALETTE_SIDE + 8, {90, 100, 140});
  frame.Sort = 9;
  v.push_back(frame);
  UiNode palette = Ui_Panel("COLOR_PALETTE", SHIP_PALETTE_X, SHIP_PALETTE_Y, SHIP_PALETTE_SIDE, SHIP_PALETTE_SIDE, {});
  palette.Texture = texture;
  palette.Doubled = true;
  v.push_back(palette);
  UiNode pull = Ui_Panel("PULL_COLOR", SHIP_PALETTE_X, SHIP_PALETTE_Y, 8, 8, {255, 255, 255});
  pull.Parent = "COLOR_PALETTE";
  pull.Sort = SORT_MARKER;
  v.push_back(pull);
}

// A button whose label is a text of the small font.
void Small_Label_Button(std::vector<UiNode>& nodes, std::vector<UiText>& texts, const char* node, float x, float y, float w, float h,
                        const char* label, const char* text) {
  nodes.push_back(Ui_Button(node, x, y, w, h));
  if (label != nullptr) texts.push_back({label, text, "space8", "WHITE", node, 0, 0, nullptr});
}

void Add_Ship_Screens(SampleSet& set) {
  // Hull: the style of hull and of wings, each between its two arrows, the style's name in a box.
  std::vector<UiNode> hull = Ship_Common(0);
  std::vector<UiText> hull_texts;
  static const char* hull_ids[3] = {"HULL00_fa_ship01", "HULL01_fa_ship01", "HULL02_fa_ship01"};
  static const char* wing_ids[3] = {"WING00_fa_ship01", "WING01_fa_ship01", "WING02_fa_ship01"};
  static const char* style_names[3] = {"Block", "Rounded", "Tube"};
  for (const auto& [row, y] : {std::pair<const char*, float>{"HULL", 150}, {"WING", 100}}) {
    // HULL_LEFT, HULL_NAME, HULL_RIGHT; WING_LEFT, WING_NAME, WING_RIGHT
    hull.push_back(Ui_Button(std::string(row) + "_LEFT", 190, y, 30, 30));
    hull.back().Texture = ARROW_LEFT_PLAIN_TEXTURE;
    UiNode name = Ui_Panel(std::string(row) + "_NAME", 245, y, 76, 30, {16, 20, 40});
    hull.push_back(name);
    hull.push_back(Ui_Button(std::string(row) + "_RIGHT", 300, y, 30, 30));
    hull.back().Texture = ARROW_RIGHT_PLAIN_TEXTURE;
  }
  for (int i = 0; i < 3; ++i) {
    hull_texts.push_back({hull_ids[i], style_names[i], "space8", "WHITE", "HULL_NAME", 0, 0, nullptr});
    hull_texts.push_back({wing_ids[i], style_names[i], "space8", "WHITE", "WING_NAME", 0, 0, nullptr});
  }
  // The rows' titles, above their boxes, on dark plates of their own: the backdrop behind them is the
  // race's colour (red, orange or green), on which no one text colour reads.
  hull.push_back(Ui_Panel("HULL_TITLE", 245, 175, 76, 16, {16, 20, 40}));
  hull.push_back(Ui_Panel("WING_TITLE", 245, 125, 76, 16, {16, 20, 40}));
  hull_texts.push_back({"hull_title_fa_ship01", "Hull", "space8", "GOLD", "HULL_TITLE", 0, 0, nullptr});
  hull_texts.push_back({"wing_title_fa_ship01", "Wings", "space8", "GOLD", "WING_TITLE", 0, 0, nullptr});
  Add_Screen(set, "FA_SHIP01", "fa_ship01.ini", hull, hull_texts);

  // Paint: which part, which of its two colours, the palette, the finish and the metals.
  std::vector<UiNode> paint = Ship_Common(1);
  std::vector<UiText> paint_texts;
  const struct {
    const char* Node;
    const char* Label;
    const char* Text;
    float X, Y, W;
  } paint_rows[] = {{"HULL", "hull_fa_ship02", "Hull", COLUMN_LEFT, 165, 66},           {"WING", "wing_fa_ship02", "Wings", COLUMN_RIGHT, 165, 66},
                    {"PROFESSION", "profession_fa_ship02", "Module", COLUMN_LEFT, 137, 66}, {"ENGINE", "engine_fa_ship02", "Engine", COLUMN_RIGHT, 137, 66},
                    {"PRIMARY", "primary_fa_ship02", "Primary", COLUMN_LEFT, 100, 66}, {"SECONDARY", "secondary_fa_ship02", "Second", COLUMN_RIGHT, 100, 66},
                    {"FLAT", "flat_fa_ship02", "Flat", COLUMN_LEFT, -85, 66},          {"GLOSSY", "glossy_fa_ship02", "Glossy", COLUMN_RIGHT, -85, 66},
                    {"METAL00", nullptr, nullptr, 200, -122, 40},                    {"METAL01", nullptr, nullptr, 245, -122, 40},
                    {"METAL02", nullptr, nullptr, 290, -122, 40}};
  for (const auto& r : paint_rows) Small_Label_Button(paint, paint_texts, r.Node, r.X, r.Y, r.W, 24, r.Label, r.Text);
  // The metal buttons show their metals. The screen spins them, the chosen one fast, so they are
  // drawn from behind too; a one-sided swatch vanished for half of every turn.
  for (int m = 0; m < 3; ++m)
    for (UiNode& n : paint)
      if (n.Node == Numbered("METAL%02d", m)) {
        n.Texture = SHIP_METAL_SWATCH[m];
        n.TwoSided = true;
      }
  Add_Palette_Rows(paint, "fa_ship_color.tga");
  Add_Screen(set, "FA_SHIP02", "fa_ship02.ini", paint, paint_texts);

  // Insignia: a page of ten decals in three columns, the arrows that turn the page under them.
  std::vector<UiNode> insignia = Ship_Common(2);
  // D00..D09 show the page of decals; D00 at the first page is "none", drawn black.
  for (int i = 0; i < 10; ++i) {
    insignia.push_back(Ui_Button(Numbered("D%02d", i), 198 + 47 * float(i % 3), 160 - 47 * float(i / 3), 44, 44));
    insignia.back().Texture = i == 0 ? "BLACK.TGA" : "default.tga";
  }
  insignia.push_back(Ui_Button("LEFT", 215, -50, 40, 30));
  insignia.back().Texture = ARROW_LEFT_PLAIN_TEXTURE;
  insignia.push_back(Ui_Button("RIGHT", 275, -50, 40, 30));
  insignia.back().Texture = ARROW_RIGHT_PLAIN_TEXTURE;
  Add_Screen(set, "FA_SHIP03", "fa_ship03.ini", insignia, {{"NONE_fa_ship03", "None", "space8", "WHITE", "D00", 0, 0, nullptr}});

  // Name: the field along the top, the palette of the name's colour at the right.
  std::vector<UiNode> name = Ship_Common(3);
  // The field is a button (it takes the click that starts typing), lit full while it is on: its
  // picture keeps it dark under the white name.
  UiNode field = Ui_Panel("NAME", -40, 150, 300, 30, {});
  field.Texture = FIELD_TEXTURE;
  name.push_back(field);
  Add_Palette_Rows(name, "fa_name_color.tga");
  Add_Screen(set, "FA_SHIP04", "fa_ship04.ini", name,
             {{"NAME_fa_ship04", "Name your ship", "space12", "WHITE", "NAME", 0, 0, nullptr, "Width=300;AltColor=GOLD"}});
}

void Add_Poster(SampleSet& set) {
  UiNode box = Ui_Panel("BOX01", 0, 0, 200, 100, {0, 0, 0});
  box.Hidden = true;
  // The heading field's box along the top: the entry scrolls and clips in it.
  UiNode heading = Ui_Panel("HEADING", 0, 215, 620, 30, {0, 0, 0});
  heading.Hidden = true;
  Add_Screen(set, "FE_POSTER00", "FA_FE14A.INI",
             {Ui_Button("BUTTON_NEW", 245, -210, 130, 30, "BUTTON_NEXT", "Next"), Ui_Button("BUTTON_EMAIL", 80, -210, 140, 30, "BUTTON_SAVE", "Save picture"),
              Ui_Button("BUTTON_SAVE", -80, -210, 140, 30, "BUTTON_EDIT_LABEL", "Edit heading"), Ui_Button("EXIT", -245, -210, 130, 30, "BUTTON_PREVIOUS", "Back"), box,
              heading},
             // The heading is the text entry's alone: the entry makes its own text from this one, so the
             // poster model does not show it a second time underneath.
             {{"POSTER_HEADING", "My character", "title", "GOLD", "HEADING", 0, 0, nullptr, "Width=620;AltColor=WHITE;Set=none"}});
  // The race backgrounds, added to the poster model as sub-objects: full-screen panels drawn first.
  const std::pair<const char*, Q3DColor> backgrounds[3] = {{"Fe_Poster03", {122, 143, 153}}, {"Fe_Poster04", {69, 84, 105}}, {"Fe_Poster02", {143, 128, 122}}};
  for (const auto& [model_name, colour] : backgrounds) {
    Q3DModel model;
    model.Name = model_name;
    model.Tree = Q3DTree(model_name);
    Q3DMesh m = Make_Quad(0, 0, 640, 480);
    m = Coloured(m, "backdrop", {0, 0, 0});
    m.Materials[0].Ambient = {0, 0, 0};
    m.Materials[0].Emissive = colour;
    // Drawn before the poster's two picture views (sort values 28 and 26), which stand on it.
    m.SortLevel = 30;
    model.Add_Part(m);
    Add_Model_File(set, model);
  }
}

}  // namespace

void Add_Ship_Files(SampleSet& set) {
  set.Note("ships: boxes, tubes and ellipsoids at the first level only (level digit 1)");
  for (int race = 0; race < 3; ++race) {
    for (int style = 0; style < 3; ++style) {
      Add_Model_File(set, Placed(Hull(race, style)));
      Add_Model_File(set, Placed(Wing(race, style)));
      Add_Model_File(set, Placed(Profession_Part(race, style + 1)));
    }
    Add_Model_File(set, Placed(Engine(race)));
  }
  Add_Model_File(set, Placed(Weapon()));
  Add_Decals(set);
  Add_Ship_Screens(set);
  Add_Poster(set);
}

const std::vector<std::string>& Ship_Part_Files() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> v;
    for (int race = 0; race < 3; ++race) {
      for (char kind : {'H', 'W', 'P'}) {
        for (int digit = 1; digit <= 3; ++digit) v.push_back(Part_Name(race, kind, digit) + ".q3d");
      }
      v.push_back(Part_Name(race, 'E', 0) + ".q3d");
    }
    v.push_back("PU43.q3d");
    return v;
  }();
  return files;
}
