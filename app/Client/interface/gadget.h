#pragma once
// The gadget: anything on a screen that the mouse can hit or that takes keys.
//
// A gadget's id is the command code it writes into the event it takes, so a click becomes a command of the
// input dispatcher. Ids lie in 0x8000..0xFFFF, above every key and mouse code; an id comes back for reuse when
// its gadget is destroyed, so a long run never wraps gadget codes into key codes or into live gadgets.
//
// The flash overlay highlights a gadget's model while the mouse is over it: a highlighted clone of the model
// pulses in front of it. Its drawing steps (GadgetFlashDrawHooks) are the render-object functions by default
// and replaceable in tests.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/input/input_event.h"

class GadgetClass;
class GadgetListManager;
class RenderObjClass;
class INIClass;
class LayerClass;
class UIViewClass;
class UserClickIndicator;

// The gadget event-flag word, built by the input pass for every event.
enum : uint32_t {
  GADGET_LEFT_PRESS = 0x0001,
  GADGET_LEFT_DOWN = 0x0002,
  GADGET_LEFT_RELEASE = 0x0004,
  GADGET_LEFT_UP = 0x0008,
  GADGET_RIGHT_PRESS = 0x0010,
  GADGET_RIGHT_DOWN = 0x0020,
  GADGET_RIGHT_RELEASE = 0x0040,
  GADGET_RIGHT_UP = 0x0080,
  GADGET_KEY = 0x0100,
  GADGET_SHIFT = 0x0200,
  GADGET_CONTROL = 0x0400,
  GADGET_ALT = 0x0800,
  GADGET_WHEEL = 0x1000,
  GADGET_LEFT_GROUP = 0x000F,
  GADGET_RIGHT_GROUP = 0x00F0,
};

// Gadget state bits.
enum : uint32_t {
  GADGET_STATE_DOUBLE_CLICK = 0x0001,
  GADGET_STATE_IN_LIST = 0x0002,
  GADGET_STATE_UNDER_MOUSE = 0x0004,
  GADGET_STATE_HOT = 0x0008,
  GADGET_STATE_TOPMOST = 0x0010,
  GADGET_STATE_ENABLED = 0x0020,
  GADGET_STATE_QUICK_TOOLTIP = 0x0040,
  GADGET_STATE_TOOLTIP_CHANGED = 0x0080,
  GADGET_STATE_TOOLTIP_SHOWN = 0x0100,
  GADGET_STATE_DESTROYED = 0x0200,
  GADGET_STATE_NO_FLASH = 0x0400,
  GADGET_STATE_KEEP_FLASHING = 0x0800,
  GADGET_STATE_FIRST_SORT_GROUP = 0x1000,
  GADGET_STATE_LAST_SORT_GROUP = 0x2000,
};

constexpr uint32_t FIRST_GADGET_ID = 0x8000;
constexpr uint32_t LAST_GADGET_ID = 0xFFFF;

// Group values are pointer-sized: an interface passes its own sort owner's address.
using GadgetGroup = uintptr_t;

// Events of the interface signal map.
struct DestroyGadgetEvent {
  GadgetClass* Gadget;
};
struct FlashingGadgetEvent {
  GadgetClass* Gadget;
};
struct GadgetGroupToFrontEvent {
  GadgetGroup Group;
};

class GadgetEventHandlerClass {
 public:
  virtual ~GadgetEventHandlerClass() = default;
  virtual void On_Gadget_Event(uint32_t flags, InputEvent* event, GadgetClass* gadget) = 0;
};

// The drawing side of a flash overlay; filled by the render-object functions.
struct GadgetFlashDrawHooks {
  // Builds the highlighted clone of the object in the object's scene; null when the object has nothing to
  // highlight and force is not set.
  RenderObjClass* (*Create_Clone)(RenderObjClass* object, bool force) = nullptr;
  // Takes the clone out of its scene and drops it.
  void (*Destroy_Clone)(RenderObjClass* clone) = nullptr;
  // Follows the object's transform and draws the clone at the level (0..1; negative: leave the level).
  void (*Update_Clone)(RenderObjClass* object, RenderObjClass* clone, float level) = nullptr;
  // True when the clone no longer shows the object (another texture).
  bool (*Is_Stale)(RenderObjClass* object, RenderObjClass* clone) = nullptr;
};
// Null entries restore the render-object functions.
void Set_Gadget_Flash_Draw_Hooks(const GadgetFlashDrawHooks& hooks);
const GadgetFlashDrawHooks& Get_Gadget_Flash_Draw_Hooks();
// The frame's elapsed milliseconds (the engine's frame clock); tests may set their own source.
void Set_Gadget_Frame_Time_Source(uint32_t (*source)());
// The "tooltip.ini" database shared by all gadgets; loaded on the first tooltip when none was given.
void Set_Tool_Tip_Database(std::unique_ptr<INIClass> ini);

// A value for a tooltip text's conversions: integers for %d %i %u %x %X %c, floating point for %f %g %e,
// text for %s.
using ToolTipArg = std::variant<long long, double, const char*>;

class GadgetClass {
 public:
  explicit GadgetClass(uint32_t event_mask);
  virtual ~GadgetClass();
  GadgetClass(const GadgetClass&) = delete;
  GadgetClass& operator=(const GadgetClass&) = delete;

  virtual void On_Destroy() {}
  virtual class RenderObjGadgetClass* As_Render_Obj_Gadget() { return nullptr; }
  virtual RenderObjClass* Get_Render_Object() { return nullptr; }
  virtual void Set_Layer(const LayerClass& /*layer*/) {}
  virtual bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags);
  virtual bool Hit_Test(float /*x*/, float /*y*/) { return false; }
  virtual bool Process_Input(InputEvent& event, float x, float y, uint32_t flags);
  virtual void Set_Enabled(bool enable);
  virtual void Set_Event_Handler(GadgetEventHandlerClass* handler) { Handler = handler; }
  virtual GadgetEventHandlerClass* Get_Event_Handler() const { return Handler; }
  virtual void Add_To_Manager(GadgetListManager* manager, GadgetGroup group);
  virtual void Remove_From_Manager(GadgetListManager* manager);
  uint32_t Get_ID() const { return ID; }
  uint16_t Get_Code() const { return static_cast<uint16_t>(ID); }
  bool Is_Enabled() const { return (State & GADGET_STATE_ENABLED) != 0; }
  // Centre and half extents, in screen fractions (y down); gadgets over render objects and texts give
  // their object's box in interface units instead (see Get_View_Box).
  virtual void Get_Bounding_Box(float centre[3], float extent[3]) const;
  // Centre and half extents in interface units (640 x 480 about the screen's centre, y up), whatever the
  // space of Get_Bounding_Box: what a window placed beside the gadget (its tooltip) needs.
  virtual void Get_View_Box(float centre[2], float extent[2]) const;
  bool Set_Sticky();
  void Release_Sticky();

  GadgetGroup Get_Group() const { return Group; }
  int Get_Sort_Order() const { return SortOrder; }
  void Set_Sort_Order(int order) { SortOrder = order; }
  void Set_Sort_Order_After(int delta, const GadgetClass* base) {
    SortOrder = delta + (base != nullptr ? base->SortOrder : SortOrder);
  }
  void Set_First_Sort_Group(bool on);
  void Set_Last_Sort_Group(bool on);
  uint32_t Get_Event_Mask() const { return EventMask; }
  void Set_Event_Mask(uint32_t mask) { EventMask = mask; }
  uint32_t Get_State() const { return State; }
  void Set_State_Bits(uint32_t bits, bool on) { State = on ? (State | bits) : (State & ~bits); }
  bool Is_Double_Clicked() const { return (State & GADGET_STATE_DOUBLE_CLICK) != 0; }

  // Tooltip text from "tooltip.ini"; the value's conversions take the arguments in turn. Null section clears.
  void Set_Tool_Tip(const char* section, const char* key, const std::vector<ToolTipArg>& args = {});
  void Set_Tool_Tip_Text(const char* text);
  const char* Get_Tool_Tip() const { return ToolTip.empty() ? nullptr : ToolTip.c_str(); }
  // The debugging name: base (cut to 31 characters) and a counter suffix.
  void Set_Name(const char* base);
  const char* Get_Name() const { return Name.c_str(); }

  // With force the clone is made even without a mesh, and a click marker points at it in the view.
  void Start_Flashing(bool force = false, UIViewClass* view = nullptr);
  void Stop_Flashing();
  void Update_Flash();
  bool Has_Flash() const { return Flash != nullptr; }
  float Get_Flash_Level() const;

  static GadgetClass* Get_Gadget_Under_Mouse(GadgetListManager* manager, bool enabled_only, bool topmost);
  static void Emit_Flashing_Gadget_Event(GadgetClass* gadget);

  // The module's records shared with the input pass.
  static GadgetClass*& Left_Sticky();
  static GadgetClass*& Right_Sticky();
  static GadgetClass* Last_Fired();
  static uint32_t Last_Fired_Flags();
  static void Clear_Last_Fired();
  static GadgetClass*& Topmost();
  static InputEvent& Last_Event();
  // Ids still free to hand out (for the wrap test).
  static size_t Free_Id_Count();

  friend void Destroy_Gadget(GadgetClass* gadget);
  friend class GadgetListManager;

 private:
  struct FlashOverlay {
    RenderObjClass* Object = nullptr;
    RenderObjClass* Clone = nullptr;
    std::unique_ptr<UserClickIndicator> Marker;
    bool WasHot = false;
    float Level = 0.0f;
    ~FlashOverlay();
  };
  void Drop_Flash();

  uint32_t ID;
  GadgetListManager* Manager = nullptr;
  GadgetGroup Group = 0;
  int SortOrder = 0;
  uint32_t EventMask;
  std::string ToolTip;
  GadgetEventHandlerClass* Handler = nullptr;
  std::unique_ptr<FlashOverlay> Flash;
  std::string Name;
  float DoubleClickTimer = 0.0f;
  uint32_t State = GADGET_STATE_ENABLED;
};

// The only sanctioned way to delete a gadget.
void Destroy_Gadget(GadgetClass* gadget);

// Formats a tooltip value: every conversion takes the next argument when its kind fits; a conversion without
// a fitting argument is written as it stands and reported. Never reads more arguments than given.
std::string Format_Tool_Tip(const char* format, const std::vector<ToolTipArg>& args);

// An invisible rectangle laid out in 640 by 480 layout pixels.
class RectGadgetClass : public GadgetClass {
 public:
  RectGadgetClass(int x, int y, int width, int height, uint32_t event_mask);
  bool Hit_Test(float x, float y) override;
  void Get_Bounding_Box(float centre[3], float extent[3]) const override;

  float Left, Top, Width, Height;
};
