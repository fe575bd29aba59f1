#pragma once
// The creator end to end, driven as a user drives it: on top of the in-process run (creator_run.h),
// a probe that finds where a command's gadget shows on the screen (its box centre through its layer's
// camera, confirmed by the gadget's own hit test and that no other gadget lies in front), clicks made of
// move, press and release, text typed as key messages, and an independent reader of the character file.

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Client/interface/gadget.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "tests/support/creator_run.h"
#include "engine/core/camera.h"

namespace e2e {

constexpr int CLIENT_WIDTH = 800;
constexpr int CLIENT_HEIGHT = 600;

struct ScreenPoint {
  bool Found = false;
  int X = 0, Y = 0;
  std::string Why;  // what went wrong when not found
};

// True when, at screen fractions (x, y), the first gadget of the manager's order that the point hits is
// `gadget` (the order the input pass offers a click in).
inline bool Front_Most_At(GadgetListManager* manager, GadgetClass* gadget, float x, float y) {
  if (!gadget->Hit_Test(x, y)) return false;
  if (manager == nullptr) return true;
  for (GadgetListManager::Iterator walk(manager); GadgetClass* g = walk.Current(); walk.Next()) {
    if (g == gadget) return true;
    if (g->Is_Enabled() && g->Hit_Test(x, y)) return false;
  }
  return false;
}

// Where a click reaches the gadget that sends `command` on `screen`: its bounding box centre projected by
// its layer's camera, or, when something covers the centre, the first point of a 5 x 5 grid over the box
// that reaches it.
inline ScreenPoint Command_Point(InterfaceClass* screen, GadgetListManager* manager, uint32_t command) {
  ScreenPoint point;
  if (screen == nullptr) return point.Why = "no screen", point;
  GadgetClass* gadget = screen->Peek_Gadget_Of(command);
  if (gadget == nullptr) return point.Why = "no gadget sends command " + std::to_string(command), point;
  RenderObjGadgetClass* shown = gadget->As_Render_Obj_Gadget();
  CameraClass* camera = shown != nullptr ? shown->Get_Layer().Peek_Camera() : nullptr;
  if (camera == nullptr) return point.Why = "the gadget has no layer camera", point;
  float centre[3], extent[3];
  gadget->Get_Bounding_Box(centre, extent);
  Vector2 view_min, view_max;
  camera->Get_Viewport(view_min, view_max);
  auto fraction = [&](const Vector3& world, float& fx, float& fy) {
    Vector3 ndc;
    if (camera->Project(ndc, world) != CameraClass::INSIDE_FRUSTUM) return false;
    fx = view_min.x + (ndc.x + 1.0f) * 0.5f * (view_max.x - view_min.x);
    fy = view_min.y + (1.0f - ndc.y) * 0.5f * (view_max.y - view_min.y);
    return true;
  };
  for (int n = -1; n < 25; ++n) {
    Vector3 world(centre[0], centre[1], centre[2]);
    if (n >= 0) {
      world.x += extent[0] * (float(n % 5) - 2.0f) * 0.4f;
      world.y += extent[1] * (float(n / 5) - 2.0f) * 0.4f;
    }
    float fx, fy;
    if (!fraction(world, fx, fy)) continue;
    // The input pass works on the pixel the click lands on.
    const int px = int(std::lround(fx * CLIENT_WIDTH)), py = int(std::lround(fy * CLIENT_HEIGHT));
    if (px < 0 || py < 0 || px >= CLIENT_WIDTH || py >= CLIENT_HEIGHT) continue;
    if (!Front_Most_At(manager, gadget, float(px) / CLIENT_WIDTH, float(py) / CLIENT_HEIGHT)) continue;
    point.Found = true;
    point.X = px;
    point.Y = py;
    return point;
  }
  point.Why = "command " + std::to_string(command) + " cannot be reached by a click";
  return point;
}

// A key with Shift when the character needs it, as the US keyboard gives it; 0 for characters it lacks.
inline int Key_Of(char c, bool& shift) {
  shift = false;
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 'A' && c <= 'Z') return shift = true, c;
  if (c >= '0' && c <= '9') return c;
  if (c == ' ') return VK_SPACE;
  if (c == '-') return 0xBD;
  if (c == '_') return shift = true, 0xBD;
  if (c == '/') return 0xBF;
  return 0;
}

// ---- the character file as stored, read at its own offsets ----
struct StoredCharacter {
  std::vector<unsigned char> Bytes;
  bool Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
  }
  uint32_t Le32(size_t at) const {
    return uint32_t(Bytes[at]) | uint32_t(Bytes[at + 1]) << 8 | uint32_t(Bytes[at + 2]) << 16 |
           uint32_t(Bytes[at + 3]) << 24;
  }
  std::string Text(size_t at, size_t size) const {
    std::string text;
    for (size_t n = at; n < at + size && Bytes[n] != 0; ++n) text += char(Bytes[n]);
    return text;
  }
  // The stored checksum is what the older program computed: the payload length times its first byte,
  // plus 0 + 1 + ... + (length - 1).
  bool Checksum_Holds() const {
    const uint32_t length = 560;
    return Bytes.size() >= 564 && Le32(0) == length * Bytes[4] + length * (length - 1) / 2;
  }
  std::string First_Name() const { return Text(4, 20); }
  int32_t Race() const { return int32_t(Le32(4 + 45)); }
  int32_t Profession() const { return int32_t(Le32(4 + 49)); }
  int32_t Gender() const { return int32_t(Le32(4 + 53)); }
  int32_t Ship_Race() const { return int32_t(Le32(243)); }
  int32_t Hull_Style() const { return int32_t(Le32(243 + 8)); }
  std::string Ship_Name() const { return Text(243 + 20, 25); }
  std::string Label() const { return Text(436, 128); }
};

inline bool File_Exists(const std::string& file) {
  struct stat info;
  return stat(file.c_str(), &info) == 0;
}

// The run with the user's hands: scripts made of clicks, keys and text, each step waiting within the
// driver's frame budget for a settled state.
class UserRun : public creatortest::CreatorRun {
 protected:
  using Step = creatortest::Step;

  InterfaceClass* Current_Screen() const { return View() != nullptr ? View()->Peek_Interface() : nullptr; }
  InterfaceClass* Box() const { return Box_Open() ? View()->Get_Dialog_Box() : nullptr; }
  GadgetListManager* Manager() const { return View() != nullptr ? View()->Get_Gadget_Manager() : nullptr; }

  // The command's gadget on the current screen is shown, enabled and reachable.
  bool Clickable(uint32_t command) {
    InterfaceClass* screen = Current_Screen();
    GadgetClass* gadget = screen != nullptr ? screen->Peek_Gadget_Of(command) : nullptr;
    return gadget != nullptr && gadget->Is_Enabled() && Command_Point(screen, Manager(), command).Found;
  }

  // Waits until `ready` holds and the command can be clicked, then moves there, presses and releases,
  // one frame apart.
  void Click(std::vector<Step>& script, const std::string& what, std::function<bool()> ready, uint32_t command) {
    script.push_back({what,
                      [this, ready, command] { return (!ready || ready()) && Clickable(command); },
                      [this, command] {
                        const ScreenPoint p = Command_Point(Current_Screen(), Manager(), command);
                        Point = {p.X, p.Y};
                        plat::window::Post_Mouse_Move(p.X, p.Y);
                      }});
    script.push_back({what + ": press", nullptr,
                      [this] { plat::window::Post_Mouse_Button(1, true, Point.first, Point.second); }});
    script.push_back({what + ": release", nullptr,
                      [this] { plat::window::Post_Mouse_Button(1, false, Point.first, Point.second); }});
  }
  // Waits like Click, then presses on the command's gadget, moves by (dx, dy) pixels and lets go there.
  void Drag(std::vector<Step>& script, const std::string& what, std::function<bool()> ready, uint32_t command,
            int dx, int dy) {
    Click(script, what, std::move(ready), command);
    // In place of the release: a move with the button held, a frame, then the release at the end point.
    script.back() = {what + ": move", nullptr,
                     [this, dx, dy] { plat::window::Post_Mouse_Move(Point.first + dx, Point.second + dy); }};
    script.push_back({what + ": held", nullptr, nullptr});
    script.push_back({what + ": release", nullptr, [this, dx, dy] {
                        plat::window::Post_Mouse_Button(1, false, Point.first + dx, Point.second + dy);
                      }});
  }
  void Key(std::vector<Step>& script, const std::string& what, std::function<bool()> ready, int vk) {
    script.push_back({what, std::move(ready), [vk] { creatortest::Press(vk); }});
  }
  // One character every two frames: the key down in one, the release and Shift in the next (the kernel
  // takes one input event a cycle).
  void Type(std::vector<Step>& script, const std::string& text) {
    for (char c : text) {
      bool shift = false;
      const int vk = Key_Of(c, shift);
      ASSERT_NE(vk, 0) << "no key types '" << c << "'";
      script.push_back({std::string("type ") + c, nullptr, [vk, shift] {
                          if (shift) plat::window::Post_Key(VK_SHIFT, true);
                          plat::window::Post_Key(vk, true);
                          plat::window::Post_Key(vk, false);
                          if (shift) plat::window::Post_Key(VK_SHIFT, false);
                        }});
      for (int n = 0; n < 4; ++n) script.push_back({"typed", nullptr, nullptr});
    }
  }
  void Wait(std::vector<Step>& script, const std::string& what, std::function<bool()> ready,
            std::function<void()> then = nullptr) {
    script.push_back({what, std::move(ready), std::move(then)});
  }


  // The folders of a fresh user under the temporary folder, the character folder under its data folder.
  std::string Avatar_File(int slot) const { return Character_Folder() + "Avatar" + std::to_string(slot + 1) + ".dat"; }

  // What a timed-out wait leaves to look at.
  std::string Dump() const {
    std::string text = "timed out at \"" + Driver.TimedOutAt + "\"";
    if (Task != nullptr) {
      text += "; state " + std::to_string(Task->Get_State()) + (Task->Is_State_Changed() ? " (changing)" : "");
    }
    if (View() != nullptr) text += "; view mode " + std::to_string(View()->Get_Mode());
    text += Box_Open() ? "; a box is open" : "";
    return text;
  }

  std::pair<int, int> Point;
};

}  // namespace e2e
