#pragma once
// What a frame of the creator shows, measured in the 640 x 480 layout (origin at the centre, y up):
// every text the frame drew, caught on its way to the draw call, with the whole extent of its string
// (before the clip cuts it) and the box it belongs in; every picture-in-picture view with the
// projected bounds of its model; and the screen boxes of the controls. Check_Frame turns what does
// not fit, and wrapped lines out of their order, into readable faults.

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "Tools/Pelloran/avatar_view.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/figures/ship_pip.h"
#include "app/Client/screens/ui_avsel.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/math/aabox.h"

namespace probe {

// Which of the interface scene's sort lists draws an object: the sort list keeps its object-to-list map
// and its front list to itself, and a probe reads them without changing the program (explicit
// instantiation may name private members).
namespace reach {
using ObjectLists = std::unordered_map<RenderObjClass*, InterfaceRenderListClass*>;
struct ObjectListsTag {
  using Type = ObjectLists InterfaceStaticSortList::*;
  friend Type Member(ObjectListsTag);
};
struct FrontListTag {
  using Type = InterfaceRenderListClass* InterfaceStaticSortList::*;
  friend Type Member(FrontListTag);
};
template <class Tag, typename Tag::Type M>
struct Reach {
  friend typename Tag::Type Member(Tag) { return M; }
};
template struct Reach<ObjectListsTag, &InterfaceStaticSortList::RenderObjMap>;
template struct Reach<FrontListTag, &InterfaceStaticSortList::FrontInterface>;
}  // namespace reach

// The owner of the list that draws the object (through its outermost container): null for the back
// and front lists, which `front` tells apart. False when no list holds it.
inline bool List_Of(const InterfaceStaticSortList& sort, const RenderObjClass* object, const InterfaceClass*& owner, bool& front) {
  owner = nullptr;
  front = false;
  if (object == nullptr) return false;
  const RenderObjClass* top = object;
  while (top->Get_Container() != nullptr) top = top->Get_Container();
  const reach::ObjectLists& lists = sort.*Member(reach::ObjectListsTag{});
  const auto found = lists.find(const_cast<RenderObjClass*>(top));
  if (found == lists.end() || found->second == nullptr) return false;
  owner = found->second->Interface;
  front = found->second == sort.*Member(reach::FrontListTag{});
  return true;
}

struct Box {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;  // layout units, y up
  bool Empty() const { return !(Right > Left) || !(Top > Bottom); }
  bool Inside(const Box& outer, float slack) const {
    return Left >= outer.Left - slack && Right <= outer.Right + slack && Top <= outer.Top + slack &&
           Bottom >= outer.Bottom - slack;
  }
  bool Overlaps(const Box& other, float margin) const {
    return Left < other.Right - margin && other.Left < Right - margin && Bottom < other.Top - margin &&
           other.Bottom < Top - margin;
  }
  std::string Text() const {
    char t[96];
    std::snprintf(t, sizeof t, "[x %.0f..%.0f, y %.0f..%.0f]", double(Left), double(Right), double(Bottom), double(Top));
    return t;
  }
};

struct DrawnText {
  std::string Id, Text;
  std::string Attach;  // the node of its model the text hangs on
  Box Extent, Clip;
  float Alpha = 1.0f;  // the opacity it was drawn with
  int Level = 0;       // the sort level it was drawn at (higher levels are drawn first)
  const void* Object = nullptr;  // the text object drawn (one object drawn twice is one text)
  uint8_t Ink[3] = {255, 255, 255};  // the colour of its letters
  // Where it was drawn: the interface scene, and the window whose list drew it (null for the scene's
  // back and front lists, which `Front` tells apart); Listed is false for a text outside any list.
  const SceneClass* Scene = nullptr;
  const InterfaceClass* Owner = nullptr;
  bool Listed = false, Front = false;
  int Line = -1;  // a wrapped text's line, from 0 at its start; -1 for a text in one piece
};

// The line of a wrapped text from its key in the text set (its StringID, "_" and the line from 0);
// -1 for a text in one piece.
inline int Wrapped_Line(const TextEntryClass& entry) {
  const std::string& key = entry.LineKey;
  const std::string& id = entry.StringID;
  if (key.size() <= id.size() + 1 || key.compare(0, id.size(), id) != 0 || key[id.size()] != '_') return -1;
  int line = 0;
  for (size_t i = id.size() + 1; i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9' || line > 100000) return -1;
    line = line * 10 + (key[i] - '0');
  }
  return line;
}

class FrameProbe {
 public:
  FrameProbe() = default;
  // A probe that goes while it listens (its test failed before the Remove) leaves the list with it.
  ~FrameProbe() { Remove(); }
  FrameProbe(const FrameProbe&) = delete;
  FrameProbe& operator=(const FrameProbe&) = delete;

  // Several probes may listen at once (a run's own and a test's); the draw hook is the first one's.
  void Install() {
    if (std::find(Instances().begin(), Instances().end(), this) != Instances().end()) return;
    if (Instances().empty()) Previous() = FontSys::Set_Draw_Hook(&Hook);
    Instances().push_back(this);
  }
  void Remove() {
    auto& all = Instances();
    const auto at = std::find(all.begin(), all.end(), this);
    if (at == all.end()) return;
    all.erase(at);
    if (all.empty()) FontSys::Set_Draw_Hook(Previous());
  }
  // Called once a cycle after the frame is drawn: what it drew becomes the frame to look at.
  void Next_Frame() {
    Last = std::move(Current);
    Current.clear();
  }
  const std::vector<DrawnText>& Last_Frame() const { return Last; }
  // The texts of the frame drawn last when the frame step runs before the drawing in a cycle (as the
  // test driver does, added to the kernel before the program's tasks): what the screen shows now.
  const std::vector<DrawnText>& Frame_On_Screen() const { return Current.empty() ? Last : Current; }

 private:
  static std::vector<FrameProbe*>& Instances() {
    static std::vector<FrameProbe*> all;
    return all;
  }
  static FontSys::DrawHookType& Previous() {
    static FontSys::DrawHookType previous = nullptr;
    return previous;
  }
  static void Hook(FontSys& text, const Matrix3x4& transform) {
    if (Previous() != nullptr) Previous()(text, transform);
    for (FrameProbe* probe : Instances()) probe->Record(text, transform);
  }
  void Record(FontSys& text, const Matrix3x4& transform) {
    if (text.Is_Blank() || text.Get_Alpha() * text.Get_Alpha_Factor() < 0.05f) return;
    int window_left, window_right, window_top, window_bottom;
    text.Get_Text_Window(window_left, window_right, window_top, window_bottom);
    const int w = text.Get_Text_Width(), h = text.Get_Text_Height();
    const int left_px = std::max(0, window_left), right_px = std::min(w, window_right);
    if (right_px <= left_px || h <= 0) return;
    const TextEntryClass& entry = text.Get_Entry();
    const int jx = entry.Justify[1] == 3 ? 0 : entry.Justify[1] == 4 ? w : w / 2;
    const int jy = entry.Justify[0] == 1 ? 0 : entry.Justify[0] == 2 ? h : h / 2;
    // Layout units per text pixel (the screen is 800 x 600).
    const float scale = text.Get_Font_Scale() * text.Get_Glyph_Scale();
    const float bx = 640.0f / 800.0f * scale, by = 480.0f / 600.0f * scale;
    const Vector3 at = transform.Get_Translation();
    DrawnText d;
    d.Alpha = std::min(text.Get_Alpha(), text.Get_Alpha_Factor());
    d.Level = text.Get_Sort_Level();
    d.Object = &text;
    // The device takes the colour's channels from 0 to 1 (a text without a colour record keeps 10s).
    for (int c = 0; c < 3; ++c) d.Ink[c] = uint8_t(std::clamp(text.Get_Current_Color()[c], 0.0f, 1.0f) * 255.0f + 0.5f);
    d.Id = entry.StringID;
    d.Attach = entry.Attach;
    d.Text = text.Get_Text();
    d.Line = Wrapped_Line(entry);
    d.Extent.Left = at.x + bx * float(left_px - jx);
    d.Extent.Right = at.x + bx * float(right_px - jx);
    d.Extent.Top = at.y + by * float(jy);
    d.Extent.Bottom = d.Extent.Top - by * float(h);
    int cl, ct, cr, cb;
    text.Get_Clip_Rect(cl, ct, cr, cb);
    d.Clip = {float(cl), float(ct), float(cr), float(cb)};
    const RenderObjClass* top = &text;
    while (top->Get_Container() != nullptr) top = top->Get_Container();
    SceneClass* scene = top->Peek_Scene();
    if (scene != nullptr && scene->Get_Scene_ID() == SCENE_ID_INTERFACE) {
      d.Scene = scene;
      d.Listed = List_Of(*static_cast<InterfaceSceneClass*>(scene)->Get_Sort_List(), &text, d.Owner, d.Front);
    }
    Current.push_back(d);
  }

  std::vector<DrawnText> Current, Last;
};

// The text the tooltip window drew in a frame: its lines from the top down, joined by blanks ("" when
// no tooltip shows).
inline std::string Tooltip_Text(const std::vector<DrawnText>& frame) {
  std::vector<const DrawnText*> lines;
  for (const DrawnText& t : frame)
    if (t.Id.rfind("TOOLTIP_FONT", 0) == 0) lines.push_back(&t);
  std::sort(lines.begin(), lines.end(), [](const DrawnText* a, const DrawnText* b) { return a->Extent.Top > b->Extent.Top; });
  std::string shown;
  for (const DrawnText* t : lines) shown += (shown.empty() ? "" : " ") + t->Text;
  return shown;
}

// The screen box of a control: its bounding box's corners through its layer's camera.
inline bool Control_Box(GadgetClass* gadget, Box& out) {
  RenderObjGadgetClass* shown = gadget->As_Render_Obj_Gadget();
  CameraClass* camera = shown != nullptr ? shown->Get_Layer().Peek_Camera() : nullptr;
  RenderObjClass* object = shown != nullptr ? shown->Peek_Render_Object() : nullptr;
  if (camera == nullptr || object == nullptr || object->Is_Hidden() || !gadget->Is_Enabled()) return false;
  float c[3], e[3];
  gadget->Get_Bounding_Box(c, e);
  Vector2 vmin, vmax;
  camera->Get_Viewport(vmin, vmax);
  out = {1e9f, -1e9f, -1e9f, 1e9f};
  for (int corner = 0; corner < 4; ++corner) {
    Vector3 ndc;
    const Vector3 world(c[0] + (corner & 1 ? e[0] : -e[0]), c[1] + (corner & 2 ? e[1] : -e[1]), c[2]);
    if (camera->Project(ndc, world) != CameraClass::INSIDE_FRUSTUM) return false;
    const float fx = vmin.x + (ndc.x + 1.0f) * 0.5f * (vmax.x - vmin.x);
    const float fy = vmin.y + (1.0f - ndc.y) * 0.5f * (vmax.y - vmin.y);
    const float x = fx * 640.0f - 320.0f, y = 240.0f - fy * 480.0f;
    out.Left = std::min(out.Left, x), out.Right = std::max(out.Right, x);
    out.Bottom = std::min(out.Bottom, y), out.Top = std::max(out.Top, y);
  }
  return !out.Empty();
}

// Adds the projected corners of every mesh drawn under `object` (its leaves; the invisible bounds
// boxes left out) to `out`; false when one reaches behind the camera.
inline bool Project_Leaves(RenderObjClass* object, CameraClass* camera, Box& out) {
  if (object == nullptr || object->Is_Hidden()) return true;
  const int count = object->Get_Num_Sub_Objects();
  if (count > 0) {
    bool ok = true;
    for (int n = 0; n < count; ++n) {
      RenderObjClass* sub = object->Get_Sub_Object(n);
      ok = Project_Leaves(sub, camera, out) && ok;
      if (sub != nullptr) sub->Release_Ref();
    }
    return ok;
  }
  if (object->Class_ID() == RenderObjClass::CLASSID_OBBOX || object->Class_ID() == RenderObjClass::CLASSID_AABOX) return true;
  const AlignedBoxClass& box = object->Get_Bounding_Box();
  Vector2 vmin, vmax;
  camera->Get_Viewport(vmin, vmax);
  for (int corner = 0; corner < 8; ++corner) {
    const Vector3 world(box.Center.x + (corner & 1 ? box.Extent.x : -box.Extent.x),
                        box.Center.y + (corner & 2 ? box.Extent.y : -box.Extent.y),
                        box.Center.z + (corner & 4 ? box.Extent.z : -box.Extent.z));
    Vector3 ndc;
    if (camera->Project(ndc, world) == CameraClass::OUTSIDE_NEAR_CLIP) return false;
    const float fx = vmin.x + (ndc.x + 1.0f) * 0.5f * (vmax.x - vmin.x);
    const float fy = vmin.y + (1.0f - ndc.y) * 0.5f * (vmax.y - vmin.y);
    const float x = fx * 640.0f - 320.0f, y = 240.0f - fy * 480.0f;
    out.Left = std::min(out.Left, x), out.Right = std::max(out.Right, x);
    out.Bottom = std::min(out.Bottom, y), out.Top = std::max(out.Top, y);
  }
  return true;
}

// The projected bounds of a view's model (its meshes' boxes through the view's camera) and the view's
// rectangle; false when the view shows nothing.
inline bool View_Boxes(ShipPIPGadget* view, Box& model, Box& rect, std::string& why) {
  RenderObjClass* object = view->Peek_Object();
  CameraClass* camera = view->Peek_Camera();
  if (object == nullptr || camera == nullptr || object->Is_Hidden()) return false;
  rect.Left = view->Get_Left() - 320.0f;
  rect.Right = rect.Left + view->Get_Width();
  rect.Top = 240.0f - view->Get_Top();
  rect.Bottom = rect.Top - view->Get_Height();
  model = {1e9f, -1e9f, -1e9f, 1e9f};
  if (!Project_Leaves(object, camera, model)) why = "reaches behind the camera";
  return !model.Empty() || !why.empty();
}

// The projected bounds of the model of the first view of that kind on the screen (empty when none).
inline Box Model_Bounds(AvatarViewClass* view, int kind) {
  GadgetListManager* manager = view != nullptr ? view->Get_Gadget_Manager() : nullptr;
  Box model{}, rect;
  std::string why;
  if (manager == nullptr) return model;
  for (GadgetListManager::Iterator walk(manager); GadgetClass* g = walk.Current(); walk.Next()) {
    auto* pip = dynamic_cast<ShipPIPGadget*>(g);
    if (pip != nullptr && pip->Get_Kind() == kind && View_Boxes(pip, model, rect, why)) return model;
  }
  return Box{};
}

// For looking into a run: each view's distance, rectangle and the projected bounds of its model.
inline std::vector<std::string> Describe_Views(AvatarViewClass* view) {
  std::vector<std::string> lines;
  GadgetListManager* manager = view != nullptr ? view->Get_Gadget_Manager() : nullptr;
  if (manager == nullptr) return lines;
  for (GadgetListManager::Iterator walk(manager); GadgetClass* g = walk.Current(); walk.Next()) {
    auto* pip = dynamic_cast<ShipPIPGadget*>(g);
    if (pip == nullptr || pip->Peek_Object() == nullptr) continue;
    Box model, rect;
    std::string why;
    View_Boxes(pip, model, rect, why);
    SphereClass sphere;
    pip->Peek_Object()->Get_Local_Bounding_Sphere(sphere);
    char line[240];
    const Vector3 eye = pip->Peek_Camera()->Get_Transform().Get_Translation();
    const AlignedBoxClass& box = pip->Peek_Object()->Get_Bounding_Box();
    std::snprintf(line, sizeof line, "view kind %d radius %.2f centre z %.2f eye (%.1f %.1f %.1f) box z %.1f+-%.1f: model %s in %s %s",
                  pip->Get_Kind(), double(sphere.Radius), double(sphere.Center.z), double(eye.x), double(eye.y), double(eye.z),
                  double(box.Center.z), double(box.Extent.z), model.Text().c_str(), rect.Text().c_str(), why.c_str());
    lines.push_back(line);
  }
  return lines;
}

// The labels of the frame just drawn that stand out of their buttons: a text hung on the node of a
// button shown on the screen (its name after the model's, "MODEL.node"), centred within the button's
// screen box, must lie inside that box.
inline std::vector<std::string> Labels_Outside_Buttons(const FrameProbe& probe, GadgetListManager* manager) {
  std::vector<std::string> faults;
  if (manager == nullptr) return faults;
  for (GadgetListManager::Iterator walk(manager); GadgetClass* g = walk.Current(); walk.Next()) {
    RenderObjGadgetClass* shown = g->As_Render_Obj_Gadget();
    RenderObjClass* object = shown != nullptr ? shown->Peek_Render_Object() : nullptr;
    Box box;
    if (object == nullptr || object->Get_Name() == nullptr || !Control_Box(g, box)) continue;
    std::string node = object->Get_Name();
    node = node.substr(node.rfind('.') == std::string::npos ? 0 : node.rfind('.') + 1);
    for (const DrawnText& t : probe.Last_Frame()) {
      if (t.Attach.empty() || strcasecmp(t.Attach.c_str(), node.c_str()) != 0) continue;
      const float cx = (t.Extent.Left + t.Extent.Right) / 2, cy = (t.Extent.Top + t.Extent.Bottom) / 2;
      if (cx < box.Left || cx > box.Right || cy < box.Bottom || cy > box.Top) continue;
      if (!t.Extent.Inside(box, 1.0f))
        faults.push_back("label " + t.Id + " \"" + t.Text + "\" spans " + t.Extent.Text() + ", outside its button " + object->Get_Name() + " " + box.Text());
    }
  }
  return faults;
}

// The wrapped texts whose lines do not follow one another down the screen: each line of a wrapped text
// drawn in the frame must stand lower than the line drawn before it in the text's order (its top below
// that line's top), or the text reads out of order, bottom-up when the lines stack upwards. Lines of
// one text are those of one StringID drawn in one box by one window; a text drawn twice there (two
// copies of a window) is left alone, as its lines cannot be told apart.
inline std::vector<std::string> Lines_Out_Of_Order(const std::vector<DrawnText>& frame) {
  std::vector<std::string> faults;
  std::vector<std::vector<const DrawnText*>> texts;
  for (const DrawnText& t : frame) {
    if (t.Line < 0) continue;
    auto same = [&t](const std::vector<const DrawnText*>& lines) {
      const DrawnText& o = *lines.front();
      return o.Id == t.Id && o.Scene == t.Scene && o.Owner == t.Owner && o.Front == t.Front && o.Clip.Text() == t.Clip.Text();
    };
    auto found = std::find_if(texts.begin(), texts.end(), same);
    if (found == texts.end()) texts.push_back({&t});
    else found->push_back(&t);
  }
  for (std::vector<const DrawnText*>& lines : texts) {
    std::sort(lines.begin(), lines.end(), [](const DrawnText* a, const DrawnText* b) { return a->Line < b->Line; });
    bool twice = false;
    for (size_t i = 1; i < lines.size(); ++i) twice = twice || lines[i]->Line == lines[i - 1]->Line;
    if (twice) continue;
    for (size_t i = 1; i < lines.size(); ++i) {
      const DrawnText& above = *lines[i - 1];
      const DrawnText& below = *lines[i];
      if (below.Extent.Top < above.Extent.Top - 0.5f) continue;
      faults.push_back("wrapped text " + below.Id + " reads out of order: line " + std::to_string(below.Line + 1) + " \"" + below.Text + "\" " +
                       below.Extent.Text() + " does not stand below line " + std::to_string(above.Line + 1) + " \"" + above.Text + "\" " +
                       above.Extent.Text());
    }
  }
  return faults;
}

// Whether the frame just drawn showed a text that reads `text`.
inline bool Was_Drawn(const FrameProbe& probe, const std::string& text) {
  for (const DrawnText& t : probe.Last_Frame())
    if (t.Text == text) return true;
  return false;
}

// The faults of the frame just drawn: texts outside their boxes, wrapped texts whose lines do not go
// down in order, models outside their views or over the controls, with the names a reader needs.
inline std::vector<std::string> Check_Frame(const FrameProbe& probe, AvatarViewClass* view) {
  std::vector<std::string> faults;
  for (const DrawnText& t : probe.Last_Frame()) {
    if (!t.Extent.Inside(t.Clip, 1.0f)) {
      faults.push_back("text " + t.Id + " \"" + t.Text + "\" spans " + t.Extent.Text() + ", outside its box " + t.Clip.Text());
    }
  }
  for (const std::string& fault : Lines_Out_Of_Order(probe.Last_Frame())) faults.push_back(fault);
  GadgetListManager* manager = view != nullptr ? view->Get_Gadget_Manager() : nullptr;
  if (manager == nullptr) return faults;
  std::vector<std::pair<GadgetClass*, Box>> controls;
  std::vector<ShipPIPGadget*> views;
  for (GadgetListManager::Iterator walk(manager); GadgetClass* g = walk.Current(); walk.Next()) {
    if (auto* pip = dynamic_cast<ShipPIPGadget*>(g)) {
      views.push_back(pip);
      continue;
    }
    Box b;
    if (Control_Box(g, b)) controls.emplace_back(g, b);
  }
  // The selection's figures stand in the main scene: each inside the screen and clear of the controls.
  if (auto* selection = dynamic_cast<AvatarSelectionInterface*>(view->Peek_Interface())) {
    CameraClass* camera = view->Peek_Main_Camera();
    for (int slot = 0; slot < 5 && camera != nullptr; ++slot) {
      RenderObjClass* figure = selection->Peek_Slot_Avatar(slot);
      if (figure == nullptr || figure->Is_Hidden()) continue;
      Box model{1e9f, -1e9f, -1e9f, 1e9f};
      const std::string what = "the figure of slot " + std::to_string(slot);
      if (!Project_Leaves(figure, camera, model) || !model.Inside(Box{-320, 240, 320, -240}, 2.0f)) {
        faults.push_back(what + " spans " + model.Text() + ", outside the screen");
        continue;
      }
      for (const auto& [g, b] : controls) {
        if (model.Overlaps(b, 2.0f)) faults.push_back(what + " " + model.Text() + " lies over the control " + std::to_string(g->Get_ID()) + " at " + b.Text());
      }
    }
  }
  for (ShipPIPGadget* pip : views) {
    Box model, rect;
    std::string why;
    if (!View_Boxes(pip, model, rect, why)) continue;
    const std::string what = pip->Get_Kind() == ShipPIPGadget::KIND_SHIP ? "the ship" : "the figure";
    if (!why.empty()) {
      faults.push_back(what + " " + why);
      continue;
    }
    // A close-up shows part of the figure, cut by the view's edges: what lies inside the view counts.
    if (pip->Is_Close_Up()) {
      model = {std::max(model.Left, rect.Left), std::min(model.Top, rect.Top), std::min(model.Right, rect.Right),
               std::max(model.Bottom, rect.Bottom)};
    } else if (!model.Inside(rect, 2.0f)) {
      faults.push_back(what + " spans " + model.Text() + ", outside its view " + rect.Text());
    }
    for (const auto& [g, b] : controls) {
      if (model.Overlaps(b, 2.0f)) {
        faults.push_back(what + " " + model.Text() + " lies over the control " + std::to_string(g->Get_ID()) + " at " + b.Text());
      }
    }
  }
  return faults;
}

}  // namespace probe
