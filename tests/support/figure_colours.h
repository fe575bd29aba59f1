#pragma once
// The colour a part of a figure shows in a picture, told by hue: the session runs give the figures'
// clothes colours of their own and check that each part shows the hue it was given (lit as the room
// lights it, so lighter or darker, but of that hue and not washed out to grey or white). Figure_Faults
// looks at a figure that a screen shows from its description: each part's meshes hidden for a frame,
// the pixels that change are that part, and their lit half keeps the colour the description names.
// Parts_Change compares the parts that carry an environment map in a picture taken after something
// happened with one taken before.

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/Client/figures/env_map_manager.h"
#include "app/Client/figures/shiputils.h"
#include "app/shared/avatar_desc.h"
#include "engine/core/rendobj.h"
#include "engine/device/texture.h"
#include "engine/mesh/matinfo.h"
#include "engine/math/vector3.h"
#include "tests/support/png_image.h"

namespace figurecolours {

// Hue in degrees (0..360) and saturation (0..1) of a colour given in 0..1 per channel.
inline void Hue_Saturation(double r, double g, double b, double& hue, double& saturation) {
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
  saturation = hi > 0 ? d / hi : 0;
  hue = 0;
  if (d <= 0) return;
  double h = hi == r ? (g - b) / d : hi == g ? 2 + (b - r) / d : 4 + (r - g) / d;
  h *= 60;
  hue = h < 0 ? h + 360 : h;
}

inline double Hue_Distance(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 360 - d);
}

// The meshes under a model (at any depth) whose name, after its first '.', is one of `names`.
inline void Find_Meshes(RenderObjClass* robj, const std::vector<std::string>& names, std::vector<RenderObjClass*>& out) {
  if (robj == nullptr) return;
  if (robj->Class_ID() == RenderObjClass::CLASSID_MESH) {
    const char* name = Mesh_Short_Name(robj->Get_Name());
    for (const std::string& n : names)
      if (name != nullptr && strcasecmp(name, n.c_str()) == 0) out.push_back(robj);
    return;
  }
  for (int i = 0; i < robj->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = robj->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    Find_Meshes(sub, names, out);
    sub->Release_Ref();
  }
}

// What a box of a picture (its pixels, left top inclusive, right bottom exclusive) shows of a given
// colour: empty when most of its coloured pixels (saturation 0.25 or more, not near black) have the
// given colour's hue within `tolerance` degrees and they make at least a third of the box; else what
// it shows instead.
inline std::string Shows_Colour(const png::Image& image, int left, int top, int right, int bottom, const Vector3& given,
                                double tolerance = 25) {
  double want = 0, want_saturation = 0;
  Hue_Saturation(given.x, given.y, given.z, want, want_saturation);
  std::vector<double> hues;
  int all = 0;
  double grey_sum = 0;
  for (int y = std::max(0, top); y < std::min(image.Height, bottom); ++y) {
    for (int x = std::max(0, left); x < std::min(image.Width, right); ++x) {
      const uint8_t* p = image.At(x, y);
      ++all;
      double h = 0, s = 0;
      Hue_Saturation(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, h, s);
      if (std::max({p[0], p[1], p[2]}) < 12) continue;
      if (s < 0.25) {
        grey_sum += 1;
        continue;
      }
      hues.push_back(h);
    }
  }
  if (all == 0) return "the box lies outside the picture";
  const int matching = int(std::count_if(hues.begin(), hues.end(), [&](double h) { return Hue_Distance(h, want) <= tolerance; }));
  if (3 * matching >= all) return "";
  std::string text = "given hue " + std::to_string(int(want)) + ": of " + std::to_string(all) + " pixels " +
                     std::to_string(matching) + " show it, " + std::to_string(int(grey_sum)) + " are grey or white";
  if (!hues.empty()) {
    std::nth_element(hues.begin(), hues.begin() + hues.size() / 2, hues.end());
    text += ", the coloured ones' median hue is " + std::to_string(int(hues[hues.size() / 2]));
  }
  return text;
}

// ---- a figure lit as its description names its colours ----

// Hue (degrees), saturation and value (0..1) of a colour given in 0..1.
struct Hsv {
  double H = 0, S = 0, V = 0;
};
inline Hsv To_Hsv(double r, double g, double b) {
  Hsv out;
  out.V = std::max({r, g, b});
  Hue_Saturation(r, g, b, out.H, out.S);
  return out;
}

// A part of a figure (the body and head meshes of the sample figures) and the colour its description
// names for it; a part in a clothing metal names none.
struct FigurePart {
  const char* Name;
  std::vector<std::string> Meshes;
  bool Skin;
  Vector3 Colour;
  bool Metal;
};
inline std::vector<FigurePart> Figure_Parts(const AvatarDescClass& d) {
  return {{"skin", {"HEAD0", "HEAD1", "ARM1", "ARM3", "ARM5"}, true, d.skin_color, false},
          {"shirt", {"SHIRT0"}, false, d.shirt_primary_color, d.shirt_primary_metal >= 0},
          {"sleeves", {"ARM0", "ARM2"}, false, d.shirt_secondary_color, d.shirt_secondary_metal >= 0},
          {"trousers", {"PANT0", "PANT1", "PANT3"}, false, d.pants_primary_color, d.pants_primary_metal >= 0},
          {"calves", {"PANT2", "PANT4"}, false, d.pants_secondary_color, d.pants_secondary_metal >= 0}};
}

// What a shot shows of a part: the pixels that change when its meshes alone are hidden for a frame,
// and the mean colour of their lit half (the brighter pixels), 0..1.
struct PartLook {
  int Pixels = 0;
  double Lit[3] = {0, 0, 0};
};

// Two pixels differ when their channels differ by 30 together.
inline bool Pixels_Differ(const uint8_t* a, const uint8_t* b) {
  return std::abs(int(a[0]) - int(b[0])) + std::abs(int(a[1]) - int(b[1])) + std::abs(int(a[2]) - int(b[2])) >= 30;
}

inline PartLook Look_Of(const png::Image& shown, const png::Image& hidden) {
  PartLook look;
  if (shown.Empty() || shown.Width != hidden.Width || shown.Height != hidden.Height) return look;
  std::vector<const uint8_t*> pixels;
  for (int y = 0; y < shown.Height; ++y)
    for (int x = 0; x < shown.Width; ++x)
      if (Pixels_Differ(shown.At(x, y), hidden.At(x, y))) pixels.push_back(shown.At(x, y));
  look.Pixels = int(pixels.size());
  if (pixels.empty()) return look;
  std::sort(pixels.begin(), pixels.end(), [](const uint8_t* p, const uint8_t* q) {
    return std::max({p[0], p[1], p[2]}) > std::max({q[0], q[1], q[2]});
  });
  const size_t lit = (pixels.size() + 1) / 2;
  for (size_t i = 0; i < lit; ++i)
    for (int c = 0; c < 3; ++c) look.Lit[c] += pixels[i][c] / 255.0;
  for (double& c : look.Lit) c /= double(lit);
  return look;
}

// The least value of the lit half of each part and of the whole figure. The palettes' darkest skin has
// a value of 0.24 and their darkest clothes 0.25 before the lights, which brighten them; a part drawn
// black shows less than 0.1, and a figure drawn black or in black clothes 0.14 to 0.22 (the cloth's
// reflection, and the skin).
constexpr double MIN_PART_VALUE = 0.12;
constexpr double MIN_FIGURE_VALUE = 0.25;
// A part's lit colour keeps the hue of a colour its description names (saturation 0.25 or more) within
// this many degrees (a room's second light may be reddish), and is at least this share of its value.
constexpr double MAX_HUE_OFF = 25.0;
constexpr double MIN_VALUE_SHARE = 0.4;
// A figure whose changed pixels are fewer than these hardly shows.
constexpr int MIN_PART_PIXELS = 15;
constexpr int MIN_FIGURE_PIXELS = 300;

// What the shot shows of a part beside the colour its description names.
inline std::string Describe(const FigurePart& part, const PartLook& look) {
  char text[320];
  const Hsv shown = To_Hsv(look.Lit[0], look.Lit[1], look.Lit[2]);
  const Hsv named = To_Hsv(part.Colour.x, part.Colour.y, part.Colour.z);
  std::snprintf(text, sizeof text, "%s: %d pixels, lit half (%.0f,%.0f,%.0f) hue %.0f sat %.2f val %.2f; named (%.0f,%.0f,%.0f)%s hue %.0f sat %.2f val %.2f",
                part.Name, look.Pixels, look.Lit[0] * 255, look.Lit[1] * 255, look.Lit[2] * 255, shown.H, shown.S, shown.V,
                part.Colour.x * 255, part.Colour.y * 255, part.Colour.z * 255, part.Metal ? " under a metal" : "", named.H, named.S, named.V);
  return text;
}

// What is wrong with a part's look for what its description names, or empty.
inline std::string Part_Faults(const FigurePart& part, const PartLook& look) {
  const Hsv shown = To_Hsv(look.Lit[0], look.Lit[1], look.Lit[2]);
  const Hsv named = To_Hsv(part.Colour.x, part.Colour.y, part.Colour.z);
  std::string faults;
  if (look.Pixels < MIN_PART_PIXELS) faults += " too few pixels to see;";
  if (shown.V < MIN_PART_VALUE) faults += part.Skin ? " the skin is black;" : " it is drawn black;";
  if (!part.Metal && named.S >= 0.25 && Hue_Distance(named.H, shown.H) > MAX_HUE_OFF) faults += " its hue is off;";
  if (!part.Metal && shown.V < MIN_VALUE_SHARE * named.V) faults += " darker than its colour;";
  return faults;
}

// What is wrong with how a screen shows `figure`, drawn from `desc`: each part that the screen shows
// (`shown_parts`, by the names of Figure_Parts; all when empty) lit as the description names its colour
// (Part_Faults), and the lit half of the whole figure at least MIN_FIGURE_VALUE. `redrawn` draws the
// frame again as it stands and returns the program's screen shot of it; each part's meshes are hidden
// for one such frame, then all of them. What was measured goes to standard error. Empty when the
// figure shows as described.
inline std::vector<std::string> Figure_Faults(const std::string& screen, RenderObjClass* figure, const AvatarDescClass& desc,
                                              const std::function<png::Image()>& redrawn, const std::vector<std::string>& shown_parts = {}) {
  std::vector<std::string> faults;
  if (figure == nullptr) return {screen + ": no figure"};
  const png::Image shown = redrawn();
  if (shown.Empty()) return {screen + ": no screen shot"};
  const std::vector<FigurePart> parts = Figure_Parts(desc);
  for (const std::string& name : shown_parts)
    if (std::none_of(parts.begin(), parts.end(), [&](const FigurePart& part) { return name == part.Name; }))
      faults.push_back(screen + ": a figure has no part \"" + name + "\"");
  std::vector<RenderObjClass*> all;
  for (const FigurePart& part : parts) {
    std::vector<RenderObjClass*> meshes;
    Find_Meshes(figure, part.Meshes, meshes);
    all.insert(all.end(), meshes.begin(), meshes.end());
    for (RenderObjClass* m : meshes) m->Set_Hidden(true);
    const png::Image hidden = redrawn();
    for (RenderObjClass* m : meshes) m->Set_Hidden(false);
    const PartLook look = Look_Of(shown, hidden);
    std::fprintf(stderr, "%s, the figure's %s\n", screen.c_str(), Describe(part, look).c_str());
    const bool judged = shown_parts.empty() || std::find(shown_parts.begin(), shown_parts.end(), part.Name) != shown_parts.end();
    const std::string wrong = judged ? Part_Faults(part, look) : std::string();
    if (!wrong.empty()) faults.push_back(screen + ", the figure's " + Describe(part, look) + ":" + wrong);
  }
  for (RenderObjClass* m : all) m->Set_Hidden(true);
  const png::Image without = redrawn();
  for (RenderObjClass* m : all) m->Set_Hidden(false);
  redrawn();
  const PartLook whole = Look_Of(shown, without);
  const double value = std::max({whole.Lit[0], whole.Lit[1], whole.Lit[2]});
  char text[200];
  std::snprintf(text, sizeof text, "the whole figure: %d pixels, lit half (%.0f,%.0f,%.0f)", whole.Pixels, whole.Lit[0] * 255,
                whole.Lit[1] * 255, whole.Lit[2] * 255);
  std::fprintf(stderr, "%s, %s\n", screen.c_str(), text);
  if (whole.Pixels < MIN_FIGURE_PIXELS) faults.push_back(screen + ", " + text + ": the figure hardly shows");
  if (value < MIN_FIGURE_VALUE) faults.push_back(screen + ", " + text + ": the figure is a dark silhouette");
  return faults;
}

// ---- the parts that carry an environment map ----

// The base texture names of the environment maps a manager composes.
inline std::vector<std::string> Env_Map_Names(const EnvironmentMapManagerClass* maps) {
  std::vector<std::string> names;
  for (int i = 0; maps != nullptr && i < maps->Base_Count(); ++i) names.push_back(maps->Base_Name(i));
  return names;
}

// The shown meshes under a model with a texture of one of the names (compared without regard to case).
inline void Find_Meshes_With_Texture(RenderObjClass* robj, const std::vector<std::string>& textures,
                                     std::vector<RenderObjClass*>& out) {
  if (robj == nullptr || robj->Is_Hidden()) return;
  if (robj->Class_ID() == RenderObjClass::CLASSID_MESH) {
    MaterialInfoClass* info = robj->Get_Material_Info();
    if (info == nullptr) return;
    bool carries = false;
    for (int i = 0; i < info->Texture_Count(); ++i) {
      const TextureClass* t = info->Peek_Texture(i);
      for (const std::string& name : textures)
        carries = carries || (t != nullptr && strcasecmp(t->Get_Texture_Name().Peek_Buffer(), name.c_str()) == 0);
    }
    info->Release_Ref();
    if (carries) out.push_back(robj);
    return;
  }
  for (int i = 0; i < robj->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = robj->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    Find_Meshes_With_Texture(sub, textures, out);
    sub->Release_Ref();
  }
}

// Parts of a figure in a picture taken after something happened against one taken before: their pixels
// (those that change when the parts are hidden, `hidden` the picture without them), how many of these
// differ after from before by more than 48 in a channel, and how many are near white (each channel 200
// or more) before and after.
struct PartsChange {
  int Pixels = 0, Far = 0, WhiteBefore = 0, WhiteAfter = 0;
  std::string Text() const {
    return std::to_string(Far) + " of the parts' " + std::to_string(Pixels) +
           " pixels changed by more than 48; near-white pixels " + std::to_string(WhiteBefore) + " before, " +
           std::to_string(WhiteAfter) + " after";
  }
};
inline PartsChange Parts_Change(const png::Image& before, const png::Image& hidden, const png::Image& after) {
  PartsChange change;
  if (before.Empty() || hidden.Width != before.Width || hidden.Height != before.Height || after.Width != before.Width ||
      after.Height != before.Height)
    return change;
  auto white = [](const uint8_t* p) { return std::min({p[0], p[1], p[2]}) >= 200; };
  for (int y = 0; y < before.Height; ++y)
    for (int x = 0; x < before.Width; ++x) {
      const uint8_t *b = before.At(x, y), *a = after.At(x, y);
      if (!Pixels_Differ(b, hidden.At(x, y))) continue;
      ++change.Pixels;
      int most = 0;
      for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a[c]) - int(b[c])));
      change.Far += most > 48;
      change.WhiteBefore += white(b);
      change.WhiteAfter += white(a);
    }
  return change;
}

}  // namespace figurecolours
