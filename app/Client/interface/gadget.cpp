/*
 * Hands out gadget command codes, turns input flags into handler calls, and runs tooltips, names
 * and the flash overlay of interface gadgets. Process_Input masks the flags and times double
 * clicks, then Fire_Event calls the handler and records the gadget and flags, from which
 * Set_Sticky and Release_Sticky later choose the left or right capture. Those records are
 * module-wide raw pointers, so disabling, unfiling and destroying a gadget each clear the ones
 * that could dangle or hold input. Gadgets are meant to end through Destroy_Gadget, which signals,
 * disables and marks before deleting. The flash draws through replaceable hooks on a clone of the
 * gadget's render object.
 */
#include "app/Client/interface/gadget.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "Qflib/ini.h"
#include "app/Client/interface/drop_target.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/user_click_indicator.h"
#include "app/Client/interface/signal_map.h"
#include "base/report/debug_report.h"
#include "app/dbgmgr/program_clock.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/device/frame_motion.h"
#include "engine/math/sphere.h"

namespace {

// Next is the first code never handed out; it stops at LAST_GADGET_ID + 1, and from then on codes
// come from Free alone.
struct IdPool {
  uint32_t Next = FIRST_GADGET_ID;
  std::deque<uint32_t> Free;  // oldest freed first, so a freed code is reused as late as possible
};
IdPool& Ids() {
  static IdPool pool;
  return pool;
}

// Untouched codes go out before any freed one, so a stale code held elsewhere is unlikely to name
// a new gadget soon.
uint32_t Take_Id() {
  IdPool& pool = Ids();
  if (pool.Next <= LAST_GADGET_ID) return pool.Next++;
  if (!pool.Free.empty()) {
    uint32_t id = pool.Free.front();
    pool.Free.pop_front();
    return id;
  }
  DEBUG_WARN("interface", "every gadget code is in use; the new gadget takes no commands");
  return 0;
}

void Give_Back_Id(uint32_t id) {
  // The range check keeps a code that did not come from the pool, such as the one returned on
  // exhaustion, from being handed out later.
  if (id >= FIRST_GADGET_ID && id <= LAST_GADGET_ID) Ids().Free.push_back(id);
}

// None of these pointers owns its gadget. The destructor compares each with the dying gadget, so a
// pointer added here needs a line there too.
struct Records {
  GadgetClass* LeftSticky = nullptr;
  GadgetClass* RightSticky = nullptr;
  GadgetClass* LastFired = nullptr;
  uint32_t LastFiredFlags = 0;
  GadgetClass* Topmost = nullptr;
  InputEvent LastEvent;
};
Records& Module() {
  static Records records;
  return records;
}

// ---- the overlay's drawing through the render-object functions ----

RenderObjClass* Make_Clone(RenderObjClass* object, bool force) {
  // An object outside a scene gets no clone, since the clone is drawn by the object's own scene.
  // The returned clone carries a reference for the caller, which Drop_Clone releases.
  SceneClass* scene = object->Peek_Scene();
  if (scene == nullptr) return nullptr;
  // The clone sorts with the interface of its object.
  std::unique_ptr<LocalInterfaceSort> sort;
  // Held by a pointer because it is wanted only in the interface scene, yet must outlive the if
  // statement and last until the clone is added.
  if (scene->Get_Scene_ID() == SCENE_ID_INTERFACE) sort = std::make_unique<LocalInterfaceSort>(object);
  RenderObjClass* clone = object->Clone();
  if (clone == nullptr) return nullptr;
  // Without a highlight shader the clone is given up, unless the caller forces it; Draw_Clone can
  // then still show it by blinking.
  if (!Set_Render_Obj_Highlight_Shader(clone) && !force) {
    clone->Release_Ref();
    return nullptr;
  }
  Raise_Sort_Level(clone, -1, object);
  Make_Render_Obj_Unique(clone, false);
  clone->Set_Transform(object->Get_Transform());
  scene->Add_Render_Object(clone);
  return clone;
}

void Drop_Clone(RenderObjClass* clone) {
  clone->Remove();
  clone->Release_Ref();
}

void Draw_Clone(RenderObjClass* object, RenderObjClass* clone, float level) {
  // The clone has its own transform, so it follows a moving object only through this copy. It
  // comes before the level check so that a clone with held brightness still moves.
  if (!(object->Get_Transform() == clone->Get_Transform())) clone->Set_Transform(object->Get_Transform());
  // A negative level means "leave the brightness as it is"; Update_Flash passes it while the mouse
  // stays on the gadget.
  if (level < 0.0f) return;
  // Without a vertex material to colour, the clone blinks instead.
  if (!Set_Render_Obj_Emissive(clone, level, level, level)) clone->Set_Hidden(level < 0.5f);
}

bool Clone_Is_Stale(RenderObjClass* object, RenderObjClass* clone) {
  // The clone keeps the texture it had when it was made, so a texture swapped on the object since
  // then shows up as a difference here.
  return Get_Render_Obj_Texture(object, 0) != Get_Render_Obj_Texture(clone, 0);
}

const GadgetFlashDrawHooks Default_Flash_Hooks{&Make_Clone, &Drop_Clone, &Draw_Clone, &Clone_Is_Stale};

GadgetFlashDrawHooks& Flash_Hooks() {
  static GadgetFlashDrawHooks hooks = Default_Flash_Hooks;
  return hooks;
}

uint32_t Engine_Frame_Time() { return QF3D::Get_Frame_Time(); }
uint32_t (*Frame_Time_Source)() = &Engine_Frame_Time;

// Empty until a database is set or the first tooltip is looked up.
std::unique_ptr<INIClass>& Tool_Tip_Ini() {
  static std::unique_ptr<INIClass> ini;
  return ini;
}

// Remembers only the latest base name, so the count restarts whenever the base changes.
struct NameCounter {
  std::string LastBase;
  int Count = 0;
};
NameCounter& Names() {
  static NameCounter names;
  return names;
}

constexpr size_t MAX_TOOL_TIP = 1023;
constexpr size_t MAX_NAME_BASE = 31;

}  // namespace

void Set_Gadget_Flash_Draw_Hooks(const GadgetFlashDrawHooks& hooks) {
  // A null hook falls back to its default, so the table never holds a null and the flash code
  // calls through it unchecked. Hooks should not be swapped while a gadget flashes, as its clone
  // would be destroyed by a different set than made it.
  GadgetFlashDrawHooks& h = Flash_Hooks();
  h.Create_Clone = hooks.Create_Clone != nullptr ? hooks.Create_Clone : Default_Flash_Hooks.Create_Clone;
  h.Destroy_Clone = hooks.Destroy_Clone != nullptr ? hooks.Destroy_Clone : Default_Flash_Hooks.Destroy_Clone;
  h.Update_Clone = hooks.Update_Clone != nullptr ? hooks.Update_Clone : Default_Flash_Hooks.Update_Clone;
  h.Is_Stale = hooks.Is_Stale != nullptr ? hooks.Is_Stale : Default_Flash_Hooks.Is_Stale;
}

const GadgetFlashDrawHooks& Get_Gadget_Flash_Draw_Hooks() { return Flash_Hooks(); }

// Defined here, where UserClickIndicator is a complete type, as the unique_ptr to the marker needs
// for deleting it.
GadgetClass::FlashOverlay::~FlashOverlay() = default;
void Set_Gadget_Frame_Time_Source(uint32_t (*source)()) {
  Frame_Time_Source = source != nullptr ? source : &Engine_Frame_Time;
}
// Passing null makes the next Set_Tool_Tip load tooltip.ini again.
void Set_Tool_Tip_Database(std::unique_ptr<INIClass> ini) { Tool_Tip_Ini() = std::move(ini); }

GadgetClass*& GadgetClass::Left_Sticky() { return Module().LeftSticky; }
GadgetClass*& GadgetClass::Right_Sticky() { return Module().RightSticky; }
GadgetClass* GadgetClass::Last_Fired() { return Module().LastFired; }
uint32_t GadgetClass::Last_Fired_Flags() { return Module().LastFiredFlags; }
// The flags are cleared with the gadget, so a following Set_Sticky or Release_Sticky finds no
// button group and does nothing.
void GadgetClass::Clear_Last_Fired() {
  Module().LastFired = nullptr;
  Module().LastFiredFlags = 0;
}
GadgetClass*& GadgetClass::Topmost() { return Module().Topmost; }
InputEvent& GadgetClass::Last_Event() { return Module().LastEvent; }
// Codes never handed out plus codes given back; once Next has passed LAST_GADGET_ID the first part
// is 0.
size_t GadgetClass::Free_Id_Count() { return (LAST_GADGET_ID + 1 - Ids().Next) + Ids().Free.size(); }

GadgetClass::GadgetClass(uint32_t event_mask) : ID(Take_Id()), EventMask(event_mask) {}

GadgetClass::~GadgetClass() {
  // The flag is set by Destroy_Gadget alone in this code, so the assertion catches a gadget
  // deleted directly.
  const bool Destroyed = (State & GADGET_STATE_DESTROYED) != 0;
  G_ASSERT(Destroyed);
  // A gadget still filed in a manager leaves it, so no walk or list meets it again.
  if (Manager != nullptr) Manager->Remove_Gadget(this);
  // Whatever the way it went, no record of the module keeps pointing at it.
  Records& m = Module();
  if (m.LeftSticky == this) m.LeftSticky = nullptr;
  if (m.RightSticky == this) m.RightSticky = nullptr;
  if (m.LastFired == this) Clear_Last_Fired();
  if (m.Topmost == this) m.Topmost = nullptr;
  // No flashing event is sent from here; on the normal way out Set_Enabled(false) has already
  // dropped the flash and sent it.
  if (Flash) Drop_Flash();
  Give_Back_Id(ID);
}

void Destroy_Gadget(GadgetClass* gadget) {
  if (REPORT_IF(!gadget)) return;
  if (REPORT_IF(gadget->State & GADGET_STATE_DESTROYED)) return;
  GadgetClass* held = gadget;
  // Listeners are told first, while the gadget is still enabled and whole.
  Get_Signal_Map().Emit<GadgetClass>(gadget, &held);
  gadget->Set_Enabled(false);
  gadget->State |= GADGET_STATE_DESTROYED;
  // Called before the delete because a virtual call from the base destructor would no longer reach
  // the derived class.
  gadget->On_Destroy();
  delete gadget;
}

bool GadgetClass::Process_Input(InputEvent& event, float x, float y, uint32_t flags) {
  const uint32_t accepted = flags & EventMask;
  // The timer runs down only when this method is called, by one frame time per call, whether or
  // not an event is accepted.
  if (DoubleClickTimer > 0.0f) {
    DoubleClickTimer -= static_cast<float>(Frame_Time_Source()) * 0.001f;
    if (DoubleClickTimer < 0.0f) DoubleClickTimer = 0.0f;
  }
  // A press within half a second of the last one is a double click. It zeroes the timer, so a
  // third quick press counts as a new first press: presses at 0, 200 and 400 ms give single,
  // double, single.
  if (accepted & GADGET_LEFT_PRESS) {
    if (DoubleClickTimer > 0.0f) {
      State |= GADGET_STATE_DOUBLE_CLICK;
      DoubleClickTimer = 0.0f;
    } else {
      State &= ~GADGET_STATE_DOUBLE_CLICK;
      DoubleClickTimer = 0.5f;
    }
  }
  if (accepted == 0) return false;
  return Fire_Event(event, x, y, accepted);
}

bool GadgetClass::Fire_Event(InputEvent& event, float, float, uint32_t flags) {
  // The handler runs before the record is written, so inside it Last_Fired and Last_Fired_Flags
  // still describe the earlier event. The code set afterwards replaces whatever the handler put in
  // event.Code.
  if (Handler != nullptr) Handler->On_Gadget_Event(flags, &event, this);
  event.Code = static_cast<uint16_t>(ID);
  Module().LastFired = this;
  Module().LastFiredFlags = flags;
  return true;
}

bool GadgetClass::Set_Sticky() {
  // The button is taken from the last fired event, not from an argument, so this belongs right
  // after the event that should capture the mouse. A right press is tested first and wins when
  // left flags are set as well.
  const uint32_t f = Module().LastFiredFlags;
  GadgetClass** sticky = nullptr;
  if (f & GADGET_RIGHT_PRESS) sticky = &Module().RightSticky;
  else if (f & GADGET_LEFT_GROUP) sticky = &Module().LeftSticky;
  else if (f & GADGET_RIGHT_GROUP) sticky = &Module().RightSticky;
  else return false;
  if (*sticky != nullptr) {
    // A capture that is already held is dropped and the call fails, so neither gadget has it
    // afterwards.
    G_ASSERT(*sticky == NULL);
    *sticky = nullptr;
    return false;
  }
  *sticky = this;
  return true;
}

void GadgetClass::Release_Sticky() {
  // Mirrors Set_Sticky, but here a right release takes precedence over left flags.
  const uint32_t f = Module().LastFiredFlags;
  GadgetClass** sticky = nullptr;
  if (f & GADGET_RIGHT_RELEASE) sticky = &Module().RightSticky;
  else if (f & GADGET_LEFT_GROUP) sticky = &Module().LeftSticky;
  else if (f & GADGET_RIGHT_GROUP) sticky = &Module().RightSticky;
  else return;
  if (*sticky == this) {
    *sticky = nullptr;
  } else if (*sticky != nullptr) {
    // Another gadget's capture is left in place; only the owner can release it this way.
    G_ASSERT(*sticky == this);
    DEBUG_WARN("interface", "warning: tried to release sticky, but belonged to another gadget.");
  }
}

void GadgetClass::Set_Enabled(bool enable) {
  State = enable ? (State | GADGET_STATE_ENABLED) : (State & ~GADGET_STATE_ENABLED);
  // Enabling only sets the bit. Disabling must also let go of any capture, or input would stay
  // bound to a gadget that is switched off.
  if (enable) return;
  if (Module().LeftSticky == this) Module().LeftSticky = nullptr;
  if (Module().RightSticky == this) Module().RightSticky = nullptr;
  if (Flash) {
    Drop_Flash();
    Emit_Flashing_Gadget_Event(this);
  }
}

void GadgetClass::Add_To_Manager(GadgetListManager* manager, GadgetGroup group) {
  if (REPORT_IF(!manager)) return;
  // A gadget is filed in one manager and group at a time. Leaving the old one resets Group to 0,
  // so the new group has to be stored after this line.
  if (Manager != nullptr && (Manager != manager || Group != group)) Remove_From_Manager(Manager);
  Group = group;
  Manager = manager;
  manager->Add_Gadget(this);
  State |= GADGET_STATE_IN_LIST;
}

void GadgetClass::Remove_From_Manager(GadgetListManager* manager) {
  if (REPORT_IF(!manager)) return;
  manager->Remove_Gadget(this);
  if (Manager == manager) Manager = nullptr;
  Group = 0;
  State &= ~GADGET_STATE_IN_LIST;
  if (Module().LeftSticky == this) Module().LeftSticky = nullptr;
  if (Module().RightSticky == this) Module().RightSticky = nullptr;
  if (Module().LastFired == this) Clear_Last_Fired();
}

void GadgetClass::Get_Bounding_Box(float centre[3], float extent[3]) const {
  // The plain gadget has no area; shapes such as RectGadgetClass override this.
  for (int i = 0; i < 3; ++i) centre[i] = extent[i] = 0.0f;
}

void GadgetClass::Get_View_Box(float centre[2], float extent[2]) const {
  float c[3] = {0, 0, 0}, e[3] = {0, 0, 0};
  Get_Bounding_Box(c, e);
  // Turns 0..1 screen fractions with y down into 640 x 480 units around the centre with y up. A 64
  // x 48 rectangle at (320, 240) has its centre at 0.55, 0.55, which becomes (32, -24), and half
  // sizes of 32 and 24.
  centre[0] = c[0] * 640.0f - 320.0f;
  centre[1] = 240.0f - c[1] * 480.0f;
  extent[0] = e[0] * 640.0f;
  extent[1] = e[1] * 480.0f;
}

void GadgetClass::Set_First_Sort_Group(bool on) {
  // The sort group can change only while the gadget is in no list, and first and last exclude each
  // other. A refused call changes nothing.
  if (REPORT_IF(State & GADGET_STATE_IN_LIST) || REPORT_IF(State & GADGET_STATE_LAST_SORT_GROUP)) return;
  Set_State_Bits(GADGET_STATE_FIRST_SORT_GROUP, on);
}

void GadgetClass::Set_Last_Sort_Group(bool on) {
  if (REPORT_IF(State & GADGET_STATE_IN_LIST) || REPORT_IF(State & GADGET_STATE_FIRST_SORT_GROUP)) return;
  Set_State_Bits(GADGET_STATE_LAST_SORT_GROUP, on);
}

// ---- tooltips and names ----

std::string Format_Tool_Tip(const char* format, const std::vector<ToolTipArg>& args) {
  // The format comes from a data file, so each conversion is checked against the type of its
  // argument before snprintf sees it.
  std::string out;
  if (format == nullptr) return out;
  size_t next_arg = 0;
  bool reported = false;
  const char* p = format;
  while (*p != '\0' && out.size() < MAX_TOOL_TIP) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    // %[flags][width][.precision][length]conversion; width and precision at most two digits each.
    const char* start = p++;
    std::string flags, width, precision;
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr && flags.size() < 5) flags += *p++;
    // Width and precision are kept below 100 so that no piece outgrows its buffer.
    auto digits = [&p]() {
      // All digits are consumed though the value stops at 99: "250" goes 2, 25, 99.
      int value = 0;
      while (*p >= '0' && *p <= '9') value = std::min(99, value * 10 + (*p++ - '0'));
      return value;
    };
    if (*p >= '0' && *p <= '9') width = std::to_string(digits());
    if (*p == '.') {
      ++p;
      precision.assign(1, '.');
      precision += std::to_string(digits());
    }
    while (*p == 'h' || *p == 'l' || *p == 'z' || *p == 'L') ++p;
    const char conversion = *p;
    // A format that ends inside a conversion leaves p on the terminator, so the loop ends instead
    // of running past it.
    if (conversion != '\0') ++p;
    const ToolTipArg* arg = next_arg < args.size() ? &args[next_arg] : nullptr;
    char piece[128];
    int made = -1;
    const std::string spec_head = "%" + flags + width + precision;
    if (arg != nullptr) {
      // strchr also finds the terminating zero, hence the separate test for it. The length letters
      // of the format were skipped, and "ll" is put in because the argument is a long long.
      if (std::strchr("diuxXoc", conversion) != nullptr && conversion != '\0' &&
          std::holds_alternative<long long>(*arg)) {
        long long value = std::get<long long>(*arg);
        if (conversion == 'c') made = std::snprintf(piece, sizeof piece, (spec_head + "c").c_str(), static_cast<int>(value));
        else made = std::snprintf(piece, sizeof piece, (spec_head + "ll" + conversion).c_str(), value);
      } else if (std::strchr("fFgGeE", conversion) != nullptr && conversion != '\0' &&
                 std::holds_alternative<double>(*arg)) {
        made = std::snprintf(piece, sizeof piece, (spec_head + conversion).c_str(), std::get<double>(*arg));
      } else if (conversion == 's' && std::holds_alternative<const char*>(*arg)) {
        const char* text = std::get<const char*>(*arg);
        // Strings bypass the piece buffer and may be of any length. Flags and width are ignored;
        // only the precision counts, so "%.3s" of "Barracks" gives "Bar".
        std::string cut = text != nullptr ? text : "(null)";
        if (precision.size() > 1) cut = cut.substr(0, static_cast<size_t>(std::atoi(precision.c_str() + 1)));
        out += cut;
        ++next_arg;
        continue;
      }
    }
    if (made >= 0) {
      out += piece;
      ++next_arg;
    } else {
      // No fitting argument: the conversion stays as text.
      out.append(start, p);
      // The argument is not used up and is offered to the next conversion: "%s %d" with the single
      // integer 5 gives "%s 5".
      if (!reported) {
        DEBUG_WARN("interface", "tooltip text has a conversion without a fitting argument: %s", format);
        reported = true;
      }
    }
  }
  // The loop checks the length only between pieces, so the last piece can run over the limit.
  if (out.size() > MAX_TOOL_TIP) out.resize(MAX_TOOL_TIP);
  return out;
}

void GadgetClass::Set_Tool_Tip(const char* section, const char* key, const std::vector<ToolTipArg>& args) {
  if (section == nullptr) {
    ToolTip.clear();
    State |= GADGET_STATE_TOOLTIP_CHANGED;
    return;
  }
  if (key == nullptr) key = "";
  // The first tooltip also names a gadget that has no name yet; a later tooltip leaves the name
  // alone.
  if (Name.empty()) Set_Name((std::string(section) + "_" + key).c_str());
  std::unique_ptr<INIClass>& ini = Tool_Tip_Ini();
  if (!ini) ini = std::make_unique<INIClass>("tooltip.ini");
  std::string text;
  if (ini->Find_Entry(section, key) != nullptr) {
    StringClass value = ini->Get_String(section, key, "");
    text = Format_Tool_Tip(value.Peek_Buffer(), args);
    // If formatting leaves nothing, the raw entry is shown instead.
    if (text.empty()) text = value.Peek_Buffer();
  } else {
    // The default names the section and key; it is text, never a format.
    char fallback[1024];
    std::snprintf(fallback, sizeof fallback, "ToolTip [%s]:%s not found!", section, key);
    text = fallback;
  }
  if (text.size() > MAX_TOOL_TIP) text.resize(MAX_TOOL_TIP);
  // An unchanged text does not raise the changed flag, so setting the same tooltip repeatedly is
  // cheap for whoever watches it.
  if (text == ToolTip) return;
  ToolTip = std::move(text);
  State |= GADGET_STATE_TOOLTIP_CHANGED;
}

void GadgetClass::Set_Tool_Tip_Text(const char* text) {
  // Unlike Set_Tool_Tip, this neither formats nor shortens the text, and it raises the changed
  // flag even for an equal one.
  ToolTip = text != nullptr ? text : "";
  State |= GADGET_STATE_TOOLTIP_CHANGED;
}

void GadgetClass::Set_Name(const char* base) {
  std::string cut = base != nullptr ? std::string(base).substr(0, MAX_NAME_BASE) : std::string();
  NameCounter& names = Names();
  // Only runs of the same base are numbered: ok, ok, quit, ok become ok_0, ok_1, quit_0, ok_0.
  // Names are therefore not unique identifiers.
  if (cut != names.LastBase) {
    names.LastBase = cut;
    names.Count = 0;
  }
  Name = cut + "_" + std::to_string(names.Count++);
}

// ---- flash overlay ----

void GadgetClass::Emit_Flashing_Gadget_Event(GadgetClass* gadget) {
  // Sent after a flash has begun or ended alike.
  FlashingGadgetEvent event{gadget};
  Get_Signal_Map().Emit<GadgetClass>(nullptr, &event);
}

void GadgetClass::Drop_Flash() {
  if (!Flash) return;
  // The overlay is taken out of the member first, so the gadget already counts as not flashing
  // while the hook destroys the clone. The marker goes with the overlay at the end of the scope.
  std::unique_ptr<FlashOverlay> flash = std::move(Flash);
  if (flash->Clone != nullptr) Flash_Hooks().Destroy_Clone(flash->Clone);
}

float GadgetClass::Get_Flash_Level() const { return Flash ? Flash->Level : 0.0f; }

void GadgetClass::Start_Flashing(bool force, UIViewClass* view) {
  RenderObjClass* object = (State & GADGET_STATE_NO_FLASH) ? nullptr : Get_Render_Object();
  if (Flash) {
    // A repeated call for the same object keeps the running flash. A changed object, or none, ends
    // it, and a new object starts afresh below.
    if (Flash->Object == object) return;
    Drop_Flash();
    Emit_Flashing_Gadget_Event(this);
    G_ASSERT(!Flash);
  }
  if (object == nullptr) return;
  RenderObjClass* clone = Flash_Hooks().Create_Clone(object, force);
  if (clone == nullptr) return;  // nothing to highlight
  Flash = std::make_unique<FlashOverlay>();
  Flash->Object = object;
  Flash->Clone = clone;
  if (force) {
    Flash->Marker = std::make_unique<UserClickIndicator>();
    // The marker is optional: if it cannot be shown, the flash goes on without it.
    if (!Flash->Marker->Show_At(view)) Flash->Marker.reset();
  }
  Emit_Flashing_Gadget_Event(this);
  Update_Flash();
}

void GadgetClass::Stop_Flashing() {
  if (!Flash) return;
  Drop_Flash();
  Emit_Flashing_Gadget_Event(this);
}

void GadgetClass::Update_Flash() {
  if (REPORT_IF(!Flash)) return;
  float level = -1.0f;
  const uint32_t hot = GADGET_STATE_UNDER_MOUSE | GADGET_STATE_HOT;
  // Both bits are needed. The first update with the mouse on the gadget sets full brightness;
  // later ones keep level at -1 and so hold it.
  if ((State & hot) == hot) {
    if (!Flash->WasHot) {
      Flash->WasHot = true;
      level = 1.0f;
    }
  } else if (Flash->WasHot) {
    // The mouse has left after a visit, which ends the flash unless the gadget is to keep
    // flashing; then the pulse resumes with the next update.
    if (State & GADGET_STATE_KEEP_FLASHING) {
      Flash->WasHot = false;
      return;
    }
    Drop_Flash();
    Emit_Flashing_Gadget_Event(this);
    return;
  } else {
    // A triangle wave of one second: 1 at 0 ms, 0.5 at 250 ms, 0 at 500 ms, 0.5 at 750 ms. It runs
    // on program time, so all pulsing gadgets are in step.
    float t = static_cast<float>(Get_Program_Time_Ms() % 1000) * 0.001f - 0.5f;
    level = (t < 0 ? -t : t) * 2.0f;
  }
  RenderObjClass* object = Get_Render_Object();
  const GadgetFlashDrawHooks& hooks = Flash_Hooks();
  // The object pointer is compared first, so the stale test is not reached when the gadget has
  // lost its object.
  if (object != Flash->Object || (Flash->Clone != nullptr && hooks.Is_Stale(object, Flash->Clone))) {
    Drop_Flash();
    Emit_Flashing_Gadget_Event(this);
    // The restart is not forced, so it brings no marker and gives up when the new object cannot be
    // highlighted. Flash may have been replaced or be empty now, hence the return.
    if (object != nullptr) Start_Flashing(false);
    return;
  }
  if (level >= 0.0f && level != Flash->Level) {
    Flash->Level = level;
    FrameMotionClass::Note();  // the flash pulses
  }
  if (Flash->Marker && Flash->Clone != nullptr) {
    const SphereClass& bounds = Flash->Clone->Get_Bounding_Sphere();
    Flash->Marker->Update({bounds.Center.x, bounds.Center.y, bounds.Center.z, bounds.Radius});
  }
  if (Flash->Clone != nullptr) hooks.Update_Clone(object, Flash->Clone, level);
}

GadgetClass* GadgetClass::Get_Gadget_Under_Mouse(GadgetListManager* manager, bool enabled_only, bool topmost) {
  if (REPORT_IF(!manager)) return nullptr;
  return manager->Find_Gadget_Under_Mouse(enabled_only, topmost);
}

GadgetClass* Get_Drop_Target_Under_Mouse(GadgetListManager* manager) {
  // No manager is an ordinary case here and is not reported, unlike in Get_Gadget_Under_Mouse.
  if (manager == nullptr) return nullptr;
  // Topmost gadgets win; the other search is made only when none of them is under the mouse. Both
  // consider enabled gadgets only.
  GadgetClass* topmost = manager->Find_Gadget_Under_Mouse(true, true);
  return topmost != nullptr ? topmost : manager->Find_Gadget_Under_Mouse(true, false);
}

// ---- rectangle ----

RectGadgetClass::RectGadgetClass(int x, int y, int width, int height, uint32_t event_mask)
    : GadgetClass(event_mask),
      Left(static_cast<float>(x) * (1.0f / 640.0f)),
      Top(static_cast<float>(y) * (1.0f / 480.0f)),
      Width(static_cast<float>(width) * (1.0f / 640.0f)),
      Height(static_cast<float>(height) * (1.0f / 480.0f)) {}

bool RectGadgetClass::Hit_Test(float x, float y) {
  // Works in screen fractions from 0 to 1, as stored by the constructor. All four edges count as
  // inside, so two rectangles that touch both accept a point on the shared edge.
  return Left <= x && x <= Left + Width && Top <= y && y <= Top + Height;
}

void RectGadgetClass::Get_Bounding_Box(float centre[3], float extent[3]) const {
  // The extent is half the size, measured from the centre, which is the form Get_View_Box scales.
  centre[0] = Left + Width / 2;
  centre[1] = Top + Height / 2;
  centre[2] = 0;
  extent[0] = Width / 2;
  extent[1] = Height / 2;
  extent[2] = 0;
}
