// The game's own login and galaxy screens: their flat screen models and texts (from tables, see
// screen_table.h), their opening and leaving animations, and the name field's two pictures.

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "sample_gen/q3d_builder.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"
#include "sample_gen/targa_writer.h"

namespace {

constexpr uint32_t ANIM_RATE = 20;
const Q3DColor PANEL{24, 32, 64}, BAND{32, 48, 96};

std::string Numbered(const char* format, int n) {
  char text[32];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// A field's picture: dark, with a rim of that colour.
ByteVector Field_With_Rim(RGBA rim) {
  ImageRGBA img(64, 32, {12, 16, 34, 255});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      if (x < 2 || y < 2 || x >= 62 || y >= 30) img.At(x, y) = rim;
  return Encode_Targa(img, false);
}

// An animation of the screen's tree that slides its banner down from above the screen (forwards), or
// back up (played in reverse), over `seconds`.
void Add_Banner_Slide(SampleSet& set, const std::string& name, const std::string& model, const std::vector<UiNode>& nodes,
                      float seconds, bool out) {
  Q3DTree tree(model);
  for (const UiNode& n : nodes) tree.Add(n.Node, 0, {n.X, n.Y, 0});
  Q3DRawAnim a;
  a.Name = name;
  a.TreeName = model;
  a.FrameRate = ANIM_RATE;
  a.NumFrames = static_cast<uint32_t>(std::lround(seconds * float(ANIM_RATE)));
  std::vector<float> values;
  for (uint32_t f = 0; f < a.NumFrames; ++f) {
    const float t = a.NumFrames > 1 ? float(f) / float(a.NumFrames - 1) : 1.0f;
    const float eased = (1.0f - std::cos(std::numbers::pi_v<float> * t)) * 0.5f;
    values.push_back(out ? 120.0f * eased : 120.0f * (1.0f - eased));
  }
  a.Add_Translation(tree.Find("BANNER"), 1, values);
  ByteVector bytes;
  std::string error;
  const bool ok = Encode_Anim(a, bytes, &error);
  Add_Chunk_File(set, name + ".q3d", ok, std::move(bytes), error);
}

// FE01A: the account and password fields with their labels, log in and quit; above and right of the
// narrator, who stands at the left below the middle.
void Add_Login_Screen(SampleSet& set) {
  UiNode name = Ui_Panel("BUTTON_NAME", 60, 120, 280, 36, {});
  name.Texture = FIELD_TEXTURE;
  UiNode password = Ui_Panel("BUTTON_PASSWORD", 60, 65, 280, 36, {});
  password.Texture = FIELD_TEXTURE;
  const std::vector<UiNode> nodes = {
      Ui_Panel("BANNER", 0, 200, 640, 60, BAND),
      Ui_Panel("LABEL_NAME", -170, 120, 140, 36, PANEL),
      name,
      Ui_Panel("LABEL_PASSWORD", -170, 65, 140, 36, PANEL),
      password,
      Ui_Button("EXIT", -160, -150, 160, 40),
      Ui_Button("BUTTON_NEW", 160, -150, 160, 40),
  };
  // The two fields' own texts start empty: the entries show the typed name and the password's stars.
  const std::vector<UiText> texts = {
      {"Banner_fe01a", "Log in to Tessival", "title", "GOLD", "BANNER", 0, 0, "FADE_IN"},
      {"AccountTitle_fe01a", "Account", "space12", "WHITE", "LABEL_NAME", 0, 0, nullptr},
      {"Name_fe01a", "", "space12", "WHITE", "BUTTON_NAME", 0, 0, nullptr, "Width=260;AltColor=GOLD"},
      {"PasswordTitle_fe01a", "Password", "space12", "WHITE", "LABEL_PASSWORD", 0, 0, nullptr},
      {"Password_fe01a", "", "space12", "WHITE", "BUTTON_PASSWORD", 0, 0, nullptr, "Width=260;AltColor=GOLD"},
      {"Quit_fe01a", "Quit", "space12", "WHITE", "EXIT", 0, 0, nullptr},
      {"New_fe01a", "Log in", "space12", "WHITE", "BUTTON_NEW", 0, 0, nullptr},
  };
  Add_Screen(set, "FE01A", "fa_fe01a.ini", nodes, texts);
  Add_Banner_Slide(set, "FE01A-1", "FE01A", nodes, 1.0f, false);
  Add_Banner_Slide(set, "FE01A-2", "FE01A", nodes, 1.0f, true);
}

// FE02A: six galaxy rows with their player counts, the arrows, the character's name field, the
// tutorial switch, accept and back; right of the narrator.
void Add_Galaxy_Screen(SampleSet& set) {
  set.Add("co0102nw.tga", Field_With_Rim({90, 110, 170, 255}));
  set.Add("co0102nw_gd.tga", Field_With_Rim({60, 200, 90, 255}));
  std::vector<UiNode> nodes = {Ui_Panel("BANNER", 0, 205, 640, 50, BAND)};
  std::vector<UiText> texts = {{"Title_fe02a", "Choose your galaxy", "title", "GOLD", "BANNER", 0, 0, "FADE_IN"}};
  for (int row = 0; row < 6; ++row) {
    const float y = 140 - 38 * float(row);
    const std::string button = Numbered("button_shard%02d", row), count = Numbered("pop%02d", row);
    nodes.push_back(Ui_Button(button, 75, y, 280, 32));
    nodes.push_back(Ui_Panel(count, 255, y, 60, 32, PANEL));
    texts.push_back({nullptr, "", "space12", "WHITE", nullptr, 0, 0, nullptr});
    texts.push_back({nullptr, "", "space12", "WHITE", nullptr, 0, 0, nullptr});
  }
  // The rows' texts need names that live as long as the table: made once here.
  static std::vector<std::string> ids;
  if (ids.empty())
    for (int row = 0; row < 6; ++row) {
      ids.push_back(Numbered("Galaxy%02d_fe02a", row));
      ids.push_back(Numbered("Pop%02d_fe02a", row));
    }
  static std::vector<std::string> attach;
  if (attach.empty())
    for (int row = 0; row < 6; ++row) {
      attach.push_back(Numbered("button_shard%02d", row));
      attach.push_back(Numbered("pop%02d", row));
    }
  for (size_t n = 0; n < ids.size(); ++n) {
    texts[n + 1].Id = ids[n].c_str();
    texts[n + 1].Attach = attach[n].c_str();
  }
  nodes.push_back(Ui_Button("button_up", 305, 140, 26, 30));
  nodes.back().Texture = ARROW_LEFT_TEXTURE;
  nodes.push_back(Ui_Button("button_down", 305, -50, 26, 30));
  nodes.back().Texture = ARROW_RIGHT_TEXTURE;
  UiNode name = Ui_Panel("name", 75, -105, 280, 34, {});
  name.Texture = "co0102nw.tga";
  nodes.push_back(name);
  nodes.push_back(Ui_Panel("NAME_LABEL", 75, -80, 280, 16, PANEL));
  nodes.push_back(Ui_Button("skip", 75, -150, 280, 30));
  nodes.push_back(Ui_Button("exit", -160, -200, 160, 36));
  nodes.push_back(Ui_Button("button_cancel", 160, -200, 160, 36));
  texts.push_back({"NameTitle_fe02a", "Your character's name", "space8", "WHITE", "NAME_LABEL", 0, 0, nullptr});
  texts.push_back({"Name_fe02a", "", "space12", "WHITE", "name", 0, 0, nullptr, "Width=260;AltColor=GOLD"});
  texts.push_back({"Skip_fe02a", "Playing with Beginner Tutorial", "space8", "WHITE", "skip", 0, 0, nullptr});
  texts.push_back({"Back_fe02a", "Back", "space12", "WHITE", "exit", 0, 0, nullptr});
  texts.push_back({"Accept_fe02a", "Accept", "space12", "WHITE", "button_cancel", 0, 0, nullptr});
  Add_Screen(set, "FE02A", "fa_fe02a.ini", nodes, texts);
  Add_Banner_Slide(set, "FE02A-1", "FE02A", nodes, 1.0f, false);
  Add_Banner_Slide(set, "FE02A-2", "FE02A", nodes, 1.0f, true);
}

}  // namespace

void Add_Login_Screens(SampleSet& set) {
  Add_Login_Screen(set);
  Add_Galaxy_Screen(set);
}
