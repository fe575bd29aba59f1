// The front, introduction and end screens, each from its table (see screen_table.h), the button
// picture, the backdrop and the narrator's stage.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "sample_gen/font_writer.h"
#include "sample_gen/ini_text.h"
#include "sample_gen/q3d_builder.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"
#include "sample_gen/symbol_painter.h"
#include "sample_gen/targa_writer.h"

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

// The button's picture with a chevron in its middle pointing left (-1) or right (1): 14 texels
// across and 21 high, a stroke 4 texels thick, the middle of the 64 x 32 picture in the middle of
// its point and arms.
ByteVector Plain_Arrow_Picture(int arrow) {
  ImageRGBA img(64, 32, {24, 40, 88, 255});
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (x < 2 || y < 2 || x >= 62 || y >= 30) img.At(x, y) = {120, 150, 220, 255};
      else img.At(x, y).B = static_cast<uint8_t>(88 + (32 - y) * 2);
      const float dx = (arrow < 0 ? float(x) - 25.0f : 38.0f - float(x)), dy = std::fabs(float(y) - 15.5f);
      // From the point (dx 0) the arms run back 1.3 texels across for each texel up or down.
      if (dx >= 0.0f && dy <= 10.5f && std::fabs(dx - 1.3f * dy) <= 2.5f) img.At(x, y) = {220, 230, 255, 255};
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

// ---- Symbols on square buttons (sample_gen/symbol_painter.h) ----

// Quarter turns for the directions up, down, left, right.
constexpr int TURNS[4] = {1, 3, 2, 0};

// A straight arrow: a shaft and a head.
ByteVector Move_Icon(int direction) {
  ImageRGBA img = Symbol_Face();
  Paint_Symbol(img, TURNS[direction], [](float x, float y) {
    return (x >= 7 && x <= 18 && y >= 14 && y <= 18) || Inside_Triangle(x, y, 16, 8, 26, 16, 16, 24);
  });
  return Encode_Targa(img, false);
}

// A curved arrow: an arc over the top that ends in a head pointing down its way (the left one is
// the right one mirrored, so both arcs stay on top).
ByteVector Turn_Icon(int direction) {
  ImageRGBA img = Symbol_Face();
  const bool left = direction == 2;
  Paint_Symbol(img, left ? 0 : TURNS[direction], [](float x, float y) {
    const float dx = x - 14, dy = y - 22, r = std::sqrt(dx * dx + dy * dy);
    const bool arc = r >= 9 && r <= 12.5f && y <= 22 && x <= 22;
    return arc || Inside_Triangle(x, y, 18, 19, 28, 17, 25, 27);
  }, left);
  return Encode_Targa(img, false);
}

// Back to the first turn: an arrow circling most of the way round.
ByteVector Turn_Back_Icon() {
  ImageRGBA img = Symbol_Face();
  Paint_Symbol(img, 0, [](float x, float y) {
    const float dx = x - 16, dy = y - 16, r = std::sqrt(dx * dx + dy * dy);
    const bool ring = r >= 6.5f && r <= 9.5f && !(dx > 0 && dy < 0 && -dy > dx * 0.4f);
    return ring || Inside_Triangle(x, y, 13, 3, 13, 13, 21, 8);
  });
  return Encode_Targa(img, false);
}

// Back to the middle: a dot with four short arrows pointing in at it.
ByteVector Pan_Back_Icon() {
  ImageRGBA img = Symbol_Face();
  Paint_Symbol(img, 0, [](float x, float y) {
    const float dx = x - 16, dy = y - 16;
    return dx * dx + dy * dy <= 9.0f;
  });
  for (int t = 0; t < 4; ++t) Paint_Symbol(img, t, [](float x, float y) { return Inside_Triangle(x, y, 27, 11, 27, 21, 21, 16); });
  return Encode_Targa(img, false);
}

// A magnifier with a plus or a minus in its glass.
ByteVector Zoom_Icon(bool in) {
  ImageRGBA img = Symbol_Face();
  Paint_Symbol(img, 0, [in](float x, float y) {
    const float dx = x - 13, dy = y - 13, r = std::sqrt(dx * dx + dy * dy);
    const bool ring = r >= 6.5f && r <= 9.0f;
    const float hx = x - y;  // the handle along the diagonal, down to the right
    const bool handle = std::fabs(hx) <= 2.2f && x + y >= 39 && x + y <= 50;
    const bool minus = std::fabs(dy) <= 1.3f && std::fabs(dx) <= 4.0f;
    const bool plus = in && std::fabs(dx) <= 1.3f && std::fabs(dy) <= 4.0f;
    return ring || handle || minus || plus;
  });
  return Encode_Targa(img, false);
}

// A metal swatch: a polished sheet, lighter at the top left, with a rim.
// A polished metal plate with a rim, lighter at the top left; a highlight runs along the diagonal of a
// square one.
ImageRGBA Metal_Plate(RGBA metal, int width, bool highlight) {
  ImageRGBA img(width, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < width; ++x) {
      const float shine = 1.25f - 0.5f * float(x * 32 / width + y) / 62.0f + (highlight && std::abs(x - y) < 3 ? 0.15f : 0.0f);
      const auto c = [shine](uint8_t v) { return static_cast<uint8_t>(std::min(255.0f, float(v) * shine)); };
      img.At(x, y) = (x < 2 || y < 2 || x >= width - 2 || y >= 30) ? RGBA{120, 150, 220, 255} : RGBA{c(metal.R), c(metal.G), c(metal.B), 255};
    }
  }
  return img;
}

ByteVector Metal_Swatch(RGBA metal) { return Encode_Targa(Metal_Plate(metal, 32, true), false); }

void Add_Button_Symbols(SampleSet& set) {
  for (int d = 0; d < 4; ++d) {
    set.Add(ICON_MOVE[d], Move_Icon(d));
    set.Add(ICON_TURN[d], Turn_Icon(d));
  }
  set.Add(ICON_TURN_BACK, Turn_Back_Icon());
  set.Add(ICON_PAN_BACK, Pan_Back_Icon());
  set.Add(ICON_ZOOM_IN, Zoom_Icon(true));
  set.Add(ICON_ZOOM_OUT, Zoom_Icon(false));
  set.Add(SHIP_METAL_SWATCH[0], Metal_Swatch({190, 195, 205, 255}));
  set.Add(SHIP_METAL_SWATCH[1], Metal_Swatch({170, 120, 60, 255}));
  set.Add(SHIP_METAL_SWATCH[2], Metal_Swatch({190, 105, 70, 255}));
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
  // The view turns the platform bone all the time: the narrator stands at its place but not on it,
  // so he keeps facing the camera while the disc turns under him.
  const Vec3 place{-8.0f, -6.0f, 606.0f};
  model.Tree.Add("platform", 0, place, facing);
  model.Tree.Add("NARRATOR", 0, place, facing);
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

// A wide button picture (128 x 32) with a chevron pointing up or down near its left end, for a button
// that moves something up or down and shows a text beside the chevron.
ByteVector Wide_Up_Down_Picture(bool up) {
  ImageRGBA img(128, 32, {24, 40, 88, 255});
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 128; ++x) {
      if (x < 2 || y < 2 || x >= 126 || y >= 30) img.At(x, y) = {120, 150, 220, 255};
      else img.At(x, y).B = static_cast<uint8_t>(88 + (32 - y) * 2);
      // A stroke 3 texels thick from the tip (row 9 or 22) down or up to the arms' ends, 8 rows away.
      const int tip = up ? 9 : 22, along = up ? y - tip : tip - y, dx = std::abs(x - 14);
      if (along >= 0 && along <= 8 && std::abs(along - dx) <= 2 && dx <= 8) img.At(x, y) = {220, 230, 255, 255};
    }
  }
  return Encode_Targa(img, false);
}

// The clothing's metal swatches: a polished plate, lighter at the top left, with a rim and the metal's
// name stamped across it in white with a dark edge (64 x 32, as wide against high as the buttons).
// Darker than the ship's, so that their names stand out.
void Add_Metal_Swatches(const SampleOptions& options, SampleSet& set) {
  const std::string file = options.FontFile.empty() ? SAMPLE_DEFAULT_FONT : options.FontFile;
  FreeTypeFace face(file);
  if (face.Get() == nullptr) {
    set.Fail("the metal swatches: cannot open the font " + file);
    return;
  }
  const struct {
    const char* Name;
    RGBA Metal;
  } metals[3] = {{"Gold", {150, 120, 45, 255}}, {"Steel", {100, 110, 124, 255}}, {"Copper", {160, 85, 55, 255}}};
  for (int m = 0; m < 3; ++m) {
    ImageRGBA img = Metal_Plate(metals[m].Metal, 64, false);
    std::string error;
    const bool drawn = Draw_Text_Line(face.Get(), 14, metals[m].Name, {20, 16, 12, 255}, 33, 22, img, error) &&
                       Draw_Text_Line(face.Get(), 14, metals[m].Name, {255, 255, 255, 255}, 32, 21, img, error);
    if (!drawn) {
      set.Fail(std::string("the metal swatch ") + metals[m].Name + ": " + error);
      return;
    }
    set.Add(CLOTH_METAL_SWATCH[m], Encode_Targa(img, false));
  }
}

void Add_Screen_Files(SampleSet& set) {
  set.Add(BUTTON_TEXTURE, Button_Picture());
  set.Add(ARROW_UP_WIDE_TEXTURE, Wide_Up_Down_Picture(true));
  set.Add(ARROW_DOWN_WIDE_TEXTURE, Wide_Up_Down_Picture(false));
  set.Add(ARROW_LEFT_TEXTURE, Button_Picture(-1));
  set.Add(ARROW_RIGHT_TEXTURE, Button_Picture(1));
  set.Add(ARROW_LEFT_PLAIN_TEXTURE, Plain_Arrow_Picture(-1));
  set.Add(ARROW_RIGHT_PLAIN_TEXTURE, Plain_Arrow_Picture(1));
  set.Add(FIELD_TEXTURE, Field_Picture());
  Add_Button_Symbols(set);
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
