// The starbase terminals' screens in the session archive: the manufacture screen "TSM01A" (three rows
// of category icons under their headers, the recent button, ten recipe lines, six component slots and
// the product slot, go, the credits, cost, difficulty and result lines), the analysis screen "TSM02A"
// (three category icons, go, the item's return, the two panels and its lines), the refinery "TSM03A"
// (ten recipe lines, the panels, go and its lines) and the station browser "JWEB00", each with its
// screen texts; and the category icons "IM_*.tga" (top categories 0-4, second levels of each, third
// levels of tops 0 and 1), "IM_default.tga" and "IM_recent.tga"; and the terminal's close-up model
// "FE_COMP1" that the starbase view shows behind an open terminal.

#include <algorithm>
#include <cstdio>
#include <string>

#include "sample_gen/q3d_builder.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"
#include "sample_gen/targa_writer.h"

namespace terminal_screens {

const Q3DColor FRAME{28, 36, 44};
const Q3DColor INSET{12, 18, 24};
const Q3DColor ICON_FRAME{90, 80, 30};

std::string Numbered(const char* pattern, int i) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, i);
  return name;
}

// A 32 x 32 icon: a rim, a field in the level's colour and a bar for each step of the path.
ByteVector Icon_Picture(int level, int last, int seed) {
  static const RGBA FIELDS[4] = {{40, 90, 150, 255}, {50, 130, 80, 255}, {150, 100, 40, 255}, {90, 90, 90, 255}};
  ImageRGBA img(32, 32, {10, 12, 16, 255});
  img.Fill_Rect(1, 1, 31, 31, {180, 170, 110, 255});
  img.Fill_Rect(3, 3, 29, 29, FIELDS[level]);
  for (int i = 0; i <= last; ++i) img.Fill_Rect(6 + 4 * i, 8 + (seed % 3) * 4, 9 + 4 * i, 24, {230, 230, 220, 255});
  return Encode_Targa(img, false);
}

const Q3DColor TITLE{40, 70, 90};

UiNode Hidden(UiNode node) {
  node.Hidden = true;
  return node;
}

// The window's body, drawn behind the panels and buttons that lie on it.
UiNode Body(float w, float h) {
  UiNode node = Ui_Panel("frame", 0, 0, w, h, FRAME);
  node.Sort = SORT_PANEL + 1;
  return node;
}

// A caption left of a value's panel: a hidden box of its own that the text is centred on.
void Add_Caption(std::vector<UiNode>& nodes, std::vector<UiText>& texts, const char* node, const char* id, const char* text, float x,
                 float y, float w) {
  nodes.push_back(Hidden(Ui_Panel(node, x, y, w, 20, INSET)));
  texts.push_back({id, text, "space6", "GREY", node, 0, 0, nullptr});
}

constexpr const char* TERMINAL_MODEL = "FE_COMP1";
constexpr const char* TERMINAL_TEXTURE = "fe_comp1.tga";

// The console's face behind the terminal windows: a dark blue steel panel, brighter towards the middle,
// ruled into the plates of a console.
ByteVector Terminal_Picture() {
  constexpr int SIDE = 128;
  ImageRGBA img(SIDE, SIDE);
  for (int y = 0; y < SIDE; ++y) {
    for (int x = 0; x < SIDE; ++x) {
      const float dx = (float(x) - 63.5f) / 64.0f, dy = (float(y) - 63.5f) / 64.0f;
      const float v = 1.0f - 0.45f * std::min(1.0f, dx * dx + dy * dy);
      RGBA c{uint8_t(30 * v), uint8_t(44 * v), uint8_t(60 * v), 255};
      // The seams between the plates.
      if (x % 32 == 0 || y % 32 == 0) c = {uint8_t(14 * v), uint8_t(20 * v), uint8_t(28 * v), 255};
      img.At(x, y) = c;
    }
  }
  return Encode_Targa(img, false);
}

// The terminal scene's camera stands at (0, 0, 640) looking along -Z with y up and sees about 530 x 400
// units at z = 0: one larger quad there fills the view whatever the windows leave open. Its colour is
// its own (emissive), so it looks the same under any light.
Q3DModel Terminal_Model() {
  Q3DModel model;
  model.Name = TERMINAL_MODEL;
  model.Tree = Q3DTree(model.Name);
  Q3DMesh face = Make_Quad(0, 0, 800, 600, 0);
  face.Name = "console";
  Q3DVertexMaterial mat;
  mat.Name = "console";
  mat.Ambient = {0, 0, 0};
  mat.Diffuse = {0, 0, 0};
  mat.Emissive = {255, 255, 255};
  face.Materials.push_back(mat);
  face.Textures.push_back(TERMINAL_TEXTURE);
  face.Shaders.push_back(Q3DShader::Opaque(true));
  model.Add_Part(face, 0);
  return model;
}

}  // namespace terminal_screens

using namespace terminal_screens;

void Add_Terminal_Content(SampleSet& set) {
  // The category icons.
  for (int p = 0; p < 5; ++p) {
    set.Add(Numbered("IM_%d.tga", p), Icon_Picture(0, p, p));
    for (int c = 0; c < 5; ++c) {
      set.Add("IM_" + std::to_string(p) + std::to_string(c) + ".tga", Icon_Picture(1, c, p + c));
      if (p < 2)
        for (int i = 0; i < 5; ++i)
          set.Add("IM_" + std::to_string(p) + std::to_string(c) + std::to_string(i) + ".tga", Icon_Picture(2, i, p + c + i));
    }
  }
  set.Add("IM_default.tga", Icon_Picture(3, 0, 0));
  set.Add("IM_recent.tga", Icon_Picture(3, 2, 1));

  // The close-up the starbase view draws instead of the room while a terminal is open.
  set.Add(TERMINAL_TEXTURE, Terminal_Picture());
  Add_Model_File(set, Terminal_Model());

  // The terminals open in a starbase room with the PDA's cargo page beside them on the right: each lies
  // left of it (x -318..112), above the chat window (y 234..-78).
  const float tx = BESIDE_CARGO_X + 215, ty = 78;

  // The manufacture screen: the category icons down the left, the ten recipe lines on the right, the
  // six component slots and the product under the icons; along the bottom two rows of figures, each
  // beside its caption (the credits and the cost, the difficulty and the result line), and go.
  std::vector<UiNode> mfg = {Ui_Panel("frame", 0, 0, 430, 312, FRAME), Ui_Button("exit", 203, 144, 18, 18),
                             Ui_Panel("name", -100, 144, 220, 18, INSET), Ui_Button("recent00", -50, 110, 38, 38),
                             Ui_Button("go", 160, -134, 90, 24, "Go_tsm01a", "Go"),
                             Ui_Panel("credits_panel", -116, -120, 72, 16, INSET), Ui_Panel("cost_panel", -5, -120, 70, 16, INSET),
                             Ui_Panel("diff_panel", -116, -141, 72, 16, INSET), Ui_Panel("result_panel", 18, -141, 184, 16, INSET),
                             Hidden(Ui_Panel("tutorial", 0, 0, 200, 80, INSET))};
  const char* const headers[3] = {"item00", "cat00", "sub00"};
  const char* const rows[3] = {"item", "cat", "sub"};
  for (int n = 0; n < 3; ++n) {
    mfg.push_back(Hidden(Ui_Panel(std::string(headers[n]) + "f", -190 + 42.0f * float(n), 110, 42, 42, ICON_FRAME)));
    mfg.push_back(Ui_Button(headers[n], -190 + 42.0f * float(n), 110, 38, 38));
    for (int i = 0; i < 5; ++i) {
      const float x = -190 + 42.0f * float(i), y = 64 - 44.0f * float(n);
      mfg.push_back(Hidden(Ui_Panel(Numbered((std::string(rows[n]) + "%02df").c_str(), i + 1), x, y, 42, 42, ICON_FRAME)));
      mfg.push_back(Ui_Button(Numbered((std::string(rows[n]) + "%02d").c_str(), i + 1), x, y, 38, 38));
    }
  }
  std::vector<UiText> mfg_texts = {{"Credits_tsm01a", "0", "space6", "GOLD", "credits_panel", 0, 0, nullptr},
                                   {"Cost_tsm01a", "0", "space6", "WHITE", "cost_panel", 0, 0, nullptr},
                                   {"Diff_tsm01a", "-", "space6", "WHITE", "diff_panel", 0, 0, nullptr},
                                   {"Result_tsm01a", "-", "space6", "GOLD", "result_panel", 0, 0, nullptr},
                                   {"Name_tsm01a", "-", "space6", "GOLD", "name", 0, 0, nullptr}};
  static std::string line_ids[3][10];
  for (int i = 0; i < 10; ++i) {
    mfg.push_back(Ui_Button(Numbered("desc%02d", i), 107, 128 - 21.0f * float(i), 184, 19));
    line_ids[0][i] = Numbered("desc%02d_tsm01a", i);
    line_ids[1][i] = Numbered("var%02d_tsm01a", i);
    mfg_texts.push_back({line_ids[0][i].c_str(), "-", "space6", "WHITE", nullptr, 0, 0, nullptr});
    mfg_texts.back().Attach = nullptr;
  }
  // The line texts sit on their buttons.
  static std::string line_nodes[10];
  for (int i = 0; i < 10; ++i) {
    line_nodes[i] = Numbered("desc%02d", i);
    mfg_texts[size_t(5 + i)].Attach = line_nodes[i].c_str();
    mfg_texts.push_back({line_ids[1][i].c_str(), "-", "space6", "WHITE", line_nodes[i].c_str(), 0, 0, nullptr});
  }
  // The component slots under the icon rows and left of the product, below the recipe lines.
  for (int i = 0; i < 6; ++i) mfg.push_back(Ui_Button(Numbered("E%02d", i), -190 + 42.0f * float(i), -90, 38, 38));
  mfg.push_back(Ui_Button("RESULT", 72, -90, 38, 38));
  Add_Caption(mfg, mfg_texts, "credits_caption", "CreditsCaption_tsm01a", "Credits", -185, -120, 58);
  Add_Caption(mfg, mfg_texts, "cost_caption", "CostCaption_tsm01a", "Cost", -59, -120, 30);
  Add_Caption(mfg, mfg_texts, "diff_caption", "DiffCaption_tsm01a", "Difficulty", -185, -141, 58);
  // The recipes' scroll bar right of their lines, under the exit button.
  Add_List_Slider_Track(mfg, 207, 128, -71, INSET);
  Move_Nodes(mfg, tx, ty);
  Add_Screen(set, "TSM01A", "FA_TSM01A.INI", mfg, mfg_texts);

  // The analysis screen: the facility's name on its title bar, the credits, cost and difficulty each
  // beside its caption.
  std::vector<UiNode> lab = {Body(420, 312), Ui_Panel("title_bar", 0, 144, 420, 24, TITLE), Ui_Button("exit", 195, 144, 18, 18),
                             Ui_Button("go", 130, -125, 90, 24, "Go_tsm02a", "Analyze"), Ui_Button("inv", 130, -95, 90, 24, "inv_tsm02a", "Return"),
                             Ui_Panel("credits_panel", -95, -125, 110, 20, INSET), Ui_Panel("cost_panel", -95, -100, 110, 20, INSET),
                             Ui_Panel("diff_panel", -95, -75, 110, 20, INSET), Ui_Panel("attempt_panel", -40, 40, 300, 20, INSET),
                             Ui_Panel("result_panel", -40, 15, 300, 20, INSET), Hidden(Ui_Panel("tutorial", 0, 0, 200, 80, INSET)),
                             Ui_Button("RESULT", -160, 100, 44, 44)};
  for (int n = 0; n < 3; ++n) {
    lab.push_back(Hidden(Ui_Panel(std::string(headers[n]) + "f", 60 + 45.0f * float(n), 100, 44, 44, ICON_FRAME)));
    lab.push_back(Ui_Button(headers[n], 60 + 45.0f * float(n), 100, 40, 40));
  }
  for (int i = 0; i < 6; ++i) lab.push_back(Ui_Button(Numbered("E%02d", i), -160 + 45.0f * float(i), -40, 40, 40));
  std::vector<UiText> lab_texts = {{"Title_tsm02a", "Analyze", "space8", "GOLD", "title_bar", 0, 0, nullptr},
                                   {"Credits_tsm02a", "0", "space6", "GOLD", "credits_panel", 0, 0, nullptr},
                                   {"Cost_tsm02a", "0", "space6", "WHITE", "cost_panel", 0, 0, nullptr},
                                   {"Diff_tsm02a", "-", "space6", "WHITE", "diff_panel", 0, 0, nullptr},
                                   {"Attempt_tsm02a", "-", "space6", "GOLD", "attempt_panel", 0, 0, nullptr},
                                   {"Result_tsm02a", "-", "space6", "WHITE", "result_panel", 0, 0, nullptr}};
  Add_Caption(lab, lab_texts, "credits_caption", "CreditsCaption_tsm02a", "Credits", -175, -125, 50);
  Add_Caption(lab, lab_texts, "cost_caption", "CostCaption_tsm02a", "Cost", -175, -100, 50);
  Add_Caption(lab, lab_texts, "diff_caption", "DiffCaption_tsm02a", "Difficulty", -175, -75, 50);
  Move_Nodes(lab, BESIDE_CARGO_X + 210, ty);
  Add_Screen(set, "TSM02A", "FA_TSM02A.INI", lab, lab_texts);

  // The refinery: the facility's name on its title bar, the ten recipe lines under it over the
  // component slots and the product, the credits and the cost each beside its caption and go along
  // the bottom.
  std::vector<UiNode> refinery = {Body(430, 312), Ui_Panel("title_bar", 0, 144, 430, 24, TITLE), Ui_Button("exit", 203, 144, 18, 18),
                                  Ui_Button("go", 160, -136, 90, 24, "Go_TSM03a", "Refine"),
                                  Ui_Panel("credits_panel", -110, -142, 90, 18, INSET), Ui_Panel("cost_panel", 45, -142, 90, 18, INSET),
                                  Ui_Panel("result_panel", -60, -120, 260, 18, INSET), Hidden(Ui_Panel("tutorial", 0, 0, 200, 80, INSET)),
                                  Ui_Button("RESULT", 110, -92, 40, 40)};
  std::vector<UiText> refinery_texts = {{"Title_TSM03a", "Refining", "space8", "GOLD", "title_bar", 0, 0, nullptr},
                                        {"Credits_TSM03a", "0", "space6", "GOLD", "credits_panel", 0, 0, nullptr},
                                        {"Cost_TSM03a", "0", "space6", "WHITE", "cost_panel", 0, 0, nullptr},
                                        {"Result_TSM03a", "-", "space6", "GOLD", "result_panel", 0, 0, nullptr}};
  Add_Caption(refinery, refinery_texts, "credits_caption", "CreditsCaption_TSM03a", "Credits", -185, -142, 50);
  Add_Caption(refinery, refinery_texts, "cost_caption", "CostCaption_TSM03a", "Cost", -30, -142, 50);
  static std::string refinery_ids[10];
  for (int i = 0; i < 10; ++i) {
    refinery.push_back(Ui_Button(Numbered("desc%02d", i), -10, 119 - 19.0f * float(i), 360, 18));
    refinery_ids[i] = Numbered("desc%02d_TSM03a", i);
    refinery_texts.push_back({refinery_ids[i].c_str(), "-", "space6", "WHITE", line_nodes[i].c_str(), 0, 0, nullptr});
  }
  for (int i = 0; i < 6; ++i) refinery.push_back(Ui_Button(Numbered("E%02d", i), -190 + 42.0f * float(i), -88, 38, 38));
  // The recipes' scroll bar right of their lines.
  Add_List_Slider_Track(refinery, 185, 128, -61, INSET);
  Move_Nodes(refinery, tx, ty);
  Add_Screen(set, "TSM03A", "FA_TSM03A.INI", refinery, refinery_texts);

  // The station browser: the box the page would fill.
  Add_Screen(set, "JWEB00", "FA_JWEB00.INI",
             {Ui_Panel("Box01", 0, 0, 600, 440, FRAME), Ui_Panel("BROWSER", 0, -10, 570, 390, INSET),
              Ui_Button("exit", 285, 205, 18, 18), Ui_Button("exit_button", 240, -205, 90, 22, "exit_jweb00", "Leave")},
             {});
}
