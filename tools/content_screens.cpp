// The front, introduction and end screens, each from its table (see screen_table.h), the button
// picture, the backdrop and the narrator's stage.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/ini_text.h"
#include "tools/q3d_builder.h"
#include "tools/sample_content.h"
#include "tools/screen_table.h"
#include "tools/targa_writer.h"

namespace {

constexpr const char* BACKDROP_TEXTURE = "fe_backdrop.tga";

// A dark blue button face with a lighter rim, 64 x 32; with `arrow` -1 or 1 a chevron pointing left
// or right at that end, clear of a label in the middle.
ByteVector Field_Picture() {
  ImageRGBA img(64, 32, {12, 16, 34, 255});
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (x < 1 || y < 2 || x >= 63 || y >= 30) img.At(x, y) = {90, 110, 170, 255};
    }
  }
  return Encode_Targa(img, false);
}

ByteVector Button_Picture(int arrow = 0) {
  ImageRGBA img(64, 32, {24, 40, 88, 255});
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (x < 2 || y < 2 || x >= 62 || y >= 30) img.At(x, y) = {120, 150, 220, 255};
      else img.At(x, y).B = static_cast<uint8_t>(88 + (32 - y) * 2);
      if (arrow != 0) {
        // |dy| + distance from the tip along the arrow, a stroke 3 texels thick.
        const int tip = arrow < 0 ? 4 : 59, along = arrow < 0 ? x - tip : tip - x;
        const int dy = std::abs(y - 16);
        if (along >= 0 && along <= 7 && std::abs(along - dy) <= 2 && dy <= 7) img.At(x, y) = {220, 230, 255, 255};
      }
    }
  }
  return Encode_Targa(img, false);
}

// The backdrop of the figure scenes: one large quad whose emissive colour the view sets every frame.
Q3DModel Backdrop_Model() {
  Q3DModel model;
  model.Name = "COMP00A";
  model.Tree = Q3DTree("COMP00A");
  Q3DMesh m = Make_Quad(0, 0, 1600, 1200, 0);
  m.Name = "box02";
  Q3DVertexMaterial mat;
  mat.Name = "backdrop";
  mat.Ambient = {0, 0, 0};
  mat.Diffuse = {0, 0, 0};
  mat.Emissive = {40, 48, 72};
  m.Materials.push_back(mat);
  // The view's tint shows through a dim sky, darker towards the edges.
  m.Textures.push_back(BACKDROP_TEXTURE);
  m.Shaders.push_back(Q3DShader::Opaque(true));
  model.Add_Part(m, 0);
  return model;
}

ByteVector Backdrop_Picture() {
  ImageRGBA img(128, 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      // The quad is wider than the screen: the screen sees its middle half.
      const float dx = (float(x) - 63.5f) / 32.0f, dy = (float(y) - 63.5f) / 32.0f;
      const float v = 0.6f - 0.35f * std::min(1.0f, 0.5f * (dx * dx + dy * dy));
      const auto c = static_cast<uint8_t>(v * 255.0f);
      img.At(x, y) = {c, c, c, 255};
    }
  }
  return Encode_Targa(img, false);
}

// The narrator's stage in the front scene (camera at (0, 0, 640) looking along -Z, y up). Figures are
// Z-up with X forward, so the platform bone turns X to the camera (+Z) and Z to up (+Y).
Q3DModel Narrator_Stage() {
  Q3DModel model;
  model.Name = "FE_NARRATOR01";
  model.Tree = Q3DTree("FE_NARRATOR01");
  const Quat facing = From_Columns({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
  const int platform = model.Tree.Add("platform", 0, {-8.0f, -6.0f, 606.0f}, facing);
  model.Tree.Add("NARRATOR", platform);
  Q3DMesh disc = Make_Disc({0, 0, 0}, 2.2f, 24);
  disc.Name = "platform";
  Q3DVertexMaterial mat;
  mat.Name = "platform";
  mat.Diffuse = {90, 110, 150};
  mat.Ambient = {60, 70, 90};
  mat.Emissive = {40, 50, 80};  // the front scene has no ambient light
  disc.Materials.push_back(mat);
  model.Add_Part(disc);
  return model;
}

}  // namespace

void Add_Screen_Files(SampleSet& set) {
  set.Add(BUTTON_TEXTURE, Button_Picture());
  set.Add(ARROW_LEFT_TEXTURE, Button_Picture(-1));
  set.Add(ARROW_RIGHT_TEXTURE, Button_Picture(1));
  set.Add(FIELD_TEXTURE, Field_Picture());
  set.Add(BACKDROP_TEXTURE, Backdrop_Picture());
  const Q3DColor backdrop{16, 24, 48}, band{32, 48, 96};
  Add_Screen(set, "FE_Front", "FE_Front.ini",
             {{"BACKGROUND", 0, 0, 640, 480, backdrop, false, nullptr, nullptr},
              {"TITLE_BAND", 0, 120, 640, 80, band, false, nullptr, nullptr},
              {"BUTTON_NEXT", 160, -180, 160, 40, {}, true, "BUTTON_NEXT", "Next"},
              {"BUTTON_EXIT", -160, -180, 160, 40, {}, true, "BUTTON_EXIT", "Exit"}},
             {{"FE_FRONT_TITLE", "Tessival", "title", "GOLD", "TITLE_BAND", 0, 0, "FADE_IN"}});
  Add_Screen(set, "FE01B", "FA_FE01B.INI",
             {{"BANNER", 0, 200, 640, 60, band, false, nullptr, nullptr},
              {"EXIT", -220, -200, 140, 36, {}, true, "BUTTON_QUIT", "Quit"},
              {"BUTTON_NEW", 220, -200, 140, 36, {}, true, "BUTTON_NEXT", "Next"}},
             {{"Banner_fe01b", "Welcome to Pelloran", "title", "GOLD", "BANNER", 0, 0, "FADE_IN,PULSE_SLOW"}});
  Add_Screen(set, "FE_End", "FE_End.ini",
             {{"BACKGROUND", 0, 0, 640, 480, backdrop, false, nullptr, nullptr},
              {"LOGO00", -225, 100, 130, 70, {}, true, "LOGO00_TEXT", "Shop one"},
              {"LOGO01", -75, 100, 130, 70, {}, true, "LOGO01_TEXT", "Shop two"},
              {"LOGO02", 75, 100, 130, 70, {}, true, "LOGO02_TEXT", "Shop three"},
              {"LOGO03", 225, 100, 130, 70, {}, true, "LOGO03_TEXT", "Our store"},
              {"WEBSITE_BUTTON", 0, -40, 220, 40, {}, true, "WEBSITE_TEXT", "Visit our web site"},
              {"EXIT", 0, -180, 200, 40, {}, true, "EXIT_BUTTON", "Exit in 30 sec"}},
             {});
  Add_Model_File(set, Backdrop_Model());
  Add_Model_File(set, Narrator_Stage());
}
