// The colours a user picks are the colours the creator shows: dark, saturated and light palette
// colours and the metals on the four clothing areas and on the ship's parts, looked at in the picture
// while they are edited, on the poster, in the selection room, and again after the character was
// saved and loaded (the editors opened on it).
//
// A part's pixels are the ones that change when the part alone is hidden for a frame (the clock
// standing still meanwhile); of those, the lit half (the brighter pixels) is compared with the swatch
// the user picked, as the palette showed it on the screen where it was picked: the hue within 10
// degrees, the saturation kept, and the lightness near the swatch's (a lit part is darker where the
// light falls aslant and up to half as bright again where it falls square, but a dark swatch does not
// give a bright part nor a bright one a dark part); a metal shows its own hue (gold, bronze and copper)
// or none (steel and chrome). The poster lights its views with lights of its own, by the race: there a
// part may be as many times brighter again as the brightest light those lights give its colour is
// brighter than the brightest the lights of the view where it was picked give it. The ship's name and
// insignia are also looked at for their size.
//
// TESS_PICTURES_DIR=<folder> keeps each looked-at picture there as "colours_<place>.png".

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Client/figures/avatar.h"
#include "app/Client/figures/ship_model.h"
#include "app/Client/figures/ship_pip.h"
#include "app/Client/figures/shiputils.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/shared/ro_funcs.h"
#include "e2e_fixture.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/device/dx8wrapper.h"
#include "tests/Tools/Pelloran/view_lights_util.h"
#include "tests/support/figure_colours.h"
#include "tests/support/png_image.h"

namespace colours_e2e {

using e2e::CreatorEndToEnd;

struct Hsv {
  double H = 0, S = 0, V = 0;  // degrees, 0..1, 0..1
};

Hsv To_Hsv(double r, double g, double b) {
  Hsv out;
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
  out.V = hi;
  out.S = hi > 0 ? d / hi : 0;
  if (d <= 0) return out;
  double h = hi == r ? (g - b) / d : hi == g ? 2 + (b - r) / d : 4 + (r - g) / d;
  h *= 60;
  out.H = h < 0 ? h + 360 : h;
  return out;
}

double Hue_Distance(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 360 - d);
}

// What a part looks like: its pixels and, of their brighter half, the median hue, saturation and value.
struct Look {
  int Pixels = 0;
  // Its size across its long axis (a line of text however it slants, its letters' height): the spread
  // of its pixels across the axis they lie along, the outermost 2 % on each side left out.
  int Tall = 0;
  Hsv Lit;
};

// What was picked for a part: a colour (0..1) or a metal, or a picture looked at for its size only.
struct Pick {
  Vector3 Color;
  int Metal = -1;  // -1 a colour
  bool Ship = false;  // the ship's metals are chrome, bronze, copper; the clothing's gold, steel, copper
  int MinTall = 0;    // a text's letters or a picture: at least so many pixels high
  bool SizeOnly = false;
  // The swatch as the palette showed it when the colour was picked (0..1), when it was looked at.
  bool HasSwatch = false;
  Vector3 Swatch = Vector3(0, 0, 0);
  // How many times as bright the lights where the part is seen make its colour as those of the view
  // where it was picked.
  double Brighter = 1.0;
};

// The hue range and least saturation of a metal, or a greatest saturation for the grey ones.
struct MetalLook {
  const char* Name;
  double HueLow, HueHigh, MinSat, MaxSat;
};
constexpr MetalLook CLOTH_METALS[3] = {{"gold", 35, 62, 0.35, 1.0}, {"steel", 0, 360, 0.0, 0.22}, {"copper", 5, 35, 0.35, 1.0}};
constexpr MetalLook SHIP_METALS[3] = {{"chrome", 0, 360, 0.0, 0.22}, {"bronze", 20, 48, 0.3, 1.0}, {"copper", 5, 35, 0.35, 1.0}};

// What is wrong with the look of a part for its pick, or empty.
std::string Fault_Of(const Pick& pick, const Look& look) {
  char text[260];
  if (look.Pixels < 40) {
    std::snprintf(text, sizeof text, "only %d pixels of the part were found", look.Pixels);
    return text;
  }
  if (look.Tall < pick.MinTall) {
    std::snprintf(text, sizeof text, "only %d pixels high", look.Tall);
    return text;
  }
  if (pick.SizeOnly) return "";
  const Hsv& l = look.Lit;
  if (pick.Metal >= 0) {
    const MetalLook& m = (pick.Ship ? SHIP_METALS : CLOTH_METALS)[pick.Metal];
    const bool grey = m.MaxSat < 1.0;
    if ((grey && l.S > m.MaxSat) || (!grey && (l.S < m.MinSat || l.H < m.HueLow || l.H > m.HueHigh)) || l.V < 0.25) {
      std::snprintf(text, sizeof text, "%s shows as hue %.0f saturation %.2f value %.2f", m.Name, l.H, l.S, l.V);
      return text;
    }
    return "";
  }
  if (!pick.HasSwatch) return "no swatch was seen for the colour picked";
  const Hsv p = To_Hsv(pick.Swatch.x, pick.Swatch.y, pick.Swatch.z);
  std::string faults;
  if (p.S >= 0.4 && Hue_Distance(p.H, l.H) > 10) faults += " hue off by " + std::to_string(int(Hue_Distance(p.H, l.H)));
  if (p.S >= 0.25 && l.S < 0.6 * p.S) faults += " saturation lost";
  if (l.V > 1.5 * pick.Brighter * p.V + 0.03) faults += " brighter than its swatch";
  if (l.V < 0.4 * p.V - 0.05) faults += " darker than its swatch";
  if (faults.empty()) return "";
  std::snprintf(text, sizeof text, "swatch (%.0f %.0f %.0f) hue %.0f sat %.2f val %.2f, lit %.2f times as bright, shows hue %.0f sat %.2f val %.2f:",
                pick.Swatch.x * 255, pick.Swatch.y * 255, pick.Swatch.z * 255, p.H, p.S, p.V, pick.Brighter, l.H, l.S, l.V);
  return text + faults;
}

// A colour as the bytes of a palette's texel, to find the swatch it was picked from.
std::array<int, 3> Texel_Key(const Vector3& c) {
  return {int(std::lround(c.x * 255)), int(std::lround(c.y * 255)), int(std::lround(c.z * 255))};
}

// The brightest channel of a colour lit by a light sum.
double Lit_Value(const Vector3& colour, const Vector3& light) {
  return std::max({colour.x * light.x, colour.y * light.y, colour.z * light.z});
}

// One part to look at: its meshes under a model and what was picked for it; the brightest light sum of
// the view it is seen in, when that is not the view where its colour was picked.
struct Part {
  std::string Name;
  std::vector<std::string> Meshes;
  std::function<RenderObjClass*()> Model;
  std::function<Pick()> Picked;
  std::function<Vector3()> Lights = nullptr;
};

class CreatorColours : public CreatorEndToEnd {
 protected:
  // The picture of the frame just drawn.
  png::Image Shot(const std::string& base) { return Take_Screen_Shot("colours_" + base, ""); }

  // After `rest` frames, once every texture the screen asked for is in (the figure's cloth among
  // them), each part in turn: a picture with it, one without it (hidden for a frame); the pixels that
  // differ are the part's.
  void Look_At(std::vector<Step>& s, const std::string& place, std::function<bool()> ready, std::vector<Part> parts, int rest = 40) {
    Wait(s, place + ": ready", std::move(ready));
    for (int n = 0; n < rest; ++n) Wait(s, place + ": rest", nullptr);
    // The clock stands while the parts are looked at, so that nothing moves between a part's two
    // pictures (the poster's ship bobs, the figures breathe).
    Wait(s, place + ": stop the clock", nullptr, [this] { Driver.StepMs = 0; });
    Wait(s, place + ": textures in", [] { return loaderstep::Textures_In(); });
    Wait(s, place + ": whole", nullptr, [this, place] {
      const png::Image whole = Shot(place);
      if (const char* keep = std::getenv("TESS_PICTURES_DIR")) {
        std::filesystem::create_directories(keep);
        png::Write(std::string(keep) + "/colours_" + place + ".png", whole);
      }
    });
    for (const Part& part : parts) {
      auto shown = std::make_shared<png::Image>();
      auto meshes = std::make_shared<std::vector<RenderObjClass*>>();
      Wait(s, place + ": " + part.Name + " shown", nullptr, [this, place, part, shown, meshes] {
        *shown = Shot(place);
        figurecolours::Find_Meshes(part.Model(), part.Meshes, *meshes);
        for (RenderObjClass* m : *meshes) m->Set_Hidden(true);
      });
      Wait(s, place + ": " + part.Name + " hidden", nullptr, [this, place, part, shown, meshes] {
        const png::Image hidden = Shot(place);
        for (RenderObjClass* m : *meshes) m->Set_Hidden(false);
        Pick picked = part.Picked();
        if (auto swatch = Swatches.find(Texel_Key(picked.Color)); swatch != Swatches.end()) {
          picked.HasSwatch = true;
          picked.Swatch = swatch->second.Colour;
          const double there = Lit_Value(picked.Color, swatch->second.Lights);
          if (part.Lights && there > 0.0) picked.Brighter = Lit_Value(picked.Color, part.Lights()) / there;
        }
        Looks.push_back({place, part.Name, picked, Look_Of(*shown, hidden)});
        // A part that looks wrong is kept as the picture with only its pixels left.
        const char* keep = std::getenv("TESS_PICTURES_DIR");
        if (keep == nullptr || Fault_Of(Looks.back().Picked, Looks.back().Shown).empty()) return;
        png::Image only = *shown;
        for (int y = 0; y < only.Height; ++y)
          for (int x = 0; x < only.Width; ++x)
            if (!Differs(shown->At(x, y), hidden.At(x, y))) std::fill(only.At(x, y), only.At(x, y) + 3, uint8_t(0));
        std::string name = part.Name;
        std::replace(name.begin(), name.end(), ' ', '_');
        png::Write(std::string(keep) + "/colours_" + place + "_" + name + ".png", only);
      });
    }
    Wait(s, place + ": start the clock", nullptr, [this] { Driver.StepMs = 20; });
  }

  static bool Differs(const uint8_t* a, const uint8_t* b) {
    return std::abs(int(a[0]) - int(b[0])) + std::abs(int(a[1]) - int(b[1])) + std::abs(int(a[2]) - int(b[2])) >= 30;
  }

  // The spread of points across the axis along which they spread most (2nd to 98th percentile).
  static int Across(const std::vector<std::pair<double, double>>& points) {
    double mx = 0, my = 0;
    for (const auto& [x, y] : points) {
      mx += x;
      my += y;
    }
    mx /= double(points.size());
    my /= double(points.size());
    double xx = 0, yy = 0, xy = 0;
    for (const auto& [x, y] : points) {
      xx += (x - mx) * (x - mx);
      yy += (y - my) * (y - my);
      xy += (x - mx) * (y - my);
    }
    const double axis = 0.5 * std::atan2(2 * xy, xx - yy), nx = -std::sin(axis), ny = std::cos(axis);
    std::vector<double> across;
    for (const auto& [x, y] : points) across.push_back((x - mx) * nx + (y - my) * ny);
    std::sort(across.begin(), across.end());
    const size_t low = across.size() * 2 / 100, high = across.size() - 1 - low;
    return int(std::lround(across[high] - across[low])) + 1;
  }

  static Look Look_Of(const png::Image& shown, const png::Image& hidden) {
    Look look;
    if (shown.Empty() || shown.Width != hidden.Width || shown.Height != hidden.Height) return look;
    std::vector<Hsv> pixels;
    std::vector<std::pair<double, double>> places;
    for (int y = 0; y < shown.Height; ++y)
      for (int x = 0; x < shown.Width; ++x) {
        const uint8_t* a = shown.At(x, y);
        if (!Differs(a, hidden.At(x, y))) continue;
        places.emplace_back(x, y);
        pixels.push_back(To_Hsv(a[0] / 255.0, a[1] / 255.0, a[2] / 255.0));
      }
    look.Pixels = int(pixels.size());
    if (pixels.empty()) return look;
    look.Tall = Across(places);
    std::sort(pixels.begin(), pixels.end(), [](const Hsv& p, const Hsv& q) { return p.V > q.V; });
    pixels.resize((pixels.size() + 1) / 2);
    auto median = [&](auto get) {
      std::vector<double> v;
      for (const Hsv& p : pixels) v.push_back(get(p));
      std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
      return v[v.size() / 2];
    };
    look.Lit.S = median([](const Hsv& p) { return p.S; });
    look.Lit.V = median([](const Hsv& p) { return p.V; });
    // The hue's median turned so that the cut lies opposite the hues' mean direction.
    double cx = 0, cy = 0;
    for (const Hsv& p : pixels) {
      cx += p.S * std::cos(p.H * M_PI / 180);
      cy += p.S * std::sin(p.H * M_PI / 180);
    }
    const double centre = std::atan2(cy, cx) * 180 / M_PI;
    const double h = median([centre](const Hsv& p) { return std::remainder(p.H - centre, 360.0); }) + centre;
    look.Lit.H = h < 0 ? h + 360 : h >= 360 ? h - 360 : h;
    return look;
  }

  struct Seen {
    std::string Place, Part;
    Pick Picked;
    Look Shown;
  };
  std::vector<Seen> Looks;
  // The swatches seen, by the colour of the texel picked, and the brightest light sum of the view
  // beside the palette.
  struct Swatch {
    Vector3 Colour;
    Vector3 Lights;
  };
  std::map<std::array<int, 3>, Swatch> Swatches;

  // A drag on a palette gadget to the texel (tx, ty) of its 64 x 64 image (column, row from the top);
  // then the swatch as the screen shows it there (the marker hidden for a frame) is kept for the
  // texel's colour, with the brightest light sum of the screen's view of the kind that takes it.
  void Pick_Texel(std::vector<Step>& s, const std::string& what, uint32_t palette, int tx, int ty, int kind) {
    auto target = std::make_shared<std::pair<int, int>>();
    Click(s, what, nullptr, palette);
    s.back() = {what + ": move", nullptr, [this, palette, tx, ty, target] {
                  GadgetClass* gadget = Current_Screen()->Peek_Gadget_Of(palette);
                  float c[3] = {}, e[3] = {};
                  gadget->Get_Bounding_Box(c, e);
                  const float u = (float(tx) + 0.5f) / 64.0f, v = 1.0f - (float(ty) + 0.5f) / 64.0f;
                  const float x = c[0] - e[0] + 2 * e[0] * u, y = c[1] - e[1] + 2 * e[1] * v;
                  *target = {int(std::lround((x + 320.0f) * 1.25f)), int(std::lround((240.0f - y) * 1.25f))};
                  plat::window::Post_Mouse_Move(target->first, target->second);
                }};
    Wait(s, what + ": held", nullptr);
    Wait(s, what + ": release", nullptr, [target] { plat::window::Post_Mouse_Button(1, false, target->first, target->second); });
    Wait(s, what + ": marker hidden", nullptr, [this] { Show_Marker(false); });
    Wait(s, what + ": swatch", nullptr, [this, palette, tx, ty, target, kind] {
      const png::Image image = Shot("swatch");
      Show_Marker(true);
      // At the palette's edges the screen filters the texel with the one across the picture: the
      // swatch is read two pixels inside the edge (less than a texel away).
      const int x = target->first + (tx == 0 ? 2 : tx == 63 ? -2 : 0), y = target->second + (ty == 0 ? 2 : ty == 63 ? -2 : 0);
      auto* gadget = dynamic_cast<RenderObjGadgetClass*>(Current_Screen()->Peek_Gadget_Of(palette));
      if (image.Empty() || gadget == nullptr || x < 0 || x >= image.Width || y < 0 || y >= image.Height) return;
      const RenderObjColor texel = Get_Render_Obj_Texel(gadget->Peek_Render_Object(), (float(tx) + 0.5f) / 64.0f, (float(ty) + 0.5f) / 64.0f);
      const uint8_t* p = image.At(x, y);
      const ShipPIPGadget* view = Shown_View(kind);
      Swatches[Texel_Key(Vector3(texel.R, texel.G, texel.B))] = {Vector3(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f),
                                                                 view != nullptr ? viewlights::Brightest_Light_Sum(*view) : Vector3(0, 0, 0)};
    });
  }

  // Shows or hides the palette's marker of the screen's model.
  void Show_Marker(bool shown) {
    RenderObjClass* model = View()->Peek_View_RObj(0);
    RenderObjClass* marker = model != nullptr ? model->Get_Sub_Object_By_Name("PULL_COLOR") : nullptr;
    if (marker == nullptr) return;
    marker->Set_Hidden(!shown);
    marker->Release_Ref();
  }

  // Holds a button down for `frames` frames.
  void Hold(std::vector<Step>& s, const std::string& what, std::function<bool()> ready, uint32_t command, int frames) {
    Click(s, what, std::move(ready), command);
    s.pop_back();
    for (int n = 0; n < frames; ++n) Wait(s, what + ": held", nullptr);
    Wait(s, what + ": release", nullptr, [this] { plat::window::Post_Mouse_Button(1, false, Point.first, Point.second); });
  }

  // The current screen's view of a kind, and its shown model.
  ShipPIPGadget* Shown_View(int kind) const {
    GadgetListManager* manager = Manager();
    if (manager == nullptr) return nullptr;
    for (GadgetListManager::Iterator walk(manager); GadgetClass* g = walk.Current(); walk.Next()) {
      auto* pip = dynamic_cast<ShipPIPGadget*>(g);
      if (pip != nullptr && pip->Get_Kind() == kind) return pip;
    }
    return nullptr;
  }
  RenderObjClass* Shown_Model(int kind) const {
    ShipPIPGadget* view = Shown_View(kind);
    return view != nullptr ? view->Peek_Object() : nullptr;
  }
};

// The figure's clothing areas and what the edited description holds for them; `lights`, the brightest
// light sum of the view they are seen in, when that is not the editor's.
std::vector<Part> Clothing(std::function<RenderObjClass*()> model, std::function<const AvatarDescClass&()> desc,
                           std::function<Vector3()> lights = nullptr) {
  auto colour = [desc](int area) {
    return [desc, area] {
      const AvatarDescClass& d = desc();
      const Vector3 colours[4] = {d.shirt_primary_color, d.shirt_secondary_color, d.pants_primary_color, d.pants_secondary_color};
      const int metals[4] = {d.shirt_primary_metal, d.shirt_secondary_metal, d.pants_primary_metal, d.pants_secondary_metal};
      return Pick{colours[area], metals[area], false};
    };
  };
  return {{"shirt 1", {"SHIRT0"}, model, colour(0), lights},
          {"shirt 2", {"ARM0", "ARM2"}, model, colour(1), lights},
          {"pants 1", {"PANT0", "PANT1", "PANT3"}, model, colour(2), lights},
          {"pants 2", {"PANT2", "PANT4"}, model, colour(3), lights}};
}

// The ship's parts (a setting's colour meshes) and what the ship record holds for them; the name's
// letters at least `name_tall` pixels high; `lights` as for the clothing.
std::vector<Part> Ship_Parts(std::function<RenderObjClass*()> model, std::function<const ShipCustomizationClass&()> ship, int name_tall,
                             std::function<Vector3()> lights = nullptr) {
  auto setting = [ship](int part, int which) {
    return [ship, part, which] {
      const ShipPartSettingsClass& s = ship().PartAttributes[part].Settings[which];
      return Pick{s.Color, s.Metal, true};
    };
  };
  // The name, in its own colour, its letters tall enough to read.
  auto name = [ship, name_tall] { return Pick{ship().ShipNameColor, -1, true, name_tall}; };
  return {{"hull", {"hull"}, model, setting(0, 0), lights},         {"cockpit", {"cockpit"}, model, setting(0, 1), lights},
          {"module", {"module"}, model, setting(1, 1), lights},     {"wing", {"wing"}, model, setting(2, 0), lights},
          {"wing tips", {"wingtip"}, model, setting(2, 1), lights}, {"engine", {"engine"}, model, setting(3, 0), lights},
          {"name", {"namedecal"}, model, name, lights}};
}

TEST_F(CreatorColours, ThePickedColoursAreTheColoursShown) {
  Enable_Character_Files();
  using Ship = ShipCustomizeInterface;
  using Editor = AvatarCreationInterface;
  std::vector<Step> s;
  auto ship = [&] { return Screen_As<CreatorShipCustomizeInterface>(); };
  auto editor = [&] { return Screen_As<CreatorAvatarCreationInterface>(); };
  auto figure = [&] { return Shown_Model(ShipPIPGadget::KIND_AVATAR); };
  auto shown_ship = [&] { return Shown_Model(ShipPIPGadget::KIND_SHIP); };
  auto edited = [&]() -> const AvatarDescClass& { return View()->Get_Edit_Desc(); };
  auto stored = [&]() -> const AvatarDescClass& { return Task->Get_Avatar_Desc(0); };
  auto stored_ship = [&]() -> const ShipCustomizationClass& { return Task->Get_Ship_Desc(0); };
  auto painting = [&]() -> const ShipCustomizationClass& { return *ship()->Peek_Ship(); };

  To_Class_Screen(s);
  Click(s, "class", [&] { return Settled(3) && Screen_As<ClassSelectInterface>() != nullptr; }, ClassSelectInterface::COMMAND_CONFIRM);
  Click(s, "body tab", [&] { return Settled(4) && editor() != nullptr; }, Editor::COMMAND_BODY);
  // Saturated magenta, dark navy, light yellow and saturated spring green (the palette: red across,
  // green down, blue 128).
  const struct {
    uint32_t Target;
    int X, Y;
  } clothing[] = {{42, 59, 5}, {43, 0, 0}, {44, 63, 63}, {45, 0, 63}};
  for (const auto& c : clothing) {
    Click(s, "clothing target", nullptr, c.Target);
    Pick_Texel(s, "clothing colour", Editor::COMMAND_PALETTE, c.X, c.Y, ShipPIPGadget::KIND_AVATAR);
  }
  // The editor's own figure and its description.
  auto editing = [&]() -> const AvatarDescClass& { return dynamic_cast<AvatarClass*>(figure())->Desc; };
  Look_At(s, "editor_clothes", nullptr, Clothing(figure, editing));
  // Steel on the second pants colour; then gold there, and copper on the first.
  Click(s, "pants 2", nullptr, 45);
  Click(s, "steel", nullptr, Editor::COMMAND_METAL0 + 1);
  Look_At(s, "editor_steel", nullptr, {Clothing(figure, editing)[3]});
  Click(s, "gold", nullptr, Editor::COMMAND_METAL0);
  Click(s, "pants 1", nullptr, 44);
  Click(s, "copper", nullptr, Editor::COMMAND_METAL0 + 2);
  Look_At(s, "editor_metals", nullptr, Clothing(figure, editing));
  // A woman's head: the face takes the skin colour picked, the hair the hair colour (the face was
  // once hidden under the hair, drawn over it without the depth test).
  Click(s, "gender", nullptr, Editor::COMMAND_GENDER);
  Click(s, "head tab", [&] { return editor()->Get_Desc().gender == 1; }, Editor::COMMAND_HEAD);
  Click(s, "hair target", nullptr, 32);
  Pick_Texel(s, "hair colour", Editor::COMMAND_PALETTE, 0, 63, ShipPIPGadget::KIND_AVATAR);
  Click(s, "skin target", nullptr, 34);
  Pick_Texel(s, "skin colour", Editor::COMMAND_PALETTE, 10, 40, ShipPIPGadget::KIND_AVATAR);
  auto head_colour = [&](bool skin) {
    return [&, skin] {
      const AvatarDescClass& d = editing();
      return Pick{skin ? d.skin_color : d.hair_color, -1, false};
    };
  };
  Look_At(s, "editor_female_head", nullptr, {{"face", {"HEAD0"}, figure, head_colour(true)}, {"hair", {"HAIR0"}, figure, head_colour(false)}});
  Click(s, "gender back", nullptr, Editor::COMMAND_GENDER);
  Click(s, "appearance: confirm", [&] { return editor()->Get_Desc().gender == 0; }, Editor::COMMAND_CONFIRM);

  // The first insignia, as large as the ship screen shows it before any zoom: it reads at a glance.
  Click(s, "insignia tab", [&] { return Settled(6) && ship() != nullptr && !ship()->Is_Disabled(); }, Ship::COMMAND_INSIGNIA_TAB);
  Click(s, "first insignia", [&] { return ship()->Get_Mode() == Ship::MODE_INSIGNIA; }, Ship::COMMAND_DECAL0 + 1);
  Look_At(s, "ship_insignia", nullptr, {{"insignia", {"decal01"}, shown_ship, [] { return Pick{Vector3(), -1, true, 16, true}; }}});

  // The ship: a saturated blue hull, a dark green wing in flat paint, a pale violet module, an orange
  // engine, a bronze cockpit and chrome wing tips (the palette: the hues across; down, pale to full
  // colour, then darker).
  auto on_paint = [&] { return Settled(6) && ship() != nullptr && ship()->Get_Mode() == Ship::MODE_PAINT; };
  Click(s, "paint tab", nullptr, Ship::COMMAND_PAINT_TAB);
  Click(s, "hull", on_paint, Ship::COMMAND_HULL);
  Pick_Texel(s, "hull colour", Ship::COMMAND_PALETTE, 37, 31, ShipPIPGadget::KIND_SHIP);
  Click(s, "wing", nullptr, Ship::COMMAND_WING);
  Pick_Texel(s, "wing colour", Ship::COMMAND_PALETTE, 21, 58, ShipPIPGadget::KIND_SHIP);
  Click(s, "wing flat", nullptr, Ship::COMMAND_FLAT);
  Click(s, "module", nullptr, Ship::COMMAND_PROFESSION);
  Click(s, "module secondary", nullptr, Ship::COMMAND_SECONDARY);
  Pick_Texel(s, "module colour", Ship::COMMAND_PALETTE, 53, 16, ShipPIPGadget::KIND_SHIP);
  Click(s, "engine", nullptr, Ship::COMMAND_ENGINE);
  Click(s, "engine primary", nullptr, Ship::COMMAND_PRIMARY);
  Pick_Texel(s, "engine colour", Ship::COMMAND_PALETTE, 5, 31, ShipPIPGadget::KIND_SHIP);
  Click(s, "hull again", nullptr, Ship::COMMAND_HULL);
  Click(s, "hull secondary", nullptr, Ship::COMMAND_SECONDARY);
  Click(s, "bronze", nullptr, Ship::COMMAND_METAL0 + 1);
  Click(s, "wing again", nullptr, Ship::COMMAND_WING);
  Click(s, "chrome", nullptr, Ship::COMMAND_METAL0);
  // The name, typed and given a yellow of the name palette.
  Click(s, "name tab", nullptr, Ship::COMMAND_NAME_TAB);
  Click(s, "name", [&] { return ship()->Get_Mode() == Ship::MODE_NAME; }, Ship::COMMAND_NAME);
  Type(s, "Starfarer");
  Key(s, "name done", nullptr, VK_RETURN);
  Pick_Texel(s, "name colour", Ship::COMMAND_PALETTE, 10, 31, ShipPIPGadget::KIND_SHIP);
  Hold(s, "zoom in", nullptr, Ship::COMMAND_ZOOM_IN, 40);
  // Zoomed in, the name reads as a label does (the poster shows the ship whole, and its name smaller).
  Look_At(s, "ship_editor", nullptr, Ship_Parts(shown_ship, painting, 11));
  Click(s, "ship: confirm", nullptr, Ship::COMMAND_CONFIRM);

  auto poster = [&] { return Screen_As<PosterInterface>(); };
  auto on_poster = [&] { return Settled(13) && poster() != nullptr && poster()->Are_Buttons_On(); };
  auto poster_figure = [&]() -> RenderObjClass* { return poster()->Peek_Figure_View()->Peek_Object(); };
  auto poster_ship = [&]() -> RenderObjClass* { return poster()->Peek_Ship_View()->Peek_Object(); };
  auto view_ship = [&]() -> const ShipCustomizationClass& { return View()->Get_Ship_Desc(); };
  // The poster's views have lights of their own, as the race gives them.
  auto poster_figure_lights = [&] { return viewlights::Brightest_Light_Sum(*poster()->Peek_Figure_View()); };
  auto poster_ship_lights = [&] { return viewlights::Brightest_Light_Sum(*poster()->Peek_Ship_View()); };
  Look_At(s, "poster_figure", on_poster, Clothing(poster_figure, edited, poster_figure_lights));
  Look_At(s, "poster_ship", nullptr, Ship_Parts(poster_ship, view_ship, 8, poster_ship_lights), 0);
  Click(s, "poster: next", nullptr, PosterInterface::COMMAND_NEXT);

  // The selection room, its figure standing in the slot (the room's red lamp lights it from behind).
  auto selection = [&] { return Screen_As<EditAvatarSelectionInterface>(); };
  auto slot_figure = [&]() -> RenderObjClass* { return selection()->Peek_Slot_Avatar(0); };
  Look_At(s, "selection", [&] { return Settled(2) && selection() != nullptr && !selection()->Is_Flying_In() && slot_figure() != nullptr; },
          Clothing(slot_figure, stored));
  // Saved and loaded: the editors opened on the slot's character.
  Click(s, "the slot", nullptr, AvatarSelectionInterface::COMMAND_FIRST_NAME);
  Click(s, "continue", [&] { return selection()->Is_Active_Avatar() && !selection()->Is_Walking_In(); },
        AvatarSelectionInterface::COMMAND_CONTINUE);
  Look_At(s, "reloaded_editor", [&] { return Settled(4) && editor() != nullptr; }, Clothing(figure, stored));
  Click(s, "reloaded: confirm", nullptr, Editor::COMMAND_CONFIRM);
  Hold(s, "reloaded: zoom in", [&] { return Settled(6) && ship() != nullptr && !ship()->Is_Disabled(); }, Ship::COMMAND_ZOOM_IN, 40);
  Look_At(s, "reloaded_ship_editor", nullptr, Ship_Parts(shown_ship, stored_ship, 11));
  Wait(s, "done", nullptr, [this] { Driver.Get_Kernel()->Set_Quit(); });
  Driver.Script = std::move(s);

  ReportCapture reports;
  Trace(reports);
  ASSERT_TRUE(Run_Creator());
  ASSERT_EQ(Driver.TimedOutAt, "") << Dump();

  std::set<std::string> places;
  for (const Seen& seen : Looks) {
    places.insert(seen.Place);
    const std::string fault = Fault_Of(seen.Picked, seen.Shown);
    if (std::getenv("TESS_PICTURES_DIR") != nullptr)
      std::fprintf(stderr, "%s %s: %d pixels %d across, lit hue %.0f sat %.2f val %.2f %s\n", seen.Place.c_str(), seen.Part.c_str(),
                   seen.Shown.Pixels, seen.Shown.Tall, seen.Shown.Lit.H, seen.Shown.Lit.S, seen.Shown.Lit.V, fault.c_str());
    EXPECT_EQ(fault, "") << seen.Place << ": " << seen.Part;
  }
  EXPECT_EQ(places.size(), 11u) << "every place was looked at";
}

// Zoomed in and moved up close, the editor's figure fills the screen, and still every button and
// label of the screen stands over it: with the figure hidden for a frame, nothing inside a shown
// button's box changes.
TEST_F(CreatorColours, TheFigureStaysUnderTheControls) {
  using Editor = AvatarCreationInterface;
  std::vector<Step> s;
  auto editor = [&] { return Screen_As<CreatorAvatarCreationInterface>(); };
  To_Class_Screen(s);
  Click(s, "class", [&] { return Settled(3) && Screen_As<ClassSelectInterface>() != nullptr; }, ClassSelectInterface::COMMAND_CONFIRM);
  Click(s, "head tab", [&] { return Settled(4) && editor() != nullptr; }, Editor::COMMAND_HEAD);
  Hold(s, "zoom in", nullptr, Editor::COMMAND_ZOOM_IN, 120);
  Hold(s, "pan up", nullptr, Editor::COMMAND_PAN_UP, 60);
  for (int n = 0; n < 20; ++n) Wait(s, "rest", nullptr);
  auto shown = std::make_shared<png::Image>();
  std::vector<std::pair<std::string, int>> changed;  // button and pixels changed in its box
  int buttons = 0;
  Wait(s, "with the figure", nullptr, [&, shown] {
    Driver.StepMs = 0;
    *shown = Shot("controls");
    Shown_Model(ShipPIPGadget::KIND_AVATAR)->Set_Hidden(true);
  });
  Wait(s, "without the figure", nullptr, [&, shown] {
    const png::Image hidden = Shot("controls");
    Shown_Model(ShipPIPGadget::KIND_AVATAR)->Set_Hidden(false);
    Driver.StepMs = 20;
    for (GadgetListManager::Iterator walk(Manager()); GadgetClass* g = walk.Current(); walk.Next()) {
      RenderObjGadgetClass* button = g->As_Render_Obj_Gadget();
      if (button == nullptr || dynamic_cast<ShipPIPGadget*>(g) != nullptr || button->Peek_Render_Object() == nullptr ||
          button->Peek_Render_Object()->Is_Hidden() || !g->Is_Enabled())
        continue;
      float c[3] = {}, e[3] = {};
      g->Get_Bounding_Box(c, e);
      const int left = int((c[0] - e[0] + 320) * 1.25f) + 2, right = int((c[0] + e[0] + 320) * 1.25f) - 2;
      const int top = int((240 - c[1] - e[1]) * 1.25f) + 2, bottom = int((240 - c[1] + e[1]) * 1.25f) - 2;
      int differ = 0;
      for (int y = std::max(0, top); y < std::min(shown->Height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(shown->Width, right); ++x) differ += Differs(shown->At(x, y), hidden.At(x, y));
      ++buttons;
      if (differ > 0) changed.push_back({button->Peek_Render_Object()->Get_Name(), differ});
    }
  });
  Wait(s, "done", nullptr, [this] { Driver.Get_Kernel()->Set_Quit(); });
  Driver.Script = std::move(s);
  ASSERT_TRUE(Run_Creator());
  ASSERT_EQ(Driver.TimedOutAt, "") << Dump();
  EXPECT_GT(buttons, 20) << "the head tab's buttons were looked at";
  for (const auto& [name, pixels] : changed) ADD_FAILURE() << "the figure shows over " << name << " (" << pixels << " pixels)";
}

// The editor's figure stands whole in its view: on the gender tab its feet keep clear of the window's
// bottom edge, and on the head tab the head sits on the shoulders, with no background between chin
// and shirt down the figure's middle (the head once floated a neck's length over the shirt). The
// figure's pixels are those that change when it is hidden for a frame.
TEST_F(CreatorColours, TheFigureStandsWholeInItsView) {
  using Editor = AvatarCreationInterface;
  std::vector<Step> s;
  auto editor = [&] { return Screen_As<CreatorAvatarCreationInterface>(); };
  struct Mask {
    int Width = 0, Height = 0;
    std::vector<bool> On;
    bool At(int x, int y) const { return On[size_t(y) * size_t(Width) + size_t(x)]; }
  };
  std::map<std::string, Mask> masks;
  auto look = [&](const std::string& tab) {
    for (int n = 0; n < 40; ++n) Wait(s, tab + ": rest", nullptr);
    auto shown = std::make_shared<png::Image>();
    Wait(s, tab + ": with the figure", nullptr, [&, shown, tab] {
      Driver.StepMs = 0;
      *shown = Shot(tab);
      Shown_Model(ShipPIPGadget::KIND_AVATAR)->Set_Hidden(true);
    });
    Wait(s, tab + ": without the figure", nullptr, [&, shown, tab] {
      const png::Image hidden = Shot(tab);
      Shown_Model(ShipPIPGadget::KIND_AVATAR)->Set_Hidden(false);
      Driver.StepMs = 20;
      Mask& m = masks[tab];
      m.Width = shown->Width;
      m.Height = shown->Height;
      m.On.assign(size_t(m.Width) * size_t(m.Height), false);
      for (int y = 0; y < m.Height; ++y)
        for (int x = 0; x < m.Width; ++x) m.On[size_t(y) * size_t(m.Width) + size_t(x)] = Differs(shown->At(x, y), hidden.At(x, y));
    });
  };
  To_Class_Screen(s);
  Click(s, "class", [&] { return Settled(3) && Screen_As<ClassSelectInterface>() != nullptr; }, ClassSelectInterface::COMMAND_CONFIRM);
  Wait(s, "appearance", [&] { return Settled(4) && editor() != nullptr; });
  look("gender");
  Click(s, "head tab", nullptr, Editor::COMMAND_HEAD);
  look("head");
  Click(s, "gender", nullptr, Editor::COMMAND_GENDER);
  Wait(s, "female", [&] { return editor()->Get_Desc().gender == 1; });
  look("female");
  Wait(s, "done", nullptr, [this] { Driver.Get_Kernel()->Set_Quit(); });
  Driver.Script = std::move(s);
  ASSERT_TRUE(Run_Creator());
  ASSERT_EQ(Driver.TimedOutAt, "") << Dump();
  ASSERT_EQ(masks.size(), 3u);

  // The whole figure, a man's and a woman's: its lowest row (the feet) at least 24 pixels over the
  // window's bottom edge.
  for (const char* tab : {"gender", "female"}) {
    const Mask& whole = masks[tab];
    int lowest = -1;
    for (int y = 0; y < whole.Height; ++y)
      for (int x = 0; x < whole.Width; ++x)
        if (whole.At(x, y)) lowest = y;
    ASSERT_GE(lowest, 0) << "the figure shows on the " << tab << " tab";
    EXPECT_GE(whole.Height - 1 - lowest, 24) << tab << ": the feet stand at row " << lowest << " of " << whole.Height;
  }

  // The head tab: down the middle column of the figure, from its top, every row is the figure's.
  const Mask& close = masks["head"];
  int left = close.Width, right = -1, top = close.Height;
  for (int y = 0; y < close.Height; ++y)
    for (int x = 0; x < close.Width; ++x)
      if (close.At(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
      }
  ASSERT_GE(right, left) << "the figure shows on the head tab";
  // The head's own middle: the columns of the figure's top rows.
  int head_left = close.Width, head_right = -1;
  for (int y = top; y < std::min(close.Height, top + 10); ++y)
    for (int x = 0; x < close.Width; ++x)
      if (close.At(x, y)) {
        head_left = std::min(head_left, x);
        head_right = std::max(head_right, x);
      }
  const int middle = (head_left + head_right) / 2;
  int gap = 0;
  for (int y = top; y < close.Height; ++y) gap += close.At(middle, y) ? 0 : 1;
  EXPECT_LE(gap, 2) << gap << " rows of background between the head and the shirt down column " << middle;
}

// Full screen (no "-W"), the focus lost to another window and given back leaves the editor's figure as
// it was. The loss invalidates the textures and the return resets the device, which invalidates them
// all, while the clothes' reflection map is composed in memory for the screen's background: its file
// holds only the bare grid, whose thin white lines the sleeves and trouser legs would show until the
// screen is left. The clock stands from the first picture to the last; the figure's own animation
// (its blinks and glances go on by frames) may move a few pixels at the parts' edges, none to white.
TEST_F(CreatorColours, TheFigureLooksTheSameAfterTheFocusCameBackInFullScreen) {
  std::vector<Step> s;
  auto figure = [&] { return Shown_Model(ShipPIPGadget::KIND_AVATAR); };
  auto clothes = std::make_shared<std::vector<RenderObjClass*>>();
  auto before = std::make_shared<png::Image>(), hidden = std::make_shared<png::Image>();
  auto after = std::make_shared<png::Image>();
  To_Class_Screen(s);
  Click(s, "class", [&] { return Settled(3) && Screen_As<ClassSelectInterface>() != nullptr; },
        ClassSelectInterface::COMMAND_CONFIRM);
  Wait(s, "appearance",
       [&] { return Settled(4) && Screen_As<CreatorAvatarCreationInterface>() != nullptr && figure() != nullptr; },
       [&] { Driver.StepMs = 0; });
  // The figure's clothes, the parts that carry a composed map, hidden for a frame.
  Wait(s, "textures in", [] { return loaderstep::Textures_In(); }, [&, clothes] {
    figurecolours::Find_Meshes_With_Texture(figure(), figurecolours::Env_Map_Names(View()->Peek_Env_Maps()), *clothes);
    for (RenderObjClass* m : *clothes) m->Set_Hidden(true);
  });
  Wait(s, "without the clothes", nullptr, [&, clothes, hidden] {
    *hidden = Take_Screen_Shot("focus_hidden", "focus_hidden");
    for (RenderObjClass* m : *clothes) m->Set_Hidden(false);
  });
  Wait(s, "with the clothes", nullptr, [&, before] {
    *before = Take_Screen_Shot("focus_before", "focus_before");
    plat::window::Post_Focus(false);
  });
  Wait(s, "focus away", [&] { return Task->Get_Interval() != 0; }, [] { plat::window::Post_Focus(true); });
  Wait(s, "focus back, the device reset", [&] {
    IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
    return Task->Get_Interval() == 0 && device != nullptr && device->TestCooperativeLevel() == D3D_OK &&
           !DX8Wrapper::Is_Device_Lost();
  });
  Wait(s, "drawn again with every texture in", [] { return loaderstep::Textures_In(); },
       [&, after] { *after = Take_Screen_Shot("focus_after", "focus_after"); });
  Wait(s, "done", nullptr, [this] {
    Driver.StepMs = 20;
    Driver.Get_Kernel()->Set_Quit();
  });
  Driver.Script = std::move(s);
  ASSERT_TRUE(Run_Creator(""));
  ASSERT_EQ(Driver.TimedOutAt, "") << Dump();
  ASSERT_FALSE(clothes->empty()) << "the figure wears clothes with a composed map";
  const figurecolours::PartsChange change = figurecolours::Parts_Change(*before, *hidden, *after);
  ASSERT_GT(change.Pixels, 2000) << "the clothes show";
  EXPECT_EQ(change.WhiteAfter, change.WhiteBefore) << change.Text();
  EXPECT_LE(change.Far * 100, change.Pixels) << change.Text();
  std::fprintf(stderr, "%s\n", change.Text().c_str());
}

}  // namespace colours_e2e
