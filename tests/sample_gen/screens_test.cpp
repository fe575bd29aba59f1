// The creator's screens in the sample set: the layout manifest against the models it describes, the
// palettes' gradients, the markers' placement, the class screen's settings, and the wrapped texts'
// line order.

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/sample_gen/sample_archive.h"
#include "sample_gen/sample_content.h"

namespace {

using namespace sample_test;

struct LayoutRow {
  std::string Model, Node, Kind;
  float X = 0, Y = 0, W = 0, H = 0;
};

std::vector<LayoutRow> Layout_Rows() {
  std::ifstream in(std::string(TESS_SAMPLE_DIR) + "/layout.txt");
  std::vector<LayoutRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    LayoutRow r;
    std::getline(fields, r.Model, '\t');
    std::getline(fields, r.Node, '\t');
    fields >> r.X >> r.Y >> r.W >> r.H >> r.Kind;
    rows.push_back(r);
  }
  return rows;
}

// The pivot's position in its model: its translation and its ancestors'.
bool Pivot_Position(const Q3DContents& c, const std::string& tree, const std::string& node, float& x, float& y) {
  const auto names = c.Trees.find(tree);
  const auto pivots = c.Pivots.find(tree);
  if (names == c.Trees.end() || pivots == c.Pivots.end()) return false;
  int i = int(std::find(names->second.begin(), names->second.end(), node) - names->second.begin());
  if (i >= int(names->second.size())) return false;
  x = y = 0;
  for (; i > 0; i = pivots->second[size_t(i)].Parent) {
    x += pivots->second[size_t(i)].X;
    y += pivots->second[size_t(i)].Y;
  }
  return true;
}

// 1 for a button of the appearance editor's head tab, 2 for one of its body tab, 0 for the others.
int Editor_Tab(const std::string& node) {
  static const char* const HEAD[] = {"hair_left", "hair_right", "beard_left", "beard_right", "head_type_left", "head_type_right",
                                     "face_left", "face_right", "tattoo_left", "tattoo_right", "eye_left", "eye_right",
                                     "ear_left", "ear_right", "hair_color", "eye_color", "skin_color", "scale_in", "scale_out"};
  static const char* const BODY[] = {"shirt_style_lef", "shirt_style_rig", "pant_style_left", "pant_style_righ", "p_shirt_color",
                                     "s_shirt_color", "p_pant_color", "s_pant_color", "move_up", "move_down", "move_left",
                                     "move_right", "metal00", "metal01", "metal02"};
  for (const char* n : HEAD) if (node == n) return 1;
  for (const char* n : BODY) if (node == n) return 2;
  return 0;
}

// Tests find a button's screen point from the manifest: each row must be a node of its model, at the
// row's centre, on the screen, and no two buttons of a screen may overlap.
TEST(SampleScreens, LayoutManifestDescribesTheModels) {
  const std::vector<LayoutRow> rows = Layout_Rows();
  ASSERT_FALSE(rows.empty());
  std::map<std::string, Q3DContents> models;
  for (const LayoutRow& r : rows) {
    if (!models.count(r.Model)) {
      Bytes b;
      ASSERT_TRUE(SampleArchive::Get().Read(r.Model + ".q3d", b)) << r.Model;
      models[r.Model] = Parse_Q3D(b);
    }
    const Q3DContents& c = models[r.Model];
    float x = 0, y = 0;
    ASSERT_TRUE(Pivot_Position(c, r.Model, r.Node, x, y)) << r.Model << " lacks " << r.Node;
    EXPECT_NEAR(x, r.X, 1e-3) << r.Model << "." << r.Node;
    EXPECT_NEAR(y, r.Y, 1e-3) << r.Model << "." << r.Node;
    bool is_mesh = false;
    for (const auto& [mesh, vertices] : c.Meshes) is_mesh |= mesh == r.Model + "." + r.Node;
    EXPECT_TRUE(is_mesh) << r.Model << "." << r.Node;
    EXPECT_TRUE(std::fabs(r.X) + r.W / 2 <= 320.01f && std::fabs(r.Y) + r.H / 2 <= 240.01f) << r.Model << "." << r.Node << " leaves the screen";
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = i + 1; j < rows.size(); ++j) {
      const LayoutRow &a = rows[i], &b = rows[j];
      if (a.Model != b.Model || a.Kind != "button" || b.Kind != "button") continue;
      // The appearance editor shows the head tab's buttons or the body tab's, never both: they share
      // the right column.
      if (a.Model == "fe_avatar00" && Editor_Tab(a.Node) * Editor_Tab(b.Node) == 2) continue;
      const bool apart = std::fabs(a.X - b.X) * 2 >= a.W + b.W || std::fabs(a.Y - b.Y) * 2 >= a.H + b.H;
      EXPECT_TRUE(apart) << a.Model << ": " << a.Node << " overlaps " << b.Node;
    }
  }
  for (const char* model : {"FE_Front", "FE12B", "fe_class00", "fe_avatar00"}) EXPECT_TRUE(models.count(model)) << model;
}

// A pick at (u, v) reads the texel at image coordinate (u, 1 - v): the palettes are gradients whose
// colour there the tests can tell.
TEST(SampleScreens, PalettesAreTheKnownGradients) {
  for (const std::string& file : Palette_Files()) {
    Bytes b;
    ASSERT_TRUE(SampleArchive::Get().Read(file, b)) << file;
    ASSERT_EQ(b.size(), 18u + 64u * 64u * 3u + 26u) << file;
    EXPECT_EQ(bytes::Get_LE16(&b[12]), PALETTE_SIZE);
    for (const auto& [u, v] : {std::pair<float, float>{0.0f, 1.0f}, {0.5f, 0.5f}, {0.99f, 0.01f}, {0.25f, 0.8f}}) {
      const int x = int(u * 64), row = int((1 - v) * 64);
      // Targa rows are stored bottom-up, blue first.
      const uint8_t* p = &b[18 + (size_t(63 - row) * 64 + size_t(x)) * 3];
      const RGBA want = Palette_Texel(file, x, row);
      EXPECT_EQ(p[2], want.R) << file << " " << u << "," << v;
      EXPECT_EQ(p[1], want.G) << file << " " << u << "," << v;
      EXPECT_EQ(p[0], want.B) << file << " " << u << "," << v;
    }
  }
  // The gradient itself: red across and green down the light editors' palette, and half as bright on
  // the avatar palette (the figures are drawn with their lit colour doubled).
  EXPECT_EQ(Palette_Texel(LIGHT_PALETTE_FILE, 0, 0).R, 2);
  EXPECT_EQ(Palette_Texel(LIGHT_PALETTE_FILE, 63, 0).R, 254);
  EXPECT_EQ(Palette_Texel(LIGHT_PALETTE_FILE, 0, 63).G, 254);
  EXPECT_EQ(Palette_Texel("fa_avatar_color.tga", 63, 0).R, 127);
  EXPECT_EQ(Palette_Texel("fa_avatar_color.tga", 0, 63).G, 127);
}

// The editor places its colour marker at absolute layout coordinates: it hangs under the root. The
// pads' markers hang under their pads.
TEST(SampleScreens, AppearanceMarkersHangWhereTheEditorPlacesThem) {
  Bytes b;
  ASSERT_TRUE(SampleArchive::Get().Read("fe_avatar00.q3d", b));
  const Q3DContents c = Parse_Q3D(b);
  const std::vector<std::string>& names = c.Trees.at("fe_avatar00");
  const auto parent_of = [&](const std::string& node) {
    const size_t i = size_t(std::find(names.begin(), names.end(), node) - names.begin());
    return i < names.size() ? names[size_t(c.Pivots.at("fe_avatar00")[i].Parent)] : std::string("(none)");
  };
  EXPECT_EQ(parent_of("PULL_COLOR"), "ROOT");
  EXPECT_EQ(parent_of("BODY_PULL"), "BODY_AREA");
  EXPECT_EQ(parent_of("HEAD_PULL"), "HEAD_AREA");
}

// Every class has its settings section, and every bar it asks for exists.
TEST(SampleScreens, ClassSettingsNameExistingBars) {
  INIClass ini;
  ASSERT_TRUE(Load_Ini("fa_fe_class00.ini", ini));
  for (int race = 0; race < 3; ++race) {
    for (int profession = 0; profession < 3; ++profession) {
      const std::string s = "CLASS-" + std::to_string(race) + std::to_string(profession);
      EXPECT_FALSE(Get(ini, s.c_str(), "Info0").empty()) << s;
      for (int i = 0; i < 7; ++i) {
        const int v = ini.Get_Int(s.c_str(), ("Stat" + std::to_string(i)).c_str(), 0);
        char bar[32];
        std::snprintf(bar, sizeof bar, "fe_stats%02d.q3d", v);
        Bytes b;
        EXPECT_TRUE(SampleArchive::Get().Read(bar, b)) << s << " Stat" << i << " = " << v;
      }
    }
  }
}

struct Channel {
  int Type = 0, Pivot = 0;
  std::vector<float> Values;
};

// The channels of an animation file: 0x200 { 0x201 header (44 bytes), then 0x202 {first, last,
// vector length, type, pivot, pad, values} }.
std::vector<Channel> Anim_Channels(const Bytes& anim) {
  std::vector<Channel> v;
  size_t at = 16 + 44;
  while (at + 8 + 12 <= anim.size()) {
    const uint32_t size = bytes::Get_LE32(&anim[at + 4]) & 0x7FFFFFFFu;
    const uint8_t* ch = &anim[at + 8];
    if (bytes::Get_LE32(&anim[at]) == 0x202 && at + 8 + size <= anim.size()) {
      Channel c{bytes::Get_LE16(ch + 6), bytes::Get_LE16(ch + 8), {}};
      for (size_t i = 12; i + 4 <= size; i += 4) c.Values.push_back(bytes::Get_LE_Float(ch + i));
      v.push_back(c);
    }
    at += 8 + size;
  }
  return v;
}

// The fly-in the selection screen waits for moves the camera and ends where the camera's bone stands.
// Channels move a pivot from its place in the tree: the fly-in starts away from the camera's place
// and ends on it (offset 0 on every axis).
// The front scene's camera looks along -Z from +Z. The narrator's bone turns a figure's forward (+X)
// toward it and its up (+Z) to +Y, and hangs from the root, not from the platform the view keeps
// turning, so he faces the viewer whenever he speaks.
TEST(SampleScreens, TheNarratorStandsBesideTheTurningPlatformFacingTheCamera) {
  for (const char* file : {"FE_NARRATOR01.q3d", "FE_NAR_AGG.q3d"}) {
    SCOPED_TRACE(file);
    Bytes b;
    ASSERT_TRUE(SampleArchive::Get().Read(file, b));
    const Q3DContents c = Parse_Q3D(b);
    ASSERT_EQ(c.Trees.size(), 1u);
    const std::vector<std::string>& names = c.Trees.begin()->second;
    const std::vector<Q3DContents::Pivot>& pivots = c.Pivots.begin()->second;
    const size_t at = size_t(std::find(names.begin(), names.end(), "NARRATOR") - names.begin());
    ASSERT_LT(at, names.size());
    const Q3DContents::Pivot& n = pivots[at];
    EXPECT_EQ(n.Parent, 0) << "on the root, not on " << names[size_t(std::max(n.Parent, 0))];
    // v turned by the quaternion.
    const auto turn = [&](float vx, float vy, float vz, float out[3]) {
      const float qx = n.Q[0], qy = n.Q[1], qz = n.Q[2], qw = n.Q[3];
      const float tx = 2 * (qy * vz - qz * vy), ty = 2 * (qz * vx - qx * vz), tz = 2 * (qx * vy - qy * vx);
      out[0] = vx + qw * tx + (qy * tz - qz * ty);
      out[1] = vy + qw * ty + (qz * tx - qx * tz);
      out[2] = vz + qw * tz + (qx * ty - qy * tx);
    };
    float forward[3], up[3];
    turn(1, 0, 0, forward);
    turn(0, 0, 1, up);
    EXPECT_NEAR(forward[2], 1.0f, 1e-4f) << "faces the camera";
    EXPECT_NEAR(up[1], 1.0f, 1e-4f) << "stands up";
  }
}

TEST(SampleScreens, SelectionFlyInEndsAtTheCamerasPlace) {
  Bytes model, anim;
  ASSERT_TRUE(SampleArchive::Get().Read("FE01C.q3d", model));
  ASSERT_TRUE(SampleArchive::Get().Read("FE01C-1.q3d", anim));
  const Q3DContents c = Parse_Q3D(model);
  const std::vector<std::string>& names = c.Trees.at("FE01C");
  const int camera = int(std::find(names.begin(), names.end(), "CAMERA") - names.begin());
  ASSERT_EQ(Parse_Q3D(anim).AnimTrees, std::vector<std::string>{"FE01C"});
  EXPECT_GE(bytes::Get_LE32(&anim[16 + 36]), 20u);
  const Q3DContents::Pivot& base = c.Pivots.at("FE01C")[size_t(camera)];
  bool moved = false;
  for (const Channel& ch : Anim_Channels(anim)) {
    ASSERT_EQ(ch.Pivot, camera);
    ASSERT_LE(ch.Type, 2);
    moved = true;
    EXPECT_NEAR(ch.Values.back(), 0.0f, 1e-4) << "axis " << ch.Type;
    EXPECT_GT(std::fabs(ch.Values.front()), 1.0f) << "axis " << ch.Type;
  }
  EXPECT_TRUE(moved);
  EXPECT_NEAR(base.Z, 5.0f, 1e-4) << "the camera ends at eye height";
}

// The selection screen's own animation plays forwards and backwards while the buttons are live: it
// must move no button away from the place the layout gives it.
TEST(SampleScreens, SelectionScreenAnimationMovesNoButton) {
  Bytes model, anim;
  ASSERT_TRUE(SampleArchive::Get().Read("FE12B.q3d", model));
  ASSERT_TRUE(SampleArchive::Get().Read("FE12B-1.q3d", anim));
  const Q3DContents contents = Parse_Q3D(model);
  const std::vector<std::string>& names = contents.Trees.at("FE12B");
  const std::vector<Channel> channels = Anim_Channels(anim);
  EXPECT_FALSE(channels.empty());
  for (const Channel& ch : channels) {
    ASSERT_LT(size_t(ch.Pivot), names.size());
    for (const LayoutRow& r : Layout_Rows()) {
      if (r.Model == "FE12B" && r.Node == names[size_t(ch.Pivot)]) {
        EXPECT_EQ(r.Kind, "panel") << r.Node;
      }
    }
  }
}

// The class screen turns the planet about Z to the class's angle: the class's emblem then stands on
// the side facing the camera (at the root), in the middle of the planet as the camera sees it. The
// screen spins each emblem bone about its own Z, which points out of the planet, so the emblem turns
// in place and keeps facing out.
TEST(SampleScreens, EachClassAngleTurnsItsEmblemToTheCamera) {
  Bytes b;
  ASSERT_TRUE(SampleArchive::Get().Read("fe_class01.q3d", b));
  const Q3DContents c = Parse_Q3D(b);
  const std::vector<std::string>& names = c.Trees.at("fe_class01");
  const std::pair<const char*, float> classes[9] = {{"Enforcer", 20},  {"Scout", 0},      {"Tradesman", 340}, {"Sentinel", 260}, {"Privateer", 240},
                                                    {"Warrior", 220}, {"Defender", 140}, {"Seeker", 120},     {"Explorer", 100}};
  const size_t planet = size_t(std::find(names.begin(), names.end(), "planet") - names.begin());
  ASSERT_LT(planet, names.size());
  const Q3DContents::Pivot& centre = c.Pivots.at("fe_class01")[planet];
  ASSERT_EQ(centre.Parent, 0);
  // The direction from the planet's centre to the camera, in the plane of the equator.
  const float to_camera = std::atan2(-centre.Y, -centre.X);
  for (const auto& [name, angle] : classes) {
    const size_t i = size_t(std::find(names.begin(), names.end(), name) - names.begin());
    ASSERT_LT(i, names.size()) << name;
    const Q3DContents::Pivot& p = c.Pivots.at("fe_class01")[i];
    EXPECT_EQ(names[size_t(p.Parent)], "planet") << name;
    const float a = angle * 3.14159265f / 180.0f;
    const float x = p.X * std::cos(a) - p.Y * std::sin(a), y = p.X * std::sin(a) + p.Y * std::cos(a);
    // Within a degree of the camera's direction.
    EXPECT_NEAR(std::remainder(std::atan2(y, x) - to_camera, 2 * 3.14159265f), 0.0f, 0.0175f) << name;
    // The bone's Z (the third column of its rotation) along its place from the planet's centre.
    const float qx = p.Q[0], qy = p.Q[1], qz = p.Q[2], qw = p.Q[3];
    const float zx = 2 * (qx * qz + qw * qy), zy = 2 * (qy * qz - qw * qx), zz = 1 - 2 * (qx * qx + qy * qy);
    const float length = std::sqrt(p.X * p.X + p.Y * p.Y + p.Z * p.Z);
    EXPECT_GT((zx * p.X + zy * p.Y + zz * p.Z) / length, 0.999f) << name << "'s spin axis does not point out of the planet";
    EXPECT_NE(std::find(names.begin(), names.end(), std::string(name) + "03"), names.end()) << name;
  }
}

// The ship screen places its colour marker relative to the palette's centre: "PULL_COLOR" hangs under
// "COLOR_PALETTE" with no offset of its own.
TEST(SampleScreens, ShipMarkersHangUnderTheirPalettes) {
  for (const char* model : {"FA_SHIP02", "FA_SHIP04"}) {
    Bytes b;
    ASSERT_TRUE(SampleArchive::Get().Read(std::string(model) + ".q3d", b)) << model;
    const Q3DContents c = Parse_Q3D(b);
    const std::vector<std::string>& names = c.Trees.at(model);
    const size_t pull = size_t(std::find(names.begin(), names.end(), "PULL_COLOR") - names.begin());
    ASSERT_LT(pull, names.size()) << model;
    const Q3DContents::Pivot& p = c.Pivots.at(model)[pull];
    EXPECT_EQ(names[size_t(p.Parent)], "COLOR_PALETTE") << model;
    EXPECT_EQ(p.X, 0.0f);
    EXPECT_EQ(p.Y, 0.0f);
  }
}

// The ship's and the figure's metal buttons are spun about their uprights by their screens (the
// chosen one fast), so each shows from behind as well: a one-sided swatch vanished for half a turn. The
// ship's are drawn from both sides; the figure's, which carry their names, have a face of their own on
// the back, so that the name reads the right way round from there too.
TEST(SampleScreens, SpunMetalButtonsShowFromBehind) {
  constexpr uint32_t TWO_SIDED = 0x2000;
  for (const auto& [model, prefix, coin] : {std::tuple{"FA_SHIP02", "METAL", false}, std::tuple{"fe_avatar00", "metal0", true}}) {
    Bytes b;
    ASSERT_TRUE(SampleArchive::Get().Read(std::string(model) + ".q3d", b)) << model;
    const Q3DContents c = Parse_Q3D(b);
    int metals = 0;
    for (const auto& [mesh, attributes] : c.Attributes) {
      if (mesh.rfind(std::string(model) + "." + prefix, 0) != 0) continue;
      ++metals;
      if (!coin) {
        EXPECT_NE(attributes & TWO_SIDED, 0u) << mesh << " is one-sided";
        continue;
      }
      const std::vector<float>& normals = c.Vertices.at(mesh).second;
      int front = 0, back = 0;
      for (size_t i = 2; i < normals.size(); i += 3) front += normals[i] > 0.9f, back += normals[i] < -0.9f;
      EXPECT_EQ(attributes & TWO_SIDED, 0u) << mesh << " would show its name mirrored from behind";
      EXPECT_EQ(front, 4) << mesh;
      EXPECT_EQ(back, 4) << mesh << " has no face on its back";
    }
    EXPECT_EQ(metals, 3) << model;
  }
}

// The insignia page shows ten buttons from the decal list; each entry names a picture of the set, and
// the secret and swatch lists name what exists too.
TEST(SampleShip, DecalListsNameExistingFiles) {
  const auto entries = [](const char* file, const char* format, const char* key) {
    INIClass ini;
    std::vector<std::string> v;
    if (!Load_Ini(file, ini)) return v;
    for (int n = 0;; ++n) {
      char section[16];
      std::snprintf(section, sizeof section, format, n);
      if (ini.Find_Section(section) == nullptr) break;
      v.push_back(Get(ini, section, key));
    }
    return v;
  };
  const std::vector<std::string> decals = entries("decal_textures.ini", "Decal%04d", "File");
  EXPECT_GE(decals.size(), 9u);
  const std::vector<std::string> secret = entries("secret_decal_textures.ini", "Decal%04d", "File");
  EXPECT_EQ(secret.size(), 1u);
  for (const std::vector<std::string>* list : {&decals, &secret}) {
    for (const std::string& f : *list) {
      Bytes b;
      EXPECT_TRUE(SampleArchive::Get().Read(f, b)) << f;
      ASSERT_GT(b.size(), 18u) << f;
      EXPECT_EQ(b[16], 32) << f << " has no alpha";
    }
  }
  const std::vector<std::string> swatches = entries("decal_swatches.ini", "Decal%02d", "Swatch");
  ASSERT_EQ(swatches.size(), 1u);
  Bytes b;
  ASSERT_TRUE(SampleArchive::Get().Read(swatches[0] + ".q3d", b));
  // A swatch is taken from a mesh: the file holds the mesh alone, named as the list names it.
  const Q3DContents c = Parse_Q3D(b);
  EXPECT_TRUE(c.Models.empty());
  ASSERT_EQ(c.Meshes.size(), 1u);
  EXPECT_EQ(c.Meshes[0].first, "." + swatches[0]);
}

// Every part a ship of any race, style and profession is built from; the mounts the ship model
// looks up, numbered without gaps.
// The insignia and name plates stand on the hulls' flanks facing out, where a viewer of that flank
// sees them: every vertex normal points away from the hull's long axis (Y, the nose at -Y). The
// insignia stand upright; the name's pieces face as the upper flank under them does, out and up.
TEST(SampleShip, PlatesFaceOutOfTheirFlanks) {
  for (const std::string& file : Ship_Part_Files()) {
    if (file.size() < 3 || file[2] != 'H') continue;
    Bytes b;
    ASSERT_TRUE(SampleArchive::Get().Read(file, b)) << file;
    const Q3DContents c = Parse_Q3D(b);
    int plates = 0;
    for (const auto& [mesh, vertices] : c.Vertices) {
      const std::string part = mesh.substr(mesh.find('.') + 1);
      if (part != "namedecal" && part != "decal01" && part != "decal02") continue;
      ++plates;
      const auto& [p, n] = vertices;
      ASSERT_EQ(p.size(), n.size()) << mesh;
      for (size_t v = 0; v + 2 < p.size(); v += 3) {
        EXPECT_GT(n[v] * p[v], 0.0f) << mesh << " vertex " << v / 3 << " faces into the hull";
        if (part == "namedecal") {
          EXPECT_GT(std::fabs(n[v]), 0.5f) << mesh << " faces out of its flank";
          EXPECT_GE(n[v + 2], 0.0f) << mesh << " faces down";
        } else {
          EXPECT_NEAR(n[v + 2], 0.0f, 1e-4f) << mesh << " stands upright on its flank";
          EXPECT_GT(std::fabs(n[v]), 0.9f) << mesh << " faces out of its flank";
        }
      }
    }
    EXPECT_EQ(plates, 3) << file;
  }
}

// A text whose StringID begins with an upper-case W is laid out in lines of its box's width, each line
// Spacing line heights above the one before it (layout y grows upwards): every such text of the
// screen-text files gives a negative Spacing, itself or through its templates, so that its lines go down
// the screen in reading order. The record's own default (1) would stack them upwards.
TEST(SampleScreens, WrappedTextsLayTheirLinesDownwards) {
  int wrapped = 0;
  for (SampleArchive* archive : {&SampleArchive::Get(), &SampleArchive::Session()}) {
    for (const std::string& name : archive->Names()) {
      if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".ini") != 0) continue;
      INIClass ini;
      ASSERT_TRUE(Load_Ini(name, ini, *archive)) << name;
      // The Spacing a section gives, itself or else through its templates (read first, in order).
      std::function<bool(const char*, float&, int)> spacing = [&](const char* section, float& out, int depth) {
        if (ini.Find_Entry(section, "Spacing") != nullptr) return out = ini.Get_Float(section, "Spacing", 1.0f), true;
        bool found = false;
        for (int t = 0; t < 10 && depth < 8; ++t) {
          const std::string from = Get(ini, section, ("Template" + std::to_string(t)).c_str());
          if (!from.empty() && spacing(from.c_str(), out, depth + 1)) found = true;
        }
        return found;
      };
      for (INISectionClass* section = ini.First_Section(); section != nullptr; section = section->Next_Section()) {
        const std::string kind = section->Get_Name();
        if (kind.rfind("STR-", 0) != 0 && kind.rfind("WRAP-", 0) != 0) continue;
        const std::string id = Get(ini, section->Get_Name(), "StringID");
        if (id.empty() || id[0] != 'W') continue;
        ++wrapped;
        float lines = 1.0f;
        spacing(section->Get_Name(), lines, 0);
        EXPECT_LT(lines, 0.0f) << name << " [" << kind << "] " << id << ": its lines stack upwards";
      }
    }
  }
  EXPECT_GT(wrapped, 0) << "the sets hold wrapped texts";
}

TEST(SampleShip, EveryPartExistsWithItsMounts) {
  for (const std::string& f : Ship_Part_Files()) {
    Bytes b;
    ASSERT_TRUE(SampleArchive::Get().Read(f, b)) << f;
    const Q3DContents c = Parse_Q3D(b);
    ASSERT_EQ(c.Models.size(), 1u) << f;
    const std::vector<std::string>& pivots = c.Trees.begin()->second;
    const auto has = [&](const char* bone) { return std::find(pivots.begin(), pivots.end(), bone) != pivots.end(); };
    if (f[2] == 'H') {
      for (const char* bone : {"~01", "~02", "~03_01", "~03_02", "decal01", "decal02", "namedecal"}) EXPECT_TRUE(has(bone)) << f << " " << bone;
      EXPECT_FALSE(has("~03_03")) << f;
    }
    EXPECT_EQ(has("~weap_01"), f == "SKP21.q3d") << f;
  }
  EXPECT_EQ(Ship_Part_Files().size(), 3u * 10u + 1u);
}

}  // namespace
