// The cockpit's data in the session archive: the cockpit model "TSI01A" (a strip along the top of the
// screen, clear of the chat panel and the scanner) with its flight buttons, their
// scrolling faces, the indicators, the ship's three bars and the texts "fc_cpit.ini" (speed, warp mode,
// shield-damage numbers); the pictures of the bars and the scrolling faces; the radar gutter frame "tsi01_gutter"; the scanner model "TSI08A" with its
// target buttons, monitor area, info lines, target bars and the five verb places, its texts
// "fc_mfd.ini"; the resource lines "fa_harvesting.ini"; and the verb buttons "vb_def" and "vb_Land".

#include <cstdio>
#include <string>

#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"
#include "sample_gen/targa_writer.h"

namespace {

// A bar's picture: lit left of a slanted edge that runs from the left (top rows) to the right (rows
// BAR_RANGE down), clear elsewhere. The bar shows a band BAR_BAND high of it, and the gauges slide the
// band down by their value x 0.46: an empty bar shows the top rows (nothing lit), a full one the rows
// below BAR_RANGE (all lit).
constexpr const char* BAR_TEXTURE = "cpit_bar.tga";
constexpr float BAR_RANGE = 0.46f;
constexpr float BAR_BAND = 0.01f;
constexpr int BAR_W = 64, BAR_H = 256;
// The flight buttons' faces: chevrons that run sideways while the button is on.
constexpr const char* STRIPE_TEXTURE = "cpit_stripe.tga";

ByteVector Bar_Picture() {
  ImageRGBA image(BAR_W, BAR_H);
  for (int y = 0; y < BAR_H; ++y) {
    const float v = float(y) / float(BAR_H);
    for (int x = 0; x < BAR_W; ++x) {
      const float u = (float(x) + 0.5f) / float(BAR_W);
      // The rows below the shown range stay clear, so that the picture's wrap-around does not bleed
      // into an empty bar's top rows.
      if (u * BAR_RANGE + BAR_BAND * 0.5f <= v && v < 0.75f) image.At(x, y) = {255, 255, 255, 255};
    }
  }
  return Encode_Targa(image, true);
}

ByteVector Stripe_Picture() {
  ImageRGBA image(32, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int slant = y < 4 ? 3 - y : y - 4;
      if ((x + slant * 2) % 16 < 6) image.At(x, y) = {255, 255, 255, 255};
    }
  }
  return Encode_Targa(image, true);
}

// A bar ("<kind>_bar0", or its trail "<kind>_bar1" behind it) of its colour over a dark track.
UiNode Bar(const std::string& name, float x, float y, float w, float h, Q3DColor colour, int8_t sort) {
  UiNode node = Ui_Panel(name, x, y, w, h, colour);
  node.Texture = BAR_TEXTURE;
  node.Mapper = Q3DMapper::Linear_Offset(0, 0, 0, 0, 1, BAR_BAND);
  node.Sort = sort;
  return node;
}

// A button's face scrolling sideways (the button sets its speed), drawn over the button.
UiNode Scrolling_Face(const std::string& name, float x, float y, float w, float h) {
  UiNode node = Ui_Panel(name, x, y, w, h, {120, 220, 255});
  node.Texture = STRIPE_TEXTURE;
  node.Mapper = Q3DMapper::Linear_Offset(0, 0, 0, 0, 2, 1);
  node.Sort = SORT_MARKER;
  return node;
}

// The three bars of a ship (energy above shields above hull), their trails and tracks, left edges at
// `left`, `gap` apart downwards from `top`.
void Add_Bars(std::vector<UiNode>& nodes, float x, float top, float w, float h, float gap) {
  const struct {
    const char* Kind;
    const char* Track;
    Q3DColor Colour;
  } bars[] = {{"reactor", "energy_mark", {230, 200, 0}}, {"shield", "shield_mark", {0, 200, 230}}, {"hull", "hull_mark", {0, 210, 60}}};
  float y = top;
  for (const auto& bar : bars) {
    UiNode track = Ui_Panel(bar.Track, x, y, w, h, {30, 36, 52});
    track.Sort = SORT_MARKER;
    nodes.push_back(track);
    nodes.push_back(Bar(std::string(bar.Kind) + "_bar1", x, y, w, h, {200, 60, 50}, SORT_MARKER - 1));
    nodes.push_back(Bar(std::string(bar.Kind) + "_bar0", x, y, w, h, bar.Colour, SORT_MARKER - 2));
    y -= gap;
  }
}

// Drawn over the cockpit's frame.
UiNode Front(UiNode node) {
  node.Sort = SORT_MARKER;
  return node;
}

UiNode Hidden(UiNode node) {
  node.Hidden = true;
  return node;
}

// A flat part of its colour, its pivot at (x, y).
void Add_Flat(Q3DModel& model, const char* name, float x, float y, float w, float h, Q3DColor colour, int8_t sort) {
  Q3DMesh m = Make_Quad(0, 0, w, h);
  m.Name = name;
  Q3DVertexMaterial mat;
  mat.Name = "flat";
  mat.Ambient = {0, 0, 0};
  mat.Diffuse = {0, 0, 0};
  mat.Emissive = colour;
  m.Materials.push_back(mat);
  m.SortLevel = sort;
  model.Add_Part(m, 0, {x, y, 0});
}

// A verb button: a small square of its colour.
Q3DModel Verb_Button(const char* name, Q3DColor colour) {
  Q3DModel model;
  model.Name = name;
  model.Tree = Q3DTree(name);
  Add_Flat(model, "face", 0, 0, 16, 10, colour, SORT_MARKER);
  return model;
}

// The gutter: four thin strips along the screen's edges.
Q3DModel Gutter_Frame() {
  const Q3DColor colour{10, 70, 110};
  Q3DModel model;
  model.Name = "tsi01_gutter";
  model.Tree = Q3DTree(model.Name);
  Add_Flat(model, "gutter_l", -316, 0, 8, 464, colour, SORT_PANEL);
  Add_Flat(model, "gutter_r", 316, 0, 8, 464, colour, SORT_PANEL);
  Add_Flat(model, "gutter_t", 0, 236, 640, 8, colour, SORT_PANEL);
  Add_Flat(model, "gutter_b", 0, -236, 640, 8, colour, SORT_PANEL);
  return model;
}

void Add_Cockpit(SampleSet& set) {
  const Q3DColor frame{20, 30, 50};
  std::vector<UiNode> nodes = {
      Ui_Panel("cpit_frame", 0, 206, 420, 44, frame),
      // As high as the large font's line (29 pixels at 800 x 600, 23 layout units) and a little more,
      // clear of the bars on its left and the throttle on its right.
      Ui_Panel("speed_box", -144, 206, 44, 26, {8, 12, 20}),
      Ui_Button("THROTTLE", -96, 213, 44, 18),
      Ui_Button("REVERSE", -50, 213, 44, 18),
      Ui_Button("LEFT", -4, 213, 44, 18),
      Ui_Button("RIGHT", 42, 213, 44, 18),
      Ui_Button("WARP", 110, 213, 60, 18),
      Hidden(Front(Ui_Panel("throttle_on", -96, 224, 40, 3, {0, 220, 0}))),
      Hidden(Front(Ui_Panel("reverse_on", -50, 224, 40, 3, {220, 120, 0}))),
      Hidden(Front(Ui_Panel("warp_on", 110, 224, 60, 3, {220, 0, 220}))),
      // Along each button's bottom edge, under its label.
      Scrolling_Face("THROTTLE_UV", -96, 205.5f, 40, 3),
      Scrolling_Face("REVERSE_UV", -50, 205.5f, 40, 3),
      Scrolling_Face("LEFT_UV", -4, 205.5f, 40, 3),
      Scrolling_Face("RIGHT_UV", 42, 205.5f, 40, 3),
  };
  // The warp button's bar fills while the drive charges and empties while it cools down.
  nodes.push_back(Bar("WARP_BAR", 110, 205.5f, 56, 3, {255, 255, 255}, SORT_MARKER - 2));
  Add_Bars(nodes, -188, 218, 36, 5, 11);
  const std::vector<UiText> texts = {
      {"SpeedDisplay", "000", "space12", "GOLD", "speed_box", 0, 0, nullptr},
      // The power buttons' labels, in the small font that fits their width.
      {"THROTTLE_CPIT", "Throttle", "space6", "WHITE", "THROTTLE", 0, 0, nullptr},
      {"REVERSE_CPIT", "Reverse", "space6", "WHITE", "REVERSE", 0, 0, nullptr},
      {"LEFT_CPIT", "Left", "space6", "WHITE", "LEFT", 0, 0, nullptr},
      {"RIGHT_CPIT", "Right", "space6", "WHITE", "RIGHT", 0, 0, nullptr},
      {"WARP_CPIT", "Warp", "space8", "WHITE", "WARP", 0, 0, nullptr},
      {"DISTRESS_CPIT", "Rescue", "space8", "WHITE", "WARP", 0, 0, nullptr},
      {"SPACE_CPIT", "Space", "space8", "WHITE", "cpit_frame", 0, 0, nullptr},
      // The floating numbers of a hit on the shields, made by the cockpit when the hit arrives.
      {"ShieldDamage1", "", "space8", "WHITE", "shield_mark", 0, 0, nullptr, "Set=none"},
      {"ShieldDamage2", "", "space8", "GOLD", "shield_mark", 0, 0, nullptr, "Set=none"},
      {"ShieldDamage3", "", "space12", "GOLD", "shield_mark", 0, 0, nullptr, "Set=none"},
      {"ShieldDamageCritical", "", "space12", "WHITE", "shield_mark", 0, 0, nullptr, "Set=none"},
  };
  Add_Screen(set, "TSI01A", "fc_cpit.ini", nodes, texts);

  Add_Model_File(set, Gutter_Frame());
}

// The scanner, laid out about its own origin (the scanner puts its model at (248, -162)). The threat
// line has the top row to itself, the whole width of the frame, above the target buttons: a line such
// as "Combat Level 12" runs wider than the room between the buttons.
void Add_Scanner(SampleSet& set) {
  const Q3DColor frame{20, 30, 50};
  std::vector<UiNode> nodes = {
      Ui_Panel("FRAME_SELECT", 0, 7, 136, 146, frame),
      Ui_Panel("SCANNER_CLICK", 0, 14, 124, 56, {6, 10, 18}),
      Ui_Panel("scanner_click", 0, 14, 124, 56, {6, 10, 18}),
      // The two value lines, each as high as a line of their font (19 pixels at 800 x 600, 15 layout
      // units) and a little more.
      Ui_Panel("INFO00_CLICK", 0, -23, 124, 18, {12, 18, 30}),
      Ui_Panel("INFO01_CLICK", 0, -41, 124, 18, {12, 18, 30}),
      Ui_Button("PREV_TARGET", -52, 50, 24, 12, "prev_TSI08A", "<"),
      Ui_Button("NEXT_TARGET", 52, 50, 24, 12, "next_TSI08A", ">"),
      Ui_Panel("threat_box", 0, 68, 128, 14, {12, 18, 30}),
  };
  // The target's bars.
  Add_Bars(nodes, 0, 34, 100, 3, 4);
  for (int i = 0; i < 5; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "button%02d", i);
    nodes.push_back(Hidden(Ui_Panel(name, -50.0f + 25.0f * float(i), -57, 2, 2, {0, 0, 0})));
  }
  const std::vector<UiText> texts = {
      {"MFD_INFO_VALUE_00", "", "space8", "WHITE", "INFO00_CLICK", 0, 0, nullptr},
      {"MFD_INFO_VALUE_01", "", "space8", "WHITE", "INFO01_CLICK", 0, 0, nullptr},
      {"MFD_CON", "", "space8", "WHITE", "threat_box", 0, 0, nullptr},
  };
  Add_Screen(set, "TSI08A", "fc_mfd.ini", nodes, texts);
  // The verb buttons' animations "TSI08A.TSI08A-0" to "-4", one for each button place: the sample buttons
  // stand at their places from the start, so the animations hold the scanner as it is.
  for (int i = 0; i < 5 && set.Ok(); ++i) {
    Q3DRawAnim anim;
    anim.Name = "TSI08A-" + std::to_string(i);
    anim.TreeName = "TSI08A";
    anim.NumFrames = 8;
    Add_Anim_File(set, anim);
  }

  // Five resource lines, made by the resource list without a model.
  IniText harvest;
  for (int i = 0; i < 5; ++i) {
    char id[32];
    std::snprintf(id, sizeof id, "TEXT%02d_HARV", i);
    const std::string s = "STR-" + std::to_string(i);
    harvest.Put(s, "StringID", id).Put(s, "FontType", "space6").Put(s, "Color", "WHITE");
  }
  Add_Ini_File(set, "fa_harvesting.ini", harvest);

  Add_Model_File(set, Verb_Button("vb_def", {120, 120, 160}));
  Add_Model_File(set, Verb_Button("vb_Land", {60, 200, 90}));
}

}  // namespace

void Add_Cockpit_Content(SampleSet& set) {
  set.Add(BAR_TEXTURE, Bar_Picture());
  set.Add(STRIPE_TEXTURE, Stripe_Picture());
  Add_Cockpit(set);
  if (set.Ok()) Add_Scanner(set);
}
