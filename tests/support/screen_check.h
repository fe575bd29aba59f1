#pragma once
// A screen of the game session looked at as a player looks at it, from the view's window tree and the
// program's own screen shot (not a recorder): every text inside its box; no window covering a control or
// a text of another window open with it; nothing drawn over a full-screen window that is not its own
// (its pages lie inside it), and no mark of the HUD (the scene's back list: radar icons, reticles,
// labels) showing through a window drawn over it; no missing-texture pattern (the engine's magenta
// stand-in); no screen of one flat colour.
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
#include <cstdio>
#include <cstdlib>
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
  // A window that is the screen while it is open (a terminal, the character window): one of its panels
  // alone spans at least 60 % of the screen's width and height.
  bool Full_Screen() const {
    for (const Part& p : Panels)
      if ((p.Box.Right - p.Box.Left) >= 0.6f * 640.0f && (p.Box.Top - p.Box.Bottom) >= 0.6f * 480.0f) return true;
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
  if (!probe::Project_Leaves(object, camera, box) || box.Empty()) return;
  box = Clipped(box);
  if (box.Empty()) return;
  out.push_back({box, object->Get_Name()});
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
    if (!b.Empty()) w->Texts.push_back({b, "text " + t.Id + " \"" + t.Text + "\""});
  }
  for (Window& w : windows) {
    for (const std::vector<Part>* parts : {&w.Panels, &w.Controls, &w.Texts})
      for (const Part& p : *parts) {
        w.Bounds.Left = std::min(w.Bounds.Left, p.Box.Left), w.Bounds.Right = std::max(w.Bounds.Right, p.Box.Right);
        w.Bounds.Bottom = std::min(w.Bounds.Bottom, p.Box.Bottom), w.Bounds.Top = std::max(w.Bounds.Top, p.Box.Top);
      }
  }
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
      // A full-screen window (a terminal, the character window) is the screen: the windows it lies over
      // wait behind it. Two windows of one kind are two views' copies.
      if (Overlay_Window(f) || (f.Ui != nullptr && f.Full_Screen()) || f.Name == b.Name) continue;
      const bool mark = f.Ui == nullptr;  // a HUD mark over a window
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
      for (const Part& p : *parts) out += std::string("  ") + kind + " " + p.What + " " + p.Box.Text() + "\n";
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
