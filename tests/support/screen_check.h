#pragma once
// A screen of the game session looked at as a player looks at it, from the view's window tree and the
// program's own screen shot (not a recorder): every text inside its box; no window covering a control or
// a text of another window open with it; nothing drawn over a full-screen window that is not its own
// (its pages lie inside it), and no mark of the HUD (the scene's back list: radar icons, reticles,
// labels) showing through a window drawn over it; no window over the chat menu or the target display;
// every text standing out from what it is drawn on by at least 3:1, clear of other texts and of what is
// drawn into its box, and not printed over a face the screen turns; the lines of every wrapped text
// going down the screen in their order; no missing-texture pattern (the
// engine's magenta stand-in); no screen of one flat colour.
//
//   screencheck::Screen screen = screencheck::Look(view, probe.Frame_On_Screen(), shot);
//   for (const std::string& fault : screen.Faults) ...
//
// Windows are the owners of the interface scene's sort lists, back to front: what a window draws is the
// meshes of its render objects (projected through the view's interface camera), the controls of its
// gadget group and the texts its list drew (tests/Tools/Pelloran/screen_probe.h catches those). The
// scene's front list (the software mouse's pointer, the tooltip, the dragged item), the question boxes,
// the menus' drop-downs and the one-line entry popups are meant to lie over everything.
//
// Faults already filed against parts of the client that other work mends stand in Known_Faults() with
// the description of what is wrong; a run reports them without failing (Split_Known), so that they are
// dropped from the list once mended.

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/Client/hud/mesh_interface.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/interface_view.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshdata.h"
#include "tests/Tools/Pelloran/screen_probe.h"
#include "tests/support/png_image.h"

namespace screencheck {

// The layout screen: 640 x 480 about the centre, y up.
inline const probe::Box& Layout_Screen() {
  static const probe::Box screen{-320, 240, 320, -240};
  return screen;
}

struct Part {
  probe::Box Box;
  std::string What;
  float Alpha = 1.0f;  // a text's: the opacity it was drawn with
  int Level = 0;       // the sort level it is drawn at: within a window, higher levels are drawn first
  // A text's: the text object and the colour of its letters.
  const void* Object = nullptr;
  uint8_t Ink[3] = {255, 255, 255};
  // A panel's: turned out of the screen's plane (a face the screen spins about its upright).
  bool Turned = false;
};

struct Window {
  const InterfaceClass* Ui = nullptr;  // null for the back and front lists
  bool Front = false;
  std::string Name;
  std::vector<Part> Panels;    // the meshes drawn
  std::vector<Part> Controls;  // the gadgets that take the mouse
  std::vector<Part> Texts;     // the texts its list drew
  probe::Box Bounds{1e9f, -1e9f, -1e9f, 1e9f};
  bool Overlay = false;        // the pointer, a tooltip, a modal box: meant to lie over everything
  // A window that is the screen while it is open (the character window, the station browser): one of
  // its panels alone spans at least 90 % of the screen's width and height. A smaller window, however
  // large, lies among the HUD's windows and must leave them readable.
  bool Full_Screen() const {
    for (const Part& p : Panels)
      if ((p.Box.Right - p.Box.Left) >= 0.9f * 640.0f && (p.Box.Top - p.Box.Bottom) >= 0.9f * 480.0f) return true;
    return false;
  }
};

struct Screen {
  std::vector<Window> Windows;  // back to front
  std::vector<std::string> Faults;
};

inline std::string Type_Name(const void* object, const std::type_info& type) {
  if (object == nullptr) return "none";
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name != nullptr ? name : type.name();
  std::free(name);
  return out;
}

inline probe::Box Clipped(const probe::Box& b) {
  const probe::Box& s = Layout_Screen();
  return {std::max(b.Left, s.Left), std::min(b.Top, s.Top), std::min(b.Right, s.Right), std::max(b.Bottom, s.Bottom)};
}

// The box round everything a window draws (empty for a window that draws nothing).
inline probe::Box Extent_Of(const Window& w) {
  probe::Box b{1e9f, -1e9f, -1e9f, 1e9f};
  for (const std::vector<Part>* parts : {&w.Panels, &w.Controls, &w.Texts})
    for (const Part& p : *parts) {
      b.Left = std::min(b.Left, p.Box.Left), b.Right = std::max(b.Right, p.Box.Right);
      b.Bottom = std::min(b.Bottom, p.Box.Bottom), b.Top = std::max(b.Top, p.Box.Top);
    }
  return b;
}

// The meshes drawn under `object` (its visible leaves; texts, lights and invisible bounds boxes left out),
// each with its projected box on the layout screen.
inline void Collect_Panels(RenderObjClass* object, CameraClass* camera, std::vector<Part>& out) {
  if (object == nullptr || object->Is_Hidden()) return;
  const int count = object->Get_Num_Sub_Objects();
  if (count > 0) {
    for (int n = 0; n < count; ++n) {
      RenderObjClass* sub = object->Get_Sub_Object(n);
      Collect_Panels(sub, camera, out);
      if (sub != nullptr) sub->Release_Ref();
    }
    return;
  }
  switch (object->Class_ID()) {
    case RenderObjClass::CLASSID_OBBOX:
    case RenderObjClass::CLASSID_AABOX:
    case RenderObjClass::CLASSID_LIGHT:
    case RenderObjClass::CLASSID_CAMERA:
    case RenderObjClass::CLASSID_NULL:
    case FontSys::CLASSID_FONTSYS:
      return;
    default:
      break;
  }
  probe::Box box{1e9f, -1e9f, -1e9f, 1e9f};
  // A skin (a window frame's fill, stretched between its corners' pivots) is where its bones put its
  // vertices.
  auto* mesh = object->Class_ID() == RenderObjClass::CLASSID_MESH ? static_cast<MeshClass*>(object) : nullptr;
  MeshDataClass* model = mesh != nullptr ? mesh->Peek_Model() : nullptr;
  if (model != nullptr && model->Get_Flag(MeshGeometryClass::SKIN) && model->Get_Vertex_Count() > 0) {
    std::vector<Vector3> at(size_t(model->Get_Vertex_Count()));
    if (!mesh->Get_Deformed_Vertices(at.data())) return;
    Vector2 vmin, vmax;
    camera->Get_Viewport(vmin, vmax);
    for (const Vector3& world : at) {
      Vector3 ndc;
      if (camera->Project(ndc, world) == CameraClass::OUTSIDE_NEAR_CLIP) return;
      const float x = (vmin.x + (ndc.x + 1.0f) * 0.5f * (vmax.x - vmin.x)) * 640.0f - 320.0f;
      const float y = 240.0f - (vmin.y + (1.0f - ndc.y) * 0.5f * (vmax.y - vmin.y)) * 480.0f;
      box = {std::min(box.Left, x), std::max(box.Top, y), std::max(box.Right, x), std::min(box.Bottom, y)};
    }
  } else if (!probe::Project_Leaves(object, camera, box)) {
    return;
  }
  box = Clipped(box);
  if (box.Empty()) return;
  Part part{box, object->Get_Name(), 1.0f, object->Get_Sort_Level()};
  // The interface camera looks along -z at faces in the screen's plane.
  part.Turned = std::fabs(object->Get_Transform().Get_Z_Vector().z) < 0.985f;
  out.push_back(part);
}

// The window tree of the view as it stands: the sort lists' owners back to front with what each draws.
// `texts` is the frame's texts as the probe caught them.
inline std::vector<Window> Windows_Of(ViewClass* view, const std::vector<probe::DrawnText>& texts) {
  std::vector<Window> windows;
  InterfaceSceneClass* scene = view != nullptr ? As_Interface_Scene(view->Get_Interface_Scene()) : nullptr;
  CameraClass* camera = view != nullptr ? view->Get_Interface_Camera() : nullptr;
  if (scene == nullptr || camera == nullptr) return windows;
  InterfaceStaticSortList* sort = scene->Get_Sort_List();
  const std::vector<InterfaceClass*> order = sort->Order();
  // The back list comes first and the front list last; both have no owner.
  for (size_t i = 0; i < order.size(); ++i) {
    Window w;
    w.Ui = order[i];
    w.Front = order[i] == nullptr && i + 1 == order.size();
    w.Name = order[i] == nullptr ? (w.Front ? "the front list" : "the back list") : Type_Name(order[i], typeid(*order[i]));
    windows.push_back(std::move(w));
  }
  auto window_of = [&windows](const InterfaceClass* owner, bool front) -> Window* {
    for (Window& w : windows)
      if (w.Ui == owner && (owner != nullptr || w.Front == front)) return &w;
    return nullptr;
  };
  SceneIterator* it = scene->Create_Iterator(false);
  for (it->First(); !it->Is_Done(); it->Next()) {
    RenderObjClass* object = it->Current_Item();
    const InterfaceClass* owner = nullptr;
    bool front = false;
    if (object == nullptr || !probe::List_Of(*sort, object, owner, front)) continue;
    Window* w = window_of(owner, front);
    if (w == nullptr) continue;
    std::vector<Part> panels;
    Collect_Panels(object, camera, panels);
    for (Part& p : panels) {
      if (owner == nullptr) p.What = std::string(object->Get_Name()) + "/" + p.What;
      w->Panels.push_back(p);
    }
  }
  scene->Destroy_Iterator(it);
  if (GadgetListManager* manager = view->Get_Gadget_Manager()) {
    for (GadgetListManager::Iterator walk(manager); GadgetClass* g = walk.Current(); walk.Next()) {
      probe::Box b;
      if (!probe::Control_Box(g, b)) continue;
      b = Clipped(b);
      // The full-screen gadgets under everything (the mouse steering, the view button) are no controls a
      // window could cover.
      if (b.Empty() || ((b.Right - b.Left) > 0.9f * 640.0f && (b.Top - b.Bottom) > 0.9f * 480.0f)) continue;
      // A window's background takes the clicks that miss its controls: no control of its own.
      if (dynamic_cast<UIBackGadgetClass*>(g) != nullptr || g->Get_Sort_Order() >= 1000) continue;
      RenderObjGadgetClass* shown = g->As_Render_Obj_Gadget();
      RenderObjClass* object = shown != nullptr ? shown->Peek_Render_Object() : nullptr;
      // The control belongs to the window whose list draws it (a window may add gadgets on another's
      // model); else to its gadget group's window.
      const InterfaceClass* owner = nullptr;
      bool front = false;
      Window* w = object != nullptr && probe::List_Of(*sort, object, owner, front) ? window_of(owner, front) : nullptr;
      for (Window& candidate : windows)
        if (w == nullptr && candidate.Ui != nullptr && reinterpret_cast<GadgetGroup>(candidate.Ui->Get_Sort_Owner()) == g->Get_Group()) w = &candidate;
      if (w != nullptr) w->Controls.push_back({b, "control " + std::to_string(g->Get_ID()) + (object != nullptr ? std::string(" \"") + object->Get_Name() + "\"" : "")});
    }
  }
  for (const probe::DrawnText& t : texts) {
    if (t.Scene != scene || !t.Listed) continue;
    Window* w = window_of(t.Owner, t.Front);
    if (w == nullptr) continue;
    const probe::Box b = Clipped(t.Extent.Inside(t.Clip, 1.0f) ? t.Extent : probe::Box{std::max(t.Extent.Left, t.Clip.Left), std::min(t.Extent.Top, t.Clip.Top),
                                                                                      std::min(t.Extent.Right, t.Clip.Right), std::max(t.Extent.Bottom, t.Clip.Bottom)});
    if (b.Empty()) continue;
    Part text{b, "text " + t.Id + " \"" + t.Text + "\"", t.Alpha, t.Level, t.Object};
    std::copy(t.Ink, t.Ink + 3, text.Ink);
    w->Texts.push_back(text);
  }
  for (Window& w : windows) w.Bounds = Extent_Of(w);
  return windows;
}

// Windows meant to lie over everything: the question boxes of the view, the menus' drop-downs and the
// one-line entry popups (a value asked for a window, over it until answered).
inline bool Overlay_Window(const Window& w) {
  static const char* const names[] = {"DialogBox", "ToolTip", "ComboBoxClass", "StringEntryInterface"};
  for (const char* n : names)
    if (w.Name.find(n) != std::string::npos) return true;
  return false;
}

// Pixels of the engine's missing-texture stand-in: pure magenta.
inline int Stand_In_Pixels(const png::Image& image) {
  int count = 0;
  for (size_t i = 0; i + 2 < image.Rgb.size(); i += 3) count += image.Rgb[i] == 255 && image.Rgb[i + 1] == 0 && image.Rgb[i + 2] == 255;
  return count;
}

// ---- the HUD's places no window may lie over ----

// The chat menu along the top of the chat window and the target display in the bottom right corner stay
// in sight while any window is open beside them: a window over either hides what a player reaches for
// all the time. Each place is the box round the panels of its model drawn in its window's list.
struct HudPlace {
  const char* Window;  // part of the name of the window whose list draws it
  const char* Prefix;  // the start of its panels' names ("<model>.<node>")
  const char* What;
};

inline const std::vector<HudPlace>& Hud_Places() {
  static const std::vector<HudPlace> places = {{"ChatPanelInterface", "tsi05b.b0", "the chat menu"},
                                               {"CockpitInterface", "TSI08A.", "the target display"}};
  return places;
}

// The HUD's own windows, laid out together round the places: the chat panel, the cockpit (the screen's
// frame, the shortcut bars) and the target display's verb menu.
inline bool Hud_Window(const Window& w) {
  for (const char* name : {"ChatPanelInterface", "CockpitInterface", "VerbInterface"})
    if (w.Name.find(name) != std::string::npos) return true;
  return false;
}

inline void Add_Hud_Place_Faults(const std::vector<Window>& windows, const std::function<void(const std::string&)>& add) {
  for (const HudPlace& place : Hud_Places()) {
    for (const Window& owner : windows) {
      if (owner.Ui == nullptr || owner.Name.find(place.Window) == std::string::npos) continue;
      probe::Box box{1e9f, -1e9f, -1e9f, 1e9f};
      for (const Part& p : owner.Panels)
        if (p.What.rfind(place.Prefix, 0) == 0)
          box = {std::min(box.Left, p.Box.Left), std::max(box.Top, p.Box.Top), std::max(box.Right, p.Box.Right), std::min(box.Bottom, p.Box.Bottom)};
      if (box.Empty()) continue;
      // Under a window that is the screen while it is open, drawn after the place, the place waits hidden
      // (and the pages of that window lie over it as they must).
      bool hidden = false;
      for (const Window* w = &owner + 1; w < windows.data() + windows.size(); ++w)
        for (const Part& p : w->Panels)
          hidden = hidden || (w->Ui != nullptr && w->Full_Screen() && box.Inside(p.Box, 1.0f));
      if (hidden) continue;
      for (const Window& w : windows) {
        // The HUD's own lists, the boxes meant to lie over everything and a window that is the screen
        // while it is open leave the place alone.
        if (w.Ui == nullptr || w.Front || Overlay_Window(w) || w.Full_Screen() || Hud_Window(w)) continue;
        for (const Part& p : w.Panels)
          if (p.Box.Overlaps(box, 1.0f)) {
            add(w.Name + "'s " + p.What + " " + p.Box.Text() + " lies over " + place.What + " " + box.Text());
            break;
          }
      }
    }
  }
}

// ---- texts against what lies under them ----

// The relative luminance of an sRGB colour (0 black .. 1 white), and the contrast of two luminances
// (1:1 to 21:1), as print and screen legibility measure them.
inline double Luminance(const uint8_t* rgb) {
  double l = 0;
  const double weights[3] = {0.2126, 0.7152, 0.0722};
  for (int c = 0; c < 3; ++c) {
    const double v = rgb[c] / 255.0;
    l += weights[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return l;
}
inline double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// Texts must stand out from what they are drawn on by at least this much.
constexpr double MIN_TEXT_CONTRAST = 3.0;

// The contrast of a text with its background, read from the picture in the text's box (layout units):
// the background is the box's median colour (letters cover less of their box than they leave free),
// the ink the pixel that stands out most from it once the 3 % that stand out most (a star, a glint of
// the scene behind) are passed over. 0 when the box holds too few pixels to tell.
inline double Text_Contrast(const png::Image& shot, const probe::Box& box) {
  const float sx = float(shot.Width) / 640.0f, sy = float(shot.Height) / 480.0f;
  const int left = std::max(0, int(std::lround((box.Left + 320.0f) * sx))), right = std::min(shot.Width, int(std::lround((box.Right + 320.0f) * sx)));
  const int top = std::max(0, int(std::lround((240.0f - box.Top) * sy))), bottom = std::min(shot.Height, int(std::lround((240.0f - box.Bottom) * sy)));
  if (right - left < 3 || bottom - top < 4) return 0.0;
  std::vector<int> channel[3];
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      for (int c = 0; c < 3; ++c) channel[c].push_back(shot.At(x, y)[c]);
  uint8_t median[3];
  for (int c = 0; c < 3; ++c) {
    std::vector<int> v = channel[c];
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    median[c] = uint8_t(v[v.size() / 2]);
  }
  const double background = Luminance(median);
  std::vector<double> ratios;
  ratios.reserve(channel[0].size());
  for (size_t i = 0; i < channel[0].size(); ++i) {
    const uint8_t p[3] = {uint8_t(channel[0][i]), uint8_t(channel[1][i]), uint8_t(channel[2][i])};
    ratios.push_back(Contrast(Luminance(p), background));
  }
  const size_t rank = std::min(ratios.size() - 1, std::max<size_t>(1, ratios.size() * 3 / 100));
  std::nth_element(ratios.begin(), ratios.begin() + long(rank), ratios.end(), std::greater<double>());
  return ratios[rank];
}

// Every text that lies open in the picture against its background. A text under a window or mark drawn
// after its own window is hidden there, not faint; one drawn half transparent is meant to recede (the
// label of a button that cannot be pressed, a text fading in or out).
inline void Add_Contrast_Faults(const std::vector<Window>& windows, const png::Image& shot, const std::function<void(const std::string&)>& add) {
  if (shot.Width <= 0) return;
  for (size_t at = 0; at < windows.size(); ++at) {
    for (const Part& t : windows[at].Texts) {
      if (t.Alpha < 0.9f) continue;
      bool covered = false;
      for (size_t later = at + 1; later < windows.size() && !covered; ++later)
        for (const Part& p : windows[later].Panels) covered = covered || p.Box.Overlaps(t.Box, 0.0f);
      if (covered) continue;
      const double contrast = Text_Contrast(shot, t.Box);
      if (contrast > 0.0 && contrast < MIN_TEXT_CONTRAST) {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f:1", contrast);
        add(windows[at].Name + "'s " + t.What + " " + t.Box.Text() + " stands out from its background by " + ratio + " only");
      }
    }
  }
}

// ---- texts covered by other drawings ----

// When a part is drawn: the windows' lists back to front, and within a list the sort levels from the
// highest down (the parts of one level are drawn in no set order among themselves).
inline int Draw_Order(size_t window, int level) { return int(window) * 100 + (50 - level); }

// The picture's pixels of a box in layout units (640 x 480, origin at the centre, y up).
struct PixelBox {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  PixelBox(const png::Image& shot, const probe::Box& box) {
    const float sx = float(shot.Width) / 640.0f, sy = float(shot.Height) / 480.0f;
    Left = std::max(0, int(std::lround((box.Left + 320.0f) * sx))), Right = std::min(shot.Width, int(std::lround((box.Right + 320.0f) * sx)));
    Top = std::max(0, int(std::lround((240.0f - box.Top) * sy))), Bottom = std::min(shot.Height, int(std::lround((240.0f - box.Bottom) * sy)));
  }
  int Count() const { return std::max(0, Right - Left) * std::max(0, Bottom - Top); }
};

// How far a pixel lies from every colour a text leaves in its box on an even ground: the ground, its
// letters, the blend of the two along their edges, and those darkened towards black (a shadow, a veil
// laid over the row). Euclidean, in steps of a channel.
inline double Off_Text_Colours(const uint8_t* p, const double ground[3], const uint8_t ink[3]) {
  double best = 1e9;
  for (int step = 0; step <= 16; ++step) {
    const double t = step / 16.0;
    double q[3], pq = 0, qq = 0;
    for (int c = 0; c < 3; ++c) {
      q[c] = ground[c] + t * (ink[c] - ground[c]);
      pq += p[c] * q[c], qq += q[c] * q[c];
    }
    const double k = qq > 0 ? std::clamp(pq / qq, 0.0, 1.0) : 0.0;
    double d = 0;
    for (int c = 0; c < 3; ++c) d += (p[c] - k * q[c]) * (p[c] - k * q[c]);
    best = std::min(best, d);
  }
  return std::sqrt(best);
}

// The pixels of a text's box that show something else than the text on its ground: colours off its
// letters, its ground (the median colour of the box and a margin of 3 units round it: the letters leave
// most of that free, even for a text of one narrow letter) and their blends.
inline int Foreign_Pixels(const png::Image& shot, const probe::Box& box, const uint8_t ink[3]) {
  const PixelBox px(shot, box);
  if (px.Count() < 12) return 0;
  const PixelBox round(shot, probe::Box{box.Left - 3.0f, box.Top + 3.0f, box.Right + 3.0f, box.Bottom - 3.0f});
  double ground[3];
  for (int c = 0; c < 3; ++c) {
    std::vector<int> v;
    for (int y = round.Top; y < round.Bottom; ++y)
      for (int x = round.Left; x < round.Right; ++x) v.push_back(shot.At(x, y)[c]);
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    ground[c] = v[v.size() / 2];
  }
  int foreign = 0;
  for (int y = px.Top; y < px.Bottom; ++y)
    for (int x = px.Left; x < px.Right; ++x) foreign += Off_Text_Colours(shot.At(x, y), ground, ink) > 56.0;
  return foreign;
}

// A text must read on its own: no other text runs into it, and what it lies on is a plate for it. Looked
// at three ways:
// - two texts whose letters share place, unless a part drawn between the two hides the first there
//   (the stack count and the item level written into each other);
// - a text on a plate (a part drawn before it that holds its whole box) whose box shows other colours
//   than its letters and that plate (a picture drawn into it whatever the draw order: a face in front
//   of the screen's plane keeps its place against the depth test);
// - a text on a face that the screen turns out of its plane (a swatch spinning about its upright): the
//   text does not turn with it, and is printed over the picture of a thing rather than on a plate.
// Texts half transparent (meant to recede) and texts under a window drawn later (hidden, which the
// window checks look at) are left alone.
inline void Add_Covered_Text_Faults(const std::vector<Window>& windows, const png::Image& shot, const std::function<void(const std::string&)>& add) {
  struct Drawn {
    const Part* P;
    size_t Window;
    int Order;
  };
  std::vector<Drawn> texts, panels;
  for (size_t w = 0; w < windows.size(); ++w) {
    for (const Part& t : windows[w].Texts)
      if (t.Alpha >= 0.9f && t.Box.Right - t.Box.Left >= 2.0f && t.Box.Top - t.Box.Bottom >= 4.0f) texts.push_back({&t, w, Draw_Order(w, t.Level)});
    for (const Part& p : windows[w].Panels) panels.push_back({&p, w, Draw_Order(w, p.Level)});
  }
  // A window drawn later hides the text there; and what the front list carries (the pointer, the
  // tooltip, the dragged item, the question box) lies over the windows as it is meant to. The
  // question box's own texts lie in the front list too, over whatever it carries.
  const auto under_later_window = [&](const Drawn& t) {
    for (const Drawn& p : panels)
      if (p.Window > t.Window && (windows[p.Window].Ui != nullptr || windows[p.Window].Front) && p.P->Box.Overlaps(t.P->Box, 0.0f)) return true;
    return false;
  };
  // Texts into texts.
  for (size_t i = 0; i < texts.size(); ++i)
    for (size_t j = i + 1; j < texts.size(); ++j) {
      const Drawn *a = &texts[i], *b = &texts[j];
      if (a->P->Object != nullptr && a->P->Object == b->P->Object) continue;
      if (a->Order > b->Order) std::swap(a, b);
      const probe::Box both{std::max(a->P->Box.Left, b->P->Box.Left), std::min(a->P->Box.Top, b->P->Box.Top), std::min(a->P->Box.Right, b->P->Box.Right),
                            std::max(a->P->Box.Bottom, b->P->Box.Bottom)};
      const float lower = std::min(a->P->Box.Top - a->P->Box.Bottom, b->P->Box.Top - b->P->Box.Bottom);
      if (both.Right - both.Left < 1.5f || both.Top - both.Bottom < 0.5f * lower) continue;
      bool hidden = false;
      for (const Drawn& p : panels) hidden = hidden || (p.Order > a->Order && p.Order <= b->Order && both.Inside(p.P->Box, 1.0f));
      if (!hidden)
        add(windows[b->Window].Name + "'s " + b->P->What + " " + b->P->Box.Text() + " runs into " + windows[a->Window].Name + "'s " + a->P->What + " " +
            a->P->Box.Text());
    }
  // Texts on their plates.
  for (const Drawn& t : texts) {
    if (under_later_window(t)) continue;
    const Drawn* plate = nullptr;
    for (const Drawn& p : panels)
      if (p.Order <= t.Order && t.P->Box.Inside(p.P->Box, 2.0f) && (plate == nullptr || p.Order >= plate->Order)) plate = &p;
    if (plate == nullptr) continue;
    for (const Drawn& p : panels)
      if (p.P->Turned && p.Order >= plate->Order && p.Order <= t.Order && t.P->Box.Overlaps(p.P->Box, 2.0f)) {
        add(windows[t.Window].Name + "'s " + t.P->What + " " + t.P->Box.Text() + " is printed over " + p.P->What + " " + p.P->Box.Text() +
            ", a face the screen turns out of its plane");
        break;
      }
    if (shot.Width <= 0) continue;
    const int all = PixelBox(shot, t.P->Box).Count(), foreign = Foreign_Pixels(shot, t.P->Box, t.P->Ink);
    if (foreign >= 12 && foreign * 100 >= all * 8)
      add(windows[t.Window].Name + "'s " + t.P->What + " " + t.P->Box.Text() + " is covered by another drawing (" + std::to_string(foreign) + " of " +
          std::to_string(all) + " pixels of its box are neither its letters nor its ground)");
  }
}

// The faults of the screen: its window tree against itself and the picture.
inline std::vector<std::string> Faults_Of(const std::vector<Window>& windows, const std::vector<probe::DrawnText>& texts, const png::Image& shot) {
  std::vector<std::string> faults;
  auto add = [&faults](const std::string& f) {
    if (std::find(faults.begin(), faults.end(), f) == faults.end()) faults.push_back(f);
  };
  // Texts inside their boxes (as the creator's screens are checked).
  for (const probe::DrawnText& t : texts)
    if (!t.Extent.Inside(t.Clip, 1.0f) && t.Extent.Overlaps(Layout_Screen(), 0.0f))
      add("text " + t.Id + " \"" + t.Text + "\" spans " + t.Extent.Text() + ", outside its box " + t.Clip.Text());
  // The biggest panel of a full-screen window: what lies wholly inside it is hidden by it, or, drawn
  // after it, a page of it.
  auto screen_panel = [](const Window& w) {
    probe::Box best{};
    for (const Part& p : w.Panels)
      if ((p.Box.Right - p.Box.Left) * (p.Box.Top - p.Box.Bottom) > (best.Right - best.Left) * (best.Top - best.Bottom)) best = p.Box;
    return best;
  };
  // What a window drawn later lays over another one.
  for (size_t back = 0; back < windows.size(); ++back) {
    const Window& b = windows[back];
    if (b.Ui == nullptr || Overlay_Window(b)) continue;  // the HUD's lists: covered as they may be
    for (size_t front = back + 1; front < windows.size(); ++front) {
      const Window& f = windows[front];
      // The front list is the pointer's, the tooltip's and the dragged item's: over everything.
      if (f.Front) continue;
      // A full-screen window (the character window) is the screen: the windows it lies over
      // wait behind it. Two windows of one kind are two views' copies.
      if (Overlay_Window(f) || (f.Ui != nullptr && f.Full_Screen()) || f.Name == b.Name) continue;
      const bool mark = f.Ui == nullptr;  // a HUD mark over a window
      // Two windows that open at one place (beside the cargo page): the one shown last lies over the
      // other whole, which waits behind it.
      const probe::Box whole = Extent_Of(b);
      bool stacked = false;
      for (const Part& p : f.Panels) stacked = stacked || (!mark && !whole.Empty() && whole.Inside(p.Box, 2.0f));
      if (stacked) continue;
      // A window wholly inside a full-screen window's panel is one of its pages.
      bool page = false;
      if (!mark && b.Full_Screen()) {
        const probe::Box panel = screen_panel(b);
        page = true;
        for (const Part& p : f.Panels) page = page && p.Box.Inside(panel, 1.0f);
      }
      const bool over_all = mark || (b.Full_Screen() && !page);
      // Where `p` lies over `q` and a full-screen window drawn between the two hides that already.
      auto hidden = [&](const probe::Box& p, const probe::Box& q) {
        const probe::Box both{std::max(p.Left, q.Left), std::min(p.Top, q.Top), std::min(p.Right, q.Right), std::max(p.Bottom, q.Bottom)};
        for (size_t between = back + 1; between < front; ++between)
          if (windows[between].Ui != nullptr && windows[between].Full_Screen() && both.Inside(screen_panel(windows[between]), 1.0f)) return true;
        return false;
      };
      for (const std::vector<Part>* parts : {&f.Panels, &f.Texts}) {
        for (const Part& p : *parts) {
          if (over_all) {
            for (const Part& q : b.Panels)
              if (p.Box.Overlaps(q.Box, 2.0f) && !hidden(p.Box, q.Box)) {
                add(f.Name + "'s " + p.What + " " + p.Box.Text() + " is drawn over " + b.Name + (b.Full_Screen() ? " (full screen)" : "") + " at " + q.What + " " + q.Box.Text());
                break;
              }
            continue;
          }
          for (const std::vector<Part>* covered : {&b.Controls, &b.Texts})
            for (const Part& q : *covered)
              if (p.Box.Overlaps(q.Box, 2.0f) && !hidden(p.Box, q.Box)) add(f.Name + "'s " + p.What + " " + p.Box.Text() + " covers " + b.Name + "'s " + q.What + " " + q.Box.Text());
        }
      }
    }
  }
  // What is drawn before a window lies under it: a mark of the HUD that still shows where a later
  // window's panel covers it whole (a mark that writes depth in front of the windows' plane) is a fault.
  // Looked at in the picture: the mark's box against the ring of pixels round it, where no later text or
  // control lies.
  if (shot.Width > 0) {
    const float sx = float(shot.Width) / 640.0f, sy = float(shot.Height) / 480.0f;
    for (size_t back = 0; back < windows.size(); ++back) {
      if (windows[back].Ui != nullptr || windows[back].Front) continue;
      for (const Part& mark : windows[back].Panels) {
        const Window* cover = nullptr;
        bool busy = false;
        for (size_t front = back + 1; front < windows.size(); ++front) {
          const Window& f = windows[front];
          for (const Part& p : f.Panels)
            if (f.Ui != nullptr && cover == nullptr && mark.Box.Inside(p.Box, -4.0f)) cover = &f;
          for (const std::vector<Part>* parts : {&f.Controls, &f.Texts})
            for (const Part& p : *parts) busy = busy || mark.Box.Overlaps(p.Box, -4.0f);
          if (f.Ui != nullptr)
            for (const Part& p : f.Panels) busy = busy || (mark.Box.Overlaps(p.Box, -4.0f) && !mark.Box.Inside(p.Box, -4.0f));
        }
        if (cover == nullptr || busy) continue;
        const int left = int((mark.Box.Left + 320.0f) * sx), right = int((mark.Box.Right + 320.0f) * sx);
        const int top = int((240.0f - mark.Box.Top) * sy), bottom = int((240.0f - mark.Box.Bottom) * sy);
        if (left < 3 || top < 3 || right + 3 >= shot.Width || bottom + 3 >= shot.Height || right <= left || bottom <= top) continue;
        std::vector<int> ring[3];
        for (int y = top - 3; y <= bottom + 3; ++y)
          for (int x = left - 3; x <= right + 3; ++x)
            if (x < left || x > right || y < top || y > bottom)
              for (int c = 0; c < 3; ++c) ring[c].push_back(shot.At(x, y)[c]);
        int median[3];
        for (int c = 0; c < 3; ++c) {
          std::nth_element(ring[c].begin(), ring[c].begin() + long(ring[c].size() / 2), ring[c].end());
          median[c] = ring[c][ring[c].size() / 2];
        }
        int off = 0, all = 0;
        for (int y = top; y <= bottom; ++y)
          for (int x = left; x <= right; ++x) {
            ++all;
            for (int c = 0; c < 3; ++c)
              if (std::abs(int(shot.At(x, y)[c]) - median[c]) > 80) {
                ++off;
                break;
              }
          }
        if (off * 5 > all)
          add("the HUD's " + mark.What + " " + mark.Box.Text() + " shows through " + cover->Name + ", which covers it (" + std::to_string(off) + " of " +
              std::to_string(all) + " pixels)");
      }
    }
  }
  Add_Hud_Place_Faults(windows, add);
  Add_Contrast_Faults(windows, shot, add);
  Add_Covered_Text_Faults(windows, shot, add);
  for (const std::string& fault : probe::Lines_Out_Of_Order(texts)) add(fault);
  if (shot.Width > 0) {
    const int magenta = Stand_In_Pixels(shot);
    if (magenta > 40) add("the missing-texture pattern shows (" + std::to_string(magenta) + " magenta pixels)");
    const double spread = png::Spread(shot, 0, 0, shot.Width, shot.Height);
    if (spread <= 8.0) add("the screen is one flat colour (spread " + std::to_string(spread) + ")");
  } else {
    add("no screen shot");
  }
  return faults;
}

inline Screen Look(ViewClass* view, const std::vector<probe::DrawnText>& texts, const png::Image& shot) {
  Screen s;
  s.Windows = Windows_Of(view, texts);
  s.Faults = Faults_Of(s.Windows, texts, shot);
  return s;
}

// For looking into a screen: each window back to front with its parts.
inline std::string Describe(const Screen& s) {
  std::string out;
  for (const Window& w : s.Windows) {
    out += w.Name + " " + w.Bounds.Text() + (w.Full_Screen() ? " full screen" : "") + "\n";
    for (const auto& [kind, parts] : {std::pair<const char*, const std::vector<Part>*>{"panel", &w.Panels}, {"control", &w.Controls}, {"text", &w.Texts}})
      for (const Part& p : *parts) out += std::string("  ") + kind + " " + p.What + " " + p.Box.Text() + " @" + std::to_string(p.Level) + "\n";
  }
  return out;
}

// ---- faults already filed, with what is wrong; they are reported, not failed ----

struct KnownFault {
  const char* Screen;  // part of the screen's name ("" for any screen)
  const char* Fault;   // part of the fault's text
  const char* What;    // what is wrong, as filed
};

inline const std::vector<KnownFault>& Known_Faults() {
  // None at present: every fault found fails the screen's test.
  static const std::vector<KnownFault> known = {};
  return known;
}

// The screen's faults split into those not known (to fail) and those known (to report).
inline void Split_Known(const std::string& screen, const std::vector<std::string>& faults, std::vector<std::string>& unknown,
                        std::vector<std::string>& known, const std::vector<KnownFault>& list = Known_Faults()) {
  for (const std::string& f : faults) {
    const KnownFault* match = nullptr;
    for (const KnownFault& k : list)
      if (screen.find(k.Screen) != std::string::npos && f.find(k.Fault) != std::string::npos) match = &k;
    if (match != nullptr) {
      known.push_back(f + " [known: " + match->What + "]");
    } else {
      unknown.push_back(f);
    }
  }
}

}  // namespace screencheck
