// The chat panel's data in the session archive: the panel model "tsi05b" with its buttons, menu
// buttons, speaker frame, text box and typed-line anchor, its screen texts "fa_tsi05b.ini", the menus'
// drop-down model "Combo01" with its texts "fc_combobox.ini", the symbol chat's "symbolchatdef.ini" and
// the popups' texts "fc_symbolchat.ini".

#include <cstdio>

#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"

namespace {

// A flat part of the drop-down model: a quad of that size about its pivot, which sits at (x, y).
void Add_Combo_Part(Q3DModel& model, const char* name, float x, float y, float w, float h, Q3DColor colour,
                    bool textured, bool hidden) {
  Q3DMesh m = Make_Quad(0, 0, w, h);
  m.Name = name;
  Q3DVertexMaterial mat;
  mat.Name = textured ? "button" : "panel";
  mat.Ambient = {0, 0, 0};
  mat.Diffuse = {0, 0, 0};
  mat.Emissive = textured ? Q3DColor{255, 255, 255} : colour;
  m.Materials.push_back(mat);
  m.SortLevel = SORT_MARKER;
  if (textured) {
    m.Textures.push_back(ARROW_RIGHT_TEXTURE);
    m.Shaders.push_back(Q3DShader::Opaque(true));
  }
  if (hidden) m.Attributes |= 0x1000;
  model.Add_Part(m, 0, {x, y, 0});
}

// The menus' drop-down, hung at a menu button's centre (the buttons are 64 x 14 layout units): the
// caption field from the button's left end (its texts are cut at 70% of the span to the second field
// bone, so a caption stays inside the button), the arrow at its right end, and 32 rows opening
// upwards over a dark list that starts hidden.
void Add_Menu_Combo(SampleSet& set, Q3DColor list) {
  // As many rows as the longest menu shows (32), spaced to fit between the buttons and the screen's top.
  constexpr float ROW = 10.0f;
  constexpr int ROWS = 32;
  Q3DModel model;
  model.Name = "Combo01";
  model.Tree = Q3DTree("Combo01");
  model.Tree.Add("TEXTFIELD00", 0, {-29, 0, 0});
  model.Tree.Add("TEXTFIELD01", 0, {42, 0, 0});
  for (int n = 1; n <= ROWS; ++n) {
    char name[24];
    std::snprintf(name, sizeof name, "TBONE%02d", n);
    model.Tree.Add(name, 0, {-29, 2 + ROW * float(n), 0});
  }
  Add_Combo_Part(model, "ARROWBOX00", 26, 0, 10, 10, {}, true, false);
  Add_Combo_Part(model, "DROP_DOWN00", 0, 2 + ROW * (ROWS + 1) / 2.0f, 64, ROW * ROWS, list, false, true);
  Add_Model_File(set, model);

  IniText texts;
  texts.Put("STR-0", "StringID", "Combobox_Default").Put("STR-0", "String0", "Item");
  // A row's text starts at its bone and is centred on it upright, as the rows' clipping and hit tests
  // expect.
  texts.Put("STR-0", "FontType", "space8").Put("STR-0", "Color", "WHITE").Put("STR-0", "Justify", "MIDDLE,LEFT");
  Add_Ini_File(set, "fc_combobox.ini", texts);
}

// The speaker's picture: the rim of its frame ("cockpit"), clear inside, and the click area over it,
// clear all over, so that the picture drawn behind them shows.
constexpr const char* SPEAKER_RIM_TEXTURE = "speaker_rim.tga";
constexpr const char* SPEAKER_AREA_TEXTURE = "speaker_area.tga";

ByteVector Speaker_Rim_Picture() {
  ImageRGBA img(64, 64, {0, 0, 0, 0});
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (x < 2 || y < 2 || x >= 62 || y >= 62) img.At(x, y) = {120, 150, 220, 255};
  return Encode_Targa(img, true);
}

UiNode See_Through(UiNode node, const char* texture, int8_t sort, bool hidden) {
  node.Texture = texture;
  node.SeeThrough = true;
  node.Sort = sort;
  node.Hidden = hidden;
  return node;
}

// An end of the chat slider's track: a hidden bone the slider hangs between.
UiNode Chat_Slider_End(const char* name, float y) {
  UiNode end = Ui_Panel(name, 15, y, 2, 2, {});
  end.Hidden = true;
  return end;
}

}  // namespace

void Add_Chat_Content(SampleSet& set) {
  const Q3DColor frame{30, 40, 60};
  const Q3DColor box{10, 14, 22};
  Add_Screen(set, "tsi05b", "fa_tsi05b.ini",
             // The frame reaches up behind the menu buttons, so that no gap opens between them.
             {{"new_frame01", -148, -162.5f, 344, 155, frame, false, nullptr, nullptr},
              {"text box", -150, -160, 320, 100, box, false, nullptr, nullptr},
              // The typed line starts right of the destination box.
              {"text_input", -225, -222, 10, 12, box, false, nullptr, nullptr},
              Ui_Button("DEST_BOX", -274, -222, 80, 14, "dest_TSI05B", "Local:"),
              Ui_Button("B05", 60, -92, 40, 14, "message_TSI05B", "Message"),
              // The menu buttons: their drop-downs ("Combo01") show the captions.
              Ui_Button("b00", -282, -92, 64, 14), Ui_Button("b01", -214, -92, 64, 14),
              Ui_Button("b02", -146, -92, 64, 14), Ui_Button("b03", -78, -92, 64, 14),
              Ui_Button("b04", -10, -92, 64, 14),
              // The speaker's picture in the screen's top right corner, right of the cockpit's top bar
              // and over the cargo page, clear of the target display and the PDA at the bottom right:
              // the big frame with the picture and the name under it, or collapsed, the small frame
              // with the name alone. The picture (drawn behind the click area and in front of the
              // frame) has a rim of its own.
              {"FRAME_DETAIL", 266, 188, 100, 96, frame, false, nullptr, nullptr},
              {"FRAME_DETAIL_MI", 266, 150, 100, 18, frame, false, nullptr, nullptr},
              See_Through(Ui_Button("AVATAR_THEM", 266, 196, 70, 64), SPEAKER_AREA_TEXTURE, 0, false),
              See_Through(Ui_Panel("cockpit", 266, 196, 74, 68, {}), SPEAKER_RIM_TEXTURE, SORT_MARKER, true),
              // The panel's size buttons just right of it.
              Ui_Button("RESIZE_MAX00", 28, -200, 14, 14),
              Ui_Button("RESIZE_MIN00", 28, -110, 14, 14),
              // The ends of the chat slider's track, upright between the text box and the size
              // buttons: the slider shows its thumb and arrows there once the lines overflow the box.
              Chat_Slider_End("slider_00_min", -114), Chat_Slider_End("slider_00_max", -206)},
             {{"avatar_name_TSI05B", "", "space6", "GOLD", "FRAME_DETAIL_MI", 0, 0, nullptr}});
  set.Add(SPEAKER_RIM_TEXTURE, Speaker_Rim_Picture());
  set.Add(SPEAKER_AREA_TEXTURE, Encode_Targa(ImageRGBA(8, 8, {0, 0, 0, 0}), true));
  Add_Menu_Combo(set, box);

  IniText symbols;
  struct Symbol {
    const char* Section;
    const char* Text;
    const char* Asset;
  };
  const Symbol table[] = {
      {"GENERIC_INFO_0", "Attack my target", "G_ATTACK"}, {"GENERIC_INFO_1", "Hold position", "G_HOLD"},
      {"GENERIC_INFO_2", "Follow me", "G_FOLLOW"},        {"TEAM_INFO_0", "Regroup", "T_REGROUP"},
      {"TEAM_INFO_1", "Need repairs", "T_REPAIR"},        {"CONTEXT_INFO_0", "Target this", "G_TARGET"},
  };
  for (const Symbol& s : table) symbols.Put(s.Section, "SymbolString", s.Text).Put(s.Section, "SymbolAsset", s.Asset);
  Add_Ini_File(set, "symbolchatdef.ini", symbols);

  // The popups' option texts: usable and unusable.
  IniText popup;
  popup.Put("STR-0", "StringID", "Symbol_Chat_Default").Put("STR-0", "String0", "Option");
  popup.Put("STR-0", "FontType", "space8").Put("STR-0", "Color", "WHITE");
  popup.Put("STR-1", "StringID", "Symbol_Chat_Unusable").Put("STR-1", "String0", "Option");
  popup.Put("STR-1", "FontType", "space8").Put("STR-1", "Color", "GREY");
  Add_Ini_File(set, "fc_symbolchat.ini", popup);
}
