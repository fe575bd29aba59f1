// The cockpit's data in the session archive: the cockpit model "TSI01A" (a strip along the top of the
// screen, clear of the chat panel and the scanner) with its flight buttons, their
// scrolling faces, the indicators, the ship's three bars and the texts "fc_cpit.ini" (speed, warp mode,
// shield-damage numbers); the radar gutter frame "tsi01_gutter"; the scanner model "TSI08A" with its
// target buttons, monitor area, info lines, target bars and the five verb places, its texts
// "fc_mfd.ini"; the resource lines "fa_harvesting.ini"; and the verb buttons "vb_def" and "vb_Land".

#include <cstdio>
#include <string>

#include "tools/ini_text.h"
#include "tools/sample_content.h"
#include "tools/screen_table.h"

namespace {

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
      Ui_Panel("speed_box", -150, 206, 44, 18, {8, 12, 20}),
      Ui_Button("THROTTLE", -96, 214, 40, 14),
      Ui_Button("REVERSE", -50, 214, 40, 14),
      Ui_Button("LEFT", -4, 214, 40, 14),
      Ui_Button("RIGHT", 42, 214, 40, 14),
      Ui_Button("WARP", 110, 214, 60, 14),
      Hidden(Front(Ui_Panel("throttle_on", -96, 224, 40, 3, {0, 220, 0}))),
      Hidden(Front(Ui_Panel("reverse_on", -50, 224, 40, 3, {220, 120, 0}))),
      Hidden(Front(Ui_Panel("warp_on", 110, 224, 60, 3, {220, 0, 220}))),
      // Marks where the ship's bars stand, energy above shields above hull. The bars themselves ("reactor_bar0",
      // "shield_bar0", "hull_bar0") and the buttons' scrolling faces need a texture that scrolls, which the
      // sample models do not carry, so the bars only keep their values.
      Front(Ui_Panel("energy_mark", -188, 218, 36, 5, {230, 200, 0})),
      Front(Ui_Panel("shield_mark", -188, 207, 36, 5, {0, 200, 230})),
      Front(Ui_Panel("hull_mark", -188, 196, 36, 5, {0, 210, 60})),
  };
  const std::vector<UiText> texts = {
      {"SpeedDisplay", "000", "space12", "GOLD", "speed_box", 0, 0, nullptr},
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

// The scanner, laid out about its own origin (the scanner puts its model at (248, -162)).
void Add_Scanner(SampleSet& set) {
  const Q3DColor frame{20, 30, 50};
  std::vector<UiNode> nodes = {
      Ui_Panel("FRAME_SELECT", 0, 0, 136, 120, frame),
      Ui_Panel("SCANNER_CLICK", 0, 14, 124, 56, {6, 10, 18}),
      Ui_Panel("scanner_click", 0, 14, 124, 56, {6, 10, 18}),
      Ui_Panel("INFO00_CLICK", 0, -24, 124, 12, {12, 18, 30}),
      Ui_Panel("INFO01_CLICK", 0, -38, 124, 12, {12, 18, 30}),
      Ui_Button("PREV_TARGET", -52, 50, 24, 12, "prev_TSI08A", "<"),
      Ui_Button("NEXT_TARGET", 52, 50, 24, 12, "next_TSI08A", ">"),
      Ui_Panel("threat_box", 0, 50, 70, 12, {12, 18, 30}),
      Ui_Panel("energy_mark", 0, 34, 100, 3, {230, 200, 0}),
      Ui_Panel("shield_mark", 0, 30, 100, 3, {0, 200, 230}),
      Ui_Panel("hull_mark", 0, 26, 100, 3, {0, 210, 60}),
  };
  for (int i = 0; i < 5; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "button%02d", i);
    nodes.push_back(Hidden(Ui_Panel(name, -50.0f + 25.0f * float(i), -52, 2, 2, {0, 0, 0})));
  }
  const std::vector<UiText> texts = {
      {"MFD_INFO_VALUE_00", "", "space8", "WHITE", "INFO00_CLICK", 0, 0, nullptr},
      {"MFD_INFO_VALUE_01", "", "space8", "WHITE", "INFO01_CLICK", 0, 0, nullptr},
      {"MFD_CON", "", "space8", "WHITE", "threat_box", 0, 0, nullptr},
  };
  Add_Screen(set, "TSI08A", "fc_mfd.ini", nodes, texts);

  // Five resource lines, made by the resource list without a model.
  IniText harvest;
  for (int i = 0; i < 5; ++i) {
    char id[16];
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
  Add_Cockpit(set);
  if (set.Ok()) Add_Scanner(set);
}
